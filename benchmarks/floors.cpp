#include "floors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fast_float/fast_float.h>

namespace {

// The same constant the board script reader divides by; the peer keeps its
// own copy so that it shares no code with ours.
constexpr double PeerDivisor = 1.04;
constexpr double PeerThouPerMillimetre = 39.37007874015748;

int PeerToInt(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(v);
}

// The whole thou of a move's length: the integer square root of dx² + dy².
int PeerLength(int dx, int dy) {
    const uint64_t ax = static_cast<uint64_t>(dx < 0 ? -static_cast<int64_t>(dx) : dx);
    const uint64_t ay = static_cast<uint64_t>(dy < 0 ? -static_cast<int64_t>(dy) : dy);
    const uint64_t n = ax * ax + ay * ay;
    uint64_t lo = 0;
    uint64_t hi = uint64_t{1} << 32;
    while (hi - lo > 1) {  // lo*lo <= n < hi*hi
        const uint64_t mid = lo + (hi - lo) / 2;
        if (mid * mid <= n) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return lo > 2147483647u ? 2147483647 : static_cast<int>(lo);
}

int PeerAdd(int total, int length) {
    const int64_t sum = int64_t{total} + length;
    return sum > 2147483647 ? 2147483647 : static_cast<int>(sum);
}

class Fd {
public:
    explicit Fd(const char* path) : fd_(open(path, O_RDONLY | O_CLOEXEC)) {}
    ~Fd() {
        if (fd_ >= 0) close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    bool Ok() const { return fd_ >= 0; }
    // read() that retries on EINTR; 0 at end of file or error.
    size_t Read(char* buffer, size_t size) {
        for (;;) {
            const ssize_t n = read(fd_, buffer, size);
            if (n >= 0) return static_cast<size_t>(n);
            if (errno != EINTR) return 0;
        }
    }

private:
    int fd_;
};

bool StartsNumber(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; }

template <typename Convert>
void ConvertAll(const char* p, const char* end, NumberPass& pass, Convert convert) {
    while (p < end) {
        if (!StartsNumber(*p)) {
            ++p;
            continue;
        }
        double value = 0.0;
        const char* next = convert(p, end, value);
        if (next == p) {
            ++p;
            continue;
        }
        pass.Sum += value;
        ++pass.Numbers;
        p = next;
    }
}

// Streams the file, handing whole lines to ConvertAll so that no number is
// cut at a buffer boundary (a line longer than the buffer is cut, as a
// streaming reader with this buffer would cut it).
template <typename Convert>
NumberPass StreamNumbers(const char* path, Convert convert) {
    NumberPass pass;
    Fd fd(path);
    if (!fd.Ok()) {
        pass.Numbers = -1;
        return pass;
    }
    std::vector<char> buffer(FloorBufferSize);
    size_t have = 0;
    for (;;) {
        const size_t n = fd.Read(buffer.data() + have, buffer.size() - have);
        if (n == 0) {
            ConvertAll(buffer.data(), buffer.data() + have, pass, convert);
            return pass;
        }
        have += n;
        const char* last = static_cast<const char*>(memrchr(buffer.data(), '\n', have));
        const size_t whole = (last != nullptr) ? static_cast<size_t>(last - buffer.data()) + 1 : have;
        ConvertAll(buffer.data(), buffer.data() + whole, pass, convert);
        std::memmove(buffer.data(), buffer.data() + whole, have - whole);
        have -= whole;
    }
}

}  // namespace

long LimitLineFeeds(const char* path) {
    Fd fd(path);
    if (!fd.Ok()) return -1;
    std::vector<char> buffer(FloorBufferSize);
    long lines = 0;
    for (;;) {
        const size_t n = fd.Read(buffer.data(), buffer.size());
        if (n == 0) return lines;
        const char* p = buffer.data();
        const char* end = p + n;
        while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) != nullptr) {
            ++lines;
            ++p;
        }
    }
}

long PeerExtent(const char* path, double* minX, double* minY) {
    FILE* file = std::fopen(path, "r");
    if (file == nullptr) {
        std::fprintf(stderr, "cannot open '%s'\n", path);
        return 0;
    }
    static char line[65536];
    long points = 0;
    while (std::fgets(line, sizeof line, file) != nullptr) {
        const size_t length = std::strlen(line);
        if (length > 0) line[length - 1] = '\0';
        if (std::strncmp(line, "layer", 5) == 0 || std::strncmp(line, "set", 3) == 0) continue;
        if (std::strncmp(line, "wire", 4) != 0) {
            std::fprintf(stderr, "unknown command in script\n");
            break;
        }
        char* p = line + 4;
        while (std::isspace(static_cast<unsigned char>(*p))) ++p;
        double x;
        double y;
        while (*p != '\0' && std::sscanf(p, "(%lf %lf)", &x, &y) == 2) {
            x /= PeerDivisor;
            y /= PeerDivisor;
            char* close = std::strchr(p, ')');
            if (close == nullptr) break;
            p = close + 1;
            while (std::isspace(static_cast<unsigned char>(*p))) ++p;
            if (x < *minX) *minX = x;
            if (y < *minY) *minY = y;
            ++points;
        }
    }
    std::fclose(file);
    return points;
}

NumberPass FromCharsPass(const char* path) {
    return StreamNumbers(path, [](const char* p, const char* end, double& value) {
        const std::from_chars_result r = std::from_chars(p, end, value);
        return r.ec == std::errc() ? r.ptr : p;
    });
}

NumberPass FastFloatPass(const char* path) {
    return StreamNumbers(path, [](const char* p, const char* end, double& value) {
        const fast_float::from_chars_result r = fast_float::from_chars(p, end, value);
        return r.ec == std::errc() ? r.ptr : p;
    });
}

PeerTotals PeerDrawTotals(const char* path, double minX, double minY) {
    PeerTotals totals;
    FILE* file = std::fopen(path, "r");
    if (file == nullptr) return totals;
    static char line[65536];
    int lastX = 0;
    int lastY = 0;
    while (std::fgets(line, sizeof line, file) != nullptr) {
        const size_t length = std::strlen(line);
        if (length > 0) line[length - 1] = '\0';
        if (std::strncmp(line, "layer", 5) == 0 || std::strncmp(line, "set", 3) == 0) continue;
        if (std::strncmp(line, "wire", 4) != 0) break;
        char* p = line + 4;
        while (std::isspace(static_cast<unsigned char>(*p))) ++p;
        bool first = true;
        double x;
        double y;
        while (*p != '\0' && std::sscanf(p, "(%lf %lf)", &x, &y) == 2) {
            x /= PeerDivisor;
            y /= PeerDivisor;
            char* close = std::strchr(p, ')');
            if (close == nullptr) break;
            p = close + 1;
            while (std::isspace(static_cast<unsigned char>(*p))) ++p;
            const int tx = PeerToInt((x - minX) * PeerThouPerMillimetre);
            const int ty = PeerToInt((y - minY) * PeerThouPerMillimetre);
            const int moved = PeerLength(static_cast<int>(static_cast<unsigned>(tx) - static_cast<unsigned>(lastX)),
                                         static_cast<int>(static_cast<unsigned>(ty) - static_cast<unsigned>(lastY)));
            totals.TotalDisplacement = PeerAdd(totals.TotalDisplacement, moved);
            if (!first) totals.MilledLength = PeerAdd(totals.MilledLength, moved);
            first = false;
            lastX = tx;
            lastY = ty;
            ++totals.Points;
        }
    }
    std::fclose(file);
    return totals;
}
