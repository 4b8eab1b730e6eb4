#include "input/board_script.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "input/number_scan.h"
#include "input/plain_pair.h"
#include "input/text_file.h"

namespace {

// One read of the script yields at most this many characters (a buffer of
// 65,536 bytes with its terminating NUL).
constexpr std::size_t ScriptPieceLength = 65535;

static_assert(TextFile::Padding >= ScanPadding, "the scans read past the text");
static_assert(TextFile::Padding >= 64, "the extent pass reads blocks of 64 past the text");
static_assert(ScriptPieceLength <= MaxPlainListLength, "a whole line is checked at once");

// The smallest X and Y found so far.
struct Extent {
    double MinX;
    double MinY;
};

// The points of a wire line from the cursor on, each handed to point(x, y).
// The list ends at the end of the text or at the first text that is not a
// pair.
template <class PointSink>
void ReadPoints(const char* cursor, PointSink&& point) {
    double x = 0.0;
    double y = 0.0;
    const char* next = nullptr;
    for (;;) {
        const PointScan scan = ScanScriptPoint(cursor, &x, &y, &next);
        if (scan == PointScan::NoPair) return;
        x /= CoordinateDivisor;
        y /= CoordinateDivisor;
        // A pair without its ")" (a last line without a line feed loses it)
        // still counts, and the list ends with it.
        point(x, y);
        if (scan == PointScan::PointAtEnd) return;
        cursor = next;
    }
}

// The point list of length characters at cursor, handed to points exactly
// as ReadPoints hands it. Each pair is read from the next "(" found ahead, not
// from where the pair before it ended, so that reading one pair need not
// wait for the one before; the two agree whenever the pair before ended at
// that "(" (nothing but a plain pair and blanks lies between), which is
// checked. Where they do not, or a pair is not plain, ReadPoints goes on.
// The points are handed on a batch at a time.
void ReadPointsAhead(const char* cursor, std::size_t length,
                     void (*points)(const double* xs, const double* ys, std::size_t count)) {
    constexpr std::size_t Batch = PointBatch;
    double xs[Batch];
    double ys[Batch];
    const auto one = [points](double x, double y) { points(&x, &y, 1); };
    const char* const end = cursor + length;
    OpenParentheses opens(cursor, end);
    const char* at = opens.Next();
    if (at != cursor) {  // the list does not begin with a pair
        ReadPoints(cursor, one);
        return;
    }
    for (;;) {
        std::size_t n = 0;
        const char* rest = nullptr;  // where ReadPoints goes on, if it must
        while (n < Batch) {
            const char* const after = ScanPlainPair(at, &xs[n], &ys[n], CoordinateDivisor);
            if (after == nullptr) {
                rest = at;
                break;
            }
            ++n;
            // Usually one blank lies between the pairs.
            const char* const open = opens.Next();
            if (open != after + 1 || *after != PlainShape::Separator) {
                const char* const next = SkipBlanks(after);
                if (next != open) {
                    rest = next;
                    break;
                }
            }
            at = open;
        }
        if (n > 0) points(xs, ys, n);
        if (rest != nullptr) {
            if (rest != end) ReadPoints(rest, one);
            return;
        }
    }
}

// The smallest integer k that, scaled, is not below min: no number of k or
// more can lower min, since scaling is a correctly rounded division and so
// never reverses an order.
int64_t ExtentFloor(double min) {
    if (std::isnan(min) || min == -HUGE_VAL) return INT64_MIN;  // nothing lowers it
    if (!(min <= 1e15)) return INT64_MAX;                         // convert every number
    if (min < -1e15) return -1000000000000000;
    int64_t k = static_cast<int64_t>(std::floor(min * CoordinateDivisor));
    while (static_cast<double>(k) / CoordinateDivisor < min) ++k;
    while (!(static_cast<double>(k - 1) / CoordinateDivisor < min)) --k;
    return k;
}

// Lowers the extent to a point, as the exact pass does.
void LowerExtent(Extent& s, double x, double y) {
    if (x < s.MinX) s.MinX = x;
    if (y < s.MinY) s.MinY = y;
}

// The point list of the extent pass: LowerExtent on every pair, exactly, but
// a number whose integer part shows it cannot be a new smallest value is
// only scanned, not converted.
void ReadExtentPoints(const char* cursor, Extent& s) {
    int64_t floorX = ExtentFloor(s.MinX);
    int64_t floorY = ExtentFloor(s.MinY);
    double x = 0.0;
    double y = 0.0;
    bool convertedX = false;
    bool convertedY = false;
    const char* next = nullptr;
    for (;;) {
        const PointScan scan = ScanScriptPointBelow(cursor, floorX, floorY, &x, &convertedX, &y, &convertedY, &next);
        if (scan == PointScan::NoPair) return;
        if (convertedX && x / CoordinateDivisor < s.MinX) {
            s.MinX = x / CoordinateDivisor;
            floorX = ExtentFloor(s.MinX);
        }
        if (convertedY && y / CoordinateDivisor < s.MinY) {
            s.MinY = y / CoordinateDivisor;
            floorY = ExtentFloor(s.MinY);
        }
        if (scan == PointScan::PointAtEnd) return;
        cursor = next;
    }
}

#if defined(__SSE2__)
// The extent pass over a whole point list of the plain shape (see
// CheckPlainList). In that shape every pair is a point and the list ends
// with the text, so only the numbers that can be a new smallest value need
// reading: those with a "-", and while the floor is f (1 to 9), those
// beginning with a digit below f (a number beginning with the digit d is at
// least d). Any other text is left to the pair by pair reading.
// True when the list was of the plain form and has been read; false (with
// MinX and MinY untouched) otherwise.
bool ReadPlainExtentPoints(const char* cursor, std::size_t length, Extent& s) {
    int64_t floorX = ExtentFloor(s.MinX);
    int64_t floorY = ExtentFloor(s.MinY);
    if (floorX > 9 || floorY > 9) return false;
    const unsigned smallX = floorX > 0 ? static_cast<unsigned>(floorX) : 0;
    const unsigned smallY = floorY > 0 ? static_cast<unsigned>(floorY) : 0;

    // First the whole list is checked, and the numbers to read are noted.
    PlainList list;
    if (!CheckPlainList(cursor, length, smallX, smallY, &list)) return false;

    // Then the noted numbers, in the order of the text. Numbers not noted
    // are at least the floor of their coordinate, and floors only fall.
    for (std::size_t b = 0; b < list.Blocks; ++b) {
        uint64_t pending = list.ReadX[b] | list.ReadY[b];
        while (pending != 0) {
            const unsigned bit = static_cast<unsigned>(std::countr_zero(pending));
            pending &= pending - 1;
            const bool isX = ((list.ReadX[b] >> bit) & 1u) != 0;
            double value = 0.0;
            bool converted = false;
            ScanScriptNumberBelow(cursor + 64 * b + bit, isX ? floorX : floorY, &value, &converted);
            if (!converted) continue;
            value /= CoordinateDivisor;
            if (isX) {
                if (value < s.MinX) {
                    s.MinX = value;
                    floorX = ExtentFloor(value);
                }
            } else if (value < s.MinY) {
                s.MinY = value;
                floorY = ExtentFloor(value);
            }
        }
    }
    return true;
}
#endif

// Once neither smallest value is above zero, no number without a "-" can
// lower one (its value is +0 or more, never a NaN), so a list without a
// "-" cannot change the extent, whatever else is in it.
bool NothingToLower(const char* cursor, std::size_t length, const Extent& s) {
    return s.MinX <= 0.0 && s.MinY <= 0.0 && std::memchr(cursor, '-', length) == nullptr;
}

// The extent pass over one point list of length characters at cursor.
void ReadLineExtent(const char* cursor, std::size_t length, Extent& s) {
    if (NothingToLower(cursor, length, s)) return;
#if defined(__SSE2__)
    if (ReadPlainExtentPoints(cursor, length, s)) return;
#endif
    ReadExtentPoints(cursor, s);
}

// The reading of a script: the point list of every wire line, as length
// characters at cursor, goes to wireLine(cursor, length).
template <class WireLine>
ReadOutcome ReadWireLines(const char* path, WireLine&& wireLine) {
    TextFile file(ScriptPieceLength);
    if (!file.Open(path)) {
        std::fprintf(stderr, "cannot open '%s'\n", path);
        return {ReadEnd::CannotOpen, 0};
    }
    long lineNumber = 1;  // the line the next piece belongs to
    TextLine line;
    while (file.Next(&line)) {
        const long pieceLine = lineNumber;
        if (line.Length > 0 && line.Data[line.Length - 1] == '\n') ++lineNumber;
        // The last character of the text goes, whatever it is; a NUL in its
        // place ends the text for everything below.
        char* const text = line.Data;
        if (line.TextLength > 0) text[line.TextLength - 1] = '\0';

        if (std::strncmp(text, "layer", 5) == 0 || std::strncmp(text, "set", 3) == 0) continue;
        if (std::strncmp(text, "wire", 4) != 0) {
            std::fprintf(stderr, "unknown command in script\n");
            return {ReadEnd::BadLine, pieceLine};
        }
        const char* cursor = SkipBlanks(text + 4);
        wireLine(cursor, static_cast<std::size_t>(text + line.TextLength - 1 - cursor));
    }
    return {};
}

}  // namespace

