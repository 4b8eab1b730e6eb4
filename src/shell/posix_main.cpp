// The entry point on systems without the Windows start-up code: forms the
// command-line tail, opens the display and hands over to WinMain.
#include <string>

#include "platform/pelmorath_platform.h"
#include "shell/command_tail.h"
#include "shell/identity.h"
#include "shell/shell.h"
#include "shell/usage.h"

int main(int argc, char** argv) {
    // First of all: a signal from the first moment on ends the viewer as
    // closing its window does (saved settings, exit code 0), not by default.
    CloseWindowsOnTerminationSignals();
    std::string tail = JoinCommandTail(argc, argv);
    // Answered before the display is touched, so it works without one.
    if (AnswerInfoRequest(tail.c_str())) return 0;
    // Refused before the display is touched: nothing is shown or saved.
    if (!ScriptPathFits(tail.size())) {
        ReportScriptPathTooLong(tail.size());
        return ExitScriptPathTooLong;
    }
    // SelectWindowBackend has already said why on the standard error stream.
    if (!SelectWindowBackend(WindowBackend::Sdl)) return 1;
    return WinMain(nullptr, nullptr, tail.data(), SW_SHOWDEFAULT);
}
