// Lines drawn in bands: LineTo hands each line to a queue, and threads of
// their own draw the queued lines into horizontal bands of the framebuffer,
// each band in the order the lines were issued.
//
// Provides: the same pixels as drawing every line at once (a pixel lies in
// one band, and its band draws the lines in their order, clipped by the
// band's rows, which never changes which pixels inside it are lit); memory
// bounded by a small ring of chunks of lines; every queued line drawn before
// anything else draws, reads or resizes a framebuffer (FlushLines); lines
// drawn at once on the calling thread when the setting says 0 bands or the
// machine has one core, while nothing is queued and the lines are short
// (queuing starts at a long line and ends at a chunk of short ones), and
// for the few lines left when nothing else is in flight (the holes of a
// drill file alternate a line and an ellipse).
// Leaves out: queuing anything but lines, and more bands than MaxBands.
// The threads are started at the first full chunk and then wait, asleep,
// for the next; they are never stopped (a process ends with them asleep).
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/gdi_private.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pelmorath::gdi {

alignas(64) LineQueue Lines;

namespace {

// Lines are handed on a chunk at a time, and the threads, asleep, are woken
// only once half the ring waits for them (or the lines are needed): waking a
// thread costs about as much as drawing a few thousand short lines, so it
// is done once per many of them. The ring stays a few hundred kilobytes.
constexpr int ChunkLines = 1024;
constexpr int RingChunks = 8;
constexpr uint32_t WakeChunks = RingChunks / 2;
// A chunk whose lines light fewer pixels than this on average is drawn by
// the calling thread.
constexpr int64_t HeavyLinePixels = 16;
// The bands of a machine of many cores: the calling thread feeds them
// and the reader's own threads convert numbers beside them.
constexpr int DefaultBands = 2;

struct LineChunk {
    Framebuffer* Target = nullptr;
    ClipRect Clip;
    int Bands = 0;  // threads of an index at or past it leave the chunk alone
    int Count = 0;
    QueuedLine Lines[ChunkLines];
};

struct alignas(64) BandThread {
    std::atomic<uint32_t> Done{0};  // chunks this thread has finished
};

// All of it is plain static storage: the threads may outlive the
// destructors that run at exit, so nothing here has one that matters.
struct BandPool {
    LineChunk Ring[RingChunks];
    BandThread Threads[MaxBands];
    std::atomic<int> Started{0};
    alignas(64) std::atomic<uint32_t> Published{0};  // chunks handed on
    std::atomic<int> Sleepers{0};                    // threads asleep on Published
    std::atomic<bool> CallerAsleep{false};           // the calling thread asleep on a Done
    bool ForkHandler = false;
};
BandPool Pool;

void Relax() {
#if defined(__SSE2__)
    _mm_pause();
#endif
}

// Brief looks before sleeping: a chunk takes the calling thread tens of
// microseconds to fill, far longer than a band takes to draw it.
constexpr int SpinLooks = 64;

// The rows of band index of count over the clip.
ClipRect BandOf(const ClipRect& clip, int index, int count) {
    const int64_t rows = int64_t(clip.Bottom) - clip.Top;
    ClipRect band = clip;
    band.Top = static_cast<int>(clip.Top + rows * index / count);
    band.Bottom = static_cast<int>(clip.Top + rows * (index + 1) / count);
    return band;
}

void Serve(int index) {
    BandThread& self = Pool.Threads[index];
    uint32_t done = self.Done.load(std::memory_order_relaxed);
    for (;;) {
        int look = 0;
        while (Pool.Published.load(std::memory_order_acquire) == done) {
            if (++look < SpinLooks) {
                Relax();
                continue;
            }
            Pool.Sleepers.fetch_add(1, std::memory_order_seq_cst);
            if (Pool.Published.load(std::memory_order_seq_cst) == done) Pool.Published.wait(done, std::memory_order_acquire);
            Pool.Sleepers.fetch_sub(1, std::memory_order_relaxed);
        }
        const LineChunk& chunk = Pool.Ring[done % RingChunks];
        if (index < chunk.Bands) {
            const ClipRect band = BandOf(chunk.Clip, index, chunk.Bands);
            if (!band.Empty()) RasterLines(*chunk.Target, band, chunk.Lines, size_t(chunk.Count));
        }
        ++done;
        self.Done.store(done, std::memory_order_seq_cst);
        if (Pool.CallerAsleep.load(std::memory_order_seq_cst)) self.Done.notify_all();
    }
}

// A child of fork has the calling thread alone: it starts its own.
void ForgetThreadsInChild() {
    Pool.Started.store(0, std::memory_order_relaxed);
    Pool.Published.store(0, std::memory_order_relaxed);
    Pool.Sleepers.store(0, std::memory_order_relaxed);
    Pool.CallerAsleep.store(false, std::memory_order_relaxed);
    for (BandThread& t : Pool.Threads) t.Done.store(0, std::memory_order_relaxed);
    Lines.Target = nullptr;
    Lines.Next = Lines.End = nullptr;
}

// Up to wanted threads running (each new one starts with every chunk so far
// counted as done); returns how many run.
int EnsureThreads(int wanted) {
    int started = Pool.Started.load(std::memory_order_relaxed);
    if (started >= wanted) return started;
    if (!Pool.ForkHandler) {
        pthread_atfork(nullptr, nullptr, ForgetThreadsInChild);
        Pool.ForkHandler = true;
    }
    const uint32_t published = Pool.Published.load(std::memory_order_relaxed);
    while (started < wanted) {
        Pool.Threads[started].Done.store(published, std::memory_order_relaxed);
        try {
            std::thread(Serve, started).detach();
        } catch (const std::system_error&) {
            break;  // as many as the system gives
        }
        ++started;
        Pool.Started.store(started, std::memory_order_release);
    }
    return started;
}

void WakeThreads() {
    if (Pool.Sleepers.load(std::memory_order_seq_cst) > 0) Pool.Published.notify_all();
}

// The fewest chunks any running thread has finished.
uint32_t LeastDone(uint32_t published) {
    uint32_t least = published;
    const int started = Pool.Started.load(std::memory_order_relaxed);
    for (int i = 0; i < started; ++i) {
        const uint32_t done = Pool.Threads[i].Done.load(std::memory_order_relaxed);
        if (int32_t(done - least) < 0) least = done;
    }
    return least;
}

// True once every running thread has finished chunk `chunks` - 1.
bool AllDone(uint32_t chunks) {
    const int started = Pool.Started.load(std::memory_order_relaxed);
    for (int i = 0; i < started; ++i) {
        if (int32_t(Pool.Threads[i].Done.load(std::memory_order_acquire) - chunks) < 0) return false;
    }
    return true;
}

void WaitAllDone(uint32_t chunks) {
    if (AllDone(chunks)) return;
    WakeThreads();
    const int started = Pool.Started.load(std::memory_order_relaxed);
    for (int i = 0; i < started; ++i) {
        std::atomic<uint32_t>& done = Pool.Threads[i].Done;
        int look = 0;
        for (;;) {
            const uint32_t now = done.load(std::memory_order_acquire);
            if (int32_t(now - chunks) >= 0) break;
            if (++look < SpinLooks) {
                Relax();
                continue;
            }
            Pool.CallerAsleep.store(true, std::memory_order_seq_cst);
            if (done.load(std::memory_order_seq_cst) == now) done.wait(now, std::memory_order_acquire);
            Pool.CallerAsleep.store(false, std::memory_order_relaxed);
        }
    }
}

LineChunk& OpenChunk() { return Pool.Ring[Pool.Published.load(std::memory_order_relaxed) % RingChunks]; }

// The pixels a chunk's lines light, about: the longer side of each, up to
// what a clip can show.
int64_t WorkOf(const LineChunk& chunk) {
    const int64_t most = int64_t(chunk.Clip.Right) - chunk.Clip.Left + chunk.Clip.Bottom - chunk.Clip.Top;
    int64_t work = 0;
    for (int i = 0; i < chunk.Count; ++i) {
        const QueuedLine& line = chunk.Lines[i];
        const int64_t dx = int64_t(line.X1) - line.X0;
        const int64_t dy = int64_t(line.Y1) - line.Y0;
        const int64_t side = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
        work += side < most ? side : most;
    }
    return work;
}

// Hands the open chunk to the threads. A chunk of short lines is drawn here
// instead, after what is in flight, and the lines after it are drawn at once
// again until a long one comes: handing a line to another core costs about
// as much as drawing a few dozen of its pixels.
void Publish() {
    LineChunk& chunk = OpenChunk();
    chunk.Target = Lines.Target;
    chunk.Clip = Lines.Clip;
    chunk.Count = static_cast<int>(Lines.Next - chunk.Lines);
    const int running = EnsureThreads(Lines.Bands);
    chunk.Bands = running < Lines.Bands ? running : Lines.Bands;
    if (chunk.Bands == 0 || WorkOf(chunk) < int64_t{ChunkLines} * HeavyLinePixels) {
        WaitAllDone(Pool.Published.load(std::memory_order_relaxed));
        RasterLines(*chunk.Target, chunk.Clip, chunk.Lines, size_t(chunk.Count));
        Lines.Target = nullptr;
        Lines.Next = Lines.End = nullptr;
        return;
    }
    const uint32_t published = Pool.Published.load(std::memory_order_relaxed) + 1;
    Pool.Published.store(published, std::memory_order_seq_cst);
    if (published - LeastDone(published) >= WakeChunks) WakeThreads();
    // The next chunk's slot is free once the chunk a round before it is
    // done. When it is not, half the ring is let go first, so that the two
    // sides do not wake each other chunk by chunk.
    if (!AllDone(published - RingChunks + 1)) WaitAllDone(published - WakeChunks);
    LineChunk& next = OpenChunk();
    Lines.Next = next.Lines;
    Lines.End = next.Lines + ChunkLines;
}

void Open(Framebuffer& target, const ClipRect& clip) {
    PrepareRaster(target);
    Lines.Target = &target;
    Lines.Clip = clip;
    LineChunk& chunk = OpenChunk();
    Lines.Next = chunk.Lines;
    Lines.End = chunk.Lines + ChunkLines;
}

}  // namespace

void QueueLineSlow(Framebuffer& target, const ClipRect& clip, const QueuedLine& line) {
    if (Lines.Target == &target && SameClip(Lines.Clip, clip)) {
        Publish();  // the open chunk is full
    } else {
        FlushLines();
    }
    if (Lines.Target == nullptr) {
        if (LightLine(line)) {
            RasterLine(target, clip, line.X0, line.Y0, line.X1, line.Y1, line.Pixel);
            return;
        }
        Open(target, clip);
    }
    *Lines.Next++ = line;
}

void FlushLines() {
    if (Lines.Target == nullptr) return;
    LineChunk& chunk = OpenChunk();
    const uint32_t published = Pool.Published.load(std::memory_order_relaxed);
    if (AllDone(published)) {
        // Nothing in flight: the few lines left are drawn here.
        RasterLines(*Lines.Target, Lines.Clip, chunk.Lines, size_t(Lines.Next - chunk.Lines));
    } else {
        if (Lines.Next != chunk.Lines) Publish();
        WaitAllDone(Pool.Published.load(std::memory_order_relaxed));
    }
    Lines.Target = nullptr;
    Lines.Next = Lines.End = nullptr;
}

void ReadBandSetting() {
    FlushLines();
    if (const char* text = std::getenv("PELMORATH_RASTER_BANDS")) {
        char* end = nullptr;
        const long n = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && n >= 0 && n <= MaxBands) {
            Lines.Bands = static_cast<int>(n);
            return;
        }
    }
    // The reader's worker count 0 stands for a machine of one core.
    if (const char* text = std::getenv("PELMORATH_PARSE_WORKERS")) {
        if (text[0] == '0' && text[1] == '\0') {
            Lines.Bands = 0;
            return;
        }
    }
    static const unsigned cores = std::thread::hardware_concurrency();  // asked once: it reads a file
    Lines.Bands = cores <= 1 ? 0 : (cores - 1 < unsigned(DefaultBands) ? int(cores - 1) : DefaultBands);
}

}  // namespace pelmorath::gdi
