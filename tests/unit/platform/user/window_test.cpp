// Offscreen windows: classes, the window rectangle and maximised state, and
// the default window procedure's closing paths.
#include <gtest/gtest.h>

#include <string>

#include "platform/user/window_manager.h"
#include "unit/platform/user/user_fixture.h"

namespace {

// Drives the window calls directly and reads the outcome back through other calls, so a test
// checks the stored state as well as return values. WindowStateTest registers the test class
// before each test, because Create gives null without it, and the later fixtures build on that.
// The state tests read rectangles, IsZoomed or the window record, while the closing tests read the
// message log filled by the inherited window procedure. Windows, classes, the log and the handler
// are shared between tests; the base SetUp and TearDown reset them, so an override has to call its
// base first.
class WindowStateTest : public WindowTest {
protected:
    void SetUp() override {
        // The base call resets the windows and with them the classes, so registering before it
        // would be undone.
        WindowTest::SetUp();
        Register();
    }
    // The style lacks WS_VISIBLE, so the window starts hidden. The handle is returned unchecked,
    // which lets a test expect null from it.
    HWND Create(int x, int y, int width, int height) {
        return CreateWindowExA(0, TestClassName, "title", WS_SYSMENU | WS_THICKFRAME, x, y, width, height,
                               nullptr, nullptr, nullptr, nullptr);
    }
};

TEST_F(WindowStateTest, ClassesAreRegisteredOnceAndFoundByNameOrAtom) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "testclass";  // names are not case-sensitive
    // SetUp already registered "TestClass", so this name is a duplicate that differs only in case.
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    // Only the name changes, which pins the refusal above on the name and not on another field.
    wc.lpszClassName = "Second";
    const ATOM atom = RegisterClassExA(&wc);
    ASSERT_NE(atom, 0);
    // MAKEINTRESOURCEA carries the atom in the pointer value itself, so the class argument is not
    // a string here.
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
    // Each case has a single defect, mended before the next one. Here the procedure is still null
    // from the zero initialisation.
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
    // The client area is the whole 400 x 300 although the style asks for a thick frame: nothing is
    // taken off for borders or a caption.
    ASSERT_TRUE(GetClientRect(w, &r));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 400);
    EXPECT_EQ(r.bottom, 300);
    PlatformPixels p;
    ASSERT_TRUE(GetWindowPixels(w, &p));
    EXPECT_EQ(p.Width, 400);
    EXPECT_EQ(p.Height, 300);
    // A row may be longer in memory than the window is wide, so pixels are indexed by y * Stride +
    // x and not by Width.
    EXPECT_GE(p.Stride, 400);
    EXPECT_EQ(IsZoomed(w), FALSE);
}

// Holds edges, not a size. The test derives the size, as in 1928 - (-8) = 1936 wide.
struct Placement {
    int Left, Top, Right, Bottom;
};

class PlacementRoundTrip : public WindowStateTest, public testing::WithParamInterface<Placement> {};

TEST_P(PlacementRoundTrip, MoveWindowThenGetWindowRect) {
    const Placement& p = GetParam();
    // This start covers 10, 10 to 410, 410, the same as the first placement, so a move that
    // changes nothing is covered too.
    HWND w = Create(10, 10, 400, 400);
    ASSERT_TRUE(MoveWindow(w, p.Left, p.Top, p.Right - p.Left, p.Bottom - p.Top, TRUE));
    RECT r;
    ASSERT_TRUE(GetWindowRect(w, &r));
    EXPECT_EQ(r.left, p.Left);
    EXPECT_EQ(r.top, p.Top);
    EXPECT_EQ(r.right, p.Right);
    EXPECT_EQ(r.bottom, p.Bottom);
    // The client rectangle starts at 0, 0, so its right and bottom are the size: for the placement
    // at -32000 that is 160 x 28.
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
    // The right edge would be 2147583000, which is 99353 past the largest 32-bit value. The height
    // is negative, so the bottom edge lies above the top one.
    HWND w = Create(2147483000, -5, 100000, -30);
    ASSERT_NE(w, nullptr);
    RECT r;
    ASSERT_TRUE(GetWindowRect(w, &r));
    EXPECT_EQ(r.left, 2147483000);
    EXPECT_EQ(r.right, 2147483647);  // saturated, not wrapped
    EXPECT_EQ(r.bottom, -35);
    ASSERT_TRUE(GetClientRect(w, &r));
    EXPECT_LE(r.right, 16384);  // the framebuffer stops at its largest side
    // The window rectangle keeps the negative height, -5 - 30 = -35, but the client height stops
    // at zero.
    EXPECT_EQ(r.bottom, 0);
}

