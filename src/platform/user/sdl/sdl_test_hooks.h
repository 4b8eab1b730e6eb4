// For tests of the SDL backend: events pushed into SDL's own queue, as if
// they came from the display, and a look at what was presented. Tests use
// these instead of SDL's headers. Not for the core.
#pragma once

#include <cstdint>

#include "platform/win32.h"

namespace pelmorath::user::sdl {

enum TestModifier : unsigned { kTestShift = 1, kTestControl = 2, kTestAlt = 4 };

// A key event for the key SDL names `keyName` ("a", "Keypad +", "Left" ...).
bool PushKeyForTest(HWND window, const char* keyName, bool down, bool repeat, unsigned modifiers);
bool PushMouseMotionForTest(HWND window, int x, int y);
bool PushMouseButtonForTest(HWND window, int button /* 1 left, 2 middle, 3 right */, bool down,
                            int x, int y);
bool PushCloseForTest(HWND window);

// The pixel at client (x, y) as last presented on the screen (0x00RRGGBB).
bool PresentedPixelForTest(HWND window, int x, int y, uint32_t* pixel);
// How many times the window's framebuffer was put on the screen.
int PresentCountForTest(HWND window);
// The name of the SDL video driver in use, or "" before it started.
const char* VideoDriverForTest();

}  // namespace pelmorath::user::sdl
