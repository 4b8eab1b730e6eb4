// The SDL backend. Key, mouse and close translation and presenting run on
// any display, or on SDL's dummy driver when there is none; the window
// rectangle tests need a real X display (DISPLAY set) and check against
// what the X server says (xwininfo); they are skipped without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/gdi/gdi_internal.h"
#include "platform/test_hooks.h"
#include "unit/platform/user/user_fixture.h"

namespace {

namespace sdl = pelmorath::user::sdl;

// Runs first in this program (tests of one file run in order): once SDL has
// started it stays started.
TEST(SdlStart, NoDisplayIsOneClearLine) {
    // An empty driver name means SDL has not started. If another test has started it already, for
    // example under a changed test order, a missing display can no longer be provoked in this
    // process.
    if (std::string(sdl::VideoDriverForTest()).size() > 0) GTEST_SKIP() << "SDL already started";
    // Set tells a variable that was absent from one that was present but empty, so the restore
    // below recreates the environment exactly.
    struct Saved {
        const char* Name;
        std::string Value;
        bool Set;
    };
    Saved saved[] = {{"DISPLAY", "", false}, {"WAYLAND_DISPLAY", "", false}, {"SDL_VIDEODRIVER", "", false}};
    for (Saved& s : saved) {
        if (const char* v = std::getenv(s.Name)) {
            s.Value = v;
            s.Set = true;
        }
        // SDL_VIDEODRIVER goes too: a driver forced by name, such as the dummy one, could start
        // without a display and hide the error looked for here.
        unsetenv(s.Name);
    }
    testing::internal::CaptureStderr();
    const bool started = SelectWindowBackend(WindowBackend::Sdl);
    const std::string err = testing::internal::GetCapturedStderr();
    // The environment is restored before any skip or check can leave the test, because later tests
    // in this process read DISPLAY again through HaveXDisplay.
    for (const Saved& s : saved) {
        if (s.Set) setenv(s.Name, s.Value.c_str(), 1);
    }
    SelectWindowBackend(WindowBackend::Offscreen);
    if (started) GTEST_SKIP() << "a display was found without DISPLAY (" << sdl::VideoDriverForTest() << ")";
    EXPECT_NE(err.find("no display"), std::string::npos) << err;
    // Exactly one newline means exactly one line of error output, with no extra lines from SDL
    // around it.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// Packs a client position the way mouse messages carry it, y in the high word and x in the low:
// (10, 20) becomes 20 * 65536 + 10 = 1310730. Neither value may be negative, as a negative x would
// also set the bits of y.
LPARAM PointParam(int x, int y) { return static_cast<LPARAM>((static_cast<uint32_t>(y) << 16) | static_cast<uint32_t>(x)); }

bool HaveXDisplay() {
    // An empty DISPLAY counts as none. This looks at the variable alone; whether a server answers
    // shows later, when the backend is selected.
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

// Runs its tests on the SDL backend and goes back to the offscreen one afterwards. The helpers all
// take messages from the real queue, with different losses: PumpUntil discards whatever it takes,
// NextKey discards everything before the next key, and NextInput discards paint messages alone.
// Input a test wants to see must therefore be pushed after the last pump.
class SdlTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Without a display the dummy driver still runs the event paths.
        if (!HaveXDisplay() && std::string(sdl::VideoDriverForTest()).empty()) {
            // This has to happen before SDL starts, since the driver is chosen then. The variable
            // stays set, so later tests in the process find the dummy driver as well.
            setenv("SDL_VIDEODRIVER", "dummy", 1);
        }
        testing::internal::CaptureStderr();
        const bool ok = SelectWindowBackend(WindowBackend::Sdl);
        const std::string err = testing::internal::GetCapturedStderr();
        // The skip returns from this SetUp only. A derived SetUp carries on after calling it and
        // has to ask IsSkipped itself.
        if (!ok) GTEST_SKIP() << "no SDL video: " << err;
        Register(static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    void TearDown() override {
        // The base class cleans up first, while the backend on which the windows were made is
        // still the selected one.
        WindowTest::TearDown();
        SelectWindowBackend(WindowBackend::Offscreen);
    }

    HWND Create(const char* title, int x, int y, int width, int height) {
        // The style has no WS_VISIBLE, so the window starts hidden and tests can move it or read
        // its rectangle before the first show. Width and height are those of the outer rectangle,
        // frame included.
        return CreateWindowExA(0, TestClassName, title, WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                               x, y, width, height, nullptr, nullptr, nullptr, nullptr);
    }

    // Shows the window and waits until the display gave it a client area.
    static bool ShowWithClientArea(HWND w) {
        ShowWindow(w, SW_SHOW);
        return PumpUntil([&] {
            RECT r;
            GetClientRect(w, &r);
            // More than 20 pixels each way makes sure that the positions the mouse tests use, such
            // as (10, 20), lie inside the client area.
            return r.right > 20 && r.bottom > 20;
        });
    }

    // Takes messages until one that is not a paint message comes (paint
    // messages are served on the way), or nothing is left.
    static bool NextInput(MSG* msg) {
        while (PeekMessageA(msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg->message != WM_PAINT) return true;
            // WM_PAINT keeps coming for as long as the window has an invalid area, so without this
            // the loop would never get past it.
            Validate(msg->hwnd);
        }
        return false;
    }

    static void PumpFor(std::chrono::milliseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        // The wait runs inside PumpUntil and therefore ends after five seconds even if a longer
        // span is asked for.
        PumpUntil([&] { return std::chrono::steady_clock::now() >= end; });
    }

    // The next key message; on a real display the pointer may add mouse
    // messages of its own, which are passed over.
    static bool NextKey(MSG* msg) {
        while (NextInput(msg)) {
            // The range runs from 0x100 to 0x106 and so takes in the plain and the system key
            // messages and the character messages between them. Anything else, posted messages
            // included, is dropped.
            if (msg->message >= WM_KEYDOWN && msg->message <= WM_SYSCHAR) return true;
        }
        return false;
    }

    // Pumps until the condition holds or five seconds have passed.
    static bool PumpUntil(const std::function<bool()>& condition) {
        // The steady clock keeps a change of the system time from stretching or cutting the wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            MSG msg;
            // The queue is emptied before each look at the condition, because window size and
            // position change as events are handled. Paint messages are validated, or this inner
            // loop would not end.
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_PAINT) Validate(msg.hwnd);
            }
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // One last look after the deadline: the condition may have become true during the final
        // sleep, or while a slow check was running.
        return condition();
    }
};

// A key and the message expected for it. Name and Modifiers go into the pushed event; Down,
// VirtualKey and Extended are what must come out.
struct KeyCase {
    const char* Name;  // SDL's name of the key
    unsigned Modifiers;
    UINT Down;         // the message for the press
    WPARAM VirtualKey;
    bool Extended;
};

// GoogleTest finds this by its name and parameter type and uses it to print the case; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << '"' << c.Name << '"' << ((c.Modifiers & sdl::TestShift) ? " with Shift" : "")
         << ((c.Modifiers & sdl::TestControl) ? " with Ctrl" : "") << ((c.Modifiers & sdl::TestAlt) ? " with Alt" : "");
}

