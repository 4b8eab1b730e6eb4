// The REG_DWORD codec and the opening of the settings key.
#include "settings/registry_key.h"

void PackDword(int32_t value, BYTE bytes[4]) {
    const uint32_t bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<BYTE>(bits >> (8 * i));
}

int32_t UnpackDword(const BYTE bytes[4]) {
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    return static_cast<int32_t>(bits);
}

HKEY OpenSettingsKey(const char* keyName, bool create) {
    HKEY software = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_ALL_ACCESS, &software) != ERROR_SUCCESS) return nullptr;
    HKEY key = nullptr;
    char noClass[] = "";
    const LSTATUS status =
        create ? RegCreateKeyExA(software, keyName, 0, noClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                 &key, nullptr)
               : RegOpenKeyExA(software, keyName, 0, KEY_ALL_ACCESS, &key);
    RegCloseKey(software);
    return status == ERROR_SUCCESS ? key : nullptr;
}

bool ReadDword(HKEY key, const char* name, int32_t* value) {
    BYTE data[4] = {0, 0, 0, 0};
    DWORD size = sizeof data;
    if (RegQueryValueExA(key, name, nullptr, nullptr, data, &size) != ERROR_SUCCESS) return false;
    *value = UnpackDword(data);
    return true;
}

bool WriteDword(HKEY key, const char* name, int32_t value) {
    BYTE data[4];
    PackDword(value, data);
    return RegSetValueExA(key, name, 0, REG_DWORD, data, sizeof data) == ERROR_SUCCESS;
}
