#include "render/frame_painter.h"

#include <cstdio>
#include <cstring>

#include "render/job_plotter.h"
#include "render/job_problems.h"
#include "render/move_plotter.h"
#include "render/preview_state.h"
#include "render/screen_mapping.h"

namespace {

const char PaintingLabel[] = "[painting]";
const char HelpLine1[] = "ASDW moves drill; +- zooms; <Up><Down><Left><Right> pans";
const char HelpLine2[] = "<Shift>+... moves faster, Z homes drill, <Home> homes pan";

void SelectTextColours(HDC dc) {
    SetBkColor(dc, RGB(0, 0, 0));
    SetTextColor(dc, RGB(255, 255, 255));
    SelectObject(dc, PreviewState.Handles.Palette.TextFont);
}

}  // namespace

int FormatStatusLine(char* buffer, int size) {
    const View& v = PreviewState.View;
    const PlotRecord& p = PreviewState.Plot;
    const int n = std::snprintf(
        buffer, static_cast<size_t>(size),
        "%d thou per pixel; drill offset (%d,%d); total displacement = %d.%03d\", milled %d.%03d\"; %s",
        v.Scale, v.XDrillOffset, v.YDrillOffset, p.TotalDisplacement / 1000, p.TotalDisplacement % 1000,
        p.MilledLength / 1000, p.MilledLength % 1000, v.Mirrored ? "mirrored" : "not mirrored");
    if (n < 0) return 0;
    return n < size ? n : size - 1;
}

int FormatReadout(char* buffer, int size, int x, int y) {
    const PreviewStateRecord& s = PreviewState;
    const ReadoutRecord& r = s.Readout;
    char full[128];
    std::snprintf(full, sizeof full, "(dx, dy) = (%d, %d) thou                                ",
                  WrapMul(WrapSub(x, r.AnchorX), s.View.Scale), WrapMul(WrapSub(y, r.AnchorY), s.View.Scale));
    int n = ReadoutLength < size - 1 ? ReadoutLength : size - 1;
    std::memcpy(buffer, full, static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

LRESULT PaintFrame(HWND window) {
    PreviewStateRecord& s = PreviewState;
    PlotRecord& p = s.Plot;
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(window, &paint);
    s.Handles.DrawTarget = dc;
    p.PenX = 0;
    p.PenY = 0;

    DrawMarkerCross(ScreenX(s.View, p.Divisor, 0), ScreenY(s.View, p.Divisor, 0), 5);  // the plot origin

    p.ToolIndex = 0;
    SelectTextColours(dc);
    if (s.Animation.Painting) TextOutA(dc, 10, 10, PaintingLabel, 10);

    p.TotalDisplacement = 0;
    p.MilledLength = 0;
    PlotJob(s.Board.ScriptPath);

    // The readout drawn during an animation took a context of its own.
    const HDC target = s.Handles.DrawTarget;
    char status[256];
    const int statusLength = FormatStatusLine(status, sizeof status);
    TextOutA(target, 10, 10, status, statusLength);
    TextOutA(target, 10, 30, HelpLine1, static_cast<int>(sizeof HelpLine1 - 1));
    TextOutA(target, 10, 50, HelpLine2, static_cast<int>(sizeof HelpLine2 - 1));
    DrawProblemRows(target);

    s.Animation.Painting = 0;
    ShowMeasurement(s.Readout.MouseX, s.Readout.MouseY);
    EndPaint(window, &paint);

    int exitCode = 0;
    if (TakeAnimationQuit(&exitCode)) PostQuitMessage(exitCode);
    return 1;
}

void ShowMeasurement(int x, int y) {
    PreviewStateRecord& s = PreviewState;
    const HDC dc = GetDC(s.Handles.WindowHandle);
    s.Handles.DrawTarget = dc;
    char readout[128];
    const int length = FormatReadout(readout, sizeof readout, x, y);
    s.Readout.MouseX = x;
    s.Readout.MouseY = y;
    SelectTextColours(dc);
    TextOutA(dc, 10, 70, readout, length);
    ReleaseDC(s.Handles.WindowHandle, dc);
}
