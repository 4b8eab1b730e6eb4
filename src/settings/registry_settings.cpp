// LoadSetting and SaveSetting: one REG_DWORD value under
// HKEY_CURRENT_USER\Software\<key name>, each call opening its keys anew and
// closing them before it returns.
#include "settings/registry_settings.h"

#include "settings/registry_key.h"

int LoadSetting(int defaultValue, const char* keyName, const char* valueName) {
    HKEY key = OpenSettingsKey(keyName, false);
    if (key == nullptr) return defaultValue;
    int result = defaultValue;
    // Data shorter than four bytes fills the low bytes; the rest stay zero.
    BYTE data[4] = {0, 0, 0, 0};
    DWORD size = sizeof data;
    if (RegQueryValueExA(key, valueName, nullptr, nullptr, data, &size) == ERROR_SUCCESS) result = UnpackDword(data);
    RegCloseKey(key);
    return result;
}

void SaveSetting(int value, const char* keyName, const char* valueName) {
    HKEY key = OpenSettingsKey(keyName, true);
    if (key == nullptr) return;
    BYTE data[4];
    PackDword(value, data);
    RegSetValueExA(key, valueName, 0, REG_DWORD, data, sizeof data);
    RegCloseKey(key);
}

View LoadViewSettings(const char* keyName, View view) {
    for (const StoredViewField& field : StoredViewFields)
        view.*field.Field = LoadSetting(view.*field.Field, keyName, field.Name);
    return Normalised(view);
}

bool HasSetting(const char* keyName, const char* valueName) {
    HKEY key = OpenSettingsKey(keyName, false);
    if (key == nullptr) return false;
    BYTE data[4] = {0, 0, 0, 0};
    DWORD size = sizeof data;
    const bool present = RegQueryValueExA(key, valueName, nullptr, nullptr, data, &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return present;
}

void SaveViewSettings(const char* keyName, const View& view) {
    const View defaults;
    for (const StoredViewField& field : StoredViewFields) {
        const int value = view.*field.Field;
        if (!field.WrittenAtItsDefault && value == defaults.*field.Field && !HasSetting(keyName, field.Name)) continue;
        SaveSetting(value, keyName, field.Name);
    }
}
