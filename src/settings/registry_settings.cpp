// LoadSetting and SaveSetting: one REG_DWORD value under
// HKEY_CURRENT_USER\Software\<key name>, each call opening its keys anew and
// closing them before it returns.
#include "settings/registry_settings.h"

#include "settings/registry_key.h"

int LoadSetting(int defaultValue, const char* keyName, const char* valueName) {
    HKEY key = OpenSettingsKey(keyName, false);
    if (key == nullptr) return defaultValue;
    int32_t result = defaultValue;
    ReadDword(key, valueName, &result);
    RegCloseKey(key);
    return result;
}

void SaveSetting(int value, const char* keyName, const char* valueName) {
    HKEY key = OpenSettingsKey(keyName, true);
    if (key == nullptr) return;
    WriteDword(key, valueName, value);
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
    int32_t value = 0;
    const bool present = ReadDword(key, valueName, &value);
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
