// Translation between SDL's keys and Windows virtual-key codes, for the SDL
// backend. Not for the core.
#pragma once

#include <SDL.h>

namespace pelmorath::user::sdl {

// What a key that Windows has no code for gives (media keys, SDLK_UNKNOWN,
// any key not in the table): 0xFF, the code Windows itself reports for a
// key it cannot name, and one that no named key uses.
constexpr int UnnamedKey = 0xFF;

// The virtual-key code of an SDL key, UnnamedKey for a key without one. Letters and
// digits follow the keyboard layout (the key's symbol), as on Windows;
// *extended is set for the keys Windows flags as extended (arrows, the
// navigation block, keypad Enter and divide, right Ctrl and Alt).
int VirtualKeyOf(SDL_Keycode key, bool* extended);

// The scancodes that carry a virtual key (up to two: left and right), for
// GetAsyncKeyState. Answers how many it wrote.
int ScancodesOf(int virtualKey, SDL_Scancode out[2]);

}  // namespace pelmorath::user::sdl
