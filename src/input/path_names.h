// The parts of a path as the system names them: where the file name begins.
#pragma once

// A character that ends a folder's name: '/' (and on Windows also '\' and
// the drive's ':').
inline bool IsPathSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\' || c == ':';
#else
    return c == '/';
#endif
}

// The file name at the end of path (path itself when it names no folder).
inline const char* BaseNameOf(const char* path) {
    const char* base = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (IsPathSeparator(*p)) base = p + 1;
    return base;
}
