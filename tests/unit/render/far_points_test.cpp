// Points far off the window: they stay off it on their own side, a line
// from one that crosses the window is drawn where the true line crosses it,
// and every move counts in full. The expected pixels come from the true
// line in exact arithmetic: at each step along its longer axis, the nearest
// pixel across (halves to the smaller coordinate), its end point left out.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/pelmorath_platform.h"
#include "platform/test_hooks.h"
#include "render/drawable_range.h"
#include "render/frame_painter.h"
#include "render/move_plotter.h"
#include "render/preview_state.h"
#include "render/screen_mapping.h"
#include "support/integer_root.h"
#include "support/plot_support.h"
#include "support/temp_dir.h"
#include "support/trace_capture.h"
#include "support/viewer_window.h"

namespace {

__extension__ typedef __int128 Wide;

constexpr int64_t Low = -(int64_t{1} << 27);  // what the drawing calls are handed, at most
constexpr int64_t High = (int64_t{1} << 27) - 1;

using PixelSet = std::set<std::pair<int, int>>;

Wide FloorDiv(Wide a, Wide b) {  // b > 0
    Wide q = a / b;
    if (a % b != 0 && a < 0) --q;
    return q;
}

// The pixels of the true line from (x0, y0) to (x1, y1) inside a box of
// pixels (right and bottom left out).
PixelSet TrueLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1, const RECT& box) {
    PixelSet pixels;
    const int64_t dx = x1 - x0, dy = y1 - y0;
    const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    const int64_t a0 = xMajor ? x0 : y0, b0 = xMajor ? y0 : x0;
    const int64_t da = xMajor ? dx : dy, db = xMajor ? dy : dx;
    const int64_t n = da < 0 ? -da : da;
    const int64_t aLow = xMajor ? box.left : box.top, aEnd = xMajor ? box.right : box.bottom;
    for (int64_t a = aLow; a < aEnd; ++a) {
        const int64_t i = da < 0 ? a0 - a : a - a0;
        if (i < 0 || i >= n) continue;
        // The nearest integer to i*db/n, halves down: -floor((n - 2 i db) / 2n).
        const int64_t b = b0 - static_cast<int64_t>(FloorDiv(Wide(n) - Wide(2) * i * db, Wide(2) * n));
        const int64_t x = xMajor ? a : b, y = xMajor ? b : a;
        if (x >= box.left && x < box.right && y >= box.top && y < box.bottom) {
            pixels.insert({static_cast<int>(x), static_cast<int>(y)});
        }
    }
    return pixels;
}

PixelSet TrueLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int width, int height) {
    return TrueLine(x0, y0, x1, y1, RECT{0, 0, width, height});
}

// The mapping as the plot defines it: the thou truncated toward zero by
// Scale, then the pan and the origin.
int64_t ClientX(int64_t x, int scale, int xOffset) { return x / scale + xOffset + 20; }
int64_t ClientY(int64_t y, int scale, int yOffset) { return int64_t{yOffset} + 800 - y / scale; }

// Every coordinate the trace hands the platform lies in its range.
void ExpectHandedInRange(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        long long v[4];
        int count = 0;
        if (std::sscanf(line.c_str(), "MoveToEx %lld %lld", &v[0], &v[1]) == 2 ||
            std::sscanf(line.c_str(), "LineTo %lld %lld", &v[0], &v[1]) == 2) {
            count = 2;
        } else if (std::sscanf(line.c_str(), "Ellipse %lld %lld %lld %lld", &v[0], &v[1], &v[2], &v[3]) == 4) {
            count = 4;
        }
        for (int k = 0; k < count; ++k) {
            EXPECT_GE(v[k], Low) << line;
            EXPECT_LE(v[k], High) << line;
        }
    }
}

// --- The cut ------------------------------------------------------------------

