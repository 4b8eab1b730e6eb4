#include "shell/command_tail.h"

std::string JoinCommandTail(int argc, const char* const* argv) {
    std::string tail;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr) break;
        if (i > 1) tail += ' ';
        tail += argv[i];
    }
    return tail;
}

const char* CommandLineTail(const char* line, bool (*isLeadByte)(unsigned char)) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(line != nullptr ? line : "");
    if (*p == '"') {
        ++p;
        while (*p != '\0' && *p != '"') {
            if (isLeadByte != nullptr && isLeadByte(*p) && p[1] != '\0') ++p;
            ++p;
        }
        if (*p == '"') ++p;
    } else {
        while (*p > ' ') ++p;
    }
    while (*p != '\0' && *p <= ' ') ++p;
    return reinterpret_cast<const char*>(p);
}
