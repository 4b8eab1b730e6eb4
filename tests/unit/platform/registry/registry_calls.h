// The registry calls the tests make again and again: a key created under
// HKEY_CURRENT_USER, a DWORD written.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/win32.h"

inline HKEY CreateKey(const char* path, DWORD* disposition = nullptr) {
    HKEY key = nullptr;
    char noClass[] = "";
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, noClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &key, disposition),
              ERROR_SUCCESS);
    return key;
}

inline LSTATUS SetDword(HKEY key, const char* name, uint32_t value) {
    const BYTE data[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                          static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
    return RegSetValueExA(key, name, 0, REG_DWORD, data, 4);
}