// Whether the cut lights in the box exactly the true line's pixels, and
// lies in range.
void ExpectCutLightsTheTrueLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1, const RECT& box,
                                const DrawableLine& cut, const std::string& name) {
    for (const int v : {cut.X0, cut.Y0, cut.X1, cut.Y1}) {
        EXPECT_GE(v, Low) << name;
        EXPECT_LE(v, High) << name;
    }
    const PixelSet expected = TrueLine(x0, y0, x1, y1, box);
    const PixelSet lit = TrueLine(cut.X0, cut.Y0, cut.X1, cut.Y1, box);
    EXPECT_EQ(lit, expected) << name << ": (" << x0 << "," << y0 << ") to (" << x1 << "," << y1
                             << ") in (" << box.left << "," << box.top << ")-(" << box.right << ","
                             << box.bottom << "), cut to (" << cut.X0 << "," << cut.Y0 << ") to (" << cut.X1
                             << "," << cut.Y1 << ")";
}

constexpr RECT Window{0, 0, 1200, 900};

TEST(DrawableRange, FarLinesAreCutToTheirPixelsOnTheWindow) {
    const int64_t far = int64_t{1} << 40;
    const struct {
        const char* Name;
        int64_t X0, Y0, X1, Y1;
        RECT Box;
        DrawableLine Cut;
        // The true line's pixels are compared (an end beyond 2^60 is first
        // taken to 2^60, so its cut is not the true line's).
        bool Pixels = true;
    } cases[] = {
        // An end on the window stays; the other goes one step past the
        // window's last column (or one row past it, where the line leaves
        // through the top or bottom).
        {"right from the origin", 20, 800, far, 800, Window, {20, 800, 1200, 800}},
        {"left to the origin", far, 800, 20, 800, Window, {1199, 800, 20, 800}},
        {"across, far at both ends", -far, 500, far, 500, Window, {0, 500, 1200, 500}},
        {"up, from far below", 300, far, 300, -far, Window, {300, 899, 300, -1}},
        {"diagonal, out through the bottom", -(int64_t{1} << 33), -(int64_t{1} << 33) + 100, int64_t{1} << 33,
         (int64_t{1} << 33) + 100, Window, {0, 100, 801, 901}},
        // Lattice points of the true line two and three steps apart.
        {"slope one half", 0, 0, int64_t{1} << 34, int64_t{1} << 33, Window, {0, 0, 1200, 600}},
        {"slope one third", 0, 0, 3 * (int64_t{1} << 30), int64_t{1} << 30, Window, {0, 0, 1200, 400}},
        // Through (600, 400.5) with a slope a little over 1/6 (by 1/(3 2^42)):
        // halves go down, so it lights row 400 at column 600 and row 402 at
        // 606 (just over 401.5); no line of slope 1/6 does both, the simplest
        // slope that lights all of its pixels is 101/605, through lattice
        // points 605 steps apart.
        {"a fitted slope", -(int64_t{1} << 41) + 600, -366503875525, (int64_t{1} << 41) + 600, 366503876326,
         Window, {-2, 300, 1208, 502}},
        // y = x - 3000 leaves the 10 rows of the box at column -4991.
        {"in a window away from zero", -far, -far - 3000, far, far - 3000, RECT{-5000, -8000, -4000, -7990},
         {-5000, -8000, -4989, -7989}},
        // Lines that light nothing on the window: a line of no length at
        // the end point taken into the range.
        {"beside the window", -far, -10, far, -10, Window, {134217727, -10, 134217727, -10}},
        {"beside the range", int64_t{1} << 28, 0, 0, int64_t{1} << 28, Window, {0, 134217727, 0, 134217727}},
        {"no window", 20, 800, far, 800, RECT{0, 0, 0, 0}, {134217727, 800, 134217727, 800}},
        {"a point out of range", far, 5, far, 5, Window, {134217727, 5, 134217727, 5}},
        {"beyond 2^60", 0, 0, INT64_MAX, 0, Window, {0, 0, 1200, 0}, false},
        {"in range", -134217728, 134217727, 134217727, -134217728, Window,
         {-134217728, 134217727, 134217727, -134217728}},
    };
    for (const auto& c : cases) {
        const DrawableLine cut = CutToDrawable(c.X0, c.Y0, c.X1, c.Y1, c.Box);
        EXPECT_EQ(cut.X0, c.Cut.X0) << c.Name;
        EXPECT_EQ(cut.Y0, c.Cut.Y0) << c.Name;
        EXPECT_EQ(cut.X1, c.Cut.X1) << c.Name;
        EXPECT_EQ(cut.Y1, c.Cut.Y1) << c.Name;
        if (c.Pixels) ExpectCutLightsTheTrueLine(c.X0, c.Y0, c.X1, c.Y1, c.Box, cut, c.Name);
    }
}

