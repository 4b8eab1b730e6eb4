// Start-up, the window procedure and the debugger line of the viewer.
#pragma once

#include "platform/win32.h"
#include "shell/identity.h"

// Registers the window class WindowClassName and returns its atom.
ATOM RegisterWindowClass();

// The window procedure of the one window.
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Formats into a 1024-byte buffer (longer text is cut) and writes it to the
// debugger output, followed by a line feed in a separate call.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void DebugLog(const char* format, ...);

// The end of a session, once however often it is asked for: writes
// "freezing" to the debugger output and saves the window placement and the
// view settings. After the message loop, and when the system ends the
// session.
void EndSession();

// Writes the one line that refuses a command-line tail of the given length.
void ReportScriptPathTooLong(unsigned long long length);

// The exit code when the command-line tail is refused.
constexpr int ExitScriptPathTooLong = 2;
// The exit code when the window cannot be created.
constexpr int ExitNoWindow = 1;
