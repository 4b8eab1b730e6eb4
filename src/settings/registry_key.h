// What the settings share about the registry: a REG_DWORD's four bytes and
// the key under HKEY_CURRENT_USER\Software that holds the settings.
#pragma once

#include <cstdint>

#include "platform/win32.h"

// The 32-bit two's-complement pattern of a value, low byte first.
void PackDword(int32_t value, BYTE bytes[4]);
int32_t UnpackDword(const BYTE bytes[4]);

// One REG_DWORD value of an open key. Data shorter than four bytes fills the
// low bytes; the rest stay zero. False when it is not there (value unchanged)
// or did not write.
bool ReadDword(HKEY key, const char* name, int32_t* value);
bool WriteDword(HKEY key, const char* name, int32_t value);

// HKEY_CURRENT_USER\Software\<key name>, opened (or, with create, created)
// with KEY_ALL_ACCESS; nullptr when that fails. Close it with RegCloseKey.
HKEY OpenSettingsKey(const char* keyName, bool create);
