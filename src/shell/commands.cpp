#include "shell/commands.h"

#include <climits>
#include <cstdint>
#include <string>

#include "render/drill_alignment.h"
#include "render/frame_painter.h"
#include "render/job_problems.h"
#include "render/move_plotter.h"
#include "render/preview_state.h"
#include "render/replay.h"
#include "render/screen_mapping.h"
#include "render/units.h"
#include "render/view_fit.h"
#include "render/wheel_zoom.h"

namespace {

int ClampToInt(int64_t value) {
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// Offsets and Scale stop at the ends of the int range instead of wrapping:
// a stored extreme value must not flip the view to the other side.
int SaturatingAdd(int value, int delta) { return ClampToInt(int64_t{value} + delta); }

// Client coordinates of a mouse message: two unsigned 16-bit halves.
int PositionX(LPARAM position) { return static_cast<int>(LOWORD(position)); }
int PositionY(LPARAM position) { return static_cast<int>(HIWORD(position)); }

// The same halves as signed numbers: a captured mouse left of or above the
// client area, and the screen position of a wheel message, are negative.
int SignedX(LPARAM position) { return static_cast<int16_t>(LOWORD(position)); }
int SignedY(LPARAM position) { return static_cast<int16_t>(HIWORD(position)); }

// The panel of every key closes at the next key or click, which does
// nothing else: a key pressed to close it must not also quit or move.
bool ClosedKeyPanel(HWND window) {
    KeyPanelRecord& k = PreviewState.KeyPanel;
    if (!k.Shown) return false;
    k.Shown = false;
    k.JustClosed = true;
    InvalidateRect(window, nullptr, TRUE);
    return true;
}

bool PtInClient(const RECT& client, int x, int y) {
    return x >= client.left && y >= client.top && x < client.right && y < client.bottom;
}

// The middle of the plot coordinates that the truncating division by scale
// takes to quotient (around zero they reach to either side of it).
int64_t MiddleOf(int64_t quotient, int64_t scale) {
    const int64_t half = (scale - 1) / 2;
    if (quotient > 0) return quotient * scale + half;
    if (quotient < 0) return quotient * scale - half;
    return 0;
}

}  // namespace

int CommandStep() {
    // The first answer may still carry a press from before: only the second counts.
    GetAsyncKeyState(VK_SHIFT);
    return GetAsyncKeyState(VK_SHIFT) != 0 ? 20 : 2;
}

bool FitBoardView(HWND window) {
    RECT client{};
    if (!GetClientRect(window, &client)) {
        ClearViewNote();
        return false;
    }
    const bool found = FitViewToClient(client.right - client.left, client.bottom - client.top).Found;
    if (found) PreviewState.Board.ViewFromF = true;
    return found;
}

DrillFit AlignBoardDrill(HWND window) {
    BoardRecord& board = PreviewState.Board;
    const DrillFit fit = AlignDrillOffset();
    if (!fit.Found) return fit;
    board.DrillOffsetFromG = true;
    // The fit F made took in the holes where they were. A note G left (an
    // offset that came close) goes with the view G leaves.
    if (board.ViewFromF) {
        const char* note = CurrentViewNote();
        const std::string kept = note != nullptr ? note : "";
        FitBoardView(window);
        if (!kept.empty()) SetViewNote(kept);
    }
    return fit;
}

LRESULT KeyCommand(HWND window, WPARAM virtualKey) {
    View& s = PreviewState.View;
    BoardRecord& board = PreviewState.Board;
    const int step = CommandStep();
    // A slide by hand ends G's hold on the offset; a pan or a zoom, F's on the view.
    switch (virtualKey) {
        case 'A':
        case 'D':
        case 'W':
        case 'S':
        case 'Z':
            board.DrillOffsetFromG = false;
            break;
        case VK_HOME:
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
        case VK_ADD:
        case VK_OEM_PLUS:
        case VK_SUBTRACT:
        case VK_OEM_MINUS:
            board.ViewFromF = false;
            break;
        default:
            break;
    }
    switch (virtualKey) {
        case VK_SHIFT:
            return 1;
        default:
            break;
    }
    if (ClosedKeyPanel(window)) return 1;
    PreviewState.KeyPanel.JustClosed = false;
    switch (virtualKey) {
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
        case 'F':
            // The whole job in the client area; an empty job keeps the view.
            FitBoardView(window);
            break;
        case 'G':
            AlignBoardDrill(window);
            break;
        case 'M':
            s.Mirrored = s.Mirrored ? 0 : 1;
            // An offset G found fits one side only: G finds the other's.
            if (board.DrillOffsetFromG) AlignBoardDrill(window);
            break;
        case 'P':
            PreviewState.Animation.Painting = 1;
            break;
        case 'Q':
            PostQuitMessage(0);
            break;
        case 'S':
            s.YDrillOffset = SaturatingAdd(s.YDrillOffset, -step);
            break;
        case 'T':
            s.TravelMoves = s.TravelMoves ? 0 : 1;
            break;
        case 'U':
            s.Units = UnitSetting(NextUnit(UnitFromSetting(s.Units)));
            break;
        case VK_F1:
            PreviewState.KeyPanel.Shown = true;
            break;
        case VK_PRIOR: {
            // Outside an animation they are keys like any unlisted one.
            AnimationRecord& a = PreviewState.Animation;
            if (a.Dispatching) a.Wait = FasterReplayWait(a.Wait);
            break;
        }
        case VK_NEXT: {
            AnimationRecord& a = PreviewState.Animation;
            if (a.Dispatching) a.Wait = SlowerReplayWait(a.Wait);
            break;
        }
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
        case VK_ESCAPE:
            // Outside an animation it is a key like any unlisted one.
            EndAnimationPauses();
            break;
        default:
            break;
    }
    InvalidateRect(window, nullptr, TRUE);
    return 1;
}

LRESULT CharCommand(HWND window, WPARAM character) {
    KeyPanelRecord& k = PreviewState.KeyPanel;
    // The character of the key that closed the panel does not open it again.
    const bool closedByThisKey = k.JustClosed;
    k.JustClosed = false;
    if (character != '?') return DefWindowProcA(window, WM_CHAR, character, 0);
    if (!closedByThisKey) {
        k.Shown = true;
        InvalidateRect(window, nullptr, TRUE);
    }
    return 0;
}

LRESULT AnchorCommand(LPARAM position) {
    if (ClosedKeyPanel(PreviewState.Handles.WindowHandle)) return 1;
    ReadoutRecord& r = PreviewState.Readout;
    r.AnchorX = PositionX(position);
    r.AnchorY = PositionY(position);
    SetMeasureMark(r.AnchorX, r.AnchorY);
    ShowMeasurement(r.AnchorX, r.AnchorY);
    // In mm and inch the click marks the board: the mark is drawn by a repaint.
    if (UnitFromSetting(PreviewState.View.Units) != LengthUnit::Thou)
        InvalidateRect(PreviewState.Handles.WindowHandle, nullptr, TRUE);
    return 1;
}

LRESULT MeasureCommand(HWND window, WPARAM keys, LPARAM position) {
    GestureRecord& m = PreviewState.Gestures;
    if (m.DragButton != 0) {
        const WPARAM held = m.DragButton == WM_RBUTTONDOWN ? WPARAM{MK_RBUTTON} : WPARAM{MK_MBUTTON};
        if ((keys & held) != 0) {
            DragTo(window, SignedX(position), SignedY(position));
        } else {
            // The button came up where no message told of it: the drag is over.
            m.DragButton = 0;
            ReleaseCapture();
        }
    }
    // Only the capture brings the mouse from outside the client area; the
    // readout keeps the last point inside it.
    RECT client;
    if (GetClientRect(window, &client) && !PtInClient(client, SignedX(position), SignedY(position))) return 1;
    ShowMeasurement(PositionX(position), PositionY(position));
    return 1;
}

void ZoomAt(int clientX, int clientY, int newScale) {
    View& s = PreviewState.View;
    if (newScale < 1) newScale = 1;
    // The middle of the plot thou under the pointer, then the pan that puts
    // it there again at the new scale.
    const int x = ClampToInt(MiddleOf(int64_t{clientX} - s.XOffset - PlotOriginX, s.Scale));
    const int y = ClampToInt(MiddleOf(int64_t{s.YOffset} + PlotOriginY - clientY, s.Scale));
    s.Scale = newScale;
    PreviewState.Board.ViewFromF = false;
    s.XOffset = ClampToInt(int64_t{clientX} - PlotOriginX - DivideByScaleExact(x, s.Scale));
    s.YOffset = ClampToInt(int64_t{clientY} - PlotOriginY + DivideByScaleExact(y, s.Scale));
}

LRESULT WheelCommand(HWND window, WPARAM keysAndDelta, LPARAM screenPosition) {
    const int delta = GET_WHEEL_DELTA_WPARAM(keysAndDelta);
    GestureRecord& m = PreviewState.Gestures;
    // A turn the other way starts from a whole notch again.
    if ((delta > 0 && m.WheelRemainder < 0) || (delta < 0 && m.WheelRemainder > 0)) m.WheelRemainder = 0;
    m.WheelRemainder += delta;
    const int notches = m.WheelRemainder / WHEEL_DELTA;
    m.WheelRemainder -= notches * WHEEL_DELTA;
    if (notches == 0) return 0;
    POINT pointer{SignedX(screenPosition), SignedY(screenPosition)};
    ScreenToClient(window, &pointer);
    // Away from the user zooms in, about 1.25 times for each notch.
    View& v = PreviewState.View;
    const WheelView zoomed = WheelZoom(m.Burst, WheelView{v.Scale, v.XOffset, v.YOffset}, static_cast<int>(pointer.x),
                                       static_cast<int>(pointer.y), notches);
    v.Scale = zoomed.Scale;
    v.XOffset = zoomed.XOffset;
    v.YOffset = zoomed.YOffset;
    InvalidateRect(window, nullptr, TRUE);
    return 0;
}

LRESULT DragButtonCommand(HWND window, UINT message, LPARAM position) {
    GestureRecord& m = PreviewState.Gestures;
    const int x = SignedX(position);
    const int y = SignedY(position);
    switch (message) {
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            ClosedKeyPanel(window);  // a click closes the panel; the drag goes on
            if (m.DragButton != 0) break;  // the other button joins no drag
            m.DragButton = message;
            m.DragX = x;
            m.DragY = y;
            // Held, so that the drag goes on when the pointer leaves the window.
            SetCapture(window);
            break;
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            if (m.DragButton != (message == WM_RBUTTONUP ? UINT{WM_RBUTTONDOWN} : UINT{WM_MBUTTONDOWN})) break;
            DragTo(window, x, y);
            m.DragButton = 0;
            ReleaseCapture();
            break;
        default:
            break;
    }
    return 0;
}

void DragTo(HWND window, int x, int y) {
    GestureRecord& m = PreviewState.Gestures;
    if (m.DragButton == 0) return;
    View& s = PreviewState.View;
    const int dx = x - m.DragX;
    const int dy = y - m.DragY;
    m.DragX = x;
    m.DragY = y;
    if (dx == 0 && dy == 0) return;
    s.XOffset = SaturatingAdd(s.XOffset, dx);
    s.YOffset = SaturatingAdd(s.YOffset, dy);
    PreviewState.Board.ViewFromF = false;
    // Invalid areas merge into one repaint, which waits behind the input:
    // however slow the board, one repaint at the newest pan follows.
    InvalidateRect(window, nullptr, TRUE);
}

LRESULT CaptureChangedCommand(HWND window, LPARAM newCapture) {
    // Another window took the mouse: the drag ends where it was.
    if (reinterpret_cast<HWND>(newCapture) != window) PreviewState.Gestures.DragButton = 0;
    return 0;
}

LRESULT QuitCommand() {
    PostQuitMessage(0);
    return 1;
}
