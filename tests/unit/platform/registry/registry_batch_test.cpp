// A batch of changes: held by the process and seen by its own reads, the
// file untouched until the batch ends, then one rewrite over the store as it
// is at that moment; and the temporary files of dead writers removed by the
// next save, never a live one's.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/pelmorath_platform.h"
#include "platform/test_hooks.h"
#include "platform/win32.h"
#include "unit/platform/registry/registry_calls.h"
#include "unit/platform/registry/temp_store.h"

using namespace pelmorath::registry;

namespace {

const std::string Header = "Windows Registry Editor Version 5.00\r\n\r\n";
const std::string Section = "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\r\n";


// The dword as this process reads it; -1 when it is not there.
int64_t QueryDword(HKEY key, const char* name) {
    BYTE data[4] = {};
    DWORD size = sizeof data;
    if (RegQueryValueExA(key, name, nullptr, nullptr, data, &size) != ERROR_SUCCESS) return -1;
    return data[0] | data[1] << 8 | data[2] << 16 | static_cast<int64_t>(data[3]) << 24;
}

TEST(RegistryBatch, HeldChangesAreSeenHereAndLandTogetherOverTheStoreAsItIsAtTheEnd) {
    TempStore store;
    ResetStoreForTest();
    const std::string before = Header + Section + "\"Scale\"=dword:00000002\r\n\r\n";
    store.WriteStore(before);
    // Another process, made before the batch opens, saves while it is open.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(go[1]);
        char byte;
        while (read(go[0], &byte, 1) < 0 && errno == EINTR) {
        }
        ResetStoreForTest();
        HKEY other = CreateKey("Software\\Pelmorath Preview");
        _exit(SetDword(other, "Scale", 9) == ERROR_SUCCESS ? 0 : 1);
    }
    close(go[0]);

    BeginRegistryBatch();
    DWORD disposition = 0;
    HKEY key = CreateKey("Software\\Pelmorath Preview\\Batch", &disposition);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    EXPECT_EQ(SetDword(key, "A", 1), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(key, "B", 2), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(key, "A", 3), ERROR_SUCCESS);
    // The process reads what it holds: the key opens, made once.
    HKEY again = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Pelmorath Preview\\Batch", 0, KEY_ALL_ACCESS, &again),
              ERROR_SUCCESS);
    EXPECT_EQ(QueryDword(again, "A"), 3);
    EXPECT_EQ(QueryDword(again, "B"), 2);
    HKEY same = CreateKey("Software\\Pelmorath Preview\\Batch", &disposition);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    // A nested batch lands with the outer one.
    BeginRegistryBatch();
    EXPECT_EQ(SetDword(same, "C", 4), ERROR_SUCCESS);
    EXPECT_EQ(EndRegistryBatch(), ERROR_SUCCESS);
    EXPECT_EQ(store.ReadStore(), before);

    // The other process saves now; its value is kept.
    close(go[1]);
    const int status = WaitFor(pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(store.ReadStore(), Header + Section + "\"Scale\"=dword:00000009\r\n\r\n");

    EXPECT_EQ(EndRegistryBatch(), ERROR_SUCCESS);
    EXPECT_EQ(store.ReadStore(), Header + Section + "\"Scale\"=dword:00000009\r\n\r\n" +
                                     "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview\\Batch]\r\n"
                                     "\"A\"=dword:00000003\r\n"
                                     "\"B\"=dword:00000002\r\n"
                                     "\"C\"=dword:00000004\r\n"
                                     "\r\n");
    EXPECT_EQ(EndRegistryBatch(), ERROR_INVALID_PARAMETER);
    // After the batch, each change is its own rewrite again.
    EXPECT_EQ(SetDword(key, "B", 5), ERROR_SUCCESS);
    EXPECT_NE(store.ReadStore().find("\"B\"=dword:00000005\r\n"), std::string::npos);
    for (HKEY open : {key, again, same}) EXPECT_EQ(RegCloseKey(open), ERROR_SUCCESS);
}

TEST(RegistryBatch, ABatchThatCannotLandSaysSoOnceAndLeavesTheStore) {
    TempStore store;
    ResetStoreForTest();
    const std::string before = Header + Section + "\"Scale\"=dword:00000002\r\n\r\n";
    store.WriteStore(before);
    std::string said;
    LSTATUS ended = ERROR_SUCCESS;
    {
        StderrCapture capture;
        BeginRegistryBatch();
        HKEY key = CreateKey("Software\\Pelmorath Preview");
        EXPECT_EQ(SetDword(key, "Scale", 4), ERROR_SUCCESS);
        EXPECT_EQ(SetDword(key, "XOffset", 4), ERROR_SUCCESS);
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
        FailStoreSyncForTest(StoreSync::TemporaryFile);
        ended = EndRegistryBatch();
        FailStoreSyncForTest(StoreSync::None);
        said = capture.Text();
    }
    EXPECT_EQ(ended, ERROR_ACCESS_DENIED);
    EXPECT_EQ(said, "pelmorath-preview: settings not saved: cannot write " + store.StorePath() +
                        ": Input/output error\n");
    EXPECT_EQ(store.ReadStore(), before);
    EXPECT_EQ(store.FolderNames(), (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));
    ResetStoreForTest();
}

