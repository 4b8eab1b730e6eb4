// The screen mapping, move lengths, the mirror and the plotter's pixels.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/pelmorath_platform.h"
#include "render/move_plotter.h"
#include "render/preview_state.h"
#include "render/screen_mapping.h"
#include "support/integer_root.h"
#include "support/plot_support.h"
#include "support/trace_capture.h"

namespace {

// Colours are written as 0xRRGGBB, so Grey 0x505050 is the "80 80 80" of the trace lines and
// Orange 0xFF640A is 255, 100, 10. White marks cutting, grey travel, orange the drill start
// marker, and black is frame nothing has drawn on.
class PlotterTest : public PlotStateTest {
protected:
    static constexpr uint32_t White = 0xFFFFFF;
    static constexpr uint32_t Grey = 0x505050;
    static constexpr uint32_t Orange = 0xFF640A;
    static constexpr uint32_t Black = 0x000000;
};

// The offsets are in screen pixels, added after the division by the scale; x and y are plot units.
struct MappingCase {
    int scale, xOffset, yOffset, x, y, screenX, screenY;
};

// Screen X is 20 + x / scale + xOffset and screen Y is 800 - y / scale + yOffset, so plot Y grows
// upward. The third case: 1003 / 4 = 250, and 20 + 250 + 100 = 370; 2000 / 4 = 500, and 800 - 500
// - 300 = 0.
TEST(ScreenMapping, WorkedValues) {
    const MappingCase cases[] = {
        {1, 0, 0, 0, 0, 20, 800},         {1, 0, 0, 1000, 500, 1020, 300},
        {4, 100, -300, 1003, 2000, 370, 0}, {2, 0, 0, -5, -5, 18, 802},
        {3, 0, 0, -1, 1, 20, 800},        {2, 300, -100, -1001, 999, -180, 201},
    };
    for (const MappingCase& c : cases) {
        // The state is global and these tests have no fixture to reset it. The divisor sits in the
        // Plot record and the scale in the View, so replacing the whole record keeps one case's
        // divisor out of the next.
        PreviewState = PreviewStateRecord{};
        PreviewState.View.Scale = c.scale;
        PreviewState.View.XOffset = c.xOffset;
        PreviewState.View.YOffset = c.yOffset;
        EXPECT_EQ(ScreenX(PreviewState.View, PreviewState.Plot.Divisor, c.x), c.screenX) << "scale " << c.scale << " x " << c.x;
        EXPECT_EQ(ScreenY(PreviewState.View, PreviewState.Plot.Divisor, c.y), c.screenY) << "scale " << c.scale << " y " << c.y;
    }
}

// Rounding down instead would put -1 / 3 at -1 and so in column 19; truncation gives 0 and column
// 20.
TEST(ScreenMapping, TruncatesTowardZeroAtScaleThree) {
    PreviewState = PreviewStateRecord{};
    PreviewState.View.Scale = 3;
    // Five values around zero share column 20; every other column gets three.
    for (int x = -2; x <= 2; ++x) EXPECT_EQ(ScreenX(PreviewState.View, PreviewState.Plot.Divisor, x), 20) << x;
    for (int x = 3; x <= 5; ++x) EXPECT_EQ(ScreenX(PreviewState.View, PreviewState.Plot.Divisor, x), 21) << x;
    for (int x = -5; x <= -3; ++x) EXPECT_EQ(ScreenX(PreviewState.View, PreviewState.Plot.Divisor, x), 19) << x;
}

// Far beyond the 32-bit range each way: the point stays on its own side.
TEST(ScreenMapping, ExtremeValuesStayOnTheirSide) {
    // Offset and coordinate pull the same way here, so the sum needs 64 bits: 2147483647 +
    // 2147483647 + 20 = 4294967314. Wrapped to 32 bits it would be 18, a point inside the window.
    PreviewState = PreviewStateRecord{};
    PreviewState.View.XOffset = INT_MAX;
    PreviewState.View.YOffset = INT_MIN;
    EXPECT_EQ(ScreenX(PreviewState.View, PreviewState.Plot.Divisor, INT_MAX), 4294967314);
    EXPECT_EQ(ScreenY(PreviewState.View, PreviewState.Plot.Divisor, INT_MAX), -4294966495);
    PreviewState.View.XOffset = INT_MIN;
    PreviewState.View.YOffset = INT_MAX;
    EXPECT_EQ(ScreenX(PreviewState.View, PreviewState.Plot.Divisor, INT_MIN), -4294967276);
    EXPECT_EQ(ScreenY(PreviewState.View, PreviewState.Plot.Divisor, INT_MIN), 4294968095);
}

// A plain cast of a double outside int's range, or of NaN, is undefined in C++, so these values
// need defined answers. NaN fails every ordered comparison and has to end as 0 by a path of its
// own.
TEST(SaturateToInt, ClampsAndTruncates) {
    EXPECT_EQ(SaturateToInt(1e300), INT_MAX);
    EXPECT_EQ(SaturateToInt(-1e300), INT_MIN);
    EXPECT_EQ(SaturateToInt(2147483647.9), INT_MAX);
    EXPECT_EQ(SaturateToInt(-2147483648.9), INT_MIN);
    EXPECT_EQ(SaturateToInt(-2.9), -2);
    EXPECT_EQ(SaturateToInt(2.9), 2);
    EXPECT_EQ(SaturateToInt(__builtin_nan("")), 0);
    EXPECT_EQ(SaturateToInt(__builtin_inf()), INT_MAX);
}

// The squares must be summed in more than 32 bits: 46341 squared is already above INT_MAX. Lengths
// that do not fit an int are clamped, as with INT_MIN and 0, whose true length is 2147483648.
TEST(MoveLength, TruncatedIntegerSquareRoot) {
    struct Case { int dx, dy, length; };
    const Case cases[] = {
        {3, 4, 5}, {-3, -4, 5}, {1, 1, 1}, {0, 0, 0}, {50000, 0, 50000},
        {46341, 46341, 65536}, {2, 3, 3}, {INT_MIN, 0, INT_MAX},
        {INT_MIN, INT_MIN, INT_MAX}, {1000000, 1000000, 1414213},
    };
    for (const Case& c : cases) EXPECT_EQ(MoveLength(c.dx, c.dy), c.length) << c.dx << "," << c.dy;
}

TEST(MoveLength, MatchesReferenceRootEverywhere) {
    // The fixed seed makes a failing pair come back on the next run. The high half of the state is
    // used because the low bits of such a generator repeat after short periods.
    uint64_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(seed >> 32);
    };
    for (int i = 0; i < 200000; ++i) {
        // Mix magnitudes so squares near 2^52 and beyond are well covered.
        const int shift = static_cast<int>(next() % 32);
        // The two shifts add up to 31, so a long dx meets a short dy and the reverse; at shift 0,
        // dy is just 0 or -1, and near the middle both have about 16 bits.
        const int dx = static_cast<int>(next()) >> shift;
        const int dy = static_cast<int>(next()) >> (31 - shift);
        ASSERT_EQ(MoveLength(dx, dy), ReferenceLength(dx, dy)) << dx << "," << dy;
    }
    // Just below a perfect square never rounds up.
    EXPECT_EQ(MoveLength(94906265, 0), 94906265);
    // Both sums lie just under 2^53, where doubles stop holding every integer. The root here is
    // about 94906264.2 and must be cut to 94906264.
    EXPECT_EQ(MoveLength(67108863, 67108863), 94906264);
}