class SdlKeyTest : public SdlTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(SdlKeyTest, PressAndReleaseGiveTheVirtualKey) {
    const KeyCase& c = GetParam();
    HWND w = Create("keys", 10, 10, 200, 150);
    ShowWindow(w, SW_SHOW);
    MSG first;
    NextInput(&first);  // serves the first repaint
    ASSERT_TRUE(sdl::PushKeyForTest(w, c.Name, true, false, c.Modifiers)) << c.Name;
    ASSERT_TRUE(sdl::PushKeyForTest(w, c.Name, false, false, c.Modifiers));
    MSG down, up;
    ASSERT_TRUE(NextKey(&down));
    ASSERT_TRUE(NextKey(&up));
    EXPECT_EQ(down.hwnd, w);
    EXPECT_EQ(down.message, c.Down) << c.Name;
    EXPECT_EQ(down.wParam, c.VirtualKey) << c.Name;
    // The high half of lParam packs flags: bit 24 marks an extended key, bit 29 Alt held, bit 30 a
    // key that was already down, and bit 31 a release. Widening to 64 unsigned bits keeps the
    // shifts free of the sign.
    const uint64_t flags = static_cast<uint64_t>(down.lParam);
    EXPECT_EQ(flags & 0xFFFF, 1u);  // repeat count
    EXPECT_EQ((flags >> 24) & 1, c.Extended ? 1u : 0u) << c.Name;
    EXPECT_EQ((flags >> 29) & 1, (c.Modifiers & sdl::TestAlt) ? 1u : 0u);
    EXPECT_EQ((flags >> 30) & 1, 0u);
    // The release has to be of the same kind as the press: WM_KEYDOWN pairs with WM_KEYUP,
    // WM_SYSKEYDOWN with WM_SYSKEYUP.
    EXPECT_EQ(up.message, c.Down == WM_KEYDOWN ? static_cast<UINT>(WM_KEYUP) : static_cast<UINT>(WM_SYSKEYUP));
    EXPECT_EQ(up.wParam, c.VirtualKey);
    EXPECT_EQ((static_cast<uint64_t>(up.lParam) >> 31) & 1, 1u);
}

constexpr unsigned NoModifiers = 0;
// The virtual key names the key and not the character, so "a" gives 'A' with or without Shift.
// Return and Keypad Enter share VK_RETURN and differ in the extended flag alone; the same flag is
// set for the arrows, Home, End and the page keys.
INSTANTIATE_TEST_SUITE_P(
    Keys, SdlKeyTest,
    // Every key of the viewer first, each by the symbol a keyboard sends for it.
    testing::Values(KeyCase{"Left", NoModifiers, WM_KEYDOWN, VK_LEFT, true},
                    KeyCase{"Right", NoModifiers, WM_KEYDOWN, VK_RIGHT, true},
                    KeyCase{"Up", NoModifiers, WM_KEYDOWN, VK_UP, true},
                    KeyCase{"Down", NoModifiers, WM_KEYDOWN, VK_DOWN, true},
                    KeyCase{"Left", sdl::TestShift, WM_KEYDOWN, VK_LEFT, true},
                    KeyCase{"Home", NoModifiers, WM_KEYDOWN, VK_HOME, true},
                    KeyCase{"a", NoModifiers, WM_KEYDOWN, 'A', false},
                    KeyCase{"d", NoModifiers, WM_KEYDOWN, 'D', false},
                    KeyCase{"w", NoModifiers, WM_KEYDOWN, 'W', false},
                    KeyCase{"s", NoModifiers, WM_KEYDOWN, 'S', false},
                    KeyCase{"d", sdl::TestShift, WM_KEYDOWN, 'D', false},
                    KeyCase{"z", NoModifiers, WM_KEYDOWN, 'Z', false},
                    KeyCase{"m", NoModifiers, WM_KEYDOWN, 'M', false},
                    KeyCase{"p", NoModifiers, WM_KEYDOWN, 'P', false},
                    KeyCase{"q", NoModifiers, WM_KEYDOWN, 'Q', false},
                    // "+": the keypad's, the US keyboard's Shift+=, and the key
                    // of the layouts that type a plus sign without Shift (SDLK_PLUS).
                    KeyCase{"Keypad +", NoModifiers, WM_KEYDOWN, VK_ADD, false},
                    KeyCase{"=", sdl::TestShift, WM_KEYDOWN, VK_OEM_PLUS, false},
                    KeyCase{"=", NoModifiers, WM_KEYDOWN, VK_OEM_PLUS, false},
                    KeyCase{"+", NoModifiers, WM_KEYDOWN, VK_OEM_PLUS, false},
                    KeyCase{"Keypad -", NoModifiers, WM_KEYDOWN, VK_SUBTRACT, false},
                    KeyCase{"Keypad -", sdl::TestShift, WM_KEYDOWN, VK_SUBTRACT, false},
                    KeyCase{"-", NoModifiers, WM_KEYDOWN, VK_OEM_MINUS, false},
                    KeyCase{"Left Shift", sdl::TestShift, WM_KEYDOWN, VK_SHIFT, false},
                    KeyCase{"Right Shift", sdl::TestShift, WM_KEYDOWN, VK_SHIFT, false},
                    // Other keys.
                    KeyCase{"z", sdl::TestShift, WM_KEYDOWN, 'Z', false},
                    KeyCase{"7", NoModifiers, WM_KEYDOWN, '7', false},
                    KeyCase{"End", NoModifiers, WM_KEYDOWN, VK_END, true},
                    KeyCase{"PageUp", NoModifiers, WM_KEYDOWN, VK_PRIOR, true},
                    KeyCase{"PageDown", NoModifiers, WM_KEYDOWN, VK_NEXT, true},
                    KeyCase{"Left Ctrl", sdl::TestControl, WM_KEYDOWN, VK_CONTROL, false},
                    KeyCase{"Return", NoModifiers, WM_KEYDOWN, VK_RETURN, false},
                    KeyCase{"Keypad Enter", NoModifiers, WM_KEYDOWN, VK_RETURN, true},
                    KeyCase{"Escape", NoModifiers, WM_KEYDOWN, VK_ESCAPE, false},
                    KeyCase{"Tab", NoModifiers, WM_KEYDOWN, VK_TAB, false},
                    KeyCase{"Space", NoModifiers, WM_KEYDOWN, VK_SPACE, false},
                    KeyCase{"F1", NoModifiers, WM_KEYDOWN, VK_F1, false},
                    KeyCase{"F12", NoModifiers, WM_KEYDOWN, VK_F12, false},
                    KeyCase{",", NoModifiers, WM_KEYDOWN, VK_OEM_COMMA, false},
                    // Keys Windows has no code for: 0xFF, so that they repaint too.
                    KeyCase{"AudioMute", NoModifiers, WM_KEYDOWN, 0xFF, false},
                    KeyCase{"AC Back", NoModifiers, WM_KEYDOWN, 0xFF, false},
                    // Held with Alt, and F10: system keys.
                    KeyCase{"a", sdl::TestAlt, WM_SYSKEYDOWN, 'A', false},
                    KeyCase{"F4", sdl::TestAlt, WM_SYSKEYDOWN, VK_F4, false},
                    KeyCase{"Left Alt", sdl::TestAlt, WM_SYSKEYDOWN, VK_MENU, false},
                    KeyCase{"F10", NoModifiers, WM_SYSKEYDOWN, VK_F10, false},
                    // Ctrl+Alt is no system key.
                    KeyCase{"a", sdl::TestAlt | sdl::TestControl, WM_KEYDOWN, 'A', false}));

