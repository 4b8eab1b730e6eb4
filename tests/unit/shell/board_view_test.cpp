// What belongs to one board: its view kept in its record and given back when
// it opens again (by a drop or at the next start), a drill file opening its
// board script, G's offset following the files until a slide by hand, M
// finding the other side's offset, and F's view fitted again after G.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "render/drill_alignment.h"
#include "render/job_problems.h"
#include "render/preview_state.h"
#include "shell/board_files.h"
#include "shell/identity.h"
#include "support/generated_board.h"
#include "support/temp_dir.h"
#include "unit/shell/shell_fixture.h"

namespace {

View ViewOf(int scale, int x, int y, int dx, int dy, int mirrored) {
    View v;
    v.Scale = scale;
    v.XOffset = x;
    v.YOffset = y;
    v.XDrillOffset = dx;
    v.YDrillOffset = dy;
    v.Mirrored = mirrored;
    return v;
}

class BoardViewTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        testing::internal::CaptureStderr();  // the readers' messages of every repaint
    }
    void TearDown() override {
        testing::internal::GetCapturedStderr();
        ShellTest::TearDown();
    }

    LRESULT Press(WPARAM key) { return MainWindowProc(window_, WM_KEYDOWN, key, 0); }

    void Drop(const std::string& path) {
        const char* const paths[] = {path.c_str()};
        MainWindowProc(window_, WM_DROPFILES, reinterpret_cast<WPARAM>(NewDropForTest(paths, 1)), 0);
    }

    // One look of the watch and the repaint it asks for.
    void WatchAndRepaint() {
        Validate();
        MainWindowProc(window_, WM_TIMER, WatchTimerId, 0);
        MainWindowProc(window_, WM_PAINT, 0, 0);
    }

    // A board of the generator's in the test's folder; true X offset TrueX
    // unmirrored.
    std::string WriteBoard(const std::string& name, const GeneratedBoard& board) {
        dir_.Write(name + ".drd", board.Drill);
        return dir_.Write(name + ".scr", board.Script);
    }

    static void Append(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::app | std::ios::binary) << text;
    }

    TempDir dir_;
};

// The last point of a generated script, in the whole thou it reads as.
void LastPoint(const std::string& script, int* x, int* y) {
    const size_t open = script.rfind('(');
    double mmX = 0, mmY = 0;
    ASSERT_EQ(std::sscanf(script.c_str() + open, "(%lf %lf)", &mmX, &mmY), 2);
    *x = static_cast<int>(std::lround(mmX / 0.026416 - 0.5));
    *y = static_cast<int>(std::lround(mmY / 0.026416 - 0.5));
}

// A wire of two points that ends (dx, dy) thou from the script's last point.
std::string WireEndingBeside(const std::string& script, int dx, int dy) {
    int x = 0, y = 0;
    LastPoint(script, &x, &y);
    std::string wire = "wire (";
    generated_board_detail::Writer::Mm(wire, x + 500);
    wire += " ";
    generated_board_detail::Writer::Mm(wire, y + 500);
    wire += ") (";
    generated_board_detail::Writer::Mm(wire, x + dx);
    wire += " ";
    generated_board_detail::Writer::Mm(wire, y + dy);
    return wire + ")\n";
}

TEST_F(BoardViewTest, EachBoardOpensWithItsOwnViewAndANewOneWithTheStoredView) {
    const std::string large = WriteBoard("large", GenerateBoard(1));
    const std::string small = WriteBoard("small", GenerateBoard(2));
    const View stored = ViewOf(2, 40, -30, 0, 0, 1);
    PreviewState.Session.StoredView = stored;
    OpenBoard(window_, large.c_str());
    EXPECT_EQ(PreviewState.View, stored) << "a board without a record opens with the stored view";
    PreviewState.View = ViewOf(9, 300, -200, -8331, 355, 1);

    // The large board's offset does not come along to the next board.
    Drop(small);
    EXPECT_EQ(PreviewState.Board.ScriptPath, small);
    EXPECT_EQ(PreviewState.View, stored);
    PreviewState.View = ViewOf(1, 0, 0, -454, 378, 1);

    Drop(large);
    EXPECT_EQ(PreviewState.View, ViewOf(9, 300, -200, -8331, 355, 1));
    Drop(small);
    EXPECT_EQ(PreviewState.View, ViewOf(1, 0, 0, -454, 378, 1));

    // Ended, and started again on either board: each its own.
    LeaveBoard();
    for (const auto& [path, view] : {std::pair{large, ViewOf(9, 300, -200, -8331, 355, 1)},
                                     std::pair{small, ViewOf(1, 0, 0, -454, 378, 1)}}) {
        PreviewState = PreviewStateRecord{};
        PreviewState.Session.StoredView = stored;
        OpenBoard(nullptr, path.c_str());
        EXPECT_EQ(PreviewState.View, view) << path;
    }
}

