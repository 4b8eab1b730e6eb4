// The number grammars of the two formats and the exactness of the conversion.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "input/number_scan.h"
#include "input/plain_pair.h"

namespace {

// Comparing bit patterns tells 0.0 from -0.0, which == treats as equal. The "-0" row below and the
// negative zeros among the random texts need this to check the sign.
uint64_t Bits(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

constexpr double Inf = std::numeric_limits<double>::infinity();
// A count of characters cannot be negative, so -1 marks a text the scan must refuse with a null
// result.
constexpr int NoNumber = -1;

// Used counts from the start of Text, so leading blanks and a sign are included: six blanks and
// "42" make 8. Value is not looked at when Used is NoNumber.
struct NumberCase {
    const char* Text;
    int Used;  // characters taken, or NoNumber
    double Value;
};

TEST(ScriptNumber, Grammar) {
    // The long integers test rounding above 2^53 = 9007199254740992, where doubles are 2 apart.
    // 9007199254740993 lies midway between ...992 and ...994 and goes down to ...992, while ...995
    // goes up to ...996, since ties take the even significand. Numbers too large or too small are
    // still accepted, as infinity or zero of their sign.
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
        // No row expects 12345, so a scan that returns an end but stores no value fails the bit
        // comparison.
        double value = 12345.0;
        const char* end = ScanScriptNumberExact(c.Text, &value);
        if (c.Used == NoNumber) {
            EXPECT_EQ(end, nullptr) << "'" << c.Text << "'";
            continue;
        }
        // This must be a fatal check, because the next line subtracts from the pointer.
        ASSERT_NE(end, nullptr) << "'" << c.Text << "'";
        EXPECT_EQ(end - c.Text, c.Used) << "'" << c.Text << "'";
        EXPECT_EQ(Bits(value), Bits(c.Value)) << "'" << c.Text << "' gave " << value;
    }
}

// Digit strings longer than any double needs, and very small or large
// exponents balanced by many digits.
TEST(ScriptNumber, LongDigitStrings) {
    const std::string halfwayUp = "9007199254740993" + std::string(300, '0') + "1";
    // The digit 1 stands at decimal place 70001, so the exponent 70001 brings the value back to
    // exactly 1. The exponent has to be combined with the position of the point before deciding on
    // overflow, or this would come out as infinity.
    const std::string manyZeros = "0." + std::string(70000, '0') + "1e70001";
    // The mirror case: 1 followed by 400 zeros is beyond the range of a double by itself, but the
    // exponent -400 makes it 1.
    const std::string longOne = "1" + std::string(400, '0') + "e-400";
    const std::string cases[] = {
        halfwayUp, manyZeros, longOne, std::string(500, '9'), "0." + std::string(400, '0') + "5",
    };
    for (const std::string& text : cases) {
        double value = 0;
        const char* end = ScanScriptNumberExact(text.c_str(), &value);
        ASSERT_NE(end, nullptr);
        // The whole text has to be consumed, so stopping early in a long run of digits is a
        // failure even if the value happens to be right.
        EXPECT_EQ(static_cast<std::size_t>(end - text.c_str()), text.size());
        EXPECT_EQ(Bits(value), Bits(std::strtod(text.c_str(), nullptr))) << text.substr(0, 40);
    }
    // These two results are also checked against fixed values, so they don't rest on strtod alone.
    // The index 3 below is the string of 500 nines and depends on the order of the array above.
    double value = 0;
    ScanScriptNumberExact(manyZeros.c_str(), &value);
    EXPECT_EQ(value, 1.0);
    ScanScriptNumberExact(cases[3].c_str(), &value);
    EXPECT_EQ(value, Inf);
}

// Every conversion equals the C library's correctly rounded strtod (the C
// locale): coordinates like real ones, and every other shape the grammar has.
TEST(ScriptNumber, ExactlyTheNearestDouble) {
    // The fixed seed repeats the same generator output on each run, so a failing text can be met
    // again.
    std::mt19937_64 random(1040);
    char text[96];
    // An ASSERT in a lambda returns from the lambda only. A failed text is reported and the loops
    // below carry on with the next one.
    auto check = [&](const char* t) {
        double ours = 0;
        const char* end = ScanScriptNumberExact(t, &ours);
        ASSERT_NE(end, nullptr) << t;
        ASSERT_EQ(*end, '\0') << t;
        const double reference = std::strtod(t, nullptr);
        ASSERT_EQ(Bits(ours), Bits(reference)) << t;
    };
    for (int i = 0; i < 150000; ++i) {
        // Millimetres 0 to 160 with four decimals, some negative.
        const long long tenThousandths = static_cast<long long>(random() % 1600001);
        const bool negative = random() % 10 == 0;
        // The integer is split into whole millimetres and a four-digit fraction: 1234567 becomes
        // "123.4567" and 50007 becomes "5.0007". Without the zero padding the latter would read
        // "5.7". A negative zero, "-0.0000", can also occur.
        std::snprintf(text, sizeof text, "%s%lld.%04lld", negative ? "-" : "", tenThousandths / 10000,
                      tenThousandths % 10000);
        check(text);
    }
    for (int i = 0; i < 50000; ++i) {
        // Any digits, any point, any exponent: the library's path too.
        std::string t = random() % 2 ? "-" : "";
        // Up to 21 digits on each side of the point give as many as 42, more than a 64-bit integer
        // can hold.
        const int intDigits = static_cast<int>(random() % 22);
        const int fracDigits = static_cast<int>(random() % 22);
        for (int d = 0; d < intDigits; ++d) t += static_cast<char>('0' + random() % 10);
        // A text without integer digits always gets a point, and the loop condition then forces at
        // least one fraction digit. With both counts 0 the result is something like ".7", so check
        // is never given a text without digits.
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
            // Exponents are mostly below 30, which keeps the values in the ordinary range. The
            // wider choice goes up to 339, enough to reach infinity and, with a minus sign, the
            // subnormals and zero.
            t += std::to_string(random() % (random() % 4 == 0 ? 340 : 30));
        }
        check(t.c_str());
    }
}

