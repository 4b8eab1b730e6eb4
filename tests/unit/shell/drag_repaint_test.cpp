// A drag through the SDL backend on a board that repaints slowly: motion
// piles up while a repaint runs; whatever piled up is one pan and one
// repaint, at the newest position.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/pelmorath_platform.h"
#include "platform/test_hooks.h"
#include "render/preview_state.h"
#include "shell/commands.h"
#include "shell/shell.h"
#include "support/temp_dir.h"

namespace {

namespace sdl = pelmorath::user::sdl;

class DragRepaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWindowsForTest();
        const char* display = std::getenv("DISPLAY");
        if ((display == nullptr || *display == '\0') && std::string(sdl::VideoDriverForTest()).empty()) {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
        }
        testing::internal::CaptureStderr();
        const bool ok = SelectWindowBackend(WindowBackend::Sdl);
        const std::string err = testing::internal::GetCapturedStderr();
        if (!ok) GTEST_SKIP() << "no SDL video: " << err;
        PreviewState = PreviewStateRecord{};
        CreatePalette();
        RegisterWindowClass();
        const std::string script = dir_.Write("board.scr", "wire (0 0) (10.4 0) (10.4 10.4)\n");
        dir_.Write("board.drd", "");
        std::snprintf(PreviewState.Board.ScriptPath, sizeof PreviewState.Board.ScriptPath, "%s", script.c_str());
        window_ = CreateWindowExA(0, "Pelmorath", "drag", WS_SYSMENU | WS_THICKFRAME, 10, 10, 400, 400, nullptr,
                                  nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        PreviewState.Handles.WindowHandle = window_;
        ShowWindow(window_, SW_SHOW);
        Drain();
    }
    void TearDown() override {
        PreviewState = PreviewStateRecord{};
        ResetWindowsForTest();
        SelectWindowBackend(WindowBackend::Offscreen);
    }

    // The message loop until nothing is left; counts the repaints served
    // and the mouse moves handled.
    void Drain() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_PAINT) ++repaints_;
            if (msg.message == WM_MOUSEMOVE) ++moves_;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }

    TempDir dir_;
    HWND window_ = nullptr;
    int repaints_ = 0;
    int moves_ = 0;
};

TEST_F(DragRepaintTest, MotionThatPiledUpIsOneRepaintAtTheNewestPosition) {
    ASSERT_TRUE(sdl::PushMouseButtonForTest(window_, 3, true, 100, 100));
    Drain();
    repaints_ = 0;
    moves_ = 0;
    // Twenty slow repaints; during each the pointer moved 50 times.
    int x = 100, y = 100;
    for (int batch = 0; batch < 20; ++batch) {
        SCOPED_TRACE(batch);
        for (int i = 0; i < 50; ++i) {
            x += i % 3;  // right and up, unevenly
            y -= i % 2;
            ASSERT_TRUE(sdl::PushMouseMotionForTest(window_, x, y, sdl::TestRightButton));
        }
        const int before = repaints_;
        Drain();
        EXPECT_EQ(repaints_ - before, 1);
        EXPECT_EQ(PreviewState.View.XOffset, x - 100);
        EXPECT_EQ(PreviewState.View.YOffset, y - 100);
    }
    EXPECT_LE(moves_, 20);
    ASSERT_TRUE(sdl::PushMouseButtonForTest(window_, 3, false, x, y));
    Drain();
    EXPECT_EQ(PreviewState.View.XOffset, x - 100);
    EXPECT_EQ(PreviewState.View.YOffset, y - 100);
    EXPECT_EQ(repaints_, 20);
}

}  // namespace