TEST_F(BoardViewTest, TheMirroringIsTheViewersAndGsOffsetIsFoundAgainForTheOtherSide) {
    const GeneratedBoard gBoard = GenerateBoard(9);
    const std::string byG = WriteBoard("byg", gBoard);
    const std::string byHand = WriteBoard("byhand", GenerateBoard(10));
    // Left unmirrored: G's offset on one board, a hand-set one on the other.
    OpenBoard(window_, byHand.c_str());
    Press('M');
    PreviewState.View.XDrillOffset = 70;
    OpenBoard(window_, byG.c_str());
    Press('G');
    ASSERT_EQ(PreviewState.View.XDrillOffset, gBoard.TrueX);
    LeaveBoard();

    // Every run starts mirrored: the hand-set offset comes back as it was
    // left, G's offset is found again for the mirrored side by the first repaint.
    for (const std::string& path : {byHand, byG}) {
        PreviewState = PreviewStateRecord{};
        OpenBoard(nullptr, path.c_str());
        EXPECT_EQ(PreviewState.View.Mirrored, 1) << path;
    }
    EXPECT_EQ(PreviewState.View.XDrillOffset, gBoard.TrueX) << "before the repaint";
    MainWindowProc(window_, WM_PAINT, 0, 0);
    EXPECT_EQ(PreviewState.View.XDrillOffset, -gBoard.TrueX);
    EXPECT_EQ(PreviewState.View.YDrillOffset, gBoard.TrueY);
    PreviewState = PreviewStateRecord{};
    OpenBoard(nullptr, byHand.c_str());
    MainWindowProc(window_, WM_PAINT, 0, 0);
    EXPECT_EQ(PreviewState.View.XDrillOffset, 70);
    // A drop keeps the mirroring M left.
    Press('M');
    Drop(byG);
    EXPECT_EQ(PreviewState.View.Mirrored, 0);
}

TEST_F(BoardViewTest, TheTravelMovesStayAsTheyAreShown) {
    const std::string a = WriteBoard("a", GenerateBoard(1));
    const std::string b = WriteBoard("b", GenerateBoard(2));
    OpenBoard(window_, a.c_str());
    Press('T');
    Drop(b);
    Press('T');
    Drop(a);
    EXPECT_EQ(PreviewState.View.TravelMoves, 1);
    Press('T');
    Drop(b);
    EXPECT_EQ(PreviewState.View.TravelMoves, 0);
}

TEST_F(BoardViewTest, ADrillFileOpensTheBoardScriptBesideIt) {
    const std::string script = WriteBoard("board", GenerateBoard(3));
    Drop(dir_.Path() + "/board.drd");
    EXPECT_EQ(PreviewState.Board.ScriptPath, script);
    EXPECT_EQ(std::string(WindowTitleForTest(window_)), "Pelmorath Preview [" + script + "]");
    // Without its script the drill file is what opens, and its row says so.
    const std::string lone = dir_.Write("lone.drd", "%\nT1\nX0Y0\n");
    Drop(lone);
    EXPECT_EQ(PreviewState.Board.ScriptPath, lone);
}

