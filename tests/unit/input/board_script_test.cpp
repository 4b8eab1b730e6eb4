// The board script reader: its line and pair grammar, what it hands its
// handlers, and the extent pass against its exact twin.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "input/board_script.h"
#include "input/drill_file.h"
#include "input/number_scan.h"
#include "platform/test_hooks.h"
#include "support/generated_board.h"
#include "support/temp_dir.h"

namespace {

std::vector<std::string> Events;

void RecordStart(void*) { Events.push_back("start"); }
void RecordEnd(void*) { Events.push_back("end"); }
std::string PointText(double x, double y) {
    char text[80];
    std::snprintf(text, sizeof text, "(%.17g %.17g)", x, y);
    return text;
}
void RecordPoint(double x, double y) { Events.push_back(PointText(x, y)); }
void RecordPoints(void*, const double* xs, const double* ys, std::size_t count) {
    EXPECT_GE(count, 1u);
    EXPECT_LE(count, PointBatch);
    for (std::size_t i = 0; i < count; ++i) RecordPoint(xs[i], ys[i]);
}
using PointHandler = void (*)(double, double);

// A point as the handler sees it: the script's numbers divided by 1.04.
std::string P(double x, double y) { return PointText(x / CoordinateDivisor, y / CoordinateDivisor); }

struct Reading {
    std::vector<std::string> Events;
    std::string Errors;
};

// point: RecordPoint (the points arrive in batches) or nullptr.
Reading Read(const std::string& path, void (*start)(void*), PointHandler point, void (*end)(void*)) {
    Events.clear();
    BoardScriptHandlers handlers;
    handlers.WireStart = start;
    handlers.Points = point != nullptr ? RecordPoints : nullptr;
    handlers.WireEnd = end;
    testing::internal::CaptureStderr();
    ReadBoardScript(path.c_str(), handlers);
    return {Events, testing::internal::GetCapturedStderr()};
}

const std::string Unknown = "unknown command in script\n";

struct GrammarCase {
    const char* Name;
    std::string Content;
    std::vector<std::string> Events;  // up to where the case's own lines end
    std::string Errors;
    bool GoesOn;  // the line after the case ("wire (9 9)") is read
};

// After each case's text comes one more wire line: its events show whether
// the reading went on. A case without a final line feed gets none.
TEST(BoardScriptGrammar, LinesPairsAndWhereReadingEnds) {
    const std::vector<std::string> none;
    const std::string nul(1, '\0');
    const GrammarCase cases[] = {
        {"layer line", "layers x\n", none, "", true},
        {"settings", "settings\n", none, "", true},
        {"bare set", "set\n", none, "", true},
        {"Layer in capitals", "Layer 1\n", none, Unknown, false},
        {"wire after a blank", " wire (1 2)\n", none, Unknown, false},
        {"WIRE in capitals", "WIRE (1 2)\n", none, Unknown, false},
        {"empty line", "\n", none, Unknown, false},
        {"empty line ends all after it", "wire (1 2)\n\nwire (3 4)\n", {"start", P(1, 2), "end"}, Unknown,
         false},
        {"no blank after wire", "wire(0 0)(1.04 1.04)\n", {"start", P(0, 0), P(1.04, 1.04), "end"}, "", true},
        {"wires", "wires (1 2)\n", {"start", "end"}, "", true},
        {"number before a pair", "wire 0.2 (1 2)\n", {"start", "end"}, "", true},
        {"wire without points", "wire\n", {"start", "end"}, "", true},
        {"three numbers", "wire (1 2 3)\n", {"start", P(1, 2), "end"}, "", true},
        {"sign as separator", "wire (1-2)\n", {"start", P(1, -2), "end"}, "", true},
        {"blanks inside", "wire ( 1.5  2.5 )\n", {"start", P(1.5, 2.5), "end"}, "", true},
        {"comma", "wire (1,2)\n", {"start", "end"}, "", true},
        {"one number", "wire (1) (2 3)\n", {"start", "end"}, "", true},
        {"e without digits", "wire (1e 2)(3E+ 4)\n", {"start", P(1, 2), P(3, 4), "end"}, "", true},
        {"point forms", "wire (.5 5.) (+.5e+3 -1E-1)\n", {"start", P(0.5, 5), P(500, -0.1), "end"}, "", true},
        {"inf", "wire (inf 1)\n", {"start", "end"}, "", true},
        {"hexadecimal", "wire (0x10 1)\n", {"start", "end"}, "", true},
        {"text after the pairs", "wire (1 2) (3 4) x (5 6)\n", {"start", P(1, 2), P(3, 4), "end"}, "", true},
        {"text glued after a pair", "wire (1 2)junk (3 4)\n", {"start", P(1, 2), "end"}, "", true},
        {"stray parenthesis", "wire (1 2) ) (3 4)\n", {"start", P(1, 2), "end"}, "", true},
        {"blanks of every kind", "wire\t(1 2)\v(3 4)\f\r(5 6)\n",
         {"start", P(1, 2), P(3, 4), P(5, 6), "end"}, "", true},
        {"pair without its parenthesis", "wire (1 2) (3 4\n", {"start", P(1, 2), P(3, 4), "end"}, "", true},
        {"CR LF lines", "layer 1\r\nwire (1 2) (3 4)\r\nset x\r\n", {"start", P(1, 2), P(3, 4), "end"}, "",
         true},
        {"a lone CR is a blank", "wire (1 2)\r(3 4)\n", {"start", P(1, 2), P(3, 4), "end"}, "", true},
        {"Ctrl-Z ends the file", "wire (1 2)\n\x1awire (3 4)\n", {"start", P(1, 2), "end"}, "", false},
        {"Ctrl-Z inside a line", "wire (1 2) (3 4)\x1a (5 6)\n", {"start", P(1, 2), P(3, 4), "end"}, "", false},
        {"NUL in a line", "wire (1 2) (3 4)" + nul + " (5 6)\n", {"start", P(1, 2), P(3, 4), "end"}, "", true},
        {"NUL cuts a number", "wire (1 23" + nul + "4)\n", {"start", P(1, 2), "end"}, "", true},
        {"NUL first", nul + "wire (1 2)\n", none, Unknown, false},
        {"final wire without line feed", "wire (1 2) (3 4)", {"start", P(1, 2), P(3, 4), "end"}, "", false},
        {"final wire with a blank", "wire (1 2) (3 4) ", {"start", P(1, 2), P(3, 4), "end"}, "", false},
        {"final wire losing a digit", "wire (1 2) (3 45", {"start", P(1, 2), P(3, 4), "end"}, "", false},
        {"final set without line feed", "wire (1 2)\nset x", {"start", P(1, 2), "end"}, "", false},
        {"final line of one character", "wire (1 2)\nw", {"start", P(1, 2), "end"}, Unknown, false},
    };
    TempDir dir;
    for (const GrammarCase& c : cases) {
        const bool final = c.Content.back() != '\n';
        const std::string path = dir.Write("grammar.scr", final ? c.Content : c.Content + "wire (9 9)\n");
        std::vector<std::string> expected = c.Events;
        if (c.GoesOn) expected.insert(expected.end(), {"start", P(9, 9), "end"});

        const Reading all = Read(path, RecordStart, RecordPoint, RecordEnd);
        EXPECT_EQ(all.Events, expected) << c.Name;
        EXPECT_EQ(all.Errors, c.Errors) << c.Name;

        // Which handlers are present changes nothing in what is read.
        std::vector<std::string> points;
        for (const std::string& e : expected)
            if (e[0] == '(') points.push_back(e);
        const Reading pointsOnly = Read(path, nullptr, RecordPoint, nullptr);
        EXPECT_EQ(pointsOnly.Events, points) << c.Name;
        EXPECT_EQ(pointsOnly.Errors, c.Errors) << c.Name;
        EXPECT_EQ(Read(path, nullptr, nullptr, nullptr).Errors, c.Errors) << c.Name;
    }
}

// A line is read whole, however long: what lies past 65,535 characters is
// part of the same line, not a line of its own.
TEST(BoardScriptGrammar, LongLinesAreOneLine) {
    const std::string x65529(65535 - 6, 'x');
    const struct {
        const char* Name;
        std::string Content;
        std::vector<std::string> Events;
        std::string Errors;
    } cases[] = {
        {"a wire past 65,535 characters of a layer line", "layer " + x65529 + "wire (7 8) \nwire (1 2)\n",
         {"start", P(1, 2), "end"}, ""},
        {"an unknown command past them", "layer " + x65529 + "oops\nwire (1 2)\n", {"start", P(1, 2), "end"}, ""},
        {"CR LF after them", "layer " + std::string(65535 - 7, 'x') + "\r\nwire (7 8)\n", {"start", P(7, 8), "end"},
         ""},
        {"junk after the pairs of a long wire", "wire (1 2) " + x65529 + " (3 4)\nwire (5 6)\n",
         {"start", P(1, 2), "end", "start", P(5, 6), "end"}, ""},
        {"a long unknown command", x65529 + x65529 + "\nwire (1 2)\n", {}, Unknown},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const Reading r = Read(dir.Write("long.scr", c.Content), RecordStart, RecordPoint, RecordEnd);
        EXPECT_EQ(r.Events, c.Events) << c.Name;
        EXPECT_EQ(r.Errors, c.Errors) << c.Name;
    }
}

TEST(BoardScriptGrammar, MissingFile) {
    TempDir dir;
    const std::string path = dir.Path() + "/no such.scr";
    const Reading r = Read(path, RecordStart, RecordPoint, RecordEnd);
    EXPECT_TRUE(r.Events.empty());
    EXPECT_EQ(r.Errors, "cannot open '" + path + "'\n");
    EXPECT_EQ(Read(dir.Path(), RecordStart, RecordPoint, RecordEnd).Errors,
              "board script '" + dir.Path() + "' is not a regular file (a device, a FIFO or a folder): not opened\n");
}

// Mostly millimetres with four decimals like real boards; narrow ones keep
// to a few millimetres about zero, so that new smallest values keep coming
// with the integer part of the one before.
std::string RandomCoordinate(std::mt19937& random, bool narrow) {
    char text[64];
    if (narrow) {
        std::snprintf(text, sizeof text, "%s%d.%04d", random() % 2 == 0 ? "-" : "", static_cast<int>(random() % 3),
                      static_cast<int>(random() % 10000));
        return text;
    }
    switch (random() % 40) {
    case 0: return "1e400";
    case 1: return "-1e400";
    case 2: return "-2.5e-1";
    case 3: return "+" + std::to_string(random() % 200);
    case 4: return std::to_string(random() % 100000000) + "." + std::to_string(random() % 1000);
    case 5: return "-." + std::to_string(random() % 10000);
    case 6: return std::to_string(random() % 300) + ".";
    case 7: return "-0.0000";
    default: {
        const int whole = static_cast<int>(random() % (random() % 8 == 0 ? 40000 : 170));
        std::snprintf(text, sizeof text, "%s%d.%04d", random() % 6 == 0 ? "-" : "", whole,
                      static_cast<int>(random() % 10000));
        return text;
    }
    }
}

// The extent pass skips converting numbers that cannot lower the smallest
// value; its result is the same, to the bit, as converting every one.
TEST(BoardScriptExtent, SameAsConvertingEveryNumber) {
    const double inf = std::numeric_limits<double>::infinity();
    const double starts[] = {30000.0, 0.0, -0.0, -5.5, 5.5, 159.99, 1e20, -1e20, inf, -inf,
                             std::numeric_limits<double>::quiet_NaN()};
    std::mt19937 random(2026);
    TempDir dir;
    for (int file = 0; file < 60; ++file) {
        std::string content = "layer 1\nset tool 0.2\n";
        const bool narrow = file % 3 == 0;
        const int wires = 50 + static_cast<int>(random() % 300);
        for (int w = 0; w < wires; ++w) {
            content += random() % 20 == 0 ? "wire" : "wire ";
            const int points = static_cast<int>(random() % 40);
            for (int i = 0; i < points; ++i) {
                content += "(" + RandomCoordinate(random, narrow) + (random() % 30 == 0 ? "  " : " ") +
                           RandomCoordinate(random, narrow);
                const unsigned ending = random() % 200;
                if (ending == 0) content += " 7)";        // a third number
                else if (ending == 1) content += ") x";   // junk ends the list
                else if (ending == 2) content += "";      // no ")"
                else content += ")";
                content += random() % 25 == 0 ? "\t" : " ";
            }
            content += random() % 10 == 0 ? "\r\n" : "\n";
        }
        const std::string path = dir.Write("extent-" + std::to_string(file) + ".scr", content);
        for (double startX : starts) {
            const double startY = starts[random() % (sizeof starts / sizeof starts[0])];
            double fastX = startX, fastY = startY;
            ReadBoardExtent(path.c_str(), &fastX, &fastY);
            double exactX = startX, exactY = startY;
            ReadBoardExtentExact(path.c_str(), &exactX, &exactY);
            uint64_t a, b;
            std::memcpy(&a, &fastX, 8);
            std::memcpy(&b, &exactX, 8);
            ASSERT_EQ(a, b) << "file " << file << " from " << startX << ": " << fastX << " vs " << exactX;
            std::memcpy(&a, &fastY, 8);
            std::memcpy(&b, &exactY, 8);
            ASSERT_EQ(a, b) << "file " << file << " from " << startY << ": " << fastY << " vs " << exactY;
        }
    }
}

// Once both smallest values are at or below zero, a list without a "-"
// cannot lower either, and the pass may pass it by; while one of them is
// still above zero, or the list has a "-" anywhere, it must be read.
TEST(BoardScriptExtent, ListsWithoutAMinusSign) {
    using namespace std::string_literals;
    struct Case {
        double StartX, StartY;
        std::string Script;
    };
    const Case cases[] = {
        {0.5, -1.0, "wire (0.1040 5) (3 4)\n"},           // X still above zero
        {-1.0, 0.5, "wire (5 0.1040) (3 4)\n"},           // Y still above zero
        {0.0, 0.0, "wire (0 0) (+0 0.0) (.0 0.)\n"},      // zeros lower nothing
        {-0.0, -0.0, "wire (0 0) (1e-400 0)\n"},
        {0.0, 0.0, "wire (1 2) x (-3 -4)\n"},             // a "-" after junk is never read
        {0.0, 0.0, "wire (1 2) (3 -4)\n"},                // a "-" late in the list
        {-2.0, -2.0, "wire (1 2)\nwire (5 6) (-3 1)\nwire (7 8)\n"},
        {30000.0, 30000.0, "wire (1 2) (3 4)\nwire (0.5 0.25)\nwire (9 9)\n"},
        {0.0, 0.0, "wire (1 2) (3 4\n"},                  // a last pair without its ")"
        {0.0, 0.0, "wire (1 2) (3 \0 -4)\n"s},           // a "-" after a NUL is not in the text
        {0.0, 0.0, "wire (1 2) (-3 4)"},                   // no line feed: the last character goes
        {0.0, 0.0, "wire (1 2) (3 4)-\n"},                // the "-" of no number
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.Write("nominus.scr", c.Script);
        double fastX = c.StartX, fastY = c.StartY;
        ReadBoardExtent(path.c_str(), &fastX, &fastY);
        double exactX = c.StartX, exactY = c.StartY;
        ReadBoardExtentExact(path.c_str(), &exactX, &exactY);
        EXPECT_EQ(fastX, exactX) << c.Script;
        EXPECT_EQ(fastY, exactY) << c.Script;
        EXPECT_EQ(std::signbit(fastX), std::signbit(exactX)) << c.Script;
        EXPECT_EQ(std::signbit(fastY), std::signbit(exactY)) << c.Script;
    }
    // The rows that must lower a value do.
    const std::string lowered = dir.Write("lowered.scr", cases[0].Script);
    double minX = 0.5, minY = -1.0;
    ReadBoardExtent(lowered.c_str(), &minX, &minY);
    EXPECT_EQ(minX, 0.09999999999999999);  // 0.1040 / 1.04, rounded
}

std::string PlainNumber(std::mt19937& random, bool negatives) {
    std::string n = negatives && random() % 3 == 0 ? "-" : "";
    const unsigned shape = random() % 10;
    const int whole = shape < 5 ? static_cast<int>(random() % 10) : shape < 9 ? static_cast<int>(random() % 200)
                                                                               : static_cast<int>(random() % 100000000);
    n += (random() % 15 == 0 ? "0" : "") + std::to_string(whole) + ".";
    const int decimals = 1 + static_cast<int>(random() % 6);
    for (int i = 0; i < decimals; ++i) n += static_cast<char>('0' + random() % 10);
    return n;
}

// Lists in the plain form boards are written in, and the same lists with one
// character changed, added or taken away: the extent is the same, to the
// bit, as converting every number.
TEST(BoardScriptExtent, PlainListsAndNearMisses) {
    const double inf = std::numeric_limits<double>::infinity();
    const double starts[] = {30000.0, 9.5, 8.0, 5.2, 1.0, 0.9, 0.3, 0.0, -0.0, -2.5, -1e20, inf, -inf,
                             std::numeric_limits<double>::quiet_NaN()};
    const char changes[] = " \t()-+.05e,x";
    const char* const insertions[] = {" -3.5", " -0.5 ", "(-1.5 -2.5)", "(-1.5)", "( -1.5 -2.5)", "(-1.5 -2.5 )",
                                      "-.5", "-5.", "-1.5e1", "1.5 ", ") (", "  "};
    std::mt19937 random(104);
    TempDir dir;
    const std::string path = dir.Path() + "/plain.scr";
    for (int variant = 0; variant < 6000; ++variant) {
        std::string list;
        const bool negatives = variant % 3 != 0;
        // Now and then a list longer than one plain check takes (65,535).
        const int pairs = variant % 500 == 0   ? 3000
                          : variant % 250 == 0 ? 4000 + static_cast<int>(random() % 8000)
                                               : 1 + static_cast<int>(random() % 40);
        for (int i = 0; i < pairs; ++i) {
            if (i > 0) list += " ";
            list += "(" + PlainNumber(random, negatives) + " " + PlainNumber(random, negatives) + ")";
        }
        if (random() % 4 == 0) list += random() % 2 ? " " : "   ";
        if (random() % 10 < 7) {
            const std::size_t at = random() % (list.size() + 1);
            const char c = changes[random() % (sizeof changes - 1)];
            switch (random() % 5) {
            case 4: list.resize(at); break;  // the list cut short
            case 0: if (at < list.size()) list[at] = c; break;
            case 1: list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), c); break;
            case 2: list.insert(at, insertions[random() % (sizeof insertions / sizeof insertions[0])]); break;
            default: if (at < list.size()) list.erase(at, 1); break;
            }
        }
        dir.Write("plain.scr", "layer 1\nwire " + list + "\nwire (97.5 97.5)\n");
        const double startX = starts[random() % (sizeof starts / sizeof starts[0])];
        const double startY = starts[random() % (sizeof starts / sizeof starts[0])];
        double fastX = startX, fastY = startY;
        ReadBoardExtent(path.c_str(), &fastX, &fastY);
        double exactX = startX, exactY = startY;
        ReadBoardExtentExact(path.c_str(), &exactX, &exactY);
        uint64_t a, b, c, d;
        std::memcpy(&a, &fastX, 8);
        std::memcpy(&b, &exactX, 8);
        std::memcpy(&c, &fastY, 8);
        std::memcpy(&d, &exactY, 8);
        ASSERT_EQ(a, b) << "from " << startX << ": " << fastX << " vs " << exactX << " in '"
                        << list.substr(0, 200) << "'";
        ASSERT_EQ(c, d) << "from " << startY << ": " << fastY << " vs " << exactY << " in '"
                        << list.substr(0, 200) << "'";
    }
}

