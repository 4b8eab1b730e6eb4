#include "input/extent_ranges.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "input/number_scan.h"
#include "input/text_file.h"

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
// The most ranges the override gives.
constexpr int MaxRanges = 65;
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
};

// The bytes of one range, read block by block with pread from the one file.
class RangeReader {
public:
    RangeReader(int fd, off_t from) : fd_(fd), base_(from), buffer_(RangeBlock + TextFile::Padding) {}

    // The next line from the current position: *data and *length (the line
    // feed included, if any); false at the end of the text.
    bool NextLine(char** data, std::size_t* length, bool* lineFeed) {
        for (;;) {
            char* const start = buffer_.data() + position_;
            const std::size_t available = end_ - position_;
            if (void* lf = std::memchr(start, '\n', available)) {
                *data = start;
                *length = static_cast<std::size_t>(static_cast<char*>(lf) - start) + 1;
                *lineFeed = true;
                position_ += *length;
                return true;
            }
            if (atEnd_) {
                if (available == 0) return false;
                *data = start;
                *length = available;
                *lineFeed = false;
                position_ = end_;
                return true;
            }
            Fill();
        }
    }

    // The file offset of the next line.
    off_t Offset() const { return base_ + static_cast<off_t>(position_); }
    // True when the text may hold NULs where no line has been handed out yet.
    bool MayHoldNuls() const { return mayHoldNuls_; }

private:
    void Fill() {
        // What is left moves to the front; a buffer full of one line grows.
        if (position_ > 0) {
            std::memmove(buffer_.data(), buffer_.data() + position_, end_ - position_);
            base_ += static_cast<off_t>(position_);
            end_ -= position_;
            position_ = 0;
        }
        if (buffer_.size() - TextFile::Padding - end_ < RangeBlock) buffer_.resize(buffer_.size() + RangeBlock);
        ssize_t got = 0;
        do {
            got = pread(fd_, buffer_.data() + end_, RangeBlock, base_ + static_cast<off_t>(end_));
        } while (got < 0 && errno == EINTR);
        if (got <= 0) {
            atEnd_ = true;
            if (got < 0) end_ = position_;  // as the plain reading, the line a read error cut short is left out
            return;
        }
        std::size_t kept = static_cast<std::size_t>(got);
        if (const void* stop = std::memchr(buffer_.data() + end_, 0x1A, kept)) {
            kept = static_cast<std::size_t>(static_cast<const char*>(stop) - (buffer_.data() + end_));
            atEnd_ = true;
        }
        end_ += kept;
        mayHoldNuls_ = std::memchr(buffer_.data() + position_, '\0', end_ - position_) != nullptr;
    }

    int fd_;
    off_t base_;  // the file offset of buffer_[0]
    std::vector<char> buffer_;
    std::size_t position_ = 0;
    std::size_t end_ = 0;
    bool atEnd_ = false;
    bool mayHoldNuls_ = false;
};

// One line as the plain reading sees it: a carriage return before its line
// feed goes, the text ends at its first NUL, and the last character of the
// text goes. Returns the text's length; the text is NUL-terminated in place.
std::size_t TextOfLine(char* data, std::size_t length, bool lineFeed, bool mayHoldNuls) {
    if (lineFeed && length >= 2 && data[length - 2] == '\r') --length;  // the CR stands for the line feed
    std::size_t text = length;
    if (mayHoldNuls) {
        if (const void* nul = std::memchr(data, 0, length)) text = static_cast<std::size_t>(static_cast<const char*>(nul) - data);
    }
    if (text == 0) return 0;  // data[0] is the NUL
    data[text - 1] = '\0';
    return text - 1;
}

