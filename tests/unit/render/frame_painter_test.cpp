// The frame: its texts, one whole repaint, and the two readers feeding the plotter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pelmorath_platform.h"
#include "platform/test_hooks.h"
#include "render/frame_painter.h"
#include "render/job_plotter.h"
#include "render/move_plotter.h"
#include "render/preview_state.h"
#include "support/plot_support.h"
#include "support/temp_dir.h"
#include "support/trace_capture.h"
#include "support/viewer_window.h"

namespace {

// Runs the frame painter and the job plotter against real files and checks what they leave behind.
// Everything passes through the global PreviewState: a test sets the view and the script path,
// calls the formatter, PlotJob or PaintFrame, then reads totals from the same record. Drawing is
// checked through the traced platform calls, the window's pixels and the captured error output.
// Because the record is shared, the table tests reset it for each case and the fixture resets it
// after each test. A TraceCapture has to exist before the repaint it is meant to record.
std::string StatusLine() {
    char buffer[256];
    const int n = FormatStatusLine(buffer, sizeof buffer);
    return std::string(buffer, static_cast<size_t>(n));
}

// The returned count sets the string's length, so the readout's trailing spaces stay in the text
// and are compared too.
std::string Readout(int x, int y) {
    char buffer[128];
    const int n = FormatReadout(buffer, sizeof buffer, x, y);
    return std::string(buffer, static_cast<size_t>(n));
}

// Brings an expected text to the readout's fixed width of 40 characters; a longer text would be
// cut by the same call.
std::string Padded(std::string text) {
    text.resize(40, ' ');
    return text;
}

TEST(StatusLine, FormatsTotalsAsInches) {
    struct Case {
        int scale, xDrill, yDrill, total, milled, mirrored;
        const char* expected;
    };
    // Totals are in thou and print as inches with three padded decimals: 45 gives 0.045 and 1000
    // gives 1.000. The last case puts the widest numbers in every field. The smallest int is
    // written as -2147483647 - 1 because 2147483648 does not fit an int literal.
    const Case cases[] = {
        {1, 0, 0, 12345, 3042, 1,
         "1 thou per pixel; drill offset (0,0); total displacement = 12.345\", milled 3.042\"; mirrored"},
        {1, 0, 0, 45, 1000, 0,
         "1 thou per pixel; drill offset (0,0); total displacement = 0.045\", milled 1.000\"; not mirrored"},
        {7, -20, 40, 0, 0, 1,
         "7 thou per pixel; drill offset (-20,40); total displacement = 0.000\", milled 0.000\"; mirrored"},
        {2147483647, -2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647, 0,
         "2147483647 thou per pixel; drill offset (-2147483648,-2147483648); total displacement = "
         "2147483.647\", milled 2147483.647\"; not mirrored"},
    };
    for (const Case& c : cases) {
        PreviewState = PreviewStateRecord{};
        PreviewState.View.Scale = c.scale;
        PreviewState.View.XDrillOffset = c.xDrill;
        PreviewState.View.YDrillOffset = c.yDrill;
        PreviewState.Plot.TotalDisplacement = c.total;
        PreviewState.Plot.MilledLength = c.milled;
        PreviewState.View.Mirrored = c.mirrored;
        EXPECT_EQ(StatusLine(), c.expected);
    }
}

TEST(Readout, DistancesTimesScaleCutToForty) {
    struct Case {
        int scale, anchorX, anchorY, x, y;
        std::string expected;
    };
    // Each distance is pointer less anchor, times Scale: (110 - 100) * 4 = 40 and (70 - 50) * 4 =
    // 80, with y growing downward as on screen. In the wrapping case 100000 * 65535 = 6553500000,
    // which less 2 * 4294967296 is -2036434592.
    const Case cases[] = {
        {1, 0, 0, 0, 0, Padded("(dx, dy) = (0, 0) thou")},
        {4, 100, 50, 110, 70, Padded("(dx, dy) = (40, 80) thou")},
        {4, 100, 50, 90, 40, Padded("(dx, dy) = (-40, -40) thou")},
        // Wide products wrap in 32 bits and the text loses its tail.
        {100000, 0, 0, 65535, 65535, "(dx, dy) = (-2036434592, -2036434592) th"},
        {2147483647, 0, 65535, 65535, 0, "(dx, dy) = (2147418113, -2147418113) tho"},
    };
    for (const Case& c : cases) {
        PreviewState = PreviewStateRecord{};
        PreviewState.View.Scale = c.scale;
        PreviewState.Readout.AnchorX = c.anchorX;
        PreviewState.Readout.AnchorY = c.anchorY;
        const std::string text = Readout(c.x, c.y);
        EXPECT_EQ(text, c.expected);
    }
}

class RepaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = OpenViewerWindowForTest("RepaintTest", 1200, 900);
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override {
        PreviewState = PreviewStateRecord{};
        ResetWindowsForTest();
    }
    // Only the script is named here; the tests put the drill file beside it under the same base
    // name with .drd, and the plotter finds it there. The strict bound leaves room for the
    // terminating null.
    void SetScript(const std::string& path) {
        ASSERT_LT(path.size(), sizeof PreviewState.Board.ScriptPath);
        std::snprintf(PreviewState.Board.ScriptPath, sizeof PreviewState.Board.ScriptPath, "%s", path.c_str());
    }
    // One repaint; returns its standard error output.
    std::string Repaint() {
        // The whole client area is marked for repainting first, since BeginPaint limits drawing to
        // the invalid region.
        InvalidateRect(window_, nullptr, TRUE);
        // Only one stderr capture may be open at a time, so a test must not hold its own around
        // Repaint.
        testing::internal::CaptureStderr();
        PaintFrame(window_);
        return testing::internal::GetCapturedStderr();
    }
    // Reads one pixel as 0xRRGGBB. Stride counts pixels, not bytes, and the index is unchecked, so
    // x and y must lie inside the 1200 by 900 window.
    uint32_t Pixel(int x, int y) {
        PlatformPixels px;
        EXPECT_TRUE(GetWindowPixels(window_, &px));
        return px.Pixels[y * px.Stride + x];
    }
    TempDir dir_;
    HWND window_ = nullptr;
};

