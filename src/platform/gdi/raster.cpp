// The rasterizer: LineTo and Ellipse with one-pixel pens and solid brushes.
//
// Provides: lines from the current point with the end point left out, the
// minor coordinate rounded to nearest with halves to the smaller coordinate;
// ellipses of a box (corners in any order, right and bottom edges left out),
// the outline in the pen and the inside in the brush; clipping to the
// context's clip rectangle that never changes which pixels inside it are lit;
// integer arithmetic only, wide enough that no coordinate overflows; lines
// wholly inside or beside the clip drawn without clipping, and the shapes of
// small boxes worked out once and kept. Lines may be drawn in bands by other
// threads (bands.cpp): RasterLines is what they run.
// Leaves out: wide and styled pens, raster operations, arcs, chords, pies,
// rounded rectangles, polygons, and the current point's use by Ellipse.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/gdi_private.h"

namespace pelmorath::gdi {
namespace {

__extension__ typedef __int128 Wide;

template <typename W>
constexpr W FloorDiv(W a, W b) {  // b > 0
    W q = a / b;
    if (a % b != 0 && a < 0) --q;
    return q;
}
template <typename W>
constexpr W CeilDiv(W a, W b) {  // b > 0
    W q = a / b;
    if (a % b != 0 && a > 0) ++q;
    return q;
}

// --- Lines -------------------------------------------------------------------
//
// Step i (0 <= i < n, n = |major delta|) lights major = a0 + s*i and
// minor = b0 + ceil(i*db/n - 1/2) = b0 + floor((2*i*db + n - 1) / (2n)).
// Every such pixel lies in the box spanned by the two end points. The
// visible steps are found in closed form, then walked with an error term.

// Lights `count` pixels from `index` on, one major step apart, the minor
// step taken whenever the error term (0 <= remainder < 2n) runs over.
// (A branch-free form measured slower on the near-axis lines of boards.)
void Step(uint32_t* pixels, int64_t index, int64_t count, int64_t majorStep, int64_t minorStep,
          int64_t remainder, int64_t db, int64_t n, uint32_t pixel) {
    const int64_t twoDb = 2 * db;
    const int64_t twoN = 2 * n;
    for (int64_t k = 0; k < count; ++k) {
        pixels[index] = pixel;
        index += majorStep;
        remainder += twoDb;
        if (remainder >= twoN) {
            remainder -= twoN;
            index += minorStep;
        } else if (remainder < 0) {
            remainder += twoN;
            index -= minorStep;
        }
    }
}

// The general case, in an integer type W wide enough for products of two
// coordinate differences (see RasterLine).
template <typename W>
void Walk(Framebuffer& target, const ClipRect& clip, bool xMajor, int64_t a0, int64_t b0,
          int64_t da, int64_t db, uint32_t pixel) {
    const int64_t n = da < 0 ? -da : da;
    const int64_t s = da < 0 ? -1 : 1;
    const int64_t aLo = xMajor ? clip.Left : clip.Top;
    const int64_t aHi = xMajor ? clip.Right : clip.Bottom;  // exclusive
    const int64_t bLo = xMajor ? clip.Top : clip.Left;
    const int64_t bHi = xMajor ? clip.Bottom : clip.Right;  // exclusive

    // Steps whose major coordinate lies inside.
    W first = 0;
    W last = n - 1;
    if (s > 0) {
        first = std::max<W>(first, W(aLo) - a0);
        last = std::min<W>(last, W(aHi) - 1 - a0);
    } else {
        first = std::max<W>(first, W(a0) - (aHi - 1));
        last = std::min<W>(last, W(a0) - aLo);
    }
    if (first > last) return;

    // Steps whose minor coordinate lies inside: bLo <= minor < bHi means
    // 2n(bLo-b0) - n + 1 <= 2*i*db <= 2n(bHi-b0) - n.
    const W lowBound = W(2) * n * (W(bLo) - b0) - n + 1;
    const W highBound = W(2) * n * (W(bHi) - b0) - n;
    if (db > 0) {
        first = std::max(first, CeilDiv<W>(lowBound, W(2) * db));
        last = std::min(last, FloorDiv<W>(highBound, W(2) * db));
    } else if (db < 0) {
        const W e = W(2) * -W(db);
        first = std::max(first, CeilDiv<W>(-highBound, e));
        last = std::min(last, FloorDiv<W>(-lowBound, e));
    } else if (lowBound > 0 || highBound < 0) {
        return;
    }
    if (first > last) return;

    // The first visible step, then one step per pixel.
    const W twoN = W(2) * n;
    const W numerator = W(2) * first * db + n - 1;
    const W q = FloorDiv<W>(numerator, twoN);
    const int64_t remainder = static_cast<int64_t>(numerator - q * twoN);  // 0 <= r < 2n
    const int64_t a = static_cast<int64_t>(a0 + s * first);
    const int64_t b = static_cast<int64_t>(b0 + q);
    const int64_t count = static_cast<int64_t>(last - first) + 1;

    const int64_t width = target.Width;
    const int64_t x = xMajor ? a : b;
    const int64_t y = xMajor ? b : a;
    Step(target.Pixels.data(), y * width + x, count, xMajor ? s : s * width, xMajor ? width : 1,
         remainder, db, n, pixel);
}

// Coordinates (and clip edges) within this bound keep every product of Walk
// inside 64 bits: n and each difference are at most 2^30, so 2n times one
// stays below 2^62.
constexpr int64_t NarrowBound = int64_t(1) << 29;

bool Narrow(int64_t v) { return v >= -NarrowBound && v <= NarrowBound; }

// --- Ellipses ----------------------------------------------------------------
//
// The shape is a set of pixels, one span per row, symmetric about both axes.
// Its outline is every pixel of the shape with one of its four neighbours
// outside it; the rest is the inside. The spans come from an error-stepping
// ellipse walk (after A. Zingl, "A Rasterizing Algorithm for Drawing Curves")
// from the middle row outwards; it reproduces the reference pixels of every
// box up to 17 x 17. Those leave the tips of ellipses 3 or 4 pixels wide open
// (the walk stops when it reaches the middle column); beyond those sizes, and
// for boxes 1 or 2 pixels wide, the tips are closed so that the outline
// touches all four sides. Boxes longer than WalkLimit on a side take their
// spans from the ideal ellipse, row by row, so that only visible rows cost.

constexpr int64_t RecordedSide = 17;
constexpr int64_t WalkLimit = int64_t(1) << 16;

struct Span {
    int64_t Lo = 1;
    int64_t Hi = 0;  // Lo > Hi: empty
    bool Empty() const { return Lo > Hi; }
};

// Spans of the lower half's rows, from the middle row outwards.
class EllipseWalk {
public:
    EllipseWalk(int64_t width, int64_t height, bool closeTips)
        : height_(height), closeTips_(closeTips) {
        const int64_t a = width - 1;
        const int64_t b = height - 1;
        const int64_t b1 = b & 1;
        dx_ = 4 * (1 - a) * b * b;
        dy_ = 4 * (b1 + 1) * a * a;
        err_ = dx_ + dy_ + b1 * a * a;
        x0_ = 0;
        x1_ = a;
        y0_ = (b + 1) / 2;
        next_ = y0_;
        stepA_ = 8 * a * a;
        stepB_ = 8 * b * b;
    }

