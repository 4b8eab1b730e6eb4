// The texts of the status line and the readout in each unit.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "render/units.h"

namespace {

std::string Length(int64_t thou, LengthUnit unit) {
    char buffer[32];
    const int n = FormatLength(buffer, sizeof buffer, thou, unit);
    return std::string(buffer, static_cast<size_t>(n));
}

std::string Status(const StatusValues& values, LengthUnit unit) {
    char buffer[256];
    const int n = FormatStatusValues(buffer, sizeof buffer, values, unit);
    return std::string(buffer, static_cast<size_t>(n));
}

std::string BoardReadout(int64_t dx, int64_t dy, LengthUnit unit) {
    char buffer[160];
    const int n = FormatBoardReadout(buffer, sizeof buffer, dx, dy, unit);
    return std::string(buffer, static_cast<size_t>(n));
}

constexpr LengthUnit Thou = LengthUnit::Thou;
constexpr LengthUnit Mm = LengthUnit::Millimetre;
constexpr LengthUnit Inch = LengthUnit::Inch;

TEST(Units, ULoopsThroughTheThreeAndTheStoreKnowsOnlyThem) {
    EXPECT_EQ(NextUnit(Thou), Mm);
    EXPECT_EQ(NextUnit(Mm), Inch);
    EXPECT_EQ(NextUnit(Inch), Thou);
    const struct {
        int stored;
        LengthUnit unit;
    } cases[] = {{0, Thou}, {1, Mm}, {2, Inch}, {3, Thou}, {-1, Thou}, {INT_MIN, Thou}, {INT_MAX, Thou}};
    for (const auto& c : cases) EXPECT_EQ(UnitFromSetting(c.stored), c.unit) << c.stored;
    EXPECT_EQ(UnitSetting(Mm), 1);
    EXPECT_EQ(UnitSetting(Inch), 2);
    LengthUnit parsed = Thou;
    EXPECT_TRUE(ParseUnitName("inch", &parsed));
    EXPECT_EQ(parsed, Inch);
    EXPECT_TRUE(ParseUnitName("mm", &parsed));
    EXPECT_EQ(parsed, Mm);
    EXPECT_TRUE(ParseUnitName("thou", &parsed));
    EXPECT_EQ(parsed, Thou);
    EXPECT_FALSE(ParseUnitName("in", &parsed));
    EXPECT_FALSE(ParseUnitName("MM", &parsed));
    EXPECT_FALSE(ParseUnitName("", &parsed));
}

TEST(Units, ALengthShowsOneThouExactlyInEachUnit) {
    const struct {
        int64_t thou;
        const char *inThou, *inMm, *inInch;
    } cases[] = {
        {0, "0", "0.0000", "0.000"},
        {1, "1", "0.0254", "0.001"},
        {-1, "-1", "-0.0254", "-0.001"},
        {2, "2", "0.0508", "0.002"},  // the drill offset's step
        {-20, "-20", "-0.5080", "-0.020"},
        {999, "999", "25.3746", "0.999"},
        {1000, "1000", "25.4000", "1.000"},
        {12345, "12345", "313.5630", "12.345"},
        {INT_MAX, "2147483647", "54546084.6338", "2147483.647"},
        {INT_MIN, "-2147483648", "-54546084.6592", "-2147483.648"},
        {INT64_MAX, "9223372036854775807", "234273649736111305.4978", "9223372036854775.807"},
        {INT64_MIN, "-9223372036854775808", "-234273649736111305.5232", "-9223372036854775.808"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Length(c.thou, Thou), c.inThou) << c.thou;
        EXPECT_EQ(Length(c.thou, Mm), c.inMm) << c.thou;
        EXPECT_EQ(Length(c.thou, Inch), c.inInch) << c.thou;
    }
}

TEST(Units, TheDistanceRoundsToTheLastDecimalHalvesAwayFromZero) {
    const struct {
        int64_t dx, dy;
        int64_t mm;    // in 0.0001 mm
        int64_t inch;  // in 0.001 inch
    } cases[] = {
        {0, 0, 0, 0},
        {3, 4, 1270, 5},
        {-3, -4, 1270, 5},
        {1, 1, 359, 1},      // 359.21, 1.414
        {2, 2, 718, 3},      // 718.42, 2.828
        {4, 2, 1136, 4},     // 1135.92, 4.472
        {6, 3, 1704, 7},     // 1703.88, 6.708
        {9, 3, 2410, 9},     // 2409.66, 9.487
        {146, 64, 40491, 159},   // 40490.50002: just past the half
        {57, 28, 16130, 64},     // 16130.49993: just short of it
        {100, -100, 35921, 141},
        {2147483647, 2147483647, 771398126635, 3037000499},  // ...634.71, ...498.56
        {INT_MIN, INT_MIN, 771398126994, 3037000500},        // ...993.92, ...499.98
        {123456789012, -98765432109, 40157865369027, 158101832162},
        {INT64_MIN, INT64_MIN, INT64_MAX, INT64_MAX},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DistanceInLastDecimals(c.dx, c.dy, Mm), c.mm) << c.dx << "," << c.dy;
        EXPECT_EQ(DistanceInLastDecimals(c.dx, c.dy, Inch), c.inch) << c.dx << "," << c.dy;
    }
}

