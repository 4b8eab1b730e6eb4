// The viewer's two files seen from outside: the board script and the drill
// file are watched so that an edit shows at once, and a file dropped on the
// window becomes the board script.
#pragma once

#include <cstdint>
#include <string>

#include "input/file_identity.h"
#include "platform/win32.h"
#include "render/preview_state.h"
#include "shell/identity.h"

// The timer that looks at both files, and how often it does (milliseconds).
constexpr UINT_PTR WatchTimerId = 1;
constexpr UINT WatchInterval = 250;

// The stamp of the file at path now (not Present when it cannot be looked
// at); with the digest of what it holds while its write time lies within
// SettleTime of now (nowFileTime, in the file times' 100 ns units from 1601).
FileStamp StampOf(const char* path);
FileStamp StampOf(const char* path, uint64_t nowFileTime);

// Whether the file now is the one drawn: the same file, size and write
// time, and, where both have a digest, the same contents.
bool SameFile(const FileStamp& drawn, const FileStamp& now);

// A repaint begins: the files as they are now are the ones it draws.
void NoteFilesDrawn();

// WM_PAINT: a file dropped during the last repaint becomes the board, the
// files' stamps are taken, then the frame is painted.
LRESULT PaintWatchedFrame(HWND window);

// WM_TIMER of the watch timer: invalidates the window when either file
// differs from what the last repaint drew, and when the drill offset came
// from G, has the repaint run G first (a decline keeps the offset and says
// why in the note). Returns 0.
LRESULT WatchCommand(HWND window);

// The one road to a board, at start-up and by a drop: the board before it
// is left (LeaveBoard), path (which fits ScriptPath) becomes the board script
// (a drill file "X.drd" opens its "X.scr" when there is one), the pan, zoom
// and drill offset are the board's own record's, or the ones the store held
// at start-up (Session.StoredView), the mirroring and the travel moves stay
// the viewer's, and window's title names it (start-up passes no window: the
// window is made with that title). An offset G found on the other side is
// found again by the first repaint.
void OpenBoard(HWND window, const char* path);

// The board's files alone, as pelmorath-render opens them (it reads no
// store): path becomes the board script as it is given, everything of the
// board before it is left behind, and window's title (if any) names it.
void OpenBoardFiles(HWND window, const char* path);

// Room for the longest title: every character of the path may be shown as
// four.
constexpr int TitleSize = 4 * MaxScriptPathLength + 32;

// The board open is left: its record keeps its view for the next visit.
// Nothing without a board.
void LeaveBoard();

// The board script a path opens: the script of a drill file ("X.drd" with
// an "X.scr", in any case, beside it), else the path itself.
std::string BoardScriptOf(const char* path);

// The window title for the board script path, as at start-up (control
// characters shown as \xHH).
void FormatWindowTitle(char* buffer, int size, const char* scriptPath);

// WM_DROPFILES: the first dropped file becomes the board script, the title
// follows and the window repaints (dropped during a repaint, it is taken at
// the start of the next); a path too long is refused with one line on the
// standard error stream. Finishes the drop. Returns 0.
LRESULT DropCommand(HWND window, HDROP drop);