    int64_t FirstRow() const { return (height_) / 2; }

    Span Next() {
        Span span;
        if (next_ >= height_) return span;
        if (!walkDone_) {
            span = {x0_, x1_};
            for (;;) {
                const int64_t e2 = 2 * err_;
                const bool yStep = e2 <= dy_;
                if (yStep) {
                    ++y0_;
                    dy_ += stepA_;
                    err_ += dy_;
                }
                if (e2 >= dx_) {
                    ++x0_;
                    --x1_;
                    dx_ += stepB_;
                    err_ += dx_;
                }
                if (x0_ > x1_) {
                    walkDone_ = true;
                    break;
                }
                if (yStep) break;
            }
            ++next_;
            return span;
        }
        if (closeTips_) {
            // The walk ended at the middle column; the rows beyond it are
            // the tip, one column (or two) wide.
            y0_ = std::max(y0_, next_);
            if (y0_ < height_) span = {x0_ - 1, x1_ + 1};
            ++y0_;
        }
        ++next_;
        return span;
    }

private:
    int64_t height_;
    bool closeTips_;
    int64_t dx_ = 0, dy_ = 0, err_ = 0;
    int64_t x0_ = 0, x1_ = 0, y0_ = 0;
    int64_t next_ = 0;
    int64_t stepA_ = 0, stepB_ = 0;
    bool walkDone_ = false;
};

// The span of row y from the ideal ellipse through the pixel centres, for
// very large boxes: the one or two middle rows are full, every row has at
// least its middle pixel (or two).
Span IdealSpan(int64_t width, int64_t height, int64_t y) {
    if (y < 0 || y >= height) return {};
    const int64_t k = 2 * y + 1 - height;
    const int64_t off = k < 0 ? -k : k;  // |2y + 1 - H|, below H
    if (off <= 1) return {0, width - 1};
    const double reach = std::sqrt(double(height - off) * double(height + off)) / double(height) *
                         double(width);
    // The largest |2x + 1 - W| allowed, of the parity of W - 1.
    int64_t limit = width - 1;
    if (reach < double(width - 1)) {
        limit = reach <= 0.0 ? 0 : static_cast<int64_t>(reach);
        if (((limit ^ (width - 1)) & 1) != 0) --limit;
        if (limit < 0) limit = (width - 1) & 1;
    }
    const int64_t lo = (width - 1 - limit) / 2;
    return {lo, width - 1 - lo};
}

// One row of a shape: its span, and the part of it that is inside (empty
// when FillLo > FillHi); the rest of the span is outline.
struct RowParts {
    int64_t Lo = 1, Hi = 0;
    int64_t FillLo = 1, FillHi = 0;
};

// A pixel is inside when it and its four neighbours are in the shape: the
// row's span less its ends, cut to the spans above and below.
RowParts PartsOf(const Span& span, const Span& above, const Span& below) {
    RowParts parts{span.Lo, span.Hi, 1, 0};
    if (!above.Empty() && !below.Empty()) {
        parts.FillLo = std::max({span.Lo + 1, above.Lo, below.Lo});
        parts.FillHi = std::min({span.Hi - 1, above.Hi, below.Hi});
    }
    return parts;
}

// The runs of a box row, left to right: run(lo, hi, pixel) for the outline
// and the inside (pixel nullptr: draw nothing; lo > hi: an empty run).
template <typename RunSink>
[[gnu::always_inline]] inline void ForEachRun(const RowParts& parts, const uint32_t* outline, const uint32_t* fill, RunSink&& run) {
    if (parts.Lo > parts.Hi) return;
    if (parts.FillLo > parts.FillHi) {
        run(parts.Lo, parts.Hi, outline);
        return;
    }
    run(parts.Lo, parts.FillLo - 1, outline);
    run(parts.FillLo, parts.FillHi, fill);
    run(parts.FillHi + 1, parts.Hi, outline);
}

struct EllipsePainter {
    Framebuffer& Target;
    const ClipRect& Clip;
    int64_t Left, Top;
    const uint32_t* Outline;
    const uint32_t* Fill;

