// A repaint of a board script whose write time has settled keeps its extent,
// and the next repaint of the same file draws from it without the extent
// pass. Whatever the file holds by then, even rewritten under the same
// identity (size and write time put back), the frame is that of a repaint
// reading both passes: the same pixels, totals, status line and messages,
// and, while the kept extent holds, the same drawing trace.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "input/board_script.h"
#include "platform/pelmorath_platform.h"
#include "render/frame_painter.h"
#include "render/preview_state.h"
#include "support/temp_dir.h"
#include "support/viewer_window.h"

namespace {

// Wire lines of fixed-width numbers, so that an edit keeps the file's size.
// The smallest X is the first point's (10.000 mm), the smallest Y the
// second's (8.000 mm); every other point lies at 20 mm or more.
std::string Board(int lines) {
    std::string text = "layer 1\nwire (010.000 030.000) (040.000 008.000) (050.000 030.000)\n";
    char line[96];
    for (int i = 0; i < lines; ++i) {
        const double x = 20.0 + (i * 37 % 600) / 10.0;
        const double y = 20.0 + (i * 53 % 400) / 10.0;
        std::snprintf(line, sizeof line, "wire (%07.3f %07.3f) (%07.3f %07.3f) (%07.3f %07.3f)\n", x, y, x + 1.5,
                      y + 0.5, x + 0.5, y + 2.0);
        text += line;
    }
    return text;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    EXPECT_EQ(from.size(), to.size());
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

struct Frame {
    std::vector<uint32_t> Pixels;
    std::vector<std::string> Trace;
    std::string Errors;
    std::string Status;
    int Total = 0;
    int Milled = 0;
};

class KeptExtentTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = OpenViewerWindowForTest("KeptExtentTest", 640, 480);
        ASSERT_NE(window_, nullptr);
        PreviewState.View.Scale = 8;
        PreviewState.View.Mirrored = 0;
        script_ = dir_.Path() + "/board.scr";
        std::snprintf(PreviewState.Board.ScriptPath, sizeof PreviewState.Board.ScriptPath, "%s", script_.c_str());
        dir_.Write("board.drd", "%\nT1\nX1000Y1000\nX2000Y1500\nT2\nX2500Y800\n");
    }
    void TearDown() override {
        unsetenv("PELMORATH_PARSE_WORKERS");
        PreviewState = PreviewStateRecord{};
        ResetWindowsForTest();
    }

    // The script written with a write time a minute ago (settled).
    void WriteSettled(const std::string& text) {
        dir_.Write("board.scr", text);
        struct timespec times[2];
        clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= 60;
        times[1] = times[0];
        ASSERT_EQ(utimensat(AT_FDCWD, script_.c_str(), times, 0), 0);
    }
    // The script rewritten in place with its size and write time kept: to
    // the file system it is the same file, unchanged.
    void RewriteUnnoticed(const std::string& text) {
        struct stat before {};
        ASSERT_EQ(stat(script_.c_str(), &before), 0);
        ASSERT_EQ(static_cast<std::size_t>(before.st_size), text.size());
        dir_.Write("board.scr", text);
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(utimensat(AT_FDCWD, script_.c_str(), times, 0), 0);
        struct stat after {};
        ASSERT_EQ(stat(script_.c_str(), &after), 0);
        ASSERT_EQ(after.st_ino, before.st_ino);
        ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }

    Frame Paint() {
        const TracedRepaint repaint = RepaintTracedForTest(window_);
        Frame f;
        f.Trace = repaint.Trace;
        f.Errors = repaint.Errors;
        PlatformPixels px;
        EXPECT_TRUE(GetWindowPixels(window_, &px));
        for (int y = 0; y < px.Height; ++y)
            for (int x = 0; x < px.Width; ++x) f.Pixels.push_back(px.Pixels[y * px.Stride + x]);
        char status[256];
        f.Status.assign(status, static_cast<std::size_t>(FormatStatusLine(status, sizeof status)));
        f.Total = PreviewState.Plot.TotalDisplacement;
        f.Milled = PreviewState.Plot.MilledLength;
        return f;
    }
    // A repaint that keeps nothing from before: both passes.
    Frame PaintAfresh() {
        PreviewState.Board.Extent = KeptExtent{};
        return Paint();
    }

    TempDir dir_;
    HWND window_ = nullptr;
    std::string script_;
};

