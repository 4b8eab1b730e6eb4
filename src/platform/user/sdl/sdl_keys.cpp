// Virtual-key codes for SDL keys: letters, digits, the navigation block,
// function keys F1 to F24, the modifiers (both sides give VK_SHIFT,
// VK_CONTROL, VK_MENU), the keypad (VK_NUMPAD0.. and VK_ADD, VK_SUBTRACT,
// VK_MULTIPLY, VK_DIVIDE, VK_DECIMAL) and the punctuation keys of the US
// layout (VK_OEM_*). Keys Windows has no code for give UnnamedKey.
#include "platform/user/sdl/sdl_keys.h"

#include "platform/win32.h"

namespace pelmorath::user::sdl {
namespace {

// Codes that win32.h leaves out because the core never names them.
constexpr int Capital = VK_CAPITAL;
constexpr int Snapshot = 0x2C;
constexpr int LeftWin = 0x5B;
constexpr int RightWin = 0x5C;
constexpr int Apps = 0x5D;
constexpr int NumLock = 0x90;
constexpr int Scroll = 0x91;
constexpr int Oem3 = 0xC0;  // ` ~
constexpr int Oem4 = 0xDB;  // [ {
constexpr int Oem5 = 0xDC;  // \ |
constexpr int Oem6 = 0xDD;  // ] }
constexpr int Oem7 = 0xDE;  // ' "
constexpr int Oem102 = 0xE2;  // the extra key of ISO keyboards

struct KeyPair {
    SDL_Keycode Key;
    int VirtualKey;
    bool Extended;
};

constexpr KeyPair Keys[] = {
    {SDLK_BACKSPACE, VK_BACK, false},
    {SDLK_TAB, VK_TAB, false},
    {SDLK_RETURN, VK_RETURN, false},
    {SDLK_KP_ENTER, VK_RETURN, true},
    {SDLK_ESCAPE, VK_ESCAPE, false},
    {SDLK_SPACE, VK_SPACE, false},
    {SDLK_LSHIFT, VK_SHIFT, false},
    {SDLK_RSHIFT, VK_SHIFT, false},
    {SDLK_LCTRL, VK_CONTROL, false},
    {SDLK_RCTRL, VK_CONTROL, true},
    {SDLK_LALT, VK_MENU, false},
    {SDLK_RALT, VK_MENU, true},
    {SDLK_PAUSE, VK_PAUSE, false},
    {SDLK_CAPSLOCK, Capital, false},
    {SDLK_PAGEUP, VK_PRIOR, true},
    {SDLK_PAGEDOWN, VK_NEXT, true},
    {SDLK_END, VK_END, true},
    {SDLK_HOME, VK_HOME, true},
    {SDLK_LEFT, VK_LEFT, true},
    {SDLK_UP, VK_UP, true},
    {SDLK_RIGHT, VK_RIGHT, true},
    {SDLK_DOWN, VK_DOWN, true},
    {SDLK_PRINTSCREEN, Snapshot, true},
    {SDLK_INSERT, VK_INSERT, true},
    {SDLK_DELETE, VK_DELETE, true},
    {SDLK_LGUI, LeftWin, true},
    {SDLK_RGUI, RightWin, true},
    {SDLK_APPLICATION, Apps, true},
    {SDLK_KP_0, VK_NUMPAD0, false},
    {SDLK_KP_1, VK_NUMPAD0 + 1, false},
    {SDLK_KP_2, VK_NUMPAD0 + 2, false},
    {SDLK_KP_3, VK_NUMPAD0 + 3, false},
    {SDLK_KP_4, VK_NUMPAD0 + 4, false},
    {SDLK_KP_5, VK_NUMPAD0 + 5, false},
    {SDLK_KP_6, VK_NUMPAD0 + 6, false},
    {SDLK_KP_7, VK_NUMPAD0 + 7, false},
    {SDLK_KP_8, VK_NUMPAD0 + 8, false},
    {SDLK_KP_9, VK_NUMPAD0 + 9, false},
    {SDLK_KP_MULTIPLY, VK_MULTIPLY, false},
    {SDLK_KP_PLUS, VK_ADD, false},
    {SDLK_KP_MINUS, VK_SUBTRACT, false},
    {SDLK_KP_PERIOD, VK_DECIMAL, false},
    {SDLK_KP_DIVIDE, VK_DIVIDE, true},
    {SDLK_NUMLOCKCLEAR, NumLock, true},
    {SDLK_SCROLLLOCK, Scroll, false},
    // The plus key of layouts that have one of its own counts as the
    // plus/equals key of the US layout.
    {SDLK_EQUALS, VK_OEM_PLUS, false},
    {SDLK_PLUS, VK_OEM_PLUS, false},
    {SDLK_MINUS, VK_OEM_MINUS, false},
    {SDLK_COMMA, VK_OEM_COMMA, false},
    {SDLK_PERIOD, VK_OEM_PERIOD, false},
    {SDLK_SLASH, VK_OEM_2, false},
    {SDLK_SEMICOLON, VK_OEM_1, false},
    {SDLK_BACKQUOTE, Oem3, false},
    {SDLK_LEFTBRACKET, Oem4, false},
    {SDLK_BACKSLASH, Oem5, false},
    {SDLK_RIGHTBRACKET, Oem6, false},
    {SDLK_QUOTE, Oem7, false},
    {SDLK_LESS, Oem102, false},
};

}  // namespace

int VirtualKeyOf(SDL_Keycode key, bool* extended) {
    *extended = false;
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + (key - SDLK_F1);
    if (key >= SDLK_F13 && key <= SDLK_F24) return VK_F1 + 12 + (key - SDLK_F13);
    for (const KeyPair& k : Keys) {
        if (k.Key == key) {
            *extended = k.Extended;
            return k.VirtualKey;
        }
    }
    return UnnamedKey;
}

int ScancodesOf(int virtualKey, SDL_Scancode out[2]) {
    switch (virtualKey) {
        case VK_SHIFT:
            out[0] = SDL_SCANCODE_LSHIFT;
            out[1] = SDL_SCANCODE_RSHIFT;
            return 2;
        case VK_CONTROL:
            out[0] = SDL_SCANCODE_LCTRL;
            out[1] = SDL_SCANCODE_RCTRL;
            return 2;
        case VK_MENU:
            out[0] = SDL_SCANCODE_LALT;
            out[1] = SDL_SCANCODE_RALT;
            return 2;
        case 0xA0: out[0] = SDL_SCANCODE_LSHIFT; return 1;
        case 0xA1: out[0] = SDL_SCANCODE_RSHIFT; return 1;
        case 0xA2: out[0] = SDL_SCANCODE_LCTRL; return 1;
        case 0xA3: out[0] = SDL_SCANCODE_RCTRL; return 1;
        case 0xA4: out[0] = SDL_SCANCODE_LALT; return 1;
        case 0xA5: out[0] = SDL_SCANCODE_RALT; return 1;
        default:
            break;
    }
    SDL_Keycode key = SDLK_UNKNOWN;
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
        key = SDLK_a + (virtualKey - 'A');
    } else if (virtualKey >= '0' && virtualKey <= '9') {
        key = SDLK_0 + (virtualKey - '0');
    } else if (virtualKey >= VK_F1 && virtualKey < VK_F1 + 12) {
        key = SDLK_F1 + (virtualKey - VK_F1);
    } else {
        for (const KeyPair& k : Keys) {
            if (k.VirtualKey == virtualKey) {
                key = k.Key;
                break;
            }
        }
    }
    if (key == SDLK_UNKNOWN) return 0;
    // Through the layout: the key that gives this symbol now.
    const SDL_Scancode scancode = SDL_GetScancodeFromKey(key);
    if (scancode == SDL_SCANCODE_UNKNOWN) return 0;
    out[0] = scancode;
    return 1;
}

}  // namespace pelmorath::user::sdl
