// Text as it is shown to a person (a problem row, the window title, a
// message on the standard error stream): a path may hold control
// characters, which would move the cursor, ring the bell or clear a
// terminal. Every C0 control and DEL is shown as \xHH; any other text is
// shown as it is.
#pragma once

#include <string>

std::string ShownText(const char* text);
std::string ShownText(const std::string& text);
