// The line reader against the lines of the text a text-mode stream would give.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "input/text_file.h"
#include "support/temp_dir.h"

namespace {

struct ReadLine {
    std::string Text;    // up to the first NUL
    std::size_t Length;  // characters the read consumed
    bool operator==(const ReadLine& o) const { return Text == o.Text && Length == o.Length; }
};

std::ostream& operator<<(std::ostream& out, const ReadLine& p) {
    std::string shown;
    for (char c : p.Text.size() > 40 ? p.Text.substr(0, 40) + "..." : p.Text) {
        if (c == '\n') shown += "\\n";
        else if (c == '\r') shown += "\\r";
        else shown += c;
    }
    return out << "{\"" << shown << "\" (" << p.Text.size() << " chars), " << p.Length << "}";
}

std::vector<ReadLine> ReadLines(const std::string& path) {
    std::vector<ReadLine> lines;
    TextFile file;
    EXPECT_EQ(file.Open(path.c_str()), FileOpening::Opened);
    TextLine line;
    while (file.Next(&line)) {
        EXPECT_LE(line.TextLength, line.Length);
        lines.push_back({std::string(line.Data, line.TextLength), line.Length});
    }
    return lines;
}

// What a text-mode stream gives: CR LF becomes LF, 0x1A ends it.
std::string TextModeTranslation(const std::string& raw) {
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\x1a') break;
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
        out += raw[i];
    }
    return out;
}

// The translated text cut after every line feed, each line up to its first
// NUL, and how far the stream moved.
std::vector<ReadLine> ReferenceLines(const std::string& raw) {
    const std::string text = TextModeTranslation(raw);
    std::vector<ReadLine> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t feed = text.find('\n', at);
        const std::size_t end = feed == std::string::npos ? text.size() : feed + 1;
        const std::string line = text.substr(at, end - at);
        lines.push_back({line.substr(0, line.find('\0')), end - at});
        at = end;
    }
    return lines;
}

struct LineCase {
    const char* Name;
    std::string Raw;
    std::vector<ReadLine> Expected;
};

TEST(TextFile, TextModeRulesAndWholeLines) {
    const std::string x65535(65535, 'x');
    const std::string y(300000, 'y');
    const LineCase cases[] = {
        {"empty file", "", {}},
        {"plain lines", "ab\ncd\n", {{"ab\n", 3}, {"cd\n", 3}}},
        {"last line without line feed", "ab\ncd", {{"ab\n", 3}, {"cd", 2}}},
        {"CR LF is a line feed", "ab\r\ncd\r\n", {{"ab\n", 3}, {"cd\n", 3}}},
        {"a lone CR stays", "a\rb\n", {{"a\rb\n", 4}}},
        {"CR CR LF keeps the first CR", "a\r\r\n", {{"a\r\n", 3}}},
        {"CR at the end of the file stays", "a\r", {{"a\r", 2}}},
        {"Ctrl-Z ends the file", "ab\n\x1a" "cd\n", {{"ab\n", 3}}},
        {"Ctrl-Z in a line", "ab\x1a" "cd\n", {{"ab", 2}}},
        {"Ctrl-Z first", "\x1a" "ab\n", {}},
        {"CR before Ctrl-Z stays", "a\r\x1a\n", {{"a\r", 2}}},
        {"NUL ends the text, not the read", std::string("a\0b\nc\n", 6), {{"a", 4}, {"c\n", 2}}},
        {"NUL first", std::string("\0ab\n", 4), {{"", 4}}},
        {"line of 65535 and CR LF is one line", x65535 + "\r\nz\n", {{x65535 + "\n", 65536}, {"z\n", 2}}},
        {"300,000 characters are one line", y + "\nz\n", {{y + "\n", 300001}, {"z\n", 2}}},
        {"a long last line without line feed", "a\n" + y, {{"a\n", 2}, {y, 300000}}},
        {"a NUL late in a long line", y + std::string(1, '\0') + "yy\r\nz", {{y, 300004}, {"z", 1}}},
    };
    TempDir dir;
    for (const LineCase& c : cases) {
        const std::string path = dir.Write("case.txt", c.Raw);
        EXPECT_EQ(ReadLines(path), c.Expected) << c.Name;
        EXPECT_EQ(ReferenceLines(c.Raw), c.Expected) << c.Name << " (reference)";
    }
}

