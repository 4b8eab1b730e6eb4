// The user's commands: keys, the mouse buttons and wheel, mouse motion, and
// closing.
#pragma once

#include "platform/win32.h"
#include "render/drill_alignment.h"

// The step of the moving keys: 20 while Shift is held, else 2.
int CommandStep();

// F's action for the open board: the view fitted to the window's client
// area; when it fits, the board's view is F's (ViewFromF) until a pan or a
// zoom. Returns whether it fitted.
bool FitBoardView(HWND window);

// G's action for the open board: the drill offset found, or the note why
// not. Found, the offset is G's (DrillOffsetFromG) until a slide by hand,
// and a view that F set is fitted again around the holes' new places.
DrillFit AlignBoardDrill(HWND window);

// A key-down message with its virtual-key code. Returns 1.
LRESULT KeyCommand(HWND window, WPARAM virtualKey);

// WM_CHAR: "?" shows the panel of every key (as F1 does), unless its key
// has just closed it; other characters go to the default procedure.
LRESULT CharCommand(HWND window, WPARAM character);

// The left button went down at the position packed in lParam: the readout's
// anchor, and the board point it marks (drawn in mm and inch). While the
// panel of every key is shown, the click only closes it. Returns 1.
LRESULT AnchorCommand(LPARAM position);

// The mouse moved to the position packed in lParam, with the buttons held
// in keys (MK_...): the readout, and the pan of a drag under way. Returns 1.
LRESULT MeasureCommand(HWND window, WPARAM keys, LPARAM position);

// Sets Scale to newScale (at least 1) and the pan so that the plot point
// under client pixel (clientX, clientY) stays under it, within a pixel.
void ZoomAt(int clientX, int clientY, int newScale);

// WM_MOUSEWHEEL: each whole notch (WHEEL_DELTA) away from the user zooms in
// by about 1.25 times (render/wheel_zoom.h), toward the user out, about the
// pointer given in screen coordinates; parts of a notch are summed. Returns 0.
LRESULT WheelCommand(HWND window, WPARAM keysAndDelta, LPARAM screenPosition);

// The right or middle button down (starts a drag and takes the capture) or
// up (ends it and releases the capture). Returns 0.
LRESULT DragButtonCommand(HWND window, UINT message, LPARAM position);

// Pans a drag under way by the pointer's movement to client (x, y).
void DragTo(HWND window, int x, int y);

// WM_CAPTURECHANGED: a drag ends when another window takes the mouse. Returns 0.
LRESULT CaptureChangedCommand(HWND window, LPARAM newCapture);

// Closing or destroying the window: asks the main loop to end. Returns 1.
LRESULT QuitCommand();
