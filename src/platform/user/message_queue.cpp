// The thread's message queue: GetMessageA, PeekMessageA, PostMessageA,
// TranslateMessage, DispatchMessageA, PostQuitMessage, GetAsyncKeyState,
// SetTimer and KillTimer.
//
// One queue for the one thread, in the order Windows keeps: posted messages,
// then input (keys, mouse, close), then the quit request, then a paint
// message for a visible window with an invalid area, then WM_TIMER for the
// timer due longest. Taking a paint message does not validate anything;
// BeginPaint does. A timer is never queued: GetMessageA makes its WM_TIMER
// when it is due and nothing else is waiting, and taking it starts the next
// interval, so a late timer comes once, not once per missed interval.
// Consecutive mouse moves are merged as Windows merges them. Messages and
// timers of a window that has gone away are dropped as they come up, as
// Windows drops them, so destroying a window need not reach into the queue.
// Waiting for input ends at the next timer's due time. TranslateMessage
// makes characters for the US keyboard layout only. Left out: sent messages
// from other threads, hooks, the filter for a window's children, coalescing
// of timers.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <vector>

#include "platform/test_hooks.h"
#include "platform/user/window_manager.h"

namespace pelmorath::user {
namespace {

// Windows refuses to post more than this many messages to one queue.
constexpr size_t MaxPosted = 10000;
constexpr size_t MaxInput = 10000;

using Clock = std::chrono::steady_clock;

struct Timer {
    HWND Window = nullptr;
    UINT_PTR Id = 0;
    UINT Elapse = 0;
    TIMERPROC Proc = nullptr;
    Clock::time_point Due;
};

// SetTimer's bounds of the interval (USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM).
constexpr UINT TimerMinimum = 0x0000000A;
constexpr UINT TimerMaximum = 0x7FFFFFFF;
// Windows refuses timers beyond this many.
constexpr size_t MaxTimers = 10000;

struct MessageQueue {
    std::deque<MSG> Posted;
    std::deque<InputMessage> Input;
    bool QuitPending = false;
    int QuitCode = 0;
    bool HaveModifiers = false;
    bool Shift = false;
    bool Control = false;
    bool Alt = false;
    POINT Cursor{0, 0};
    std::vector<Timer> Timers;  // in the order they were set
    UINT_PTR NextThreadTimer = 1;
};

MessageQueue& Queue() {
    static MessageQueue queue;
    return queue;
}

bool InRange(UINT message, UINT first, UINT last) {
    if (first == 0 && last == 0) return true;
    return message >= first && message <= last;
}

const HWND ThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));

bool WindowMatches(HWND messageWindow, HWND filter) {
    if (filter == nullptr) return true;
    if (filter == ThreadMessagesOnly) return messageWindow == nullptr;
    return messageWindow == filter;
}

bool Matches(const MSG& msg, HWND filter, UINT first, UINT last) {
    return WindowMatches(msg.hwnd, filter) && InRange(msg.message, first, last);
}

// Lets every backend with a live window gather its events, and shows what
// was drawn since the last look.
void PumpBackends() {
    TakeTerminationRequest();
    std::vector<Backend*> pumped;
    for (WindowRecord* w : LiveWindows()) {
        bool seen = false;
        for (Backend* b : pumped) seen = seen || b == w->Owner;
        if (!seen) pumped.push_back(w->Owner);
    }
    for (Backend* b : pumped) b->Pump();
    for (WindowRecord* w : LiveWindows()) w->Owner->Present(*w);
}

Backend* BackendThatCanWait() {
    for (WindowRecord* w : LiveWindows()) {
        if (w->Owner->CanWait()) return w->Owner;
    }
    return nullptr;
}

// A window that no longer exists (thread messages and timers have none).
bool GoneWindow(HWND window) { return window != nullptr && FindWindowRecord(window) == nullptr; }
bool ForGoneWindow(const MSG& msg) { return GoneWindow(msg.hwnd); }

// The timer due longest that passes the filter, or nullptr when none is due
// by `now`. The timers of gone windows are dropped on the way.
Timer* DueTimer(HWND filter, Clock::time_point now) {
    MessageQueue& q = Queue();
    std::erase_if(q.Timers, [](const Timer& t) { return GoneWindow(t.Window); });
    Timer* due = nullptr;
    for (Timer& t : q.Timers) {
        if (t.Due > now || !WindowMatches(t.Window, filter)) continue;
        if (due == nullptr || t.Due < due->Due) due = &t;
    }
    return due;
}

