// LoadSetting and SaveSetting: one REG_DWORD value under
// HKEY_CURRENT_USER\Software\<key name>, each call opening its keys anew and
// closing them before it returns.
#include "settings/registry_settings.h"

#include "render/preview_state.h"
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

void LoadViewSettings(const char* keyName) {
    PreviewState.XOffset = LoadSetting(PreviewState.XOffset, keyName, "XOffset");
    PreviewState.YOffset = LoadSetting(PreviewState.YOffset, keyName, "YOffset");
    PreviewState.XDrillOffset = LoadSetting(PreviewState.XDrillOffset, keyName, "XDrillOffset");
    PreviewState.YDrillOffset = LoadSetting(PreviewState.YDrillOffset, keyName, "YDrillOffset");
    PreviewState.Scale = LoadSetting(PreviewState.Scale, keyName, "Scale");
    // The zoom keys never go below 1 and every mapping divides by Scale, so
    // a hand-edited store must not bring in 0 or a negative zoom.
    if (PreviewState.Scale < 1) PreviewState.Scale = 1;
    // Missing in a store of an older viewer: the default, travel moves shown.
    PreviewState.TravelMoves = LoadSetting(PreviewState.TravelMoves, keyName, "TravelMoves") != 0 ? 1 : 0;
}

void SaveViewSettings(const char* keyName) {
    SaveSetting(PreviewState.XOffset, keyName, "XOffset");
    SaveSetting(PreviewState.YOffset, keyName, "YOffset");
    SaveSetting(PreviewState.XDrillOffset, keyName, "XDrillOffset");
    SaveSetting(PreviewState.YDrillOffset, keyName, "YDrillOffset");
    SaveSetting(PreviewState.Scale, keyName, "Scale");
    SaveSetting(PreviewState.TravelMoves, keyName, "TravelMoves");
}