// A key event without a symbol (SDLK_UNKNOWN, what SDL sends for a key its
// key map cannot name) still comes as a key message with the code 0xFF.
TEST_F(SdlTest, AKeyWithoutASymbolStillGivesAKeyMessage) {
    HWND w = Create("keys", 10, 10, 200, 150);
    ShowWindow(w, SW_SHOW);
    MSG first;
    NextInput(&first);  // serves the first repaint
    constexpr int NoSymbol = 0;        // SDLK_UNKNOWN
    constexpr int International1 = 135;  // SDL_SCANCODE_INTERNATIONAL1
    // The event carries a scancode but no symbol, so the message cannot depend on the symbol being
    // known.
    ASSERT_TRUE(sdl::PushKeySymbolForTest(w, NoSymbol, International1, true, 0));
    ASSERT_TRUE(sdl::PushKeySymbolForTest(w, NoSymbol, International1, false, 0));
    MSG down, up;
    ASSERT_TRUE(NextKey(&down));
    ASSERT_TRUE(NextKey(&up));
    EXPECT_EQ(down.message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(down.wParam, 0xFFu);
    EXPECT_EQ(up.message, static_cast<UINT>(WM_KEYUP));
    EXPECT_EQ(up.wParam, 0xFFu);
}

TEST_F(SdlTest, AutoRepeatRepeatsTheKeyDown) {
    HWND w = Create("repeat", 10, 10, 200, 150);
    ShowWindow(w, SW_SHOW);
    ASSERT_TRUE(sdl::PushKeyForTest(w, "Right", true, false, 0));
    // The second flag marks an automatic repeat. The first press has it off, the two that follow
    // have it on, and one release ends the series.
    ASSERT_TRUE(sdl::PushKeyForTest(w, "Right", true, true, 0));
    ASSERT_TRUE(sdl::PushKeyForTest(w, "Right", true, true, 0));
    ASSERT_TRUE(sdl::PushKeyForTest(w, "Right", false, false, 0));
    std::vector<MSG> taken;
    MSG msg;
    while (NextKey(&msg)) taken.push_back(msg);
    // One press, two repeats and one release: repeats are neither merged into a single message
    // with a higher count nor given releases of their own.
    ASSERT_EQ(taken.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(taken[i].message, static_cast<UINT>(WM_KEYDOWN));
        EXPECT_EQ(taken[i].wParam, static_cast<WPARAM>(VK_RIGHT));
        // Bit 30 says that the key was down before this message: 0 for the real press, 1 for both
        // repeats.
        EXPECT_EQ((static_cast<uint64_t>(taken[i].lParam) >> 30) & 1, i == 0 ? 0u : 1u) << i;
    }
    EXPECT_EQ(taken[3].message, static_cast<UINT>(WM_KEYUP));
}

TEST_F(SdlTest, ShiftCountsAsHeldForTheKeyItWasHeldFor) {
    // Synthetic input presses and releases within microseconds: Shift is
    // already up again when the arrow is handled.
    HWND w = Create("shift", 10, 10, 200, 150);
    ShowWindow(w, SW_SHOW);
    sdl::PushKeyForTest(w, "Left Shift", true, false, sdl::TestShift);
    sdl::PushKeyForTest(w, "Left", true, false, sdl::TestShift);
    sdl::PushKeyForTest(w, "Left", false, false, sdl::TestShift);
    // All five events are queued before the first is taken. The release of Shift and the second
    // arrow carry no modifier, so the two arrows differ just in what was held when they were made.
    sdl::PushKeyForTest(w, "Left Shift", false, false, 0);
    sdl::PushKeyForTest(w, "Left", true, false, 0);
    MSG msg;
    ASSERT_TRUE(NextKey(&msg));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>(VK_SHIFT));
    ASSERT_TRUE(NextKey(&msg));
    ASSERT_EQ(msg.wParam, static_cast<WPARAM>(VK_LEFT));
    // The key state has to follow the message just taken and not the end of the queue, where Shift
    // is already up. The bit 0x8000 means held now.
    EXPECT_NE(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);
    ASSERT_TRUE(NextKey(&msg));  // Left up
    ASSERT_TRUE(NextKey(&msg));  // Shift up
    ASSERT_TRUE(NextKey(&msg));
    ASSERT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);
}

