// Start-up and shutdown of the viewer on the offscreen backend, with the
// store in a temporary folder of its own.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/pelmorath_platform.h"
#include "platform/test_hooks.h"
#include "render/preview_state.h"
#include "settings/registry_settings.h"
#include "shell/command_tail.h"
#include "shell/shell.h"
#include "support/temp_dir.h"

namespace {

const char kKey[] = "Pelmorath Preview";

std::vector<std::string> DebugOutput;
// What the store held for XOffset and MainWindow_left when the debugger
// line was written.
std::vector<int> StoredAtDebugLine;
constexpr int kMissing = -777777;

void CaptureDebugOutput(const char* text) { DebugOutput.push_back(text); }

void CaptureDebugOutputAndStore(const char* text) {
    DebugOutput.push_back(text);
    StoredAtDebugLine.push_back(LoadSetting(kMissing, kKey, "XOffset"));
    StoredAtDebugLine.push_back(LoadSetting(kMissing, kKey, "MainWindow_left"));
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(store_.Path().empty());
        const char* old = getenv("XDG_CONFIG_HOME");
        hadConfigHome_ = old != nullptr;
        if (old) oldConfigHome_ = old;
        setenv("XDG_CONFIG_HOME", store_.Path().c_str(), 1);
        ResetWindowsForTest();
        ASSERT_TRUE(SelectWindowBackend(WindowBackend::Offscreen));
        PreviewState = PreviewStateRecord{};
        DebugOutput.clear();
        StoredAtDebugLine.clear();
        SetDebugOutputSinkForTest(CaptureDebugOutput);
    }
    void TearDown() override {
        SetDebugOutputSinkForTest(nullptr);
        PreviewState = PreviewStateRecord{};
        ResetWindowsForTest();
        if (hadConfigHome_)
            setenv("XDG_CONFIG_HOME", oldConfigHome_.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

    // Runs the whole life of the viewer with the quit request already waiting,
    // so the loop ends at its first message. Returns the exit code.
    int RunUntilQuit(const std::string& tail) {
        PostQuitMessage(0);
        std::string buffer = tail;
        testing::internal::CaptureStderr();
        const int code = WinMain(nullptr, nullptr, buffer.data(), SW_SHOWDEFAULT);
        stderr_ = testing::internal::GetCapturedStderr();
        return code;
    }

    static bool StoreIsEmpty(const std::string& folder) {
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
             it != std::filesystem::recursive_directory_iterator(); ++it)
            if (it->is_regular_file()) return false;
        return true;
    }

    TempDir store_;
    bool hadConfigHome_ = false;
    std::string oldConfigHome_;
    std::string stderr_;
};

TEST_F(StartupTest, FirstRunOpensAtTheDefaultsAndSavesEverything) {
    EXPECT_EQ(RunUntilQuit("board.scr"), 0);
    EXPECT_STREQ(PreviewState.Board.ScriptPath, "board.scr");
    EXPECT_EQ(PreviewState.View.Scale, 1);
    EXPECT_EQ(PreviewState.View.XOffset, 0);
    EXPECT_EQ(PreviewState.View.Mirrored, 1);
    ASSERT_NE(PreviewState.Handles.WindowHandle, nullptr);
    RECT rect;
    ASSERT_TRUE(GetWindowRect(PreviewState.Handles.WindowHandle, &rect));
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 10);
    EXPECT_EQ(rect.right, 410);
    EXPECT_EQ(rect.bottom, 410);

    const std::vector<std::string> freezing = {"freezing", "\n"};
    EXPECT_EQ(DebugOutput, freezing);

    struct Stored {
        const char* name;
        int value;
    };
    const Stored stored[] = {
        {"XOffset", 0},         {"YOffset", 0},          {"XDrillOffset", 0},
        {"YDrillOffset", 0},    {"Scale", 1},            {"MainWindow_left", 10},
        {"MainWindow_top", 10}, {"MainWindow_right", 410}, {"MainWindow_bottom", 410},
        {"MainWindow_maximized", 0},
    };
    for (const Stored& s : stored) EXPECT_EQ(LoadSetting(kMissing, kKey, s.name), s.value) << s.name;
}

