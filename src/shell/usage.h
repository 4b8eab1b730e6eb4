// What the viewer says about itself: --help and --version, and its icon.
#pragma once

#include "platform/win32.h"

// When the whole command-line tail is exactly "--help" or "--version",
// shows the usage text or the version (a message box on Windows, the
// standard output elsewhere) and returns true: the viewer then exits 0.
// Any other tail is a board script path and returns false.
bool AnswerInfoRequest(const char* tail);

// The usage text, one line per row, ending in a line feed.
const char* ViewerUsageText();

// The program's own icon for the window class: the resource on Windows,
// none elsewhere.
HICON ProgramIcon(HINSTANCE instance);