// A carriage return as the last byte of one block read and its line feed
// as the first of the next still make one line feed, also at the end of a
// line that began many blocks before.
TEST(TextFile, CarriageReturnAtTheEndOfABlock) {
    for (std::size_t lineLength : {std::size_t{10}, std::size_t{65534}, std::size_t{200000}}) {
        std::string raw;
        const std::size_t lineStart = TextFile::BlockSize - 1 - lineLength;
        while (raw.size() + 100 < lineStart) raw += std::string(98, 'p') + "\r\n";
        raw += std::string(lineStart - raw.size() - 1, 'q') + "\n";
        ASSERT_EQ(raw.size(), lineStart);
        raw += std::string(lineLength, 'r') + "\r";
        ASSERT_EQ(raw.size(), TextFile::BlockSize);
        raw += "\nlast\n";
        TempDir dir;
        const std::vector<ReadLine> lines = ReadLines(dir.Write("block.txt", raw));
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], (ReadLine{std::string(lineLength, 'r') + "\n", lineLength + 1}));
        EXPECT_EQ(lines.back(), (ReadLine{"last\n", 5}));
        EXPECT_EQ(lines, ReferenceLines(raw));
    }
    // The same across the third block, after a line of two blocks and more.
    std::string raw = std::string(2 * TextFile::BlockSize + 100, 's');
    raw += "\r";
    raw.resize(3 * TextFile::BlockSize - 1, 't');
    raw += "\r\nlast\n";
    TempDir dir;
    EXPECT_EQ(ReadLines(dir.Write("blocks.txt", raw)), ReferenceLines(raw));
}

// Random text full of the bytes that matter, over many block reads, with
// lines of up to a few block reads.
TEST(TextFile, MatchesTheReferenceOnRandomText) {
    struct Shape {
        std::size_t Size;
        unsigned LongRuns;  // about how many lines run on for up to 700,000 characters
    };
    const Shape shapes[] = {{3000, 0}, {20000, 0}, {700000, 4}, {3000000, 8}};
    std::mt19937 random(20261222);
    TempDir dir;
    for (const Shape& shape : shapes) {
        for (int round = 0; round < 3; ++round) {
            std::string raw;
            raw.reserve(shape.Size);
            while (raw.size() < shape.Size) {
                const unsigned pick = random() % 100;
                if (pick < 12) raw += '\n';
                else if (pick < 22) raw += "\r\n";
                else if (pick < 26) raw += '\r';
                else if (pick < 28) raw += '\0';
                else raw += static_cast<char>('a' + random() % 26);
                if (shape.LongRuns != 0 && random() % (shape.Size / shape.LongRuns) == 0)
                    raw += std::string(random() % 700000, random() % 2 ? 'L' : '\r');
            }
            if (round == 2) raw[raw.size() * 9 / 10] = '\x1a';
            const std::string path = dir.Write("random.txt", raw);
            const std::vector<ReadLine> ours = ReadLines(path);
            const std::vector<ReadLine> reference = ReferenceLines(raw);
            ASSERT_EQ(ours.size(), reference.size()) << "size " << shape.Size;
            for (std::size_t i = 0; i < ours.size(); ++i) ASSERT_EQ(ours[i], reference[i]) << "line " << i;
        }
    }
}

TEST(TextFile, OpenFailsForMissingFilesAndFolders) {
    TempDir dir;
    TextFile file;
    EXPECT_EQ(file.Open((dir.Path() + "/missing.txt").c_str()), FileOpening::CannotOpen);
    EXPECT_EQ(file.Open(dir.Path().c_str()), FileOpening::NotAFile);
    TextLine line;
    EXPECT_FALSE(file.Next(&line));
}

// Two files open at once each keep their own place and their own text.
TEST(TextFile, TwoReadersAtOnce) {
    TempDir dir;
    std::string a, b;
    for (int i = 0; i < 30000; ++i) {
        a += "a" + std::to_string(i) + "\n";
        b += "b" + std::to_string(i) + "\r\n";
    }
    TextFile first;
    TextFile second;
    ASSERT_EQ(first.Open(dir.Write("a.txt", a).c_str()), FileOpening::Opened);
    ASSERT_EQ(second.Open(dir.Write("b.txt", b).c_str()), FileOpening::Opened);
    TextLine la, lb;
    for (int i = 0; i < 30000; ++i) {
        ASSERT_TRUE(first.Next(&la));
        ASSERT_TRUE(second.Next(&lb));
        ASSERT_EQ(std::string(la.Data, la.Length), "a" + std::to_string(i) + "\n");
        ASSERT_EQ(std::string(lb.Data, lb.Length), "b" + std::to_string(i) + "\n");
    }
    EXPECT_FALSE(first.Next(&la));
    EXPECT_FALSE(second.Next(&lb));
}

}  // namespace
