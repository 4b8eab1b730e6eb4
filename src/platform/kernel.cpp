// Kernel services: Sleep, and OutputDebugStringA as the debugger output.
// The debugger output goes to the system log at debug level under the ident
// "pelmorath-preview"; PELMORATH_DEBUG_OUTPUT=FILE (a debugging aid) appends
// it to FILE instead, and tests may install their own sink.
// Nothing else of the kernel's interface is provided.
#include <syslog.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/test_hooks.h"
#include "platform/win32.h"

namespace {
void (*DebugOutputSink)(const char*) = nullptr;
}

void SetDebugOutputSinkForTest(void (*sink)(const char* text)) { DebugOutputSink = sink; }

void WINAPI Sleep(DWORD milliseconds) {
    timespec request{static_cast<time_t>(milliseconds / 1000),
                     static_cast<long>(milliseconds % 1000) * 1000000L};
    timespec rest{};
    while (nanosleep(&request, &rest) != 0 && errno == EINTR) request = rest;
}

void WINAPI OutputDebugStringA(LPCSTR text) {
    if (text == nullptr) return;
    if (DebugOutputSink != nullptr) {
        DebugOutputSink(text);
        return;
    }
    const char* file = std::getenv("PELMORATH_DEBUG_OUTPUT");
    if (file != nullptr && *file != '\0') {
        if (FILE* f = std::fopen(file, "a")) {
            std::fputs(text, f);
            std::fclose(f);
        }
        return;
    }
    // The system log takes whole lines: a bare line feed adds nothing to it.
    if (text[0] == '\n' && text[1] == '\0') return;
    static bool opened = false;
    if (!opened) {
        openlog("pelmorath-preview", LOG_PID, LOG_USER);
        opened = true;
    }
    syslog(LOG_DEBUG, "%s", text);
}