// The reading done the plain way, as a first version would: the whole file
// as a text-mode stream gives it, line by line, and pair by pair with the
// plain scans.
std::vector<std::string> ReferenceEvents(const std::string& content, std::string* errors) {
    std::string text;
    for (std::size_t i = 0; i < content.size(); ++i) {
        if (content[i] == '\x1a') break;
        if (content[i] == '\r' && i + 1 < content.size() && content[i + 1] == '\n') continue;
        text += content[i];
    }
    std::vector<std::string> events;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t length = 0;
        while (at + length < text.size() && (length == 0 || text[at + length - 1] != '\n')) ++length;
        std::string piece = text.substr(at, length);
        at += length;
        piece = piece.substr(0, std::strlen(piece.c_str()));
        if (!piece.empty()) piece.pop_back();
        if (piece.compare(0, 5, "layer") == 0 || piece.compare(0, 3, "set") == 0) continue;
        if (piece.compare(0, 4, "wire") != 0) {
            *errors += Unknown;
            break;
        }
        events.push_back("start");
        const char* cursor = SkipBlanks(piece.c_str() + 4);
        double x, y;
        while (*cursor != '\0' && ScanScriptPairExact(cursor, &x, &y) != nullptr) {
            events.push_back(PointText(x / CoordinateDivisor, y / CoordinateDivisor));
            const char* close = std::strchr(cursor, ')');
            if (close == nullptr) break;
            cursor = SkipBlanks(close + 1);
        }
        events.push_back("end");
    }
    return events;
}