    void Run(int64_t y, int64_t lo, int64_t hi, const uint32_t* pixel) const {
        if (pixel == nullptr || lo > hi) return;
        const int64_t from = std::max<int64_t>(Left + lo, Clip.Left);
        const int64_t to = std::min<int64_t>(Left + hi, int64_t(Clip.Right) - 1);
        if (from > to) return;
        uint32_t* row = Target.Pixels.data() + y * Target.Width;
        std::fill(row + from, row + to + 1, *pixel);
    }

    // Draws box row y (relative), which must lie inside the clip's rows.
    void Parts(int64_t y, const RowParts& parts) const {
        const int64_t absolute = Top + y;
        ForEachRun(parts, Outline, Fill,
                   [&](int64_t lo, int64_t hi, const uint32_t* pixel) { Run(absolute, lo, hi, pixel); });
    }

    // Draws box row y (relative) with its span and those of the rows above
    // and below it.
    void Row(int64_t y, const Span& span, const Span& above, const Span& below) const {
        if (span.Empty()) return;
        const int64_t absolute = Top + y;
        if (absolute < Clip.Top || absolute >= Clip.Bottom) return;
        Parts(y, PartsOf(span, above, below));
    }
};

// Hands every non-empty row of a box of up to WalkLimit a side to
// row(y, span, above, below), from the middle outwards; rows at or past
// visibleBottom whose mirror lies above visibleTop (relative) end the walk.
template <typename RowSink>
void WalkRows(int64_t width, int64_t height, int64_t visibleTop, int64_t visibleBottom,
              RowSink&& row) {
    const bool closeTips = width <= 2 || width > RecordedSide || height > RecordedSide;
    EllipseWalk walk(width, height, closeTips);
    // Rows come in pairs mirrored about the middle: row y of the lower half
    // and row height-1-y of the upper half; for an odd height the middle row
    // is its own mirror.
    const int64_t firstRow = walk.FirstRow();
    const int64_t rows = height - firstRow;
    Span current = walk.Next();
    Span below = rows > 1 ? walk.Next() : Span{};
    Span above = (height & 1) ? below : current;
    for (int64_t j = 0; j < rows && !current.Empty(); ++j) {
        const int64_t lower = firstRow + j;
        const int64_t upper = height - 1 - lower;
        if (lower >= visibleBottom && upper < visibleTop) break;  // only hidden rows remain
        row(lower, current, above, below);
        if (upper != lower) row(upper, current, below, above);
        above = current;
        current = below;
        below = j + 2 < rows ? walk.Next() : Span{};
    }
}

// Holes come by the thousand in a few small sizes: the rows of each box up
// to ShapeSide a side are worked out once, by the same walk, and kept.
constexpr int64_t ShapeSide = 32;

// The pixels lo to hi (none when lo > hi) of a row of a kept shape.
inline void FillSpan(uint32_t* row, int64_t lo, int64_t hi, uint32_t pixel) {
    for (int64_t x = lo; x <= hi; ++x) row[x] = pixel;
}

struct ShapeRow {
    int8_t Lo = 1, Hi = 0, FillLo = 1, FillHi = 0;
};
struct Shape {
    bool Made = false;
    ShapeRow Rows[ShapeSide];
};
Shape shapes[ShapeSide][ShapeSide];  // by width - 1 and height - 1

const Shape& ShapeOf(int64_t width, int64_t height) {
    Shape& shape = shapes[width - 1][height - 1];
    if (!shape.Made) {
        WalkRows(width, height, 0, height,
                 [&shape](int64_t y, const Span& span, const Span& above, const Span& below) {
                     const RowParts parts = PartsOf(span, above, below);
                     ShapeRow& row = shape.Rows[y];
                     row.Lo = int8_t(parts.Lo);
                     row.Hi = int8_t(parts.Hi);
                     row.FillLo = int8_t(parts.FillLo);
                     row.FillHi = int8_t(parts.FillHi);
                 });
        shape.Made = true;
    }
    return shape;
}

}  // namespace

void RasterLineExact(Framebuffer& target, const ClipRect& clip, int64_t x0, int64_t y0,
                     int64_t x1, int64_t y1, uint32_t pixel) {
    if (clip.Empty()) return;
    const int64_t dx = x1 - x0;
    const int64_t dy = y1 - y0;
    if (dx == 0 && dy == 0) return;
    const int64_t adx = dx < 0 ? -dx : dx;
    const int64_t ady = dy < 0 ? -dy : dy;
    if (adx >= ady) {
        Walk<Wide>(target, clip, true, x0, y0, dx, dy, pixel);
    } else {
        Walk<Wide>(target, clip, false, y0, x0, dy, dx, pixel);
    }
}

namespace {

// Lines partly inside the clip: the clipped walk, in 64 bits when the
// coordinates allow.
[[gnu::noinline]] void ClippedLine(Framebuffer& target, const ClipRect& clip, int64_t x0,
                                   int64_t y0, int64_t x1, int64_t y1, uint32_t pixel) {
    if (Narrow(x0) && Narrow(y0) && Narrow(x1) && Narrow(y1) && Narrow(clip.Left) &&
        Narrow(clip.Top) && Narrow(clip.Right) && Narrow(clip.Bottom)) {
        const int64_t dx = x1 - x0;
        const int64_t dy = y1 - y0;
        if ((dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy)) {
            Walk<int64_t>(target, clip, true, x0, y0, dx, dy, pixel);
        } else {
            Walk<int64_t>(target, clip, false, y0, x0, dy, dx, pixel);
        }
        return;
    }
    RasterLineExact(target, clip, x0, y0, x1, y1, pixel);
}

// The lines of at most TinySide pixels each way, nearly all lines when
// zoomed out, drawn without a branch on their direction: (dx, dy) picks from
// a table how many pixels light and where steps 1 to TinySide - 1 lie, by
// the same rule as Step (minor = floor((2 i db + n - 1) / 2n)). A line of
// fewer steps repeats its last pixel.
constexpr int TinySide = 4;
constexpr int TinyRow = 2 * TinySide + 1;
struct TinyLine {
    int8_t Pixels;
    int8_t X[TinySide - 1];
    int8_t Y[TinySide - 1];
};
constexpr TinyLine MakeTinyLine(int dx, int dy) {
    const int adx = dx < 0 ? -dx : dx;
    const int ady = dy < 0 ? -dy : dy;
    const bool xMajor = adx >= ady;
    const int n = xMajor ? adx : ady;
    const int s = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int db = xMajor ? dy : dx;
    TinyLine t{static_cast<int8_t>(n), {}, {}};
    for (int i = 1; i < TinySide; ++i) {
        const int k = i < n ? i : (n > 0 ? n - 1 : 0);
        const int major = s * k;
        const int minor = n > 0 ? FloorDiv<int>(2 * k * db + n - 1, 2 * n) : 0;
        t.X[i - 1] = static_cast<int8_t>(xMajor ? major : minor);
        t.Y[i - 1] = static_cast<int8_t>(xMajor ? minor : major);
    }
    return t;
}
struct TinyLines {
    TinyLine Of[TinyRow * TinyRow];
    constexpr TinyLines() : Of{} {
        for (int dx = -TinySide; dx <= TinySide; ++dx) {
            for (int dy = -TinySide; dy <= TinySide; ++dy) {
                Of[(dx + TinySide) * TinyRow + dy + TinySide] = MakeTinyLine(dx, dy);
            }
        }
    }
};
constexpr TinyLines TinyLineTable;

// The table's steps as offsets in a framebuffer of one width, worked out
// again when the width changes.
struct TinyOffsets {
    int64_t Width = -1;
    int32_t Lit[TinyRow * TinyRow];  // all ones for a line that lights pixels
    int32_t Step[TinyRow * TinyRow][TinySide - 1];
};
TinyOffsets TinyLineOffsets;

[[gnu::noinline]] void MakeTinyOffsets(int64_t width) {
    for (int i = 0; i < TinyRow * TinyRow; ++i) {
        const TinyLine& t = TinyLineTable.Of[i];
        TinyLineOffsets.Lit[i] = t.Pixels > 0 ? -1 : 0;
        for (int k = 0; k < TinySide - 1; ++k) TinyLineOffsets.Step[i][k] = static_cast<int32_t>(t.Y[k] * width + t.X[k]);
    }
    TinyLineOffsets.Width = width;
}

// A line of at most TinySide pixels each way with both ends inside the clip,
// written without branching on the line's direction. A line of no length
// (its table entry puts every pixel on the start) writes back the pixel
// that is there: chosen by a mask rather than a condition, which the
// compiler would make a branch, as half the lines of a zoomed-out board
// have no length.
[[gnu::always_inline]] inline void DrawTinyLine(uint32_t* pixels, int64_t width, int64_t x0, int64_t y0,
                                                int64_t dx, int64_t dy, uint32_t pixel) {
    if (TinyLineOffsets.Width != width) MakeTinyOffsets(width);
    const int64_t entry = (dx + TinySide) * TinyRow + dy + TinySide;
    uint32_t* const start = pixels + y0 * width + x0;
    const uint32_t lit = static_cast<uint32_t>(TinyLineOffsets.Lit[entry]);
    const uint32_t value = (pixel & lit) | (*start & ~lit);
    *start = value;
    for (int i = 0; i < TinySide - 1; ++i) start[TinyLineOffsets.Step[entry][i]] = value;
}

// RasterLine, built into LineTo: most lines of a board lie wholly inside the
// clip or wholly beside it, and cost a few comparisons or their pixels.
[[gnu::always_inline]] inline void DrawLine(Framebuffer& target, const ClipRect clip, int64_t x0,
                                            int64_t y0, int64_t x1, int64_t y1, uint32_t pixel) {
    if (clip.Empty()) return;
    // Boards grow up from the plot origin near the bottom of the window, so
    // at Scale 1 most of a large board lies above the window.
    if (y0 < clip.Top && y1 < clip.Top) return;
    const int64_t dx = x1 - x0;
    const int64_t dy = y1 - y0;
    // Both end points inside, four comparisons without a branch between them.
    const uint64_t clipWidth = static_cast<uint64_t>(int64_t{clip.Right} - clip.Left);
    const uint64_t clipHeight = static_cast<uint64_t>(int64_t{clip.Bottom} - clip.Top);
    const bool inside = (static_cast<uint64_t>(x0 - clip.Left) < clipWidth) &
                        (static_cast<uint64_t>(x1 - clip.Left) < clipWidth) &
                        (static_cast<uint64_t>(y0 - clip.Top) < clipHeight) &
                        (static_cast<uint64_t>(y1 - clip.Top) < clipHeight);
    if (!inside) {
        // Wholly beyond one side of the clip: every pixel of a line lies in
        // the box of its end points, so none is visible.
        if ((x0 < clip.Left && x1 < clip.Left) || (x0 >= clip.Right && x1 >= clip.Right) ||
            (y0 < clip.Top && y1 < clip.Top) || (y0 >= clip.Bottom && y1 >= clip.Bottom)) {
            return;
        }
        if (dx == 0 && dy == 0) return;
        ClippedLine(target, clip, x0, y0, x1, y1, pixel);
        return;
    }
    // Both end points inside: so is every pixel, and the line starts at its
    // first step with the error term n - 1.
    const int64_t adx = dx < 0 ? -dx : dx;
    const int64_t ady = dy < 0 ? -dy : dy;
    const int64_t width = target.Width;
    uint32_t* pixels = target.Pixels.data();
    if (adx <= TinySide && ady <= TinySide) {  // the lines of moves too short to see among them
        DrawTinyLine(pixels, width, x0, y0, dx, dy, pixel);
        return;
    }
    if (dy == 0) {
        const int64_t from = dx > 0 ? x0 : x1 + 1;
        uint32_t* row = pixels + y0 * width;
        std::fill(row + from, row + from + adx, pixel);
        return;
    }
    if (dx == 0) {
        const int64_t from = dy > 0 ? y0 : y1 + 1;
        uint32_t* p = pixels + from * width + x0;
        for (int64_t k = 0; k < ady; ++k, p += width) *p = pixel;
        return;
    }
    const bool xMajor = adx >= ady;
    const int64_t n = xMajor ? adx : ady;
    const int64_t s = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int64_t db = xMajor ? dy : dx;
    Step(pixels, y0 * width + x0, n, xMajor ? s : s * width, xMajor ? width : 1, n - 1, db, n,
         pixel);
}

}  // namespace

void RasterLine(Framebuffer& target, const ClipRect& clip, int64_t x0, int64_t y0, int64_t x1,
                int64_t y1, uint32_t pixel) {
    DrawLine(target, clip, x0, y0, x1, y1, pixel);
}

void RasterLines(Framebuffer& target, const ClipRect& clip, const QueuedLine* lines, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const QueuedLine& line = lines[i];
        DrawLine(target, clip, line.X0, line.Y0, line.X1, line.Y1, line.Pixel);
    }
}

