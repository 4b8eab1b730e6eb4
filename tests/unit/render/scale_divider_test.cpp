// The mapping's shortcuts against plain arithmetic: division by Scale through
// a reciprocal against the truncating division, the mapping when Scale
// changes between calls, and move lengths where the root needs no fix-up
// and just beyond.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <vector>

#include "render/move_plotter.h"
#include "render/preview_state.h"

namespace {

// Divisors where a reciprocal's rounding is most at stake: small ones,
// powers of two and their neighbours, the largest ones.
std::vector<int> EdgeDivisors() {
    std::vector<int> divisors;
    for (int d = 1; d <= 1100; ++d) divisors.push_back(d);
    for (int bit = 11; bit <= 30; ++bit) {
        const int p = 1 << bit;
        divisors.insert(divisors.end(), {p - 1, p, p + 1});
    }
    divisors.insert(divisors.end(), {INT_MAX, INT_MAX - 1, INT_MAX / 2, INT_MAX / 3, 46341,
                                     65535, 65537, 1000000007, 715827883, 858993459});
    return divisors;
}

TEST(ScaleDivider, MatchesTruncatingDivisionOnTheEdges) {
    for (int d : EdgeDivisors()) {
        const ScaleDivider divider(d);
        // The ends of the range, around zero, and around multiples of d
        // near both ends and near zero.
        std::vector<int64_t> values = {INT_MIN, INT_MIN + 1, INT_MAX, INT_MAX - 1, -1, 0, 1};
        const int64_t top = INT_MAX / d;
        for (int64_t k : {int64_t(1), int64_t(2), int64_t(3), top - 1, top, top + 1}) {
            for (int64_t off = -2; off <= 2; ++off) {
                values.push_back(k * d + off);
                values.push_back(-k * d + off);
            }
        }
        for (int64_t v : values) {
            if (v < INT_MIN || v > INT_MAX) continue;
            const int a = static_cast<int>(v);
            ASSERT_EQ(divider.Divide(a), TruncDiv(a, d)) << a << " / " << d;
        }
    }
}

TEST(ScaleDivider, MatchesTruncatingDivisionOnRandomValues) {
    std::mt19937_64 rng(31337);
    std::uniform_int_distribution<int> any(INT_MIN, INT_MAX);
    std::uniform_int_distribution<int> shift(0, 30);
    for (int i = 0; i < 3000; ++i) {
        // Divisors of every magnitude, mostly small as Scale is.
        const int d = i < 1000 ? 1 + i : std::max(1, (any(rng) & INT_MAX) >> shift(rng));
        const ScaleDivider divider(d);
        for (int j = 0; j < 1000; ++j) {
            const int a = any(rng) >> (j & 31);
            ASSERT_EQ(divider.Divide(a), TruncDiv(a, d)) << a << " / " << d;
        }
    }
}

TEST(ScreenMapping, FollowsScaleChangesBetweenCalls) {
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
