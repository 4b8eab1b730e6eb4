// The mapping's shortcuts against plain arithmetic: the mapping as Scale
// changes between calls (Scale 1 needs no division), and move lengths where
// the root needs no fix-up and just beyond.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <vector>

#include "render/move_plotter.h"
#include "render/preview_state.h"

namespace {

TEST(ScreenMapping, EveryScaleMapsAsTheTruncatingDivision) {
    PreviewState = PreviewStateRecord{};
    const int scales[] = {1, 3, 40, 3, 1, 7, INT_MAX, 2, 2, 40};
    const int values[] = {0, 1, -1, 39, -40, 41, 1000003, -1000003, INT_MAX, INT_MIN};
    for (int scale : scales) {
        PreviewState.Scale = scale;
        for (int v : values) {
            ASSERT_EQ(ScreenX(v), WrapAdd(TruncDiv(v, scale), PlotOriginX)) << v << " at " << scale;
            ASSERT_EQ(ScreenY(v), WrapSub(PlotOriginY, TruncDiv(v, scale))) << v << " at " << scale;
        }
    }
    PreviewState = PreviewStateRecord{};
}

// Scale above 1 divides by multiplying with a kept reciprocal: the same
// quotient as the division for the ends of the int range, for dividends a
// multiple of Scale and one either side of it, and for random pairs; the
// form in two halves (for compilers without 128-bit integers) agrees.
TEST(ScreenMapping, ReciprocalDivisionIsExact) {
    PreviewState = PreviewStateRecord{};
    std::mt19937_64 random(6);
    std::vector<int> scales = {2, 3, 5, 7, 10, 31, 32, 40, 641, 65535, 65536, 65537, 1 << 30,
                               INT_MAX - 1, INT_MAX};
    for (int i = 0; i < 200; ++i) scales.push_back(2 + static_cast<int>(random() % (INT_MAX - 2)));
    for (int i = 0; i < 200; ++i) scales.push_back(2 + static_cast<int>(random() % 5000));
    for (int scale : scales) {
        PreviewState.Scale = scale;
        std::vector<int> values = {0, 1, -1, INT_MAX, INT_MIN, INT_MIN + 1, INT_MAX - 1};
        for (int64_t k : {int64_t{1}, int64_t{2}, int64_t{1000}, int64_t{INT_MAX} / scale}) {
            for (int64_t d : {int64_t{-1}, int64_t{0}, int64_t{1}}) {
                const int64_t v = k * scale + d;
                if (v <= INT_MAX) values.push_back(static_cast<int>(v));
                if (-v >= INT_MIN) values.push_back(static_cast<int>(-v));
            }
        }
        for (int i = 0; i < 300; ++i) values.push_back(static_cast<int>(static_cast<uint32_t>(random())));
        const uint64_t multiplier = UINT64_MAX / static_cast<uint64_t>(scale) + 1;
        for (int v : values) {
            ASSERT_EQ(DivideByScale(v), TruncDiv(v, scale)) << v << " at " << scale;
            const uint32_t n = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
            ASSERT_EQ(DivideByReciprocalInHalves(n, multiplier), DivideByReciprocal(n, multiplier)) << n;
        }
    }
    PreviewState = PreviewStateRecord{};
}

// The integer root by bisection on exact 128-bit squares.
__extension__ typedef unsigned __int128 Wide;
int ReferenceLength(int dx, int dy) {
    const Wide n = static_cast<Wide>(static_cast<int64_t>(dx) * dx) +
                   static_cast<Wide>(static_cast<int64_t>(dy) * dy);
    uint64_t lo = 0, hi = 1ull << 32;
    while (lo < hi) {
        const uint64_t mid = lo + (hi - lo + 1) / 2;
        if (static_cast<Wide>(mid) * mid <= n) lo = mid; else hi = mid - 1;
    }
    return lo > INT_MAX ? INT_MAX : static_cast<int>(lo);
}

TEST(MoveLength, ExactOnBothSidesOfTwoToThe52) {
    // dx around 2^26 puts dx² + dy² on both sides of 2^52, where the root
    // of the double is taken as it is below and fixed up above.
    const int root = 1 << 26;
    for (int dx = root - 1500; dx <= root + 1500; ++dx) {
        for (int dy : {0, 1, 2, 3, 100, 8191, 8192, 11585, 11586, -46340}) {
            ASSERT_EQ(MoveLength(dx, dy), ReferenceLength(dx, dy)) << dx << "," << dy;
            ASSERT_EQ(MoveLength(-dy, dx), ReferenceLength(-dy, dx)) << dy << "," << dx;
        }
    }
    // One below a square: (2m² + 1)² - 1 = (2m²)² + (2m)², with 2m² + 1
    // on both sides of 2^26. A root rounded up would give 2m² + 1.
    for (int m = 5600; m <= 6000; ++m) {
        const int dx = 2 * m * m;
        ASSERT_EQ(MoveLength(dx, 2 * m), dx) << m;
        ASSERT_EQ(MoveLength(2 * m, -dx), dx) << m;
        ASSERT_EQ(MoveLength(dx, 2 * m + 1), ReferenceLength(dx, 2 * m + 1)) << m;
    }
}

}  // namespace