// Whole scripts of plain lists, near misses, long lines and CR LF: every
// handler call is the plain reading's, in the same order.
TEST(BoardScriptGrammar, SameAsThePlainReading) {
    std::mt19937 random(65535);
    TempDir dir;
    const char changes[] = " \t()-+.05e,x";
    for (int file = 0; file < 150; ++file) {
        std::string content;
        const int lines = 1 + static_cast<int>(random() % 30);
        for (int l = 0; l < lines; ++l) {
            std::string list;
            const int pairs = random() % 40 == 0 ? 2000 + static_cast<int>(random() % 12000)
                                                 : static_cast<int>(random() % 30);
            for (int i = 0; i < pairs; ++i) {
                if (i > 0) list += " ";
                const bool plain = random() % 50 != 0;
                list += "(" + (plain ? PlainNumber(random, true) : RandomCoordinate(random, false)) + " " +
                        (plain ? PlainNumber(random, true) : RandomCoordinate(random, false)) + ")";
            }
            if (random() % 4 == 0) list += " ";
            if (!list.empty() && random() % 3 == 0) {
                const std::size_t at = random() % list.size();
                list[at] = changes[random() % (sizeof changes - 1)];
            }
            if (!list.empty() && random() % 4 == 0) {  // text between or inside pairs
                const char* const insertions[] = {"x", "(", ")", "  ", "\t", "(1.5 2.5)", "(1.5)", " ( 1 2)",
                                                  "(-1.5 -2.5 7)", "(12345.6789 1.0)", "(1.5e1 2)"};
                list.insert(random() % list.size(), insertions[random() % (sizeof insertions / sizeof insertions[0])]);
            }
            const unsigned kind = random() % 20;
            content += kind == 0 ? "layer " + list : kind == 1 ? "set x" : "wire " + list;
            content += random() % 8 == 0 ? "\r\n" : "\n";
        }
        const std::string path = dir.Write("same.scr", content);
        std::string expectedErrors;
        const std::vector<std::string> expected = ReferenceEvents(content, &expectedErrors);
        const Reading r = Read(path, RecordStart, RecordPoint, RecordEnd);
        ASSERT_EQ(r.Events.size(), expected.size()) << "file " << file;
        for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(r.Events[i], expected[i]) << "event " << i;
        EXPECT_EQ(r.Errors, expectedErrors);
    }
}