// Temporary files beside the store, as writers leave them when killed
// between making and renaming them, and names that only look alike.
TEST(RegistryTemporaryFiles, TheNextSaveRemovesOnlyDeadWritersOwnFiles) {
    TempStore store;
    ResetStoreForTest();
    store.WriteStore(Header + Section + "\"Scale\"=dword:00000002\r\n\r\n");
    // A process that is gone, and one that lives on while the save runs.
    const pid_t dead = fork();
    ASSERT_GE(dead, 0);
    if (dead == 0) _exit(0);
    WaitFor(dead);
    const pid_t live = fork();
    ASSERT_GE(live, 0);
    if (live == 0) {
        pause();
        _exit(0);
    }
    const std::string d = std::to_string(dead), l = std::to_string(live), self = std::to_string(getpid());
    struct Planted {
        std::string name;
        mode_t mode;
        bool removed;
    };
    const std::vector<Planted> planted = {
        {"registry.reg.tmp-" + d + "-0123456789abcdef", 0600, true},
        {"registry.reg.tmp-" + self + "-fedcba9876543210", 0600, true},  // this process, between its saves
        {"registry.reg.tmp-" + l + "-0123456789abcdef", 0600, false},    // a live writer's
        {"registry.reg.tmp-" + d + "-0123456789abcde", 0600, false},     // 15 digits
        {"registry.reg.tmp-" + d + "-0123456789ABCDEF", 0600, false},
        {"registry.reg.tmp-0" + d + "-0123456789abcdef", 0600, false},
        {"registry.reg.tmp-" + d + "-0123456789abcdef.bak", 0600, false},
        {"registry.reg.tmp-" + d + "-0123456789abcdee", 0644, true},   // an old store exchanged with the new
        {"registry.reg.tmp-" + d + "-0123456789abcded", 0664, false},  // others may write to it: not the user's own
        {"registry.reg.tmp-0123456789abcdef", 0600, false},           // no process id in it
        {"other.tmp-" + d + "-0123456789abcdef", 0600, false},
    };
    for (const Planted& p : planted) {
        const std::string path = store.Folder() + "/" + p.name;
        { std::ofstream(path) << "partial"; }
        ASSERT_EQ(chmod(path.c_str(), p.mode), 0);
    }
    // A hard link to a file outside, under a dead writer's name (as an old
    // store kept aside by a link is, once exchanged): only the name goes.
    const std::string outside = store.Root() + "/outside";
    { std::ofstream(outside) << "precious"; }
    ASSERT_EQ(chmod(outside.c_str(), 0600), 0);
    const std::string linked = "registry.reg.tmp-" + d + "-00000000000000aa";
    ASSERT_EQ(link(outside.c_str(), (store.Folder() + "/" + linked).c_str()), 0);
    // A folder under such a name.
    const std::string folder = "registry.reg.tmp-" + d + "-00000000000000bb";
    ASSERT_EQ(mkdir((store.Folder() + "/" + folder).c_str(), 0700), 0);

    // Reading removes nothing.
    HKEY key = CreateKey("Software\\Pelmorath Preview");
    EXPECT_EQ(QueryDword(key, "Scale"), 2);
    EXPECT_EQ(store.FolderNames().size(), planted.size() + 3);

    EXPECT_EQ(SetDword(key, "Scale", 3), ERROR_SUCCESS);
    kill(live, SIGKILL);
    WaitFor(live);
    std::vector<std::string> expected = {"registry.reg", "registry.reg.lock", folder};
    for (const Planted& p : planted)
        if (!p.removed) expected.push_back(p.name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(store.FolderNames(), expected);
    EXPECT_EQ(TempStore::ReadFile(outside), "precious");
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

// A writer's own temporary name: the store's name, its process id, 16 hex
// digits, made 0600 (seen by stopping a save at its first flush).
TEST(RegistryTemporaryFiles, AWritersTemporaryNameCarriesItsProcessId) {
    TempStore store;
    store.WriteStore(Header + Section + "\"Scale\"=dword:00000002\r\n\r\n");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ResetStoreForTest();
        KillAtStoreSyncForTest(1);
        HKEY key = CreateKey("Software\\Pelmorath Preview");
        SetDword(key, "Scale", 3);
        _exit(0);
    }
    const int status = WaitFor(pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const std::vector<std::string> names = store.FolderNames();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "registry.reg");
    EXPECT_EQ(names[1], "registry.reg.lock");
    const std::string prefix = "registry.reg.tmp-" + std::to_string(pid) + "-";
    EXPECT_EQ(names[2].substr(0, prefix.size()), prefix) << names[2];
    EXPECT_EQ(names[2].size(), prefix.size() + 16) << names[2];
    EXPECT_EQ(names[2].find_first_not_of("0123456789abcdef", prefix.size()), std::string::npos) << names[2];
    struct stat info {};
    ASSERT_EQ(stat((store.Folder() + "/" + names[2]).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(store.ReadStore(), Header + Section + "\"Scale\"=dword:00000002\r\n\r\n");
}

}  // namespace
