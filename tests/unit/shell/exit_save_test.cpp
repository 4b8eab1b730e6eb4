// The exit's save ended by a kill at each of its flushes to disk: the eleven
// values are all as before or all as new, never some of each, and the next
// run's save leaves no stray file behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/pelmorath_platform.h"
#include "platform/registry/registry_text.h"
#include "platform/test_hooks.h"
#include "render/preview_state.h"
#include "shell/shell.h"
#include "unit/platform/registry/temp_store.h"

using namespace pelmorath::registry;

namespace {

const char* const Names[] = {"XOffset",         "YOffset",           "XDrillOffset",   "YDrillOffset",
                             "Scale",           "TravelMoves",       "MainWindow_left", "MainWindow_right",
                             "MainWindow_top",  "MainWindow_bottom", "MainWindow_maximized"};
using Values = std::vector<int64_t>;
const Values Old = {-40, 60, -6, 14, 3, 0, 100, 700, 50, 550, 0};
const Values New = {25, -35, 8, -12, 5, 1, -20, 620, 30, 510, 1};

std::string StoreOf(const Values& values, const std::string& damage = "") {
    std::string text = "Windows Registry Editor Version 5.00\r\n\r\n"
                       "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\r\n";
    for (size_t i = 0; i < values.size(); ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "\"%s\"=dword:%08x\r\n", Names[i], static_cast<unsigned>(values[i]));
        text += line;
    }
    return text + damage + "\r\n";
}

// The eleven values as stored; -1 for one that is missing or no dword.
Values StoredValues(const TempStore& store) {
    RegistryDocument document = ParseRegistryText(store.ReadStore());
    Values values;
    const RegistryKey* key = FindRegistryKey(document, "HKEY_CURRENT_USER\\Software\\Pelmorath Preview");
    for (const char* name : Names) {
        const RegistryValue* value = key == nullptr ? nullptr : FindRegistryValue(*key, name);
        if (value == nullptr || value->Data.size() != 4) {
            values.push_back(-1);
            continue;
        }
        const uint32_t bits = value->Data[0] | value->Data[1] << 8 | value->Data[2] << 16 |
                              static_cast<uint32_t>(value->Data[3]) << 24;
        values.push_back(static_cast<int32_t>(bits));
    }
    return values;
}

// The view and the window as the user left them before quitting.
void CALLBACK ChangeViewThenQuit(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    View& view = PreviewState.View;
    view.XOffset = 25;
    view.YOffset = -35;
    view.XDrillOffset = 8;
    view.YDrillOffset = -12;
    view.Scale = 5;
    view.TravelMoves = 1;
    const HWND window = PreviewState.Handles.WindowHandle;
    MoveWindow(window, -20, 30, 640, 480, TRUE);
    SetOffscreenZoomedForTest(window, true);
    PostQuitMessage(0);
}

// One whole run of the viewer in a child process, killed at the nth flush
// of the store (0: not killed). Answers its wait status.
int RunViewer(int killAtFlush, int linkError) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stderr);
        ResetStoreForTest();
        ResetWindowsForTest();
        if (!SelectWindowBackend(WindowBackend::Offscreen)) _exit(3);
        PreviewState = PreviewStateRecord{};
        FailDamagedStoreLinkForTest(linkError);
        KillAtStoreSyncForTest(killAtFlush);
        if (SetTimer(nullptr, 0, 1, ChangeViewThenQuit) == 0) _exit(4);
        std::string tail = "board.scr";
        _exit(WinMain(nullptr, nullptr, tail.data(), SW_SHOWDEFAULT));
    }
    return WaitFor(pid);
}

bool HasTemporaryFile(const std::vector<std::string>& names) {
    return std::any_of(names.begin(), names.end(),
                       [](const std::string& name) { return name.rfind("registry.reg.tmp-", 0) == 0; });
}

TEST(ExitSave, KilledAtAnyFlushLeavesAllValuesOldOrAllNewAndTheNextSaveNoStrayFile) {
    struct Case {
        const char* name;
        std::string damage;  // a line the store cannot read, kept aside by a copy
        int flushes;         // of the whole exit save
        Values after[3];     // the values after a kill at flush 1, 2, ...
        bool strayFile[3];   // whether that kill leaves a temporary file
        int linkError;       // what the hard link to a damaged store answers
    };
    const Case cases[] = {
        {"a sound store", "", 2, {Old, New}, {true, true}, 0},
        // Kept aside by a hard link: once exchanged, the old store has two names.
        {"a damaged store linked aside", "\"Broken\"=dwo\r\n", 2, {Old, New}, {true, true}, 0},
        // No hard link to the damaged store: its copy is flushed first.
        {"a damaged store copied aside", "\"Broken\"=dwo\r\n", 3, {Old, Old, New}, {false, true, true}, EPERM},
    };
    for (const Case& c : cases) {
        for (int kill = 1; kill <= c.flushes + 1; ++kill) {
            SCOPED_TRACE(std::string(c.name) + ", killed at flush " + std::to_string(kill));
            TempStore store;
            store.WriteStore(StoreOf(Old, c.damage));
            const int status = RunViewer(kill, c.linkError);
            const std::vector<std::string> left = store.FolderNames();
            if (kill <= c.flushes) {
                ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
                EXPECT_EQ(StoredValues(store), c.after[kill - 1]);
                EXPECT_EQ(HasTemporaryFile(left), c.strayFile[kill - 1]) << ::testing::PrintToString(left);
            } else {
                ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
                EXPECT_EQ(StoredValues(store), New);
                EXPECT_FALSE(HasTemporaryFile(left)) << ::testing::PrintToString(left);
            }

            // The next run saves and leaves the store, its lock and the copy.
            const int next = RunViewer(0, 0);
            ASSERT_TRUE(WIFEXITED(next) && WEXITSTATUS(next) == 0) << next;
            EXPECT_EQ(StoredValues(store), New);
            std::vector<std::string> expected = {"registry.reg", "registry.reg.lock"};
            if (!c.damage.empty()) expected.insert(expected.begin() + 1, "registry.reg.damaged");
            EXPECT_EQ(store.FolderNames(), expected);
            if (!c.damage.empty()) {
                EXPECT_EQ(TempStore::ReadFile(store.StorePath() + ".damaged"), StoreOf(Old, c.damage));
            }
        }
    }
}

}  // namespace
