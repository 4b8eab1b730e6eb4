// The drill file's holes as the job plotter draws them: tools, moves from
// hole to hole, the start marker and where the reading stops.
#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "render/job_plotter.h"
#include "render/preview_state.h"
#include "support/plot_support.h"
#include "support/temp_dir.h"

namespace {

const std::string Red = "255 0 0", Green = "40 255 40", Blue = "50 50 255", Yellow = "255 255 0",
                  Travel = "80 80 80";

class DrillFileTest : public PlotStateTest {
protected:
    struct Result {
        TracedPlot Plot;
        std::string Errors;
    };
    // The reading as the plot runs it: the marker armed, the pen where the
    // board's path left it.
    Result ReadDrill(const std::string& scriptPath) {
        PreviewState.Plot.MarkDrillStart = 1;
        TraceCapture trace;
        testing::internal::CaptureStderr();
        PlotDrillFile(scriptPath.c_str());
        Result r;
        r.Errors = testing::internal::GetCapturedStderr();
        r.Plot = ReadTrace(trace.Lines());
        return r;
    }
};

TEST_F(DrillFileTest, WorkedExample) {
    PreviewState.Plot.PenX = 100;
    PreviewState.Plot.PenY = 100;
    const Result r = ReadDrill(std::string(PELMORATH_FIXTURES) + "/drill-worked-example.scr");
    const std::vector<TracedMove> moves = {{false, 0, 0}, {false, 1000, 0}, {false, -2000, -2000}};
    const std::vector<TracedHole> holes = {{100, 100, Red}, {1100, 100, Red}, {-900, -1900, Green}};
    EXPECT_EQ(r.Plot.Moves, moves);
    EXPECT_EQ(r.Plot.Holes, holes);
    EXPECT_EQ(r.Errors, "bad format: 'M30\n'\n");
    EXPECT_EQ(PreviewState.Plot.Walk.LastX, 0);
    EXPECT_EQ(PreviewState.Plot.Walk.LastY, 0);
    EXPECT_EQ(PreviewState.Plot.MarkDrillStart, 0);
    // The drill-start marker stands on the first hole, and only there.
    constexpr uint32_t Orange = 0xFF640A;
    EXPECT_EQ(Pixel(120 - 30, 700), Orange);
    EXPECT_EQ(Pixel(120, 700 - 30), Orange);
    EXPECT_EQ(Pixel(120, 700 + 30), Orange);
    EXPECT_NE(Pixel(1120 + 30, 700), Orange);
}

TEST_F(DrillFileTest, MissingFile) {
    TempDir dir;
    const Result r = ReadDrill(dir.Path() + "/gone.scr");
    EXPECT_TRUE(r.Plot.Holes.empty());
    EXPECT_EQ(r.Errors, "couldn't get excellon file '" + dir.Path() + "/gone.drd'\n");
}

struct LineCase {
    const char* Name;
    std::string Lines;              // between a first hole "X0Y0" and a last "X1040Y0"
    std::vector<TracedHole> Holes;  // after the first, before the last
    std::string Errors;
    bool GoesOn;  // the last hole is drawn
};

// Each case stands between a first hole at the pen (0, 0) and a last one at
// (1000, 0); whether that last hole comes shows where the reading ended.
TEST_F(DrillFileTest, LinesAndWhereReadingEnds) {
    const std::vector<TracedHole> none;
    const std::string nul(1, '\0');
    const LineCase cases[] = {
        {"M48", "M48\n", none, "bad format: 'M48\n'\n", false},
        {"comment", ";comment\n", none, "bad format: ';comment\n'\n", false},
        {"empty line", "\n", none, "bad format: '\n'\n", false},
        {"blank first", " X100Y200\n", none, "bad format: ' X100Y200\n'\n", false},
        {"lower case", "x100y200\n", none, "bad format: 'x100y200\n'\n", false},
        {"blank before Y", "X100 Y200\n", none, "bad format: 'X100 Y200\n'\n", false},
        {"decimal point", "X1.5Y2\n", none, "bad format: 'X1.5Y2\n'\n", false},
        {"only X", "X100\n", none, "bad format: 'X100\n'\n", false},
        {"only Y", "Y100\n", none, "bad format: 'Y100\n'\n", false},
        {"Y without digits", "X100Y\n", none, "bad format: 'X100Y\n'\n", false},
        {"X beyond 32 bits", "X2147483648Y0\n", none, "bad format: 'X2147483648Y0\n'\n", false},
        {"Y beyond 32 bits", "X0Y-99999999999\n", none, "bad format: 'X0Y-99999999999\n'\n", false},
        {"blanks and signs", "X 100Y -200\n", {{96, -192, Travel}}, "", true},
        {"plus and leading zeros", "X+0100Y0200\n", {{96, 192, Travel}}, "", true},
        {"text after Y", "X100Y200Z9\n", {{96, 192, Travel}}, "", true},
        {"negative truncation", "X-100Y-100\n", {{-96, -96, Travel}}, "", true},
        {"small values", "X1Y104\n", {{0, 100, Travel}}, "", true},
        {"percent line", "%\n%anything\n", none, "", true},
        {"tool with size", "T01C0.8\nX0Y1040\n", {{0, 1000, Red}}, "", true},
        {"five tools", "T1\nT2\nT3\nT4\nT5\nX0Y1040\n", {{0, 1000, Red}}, "", true},
        {"four tools", "T1\nT2\nT3\nT4\nX0Y1040\n", {{0, 1000, Yellow}}, "", true},
        {"tools in turn", "T1\nX0Y1040\nT9\nX0Y0\nT\nX0Y1040\n",
         {{0, 1000, Red}, {0, 0, Green}, {0, 1000, Blue}}, "", true},
        {"CR LF lines", "X1040Y0\r\nM30\r\n", {{1000, 0, Travel}}, "bad format: 'M30\n'\n", false},
        {"NUL ends the text", "M3" + nul + "0\n", none, "bad format: 'M3'\n", false},
        {"Ctrl-Z ends the file", "X1040Y0\n\x1aM30\n", {{1000, 0, Travel}}, "", false},
        // A line is read whole however long: past 1,023 characters too.
        {"a long line is one line", "X2080Y0" + std::string(1017, ' ') + "X3120Y0\n", {{2000, 0, Travel}}, "",
         true},
    };
    TempDir dir;
    for (const LineCase& c : cases) {
        PreviewState.Plot.PenX = PreviewState.Plot.PenY = 0;
        PreviewState.Plot.ToolIndex = 0;
        PreviewState.Plot.HolePen = nullptr;
        PreviewState.Plot.HoleBrush = nullptr;
        dir.Write("case.drd", "X0Y0\n" + c.Lines + "X1040Y0\n");
        const Result r = ReadDrill(dir.Path() + "/case.scr");
        std::vector<TracedHole> expected = {{0, 0, Travel}};
        expected.insert(expected.end(), c.Holes.begin(), c.Holes.end());
        if (c.GoesOn) {
            const std::string colour = expected.back().Colour;
            expected.push_back({1000, 0, colour});
        }
        EXPECT_EQ(r.Plot.Holes, expected) << c.Name;
        EXPECT_EQ(r.Errors, c.Errors) << c.Name;
    }
}

// The ends of the 32-bit range are read in full: the hole lies -2064888123,
// 2064888122 thou from the first (far beyond what the drawing calls reach, so
// it is not in the trace), and the pen comes back from it exactly.
TEST_F(DrillFileTest, ExtremeHolesReadInFull) {
    TempDir dir;
    dir.Write("far.drd", "X0Y0\nX-2147483648Y2147483647\n");
    ReadDrill(dir.Path() + "/far.scr");
    EXPECT_EQ(PreviewState.Plot.Walk.LastX, -2064888123);
    EXPECT_EQ(PreviewState.Plot.Walk.LastY, 2064888122);
    EXPECT_EQ(PreviewState.Plot.PenX, -2064888123);
    EXPECT_EQ(PreviewState.Plot.PenY, 2064888122);

    PreviewState.Plot.PenX = PreviewState.Plot.PenY = 0;
    dir.Write("back.drd", "X0Y0\nX-2147483648Y2147483647\nX1040Y0\n");
    const Result r = ReadDrill(dir.Path() + "/back.scr");
    ASSERT_EQ(r.Plot.Holes.size(), 3u);
    EXPECT_EQ(r.Plot.Holes[0], (TracedHole{0, 0, Travel}));
    EXPECT_EQ(r.Plot.Holes[2], (TracedHole{1000, 0, Travel}));
    EXPECT_EQ(PreviewState.Plot.PenX, 1000);
    EXPECT_EQ(PreviewState.Plot.PenY, 0);
}

TEST_F(DrillFileTest, WholeFiles) {
    const struct {
        const char* Name;
        std::string Content;
        std::vector<TracedHole> Holes;
        std::string Errors;
    } cases[] = {
        {"empty", "", {}, ""},
        {"only percent and tool lines", "%\nT1\n%\nT2\n", {}, ""},
        {"one hole anywhere lies on the pen", "X5000Y-700\n", {{300, -50, Travel}}, ""},
        {"one hole at zero lies on the pen", "X0Y0\n", {{300, -50, Travel}}, ""},
        {"last line without line feed", "X0Y0\nM30", {{300, -50, Travel}}, "bad format: 'M30'\n"},
        {"bad first line", "G90\nX0Y0\n", {}, "bad format: 'G90\n'\n"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        PreviewState.Plot.PenX = 300;
        PreviewState.Plot.PenY = -50;
        PreviewState.Plot.ToolIndex = 0;
        PreviewState.Plot.HolePen = nullptr;
        PreviewState.Plot.HoleBrush = nullptr;
        dir.Write("whole.drd", c.Content);
        const Result r = ReadDrill(dir.Path() + "/whole.scr");
        EXPECT_EQ(r.Plot.Holes, c.Holes) << c.Name;
        EXPECT_EQ(r.Errors, c.Errors) << c.Name;
    }
}

// The moves between holes are mirrored like the board's while the view is.
TEST_F(DrillFileTest, MirroredMoves) {
    PreviewState.View.Mirrored = 1;
    TempDir dir;
    dir.Write("m.drd", "X0Y0\nX1040Y2080\n");
    const Result r = ReadDrill(dir.Path() + "/m.scr");
    const std::vector<TracedMove> moves = {{false, 0, 0}, {false, -1000, 2000}};
    EXPECT_EQ(r.Plot.Moves, moves);
    EXPECT_EQ(PreviewState.Plot.Walk.LastX, 1000);
    EXPECT_EQ(PreviewState.Plot.Walk.LastY, 2000);
    EXPECT_EQ(PreviewState.Plot.PenX, -1000);
}

// A script path longer than the drill path buffer still finds its drill file.
TEST_F(DrillFileTest, LongPath) {
    TempDir dir;
    std::string folder = dir.Path();
    while (folder.size() < 1100) {
        folder += "/" + std::string(200, 'd');
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    }
    std::FILE* f = std::fopen((folder + "/b.drd").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("X0Y0\nX1040Y0\n", f);
    std::fclose(f);
    const Result r = ReadDrill(folder + "/b.scr");
    EXPECT_EQ(r.Errors, "");
    EXPECT_EQ(r.Plot.Holes.size(), 2u);
}

}  // namespace
