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
