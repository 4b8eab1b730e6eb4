// A viewer window on the offscreen backend, registered and created as start-up
// does, with its first repaint already served.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/pelmorath_platform.h"
#include "platform/test_hooks.h"
#include "render/job_problems.h"
#include "render/preview_state.h"
#include "shell/commands.h"
#include "shell/shell.h"
#include "unit/platform/registry/temp_store.h"

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWindowsForTest();
        ASSERT_TRUE(SelectWindowBackend(WindowBackend::Offscreen));
        SetOffscreenKeyStateForTest(VK_SHIFT, false);
        PreviewState = PreviewStateRecord{};  // a fresh process: no note, gesture or stamp of another test
        CreatePalette();
        RegisterWindowClass();
        window_ = CreateWindowExA(0, "Pelmorath", "Pelmorath Preview []",
                                  WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 10,
                                  10, 400, 400, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        PreviewState.Handles.WindowHandle = window_;
        ShowWindow(window_, SW_SHOW);
        Validate();
    }
    void TearDown() override {
        SetOffscreenKeyStateForTest(VK_SHIFT, false);
        PreviewState = PreviewStateRecord{};
        ResetWindowsForTest();
    }

    // A store of the test's own: opening and leaving boards write records.
    TempStore store_;

    // Marks the whole window as painted, without drawing anything.
    void Validate() {
        PAINTSTRUCT paint;
        BeginPaint(window_, &paint);
        EndPaint(window_, &paint);
        PreviewState.Handles.DrawTarget = nullptr;
    }

    // Every message now waiting, taken off the queue without dispatching.
    // A waiting repaint is reported once (taking it validates nothing).
    std::vector<UINT> Waiting() {
        std::vector<UINT> messages;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            messages.push_back(msg.message);
            if (msg.message == WM_PAINT) break;
        }
        return messages;
    }

    bool RepaintWaiting() {
        for (UINT m : Waiting())
            if (m == WM_PAINT) return true;
        return false;
    }

    HWND window_ = nullptr;
};

inline LPARAM Position(unsigned x, unsigned y) {
    return static_cast<LPARAM>((y & 0xFFFFu) << 16 | (x & 0xFFFFu));
}