// Random far lines, both ends beyond the range, across windows of every
// size and place; and with one end on or near the window: the cut's pixels
// there, by the rule in exact arithmetic, are the true line's.
TEST(DrawableRange, RandomCutsLightTheTrueLineInTheirWindow) {
    std::mt19937_64 random(31415);
    const auto uniform = [&](int64_t lo, int64_t hi) {
        return lo + static_cast<int64_t>(random() % static_cast<uint64_t>(hi - lo + 1));
    };
    for (int i = 0; i < 3000; ++i) {
        const int64_t left = uniform(-(1 << 19), 1 << 19), top = uniform(-(1 << 19), 1 << 19);
        const int64_t width = i % 10 == 0 ? uniform(1, 3) : uniform(1, 1500);
        const int64_t height = i % 10 == 1 ? uniform(1, 3) : uniform(1, 1500);
        const RECT box{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(left + width),
                       static_cast<LONG>(top + height)};
        // A point on or near the box, and far directions through it.
        const int64_t qx = uniform(left - 2, left + width + 1), qy = uniform(top - 2, top + height + 1);
        const auto far = [&] {
            const int64_t reach = int64_t{1} << uniform(28, 52);
            return std::make_pair(uniform(-reach, reach), uniform(-reach, reach));
        };
        const auto [ux, uy] = far();
        int64_t x0 = qx - ux, y0 = qy - uy;
        if (i % 3 == 0) {  // one end at the point
            x0 = qx;
            y0 = qy;
        } else if (i % 3 == 1) {  // the far end in its own direction: a line that may pass beside
            const auto [vx, vy] = far();
            x0 = qx + vx;
            y0 = qy + vy;
        }
        const int64_t x1 = qx + ux, y1 = qy + uy;
        if (i % 2 == 0) {
            ExpectCutLightsTheTrueLine(x0, y0, x1, y1, box, CutToDrawable(x0, y0, x1, y1, box), "forward");
        } else {
            ExpectCutLightsTheTrueLine(x1, y1, x0, y0, box, CutToDrawable(x1, y1, x0, y0, box), "back");
        }
        if (::testing::Test::HasFailure()) break;
    }
}

// The plotter hands a line in range over as it is, without the cut; the cut
// itself gives the same line back.
TEST(DrawableRange, LinesInRangePassUnchanged) {
    std::mt19937_64 random(14);
    const int64_t edges[] = {Low, Low + 1, -1, 0, 1, High - 1, High};
    std::vector<int64_t> values(std::begin(edges), std::end(edges));
    for (int i = 0; i < 2000; ++i) values.push_back(Low + static_cast<int64_t>(random() % (High - Low + 1)));
    for (int i = 0; i < 20000; ++i) {
        const int64_t x0 = values[random() % values.size()], y0 = values[random() % values.size()];
        const int64_t x1 = values[random() % values.size()], y1 = values[random() % values.size()];
        ASSERT_TRUE(AllDrawable(x0, y0, x1, y1));
        const DrawableLine cut = CutToDrawable(x0, y0, x1, y1, RECT{0, 0, 1200, 900});
        ASSERT_EQ(cut.X0, x0);
        ASSERT_EQ(cut.Y0, y0);
        ASSERT_EQ(cut.X1, x1);
        ASSERT_EQ(cut.Y1, y1);
    }
    for (int64_t v : {Low - 1, High + 1, int64_t{INT_MAX}, int64_t{INT_MIN}, INT64_MIN, INT64_MAX}) {
        EXPECT_FALSE(Drawable(v)) << v;
        EXPECT_FALSE(AllDrawable(0, 0, 0, v)) << v;
        EXPECT_FALSE(AllDrawable(v, 0, 0, 0)) << v;
    }
}

