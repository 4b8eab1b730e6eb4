// Offscreen windows: classes, the window rectangle and maximised state, and
// the default window procedure's closing paths.
#include <gtest/gtest.h>

#include "unit/platform/user/user_fixture.h"

namespace {

class WindowStateTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        Register();
    }
    HWND Create(int x, int y, int width, int height) {
        return CreateWindowExA(0, kClass, "title", WS_SYSMENU | WS_THICKFRAME, x, y, width, height,
                               nullptr, nullptr, nullptr, nullptr);
    }
};

TEST_F(WindowStateTest, ClassesAreRegisteredOnceAndFoundByNameOrAtom) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "testclass";  // names are not case-sensitive
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    wc.lpszClassName = "Second";
    const ATOM atom = RegisterClassExA(&wc);
    ASSERT_NE(atom, 0);
    EXPECT_NE(CreateWindowExA(0, MAKEINTRESOURCEA(atom), "", 0, 0, 0, 5, 5, nullptr, nullptr,
                              nullptr, nullptr),
              nullptr);
    EXPECT_NE(CreateWindowExA(0, "SECOND", "", 0, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(CreateWindowExA(0, "Unknown", "", 0, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr),
              nullptr);
}

TEST_F(WindowStateTest, BadClassesAreRefused) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpszClassName = "NoProcedure";
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    wc.lpfnWndProc = DefWindowProcA;
    wc.cbSize = 0;
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    wc.cbSize = sizeof wc;
    wc.lpszClassName = nullptr;
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    EXPECT_EQ(RegisterClassExA(nullptr), 0);
}

TEST_F(WindowStateTest, CreatedRectangleIsTheGivenOneAndTheClientItsSize) {
    HWND w = Create(10, 10, 400, 300);
    ASSERT_NE(w, nullptr);
    RECT r;
    ASSERT_TRUE(GetWindowRect(w, &r));
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.right, 410);
    EXPECT_EQ(r.bottom, 310);
    ASSERT_TRUE(GetClientRect(w, &r));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 400);
    EXPECT_EQ(r.bottom, 300);
    PlatformPixels p;
    ASSERT_TRUE(GetWindowPixels(w, &p));
    EXPECT_EQ(p.Width, 400);
    EXPECT_EQ(p.Height, 300);
    EXPECT_GE(p.Stride, 400);
    EXPECT_EQ(IsZoomed(w), FALSE);
}

struct Placement {
    int Left, Top, Right, Bottom;
};

class PlacementRoundTrip : public WindowStateTest, public testing::WithParamInterface<Placement> {};

TEST_P(PlacementRoundTrip, MoveWindowThenGetWindowRect) {
    const Placement& p = GetParam();
    HWND w = Create(10, 10, 400, 400);
    ASSERT_TRUE(MoveWindow(w, p.Left, p.Top, p.Right - p.Left, p.Bottom - p.Top, TRUE));
    RECT r;
    ASSERT_TRUE(GetWindowRect(w, &r));
    EXPECT_EQ(r.left, p.Left);
    EXPECT_EQ(r.top, p.Top);
    EXPECT_EQ(r.right, p.Right);
    EXPECT_EQ(r.bottom, p.Bottom);
    ASSERT_TRUE(GetClientRect(w, &r));
    EXPECT_EQ(r.right, p.Right - p.Left);
    EXPECT_EQ(r.bottom, p.Bottom - p.Top);
}

INSTANTIATE_TEST_SUITE_P(Rectangles, PlacementRoundTrip,
                         testing::Values(Placement{10, 10, 410, 410},
                                         Placement{-8, -8, 1928, 1048},      // maximised look
                                         Placement{-1000, -300, -600, -20},  // off every screen
                                         Placement{-32000, -32000, -31840, -31972},
                                         Placement{0, 0, 1, 1}));

TEST_F(WindowStateTest, HugeAndNegativeSizesStayDefined) {
    HWND w = Create(2147483000, -5, 100000, -30);
    ASSERT_NE(w, nullptr);
    RECT r;
    ASSERT_TRUE(GetWindowRect(w, &r));
    EXPECT_EQ(r.left, 2147483000);
    EXPECT_EQ(r.right, 2147483647);  // saturated, not wrapped
    EXPECT_EQ(r.bottom, -35);
    ASSERT_TRUE(GetClientRect(w, &r));
    EXPECT_LE(r.right, 16384);  // the framebuffer stops at its largest side
    EXPECT_EQ(r.bottom, 0);
}

TEST_F(WindowStateTest, ShowCommandsChangeTheState) {
    HWND w = Create(0, 0, 50, 50);
    EXPECT_EQ(ShowWindow(w, SW_SHOWMAXIMIZED), FALSE);  // was hidden
    EXPECT_EQ(IsZoomed(w), TRUE);
    EXPECT_EQ(ShowWindow(w, SW_SHOW), TRUE);  // was visible; stays maximised
    EXPECT_EQ(IsZoomed(w), TRUE);
    ShowWindow(w, SW_MINIMIZE);
    ShowWindow(w, SW_RESTORE);  // back to what it was before: maximised
    EXPECT_EQ(IsZoomed(w), TRUE);
    ShowWindow(w, SW_RESTORE);
    EXPECT_EQ(IsZoomed(w), FALSE);
    ShowWindow(w, SW_HIDE);
    EXPECT_EQ(ShowWindow(w, SW_SHOW), FALSE);
    EXPECT_EQ(ShowWindow(w, 99), FALSE);  // unknown command
}