TEST_F(SdlTest, MouseInClientPixelsAndCloseAsWmClose) {
    HWND w = Create("mouse", 10, 10, 200, 150);
    // The test compares positions with the client area, so it waits until the display has settled
    // on one; a zero-sized area would put every event outside.
    ASSERT_TRUE(ShowWithClientArea(w));
    RECT client;
    GetClientRect(w, &client);
    sdl::PushMouseMotionForTest(w, 10, 20);
    sdl::PushMouseMotionForTest(w, -1, 5);              // outside: nothing
    // client.right is the first column past the client area, since the edge is exclusive; the last
    // one inside is client.right - 1.
    sdl::PushMouseMotionForTest(w, client.right, 5);    // outside: nothing
    sdl::PushMouseButtonForTest(w, 1, true, 3, 4);
    sdl::PushMouseButtonForTest(w, 1, false, 3, 4);
    sdl::PushMouseButtonForTest(w, 3, true, 5, 6);
    sdl::PushCloseForTest(w);
    std::vector<MSG> taken;
    MSG msg;
    while (NextInput(&msg)) {
        // Motion anywhere but (10, 20) is passed over, because the pointer of a real display can
        // add its own. Buttons and the close request are all kept, so their number and order must
        // match exactly.
        if (msg.message == WM_MOUSEMOVE && msg.lParam != PointParam(10, 20)) continue;
        taken.push_back(msg);
    }
    std::vector<UINT> kinds;
    for (const MSG& m : taken) kinds.push_back(m.message);
    // SDL numbers the buttons 1 for left and 3 for right, so the pushed button 3 has to arrive as
    // WM_RBUTTONDOWN.
    ASSERT_EQ(kinds, (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_CLOSE}));
    EXPECT_EQ(LOWORD(taken[0].lParam), 10);
    EXPECT_EQ(HIWORD(taken[0].lParam), 20);
    EXPECT_EQ(LOWORD(taken[1].lParam), 3);
    EXPECT_EQ(HIWORD(taken[1].lParam), 4);
    EXPECT_NE(taken[1].wParam & 0x0001, 0u);  // MK_LBUTTON
    EXPECT_EQ(taken[4].hwnd, w);
    // The window stays until something destroys it.
    RECT r;
    EXPECT_TRUE(GetWindowRect(w, &r));
}

// The drops that reach the window while it takes them, as WM_DROPFILES.
std::vector<std::vector<std::string>> DroppedPaths(std::vector<MSG>* messages) {
    std::vector<std::vector<std::string>> drops;
    for (const MSG& m : *messages) {
        if (m.message != WM_DROPFILES) continue;
        const HDROP drop = reinterpret_cast<HDROP>(m.wParam);
        std::vector<std::string> paths;
        // The index 0xFFFFFFFF asks for the number of files in place of a name.
        const UINT count = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            // A null buffer asks for the length, which leaves out the terminator. The string is
            // made that long, and the real call is told one byte more: data() has room for the
            // terminator behind the last character.
            std::string path(DragQueryFileA(drop, i, nullptr, 0), '\0');
            EXPECT_EQ(DragQueryFileA(drop, i, path.data(), static_cast<UINT>(path.size() + 1)), path.size());
            paths.push_back(path);
        }
        // The receiver of the message owns the drop and has to finish it. After this function the
        // messages may still be compared by window, but their wParam no longer names a live drop.
        DragFinish(drop);
        EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0), 0u) << "a finished drop still answers";
        drops.push_back(paths);
    }
    return drops;
}

TEST_F(SdlTest, DroppedFilesComeAsOneDropOnlyToAWindowThatTakesThem) {
    HWND w = Create("drop", 10, 10, 200, 150);
    ShowWindow(w, SW_SHOW);
    const char* const paths[] = {"/boards/one.scr", "/boards/two words.scr"};
    const auto take = [] {
        std::vector<MSG> messages;
        MSG msg;
        while (NextInput(&msg)) messages.push_back(msg);
        return messages;
    };
    // The push itself succeeds although nothing is to arrive: the events reach SDL's queue, and
    // the refusal happens when they are turned into messages.
    ASSERT_TRUE(sdl::PushDropForTest(w, paths, 2));
    std::vector<MSG> taken = take();
    EXPECT_TRUE(DroppedPaths(&taken).empty()) << "dropped on a window that does not take files";

    DragAcceptFiles(w, TRUE);
    ASSERT_TRUE(sdl::PushDropForTest(w, paths, 2));
    // A second drop follows at once, holding just the second path. Two separate messages must come
    // out, so the end of one drop has to close its list before the next begins.
    ASSERT_TRUE(sdl::PushDropForTest(w, paths + 1, 1));
    taken = take();
    const std::vector<std::vector<std::string>> drops = DroppedPaths(&taken);
    ASSERT_EQ(drops.size(), 2u);
    EXPECT_EQ(drops[0], (std::vector<std::string>{"/boards/one.scr", "/boards/two words.scr"}));
    EXPECT_EQ(drops[1], (std::vector<std::string>{"/boards/two words.scr"}));
    for (const MSG& m : taken) {
        if (m.message == WM_DROPFILES) {
            EXPECT_EQ(m.hwnd, w);
        }
    }

    DragAcceptFiles(w, FALSE);
    ASSERT_TRUE(sdl::PushDropForTest(w, paths, 1));
    taken = take();
    EXPECT_TRUE(DroppedPaths(&taken).empty()) << "dropped after DragAcceptFiles(FALSE)";
}

// A list longer than SDL's event queue (200,000 entries) loses its tail and
// the drop's end: the window still gets the drop, its first entry first.
TEST_F(SdlTest, ADropLongerThanTheEventQueueStillComes) {
    HWND w = Create("long drop", 10, 10, 200, 150);
    ShowWindow(w, SW_SHOW);
    DragAcceptFiles(w, TRUE);
    std::vector<std::string> names;
    for (int i = 0; i < 200000; ++i) names.push_back("/boards/b" + std::to_string(i) + ".scr");
    // The pointers are collected in a second pass, once names has stopped growing. A short string
    // keeps its characters inside the object, so a pointer taken earlier would dangle as soon as
    // the vector moved its strings.
    std::vector<const char*> paths;
    for (const std::string& n : names) paths.push_back(n.c_str());
    EXPECT_FALSE(sdl::PushDropForTest(w, paths.data(), static_cast<int>(paths.size())))
        << "the queue took every entry: the case shows nothing";
    std::vector<MSG> taken;
    MSG msg;
    while (NextInput(&msg)) taken.push_back(msg);
    const std::vector<std::vector<std::string>> drops = DroppedPaths(&taken);
    ASSERT_EQ(drops.size(), 1u);
    // How many entries fit is left open: more than 1,000 must arrive, and fewer than the 200,000
    // pushed. The first two are checked by name to show that the list is cut at its tail and not
    // at its head.
    ASSERT_GT(drops[0].size(), 1000u);
    EXPECT_LT(drops[0].size(), names.size());
    EXPECT_EQ(drops[0][0], "/boards/b0.scr");
    EXPECT_EQ(drops[0][1], "/boards/b1.scr");
}

