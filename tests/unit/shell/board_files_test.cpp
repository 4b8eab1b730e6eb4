// The board files seen from outside: the watch timer repaints once per change
// of either file (edited, truncated, deleted, made again, replaced by a
// rename) and never while nothing changes; a dropped file becomes the board
// script with the title formatted again; a path too long is refused.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "shell/board_files.h"
#include "shell/identity.h"
#include "support/temp_dir.h"
#include "unit/shell/shell_fixture.h"

namespace {

class BoardFilesTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        script_ = dir_.Write("board.scr", "wire (0 0) (1 1)\n");
        drill_ = dir_.Write("board.drd", "T1\nX100Y100\n");
        std::snprintf(PreviewState.Board.ScriptPath, sizeof PreviewState.Board.ScriptPath, "%s", script_.c_str());
        NoteFilesDrawn();
    }

    // One look of the watch timer: whether it asked for a repaint.
    bool LookRepaints() {
        // Clears a repaint that is still waiting, so the answer belongs to this look alone. The
        // timer message is then handed straight to the window procedure and no real time has to
        // pass.
        Validate();
        MainWindowProc(window_, WM_TIMER, WatchTimerId, 0);
        return RepaintWaiting();
    }

    static void Append(const std::string& path, const std::string& text) {
        // The temporary stream is closed at the end of the statement, so the text is in the file
        // before the next look.
        std::ofstream(path, std::ios::app | std::ios::binary) << text;
    }

    TempDir dir_;
    std::string script_;
    std::string drill_;
};

TEST_F(BoardFilesTest, NothingChangedNoRepaint) {
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(LookRepaints()) << i;
}

