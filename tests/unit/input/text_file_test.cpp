// The line reader against fgets on the text a text-mode stream would give.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "input/text_file.h"
#include "support/temp_dir.h"

namespace {

struct Piece {
    std::string Text;    // up to the first NUL
    std::size_t Length;  // characters the read consumed
    bool operator==(const Piece& o) const { return Text == o.Text && Length == o.Length; }
};

std::ostream& operator<<(std::ostream& out, const Piece& p) {
    std::string shown;
    for (char c : p.Text.size() > 40 ? p.Text.substr(0, 40) + "..." : p.Text) {
        if (c == '\n') shown += "\\n";
        else if (c == '\r') shown += "\\r";
        else shown += c;
    }
    return out << "{\"" << shown << "\" (" << p.Text.size() << " chars), " << p.Length << "}";
}

std::vector<Piece> ReadPieces(const std::string& path, std::size_t pieceLength) {
    std::vector<Piece> pieces;
    TextFile file(pieceLength);
    EXPECT_TRUE(file.Open(path.c_str()));
    TextLine line;
    while (file.Next(&line)) {
        EXPECT_LE(line.TextLength, line.Length);
        pieces.push_back({std::string(line.Data, line.TextLength), line.Length});
    }
    return pieces;
}

// What a text-mode stream hands fgets: CR LF becomes LF, 0x1A ends it.
std::string TextModeTranslation(const std::string& raw) {
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\x1a') break;
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
        out += raw[i];
    }
    return out;
}

// fgets with a buffer one larger than the piece length, strlen of what it
// stored, and how far the stream moved.
std::vector<Piece> FgetsPieces(const std::string& raw, std::size_t pieceLength) {
    const std::string text = TextModeTranslation(raw);
    std::vector<Piece> pieces;
    std::FILE* f = std::tmpfile();
    if (f == nullptr) {
        ADD_FAILURE() << "no temporary file";
        return pieces;
    }
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    std::vector<char> buffer(pieceLength + 1);
    long before = 0;
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), f) != nullptr) {
        const long after = std::ftell(f);
        pieces.push_back({std::string(buffer.data()), static_cast<std::size_t>(after - before)});
        before = after;
    }
    std::fclose(f);
    return pieces;
}

struct PieceCase {
    const char* Name;
    std::string Raw;
    std::size_t PieceLength;
    std::vector<Piece> Expected;
};

TEST(TextFile, TextModeRulesAndPieces) {
    const std::string x65534(65534, 'x');
    const std::string x65535(65535, 'x');
    const PieceCase cases[] = {
        {"empty file", "", 65535, {}},
        {"plain lines", "ab\ncd\n", 65535, {{"ab\n", 3}, {"cd\n", 3}}},
        {"last line without line feed", "ab\ncd", 65535, {{"ab\n", 3}, {"cd", 2}}},
        {"CR LF is a line feed", "ab\r\ncd\r\n", 65535, {{"ab\n", 3}, {"cd\n", 3}}},
        {"a lone CR stays", "a\rb\n", 65535, {{"a\rb\n", 4}}},
        {"CR CR LF keeps the first CR", "a\r\r\n", 65535, {{"a\r\n", 3}}},
        {"CR at the end of the file stays", "a\r", 65535, {{"a\r", 2}}},
        {"Ctrl-Z ends the file", "ab\n\x1a" "cd\n", 65535, {{"ab\n", 3}}},
        {"Ctrl-Z in a line", "ab\x1a" "cd\n", 65535, {{"ab", 2}}},
        {"Ctrl-Z first", "\x1a" "ab\n", 65535, {}},
        {"CR before Ctrl-Z stays", "a\r\x1a\n", 65535, {{"a\r", 2}}},
        {"NUL ends the text, not the read", std::string("a\0b\nc\n", 6), 65535, {{"a", 4}, {"c\n", 2}}},
        {"NUL first", std::string("\0ab\n", 4), 65535, {{"", 4}}},
        {"line of 65534 and CR LF fits one read", x65534 + "\r\nz\n", 65535,
         {{x65534 + "\n", 65535}, {"z\n", 2}}},
        {"line of 65535 and CR LF: the line feed comes alone", x65535 + "\r\nz\n", 65535,
         {{x65535, 65535}, {"\n", 1}, {"z\n", 2}}},
        {"70,000 characters come as two reads", std::string(70000, 'y') + "\n", 65535,
         {{std::string(65535, 'y'), 65535}, {std::string(4465, 'y') + "\n", 4466}}},
        {"small reads", "abcdefg\r\n", 3, {{"abc", 3}, {"def", 3}, {"g\n", 2}}},
        {"small read ending in CR LF", "ab\r\ncd\n", 3, {{"ab\n", 3}, {"cd\n", 3}}},
        {"one character a read", "a\r\n\n", 1, {{"a", 1}, {"\n", 1}, {"\n", 1}}},
    };
    TempDir dir;
    for (const PieceCase& c : cases) {
        const std::string path = dir.Write("case.txt", c.Raw);
        EXPECT_EQ(ReadPieces(path, c.PieceLength), c.Expected) << c.Name;
        EXPECT_EQ(FgetsPieces(c.Raw, c.PieceLength), c.Expected) << c.Name << " (reference)";
    }
}

