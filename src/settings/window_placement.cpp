// SaveWindowPlacement and RestoreWindowPlacement: a window's outer rectangle
// and maximised state as five REG_DWORD values named after the window, under
// HKEY_CURRENT_USER\Software\<key name>.
#include "settings/window_placement.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "settings/registry_key.h"

namespace {

// Room for the window name and the longest suffix with its terminator.
constexpr size_t SuffixRoom = 30;

char* NewNameBuffer(const char* windowName, size_t* size) {
    const size_t length = std::strlen(windowName);
    if (length > SIZE_MAX - SuffixRoom) return nullptr;
    *size = length + SuffixRoom;
    return static_cast<char*>(std::malloc(*size));
}

bool WritePlacement(HKEY key, char* name, size_t size, const char* format, const char* windowName, LONG value) {
    std::snprintf(name, size, format, windowName);
    return WriteDword(key, name, static_cast<int32_t>(value));
}

bool ReadPlacement(HKEY key, char* name, size_t size, const char* format, const char* windowName, LONG* value) {
    std::snprintf(name, size, format, windowName);
    int32_t read = 0;
    if (!ReadDword(key, name, &read)) return false;
    *value = read;
    return true;
}

// right - left and bottom - top of any stored pair, wrapping as the 32-bit
// difference does instead of overflowing.
int Span(LONG from, LONG to) {
    return static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from)));
}

}  // namespace

void SaveWindowPlacement(HWND window, const char* keyName, const char* windowName) {
    RECT rect{0, 0, 0, 0};
    // Without the window's rectangle there is nothing true to store, and the
    // placement of the previous run stays.
    if (!GetWindowRect(window, &rect)) return;
    size_t size = 0;
    char* name = NewNameBuffer(windowName, &size);
    if (name == nullptr) return;
    if (HKEY key = OpenSettingsKey(keyName, true)) {
        // Each write only after the one before it succeeded.
        if (WritePlacement(key, name, size, "%s_left", windowName, rect.left) &&
            WritePlacement(key, name, size, "%s_right", windowName, rect.right) &&
            WritePlacement(key, name, size, "%s_top", windowName, rect.top) &&
            WritePlacement(key, name, size, "%s_bottom", windowName, rect.bottom)) {
            WritePlacement(key, name, size, "%s_maximized", windowName, IsZoomed(window));
        }
        RegCloseKey(key);
    }
    std::free(name);
}

void RestoreWindowPlacement(HWND window, const char* keyName, const char* windowName) {
    HKEY key = OpenSettingsKey(keyName, false);
    if (key == nullptr) return;
    size_t size = 0;
    char* name = NewNameBuffer(windowName, &size);
    if (name != nullptr) {
        LONG left = 0, right = 0, top = 0, bottom = 0, maximized = 0;
        // All five or nothing: the window is touched only when every value reads.
        if (ReadPlacement(key, name, size, "%s_left", windowName, &left) &&
            ReadPlacement(key, name, size, "%s_right", windowName, &right) &&
            ReadPlacement(key, name, size, "%s_top", windowName, &top) &&
            ReadPlacement(key, name, size, "%s_bottom", windowName, &bottom) &&
            ReadPlacement(key, name, size, "%s_maximized", windowName, &maximized)) {
            if (maximized != 0) ShowWindow(window, SW_SHOWMAXIMIZED);
            MoveWindow(window, left, top, Span(left, right), Span(top, bottom), TRUE);
        }
        std::free(name);
    }
    RegCloseKey(key);
}
