// The store under stress from other processes: a writer killed at any
// moment never tears the file or a value, and two writers at once never lose
// each other's values.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/test_hooks.h"
#include "platform/registry/registry_text.h"
#include "platform/win32.h"
#include "unit/platform/registry/temp_store.h"

using namespace pelmorath::registry;

namespace {

const char* const KeyName = "Software\\Pelmorath Preview";
const char* const KeyPath = "HKEY_CURRENT_USER\\Software\\Pelmorath Preview";

// Runs in a child process: writes each value in turn; the exit status tells
// whether every call succeeded.
[[noreturn]] void WriteValuesAndExit(const std::vector<std::string>& names, uint32_t first) {
    bool ok = true;
    uint32_t value = first;
    for (const std::string& name : names) {
        HKEY key = nullptr;
        char noClass[] = "";
        ok = ok && RegCreateKeyExA(HKEY_CURRENT_USER, KeyName, 0, noClass, REG_OPTION_NON_VOLATILE,
                                   KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS;
        const BYTE data[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                              static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
        ok = ok && RegSetValueExA(key, name.c_str(), 0, REG_DWORD, data, 4) == ERROR_SUCCESS;
        ok = ok && RegCloseKey(key) == ERROR_SUCCESS;
        ++value;
    }
    _exit(ok ? 0 : 1);
}

// The stored dwords of the names, read straight from the file; a missing
// value or one that is not a 4-byte dword fails the test.
std::vector<uint32_t> StoredValues(const TempStore& store, const std::vector<std::string>& names) {
    const std::string bytes = store.ReadStore();
    RegistryDocument document = ParseRegistryText(bytes);
    std::vector<uint32_t> values;
    EXPECT_FALSE(document.Damaged()) << bytes;
    RegistryKey* key = FindRegistryKey(document, KeyPath);
    EXPECT_NE(key, nullptr) << bytes;
    if (key == nullptr) return values;
    for (const std::string& name : names) {
        const RegistryValue* value = FindRegistryValue(*key, name);
        EXPECT_NE(value, nullptr) << name << " is missing from\n" << bytes;
        if (value == nullptr || value->Data.size() != 4 || value->Type != REG_DWORD) {
            ADD_FAILURE() << name << " is not a dword in\n" << bytes;
            values.push_back(0xDEADBEEF);
            continue;
        }
        values.push_back(static_cast<uint32_t>(value->Data[0]) | (static_cast<uint32_t>(value->Data[1]) << 8) |
                         (static_cast<uint32_t>(value->Data[2]) << 16) |
                         (static_cast<uint32_t>(value->Data[3]) << 24));
    }
    return values;
}

TEST(RegistryDurability, AWriterKilledAtAnyMomentLeavesEveryValueOldOrNew) {
    TempStore store;
    const std::vector<std::string> names = {"XOffset", "YOffset", "XDrillOffset", "YDrillOffset", "Scale"};
    const uint32_t count = static_cast<uint32_t>(names.size());

    // One whole run, timed, so the kills spread over a writer's whole life.
    const auto started = std::chrono::steady_clock::now();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) WriteValuesAndExit(names, 0);
    int status = WaitFor(pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto wholeRun = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now() - started)
                              .count();
    std::vector<uint32_t> have = StoredValues(store, names);
    ASSERT_EQ(have, (std::vector<uint32_t>{0, 1, 2, 3, 4}));

    std::mt19937 random(4242);
    std::uniform_int_distribution<long> delay(0, wholeRun + wholeRun / 5);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    int rounds = 0;
    int torn = 0;  // rounds that ended with some values new and some old
    for (uint32_t round = 1; round <= 300 && std::chrono::steady_clock::now() < deadline; ++round) {
        // Round r writes r*100 + i to the i-th name, in order.
        const uint32_t first = round * 100;
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) WriteValuesAndExit(names, first);
        const long micros = delay(random);
        timespec pause{micros / 1000000, (micros % 1000000) * 1000};
        nanosleep(&pause, nullptr);
        kill(pid, SIGKILL);
        WaitFor(pid);
        ++rounds;

        const std::vector<uint32_t> now = StoredValues(store, names);
        ASSERT_EQ(now.size(), names.size());
        // Each value is the old one or the new one, and the new ones are the
        // first few: the writer never loses one it had finished.
        uint32_t newOnes = 0;
        for (uint32_t i = 0; i < count; ++i) {
            const bool isNew = now[i] == first + i;
            ASSERT_TRUE(isNew || now[i] == have[i]) << names[i] << " = " << now[i] << " in round " << round;
            if (isNew) {
                ASSERT_EQ(newOnes, i) << names[i] << " was written before an earlier name in round " << round;
                ++newOnes;
            }
        }
        if (newOnes > 0 && newOnes < count) ++torn;
        have = now;
    }
    RecordProperty("rounds", rounds);
    RecordProperty("stoppedMidway", torn);
    EXPECT_GE(rounds, 20);

    // Nothing the killed writers held stays held: a new writer gets through.
    pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) WriteValuesAndExit(names, 7000);
    status = WaitFor(pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(StoredValues(store, names), (std::vector<uint32_t>{7000, 7001, 7002, 7003, 7004}));
}

TEST(RegistryDurability, TwoProcessesSavingAtOnceKeepEachOthersValues) {
    TempStore store;
    constexpr int PerWriter = 40;
    std::vector<std::string> names[2];
    for (int writer = 0; writer < 2; ++writer) {
        for (int i = 0; i < PerWriter; ++i)
            names[writer].push_back("Writer" + std::to_string(writer) + "_" + std::to_string(i));
    }
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    pid_t pids[2];
    for (int writer = 0; writer < 2; ++writer) {
        pids[writer] = fork();
        ASSERT_GE(pids[writer], 0);
        if (pids[writer] == 0) {
            close(start[1]);
            char byte;
            // Both wait here until the pipe is closed, then race.
            while (read(start[0], &byte, 1) < 0 && errno == EINTR) {
            }
            WriteValuesAndExit(names[writer], static_cast<uint32_t>(writer * 1000));
        }
    }
    close(start[0]);
    close(start[1]);
    for (pid_t pid : pids) {
        const int status = WaitFor(pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int writer = 0; writer < 2; ++writer) {
        const std::vector<uint32_t> values = StoredValues(store, names[writer]);
        ASSERT_EQ(values.size(), static_cast<size_t>(PerWriter));
        for (int i = 0; i < PerWriter; ++i)
            EXPECT_EQ(values[static_cast<size_t>(i)], static_cast<uint32_t>(writer * 1000 + i)) << names[writer][i];
    }
}

std::vector<std::string> FolderListing(const TempStore& store) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(store.Folder()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A flush that fails makes the save fail: the store reads as before, no
// temporary file is left, and the user is told in exactly one line.
TEST(RegistryDurability, AFailedFlushLosesTheSaveAndSaysSoOnce) {
    const std::string before = "Windows Registry Editor Version 5.00\r\n\r\n"
                               "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\r\n"
                               "\"Scale\"=dword:00000002\r\n\r\n";
    for (const StoreSync failing : {StoreSync::TemporaryFile, StoreSync::Folder}) {
        for (const bool existing : {true, false}) {
            SCOPED_TRACE(std::string(failing == StoreSync::Folder ? "folder" : "temporary file") +
                         (existing ? ", store there" : ", no store yet"));
            TempStore store;
            ResetStoreForTest();
            if (existing) {
                store.WriteStore(before);
            } else {
                std::filesystem::create_directories(store.Folder());
                std::filesystem::permissions(store.Folder(), std::filesystem::perms::owner_all);
            }
            FailStoreSyncForTest(failing);
            std::string said;
            {
                StderrCapture capture;
                for (const char* name : {"XOffset", "Scale"}) {
                    HKEY key = nullptr;
                    char noClass[] = "";
                    // Without a store the key cannot even be made.
                    const LSTATUS made = RegCreateKeyExA(HKEY_CURRENT_USER, KeyName, 0, noClass,
                                                         REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                                                         nullptr);
                    if (made != ERROR_SUCCESS) {
                        EXPECT_FALSE(existing);
                        EXPECT_EQ(made, ERROR_ACCESS_DENIED);
                        continue;
                    }
                    const BYTE data[4] = {9, 0, 0, 0};
                    EXPECT_EQ(RegSetValueExA(key, name, 0, REG_DWORD, data, 4), ERROR_ACCESS_DENIED);
                    RegCloseKey(key);
                }
                said = capture.Text();
            }
            FailStoreSyncForTest(StoreSync::None);
            EXPECT_EQ(said, "pelmorath-preview: settings not saved: cannot write " + store.StorePath() +
                                ": Input/output error\n");
            EXPECT_EQ(store.StoreExists(), existing);
            if (existing) {
                EXPECT_EQ(store.ReadStore(), before);
            }
            const std::vector<std::string> left =
                existing ? std::vector<std::string>{"registry.reg", "registry.reg.lock"}
                         : std::vector<std::string>{"registry.reg.lock"};
            EXPECT_EQ(FolderListing(store), left);
        }
    }
    ResetStoreForTest();
}

}  // namespace