// How long GetMessageA may wait before a timer that passes the filter is
// due: 0 when one is, NoTimeout when there is none.
DWORD TimeToNextTimer(HWND filter, UINT first, UINT last) {
    if (!InRange(WM_TIMER, first, last)) return NoTimeout;
    const Clock::time_point now = Clock::now();
    DWORD wait = NoTimeout;
    for (const Timer& t : Queue().Timers) {
        if (!WindowMatches(t.Window, filter) || GoneWindow(t.Window)) continue;
        if (t.Due <= now) return 0;
        // Rounded up, so the wait never ends just before the timer is due.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(t.Due - now).count();
        if (static_cast<uint64_t>(ms) < wait) wait = static_cast<DWORD>(ms);
    }
    return wait;
}

// Drops the messages of gone windows, for a queue at its limit: they must
// not take the room of live ones.
void DropGoneMessages() {
    MessageQueue& q = Queue();
    std::erase_if(q.Posted, [](const MSG& m) { return ForGoneWindow(m); });
    std::erase_if(q.Input, [](const InputMessage& m) { return ForGoneWindow(m.Msg); });
}

bool TakeMessage(MSG* out, HWND filter, UINT first, UINT last, bool remove) {
    MessageQueue& q = Queue();
    for (auto it = q.Posted.begin(); it != q.Posted.end();) {
        if (ForGoneWindow(*it)) {
            it = q.Posted.erase(it);
            continue;
        }
        if (!Matches(*it, filter, first, last)) {
            ++it;
            continue;
        }
        *out = *it;
        if (remove) q.Posted.erase(it);
        return true;
    }
    for (auto it = q.Input.begin(); it != q.Input.end();) {
        if (ForGoneWindow(it->Msg)) {
            it = q.Input.erase(it);
            continue;
        }
        if (!Matches(it->Msg, filter, first, last)) {
            ++it;
            continue;
        }
        *out = it->Msg;
        if (remove) {
            if (it->HasModifiers) {
                q.HaveModifiers = true;
                q.Shift = it->Shift;
                q.Control = it->Control;
                q.Alt = it->Alt;
            }
            q.Input.erase(it);
        }
        return true;
    }
    // The quit request passes every filter, as in Windows.
    if (q.QuitPending) {
        *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(static_cast<intptr_t>(q.QuitCode)), 0,
                   MessageTime(), q.Cursor};
        if (remove) q.QuitPending = false;
        return true;
    }
    if (InRange(WM_PAINT, first, last)) {
        for (WindowRecord* w : LiveWindows()) {
            if (!w->Visible || w->Minimized || !w->HasUpdate) continue;
            if (!WindowMatches(w->Handle, filter)) continue;
            // Stays "in the queue" until BeginPaint validates the window.
            *out = MSG{w->Handle, WM_PAINT, 0, 0, MessageTime(), q.Cursor};
            return true;
        }
    }
    if (InRange(WM_TIMER, first, last)) {
        const Clock::time_point now = Clock::now();
        if (Timer* t = DueTimer(filter, now)) {
            *out = MSG{t->Window, WM_TIMER, t->Id, reinterpret_cast<LPARAM>(t->Proc), MessageTime(), q.Cursor};
            if (remove) t->Due = now + std::chrono::milliseconds(t->Elapse);
            return true;
        }
    }
    return false;
}

bool ValidFilter(HWND filter) {
    return filter == nullptr || filter == ThreadMessagesOnly || FindWindowRecord(filter) != nullptr;
}