void PrepareRaster(const Framebuffer& target) {
    if (TinyLineOffsets.Width != target.Width) MakeTinyOffsets(target.Width);
}

namespace {

void DrawEllipse(Framebuffer& target, const ClipRect& clip, int64_t x0, int64_t y0, int64_t x1,
                 int64_t y1, const uint32_t* outline, const uint32_t* fill, bool exact) {
    if (clip.Empty() || (outline == nullptr && fill == nullptr)) return;
    const int64_t left = std::min(x0, x1);
    const int64_t top = std::min(y0, y1);
    const int64_t width = std::max(x0, x1) - left;
    const int64_t height = std::max(y0, y1) - top;
    if (width == 0 || height == 0 || (width == 1 && height == 1)) return;
    if (left >= clip.Right || left + width <= clip.Left || top >= clip.Bottom ||
        top + height <= clip.Top) {
        return;
    }
    const EllipsePainter paint{target, clip, left, top, outline, fill};

    if (width > WalkLimit || height > WalkLimit) {
        const int64_t from = std::max<int64_t>(0, int64_t(clip.Top) - top);
        const int64_t to = std::min<int64_t>(height, int64_t(clip.Bottom) - top);
        for (int64_t y = from; y < to; ++y) {
            paint.Row(y, IdealSpan(width, height, y), IdealSpan(width, height, y - 1),
                      IdealSpan(width, height, y + 1));
        }
        return;
    }

    const int64_t visibleTop = int64_t(clip.Top) - top;  // relative
    const int64_t visibleBottom = int64_t(clip.Bottom) - top;  // relative, exclusive
    if (width <= ShapeSide && height <= ShapeSide && !exact) {
        const Shape& shape = ShapeOf(width, height);
        if (left >= clip.Left && top >= clip.Top && left + width <= clip.Right && top + height <= clip.Bottom) {
            // Wholly inside the clip, as most holes are: every row as kept.
            uint32_t* const corner = target.Pixels.data() + top * target.Width + left;
            for (int64_t y = 0; y < height; ++y) {
                uint32_t* const row = corner + y * target.Width;
                const ShapeRow& r = shape.Rows[y];
                ForEachRun(RowParts{r.Lo, r.Hi, r.FillLo, r.FillHi}, outline, fill,
                           [row](int64_t lo, int64_t hi, const uint32_t* pixel) {
                               if (pixel != nullptr) FillSpan(row, lo, hi, *pixel);
                           });
            }
            return;
        }
        const int64_t from = std::max<int64_t>(0, visibleTop);
        const int64_t to = std::min<int64_t>(height, visibleBottom);
        for (int64_t y = from; y < to; ++y) {
            const ShapeRow& row = shape.Rows[y];
            paint.Parts(y, RowParts{row.Lo, row.Hi, row.FillLo, row.FillHi});
        }
        return;
    }
    WalkRows(width, height, visibleTop, visibleBottom,
             [&paint](int64_t y, const Span& span, const Span& above, const Span& below) {
                 paint.Row(y, span, above, below);
             });
}

}  // namespace

