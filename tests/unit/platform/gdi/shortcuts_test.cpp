// The rasterizer's shortcuts against its general paths: lines wholly inside
// or beside the clip and lines in 64-bit arithmetic against the 128-bit
// clipped walk, the kept shapes of small ellipses against the walk, and the
// handle pools' checks of any address.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "canvas.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/gdi_private.h"

namespace gdi = pelmorath::gdi;
using gditest::Canvas;

namespace {

constexpr uint32_t Ink = 0xABCDEF;
constexpr uint32_t OutlineColour = 0xFF0000;
constexpr uint32_t FillColour = 0x00FF00;

gdi::Framebuffer Blank(int width, int height) {
    gdi::Framebuffer fb;
    fb.Resize(width, height, 0);
    return fb;
}

// The first pixel where two framebuffers differ, or "" when none does.
std::string FirstDifference(const gdi::Framebuffer& got, const gdi::Framebuffer& want) {
    for (int y = 0; y < want.Height; ++y) {
        for (int x = 0; x < want.Width; ++x) {
            const size_t i = size_t(y) * size_t(want.Width) + size_t(x);
            if (got.Pixels[i] != want.Pixels[i]) {
                return "(" + std::to_string(x) + "," + std::to_string(y) + ") is " +
                       std::to_string(got.Pixels[i]) + ", wants " + std::to_string(want.Pixels[i]);
            }
        }
    }
    return "";
}

// Two framebuffers of the size, cleared, kept from one comparison to the
// next (thousands are made).
struct Pair {
    gdi::Framebuffer Fast, Exact;
    void Clear(int width, int height) {
        for (gdi::Framebuffer* fb : {&Fast, &Exact}) {
            fb->Resize(width, height, 0);
            std::fill(fb->Pixels.begin(), fb->Pixels.end(), 0u);
        }
    }
    bool Same() const { return Fast.Pixels == Exact.Pixels; }
};

Pair& Framebuffers(int width, int height) {
    static Pair pair;
    pair.Clear(width, height);
    return pair;
}

// Draws the line both ways on cleared framebuffers; "" when they agree.
std::string CompareLine(int width, int height, const gdi::ClipRect& clip, int64_t x0, int64_t y0,
                        int64_t x1, int64_t y1) {
    Pair& fb = Framebuffers(width, height);
    gdi::RasterLine(fb.Fast, clip, x0, y0, x1, y1, Ink);
    gdi::RasterLineExact(fb.Exact, clip, x0, y0, x1, y1, Ink);
    if (fb.Same()) return "";
    const std::string difference = FirstDifference(fb.Fast, fb.Exact);
    return "line (" + std::to_string(x0) + "," + std::to_string(y0) + ")->(" + std::to_string(x1) +
           "," + std::to_string(y1) + ") clip [" + std::to_string(clip.Left) + "," +
           std::to_string(clip.Top) + "," + std::to_string(clip.Right) + "," +
           std::to_string(clip.Bottom) + "): " + difference;
}

// Clips of a 40 x 30 framebuffer: the whole, inner ones, one pixel wide and
// high, and one touching each side.
std::vector<gdi::ClipRect> Clips() {
    return {{0, 0, 40, 30}, {5, 4, 33, 21}, {17, 0, 18, 30}, {0, 11, 40, 12},
            {0, 0, 1, 1},   {39, 29, 40, 30}, {12, 9, 13, 10}, {0, 0, 40, 1}};
}

TEST(LineShortcuts, RandomLinesMatchTheClippedWalk) {
    std::mt19937_64 rng(20261222);
    const std::vector<gdi::ClipRect> clips = Clips();
    for (int i = 0; i < 20000; ++i) {
        const gdi::ClipRect& clip = clips[size_t(i) % clips.size()];
        // Around the framebuffer, so lines start and end inside, on the
        // edges and beyond them.
        std::uniform_int_distribution<int64_t> coordinate(-15, 55);
        const int64_t x0 = coordinate(rng), y0 = coordinate(rng);
        int64_t x1 = coordinate(rng), y1 = coordinate(rng);
        if (i % 7 == 0) y1 = y0;  // horizontal
        if (i % 7 == 1) x1 = x0;  // vertical
        if (i % 7 == 2) y1 = y0 + (x1 - x0) * ((i & 8) ? 1 : -1);  // diagonal
        const std::string difference = CompareLine(40, 30, clip, x0, y0, x1, y1);
        ASSERT_EQ(difference, "");
    }
}

// The short lines of a zoomed-out board, drawn without branching on their
// direction: every one of at most six pixels each way (the table's and a
// little beyond), from points inside, on every edge and corner of each clip
// and just beyond them.
TEST(LineShortcuts, ShortLinesMatchTheClippedWalk) {
    for (const gdi::ClipRect& clip : Clips()) {
        const int64_t xs[] = {clip.Left - 1, clip.Left, clip.Left + 1, (clip.Left + clip.Right) / 2,
                              clip.Right - 2, clip.Right - 1, clip.Right};
        const int64_t ys[] = {clip.Top - 1, clip.Top, clip.Top + 1, (clip.Top + clip.Bottom) / 2,
                              clip.Bottom - 2, clip.Bottom - 1, clip.Bottom};
        for (int64_t x0 : xs)
            for (int64_t y0 : ys)
                for (int64_t dx = -6; dx <= 6; ++dx)
                    for (int64_t dy = -6; dy <= 6; ++dy) {
                        const std::string difference = CompareLine(40, 30, clip, x0, y0, x0 + dx, y0 + dy);
                        ASSERT_EQ(difference, "");
                    }
    }
}

// The short lines' pixels are found by offsets kept for one framebuffer
// width: framebuffers of other widths taking turns must each get their own.
TEST(LineShortcuts, ShortLinesInFramebuffersOfWidthsTakingTurns) {
    for (int64_t dx = -4; dx <= 4; ++dx)
        for (int64_t dy = -4; dy <= 4; ++dy)
            for (const int width : {40, 47, 1920, 40}) {
                const gdi::ClipRect whole{0, 0, width, 30};
                ASSERT_EQ(CompareLine(width, 30, whole, 20, 15, 20 + dx, 15 + dy), "") << "width " << width;
                ASSERT_EQ(CompareLine(width, 30, whole, width - 5, 5, width - 5 + dx, 5 + dy), "")
                    << "width " << width;
            }
}

TEST(LineShortcuts, EndPointsOnEveryEdgeOfTheClipMatchTheClippedWalk) {
    // Every pair of end points taken from the coordinates on, just inside
    // and just outside each side of an inner clip.
    const gdi::ClipRect clip{5, 4, 33, 21};
    const int64_t xs[] = {3, 4, 5, 6, 19, 31, 32, 33, 34};
    const int64_t ys[] = {2, 3, 4, 5, 12, 19, 20, 21, 22};
    for (int64_t x0 : xs)
        for (int64_t y0 : ys)
            for (int64_t x1 : xs)
                for (int64_t y1 : ys) {
                    const std::string difference = CompareLine(40, 30, clip, x0, y0, x1, y1);
                    ASSERT_EQ(difference, "");
                }
}

TEST(LineShortcuts, FarCoordinatesOnBothSidesOfTheNarrowBoundMatchTheClippedWalk) {
    // 2^29 is where the 64-bit walk hands over to the 128-bit one.
    const int64_t bound = int64_t(1) << 29;
    const int64_t far[] = {-bound - 1, -bound, -bound + 1, bound - 1, bound, bound + 1,
                           INT_MIN,    INT_MAX, -1000003,  777777};
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<int64_t> near(-5, 45);
    const std::vector<gdi::ClipRect> clips = Clips();
    int n = 0;
    for (int64_t a : far) {
        for (int k = 0; k < 60; ++k, ++n) {
            const gdi::ClipRect& clip = clips[size_t(n) % clips.size()];
            const int64_t b = near(rng), c = near(rng), d = near(rng);
            // One far end point, the far coordinate on either axis.
            const int64_t x0 = (k & 1) ? a : b;
            const int64_t y0 = (k & 1) ? b : a;
            const int64_t x1 = (k & 2) ? c : near(rng);
            const int64_t y1 = (k & 2) ? d : a;
            ASSERT_EQ(CompareLine(40, 30, clip, x0, y0, x1, y1), "");
            ASSERT_EQ(CompareLine(40, 30, clip, x1, y1, x0, y0), "");
        }
        // Far on both axes: the minor difference is far too.
        for (int64_t b : far) {
            const gdi::ClipRect& clip = clips[size_t(n++) % clips.size()];
            const int64_t x1 = near(rng), y1 = near(rng);
            ASSERT_EQ(CompareLine(40, 30, clip, a, b, x1, y1), "");
            ASSERT_EQ(CompareLine(40, 30, clip, x1, y1, a, b), "");
            ASSERT_EQ(CompareLine(40, 30, clip, a, b, -b, -a), "");
        }
    }
}

TEST(LineShortcuts, LinesWhollyBesideTheClipLightNothing) {
    gdi::Framebuffer fb = Blank(40, 30);
    const gdi::ClipRect clip{5, 4, 33, 21};
    // Beside each side, including the lines running along it just outside.
    gdi::RasterLine(fb, clip, 0, 0, 4, 29, Ink);
    gdi::RasterLine(fb, clip, 33, 0, 39, 29, Ink);
    gdi::RasterLine(fb, clip, 0, 3, 39, 3, Ink);
    gdi::RasterLine(fb, clip, 0, 21, 39, 29, Ink);
    gdi::RasterLine(fb, clip, INT_MIN, INT_MIN, INT_MAX, 3, Ink);
    EXPECT_EQ(FirstDifference(fb, Blank(40, 30)), "");
    // The same lines one pixel further in light something.
    gdi::RasterLine(fb, clip, 0, 4, 39, 4, Ink);
    EXPECT_NE(FirstDifference(fb, Blank(40, 30)), "");
}

// Both ways on cleared framebuffers; "" when they agree.
std::string CompareEllipse(int width, int height, const gdi::ClipRect& clip, int64_t x0,
                           int64_t y0, int64_t x1, int64_t y1, const uint32_t* outline,
                           const uint32_t* fill) {
    Pair& fb = Framebuffers(width, height);
    gdi::RasterEllipse(fb.Fast, clip, x0, y0, x1, y1, outline, fill);
    gdi::RasterEllipseExact(fb.Exact, clip, x0, y0, x1, y1, outline, fill);
    if (fb.Same()) return "";
    const std::string difference = FirstDifference(fb.Fast, fb.Exact);
    return "box (" + std::to_string(x0) + "," + std::to_string(y0) + ")-(" + std::to_string(x1) +
           "," + std::to_string(y1) + "): " + difference;
}

TEST(EllipseShortcuts, KeptShapesOfEverySmallBoxMatchTheWalk) {
    // Every box up to a side beyond the kept ones, whole and cut by the
    // clip on each side, with outline and inside, each alone.
    const uint32_t outline = OutlineColour, fill = FillColour;
    const struct {
        const uint32_t* outline;
        const uint32_t* fill;
    } inks[] = {{&outline, &fill}, {&outline, nullptr}, {nullptr, &fill}};
    const gdi::ClipRect clip{6, 5, 54, 49};
    for (int w = 1; w <= 36; ++w) {
        for (int h = 1; h <= 36; ++h) {
            // Inside, cut, beyond, and touching each side from inside or
            // one pixel over it.
            const int64_t lefts[] = {10, 6 - w / 2, 54 - w / 2, 6 - w, 54, 6, 5, 54 - w, 55 - w};
            const int64_t tops[] = {8, 5 - h / 3, 49 - h / 3, 5, 4, 49 - h, 50 - h};
            for (const auto& ink : inks) {
                for (int64_t left : lefts) {
                    for (int64_t top : tops) {
                        ASSERT_EQ(CompareEllipse(60, 54, clip, left, top, left + w, top + h,
                                                 ink.outline, ink.fill),
                                  "");
                    }
                }
            }
            // Corners in the other order give the same box.
            ASSERT_EQ(CompareEllipse(60, 54, clip, 10 + w, 8 + h, 10, 8, &outline, &fill), "");
        }
    }
}

TEST(EllipseShortcuts, RandomSmallBoxesAgainstRandomClipsMatchTheWalk) {
    std::mt19937_64 rng(99);
    const uint32_t outline = OutlineColour, fill = FillColour;
    std::uniform_int_distribution<int> side(1, 34), at(-20, 50), edge(0, 40);
    for (int i = 0; i < 3000; ++i) {
        int l = edge(rng), r = edge(rng), t = edge(rng), b = edge(rng);
        if (l > r) std::swap(l, r);
        if (t > b) std::swap(t, b);
        const gdi::ClipRect clip{l, t, r + 1, b + 1};
        const int64_t x = at(rng), y = at(rng);
        ASSERT_EQ(CompareEllipse(42, 42, clip, x, y, x + side(rng), y + side(rng), &outline, &fill),
                  "");
    }
}

TEST(HandlePools, AddressesThatAreNotLiveEntriesAreRefused) {
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    HDC dc = CreateMemoryDC(2, 2);
    ASSERT_NE(pen, nullptr);
    ASSERT_NE(dc, nullptr);
    auto* penBytes = reinterpret_cast<unsigned char*>(pen);
    auto* dcBytes = reinterpret_cast<unsigned char*>(dc);
    const unsigned char* objectEnd = gdi::Objects.Storage + sizeof gdi::Objects.Storage;
    const unsigned char* contextEnd = gdi::Contexts.Storage + sizeof gdi::Contexts.Storage;
    // Addresses before a pool, formed as numbers.
    auto before = [](const unsigned char* start, uintptr_t distance) {
        return reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(start) - distance);
    };

