// The drill file reader: its path, its lines and what it hands its handlers.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <random>
#include <string>
#include <vector>

#include "input/drill_file.h"
#include "platform/test_hooks.h"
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

// The drill file read ahead on a thread of its own hands on what the plain
// reading hands on, in the same order, with the same message and end: tool
// by tool and hole by hole, or whole blocks to the block handlers, which
// may decline one (it then comes hole by hole).
struct AheadRecorder {
    std::vector<std::string> Events;
    std::vector<std::vector<std::string>> Prepared;  // per slot, what its block holds
    unsigned Takes = 0;
    unsigned Declines = 0;
};

std::vector<std::string> BlockEvents(const DrillBlock& block) {
    std::vector<std::string> events;
    std::size_t tool = 0;
    for (std::size_t i = 0; i <= block.Holes; ++i) {
        for (; tool < block.ToolCount && block.Tools[tool] == i; ++tool) events.push_back("tool");
        if (i == block.Holes) break;
        char text[80];
        std::snprintf(text, sizeof text, "(%.17g %.17g)", block.Xs[i], block.Ys[i]);
        events.push_back(text);
    }
    return events;
}

DrillFileHandlers RecordingHandlers(AheadRecorder& r, bool blocks) {
    DrillFileHandlers handlers;
    handlers.Context = &r;
    handlers.Tool = [](void* c) { static_cast<AheadRecorder*>(c)->Events.push_back("tool"); };
    handlers.Hole = [](void* c, double x, double y) {
        char text[80];
        std::snprintf(text, sizeof text, "(%.17g %.17g)", x, y);
        static_cast<AheadRecorder*>(c)->Events.push_back(text);
    };
    if (blocks) {
        handlers.BeginBlocks = [](void* c, std::size_t slots) {
            static_cast<AheadRecorder*>(c)->Prepared.assign(slots, {});
            return true;
        };
        handlers.PrepareBlock = [](void* c, const DrillBlock& block) {
            static_cast<AheadRecorder*>(c)->Prepared.at(block.Slot) = BlockEvents(block);
        };
        handlers.TakeBlock = [](void* c, const DrillBlock& block) {
            AheadRecorder& r = *static_cast<AheadRecorder*>(c);
            EXPECT_EQ(r.Prepared.at(block.Slot), BlockEvents(block)) << "the block as it was prepared";
            if ((r.Takes + r.Declines) % 3 == 1) {
                ++r.Declines;
                return false;
            }
            ++r.Takes;
            r.Events.insert(r.Events.end(), r.Prepared[block.Slot].begin(), r.Prepared[block.Slot].end());
            return true;
        };
    }
    return handlers;
}

struct AheadReading {
    std::vector<std::string> Events;
    std::string Errors;
    ReadOutcome Outcome;
    bool Ahead = false;
    unsigned Takes = 0;
};

AheadReading ReadAhead(const std::string& script, const char* workers, bool blocks) {
    setenv("PELMORATH_PARSE_WORKERS", workers, 1);
    AheadRecorder recorder;
    const DrillFileHandlers handlers = RecordingHandlers(recorder, blocks);
    AheadReading r;
    testing::internal::CaptureStderr();
    {
        DrillFileAhead ahead(script.c_str(), handlers);
        r.Ahead = ahead.Ahead();
        r.Outcome = ahead.Finish();
    }
    r.Errors = testing::internal::GetCapturedStderr();
    unsetenv("PELMORATH_PARSE_WORKERS");
    r.Events = recorder.Events;
    r.Takes = recorder.Takes;
    return r;
}

