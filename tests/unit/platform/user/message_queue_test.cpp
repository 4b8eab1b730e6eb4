// The message queue on offscreen windows: the order of posted, input, quit
// and paint messages, peeking, filters, the quit code and translation.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/test_hooks.h"
#include "unit/platform/user/user_fixture.h"

namespace {

constexpr UINT AppMessage = 0x8001;  // WM_APP + 1

// Fixture for the queue tests: each test starts with one shown window, window_, and an empty
// queue, so whatever a test takes out is what it put in. PeekAnswersAtOnceWhenNothingIsThere
// relies on this: not even a repaint of the new window may be pending.
class MessageQueueTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The class must be registered before ShownWindow can create a window of it.
        Register();
        window_ = ShownWindow();
    }

    // Takes every message that PeekMessageA offers, at most `limit`.
    std::vector<MSG> Drain(int limit = 16) {
        std::vector<MSG> taken;
        MSG msg;
        // The size is tested before the peek, so reaching the limit does not remove one message
        // too many. The limit is also what ends the loop while a window is invalid, because
        // WM_PAINT is offered again after each removal.
        while (static_cast<int>(taken.size()) < limit && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            taken.push_back(msg);
        }
        return taken;
    }

    HWND window_ = nullptr;
};

// Reduces messages to their numbers, so that one comparison checks both the order and the count.
std::vector<UINT> KindsOf(const std::vector<MSG>& messages) {
    std::vector<UINT> kinds;
    for (const MSG& m : messages) kinds.push_back(m.message);
    return kinds;
}

TEST_F(MessageQueueTest, PostedThenInputThenQuitThenPaint) {
    // Queued in the opposite order to the one they must come out in.
    InvalidateRect(window_, nullptr, TRUE);
    PostQuitMessage(7);
    QueueInputForTest(window_, WM_KEYDOWN, 'A', 0);
    QueueInputForTest(window_, WM_LBUTTONDOWN, 0, 0x00050004);
    PostMessageA(window_, AppMessage, 1, 0);
    PostMessageA(window_, AppMessage, 2, 0);

    // Two posted, two input and one quit message leave room for two paints. Nothing validates the
    // window, so the second WM_PAINT shows that removing the first did not use up the request.
    const std::vector<MSG> taken = Drain(7);
    ASSERT_EQ(KindsOf(taken), (std::vector<UINT>{AppMessage, AppMessage, WM_KEYDOWN, WM_LBUTTONDOWN,
                                                 WM_QUIT, WM_PAINT, WM_PAINT}));
    EXPECT_EQ(taken[0].wParam, 1u);  // posted messages keep their order
    EXPECT_EQ(taken[1].wParam, 2u);
    EXPECT_EQ(taken[3].lParam, 0x00050004);
    // The quit request belongs to the thread and not to a window.
    EXPECT_EQ(taken[4].hwnd, nullptr);
    EXPECT_EQ(taken[4].wParam, 7u);
    EXPECT_EQ(taken[5].hwnd, window_);
}

TEST_F(MessageQueueTest, MessagesPostedWhileInputWaitsStillComeFirst) {
    QueueInputForTest(window_, WM_KEYDOWN, 'A', 0);
    MSG msg;
    // Looking at the key without taking it must not fix its place: the message posted afterwards
    // still overtakes it.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
    PostMessageA(window_, AppMessage, 0, 0);
    EXPECT_EQ(KindsOf(Drain()), (std::vector<UINT>{AppMessage, WM_KEYDOWN}));
}

