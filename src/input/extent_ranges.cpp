#include "input/extent_ranges.h"

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "input/number_scan.h"
#include "input/reading_threads.h"
#include "input/text_file.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

// Below this size a script is read the plain way: threads would cost more
// than they save.
constexpr unsigned long long RangeFileBytes = 512 * 1024;
// The fewest bytes a range is given.
constexpr unsigned long long MinRangeBytes = 64 * 1024;
// Default range count: the machine's cores, at most this many (the reading
// of the file is what bounds the pass, and it does not grow with them).
constexpr int DefaultMaxRanges = 4;
// The file is cut into pieces of about this size (at least one per thread,
// at most MaxPieces).
constexpr unsigned long long PieceBytes = 512 * 1024;
constexpr unsigned long long MaxPieces = 256;
// Each range reads this many bytes at a time; a longer line grows its buffer.
constexpr std::size_t RangeBlock = 64 * 1024;

#if !defined(_WIN32)

// What one range found: the lines that begin in it, as read in order.
struct RangeResult {
    double MinX = 0.0;
    double MinY = 0.0;
    long Lines = 0;       // lines read
    long BadLine = -1;    // among them (from 0), the one that stops the reading
    bool FileEnds = false;  // the text ended before the range did (the end, a 0x1A, a read error)
    bool TookShared = false;  // a smallest value found by another range was taken
};

// The first line feed, NUL or 0x1A in [p, end), or end; reads up to 15
// bytes past end (the buffer's padding).
const char* FindStop(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i endOfFile = _mm_set1_epi8(0x1A);
    const __m128i zero = _mm_setzero_si128();
    for (; p < end; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hits =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lineFeed), _mm_cmpeq_epi8(v, zero)), _mm_cmpeq_epi8(v, endOfFile));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        if (mask != 0) {
            const char* const hit = p + std::countr_zero(mask);
            return hit < end ? hit : end;
        }
    }
    return end;
#else
    while (p < end && *p != '\n' && *p != '\0' && *p != 0x1A) ++p;
    return p;
#endif
}

constexpr std::size_t NoNul = static_cast<std::size_t>(-1);

// The bytes of one range, read block by block with pread from the one file,
// into a buffer the thread keeps from range to range.
class RangeReader {
public:
    RangeReader(int fd, off_t from, std::vector<char>& buffer) : fd_(fd), base_(from), buffer_(buffer) {
        if (buffer_.size() < RangeBlock + TextFile::Padding) buffer_.resize(RangeBlock + TextFile::Padding);
    }

    // The next line from the current position: *data and *length (the line
    // feed included, if any), and where its first NUL is (NoNul: none);
    // false at the end of the text (the end of the file, a 0x1A, a read error).
    bool NextLine(char** data, std::size_t* length, bool* lineFeed, std::size_t* nul) {
        for (;;) {
            char* const start = buffer_.data() + position_;
            const char* const stopEnd = buffer_.data() + end_;
            for (const char* p = start + scanned_; (p = FindStop(p, stopEnd)) != stopEnd; ++p) {
                if (*p == '\n') {
                    *data = start;
                    *length = static_cast<std::size_t>(p - start) + 1;
                    *lineFeed = true;
                    *nul = nul_;
                    position_ += *length;
                    scanned_ = 0;
                    nul_ = NoNul;
                    return true;
                }
                if (*p == '\0') {
                    if (nul_ == NoNul) nul_ = static_cast<std::size_t>(p - start);
                    continue;
                }
                end_ = static_cast<std::size_t>(p - buffer_.data());  // a 0x1A: the text ends here
                atEnd_ = true;
                break;
            }
            scanned_ = end_ - position_;
            if (atEnd_) {
                if (end_ == position_) return false;
                *data = start;
                *length = end_ - position_;
                *lineFeed = false;
                *nul = nul_;
                position_ = end_;
                scanned_ = 0;
                nul_ = NoNul;
                return true;
            }
            Fill();
        }
    }

    // The file offset of the next line.
    off_t Offset() const { return base_ + static_cast<off_t>(position_); }

private:
    void Fill() {
        // What is left moves to the front; a buffer full of one line grows.
        if (position_ > 0) {
            std::memmove(buffer_.data(), buffer_.data() + position_, end_ - position_);
            base_ += static_cast<off_t>(position_);
            end_ -= position_;
            position_ = 0;
        }
        if (buffer_.size() - TextFile::Padding - end_ < RangeBlock) buffer_.resize(end_ + RangeBlock + TextFile::Padding);
        ssize_t got = 0;
        do {
            got = pread(fd_, buffer_.data() + end_, RangeBlock, base_ + static_cast<off_t>(end_));
        } while (got < 0 && errno == EINTR);
        if (got <= 0) {
            atEnd_ = true;
            if (got < 0) end_ = position_;  // as the plain reading, the line a read error cut short is left out
            return;
        }
        end_ += static_cast<std::size_t>(got);
    }