void ExpectSameFrame(const Frame& got, const Frame& fresh, const std::string& what) {
    EXPECT_EQ(got.Status, fresh.Status) << what;
    EXPECT_EQ(got.Total, fresh.Total) << what;
    EXPECT_EQ(got.Milled, fresh.Milled) << what;
    EXPECT_EQ(got.Errors, fresh.Errors) << what;
    ASSERT_EQ(got.Pixels.size(), fresh.Pixels.size()) << what;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < got.Pixels.size(); ++i) differing += got.Pixels[i] != fresh.Pixels[i];
    EXPECT_EQ(differing, 0u) << what;
}

TEST_F(KeptExtentTest, OnlyASettledFileReadWholeIsKept) {
    dir_.Write("board.scr", Board(20));  // written just now
    Paint();
    EXPECT_FALSE(PreviewState.Board.Extent.Kept);

    WriteSettled(Board(20));
    Paint();
    const KeptExtent& kept = PreviewState.Board.Extent;
    EXPECT_TRUE(kept.Kept);
    double minX = 30000.0, minY = 30000.0;
    ReadBoardExtentExact(script_.c_str(), &minX, &minY);
    EXPECT_EQ(kept.MinX, minX);
    EXPECT_EQ(kept.MinY, minY);

    WriteSettled(Board(20) + "bogus line\n");
    const Frame bad = Paint();
    EXPECT_FALSE(PreviewState.Board.Extent.Kept);
    EXPECT_EQ(bad.Errors, "unknown command in script\nunknown command in script\n");
}

TEST_F(KeptExtentTest, TheFrameIsAlwaysThatOfBothPasses) {
    // About 180 KB: several blocks when read on other threads.
    const std::string board = Board(3000);
    struct Case {
        const char* what;
        std::string edited;
        bool extentHolds;  // the kept extent is the new file's too
    };
    const Case cases[] = {
        {"unchanged", board, true},
        {"a point moved, the extent the same", Replaced(board, "(050.000 030.000)", "(051.500 032.000)"), true},
        {"the smallest X lower", Replaced(board, "(010.000 030.000)", "(005.000 030.000)"), false},
        {"the smallest X higher", Replaced(board, "(010.000 030.000)", "(015.000 030.000)"), false},
        {"the smallest Y lower", Replaced(board, "(040.000 008.000)", "(040.000 -01.000)"), false},
        {"a line that stops the reading", Replaced(board, "layer 1\nwire (010", "layer 1\nwxre (010"), false},
    };
    for (const char* workers : {"0", "3"}) {
        setenv("PELMORATH_PARSE_WORKERS", workers, 1);
        for (const Case& c : cases) {
            const std::string what = std::string(c.what) + ", workers " + workers;
            WriteSettled(board);
            Paint();
            ASSERT_TRUE(PreviewState.Board.Extent.Kept) << what;

            RewriteUnnoticed(c.edited);
            const Frame got = Paint();
            const bool keptAfter = PreviewState.Board.Extent.Kept;
            const Frame fresh = PaintAfresh();
            ExpectSameFrame(got, fresh, what);
            if (c.extentHolds) {
                EXPECT_TRUE(keptAfter) << what;
                EXPECT_EQ(got.Trace, fresh.Trace) << what;
            } else {
                // Drawn again from both passes, which keep nothing of a
                // file that stops the reading.
                EXPECT_EQ(keptAfter, c.edited.find("wxre") == std::string::npos) << what;
            }
        }
    }
}

TEST_F(KeptExtentTest, AnotherFileOrNoneIsReadAfresh) {
    WriteSettled(Board(20));
    const Frame first = Paint();
    ASSERT_TRUE(PreviewState.Board.Extent.Kept);

    // The same name for another file: a new identity, both passes.
    ASSERT_EQ(std::remove(script_.c_str()), 0);
    WriteSettled(Replaced(Board(20), "(010.000 030.000)", "(005.000 030.000)"));
    const Frame other = Paint();
    const Frame fresh = PaintAfresh();
    ExpectSameFrame(other, fresh, "another file");
    EXPECT_NE(other.Status, first.Status);

    ASSERT_EQ(std::remove(script_.c_str()), 0);
    const Frame gone = Paint();
    EXPECT_FALSE(PreviewState.Board.Extent.Kept);
    ExpectSameFrame(gone, PaintAfresh(), "no file");
}

}  // namespace