// Moves are relative and the mirror acts on the step, not on the pen: -10 from the mirrored move
// plus 10 from the plain one brings PenX back to 0, while PenY adds up to 40.
TEST_F(PlotterTest, MirrorNegatesXOnly) {
    PreviewState.View.Mirrored = 1;
    MirrorMove(10, 20);
    EXPECT_EQ(PreviewState.Plot.PenX, -10);
    EXPECT_EQ(PreviewState.Plot.PenY, 20);
    PreviewState.View.Mirrored = 0;
    MirrorMove(10, 20);
    EXPECT_EQ(PreviewState.Plot.PenX, 0);
    EXPECT_EQ(PreviewState.Plot.PenY, 40);
}

// Each length is truncated before it is added: 5 travelled, then 5 + 1 cut, gives 11 in total and
// 6 milled. The last move has no length and adds nothing.
TEST_F(PlotterTest, TotalsSumTravelAndCuttingSeparately) {
    PlotMove(3, 4);  // travel
    StartMilling();
    PlotMove(-3, -4);
    PlotMove(1, 1);
    StopMilling();
    PlotMove(0, 0);
    EXPECT_EQ(PreviewState.Plot.TotalDisplacement, 11);
    EXPECT_EQ(PreviewState.Plot.MilledLength, 6);
}

