// What ours is measured against: the floor of any streaming reader, a plain
// first implementation of the extent pass, and one plain pass of the number
// library over every number of a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The buffer size of every streaming pass here: the board script reader's
// line buffer.
constexpr std::size_t FloorBufferSize = 65536;

// Reads the file through a buffer of FloorBufferSize bytes and counts its
// line feeds with memchr. Returns -1 if it cannot be opened.
long LimitLineFeeds(const char* path);

// The extent pass as one would first write it: fgets into a 65,536-byte
// buffer, strncmp for the keywords, sscanf("(%lf %lf)") and strchr for each
// pair. Lowers *minX and *minY like ReadBoardExtent; returns the points seen.
long PeerExtent(const char* path, double* minX, double* minY);

struct NumberPass {
    long Numbers = 0;   // numbers converted
    double Sum = 0.0;   // their sum, so the conversion cannot be left out
};

// One pass over the file converting every number in it (every run that
// starts with a digit, "-" or "."), with std::from_chars or with fast_float.
// Numbers == -1 if the file cannot be opened.
NumberPass FromCharsPass(const char* path);
NumberPass FastFloatPass(const char* path);

// The totals of the draw pass worked out the same plain way from the corner
// the extent pass found: every point in thou from (minX, minY), each move's
// length in whole thou, the first move of a wire a travel move, the others
// cutting moves. A check on ours, not a benchmark.
struct PeerTotals {
    long Points = 0;
    int TotalDisplacement = 0;
    int MilledLength = 0;
};
PeerTotals PeerDrawTotals(const char* path, double minX, double minY);

// The whole repaint as a competent first implementation writes it, on one
// core: the board script read twice with fgets and strtod (the corner, then
// the moves), the drill file after it, every move a plain Bresenham line
// (grey travel, white cutting) into a Width x Height frame of 0x00RRGGBB
// pixels, every hole a filled circle in its tool's colour; the view of the
// repaint rows (no pan, no drill offset, not mirrored) at the given scale.
// Its totals are the repaint's: those of the draw pass plus the drill
// file's moves. Points == -1 if the board script cannot be opened.
struct PeerFrame {
    int Width = 1920;
    int Height = 1080;
    std::vector<uint32_t> Pixels;
};
PeerTotals PeerRepaint(const char* scriptPath, const char* drillPath, int scale, PeerFrame& frame);