TEST_F(SdlTest, DragQueryFileCutsToTheBufferAndAnswersNothingOutOfRange) {
    HWND w = Create("drop query", 10, 10, 200, 150);
    ShowWindow(w, SW_SHOW);
    DragAcceptFiles(w, TRUE);
    const char* const paths[] = {"/b/abcdef.scr"};
    ASSERT_TRUE(sdl::PushDropForTest(w, paths, 1));
    MSG msg;
    HDROP drop = nullptr;
    // The loop empties the queue and keeps the handle, which stays valid after its message is gone
    // until DragFinish.
    while (NextInput(&msg)) {
        if (msg.message == WM_DROPFILES) drop = reinterpret_cast<HDROP>(msg.wParam);
    }
    ASSERT_NE(drop, nullptr);
    char buffer[8] = "xxxxxxx";
    // The path has 13 characters and the buffer 8 bytes, so 7 characters and the terminator fit.
    // The answer is the number copied, 7, and not the full length.
    EXPECT_EQ(DragQueryFileA(drop, 0, buffer, sizeof buffer), 7u);
    EXPECT_STREQ(buffer, "/b/abcd");
    // A size of 0 with a real buffer copies nothing and answers 0. A null buffer with the same
    // size, two lines below, is the question for the length and answers 13.
    EXPECT_EQ(DragQueryFileA(drop, 0, buffer, 0), 0u);
    EXPECT_EQ(DragQueryFileA(drop, 1, nullptr, 0), 0u);
    EXPECT_EQ(DragQueryFileA(drop, 0, nullptr, 0), 13u);
    DragFinish(drop);
    DragFinish(drop);  // twice: ignored
    EXPECT_EQ(DragQueryFileA(nullptr, 0xFFFFFFFFu, nullptr, 0), 0u);
}

TEST_F(SdlTest, WaitingEndsAtTheTimerAndSetWindowTextRetitles) {
    HWND w = Create("timer", 10, 10, 200, 150);
    ShowWindow(w, SW_SHOW);
    ASSERT_TRUE(SetWindowTextA(w, "Pelmorath Preview [new.scr]"));
    EXPECT_STREQ(WindowTitleForTest(w), "Pelmorath Preview [new.scr]");
    SetTimer(w, 3, 30, nullptr);
    MSG msg;
    for (;;) {
        // GetMessageA blocks until something comes, so the 30 ms timer is what ends the wait.
        // Paint messages have to be validated on the way, or they would be handed out again and
        // again.
        ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
        if (msg.message == WM_PAINT) Validate(msg.hwnd);
        if (msg.message == WM_TIMER) break;
    }
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_EQ(msg.hwnd, w);
}

// Signed halves of a mouse position, as GET_X_LPARAM and GET_Y_LPARAM read them.
int SignedX(LPARAM p) { return static_cast<int16_t>(LOWORD(p)); }
// The cast to 16 signed bits matters left of or above the client area: -7 travels as 0xFFF9, which
// read unsigned would be 65529.
int SignedY(LPARAM p) { return static_cast<int16_t>(HIWORD(p)); }

TEST_F(SdlTest, TheCaptureBringsTheMouseFromOutsideTheClientArea) {
    HWND w = Create("capture", 10, 10, 200, 150);
    ASSERT_TRUE(ShowWithClientArea(w));
    RECT client;
    GetClientRect(w, &client);
    // Only motion and buttons outside the client area, pushed and taken in
    // three rounds: without the capture, with it, released again.
    auto outside = [&] {
        // The motion carries the right button as held, so the state in wParam can be checked
        // although no press was pushed. The release after it lies past the opposite corner, 3 to
        // the right and 4 below the exclusive edges.
        sdl::PushMouseMotionForTest(w, -7, 5, sdl::TestRightButton);
        sdl::PushMouseButtonForTest(w, 3, false, client.right + 3, client.bottom + 4);
        std::vector<MSG> taken;
        MSG msg;
        while (NextInput(&msg))
            if (msg.message >= WM_MOUSEMOVE && msg.message <= WM_MBUTTONUP) taken.push_back(msg);
        return taken;
    };
    // The same events are pushed in all three rounds, so what differs between the results is due
    // to the capture alone.
    EXPECT_TRUE(outside().empty());
    EXPECT_EQ(SetCapture(w), nullptr);
    const std::vector<MSG> captured = outside();
    ASSERT_EQ(captured.size(), 2u);
    EXPECT_EQ(captured[0].message, static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_EQ(SignedX(captured[0].lParam), -7);
    EXPECT_EQ(SignedY(captured[0].lParam), 5);
    EXPECT_EQ(captured[0].wParam & MK_RBUTTON, static_cast<WPARAM>(MK_RBUTTON));
    EXPECT_EQ(captured[1].message, static_cast<UINT>(WM_RBUTTONUP));
    EXPECT_EQ(SignedX(captured[1].lParam), client.right + 3);
    EXPECT_EQ(SignedY(captured[1].lParam), client.bottom + 4);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_TRUE(outside().empty());
}

TEST_F(SdlTest, TheWheelComesInWheelDeltasAtThePointersScreenPosition) {
    HWND w = Create("wheel", 10, 10, 200, 150);
    ShowWindow(w, SW_SHOW);
    MSG first;
    NextInput(&first);
    // The delta is the number of notches times 120, with the sign turned round when the event is
    // flipped: 0.25 gives 30, and -0.5 flipped gives 60. Fractions of a notch are passed on at
    // once and not saved up to a whole one.
    struct Case {
        float Notches;
        bool Flipped;
        int Delta;  // 0: no message
    };
    const Case cases[] = {
        {1.0f, false, 120},  {-1.0f, false, -120}, {2.0f, false, 240},
        {1.0f, true, -120},  {0.25f, false, 30},   {-0.5f, true, 60},
        {0.0f, false, 0},  // a sideways turn alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Notches);
        ASSERT_TRUE(sdl::PushMouseWheelForTest(w, 30, 40, c.Notches, c.Flipped));
        std::vector<MSG> wheel;
        MSG msg;
        while (NextInput(&msg))
            if (msg.message == WM_MOUSEWHEEL) wheel.push_back(msg);
        if (c.Delta == 0) {
            EXPECT_TRUE(wheel.empty());
            continue;
        }
        ASSERT_EQ(wheel.size(), 1u);
        EXPECT_EQ(wheel[0].hwnd, w);
        EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel[0].wParam), c.Delta);
        // Unlike the other mouse messages, the wheel message holds a screen position. It has to
        // equal pt, and ScreenToClient has to lead back to the (30, 40) that was pushed.
        POINT p{SignedX(wheel[0].lParam), SignedY(wheel[0].lParam)};
        EXPECT_EQ(p.x, wheel[0].pt.x);
        EXPECT_EQ(p.y, wheel[0].pt.y);
        ASSERT_TRUE(ScreenToClient(w, &p));
        EXPECT_EQ(p.x, 30);
        EXPECT_EQ(p.y, 40);
    }
}

TEST_F(SdlTest, PostedMessagesComeBeforeInput) {
    HWND w = Create("order", 10, 10, 200, 150);
    ShowWindow(w, SW_SHOW);
    // The key is pushed before the message is posted, so arrival order alone would bring it first;
    // the posted message has to overtake it.
    sdl::PushKeyForTest(w, "a", true, false, 0);
    PostMessageA(w, 0x8001, 0, 0);
    MSG msg;
    ASSERT_TRUE(NextInput(&msg));
    EXPECT_EQ(msg.message, 0x8001u);
    ASSERT_TRUE(NextKey(&msg));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
}