    int fd_;
    off_t base_;  // the file offset of buffer_[0]
    std::vector<char>& buffer_;
    std::size_t position_ = 0;
    std::size_t end_ = 0;
    std::size_t scanned_ = 0;  // of the line at position_, the characters looked at
    std::size_t nul_ = NoNul;  // of the line at position_, its first NUL
    bool atEnd_ = false;
};

// One line as the plain reading sees it: a carriage return before its line
// feed goes, the text ends at its first NUL, and the last character of the
// text goes. Returns the text's length; the text is NUL-terminated in place.
std::size_t TextOfLine(char* data, std::size_t length, bool lineFeed, std::size_t nul) {
    if (lineFeed && length >= 2 && data[length - 2] == '\r') --length;  // the CR stands for the line feed
    const std::size_t text = nul != NoNul ? nul : length;
    if (text == 0) return 0;  // data[0] is the NUL
    data[text - 1] = '\0';
    return text - 1;
}

// The smallest values any range has found so far, shared: a range that
// starts with a larger one takes it, so that it converts no number that
// cannot be the smallest (the pass converts only the numbers that may lower
// the value it holds). Taking a value of another range is exact when that
// range's points count: it is a point's value, so the smallest of all is no
// larger, and of equal values only the zeros differ in their bits, which are
// therefore never shared. When the reading stops in a range before the last,
// a range before the stop that took a value may have taken one from after
// it: the pass is then done again the plain way.
struct SharedExtent {
    std::atomic<double> MinX;
    std::atomic<double> MinY;
};

bool TakeShared(const std::atomic<double>& shared, double& min) {
    const double value = shared.load(std::memory_order_relaxed);
    if (!(value < min) || value == 0.0) return false;
    min = value;
    return true;
}

void Share(std::atomic<double>& shared, double min) {
    double value = shared.load(std::memory_order_relaxed);
    while (min < value && !shared.compare_exchange_weak(value, min, std::memory_order_relaxed)) {
    }
}

// The lines that begin in [from, to) (to < 0: to the end), in order.
void ReadRange(int fd, off_t from, off_t to, std::vector<char>& buffer, SharedExtent& shared, RangeResult& result) {
    // The line that runs into the range from before belongs to the range
    // before: reading starts after the line feed that ends it.
    RangeReader reader(fd, from > 0 ? from - 1 : 0, buffer);
    char* data = nullptr;
    std::size_t length = 0;
    bool lineFeed = false;
    std::size_t nul = NoNul;
    if (from > 0) {
        if (!reader.NextLine(&data, &length, &lineFeed, &nul) || !lineFeed) {
            result.FileEnds = true;
            return;
        }
    }
    for (;;) {
        if (to >= 0 && reader.Offset() >= to) return;  // the rest is the next range's
        if (!reader.NextLine(&data, &length, &lineFeed, &nul)) {
            result.FileEnds = true;
            return;
        }
        const std::size_t text = TextOfLine(data, length, lineFeed, nul);
        ++result.Lines;
        if (std::strncmp(data, "layer", 5) == 0 || std::strncmp(data, "set", 3) == 0) continue;
        if (std::strncmp(data, "wire", 4) != 0) {
            result.BadLine = result.Lines - 1;
            return;
        }
        const char* cursor = SkipBlanks(data + 4);
        if (TakeShared(shared.MinX, result.MinX)) result.TookShared = true;
        if (TakeShared(shared.MinY, result.MinY)) result.TookShared = true;
        const double beforeX = result.MinX;
        const double beforeY = result.MinY;
        ReadListExtent(cursor, static_cast<std::size_t>(data + text - cursor), &result.MinX, &result.MinY);
        if (result.MinX < beforeX) Share(shared.MinX, result.MinX);
        if (result.MinY < beforeY) Share(shared.MinY, result.MinY);
    }
}

#endif  // !_WIN32

}  // namespace

