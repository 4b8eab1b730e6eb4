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
    SelectObject(dc, PreviewState.Palette.TextFont);
}

}  // namespace

int FormatStatusLine(char* buffer, int size) {
    const PreviewStateRecord& s = PreviewState;
    const int n = std::snprintf(
        buffer, static_cast<size_t>(size),
        "%d thou per pixel; drill offset (%d,%d); total displacement = %d.%03d\", milled %d.%03d\"; %s",
        s.Scale, s.XDrillOffset, s.YDrillOffset, s.TotalDisplacement / 1000,
        s.TotalDisplacement % 1000, s.MilledLength / 1000, s.MilledLength % 1000,
        s.Mirrored ? "mirrored" : "not mirrored");
    if (n < 0) return 0;
    return n < size ? n : size - 1;
}

int FormatReadout(char* buffer, int size, int x, int y) {
    const PreviewStateRecord& s = PreviewState;
    char full[128];
    std::snprintf(full, sizeof full, "(dx, dy) = (%d, %d) thou                                ",
                  WrapMul(WrapSub(x, s.AnchorX), s.Scale), WrapMul(WrapSub(y, s.AnchorY), s.Scale));
    int n = ReadoutLength < size - 1 ? ReadoutLength : size - 1;
    std::memcpy(buffer, full, static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

LRESULT PaintFrame(HWND window) {
    PreviewStateRecord& s = PreviewState;
    PAINTSTRUCT paint;
    s.DrawTarget = BeginPaint(window, &paint);
    s.PenX = 0;
    s.PenY = 0;

    DrawMarkerCross(ScreenX(0), ScreenY(0), 5);  // the plot origin

    s.ToolIndex = 0;
    SelectTextColours(s.DrawTarget);
    if (s.Painting) TextOutA(s.DrawTarget, 10, 10, PaintingLabel, 10);

    s.TotalDisplacement = 0;
    s.MilledLength = 0;
    PlotJob(s.ScriptPath);

    char status[256];
    const int statusLength = FormatStatusLine(status, sizeof status);
    TextOutA(s.DrawTarget, 10, 10, status, statusLength);
    TextOutA(s.DrawTarget, 10, 30, HelpLine1, static_cast<int>(sizeof HelpLine1 - 1));
    TextOutA(s.DrawTarget, 10, 50, HelpLine2, static_cast<int>(sizeof HelpLine2 - 1));
    DrawProblemRows(s.DrawTarget);

    s.Painting = 0;
    ShowMeasurement(s.MouseX, s.MouseY);
    EndPaint(window, &paint);

    int exitCode = 0;
    if (TakeAnimationQuit(&exitCode)) PostQuitMessage(exitCode);
    return 1;
}

void ShowMeasurement(int x, int y) {
    PreviewStateRecord& s = PreviewState;
    s.DrawTarget = GetDC(s.WindowHandle);
    char readout[128];
    const int length = FormatReadout(readout, sizeof readout, x, y);
    s.MouseX = x;
    s.MouseY = y;
    SelectTextColours(s.DrawTarget);
    TextOutA(s.DrawTarget, 10, 70, readout, length);
    ReleaseDC(s.WindowHandle, s.DrawTarget);
}
