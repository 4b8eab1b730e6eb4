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

bool WriteDword(HKEY key, char* name, size_t size, const char* format, const char* windowName, LONG value) {
    std::snprintf(name, size, format, windowName);
    BYTE data[4];
    PackDword(value, data);
    return RegSetValueExA(key, name, 0, REG_DWORD, data, sizeof data) == ERROR_SUCCESS;
}

bool ReadDword(HKEY key, char* name, size_t size, const char* format, const char* windowName, LONG* value) {
    std::snprintf(name, size, format, windowName);
    // Data shorter than four bytes fills the low bytes; the rest stay zero.
    BYTE data[4] = {0, 0, 0, 0};
    DWORD dataSize = sizeof data;
    if (RegQueryValueExA(key, name, nullptr, nullptr, data, &dataSize) != ERROR_SUCCESS) return false;
    *value = UnpackDword(data);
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
        if (WriteDword(key, name, size, "%s_left", windowName, rect.left) &&
            WriteDword(key, name, size, "%s_right", windowName, rect.right) &&
            WriteDword(key, name, size, "%s_top", windowName, rect.top) &&
            WriteDword(key, name, size, "%s_bottom", windowName, rect.bottom)) {
            WriteDword(key, name, size, "%s_maximized", windowName, IsZoomed(window));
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
        if (ReadDword(key, name, size, "%s_left", windowName, &left) &&
            ReadDword(key, name, size, "%s_right", windowName, &right) &&
            ReadDword(key, name, size, "%s_top", windowName, &top) &&
            ReadDword(key, name, size, "%s_bottom", windowName, &bottom) &&
            ReadDword(key, name, size, "%s_maximized", windowName, &maximized)) {
            if (maximized != 0) ShowWindow(window, SW_SHOWMAXIMIZED);
            MoveWindow(window, left, top, Span(left, right), Span(top, bottom), TRUE);
        }
        std::free(name);
    }
    RegCloseKey(key);
}
