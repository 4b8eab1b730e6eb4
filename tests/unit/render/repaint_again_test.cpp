// A repaint starts from nothing: whatever the one before it left in the plot
// state (pen, tool colour, totals, extent, last point, drill-start marker),
// the next repaint of the same board draws the same frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/pelmorath_platform.h"
#include "platform/test_hooks.h"
#include "render/frame_painter.h"
#include "render/preview_state.h"
#include "support/plot_support.h"
#include "support/temp_dir.h"
#include "support/trace_capture.h"
#include "support/viewer_window.h"

namespace {

// Two wires with three cutting moves, in millimetres. Its smallest X and Y
// are 2 and 3 scaled millimetres, not 0, so an extent carried over or never
// set moves the whole path.
const char Board[] =
    "layer 1\n"
    "wire (2.08 3.12) (12.48 3.12) (12.48 8.32)\n"
    "wire (4.16 5.2) (8.32 5.2)\n";
// The same board 5.2 mm to the right and 10.4 mm up: measured from its own
// smallest X and Y it is the same plot, while the smallest X and Y of the
// board before lie below it.
const char ShiftedBoard[] =
    "layer 1\n"
    "wire (7.28 13.52) (17.68 13.52) (17.68 18.72)\n"
    "wire (9.36 15.6) (13.52 15.6)\n";
// Three tools, so a tool index carried over starts the next repaint at the
// fourth colour; the last hole is away from (0, 0), so a last point carried
// over bends the next repaint's first move.
const char Drill[] =
    "%\n"
    "T1\n"
    "X1040Y1040\n"
    "X2080Y1040\n"
    "T2\n"
    "X2080Y3120\n"
    "T3\n"
    "X3120Y2080\n";

struct Frame {
    std::vector<std::string> Trace;
    std::string Status;
};

class RepaintAgainTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = OpenViewerWindowForTest("RepaintAgainTest", 1200, 900);
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override {
        PreviewState = PreviewStateRecord{};
        ResetWindowsForTest();
    }

    // One whole repaint: its drawing trace and the status line it left.
    Frame Repaint() {
        Frame frame;
        TracedRepaint repaint = RepaintTracedForTest(window_);
        EXPECT_EQ(repaint.Errors, "");
        frame.Trace = repaint.Trace;
        char status[256];
        frame.Status.assign(status, static_cast<size_t>(FormatStatusLine(status, sizeof status)));
        return frame;
    }

    TempDir dir_;
    HWND window_ = nullptr;
};

int MarkerPenSelections(const std::vector<std::string>& trace) {
    int n = 0;
    for (const std::string& line : trace) n += line == "SelectObject pen 255 100 10";
    return n;
}

// The first line where two traces part, for a readable failure.
std::string FirstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    for (size_t i = 0; i < a.size() || i < b.size(); ++i) {
        const std::string left = i < a.size() ? a[i] : "(end)";
        const std::string right = i < b.size() ? b[i] : "(end)";
        if (left != right) return "line " + std::to_string(i + 1) + ": '" + left + "' then '" + right + "'";
    }
    return "";
}

TEST_F(RepaintAgainTest, SecondRepaintDrawsTheSameFrame) {
    const std::string script = dir_.Write("board.scr", Board);
    dir_.Write("board.drd", Drill);
    ASSERT_LT(script.size(), sizeof PreviewState.Board.ScriptPath);
    std::snprintf(PreviewState.Board.ScriptPath, sizeof PreviewState.Board.ScriptPath, "%s", script.c_str());
    PreviewState.View.Mirrored = 0;
    PreviewState.View.XDrillOffset = 10;
    PreviewState.View.YDrillOffset = 20;

    const Frame first = Repaint();
    // The path in thou: 10 scaled mm is 393, 5 is 196, 2 is 78, 6 is 236.
    // It ends at (236, 78); the drill offset puts the first hole at (246, 98),
    // and the holes follow 1000 thou apart.
    const TracedPlot plot = ReadTrace(first.Trace);
    const std::vector<TracedMove> moves = {
        {false, 0, 0},     {true, 393, 0},     {true, 0, 196},   {false, -315, -118}, {true, 158, 0},
        {false, 0, 0},     {false, 1000, 0},   {false, 0, 2000}, {false, 1000, -1000},
    };
    EXPECT_EQ(plot.Moves, moves);
    const std::vector<TracedHole> holes = {
        {246, 98, "255 0 0"},
        {1246, 98, "255 0 0"},
        {1246, 2098, "40 255 40"},
        {2246, 1098, "50 50 255"},
    };
    EXPECT_EQ(plot.Holes, holes);
    EXPECT_EQ(MarkerPenSelections(first.Trace), 2);  // the origin and the first hole
    // Milled 393 + 196 + 158; travel adds 336 (the move between the wires),
    // 1000, 2000 and 1414.
    EXPECT_EQ(first.Status,
              "1 thou per pixel; drill offset (10,20); total displacement = 5.497\", milled 0.747\"; "
              "not mirrored");

    dir_.Write("board.scr", ShiftedBoard);
    const Frame second = Repaint();
    EXPECT_EQ(second.Status, first.Status);
    EXPECT_TRUE(second.Trace == first.Trace) << FirstDifference(first.Trace, second.Trace);
}

}  // namespace