void RasterEllipse(Framebuffer& target, const ClipRect& clip, int64_t x0, int64_t y0, int64_t x1,
                   int64_t y1, const uint32_t* outline, const uint32_t* fill) {
    DrawEllipse(target, clip, x0, y0, x1, y1, outline, fill, false);
}

void RasterEllipseExact(Framebuffer& target, const ClipRect& clip, int64_t x0, int64_t y0,
                        int64_t x1, int64_t y1, const uint32_t* outline, const uint32_t* fill) {
    DrawEllipse(target, clip, x0, y0, x1, y1, outline, fill, true);
}

}  // namespace pelmorath::gdi

using namespace pelmorath::gdi;

BOOL WINAPI LineTo(HDC dc, int x, int y) {
    if (Tracing()) Trace("LineTo %d %d", x, y);
    DeviceContext* context = LiveContext(dc);
    if (context == nullptr) return FALSE;
    const int fromX = context->CurrentX;
    const int fromY = context->CurrentY;
    context->CurrentX = x;
    context->CurrentY = y;
    const GdiObject* pen = context->Pen;
    if (context->Target == nullptr || pen == nullptr || pen->Hollow) return TRUE;
    const ClipRect clip = EffectiveClip(*context);
    if (Lines.Bands != 0) {
        // Lines wholly beside the clip (most of a large board at Scale 1)
        // are left out here, before they cost the bands anything.
        if (clip.Empty() || (fromY < clip.Top && y < clip.Top) || (fromY >= clip.Bottom && y >= clip.Bottom) ||
            (fromX < clip.Left && x < clip.Left) || (fromX >= clip.Right && x >= clip.Right)) {
            return TRUE;
        }
        if (QueueLine(*context->Target, clip, QueuedLine{fromX, fromY, x, y, pen->Pixel})) return TRUE;
    }
    DrawLine(*context->Target, clip, fromX, fromY, x, y, pen->Pixel);
    return TRUE;
}

BOOL WINAPI Ellipse(HDC dc, int left, int top, int right, int bottom) {
    if (Tracing()) Trace("Ellipse %d %d %d %d", left, top, right, bottom);
    DeviceContext* context = LiveContext(dc);
    if (context == nullptr) return FALSE;
    if (context->Target == nullptr) return TRUE;
    FlushLines();
    const GdiObject* pen = context->Pen;
    const GdiObject* brush = context->Brush;
    uint32_t outline = 0, fill = 0;
    const bool hasOutline = pen != nullptr && !pen->Hollow;
    const bool hasFill = brush != nullptr && !brush->Hollow;
    if (hasOutline) outline = pen->Pixel;
    if (hasFill) fill = brush->Pixel;
    RasterEllipse(*context->Target, EffectiveClip(*context), left, top, right, bottom,
                  hasOutline ? &outline : nullptr, hasFill ? &fill : nullptr);
    return TRUE;
}
