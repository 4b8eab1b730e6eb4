#include "shell/commands.h"

#include <climits>
#include <cstdint>

#include "render/drill_alignment.h"
#include "render/frame_painter.h"
#include "render/preview_state.h"

namespace {

// Offsets and Scale stop at the ends of the int range instead of wrapping:
// a stored extreme value must not flip the view to the other side.
int SaturatingAdd(int value, int delta) {
    const int64_t sum = int64_t{value} + int64_t{delta};
    if (sum > INT_MAX) return INT_MAX;
    if (sum < INT_MIN) return INT_MIN;
    return static_cast<int>(sum);
}

// Client coordinates of a mouse message: two unsigned 16-bit halves.
int PositionX(LPARAM position) { return static_cast<int>(LOWORD(position)); }
int PositionY(LPARAM position) { return static_cast<int>(HIWORD(position)); }

}  // namespace

int CommandStep() {
    // The first answer may still carry a press from before: only the second counts.
    GetAsyncKeyState(VK_SHIFT);
    return GetAsyncKeyState(VK_SHIFT) != 0 ? 20 : 2;
}

LRESULT KeyCommand(HWND window, WPARAM virtualKey) {
    PreviewStateRecord& s = PreviewState;
    const int step = CommandStep();
    switch (virtualKey) {
        case VK_SHIFT:
            return 1;
        case VK_HOME:
            s.XOffset = 0;
            s.YOffset = 0;
            break;
        case VK_LEFT:
            s.XOffset = SaturatingAdd(s.XOffset, 10 * step);
            break;
        case VK_UP:
            s.YOffset = SaturatingAdd(s.YOffset, 10 * step);
            break;
        case VK_RIGHT:
            s.XOffset = SaturatingAdd(s.XOffset, -10 * step);
            break;
        case VK_DOWN:
            s.YOffset = SaturatingAdd(s.YOffset, -10 * step);
            break;
        case 'A':
            s.XDrillOffset = SaturatingAdd(s.XDrillOffset, -step);
            break;
        case 'D':
            s.XDrillOffset = SaturatingAdd(s.XDrillOffset, step);
            break;
        case 'G':
            // Declining changes nothing; the repaint follows either way.
            AlignDrillOffset();
            break;
        case 'M':
            s.Mirrored = s.Mirrored ? 0 : 1;
            break;
        case 'P':
            s.Painting = 1;
            break;
        case 'Q':
            PostQuitMessage(0);
            break;
        case 'S':
            s.YDrillOffset = SaturatingAdd(s.YDrillOffset, -step);
            break;
        case 'W':
            s.YDrillOffset = SaturatingAdd(s.YDrillOffset, step);
            break;
        case 'Z':
            s.XDrillOffset = 0;
            s.YDrillOffset = 0;
            break;
        case VK_ADD:
        case VK_OEM_PLUS:
            if (s.Scale > 1) s.Scale -= 1;
            break;
        case VK_SUBTRACT:
        case VK_OEM_MINUS:
            s.Scale = SaturatingAdd(s.Scale, 1);
            break;
        default:
            break;
    }
    InvalidateRect(window, nullptr, TRUE);
    return 1;
}

LRESULT AnchorCommand(LPARAM position) {
    PreviewStateRecord& s = PreviewState;
    s.AnchorX = PositionX(position);
    s.AnchorY = PositionY(position);
    ShowMeasurement(s.AnchorX, s.AnchorY);
    return 1;
}

LRESULT MeasureCommand(LPARAM position) {
    ShowMeasurement(PositionX(position), PositionY(position));
    return 1;
}

LRESULT QuitCommand() {
    PostQuitMessage(0);
    return 1;
}