// The character a key gives on the US layout, or 0 for none.
int CharacterOf(WPARAM key, bool shift, bool control) {
    if (key >= 'A' && key <= 'Z') {
        if (control) return static_cast<int>(key - 'A' + 1);
        return shift ? static_cast<int>(key) : static_cast<int>(key - 'A' + 'a');
    }
    if (control) return 0;
    if (key >= '0' && key <= '9') {
        static const char ShiftedDigits[] = ")!@#$%^&*(";
        return shift ? ShiftedDigits[key - '0'] : static_cast<int>(key);
    }
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9) return static_cast<int>('0' + (key - VK_NUMPAD0));
    struct Pair {
        WPARAM Key;
        char Plain;
        char Shifted;
    };
    static const Pair Keys[] = {
        {VK_SPACE, ' ', ' '},       {VK_RETURN, '\r', '\r'},     {VK_ESCAPE, 0x1B, 0x1B},
        {VK_BACK, 0x08, 0x08},      {VK_TAB, '\t', '\t'},        {VK_ADD, '+', '+'},
        {VK_SUBTRACT, '-', '-'},    {VK_MULTIPLY, '*', '*'},     {VK_DIVIDE, '/', '/'},
        {VK_DECIMAL, '.', '.'},     {VK_OEM_PLUS, '=', '+'},     {VK_OEM_MINUS, '-', '_'},
        {VK_OEM_COMMA, ',', '<'},   {VK_OEM_PERIOD, '.', '>'},   {VK_OEM_2, '/', '?'},
        {VK_OEM_1, ';', ':'},       {0xDE, '\'', '"'},           {0xDB, '[', '{'},
        {0xDD, ']', '}'},           {0xDC, '\\', '|'},           {0xC0, '`', '~'},
    };
    for (const Pair& p : Keys) {
        if (p.Key == key) return shift ? p.Shifted : p.Plain;
    }
    return 0;
}

bool Down(int virtualKey) { return (static_cast<unsigned>(GetAsyncKeyState(virtualKey)) & 0x8000u) != 0; }

}  // namespace

DWORD MessageTime() {
    using namespace std::chrono;
    static const steady_clock::time_point start = steady_clock::now();
    const auto ms = duration_cast<milliseconds>(steady_clock::now() - start).count();
    return static_cast<DWORD>(static_cast<uint64_t>(ms));
}

void QueueInput(const InputMessage& input) {
    MessageQueue& q = Queue();
    InputMessage message = input;
    if (message.Msg.time == 0) message.Msg.time = MessageTime();
    if (message.Msg.message >= WM_MOUSEMOVE && message.Msg.message <= WM_MOUSEWHEEL) {
        q.Cursor = message.Msg.pt;
    }
    // Windows keeps only the newest of a run of mouse moves.
    if (message.Msg.message == WM_MOUSEMOVE && !q.Input.empty() &&
        q.Input.back().Msg.message == WM_MOUSEMOVE && q.Input.back().Msg.hwnd == message.Msg.hwnd) {
        q.Input.back() = message;
        return;
    }
    if (q.Input.size() >= MaxInput) DropGoneMessages();
    if (q.Input.size() >= MaxInput) return;
    q.Input.push_back(message);
}


bool LastInputModifiers(bool* shift, bool* control, bool* alt) {
    const MessageQueue& q = Queue();
    if (!q.HaveModifiers) return false;
    *shift = q.Shift;
    *control = q.Control;
    *alt = q.Alt;
    return true;
}

void ResetQueue() { Queue() = MessageQueue{}; }

}  // namespace pelmorath::user

using namespace pelmorath;

BOOL WINAPI PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMsg) {
    if (msg == nullptr || !user::ValidFilter(window)) return FALSE;
    user::PumpBackends();
    return user::TakeMessage(msg, window, filterMin, filterMax, (removeMsg & PM_REMOVE) != 0) ? TRUE
                                                                                            : FALSE;
}