TEST(DrawableRange, WideQuotients) {
    const struct {
        int64_t A, B, C, D, Quotient, Remainder;
    } cases[] = {
        {3, 5, 1, 4, 4, 0},
        {-3, 5, 0, 4, -4, 1},
        {3, -5, -1, 4, -4, 0},
        {0, 0, -1, 7, -1, 6},
        {int64_t{1} << 40, int64_t{1} << 40, 5, int64_t{1} << 30, int64_t{1} << 50, 5},
        {-(int64_t{1} << 40), int64_t{1} << 40, 5, int64_t{1} << 30, -(int64_t{1} << 50), 5},
        {int64_t{1} << 61, int64_t{1} << 61, 0, 3, int64_t{1} << 62, 0},     // saturates
        {-(int64_t{1} << 61), int64_t{1} << 61, 0, 3, -(int64_t{1} << 62), 0},
    };
    for (const auto& c : cases) {
        for (const WideQuotient q : {FloorMulAddDiv(c.A, c.B, c.C, c.D), FloorMulAddDivInHalves(c.A, c.B, c.C, c.D)}) {
            EXPECT_EQ(q.Quotient, c.Quotient) << c.A << " " << c.B << " " << c.C << " " << c.D;
            EXPECT_EQ(q.Remainder, c.Remainder) << c.A << " " << c.B << " " << c.C << " " << c.D;
        }
    }
    // The form without 128-bit integers agrees with the one with them.
    std::mt19937_64 random(27);
    for (int i = 0; i < 200000; ++i) {
        const int bits = 1 + static_cast<int>(random() % 62);
        const auto any = [&](int b) {
            const int64_t v = static_cast<int64_t>(random() >> (64 - b));
            return (random() & 1) ? -v : v;
        };
        const int64_t a = any(bits), b = any(1 + static_cast<int>(random() % 62)), c = any(63);
        int64_t d = any(1 + static_cast<int>(random() % 62));
        if (d <= 0) d = -d + 1;
        const WideQuotient wide = FloorMulAddDiv(a, b, c, d);
        const WideQuotient halves = FloorMulAddDivInHalves(a, b, c, d);
        ASSERT_EQ(wide.Quotient, halves.Quotient) << a << " " << b << " " << c << " " << d;
        if (wide.Quotient > -(int64_t{1} << 62) && wide.Quotient < (int64_t{1} << 62)) {
            ASSERT_EQ(wide.Remainder, halves.Remainder) << a << " " << b << " " << c << " " << d;
        }
    }
}

// --- Moves, holes and markers ----------------------------------------------------

class FarMoves : public PlotStateTest {
protected:
    PixelSet Lit() const {
        PlatformPixels px;
        EXPECT_TRUE(GetDCPixels(dc_, &px));
        PixelSet lit;
        for (int y = 0; y < px.Height; ++y)
            for (int x = 0; x < px.Width; ++x)
                if (px.Pixels[y * px.Stride + x] != 0) lit.insert({x, y});
        return lit;
    }
    // A fresh black surface and plot state.
    void Clear() {
        TearDown();
        SetUp();
    }
};

std::string Describe(const PixelSet& pixels) {
    if (pixels.empty()) return "none";
    return std::to_string(pixels.size()) + " from (" + std::to_string(pixels.begin()->first) + "," +
           std::to_string(pixels.begin()->second) + ") to (" + std::to_string(pixels.rbegin()->first) + "," +
           std::to_string(pixels.rbegin()->second) + ")";
}

struct MoveCase {
    const char* Name;
    int Scale, XOffset, YOffset;
    int64_t PenX, PenY;  // thou
    int64_t Dx, Dy;      // thou
    // Where the true line enters and leaves the window (the lit pixels with
    // the smallest and the largest column, then row); 0 pixels: none lit.
    size_t Pixels;
    int FirstX, FirstY, LastX, LastY;
};