// The lines that begin in [from, to) (to < 0: to the end), in order.
void ReadRange(int fd, off_t from, off_t to, RangeResult& result) {
    // The line that runs into the range from before belongs to the range
    // before: reading starts after the line feed that ends it.
    RangeReader reader(fd, from > 0 ? from - 1 : 0);
    char* data = nullptr;
    std::size_t length = 0;
    bool lineFeed = false;
    if (from > 0) {
        if (!reader.NextLine(&data, &length, &lineFeed) || !lineFeed) {
            result.FileEnds = true;
            return;
        }
    }
    for (;;) {
        if (to >= 0 && reader.Offset() >= to) return;  // the rest is the next range's
        if (!reader.NextLine(&data, &length, &lineFeed)) {
            result.FileEnds = true;
            return;
        }
        const std::size_t text = TextOfLine(data, length, lineFeed, reader.MayHoldNuls());
        ++result.Lines;
        if (std::strncmp(data, "layer", 5) == 0 || std::strncmp(data, "set", 3) == 0) continue;
        if (std::strncmp(data, "wire", 4) != 0) {
            result.BadLine = result.Lines - 1;
            return;
        }
        const char* cursor = SkipBlanks(data + 4);
        ReadListExtent(cursor, static_cast<std::size_t>(data + text - cursor), &result.MinX, &result.MinY);
    }
}

#endif  // !_WIN32

}  // namespace

int ExtentRanges(unsigned long long fileBytes) {
    if (const char* text = std::getenv("PELMORATH_PARSE_WORKERS")) {
        char* end = nullptr;
        const long n = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && n >= 0 && n < MaxRanges) return static_cast<int>(n) + 1;
    }
    if (fileBytes < RangeFileBytes) return 1;
    static const unsigned cores = std::thread::hardware_concurrency();  // asked once: it reads a file
    if (cores <= 1) return 1;
    return cores < static_cast<unsigned>(DefaultMaxRanges) ? static_cast<int>(cores) : DefaultMaxRanges;
}

ReadOutcome ReadBoardExtentInRanges(const char* path, double* minX, double* minY, bool sayMessages, int ranges) {
#if defined(_WIN32)
    (void)ranges;
    return ReadBoardExtent(path, minX, minY, sayMessages);
#else
    // Opened as the plain reading opens it: only a regular file, without
    // waiting on it. Anything else goes the plain way, which says why.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info;
    const bool regular = fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (regular && ranges <= 0) ranges = ExtentRanges(static_cast<unsigned long long>(info.st_size));
    if (!regular || ranges <= 1 || static_cast<unsigned long long>(info.st_size) < 2 * MinRangeBytes) {
        if (fd >= 0) close(fd);
        return ReadBoardExtentPlain(path, minX, minY, sayMessages);
    }
    const unsigned long long size = static_cast<unsigned long long>(info.st_size);
    if (static_cast<unsigned long long>(ranges) > size / MinRangeBytes) ranges = static_cast<int>(size / MinRangeBytes);

    std::vector<RangeResult> results(static_cast<std::size_t>(ranges));
    const auto run = [&](int r) {
        const off_t from = static_cast<off_t>(size * static_cast<unsigned long long>(r) / static_cast<unsigned long long>(ranges));
        const off_t to = r + 1 == ranges ? off_t{-1}
                                         : static_cast<off_t>(size * static_cast<unsigned long long>(r + 1) /
                                                              static_cast<unsigned long long>(ranges));
        RangeResult& result = results[static_cast<std::size_t>(r)];
        result.MinX = *minX;
        result.MinY = *minY;
        ReadRange(fd, from, to, result);
    };
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(ranges - 1));
    int started = 1;  // range 0 is the calling thread's
    for (; started < ranges; ++started) {
        try {
            threads.emplace_back(run, started);
        } catch (const std::system_error&) {
            break;  // as many as the system gives; the calling thread reads the rest
        }
    }
    run(0);
    for (int r = started; r < ranges; ++r) run(r);
    for (std::thread& t : threads) t.join();
    close(fd);

    // In the order of the text: the first range that stops or ends the
    // reading is the last that counts.
    ReadOutcome outcome;
    long linesBefore = 0;
    for (const RangeResult& result : results) {
        if (result.MinX < *minX) *minX = result.MinX;
        if (result.MinY < *minY) *minY = result.MinY;
        if (result.BadLine >= 0) {
            outcome = {ReadEnd::BadLine, linesBefore + result.BadLine + 1};
            if (sayMessages) SayUnknownScriptCommand();
            break;
        }
        if (result.FileEnds) break;
        linesBefore += result.Lines;
    }
    return outcome;
#endif
}
