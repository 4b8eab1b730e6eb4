// Travel moves hidden (key T): the frame loses the grey moves and nothing
// else; the totals still count them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/pelmorath_platform.h"
#include "platform/test_hooks.h"
#include "render/frame_painter.h"
#include "render/preview_state.h"
#include "support/temp_dir.h"
#include "support/trace_capture.h"
#include "support/viewer_window.h"

namespace {

// Two wires, then a hole before any tool line (drawn in the colours the
// travel move to it left selected) and two holes of tool 1.
const char Board[] =
    "wire (1.04 1.04) (11.44 1.04) (11.44 6.24)\n"
    "wire (3.12 3.12) (9.36 3.12)\n";
const char Drill[] =
    "%\n"
    "X1040Y1040\n"
    "T1\n"
    "X3120Y1040\n"
    "X3120Y4160\n";

constexpr uint32_t Grey = 0x505050;

struct Frame {
    std::vector<std::string> Trace;
    std::string Status;
    std::vector<uint32_t> Pixels;
};

class TravelMovesTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = OpenViewerWindowForTest("TravelMovesTest", 700, 900);
        ASSERT_NE(window_, nullptr);
        const std::string script = dir_.Write("board.scr", Board);
        dir_.Write("board.drd", Drill);
        std::snprintf(PreviewState.Board.ScriptPath, sizeof PreviewState.Board.ScriptPath, "%s", script.c_str());
        PreviewState.View.XOffset = 600;
        PreviewState.View.YOffset = -300;
        PreviewState.View.Scale = 2;
    }
    void TearDown() override {
        PreviewState = PreviewStateRecord{};
        ResetWindowsForTest();
    }

    // One repaint. Hole colours outlast a repaint: unless `later`, the
    // repaint is the process's first, before any tool line was read.
    Frame Repaint(int travelMoves, bool later = false) {
        PreviewState.View.TravelMoves = travelMoves;
        if (!later) {
            PreviewState.Plot.HolePen = nullptr;
            PreviewState.Plot.HoleBrush = nullptr;
        }
        Frame frame;
        TracedRepaint repaint = RepaintTracedForTest(window_);
        EXPECT_EQ(repaint.Errors, "");
        frame.Trace = repaint.Trace;
        char status[256];
        frame.Status.assign(status, static_cast<size_t>(FormatStatusLine(status, sizeof status)));
        PlatformPixels px;
        EXPECT_TRUE(GetWindowPixels(window_, &px));
        for (int y = 0; y < px.Height; ++y)
            for (int x = 0; x < px.Width; ++x) frame.Pixels.push_back(px.Pixels[y * px.Stride + x] & 0xFFFFFF);
        return frame;
    }

    TempDir dir_;
    HWND window_ = nullptr;
};

// The lines of `shown` that `hidden` leaves out, which must be only those of
// grey moves: their selections and their line pairs. Counts the pairs.
int DroppedGreyPairs(const Frame& shown, const Frame& hidden) {
    std::vector<std::string> dropped;
    size_t next = 0;
    for (const std::string& line : shown.Trace) {
        if (next < hidden.Trace.size() && hidden.Trace[next] == line) {
            ++next;
        } else {
            dropped.push_back(line);
        }
    }
    EXPECT_EQ(next, hidden.Trace.size()) << "the hidden frame draws a line the shown one does not: "
                                         << hidden.Trace[next];
    int pairs = 0;
    for (size_t i = 0; i < dropped.size(); ++i) {
        const std::string& line = dropped[i];
        if (line.rfind("MoveToEx", 0) == 0 && i + 1 < dropped.size() && dropped[i + 1].rfind("LineTo", 0) == 0) {
            ++pairs;
            ++i;
        } else {
            EXPECT_TRUE(line == "SelectObject pen 80 80 80" || line == "SelectObject brush 80 80 80") << line;
        }
    }
    return pairs;
}

TEST_F(TravelMovesTest, HidingThemDropsOnlyTheGreyMovesAndKeepsTheTotals) {
    const Frame shown = Repaint(1);
    const Frame hidden = Repaint(0);
    EXPECT_EQ(hidden.Status, shown.Status);
    // Two moves to the wires' first points and three to the holes.
    EXPECT_EQ(DroppedGreyPairs(shown, hidden), 5);

    // The picture: only grey pixels change; the hole before the tool line
    // is still grey.
    ASSERT_EQ(hidden.Pixels.size(), shown.Pixels.size());
    int changed = 0, greyLeft = 0;
    for (size_t i = 0; i < shown.Pixels.size(); ++i) {
        if (hidden.Pixels[i] != shown.Pixels[i]) {
            ++changed;
            EXPECT_EQ(shown.Pixels[i], Grey) << "pixel " << i % 700 << "," << i / 700;
        }
        if (hidden.Pixels[i] == Grey) {
            ++greyLeft;
            EXPECT_EQ(shown.Pixels[i], Grey);
        }
    }
    EXPECT_GT(changed, 500);
    EXPECT_GT(greyLeft, 20);  // the hole: 8 thou, 4 pixels, round, less the orange cross
}

TEST_F(TravelMovesTest, AHoleInTheColourOfAnEarlierRepaintNeedsNoGreySelection) {
    Repaint(1);  // reads the tool line: the hole colours are tool 1's from now on
    const Frame shown = Repaint(1, true);
    const Frame hidden = Repaint(0, true);
    EXPECT_EQ(DroppedGreyPairs(shown, hidden), 5);
    for (const std::string& line : hidden.Trace) EXPECT_EQ(line.find(" 80 80 80"), std::string::npos) << line;
    EXPECT_EQ(hidden.Status, shown.Status);
}

TEST_F(TravelMovesTest, ShownAgainTheFrameIsTheSameAsBefore) {
    const Frame before = Repaint(1);
    Repaint(0);
    const Frame after = Repaint(1);
    EXPECT_EQ(after.Trace, before.Trace);
    EXPECT_EQ(after.Pixels == before.Pixels, true);
}

}  // namespace