TEST_F(FarMoves, TheTrueLineCrossesTheWindow) {
    const MoveCase cases[] = {
        {"right, far", 1, 0, 0, 0, 0, 4000000000, 0, 1180, 20, 800, 1199, 800},
        {"left, far", 1, 0, 0, 0, 0, -4000000000, 0, 21, 0, 800, 20, 800},
        {"up, far", 1, 0, 0, 0, 0, 0, 4000000000, 801, 20, 0, 20, 800},
        {"down, far", 1, 0, 0, 0, 0, 0, -4000000000, 100, 20, 800, 20, 899},
        // y = 800 - (2/3)(x - 20): it leaves at column 1199, row 800 - 786.
        {"up and right", 1, 0, 0, 0, 0, 3000000000, 2000000000, 1180, 20, 800, 1199, 14},
        {"down and left, steep", 1, 0, 0, 0, 0, -1000000000, -3999999999, 82, 0, 878, 20, 801},
        // From far up and left to the origin, whose pixel is left out.
        {"in from far", 1, 0, 0, -3000000000, 1000000000, 3000000000, -1000000000, 20, 0, 793, 19, 800},
        // Through the origin with slope 3/4, far at both ends.
        {"across, far at both ends", 1, 0, 0, -2000000000, -1500000000, 4000000000, 3000000000,
         1088, 0, 815, 1087, 0},
        {"across, off the lattice", 1, 0, 0, -2000000001, -1499999999, 4000000003, 2999999997,
         1089, 0, 816, 1088, 0},
        {"beside the window", 1, 0, 0, -3000000000, 2000000000, 4000000000, 1000000000, 0, 0, 0, 0, 0},
        // Zoomed out and panned, from a pen beyond 2^32 thou in to plot zero,
        // at (120, 500), with slope 1/2.
        {"zoomed out and panned, beyond 32 bits", 40, 100, -300, -8000000000, 4000000000, 8000000000,
         -4000000000, 120, 0, 440, 119, 499},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Clear();
        PreviewState.View.Scale = c.Scale;
        PreviewState.View.XOffset = c.XOffset;
        PreviewState.View.YOffset = c.YOffset;
        PreviewState.Plot.PenX = c.PenX;
        PreviewState.Plot.PenY = c.PenY;
        PreviewState.Plot.TotalDisplacement = 0;
        TraceCapture trace;
        PlotMove(c.Dx, c.Dy);
        ExpectHandedInRange(trace.Lines());
        const PixelSet expected =
            TrueLine(ClientX(c.PenX, c.Scale, c.XOffset), ClientY(c.PenY, c.Scale, c.YOffset),
                     ClientX(c.PenX + c.Dx, c.Scale, c.XOffset), ClientY(c.PenY + c.Dy, c.Scale, c.YOffset),
                     Width, Height);
        const PixelSet lit = Lit();
        EXPECT_EQ(lit, expected) << "lit " << Describe(lit) << ", true line " << Describe(expected);
        EXPECT_EQ(expected.size(), c.Pixels);
        if (c.Pixels > 0 && !expected.empty()) {
            EXPECT_EQ(*expected.begin(), std::make_pair(c.FirstX, c.FirstY));
            EXPECT_EQ(*expected.rbegin(), std::make_pair(c.LastX, c.LastY));
        }
        EXPECT_EQ(PreviewState.Plot.PenX, c.PenX + c.Dx);
        EXPECT_EQ(PreviewState.Plot.PenY, c.PenY + c.Dy);
        EXPECT_EQ(PreviewState.Plot.TotalDisplacement, ReferenceLengthWide(c.Dx, c.Dy));
    }
}

// Random lines through the window from far away, one end on the window or
// both far off: the pixels lit are those of the true line.
TEST_F(FarMoves, RandomFarLinesLightTheTrueLine) {
    std::mt19937_64 random(2718);
    const auto uniform = [&](int64_t lo, int64_t hi) {
        return lo + static_cast<int64_t>(random() % static_cast<uint64_t>(hi - lo + 1));
    };
    int differing = 0;
    for (int i = 0; i < 600; ++i) {
        Clear();
        // A point of the window and a far direction through it.
        const int64_t qx = uniform(0, Width - 1), qy = uniform(0, Height - 1);
        const int64_t reach = int64_t{1} << uniform(28, 34);
        const int64_t ux = uniform(-reach, reach), uy = uniform(-reach, reach);
        int64_t x0 = qx, y0 = qy;
        if (i % 2 == 1) {  // both ends far: the far point on the other side
            const int64_t back = uniform(1, 1 << 12);
            x0 = qx - ux / back * uniform(1, 4096) / 64;
            y0 = qy - uy / back * uniform(1, 4096) / 64;
        }
        const int64_t x1 = qx + ux, y1 = qy + uy;
        SelectObject(dc_, GetStockObject(WHITE_PEN));
        TraceCapture trace;
        DrawClientLine(dc_, x0, y0, x1, y1);
        ExpectHandedInRange(trace.Lines());
        const PixelSet expected = TrueLine(x0, y0, x1, y1, Width, Height);
        const PixelSet lit = Lit();
        if (lit != expected) {
            ++differing;
            ADD_FAILURE() << "(" << x0 << "," << y0 << ") to (" << x1 << "," << y1 << "): lit "
                          << Describe(lit) << ", true line " << Describe(expected);
        }
    }
    EXPECT_EQ(differing, 0);
}

