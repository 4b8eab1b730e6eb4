#include "shell/board_files.h"
#include "shell/commands.h"
#include "shell/shell.h"

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DESTROY:
        case WM_CLOSE:
            // Only ask the loop to end: the window stays so that shutdown can
            // read its placement.
            return QuitCommand();
        case WM_PAINT:
            return PaintWatchedFrame(window);
        case WM_TIMER:
            if (wParam == WatchTimerId) return WatchCommand(window);
            return DefWindowProcA(window, message, wParam, lParam);
        case WM_DROPFILES:
            return DropCommand(window, reinterpret_cast<HDROP>(wParam));
        case WM_QUERYENDSESSION:
            return TRUE;
        case WM_ENDSESSION:
            // The process may be ended as soon as this returns: save now.
            if (wParam != FALSE) EndSession();
            return 0;
        case WM_KEYDOWN:
            return KeyCommand(window, wParam);
        case WM_CHAR:
            return CharCommand(window, wParam);
        case WM_MOUSEMOVE:
            return MeasureCommand(window, wParam, lParam);
        case WM_LBUTTONDOWN:
            return AnchorCommand(lParam);
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
            return DragButtonCommand(window, message, lParam);
        case WM_MOUSEWHEEL:
            return WheelCommand(window, wParam, lParam);
        case WM_CAPTURECHANGED:
            return CaptureChangedCommand(window, lParam);
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}
