// Ellipse: the recorded pixels of every box up to 17 x 17, corner order,
// position and clipping, and the shape of larger and of enormous boxes.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "canvas.h"

using gditest::Canvas;

namespace {

// Ellipses are drawn on small memory canvases with a red pen and a green brush, and the pixels are
// read back as rows of '#' for outline, 'o' for inside and '.' for black. Boxes up to 17 x 17 are
// compared with rows loaded from a text fixture, whole, cut by the canvas edge or cut by a clip
// rectangle. Bigger boxes have no recorded rows, so they are held to properties instead: mirror
// symmetry, no gaps, an outline exactly where a neighbour is empty. For enormous boxes the canvas
// sees only a tiny window, whose pixels are known beforehand.
constexpr uint32_t Red = 0xFF0000, Green = 0x00FF00;

using Box = std::vector<std::string>;  // rows of '#', 'o', '.'

// box (width, height) -> rows, read from the fixture.
std::map<std::pair<int, int>, Box> LoadBoxes() {
    std::map<std::pair<int, int>, Box> boxes;
    std::ifstream in(PELMORATH_FIXTURES "/ellipse-boxes.txt");
    std::string line;
    Box* current = nullptr;
    while (std::getline(in, line)) {
        int w = 0, h = 0;
        char tail = 0;
        // Exactly 2 means both numbers were read and nothing followed them. "box 9 x 7" gives 2,
        // while "box 9 x 7 a" also fills tail, gives 3 and is not taken as a header.
        if (std::sscanf(line.c_str(), "box %d x %d%c", &w, &h, &tail) == 2) {
            // The pointer stays good while later boxes are added, because std::map does not move
            // its elements. A header that came twice would append to the same box, which the row
            // count check then catches.
            current = &boxes[{w, h}];
            continue;
        }
        // Before the first box every line is the header; after it '#' is a pixel.
        if (current == nullptr || line.empty()) continue;
        current->push_back(line);
    }
    return boxes;
}

const std::map<std::pair<int, int>, Box>& Boxes() {
    // Read once, on the first call, and shared by the tests after that. A file that can't be
    // opened gives an empty map rather than an error here.
    static const auto boxes = LoadBoxes();
    return boxes;
}

// Pixels are 0xRRGGBB, so RGB(255, 0, 0) reads back as Red. Any other colour becomes '?', which no
// expected drawing uses, so a stray colour fails the comparison instead of passing for black.
char Kind(uint32_t pixel) {
    if (pixel == Red) return '#';
    if (pixel == Green) return 'o';
    if (pixel == 0) return '.';
    return '?';
}

// What a canvas shows of the box at (left, top), '.' beyond the canvas.
Box Seen(const Canvas& canvas, int left, int top, int w, int h) {
    Box rows;
    for (int y = top; y < top + h; ++y) {
        std::string row;
        for (int x = left; x < left + w; ++x) {
            // Canvas::At does no range check of its own, so the position has to be tested before
            // it is called.
            const bool inside = x >= 0 && y >= 0 && x < canvas.Width() && y < canvas.Height();
            row += inside ? Kind(canvas.At(x, y)) : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

// The recorded box with whatever falls outside the canvas blanked.
Box Visible(const Box& box, int left, int top, int cw, int ch) {
    Box rows = box;
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) {
            // The index is made signed before it meets left. With left = -5 and x = 3 the sum is
            // -2 and the pixel is blanked; in size_t it would wrap to a huge number.
            const long long ax = left + static_cast<long long>(x), ay = top + static_cast<long long>(y);
            if (ax < 0 || ay < 0 || ax >= cw || ay >= ch) rows[y][x] = '.';
        }
    return rows;
}

// Counts lit pixels beyond the half-open box, which Seen never looks at. A shape can match its
// rows and still have spilled past them.
int CountOutside(const Canvas& canvas, int left, int top, int w, int h) {
    int outside = 0;
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x)
            if ((x < left || x >= left + w || y < top || y >= top + h) && canvas.At(x, y) != 0)
                ++outside;
    return outside;
}

// One string per box lets a failed comparison print the two drawings as text, row under row.
std::string Join(const Box& box) {
    std::string s;
    for (const auto& row : box) s += row + "\n";
    return s;
}

TEST(Ellipse, FixtureHoldsEveryBoxUpTo17) {
    // The tests that loop over Boxes() would pass without drawing anything if the map were empty,
    // so the count of 289 is what gives them meaning.
    ASSERT_EQ(Boxes().size(), 17u * 17u);
    for (const auto& [size, rows] : Boxes()) {
        ASSERT_EQ(rows.size(), size_t(size.second)) << size.first << "x" << size.second;
        for (const auto& row : rows) ASSERT_EQ(row.size(), size_t(size.first));
    }
}

TEST(Ellipse, EveryRecordedBoxPixelForPixelInEveryCornerOrder) {
    for (const auto& [size, expected] : Boxes()) {
        const auto [w, h] = size;
        const int l = 4, t = 3, r = l + w, b = t + h;
        // As given, both pairs swapped, x swapped, y swapped. A 17 x 17 box ends at 21, 20, so the
        // 26 x 26 canvas keeps a margin on all sides for CountOutside to inspect.
        const int orders[4][4] = {{l, t, r, b}, {r, b, l, t}, {r, t, l, b}, {l, b, r, t}};
        for (const auto& o : orders) {
            Canvas canvas(26, 26);
            canvas.UsePen(RGB(255, 0, 0));
            canvas.UseBrush(RGB(0, 255, 0));
            ASSERT_TRUE(Ellipse(canvas.Dc(), o[0], o[1], o[2], o[3]));
            ASSERT_EQ(Join(Seen(canvas, l, t, w, h)), Join(expected))
                << "box " << w << " x " << h << " as " << o[0] << "," << o[1] << "," << o[2] << ","
                << o[3];
            ASSERT_EQ(CountOutside(canvas, l, t, w, h), 0) << "box " << w << " x " << h;
        }
    }
}

TEST(Ellipse, RecordedBoxesPartlyOutsideTheBitmapAreClippedNotChanged) {
    // These cut the box at different sides and corners of the 16 x 14 canvas, and some boxes miss
    // it altogether: from x = -16 a box 16 wide shows nothing, and one 17 wide shows only its last
    // column, at x = 0.
    const int origins[][2] = {{-5, -7}, {-9, 2}, {3, -12}, {9, 8}, {12, -3}, {-16, 10}};
    for (const auto& [size, expected] : Boxes()) {
        const auto [w, h] = size;
        for (const auto& origin : origins) {
            Canvas canvas(16, 14);
            canvas.UsePen(RGB(255, 0, 0));
            canvas.UseBrush(RGB(0, 255, 0));
            Ellipse(canvas.Dc(), origin[0] + w, origin[1], origin[0], origin[1] + h);
            ASSERT_EQ(Join(Seen(canvas, origin[0], origin[1], w, h)),
                      Join(Visible(expected, origin[0], origin[1], 16, 14)))
                << "box " << w << " x " << h << " at " << origin[0] << "," << origin[1];
        }
    }
}

TEST(Ellipse, ClipRectangleCutsTheShapeWithoutChangingIt) {
    const Box& expected = Boxes().at({16, 16});
    Canvas canvas(30, 30);
    canvas.UsePen(RGB(255, 0, 0));
    canvas.UseBrush(RGB(0, 255, 0));
    // The clip cuts the box at the left, top and right but reaches below it, so rows 21 to 24 lie
    // inside the clip and must still stay black.
    canvas.SetClipRect(8, 6, 15, 25);
    Ellipse(canvas.Dc(), 5, 5, 21, 21);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool clipped = x >= 8 && x < 15 && y >= 6 && y < 25;
            const bool inBox = x >= 5 && x < 21 && y >= 5 && y < 21;
            // Canvas positions are shifted back by the box origin: pixel (8, 6) is compared with
            // row 1, column 3 of the recorded box.
            const char want = clipped && inBox ? expected[size_t(y - 5)][size_t(x - 5)] : '.';
            ASSERT_EQ(Kind(canvas.At(x, y)), want) << x << "," << y;
        }
}

TEST(Ellipse, NullPenLeavesTheOutlineAndNullBrushTheInside) {
    const Box& expected = Boxes().at({9, 7});
    Canvas hollow(12, 12), bare(12, 12);
    hollow.UsePen(RGB(255, 0, 0));
    // Stock objects are selected directly, not through the canvas, which would put them on its
    // list of objects to delete.
    SelectObject(hollow.Dc(), GetStockObject(NULL_BRUSH));
    Ellipse(hollow.Dc(), 1, 1, 10, 8);
    bare.UseBrush(RGB(0, 255, 0));
    SelectObject(bare.Dc(), GetStockObject(NULL_PEN));
    Ellipse(bare.Dc(), 1, 1, 10, 8);
    // Dropping one kind of pixel from the recorded box shows that the other kind stays put:
    // without a pen the inside does not grow into the outline's place.
    Box outlineOnly = expected, insideOnly = expected;
    for (auto& row : outlineOnly)
        for (char& c : row) c = c == 'o' ? '.' : c;
    for (auto& row : insideOnly)
        for (char& c : row) c = c == '#' ? '.' : c;
    EXPECT_EQ(Join(Seen(hollow, 1, 1, 9, 7)), Join(outlineOnly));
    EXPECT_EQ(Join(Seen(bare, 1, 1, 9, 7)), Join(insideOnly));
}

// Checks the shape drawn in a canvas exactly the size of its box.
void ExpectSoundShape(const Canvas& canvas) {
    const int w = canvas.Width(), h = canvas.Height();
    // Positions beyond the canvas count as empty, so a lit pixel on the canvas edge is always a
    // boundary pixel and must be red.
    auto in = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && canvas.At(x, y) != 0;
    };
    bool top = false, bottom = false, left = false, right = false;
    for (int y = 0; y < h; ++y) {
        // An empty row leaves first at -1, and the gap check below then skips it.
        int first = -1, last = -1;
        for (int x = 0; x < w; ++x) {
            const uint32_t p = canvas.At(x, y);
            ASSERT_TRUE(p == 0 || p == Red || p == Green) << x << "," << y;
            ASSERT_EQ(p, canvas.At(w - 1 - x, y)) << "left-right mirror at " << x << "," << y;
            ASSERT_EQ(p, canvas.At(x, h - 1 - y)) << "top-bottom mirror at " << x << "," << y;
            if (p == 0) continue;
            if (first < 0) first = x;
            last = x;
            // Only the four direct neighbours count; an empty diagonal neighbour alone does not
            // make a pixel outline. In a box one pixel wide everything is outline.
            const bool boundary = !in(x - 1, y) || !in(x + 1, y) || !in(x, y - 1) || !in(x, y + 1);
            ASSERT_EQ(p, boundary ? Red : Green) << "outline or inside at " << x << "," << y;
            if (p == Red) {
                top |= y == 0;
                bottom |= y == h - 1;
                left |= x == 0;
                right |= x == w - 1;
            }
        }
        for (int x = first; first >= 0 && x <= last; ++x)
            ASSERT_NE(canvas.At(x, y), 0u) << "gap in row " << y;
    }
    EXPECT_TRUE(top && bottom && left && right) << "the outline touches all four sides";
}