// Random lines across the window with both ends beyond the range, drawn: in
// about one in a hundred the true line passes within 1e-5 of a pixel's half
// on the window, where rounding the far ends would light the pixel across.
TEST_F(FarMoves, RandomLinesFarAtBothEndsLightTheTrueLine) {
    std::mt19937_64 random(1618);
    const auto uniform = [&](int64_t lo, int64_t hi) {
        return lo + static_cast<int64_t>(random() % static_cast<uint64_t>(hi - lo + 1));
    };
    int differing = 0;
    for (int i = 0; i < 400; ++i) {
        Clear();
        const int64_t qx = uniform(0, Width - 1), qy = uniform(0, Height - 1);
        const int64_t reach = int64_t{1} << uniform(35, 45);
        const int64_t ux = uniform(-reach, reach), uy = uniform(-reach, reach);
        const int64_t back = uniform(1, 16);
        const int64_t x0 = qx - ux / 4 * back, y0 = qy - uy / 4 * back;
        const int64_t x1 = qx + ux, y1 = qy + uy;
        SelectObject(dc_, GetStockObject(WHITE_PEN));
        TraceCapture trace;
        DrawClientLine(dc_, x0, y0, x1, y1);
        ExpectHandedInRange(trace.Lines());
        const PixelSet expected = TrueLine(x0, y0, x1, y1, Width, Height);
        const PixelSet lit = Lit();
        if (lit != expected) {
            ++differing;
            ADD_FAILURE() << "(" << x0 << "," << y0 << ") to (" << x1 << "," << y1 << "): lit "
                          << Describe(lit) << ", true line " << Describe(expected);
        }
    }
    EXPECT_EQ(differing, 0);
}

// Lines that pass within 2^-40 of a pixel's half on the window, or through
// it: rounding the far ends to lattice points moves them by about 1e-5
// pixel, enough to light the pixel across. Each passes (X, Y +- 1/2) and
// lights (X, Y) there (the row, or for a steep line the column, across from
// the half is named).
TEST_F(FarMoves, LinesThroughAHalfLightTheSideTheTrueLineLights) {
    const struct {
        int64_t X0, Y0, X1, Y1;
        int X, Y;
    } cases[] = {
        // Through (600, 400.5) exactly: halves go to the smaller row.
        {-1099511627176, -716971023747, 1099511628376, 716971024548, 600, 400},
        // 2^-41 above (600, 400.5), then below it.
        {-733007751251, -366503875526, 1466015504301, 733007752253, 600, 401},
        {-733007751251, -366503875524, 1466015504301, 733007752249, 600, 400},
        // Down to the left, 1/(2^40 + 6) below (17, 871.5).
        {733007751872, -366503875058, -366503875910, 183251938836, 17, 872},
        // Through (1187, 3.5), falling.
        {-2199023254366, 857677878147, 2199023256740, -857677878140, 1187, 3},
        {733007752812, 366503876045, -366503874974, -183251937842, 955, 120},
        // Steep: the halves lie between columns.
        {-122167958192, -733007751253, 244335917735, 1466015504303, 451, 600},
        {-742840167144, 1099511628478, 742840167745, -1099511627078, 300, 700},
        {2932031007471, 5864062014869, -1466015503639, -2932031007339, 65, 64},
        {91625969785, -183251937068, -183251937168, 366503876832, 800, 899},
    };
    for (const auto& c : cases) {
        Clear();
        SelectObject(dc_, GetStockObject(WHITE_PEN));
        TraceCapture trace;
        DrawClientLine(dc_, c.X0, c.Y0, c.X1, c.Y1);
        ExpectHandedInRange(trace.Lines());
        const PixelSet expected = TrueLine(c.X0, c.Y0, c.X1, c.Y1, Width, Height);
        EXPECT_EQ(expected.count({c.X, c.Y}), 1u) << c.X << "," << c.Y;
        const PixelSet lit = Lit();
        EXPECT_EQ(lit.count({c.X, c.Y}), 1u) << "(" << c.X0 << "," << c.Y0 << ") to (" << c.X1 << "," << c.Y1 << ")";
        EXPECT_EQ(lit, expected) << "(" << c.X0 << "," << c.Y0 << ") to (" << c.X1 << "," << c.Y1 << "): lit "
                                 << Describe(lit) << ", true line " << Describe(expected);
    }
}

