#include "input/board_script.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "input/number_scan.h"
#include "input/text_file.h"
#include "render/move_plotter.h"
#include "render/preview_state.h"

namespace {

// One read of the script yields at most this many characters (a buffer of
// 65,536 bytes with its terminating NUL).
constexpr std::size_t ScriptPieceLength = 65535;

static_assert(TextFile::Padding >= ScanPadding, "the scans read past the text");

// The points of a wire line from the cursor on. The list ends at the end
// of the text or at the first text that is not a pair.
void ReadPoints(const char* cursor, PointHandler point) {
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
        if (point != nullptr) point(x, y);
        if (scan == PointScan::PointAtEnd) return;
        cursor = next;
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

// The point list of the extent pass: TrackExtent on every pair, exactly, but
// a number whose integer part shows it cannot be a new smallest value is
// only scanned, not converted.
void ReadExtentPoints(const char* cursor) {
    PreviewStateRecord& s = PreviewState;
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

}  // namespace

void ReadBoardScript(const char* path, WireStartHandler wireStart, PointHandler point,
                     WireEndHandler wireEnd) {
    TextFile file(ScriptPieceLength);
    if (!file.Open(path)) {
        std::fprintf(stderr, "cannot open '%s'\n", path);
        return;
    }
    TextLine line;
    while (file.Next(&line)) {
        // The last character of the text goes, whatever it is; a NUL in its
        // place ends the text for everything below.
        char* const text = line.Data;
        if (line.TextLength > 0) text[line.TextLength - 1] = '\0';

        if (std::strncmp(text, "layer", 5) == 0 || std::strncmp(text, "set", 3) == 0) continue;
        if (std::strncmp(text, "wire", 4) != 0) {
            std::fprintf(stderr, "unknown command in script\n");
            return;
        }
        const char* cursor = SkipBlanks(text + 4);
        if (wireStart != nullptr) wireStart();
        if (point == TrackExtent) {
            ReadExtentPoints(cursor);
        } else {
            ReadPoints(cursor, point);
        }
        if (wireEnd != nullptr) wireEnd();
    }
}

void TrackExtent(double x, double y) {
    PreviewStateRecord& s = PreviewState;
    if (x < s.MinX) s.MinX = x;
    if (y < s.MinY) s.MinY = y;
}

void BeginWire() { PreviewState.WireStart = 1; }

void PlotScriptPoint(double x, double y) {
    PreviewStateRecord& s = PreviewState;
    const int thouX = SaturateToInt((x - s.MinX) * ThouPerMillimetre);
    const int thouY = SaturateToInt((y - s.MinY) * ThouPerMillimetre);
    MirrorMove(WrapSub(thouX, s.LastX), WrapSub(thouY, s.LastY));
    s.LastX = thouX;
    s.LastY = thouY;
    if (s.WireStart) {
        StartMilling();
        s.WireStart = 0;
    }
}

void EndWire() { StopMilling(); }
