// Timers on offscreen windows: WM_TIMER made by GetMessageA when due, after
// every other kind of message, in due order, once however late; KillTimer;
// no WM_TIMER for a window that has gone; timer procedures; thread timers;
// and the termination signals that close every window.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <thread>

#include "platform/pelmorath_platform.h"
#include "unit/platform/user/user_fixture.h"

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr UINT AppMessage = 0x8001;  // WM_APP + 1

// A timer procedure is a plain function pointer with no context argument, so its calls are
// recorded in globals. The two vectors run in parallel: entry i of both belongs to the same call.
// SetUp empties them so that one test's calls don't count in the next.
std::vector<UINT_PTR> ProcCalls;
std::vector<HWND> ProcWindows;
void CALLBACK RecordTimer(HWND window, UINT message, UINT_PTR id, DWORD) {
    EXPECT_EQ(message, static_cast<UINT>(WM_TIMER));
    ProcCalls.push_back(id);
    ProcWindows.push_back(window);
}

class TimerTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        Register();
        window_ = ShownWindow();
        ProcCalls.clear();
        ProcWindows.clear();
    }

    // The timer messages GetMessageA gives over `span`, serving the rest.
    std::vector<MSG> TimersDuring(milliseconds span) {
        std::vector<MSG> timers;
        const auto end = Clock::now() + span;
        // Polls with PeekMessageA because GetMessageA would block past the end of the span when no
        // timer is due, and some tests expect none at all.
        while (Clock::now() < end) {
            MSG msg;
            if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_TIMER) timers.push_back(msg);
                // WM_PAINT keeps coming until the window is validated and ranks ahead of timers,
                // so leaving it unserved would starve the very messages being collected.
                if (msg.message == WM_PAINT) Validate(msg.hwnd);
                continue;
            }
            std::this_thread::sleep_for(milliseconds(2));
        }
        return timers;
    }

    HWND window_ = nullptr;
};

TEST_F(TimerTest, GetMessageWaitsForTheTimerAndNamesItsWindowAndId) {
    // Taken before SetTimer so that the measured time covers the whole interval. Only a lower
    // bound is checked, since a busy machine may deliver the message late.
    const auto start = Clock::now();
    ASSERT_EQ(SetTimer(window_, 7, 40, nullptr), 7u);
    MSG msg;
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    const auto waited = std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(msg.hwnd, window_);
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_EQ(msg.lParam, 0);
    EXPECT_GE(waited, 40);
}

TEST_F(TimerTest, ComesAfterPostedInputQuitAndPaint) {
    SetTimer(window_, 1, 10, nullptr);
    // The timer is already due before anything else is queued, so the order found below comes from
    // the kind of message and not from arrival.
    std::this_thread::sleep_for(milliseconds(20));
    InvalidateRect(window_, nullptr, TRUE);
    QueueInputForTest(window_, WM_KEYDOWN, 'A', 0);
    PostMessageA(window_, AppMessage, 0, 0);
    std::vector<UINT> kinds;
    MSG msg;
    // Stops at four because the 10 ms timer may fall due again while the loop runs. The size is
    // tested first, so no fifth message is taken.
    while (kinds.size() < 4 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        kinds.push_back(msg.message);
        if (msg.message == WM_PAINT) Validate(window_);
    }
    EXPECT_EQ(kinds, (std::vector<UINT>{AppMessage, WM_KEYDOWN, WM_PAINT, WM_TIMER}));
}

TEST_F(TimerTest, DueOrderAndOnceHoweverLate) {
    // The intervals make the due order 2, 3, 1 differ from both the order of setting and the order
    // of ids. Timer 2 passes its 20 ms ten times during the sleep, yet may give only one message.
    SetTimer(window_, 1, 60, nullptr);
    SetTimer(window_, 2, 20, nullptr);
    SetTimer(window_, 3, 40, nullptr);
    // All three are long overdue; each comes once, the one due first first.
    std::this_thread::sleep_for(milliseconds(200));
    std::vector<UINT_PTR> ids;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ASSERT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
        ids.push_back(msg.wParam);
    }
    EXPECT_EQ(ids, (std::vector<UINT_PTR>{2, 3, 1}));
}

TEST_F(TimerTest, PeekingWithoutRemovingLeavesItDue) {
    SetTimer(window_, 4, 10, nullptr);
    std::this_thread::sleep_for(milliseconds(20));
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 4u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(TimerTest, FilterThatLeavesOutTimersGetsNone) {
    SetTimer(window_, 1, 10, nullptr);
    std::this_thread::sleep_for(milliseconds(20));
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYUP, PM_REMOVE));
    // Shows that the filtered peek left the timer due instead of using it up.
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
}

