#include "render/move_plotter.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "render/drawable_range.h"
#include "render/preview_state.h"
#include "render/replay.h"
#include "render/screen_mapping.h"

namespace {

// The replay's row under the readout, padded so that it covers the last one.
void DrawReplayRow() {
    PreviewStateRecord& s = PreviewState;
    AnimationRecord& a = s.Animation;
    std::string row = ReplayProgressText(a.Move, a.Moves, a.Wait);
    row.resize(row.size() + 16, ' ');
    const HDC dc = GetDC(s.Handles.WindowHandle);
    SelectTextColours(dc);
    TextOutA(dc, ReplayRowLeft, ReplayRowTop, row.c_str(), static_cast<int>(row.size()));
    ReleaseDC(s.Handles.WindowHandle, dc);
    a.RowShown = true;
}

void AnimationStep() {
    AnimationRecord& a = PreviewState.Animation;
    if (a.QuitPending) return;
    ++a.Move;
    DrawReplayRow();
    Sleep(static_cast<DWORD>(a.Wait));
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return;
    if (msg.message == WM_QUIT) {
        a.QuitPending = true;
        a.QuitCode = static_cast<int>(msg.wParam);
        return;
    }
    if (msg.message == WM_PAINT) return;
    TranslateMessage(&msg);
    const bool outer = a.Dispatching;
    a.Dispatching = true;
    DispatchMessageA(&msg);
    a.Dispatching = outer;
}

}  // namespace

bool TakeAnimationQuit(int* exitCode) {
    AnimationRecord& a = PreviewState.Animation;
    if (!a.QuitPending) return false;
    a.QuitPending = false;
    if (exitCode != nullptr) *exitCode = a.QuitCode;
    return true;
}

void EndAnimationPauses() {
    // The pauses follow the flag move by move, so the rest of the repaint is
    // drawn at once; the repaint still clears it at its end.
    AnimationRecord& a = PreviewState.Animation;
    if (a.Dispatching) a.Painting = 0;
}

void StartMilling() { PreviewState.Plot.Walk.Milling = 1; }

void StopMilling() { PreviewState.Plot.Walk.Milling = 0; }

void MirrorMove(int64_t dx, int64_t dy) {
    if (PreviewState.View.Mirrored) dx = -dx;
    PlotMove(dx, dy);
}

int MoveLength(int64_t dx, int64_t dy) {
    // A side of 2^31 or more makes the length more than INT_MAX.
    constexpr uint64_t Half = uint64_t{1} << 31;
    if (((static_cast<uint64_t>(dx) + Half) | (static_cast<uint64_t>(dy) + Half)) >= 2 * Half) return INT_MAX;
    // Each square is at most 2^62, their sum at most 2^63: unsigned 64 bits
    // hold it.
    const int64_t wx = dx;
    const int64_t wy = dy;
    const uint64_t n = static_cast<uint64_t>(wx * wx) + static_cast<uint64_t>(wy * wy);
    // Below 2^52 the sum is exact as a double and the floor of its correctly
    // rounded root is the integer root: the root r is below 2^26, where the
    // root of (r+1)^2 - 1 is farther from r+1 than half a unit in the last place.
    // (Converted as signed: the one instruction there is for it.)
    if (n < (uint64_t{1} << 52)) {
        return static_cast<int>(std::sqrt(static_cast<double>(static_cast<int64_t>(n))));
    }
    uint64_t r = static_cast<uint64_t>(std::sqrt(static_cast<double>(n)));
    while (r > 0 && r * r > n) --r;
    while ((r + 1) * (r + 1) <= n) ++r;
    return r > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(r);
}

void PlotMove(int64_t dx, int64_t dy) { PlotMoveOfKind(dx, dy, PreviewState.Plot.Walk.Milling != 0); }

[[gnu::flatten]] void PlotMoveOfKind(int64_t dx, int64_t dy, bool cutting) {
    PreviewStateRecord& s = PreviewState;
    PlotRecord& p = s.Plot;
    const HDC dc = s.Handles.DrawTarget;
    if (cutting || s.View.TravelMoves) {
        if (cutting) {
            SelectObject(dc, GetStockObject(WHITE_PEN));
            SelectObject(dc, GetStockObject(WHITE_BRUSH));
        } else {
            SelectObject(dc, s.Handles.Palette.TravelPen);
            SelectObject(dc, s.Handles.Palette.TravelBrush);
        }
        // The view as it is now, in registers for the move's four ends.
        const View v = s.View;
        const ScaleDivisor d = KeepDivisor(p.Divisor, v.Scale);
        const int64_t fromX = ScreenX(v, d, p.PenX);
        const int64_t fromY = ScreenY(v, d, p.PenY);
        p.PenX += dx;
        p.PenY += dy;
        DrawClientLine(dc, fromX, fromY, ScreenX(v, d, p.PenX), ScreenY(v, d, p.PenY));
    } else {
        // A hidden travel move still moves the pen and counts in the total.
        p.PenX += dx;
        p.PenY += dy;
    }

    if (cutting && s.Animation.Painting) AnimationStep();

    // Totals stop at the largest int rather than wrapping to a negative reading.
    const int length = MoveLength(dx, dy);
    p.TotalDisplacement = AddLength(p.TotalDisplacement, length);
    if (cutting) p.MilledLength = AddLength(p.MilledLength, length);
}

void PlotHole() {
    PreviewStateRecord& s = PreviewState;
    PlotRecord& p = s.Plot;
    const HDC dc = s.Handles.DrawTarget;
    // Before any tool line a hole keeps the colours of the travel move to it
    // (selecting no object changes nothing); a hidden move selected none, so
    // they are selected here, as that move would have.
    if (!s.View.TravelMoves && (p.HoleBrush == nullptr || p.HolePen == nullptr)) {
        SelectObject(dc, s.Handles.Palette.TravelPen);
        SelectObject(dc, s.Handles.Palette.TravelBrush);
    }
    SelectObject(dc, p.HoleBrush);
    SelectObject(dc, p.HolePen);
    const View& v = s.View;
    const int64_t r = HoleRadius(v.Scale);
    DrawClientEllipse(dc, ScreenX(v, p.Divisor, p.PenX - r), ScreenY(v, p.Divisor, p.PenY - r),
                      ScreenX(v, p.Divisor, p.PenX + r), ScreenY(v, p.Divisor, p.PenY + r));
    if (p.MarkDrillStart) {
        DrawMarkerCross(ScreenX(v, p.Divisor, p.PenX), ScreenY(v, p.Divisor, p.PenY), StartCrossArm(v.Scale));
        p.MarkDrillStart = 0;
    }
}

void DrawMarkerCross(int64_t x, int64_t y, int arm) {
    const PreviewStateRecord& s = PreviewState;
    const HDC dc = s.Handles.DrawTarget;
    SelectObject(dc, s.Handles.Palette.BlackBrush);
    SelectObject(dc, s.Handles.Palette.MarkerPen);
    DrawClientLine(dc, x - arm, y, x + arm + 1, y);
    DrawClientLine(dc, x, y - arm, x, y + arm + 1);
}

void NextToolColour() {
    PreviewStateRecord& s = PreviewState;
    PlotRecord& p = s.Plot;
    const int index = p.ToolIndex & 3;
    p.HoleBrush = s.Handles.Palette.ToolBrushes[index];
    p.HolePen = s.Handles.Palette.ToolPens[index];
    p.ToolIndex = (index + 1) % 4;
}