// Both passes name the line that stopped them, counted as lines of any length.
TEST(BoardScriptGrammar, TheLineThatStopsTheReading) {
    TempDir dir;
    // 100,000 characters, one line.
    std::string longLayer;
    for (int i = 0; i < 20000; ++i) longLayer += "layer";
    longLayer += "\n";
    const struct {
        const char* Name;
        std::string Content;
        ReadEnd End;
        long Line;
    } cases[] = {
        {"read to the end", "layer 1\nwire (1 2)\n", ReadEnd::Finished, 0},
        {"third line", "layer 1\r\nwire (1 2)\r\noops\nwire (3 4)\n", ReadEnd::BadLine, 3},
        {"after a long line", longLayer + "set x\n\n", ReadEnd::BadLine, 3},
        {"last line without a line feed", "wire (1 2)\nx", ReadEnd::BadLine, 2},
    };
    for (const auto& c : cases) {
        const std::string path = dir.Write("stop.scr", c.Content);
        testing::internal::CaptureStderr();
        const ReadOutcome draw = ReadBoardScript(path.c_str(), BoardScriptHandlers{});
        double minX = 0.0, minY = 0.0;
        const ReadOutcome extent = ReadBoardExtent(path.c_str(), &minX, &minY);
        const ReadOutcome exact = ReadBoardExtentExact(path.c_str(), &minX, &minY);
        testing::internal::GetCapturedStderr();
        for (const ReadOutcome& o : {draw, extent, exact}) {
            EXPECT_EQ(o.End, c.End) << c.Name;
            EXPECT_EQ(o.Line, c.Line) << c.Name;
        }
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(ReadBoardScript((dir.Path() + "/gone.scr").c_str(), BoardScriptHandlers{}).End, ReadEnd::CannotOpen);
    testing::internal::GetCapturedStderr();
}

// The reading on other cores: PELMORATH_PARSE_WORKERS set for one scope.
class Workers {
public:
    explicit Workers(int n) { setenv("PELMORATH_PARSE_WORKERS", std::to_string(n).c_str(), 1); }
    ~Workers() { unsetenv("PELMORATH_PARSE_WORKERS"); }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
};

struct FullReading {
    std::vector<std::string> Events;
    std::string Errors;
    ReadOutcome Outcome;
};

// Every handler call, the batches included (a batch is "n:" before its points).
std::vector<std::string>* Batches = nullptr;
void RecordBatch(void*, const double* xs, const double* ys, std::size_t count) {
    EXPECT_GE(count, 1u);
    EXPECT_LE(count, PointBatch);
    Batches->push_back("n:" + std::to_string(count));
    for (std::size_t i = 0; i < count; ++i) Batches->push_back(PointText(xs[i], ys[i]));
}

FullReading ReadWith(int workers, const std::string& path) {
    Workers override(workers);
    FullReading r;
    Batches = &r.Events;
    BoardScriptHandlers handlers;
    handlers.WireStart = [](void*) { Batches->push_back("start"); };
    handlers.Points = RecordBatch;
    handlers.WireEnd = [](void*) { Batches->push_back("end"); };
    testing::internal::CaptureStderr();
    r.Outcome = ReadBoardScript(path.c_str(), handlers);
    r.Errors = testing::internal::GetCapturedStderr();
    Batches = nullptr;
    return r;
}

// The points and wires without the batches they came in.
std::vector<std::string> WithoutBatches(const std::vector<std::string>& events) {
    std::vector<std::string> kept;
    for (const std::string& e : events)
        if (e.compare(0, 2, "n:") != 0) kept.push_back(e);
    return kept;
}

// Scripts of many blocks (hundreds of kilobytes): plain lists, near misses,
// long lines and pieces of over-long ones, CR LF, NULs, a Ctrl-Z or a line
// that stops the reading anywhere, a last line without its line feed.
std::string ManyBlockScript(std::mt19937& random, std::size_t bytes) {
    const char changes[] = " \t()-+.05e,x";
    std::string content;
    while (content.size() < bytes) {
        std::string list;
        const unsigned width = random() % 100;
        const int pairs = width == 0 ? 11000 + static_cast<int>(random() % 2000)  // near or past one read
                          : width < 3 ? 1000 + static_cast<int>(random() % 3000)
                                      : static_cast<int>(random() % 60);
        for (int i = 0; i < pairs; ++i) {
            if (i > 0) list += " ";
            const bool plain = random() % 40 != 0;
            list += "(" + (plain ? PlainNumber(random, true) : RandomCoordinate(random, false)) + " " +
                    (plain ? PlainNumber(random, true) : RandomCoordinate(random, false)) + ")";
        }
        if (!list.empty() && random() % 6 == 0) list[random() % list.size()] = changes[random() % (sizeof changes - 1)];
        if (!list.empty() && random() % 300 == 0) list[random() % list.size()] = '\0';
        const unsigned kind = random() % 30;
        content += kind == 0 ? "layer " + list : kind == 1 ? "set x" : "wire " + list;
        content += random() % 8 == 0 ? "\r\n" : "\n";
    }
    return content;
}

// The numbers converted on other cores reach the handlers exactly as the
// plain reading hands them: the same wires, the same points to the bit, in
// batches of 1 to PointBatch, the same messages and the same end, with one,
// two and many workers, whatever stops the reading and wherever.
TEST(BoardScriptWorkers, SameAsThePlainReading) {
    std::mt19937 random(1604);
    TempDir dir;
    std::vector<std::string> scripts;
    for (int file = 0; file < 12; ++file) {
        std::string content = ManyBlockScript(random, 150000 + random() % 400000);
        switch (file % 6) {
        case 1: content.insert(random() % content.size(), "\noops\n"); break;       // stops the reading
        case 2: content.insert(random() % content.size(), "\x1a"); break;           // ends the file
        case 3: content.insert(random() % content.size(), "\n\n"); break;           // an empty line stops it
        case 4: while (!content.empty() && content.back() == '\n') content.pop_back(); break;  // no last line feed
        default: break;
        }
        scripts.push_back(content);
    }
    scripts.push_back("");
    scripts.push_back("layer 1\nset x\n");
    scripts.push_back("wire (1 2)\n");
    scripts.push_back("oops\n" + ManyBlockScript(random, 100000));
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        const std::string path = dir.Write("workers.scr", scripts[i]);
        const FullReading plain = ReadWith(0, path);
        const std::vector<std::string> plainPoints = WithoutBatches(plain.Events);
        for (int workers : {1, 2, 3, 8}) {
            const FullReading r = ReadWith(workers, path);
            const std::vector<std::string> points = WithoutBatches(r.Events);
            ASSERT_EQ(points.size(), plainPoints.size()) << "script " << i << ", " << workers << " workers";
            for (std::size_t e = 0; e < points.size(); ++e)
                ASSERT_EQ(points[e], plainPoints[e]) << "script " << i << ", " << workers << " workers, event " << e;
            EXPECT_EQ(r.Errors, plain.Errors) << "script " << i << ", " << workers << " workers";
            EXPECT_EQ(r.Outcome.End, plain.Outcome.End) << "script " << i << ", " << workers << " workers";
            EXPECT_EQ(r.Outcome.Line, plain.Outcome.Line) << "script " << i << ", " << workers << " workers";
        }
    }
}