    // Inside a live entry but not its start, just outside the pool, its end.
    for (const void* bad : {static_cast<const void*>(penBytes + 1),
                            static_cast<const void*>(penBytes + 8),
                            before(gdi::Objects.Storage, 64),
                            static_cast<const void*>(objectEnd), static_cast<const void*>(dc)}) {
        EXPECT_EQ(gdi::LiveObject(const_cast<void*>(bad)), nullptr);
    }
    for (const void* bad : {static_cast<const void*>(dcBytes + 4),
                            before(gdi::Contexts.Storage, 128),
                            static_cast<const void*>(contextEnd), static_cast<const void*>(pen)}) {
        EXPECT_EQ(gdi::LiveContext(reinterpret_cast<HDC>(const_cast<void*>(bad))), nullptr);
        EXPECT_FALSE(LineTo(reinterpret_cast<HDC>(const_cast<void*>(bad)), 1, 1));
    }
    // An object is no context and a context no object.
    EXPECT_EQ(SelectObject(reinterpret_cast<HDC>(pen), GetStockObject(WHITE_PEN)), nullptr);
    EXPECT_EQ(SelectObject(dc, reinterpret_cast<HGDIOBJ>(dc)), nullptr);

    DeleteMemoryDC(dc);
    ASSERT_TRUE(DeleteObject(pen));
    EXPECT_EQ(gdi::LiveObject(pen), nullptr);
    EXPECT_EQ(gdi::LiveContext(dc), nullptr);
    // What comes next does not take the slot just given back (until the
    // pool has been full once).
    HPEN next = CreatePen(PS_SOLID, 1, RGB(4, 5, 6));
    if (gdi::Objects.Fresh < gdi::ObjectPool::Slots) {
        EXPECT_NE(next, pen);
    }
    EXPECT_EQ(gdi::LiveObject(pen), nullptr);
    EXPECT_TRUE(DeleteObject(next));
}

