// The one process-wide record of the viewer, grouped by concern, and its
// palette. Every piece of state the core keeps between calls lives here, so
// that assigning a fresh record gives a fresh process.
#pragma once

#include <cstdint>
#include <string>

#include "input/board_script.h"
#include "input/file_identity.h"
#include "platform/win32.h"
#include "render/replay.h"
#include "render/screen_mapping.h"
#include "render/wheel_zoom.h"
#include "view/view.h"

struct PaletteObjects {
    HFONT TextFont = nullptr;
    HBRUSH ToolBrushes[4] = {};
    HPEN ToolPens[4] = {};
    HPEN TravelPen = nullptr;
    HBRUSH TravelBrush = nullptr;
    HPEN MarkerPen = nullptr;
    HBRUSH BlackBrush = nullptr;
};

// Where a walk of the job stands between the readers' calls: the extent, the
// last point in thou (only differences between points move the pen), and
// the wire and first-hole rules.
struct JobWalkPosition {
    double MinX = 0.0;
    double MinY = 0.0;
    int LastX = 0;
    int LastY = 0;
    int WireStart = 0;  // the next point is the travel move to a wire
    int Milling = 0;    // moves cut: from a wire's second point to its end
    bool FirstHole = true;
};

// A board script's extent kept from one repaint to the next (see BoardRecord).
struct KeptExtent {
    bool Kept = false;
    FileIdentity Script;
    double MinX = 0.0;
    double MinY = 0.0;
};

// The plot of one repaint, rebuilt by every repaint. The pen, in thou, is a
// sum of 32-bit values and held in 64 bits so that it never wraps.
struct PlotRecord {
    int64_t PenX = 0;
    int64_t PenY = 0;
    JobWalkPosition Walk;
    ScaleDivisor Divisor;  // the reciprocal of the Scale last mapped at
    int TotalDisplacement = 0;
    int MilledLength = 0;
    int ToolIndex = 0;
    HPEN HolePen = nullptr;
    HBRUSH HoleBrush = nullptr;
    int MarkDrillStart = 0;
};

// The measurement readout: the clicked point and the mouse, client pixels.
struct ReadoutRecord {
    int AnchorX = 0;
    int AnchorY = 0;
    int MouseX = 0;
    int MouseY = 0;
};

// The wheel's parts of a notch and the drag under way.
struct GestureRecord {
    int WheelRemainder = 0;  // in wheel units, less than one notch
    WheelBurst Burst;        // the notches turned at one pointer, to turn back exactly
    UINT DragButton = 0;     // WM_RBUTTONDOWN or WM_MBUTTONDOWN while dragging, else 0
    int DragX = 0;           // where the pointer was at the last step of the drag
    int DragY = 0;
};

// What tells one state of a file from another: whether it is there, which
// file it is (volume and index), its size and when it was last written.
struct FileStamp : FileIdentity {
    // While the write time is too recent to tell two saves apart, what the
    // file holds as well.
    bool Digested = false;
    uint64_t Digest = 0;
    bool operator==(const FileStamp&) const = default;
};

// The most characters a board script path may have, and its buffer.
constexpr int ScriptPathSize = 260;

// The two files seen from outside: their stamps when the last repaint began,
// and a file dropped during a repaint, taken at the start of the next one so
// that no picture mixes two boards.
struct WatchRecord {
    FileStamp DrawnScript;
    FileStamp DrawnDrill;
    bool Repainting = false;  // an animated repaint dispatches messages inside it
    bool DropPending = false;
    char PendingScript[ScriptPathSize] = {};
};

// How the job plotter's last readings ended: the board script's draw pass
// and the drill file.
struct JobProblemsRecord {
    ReadOutcome Script;
    ReadOutcome Drill;
};

// A note about the view (G's reason for leaving the drill offset alone) and
// the view and board it was given for; any other view or board drops it.
struct ViewNoteRecord {
    bool Set = false;
    std::string Text;
    ::View View;
    std::string ScriptPath;
};

struct NotesRecord {
    JobProblemsRecord Problems;
    ViewNoteRecord ViewNote;
};

// The animated repaint (P).
struct AnimationRecord {
    int Painting = 0;  // the next repaint pauses after every cutting move
    // A quit request taken by the animation's pump: it ends the pauses for
    // the rest of the repaint and is posted again when the repaint is over.
    bool QuitPending = false;
    int QuitCode = 0;
    // True while the pump dispatches a message: the command it runs was
    // given during an animation.
    bool Dispatching = false;
    // The wait after each cutting move (Page Up and Page Down), and how far
    // it is: the cutting moves made and those the extent pass counted.
    int Wait = ReplayStartWait;
    long long Move = 0;
    long long Moves = 0;
    bool RowShown = false;  // the row was drawn: a plain repaint follows
};

// The panel of every key (F1 or ?), shown until the next key or click.
struct KeyPanelRecord {
    bool Shown = false;
    bool JustClosed = false;  // by the last key: its "?" does not open it again
};

// What belongs to the board that is open.
struct BoardRecord {
    char ScriptPath[ScriptPathSize] = {};
    // G found the drill offset and no key has slid the pattern since: a
    // change of either file, and M, run G again.
    bool DrillOffsetFromG = false;
    // F set the pan and zoom last: G fits the view again after moving the
    // pattern, so F then G ends where G then F does.
    bool ViewFromF = false;
    // The watch saw a change while the offset came from G: the next repaint
    // runs G first.
    bool AlignAgain = false;
    // The board point the readout measures from in mm and inch (the last
    // left click), in thou of the board's own directions (not mirrored);
    // the plot origin until a click.
    bool MarkSet = false;
    int64_t MarkX = 0;
    int64_t MarkY = 0;
    // The board script's extent as the last repaint's draw pass read it, and
    // the file it read: while the file is the same, the next repaint draws
    // from it without the extent pass and checks it on the way.
    KeptExtent Extent;
};

struct HandlesRecord {
    HINSTANCE InstanceHandle = nullptr;
    HWND WindowHandle = nullptr;
    HDC DrawTarget = nullptr;
    PaletteObjects Palette;
};

struct SessionRecord {
    bool Ended = false;  // the session's end has been saved
    // The view the store held at start-up: what a board without a record of
    // its own opens with.
    ::View StoredView;
};

struct PreviewStateRecord {
    ::View View;  // the first five and TravelMoves are kept between runs
    BoardRecord Board;
    PlotRecord Plot;
    ReadoutRecord Readout;
    GestureRecord Gestures;
    WatchRecord Watch;
    NotesRecord Notes;
    AnimationRecord Animation;
    KeyPanelRecord KeyPanel;
    HandlesRecord Handles;
    SessionRecord Session;
};

extern PreviewStateRecord PreviewState;

// Creates the palette's pens, brushes and font, in their fixed order.
void CreatePalette();
// White text on black in the frame's font, as every text row is drawn.
void SelectTextColours(HDC dc);