TEST(DrillFileAhead, SameAsThePlainReading) {
    std::mt19937 random(404);
    const auto holes = [&random](int n, bool crlf) {
        std::string s;
        for (int i = 0; i < n; ++i) {
            if (random() % 300 == 0) s += random() % 2 ? "T3\n" : "%\n";
            s += "X" + std::to_string(static_cast<int>(random() % 400000) - 200000) + "Y" +
                 std::to_string(random() % 300000) + (crlf && random() % 4 == 0 ? "\r\n" : "\n");
        }
        return s;
    };
    const std::string contents[] = {
        "%\nT1\n" + holes(3500, true) + "T2\nT3\n",       // tools at the end, one after another
        holes(1024, false) + "T1\n" + holes(10, false),    // a tool right after a full block
        "T1\n" + holes(2048, false),                       // ends with a full block
        "T1\n" + holes(1500, false) + "X12Z5\n" + holes(5, false),    // stopped part way
        "T1\n" + holes(1024, false) + "Y1X1\nX1Y1\n",      // stopped right after a full block
        "T1\n" + holes(3, false) + std::string("X1Y2", 4) + std::string(1, '\0') + "x\n",  // a NUL in the bad line
        "",
        "%\n%\n",
        "T1\nT2\n",
    };
    TempDir dir;
    int ahead = 0;
    for (std::size_t i = 0; i < sizeof contents / sizeof contents[0]; ++i) {
        dir.Write("ahead.drd", contents[i]);
        const std::string script = dir.Path() + "/ahead.scr";
        const AheadReading plain = ReadAhead(script, "0", true);
        EXPECT_FALSE(plain.Ahead) << "case " << i;
        for (bool blocks : {false, true}) {
            const AheadReading r = ReadAhead(script, "2", blocks);
            EXPECT_TRUE(r.Ahead) << "case " << i;
            ahead += r.Ahead;
            EXPECT_EQ(r.Events, plain.Events) << "case " << i << (blocks ? ", blocks" : "");
            EXPECT_EQ(r.Errors, plain.Errors) << "case " << i;
            EXPECT_EQ(r.Outcome.End, plain.Outcome.End) << "case " << i;
            EXPECT_EQ(r.Outcome.Line, plain.Outcome.Line) << "case " << i;
            if (blocks) {
                EXPECT_GT(r.Takes, 0u) << "case " << i;
            }
        }
    }
    EXPECT_GT(ahead, 0);
    // A file that does not open is said once, by the plain reading.
    const AheadReading gone = ReadAhead(dir.Path() + "/gone.scr", "2", true);
    EXPECT_FALSE(gone.Ahead);
    EXPECT_EQ(gone.Errors, "couldn't get excellon file '" + dir.Path() + "/gone.drd'\n");
    EXPECT_EQ(gone.Outcome.End, ReadEnd::CannotOpen);
}

// A reading given up before it is finished stops its thread and hands
// nothing on.
TEST(DrillFileAhead, GivenUpUnfinished) {
    TempDir dir;
    std::string content = "T1\n";
    for (int i = 0; i < 20000; ++i) content += "X" + std::to_string(i) + "Y" + std::to_string(i) + "\n";
    dir.Write("big.drd", content);
    setenv("PELMORATH_PARSE_WORKERS", "1", 1);
    AheadRecorder recorder;
    const DrillFileHandlers handlers = RecordingHandlers(recorder, true);
    {
        DrillFileAhead ahead((dir.Path() + "/big.scr").c_str(), handlers);
        EXPECT_TRUE(ahead.Ahead());
    }
    unsetenv("PELMORATH_PARSE_WORKERS");
    EXPECT_TRUE(recorder.Events.empty());
}

}  // namespace

// A repaint looks the drill file up and opens it once, whether it is read
// ahead or, small, the plain way.
TEST(DrillFileAhead, OpensTheFileOnce) {
    TempDir dir;
    dir.Write("small.drd", "T1\nX10Y20\nX30Y40\n");
    std::string large = "T1\n";
    for (int i = 0; i < 20000; ++i) large += "X" + std::to_string(i) + "Y" + std::to_string(i) + "\n";
    dir.Write("large.drd", large);
    for (const char* name : {"small", "large"}) {
        for (const char* workers : {static_cast<const char*>(nullptr), "0", "2"}) {
            if (workers != nullptr) setenv("PELMORATH_PARSE_WORKERS", workers, 1);
            AheadRecorder recorder;
            const unsigned long before = ReaderOpensForTest();
            DrillFileAhead ahead((dir.Path() + "/" + name + ".scr").c_str(), RecordingHandlers(recorder, false));
            EXPECT_EQ(ahead.Finish().End, ReadEnd::Finished);
            EXPECT_EQ(ReaderOpensForTest(), before + 1) << name << ", workers " << (workers ? workers : "unset");
            EXPECT_FALSE(recorder.Events.empty());
            unsetenv("PELMORATH_PARSE_WORKERS");
        }
    }
}
