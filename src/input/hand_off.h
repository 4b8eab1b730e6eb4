// What the readers' threads hand blocks over with: included only by
// src/input.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// A flag one thread raises and another waits for: first by looking for a
// while (a block takes tens of microseconds, and putting a thread to sleep
// and waking it costs about as much), then asleep.
class Signal {
public:
    bool Raised() const { return raised_.load(std::memory_order_acquire); }
    void Raise() {
        raised_.store(true, std::memory_order_release);
        { std::lock_guard<std::mutex> hold(lock_); }  // a waiter is either asleep or sees it
        woken_.notify_all();
    }
    void Lower() { raised_.store(false, std::memory_order_relaxed); }
    void Wait() {
        for (int i = 0; i < SpinLooks; ++i) {
            if (Raised()) return;
            Relax();
        }
        std::unique_lock<std::mutex> hold(lock_);
        woken_.wait(hold, [this] { return Raised(); });
    }

private:
    static constexpr int SpinLooks = 4000;
    static void Relax() {
#if defined(__SSE2__)
        _mm_pause();
#endif
    }
    std::atomic<bool> raised_{false};
    std::mutex lock_;
    std::condition_variable woken_;
};