TEST_F(StartupTest, StoredViewAndPlacementAreApplied) {
    SaveSetting(-40, kKey, "XOffset");
    SaveSetting(60, kKey, "YOffset");
    SaveSetting(-6, kKey, "XDrillOffset");
    SaveSetting(14, kKey, "YDrillOffset");
    SaveSetting(3, kKey, "Scale");
    SaveSetting(100, kKey, "MainWindow_left");
    SaveSetting(50, kKey, "MainWindow_top");
    SaveSetting(700, kKey, "MainWindow_right");
    SaveSetting(550, kKey, "MainWindow_bottom");
    SaveSetting(0, kKey, "MainWindow_maximized");

    EXPECT_EQ(RunUntilQuit("b.scr"), 0);
    EXPECT_EQ(PreviewState.View.XOffset, -40);
    EXPECT_EQ(PreviewState.View.YOffset, 60);
    EXPECT_EQ(PreviewState.View.XDrillOffset, -6);
    EXPECT_EQ(PreviewState.View.YDrillOffset, 14);
    EXPECT_EQ(PreviewState.View.Scale, 3);
    RECT rect;
    ASSERT_TRUE(GetWindowRect(PreviewState.Handles.WindowHandle, &rect));
    EXPECT_EQ(rect.left, 100);
    EXPECT_EQ(rect.top, 50);
    EXPECT_EQ(rect.right, 700);
    EXPECT_EQ(rect.bottom, 550);
    // Saved again as they were found.
    EXPECT_EQ(LoadSetting(kMissing, kKey, "Scale"), 3);
    EXPECT_EQ(LoadSetting(kMissing, kKey, "MainWindow_right"), 700);
}

TEST_F(StartupTest, StoredScaleBelowOneIsRaisedToOne) {
    for (int stored : {0, -3, INT_MIN}) {
        SCOPED_TRACE(stored);
        ResetWindowsForTest();
        PreviewState = PreviewStateRecord{};
        SaveSetting(stored, kKey, "Scale");
        EXPECT_EQ(RunUntilQuit("b.scr"), 0);
        EXPECT_EQ(PreviewState.View.Scale, 1);
        EXPECT_EQ(LoadSetting(kMissing, kKey, "Scale"), 1);
    }
}

TEST_F(StartupTest, DebuggerLineComesBeforeAnythingIsSaved) {
    SetDebugOutputSinkForTest(CaptureDebugOutputAndStore);
    EXPECT_EQ(RunUntilQuit("b.scr"), 0);
    ASSERT_EQ(StoredAtDebugLine.size(), 4u);
    for (int value : StoredAtDebugLine) EXPECT_EQ(value, kMissing);
    EXPECT_EQ(LoadSetting(kMissing, kKey, "XOffset"), 0);
}

