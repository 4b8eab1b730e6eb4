// The window rectangle and maximised state kept in the registry between runs.
#pragma once

#include "platform/win32.h"

void SaveWindowPlacement(HWND window, const char* keyName, const char* windowName);
void RestoreWindowPlacement(HWND window, const char* keyName, const char* windowName);