TEST_F(BoardFilesTest, EachChangeOfEitherFileRepaintsOnce) {
    struct Case {
        const char* Name;
        std::function<void()> Change;
    };
    const std::string other = dir_.Path() + "/other.scr";
    // The cases run in this order on the same files and build on each other: a file is deleted
    // before it is made again. Keep the order when adding one.
    const Case cases[] = {
        {"a wire appended to the script", [&] { Append(script_, "wire (2 2) (3 3)\n"); }},
        {"the script truncated", [&] { std::ofstream(script_, std::ios::trunc); }},
        {"the script deleted", [&] { std::remove(script_.c_str()); }},
        {"the script made again", [&] { dir_.Write("board.scr", "wire (0 0) (1 1)\n"); }},
        {"the script replaced by a rename",
         [&] {
             // The same text as the script being replaced, so the size cannot tell the two apart.
             dir_.Write("other.scr", "wire (0 0) (1 1)\n");
             std::rename(other.c_str(), script_.c_str());
         }},
        {"a hole appended to the drill file", [&] { Append(drill_, "X200Y200\n"); }},
        {"the drill file deleted", [&] { std::remove(drill_.c_str()); }},
        {"the drill file made again", [&] { dir_.Write("board.drd", "T1\n"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Change();
        EXPECT_TRUE(LookRepaints());
        // The look that saw the change must also have remembered the new state, or the window
        // would repaint at each tick.
        EXPECT_FALSE(LookRepaints()) << "repainted again without a further change";
    }
}

TEST_F(BoardFilesTest, SameSizeRewriteIsSeenByItsTime) {
    // Same length, other content, written a moment later.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    dir_.Write("board.scr", "wire (9 9) (1 1)\n");
    EXPECT_TRUE(LookRepaints());
}

// A file system that keeps whole seconds gives a second save of the same
// size within the same second the same stamp: while the write time is that
// recent, what the file holds tells the saves apart; once it has settled,
// the stamp alone does (and nothing is read four times a second).
TEST_F(BoardFilesTest, SameSizeSaveWithTheSameWriteTime) {
    const auto writeWithTime = [](const std::string& path, const std::string& text, timespec written) {
        std::ofstream(path, std::ios::trunc | std::ios::binary) << text;
        const timespec times[2] = {written, written};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const timespec thisSecond{now.tv_sec, 0};
    const timespec longAgo{now.tv_sec - 60, 0};
    struct Case {
        const char* Name;
        bool Drill;
        timespec Written;
        const char* Second;  // the second save, the same size as the first
        bool Repaints;
    };
    const Case cases[] = {
        {"one digit of the script changed in the same second", false, thisSecond, "wire (0 0) (1 2)\n", true},
        {"one digit of the drill file changed in the same second", true, thisSecond, "T1\nX100Y101\n", true},
        {"the script saved again unchanged in the same second", false, thisSecond, "wire (0 0) (1 1)\n", false},
        {"a save a minute ago with the same stamp: settled", false, longAgo, "wire (0 0) (1 2)\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string& path = c.Drill ? drill_ : script_;
        writeWithTime(script_, "wire (0 0) (1 1)\n", c.Written);
        writeWithTime(drill_, "T1\nX100Y100\n", c.Written);
        NoteFilesDrawn();
        writeWithTime(path, c.Second, c.Written);
        EXPECT_EQ(LookRepaints(), c.Repaints);
        EXPECT_FALSE(LookRepaints()) << "repainted again without a further change";
    }
}

TEST(FileStamps, TheDigestCountsOnlyWhereBothSidesHaveOne) {
    FileStamp drawn;
    drawn.Present = true;
    drawn.SizeLow = 17;
    FileStamp now = drawn;
    now.Digested = true;
    now.Digest = 5;
    EXPECT_TRUE(SameFile(drawn, now));  // settled on one side only
    drawn.Digested = true;
    drawn.Digest = 6;
    EXPECT_FALSE(SameFile(drawn, now));
    drawn.Digest = 5;
    EXPECT_TRUE(SameFile(drawn, now));
    now.SizeLow = 18;
    EXPECT_FALSE(SameFile(drawn, now));
}

TEST_F(BoardFilesTest, ARepaintTakesTheFilesAsItFindsThem) {
    Append(script_, "wire (2 2) (3 3)\n");
    // The repaint that happens to follow the edit (a key, say) draws it: the
    // next look has nothing new.
    NoteFilesDrawn();
    EXPECT_FALSE(LookRepaints());
}

TEST_F(BoardFilesTest, OtherTimersOnlyGoToTheDefault) {
    Append(script_, "wire (2 2) (3 3)\n");
    Validate();
    // The script did change, so a look would have asked for a repaint. A timer with another id
    // must not cause one.
    MainWindowProc(window_, WM_TIMER, WatchTimerId + 1, 0);
    EXPECT_FALSE(RepaintWaiting());
}

TEST_F(BoardFilesTest, StampsTellStatesApart) {
    const FileStamp before = StampOf(script_.c_str());
    EXPECT_TRUE(before.Present);
    // "wire (0 0) (1 1)" and its newline are 17 bytes.
    EXPECT_EQ(before.SizeLow, 17u);
    EXPECT_FALSE(StampOf((dir_.Path() + "/missing.scr").c_str()).Present);
    EXPECT_FALSE(StampOf("").Present);
    EXPECT_EQ(StampOf(script_.c_str()), before);
}

TEST_F(BoardFilesTest, ADroppedFileBecomesTheScriptWithItsTitle) {
    const std::string dropped = dir_.Write("dropped board.scr", "wire (0 0) (5 5)\n");
    const char* const paths[] = {dropped.c_str(), script_.c_str()};
    const HDROP drop = NewDropForTest(paths, 2);
    Validate();
    EXPECT_EQ(MainWindowProc(window_, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0), 0);
    EXPECT_EQ(PreviewState.Board.ScriptPath, dropped);
    EXPECT_EQ(std::string(WindowTitleForTest(window_)), "Pelmorath Preview [" + dropped + "]");
    EXPECT_TRUE(RepaintWaiting());
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0), 0u) << "the drop was not finished";
}

TEST_F(BoardFilesTest, ADroppedPathTooLongIsRefusedInOneLine) {
    const std::string atLimit = "/" + std::string(MaxScriptPathLength - 1, 'a');
    const std::string tooLong = atLimit + "b";
    const char* const refused[] = {tooLong.c_str()};
    const HDROP drop = NewDropForTest(refused, 1);
    Validate();
    testing::internal::CaptureStderr();
    MainWindowProc(window_, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "pelmorath-preview: the dropped file's path has 260 characters; at most 259 are allowed, "
              "so the board stays as it is\n");
    EXPECT_EQ(PreviewState.Board.ScriptPath, script_);
    EXPECT_STREQ(WindowTitleForTest(window_), "Pelmorath Preview []");
    EXPECT_FALSE(RepaintWaiting());
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0), 0u) << "the drop was not finished";

    // The longest path taken is taken whole.
    const char* const taken[] = {atLimit.c_str()};
    MainWindowProc(window_, WM_DROPFILES, reinterpret_cast<WPARAM>(NewDropForTest(taken, 1)), 0);
    EXPECT_EQ(PreviewState.Board.ScriptPath, atLimit);
}

TEST(WindowTitle, ControlCharactersOfThePathAreShownEscaped) {
    char title[TitleSize];
    FormatWindowTitle(title, sizeof title, "boards/a\tb\x1b.scr");
    EXPECT_STREQ(title, "Pelmorath Preview [boards/a\\x09b\\x1b.scr]");
    // The longest path, every character a control, fits whole.
    const std::string controls(MaxScriptPathLength, '\x01');
    FormatWindowTitle(title, sizeof title, controls.c_str());
    EXPECT_EQ(std::string(title).size(), std::string("Pelmorath Preview []").size() + 4 * controls.size());
}

TEST_F(BoardFilesTest, AnEmptyDropChangesNothing) {
    const HDROP drop = NewDropForTest(nullptr, 0);
    Validate();
    MainWindowProc(window_, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    EXPECT_EQ(PreviewState.Board.ScriptPath, script_);
    EXPECT_FALSE(RepaintWaiting());
}

// The stamps a repaint is compared with are those from before it read the
// files: an edit saved while it draws (an animation is the long one) is seen
// by the next look, never lost.
TEST_F(BoardFilesTest, AnEditDuringAnAnimatedRepaintIsSeenAfterIt) {
    std::string wire = "wire (0 0)";
    for (int i = 1; i <= 12; ++i) wire += " (" + std::to_string(i) + " 0)";
    dir_.Write("board.scr", wire + "\n");
    NoteFilesDrawn();
    // Twelve cutting moves of 50 ms each: the edit lands in the middle.
    std::thread editor([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        Append(script_, "wire (2 2) (3 3)\n");
    });
    PreviewState.Animation.Painting = 1;
    InvalidateRect(window_, nullptr, TRUE);
    testing::internal::CaptureStderr();
    MainWindowProc(window_, WM_PAINT, 0, 0);
    testing::internal::GetCapturedStderr();
    editor.join();
    EXPECT_TRUE(LookRepaints()) << "the edit saved during the animation was never shown";
    EXPECT_FALSE(LookRepaints());
}

TEST_F(BoardFilesTest, ADropDuringAnAnimatedRepaintIsTakenByTheNextRepaint) {
    const std::string dropped = dir_.Write("dropped.scr", "wire (0 0) (5 5)\n");
    const char* const paths[] = {dropped.c_str()};
    // The animation dispatches what is queued after its cutting move.
    PostMessageA(window_, WM_DROPFILES, reinterpret_cast<WPARAM>(NewDropForTest(paths, 1)), 0);
    PreviewState.Animation.Painting = 1;
    InvalidateRect(window_, nullptr, TRUE);
    testing::internal::CaptureStderr();
    MainWindowProc(window_, WM_PAINT, 0, 0);
    EXPECT_EQ(PreviewState.Board.ScriptPath, script_) << "the board changed in the middle of a repaint";
    EXPECT_STREQ(WindowTitleForTest(window_), "Pelmorath Preview []");
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_DROPFILES, WM_DROPFILES, PM_NOREMOVE)) << "the animation left the drop";
    EXPECT_TRUE(RepaintWaiting());
    MainWindowProc(window_, WM_PAINT, 0, 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(PreviewState.Board.ScriptPath, dropped);
    EXPECT_EQ(std::string(WindowTitleForTest(window_)), "Pelmorath Preview [" + dropped + "]");
    // The dropped board is the one watched: its edit repaints.
    Append(dropped, "wire (1 1) (2 2)\n");
    EXPECT_TRUE(LookRepaints());
}

}  // namespace
