// The extent pass in byte ranges against its exact twin: the same smallest
// X and Y to the bit, the same outcome and line, the same messages, on
// random and hostile scripts and every split of them into ranges.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "input/board_script.h"
#include "input/extent_ranges.h"
#include "support/temp_dir.h"

namespace {

uint64_t Bits(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

std::string Number(std::mt19937& random) {
    static const char* const odd[] = {"-0", "+0", "0.", ".0", "-0.0000", "1e400", "-1e400", "1e-400",
                                      "-1e-400", "2.5e1", "-3E-2", "00007.25", "-.5", "7e", "1e+2"};
    if (random() % 12 == 0) return odd[random() % (sizeof odd / sizeof odd[0])];
    std::string n = random() % 4 == 0 ? "-" : "";
    n += std::to_string(random() % 170) + "." + std::to_string(random() % 10000);
    return n;
}

// A wire line of a few pairs; now and then one of the ways a list goes
// wrong or a line is written oddly.
std::string WireLine(std::mt19937& random) {
    std::string line = random() % 20 == 0 ? "wire\t" : "wire ";
    const int pairs = 1 + static_cast<int>(random() % 30);
    for (int i = 0; i < pairs; ++i) {
        line += "(" + Number(random) + (random() % 15 == 0 ? "  " : " ") + Number(random) + ")";
        if (i + 1 < pairs) line += random() % 25 == 0 ? "  " : " ";
    }
    switch (random() % 60) {
        case 0: line += " junk (1 2)"; break;       // the list ends at the junk
        case 1: line += " (-5 -5"; break;           // a last pair without its ")"
        case 2: line += '\r'; break;                // CR LF
        case 3: line += " \r"; break;
        case 4: line.insert(line.size() / 2, 1, '\0'); break;  // the text ends at a NUL
        case 5: line += "\r\r"; break;              // one CR stays
        default: break;
    }
    return line + "\n";
}

// A script of about `bytes` characters: wire lines among "layer" and "set"
// lines, sometimes a line that stops the reading or a 0x1A that ends the
// text, and sometimes a last line without its line feed.
std::string Script(std::mt19937& random, std::size_t bytes, int stops) {
    std::string text;
    while (text.size() < bytes) {
        const unsigned kind = random() % 40;
        if (kind == 0) {
            text += "layer 16\n";
        } else if (kind == 1) {
            text += random() % 2 ? "set wire_bend 2;\n" : "set\r\n";
        } else {
            text += WireLine(random);
        }
    }
    for (int i = 0; i < stops; ++i) {
        using namespace std::string_literals;
        const std::string stop[] = {"\n"s, " wire (1 2)\n"s, "wir (1 2)\n"s, "\x1a"s, "\0wire (-9 -9)\n"s,
                                    "Wire (1 1)\n"s, "lay\n"s};
        const std::string& s = stop[random() % 7];
        // At the start of some line.
        std::size_t at = random() % text.size();
        const std::size_t lf = text.rfind('\n', at);
        at = lf == std::string::npos ? 0 : lf + 1;
        text.insert(at, s);
    }
    if (random() % 3 == 0) text += "wire (-100 -100) (3 4)";  // no line feed: its ")" is lost
    return text;
}

struct Extent {
    double MinX, MinY;
    ReadOutcome Outcome;
    std::string Errors;
};

Extent Exact(const std::string& path, double startX, double startY) {
    Extent e{startX, startY, {}, {}};
    testing::internal::CaptureStderr();
    e.Outcome = ReadBoardExtentExact(path.c_str(), &e.MinX, &e.MinY);
    e.Errors = testing::internal::GetCapturedStderr();
    return e;
}

Extent InRanges(const std::string& path, double startX, double startY, int ranges) {
    Extent e{startX, startY, {}, {}};
    testing::internal::CaptureStderr();
    e.Outcome = ReadBoardExtentInRanges(path.c_str(), &e.MinX, &e.MinY, true, ranges);
    e.Errors = testing::internal::GetCapturedStderr();
    return e;
}

void ExpectSame(const Extent& got, const Extent& want, const std::string& what) {
    EXPECT_EQ(Bits(got.MinX), Bits(want.MinX)) << what << ": " << got.MinX << " vs " << want.MinX;
    EXPECT_EQ(Bits(got.MinY), Bits(want.MinY)) << what << ": " << got.MinY << " vs " << want.MinY;
    EXPECT_EQ(got.Outcome.End, want.Outcome.End) << what;
    EXPECT_EQ(got.Outcome.Line, want.Outcome.Line) << what;
    EXPECT_EQ(got.Errors, want.Errors) << what;
}

TEST(ExtentRanges, RandomAndHostileScriptsInEverySplit) {
    TempDir dir;
    std::mt19937 random(20270102);
    const double starts[] = {30000.0, 5.0, 0.0, -0.0, -1e300, std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    for (int file = 0; file < 24; ++file) {
        // A few files of more pieces than threads.
        const std::size_t bytes = file % 8 == 7 ? 1800000 : 200000 + random() % 200000;
        const std::string text = Script(random, bytes, file % 4);
        const std::string path = dir.Write("random.scr", text);
        const double startX = starts[random() % 7];
        const double startY = starts[random() % 7];
        const Extent want = Exact(path, startX, startY);
        for (int ranges = 2; ranges <= 6; ++ranges) {
            ExpectSame(InRanges(path, startX, startY, ranges), want,
                       "file " + std::to_string(file) + ", " + std::to_string(ranges) + " ranges");
        }
    }
}

// Two ranges split a file at half its size: the line that stops the
// reading, a 0x1A, a CR LF and the zeros of both signs set right at, before
// and after that byte.
TEST(ExtentRanges, WhatLiesAtTheBoundary) {
    using namespace std::string_literals;
    TempDir dir;
    const std::string filler = "wire (50 50) (60 60) (70.5 70.25) (80 80) (90 90) (99 99)\n";
    struct Case {
        const char* Name;
        std::string Second;  // the text from the boundary on
    };
    const Case cases[] = {
        {"a wire line", "wire (-1 -2) (3 4)\n"s},
        {"a line that stops", "stop here\nwire (-7 -7)\n"s},
        {"an empty line", "\nwire (-7 -7)\n"s},
        {"a 0x1A", "\x1awire (-7 -7)\n"s},
        {"a 0x1A in a line", "wire (-3 -3) (-4\x1a -4)\nwire (-7 -7)\n"s},
        {"CR LF", "wire (-3 -3)\r\nlayer 1\r\n"s},
        {"zeros of both signs", "wire (0 -0) (-0 0)\n"s},
        {"a NUL", "wire (-3 -3)\0 (-8 -8)\n"s},
        {"no line feed at the end", "wire (-3 -3) (-4 -4)"s},
    };
    for (const Case& c : cases) {
        for (int shift = -3; shift <= 3; ++shift) {
            // Whole filler lines, the case's text, fewer filler lines, and a
            // "set" line long enough that half the size falls `shift` away
            // from where the case's text begins.
            std::string first;
            while (first.size() < 100000) first += filler;
            std::string tail;
            while (tail.size() < 50000) tail += filler;
            const long pad = static_cast<long>(first.size()) + 2 * shift - static_cast<long>(c.Second.size()) -
                             static_cast<long>(tail.size());
            ASSERT_GE(pad, 4);
            const std::string text = first + c.Second + tail + "set" + std::string(static_cast<std::size_t>(pad - 4), ' ') + "\n";
            ASSERT_EQ(static_cast<long>(text.size()) / 2, static_cast<long>(first.size()) + shift);
            const std::string path = dir.Write("boundary.scr", text);
            for (const double start : {30000.0, 0.0, -0.0}) {
                ExpectSame(InRanges(path, start, start, 2), Exact(path, start, start),
                           std::string(c.Name) + ", shift " + std::to_string(shift));
            }
        }
    }
}

// The smallest value is the first of its value met in the order of the
// text, as the plain pass keeps it: of +0 and -0, whichever comes first,
// whichever range it lies in.
TEST(ExtentRanges, TheFirstOfEqualSmallestValuesStays) {
    TempDir dir;
    for (const bool plusFirst : {true, false}) {
        std::string text;
        while (text.size() < 150000) text += plusFirst ? "wire (0 1) (1 0)\n" : "wire (-0 1) (1 -0)\n";
        while (text.size() < 300000) text += plusFirst ? "wire (-0 1) (1 -0)\n" : "wire (0 1) (1 0)\n";
        const std::string path = dir.Write("zeros.scr", text);
        for (int ranges = 2; ranges <= 4; ++ranges) {
            const Extent got = InRanges(path, 30000.0, 30000.0, ranges);
            EXPECT_EQ(std::signbit(got.MinX), !plusFirst) << ranges << " ranges";
            EXPECT_EQ(std::signbit(got.MinY), !plusFirst) << ranges << " ranges";
            EXPECT_EQ(got.MinX, 0.0);
        }
    }
    // The +0 comes late in the first half, the -0 at once in the second: the
    // range that reads the second half finds its zero first.
    std::string text;
    while (text.size() < 150000) text += "wire (5 5) (6 6)\n";
    text += "wire (0 0)\n";
    while (text.size() < 300000) text += "wire (-0 -0)\n";
    const std::string path = dir.Write("late.scr", text);
    for (int ranges = 2; ranges <= 4; ++ranges) {
        const Extent got = InRanges(path, 30000.0, 30000.0, ranges);
        EXPECT_FALSE(std::signbit(got.MinX)) << ranges << " ranges";
        EXPECT_FALSE(std::signbit(got.MinY)) << ranges << " ranges";
    }
}

// A line of any length is one line: a list of 200,000 characters reads to
// its end, and the lines after it are counted from it as one, as the plain
// reading does.
TEST(ExtentRanges, ALineOfAnyLengthIsOneLine) {
    TempDir dir;
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "wire (10 10) (20 20)\n";
    std::string longLine = "wire";
    while (longLine.size() < 200000) longLine += " (30 40)";
    longLine += " (-1.04 -2.08)\n";  // the smallest point, far past any piece of 65,535 characters
    text += longLine;
    for (int i = 0; i < 3000; ++i) text += "wire (10 10) (20 20)\n";
    text += "oops\n";
    const std::string path = dir.Write("long.scr", text);
    for (int ranges = 2; ranges <= 5; ++ranges) {
        const Extent got = InRanges(path, 30000.0, 30000.0, ranges);
        EXPECT_EQ(got.MinX, -1.0) << ranges << " ranges";
        EXPECT_EQ(got.MinY, -2.0) << ranges << " ranges";
        EXPECT_EQ(got.Outcome.End, ReadEnd::BadLine) << ranges << " ranges";
        EXPECT_EQ(got.Outcome.Line, 6002) << ranges << " ranges";
        EXPECT_EQ(got.Errors, "unknown command in script\n") << ranges << " ranges";
        ExpectSame(got, Exact(path, 30000.0, 30000.0), std::to_string(ranges) + " ranges");
    }
}

// What cannot be split goes the plain way, with its messages: a missing
// file, a folder, a small file; PELMORATH_PARSE_WORKERS=0 reads every size
// the plain way.
TEST(ExtentRanges, ThePlainReadingWhereRangesDoNotApply) {
    TempDir dir;
    const std::string small = dir.Write("small.scr", "wire (1 2) (-3 4)\nbad\n");
    const Extent got = InRanges(small, 30000.0, 30000.0, 4);
    ExpectSame(got, Exact(small, 30000.0, 30000.0), "a small file");
    EXPECT_EQ(got.Outcome.Line, 2);
    struct Unread {
        std::string Path;
        ReadEnd End;
    };
    for (const Unread& u : {Unread{dir.Path() + "/missing.scr", ReadEnd::CannotOpen}, Unread{dir.Path(), ReadEnd::NotAFile}}) {
        const Extent none = InRanges(u.Path, 1.0, 2.0, 4);
        ExpectSame(none, Exact(u.Path, 1.0, 2.0), u.Path);
        EXPECT_EQ(none.Outcome.End, u.End) << u.Path;
        EXPECT_NE(none.Errors, "") << u.Path;
        EXPECT_EQ(none.MinX, 1.0);
    }
    setenv("PELMORATH_PARSE_WORKERS", "0", 1);
    EXPECT_EQ(ExtentRanges(1ull << 30), 1);
    setenv("PELMORATH_PARSE_WORKERS", "3", 1);
    EXPECT_EQ(ExtentRanges(100), 4);
    unsetenv("PELMORATH_PARSE_WORKERS");
    EXPECT_EQ(ExtentRanges(1000), 1);
}

}  // namespace