ReadOutcome ReadBoardScript(const char* path, const BoardScriptHandlers& handlers) {
    return ReadWireLines(path, [&handlers](const char* cursor, std::size_t length) {
        if (handlers.WireStart != nullptr) handlers.WireStart();
        // Without a point handler nothing depends on the points.
        if (handlers.Points != nullptr) ReadPointsAhead(cursor, length, handlers.Points);
        if (handlers.WireEnd != nullptr) handlers.WireEnd();
    });
}

ReadOutcome ReadBoardExtent(const char* path, double* minX, double* minY) {
    Extent extent{*minX, *minY};
    const ReadOutcome outcome = ReadWireLines(
        path, [&extent](const char* cursor, std::size_t length) { ReadLineExtent(cursor, length, extent); });
    *minX = extent.MinX;
    *minY = extent.MinY;
    return outcome;
}

ReadOutcome ReadBoardExtentExact(const char* path, double* minX, double* minY) {
    Extent extent{*minX, *minY};
    const ReadOutcome outcome = ReadWireLines(path, [&extent](const char* cursor, std::size_t) {
        ReadPoints(cursor, [&extent](double x, double y) { LowerExtent(extent, x, y); });
    });
    *minX = extent.MinX;
    *minY = extent.MinY;
    return outcome;
}

