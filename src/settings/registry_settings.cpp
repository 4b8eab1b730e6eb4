// LoadSetting and SaveSetting: one REG_DWORD value under
// HKEY_CURRENT_USER\Software\<key name>, each call opening its keys anew and
// closing them before it returns.
#include "settings/registry_settings.h"

#include <cstdint>

#include "platform/win32.h"
#include "render/preview_state.h"

namespace {

constexpr const char* ViewSettingsKey = "Pelmorath Preview";

}  // namespace

int LoadSetting(int defaultValue, const char* keyName, const char* valueName) {
    HKEY software = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_ALL_ACCESS, &software) != ERROR_SUCCESS)
        return defaultValue;
    int result = defaultValue;
    HKEY key = nullptr;
    if (RegOpenKeyExA(software, keyName, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        // Data shorter than four bytes fills the low bytes; the rest stay zero.
        BYTE data[4] = {0, 0, 0, 0};
        DWORD size = sizeof data;
        if (RegQueryValueExA(key, valueName, nullptr, nullptr, data, &size) == ERROR_SUCCESS) {
            const uint32_t bits = static_cast<uint32_t>(data[0]) | (static_cast<uint32_t>(data[1]) << 8) |
                                  (static_cast<uint32_t>(data[2]) << 16) |
                                  (static_cast<uint32_t>(data[3]) << 24);
            result = static_cast<int>(static_cast<int32_t>(bits));
        }
        RegCloseKey(key);
    }
    RegCloseKey(software);
    return result;
}

void SaveSetting(int value, const char* keyName, const char* valueName) {
    HKEY software = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_ALL_ACCESS, &software) != ERROR_SUCCESS) return;
    HKEY key = nullptr;
    char noClass[] = "";
    if (RegCreateKeyExA(software, keyName, 0, noClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) == ERROR_SUCCESS) {
        const uint32_t bits = static_cast<uint32_t>(value);
        const BYTE data[4] = {static_cast<BYTE>(bits), static_cast<BYTE>(bits >> 8),
                              static_cast<BYTE>(bits >> 16), static_cast<BYTE>(bits >> 24)};
        RegSetValueExA(key, valueName, 0, REG_DWORD, data, sizeof data);
        RegCloseKey(key);
    }
    RegCloseKey(software);
}

void LoadViewSettings() {
    PreviewState.XOffset = LoadSetting(PreviewState.XOffset, ViewSettingsKey, "XOffset");
    PreviewState.YOffset = LoadSetting(PreviewState.YOffset, ViewSettingsKey, "YOffset");
    PreviewState.XDrillOffset = LoadSetting(PreviewState.XDrillOffset, ViewSettingsKey, "XDrillOffset");
    PreviewState.YDrillOffset = LoadSetting(PreviewState.YDrillOffset, ViewSettingsKey, "YDrillOffset");
    PreviewState.Scale = LoadSetting(PreviewState.Scale, ViewSettingsKey, "Scale");
    // The zoom keys never go below 1 and every mapping divides by Scale, so
    // a hand-edited store must not bring in 0 or a negative zoom.
    if (PreviewState.Scale < 1) PreviewState.Scale = 1;
}

void SaveViewSettings() {
    SaveSetting(PreviewState.XOffset, ViewSettingsKey, "XOffset");
    SaveSetting(PreviewState.YOffset, ViewSettingsKey, "YOffset");
    SaveSetting(PreviewState.XDrillOffset, ViewSettingsKey, "XDrillOffset");
    SaveSetting(PreviewState.YDrillOffset, ViewSettingsKey, "YDrillOffset");
    SaveSetting(PreviewState.Scale, ViewSettingsKey, "Scale");
}