int ExtentRanges(unsigned long long fileBytes) {
    if (const int set = WorkerOverride(); set >= 0) return set + 1;
    if (fileBytes < RangeFileBytes) return 1;
    const unsigned cores = MachineCores();
    if (cores <= 1) return 1;
    return cores < static_cast<unsigned>(DefaultMaxRanges) ? static_cast<int>(cores) : DefaultMaxRanges;
}

ReadOutcome ReadBoardExtentInRanges(const char* path, double* minX, double* minY, bool sayMessages, int ranges) {
#if defined(_WIN32)
    (void)ranges;
    return ReadBoardExtentPlain(path, minX, minY, sayMessages);
#else
    // Looked at before it is opened, as the plain reading does: only a
    // regular file large enough for ranges is opened here (and checked to be
    // the regular file looked at). Anything else goes the plain way, which
    // says why.
    struct stat look;
    const bool regular = stat(path, &look) == 0 && S_ISREG(look.st_mode);
    if (regular && ranges <= 0) ranges = ExtentRanges(static_cast<unsigned long long>(look.st_size));
    const auto plain = [&] { return ReadBoardExtentPlain(path, minX, minY, sayMessages); };
    if (!regular || ranges <= 1 || static_cast<unsigned long long>(look.st_size) < 2 * MinRangeBytes) return plain();
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return plain();
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<unsigned long long>(info.st_size) < 2 * MinRangeBytes) {
        close(fd);
        return plain();
    }
    const unsigned long long size = static_cast<unsigned long long>(info.st_size);
    if (static_cast<unsigned long long>(ranges) > size / MinRangeBytes) ranges = static_cast<int>(size / MinRangeBytes);

    // More pieces than threads, taken in order by whichever thread is free:
    // a thread that starts late (a busy machine) leaves its share to the
    // others instead of holding up the pass.
    const unsigned long long split = size / PieceBytes;
    const int pieces = static_cast<int>(split > MaxPieces ? MaxPieces : (split < static_cast<unsigned long long>(ranges)
                                                                            ? static_cast<unsigned long long>(ranges)
                                                                            : split));
    std::vector<RangeResult> results(static_cast<std::size_t>(pieces));
    std::atomic<int> next{0};
    std::atomic<int> stop{pieces};  // no piece after one that ends the reading needs reading
    SharedExtent shared{*minX, *minY};
    const auto serve = [&] {
        std::vector<char> buffer;
        for (;;) {
            const int r = next.fetch_add(1, std::memory_order_relaxed);
            if (r >= pieces || r > stop.load(std::memory_order_relaxed)) return;
            const unsigned long long count = static_cast<unsigned long long>(pieces);
            const off_t from = static_cast<off_t>(size * static_cast<unsigned long long>(r) / count);
            const off_t to = r + 1 == pieces ? off_t{-1}
                                             : static_cast<off_t>(size * static_cast<unsigned long long>(r + 1) / count);
            RangeResult& result = results[static_cast<std::size_t>(r)];
            result.MinX = *minX;
            result.MinY = *minY;
            ReadRange(fd, from, to, buffer, shared, result);
            if (result.BadLine >= 0 || result.FileEnds) {
                int seen = stop.load(std::memory_order_relaxed);
                while (r < seen && !stop.compare_exchange_weak(seen, r, std::memory_order_relaxed)) {
                }
            }
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(ranges - 1));
    for (int i = 1; i < ranges; ++i) {
        try {
            threads.emplace_back(serve);
        } catch (const std::system_error&) {
            break;  // as many as the system gives
        }
    }
    serve();
    for (std::thread& t : threads) t.join();
    close(fd);

    // In the order of the text: the first range that stops or ends the
    // reading is the last that counts.
    const double startX = *minX;
    const double startY = *minY;
    ReadOutcome outcome;
    long linesBefore = 0;
    bool tookShared = false;
    int last = 0;
    for (; last < pieces; ++last) {
        const RangeResult& result = results[static_cast<std::size_t>(last)];
        tookShared = tookShared || result.TookShared;
        if (result.MinX < *minX) *minX = result.MinX;
        if (result.MinY < *minY) *minY = result.MinY;
        if (result.BadLine >= 0) {
            outcome = {ReadEnd::BadLine, linesBefore + result.BadLine + 1};
            break;
        }
        if (result.FileEnds) break;
        linesBefore += result.Lines;
    }
    if (last + 1 < pieces && tookShared) {
        *minX = startX;
        *minY = startY;
        return ReadBoardExtentPlain(path, minX, minY, sayMessages);
    }
    if (outcome.End == ReadEnd::BadLine && sayMessages) SayUnknownScriptCommand();
    return outcome;
#endif
}