TEST_F(WindowStateTest, ZoomedCanBeSetForTestsAndMovingKeepsIt) {
    HWND w = Create(0, 0, 50, 50);
    SetOffscreenZoomedForTest(w, true);
    EXPECT_EQ(IsZoomed(w), TRUE);
    // A maximised window moved to its stored rectangle stays maximised.
    MoveWindow(w, -8, -8, 1936, 1056, TRUE);
    EXPECT_EQ(IsZoomed(w), TRUE);
    SetOffscreenZoomedForTest(w, false);
    EXPECT_EQ(IsZoomed(w), FALSE);
}

TEST_F(WindowStateTest, UnknownWindowsAnswerFalse) {
    HWND bogus = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x4321));
    RECT r{1, 2, 3, 4};
    EXPECT_FALSE(GetWindowRect(bogus, &r));
    EXPECT_FALSE(GetClientRect(bogus, &r));
    EXPECT_FALSE(IsZoomed(bogus));
    EXPECT_FALSE(MoveWindow(bogus, 0, 0, 1, 1, TRUE));
    EXPECT_FALSE(ShowWindow(bogus, SW_SHOW));
    EXPECT_FALSE(InvalidateRect(bogus, nullptr, TRUE));
    EXPECT_EQ(GetDC(bogus), nullptr);
    PlatformPixels p;
    EXPECT_FALSE(GetWindowPixels(bogus, &p));
    SetOffscreenZoomedForTest(bogus, true);  // ignored, no crash
    HWND w = Create(0, 0, 5, 5);
    EXPECT_FALSE(GetWindowRect(w, nullptr));
}

TEST_F(WindowStateTest, ResetForgetsWindowsAndClassesAndNeverReusesHandles) {
    HWND before = Create(0, 0, 5, 5);
    ResetWindowsForTest();
    RECT r;
    EXPECT_FALSE(GetWindowRect(before, &r));
    EXPECT_EQ(Create(0, 0, 5, 5), nullptr);  // the class is gone too
    Register();
    HWND after = Create(0, 0, 5, 5);
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
}

TEST_F(WindowStateTest, LoadCursorGivesTheSystemArrow) {
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
    EXPECT_EQ(LoadCursorA(nullptr, "custom"), nullptr);
}

// --- Closing --------------------------------------------------------------

class ClosingTest : public WindowStateTest {
protected:
    void SetUp() override {
        WindowStateTest::SetUp();
        window_ = ShownWindow();
    }
    HWND window_ = nullptr;
};

TEST_F(ClosingTest, DefaultCloseDestroysTheWindow) {
    PostMessageA(window_, 0x8001, 0, 0);  // dropped with the window
    EXPECT_EQ(DefWindowProcA(window_, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(ReceivedKinds(), (std::vector<UINT>{WM_DESTROY}));
    RECT r;
    EXPECT_FALSE(GetWindowRect(window_, &r));
    EXPECT_FALSE(PostMessageA(window_, 0x8001, 0, 0));
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(ClosingTest, AltF4BecomesCloseThroughTheSystemCommand) {
    constexpr LPARAM kAltHeld = LPARAM{1} << 29;
    const MSG key{window_, WM_SYSKEYDOWN, VK_F4, kAltHeld | 1, 0, {0, 0}};
    DispatchMessageA(&key);
    ASSERT_EQ(ReceivedKinds(),
              (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}));
    EXPECT_EQ(Received()[1].WParam, static_cast<WPARAM>(SC_CLOSE));
}

TEST_F(ClosingTest, AWindowThatHandlesCloseItselfStays) {
    // What the viewer does: closing only asks the loop to end.
    Handler() = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m != WM_CLOSE) return false;
        PostQuitMessage(0);
        *r = 1;
        return true;
    };
    const MSG key{window_, WM_SYSKEYDOWN, VK_F4, LPARAM{1} << 29, 0, {0, 0}};
    DispatchMessageA(&key);
    RECT r;
    EXPECT_TRUE(GetWindowRect(window_, &r));
    MSG msg;
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
}

struct SysKeyCase {
    WPARAM Key;
    LPARAM Flags;
};

class SysKeysThatDoNotClose : public ClosingTest, public testing::WithParamInterface<SysKeyCase> {};

TEST_P(SysKeysThatDoNotClose, DoNothing) {
    const MSG key{window_, WM_SYSKEYDOWN, GetParam().Key, GetParam().Flags, 0, {0, 0}};
    EXPECT_EQ(DispatchMessageA(&key), 0);
    EXPECT_EQ(ReceivedKinds(), (std::vector<UINT>{WM_SYSKEYDOWN}));
    RECT r;
    EXPECT_TRUE(GetWindowRect(window_, &r));
}

INSTANTIATE_TEST_SUITE_P(Keys, SysKeysThatDoNotClose,
                         testing::Values(SysKeyCase{VK_F4, 0},              // F4 without Alt
                                         SysKeyCase{VK_F10, 0},             // F10 alone
                                         SysKeyCase{'X', LPARAM{1} << 29},  // Alt+X
                                         SysKeyCase{VK_MENU, LPARAM{1} << 29}));

TEST_F(ClosingTest, OtherMessagesGetZeroFromTheDefault) {
    for (UINT m : std::initializer_list<UINT>{WM_KEYDOWN, WM_CHAR, WM_MOUSEMOVE, WM_LBUTTONUP,
                                             WM_MOUSEWHEEL, WM_SIZE, 0x8001u}) {
        EXPECT_EQ(DefWindowProcA(window_, m, 1, 2), 0) << m;
    }
    EXPECT_EQ(DefWindowProcA(window_, WM_SYSCOMMAND, 0xF020 /* SC_MINIMIZE */, 0), 0);
    RECT r;
    EXPECT_TRUE(GetWindowRect(window_, &r));
}

}  // namespace
