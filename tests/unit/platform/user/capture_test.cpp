// The mouse capture: SetCapture, ReleaseCapture and WM_CAPTURECHANGED to the
// window that loses it, and ScreenToClient.
#include <gtest/gtest.h>

#include <vector>

#include "unit/platform/user/user_fixture.h"

namespace {

class CaptureTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        Register();
        first_ = ShownWindow(64, 48, 0, 0);
        second_ = ShownWindow(64, 48, 100, 0);
        Received().clear();
    }
    // The WM_CAPTURECHANGED messages received so far: which window lost the
    // capture, and the one that took it.
    std::vector<std::pair<HWND, HWND>> CaptureChanges() {
        std::vector<std::pair<HWND, HWND>> changes;
        for (const ReceivedMessage& r : Received())
            if (r.Message == WM_CAPTURECHANGED) changes.emplace_back(r.Window, reinterpret_cast<HWND>(r.LParam));
        return changes;
    }
    using Changes = std::vector<std::pair<HWND, HWND>>;
    HWND first_ = nullptr;
    HWND second_ = nullptr;
};

TEST_F(CaptureTest, EachTakingAnswersThePreviousHolderAndTellsTheLoser) {
    EXPECT_EQ(SetCapture(first_), nullptr);
    EXPECT_EQ(CaptureChanges(), Changes{});
    // Taking it again changes nothing and tells no one.
    EXPECT_EQ(SetCapture(first_), first_);
    EXPECT_EQ(CaptureChanges(), Changes{});
    EXPECT_EQ(SetCapture(second_), first_);
    EXPECT_EQ(CaptureChanges(), (Changes{{first_, second_}}));
    EXPECT_EQ(SetCapture(first_), second_);
    EXPECT_EQ(CaptureChanges(), (Changes{{first_, second_}, {second_, first_}}));
}

TEST_F(CaptureTest, ReleasingTellsTheHolderOnceAndAlwaysSucceeds) {
    EXPECT_TRUE(ReleaseCapture());  // none held
    EXPECT_EQ(CaptureChanges(), Changes{});
    SetCapture(second_);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(CaptureChanges(), (Changes{{second_, nullptr}}));
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(CaptureChanges(), (Changes{{second_, nullptr}}));
    EXPECT_EQ(SetCapture(first_), nullptr);
}

TEST_F(CaptureTest, NoWindowNoCaptureAndAGoneWindowHoldsNone) {
    const HWND bogus = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7777));
    EXPECT_EQ(SetCapture(bogus), nullptr);
    EXPECT_EQ(SetCapture(first_), nullptr);  // the bogus handle took nothing
    EXPECT_EQ(SetCapture(bogus), nullptr);
    EXPECT_EQ(SetCapture(second_), first_);  // nor lost anything for the holder
    DefWindowProcA(second_, WM_CLOSE, 0, 0);  // destroys it
    EXPECT_EQ(SetCapture(first_), nullptr);
    Received().clear();
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(CaptureChanges(), (Changes{{first_, nullptr}}));
}

TEST_F(CaptureTest, ALoserThatDestroysTheTakerLeavesNoCapture) {
    SetCapture(first_);
    const HWND taker = second_;
    Handler() = [taker](HWND, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (m == WM_CAPTURECHANGED) DefWindowProcA(taker, WM_CLOSE, 0, 0);
        return false;
    };
    EXPECT_EQ(SetCapture(second_), first_);
    Handler() = nullptr;
    RECT r;
    EXPECT_FALSE(GetWindowRect(second_, &r));
    EXPECT_EQ(SetCapture(first_), nullptr);
}

TEST_F(CaptureTest, ScreenToClientTakesAwayTheClientOrigin) {
    // The offscreen windows have no frame: the client area starts at the
    // window's corner, (100, 0) for the second.
    struct Case {
        POINT screen, client;
    };
    const Case cases[] = {
        {{100, 0}, {0, 0}},
        {{137, 21}, {37, 21}},
        {{90, -5}, {-10, -5}},
        {{-2147483647 - 1, 0}, {-2147483647 - 1, 0}},  // saturates rather than wraps
    };
    for (const Case& c : cases) {
        POINT p = c.screen;
        EXPECT_TRUE(ScreenToClient(second_, &p));
        EXPECT_EQ(p.x, c.client.x) << c.screen.x;
        EXPECT_EQ(p.y, c.client.y) << c.screen.y;
    }
    POINT p{1, 2};
    EXPECT_FALSE(ScreenToClient(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7777)), &p));
    EXPECT_FALSE(ScreenToClient(second_, nullptr));
}

}  // namespace
