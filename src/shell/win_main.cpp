#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "render/frame_painter.h"
#include "render/preview_state.h"
#include "settings/registry_settings.h"
#include "settings/save_batch.h"
#include "settings/window_placement.h"
#include "shell/board_files.h"
#include "shell/command_tail.h"
#include "shell/identity.h"
#include "shell/shell.h"
#include "shell/usage.h"

static_assert(sizeof PreviewState.Board.ScriptPath == MaxScriptPathLength + 1,
              "ScriptPath holds the longest path and its NUL");

void ReportScriptPathTooLong(unsigned long long length) {
    std::fprintf(stderr,
                 "pelmorath-preview: the board script path has %llu characters; at most %d are "
                 "allowed\n",
                 length, MaxScriptPathLength);
}

void DebugLog(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) buffer[0] = '\0';
    OutputDebugStringA(buffer);
    OutputDebugStringA("\n");
}

ATOM RegisterWindowClass() {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_OWNDC | CS_BYTEALIGNCLIENT | CS_BYTEALIGNWINDOW;
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = PreviewState.Handles.InstanceHandle;
    windowClass.hIcon = ProgramIcon(PreviewState.Handles.InstanceHandle);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WindowBackgroundBrush));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = WindowClassName;
    windowClass.hIconSm = nullptr;
    return RegisterClassExA(&windowClass);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    PreviewStateRecord& s = PreviewState;
    s.Handles.InstanceHandle = instance;
    // Every run of WinMain starts anew.
    s.Session.Ended = false;
    s.Board = BoardRecord();

    // A cut path would open another file than the one asked for: refuse it.
#ifdef _WIN32
    // MinGW's start-up code ends a quoted program name at the next blank
    // rather than at its closing quote; form the tail from the whole line.
    (void)commandLine;
    const char* tail = CommandLineTail(GetCommandLineA(), [](unsigned char c) { return IsDBCSLeadByte(c) != 0; });
    if (AnswerInfoRequest(tail)) return 0;
#else
    const char* tail = commandLine != nullptr ? commandLine : "";
#endif
    const size_t length = std::strlen(tail);
    if (!ScriptPathFits(length)) {
        ReportScriptPathTooLong(length);
        return ExitScriptPathTooLong;
    }
    RegisterWindowClass();
    CreatePalette();
    s.View = LoadViewSettings(RegistryKeyName, s.View);
    s.Session.StoredView = s.View;
    OpenBoard(nullptr, tail);

    char title[TitleSize];
    FormatWindowTitle(title, sizeof title, s.Board.ScriptPath);

    s.Handles.WindowHandle = CreateWindowExA(0, WindowClassName, title,
                                             WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 10, 10,
                                             400, 400, nullptr, nullptr, s.Handles.InstanceHandle, nullptr);
    if (s.Handles.WindowHandle == nullptr) {
        // Without a window nothing could ever end the loop.
        std::fprintf(stderr, "pelmorath-preview: cannot create the window\n");
        return ExitNoWindow;
    }
    RestoreWindowPlacement(s.Handles.WindowHandle, RegistryKeyName, WindowName);
    ShowWindow(s.Handles.WindowHandle, SW_SHOW);
    DragAcceptFiles(s.Handles.WindowHandle, TRUE);
    // Without the timer edits still show at the next key, as before.
    SetTimer(s.Handles.WindowHandle, WatchTimerId, WatchInterval, nullptr);

    // GetMessageA answers -1 on failure; looping on it would spin for ever.
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }

    EndSession();
    return 0;
}

void EndSession() {
    PreviewStateRecord& s = PreviewState;
    if (s.Session.Ended) return;
    s.Session.Ended = true;
    DebugLog("freezing");
    const SettingsSaveBatch together;  // one rewrite: a kill leaves all old or all new
    SaveWindowPlacement(s.Handles.WindowHandle, RegistryKeyName, WindowName);
    SaveViewSettings(RegistryKeyName, s.View);
    LeaveBoard();
}
