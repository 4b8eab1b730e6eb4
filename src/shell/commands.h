// The user's commands: keys, the left mouse button, mouse motion, and closing.
#pragma once

#include "platform/win32.h"

// The step of the moving keys: 20 while Shift is held, else 2.
int CommandStep();

// A key-down message with its virtual-key code. Returns 1.
LRESULT KeyCommand(HWND window, WPARAM virtualKey);

// The left button went down at the position packed in lParam. Returns 1.
LRESULT AnchorCommand(LPARAM position);

// The mouse moved to the position packed in lParam. Returns 1.
LRESULT MeasureCommand(LPARAM position);

// Closing or destroying the window: asks the main loop to end. Returns 1.
LRESULT QuitCommand();
