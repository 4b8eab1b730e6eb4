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
#include "render/screen_mapping.h"
#include "support/integer_root.h"

namespace {

TEST(ScreenMapping, EveryScaleMapsAsTheTruncatingDivision) {
    PreviewState = PreviewStateRecord{};
    constexpr int Values[] = {0, 1, -1, 39, -40, 41, 1000003, -1000003, INT_MAX, INT_MIN};
    struct Row {
        int Scale;
        int64_t ScreenX[10];
        int64_t ScreenY[10];
    };
    const Row rows[] = {
        {1,
         {20, 21, 19, 59, -20, 61, 1000023, -999983, 2147483667, -2147483628},
         {800, 799, 801, 761, 840, 759, -999203, 1000803, -2147482847, 2147484448}},
        {2,
         {20, 20, 20, 39, 0, 40, 500021, -499981, 1073741843, -1073741804},
         {800, 800, 800, 781, 820, 780, -499201, 500801, -1073741023, 1073742624}},
        {3,
         {20, 20, 20, 33, 7, 33, 333354, -333314, 715827902, -715827862},
         {800, 800, 800, 787, 813, 787, -332534, 334134, -715827082, 715828682}},
        {7,
         {20, 20, 20, 25, 15, 25, 142877, -142837, 306783398, -306783358},
         {800, 800, 800, 795, 805, 795, -142057, 143657, -306782578, 306784178}},
        {40,
         {20, 20, 20, 20, 19, 21, 25020, -24980, 53687111, -53687071},
         {800, 800, 800, 800, 801, 799, -24200, 25800, -53686291, 53687891}},
        {INT_MAX,
         {20, 20, 20, 20, 20, 20, 20, 20, 21, 19},
         {800, 800, 800, 800, 800, 800, 800, 800, 799, 801}},
    };
    // Scale changes between calls (1, 3, 40, 3, 1, 7, INT_MAX, 2, 2, 40): the
    // kept reciprocal must follow it.
    for (int index : {0, 2, 4, 2, 0, 3, 5, 1, 1, 4}) {
        const Row* const row = &rows[index];
        PreviewState.View.Scale = row->Scale;
        for (int i = 0; i < 10; ++i) {
            ASSERT_EQ(ScreenX(PreviewState.View, PreviewState.Plot.Divisor, Values[i]), row->ScreenX[i]) << Values[i] << " at " << row->Scale;
            ASSERT_EQ(ScreenY(PreviewState.View, PreviewState.Plot.Divisor, Values[i]), row->ScreenY[i]) << Values[i] << " at " << row->Scale;
        }
    }
    PreviewState = PreviewStateRecord{};
}

// The kept reciprocal is ceil(2^64 / Scale).
TEST(ScreenMapping, ScaleMultipliers) {
    const struct {
        int Scale;
        uint64_t Multiplier;
    } cases[] = {
        {2, 9223372036854775808u}, {3, 6148914691236517206u}, {40, 461168601842738791u},
        {641, 28778071877862016u}, {INT_MAX, 8589934597u},
    };
    for (const auto& c : cases) EXPECT_EQ(ScaleMultiplier(c.Scale), c.Multiplier) << c.Scale;
}

// Scale above 1 divides by multiplying with a kept reciprocal: the same
// quotient as its exact twin, the division, for the ends of the int range, for dividends a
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
        PreviewState.View.Scale = scale;
        std::vector<int> values = {0, 1, -1, INT_MAX, INT_MIN, INT_MIN + 1, INT_MAX - 1};
        for (int64_t k : {int64_t{1}, int64_t{2}, int64_t{1000}, int64_t{INT_MAX} / scale}) {
            for (int64_t d : {int64_t{-1}, int64_t{0}, int64_t{1}}) {
                const int64_t v = k * scale + d;
                if (v <= INT_MAX) values.push_back(static_cast<int>(v));
                if (-v >= INT_MIN) values.push_back(static_cast<int>(-v));
            }
        }
        for (int i = 0; i < 300; ++i) values.push_back(static_cast<int>(static_cast<uint32_t>(random())));
        const uint64_t multiplier = ScaleMultiplier(scale);
        for (int v : values) {
            ASSERT_EQ(DivideByScale(v, ScaleDivisor(PreviewState.View.Scale)), DivideByScaleExact(v, PreviewState.View.Scale)) << v << " at " << scale;
            const uint32_t n = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
            ASSERT_EQ(DivideByReciprocalInHalves(n, multiplier), DivideByReciprocal(n, multiplier)) << n;
        }
    }
    PreviewState = PreviewStateRecord{};
}

// Beyond 32 bits (a pen far out, a drill offset added, a hole's radius) the
// fast division hands over to the division itself: both agree on each side
// of 2^32 and far beyond.
TEST(ScreenMapping, WideValuesDivideAsTheExactTwin) {
    PreviewState = PreviewStateRecord{};
    std::mt19937_64 random(64);
    std::vector<int64_t> values = {int64_t{1} << 32, (int64_t{1} << 32) - 1, (int64_t{1} << 32) + 1,
                                   int64_t{1} << 34, int64_t{1} << 40, 4129776245, 8589934591};
    for (int i = 0; i < 2000; ++i) values.push_back(static_cast<int64_t>(random() >> (24 + random() % 30)));
    const std::size_t positives = values.size();
    for (std::size_t i = 0; i < positives; ++i) values.push_back(-values[i]);
    for (int scale : {1, 2, 3, 7, 40, 641, 65537, INT_MAX - 1, INT_MAX}) {
        PreviewState.View.Scale = scale;
        for (int64_t v : values) ASSERT_EQ(DivideByScale(v, ScaleDivisor(PreviewState.View.Scale)), DivideByScaleExact(v, PreviewState.View.Scale)) << v << " at " << scale;
    }
    // A few by hand: truncation toward zero.
    PreviewState.View.Scale = 3;
    EXPECT_EQ(DivideByScale(4294967297, ScaleDivisor(PreviewState.View.Scale)), 1431655765);
    EXPECT_EQ(DivideByScale(-4294967297, ScaleDivisor(PreviewState.View.Scale)), -1431655765);
    PreviewState.View.Scale = 40;
    EXPECT_EQ(DivideByScale(-8000000001, ScaleDivisor(PreviewState.View.Scale)), -200000000);
    PreviewState = PreviewStateRecord{};
}

// Moves between any two 32-bit thou values: sides up to 2^32 - 1 are counted
// in full, stopping at INT_MAX as the totals do.
TEST(MoveLength, SidesBeyondThirtyTwoBits) {
    const struct {
        int64_t Dx, Dy;
        int Length;
    } cases[] = {
        {2147483647, 0, INT_MAX},          {-2147483647, 0, INT_MAX},
        {2147483648, 0, INT_MAX},          {0, -4294967295, INT_MAX},
        {1518500249, 1518500249, 2147483646}, {1518500250, 1518500250, INT_MAX},
        {4129776245, -4129776245, INT_MAX}, {-2147483648, 1, INT_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(MoveLength(c.Dx, c.Dy), c.Length) << c.Dx << "," << c.Dy;
    std::mt19937_64 random(33);
    for (int i = 0; i < 100000; ++i) {
        const int64_t dx = static_cast<int64_t>(random() >> (31 + random() % 33)) * ((random() & 1) ? -1 : 1);
        const int64_t dy = static_cast<int64_t>(random() >> (31 + random() % 33)) * ((random() & 1) ? -1 : 1);
        ASSERT_EQ(MoveLength(dx, dy), ReferenceLengthWide(dx, dy)) << dx << "," << dy;
    }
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