TEST(Ellipse, LargerBoxesAreSymmetricFilledAndTouchTheirFourSides) {
    std::vector<std::pair<int, int>> sizes = {{18, 18}, {18, 3},  {3, 18},  {3, 40},  {4, 100},
                                              {1, 50},  {2, 30},  {100, 3}, {5, 60},  {64, 64},
                                              {301, 7}, {7, 301}, {250, 180}, {1, 18}, {18, 1}};
    // The fixed seed gives the same boxes on each run, so a failure can be repeated.
    std::mt19937 random(5);
    std::uniform_int_distribution<int> side(18, 120);
    for (int i = 0; i < 40; ++i) sizes.push_back({side(random), side(random)});
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        Canvas canvas(w, h);
        canvas.UsePen(RGB(255, 0, 0));
        canvas.UseBrush(RGB(0, 255, 0));
        Ellipse(canvas.Dc(), 0, 0, w, h);
        ExpectSoundShape(canvas);

        // The same box elsewhere and with its corners the other way round.
        Canvas moved(w + 9, h + 4);
        moved.UsePen(RGB(255, 0, 0));
        moved.UseBrush(RGB(0, 255, 0));
        // The box covers (6, 1) to (w + 6, h + 1), leaving 6 columns free on the left, 3 on the
        // right, 1 row above and 3 below for spilled pixels to show.
        Ellipse(moved.Dc(), w + 6, h + 1, 6, 1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) ASSERT_EQ(moved.At(x + 6, y + 1), canvas.At(x, y));
        ASSERT_EQ(CountOutside(moved, 6, 1, w, h), 0);
    }
}