TEST_F(SdlTest, WhatIsDrawnIsPresentedAndNothingElse) {
    HWND w = Create("present", 10, 10, 120, 90);
    ShowWindow(w, SW_SHOW);
    MSG msg;
    NextInput(&msg);  // the first repaint
    // Exposures from a window manager cause presents of their own, so the count is read after they
    // have had time to arrive.
    PumpFor(std::chrono::milliseconds(300));  // a window manager's exposures, if any
    const int afterFirst = sdl::PresentCountForTest(w);

    // Pumping with nothing drawn puts nothing on the screen.
    for (int i = 0; i < 5; ++i) PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
    EXPECT_EQ(sdl::PresentCountForTest(w), afterFirst);

    // A readout outside a repaint: on the screen at ReleaseDC.
    HDC dc = GetDC(w);
    pelmorath::gdi::FillRect(pelmorath::gdi::LiveContext(dc), RECT{2, 3, 6, 7}, 0xFF0000);
    ReleaseDC(w, dc);
    uint32_t pixel = 0;
    ASSERT_TRUE(sdl::PresentedPixelForTest(w, 4, 5, &pixel));
    EXPECT_EQ(pixel, 0xFF0000u);
    const int afterReadout = sdl::PresentCountForTest(w);
    // The readout has to add at least one present; the exact number is left open here.
    EXPECT_GT(afterReadout, afterFirst);

    // An animated repaint: each pump shows what was drawn so far.
    InvalidateRect(w, nullptr, TRUE);
    PAINTSTRUCT ps;
    dc = BeginPaint(w, &ps);
    pelmorath::gdi::FillRect(pelmorath::gdi::LiveContext(dc), RECT{10, 10, 12, 12}, 0x00FF00);
    // Pumping in the middle of a repaint puts on the screen what has been drawn so far. Without
    // that, an animation that draws and pumps inside a single BeginPaint would stay unseen until
    // EndPaint.
    PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
    ASSERT_TRUE(sdl::PresentedPixelForTest(w, 11, 11, &pixel));
    EXPECT_EQ(pixel, 0x00FF00u);
    ASSERT_TRUE(sdl::PresentedPixelForTest(w, 4, 5, &pixel));
    EXPECT_EQ(pixel, 0u);  // erased by BeginPaint
    const int midPaint = sdl::PresentCountForTest(w);
    PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);  // nothing new drawn
    // The pump before this one has shown everything drawn, so with nothing new the count must
    // stand still even though the repaint is still open.
    EXPECT_EQ(sdl::PresentCountForTest(w), midPaint);
    pelmorath::gdi::FillRect(pelmorath::gdi::LiveContext(dc), RECT{20, 20, 22, 22}, 0x0000FF);
    EndPaint(w, &ps);
    ASSERT_TRUE(sdl::PresentedPixelForTest(w, 21, 21, &pixel));
    EXPECT_EQ(pixel, 0x0000FFu);
}

// Every pixel on the screen is the framebuffer's.
testing::AssertionResult PresentedIsTheFramebuffer(HWND w) {
    PlatformPixels fb;
    // A window without pixels is a failure: the loops below would have nothing to compare and
    // would report success.
    if (!GetWindowPixels(w, &fb) || fb.Pixels == nullptr) return testing::AssertionFailure() << "no framebuffer";
    for (int y = 0; y < fb.Height; ++y) {
        for (int x = 0; x < fb.Width; ++x) {
            uint32_t shown = 0;
            if (!sdl::PresentedPixelForTest(w, x, y, &shown)) {
                return testing::AssertionFailure() << "nothing presented at (" << x << "," << y << ")";
            }
            // The top byte is masked off because the comparison is about the 24 bits of colour.
            // The stride counts pixels, not bytes, and may exceed the width.
            const uint32_t drawn = fb.Pixels[static_cast<size_t>(y) * fb.Stride + x] & 0xFFFFFFu;
            if (shown != drawn) {
                return testing::AssertionFailure() << "at (" << x << "," << y << ") the screen shows " << std::hex
                                                   << shown << ", the framebuffer holds " << drawn;
            }
        }
    }
    return testing::AssertionSuccess();
}

struct FillStep {
    RECT Area;
    uint32_t Pixel;
};

// One round of drawing inside a single GetDC and ReleaseDC. Shows is false where the framebuffer
// ends up as it was before, however much was drawn in between.
struct PartialCase {
    const char* Name;
    std::vector<FillStep> Steps;  // drawn between two presents
    bool Shows;                   // the screen changes
};

TEST_F(SdlTest, ThePresentedPictureIsTheFramebufferAfterEveryPartialChange) {
    HWND w = Create("partial", 10, 10, 120, 90);
    ShowWindow(w, SW_SHOW);
    MSG msg;
    NextInput(&msg);
    PumpFor(std::chrono::milliseconds(100));
    PlatformPixels fb;
    ASSERT_TRUE(GetWindowPixels(w, &fb));
    // The edges come from the framebuffer itself, as the client area can be smaller than the 120 x
    // 90 asked for.
    const LONG right = fb.Width, bottom = fb.Height;
    // The order of the cases matters, because each starts from the picture the last one left. "The
    // same colour again" needs the whole window filled just before it, and the case that draws
    // over again needs its rectangle to be still black, which the cases above it leave untouched.
    const PartialCase cases[] = {
        {"the top row", {{RECT{0, 0, right, 1}, 0xFF0000}}, true},
        {"the bottom row", {{RECT{0, bottom - 1, right, bottom}, 0x00FF00}}, true},
        {"the last column", {{RECT{right - 1, 0, right, bottom}, 0x0000FF}}, true},
        {"one pixel in the middle", {{RECT{37, 41, 38, 42}, 0x123456}}, true},
        {"one pixel in the last corner", {{RECT{right - 1, bottom - 1, right, bottom}, 0xFFFFFF}}, true},
        {"two bands far apart", {{RECT{5, 2, 9, 4}, 0xABCDEF}, {RECT{50, bottom - 3, 60, bottom - 2}, 0x010203}}, true},
        {"a change drawn over again as it was", {{RECT{10, 20, 30, 30}, 0x777777}, {RECT{10, 20, 30, 30}, 0}}, false},
        {"the whole window", {{RECT{0, 0, right, bottom}, 0x400040}}, true},
        {"the same colour again", {{RECT{0, 0, right, bottom}, 0x400040}}, false},
    };
    for (const PartialCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const int before = sdl::PresentCountForTest(w);
        HDC dc = GetDC(w);
        for (const FillStep& step : c.Steps) pelmorath::gdi::FillRect(pelmorath::gdi::LiveContext(dc), step.Area, step.Pixel);
        ReleaseDC(w, dc);
        EXPECT_TRUE(PresentedIsTheFramebuffer(w));
        if (c.Shows) {
            // Exactly one more, also for the two bands: the steps of a case are shown together at
            // ReleaseDC and not one at a time.
            EXPECT_EQ(sdl::PresentCountForTest(w), before + 1);
        } else {
            // No present may happen here, so the decision has to rest on the pixels having changed
            // and not on a drawing call having been made.
            EXPECT_EQ(sdl::PresentCountForTest(w), before);
        }
    }

    // A new size brings a new window surface: shown whole, old pixels and new.
    ASSERT_TRUE(MoveWindow(w, 10, 10, 160, 110, FALSE));
    PumpFor(std::chrono::milliseconds(100));
    HDC dc = GetDC(w);
    // The fill runs from x = 100 to 140, across the old width of 120, so it touches both pixels
    // carried over from before the resize and pixels that are new.
    pelmorath::gdi::FillRect(pelmorath::gdi::LiveContext(dc), RECT{100, 60, 140, 70}, 0x00FFFF);
    ReleaseDC(w, dc);
    EXPECT_TRUE(PresentedIsTheFramebuffer(w));
}