TEST_F(WindowStateTest, ShowCommandsChangeTheState) {
    HWND w = Create(0, 0, 50, 50);
    // ShowWindow returns whether the window was visible before the call, not whether the call
    // worked.
    EXPECT_EQ(ShowWindow(w, SW_SHOWMAXIMIZED), FALSE);  // was hidden
    EXPECT_EQ(IsZoomed(w), TRUE);
    EXPECT_EQ(ShowWindow(w, SW_SHOW), TRUE);  // was visible; stays maximised
    EXPECT_EQ(IsZoomed(w), TRUE);
    // Minimising keeps the maximised flag. The first restore therefore only undoes the minimising,
    // and it takes a second one to leave the maximised state.
    ShowWindow(w, SW_MINIMIZE);
    ShowWindow(w, SW_RESTORE);  // back to what it was before: maximised
    EXPECT_EQ(IsZoomed(w), TRUE);
    ShowWindow(w, SW_RESTORE);
    EXPECT_EQ(IsZoomed(w), FALSE);
    ShowWindow(w, SW_HIDE);
    EXPECT_EQ(ShowWindow(w, SW_SHOW), FALSE);
    // The window is visible at this point, so FALSE can only mean that the command was refused.
    EXPECT_EQ(ShowWindow(w, 99), FALSE);  // unknown command
}

// Every show command from three states: shown normally, maximised, and
// minimised from maximised. The state is written V (visible), Z (maximised),
// M (minimised), "-" for each flag not set.
struct ShowCase {
    int Command;
    const char* FromNormal;
    const char* FromMaximised;
    const char* FromMinimisedMaximised;
};

class ShowCommandTest : public WindowStateTest, public testing::WithParamInterface<ShowCase> {
protected:
    // Reads the record because IsZoomed shows only one of the three flags. A missing record gives
    // "gone", which matches no expected state.
    static std::string State(HWND w) {
        const pelmorath::user::WindowRecord* r = pelmorath::user::FindWindowRecord(w);
        if (r == nullptr) return "gone";
        return std::string(r->Visible ? "V" : "-") + (r->Zoomed ? "Z" : "-") + (r->Minimized ? "M" : "-");
    }
};

TEST_P(ShowCommandTest, LeadsToItsState) {
    const ShowCase& c = GetParam();
    HWND normal = Create(0, 0, 50, 50);
    ShowWindow(normal, SW_SHOWNORMAL);
    HWND maximised = Create(0, 0, 50, 50);
    ShowWindow(maximised, SW_SHOWMAXIMIZED);
    HWND minimised = Create(0, 0, 50, 50);
    ShowWindow(minimised, SW_SHOWMAXIMIZED);
    ShowWindow(minimised, SW_MINIMIZE);
    // The third column of the table holds only if this starting state was really reached, so the
    // test stops here otherwise.
    ASSERT_EQ(State(minimised), "VZM");

    EXPECT_EQ(ShowWindow(normal, c.Command), TRUE);  // each was visible before
    EXPECT_EQ(ShowWindow(maximised, c.Command), TRUE);
    EXPECT_EQ(ShowWindow(minimised, c.Command), TRUE);
    EXPECT_EQ(State(normal), c.FromNormal) << c.Command;
    EXPECT_EQ(State(maximised), c.FromMaximised) << c.Command;
    EXPECT_EQ(State(minimised), c.FromMinimisedMaximised) << c.Command;
    // Character 1 is the maximised flag. IsZoomed follows it even when the window is hidden
    // ("-Z-") or minimised ("VZM").
    EXPECT_EQ(IsZoomed(maximised), State(maximised)[1] == 'Z' ? TRUE : FALSE);
}

// Commands 1, 4, 9 and 10 peel off one layer: "VZM" becomes "VZ-", and "VZ-" becomes "V--".
// Commands 5 and 8 only make the window visible, so a minimised one stays minimised, and 0 clears
// nothing but V.
INSTANTIATE_TEST_SUITE_P(
    EveryCommand, ShowCommandTest,
    testing::Values(ShowCase{0, "---", "-Z-", "-ZM"},   // SW_HIDE
                    ShowCase{1, "V--", "V--", "VZ-"},   // SW_SHOWNORMAL
                    ShowCase{2, "V-M", "VZM", "VZM"},   // SW_SHOWMINIMIZED
                    ShowCase{3, "VZ-", "VZ-", "VZ-"},   // SW_SHOWMAXIMIZED
                    ShowCase{4, "V--", "V--", "VZ-"},   // SW_SHOWNOACTIVATE
                    ShowCase{5, "V--", "VZ-", "VZM"},   // SW_SHOW
                    ShowCase{6, "V-M", "VZM", "VZM"},   // SW_MINIMIZE
                    ShowCase{7, "V-M", "VZM", "VZM"},   // SW_SHOWMINNOACTIVE
                    ShowCase{8, "V--", "VZ-", "VZM"},   // SW_SHOWNA
                    ShowCase{9, "V--", "V--", "VZ-"},   // SW_RESTORE
                    ShowCase{10, "V--", "V--", "VZ-"},  // SW_SHOWDEFAULT
                    ShowCase{11, "V-M", "VZM", "VZM"}));  // SW_FORCEMINIMIZE

