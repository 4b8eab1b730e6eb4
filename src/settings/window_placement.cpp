// SaveWindowPlacement and RestoreWindowPlacement: a window's outer rectangle
// and maximised state as five REG_DWORD values named after the window, under
// HKEY_CURRENT_USER\Software\<key name>.
#include "settings/window_placement.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
    const uint32_t bits = static_cast<uint32_t>(value);
    const BYTE data[4] = {static_cast<BYTE>(bits), static_cast<BYTE>(bits >> 8), static_cast<BYTE>(bits >> 16),
                          static_cast<BYTE>(bits >> 24)};
    return RegSetValueExA(key, name, 0, REG_DWORD, data, sizeof data) == ERROR_SUCCESS;
}

bool ReadDword(HKEY key, char* name, size_t size, const char* format, const char* windowName, LONG* value) {
    std::snprintf(name, size, format, windowName);
    // Data shorter than four bytes fills the low bytes; the rest stay zero.
    BYTE data[4] = {0, 0, 0, 0};
    DWORD dataSize = sizeof data;
    if (RegQueryValueExA(key, name, nullptr, nullptr, data, &dataSize) != ERROR_SUCCESS) return false;
    const uint32_t bits = static_cast<uint32_t>(data[0]) | (static_cast<uint32_t>(data[1]) << 8) |
                          (static_cast<uint32_t>(data[2]) << 16) | (static_cast<uint32_t>(data[3]) << 24);
    *value = static_cast<LONG>(static_cast<int32_t>(bits));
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
    HKEY software = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_ALL_ACCESS, &software) != ERROR_SUCCESS) return;
    size_t size = 0;
    char* name = NewNameBuffer(windowName, &size);
    if (name != nullptr) {
        HKEY key = nullptr;
        char noClass[] = "";
        if (RegCreateKeyExA(software, keyName, 0, noClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr) == ERROR_SUCCESS) {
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
    RegCloseKey(software);
}

void RestoreWindowPlacement(HWND window, const char* keyName, const char* windowName) {
    HKEY software = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_ALL_ACCESS, &software) != ERROR_SUCCESS) return;
    HKEY key = nullptr;
    if (RegOpenKeyExA(software, keyName, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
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
    RegCloseKey(software);
}