// The cases of the grammar above, each a single block, and the line that
// stops the reading, on workers.
TEST(BoardScriptWorkers, GrammarAndStoppingLines) {
    TempDir dir;
    std::string longLayer;
    for (int i = 0; i < 20000; ++i) longLayer += "layer";
    const std::string nul(1, '\0');
    const std::string contents[] = {
        "wire (1 2) (3 4)\r\nwire\nset x\r\nwire (5 6)\n",
        "layer 1\r\nwire (1 2)\r\noops\nwire (3 4)\n",
        longLayer + "\nset x\n\nwire (1 2)\n",
        "layer " + std::string(65535 - 6, 'x') + "wire (7 8) \n",
        "layer " + std::string(65535 - 7, 'x') + "\r\nwire (7 8)\n",
        "wire (1 2) (3 4)" + nul + " (5 6)\nwire (1 23" + nul + "4)\n",
        "wire (1 2) (3 4)\x1a (5 6)\n",
        "wire (1 2)\nw",
        "wire (1 2) (3 45",
    };
    for (const std::string& content : contents) {
        const std::string path = dir.Write("cases.scr", content);
        const FullReading plain = ReadWith(0, path);
        for (int workers : {1, 2, 8}) {
            const FullReading r = ReadWith(workers, path);
            EXPECT_EQ(WithoutBatches(r.Events), WithoutBatches(plain.Events)) << workers << " workers";
            EXPECT_EQ(r.Errors, plain.Errors) << workers << " workers";
            EXPECT_EQ(r.Outcome.End, plain.Outcome.End) << workers << " workers";
            EXPECT_EQ(r.Outcome.Line, plain.Outcome.Line) << workers << " workers";
        }
    }
    // A file that does not open says so once, with or without workers.
    for (int workers : {0, 2}) {
        const FullReading r = ReadWith(workers, dir.Path() + "/gone.scr");
        EXPECT_EQ(r.Errors, "cannot open '" + dir.Path() + "/gone.scr'\n");
        EXPECT_EQ(r.Outcome.End, ReadEnd::CannotOpen);
        EXPECT_TRUE(r.Events.empty());
    }
}


