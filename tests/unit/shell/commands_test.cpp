// The key table, the mouse readout and the quit requests, through the window
// procedure as the message loop would call it.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include "shell/commands.h"
#include "shell_fixture.h"
#include "support/trace_capture.h"

namespace {

// The view and whether the next repaint is animated.
struct KeyedState {
    View Shown;
    int Painting = 0;
    bool operator==(const KeyedState&) const = default;
};

// A state from the fields in the table's order: pan, drill offset, Scale,
// Mirrored, Painting (the travel moves shown).
KeyedState State(int xOffset, int yOffset, int xDrill, int yDrill, int scale, int mirrored, int painting) {
    KeyedState k;
    k.Shown.XOffset = xOffset;
    k.Shown.YOffset = yOffset;
    k.Shown.XDrillOffset = xDrill;
    k.Shown.YDrillOffset = yDrill;
    k.Shown.Scale = scale;
    k.Shown.Mirrored = mirrored;
    k.Painting = painting;
    return k;
}

KeyedState Current() { return {PreviewState.View, PreviewState.Animation.Painting}; }

void SetView(const KeyedState& k) {
    PreviewState.View = k.Shown;
    PreviewState.Animation.Painting = k.Painting;
}

std::string Describe(const KeyedState& k) {
    const View& v = k.Shown;
    return "pan (" + std::to_string(v.XOffset) + "," + std::to_string(v.YOffset) + ") drill (" +
           std::to_string(v.XDrillOffset) + "," + std::to_string(v.YDrillOffset) + ") scale " +
           std::to_string(v.Scale) + " mirrored " + std::to_string(v.Mirrored) + " painting " +
           std::to_string(k.Painting);
}

void PrintTo(const KeyedState& k, std::ostream* os) { *os << Describe(k); }

// Non-zero everywhere, so that a key that resets a field shows.
const KeyedState kStart = State(100, -50, 7, -9, 5, 1, 0);

class KeyCommandTest : public ShellTest {
protected:
    LRESULT Press(WPARAM key) { return MainWindowProc(window_, WM_KEYDOWN, key, 0); }
};

TEST_F(KeyCommandTest, EveryKeyOfTheTableWithAndWithoutShift) {
    struct Case {
        const char* name;
        WPARAM key;
        bool shift;
        KeyedState expected;
        bool quits;
    };
    const Case cases[] = {
        {"Home", VK_HOME, false, State(0, 0, 7, -9, 5, 1, 0), false},
        {"Shift+Home", VK_HOME, true, State(0, 0, 7, -9, 5, 1, 0), false},
        {"Left", VK_LEFT, false, State(120, -50, 7, -9, 5, 1, 0), false},
        {"Shift+Left", VK_LEFT, true, State(300, -50, 7, -9, 5, 1, 0), false},
        {"Up", VK_UP, false, State(100, -30, 7, -9, 5, 1, 0), false},
        {"Shift+Up", VK_UP, true, State(100, 150, 7, -9, 5, 1, 0), false},
        {"Right", VK_RIGHT, false, State(80, -50, 7, -9, 5, 1, 0), false},
        {"Shift+Right", VK_RIGHT, true, State(-100, -50, 7, -9, 5, 1, 0), false},
        {"Down", VK_DOWN, false, State(100, -70, 7, -9, 5, 1, 0), false},
        {"Shift+Down", VK_DOWN, true, State(100, -250, 7, -9, 5, 1, 0), false},
        {"A", 'A', false, State(100, -50, 5, -9, 5, 1, 0), false},
        {"Shift+A", 'A', true, State(100, -50, -13, -9, 5, 1, 0), false},
        {"D", 'D', false, State(100, -50, 9, -9, 5, 1, 0), false},
        {"Shift+D", 'D', true, State(100, -50, 27, -9, 5, 1, 0), false},
        {"W", 'W', false, State(100, -50, 7, -7, 5, 1, 0), false},
        {"Shift+W", 'W', true, State(100, -50, 7, 11, 5, 1, 0), false},
        {"S", 'S', false, State(100, -50, 7, -11, 5, 1, 0), false},
        {"Shift+S", 'S', true, State(100, -50, 7, -29, 5, 1, 0), false},
        {"Z", 'Z', false, State(100, -50, 0, 0, 5, 1, 0), false},
        {"Shift+Z", 'Z', true, State(100, -50, 0, 0, 5, 1, 0), false},
        {"M", 'M', false, State(100, -50, 7, -9, 5, 0, 0), false},
        {"Shift+M", 'M', true, State(100, -50, 7, -9, 5, 0, 0), false},
        {"P", 'P', false, State(100, -50, 7, -9, 5, 1, 1), false},
        {"Shift+P", 'P', true, State(100, -50, 7, -9, 5, 1, 1), false},
        {"Q", 'Q', false, kStart, true},
        {"Shift+Q", 'Q', true, kStart, true},
        {"keypad plus", VK_ADD, false, State(100, -50, 7, -9, 4, 1, 0), false},
        {"Shift+keypad plus", VK_ADD, true, State(100, -50, 7, -9, 4, 1, 0), false},
        {"main plus", VK_OEM_PLUS, false, State(100, -50, 7, -9, 4, 1, 0), false},
        {"Shift+main plus", VK_OEM_PLUS, true, State(100, -50, 7, -9, 4, 1, 0), false},
        {"keypad minus", VK_SUBTRACT, false, State(100, -50, 7, -9, 6, 1, 0), false},
        {"Shift+keypad minus", VK_SUBTRACT, true, State(100, -50, 7, -9, 6, 1, 0), false},
        {"main minus", VK_OEM_MINUS, false, State(100, -50, 7, -9, 6, 1, 0), false},
        {"Shift+main minus", VK_OEM_MINUS, true, State(100, -50, 7, -9, 6, 1, 0), false},
        // Keys outside the table change nothing but still repaint.
        {"Ctrl", VK_CONTROL, false, kStart, false},
        {"Enter", VK_RETURN, false, kStart, false},
        {"X", 'X', false, kStart, false},
        {"Shift+X", 'X', true, kStart, false},
        {"F1", VK_F1, false, kStart, false},
        {"Escape", VK_ESCAPE, false, kStart, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetView(kStart);
        SetOffscreenKeyStateForTest(VK_SHIFT, c.shift);
        EXPECT_EQ(Press(c.key), 1);
        EXPECT_EQ(Current(), c.expected);
        const std::vector<UINT> waiting = Waiting();
        const bool quit = std::find(waiting.begin(), waiting.end(), WM_QUIT) != waiting.end();
        const bool repaint = std::find(waiting.begin(), waiting.end(), WM_PAINT) != waiting.end();
        EXPECT_EQ(quit, c.quits);
        EXPECT_TRUE(repaint);
        Validate();
    }
}

TEST_F(KeyCommandTest, ShiftAloneNeverRepaints) {
    SetView(kStart);
    SetOffscreenKeyStateForTest(VK_SHIFT, true);
    // Held down, Shift auto-repeats: every one of these must be ignored.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Press(VK_SHIFT), 1);
    EXPECT_EQ(Current(), kStart);
    EXPECT_TRUE(Waiting().empty());
}

TEST_F(KeyCommandTest, ZoomInStopsAtScaleOneAndStillRepaints) {
    for (WPARAM key : {WPARAM{VK_ADD}, WPARAM{VK_OEM_PLUS}}) {
        PreviewState.View.Scale = 1;
        EXPECT_EQ(Press(key), 1);
        EXPECT_EQ(PreviewState.View.Scale, 1);
        EXPECT_TRUE(RepaintWaiting());
        Validate();
    }
}

TEST_F(KeyCommandTest, ZoomOutAndPanStopAtTheEndsOfTheRange) {
    struct Case {
        const char* name;
        WPARAM key;
        KeyedState start, expected;
    };
    const Case cases[] = {
        {"zoom out at the largest scale", VK_SUBTRACT,
         State(0, 0, 0, 0, INT_MAX, 1, 0), State(0, 0, 0, 0, INT_MAX, 1, 0)},
        {"main minus at the largest scale", VK_OEM_MINUS,
         State(0, 0, 0, 0, INT_MAX, 1, 0), State(0, 0, 0, 0, INT_MAX, 1, 0)},
        {"pan right past the top", VK_LEFT,
         State(INT_MAX - 5, 0, 0, 0, 1, 1, 0), State(INT_MAX, 0, 0, 0, 1, 1, 0)},
        {"pan left past the bottom", VK_RIGHT,
         State(INT_MIN + 5, 0, 0, 0, 1, 1, 0), State(INT_MIN, 0, 0, 0, 1, 1, 0)},
        {"drill left past the bottom", 'A',
         State(0, 0, INT_MIN, 0, 1, 1, 0), State(0, 0, INT_MIN, 0, 1, 1, 0)},
        {"drill up past the top", 'W',
         State(0, 0, 0, INT_MAX - 1, 1, 1, 0), State(0, 0, 0, INT_MAX, 1, 1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetView(c.start);
        Press(c.key);
        EXPECT_EQ(Current(), c.expected);
    }
}

TEST_F(KeyCommandTest, MTwiceReturnsToTheStartAndEachPressRepaints) {
    SetView(kStart);
    Press('M');
    EXPECT_EQ(PreviewState.View.Mirrored, 0);
    EXPECT_TRUE(RepaintWaiting());
    Validate();
    Press('M');
    EXPECT_EQ(Current(), kStart);
    EXPECT_TRUE(RepaintWaiting());
}

TEST_F(KeyCommandTest, KeysAreAppliedOncePerMessageWhateverTheRepeatCount) {
    SetView(kStart);
    // Repeat count 3 in the low word of lParam: still one step.
    MainWindowProc(window_, WM_KEYDOWN, VK_LEFT, 3);
    EXPECT_EQ(PreviewState.View.XOffset, 120);
}

TEST_F(KeyCommandTest, PostedKeysReachTheCommandsThroughTheClass) {
    SetView(kStart);
    PostMessageA(window_, WM_KEYDOWN, 'D', 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    EXPECT_EQ(PreviewState.View.XDrillOffset, 9);
}

TEST_F(KeyCommandTest, OtherKeyboardAndMouseMessagesAreNoCommands) {
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
    };
    const Case cases[] = {
        {"key up", WM_KEYUP, VK_LEFT},
        {"character", WM_CHAR, 'a'},
        {"Alt+A", WM_SYSKEYDOWN, 'A'},
        {"F10", WM_SYSKEYDOWN, VK_F10},
        {"right button", WM_RBUTTONDOWN, 0},
        {"left button up", WM_LBUTTONUP, 0},
        {"middle button", WM_MBUTTONDOWN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetView(kStart);
        MainWindowProc(window_, c.message, c.wParam, Position(30, 40));
        EXPECT_EQ(Current(), kStart);
        EXPECT_TRUE(Waiting().empty());
        EXPECT_EQ(PreviewState.Readout.AnchorX, 0);
    }
}

class MouseCommandTest : public ShellTest {
protected:
    // The readout text drawn by one message, from the drawing trace.
    std::vector<std::string> Drawn(UINT message, LPARAM position) {
        TraceCapture trace;
        EXPECT_EQ(MainWindowProc(window_, message, 0, position), 1);
        return trace.Lines();
    }
    static bool Shows(const std::vector<std::string>& lines, const std::string& text) {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(MouseCommandTest, ClickSetsTheAnchorAndShowsZero) {
    PreviewState.View.Scale = 5;
    const auto lines = Drawn(WM_LBUTTONDOWN, Position(30, 40));
    EXPECT_EQ(PreviewState.Readout.AnchorX, 30);
    EXPECT_EQ(PreviewState.Readout.AnchorY, 40);
    EXPECT_EQ(PreviewState.Readout.MouseX, 30);
    EXPECT_EQ(PreviewState.Readout.MouseY, 40);
    EXPECT_TRUE(Shows(lines, "(dx, dy) = (0, 0) thou"));
    EXPECT_TRUE(Waiting().empty());
}

TEST_F(MouseCommandTest, MotionShowsTheDistanceFromTheClickInThou) {
    PreviewState.View.Scale = 5;
    MainWindowProc(window_, WM_LBUTTONDOWN, 0, Position(30, 40));
    const auto lines = Drawn(WM_MOUSEMOVE, Position(50, 35));
    EXPECT_EQ(PreviewState.Readout.AnchorX, 30);
    EXPECT_EQ(PreviewState.Readout.AnchorY, 40);
    EXPECT_EQ(PreviewState.Readout.MouseX, 50);
    EXPECT_EQ(PreviewState.Readout.MouseY, 35);
    EXPECT_TRUE(Shows(lines, "(dx, dy) = (100, -25) thou"));
    EXPECT_TRUE(Waiting().empty());
}

TEST_F(MouseCommandTest, PositionsAreUnsignedSixteenBitHalves) {
    struct Case {
        LPARAM lParam;
        int x, y;
    };
    const Case cases[] = {
        {static_cast<LPARAM>(0xFFFFFFFFu), 65535, 65535},
        {static_cast<LPARAM>(0x8000FFFEu), 65534, 32768},
        {static_cast<LPARAM>(0x00020001u), 1, 2},
    };
    for (const Case& c : cases) {
        MainWindowProc(window_, WM_LBUTTONDOWN, 0, c.lParam);
        EXPECT_EQ(PreviewState.Readout.AnchorX, c.x);
        EXPECT_EQ(PreviewState.Readout.AnchorY, c.y);
        MainWindowProc(window_, WM_MOUSEMOVE, 0, c.lParam);
        EXPECT_EQ(PreviewState.Readout.MouseX, c.x);
        EXPECT_EQ(PreviewState.Readout.MouseY, c.y);
    }
}

class QuitTest : public ShellTest {};

TEST_F(QuitTest, CloseAndDestroyPostTheQuitRequestAndKeepTheWindow) {
    for (UINT message : {UINT{WM_CLOSE}, UINT{WM_DESTROY}}) {
        SCOPED_TRACE(message);
        EXPECT_EQ(MainWindowProc(window_, message, 0, 0), 1);
        MSG msg;
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
        EXPECT_EQ(msg.wParam, 0u);
        // The window is still there for shutdown to read its placement.
        RECT rect;
        EXPECT_TRUE(GetWindowRect(window_, &rect));
        EXPECT_EQ(rect.right - rect.left, 400);
    }
}

TEST_F(QuitTest, QuitRequestEndsTheLoopAfterEarlierMessages) {
    PostMessageA(window_, WM_KEYDOWN, VK_LEFT, 0);
    MainWindowProc(window_, WM_CLOSE, 0, 0);
    MSG msg;
    int dispatched = 0;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        ASSERT_LT(++dispatched, 10);
    }
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(PreviewState.View.XOffset, 20);
}

TEST_F(ShellTest, PaintMessageRepaintsAndValidates) {
    testing::internal::CaptureStderr();
    InvalidateRect(window_, nullptr, TRUE);
    EXPECT_EQ(MainWindowProc(window_, WM_PAINT, 0, 0), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(RepaintWaiting());
}

}  // namespace
