// The job plotter: the board script's two passes and the moves they hand
// the move plotter.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "input/board_script.h"
#include "render/job_plotter.h"
#include "render/preview_state.h"
#include "support/plot_support.h"
#include "support/temp_dir.h"

namespace {

// The two passes of a repaint, as the plot runs them.
class BoardScriptPasses : public PlotStateTest {
protected:
    TracedPlot RunPasses(const std::string& path) {
        TraceCapture trace;
        EXPECT_TRUE(PlotBoardScript(path.c_str()));
        return ReadTrace(trace.Lines());
    }
};

TEST_F(BoardScriptPasses, WorkedExample) {
    const std::string path = std::string(PELMORATH_FIXTURES) + "/script-worked-example.scr";
    const TracedPlot plot = RunPasses(path);
    EXPECT_EQ(PreviewState.Plot.Walk.MinX, 0.0);
    EXPECT_EQ(PreviewState.Plot.Walk.MinY, 0.0);
    const std::vector<TracedMove> expected = {
        {false, 0, 0}, {true, 393, 0}, {true, 0, 196}, {false, -315, -118}};
    EXPECT_EQ(plot.Moves, expected);
    EXPECT_EQ(PreviewState.Plot.Walk.LastX, 78);
    EXPECT_EQ(PreviewState.Plot.Walk.LastY, 78);
    EXPECT_EQ(PreviewState.Plot.Walk.Milling, 0);
    EXPECT_EQ(PreviewState.Plot.TotalDisplacement, 393 + 196 + 336);
    EXPECT_EQ(PreviewState.Plot.MilledLength, 393 + 196);

    // The cuts are white, the travel grey, the end points of the last line left out.
    constexpr uint32_t White = 0xFFFFFF, Grey = 0x505050, Black = 0;
    EXPECT_EQ(Pixel(20, 800), White);
    EXPECT_EQ(Pixel(412, 800), White);
    EXPECT_EQ(Pixel(413, 800), White);  // the first pixel of the climb
    EXPECT_EQ(Pixel(413, 605), White);
    EXPECT_EQ(Pixel(413, 604), Grey);   // where the travel starts
    EXPECT_EQ(Pixel(98, 722), Black);   // the second wire's point itself
    EXPECT_EQ(Pixel(414, 700), Black);
}

TEST_F(BoardScriptPasses, CrLfScriptReadsLikeLineFeeds) {
    TempDir dir;
    const std::string crlf = dir.Write("crlf.scr", "layer 1\r\nwire (0 0) (10.4 0) (10.4 5.2)\r\nwire (2.08 2.08)\r\n");
    const TracedPlot plot = RunPasses(crlf);
    const std::vector<TracedMove> expected = {
        {false, 0, 0}, {true, 393, 0}, {true, 0, 196}, {false, -315, -118}};
    EXPECT_EQ(plot.Moves, expected);
}

// The extent is the smallest X and Y of all points, strictly lowered, and
// the draw pass measures from it.
TEST_F(BoardScriptPasses, ExtentAndThou) {
    const struct {
        const char* Name;
        std::string Content;
        double MinX, MinY;
        std::vector<TracedMove> Moves;
    } cases[] = {
        {"no points", "layer 1\nwire\n", 30000.0, 30000.0, {}},
        {"negative corner", "wire (-10.4 5.2) (0 -5.2)\n", -10.0, -5.0,
         {{false, 0, 393}, {true, 393, -393}}},
        {"all X above the reset value", "wire (41600 1.04) (41600 2.08)\n", 30000.0, 1.0,
         {{false, 393700, 0}, {true, 0, 39}}},
        {"25.4 mm and 26.416 mm", "wire (0 0)\nwire (25.4 26.416)\n", 0.0, 0.0,
         {{false, 0, 0}, {false, 961, 1000}}},
        {"one point a wire", "wire (1.04 1.04)\nwire (2.08 2.08)\n", 1.0, 1.0,
         {{false, 0, 0}, {false, 39, 39}}},
        {"a wire without points leaves the next wire's start a travel",
         "wire (0 0) (1.04 0)\nwire\nwire (2.08 0) (3.12 0)\n", 0.0, 0.0,
         {{false, 0, 0}, {true, 39, 0}, {false, 39, 0}, {true, 40, 0}}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        PreviewState.Plot.PenX = PreviewState.Plot.PenY = 0;
        PreviewState.Plot.Walk.WireStart = PreviewState.Plot.Walk.Milling = 0;
        const TracedPlot plot = RunPasses(dir.Write("extent.scr", c.Content));
        EXPECT_EQ(PreviewState.Plot.Walk.MinX, c.MinX) << c.Name;
        EXPECT_EQ(PreviewState.Plot.Walk.MinY, c.MinY) << c.Name;
        EXPECT_EQ(plot.Moves, c.Moves) << c.Name;
        EXPECT_EQ(PreviewState.Plot.Walk.Milling, 0) << c.Name;
    }
}

// Thou values beyond the 32-bit range, infinities and infinity less
// infinity saturate instead of being undefined.
TEST_F(BoardScriptPasses, ThouSaturate) {
    PreviewState.Plot.Walk.MinX = 0.0;
    PreviewState.Plot.Walk.MinY = 0.0;
    PreviewState.Plot.Walk.WireStart = 1;
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double MinX, X;
        int LastX;
    } cases[] = {
        {0.0, 1e300, INT_MAX}, {0.0, -1e300, INT_MIN}, {0.0, inf, INT_MAX},
        {-inf, 5.0, INT_MAX},  {inf, inf, 0},           {0.0, 60000000.0, INT_MAX},
    };
    for (const auto& c : cases) {
        PreviewState.Plot.Walk.MinX = c.MinX;
        PlotScriptPoint(c.X, 0.0);
        EXPECT_EQ(PreviewState.Plot.Walk.LastX, c.LastX) << c.X << " from " << c.MinX;
    }
    // A script with a number too large for a double: the pass runs to its
    // end. Its points lie at INT_MAX, INT_MAX and 0 thou; the moves out there
    // and back are handed over cut to the window (1200 pixels wide): out from
    // the origin column 20 to one past its last column, back from that last
    // column; each counts in full.
    TempDir dir;
    PreviewState.Plot.PenX = PreviewState.Plot.PenY = 0;
    PreviewState.Plot.Walk.WireStart = PreviewState.Plot.Walk.Milling = 0;
    PreviewState.Plot.TotalDisplacement = PreviewState.Plot.MilledLength = 0;
    const TracedPlot plot = RunPasses(dir.Write("huge.scr", "wire (1e400 0) (0 0)\nwire (-1e400 0)\n"));
    EXPECT_EQ(PreviewState.Plot.Walk.MinX, -inf);
    const std::vector<TracedMove> moves = {
        {false, 1180, 0}, {true, 0, 0}, {false, -1179, 0}};
    EXPECT_EQ(plot.Moves, moves);
    EXPECT_EQ(PreviewState.Plot.PenX, 0);
    EXPECT_EQ(PreviewState.Plot.TotalDisplacement, INT_MAX);
    EXPECT_EQ(PreviewState.Plot.MilledLength, 0);
}

}  // namespace
