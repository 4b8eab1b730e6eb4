// The names the viewer is known by, shared by the shell, the settings and the
// tools: the registry key its settings live under, its window class and the
// name of its window placement values, and the longest board script path.
#pragma once

#include <cstddef>

// The key under HKEY_CURRENT_USER\Software that holds the settings.
constexpr const char* RegistryKeyName = "Pelmorath Preview";
// The class of the viewer's one window.
constexpr const char* WindowClassName = "Pelmorath";
// The name the window placement values are stored under.
constexpr const char* WindowName = "MainWindow";

// The most characters a board script path may have: ScriptPath holds it and
// its terminating NUL.
constexpr int MaxScriptPathLength = 259;

// A path of this many characters is one the viewer takes.
constexpr bool ScriptPathFits(size_t length) { return length <= static_cast<size_t>(MaxScriptPathLength); }