TEST_F(SdlTest, ANewWindowIsFirstShownByItsFirstRepaint) {
    HWND w = Create("first", 10, 10, 120, 90);
    ShowWindow(w, SW_SHOW);
    // Pumping while the repaint is still to come shows nothing.
    MSG msg;
    // The filter lets key messages through and nothing else, so these calls pump events without
    // taking the WM_PAINT that BeginPaint is to answer below.
    for (int i = 0; i < 5; ++i) PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYUP, PM_REMOVE);
    EXPECT_EQ(sdl::PresentCountForTest(w), 0);

    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    pelmorath::gdi::FillRect(pelmorath::gdi::LiveContext(dc), RECT{3, 4, 30, 40}, 0xFF8000);
    // A readout inside the repaint goes on the screen with the rest of it.
    HDC readout = GetDC(w);
    pelmorath::gdi::FillRect(pelmorath::gdi::LiveContext(readout), RECT{50, 5, 60, 15}, 0x0080FF);
    ReleaseDC(w, readout);
    // A release inside a repaint must not present. Outside one it does, so the backend has to know
    // whether a repaint is open.
    EXPECT_EQ(sdl::PresentCountForTest(w), 0);
    EndPaint(w, &ps);
    EXPECT_EQ(sdl::PresentCountForTest(w), 1);
    EXPECT_TRUE(PresentedIsTheFramebuffer(w));
    uint32_t pixel = 0;
    ASSERT_TRUE(sdl::PresentedPixelForTest(w, 55, 10, &pixel));
    EXPECT_EQ(pixel, 0x0080FFu);
}

// --- The window rectangle on a real X display ---------------------------------

struct XGeometry {
    int X = 0, Y = 0, Width = 0, Height = 0;
    // Stays false unless all four numbers were read, so a window that was not found cannot pass
    // for one of size 0 at (0, 0).
    bool Found = false;
};

// What the X server says of the client area of the window with this title,
// or with frame = true of the whole window: the client area widened by the
// frame extents its window manager declares (none without one).
XGeometry XWindowGeometry(const std::string& title, bool frame) {
    XGeometry g;
    // Runs a shell command and hands its output to the callback line by line. If the pipe cannot
    // be opened the callback is never called, and the result stays as it was.
    auto run = [&](const std::string& command, const std::function<void(const char*)>& line) {
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) return;
        char text[512];
        while (std::fgets(text, sizeof text, pipe)) line(text);
        pclose(pipe);
    };
    int found = 0;
    // The title stands between single quotes in the shell command, so it must not contain one
    // itself.
    run("xwininfo -name '" + title + "' 2>/dev/null", [&](const char* line) {
        int value = 0;
        if (std::sscanf(line, " Absolute upper-left X: %d", &value) == 1) g.X = value, ++found;
        if (std::sscanf(line, " Absolute upper-left Y: %d", &value) == 1) g.Y = value, ++found;
        if (std::sscanf(line, " Width: %d", &value) == 1) g.Width = value, ++found;
        if (std::sscanf(line, " Height: %d", &value) == 1) g.Height = value, ++found;
    });
    g.Found = found == 4;
    if (frame && g.Found) {
        run("xprop -name '" + title + "' _NET_FRAME_EXTENTS 2>/dev/null", [&](const char* line) {
            int left = 0, right = 0, top = 0, bottom = 0;
            // The property lists left, right, top, bottom in that order. With extents 1, 1, 20, 1,
            // a client area of 398 x 379 at (31, 60) becomes a frame of 400 x 400 at (30, 40).
            // Where the property is absent the line does not match, and the client area stands as
            // the frame.
            if (std::sscanf(line, "_NET_FRAME_EXTENTS(CARDINAL) = %d, %d, %d, %d", &left, &right, &top,
                            &bottom) == 4) {
                g.X -= left;
                g.Y -= top;
                g.Width += left + right;
                g.Height += top + bottom;
            }
        });
    }
    return g;
}

// Whether a window manager runs on the display: it names its check window
// on the root window (as openbox does before wmctrl -m answers).
bool WindowManagerRuns() {
    FILE* pipe = popen("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null", "r");
    if (pipe == nullptr) return false;
    char text[256];
    bool named = false;
    while (std::fgets(text, sizeof text, pipe))
        if (std::strstr(text, "window id #") != nullptr) named = true;
    // The output is read to its end before the pipe is closed, which also collects the child
    // process.
    pclose(pipe);
    return named;
}

class SdlGeometryTest : public SdlTest {
protected:
    // Window titles no other program on the display has.
    static std::string Title(const char* what) {
        // The process number keeps test programs running side by side apart. Within one process
        // the same word gives the same title again, so a test can rebuild it where it needs it.
        return std::string("geometry-") + what + "-" + std::to_string(getpid());
    }