// A wire of `pairs` points on one line: point i is (i.5, -i.25) in the text.
std::string LongWire(int pairs) {
    std::string line = "wire";
    char text[48];
    for (int i = 0; i < pairs; ++i) {
        std::snprintf(text, sizeof text, " (%d.5 -%d.25)", i, i);
        line += text;
    }
    return line;
}

// A wire line of 100,000 characters and more (what a CAM program writes for
// a large outline), and one of megabytes, each followed by another wire:
// every point of both is handed on, in batches, the lines after them are
// counted right, with no workers and with several, and the extent pass
// agrees with its exact twin.
TEST(BoardScriptWorkers, LongWireLinesAreReadWhole) {
    const struct {
        const char* Name;
        int Pairs;
    } cases[] = {
        {"100,000 characters", 6200},    // 6,200 pairs of 14 to 18 characters
        {"1.7 megabytes", 100000},       // past what the workers convert ahead
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string wire = LongWire(c.Pairs);
        ASSERT_GT(wire.size(), 100000u);
        const std::string path =
            dir.Write("long.scr", "layer 1\n" + wire + "\r\nwire (9 9)\nset x\noops\nwire (1 1)\n");
        std::vector<std::string> expected = {"start"};
        for (int i = 0; i < c.Pairs; ++i) expected.push_back(P(i + 0.5, -(i + 0.25)));
        expected.insert(expected.end(), {"end", "start", P(9, 9), "end"});
        for (int workers : {0, 1, 2, 3, 8}) {
            const FullReading r = ReadWith(workers, path);
            EXPECT_EQ(WithoutBatches(r.Events), expected) << workers << " workers";
            EXPECT_EQ(r.Errors, Unknown) << workers << " workers";
            EXPECT_EQ(r.Outcome.End, ReadEnd::BadLine) << workers << " workers";
            EXPECT_EQ(r.Outcome.Line, 5) << workers << " workers";
        }
        double fastX = 30000.0, fastY = 30000.0, exactX = 30000.0, exactY = 30000.0;
        testing::internal::CaptureStderr();
        const ReadOutcome fast = ReadBoardExtent(path.c_str(), &fastX, &fastY);
        const ReadOutcome exact = ReadBoardExtentExact(path.c_str(), &exactX, &exactY);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), Unknown + Unknown);
        EXPECT_EQ(fast.Line, 5);
        EXPECT_EQ(exact.Line, 5);
        EXPECT_EQ(fastX, 0.5 / 1.04);
        EXPECT_EQ(exactX, 0.5 / 1.04);
        EXPECT_EQ(fastY, -(c.Pairs - 1 + 0.25) / 1.04);
        EXPECT_EQ(exactY, -(c.Pairs - 1 + 0.25) / 1.04);
    }
}

// The plain extent check takes 65,535 characters at a time: a long plain
// list whose smallest values lie far into it, or whose form breaks only
// there, gives the exact twin's extent.
TEST(BoardScriptExtent, LongPlainListsAcrossChecks) {
    std::mt19937 random(7);
    TempDir dir;
    const char* const breaks[] = {"", "(1.5  2.5)", "(-3.5)", "x", "(-7.25 -8.5", " ", "(1.5 2.5)(3.5 4.5)"};
    for (int round = 0; round < 40; ++round) {
        std::string list;
        const int pairs = 3000 + static_cast<int>(random() % 20000);
        for (int i = 0; i < pairs; ++i) {
            if (i > 0) list += random() % 50 == 0 ? "  " : " ";
            list += "(" + PlainNumber(random, i > pairs / 2) + " " + PlainNumber(random, i > pairs / 3) + ")";
        }
        const std::size_t at = list.find('(', random() % list.size());
        if (at != std::string::npos) list.insert(at, breaks[round % (sizeof breaks / sizeof breaks[0])]);
        const std::string path = dir.Write("plain.scr", "wire " + list + "\nwire (50.5 50.5)\n");
        for (double start : {30000.0, 5.5, 0.5, 0.0}) {
            double fastX = start, fastY = start, exactX = start, exactY = start;
            ReadBoardExtent(path.c_str(), &fastX, &fastY);
            ReadBoardExtentExact(path.c_str(), &exactX, &exactY);
            ASSERT_EQ(std::memcmp(&fastX, &exactX, 8), 0) << "round " << round << ": " << fastX << " vs " << exactX;
            ASSERT_EQ(std::memcmp(&fastY, &exactY, 8), 0) << "round " << round << ": " << fastY << " vs " << exactY;
        }
    }
}

// What a fast consumer keeps of a reading: the bits of every value handed on
// and the wire starts and ends, folded in order, so that the consumer keeps
// up with the workers (and takes blocks as soon as they are marked ready).
struct Checksum {
    uint64_t Sum = 0;
    uint64_t Points = 0;
    uint64_t Wires = 0;
    void Mix(uint64_t v) { Sum = (Sum ^ v) * 0x100000001B3ull + (Sum >> 29); }
};
void FoldStart(void* context) {
    Checksum& folded = *static_cast<Checksum*>(context);
    folded.Mix(0x5354415254ull);
    ++folded.Wires;
}
void FoldEnd(void* context) { static_cast<Checksum*>(context)->Mix(0x454E44ull); }
void FoldPoints(void* context, const double* xs, const double* ys, std::size_t count) {
    Checksum& folded = *static_cast<Checksum*>(context);
    for (std::size_t i = 0; i < count; ++i) {
        uint64_t bits;
        std::memcpy(&bits, &xs[i], 8);
        folded.Mix(bits);
        std::memcpy(&bits, &ys[i], 8);
        folded.Mix(bits);
    }
    folded.Points += count;
}

struct FoldedReading {
    Checksum Folded;
    std::string Errors;
    ReadOutcome Outcome;
};

FoldedReading ReadFolded(int workers, const std::string& path) {
    Workers override(workers);
    FoldedReading r;
    BoardScriptHandlers handlers;
    handlers.Context = &r.Folded;
    handlers.WireStart = FoldStart;
    handlers.Points = FoldPoints;
    handlers.WireEnd = FoldEnd;
    testing::internal::CaptureStderr();
    r.Outcome = ReadBoardScript(path.c_str(), handlers);
    r.Errors = testing::internal::GetCapturedStderr();
    return r;
}