TEST_F(PlotterTest, TotalsSaturateInsteadOfTurningNegative) {
    StartMilling();
    // This move alone fills both totals. The next is clamped to INT_MAX as well, and a 32-bit sum
    // of the two would wrap to -2.
    PlotMove(INT_MAX, 0);
    PlotMove(INT_MIN, 0);
    EXPECT_EQ(PreviewState.Plot.TotalDisplacement, INT_MAX);
    EXPECT_EQ(PreviewState.Plot.MilledLength, INT_MAX);
}

TEST_F(PlotterTest, CuttingMoveIsWhiteAndTravelIsGrey) {
    TraceCapture trace;
    PlotMove(100, 0);
    StartMilling();
    PlotMove(0, 50);
    const std::vector<std::string> expected = {
        "SelectObject pen 80 80 80", "SelectObject brush 80 80 80", "MoveToEx 20 800",
        "LineTo 120 800",            "SelectObject pen 255 255 255",
        "SelectObject brush 255 255 255", "MoveToEx 120 800", "LineTo 120 750",
    };
    EXPECT_EQ(trace.Lines(), expected);
    // The travel line covers columns 20 to 119, because LineTo leaves its end point out. Column
    // 120 is lit by the cutting move that starts there.
    EXPECT_EQ(Pixel(20, 800), Grey);
    EXPECT_EQ(Pixel(119, 800), Grey);
    EXPECT_EQ(Pixel(120, 800), White);  // the cutting move starts here
    EXPECT_EQ(Pixel(120, 751), White);
    EXPECT_EQ(Pixel(120, 750), Black);  // end point left out
}

TEST_F(PlotterTest, ZeroCuttingMoveLightsNothing) {
    StartMilling();
    PlotMove(0, 0);
    EXPECT_EQ(CountPixels(White), 0);
    EXPECT_EQ(PreviewState.Plot.TotalDisplacement, 0);
}

// The box reaches 8 plot units each way and the arm 30, both divided by the scale. At scale 3, 908
// / 3 - 892 / 3 = 302 - 297 = 5 pixels, and 2 * (30 / 3) + 1 = 21. At 16 and 31 the box ends would
// be 1 pixel apart, but 2 is the least expected.
struct HoleCase {
    int scale;
    int boxAcross;  // pixels, for a box wholly on one side of zero
    int arm;        // marker arm length in pixels
};

