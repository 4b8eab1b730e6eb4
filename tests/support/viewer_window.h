// A fresh viewer state drawing into an offscreen window of the given client
// size, as the frame tests need it: windows and state reset, the palette
// made, a window of its own class with the viewer's black background and
// own context. Returns the window (also in PreviewState.Handles.WindowHandle), or
// nullptr when the offscreen backend or the window cannot be had.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pelmorath_platform.h"
#include "platform/test_hooks.h"
#include "render/frame_painter.h"
#include "render/preview_state.h"
#include "support/trace_capture.h"

inline HWND OpenViewerWindowForTest(const char* className, int width, int height) {
    ResetWindowsForTest();
    if (!SelectWindowBackend(WindowBackend::Offscreen)) return nullptr;
    PreviewState = PreviewStateRecord{};
    CreatePalette();
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = className;
    RegisterClassExA(&wc);
    HWND window = CreateWindowExA(0, className, "", 0, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
    PreviewState.Handles.WindowHandle = window;
    return window;
}

// One whole repaint of the window: its drawing trace and what it wrote to
// the standard error stream.
struct TracedRepaint {
    std::vector<std::string> Trace;
    std::string Errors;
};
inline TracedRepaint RepaintTracedForTest(HWND window) {
    InvalidateRect(window, nullptr, TRUE);
    TracedRepaint repaint;
    TraceCapture trace;
    testing::internal::CaptureStderr();
    PaintFrame(window);
    repaint.Errors = testing::internal::GetCapturedStderr();
    repaint.Trace = trace.Lines();
    return repaint;
}