TEST_F(RepaintTest, WorkedScriptExampleMovesAndPixels) {
    // 10.4 / 1.04 = 10 mm is 393.7 thou, cut to 393; 5.2 likewise gives 196 and 2.08 gives 78. The
    // last move is therefore 78 - 393 = -315 and 78 - 196 = -118.
    SetScript(dir_.Write("board.scr", "layer 1\nwire (0 0) (10.4 0) (10.4 5.2)\nwire (2.08 2.08)\n"));
    dir_.Write("board.drd", "");
    PreviewState.View.Mirrored = 0;
    // PlotJob is called without PaintFrame, so the test supplies the draw target itself. 30000
    // lies above every point of the script, so the 0.0 expected later must come from reading it.
    PreviewState.Plot.Walk.MinX = PreviewState.Plot.Walk.MinY = 30000.0;
    PreviewState.Handles.DrawTarget = GetDC(window_);
    TraceCapture trace;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(PlotJob(PreviewState.Board.ScriptPath));
    testing::internal::GetCapturedStderr();
    // A wire's first point is reached by a travel (false), later ones by cuts (true). The opening
    // travel is handed on even with zero length.
    const std::vector<TracedMove> expected = {{false, 0, 0}, {true, 393, 0}, {true, 0, 196}, {false, -315, -118}};
    EXPECT_EQ(ReadTrace(trace.Lines()).Moves, expected);
    EXPECT_EQ(PreviewState.Plot.Walk.MinX, 0.0);
    // Totals: 393 + 196 + isqrt(315² + 118²) = 589 + 336.
    EXPECT_EQ(PreviewState.Plot.MilledLength, 589);
    EXPECT_EQ(PreviewState.Plot.TotalDisplacement, 0 + 589 + 336);
    ReleaseDC(window_, PreviewState.Handles.DrawTarget);
    // The cutting moves are white from (20,800) to (413,800) and up to (413,604).
    EXPECT_EQ(Pixel(20, 800), 0xFFFFFFu);
    // A line leaves out its end point: the first cut stops at 412, and 413 is painted by the
    // second cut. In the same way (413,604) belongs to the travel.
    EXPECT_EQ(Pixel(412, 800), 0xFFFFFFu);
    EXPECT_EQ(Pixel(413, 800), 0xFFFFFFu);  // start of the second cutting move
    EXPECT_EQ(Pixel(413, 605), 0xFFFFFFu);
    EXPECT_EQ(Pixel(413, 604), 0x505050u);  // start of the grey travel move
}

