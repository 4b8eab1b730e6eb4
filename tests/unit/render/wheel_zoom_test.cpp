// The wheel's zoom by a factor, its centre under the pointer, and a burst of
// notches that turns back to the view it started from.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "render/wheel_zoom.h"

namespace {

TEST(WheelZoom, EachNotchIsAboutAQuarterAndAtLeastOneStep) {
    const std::vector<int> out = {1, 2, 3, 4, 5, 6, 8, 10, 13, 16, 20, 25, 31, 39, 49, 61, 76, 95};
    for (size_t i = 0; i + 1 < out.size(); ++i) EXPECT_EQ(WheelScaleOut(out[i]), out[i + 1]) << out[i];
    const struct {
        int from, in;
    } in[] = {{1, 1}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 6}, {8, 6}, {10, 8}, {13, 10}, {16, 13},
              {100, 80}, {0, 1}, {-5, 1}, {INT_MAX, 1717986918}};
    for (const auto& c : in) EXPECT_EQ(WheelScaleIn(c.from), c.in) << c.from;
    EXPECT_EQ(WheelScaleOut(INT_MAX), INT_MAX);
    EXPECT_EQ(WheelScaleOut(1717986918), 2147483647);
    EXPECT_EQ(WheelScaleOut(0), 1);
}

// One notch from a fresh burst at every pointer column 14..29 and row
// 792..807 around the plot origin (20, 800), from no pan: the pan after it.
TEST(WheelZoom, TheCentreIsTheMiddleOfThePixelsThouAtEvenAndOddScalesBothWays) {
    const struct {
        int scale, notches, newScale;
        int xOffsets[16];
        int yOffsets[16];
    } cases[] = {
        {4, 1, 3, {2, 2, 1, 1, 1, 0, 0, 0, -1, -1, -1, -2, -2, -2, -3, -3},
         {3, 2, 2, 2, 1, 1, 1, 0, 0, 0, -1, -1, -1, -2, -2, -2}},
        {3, 1, 2, {3, 3, 2, 2, 1, 1, 0, -1, -1, -2, -2, -3, -3, -4, -4, -5},
         {4, 4, 3, 3, 2, 2, 1, 1, 0, -1, -1, -2, -2, -3, -3, -4}},
        {4, -1, 5, {-1, -1, -1, -1, -1, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2},
         {-2, -2, -1, -1, -1, -1, -1, 0, 0, 0, 1, 1, 1, 1, 1, 2}},
        {5, -1, 6, {-1, -1, -1, -1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2},
         {-1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 16; ++i) {
            WheelBurst burst;
            const WheelView start{c.scale, 0, 0};
            const WheelView x = WheelZoom(burst, start, 14 + i, 400, c.notches);
            EXPECT_EQ(x.Scale, c.newScale);
            EXPECT_EQ(x.XOffset, c.xOffsets[i]) << "scale " << c.scale << ", column " << 14 + i;
            WheelBurst other;
            const WheelView y = WheelZoom(other, start, 300, 792 + i, c.notches);
            EXPECT_EQ(y.YOffset, c.yOffsets[i]) << "scale " << c.scale << ", row " << 792 + i;
        }
    }
}

TEST(WheelZoom, ABurstAtOnePointerTurnsBackToTheViewItStartedFrom) {
    // first: the notches of the first half, out (negative) or in; the second
    // half turns the same number back.
    const struct {
        WheelView start;
        int x, y, first;
    } cases[] = {
        {{1, 0, 0}, 300, 200, -10},          {{1, 0, 0}, 300, 200, -100},        {{7, 123, -45}, 611, 87, -10},
        {{7, 123, -45}, 611, 87, -70},      {{2, -400, 350}, 5, 899, -37},     {{40, 1000, -2000}, 777, 3, -60},
        {{3, 0, 0}, 20, 800, -80},          {{1000, 17, -3}, 300, 200, 10},    {{1000, 17, -3}, 999, 0, 25},
        {{5000000, -9, 44}, 1, 1, 60},       {{96, 400, 300}, 401, 299, 17},
    };
    for (const auto& c : cases) {
        WheelBurst burst;
        WheelView view = c.start;
        const int step = c.first < 0 ? -1 : 1;
        const int notches = c.first < 0 ? -c.first : c.first;
        for (int n = 0; n < notches; ++n) view = WheelZoom(burst, view, c.x, c.y, step);
        EXPECT_NE(view.Scale, c.start.Scale);
        for (int n = 0; n < notches; ++n) view = WheelZoom(burst, view, c.x, c.y, -step);
        EXPECT_EQ(view, c.start) << c.first << " notches: " << view.Scale << " " << view.XOffset << " "
                                 << view.YOffset;
    }
}

TEST(WheelZoom, ABurstInManyNotchesAtOnceIsTheSameAsOneAtATime) {
    WheelBurst a;
    const WheelView many = WheelZoom(a, {9, 31, -17}, 250, 410, -12);
    WheelBurst b;
    WheelView one = {9, 31, -17};
    for (int n = 0; n < 12; ++n) one = WheelZoom(b, one, 250, 410, -1);
    EXPECT_EQ(many, one);
    EXPECT_EQ(WheelZoom(a, many, 250, 410, 12), (WheelView{9, 31, -17}));
}

TEST(WheelZoom, AnotherPointerOrAChangedViewStartsANewBurst) {
    // Out at one pointer, then the view panned by 20 pixels: back in keeps
    // the point under the pointer of the panned view (-26 thou), not the
    // old one (100 thou).
    WheelBurst burst;
    WheelView view = WheelZoom(burst, {1, 0, 0}, 120, 780, -5);
    ASSERT_EQ(view.Scale, 6);
    view.XOffset += 20;
    view = WheelZoom(burst, view, 120, 780, 5);
    EXPECT_EQ(view, (WheelView{1, 126, 0}));  // not (1, 0, 0), the view before the pan
    // Out at one pointer, back in at another: the second pointer's point stays.
    WheelBurst second;
    WheelView v = WheelZoom(second, {1, 0, 0}, 120, 780, -1);
    ASSERT_EQ(v, (WheelView{2, 50, -10}));
    v = WheelZoom(second, v, 220, 780, 1);
    EXPECT_EQ(v, (WheelView{1, -100, 0}));  // not (1, 0, 0)
}

TEST(WheelZoom, ScaleOneIsTheFloorAndTheFarEndsSaturate) {
    WheelBurst burst;
    WheelView v = WheelZoom(burst, {1, 10, 10}, 300, 300, 5);
    EXPECT_EQ(v, (WheelView{1, 10, 10}));
    v = WheelZoom(burst, v, 300, 300, -1);
    EXPECT_EQ(v.Scale, 2);
    v = WheelZoom(burst, v, 300, 300, 1);
    EXPECT_EQ(v, (WheelView{1, 10, 10}));
    WheelBurst far;
    const WheelView big = WheelZoom(far, {2, INT_MIN, INT_MAX}, 0, 0, 3);
    EXPECT_EQ(big.Scale, 1);
    EXPECT_EQ(big.XOffset, INT_MIN);
    EXPECT_EQ(big.YOffset, INT_MAX);
}

}  // namespace