// The context asked for last is remembered: neither a null handle nor a
// freed one may ever match it.
TEST(HandlePools, ANullOrFreedContextIsRefusedWhateverIsRemembered) {
    EXPECT_FALSE(LineTo(nullptr, 1, 1));
    HDC dc = CreateMemoryDC(2, 2);
    ASSERT_NE(dc, nullptr);
    EXPECT_TRUE(LineTo(dc, 1, 1));
    EXPECT_FALSE(LineTo(nullptr, 1, 1));
    EXPECT_FALSE(MoveToEx(nullptr, 0, 0, nullptr));
    EXPECT_TRUE(MoveToEx(dc, 0, 0, nullptr));
    DeleteMemoryDC(dc);
    EXPECT_FALSE(LineTo(nullptr, 1, 1));
    EXPECT_FALSE(LineTo(dc, 1, 1));
    EXPECT_EQ(SelectObject(dc, GetStockObject(WHITE_PEN)), nullptr);
}

TEST(HandlePools, AFullPoolRefusesNewObjectsAndTakesThemAgainOnceSomeGo) {
    // Fill the object pool to its last slot.
    std::vector<HBRUSH> made;
    for (;;) {
        HBRUSH brush = CreateSolidBrush(RGB(9, 9, 9));
        if (brush == nullptr) break;
        made.push_back(brush);
        ASSERT_LE(made.size(), gdi::ObjectPool::Slots) << "the pool never fills";
    }
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(CreatePen(PS_SOLID, 1, 0), nullptr);
    // The stock objects and everything made still work.
    Canvas canvas(4, 4);
    EXPECT_NE(SelectObject(canvas.Dc(), made.back()), nullptr);
    EXPECT_NE(SelectObject(canvas.Dc(), GetStockObject(WHITE_BRUSH)), nullptr);
    // One given back is one that can be made.
    const HBRUSH last = made.back();
    made.pop_back();
    ASSERT_TRUE(DeleteObject(last));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(7, 7, 7));
    ASSERT_NE(pen, nullptr);
    EXPECT_EQ(gdi::LiveObject(pen)->Colour, RGB(7, 7, 7));
    EXPECT_EQ(CreateSolidBrush(0), nullptr);
    EXPECT_TRUE(DeleteObject(pen));
    for (HBRUSH brush : made) ASSERT_TRUE(DeleteObject(brush));
    HBRUSH again = CreateSolidBrush(RGB(1, 1, 1));
    EXPECT_NE(again, nullptr);
    EXPECT_TRUE(DeleteObject(again));
}

TEST(HandlePools, AFullContextPoolRefusesNewContexts) {
    std::vector<HDC> made;
    for (;;) {
        HDC dc = CreateMemoryDC(1, 1);
        if (dc == nullptr) break;
        made.push_back(dc);
        ASSERT_LE(made.size(), gdi::ContextPool::Slots) << "the pool never fills";
    }
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(CreateMemoryDC(1, 1), nullptr);
    // Each still draws into its own framebuffer.
    SelectObject(made.front(), GetStockObject(WHITE_PEN));
    MoveToEx(made.front(), 0, 0, nullptr);
    EXPECT_TRUE(LineTo(made.front(), 1, 0));
    PlatformPixels pixels;
    ASSERT_TRUE(GetDCPixels(made.front(), &pixels));
    EXPECT_EQ(pixels.Pixels[0], 0xFFFFFFu);
    DeleteMemoryDC(made.back());
    made.pop_back();
    HDC again = CreateMemoryDC(3, 3);
    ASSERT_NE(again, nullptr);
    made.push_back(again);
    for (HDC dc : made) DeleteMemoryDC(dc);
}

}  // namespace