TEST_F(RepaintTest, WorkedDrillExampleThreeHolesAndOneMessage) {
    SetScript(dir_.Write("job.scr", ""));
    // Holes are placed relative to the first one, with 1040 file units making 1000 thou. X0Y0 is
    // thus -1040 and -2080 from the first hole, or -1000 and -2000 thou. M30 ends the reading with
    // its message, so X5Y5 gives neither a hole nor a second message.
    dir_.Write("job.drd", "%\nT1\nX1040Y2080\nX2080Y2080\nT2\nX0Y0\nM30\nX5Y5\n");
    PreviewState.View.Mirrored = 0;
    TraceCapture trace;
    const std::string err = Repaint();
    EXPECT_EQ(err, "bad format: 'M30\n'\n");
    std::vector<std::string> lines = trace.Lines();
    std::vector<std::string> holes;
    for (const std::string& l : lines)
        if (l.rfind("Ellipse", 0) == 0) holes.push_back(l);
    ASSERT_EQ(holes.size(), 3u);
    // The first hole is on the origin; the second 1000 thou right; the third 2000 left and down.
    EXPECT_EQ(holes[0], "Ellipse 12 808 28 792");
    EXPECT_EQ(holes[1], "Ellipse 1012 808 1028 792");
    EXPECT_EQ(holes[2], "Ellipse -988 2808 -972 2792");
    // From (1000,0) to (-1000,-2000) is 2000 each way, and the root of 8000000 cut to an integer
    // is 2828. Drill travel counts in the total but not as milled.
    EXPECT_EQ(PreviewState.Plot.TotalDisplacement, 1000 + 2828);
    EXPECT_EQ(PreviewState.Plot.MilledLength, 0);
}

TEST_F(RepaintTest, MissingScriptReportsTwiceAndDrillsFromTheOffset) {
    SetScript(dir_.Path() + "/absent.scr");
    dir_.Write("absent.drd", "T1\nX500Y500\n");
    PreviewState.View.XDrillOffset = 100;
    PreviewState.View.YDrillOffset = -50;
    PreviewState.View.Mirrored = 0;
    TraceCapture trace;
    const std::string err = Repaint();
    const std::string path = PreviewState.Board.ScriptPath;
    // The script is opened once for the extent pass and once for the draw pass, and each attempt
    // reports. The drill file is still read afterwards.
    EXPECT_EQ(err, "cannot open '" + path + "'\ncannot open '" + path + "'\n");
    std::string hole;
    for (const std::string& l : trace.Lines())
        if (l.rfind("Ellipse", 0) == 0) hole = l;
    // The centre is (20 + 100, 800 + 50) = (120,850), with 8 pixels each way. The hole's own
    // X500Y500 has no effect, as the first hole defines the drill's start, and the offset adds
    // nothing to the total.
    EXPECT_EQ(hole, "Ellipse 112 858 128 842");
    EXPECT_EQ(StatusLine(),
              "1 thou per pixel; drill offset (100,-50); total displacement = 0.000\", milled 0.000\"; "
              "not mirrored");
}

