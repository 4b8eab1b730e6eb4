// Key F and the fit behind it: every pixel the repaint draws for the job lies
// in the client area below the text rows, at the smallest Scale that allows
// it, centred; an empty job or no room leaves the view alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/pelmorath_platform.h"
#include "render/job_plotter.h"
#include "render/job_problems.h"
#include "render/preview_state.h"
#include "render/view_fit.h"
#include "shell/commands.h"
#include "support/temp_dir.h"
#include "unit/shell/shell_fixture.h"

namespace {

const std::string ExampleScript = PELMORATH_FIXTURES "/../../examples/demo.scr";

struct Lit {
    int Count = 0;
    int Left = INT_MAX, Top = INT_MAX, Right = INT_MIN, Bottom = INT_MIN;  // both ends included
};

void SetScript(const std::string& path) {
    std::snprintf(PreviewState.Board.ScriptPath, sizeof PreviewState.Board.ScriptPath, "%s", path.c_str());
}

// Draws the job alone (no origin marker, no texts) at the view as it stands,
// shifted by (shiftX, shiftY) pixels, on a canvas of that size; returns the
// lit pixels. The readers' messages are swallowed.
Lit DrawJob(int width, int height, int shiftX, int shiftY) {
    PreviewStateRecord& s = PreviewState;
    HDC dc = CreateMemoryDC(width, height);
    const int xOffset = s.View.XOffset, yOffset = s.View.YOffset;
    s.View.XOffset += shiftX;
    s.View.YOffset += shiftY;
    s.Handles.DrawTarget = dc;
    s.Plot.PenX = s.Plot.PenY = 0;
    s.Plot.ToolIndex = 0;
    s.Plot.HoleBrush = nullptr;
    s.Plot.HolePen = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(PlotJob(s.Board.ScriptPath));
    testing::internal::GetCapturedStderr();
    s.View.XOffset = xOffset;
    s.View.YOffset = yOffset;
    s.Handles.DrawTarget = nullptr;
    Lit lit;
    PlatformPixels px;
    EXPECT_TRUE(GetDCPixels(dc, &px));
    for (int y = 0; y < px.Height; ++y) {
        for (int x = 0; x < px.Width; ++x) {
            if (px.Pixels[y * px.Stride + x] == 0) continue;
            ++lit.Count;
            lit.Left = std::min(lit.Left, x);
            lit.Right = std::max(lit.Right, x);
            lit.Top = std::min(lit.Top, y);
            lit.Bottom = std::max(lit.Bottom, y);
        }
    }
    DeleteMemoryDC(dc);
    return lit;
}

bool Fit(int width, int height) {
    testing::internal::CaptureStderr();
    const bool found = FitViewToClient(width, height).Found;
    testing::internal::GetCapturedStderr();
    return found;
}

class ViewFitTest : public ::testing::Test {
protected:
    void SetUp() override {
        PreviewState = PreviewStateRecord{};
        CreatePalette();
    }
    void TearDown() override { PreviewState = PreviewStateRecord{}; }
    TempDir dir_;
};

TEST_F(ViewFitTest, AWireOfOneHundredMillimetresAtScaleElevenCentred) {
    // 104 mm / 1.04 = 100 mm = 3937 thou, on a row of its own (no holes).
    SetScript(dir_.Write("line.scr", "wire (0 0) (104 0)\n"));
    dir_.Write("line.drd", "%\n");
    // The box of a 400 x 400 client area: columns 10 to 389, rows 100 to 389.
    // 3937 / 10 gives 394 columns, too many for 380; 3937 / 11 gives 358,
    // 11 columns spare each side; the one row goes to row 100 + 289 / 2.
    PreviewState.View.Mirrored = 0;
    ASSERT_TRUE(Fit(400, 400));
    EXPECT_EQ(PreviewState.View.Scale, 11);
    EXPECT_EQ(PreviewState.View.XOffset, 1);  // the origin at column 21
    EXPECT_EQ(PreviewState.View.YOffset, -556);  // and row 244
    // Mirrored, the wire runs left from the origin, which lands at column 378.
    PreviewState.View.Mirrored = 1;
    ASSERT_TRUE(Fit(400, 400));
    EXPECT_EQ(PreviewState.View.Scale, 11);
    EXPECT_EQ(PreviewState.View.XOffset, 358);
    EXPECT_EQ(PreviewState.View.YOffset, -556);
    // A problem row (no drill file) takes 20 rows more off the top.
    std::remove((dir_.Path() + "/line.drd").c_str());
    ASSERT_TRUE(Fit(400, 400));
    EXPECT_EQ(PreviewState.View.YOffset, -546);  // row 120 + 269 / 2
}

TEST_F(ViewFitTest, HiddenTravelMovesAreNotFitted) {
    // The second wire is one point: only the travel move to it draws it.
    SetScript(dir_.Write("line.scr", "wire (0 0) (104 0)\nwire (208 208)\n"));
    dir_.Write("line.drd", "%\n");
    PreviewState.View.Mirrored = 0;
    PreviewState.View.TravelMoves = 0;
    ASSERT_TRUE(Fit(400, 400));
    // As the wire alone (the first test).
    EXPECT_EQ(PreviewState.View.Scale, 11);
    EXPECT_EQ(PreviewState.View.XOffset, 1);
    EXPECT_EQ(PreviewState.View.YOffset, -556);
    // Shown, the travel move reaches 7874 thou right and up: the 380 columns
    // take Scale 21 (375 columns), the 290 rows 28 (281 rows; 27 gives 292).
    PreviewState.View.TravelMoves = 1;
    ASSERT_TRUE(Fit(400, 400));
    EXPECT_EQ(PreviewState.View.Scale, 28);
}

TEST_F(ViewFitTest, AHoleAloneAtScaleOne) {
    // One hole on the origin: its box is 16 pixels and the start cross 61.
    SetScript(dir_.Write("hole.scr", ""));
    dir_.Write("hole.drd", "T1\nX0Y0\n");
    PreviewState.View.Scale = 7;
    ASSERT_TRUE(Fit(400, 400));
    EXPECT_EQ(PreviewState.View.Scale, 1);
    // The cross spans columns and rows -30 to 30 around the hole: centred in
    // columns 10..389 it starts at 10 + (380 - 61) / 2 = 169, so the hole is
    // at 199 = 20 + XOffset; in rows 100..389 at 100 + (290 - 61) / 2 = 214,
    // the hole at 244 = 800 + YOffset.
    EXPECT_EQ(PreviewState.View.XOffset, 179);
    EXPECT_EQ(PreviewState.View.YOffset, -556);
}

struct BoardCase {
    const char* Name;
    std::string Script;  // empty: no such file
    std::string Drill;
    int XDrill, YDrill;
};

TEST_F(ViewFitTest, EveryDrawnPixelInsideAtTheSmallestScale) {
    const BoardCase boards[] = {
        {"the bundled example", "", "", 0, 0},
        {"the bundled example, holes on their pads", "", "", -454, 378},
        {"holes far off the path", "wire (0 0) (20 10) (30 0)\n", "T1\nX0Y0\nT2\nX3000Y-2000\nX-500Y900\n", 40000, -9000},
        {"holes only, no board script", "-", "T1\nX0Y0\nX20000Y0\nX20000Y10000\n", -3000, 2000},
        {"one short wire", "wire (1 1) (1.5 1.2)\n", "%\n", 0, 0},
        {"three holes and their start cross at Scale 1 or 2", "wire (0 0) (0.5 0.5)\n", "T1\nX0Y0\nX104Y0\nX104Y-104\n", 30, 0},
    };
    const struct {
        int Width, Height;
    } clients[] = {{400, 373}, {1200, 900}, {300, 200}, {1920, 1017}, {137, 611}, {900, 140}};

    for (const BoardCase& board : boards) {
        if (board.Script.empty()) {
            SetScript(ExampleScript);
        } else if (board.Script == "-") {
            SetScript(dir_.Path() + "/absent.scr");
            dir_.Write("absent.drd", board.Drill);
        } else {
            SetScript(dir_.Write("board.scr", board.Script));
            dir_.Write("board.drd", board.Drill);
        }
        for (const auto& client : clients) {
            for (int mirrored = 0; mirrored < 2; ++mirrored)
            for (int travel = 0; travel < 2; ++travel) {
                SCOPED_TRACE(std::string(board.Name) + " at " + std::to_string(client.Width) + "x" +
                             std::to_string(client.Height) + (mirrored ? " mirrored" : " not mirrored") +
                             (travel ? "" : ", travel moves hidden"));
                PreviewState.View.Mirrored = mirrored;
                PreviewState.View.XDrillOffset = board.XDrill;
                PreviewState.View.YDrillOffset = board.YDrill;
                PreviewState.View.Scale = 3;
                PreviewState.View.XOffset = -12345;
                PreviewState.View.YOffset = 6789;
                PreviewState.View.TravelMoves = travel;
                const int rows = board.Script == "-" ? 1 : 0;  // the missing script's row
                const int top = 100 + 20 * rows;
                if (!Fit(client.Width, client.Height)) {
                    // Only when not even the three pixels of a hole fit.
                    EXPECT_LT(client.Height - 10 - top, 3);
                    continue;
                }
                const int scale = PreviewState.View.Scale;
                // On a canvas reaching a whole client area beyond each edge,
                // every lit pixel lies in the box.
                const int mw = client.Width, mh = client.Height;
                const Lit lit = DrawJob(client.Width + 2 * mw, client.Height + 2 * mh, mw, mh);
                ASSERT_GT(lit.Count, 0);
                EXPECT_GE(lit.Left - mw, 10);
                EXPECT_LE(lit.Right - mw, client.Width - 11);
                EXPECT_GE(lit.Top - mh, top);
                EXPECT_LE(lit.Bottom - mh, client.Height - 11);
                // Centred: the spare columns and rows split evenly, within the
                // pixel or two that a small hole's tips leave open.
                const int spareLeft = lit.Left - mw - 10, spareRight = client.Width - 11 - (lit.Right - mw);
                const int spareTop = lit.Top - mh - top, spareBottom = client.Height - 11 - (lit.Bottom - mh);
                EXPECT_LE(std::abs(spareLeft - spareRight), 3) << spareLeft << " " << spareRight;
                EXPECT_LE(std::abs(spareTop - spareBottom), 3) << spareTop << " " << spareBottom;
                if (scale == 1) continue;
                // One Scale less does not fit: drawn on a canvas four client
                // areas wide and high around the same centre, the job is
                // wider or higher than the box, counting the last pixel a
                // line leaves out (the fit counts both ends of a line).
                const double widthBox = client.Width - 20.0, heightBox = client.Height - 10.0 - top;
                const double centreX = 10 + widthBox / 2 - (PreviewState.View.XOffset + 20);
                const double centreY = top + heightBox / 2 - (PreviewState.View.YOffset + 800);
                const double grow = static_cast<double>(scale) / (scale - 1);
                PreviewState.View.Scale = scale - 1;
                const int cw = 4 * client.Width, ch = 4 * client.Height;
                const int originX = static_cast<int>(cw / 2 - centreX * grow), originY = static_cast<int>(ch / 2 - centreY * grow);
                const int keepX = PreviewState.View.XOffset, keepY = PreviewState.View.YOffset;
                PreviewState.View.XOffset = 0;
                PreviewState.View.YOffset = 0;
                const Lit bigger = DrawJob(cw, ch, originX - 20, originY - 800);
                PreviewState.View.XOffset = keepX;
                PreviewState.View.YOffset = keepY;
                PreviewState.View.Scale = scale;
                ASSERT_GT(bigger.Left, 0);
                ASSERT_LT(bigger.Right, cw - 1);
                ASSERT_GT(bigger.Top, 0);
                ASSERT_LT(bigger.Bottom, ch - 1);
                EXPECT_TRUE(bigger.Right - bigger.Left + 2 > widthBox || bigger.Bottom - bigger.Top + 2 > heightBox)
                    << "Scale " << scale - 1 << " draws " << bigger.Right - bigger.Left + 1 << "x"
                    << bigger.Bottom - bigger.Top + 1 << " in a box of " << widthBox << "x" << heightBox;
            }
        }
    }
}

TEST_F(ViewFitTest, NothingToFitOrNoRoomLeavesTheView) {
    struct Case {
        const char* Name;
        const char* Script;  // null: no such file
        const char* Drill;
        int Width, Height;
    };
    const Case cases[] = {
        {"empty files", "", "", 400, 400},
        {"only layer and set lines", "layer 1\nset wire_bend 2\n", "%\nT1\n", 400, 400},
        {"wires without points", "wire\nwire (a b)\n", "", 400, 400},
        {"a wire of one point, on the origin: a move of no length", "wire (5 5)\n", "", 400, 400},
        {"neither file", nullptr, nullptr, 400, 400},
        {"a board in a client area no higher than the text rows", "wire (0 0) (1 1)\n", "", 400, 100},
        {"a board in a client area 20 pixels wide", "wire (0 0) (1 1)\n", "", 20, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        if (c.Script != nullptr) dir.Write("b.scr", c.Script);
        if (c.Drill != nullptr) dir.Write("b.drd", c.Drill);
        SetScript(dir.Path() + "/b.scr");
        PreviewState.View.Scale = 4;
        PreviewState.View.XOffset = 17;
        PreviewState.View.YOffset = -23;
        EXPECT_FALSE(Fit(c.Width, c.Height));
        EXPECT_EQ(PreviewState.View.Scale, 4);
        EXPECT_EQ(PreviewState.View.XOffset, 17);
        EXPECT_EQ(PreviewState.View.YOffset, -23);
    }
}

TEST_F(ViewFitTest, HostileCoordinatesNeverLeaveTheBox) {
    // Holes nearly two million inches apart, a drill offset at the end of the
    // range, a path beyond it: a fit, if any, still keeps every pixel inside.
    const BoardCase boards[] = {
        {"holes two thousand million thou apart", "wire (0 0) (1 1)\n", "T1\nX0Y0\nX2080000000Y2080000000\n", 0, 0},
        {"a drill offset at the end of the range", "wire (0 0) (1 1)\n", "T1\nX0Y0\nX1040Y0\n", INT_MAX, INT_MIN},
        {"a path past the 32-bit range", "wire (0 0) (99999999999 -99999999999)\n", "%\n", 0, 0},
    };
    for (const BoardCase& board : boards) {
        SCOPED_TRACE(board.Name);
        SetScript(dir_.Write("h.scr", board.Script));
        dir_.Write("h.drd", board.Drill);
        for (int mirrored : {0, 1}) {
            PreviewState.View.Mirrored = mirrored;
            PreviewState.View.XDrillOffset = board.XDrill;
            PreviewState.View.YDrillOffset = board.YDrill;
            PreviewState.View.Scale = 1;
            PreviewState.View.XOffset = PreviewState.View.YOffset = 0;
            if (!Fit(800, 600)) continue;
            const Lit lit = DrawJob(800 * 3, 600 * 3, 800, 600);
            ASSERT_GT(lit.Count, 0);
            EXPECT_GE(lit.Left - 800, 10);
            EXPECT_LE(lit.Right - 800, 789);
            EXPECT_GE(lit.Top - 600, 100);
            EXPECT_LE(lit.Bottom - 600, 589);
        }
    }
}

TEST(FitJobToBox, TheSmallestScaleThatFitsThoughALargerOneMayNot) {
    // Pen positions 9 and 10 thou in a box one column wide: Scale 1 maps them
    // to columns 9 and 10, 2 to 4 and 5, 3 to 3 and 3 (fits), 4 to 2 and 2
    // (fits), 5 to 1 and 2 (does not), 6 to 1 and 1. A search that halves
    // between 1 and 10 would miss 3.
    JobBounds job;
    job.AnyMove = true;
    job.MinX = 9;
    job.MaxX = 10;
    PixelBox box;
    box.Left = 0;
    box.Right = 1;
    box.Top = 0;
    box.Bottom = 5;
    const ViewFit fit = FitJobToBox(job, box);
    ASSERT_TRUE(fit.Found);
    EXPECT_EQ(fit.Scale, 3);
    // Column 3 to column 0; row 0 to row 2 of the five.
    EXPECT_EQ(fit.XOffset, -23);
    EXPECT_EQ(fit.YOffset, -798);
}

TEST(FitBox, BelowTheTextRowsAndEachProblemRow) {
    const PixelBox plain = FitBox(400, 373, 0);
    EXPECT_EQ(plain.Left, 10);
    EXPECT_EQ(plain.Top, 100);
    EXPECT_EQ(plain.Right, 390);
    EXPECT_EQ(plain.Bottom, 363);
    EXPECT_EQ(FitBox(400, 373, 2).Top, 140);
}

class FitKeyTest : public ShellTest {};

TEST_F(FitKeyTest, FFitsTheBundledExampleToTheClientAreaAndRepaints) {
    SetScript(ExampleScript);
    RECT client{};
    ASSERT_TRUE(GetClientRect(window_, &client));
    testing::internal::CaptureStderr();
    EXPECT_EQ(KeyCommand(window_, 'F'), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(RepaintWaiting());
    const int scale = PreviewState.View.Scale, x = PreviewState.View.XOffset, y = PreviewState.View.YOffset;
    EXPECT_GT(scale, 1);
    // The same as the fit of a client area of that size.
    PreviewState.View.Scale = 1;
    PreviewState.View.XOffset = PreviewState.View.YOffset = 0;
    ASSERT_TRUE(Fit(client.right, client.bottom));
    EXPECT_EQ(PreviewState.View.Scale, scale);
    EXPECT_EQ(PreviewState.View.XOffset, x);
    EXPECT_EQ(PreviewState.View.YOffset, y);
    // Pressed again on the fitted view, F changes nothing.
    testing::internal::CaptureStderr();
    KeyCommand(window_, 'F');
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(PreviewState.View.Scale, scale);
    EXPECT_EQ(PreviewState.View.XOffset, x);
    EXPECT_EQ(PreviewState.View.YOffset, y);
    Validate();
}

TEST_F(FitKeyTest, FOnAnEmptyJobKeepsTheViewAndStillRepaints) {
    TempDir dir;
    SetScript(dir.Write("empty.scr", ""));
    dir.Write("empty.drd", "");
    PreviewState.View.Scale = 5;
    PreviewState.View.XOffset = 100;
    PreviewState.View.YOffset = -50;
    PreviewState.View.XDrillOffset = 7;
    EXPECT_EQ(KeyCommand(window_, 'F'), 1);
    EXPECT_TRUE(RepaintWaiting());
    EXPECT_EQ(PreviewState.View.Scale, 5);
    EXPECT_EQ(PreviewState.View.XOffset, 100);
    EXPECT_EQ(PreviewState.View.YOffset, -50);
    EXPECT_EQ(PreviewState.View.XDrillOffset, 7);
    Validate();
}

TEST_F(FitKeyTest, ADecliningGLeavesItsNoteUntilTheViewChanges) {
    TempDir dir;
    SetScript(dir.Write("traces.scr", "wire (0 0) (40 0) (40 1) (0 1) (0 0)\n"));
    dir.Write("traces.drd", "T1\nX100Y100\nX300Y100\n");
    const std::string note = "drill alignment: no pads found in the milling path; the drill offset is unchanged";
    const auto rows = [] { return ProblemRows(PreviewState.Board.ScriptPath, JobProblemsRecord{}); };
    EXPECT_EQ(KeyCommand(window_, 'G'), 1);
    EXPECT_EQ(rows(), std::vector<std::string>{note});
    EXPECT_EQ(KeyCommand(window_, VK_RETURN), 1);  // a repaint, no change of view
    EXPECT_EQ(rows(), std::vector<std::string>{note});
    EXPECT_EQ(KeyCommand(window_, VK_LEFT), 1);
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(KeyCommand(window_, 'G'), 1);
    EXPECT_EQ(rows(), std::vector<std::string>{note});
    // F drops it even where the fit is the view already.
    testing::internal::CaptureStderr();
    EXPECT_EQ(KeyCommand(window_, 'F'), 1);
    EXPECT_EQ(KeyCommand(window_, 'G'), 1);
    EXPECT_EQ(KeyCommand(window_, 'F'), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(rows().empty());
    Validate();
}

}  // namespace
