// The drill file reader: its path, its lines and what it hands its handlers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "input/drill_file.h"
#include "support/temp_dir.h"

namespace {

TEST(DrillPath, LastThreeCharactersBecomeDrd) {
    const struct {
        const char* Script;
        const char* Drill;
    } cases[] = {
        {"board.scr", "board.drd"},
        {"job.script", "job.scrdrd"},
        {"board", "bodrd"},
        {"C:\\boards\\a.scr\"", "C:\\boards\\a.sdrd"},  // a closing quote left on the path
        {"x.scr  ", "x.scdrd"},
        {"abc", "drd"},
        {"ab", "drd"},  // nothing to overwrite: the drill file is "drd"
        {"", "drd"},
    };
    for (const auto& c : cases) {
        char out[DrillPathSize];
        std::memset(out, '#', sizeof out);
        ASSERT_TRUE(DrillPath(c.Script, out, sizeof out)) << c.Script;
        EXPECT_STREQ(out, c.Drill) << c.Script;
    }
    char small[9];
    EXPECT_FALSE(DrillPath("board.scr", small, sizeof small));
    EXPECT_TRUE(DrillPath("board.sc", small, sizeof small));
    EXPECT_STREQ(small, "boarddrd");
}

// What the reader hands on: a tool per "T" line and each hole in thou, up to
// the line that stops it, whose number it gives.
std::vector<std::string> DrillEvents;
void RecordTool(void*) { DrillEvents.push_back("tool"); }
void RecordHole(void*, double x, double y) {
    char text[80];
    std::snprintf(text, sizeof text, "(%.17g %.17g)", x, y);
    DrillEvents.push_back(text);
}

TEST(DrillFileReader, HandsToolsAndHolesAndNamesTheStoppingLine) {
    TempDir dir;
    dir.Write("board.drd", "%\nT1\nX1040Y2080\r\nX-104Y0\nT2\nX0Y0\nbad\nX1Y1\n");
    const std::string script = dir.Path() + "/board.scr";
    DrillFileHandlers handlers;
    handlers.Tool = RecordTool;
    handlers.Hole = RecordHole;
    testing::internal::CaptureStderr();
    const ReadOutcome outcome = ReadDrillFile(script.c_str(), handlers);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "bad format: 'bad\n'\n");
    const std::vector<std::string> expected = {"tool", "(1000 2000)", "(-100 0)", "tool", "(0 0)"};
    EXPECT_EQ(DrillEvents, expected);
    EXPECT_EQ(outcome.End, ReadEnd::BadLine);
    EXPECT_EQ(outcome.Line, 7);

    // Without handlers the same lines are read and the same message printed.
    testing::internal::CaptureStderr();
    const ReadOutcome bare = ReadDrillFile(script.c_str(), DrillFileHandlers{});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "bad format: 'bad\n'\n");
    EXPECT_EQ(bare.Line, 7);

    dir.Write("whole.drd", "T1\nX1Y1");
    EXPECT_EQ(ReadDrillFile((dir.Path() + "/whole.scr").c_str(), DrillFileHandlers{}).End, ReadEnd::Finished);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ReadDrillFile((dir.Path() + "/gone.scr").c_str(), DrillFileHandlers{}).End, ReadEnd::CannotOpen);
    testing::internal::GetCapturedStderr();
}

// A drill line is read whole however long it is: a comment or a tool line of
// thousands of characters is one line, so is a hole with a long tail, and
// the lines after them are counted right.
TEST(DrillFileReader, LongLinesAreOneLine) {
    const std::string blanks(5000, ' ');
    const struct {
        const char* Name;
        std::string Content;
        std::vector<std::string> Events;
        std::string Errors;
        ReadEnd End;
        long Line;
    } cases[] = {
        {"long comment", "%" + std::string(3000, 'x') + "X5Y5\nX1040Y0\n", {"(1000 0)"}, "", ReadEnd::Finished, 0},
        {"long tool line", "T1" + std::string(1500, 'C') + "\nX0Y0\n", {"tool", "(0 0)"}, "", ReadEnd::Finished, 0},
        {"hole with a long tail", "X1040Y2080" + blanks + "Z9\r\nX0Y0\nM30\n", {"(1000 2000)", "(0 0)"},
         "bad format: 'M30\n'\n", ReadEnd::BadLine, 3},
        {"long bad line", "X0Y0\n" + blanks + "X2Y2\nX3Y3\n", {"(0 0)"}, "bad format: '" + blanks + "X2Y2\n'\n",
         ReadEnd::BadLine, 2},
    };
    TempDir dir;
    DrillFileHandlers handlers;
    handlers.Tool = RecordTool;
    handlers.Hole = RecordHole;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        dir.Write("long.drd", c.Content);
        DrillEvents.clear();
        testing::internal::CaptureStderr();
        const ReadOutcome outcome = ReadDrillFile((dir.Path() + "/long.scr").c_str(), handlers);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.Errors);
        EXPECT_EQ(DrillEvents, c.Events);
        EXPECT_EQ(outcome.End, c.End);
        EXPECT_EQ(outcome.Line, c.Line);
    }
}

}  // namespace