TEST_F(StartupTest, TailIsKeptWholeUpToTheLimit) {
    struct Case {
        const char* name;
        std::string tail;
    };
    const Case cases[] = {
        {"empty", ""},
        {"quotes kept", "\"my board.scr\""},
        {"blanks inside and after kept", "two words.scr  "},
        {"exactly at the limit", std::string(259, 'p')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWindowsForTest();
        PreviewState = PreviewStateRecord{};
        EXPECT_EQ(RunUntilQuit(c.tail), 0);
        EXPECT_EQ(std::string(PreviewState.Board.ScriptPath), c.tail);
    }
}

TEST_F(StartupTest, TailOverTheLimitIsRefusedAndNothingIsSaved) {
    std::string tail(260, 'p');
    testing::internal::CaptureStderr();
    const int code = WinMain(nullptr, nullptr, tail.data(), SW_SHOWDEFAULT);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 2);
    EXPECT_NE(err.find("259"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(PreviewState.Handles.WindowHandle, nullptr);
    EXPECT_TRUE(DebugOutput.empty());
    EXPECT_TRUE(StoreIsEmpty(store_.Path()));
    EXPECT_EQ(PreviewState.Board.ScriptPath[0], '\0');
}

TEST(DebugLog, FormatsThenWritesALineFeedSeparately) {
    DebugOutput.clear();
    SetDebugOutputSinkForTest(CaptureDebugOutput);
    DebugLog("freezing");
    DebugLog("%d moves, %s", 12, "done");
    const std::string longText(2000, 'x');
    DebugLog("%s", longText.c_str());
    SetDebugOutputSinkForTest(nullptr);
    ASSERT_EQ(DebugOutput.size(), 6u);
    EXPECT_EQ(DebugOutput[0], "freezing");
    EXPECT_EQ(DebugOutput[1], "\n");
    EXPECT_EQ(DebugOutput[2], "12 moves, done");
    EXPECT_EQ(DebugOutput[3], "\n");
    // Cut to the 1024-byte buffer, never past it.
    EXPECT_EQ(DebugOutput[4], std::string(1023, 'x'));
    EXPECT_EQ(DebugOutput[5], "\n");
}

TEST(CommandTail, ArgumentsAreJoinedBySingleBlanks) {
    struct Case {
        std::vector<const char*> argv;
        std::string tail;
    };
    const Case cases[] = {
        {{"pelmorath-preview"}, ""},
        {{"pelmorath-preview", "board.scr"}, "board.scr"},
        {{"pelmorath-preview", "my", "board.scr"}, "my board.scr"},
        {{"pelmorath-preview", "my board.scr"}, "my board.scr"},
        {{"pelmorath-preview", "trailing  ", "x"}, "trailing   x"},
        {{"pelmorath-preview", "\"quoted\""}, "\"quoted\""},
        {{"pelmorath-preview", "", ""}, " "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JoinCommandTail(static_cast<int>(c.argv.size()), c.argv.data()), c.tail);
    }
}

TEST(CommandTail, WholeLineLosesTheProgramNameAndTheBlanksAfterIt) {
    struct Case {
        const char* line;
        const char* tail;
    };
    const Case cases[] = {
        {"viewer.exe board.scr", "board.scr"},
        {"\"C:\\Program Files\\viewer.exe\"board.scr", "board.scr"},  // no blank after the quote
        {"\"C:\\Program Files\\viewer.exe\"   \"my board.scr\"", "\"my board.scr\""},
        {"viewer.exe  a  b  ", "a  b  "},                        // blanks inside and at the end stay
        {"viewer.exe\t\x01\x1f board.scr", "board.scr"},        // bytes 1 to 32 are skipped
        {"\"unterminated name board.scr", ""},                  // the name runs to the end
        {"viewer.exe", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(CommandLineTail(c.line, nullptr), c.tail) << c.line;
}

TEST(CommandTail, ALeadByteTakesTheNextByteAlong) {
    // 0x81 is a lead byte here: the quote after it is its trail byte, not the end of the name.
    auto lead = [](unsigned char c) { return c == 0x81; };
    EXPECT_STREQ(CommandLineTail("\"ab\x81\"cd\" board.scr", lead), "board.scr");
    EXPECT_STREQ(CommandLineTail("\"ab\x81\"cd\" board.scr", nullptr), "cd\" board.scr");
    EXPECT_STREQ(CommandLineTail("\"ab\x81", lead), "");  // a lead byte at the very end
}

// Ends the session from inside the running loop, as Windows does at logoff,
// then changes the view and lets the loop end.
void CALLBACK EndSessionThenQuit(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    const HWND window = PreviewState.Handles.WindowHandle;
    EXPECT_EQ(MainWindowProc(window, WM_QUERYENDSESSION, 0, 0), TRUE);
    MainWindowProc(window, WM_ENDSESSION, FALSE, 0);  // the session goes on: nothing saved
    EXPECT_EQ(LoadSetting(kMissing, kKey, "XOffset"), kMissing);
    PreviewState.View.XOffset = 30;
    MainWindowProc(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    PreviewState.View.XOffset = 99;  // after the save: must not be stored
    PostQuitMessage(0);
}

TEST_F(StartupTest, EndOfSessionSavesAtOnceAndOnlyOnce) {
    ASSERT_NE(SetTimer(nullptr, 0, 10, EndSessionThenQuit), 0u);
    std::string tail = "board.scr";
    EXPECT_EQ(WinMain(nullptr, nullptr, tail.data(), SW_SHOWDEFAULT), 0);
    EXPECT_EQ(DebugOutput, (std::vector<std::string>{"freezing", "\n"}));
    EXPECT_EQ(LoadSetting(kMissing, kKey, "XOffset"), 30);
    EXPECT_EQ(LoadSetting(kMissing, kKey, "MainWindow_right"), 410);

    // The next run ends its session again.
    DebugOutput.clear();
    EXPECT_EQ(RunUntilQuit("board.scr"), 0);
    EXPECT_EQ(DebugOutput, (std::vector<std::string>{"freezing", "\n"}));
}

}  // namespace