TEST(Ellipse, BoxesTooLongToWalkKeepTheSameConventions) {
    // One side is very long and the other tiny, which keeps a full pixel check affordable: 5 x
    // 70001 is 350005 pixels.
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{5, 70001}, {70000, 4}, {2, 66000}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        Canvas canvas(w, h);
        canvas.UsePen(RGB(255, 0, 0));
        canvas.UseBrush(RGB(0, 255, 0));
        Ellipse(canvas.Dc(), 0, 0, w, h);
        ExpectSoundShape(canvas);
    }
}

TEST(Ellipse, EnormousAndFarAwayBoxesDrawOnlyTheirVisiblePart) {
    const int lo = INT_MIN, hi = INT_MAX;
    struct Case {
        int l, t, r, b;
        char everywhere;  // what each pixel of the 24 x 24 canvas shows
    };
    // From lo to hi a side is 4294967295 long, more than an int holds. The '.' boxes lie wholly
    // off the canvas, some only just: one ends at y = -10, another starts at y = 30, below the 24
    // rows.
    const Case cases[] = {
        {lo, lo, hi, hi, 'o'},                          // the middle of a huge ellipse
        {-1000000, -1000000, 1000000, 1000000, 'o'},
        {hi, hi, lo, lo, 'o'},
        {1000000000, 1000000000, 2000000000, 2000000000, '.'},
        {lo, 0, lo + 5, 5, '.'},
        {hi - 5, hi - 5, hi, hi, '.'},
        {lo, lo, hi, -10, '.'},
        {-40000, 30, 40000, 60000, '.'},
    };
    for (const Case& c : cases) {
        Canvas canvas(24, 24);
        canvas.UsePen(RGB(255, 0, 0));
        canvas.UseBrush(RGB(0, 255, 0));
        // A box with nothing visible is still a successful call.
        EXPECT_TRUE(Ellipse(canvas.Dc(), c.l, c.t, c.r, c.b));
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                ASSERT_EQ(Kind(canvas.At(x, y)), c.everywhere)
                    << c.l << "," << c.t << "," << c.r << "," << c.b << " at " << x << "," << y;
    }
    // A box as narrow as the canvas and millions of pixels high: the middle
    // rows span it wall to wall.
    Canvas canvas(24, 24);
    canvas.UsePen(RGB(255, 0, 0));
    canvas.UseBrush(RGB(0, 255, 0));
    Ellipse(canvas.Dc(), 0, -3000000, 24, 3000000);
    // The box is centred on y = 0. Over these 24 rows its side curves inward by less than a
    // billionth of a pixel, so the outline is a straight column at x = 0 and x = 23.
    for (int y = 0; y < 24; ++y) {
        EXPECT_EQ(Kind(canvas.At(0, y)), '#');
        EXPECT_EQ(Kind(canvas.At(23, y)), '#');
        for (int x = 1; x < 23; ++x) EXPECT_EQ(Kind(canvas.At(x, y)), 'o');
    }
}

TEST(Ellipse, DoesNotMoveTheCurrentPointAndRefusesABadContext) {
    Canvas canvas(10, 10);
    MoveToEx(canvas.Dc(), 2, 3, nullptr);
    Ellipse(canvas.Dc(), 0, 0, 8, 8);
    POINT previous{};
    // Moving the point is how it is read: the call hands back the old position, which must still
    // be the (2, 3) set before the ellipse.
    MoveToEx(canvas.Dc(), 0, 0, &previous);
    EXPECT_EQ(previous.x, 2);
    EXPECT_EQ(previous.y, 3);
    EXPECT_FALSE(Ellipse(nullptr, 0, 0, 8, 8));
}

}  // namespace