TEST_F(BoardViewTest, GFollowsTheFilesUntilASlideByHand) {
    const GeneratedBoard board = GenerateBoard(4);
    const std::string script = WriteBoard("board", board);
    OpenBoard(window_, script.c_str());
    PreviewState.View.Mirrored = 0;
    Press('G');
    ASSERT_EQ(PreviewState.View.XDrillOffset, board.TrueX);
    ASSERT_EQ(PreviewState.View.YDrillOffset, board.TrueY);

    // The CAM program writes one more wire: the holes start at its end, 300
    // thou left of and 200 above the old end, so the offset is 300 more in X
    // and 200 less in Y.
    Append(script, WireEndingBeside(board.Script, -300, 200));
    WatchAndRepaint();
    EXPECT_EQ(PreviewState.View.XDrillOffset, board.TrueX + 300);
    EXPECT_EQ(PreviewState.View.YDrillOffset, board.TrueY - 200);
    EXPECT_EQ(CurrentViewNote(), nullptr);

    // Slid by hand, the offset is the user's: the next change keeps it.
    Press('D');
    Append(script, WireEndingBeside(board.Script, 100, 100));
    WatchAndRepaint();
    EXPECT_EQ(PreviewState.View.XDrillOffset, board.TrueX + 302);
    EXPECT_EQ(PreviewState.View.YDrillOffset, board.TrueY - 200);
}

TEST_F(BoardViewTest, EverySlideKeyEndsGsHold) {
    const GeneratedBoard board = GenerateBoard(5);
    const std::string script = WriteBoard("board", board);
    for (const WPARAM key : {WPARAM{'A'}, WPARAM{'D'}, WPARAM{'W'}, WPARAM{'S'}, WPARAM{'Z'}}) {
        OpenBoard(window_, script.c_str());
        Press('G');
        ASSERT_TRUE(PreviewState.Board.DrillOffsetFromG);
        Press(key);
        EXPECT_FALSE(PreviewState.Board.DrillOffsetFromG) << static_cast<char>(key);
        // Pans and zooms leave it.
        Press('G');
        for (const WPARAM other : {WPARAM{VK_LEFT}, WPARAM{VK_HOME}, WPARAM{VK_SUBTRACT}, WPARAM{'T'}})
            Press(other);
        EXPECT_TRUE(PreviewState.Board.DrillOffsetFromG);
    }
}

TEST_F(BoardViewTest, WhenGDeclinesAfterAChangeTheOffsetStaysAndTheNoteSaysWhy) {
    const GeneratedBoard board = GenerateBoard(6);
    const std::string script = WriteBoard("board", board);
    OpenBoard(window_, script.c_str());
    Press('G');
    const int x = PreviewState.View.XDrillOffset;
    const int y = PreviewState.View.YDrillOffset;
    // Written half-way: the drill file holds one hole.
    dir_.Write("board.drd", "%\nT1\n");
    WatchAndRepaint();
    EXPECT_EQ(PreviewState.View.XDrillOffset, x);
    EXPECT_EQ(PreviewState.View.YDrillOffset, y);
    ASSERT_NE(CurrentViewNote(), nullptr);
    EXPECT_STREQ(CurrentViewNote(),
                 "The board's files changed and G kept the drill offset: drill alignment: the drill file has no "
                 "holes; the drill offset is unchanged");
    // Written whole, with the path moved: G follows again.
    Append(script, WireEndingBeside(board.Script, 0, 100));
    dir_.Write("board.drd", board.Drill);
    WatchAndRepaint();
    EXPECT_EQ(PreviewState.View.XDrillOffset, x);
    EXPECT_EQ(PreviewState.View.YDrillOffset, y - 100);
    EXPECT_EQ(CurrentViewNote(), nullptr);
}

TEST_F(BoardViewTest, MAfterGFindsTheOffsetOfTheOtherSide) {
    const GeneratedBoard board = GenerateBoard(7);
    const std::string script = WriteBoard("board", board);
    OpenBoard(window_, script.c_str());
    ASSERT_EQ(PreviewState.View.Mirrored, 1);
    Press('G');
    EXPECT_EQ(PreviewState.View.XDrillOffset, -board.TrueX);
    Press('M');
    EXPECT_EQ(PreviewState.View.XDrillOffset, board.TrueX);
    EXPECT_EQ(PreviewState.View.YDrillOffset, board.TrueY);
    Press('M');
    EXPECT_EQ(PreviewState.View.XDrillOffset, -board.TrueX);
    // After a slide M mirrors the picture alone, as it always did.
    Press('A');
    Press('M');
    EXPECT_EQ(PreviewState.View.XDrillOffset, -board.TrueX - 2);
}