TEST_F(MessageQueueTest, PeekAnswersAtOnceWhenNothingIsThere) {
    MSG msg{};
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    // A null message pointer is answered with FALSE, like an empty queue.
    EXPECT_FALSE(PeekMessageA(nullptr, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueueTest, NoRemoveLeavesTheMessage) {
    PostMessageA(window_, AppMessage, 5, 6);
    MSG first, second, third;
    ASSERT_TRUE(PeekMessageA(&first, nullptr, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessageA(&second, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(first.message, second.message);
    EXPECT_EQ(first.wParam, second.wParam);
    // The removing peek took the very message the first one showed, so no second copy may be left.
    EXPECT_FALSE(PeekMessageA(&third, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueueTest, GetMessageFailsInsteadOfWaitingForEver) {
    MSG msg;
    testing::internal::CaptureStderr();
    // With nothing queued and only offscreen windows, waiting could not end, so the call returns
    // -1 and writes a single line to the standard error stream.
    const BOOL result = GetMessageA(&msg, nullptr, 0, 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, -1);
    EXPECT_NE(err.find("nothing can ever arrive"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

TEST_F(MessageQueueTest, GetMessageEndsOnQuitWithItsCode) {
    PostMessageA(window_, AppMessage, 0, 0);
    PostQuitMessage(3);
    PostQuitMessage(42);  // one quit request: the last code counts
    MSG msg;
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, AppMessage);
    // FALSE here means quit and not failure, and msg is filled in all the same, which is how the
    // exit code reaches the caller.
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 42u);
    // Taken once, it is gone.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueueTest, NegativeQuitCodeSurvives) {
    PostQuitMessage(-2);
    MSG msg;
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
    // WPARAM is unsigned, so the code goes back through the signed type of the same width before
    // it is narrowed to int; -2 must come out as -2.
    EXPECT_EQ(static_cast<int>(static_cast<intptr_t>(msg.wParam)), -2);
}

TEST_F(MessageQueueTest, PeekingTheQuitRequestWithoutRemovingKeepsIt) {
    PostQuitMessage(0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
}

TEST_F(MessageQueueTest, PaintRepeatsUntilBeginPaintValidates) {
    InvalidateRect(window_, nullptr, TRUE);
    // Answering true claims WM_PAINT and keeps it from the default handling, which would validate
    // the window and end the repetition. Other messages still take the default way.
    Handler() = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
        *r = 0;
        return m == WM_PAINT;  // "handled" without painting: validates nothing
    };
    MSG msg;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << i;
        ASSERT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
        DispatchMessageA(&msg);
    }
    PAINTSTRUCT ps;
    BeginPaint(window_, &ps);
    // Validated at BeginPaint already, before EndPaint.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EndPaint(window_, &ps);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

// The request made between BeginPaint and EndPaint is a new one. It must show at once and also
// outlive EndPaint; were EndPaint to validate the window again, the second repaint would be lost.
TEST_F(MessageQueueTest, InvalidatingDuringARepaintAsksForAnother) {
    InvalidateRect(window_, nullptr, TRUE);
    PAINTSTRUCT ps;
    BeginPaint(window_, &ps);
    InvalidateRect(window_, nullptr, TRUE);  // a key handled in the middle of it
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
    EndPaint(window_, &ps);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
}

TEST_F(MessageQueueTest, DefaultPaintHandlingValidates) {
    InvalidateRect(window_, nullptr, TRUE);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    DispatchMessageA(&msg);  // the test procedure passes it to DefWindowProcA
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueueTest, HiddenOrMinimisedWindowsGetNoPaint) {
    MSG msg;
    // Style 0 lacks WS_VISIBLE, so the window exists with an unpainted client area but may not ask
    // for a repaint yet.
    HWND hidden = CreateWindowExA(0, TestClassName, "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    ShowWindow(hidden, SW_SHOW);  // now its unpainted client area asks for a repaint
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, hidden);
    // Without this the hidden window's own repaint would still be pending and would answer the
    // peek below that expects nothing.
    Validate(hidden);

    ShowWindow(window_, SW_MINIMIZE);
    InvalidateRect(window_, nullptr, TRUE);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    ShowWindow(window_, SW_RESTORE);
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueueTest, RangeAndWindowFilters) {
    HWND other = ShownWindow();
    PostMessageA(other, AppMessage, 0, 0);
    QueueInputForTest(window_, WM_KEYDOWN, 'A', 0);
    PostMessageA(nullptr, AppMessage, 9, 0);  // a thread message
    PostQuitMessage(1);
    MSG msg;

    // Only key messages: the quit request always gets through a range filter.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYUP, PM_NOREMOVE));
    // The two posted messages fall outside the range, and the key, being input, goes ahead of the
    // quit request. PM_NOREMOVE leaves it there for the next peek.
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
    // Only for window_: skips the other window's and the thread's message.
    ASSERT_TRUE(PeekMessageA(&msg, window_, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
    ASSERT_TRUE(PeekMessageA(&msg, window_, AppMessage, AppMessage, PM_REMOVE));
    // No AppMessage for window_ is queued, yet the quit request passes both the window and the
    // range filter. This peek removes it.
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    // Thread messages only.
    ASSERT_TRUE(PeekMessageA(&msg, reinterpret_cast<HWND>(static_cast<intptr_t>(-1)), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.wParam, 9u);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    // Messages passed over by a filter stay queued: this one was posted first and is taken last.
    EXPECT_EQ(msg.hwnd, other);
}

TEST_F(MessageQueueTest, UnknownWindowsAreRefused) {
    HWND bogus = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234));
    MSG msg;
    EXPECT_FALSE(PostMessageA(bogus, AppMessage, 0, 0));
    EXPECT_FALSE(PeekMessageA(&msg, bogus, 0, 0, PM_REMOVE));
    EXPECT_EQ(GetMessageA(&msg, bogus, 0, 0), -1);
    EXPECT_EQ(DispatchMessageA(nullptr), 0);
    // Built by hand, because PostMessageA has just refused to queue anything for this handle.
    msg = MSG{bogus, WM_KEYDOWN, 'A', 0, 0, {0, 0}};
    EXPECT_EQ(DispatchMessageA(&msg), 0);
    EXPECT_TRUE(Received().empty());
}

// A move replaces the last queued input if that is also a move. The click stands between the two
// pairs, so five events become three: the move to (2, 2), the click and the move to (4, 4).
// Merging across the click would change where the mouse was when it was pressed.
TEST_F(MessageQueueTest, MouseMovesMergeButClicksDoNot) {
    QueueInputForTest(window_, WM_MOUSEMOVE, 0, 0x00010001);
    QueueInputForTest(window_, WM_MOUSEMOVE, 0, 0x00020002);
    QueueInputForTest(window_, WM_LBUTTONDOWN, 1, 0x00020002);
    QueueInputForTest(window_, WM_MOUSEMOVE, 0, 0x00030003);
    QueueInputForTest(window_, WM_MOUSEMOVE, 0, 0x00040004);
    const std::vector<MSG> taken = Drain();
    ASSERT_EQ(KindsOf(taken), (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_MOUSEMOVE}));
    EXPECT_EQ(taken[0].lParam, 0x00020002);
    EXPECT_EQ(taken[2].lParam, 0x00040004);
}

TEST_F(MessageQueueTest, MouseMovesOfTwoWindowsStaySeparate) {
    HWND other = ShownWindow();
    QueueInputForTest(window_, WM_MOUSEMOVE, 0, 0x00010001);
    QueueInputForTest(other, WM_MOUSEMOVE, 0, 0x00020002);
    QueueInputForTest(other, WM_MOUSEMOVE, 0, 0x00030003);  // merges with the one before it only
    const std::vector<MSG> taken = Drain();
    ASSERT_EQ(KindsOf(taken), (std::vector<UINT>{WM_MOUSEMOVE, WM_MOUSEMOVE}));
    EXPECT_EQ(taken[0].hwnd, window_);
    EXPECT_EQ(taken[0].lParam, 0x00010001);
    EXPECT_EQ(taken[1].hwnd, other);
    EXPECT_EQ(taken[1].lParam, 0x00030003);
}

// Windows refuses the 10,001st message posted to a queue; room comes back as
// messages are taken.
TEST_F(MessageQueueTest, PostingStopsAtTenThousandMessages) {
    for (int i = 0; i < 10000; ++i) {
        ASSERT_TRUE(PostMessageA(window_, AppMessage, static_cast<WPARAM>(i), 0)) << i;
    }
    EXPECT_FALSE(PostMessageA(window_, AppMessage, 10000, 0));
    // Thread messages count against the same limit as window messages.
    EXPECT_FALSE(PostMessageA(nullptr, AppMessage, 10000, 0));
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_TRUE(PostMessageA(window_, AppMessage, 10001, 0));
    // One message was taken, so there is room for exactly one more: 10001 fits and 10002 does not.
    EXPECT_FALSE(PostMessageA(window_, AppMessage, 10002, 0));
    const std::vector<MSG> taken = Drain(20000);
    ASSERT_EQ(taken.size(), 10000u);
    // Message 0 was taken above and 10000 was refused, so the queue runs from 1 to 9999 and ends
    // with 10001, again 10000 messages.
    EXPECT_EQ(taken[0].wParam, 1u);
    EXPECT_EQ(taken.back().wParam, 10001u);
}

TEST_F(MessageQueueTest, InputBeyondTenThousandMessagesIsDropped) {
    for (int i = 0; i < 10001; ++i) {
        // Key presses are used because moves would merge. The running number in lParam tells which
        // were kept: 0 to 9999, so the newest is dropped and not the oldest.
        QueueInputForTest(window_, WM_KEYDOWN, 'A' + i % 26, i);
    }
    const std::vector<MSG> taken = Drain(20000);
    ASSERT_EQ(taken.size(), 10000u);
    EXPECT_EQ(taken.back().lParam, 9999);
}

// A window that goes away takes its queued messages with it, posted and
// input alike, and they no longer count against the limit; thread messages
// and other windows' messages stay, in their order.
TEST_F(MessageQueueTest, MessagesOfAGoneWindowAreDroppedAndTakeNoRoom) {
    HWND other = ShownWindow();
    PostMessageA(window_, AppMessage, 1, 0);
    // Together with messages 1, 2 and 3 these make 1 + 9997 + 1 + 1 = 10000, exactly the limit.
    for (int i = 0; i < 9997; ++i) ASSERT_TRUE(PostMessageA(other, AppMessage, 0, 0));
    PostMessageA(nullptr, AppMessage, 2, 0);
    PostMessageA(window_, AppMessage, 3, 0);
    EXPECT_FALSE(PostMessageA(window_, AppMessage, 4, 0));  // full
    QueueInputForTest(other, WM_KEYDOWN, 'A', 0);
    // Accepted although the posted messages are at their limit; it comes out last below, so input
    // is counted separately.
    QueueInputForTest(window_, WM_KEYDOWN, 'B', 0);
    QueueInputForTest(other, WM_MOUSEMOVE, 0, 0x00050005);

    // The default handling of WM_CLOSE destroys the window. Its 9997 posted messages go, which
    // makes room for message 5, and so do its key press and mouse move. Left are 1, 2, 3 and 5,
    // then the key 'B'.
    DefWindowProcA(other, WM_CLOSE, 0, 0);
    EXPECT_TRUE(PostMessageA(window_, AppMessage, 5, 0));
    const std::vector<MSG> taken = Drain();
    ASSERT_EQ(taken.size(), 5u);
    EXPECT_EQ(taken[0].wParam, 1u);
    EXPECT_EQ(taken[1].hwnd, nullptr);
    EXPECT_EQ(taken[1].wParam, 2u);
    EXPECT_EQ(taken[2].wParam, 3u);
    EXPECT_EQ(taken[3].wParam, 5u);
    EXPECT_EQ(taken[4].message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(taken[4].wParam, static_cast<WPARAM>('B'));
    for (const MSG& m : taken) EXPECT_NE(m.hwnd, other);
}

TEST_F(MessageQueueTest, DispatchCallsTheWindowProcedureAndReturnsItsResult) {
    Handler() = [](HWND, UINT m, WPARAM wp, LPARAM, LRESULT* r) {
        if (m != AppMessage) return false;
        *r = static_cast<LRESULT>(wp) * 2;
        return true;
    };
    PostMessageA(window_, AppMessage, 21, 0);
    MSG msg;
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    // The handler doubles wParam, so 21 comes back as 42, which shows that the result is the
    // procedure's own.
    EXPECT_EQ(DispatchMessageA(&msg), 42);
    ASSERT_EQ(Received().size(), 1u);
    EXPECT_EQ(Received()[0].Window, window_);
}

// One key press and what TranslateMessage must make of it while Shift and Control are as given.
struct CharacterCase {
    UINT Message;
    WPARAM Key;
    bool Shift;
    bool Control;
    UINT CharMessage;  // 0: no character follows
    WPARAM Character;
};

// Adds the parameter to the queue fixture through WithParamInterface, since that fixture already
// derives from a test class, and so keeps window_ and the empty queue.
class TranslateTest : public MessageQueueTest, public testing::WithParamInterface<CharacterCase> {};

TEST_P(TranslateTest, KeyDownGivesItsCharacter) {
    const CharacterCase& c = GetParam();
    // The modifiers are not part of the message; translation takes them from the key state, so
    // both are set for each case.
    SetOffscreenKeyStateForTest(VK_SHIFT, c.Shift);
    SetOffscreenKeyStateForTest(VK_CONTROL, c.Control);
    // The key message is handed over directly and never queued, so anything the peek finds was put
    // there by the translation.
    const MSG key{window_, c.Message, c.Key, 0x00000001, 0, {0, 0}};
    // TRUE says that this was a key message, not that a character came of it: the arrow and
    // function keys answer the same.
    EXPECT_TRUE(TranslateMessage(&key));
    MSG msg;
    if (c.CharMessage == 0) {
        EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
        return;
    }
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, c.CharMessage);
    EXPECT_EQ(msg.wParam, c.Character);
    EXPECT_EQ(msg.lParam, 0x00000001);
    EXPECT_EQ(msg.hwnd, window_);
}

// Letters are lower case unless Shift is down. Control turns a letter into its control character:
// 'C' is 67, and 67 - 64 = 3. A system key gives WM_SYSCHAR in place of WM_CHAR.
INSTANTIATE_TEST_SUITE_P(
    Keys, TranslateTest,
    testing::Values(CharacterCase{WM_KEYDOWN, 'A', false, false, WM_CHAR, 'a'},
                    CharacterCase{WM_KEYDOWN, 'A', true, false, WM_CHAR, 'A'},
                    CharacterCase{WM_KEYDOWN, 'C', false, true, WM_CHAR, 3},
                    CharacterCase{WM_KEYDOWN, '1', true, false, WM_CHAR, '!'},
                    CharacterCase{WM_KEYDOWN, VK_OEM_PLUS, false, false, WM_CHAR, '='},
                    CharacterCase{WM_KEYDOWN, VK_OEM_PLUS, true, false, WM_CHAR, '+'},
                    CharacterCase{WM_KEYDOWN, VK_ADD, true, false, WM_CHAR, '+'},
                    CharacterCase{WM_KEYDOWN, VK_RETURN, false, false, WM_CHAR, '\r'},
                    CharacterCase{WM_SYSKEYDOWN, 'X', false, false, WM_SYSCHAR, 'x'},
                    CharacterCase{WM_KEYDOWN, VK_SHIFT, true, false, 0, 0},
                    CharacterCase{WM_KEYDOWN, VK_LEFT, false, false, 0, 0},
                    CharacterCase{WM_KEYDOWN, VK_F1, false, false, 0, 0}));

TEST_F(MessageQueueTest, TranslateLeavesOtherMessagesAlone) {
    const MSG move{window_, WM_MOUSEMOVE, 0, 0, 0, {0, 0}};
    EXPECT_FALSE(TranslateMessage(&move));
    const MSG up{window_, WM_KEYUP, 'A', 0, 0, {0, 0}};
    // A key release counts as a key message and answers TRUE, but the peek below shows that it
    // yields no character.
    EXPECT_TRUE(TranslateMessage(&up));
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueueTest, AsyncKeyStateAnswersTheOffscreenKeys) {
    // The bit 0x8000 says that the key is down now; the other bits are left out of the comparison.
    EXPECT_EQ(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);
    SetOffscreenKeyStateForTest(VK_SHIFT, true);
    EXPECT_NE(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);
    EXPECT_EQ(GetAsyncKeyState(VK_CONTROL) & 0x8000, 0);
    SetOffscreenKeyStateForTest(VK_SHIFT, false);
    EXPECT_EQ(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);
    SetOffscreenKeyStateForTest(100000, true);  // out of range: ignored
    EXPECT_EQ(GetAsyncKeyState(100000), 0);
    EXPECT_EQ(GetAsyncKeyState(-1), 0);
    SetOffscreenKeyStateForTest('Q', true);
    // The reset must also let go of the keys, or a key held in one test would still be down in the
    // next.
    ResetWindowsForTest();
    EXPECT_EQ(GetAsyncKeyState('Q') & 0x8000, 0);
}

}  // namespace
