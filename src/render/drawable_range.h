// The range of client pixels the drawing calls are handed, and lines and
// boxes of 64-bit client pixels brought into it: a line is cut to a shorter
// one, fitted to the true line's pixels on the window, that lights there
// exactly those (taking one end into range alone would bend it).
#pragma once

#include <cstdint>

#include "platform/win32.h"

// The Windows graphics interface keeps device coordinates in 28.4 fixed
// point: beyond 2^27 either way it no longer draws what it is given. The
// window lies far inside (a window is some thousands of pixels across).
constexpr int64_t DrawableLow = -(int64_t{1} << 27);
constexpr int64_t DrawableHigh = (int64_t{1} << 27) - 1;

// Offsets from the low end, formed without overflow for any value.
inline uint64_t AboveDrawableLow(int64_t v) {
    return static_cast<uint64_t>(v) - static_cast<uint64_t>(DrawableLow);
}
inline bool Drawable(int64_t v) {
    return AboveDrawableLow(v) <= static_cast<uint64_t>(DrawableHigh - DrawableLow);
}
// All four at once: every offset from the low end below 2^28.
inline bool AllDrawable(int64_t a, int64_t b, int64_t c, int64_t d) {
    const uint64_t spread = AboveDrawableLow(a) | AboveDrawableLow(b) | AboveDrawableLow(c) | AboveDrawableLow(d);
    return spread < (uint64_t{1} << 28);
}

// A line as handed to MoveToEx (X0, Y0) and LineTo (X1, Y1).
struct DrawableLine {
    int X0, Y0, X1, Y1;
};

// The line from (x0, y0) to (x1, y1) as a line within the drawable range that
// lights, inside `window` (a box of pixels, right and bottom edges left out,
// such as the clip box), exactly the pixels the true line lights there: a
// line of the same direction through two lattice points, fitted to the true
// line's pixels inside the window and one row or column beyond them (ends
// within a few window widths of it; an end whose pixel lies there stays where
// it is). Rounding each far end to a lattice point instead would shift the
// line by about 1e-5 pixel, and where the true line passes that close to a
// pixel's half a pixel would land one row across. A line that lights nothing
// in the window becomes a line of no length at the end point drawn back into
// the range, which lights nothing. A line wholly in range comes back
// unchanged. The window is first taken to within 2^20 pixels of zero, and
// coordinates beyond 2^60 to 2^60 (plot points never come near).
DrawableLine CutToDrawable(int64_t x0, int64_t y0, int64_t x1, int64_t y1, const RECT& window);

// MoveToEx and LineTo of a line of 64-bit client pixels, cut as above over the
// context's clip box when an end lies out of range. Kept out of line: the plot's
// moves are flattened into their loop, and this one is for far points only.
[[gnu::noinline, gnu::cold]] void DrawCutLine(HDC dc, int64_t x0, int64_t y0, int64_t x1, int64_t y1);

inline void DrawClientLine(HDC dc, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    if (AllDrawable(x0, y0, x1, y1)) {
        MoveToEx(dc, static_cast<int>(x0), static_cast<int>(y0), nullptr);
        LineTo(dc, static_cast<int>(x1), static_cast<int>(y1));
        return;
    }
    DrawCutLine(dc, x0, y0, x1, y1);
}

// Ellipse of a box of 64-bit client pixels. Holes' boxes are at most 17
// pixels across, so a box with a corner out of range lies wholly far off
// the window: its corners are then taken to the edge of the range, which
// keeps it there.
inline int DrawableCoordinate(int64_t v) {
    return static_cast<int>(v < DrawableLow ? DrawableLow : v > DrawableHigh ? DrawableHigh : v);
}
[[gnu::noinline, gnu::cold]] void DrawClampedEllipse(HDC dc, int64_t left, int64_t top, int64_t right,
                                                     int64_t bottom);
inline void DrawClientEllipse(HDC dc, int64_t left, int64_t top, int64_t right, int64_t bottom) {
    if (AllDrawable(left, top, right, bottom)) {
        Ellipse(dc, static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
                static_cast<int>(bottom));
        return;
    }
    DrawClampedEllipse(dc, left, top, right, bottom);
}

// floor((a * b + c) / d) for d > 0, with |a|, |b| below 2^62, and the
// remainder (0 <= remainder < d). A quotient beyond 2^62 either way is given
// as 2^62 (with that sign) and its remainder is then meaningless.
struct WideQuotient {
    int64_t Quotient;
    int64_t Remainder;
};
WideQuotient FloorMulAddDiv(int64_t a, int64_t b, int64_t c, int64_t d);
// The same without 128-bit integers (the 32-bit Windows compilers have
// none); FloorMulAddDiv is this where they are missing.
WideQuotient FloorMulAddDivInHalves(int64_t a, int64_t b, int64_t c, int64_t d);