TEST(Units, TheStatusLineInEachUnit) {
    const struct {
        StatusValues v;
        LengthUnit unit;
        const char* expected;
    } cases[] = {
        {{1, 0, 0, 12345, 3042, 1, 1}, Thou,
         "1 thou per pixel; drill offset (0,0); total displacement = 12.345\", milled 3.042\"; mirrored"},
        {{1, 0, 0, 12345, 3042, 1, 1}, Mm,
         "0.0254 mm per pixel; drill offset (0.0000,0.0000) mm; total displacement = 313.5630 mm, milled 77.2668 "
         "mm; mirrored"},
        {{1, 0, 0, 12345, 3042, 1, 1}, Inch,
         "0.001 in per pixel; drill offset (0.000,0.000) in; total displacement = 12.345 in, milled 3.042 in; "
         "mirrored"},
        {{7, -20, 40, 45, 0, 0, 1}, Mm,
         "0.1778 mm per pixel; drill offset (-0.5080,1.0160) mm; total displacement = 1.1430 mm, milled 0.0000 mm; "
         "not mirrored"},
        {{7, -20, 40, 45, 0, 0, 1}, Inch,
         "0.007 in per pixel; drill offset (-0.020,0.040) in; total displacement = 0.045 in, milled 0.000 in; "
         "not mirrored"},
        // Thou keeps the line of every frame before the units, hidden travel moves too.
        {{3, 2, -2, 0, 0, 1, 0}, Thou,
         "3 thou per pixel; drill offset (2,-2); total displacement = 0.000\", milled 0.000\"; mirrored"},
        {{3, 2, -2, 0, 0, 1, 0}, Inch,
         "0.003 in per pixel; drill offset (0.002,-0.002) in; total displacement = 0.000 in, milled 0.000 in; "
         "mirrored; travel moves hidden"},
        {{3, 2, -2, 0, 0, 1, 0}, Mm,
         "0.0762 mm per pixel; drill offset (0.0508,-0.0508) mm; total displacement = 0.0000 mm, milled 0.0000 mm; "
         "mirrored; travel moves hidden"},
        {{INT_MAX, INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0}, Mm,
         "54546084.6338 mm per pixel; drill offset (-54546084.6592,-54546084.6592) mm; total displacement = "
         "54546084.6338 mm, milled 54546084.6338 mm; not mirrored; travel moves hidden"},
        {{INT_MAX, INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0}, Inch,
         "2147483.647 in per pixel; drill offset (-2147483.648,-2147483.648) in; total displacement = 2147483.647 "
         "in, milled 2147483.647 in; not mirrored; travel moves hidden"},
    };
    for (const auto& c : cases) EXPECT_EQ(Status(c.v, c.unit), c.expected);
}

TEST(Units, TheBoardReadoutPadsToOneWidthAndKeepsWideNumbersWhole) {
    const struct {
        int64_t dx, dy;
        LengthUnit unit;
        const char* text;
    } cases[] = {
        {0, 0, Mm, "(dx, dy) = (0.0000, 0.0000) mm; distance 0.0000 mm"},
        {0, 0, Inch, "(dx, dy) = (0.000, 0.000) in; distance 0.000 in"},
        {300, -400, Mm, "(dx, dy) = (7.6200, -10.1600) mm; distance 12.7000 mm"},
        {-300, 400, Inch, "(dx, dy) = (-0.300, 0.400) in; distance 0.500 in"},
        {146, 64, Mm, "(dx, dy) = (3.7084, 1.6256) mm; distance 4.0491 mm"},
        {2, 2, Inch, "(dx, dy) = (0.002, 0.002) in; distance 0.003 in"},
        {INT64_MIN, INT64_MAX, Mm,
         "(dx, dy) = (-234273649736111305.5232, 234273649736111305.4978) mm; distance 922337203685477.5807 mm"},
    };
    for (const auto& c : cases) {
        std::string expected = c.text;
        if (expected.size() < BoardReadoutLength) expected.resize(BoardReadoutLength, ' ');
        EXPECT_EQ(BoardReadout(c.dx, c.dy, c.unit), expected);
    }
}

}  // namespace