// Scripts of up to 5 megabytes read by one to three workers for a consumer
// that does almost nothing, several times over: the same values to the bit,
// wires, messages and end as the plain reading.
TEST(BoardScriptWorkers, SameAsThePlainReadingForAFastConsumer) {
    std::mt19937 random(5);
    TempDir dir;
    for (const std::size_t bytes : {std::size_t{600} << 10, std::size_t{2} << 20, std::size_t{5} << 20}) {
        std::string content = ManyBlockScript(random, bytes);
        if (bytes == (std::size_t{2} << 20)) content.insert(content.size() * 3 / 4, "\noops\n");
        const std::string path = dir.Write("fast.scr", content);
        const FoldedReading plain = ReadFolded(0, path);
        ASSERT_GT(plain.Folded.Points, bytes / 40);
        for (int round = 0; round < 3; ++round) {
            for (int workers : {1, 2, 3}) {
                const FoldedReading r = ReadFolded(workers, path);
                SCOPED_TRACE(std::to_string(bytes) + " bytes, " + std::to_string(workers) + " workers, round " +
                             std::to_string(round));
                EXPECT_EQ(r.Folded.Points, plain.Folded.Points);
                EXPECT_EQ(r.Folded.Wires, plain.Folded.Wires);
                EXPECT_EQ(r.Folded.Sum, plain.Folded.Sum);
                EXPECT_EQ(r.Errors, plain.Errors);
                EXPECT_EQ(r.Outcome.End, plain.Outcome.End);
                EXPECT_EQ(r.Outcome.Line, plain.Outcome.Line);
            }
        }
    }
}

// A name that leads to a folder, a FIFO or a device is looked at and never
// opened, by either reader or pass, with workers or without: opening a
// device calls its driver (a serial port may reset the machine on it,
// /dev/ptmx makes a new terminal) and a FIFO may hold the reading.
TEST(NotARegularFile, IsNeverOpened) {
    TempDir dir;
    ASSERT_EQ(mkdir((dir.Path() + "/folder.scr").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir.Path() + "/folder.drd").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo((dir.Path() + "/fifo.scr").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((dir.Path() + "/fifo.drd").c_str(), 0600), 0);
    for (const char* device : {"/dev/null", "/dev/zero", "/dev/ptmx", "/dev/tty"}) {
        const std::string name = dir.Path() + "/" + (device + 5);
        ASSERT_EQ(symlink(device, (name + ".scr").c_str()), 0);
        ASSERT_EQ(symlink(device, (name + ".drd").c_str()), 0);
    }
    // The FIFO is watched for any open of it, the readers' own or not.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, (dir.Path() + "/fifo.scr").c_str(), IN_OPEN), 0);
    const char* const names[] = {"folder", "fifo", "null", "zero", "ptmx", "tty"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string script = dir.Path() + "/" + name + ".scr";
        const std::string drill = dir.Path() + "/" + name + ".drd";
        const unsigned long opensBefore = ReaderOpensForTest();
        for (int workers : {0, 2}) {
            const FullReading r = ReadWith(workers, script);
            EXPECT_EQ(r.Outcome.End, ReadEnd::NotAFile);
            EXPECT_EQ(r.Errors,
                      "board script '" + script + "' is not a regular file (a device, a FIFO or a folder): not opened\n");
            EXPECT_TRUE(r.Events.empty());
        }
        double minX = 30000.0, minY = 30000.0;
        testing::internal::CaptureStderr();
        EXPECT_EQ(ReadBoardExtent(script.c_str(), &minX, &minY).End, ReadEnd::NotAFile);
        EXPECT_EQ(ReadBoardExtentExact(script.c_str(), &minX, &minY).End, ReadEnd::NotAFile);
        EXPECT_EQ(ReadDrillFile(script.c_str(), DrillFileHandlers{}).End, ReadEnd::NotAFile);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "board script '" + script + "' is not a regular file (a device, a FIFO or a folder): not opened\n"
                  "board script '" + script + "' is not a regular file (a device, a FIFO or a folder): not opened\n"
                  "drill file '" + drill + "' is not a regular file (a device, a FIFO or a folder): not opened\n");
        EXPECT_EQ(minX, 30000.0);
        EXPECT_EQ(ReaderOpensForTest(), opensBefore) << "opened";
    }
    alignas(inotify_event) char events[4096];
    EXPECT_LT(read(watch, events, sizeof events), 0) << "the FIFO was opened";
    close(watch);
    // A regular file is opened once a reading, and a missing one not at all.
    const std::string board = dir.Write("board.scr", "wire (1 2)\n");
    dir.Write("board.drd", "X1Y1\n");
    const unsigned long opensBefore = ReaderOpensForTest();
    EXPECT_EQ(ReadWith(0, board).Outcome.End, ReadEnd::Finished);
    EXPECT_EQ(ReadDrillFile(board.c_str(), DrillFileHandlers{}).End, ReadEnd::Finished);
    EXPECT_EQ(ReadWith(0, dir.Path() + "/gone.scr").Outcome.End, ReadEnd::CannotOpen);
    EXPECT_EQ(ReaderOpensForTest(), opensBefore + 2);
}

}  // namespace

