#include "render/frame_painter.h"

#include <cstdio>
#include <cstdint>
#include <cstring>

#include "render/drawable_range.h"
#include "render/job_plotter.h"
#include "render/job_problems.h"
#include "render/key_panel.h"
#include "render/move_plotter.h"
#include "render/preview_state.h"
#include "render/screen_mapping.h"
#include "render/units.h"
#include "render/wheel_zoom.h"

namespace {

const char PaintingLabel[] = "[painting]";
const char HelpLine1[] = "ASDW moves drill; +- zooms; <Up><Down><Left><Right> pans";
const char HelpLine2[] = "<Shift>+... moves faster, Z homes drill, <Home> homes pan";

int64_t SaturatingMul(int64_t a, int64_t b) {
    int64_t product = 0;
    if (!__builtin_mul_overflow(a, b, &product)) return product;
    return (a < 0) != (b < 0) ? INT64_MIN : INT64_MAX;
}

int64_t SaturatingNeg(int64_t a) { return a == INT64_MIN ? INT64_MAX : -a; }

// The mark on the board: a small orange diagonal cross, unlike the upright
// crosses of the origin and the first hole.
void DrawMeasureMark(HDC dc, int64_t x, int64_t y) {
    const PaletteObjects& palette = PreviewState.Handles.Palette;
    SelectObject(dc, palette.BlackBrush);
    SelectObject(dc, palette.MarkerPen);
    DrawClientLine(dc, x - 4, y - 4, x + 5, y + 5);
    DrawClientLine(dc, x - 4, y + 4, x + 5, y - 5);
}

// Beside the readout of the no-board frame: where to learn the keys.
void DrawKeyPanelHint(HDC dc) {
    char readout[160];
    const int length = FormatReadout(readout, sizeof readout, PreviewState.Readout.MouseX, PreviewState.Readout.MouseY);
    SIZE size{};
    GetTextExtentPoint32A(dc, readout, length, &size);
    SetTextColor(dc, WarningColour);
    TextOutA(dc, 10 + static_cast<int>(size.cx) + 10, 70, KeyPanelHint, static_cast<int>(std::strlen(KeyPanelHint)));
    SetTextColor(dc, RGB(255, 255, 255));
}

}  // namespace

const char KeyPanelHint[] = "F1: all keys";

int FormatStatusLine(char* buffer, int size) {
    const View& v = PreviewState.View;
    const PlotRecord& p = PreviewState.Plot;
    StatusValues values;
    values.Scale = v.Scale;
    values.XDrillOffset = v.XDrillOffset;
    values.YDrillOffset = v.YDrillOffset;
    values.TotalDisplacement = p.TotalDisplacement;
    values.MilledLength = p.MilledLength;
    values.Mirrored = v.Mirrored;
    values.TravelMoves = v.TravelMoves;
    return FormatStatusValues(buffer, size, values, UnitFromSetting(v.Units));
}

void SetMeasureMark(int x, int y) {
    const View& v = PreviewState.View;
    BoardRecord& b = PreviewState.Board;
    // The middle of the thou under the pixel, as the wheel's zoom takes it:
    // the mark's pixel is the clicked one at this view.
    const int64_t plotX = MiddleOfPixel(int64_t{x} - v.XOffset - PlotOriginX, v.Scale);
    const int64_t plotY = MiddleOfPixel(int64_t{v.YOffset} + PlotOriginY - y, v.Scale);
    b.MarkSet = true;
    b.MarkX = v.Mirrored ? SaturatingNeg(plotX) : plotX;
    b.MarkY = plotY;
}

void MeasureMarkPixel(int64_t* x, int64_t* y) {
    const View& v = PreviewState.View;
    const BoardRecord& b = PreviewState.Board;
    *x = ScreenX(v, v.Mirrored ? SaturatingNeg(b.MarkX) : b.MarkX);
    *y = ScreenY(v, b.MarkY);
}

void MeasureOnBoard(int x, int y, int64_t* dx, int64_t* dy) {
    const View& v = PreviewState.View;
    int64_t markX = 0, markY = 0;
    MeasureMarkPixel(&markX, &markY);
    const int64_t across = SaturatingMul(int64_t{x} - markX, v.Scale);
    *dx = v.Mirrored ? SaturatingNeg(across) : across;
    *dy = SaturatingMul(markY - int64_t{y}, v.Scale);
}