TEST_F(PlotterTest, HoleBoxAndMarkerByScale) {
    const HoleCase cases[] = {{1, 16, 61}, {2, 8, 31}, {3, 5, 21}, {8, 2, 7}, {16, 2, 3}, {31, 2, 1}};
    for (const HoleCase& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale));
        // Each scale needs a fresh frame and state: orange is counted over the whole frame, and
        // the first tool colour must be red again.
        TearDown();
        SetUp();
        PreviewState.View.Scale = c.scale;
        // A hole well away from zero, so truncation does not narrow it.
        PreviewState.Plot.PenX = 300 * c.scale;
        // Scaling the pen with the view keeps the hole at screen 320, 500 for each case.
        PreviewState.Plot.PenY = 300 * c.scale;
        PreviewState.View.Mirrored = 0;
        NextToolColour();  // red
        PreviewState.Plot.MarkDrillStart = 1;
        TraceCapture trace;
        PlotHole();
        const std::vector<std::string> lines = trace.Lines();
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[0], "SelectObject brush 255 0 0");
        EXPECT_EQ(lines[1], "SelectObject pen 255 0 0");
        int l = 0, t = 0, r = 0, b = 0;
        ASSERT_EQ(std::sscanf(lines[2].c_str(), "Ellipse %d %d %d %d", &l, &t, &r, &b), 4);
        EXPECT_EQ(r - l, c.boxAcross);
        EXPECT_EQ(t - b, c.boxAcross);  // plot Y grows upward: the first corner is the lower one
        // The mark is used up by the hole that draws it, so a following hole gets no marker.
        EXPECT_EQ(PreviewState.Plot.MarkDrillStart, 0);

        // The marker: an orange cross of two arms centred on the hole.
        const int cx = ScreenX(PreviewState.View, PreviewState.Plot.Divisor, PreviewState.Plot.PenX);
        const int cy = ScreenY(PreviewState.View, PreviewState.Plot.Divisor, PreviewState.Plot.PenY);
        int row = 0, column = 0;
        for (int x = 0; x < Width; ++x) row += Pixel(x, cy) == Orange;
        for (int y = 0; y < Height; ++y) column += Pixel(cx, y) == Orange;
        EXPECT_EQ(row, c.arm);
        EXPECT_EQ(column, c.arm);
        EXPECT_EQ(Pixel(cx, cy), Orange);
        // The arms share their centre pixel, hence the 1 taken off: 2 * 61 - 1 = 121 at scale 1,
        // and a single pixel at scale 31.
        EXPECT_EQ(CountPixels(Orange), 2 * c.arm - 1);
    }
}

TEST_F(PlotterTest, ScaleThreeHoleNearZeroIsNarrower) {
    PreviewState.View.Scale = 3;
    TraceCapture trace;
    PlotHole();  // centred on plot zero: -8/3 and 8/3 both truncate to 2
    const std::vector<std::string> lines = trace.Lines();
    ASSERT_GE(lines.size(), 1u);
    // The box is 4 pixels across, not the 5 of a hole away from zero: 20 - 2 to 20 + 2, and 800 +
    // 2 to 800 - 2.
    EXPECT_EQ(lines.back(), "Ellipse 18 802 22 798");
}

TEST_F(PlotterTest, HoleBeforeAnyToolLineKeepsTheTravelColours) {
    PreviewState.View.Mirrored = 0;
    MirrorMove(400, 0);  // travel move to the hole selects grey
    PlotHole();
    const int cx = ScreenX(PreviewState.View, PreviewState.Plot.Divisor, PreviewState.Plot.PenX);
    const int cy = ScreenY(PreviewState.View, PreviewState.Plot.Divisor, PreviewState.Plot.PenY);
    // The travel line stops one pixel short of the centre, so the grey found here comes from the
    // hole.
    EXPECT_EQ(Pixel(cx, cy), Grey);      // fill
    EXPECT_EQ(Pixel(cx - 8, cy), Grey);  // outline at the left edge of the box
}

TEST_F(PlotterTest, ToolColoursCycleThroughFour) {
    for (int i = 0; i < 5; ++i) {
        NextToolColour();
        EXPECT_EQ(PreviewState.Plot.HolePen, PreviewState.Handles.Palette.ToolPens[i % 4]) << i;
        EXPECT_EQ(PreviewState.Plot.HoleBrush, PreviewState.Handles.Palette.ToolBrushes[i % 4]) << i;
    }
    // The index names the next colour to use: the fifth call wrapped round to colour 0 and left 1.
    EXPECT_EQ(PreviewState.Plot.ToolIndex, 1);
}

}  // namespace
