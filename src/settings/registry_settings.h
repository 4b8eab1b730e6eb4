// The view settings kept in the registry between runs.
#pragma once

int LoadSetting(int defaultValue, const char* keyName, const char* valueName);
void SaveSetting(int value, const char* keyName, const char* valueName);
