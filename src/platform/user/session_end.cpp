// Ending on termination signals: CloseWindowsOnTerminationSignals.
//
// SIGTERM, SIGINT and SIGHUP only set a flag (the one thing a handler may do
// safely); the next time messages are gathered every live window is asked
// to close, as its close button asks, so the program ends the way it ends
// when closed. Waits for input are cut short so that a flag set while
// nothing else happens is still seen within a quarter of a second. A signal
// that was ignored when the program started stays ignored (as under nohup).
#include <signal.h>

#include <atomic>

#include "platform/pelmorath_platform.h"
#include "platform/user/window_manager.h"

namespace pelmorath::user {
namespace {

std::atomic<int> PendingSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only touch lock-free atomics");

bool Watching = false;

// The longest wait while signals are watched.
constexpr DWORD SignalLatency = 250;

extern "C" void OnTerminationSignal(int number) { PendingSignal.store(number, std::memory_order_relaxed); }

}  // namespace

void TakeTerminationRequest() {
    if (PendingSignal.exchange(0, std::memory_order_relaxed) == 0) return;
    const std::vector<WindowRecord*> windows = LiveWindows();
    if (windows.empty()) {
        PostQuitMessage(0);
        return;
    }
    for (WindowRecord* w : windows) {
        InputMessage input;
        input.Msg.hwnd = w->Handle;
        input.Msg.message = WM_CLOSE;
        QueueInput(input);
    }
}

DWORD LongestWait() { return Watching ? SignalLatency : NoTimeout; }

}  // namespace pelmorath::user

bool CloseWindowsOnTerminationSignals() {
    struct sigaction action {};
    action.sa_handler = pelmorath::user::OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    // Restarted calls: a signal must not cut short a read or the settings' save.
    action.sa_flags = SA_RESTART;
    bool all = true;
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction before {};
        if (sigaction(number, nullptr, &before) != 0) {
            all = false;
            continue;
        }
        if (before.sa_handler == SIG_IGN) continue;
        if (sigaction(number, &action, nullptr) != 0) all = false;
    }
    pelmorath::user::Watching = true;
    return all;
}
