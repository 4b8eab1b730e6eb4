// What a file looks like by its first lines: the kinds a CAM program writes
// beside a board (Gerber, Excellon with its header, G-code), this viewer's
// own two formats, and bytes that are not text.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "input/file_kind.h"
#include "support/temp_dir.h"

namespace {

// Checks how text is classed by its opening lines, first from strings in memory and then through
// files on disk. The table test hands each Head to SniffText and prints What when the answer
// differs from Kind. The second test goes through SniffFile, where Unknown also has to cover paths
// that can't be opened or aren't regular files.
struct KindCase {
    const char* What;
    // A std::string, as a head may hold NUL bytes. Such rows pass their length, since building
    // from the bare literal would stop at the first NUL: "wire (0 0)" is 10 characters, and with
    // the NUL and two control bytes 13.
    std::string Head;
    FileKind Kind;
};

TEST(FileKind, TheFirstLinesTellTheKind) {
    const KindCase cases[] = {
        {"Gerber, an X2 header", "%TF.GenerationSoftware,KiCad*%\n%FSLAX46Y46*%\n%MOMM*%\n", FileKind::Gerber},
        {"Gerber, a comment first", "G04 copper top*\r\nG75*\r\nD10*\r\n", FileKind::Gerber},
        {"Gerber after blank lines", "\n\n  %FSLAX24Y24*%\n", FileKind::Gerber},
        {"Excellon with its header", "M48\nMETRIC,TZ\nT1C0.800\n%\nT1\nX012700Y025400\n", FileKind::Excellon},
        {"Excellon after comments", "; DRILL file {KiCad}\n; FORMAT={-:-/ absolute / metric / decimal}\nM48\n",
         FileKind::Excellon},
        {"this viewer's drill file", "%\nT1\nX1040Y2080\nX-520Y+40\n", FileKind::DrillFile},
        {"a drill file of holes alone", "X1040Y2080\r\nX0Y0\r\n", FileKind::DrillFile},
        {"G-code", "(board.nc)\nG21\nG90\nG0 X1.5 Y2\nM3 S10000\n", FileKind::GCode},
        {"G-code with line numbers", "%\nN10 G00 X0 Y0\nN20 G01 Z-0.1 F100\n", FileKind::GCode},
        {"a board script", "layer 1\nwire (0 0) (1 1)\n", FileKind::BoardScript},
        {"a board script, wire first", "wire (0 0) (10.4 0)\n\nwire (1 1)\n", FileKind::BoardScript},
        {"a NUL byte", std::string("wire (0 0)\0\x01\x02", 13), FileKind::Binary},
        {"a PNG", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), FileKind::Binary},
        {"many control bytes", "ab\x01\x02\x03\x04 cdefghijkl", FileKind::Binary},
        {"one control byte in plenty of text", "G04 this is a long comment\x07 with a bell in it*\n", FileKind::Gerber},
        {"a drill file that stops at a G word is no program", "T1\nX1Y1\nG04\n", FileKind::Unknown},
        {"a board script with a stray star is still one", "wire (0 0) (1 1)\nG04 x*\n", FileKind::BoardScript},
        {"prose", "Hello, this is a note\nabout the board\n", FileKind::Unknown},
        {"nothing", "", FileKind::Unknown},
        {"blank lines only", "\r\n   \n\t\n", FileKind::Unknown},
        {"text after a Ctrl-Z is not read", "Hello\x1aG04 late*\n", FileKind::Unknown},
        {"a drill file with a stray line is not one", "%\nT1\nX10Y20\nhello\n", FileKind::Unknown},
        {"decimal coordinates are not holes", "X1.5Y2.5\n", FileKind::Unknown},
    };
    for (const KindCase& c : cases) EXPECT_EQ(SniffText(c.Head), c.Kind) << c.What;
}

TEST(FileKind, AFileIsSniffedByItsFirstLinesOnly) {
    TempDir dir;
    std::string late;
    for (int i = 0; i < 40; ++i) late += "hello\n";
    late += "G04 far too late*\n";
    EXPECT_EQ(SniffFile(dir.Write("notes.txt", late).c_str()), FileKind::Unknown);
    EXPECT_EQ(SniffFile(dir.Write("top.gbr", "G04 copper*\n%FSLAX24Y24*%\n").c_str()), FileKind::Gerber);
    // A missing file gives the same answer as an unrecognised one, so the result alone doesn't
    // tell them apart.
    EXPECT_EQ(SniffFile((dir.Path() + "/missing.gbr").c_str()), FileKind::Unknown);
    // A folder, a pipe and a device are not read.
    EXPECT_EQ(SniffFile(dir.Path().c_str()), FileKind::Unknown);
    const std::string fifo = dir.Path() + "/pipe.scr";
    // Nothing ever writes to this pipe, so a plain blocking open for reading would hang the test.
    // The ASSERT matters: without a pipe, the next check would pass merely because the path is
    // missing.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(SniffFile(fifo.c_str()), FileKind::Unknown);
    EXPECT_EQ(SniffFile("/dev/zero"), FileKind::Unknown) << "its NUL bytes would say binary";
}

}  // namespace