TEST_F(TimerTest, SettingAgainRestartsTheInterval) {
    SetTimer(window_, 1, 10, nullptr);
    // The same window and id replace the earlier timer. Had the 10 ms one survived, it would show
    // up within the 100 ms watched; the new one is due only at 300 ms.
    SetTimer(window_, 1, 300, nullptr);
    EXPECT_TRUE(TimersDuring(milliseconds(100)).empty());
}

TEST_F(TimerTest, KillTimerStopsItAndAnswersWhetherThereWasOne) {
    SetTimer(window_, 1, 10, nullptr);
    SetTimer(window_, 2, 10, nullptr);
    EXPECT_TRUE(KillTimer(window_, 1));
    EXPECT_FALSE(KillTimer(window_, 1));
    EXPECT_FALSE(KillTimer(window_, 99));
    EXPECT_FALSE(KillTimer(nullptr, 2));  // a window's timer is not a thread timer
    const std::vector<MSG> timers = TimersDuring(milliseconds(60));
    // Without this the loop below would pass on an empty list. It also shows that the failed kills
    // left timer 2 running.
    ASSERT_FALSE(timers.empty());
    for (const MSG& m : timers) EXPECT_EQ(m.wParam, 2u);
}

TEST_F(TimerTest, NoTimerForAWindowThatHasGone) {
    SetTimer(window_, 1, 10, nullptr);
    HWND other = ShownWindow();
    // Uses the same id as the first window's timer, so only the window handle tells the two apart.
    SetTimer(other, 1, 10, nullptr);
    DefWindowProcA(window_, WM_CLOSE, 0, 0);  // destroys it
    const std::vector<MSG> timers = TimersDuring(milliseconds(60));
    ASSERT_FALSE(timers.empty());
    for (const MSG& m : timers) EXPECT_EQ(m.hwnd, other);
    EXPECT_EQ(SetTimer(window_, 1, 10, nullptr), 0u);
    EXPECT_FALSE(KillTimer(window_, 1));
}

TEST_F(TimerTest, ProcedureIsCalledInsteadOfTheWindow) {
    SetTimer(window_, 5, 10, RecordTimer);
    std::this_thread::sleep_for(milliseconds(20));
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    ASSERT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    // Drops what was logged before the dispatch, so anything found afterwards must have come from
    // DispatchMessageA.
    Received().clear();
    DispatchMessageA(&msg);
    EXPECT_EQ(ProcCalls, (std::vector<UINT_PTR>{5}));
    EXPECT_TRUE(Received().empty());
}

TEST_F(TimerTest, ThreadTimersGetIdsOfTheirOwn) {
    // With no window the id passed in is not used; the returned one is the only handle for killing
    // the timer later.
    const UINT_PTR first = SetTimer(nullptr, 0, 10, RecordTimer);
    const UINT_PTR second = SetTimer(nullptr, 0, 10, RecordTimer);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_NE(first, second);
    std::this_thread::sleep_for(milliseconds(20));
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    ASSERT_EQ(ProcCalls.size(), 2u);
    EXPECT_EQ(ProcWindows[0], nullptr);
    EXPECT_TRUE(KillTimer(nullptr, first));
    EXPECT_TRUE(KillTimer(nullptr, second));
}

TEST_F(TimerTest, ResetForgetsEveryTimer) {
    SetTimer(nullptr, 0, 10, RecordTimer);
    ResetWindowsForTest();
    std::this_thread::sleep_for(milliseconds(20));
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

// The handlers stay for the rest of the process: each case raises a signal
// they were installed for.
TEST_F(TimerTest, TerminationSignalsCloseEveryWindowAndIgnoredOnesStayIgnored) {
    HWND other = ShownWindow();
    // The struct keyword is needed because a function named sigaction hides the type. The empty
    // braces zero the flags and mask.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGHUP, &ignore, &before), 0);
    // Must follow the SIG_IGN above, since it is the disposition found at this call that decides
    // whether SIGHUP stays ignored.
    EXPECT_TRUE(CloseWindowsOnTerminationSignals());
    raise(SIGHUP);  // ignored at start: stays ignored
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    sigaction(SIGHUP, &before, nullptr);

    for (const int number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(number);
        // raise returns only after the handler has run on this thread, so the result can be peeked
        // at once. The WM_CLOSE messages are taken but never dispatched, so both windows are still
        // there for the second signal.
        raise(number);
        std::vector<HWND> closed;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            EXPECT_EQ(msg.message, static_cast<UINT>(WM_CLOSE));
            closed.push_back(msg.hwnd);
        }
        EXPECT_EQ(closed, (std::vector<HWND>{window_, other}));
    }
    // With no window left the loop itself is asked to end.
    ResetWindowsForTest();
    raise(SIGTERM);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 0u);
}

}  // namespace
