#include "render/move_plotter.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "render/drawable_range.h"
#include "render/preview_state.h"
#include "render/screen_mapping.h"

namespace {

// A quit request taken by the animation's pump: it ends the pauses for the
// rest of the repaint and is posted again when the repaint is over, so the
// viewer quits right after it instead of losing the request.
bool AnimationQuitPending = false;
int AnimationQuitCode = 0;

// True while the animation's pump dispatches a message: the command it runs
// was given during an animation.
bool DispatchingInAnimation = false;

// A total after one more move (lengths are never negative).
int AddLength(int total, int length) {
    const int64_t sum = int64_t{total} + int64_t{length};
    return sum > INT_MAX ? INT_MAX : static_cast<int>(sum);
}

void AnimationStep() {
    if (AnimationQuitPending) return;
    Sleep(50);
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return;
    if (msg.message == WM_QUIT) {
        AnimationQuitPending = true;
        AnimationQuitCode = static_cast<int>(msg.wParam);
        return;
    }
    if (msg.message == WM_PAINT) return;
    TranslateMessage(&msg);
    const bool outer = DispatchingInAnimation;
    DispatchingInAnimation = true;
    DispatchMessageA(&msg);
    DispatchingInAnimation = outer;
}

}  // namespace

bool TakeAnimationQuit(int* exitCode) {
    if (!AnimationQuitPending) return false;
    AnimationQuitPending = false;
    if (exitCode != nullptr) *exitCode = AnimationQuitCode;
    return true;
}

void EndAnimationPauses() {
    // The pauses follow the flag move by move, so the rest of the repaint is
    // drawn at once; the repaint still clears it at its end.
    if (DispatchingInAnimation) PreviewState.Painting = 0;
}

void StartMilling() { PreviewState.Milling = 1; }

void StopMilling() { PreviewState.Milling = 0; }

void MirrorMove(int64_t dx, int64_t dy) {
    if (PreviewState.Mirrored) dx = -dx;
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

[[gnu::flatten]] void PlotMove(int64_t dx, int64_t dy) {
    PreviewStateRecord& s = PreviewState;
    const bool cutting = s.Milling != 0;
    if (cutting || s.TravelMoves) {
        if (cutting) {
            SelectObject(s.DrawTarget, GetStockObject(WHITE_PEN));
            SelectObject(s.DrawTarget, GetStockObject(WHITE_BRUSH));
        } else {
            SelectObject(s.DrawTarget, s.Palette.TravelPen);
            SelectObject(s.DrawTarget, s.Palette.TravelBrush);
        }
        const int64_t fromX = ScreenX(s.PenX);
        const int64_t fromY = ScreenY(s.PenY);
        s.PenX += dx;
        s.PenY += dy;
        DrawClientLine(s.DrawTarget, fromX, fromY, ScreenX(s.PenX), ScreenY(s.PenY));
    } else {
        // A hidden travel move still moves the pen and counts in the total.
        s.PenX += dx;
        s.PenY += dy;
    }

    if (cutting && s.Painting) AnimationStep();

    // Totals stop at the largest int rather than wrapping to a negative reading.
    const int length = MoveLength(dx, dy);
    s.TotalDisplacement = AddLength(s.TotalDisplacement, length);
    if (s.Milling) s.MilledLength = AddLength(s.MilledLength, length);
}

void PlotHole() {
    PreviewStateRecord& s = PreviewState;
    // Before any tool line a hole keeps the colours of the travel move to it
    // (selecting no object changes nothing); a hidden move selected none, so
    // they are selected here, as that move would have.
    if (!s.TravelMoves && (s.HoleBrush == nullptr || s.HolePen == nullptr)) {
        SelectObject(s.DrawTarget, s.Palette.TravelPen);
        SelectObject(s.DrawTarget, s.Palette.TravelBrush);
    }
    SelectObject(s.DrawTarget, s.HoleBrush);
    SelectObject(s.DrawTarget, s.HolePen);
    const int64_t r = s.Scale > 8 ? s.Scale : 8;
    DrawClientEllipse(s.DrawTarget, ScreenX(s.PenX - r), ScreenY(s.PenY - r), ScreenX(s.PenX + r),
                      ScreenY(s.PenY + r));
    if (s.MarkDrillStart) {
        DrawMarkerCross(ScreenX(s.PenX), ScreenY(s.PenY), TruncDiv(30, s.Scale));
        s.MarkDrillStart = 0;
    }
}

void DrawMarkerCross(int64_t x, int64_t y, int arm) {
    const PreviewStateRecord& s = PreviewState;
    SelectObject(s.DrawTarget, s.Palette.BlackBrush);
    SelectObject(s.DrawTarget, s.Palette.MarkerPen);
    DrawClientLine(s.DrawTarget, x - arm, y, x + arm + 1, y);
    DrawClientLine(s.DrawTarget, x, y - arm, x, y + arm + 1);
}

void NextToolColour() {
    PreviewStateRecord& s = PreviewState;
    const int index = s.ToolIndex & 3;
    s.HoleBrush = s.Palette.ToolBrushes[index];
    s.HolePen = s.Palette.ToolPens[index];
    s.ToolIndex = (index + 1) % 4;
}