// --- Whole frames ------------------------------------------------------------------

// One repaint of an offscreen window, as the viewer paints it.
class FarFrames : public ::testing::Test {
protected:
    static constexpr int Width = 1200;
    static constexpr int Height = 900;
    // The text block ends above this row; below it is only the plot.
    static constexpr int PlotTop = 90;

    void SetUp() override {
        window_ = OpenViewerWindowForTest("FarFrames", Width, Height);
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override {
        PreviewState = PreviewStateRecord{};
        ResetWindowsForTest();
    }
    // Paints the board and drill file given; returns the plot's pixels and
    // leaves the trace in *lines.
    std::vector<uint32_t> Paint(const std::string& script, const std::string& drill, std::vector<std::string>* lines) {
        const std::string path = dir_.Write("board.scr", script);
        dir_.Write("board.drd", drill);
        std::snprintf(PreviewState.Board.ScriptPath, sizeof PreviewState.Board.ScriptPath, "%s", path.c_str());
        TracedRepaint repaint = RepaintTracedForTest(window_);
        if (lines != nullptr) *lines = repaint.Trace;
        PlatformPixels px;
        EXPECT_TRUE(GetWindowPixels(window_, &px));
        std::vector<uint32_t> plot;
        for (int y = PlotTop; y < Height; ++y)
            for (int x = 0; x < Width; ++x) plot.push_back(px.Pixels[y * px.Stride + x]);
        return plot;
    }
    TempDir dir_;
    HWND window_ = nullptr;
};

struct FrameLine {
    int64_t X0, Y0, X1, Y1;  // client pixels of the true line
    uint32_t Colour;
};

struct FrameCase {
    const char* Name;
    int Mirrored, Scale, XOffset, YOffset, XDrillOffset, YDrillOffset;
    const char* Script;
    const char* Drill;
    // The same view of a board in range that draws what the case draws on
    // the window, but for the lines below, which come last.
    const char* ReferenceScript;
    const char* ReferenceDrill;
    std::vector<FrameLine> Lines;
    int Total, Milled;  // thou
};

constexpr uint32_t White = 0xFFFFFF, Grey = 0x505050;
constexpr int64_t IntMax = INT_MAX;

// Far points in each direction at the default view, after pans and with
// extreme drill offsets: nothing is drawn on the window by what lies off it,
// the lines that cross it are the true ones, and each move counts in full.
TEST_F(FarFrames, FarPointsStayOffTheWindow) {
    const FrameCase cases[] = {
        // 60000000 is INT_MAX thou; the hole and its marker lie out there.
        {"default view, far left, a hole there", 1, 1, 0, 0, 0, 0, "wire (0 0) (60000000 0)\n", "T1\nX0Y0\n",
         "", "", {{20, 800, 20 - IntMax, 800, White}}, INT_MAX, INT_MAX},
        {"default view, far up, a hole there", 1, 1, 0, 0, 0, 0, "wire (0 0) (0 60000000)\n", "T1\nX0Y0\n",
         "", "", {{20, 800, 20, 800 - IntMax, White}}, INT_MAX, INT_MAX},
        {"not mirrored, far right", 0, 1, 0, 0, 0, 0, "wire (0 0) (60000000 0)\n", "T1\nX0Y0\n", "", "",
         {{20, 800, 20 + IntMax, 800, White}}, INT_MAX, INT_MAX},
        // 30000000 up is 1135675348 thou (divided by 1.04, then in thou): the
        // line leaves the window at column 1199, row 176.
        {"not mirrored, far right and up", 0, 1, 0, 0, 0, 0, "wire (0 0) (60000000 30000000)\n", "", "", "",
         {{20, 800, 20 + IntMax, 800 - 1135675348, White}}, INT_MAX, INT_MAX},
        // Five Shift+Down: the board lies above the window, its far point
        // farther up still.
        {"board above the window after five pans down", 1, 1, 0, -1000, 0, 0, "wire (0 0) (0 60000000)\n",
         "T1\nX0Y0\n", "", "", {}, INT_MAX, INT_MAX},
        // The origin marker at the end of the range; its arm reaches past it.
        {"panned to the right end of the range", 1, 1, INT_MAX - 25, 0, 0, 0, "", "", "", "", {}, 0, 0},
        {"panned to the lower end of the range", 1, 1, 0, INT_MAX - 805, 0, 0, "", "", "", "", {}, 0, 0},
        {"panned to the left end of the range", 1, 1, INT_MIN, 0, 0, 0, "", "", "", "", {}, 0, 0},
        {"panned to the upper end of the range", 1, 1, 0, INT_MIN, 0, 0, "", "", "", "", {}, 0, 0},
        // A hole 20 thou short of INT_MAX: its box reaches past it.
        {"drill offset near INT_MAX", 1, 1, 0, 0, INT_MAX - 20, 300, "", "T1\nX0Y0\nX1040Y0\n", "", "", {},
         1000, 0},
        {"drill offset INT_MIN", 1, 1, 0, 0, INT_MIN, 0, "", "T1\nX0Y0\nX1040Y0\n", "", "", {}, 1000, 0},
        {"drill offset up near INT_MAX", 0, 1, 0, 0, 0, INT_MAX - 5, "", "T1\nX0Y0\n", "", "", {}, 0, 0},
        {"drill offset down INT_MIN", 0, 1, 0, 0, 0, INT_MIN, "", "T1\nX0Y0\n", "", "", {}, 0, 0},
        // From a far hole up and right to one far down and left: the move
        // runs along x + y = 820 across the window.
        {"between two far holes across the window", 0, 1, 0, 0, INT_MAX, INT_MAX, "",
         "X2147483647Y2147483647\nX-2147483648Y-2147483648\n", "", "",
         {{20 + IntMax, 800 - IntMax, 20 + IntMax - 4129776245, 800 - IntMax + 4129776245, Grey}}, INT_MAX, 0},
        // From a hole on the origin to one 4129776245 thou down.
        {"to a far hole down", 1, 1, 0, 0, 0, 0, "", "T1\nX0Y2147483647\nX0Y-2147483648\n", "", "T1\nX0Y0\n",
         {{20, 800, 20, 800 + 4129776245, Grey}}, INT_MAX, 0},
        {"to a far hole down, zoomed out", 1, 2, 0, 0, 0, 0, "", "T1\nX0Y2147483647\nX0Y-2147483648\n", "",
         "T1\nX0Y0\n", {{20, 800, 20, 800 + 2064888122, Grey}}, INT_MAX, 0},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto view = [&] {
            PreviewState.View.Mirrored = c.Mirrored;
            PreviewState.View.Scale = c.Scale;
            PreviewState.View.XOffset = c.XOffset;
            PreviewState.View.YOffset = c.YOffset;
            PreviewState.View.XDrillOffset = c.XDrillOffset;
            PreviewState.View.YDrillOffset = c.YDrillOffset;
        };
        view();
        std::vector<uint32_t> expected = Paint(c.ReferenceScript, c.ReferenceDrill, nullptr);
        for (const FrameLine& line : c.Lines) {
            for (const auto& [x, y] : TrueLine(line.X0, line.Y0, line.X1, line.Y1, Width, Height))
                if (y >= PlotTop) expected[static_cast<size_t>((y - PlotTop) * Width + x)] = line.Colour;
        }
        view();
        std::vector<std::string> lines;
        const std::vector<uint32_t> plot = Paint(c.Script, c.Drill, &lines);
        ExpectHandedInRange(lines);
        int wrong = 0;
        std::string first;
        for (size_t i = 0; i < plot.size(); ++i) {
            if (plot[i] == expected[i]) continue;
            if (wrong++ == 0) {
                first = "(" + std::to_string(i % Width) + "," + std::to_string(i / Width + PlotTop) + ")";
            }
        }
        EXPECT_EQ(wrong, 0) << "pixels unlike the true frame, the first at " << first;
        EXPECT_EQ(PreviewState.Plot.TotalDisplacement, c.Total);
        EXPECT_EQ(PreviewState.Plot.MilledLength, c.Milled);
    }
}

}  // namespace