    void SetUp() override {
        SdlTest::SetUp();
        // A skip in the base SetUp returned from there alone; without this check the tests for
        // tools below would run with no backend selected.
        if (IsSkipped()) return;
        // xwininfo asks the X server, so windows of the dummy driver or of another display system
        // would never be found.
        if (std::string(sdl::VideoDriverForTest()) != "x11") GTEST_SKIP() << "needs an X display";
        // The exit status is 0 only if both tools are found. Checking here keeps a missing tool
        // from looking like a wrong window position later on.
        if (std::system("command -v xwininfo >/dev/null 2>&1 && command -v xprop >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "needs xwininfo and xprop";
        }
    }

    // True when the X server's frame (or, without a window manager, the
    // window itself) lies exactly at r, and the client area has the size
    // GetClientRect reports.
    static bool XAgrees(HWND w, const std::string& title, const RECT& r) {
        // Each query starts programs and takes its own moment, so a window still on the move can
        // give numbers that do not belong together. Tests that wait for a move therefore repeat
        // this inside PumpUntil.
        const XGeometry frame = XWindowGeometry(title, true);
        const XGeometry client = XWindowGeometry(title, false);
        RECT c;
        GetClientRect(w, &c);
        // The frame is compared by position and size, the client area by size alone, because
        // GetClientRect starts at (0, 0) and says nothing about the place on the screen.
        return frame.Found && client.Found && frame.X == r.left && frame.Y == r.top &&
               frame.Width == r.right - r.left && frame.Height == r.bottom - r.top &&
               client.Width == c.right && client.Height == c.bottom;
    }

    // What we and the X server think, for failure messages.
    static std::string Describe(HWND w, const std::string& title) {
        // Used behind << on an expectation, where GoogleTest evaluates it only after a failure, so
        // passing tests do not pay for the extra queries.
        RECT r, c;
        GetWindowRect(w, &r);
        GetClientRect(w, &c);
        const XGeometry frame = XWindowGeometry(title, true);
        const XGeometry client = XWindowGeometry(title, false);
        char text[256];
        std::snprintf(text, sizeof text,
                      "GetWindowRect (%d,%d)-(%d,%d) client %dx%d; X frame (%d,%d) %dx%d client (%d,%d) %dx%d",
                      int(r.left), int(r.top), int(r.right), int(r.bottom), int(c.right), int(c.bottom), frame.X,
                      frame.Y, frame.Width, frame.Height, client.X, client.Y, client.Width, client.Height);
        return text;
    }

    static bool SameRect(const RECT& a, const RECT& b) {
        // Answers a bool and does not record a failure, since it runs inside conditions that are
        // expected to be false for a while.
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
};

TEST_F(SdlGeometryTest, OpensAtTheOuterRectangleAskedFor) {
    // The right and bottom edges follow from position plus outer size: 30 + 400 = 430 and 40 + 400
    // = 440.
    const RECT want{30, 40, 430, 440};
    HWND w = Create(Title("open").c_str(), 30, 40, 400, 400);
    RECT r;
    ASSERT_TRUE(GetWindowRect(w, &r));
    EXPECT_TRUE(SameRect(r, want));  // before the first show, as created
    ShowWindow(w, SW_SHOW);
    EXPECT_TRUE(PumpUntil([&] {
        RECT now;
        GetWindowRect(w, &now);
        return SameRect(now, want) && XAgrees(w, Title("open"), want);
    })) << Describe(w, Title("open"));
}

TEST_F(SdlGeometryTest, MoveWindowRoundTripsWithNegativeEdges) {
    HWND w = Create(Title("move").c_str(), 10, 10, 400, 400);
    // Moved before the first show, as a stored placement is applied.
    const RECT stored{-20, -15, 280, 235};
    // MoveWindow takes a size where the rectangle has edges: from -20 to 280 is 300 wide, and from
    // -15 to 235 is 250 high.
    MoveWindow(w, stored.left, stored.top, 300, 250, TRUE);
    ShowWindow(w, SW_SHOW);
    EXPECT_TRUE(PumpUntil([&] {
        RECT now;
        GetWindowRect(w, &now);
        return SameRect(now, stored) && XAgrees(w, Title("move"), stored);
    })) << Describe(w, Title("move"));
    // And once shown.
    const RECT moved{50, 60, 370, 300};
    MoveWindow(w, moved.left, moved.top, 320, 240, TRUE);
    EXPECT_TRUE(PumpUntil([&] {
        RECT now;
        GetWindowRect(w, &now);
        return SameRect(now, moved) && XAgrees(w, Title("move"), moved);
    })) << Describe(w, Title("move"));
}

TEST_F(SdlGeometryTest, MaximisedStaysPutAndReportsItsRealRectangle) {
    HWND w = Create(Title("max").c_str(), 10, 10, 300, 200);
    ShowWindow(w, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(IsZoomed(w));
    RECT client;
    // A window manager makes it larger than asked; without one only the
    // state changes, and there is nothing to wait for.
    if (WindowManagerRuns()) {
        EXPECT_TRUE(PumpUntil([&] {
            GetClientRect(w, &client);
            return client.right > 300;
        })) << Describe(w, Title("max"));
    }
    RECT before;
    GetWindowRect(w, &before);
    MoveWindow(w, 100, 100, 200, 150, TRUE);  // ignored while maximised
    RECT after;
    // The wait comes before the second reading, so a move that a window manager carried out late
    // would still be noticed.
    PumpFor(std::chrono::milliseconds(300));  // a window manager's answer, if it gave one
    GetWindowRect(w, &after);
    EXPECT_TRUE(SameRect(before, after));
    EXPECT_TRUE(IsZoomed(w));
    EXPECT_TRUE(XAgrees(w, Title("max"), after)) << Describe(w, Title("max"));

    ShowWindow(w, SW_RESTORE);
    // Only the state is awaited here; the rectangle after restoring is not compared.
    EXPECT_TRUE(PumpUntil([&] { return !IsZoomed(w); }));
}

TEST_F(SdlGeometryTest, EnlargingInvalidatesOnlyTheUncoveredPart) {
    HWND w = Create(Title("grow").c_str(), 10, 10, 300, 200);
    ShowWindow(w, SW_SHOW);
    RECT r;
    PumpUntil([&] {
        GetWindowRect(w, &r);
        return XAgrees(w, Title("grow"), RECT{10, 10, 310, 210});
    });
    MSG msg;
    // Emptying the queue and validating the window makes sure that the WM_PAINT taken below stems
    // from the resize and not from the first show.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_PAINT) Validate(msg.hwnd);
    }
    RECT before;
    GetClientRect(w, &before);
    MoveWindow(w, 10, 10, 360, 200, TRUE);  // wider only
    RECT after;
    GetClientRect(w, &after);
    // The frame keeps its thickness, so 60 more pixels outside, from 300 to 360, are 60 more
    // inside.
    EXPECT_EQ(after.right, before.right + 60);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    ASSERT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
    PAINTSTRUCT ps;
    BeginPaint(w, &ps);
    EndPaint(w, &ps);
    // The strip begins where the old client area ended. With a client area as wide as the window,
    // that is from x = 300 to x = 360.
    EXPECT_EQ(ps.rcPaint.left, before.right);
    EXPECT_EQ(ps.rcPaint.right, after.right);
    EXPECT_EQ(ps.rcPaint.top, 0);
}

}  // namespace