TEST_F(WindowStateTest, CommandsBeyondTheLastAreRefusedAndChangeNothing) {
    HWND w = Create(0, 0, 50, 50);
    ShowWindow(w, SW_SHOWMAXIMIZED);
    // The last command in the table is 11, so 12 is the first one past the end.
    EXPECT_EQ(ShowWindow(w, 12), FALSE);
    EXPECT_EQ(ShowWindow(w, -1), FALSE);
    EXPECT_EQ(IsZoomed(w), TRUE);
    EXPECT_EQ(ShowWindow(w, SW_SHOW), TRUE);  // still visible
}

TEST_F(WindowStateTest, ZoomedCanBeSetForTestsAndMovingKeepsIt) {
    HWND w = Create(0, 0, 50, 50);
    // Sets the flag without a show command, so the checks below do not depend on ShowWindow.
    SetOffscreenZoomedForTest(w, true);
    EXPECT_EQ(IsZoomed(w), TRUE);
    // A maximised window moved to its stored rectangle stays maximised.
    MoveWindow(w, -8, -8, 1936, 1056, TRUE);
    EXPECT_EQ(IsZoomed(w), TRUE);
    SetOffscreenZoomedForTest(w, false);
    EXPECT_EQ(IsZoomed(w), FALSE);
}

TEST_F(WindowStateTest, UnknownWindowsAnswerFalse) {
    // This test has created no window yet, so no live one can have this handle.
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
    // The window is real here and only the output pointer is null.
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
    // A handle kept from before a reset must not come to name a newer window.
    EXPECT_NE(after, before);
}

TEST_F(WindowStateTest, LoadCursorGivesTheSystemArrow) {
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
    // Without a module handle only predefined cursors can be found, so a name of one's own gives
    // null.
    EXPECT_EQ(LoadCursorA(nullptr, "custom"), nullptr);
}

// --- Closing --------------------------------------------------------------

class ClosingTest : public WindowStateTest {
protected:
    void SetUp() override {
        WindowStateTest::SetUp();
        // Needs the class registered by the base SetUp. ShownWindow empties the log last, so each
        // test sees only the messages it causes.
        window_ = ShownWindow();
    }
    HWND window_ = nullptr;
};

TEST_F(ClosingTest, DefaultCloseDestroysTheWindow) {
    PostMessageA(window_, 0x8001, 0, 0);  // dropped with the window
    EXPECT_EQ(DefWindowProcA(window_, WM_CLOSE, 0, 0), 0);
    // WM_CLOSE is missing because the default procedure was called directly, past the recording
    // one. The posted message was never delivered.
    EXPECT_EQ(ReceivedKinds(), (std::vector<UINT>{WM_DESTROY}));
    RECT r;
    EXPECT_FALSE(GetWindowRect(window_, &r));
    EXPECT_FALSE(PostMessageA(window_, 0x8001, 0, 0));
    MSG msg;
    // An empty queue also shows that destroying the window posts no WM_QUIT by itself.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(ClosingTest, AltF4BecomesCloseThroughTheSystemCommand) {
    // Bit 29 of a key message's LPARAM says that Alt was down; the low 16 bits are the repeat
    // count, here 1.
    constexpr LPARAM AltHeld = LPARAM{1} << 29;
    const MSG key{window_, WM_SYSKEYDOWN, VK_F4, AltHeld | 1, 0, {0, 0}};
    DispatchMessageA(&key);
    // The default procedure sends each following step back through the window's own procedure, so
    // the whole chain is logged and a handler can step in at any link.
    ASSERT_EQ(ReceivedKinds(),
              (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}));
    EXPECT_EQ(Received()[1].WParam, static_cast<WPARAM>(SC_CLOSE));
}

TEST_F(ClosingTest, AWindowThatHandlesCloseItselfStays) {
    // What the viewer does: closing only asks the loop to end.
    Handler() = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
        // False passes the message on to the default. The key and the system command need that, or
        // WM_CLOSE would never arrive.
        if (m != WM_CLOSE) return false;
        PostQuitMessage(0);
        *r = 1;
        // Reporting the message as handled keeps the default procedure, which would destroy the
        // window, from running.
        return true;
    };
    const MSG key{window_, WM_SYSKEYDOWN, VK_F4, LPARAM{1} << 29, 0, {0, 0}};
    DispatchMessageA(&key);
    RECT r;
    EXPECT_TRUE(GetWindowRect(window_, &r));
    MSG msg;
    // GetMessageA returns zero only for WM_QUIT, so this proves that the handler's quit request
    // reached the queue.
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
    // The absence of WM_SYSCOMMAND shows that the chain towards closing never began.
    EXPECT_EQ(ReceivedKinds(), (std::vector<UINT>{WM_SYSKEYDOWN}));
    RECT r;
    EXPECT_TRUE(GetWindowRect(window_, &r));
}

// F4 without the Alt bit and Alt with another key show that neither half of the combination is
// enough alone.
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
    // Among system commands, closing must stay tied to SC_CLOSE; the rectangle query below shows
    // that the window outlived this one.
    EXPECT_EQ(DefWindowProcA(window_, WM_SYSCOMMAND, 0xF020 /* SC_MINIMIZE */, 0), 0);
    RECT r;
    EXPECT_TRUE(GetWindowRect(window_, &r));
}

}  // namespace
