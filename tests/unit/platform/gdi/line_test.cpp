// LineTo: the pixels of one-pixel lines in every direction, the left-out end
// point, the current point, and clipping at any distance.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "canvas.h"

using gditest::Canvas;
using gditest::Pixel;

namespace {

__extension__ typedef __int128 Wide;

Wide FloorDiv(Wide a, Wide b) {
    Wide q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// The pixels of the line (x0,y0)->(x1,y1) that lie in [0,w) x [0,h), straight
// from the rule: step the longer axis, the other coordinate is the exact
// value on the line rounded to nearest with halves to the smaller one,
// ceil(v - 1/2) = floor(v + 1/2 - epsilon). Walks the visible range only.
std::set<Pixel> Expected(long long x0, long long y0, long long x1, long long y1, int w, int h) {
    std::set<Pixel> out;
    const long long dx = x1 - x0, dy = y1 - y0;
    const long long adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    if (adx == 0 && ady == 0) return out;
    const bool xMajor = adx >= ady;
    const long long n = xMajor ? adx : ady;
    const long long lim = xMajor ? w : h;
    for (long long major = 0; major < lim; ++major) {
        const long long start = xMajor ? x0 : y0;
        const long long step = (xMajor ? dx : dy) < 0 ? -1 : 1;
        const long long i = (major - start) * step;
        if (i < 0 || i >= n) continue;
        const long long d = xMajor ? dy : dx;
        // minor offset = ceil((2*i*d - n) / (2n))
        const Wide num = Wide(2) * i * d - n;
        const Wide offset = -FloorDiv(-num, Wide(2) * n);
        const Wide minor = Wide(xMajor ? y0 : x0) + offset;
        const long long other = xMajor ? h : w;
        if (minor < 0 || minor >= other) continue;
        if (xMajor)
            out.insert({major, static_cast<long long>(minor)});
        else
            out.insert({static_cast<long long>(minor), major});
    }
    return out;
}

std::set<Pixel> Parse(const std::string& text, long long ox, long long oy) {
    std::set<Pixel> out;
    std::istringstream in(text);
    long long x, y;
    while (in >> x >> y) out.insert({x + ox, y + oy});
    return out;
}

std::string Show(const std::set<Pixel>& pixels) {
    std::string s;
    for (const auto& [x, y] : pixels) s += "(" + std::to_string(x) + "," + std::to_string(y) + ") ";
    return s;
}

TEST(LineTo, ReferencePixelsInEveryDirection) {
    struct Case {
        int dx, dy;
        const char* pixels;  // relative to the start point
    };
    const Case cases[] = {
        // x-major, halves go to the smaller y
        {10, 3, "0 0 1 0 2 1 3 1 4 1 5 1 6 2 7 2 8 2 9 3"},
        {-10, 3, "0 0 -1 0 -2 1 -3 1 -4 1 -5 1 -6 2 -7 2 -8 2 -9 3"},
        {10, -3, "0 0 1 0 2 -1 3 -1 4 -1 5 -2 6 -2 7 -2 8 -2 9 -3"},
        {-10, -3, "0 0 -1 0 -2 -1 -3 -1 -4 -1 -5 -2 -6 -2 -7 -2 -8 -2 -9 -3"},
        // y-major, halves go to the smaller x
        {3, 10, "0 0 0 1 1 2 1 3 1 4 1 5 2 6 2 7 2 8 3 9"},
        {3, -10, "0 0 0 -1 1 -2 1 -3 1 -4 1 -5 2 -6 2 -7 2 -8 3 -9"},
        {-3, 10, "0 0 0 1 -1 2 -1 3 -1 4 -2 5 -2 6 -2 7 -2 8 -3 9"},
        {-3, -10, "0 0 0 -1 -1 -2 -1 -3 -1 -4 -2 -5 -2 -6 -2 -7 -2 -8 -3 -9"},
        // short lines with a tie at their middle
        {2, 1, "0 0 1 0"},
        {2, -1, "0 0 1 -1"},
        {-2, 1, "0 0 -1 0"},
        {-2, -1, "0 0 -1 -1"},
        {1, 2, "0 0 0 1"},
        {-1, 2, "0 0 -1 1"},
        {1, -2, "0 0 0 -1"},
        {-1, -2, "0 0 -1 -1"},
        // diagonals count as x-major, axes
        {5, 5, "0 0 1 1 2 2 3 3 4 4"},
        {-5, 5, "0 0 -1 1 -2 2 -3 3 -4 4"},
        {5, -5, "0 0 1 -1 2 -2 3 -3 4 -4"},
        {-5, -5, "0 0 -1 -1 -2 -2 -3 -3 -4 -4"},
        {4, 0, "0 0 1 0 2 0 3 0"},
        {-4, 0, "0 0 -1 0 -2 0 -3 0"},
        {0, 4, "0 0 0 1 0 2 0 3"},
        {0, -4, "0 0 0 -1 0 -2 0 -3"},
        // the end point is left out
        {1, 0, "0 0"},
        {1, 1, "0 0"},
        {0, -1, "0 0"},
    };
    for (const Case& c : cases) {
        Canvas canvas(40, 40);
        canvas.UsePen(RGB(255, 255, 255));
        canvas.Line(20, 20, 20 + c.dx, 20 + c.dy);
        const auto expected = Parse(c.pixels, 20, 20);
        EXPECT_EQ(canvas.Lit(), expected)
            << "to (" << c.dx << "," << c.dy << "): got " << Show(canvas.Lit());
        // The rule the oracle of the other tests follows gives the same.
        EXPECT_EQ(Expected(20, 20, 20 + c.dx, 20 + c.dy, 40, 40), expected);
    }
}

TEST(LineTo, ZeroLengthDrawsNothingAndEveryLineMovesTheCurrentPoint) {
    Canvas canvas(16, 16);
    canvas.UsePen(RGB(255, 255, 255));
    MoveToEx(canvas.Dc(), 5, 5, nullptr);
    EXPECT_TRUE(LineTo(canvas.Dc(), 5, 5));
    EXPECT_TRUE(canvas.Lit().empty());

    // Consecutive LineTo calls chain from the last end point.
    EXPECT_TRUE(LineTo(canvas.Dc(), 8, 5));
    EXPECT_TRUE(LineTo(canvas.Dc(), 8, 7));
    POINT previous{};
    MoveToEx(canvas.Dc(), 0, 0, &previous);
    EXPECT_EQ(previous.x, 8);
    EXPECT_EQ(previous.y, 7);
    EXPECT_EQ(canvas.Lit(), (std::set<Pixel>{{5, 5}, {6, 5}, {7, 5}, {8, 5}, {8, 6}}));
}

TEST(LineTo, DrawsInThePenColourAndNotAtAllWithTheNullPen) {
    Canvas canvas(8, 8);
    canvas.UsePen(RGB(10, 20, 30));
    canvas.Line(0, 0, 3, 0);
    EXPECT_EQ(canvas.At(0, 0), 0x0A141Eu);
    EXPECT_EQ(canvas.At(2, 0), 0x0A141Eu);

    SelectObject(canvas.Dc(), GetStockObject(NULL_PEN));
    canvas.Line(0, 4, 7, 4);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(canvas.At(x, 4), 0u);
    POINT previous{};
    MoveToEx(canvas.Dc(), 0, 0, &previous);
    EXPECT_EQ(previous.x, 7);  // the null pen still moves the current point
}

TEST(LineTo, ReversedLinesLightTheSamePixelsApartFromTheEnds) {
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> coordinate(0, 47);
    for (int round = 0; round < 400; ++round) {
        const int x0 = coordinate(random), y0 = coordinate(random);
        const int x1 = coordinate(random), y1 = coordinate(random);
        if (x0 == x1 && y0 == y1) continue;
        Canvas forward(48, 48), backward(48, 48);
        forward.UsePen(RGB(255, 255, 255));
        backward.UsePen(RGB(255, 255, 255));
        forward.Line(x0, y0, x1, y1);
        backward.Line(x1, y1, x0, y0);
        auto a = forward.Lit();
        auto b = backward.Lit();
        EXPECT_TRUE(a.count({x0, y0}) && !a.count({x1, y1}));
        a.insert({x1, y1});
        b.insert({x0, y0});
        ASSERT_EQ(a, b) << "(" << x0 << "," << y0 << ") - (" << x1 << "," << y1 << ")";
    }
}

TEST(LineTo, ClippingKeepsExactlyTheUnclippedPixelsInside) {
    // The same lines into a small bitmap and, shifted, into a bitmap large
    // enough to hold them whole: inside the small one the pixels must agree.
    constexpr int SmallW = 37, SmallH = 23, Shift = 150;
    std::mt19937 random(99);
    std::uniform_int_distribution<int> coordinate(-120, 140);
    for (int round = 0; round < 300; ++round) {
        const int x0 = coordinate(random), y0 = coordinate(random);
        const int x1 = coordinate(random), y1 = coordinate(random);
        Canvas small(SmallW, SmallH), large(2 * Shift + 10, 2 * Shift + 10);
        small.UsePen(RGB(255, 255, 255));
        large.UsePen(RGB(255, 255, 255));
        small.Line(x0, y0, x1, y1);
        large.Line(x0 + Shift, y0 + Shift, x1 + Shift, y1 + Shift);
        std::set<Pixel> inside;
        for (const auto& [x, y] : large.Lit()) {
            const long long sx = x - Shift, sy = y - Shift;
            if (sx >= 0 && sx < SmallW && sy >= 0 && sy < SmallH) inside.insert({sx, sy});
        }
        ASSERT_EQ(small.Lit(), inside) << "(" << x0 << "," << y0 << ") - (" << x1 << "," << y1 << ")";
        ASSERT_EQ(small.Lit(), Expected(x0, y0, x1, y1, SmallW, SmallH));
    }
}

TEST(LineTo, ClipRectangleInsideTheBitmapIsHonoured) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coordinate(-10, 50);
    for (int round = 0; round < 200; ++round) {
        const int x0 = coordinate(random), y0 = coordinate(random);
        const int x1 = coordinate(random), y1 = coordinate(random);
        Canvas clipped(40, 40), whole(40, 40);
        clipped.UsePen(RGB(255, 255, 255));
        whole.UsePen(RGB(255, 255, 255));
        clipped.SetClipRect(5, 8, 30, 21);
        clipped.Line(x0, y0, x1, y1);
        whole.Line(x0, y0, x1, y1);
        std::set<Pixel> inside;
        for (const auto& [x, y] : whole.Lit())
            if (x >= 5 && x < 30 && y >= 8 && y < 21) inside.insert({x, y});
        ASSERT_EQ(clipped.Lit(), inside);
    }
}

TEST(LineTo, FarAwayAndExtremeCoordinatesDrawOnlyWhatCrossesTheBitmap) {
    struct Case {
        long long x0, y0, x1, y1;
    };
    const long long lo = INT_MIN, hi = INT_MAX;
    const Case cases[] = {
        {-3000000, 3, 3000000, 25},           // long, shallow, crosses
        {7, -3000000, 20, 3000000},           // long, steep, crosses
        {lo, lo, hi, hi},                     // the whole diagonal
        {hi, hi, lo, lo},                     // and back
        {lo, 0, hi, 0},                       // row 0 end to end
        {0, hi, 0, lo},                       // column 0 end to end
        {lo, hi, hi, lo},                     // the other diagonal, misses
        {lo, 10, hi, 20},                     // nearly flat across all of it
        {5, lo, 7, hi},                       // nearly upright across all of it
        {-5000000, -5000000, -4000000, 7000000},  // far to the left
        {hi, hi, hi - 1, lo},                 // at the far right edge
        {lo, lo, lo + 1, lo},                 // a short line at the corner
        {-2000000000, 31, 2000000000, 0},
    };
    for (const Case& c : cases) {
        Canvas canvas(32, 32);
        canvas.UsePen(RGB(255, 255, 255));
        canvas.Line(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(canvas.Lit(), Expected(c.x0, c.y0, c.x1, c.y1, 32, 32))
            << "(" << c.x0 << "," << c.y0 << ") - (" << c.x1 << "," << c.y1 << ")";
    }
    // The whole diagonal really crosses: (k, k) for every k inside.
    Canvas canvas(32, 32);
    canvas.UsePen(RGB(255, 255, 255));
    canvas.Line(lo, lo, hi, hi);
    for (int k = 0; k < 32; ++k) EXPECT_NE(canvas.At(k, k), 0u) << k;
}

TEST(LineTo, RefusesAHandleThatIsNoContext) {
    int notAContext = 0;
    EXPECT_FALSE(LineTo(reinterpret_cast<HDC>(&notAContext), 3, 3));
    EXPECT_FALSE(LineTo(nullptr, 3, 3));
    EXPECT_FALSE(MoveToEx(nullptr, 3, 3, nullptr));
    EXPECT_EQ(notAContext, 0);
}

}  // namespace
