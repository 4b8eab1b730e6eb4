// The number grammars of the two formats and the exactness of the conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "input/number_scan.h"

namespace {

uint64_t Bits(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr int NoNumber = -1;

struct NumberCase {
    const char* Text;
    int Used;  // characters taken, or NoNumber
    double Value;
};

TEST(ScriptNumber, Grammar) {
    const NumberCase cases[] = {
        {"1", 1, 1.0},
        {"-1", 2, -1.0},
        {"+7", 2, 7.0},
        {".5", 2, 0.5},
        {"5.", 2, 5.0},
        {"+.5e+3", 6, 500.0},
        {"-2.5E-1", 7, -0.25},
        {"00012.5000", 10, 12.5},
        {" \t\n\v\f\r42)", 8, 42.0},
        {"1e", 2, 1.0},            // an "e" without digits belongs to the number
        {"3E+ 4", 3, 3.0},
        {"2e-x", 3, 2.0},
        {"1e5e3", 3, 100000.0},
        {"1.5.5", 3, 1.5},
        {"1,5", 1, 1.0},
        {"0x10", 1, 0.0},          // no hexadecimal: the 0 alone
        {"12abc", 2, 12.0},
        {"-0", 2, -0.0},
        {"0e999999999999999999", 20, 0.0},
        {"1e400", 5, Inf},
        {"-1e400", 6, -Inf},
        {"1e99999999999999999999", 22, Inf},
        {"1e-400", 6, 0.0},
        {"1e-99999999999999999999", 23, 0.0},
        {"1.7976931348623157e308", 22, 1.7976931348623157e308},
        {"1.7976931348623159e308", 22, Inf},
        {"4.9406564584124654e-324", 23, 4.9406564584124654e-324},
        {"2.2250738585072011e-308", 23, 2.2250738585072011e-308},
        {"9007199254740993", 16, 9007199254740992.0},   // halfway: to even
        {"9007199254740995", 16, 9007199254740996.0},
        {"0.1", 3, 0.1},
        {"123456789012345678901234567890", 30, 123456789012345678901234567890.0},
        {"", NoNumber, 0},
        {".", NoNumber, 0},
        {"+", NoNumber, 0},
        {"-.", NoNumber, 0},
        {"-.e5", NoNumber, 0},
        {"e5", NoNumber, 0},
        {"inf", NoNumber, 0},
        {"nan", NoNumber, 0},
        {"INFINITY", NoNumber, 0},
        {"+-1", NoNumber, 0},
        {"- 1", NoNumber, 0},
        {"\xa0" "1", NoNumber, 0},  // not a blank
        {")", NoNumber, 0},
    };
    for (const NumberCase& c : cases) {
        double value = 12345.0;
        const char* end = ScanScriptNumber(c.Text, &value);
        if (c.Used == NoNumber) {
            EXPECT_EQ(end, nullptr) << "'" << c.Text << "'";
            continue;
        }
        ASSERT_NE(end, nullptr) << "'" << c.Text << "'";
        EXPECT_EQ(end - c.Text, c.Used) << "'" << c.Text << "'";
        EXPECT_EQ(Bits(value), Bits(c.Value)) << "'" << c.Text << "' gave " << value;
    }
}

// Digit strings longer than any double needs, and very small or large
// exponents balanced by many digits.
TEST(ScriptNumber, LongDigitStrings) {
    const std::string halfwayUp = "9007199254740993" + std::string(300, '0') + "1";
    const std::string manyZeros = "0." + std::string(70000, '0') + "1e70001";
    const std::string longOne = "1" + std::string(400, '0') + "e-400";
    const std::string cases[] = {
        halfwayUp, manyZeros, longOne, std::string(500, '9'), "0." + std::string(400, '0') + "5",
    };
    for (const std::string& text : cases) {
        double value = 0;
        const char* end = ScanScriptNumber(text.c_str(), &value);
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(static_cast<std::size_t>(end - text.c_str()), text.size());
        EXPECT_EQ(Bits(value), Bits(std::strtod(text.c_str(), nullptr))) << text.substr(0, 40);
    }
    double value = 0;
    ScanScriptNumber(manyZeros.c_str(), &value);
    EXPECT_EQ(value, 1.0);
    ScanScriptNumber(cases[3].c_str(), &value);
    EXPECT_EQ(value, Inf);
}

// Every conversion equals the C library's correctly rounded strtod (the C
// locale): coordinates like real ones, and every other shape the grammar has.
TEST(ScriptNumber, ExactlyTheNearestDouble) {
    std::mt19937_64 random(1040);
    char text[96];
    auto check = [&](const char* t) {
        double ours = 0;
        const char* end = ScanScriptNumber(t, &ours);
        ASSERT_NE(end, nullptr) << t;
        ASSERT_EQ(*end, '\0') << t;
        const double reference = std::strtod(t, nullptr);
        ASSERT_EQ(Bits(ours), Bits(reference)) << t;
    };
    for (int i = 0; i < 150000; ++i) {
        // Millimetres 0 to 160 with four decimals, some negative.
        const long long tenThousandths = static_cast<long long>(random() % 1600001);
        const bool negative = random() % 10 == 0;
        std::snprintf(text, sizeof text, "%s%lld.%04lld", negative ? "-" : "", tenThousandths / 10000,
                      tenThousandths % 10000);
        check(text);
    }
    for (int i = 0; i < 50000; ++i) {
        // Any digits, any point, any exponent: the library's path too.
        std::string t = random() % 2 ? "-" : "";
        const int intDigits = static_cast<int>(random() % 22);
        const int fracDigits = static_cast<int>(random() % 22);
        for (int d = 0; d < intDigits; ++d) t += static_cast<char>('0' + random() % 10);
        if (fracDigits > 0 || intDigits == 0) {
            t += '.';
            for (int d = 0; d < fracDigits || (intDigits == 0 && d == 0); ++d)
                t += static_cast<char>('0' + random() % 10);
        }
        if (random() % 3 == 0) {
            t += random() % 2 ? 'e' : 'E';
            const int pick = static_cast<int>(random() % 3);
            if (pick == 1) t += '-';
            if (pick == 2) t += '+';
            t += std::to_string(random() % (random() % 4 == 0 ? 340 : 30));
        }
        check(t.c_str());
    }
}

TEST(ScriptPair, Grammar) {
    const struct {
        const char* Text;
        int Used;  // up to the end of Y, or NoNumber
        double X, Y;
    } cases[] = {
        {"(1 2)", 4, 1, 2},
        {"(1-2)", 4, 1, -2},
        {"( 1.5  2.5 )", 10, 1.5, 2.5},
        {"(1 2 3)", 4, 1, 2},
        {"(1e 2)", 5, 1, 2},
        {"(3E+ 4)", 6, 3, 4},
        {"(1\t\r\n2", 6, 1, 2},
        {"(.5 5.)", 6, 0.5, 5},
        {"(1.5.5)", 6, 1.5, 0.5},
        {"(1,2)", NoNumber, 0, 0},
        {"(1)", NoNumber, 0, 0},
        {"(1 )", NoNumber, 0, 0},
        {"( )", NoNumber, 0, 0},
        {" (1 2)", NoNumber, 0, 0},
        {"1 2)", NoNumber, 0, 0},
        {"(inf 1)", NoNumber, 0, 0},
        {"(1 nan)", NoNumber, 0, 0},
        {"(0x10 1)", NoNumber, 0, 0},
        {"[1 2]", NoNumber, 0, 0},
    };
    for (const auto& c : cases) {
        double x = 0, y = 0;
        const char* end = ScanScriptPair(c.Text, &x, &y);
        if (c.Used == NoNumber) {
            EXPECT_EQ(end, nullptr) << "'" << c.Text << "'";
            continue;
        }
        ASSERT_NE(end, nullptr) << "'" << c.Text << "'";
        EXPECT_EQ(end - c.Text, c.Used) << "'" << c.Text << "'";
        EXPECT_EQ(x, c.X) << "'" << c.Text << "'";
        EXPECT_EQ(y, c.Y) << "'" << c.Text << "'";
    }
}

TEST(DrillInteger, Grammar) {
    const struct {
        const char* Text;
        int Used;  // or NoNumber
        int32_t Value;
    } cases[] = {
        {"100Y", 3, 100},
        {" \t100", 5, 100},
        {"+0100", 5, 100},
        {"-200\n", 4, -200},
        {"0", 1, 0},
        {"-0", 2, 0},
        {"0000000000000000000001", 22, 1},
        {"2147483647", 10, 2147483647},
        {"-2147483648", 11, INT32_MIN},
        {"1.5", 1, 1},
        {"2147483648", NoNumber, 0},
        {"-2147483649", NoNumber, 0},
        {"99999999999999999999999", NoNumber, 0},
        {"", NoNumber, 0},
        {"-", NoNumber, 0},
        {"+ 5", NoNumber, 0},
        {"Y5", NoNumber, 0},
        {"\n", NoNumber, 0},
        {"0x1", 1, 0},
    };
    for (const auto& c : cases) {
        int32_t value = 77;
        const char* end = ScanDrillInteger(c.Text, c.Text + std::strlen(c.Text), &value);
        if (c.Used == NoNumber) {
            EXPECT_EQ(end, nullptr) << "'" << c.Text << "'";
            continue;
        }
        ASSERT_NE(end, nullptr) << "'" << c.Text << "'";
        EXPECT_EQ(end - c.Text, c.Used) << "'" << c.Text << "'";
        EXPECT_EQ(value, c.Value) << "'" << c.Text << "'";
    }
}

// The integer is read within its line only, even where the bytes after it
// are digits.
TEST(DrillInteger, StopsAtTheGivenEnd) {
    const char text[] = "12345";
    int32_t value = 0;
    EXPECT_EQ(ScanDrillInteger(text, text + 3, &value), text + 3);
    EXPECT_EQ(value, 123);
    EXPECT_EQ(ScanDrillInteger(text, text, &value), nullptr);
    const char blanks[] = "   7";
    EXPECT_EQ(ScanDrillInteger(blanks, blanks + 3, &value), nullptr);
}

}  // namespace