TEST(ScriptPair, Grammar) {
    // The pair ends after Y, so neither a third number nor a missing ")" matters to this scan. X
    // and Y need no blank between them if the second can start where the first stops: "1-2" gives
    // 1 and -2, "1.5.5" gives 1.5 and 0.5. In "(0x10 1)" X is the 0 alone, and Y then fails at the
    // "x".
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
        const char* end = ScanScriptPairExact(c.Text, &x, &y);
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

// Random text in a buffer whose padding after the NUL is full of digits and
// blanks: the scans that read ahead must neither see them nor differ in any
// way from the plain scans.
class PaddedText {
public:
    // The NUL is appended before the padding, so the text ends there for the scans while the bytes
    // they may read ahead belong to the string. A scan that took padding for text would find more
    // digits or a ")" and differ from the plain one.
    explicit PaddedText(const std::string& text, std::mt19937_64& random) : bytes_(text) {
        bytes_ += '\0';
        for (int i = 0; i < ScanPadding + 8; ++i) bytes_ += "0123456789 .)e"[random() % 14];
    }
    // The pointer is good only as long as this object lives, so the caller keeps the object in a
    // variable while it scans.
    const char* Text() const { return bytes_.c_str(); }

private:
    std::string bytes_;
};

std::string RandomPairText(std::mt19937_64& random) {
    static const char* const pieces[] = {"(", "(", "(", ")", ")", " ", " ", "\t", "-", "+", ".", ".",
                                         "e", "E", "x", ",", "0", "1", "2", "5", "9", "12.3456",
                                         "-0.0001", "159.9999", "1234567", "12345678", "0.12345678",
                                         "1e5", "3E+", "\r"};
    // Three texts in four are sure to start with "(", since a pair is refused at once without it.
    // Repeated entries in the list above make their pieces more frequent.
    std::string t = random() % 4 == 0 ? "" : "(";
    const int n = 1 + static_cast<int>(random() % 12);
    for (int i = 0; i < n; ++i) t += pieces[random() % (sizeof pieces / sizeof pieces[0])];
    return t;
}

// A pair as boards write it, often with one character changed.
std::string NearlyPlainPairText(std::mt19937_64& random) {
    // Either digit count can be 0, so a bare "." or "-." occurs too, which is no number at all.
    const auto number = [&random] {
        std::string n = random() % 3 == 0 ? "-" : "";
        const int integerDigits = static_cast<int>(random() % 9);
        const int fractionDigits = static_cast<int>(random() % 9);
        for (int i = 0; i < integerDigits; ++i) n += static_cast<char>('0' + random() % 10);
        n += ".";
        for (int i = 0; i < fractionDigits; ++i) n += static_cast<char>('0' + random() % 10);
        return n;
    };
    std::string t = "(" + number() + " " + number() + ")";
    // The literal has ten characters, and index 10 is its closing NUL. That choice ends the text
    // early for the scans, with the rest of the pair left behind it as further padding.
    if (random() % 2 == 0) t[random() % t.size()] = " ()-+.5eE\t"[random() % 11];
    return t;
}

TEST(PaddedScans, SameAsThePlainScans) {
    std::mt19937_64 random(7);
    // The two extremes cover both ends of the rule tested below: hardly any number lies under
    // INT64_MIN, and hardly any reaches INT64_MAX.
    const int64_t floors[] = {INT64_MIN, -1000000, -3, -1, 0, 1, 2, 160, 10000000, INT64_MAX};
    int points = 0;
    int plainPairs = 0;
    for (int i = 0; i < 300000; ++i) {
        const std::string text = i % 3 == 0 ? NearlyPlainPairText(random) : RandomPairText(random);
        const PaddedText padded(text, random);
        const char* t = padded.Text();
        // The number scans start after the "(", where X would begin. The pair scans further down
        // take the text from its first character.
        const char* at = t + (text.empty() || text[0] != '(' ? 0 : 1);

        // The two start values differ, so if neither scan stored a result the comparison would
        // still fail.
        double plain = -1, fast = -2;
        const char* plainEnd = ScanScriptNumberExact(at, &plain);
        const char* fastEnd = ScanScriptNumber(at, &fast);
        ASSERT_EQ(fastEnd, plainEnd) << "'" << text << "'";
        if (plainEnd != nullptr) {
            ASSERT_EQ(Bits(fast), Bits(plain)) << "'" << text << "'";
        }

        const int64_t floor = floors[random() % (sizeof floors / sizeof floors[0])];
        double below = -3;
        bool converted = false;
        ASSERT_EQ(ScanScriptNumberBelow(at, floor, &below, &converted), plainEnd) << "'" << text << "'";
        // A number may be left unconverted only if it is at or above the floor. With floor 160,
        // "159.9999" must be converted; with floor 2 it may be skipped. Converting a number above
        // the floor is allowed as well, and then the value must be exact.
        if (plainEnd != nullptr) {
            if (converted) {
                ASSERT_EQ(Bits(below), Bits(plain)) << "'" << text << "'";
            } else {
                ASSERT_GE(plain, static_cast<double>(floor)) << "'" << text << "' floor " << floor;
            }
        }

        // One step of a point list: the pair, then past the first ")" and blanks.
        double px = 0, py = 0, rx = 0, ry = 0;
        const char* next = nullptr;
        const PointScan scan = ScanScriptPoint(t, &px, &py, &next);
        const char* pairEnd = ScanScriptPairExact(t, &rx, &ry);
        // The plain pair, where it takes the text, is that pair ending at its ")".
        double qx = -7, qy = -7;
        // The check runs one way only: what the plain scan takes must be a script pair with the
        // same values, but it may refuse a text that the script grammar accepts. Its end lies
        // after the ")", one character beyond the end of Y.
        if (const char* plainPairEnd = ScanPlainPair(t, &qx, &qy)) {
            ++plainPairs;
            ASSERT_NE(pairEnd, nullptr) << "'" << text << "'";
            ASSERT_EQ(Bits(qx), Bits(rx)) << "'" << text << "'";
            ASSERT_EQ(Bits(qy), Bits(ry)) << "'" << text << "'";
            ASSERT_EQ(plainPairEnd, pairEnd + 1) << "'" << text << "'";
            ASSERT_EQ(*pairEnd, ')') << "'" << text << "'";
            // The two values taken side by side are the ones taken one by one.
            PlainDigits dx, dy;
            ASSERT_EQ(LocatePlainPair(t, &dx, &dy), plainPairEnd) << "'" << text << "'";
            ASSERT_EQ(Bits(PlainValue(dx)), Bits(rx)) << "'" << text << "'";
            ASSERT_EQ(Bits(PlainValue(dy)), Bits(ry)) << "'" << text << "'";
            // Both divisors compare the paired conversion with its exact counterpart, bit for bit.
            // Dividing by 1.04 adds a rounding step, where a different order of operations could
            // change the last bit.
            for (double divisor : {1.0, 1.04}) {
                double sx = 0, sy = 0, ex = 1, ey = 1;
                PlainValues(dx, dy, &sx, &sy, divisor);
                PlainValuesExact(dx, dy, &ex, &ey, divisor);
                ASSERT_EQ(Bits(sx), Bits(ex)) << "'" << text << "' / " << divisor;
                ASSERT_EQ(Bits(sy), Bits(ey)) << "'" << text << "' / " << divisor;
            }
        } else {
            // A refusal must leave both outputs untouched; X stands for the two here.
            ASSERT_EQ(qx, -7) << "'" << text << "'";
        }
        if (pairEnd == nullptr) {
            ASSERT_EQ(scan, PointScan::NoPair) << "'" << text << "'";
            continue;
        }
        ASSERT_NE(scan, PointScan::NoPair) << "'" << text << "'";
        ASSERT_EQ(Bits(px), Bits(rx)) << "'" << text << "'";
        ASSERT_EQ(Bits(py), Bits(ry)) << "'" << text << "'";
        // The step goes past the first ")" wherever it stands, not only directly after Y: in "(1 2
        // 3) 4" the next position is the "4". strchr stops at the NUL, so a ")" in the padding is
        // not found.
        const char* close = std::strchr(t + 1, ')');
        if (close == nullptr) {
            ASSERT_EQ(scan, PointScan::PointAtEnd) << "'" << text << "'";
        } else {
            ASSERT_EQ(scan, PointScan::Point) << "'" << text << "'";
            ASSERT_EQ(next, SkipBlanks(close + 1)) << "'" << text << "'";
        }

        bool cx = false, cy = false;
        double bx = -5, by = -5;
        const int64_t floorY = floors[random() % (sizeof floors / sizeof floors[0])];
        const char* nextBelow = nullptr;
        // X and Y have separate floors and separate flags, so one can be converted while the other
        // is skipped. The kind of result must not depend on the floors.
        ASSERT_EQ(ScanScriptPointBelow(t, floor, floorY, &bx, &cx, &by, &cy, &nextBelow), scan) << "'" << text << "'";
        if (scan == PointScan::Point) {
            ++points;
            ASSERT_EQ(nextBelow, next) << "'" << text << "'";
        }
        if (cx) {
            ASSERT_EQ(Bits(bx), Bits(rx)) << "'" << text << "'";
        } else {
            ASSERT_GE(rx, static_cast<double>(floor)) << "'" << text << "'";
        }
        if (cy) {
            ASSERT_EQ(Bits(by), Bits(ry)) << "'" << text << "'";
        } else {
            ASSERT_GE(ry, static_cast<double>(floorY)) << "'" << text << "'";
        }
    }
    // The texts reach the pairs' own paths often enough to mean something.
    EXPECT_GT(points, 5000);
    EXPECT_GT(plainPairs, 500);
}

TEST(DrillInteger, Grammar) {
    // A number outside the 32-bit range is refused, not clamped or wrapped: 2147483647 passes and
    // 2147483648 does not, while -2147483648 is still in range. Leading zeros don't count towards
    // the size, so 22 characters can make a 1.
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
        const char* end = ScanDrillIntegerExact(c.Text, c.Text + std::strlen(c.Text), &value);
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
    EXPECT_EQ(ScanDrillIntegerExact(text, text + 3, &value), text + 3);
    EXPECT_EQ(value, 123);
    // An empty range holds no digits and gives null, though the byte at its start is a digit.
    EXPECT_EQ(ScanDrillIntegerExact(text, text, &value), nullptr);
    const char blanks[] = "   7";
    // The blanks are skipped only up to the end, so the 7 just behind it must not be picked up.
    EXPECT_EQ(ScanDrillIntegerExact(blanks, blanks + 3, &value), nullptr);
}

// Integers of drill lines in padded text, cut at any length, with digits
// after the cut: the padded scan is the plain one.
TEST(DrillInteger, PaddedSameAsPlain) {
    std::mt19937_64 random(11);
    static const char* const pieces[] = {"-", "+", " ", "\t", "0", "1", "7", "9", "12", "123456", "1234567",
                                         "12345678", "2147483647", "2147483648", "Y", "X", ".", "\n"};
    int numbers = 0;
    for (int i = 0; i < 200000; ++i) {
        std::string text;
        const int n = 1 + static_cast<int>(random() % 5);
        for (int k = 0; k < n; ++k) text += pieces[random() % (sizeof pieces / sizeof pieces[0])];
        // The cut can fall inside a number: "2147483648" is out of range as a whole, but cut after
        // nine characters it is 214748364. It can also be 0, which leaves an empty range.
        const std::size_t cut = random() % (text.size() + 1);
        std::string bytes = text;
        // Digits follow the text directly, without a NUL, so only the end pointer tells the scan
        // where to stop.
        for (int k = 0; k < ScanPadding + 8; ++k) bytes += "0123456789"[random() % 10];
        // The pointer is taken after the last append, since growing the string may move its bytes.
        const char* const t = bytes.c_str();
        int32_t plain = -1, padded = -2;
        const char* plainEnd = ScanDrillIntegerExact(t, t + cut, &plain);
        const char* paddedEnd = ScanDrillInteger(t, t + cut, &padded);
        ASSERT_EQ(paddedEnd, plainEnd) << "'" << text << "' cut at " << cut;
        if (plainEnd != nullptr) {
            ++numbers;
            ASSERT_EQ(padded, plain) << "'" << text << "' cut at " << cut;
        }
    }
    // At least one text in ten has to yield a number, or the comparison would mostly have shown
    // that both scans refuse.
    EXPECT_GT(numbers, 20000);
}

}  // namespace