BOOL WINAPI GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
    if (msg == nullptr || !user::ValidFilter(window)) return -1;
    for (;;) {
        user::PumpBackends();
        if (user::TakeMessage(msg, window, filterMin, filterMax, true)) {
            return msg->message == WM_QUIT ? FALSE : TRUE;
        }
        user::Backend* waiter = user::BackendThatCanWait();
        const DWORD untilTimer = user::TimeToNextTimer(window, filterMin, filterMax);
        if (waiter == nullptr && untilTimer != user::NoTimeout) {
            // No display to wait on: sleep until the timer is due.
            Sleep(untilTimer);
            continue;
        }
        if (waiter == nullptr) {
            // Single thread, no display: waiting would never end.
            std::fprintf(stderr,
                         "GetMessageA: the message queue is empty and no window can receive "
                         "input; nothing can ever arrive\n");
            return -1;
        }
        waiter->Wait(std::min(untilTimer, user::LongestWait()));
    }
}

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window != nullptr && user::FindWindowRecord(window) == nullptr) return FALSE;
    user::MessageQueue& q = user::Queue();
    if (q.Posted.size() >= user::MaxPosted) user::DropGoneMessages();
    if (q.Posted.size() >= user::MaxPosted) return FALSE;
    q.Posted.push_back(MSG{window, message, wParam, lParam, user::MessageTime(), q.Cursor});
    return TRUE;
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
    if (msg == nullptr) return FALSE;
    const UINT m = msg->message;
    if (m == WM_KEYUP || m == WM_SYSKEYUP) return TRUE;
    if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN) return FALSE;
    const bool shift = user::Down(VK_SHIFT);
    const bool control = user::Down(VK_CONTROL);
    const int character = user::CharacterOf(msg->wParam, shift, control);
    if (character != 0) {
        PostMessageA(msg->hwnd, m == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR,
                     static_cast<WPARAM>(static_cast<unsigned char>(character)), msg->lParam);
    }
    return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
    if (msg == nullptr) return 0;
    // A timer with its own procedure calls that instead of the window's.
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        if (msg->hwnd != nullptr && user::FindWindowRecord(msg->hwnd) == nullptr) return 0;
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, user::MessageTime());
        return 0;
    }
    if (msg->hwnd == nullptr) return 0;
    user::WindowRecord* w = user::FindWindowRecord(msg->hwnd);
    if (w == nullptr || w->Class.Proc == nullptr) return 0;
    return w->Class.Proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void WINAPI PostQuitMessage(int exitCode) {
    user::MessageQueue& q = user::Queue();
    q.QuitPending = true;
    q.QuitCode = exitCode;
}

SHORT WINAPI GetAsyncKeyState(int key) {
    // Modifiers are those of the input message being handled, so that a
    // Shift released right after a key still counts for that key.
    bool shift = false, control = false, alt = false;
    if (user::LastInputModifiers(&shift, &control, &alt)) {
        const SHORT down = static_cast<SHORT>(0x8000u);
        switch (key) {
            case VK_SHIFT:
                return shift ? down : SHORT{0};
            case VK_CONTROL:
                return control ? down : SHORT{0};
            case VK_MENU:
                return alt ? down : SHORT{0};
            default:
                break;
        }
    }
    return user::SelectedBackend().KeyState(key);
}

UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC timerProc) {
    if (window != nullptr && user::FindWindowRecord(window) == nullptr) return 0;
    user::MessageQueue& q = user::Queue();
    elapse = std::clamp(elapse, user::TimerMinimum, user::TimerMaximum);
    const user::Clock::time_point due = user::Clock::now() + std::chrono::milliseconds(elapse);
    // A thread timer is found again by its id; a window's by the window and id.
    for (user::Timer& t : q.Timers) {
        if (t.Window == window && t.Id == id && (window != nullptr || id != 0)) {
            t.Elapse = elapse;
            t.Proc = timerProc;
            t.Due = due;
            return window != nullptr ? (id != 0 ? id : 1) : id;
        }
    }
    if (q.Timers.size() >= user::MaxTimers) return 0;
    if (window == nullptr) {
        // A new thread timer gets an id of its own choosing.
        for (bool taken = true; taken;) {
            id = q.NextThreadTimer++;
            if (id == 0) id = q.NextThreadTimer++;
            taken = std::any_of(q.Timers.begin(), q.Timers.end(),
                                [id](const user::Timer& t) { return t.Window == nullptr && t.Id == id; });
        }
    }
    q.Timers.push_back(user::Timer{window, id, elapse, timerProc, due});
    return window != nullptr ? (id != 0 ? id : 1) : id;
}

BOOL WINAPI KillTimer(HWND window, UINT_PTR id) {
    user::MessageQueue& q = user::Queue();
    const auto it = std::find_if(q.Timers.begin(), q.Timers.end(),
                                 [&](const user::Timer& t) { return t.Window == window && t.Id == id; });
    if (it == q.Timers.end()) return FALSE;
    q.Timers.erase(it);
    return TRUE;
}

void QueueInputForTest(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    user::InputMessage input;
    input.Msg = MSG{window, message, wParam, lParam, user::MessageTime(), user::Queue().Cursor};
    user::QueueInput(input);
}