// A carriage return as the last byte of one block read and its line feed
// as the first of the next still make one line feed.
TEST(TextFile, CarriageReturnAtTheEndOfABlock) {
    for (std::size_t lineLength : {std::size_t{10}, std::size_t{65534}}) {
        std::string raw;
        const std::size_t lineStart = TextFile::BlockSize - 1 - lineLength;
        while (raw.size() + 100 < lineStart) raw += std::string(98, 'p') + "\r\n";
        raw += std::string(lineStart - raw.size() - 1, 'q') + "\n";
        ASSERT_EQ(raw.size(), lineStart);
        raw += std::string(lineLength, 'r') + "\r";
        ASSERT_EQ(raw.size(), TextFile::BlockSize);
        raw += "\nlast\n";
        TempDir dir;
        const std::vector<Piece> pieces = ReadPieces(dir.Write("block.txt", raw), 65535);
        ASSERT_GE(pieces.size(), 2u);
        EXPECT_EQ(pieces[pieces.size() - 2], (Piece{std::string(lineLength, 'r') + "\n", lineLength + 1}));
        EXPECT_EQ(pieces.back(), (Piece{"last\n", 5}));
        EXPECT_EQ(pieces, FgetsPieces(raw, 65535));
    }
}

// Random text full of the bytes that matter, over many block reads, read
// exactly like fgets reads the translated text.
TEST(TextFile, MatchesFgetsOnRandomText) {
    struct Shape {
        std::size_t PieceLength;
        std::size_t Size;
        unsigned LongRuns;  // about how many lines run on for up to 80,000 characters
    };
    const Shape shapes[] = {{1, 3000, 0},        {2, 3000, 0},         {7, 20000, 0},
                            {1023, 700000, 4},   {65535, 1500000, 8}};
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
                    raw += std::string(random() % 80000, 'L');
            }
            if (round == 2) raw[raw.size() * 9 / 10] = '\x1a';
            const std::string path = dir.Write("random.txt", raw);
            const std::vector<Piece> ours = ReadPieces(path, shape.PieceLength);
            const std::vector<Piece> reference = FgetsPieces(raw, shape.PieceLength);
            ASSERT_EQ(ours.size(), reference.size()) << "piece length " << shape.PieceLength;
            for (std::size_t i = 0; i < ours.size(); ++i)
                ASSERT_EQ(ours[i], reference[i]) << "piece " << i << " of length " << shape.PieceLength;
        }
    }
}

TEST(TextFile, OpenFailsForMissingFilesAndFolders) {
    TempDir dir;
    TextFile file(65535);
    EXPECT_FALSE(file.Open((dir.Path() + "/missing.txt").c_str()));
    EXPECT_FALSE(file.Open(dir.Path().c_str()));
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
    TextFile first(65535);
    TextFile second(1023);
    ASSERT_TRUE(first.Open(dir.Write("a.txt", a).c_str()));
    ASSERT_TRUE(second.Open(dir.Write("b.txt", b).c_str()));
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