namespace {

// The replay's count: every point of a wire but its first, the same points
// the draw pass hands on, and the same extent as the exact pass.
TEST(BoardScriptExtent, CountingTheCuttingMoves) {
    const struct {
        const char* script;
        long long cuts;
    } cases[] = {
        {"", 0},
        {"wire (0 0)\n", 0},                                   // a travel move only
        {"wire (0 0) (1 0) (1 1)\nwire (2 2) (3 3)\n", 3},
        {"wire\nwire (1 1) (2 2)\nwire (5 5)\n", 1},           // an empty wire makes no move
        {"layer 1\nset x\nwire (0 0) (1 0)\n", 1},
        {"wire (0 0) (1 0) (1,2) (3 3)\n", 1},                 // a pair that does not read ends the list
        {"wire (0 0) (1 0)\nbad line\nwire (4 4) (5 5)\n", 1},  // the reading stops at the bad line
        {"wire (0 0) (1 0) (2 0\n", 2},                        // a last pair without ")"
    };
    TempDir dir;
    for (const auto& c : cases) {
        const std::string path = dir.Write("cuts.scr", c.script);
        double minX = 30000.0, minY = 30000.0;
        long long cuts = -1;
        ReadBoardExtentCountingCuts(path.c_str(), &minX, &minY, &cuts);
        EXPECT_EQ(cuts, c.cuts) << c.script;
    }
    double minX = 30000.0, minY = 30000.0;
    long long cuts = -1;
    const ReadOutcome missing = ReadBoardExtentCountingCuts((dir.Path() + "/none.scr").c_str(), &minX, &minY, &cuts);
    EXPECT_EQ(missing.End, ReadEnd::CannotOpen);
    EXPECT_EQ(cuts, 0);
}

// The draw pass's cutting moves, counted from what it hands on.
struct DrawPassCount {
    long long WirePoints = 0;
    long long Cuts = 0;
};

TEST(BoardScriptExtent, TheCountIsTheDrawPassesOnARealBoard) {
    TempDir dir;
    for (const uint64_t seed : {1u, 2u, 3u}) {
        const GeneratedBoard board = GenerateBoard(seed);
        const std::string path = dir.Write("board.scr", board.Script);
        double minX = 30000.0, minY = 30000.0;
        long long cuts = -1;
        ReadBoardExtentCountingCuts(path.c_str(), &minX, &minY, &cuts);
        double exactX = 30000.0, exactY = 30000.0;
        ReadBoardExtentExact(path.c_str(), &exactX, &exactY);
        EXPECT_EQ(minX, exactX);
        EXPECT_EQ(minY, exactY);
        DrawPassCount count;
        BoardScriptHandlers handlers;
        handlers.Context = &count;
        handlers.WireStart = [](void* c) { static_cast<DrawPassCount*>(c)->WirePoints = 0; };
        handlers.Points = [](void* c, const double*, const double*, std::size_t n) {
            static_cast<DrawPassCount*>(c)->WirePoints += static_cast<long long>(n);
        };
        handlers.WireEnd = [](void* c) {
            DrawPassCount& d = *static_cast<DrawPassCount*>(c);
            if (d.WirePoints > 1) d.Cuts += d.WirePoints - 1;
        };
        ReadBoardScript(path.c_str(), handlers);
        EXPECT_GT(cuts, 100) << "seed " << seed;
        EXPECT_EQ(cuts, count.Cuts) << "seed " << seed;
    }
}

// Whole blocks for the block handlers: each prepared (on whatever thread)
// from the points the handlers would have had, then taken in the order of
// the text; a block declined comes wire by wire and point by point. Either
// way the wires and points are the plain reading's.
struct BlockRecorder {
    std::vector<std::vector<std::string>> Prepared;  // per slot, its block's wires and points
    unsigned Takes = 0;
    unsigned Declines = 0;
};
BlockRecorder* Blocks = nullptr;

std::vector<std::string> WireBlockEvents(const WireBlock& block) {
    std::vector<std::string> events;
    std::size_t at = 0;
    for (std::size_t w = 0; w < block.Wires; ++w) {
        events.push_back("start");
        for (std::size_t i = 0; i < block.Counts[w]; ++i, ++at) events.push_back(PointText(block.Xs[at], block.Ys[at]));
        events.push_back("end");
    }
    EXPECT_EQ(at, block.PointCount);
    return events;
}

FullReading ReadInBlocks(int workers, const std::string& path) {
    Workers override(workers);
    FullReading r;
    BlockRecorder recorder;
    Batches = &r.Events;
    Blocks = &recorder;
    BoardScriptHandlers handlers;
    handlers.WireStart = [](void*) { Batches->push_back("start"); };
    handlers.Points = RecordBatch;
    handlers.WireEnd = [](void*) { Batches->push_back("end"); };
    handlers.BeginBlocks = [](void*, std::size_t slots) {
        Blocks->Prepared.assign(slots, {});
        return true;
    };
    handlers.PrepareBlock = [](void*, const WireBlock& block) { Blocks->Prepared.at(block.Slot) = WireBlockEvents(block); };
    handlers.TakeBlock = [](void*, const WireBlock& block) {
        EXPECT_EQ(Blocks->Prepared.at(block.Slot), WireBlockEvents(block)) << "the block as it was prepared";
        if ((Blocks->Takes + Blocks->Declines) % 3 == 2) {
            ++Blocks->Declines;
            return false;
        }
        ++Blocks->Takes;
        Batches->insert(Batches->end(), Blocks->Prepared[block.Slot].begin(), Blocks->Prepared[block.Slot].end());
        return true;
    };
    testing::internal::CaptureStderr();
    r.Outcome = ReadBoardScript(path.c_str(), handlers);
    r.Errors = testing::internal::GetCapturedStderr();
    if (workers > 0 && !r.Events.empty()) {
        EXPECT_GT(recorder.Takes, 0u);
    }
    if (workers == 0) {
        EXPECT_EQ(recorder.Takes + recorder.Declines, 0u) << "the plain reading hands no blocks";
    }
    Batches = nullptr;
    Blocks = nullptr;
    return r;
}

TEST(BoardScriptWorkers, WholeBlocksTakenOrDeclined) {
    std::mt19937 random(2212);
    TempDir dir;
    std::vector<std::string> scripts;
    for (int file = 0; file < 6; ++file) {
        std::string content = ManyBlockScript(random, 150000 + random() % 300000);
        if (file % 3 == 1) content.insert(random() % content.size(), "\noops\n");
        if (file % 3 == 2) content += "wire\nwire\n";  // the last block's wires have no point
        scripts.push_back(content);
    }
    scripts.push_back("wire (1 2) (3 4)\nwire\n");
    scripts.push_back("");
    // A list of more than a mebibyte, left to the calling thread, in a block
    // of shorter ones.
    std::string longList;
    for (int i = 0; longList.size() < 1100000; ++i) longList += " (" + std::to_string(i % 977) + ".5 " + std::to_string(i % 89) + ")";
    scripts.push_back(ManyBlockScript(random, 100000) + "wire (7 7) (8 8)\nwire" + longList + "\nwire (9 9)\n" +
                      ManyBlockScript(random, 100000));
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        const std::string path = dir.Write("blocks.scr", scripts[i]);
        const FullReading plain = ReadWith(0, path);
        EXPECT_EQ(WithoutBatches(ReadInBlocks(0, path).Events), WithoutBatches(plain.Events)) << "script " << i;
        for (int workers : {1, 2, 8}) {
            const FullReading r = ReadInBlocks(workers, path);
            const std::vector<std::string> events = WithoutBatches(r.Events);
            const std::vector<std::string> expected = WithoutBatches(plain.Events);
            ASSERT_EQ(events.size(), expected.size()) << "script " << i << ", " << workers << " workers";
            for (std::size_t e = 0; e < events.size(); ++e)
                ASSERT_EQ(events[e], expected[e]) << "script " << i << ", " << workers << " workers, event " << e;
            EXPECT_EQ(r.Errors, plain.Errors) << "script " << i << ", " << workers << " workers";
            EXPECT_EQ(r.Outcome.Line, plain.Outcome.Line) << "script " << i << ", " << workers << " workers";
        }
    }
}

}  // namespace
