#include "floors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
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

namespace {

// The peer's own screen mapping: plot thou to pixels, the origin at (20, 800).
struct PeerView {
    int Scale;
    long long X(long long thou) const { return thou / Scale + 20; }
    long long Y(long long thou) const { return 800 - thou / Scale; }
};

void PeerLine(PeerFrame& frame, long long x0, long long y0, long long x1, long long y1, uint32_t pixel) {
    // Wholly off the frame: nothing to walk.
    if ((x0 < 0 && x1 < 0) || (y0 < 0 && y1 < 0) || (x0 >= frame.Width && x1 >= frame.Width) ||
        (y0 >= frame.Height && y1 >= frame.Height)) {
        return;
    }
    const long long dx = x1 > x0 ? x1 - x0 : x0 - x1;
    const long long dy = y1 > y0 ? y0 - y1 : y1 - y0;  // -|dy|
    const long long sx = x0 < x1 ? 1 : -1;
    const long long sy = y0 < y1 ? 1 : -1;
    long long err = dx + dy;
    while (x0 != x1 || y0 != y1) {  // the end point left out
        if (x0 >= 0 && y0 >= 0 && x0 < frame.Width && y0 < frame.Height) {
            frame.Pixels[static_cast<size_t>(y0) * static_cast<size_t>(frame.Width) + static_cast<size_t>(x0)] = pixel;
        }
        const long long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void PeerDisc(PeerFrame& frame, long long cx, long long cy, long long r, uint32_t pixel) {
    for (long long y = cy - r; y <= cy + r; ++y) {
        if (y < 0 || y >= frame.Height) continue;
        for (long long x = cx - r; x <= cx + r; ++x) {
            if (x < 0 || x >= frame.Width) continue;
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) {
                frame.Pixels[static_cast<size_t>(y) * static_cast<size_t>(frame.Width) + static_cast<size_t>(x)] = pixel;
            }
        }
    }
}

// The points of a wire line after "wire", each "(x y)" read by strtod and
// handed to point(x, y) in millimetres over the divisor; false at the first
// text that is not a pair.
template <typename Point>
void PeerWirePoints(char* p, Point&& point) {
    for (;;) {
        while (std::isspace(static_cast<unsigned char>(*p))) ++p;
        if (*p != '(') return;
        char* end = nullptr;
        const double x = std::strtod(p + 1, &end);
        if (end == p + 1) return;
        p = end;
        const double y = std::strtod(p, &end);
        if (end == p) return;
        p = end;
        while (std::isspace(static_cast<unsigned char>(*p))) ++p;
        if (*p != ')') return;
        ++p;
        point(x / PeerDivisor, y / PeerDivisor);
    }
}

// Each wire line of the script, its text after "wire", to wire(text); false
// if the script cannot be opened.
template <typename Wire>
bool PeerWires(const char* path, Wire&& wire) {
    FILE* file = std::fopen(path, "r");
    if (file == nullptr) return false;
    static char line[65536];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        if (std::strncmp(line, "layer", 5) == 0 || std::strncmp(line, "set", 3) == 0) continue;
        if (std::strncmp(line, "wire", 4) != 0) break;
        wire(line + 4);
    }
    std::fclose(file);
    return true;
}

int PeerMoveLength(long long dx, long long dy) {
    return static_cast<int>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
}

}  // namespace

PeerTotals PeerRepaint(const char* scriptPath, const char* drillPath, int scale, PeerFrame& frame) {
    PeerTotals totals;
    frame.Pixels.assign(static_cast<size_t>(frame.Width) * static_cast<size_t>(frame.Height), 0u);
    const PeerView view{scale};
    // Pass one: the corner.
    double minX = 30000.0;
    double minY = 30000.0;
    const bool opened = PeerWires(scriptPath, [&](char* text) {
        PeerWirePoints(text, [&](double x, double y) {
            if (x < minX) minX = x;
            if (y < minY) minY = y;
        });
    });
    if (!opened) {
        totals.Points = -1;
        return totals;
    }
    // Pass two: the moves, from the plot origin.
    long long penX = 0;
    long long penY = 0;
    int lastX = 0;
    int lastY = 0;
    const auto move = [&](int tx, int ty, uint32_t pixel, bool milled) {
        const long long dx = static_cast<long long>(tx) - lastX;
        const long long dy = static_cast<long long>(ty) - lastY;
        PeerLine(frame, view.X(penX), view.Y(penY), view.X(penX + dx), view.Y(penY + dy), pixel);
        penX += dx;
        penY += dy;
        lastX = tx;
        lastY = ty;
        const int length = PeerMoveLength(dx, dy);
        totals.TotalDisplacement = PeerAdd(totals.TotalDisplacement, length);
        if (milled) totals.MilledLength = PeerAdd(totals.MilledLength, length);
    };
    PeerWires(scriptPath, [&](char* text) {
        bool first = true;
        PeerWirePoints(text, [&](double x, double y) {
            move(PeerToInt((x - minX) * PeerThouPerMillimetre), PeerToInt((y - minY) * PeerThouPerMillimetre),
                 first ? 0x808080u : 0xFFFFFFu, !first);
            first = false;
            ++totals.Points;
        });
    });
    // The drill file: "T" lines change the tool colour, "X...Y..." are holes.
    static const uint32_t ToolColours[4] = {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFF00u};
    FILE* drill = std::fopen(drillPath, "r");
    if (drill == nullptr) return totals;
    char line[1024];
    int tool = 0;
    uint32_t colour = 0x808080u;
    bool firstHole = true;
    const long long radius = (scale > 8 ? scale : 8) / scale;
    while (std::fgets(line, sizeof line, drill) != nullptr) {
        if (line[0] == '%') continue;
        if (line[0] == 'T') {
            colour = ToolColours[tool++ % 4];
            continue;
        }
        if (line[0] != 'X') break;
        char* end = nullptr;
        const long rawX = std::strtol(line + 1, &end, 10);
        if (*end != 'Y') break;
        const long rawY = std::strtol(end + 1, &end, 10);
        const int tx = PeerToInt(rawX / PeerDivisor);
        const int ty = PeerToInt(rawY / PeerDivisor);
        if (firstHole) {
            lastX = tx;
            lastY = ty;
            firstHole = false;
        }
        move(tx, ty, 0x808080u, false);
        PeerDisc(frame, view.X(penX), view.Y(penY), radius, colour);
    }
    std::fclose(drill);
    return totals;
}