// Scale and Mirrored keep the record's defaults here, which is why the status line reads 1 thou
// per pixel and mirrored.
TEST_F(RepaintTest, EmptyFilesGiveZeroTotalsAndTheWholeTextBlock) {
    SetScript(dir_.Write("empty.scr", ""));
    dir_.Write("empty.drd", "");
    TraceCapture trace;
    EXPECT_EQ(Repaint(), "");
    const std::vector<std::string> lines = trace.Lines();
    std::vector<std::string> texts;
    for (const std::string& l : lines)
        if (l.rfind("TextOutA", 0) == 0) texts.push_back(l);
    ASSERT_EQ(texts.size(), 4u);
    // The trace escapes quotes inside a text, so each inch mark shows up as a backslash and a
    // quote.
    EXPECT_EQ(texts[0],
              "TextOutA 10 10 \"1 thou per pixel; drill offset (0,0); total displacement = 0.000\\\", "
              "milled 0.000\\\"; mirrored\"");
    EXPECT_EQ(texts[1], "TextOutA 10 30 \"ASDW moves drill; +- zooms; <Up><Down><Left><Right> pans\"");
    EXPECT_EQ(texts[2], "TextOutA 10 50 \"<Shift>+... moves faster, Z homes drill, <Home> homes pan\"");
    EXPECT_EQ(texts[3], "TextOutA 10 70 \"" + Padded("(dx, dy) = (0, 0) thou") + "\"");
    EXPECT_EQ(lines.front(), "BeginPaint");
    EXPECT_EQ(lines.back(), "EndPaint");
    // The origin marker: 11 pixels each way, orange, centred on (20, 800).
    EXPECT_EQ(Pixel(15, 800), 0xFF640Au);
    EXPECT_EQ(Pixel(25, 800), 0xFF640Au);
    EXPECT_EQ(Pixel(26, 800), 0u);
    EXPECT_EQ(Pixel(20, 795), 0xFF640Au);
    EXPECT_EQ(Pixel(20, 805), 0xFF640Au);
    EXPECT_EQ(Pixel(20, 806), 0u);
}

TEST_F(RepaintTest, PaintingLabelOnlyWhileAnimating) {
    SetScript(dir_.Write("empty.scr", ""));
    dir_.Write("empty.drd", "");
    {
        // The inner block ends this capture before the second one starts.
        TraceCapture trace;
        Repaint();
        for (const std::string& l : trace.Lines()) EXPECT_EQ(l.find("[painting]"), std::string::npos);
    }
    PreviewState.Animation.Painting = 1;
    TraceCapture trace;
    Repaint();
    const std::vector<std::string> lines = trace.Lines();
    bool label = false;
    for (const std::string& l : lines) label |= l == "TextOutA 10 10 \"[painting]\"";
    EXPECT_TRUE(label);
    // The repaint that shows the label also clears the flag, so a later one shows no label unless
    // it is set again.
    EXPECT_EQ(PreviewState.Animation.Painting, 0);
}

TEST_F(RepaintTest, FirstHoleOfARepaintCarriesTheMarkerOnlyOnce) {
    SetScript(dir_.Write("b.scr", "wire (0 0) (10.4 10.4)\n"));
    dir_.Write("b.drd", "T1\nX0Y0\nX1040Y0\n");
    Repaint();
    Repaint();  // a second repaint marks its first hole again
    int markers = 0;
    TraceCapture trace;
    Repaint();
    for (const std::string& l : trace.Lines()) markers += l == "SelectObject pen 255 100 10";
    // Two pen selections in the third repaint show that the drill marker is given afresh each
    // time, and that the second hole gets none, which would make three.
    EXPECT_EQ(markers, 2);  // origin marker and drill-start marker
}

}  // namespace
