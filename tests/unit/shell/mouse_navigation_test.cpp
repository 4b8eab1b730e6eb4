// The wheel, the drag with the right and middle buttons, key T and Escape
// during the animation, through the window procedure as the message loop
// would call it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/commands.h"
#include "shell_fixture.h"
#include "support/temp_dir.h"
#include "support/trace_capture.h"

namespace {

struct Pan {
    int Scale, XOffset, YOffset;
    bool operator==(const Pan&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Pan& p) {
    return out << "scale " << p.Scale << " pan (" << p.XOffset << "," << p.YOffset << ")";
}

Pan CurrentPan() { return {PreviewState.View.Scale, PreviewState.View.XOffset, PreviewState.View.YOffset}; }

void SetPan(const Pan& p) {
    PreviewState.View.Scale = p.Scale;
    PreviewState.View.XOffset = p.XOffset;
    PreviewState.View.YOffset = p.YOffset;
}

// The fixture's window lies at screen (10, 10) with no frame: the wheel's
// screen position is the client position plus 10.
constexpr int WindowLeft = 10;
constexpr int WindowTop = 10;

class WheelTest : public ShellTest {
protected:
    LRESULT Wheel(int delta, int clientX, int clientY) {
        const WPARAM keysAndDelta = static_cast<WPARAM>(static_cast<uint16_t>(static_cast<int16_t>(delta))) << 16;
        return MainWindowProc(window_, WM_MOUSEWHEEL, keysAndDelta,
                              Position(static_cast<unsigned>(clientX + WindowLeft),
                                       static_cast<unsigned>(clientY + WindowTop)));
    }
};

TEST_F(WheelTest, ANotchZoomsAboutThePointer) {
    struct Case {
        const char* name;
        Pan start;
        int delta, x, y;
        Pan expected;
    };
    // Plot thou (px, py) lies at client (px / Scale + XOffset + 20,
    // YOffset + 800 - py / Scale); each expected pan puts the thou under the
    // pointer (the middle one of those in its pixel) back under it.
    const Case cases[] = {
        // Under (300, 200): thou (280, 600).
        {"out, 1 to 2", {1, 0, 0}, -120, 300, 200, {2, 140, -300}},
        // Under (300, 200): thou 280..281 and 600..601; 280 and 600 stay at the pixel.
        {"out, 2 to 3", {2, 140, -300}, -120, 300, 200, {3, 187, -400}},
        // Under (100, 450): thou 300..309 and 2500..2509; the middle, 304 and
        // 2504. A notch in divides Scale by 1.25.
        {"in, 10 to 8", {10, 50, -100}, 120, 100, 450, {8, 42, -37}},
        // Left of the plot origin the pixel holds thou -45..-47.
        {"out left of the origin, 3 to 4", {3, 0, 0}, -120, 5, 100, {4, -4, -175}},
        {"two notches in one message, 5 to 3", {5, 0, 0}, 240, 220, 400, {3, -134, 267}},
        {"in at scale 1 changes nothing", {1, 30, 40}, 120, 200, 100, {1, 30, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewState.Gestures = GestureRecord{};
        SetPan(c.start);
        EXPECT_EQ(Wheel(c.delta, c.x, c.y), 0);
        EXPECT_EQ(CurrentPan(), c.expected);
        EXPECT_TRUE(RepaintWaiting());
        Validate();
    }
}

TEST_F(WheelTest, PartsOfANotchAddUpToWholeOnes) {
    SetPan({4, 0, 0});
    // A high-resolution wheel: a third of a notch at a time.
    EXPECT_EQ(Wheel(40, 100, 100), 0);
    EXPECT_EQ(Wheel(40, 100, 100), 0);
    EXPECT_EQ(CurrentPan().Scale, 4);
    EXPECT_TRUE(Waiting().empty());
    Wheel(40, 100, 100);
    EXPECT_EQ(CurrentPan().Scale, 3);
    EXPECT_TRUE(RepaintWaiting());
    Validate();
    // A part left over in one direction does not count against the other.
    Wheel(-60, 100, 100);
    Wheel(60, 100, 100);
    EXPECT_EQ(CurrentPan().Scale, 3);
    Wheel(60, 100, 100);
    EXPECT_EQ(CurrentPan().Scale, 2);
    Validate();
    Wheel(-100, 100, 100);
    EXPECT_EQ(CurrentPan().Scale, 2);
    Wheel(-20, 100, 100);
    EXPECT_EQ(CurrentPan().Scale, 3);
}

TEST_F(WheelTest, ThePlusAndMinusKeysStillZoomAboutThePlotOrigin) {
    SetPan({4, 33, -44});
    MainWindowProc(window_, WM_KEYDOWN, VK_ADD, 0);
    EXPECT_EQ(CurrentPan(), (Pan{3, 33, -44}));
    MainWindowProc(window_, WM_KEYDOWN, VK_SUBTRACT, 0);
    EXPECT_EQ(CurrentPan(), (Pan{4, 33, -44}));
}

struct DragButton {
    const char* name;
    UINT down, up;
    WPARAM held;
};
const DragButton DragButtons[] = {
    {"right", WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON},
    {"middle", WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON},
};

class DragTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        other_ = CreateWindowExA(0, "Pelmorath", "other", 0, 500, 10, 100, 100, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(other_, nullptr);
    }
    void Send(UINT message, WPARAM keys, int x, int y) {
        MainWindowProc(window_, message, keys, Position(static_cast<unsigned>(x), static_cast<unsigned>(y)));
    }
    // Who held the capture: taking it for the other window answers that.
    HWND CaptureHolder() {
        const HWND holder = SetCapture(other_);
        ReleaseCapture();
        return holder;
    }
    HWND other_ = nullptr;
};

TEST_F(DragTest, TheViewFollowsThePointerPixelForPixel) {
    for (const DragButton& b : DragButtons) {
        SCOPED_TRACE(b.name);
        SetPan({3, 100, -50});
        Send(b.down, b.held, 200, 150);
        EXPECT_TRUE(Waiting().empty());
        Send(WM_MOUSEMOVE, b.held, 237, 129);
        EXPECT_EQ(CurrentPan(), (Pan{3, 137, -71}));
        EXPECT_TRUE(RepaintWaiting());
        Validate();
        Send(WM_MOUSEMOVE, b.held, 230, 140);
        Send(b.up, 0, 231, 141);
        EXPECT_EQ(CurrentPan(), (Pan{3, 131, -59}));
        EXPECT_EQ(CaptureHolder(), nullptr);
        // After the drag the mouse only measures again.
        Validate();
        Send(WM_MOUSEMOVE, b.held, 300, 300);
        EXPECT_EQ(CurrentPan(), (Pan{3, 131, -59}));
        EXPECT_EQ(PreviewState.Readout.MouseX, 300);
        EXPECT_TRUE(Waiting().empty());
    }
}

TEST_F(DragTest, ADragOutsideTheWindowPansByTheWholeMovement) {
    SetPan({1, 0, 0});
    Send(WM_RBUTTONDOWN, MK_RBUTTON, 20, 30);
    Send(WM_MOUSEMOVE, MK_RBUTTON, 25, 35);
    EXPECT_EQ(PreviewState.Readout.MouseX, 25);
    // Left of and above the client area: negative positions, as the
    // capture gives them, and no readout of them.
    Send(WM_MOUSEMOVE, MK_RBUTTON, -70, -15);
    EXPECT_EQ(CurrentPan(), (Pan{1, -90, -45}));
    EXPECT_EQ(PreviewState.Readout.MouseX, 25);
    EXPECT_EQ(PreviewState.Readout.MouseY, 35);
    // Beyond the right edge (the client area is 400 wide), let go there.
    Send(WM_MOUSEMOVE, MK_RBUTTON, 900, 520);
    Send(WM_RBUTTONUP, 0, 900, 520);
    EXPECT_EQ(CurrentPan(), (Pan{1, 880, 490}));
    EXPECT_EQ(PreviewState.Readout.MouseX, 25);
    EXPECT_EQ(CaptureHolder(), nullptr);
}

TEST_F(DragTest, TheOtherButtonNeitherJoinsNorEndsADrag) {
    SetPan({1, 0, 0});
    Send(WM_RBUTTONDOWN, MK_RBUTTON, 10, 10);
    Send(WM_MBUTTONDOWN, MK_RBUTTON | MK_MBUTTON, 10, 10);
    Send(WM_MOUSEMOVE, MK_RBUTTON | MK_MBUTTON, 20, 10);
    Send(WM_MBUTTONUP, MK_RBUTTON, 20, 10);
    Send(WM_MOUSEMOVE, MK_RBUTTON, 30, 10);
    EXPECT_EQ(CurrentPan(), (Pan{1, 20, 0}));
    Send(WM_RBUTTONUP, 0, 30, 10);
    EXPECT_EQ(CaptureHolder(), nullptr);
    Send(WM_MOUSEMOVE, MK_RBUTTON, 50, 10);
    EXPECT_EQ(CurrentPan(), (Pan{1, 20, 0}));
}

TEST_F(DragTest, TheLeftButtonStillSetsTheAnchorDuringADrag) {
    Send(WM_RBUTTONDOWN, MK_RBUTTON, 10, 10);
    Send(WM_LBUTTONDOWN, MK_RBUTTON | 0x0001 /* MK_LBUTTON */, 40, 50);
    EXPECT_EQ(PreviewState.Readout.AnchorX, 40);
    EXPECT_EQ(PreviewState.Readout.AnchorY, 50);
    EXPECT_EQ(CurrentPan(), (Pan{1, 0, 0}));
}

TEST_F(DragTest, ADragEndsWhenItsButtonIsNoLongerHeldOrTheCaptureIsTaken) {
    // An up that never came: the next move without the button ends the drag.
    SetPan({1, 0, 0});
    Send(WM_RBUTTONDOWN, MK_RBUTTON, 10, 10);
    Send(WM_MOUSEMOVE, 0, 60, 60);
    EXPECT_EQ(CurrentPan(), (Pan{1, 0, 0}));
    EXPECT_EQ(CaptureHolder(), nullptr);
    Send(WM_MOUSEMOVE, MK_RBUTTON, 90, 90);
    EXPECT_EQ(CurrentPan(), (Pan{1, 0, 0}));

    // Another window takes the mouse from the one that holds it.
    Send(WM_MBUTTONDOWN, MK_MBUTTON, 10, 10);
    EXPECT_EQ(SetCapture(other_), window_);
    Send(WM_MOUSEMOVE, MK_MBUTTON, 60, 60);
    EXPECT_EQ(CurrentPan(), (Pan{1, 0, 0}));
    ReleaseCapture();
}

class TravelKeyTest : public ShellTest {};

TEST_F(TravelKeyTest, TTogglesTheTravelMovesAndRepaintsEachTime) {
    EXPECT_EQ(PreviewState.View.TravelMoves, 1);
    for (int expected : {0, 1, 0}) {
        SetOffscreenKeyStateForTest(VK_SHIFT, expected == 1);  // with Shift as without
        EXPECT_EQ(MainWindowProc(window_, WM_KEYDOWN, 'T', 0), 1);
        EXPECT_EQ(PreviewState.View.TravelMoves, expected);
        EXPECT_TRUE(RepaintWaiting());
        Validate();
    }
    EXPECT_EQ(CurrentPan(), (Pan{1, 0, 0}));
}

// Four cutting moves: four pauses of the animation, each of which takes one
// waiting message.
class AnimationKeysTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        const std::string script = dir_.Write("path.scr", "wire (0 0) (1.04 0) (2.08 0) (3.12 0) (4.16 0)\n");
        dir_.Write("path.drd", "");
        std::snprintf(PreviewState.Board.ScriptPath, sizeof PreviewState.Board.ScriptPath, "%s", script.c_str());
    }
    // An animated repaint with these keys waiting; the lines it drew.
    std::vector<std::string> AnimateWith(std::initializer_list<WPARAM> keys) {
        for (WPARAM key : keys) QueueInputForTest(window_, WM_KEYDOWN, key, 1);
        PreviewState.Animation.Painting = 1;
        InvalidateRect(window_, nullptr, TRUE);
        TraceCapture trace;
        MainWindowProc(window_, WM_PAINT, 0, 0);
        std::vector<std::string> lines;
        for (const std::string& l : trace.Lines())
            if (l.rfind("LineTo", 0) == 0) lines.push_back(l);
        return lines;
    }
    TempDir dir_;
};

TEST_F(AnimationKeysTest, EscapeEndsThePausesAndTheViewerGoesOn) {
    const std::vector<std::string> plain = AnimateWith({});
    Waiting();
    // Keys keep acting during the animation: both are taken in its pauses.
    AnimateWith({'X', VK_LEFT});
    EXPECT_EQ(PreviewState.View.XOffset, 20);
    Waiting();
    // After Escape no pause takes the next key: it waits for the loop.
    PreviewState.View.XOffset = 0;
    const std::vector<std::string> escaped = AnimateWith({VK_ESCAPE, VK_LEFT});
    EXPECT_EQ(PreviewState.View.XOffset, 0);
    EXPECT_EQ(escaped, plain);  // the whole path, as without Escape
    const std::vector<UINT> waiting = Waiting();
    EXPECT_EQ(std::count(waiting.begin(), waiting.end(), UINT{WM_KEYDOWN}), 1);
    EXPECT_EQ(std::count(waiting.begin(), waiting.end(), UINT{WM_QUIT}), 0);
    // The next repaint is not animated.
    EXPECT_EQ(PreviewState.Animation.Painting, 0);
}

TEST_F(AnimationKeysTest, QDuringTheAnimationStillQuits) {
    AnimateWith({'Q'});
    const std::vector<UINT> waiting = Waiting();
    EXPECT_NE(std::find(waiting.begin(), waiting.end(), UINT{WM_QUIT}), waiting.end());
}

}  // namespace
