// Hostile settings stores: the viewer's start-up load (the five view settings
// and the window placement) must end normally and keep what is readable.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/pelmorath_platform.h"
#include "platform/test_hooks.h"
#include "render/preview_state.h"
#include "settings/registry_settings.h"
#include "settings/window_placement.h"
#include "support/temp_dir.h"

namespace {

const char kHeader[] = "Windows Registry Editor Version 5.00\r\n\r\n";
const char kSection[] = "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\r\n";

struct StoreRow {
    const char* name;
    std::string store;
    int xOffset, yOffset, scale;  // what start-up ends with
    bool damaged;                 // the file is kept aside and said so
};

std::string ManyKeys() {
    std::string s = kHeader;
    for (int i = 0; i < 10000; ++i)
        s += "[HKEY_CURRENT_USER\\Software\\Other " + std::to_string(i) + "]\r\n\"v\"=dword:00000001\r\n\r\n";
    s += std::string(kSection) + "\"XOffset\"=dword:00000007\r\n\"Scale\"=dword:00000003\r\n";
    return s;
}

std::vector<StoreRow> StoreRows() {
    const std::string h = kHeader, k = kSection;
    return {
        {"TruncatedLine", h + k + "\"YOffset\"=dword:00000005\r\n\"XOffset\"=dword:0000", 0, 5, 1, true},
        {"UnknownType", h + k + "\"XOffset\"=qword:5\r\n\"YOffset\"=dword:fffffffe\r\n", 0, -2, 1, true},
        {"DwordOfNineDigits", h + k + "\"XOffset\"=dword:123456789\r\n\"Scale\"=dword:00000002\r\n", 0, 0, 2,
         true},
        {"SectionWithoutBracket",
         h + "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview\r\n\"XOffset\"=dword:00000009\r\n", 0, 0, 1, true},
        {"TenThousandKeys", ManyKeys(), 7, 0, 3, false},
        {"ScaleBelowOne", h + k + "\"Scale\"=dword:fffffffd\r\n", 0, 0, 1, false},
    };
}

class HostileStore : public ::testing::TestWithParam<int> {};

struct StartUp {
    bool ended = false;  // by itself, with exit code 0, in time
    int xOffset = 0, yOffset = 0, scale = 0;
    std::string err;
};

// The viewer's start-up load and its shutdown save, in a child process over
// the store folder of dir, within 20 seconds.
StartUp RunStartUp(const TempDir& dir) {
    StartUp result;
    const std::string report = dir.Path() + "/report";
    const std::string errors = dir.Path() + "/stderr";
    const pid_t pid = fork();
    if (pid == 0) {
        std::freopen(errors.c_str(), "w", stderr);
        setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
        ResetWindowsForTest();
        SelectWindowBackend(WindowBackend::Offscreen);
        PreviewState = PreviewStateRecord{};
        LoadViewSettings();
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "HostileStore";
        RegisterClassExA(&wc);
        HWND window = CreateWindowExA(0, "HostileStore", "", 0, 10, 10, 400, 400, nullptr, nullptr, nullptr, nullptr);
        RestoreWindowPlacement(window, "Pelmorath Preview", "MainWindow");
        SaveWindowPlacement(window, "Pelmorath Preview", "MainWindow");
        SaveViewSettings();
        std::ofstream(report) << PreviewState.XOffset << " " << PreviewState.YOffset << " " << PreviewState.Scale;
        std::fflush(stderr);
        _exit(0);
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return result;
    }
    result.ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::ifstream(report) >> result.xOffset >> result.yOffset >> result.scale;
    std::stringstream err;
    err << std::ifstream(errors).rdbuf();
    result.err = err.str();
    return result;
}

std::string StoreFolder(const TempDir& dir) {
    const std::string folder = dir.Path() + "/pelmorath-preview";
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    return folder;
}

TEST_P(HostileStore, StartUpLoadEndsNormally) {
    const StoreRow row = StoreRows()[static_cast<size_t>(GetParam())];
    TempDir dir;
    const std::string folder = StoreFolder(dir);
    { std::ofstream(folder + "/registry.reg", std::ios::binary) << row.store; }

    const StartUp run = RunStartUp(dir);
    ASSERT_TRUE(run.ended) << row.name << ": start-up load did not end normally in time";
    EXPECT_EQ(run.xOffset, row.xOffset) << row.name;
    EXPECT_EQ(run.yOffset, row.yOffset) << row.name;
    EXPECT_EQ(run.scale, row.scale) << row.name;

    const bool keptAside = std::filesystem::exists(folder + "/registry.reg.damaged");
    EXPECT_EQ(keptAside, row.damaged) << row.name;
    if (row.damaged) {
        EXPECT_NE(run.err.find("registry.reg.damaged"), std::string::npos) << row.name << ": " << run.err;
        std::stringstream kept;
        kept << std::ifstream(folder + "/registry.reg.damaged", std::ios::binary).rdbuf();
        EXPECT_EQ(kept.str(), row.store) << row.name << ": the damaged file must be kept unchanged";
    } else {
        EXPECT_EQ(run.err, "") << row.name;
    }
}

// A store that is not a file at all: the built-in settings, one message, and
// the thing left as it is.
TEST(HostileStoreFile, NamedPipe) {
    TempDir dir;
    const std::string store = StoreFolder(dir) + "/registry.reg";
    ASSERT_EQ(mkfifo(store.c_str(), 0600), 0);
    const StartUp run = RunStartUp(dir);
    ASSERT_TRUE(run.ended) << "start-up waited on the pipe";
    EXPECT_EQ(run.scale, 1);
    EXPECT_EQ(run.err, "pelmorath-preview: cannot read the settings store " + store + ": Invalid argument\n");
    EXPECT_TRUE(std::filesystem::is_fifo(store));
}

TEST(HostileStoreFile, Directory) {
    TempDir dir;
    const std::string store = StoreFolder(dir) + "/registry.reg";
    std::filesystem::create_directory(store);
    const StartUp run = RunStartUp(dir);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.scale, 1);
    EXPECT_EQ(run.err, "pelmorath-preview: cannot read the settings store " + store + ": Is a directory\n");
    EXPECT_TRUE(std::filesystem::is_directory(store));
}

INSTANTIATE_TEST_SUITE_P(Stores, HostileStore, ::testing::Range(0, static_cast<int>(StoreRows().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(StoreRows()[static_cast<size_t>(info.param)].name);
                         });

}  // namespace