TEST_F(BoardViewTest, FThenGEndsWhereGThenFDoes) {
    const GeneratedBoard board = GenerateBoard(8);
    const std::string script = WriteBoard("board", board);
    // Far off its pads at first, as a board opened with another's offset is.
    const View start = ViewOf(1, 0, 0, 9000, -6000, 1);
    OpenBoard(window_, script.c_str());
    PreviewState.View = start;
    Press('F');
    const View fOnly = PreviewState.View;
    Press('G');
    const View fThenG = PreviewState.View;

    OpenBoard(window_, script.c_str());
    PreviewState.View = start;
    PreviewState.Board.DrillOffsetFromG = false;
    Press('G');
    Press('F');
    EXPECT_EQ(fThenG, PreviewState.View);
    EXPECT_NE(fOnly.Scale, fThenG.Scale) << "the far holes made the first fit wider";

    // A pan after F ends F's hold: G then moves the pattern alone.
    PreviewState.View = start;
    PreviewState.Board.DrillOffsetFromG = false;
    Press('F');
    Press(VK_LEFT);
    const View panned = PreviewState.View;
    Press('G');
    EXPECT_EQ(PreviewState.View.Scale, panned.Scale);
    EXPECT_EQ(PreviewState.View.XOffset, panned.XOffset);
    EXPECT_EQ(PreviewState.View.YOffset, panned.YOffset);
}

// Forty pads in a grid and a copy of the first 37 of them 2,000 thou to the
// right, with the forty holes of the grid: G takes the grid (40 holes on
// pads) and names the copy (37) as also close.
GeneratedBoard BoardWithACloseRunnerUp() {
    using generated_board_detail::Writer;
    std::vector<generated_board_detail::Vertex> centres;
    for (int i = 0; i < 40; ++i) centres.push_back({3000 + (i % 8) * 300, 3000 + (i / 8) * 300});
    std::string script = "layer 1\n";
    Writer::Wire(script, {{0, 0}, {9000, 0}, {9000, 6000}, {0, 6000}, {0, 0}});
    const auto pad = [&](int x, int y) { Writer::Wire(script, {{x - 30, y - 30}, {x + 30, y - 30}, {x + 30, y + 30}, {x - 30, y + 30}, {x - 30, y - 30}}); };
    for (const auto& c : centres) pad(c.X, c.Y);
    for (int i = 0; i < 37; ++i) pad(centres[i].X + 2000, centres[i].Y);
    // The path ends 500 thou left of and 400 below the first hole.
    Writer::Wire(script, {{centres[0].X - 700, centres[0].Y - 400}, {centres[0].X - 500, centres[0].Y - 400}});
    GeneratedBoard board;
    board.Script = script;
    board.Drill = "%\nT1\n";
    for (const auto& c : centres)
        board.Drill += "X" + std::to_string((104 * int64_t{c.X} + 2 + 99) / 100) + "Y" +
                       std::to_string((104 * int64_t{c.Y} + 2 + 99) / 100) + "\n";
    board.TrueX = 500;
    board.TrueY = 400;
    return board;
}

TEST_F(BoardViewTest, GsNoteOfACloseOffsetStaysThroughFsFitAgain) {
    const GeneratedBoard board = BoardWithACloseRunnerUp();
    const std::string script = WriteBoard("board", board);
    OpenBoard(window_, script.c_str());
    PreviewState.View.Mirrored = 0;
    Press('F');
    Press('G');
    ASSERT_EQ(PreviewState.View.XDrillOffset, board.TrueX);
    ASSERT_EQ(PreviewState.View.YDrillOffset, board.TrueY);
    ASSERT_NE(CurrentViewNote(), nullptr);
    EXPECT_NE(std::string(CurrentViewNote()).find("also close: (2500,400), 37 of 40"), std::string::npos)
        << CurrentViewNote();
}

}  // namespace