int FormatReadout(char* buffer, int size, int x, int y) {
    const PreviewStateRecord& s = PreviewState;
    const LengthUnit unit = UnitFromSetting(s.View.Units);
    if (unit != LengthUnit::Thou) {
        int64_t dx = 0, dy = 0;
        MeasureOnBoard(x, y, &dx, &dy);
        return FormatBoardReadout(buffer, size, dx, dy, unit);
    }
    const ReadoutRecord& r = s.Readout;
    char full[128];
    std::snprintf(full, sizeof full, "(dx, dy) = (%d, %d) thou                                ",
                  WrapMul(WrapSub(x, r.AnchorX), s.View.Scale), WrapMul(WrapSub(y, r.AnchorY), s.View.Scale));
    int n = ReadoutLength < size - 1 ? ReadoutLength : size - 1;
    std::memcpy(buffer, full, static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

namespace {

// The frame up to the job and the job: false when the job's kept extent did
// not hold (see PlotJob).
bool DrawJob(HDC dc) {
    PreviewStateRecord& s = PreviewState;
    PlotRecord& p = s.Plot;
    p.PenX = 0;
    p.PenY = 0;

    DrawMarkerCross(ScreenX(s.View, p.Divisor, 0), ScreenY(s.View, p.Divisor, 0), 5);  // the plot origin

    p.ToolIndex = 0;
    SelectTextColours(dc);
    if (s.Animation.Painting) TextOutA(dc, 10, 10, PaintingLabel, 10);

    p.TotalDisplacement = 0;
    p.MilledLength = 0;
    AnimationRecord& a = s.Animation;
    if (a.Painting) {
        // Every replay starts at the first wait, and counts from its first move.
        a.Wait = ReplayStartWait;
        a.Move = 0;
        a.Moves = 0;
    }
    return PlotJob(s.Board.ScriptPath);
}

}  // namespace

LRESULT PaintFrame(HWND window) {
    PreviewStateRecord& s = PreviewState;
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(window, &paint);
    s.Handles.DrawTarget = dc;
    const PlotRecord before = s.Plot;
    if (!DrawJob(dc)) {
        // The script changed under the extent kept for it: the frame is drawn
        // again from the erased background, as if the first had not been.
        FillRect(dc, &paint.rcPaint, static_cast<HBRUSH>(GetStockObject(WindowBackgroundBrush)));
        s.Plot = before;
        DrawJob(dc);  // both passes now: nothing is kept
    }

    // The readout drawn during an animation took a context of its own.
    const HDC target = s.Handles.DrawTarget;
    const bool measuringOnBoard = UnitFromSetting(s.View.Units) != LengthUnit::Thou;
    if (measuringOnBoard && s.Board.MarkSet) {
        int64_t markX = 0, markY = 0;
        MeasureMarkPixel(&markX, &markY);
        DrawMeasureMark(target, markX, markY);
        SelectTextColours(target);
    }
    char status[256];
    const int statusLength = FormatStatusLine(status, sizeof status);
    TextOutA(target, 10, 10, status, statusLength);
    TextOutA(target, 10, 30, HelpLine1, static_cast<int>(sizeof HelpLine1 - 1));
    TextOutA(target, 10, 50, HelpLine2, static_cast<int>(sizeof HelpLine2 - 1));
    DrawProblemRows(target);

    s.Animation.Painting = 0;
    ShowMeasurement(s.Readout.MouseX, s.Readout.MouseY);
    if (s.Board.ScriptPath[0] == '\0' && !s.KeyPanel.Shown) DrawKeyPanelHint(target);
    if (s.KeyPanel.Shown) {
        RECT client{};
        GetClientRect(window, &client);
        DrawKeyPanel(target, client.right - client.left, client.bottom - client.top);
    }
    EndPaint(window, &paint);
    // The replay's row is no part of the frame: the frame is drawn once more without it.
    AnimationRecord& a = s.Animation;
    if (a.RowShown) {
        a.RowShown = false;
        InvalidateRect(window, nullptr, TRUE);
    }

    int exitCode = 0;
    if (TakeAnimationQuit(&exitCode)) PostQuitMessage(exitCode);
    return 1;
}

void ShowMeasurement(int x, int y) {
    PreviewStateRecord& s = PreviewState;
    s.Readout.MouseX = x;
    s.Readout.MouseY = y;
    if (s.KeyPanel.Shown) return;  // the panel covers the rows
    const HDC dc = GetDC(s.Handles.WindowHandle);
    s.Handles.DrawTarget = dc;
    char readout[160];
    const int length = FormatReadout(readout, sizeof readout, x, y);
    SelectTextColours(dc);
    TextOutA(dc, 10, 70, readout, length);
    ReleaseDC(s.Handles.WindowHandle, dc);
}
