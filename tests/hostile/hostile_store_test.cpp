// Hostile settings stores: the viewer's start-up load (the five view settings
// and the window placement) must end normally and keep what is readable.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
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
    const char* damage = "";      // how the message describes it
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
        {"TruncatedLine", h + k + "\"YOffset\"=dword:00000005\r\n\"XOffset\"=dwo", 0, 5, 1, true,
         "has 1 unreadable line (first: line 5)"},
        {"ShortDword", h + k + "\"XOffset\"=dword:5\r\n\"Scale\"=DWORD:a\r\n", 5, 0, 10, false},
        {"UnknownType", h + k + "\"XOffset\"=qword:5\r\n\"YOffset\"=dword:fffffffe\r\n", 0, -2, 1, true,
         "has 1 unreadable line (first: line 4)"},
        {"DwordOfNineDigits", h + k + "\"XOffset\"=dword:123456789\r\n\"Scale\"=dword:00000002\r\n", 0, 0, 2,
         true, "has 1 unreadable line (first: line 4)"},
        {"SectionWithoutBracket",
         h + "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview\r\n\"XOffset\"=dword:00000009\r\n", 0, 0, 1, true,
         "has 2 unreadable lines (first: line 3)"},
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
// the store folder of dir, within 20 seconds; as another user when asked.
StartUp RunStartUp(const TempDir& dir, uid_t user = 0) {
    StartUp result;
    const std::string report = dir.Path() + "/report";
    const std::string errors = dir.Path() + "/stderr";
    const pid_t pid = fork();
    if (pid == 0) {
        if (user != 0 && (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0)) _exit(3);
        std::freopen(errors.c_str(), "w", stderr);
        setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
        pelmorath::registry::ResetStoreForTest();
        ResetWindowsForTest();
        SelectWindowBackend(WindowBackend::Offscreen);
        PreviewState = PreviewStateRecord{};
        PreviewState.View = LoadViewSettings("Pelmorath Preview", PreviewState.View);
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "HostileStore";
        RegisterClassExA(&wc);
        HWND window = CreateWindowExA(0, "HostileStore", "", 0, 10, 10, 400, 400, nullptr, nullptr, nullptr, nullptr);
        RestoreWindowPlacement(window, "Pelmorath Preview", "MainWindow");
        SaveWindowPlacement(window, "Pelmorath Preview", "MainWindow");
        SaveViewSettings("Pelmorath Preview", PreviewState.View);
        std::ofstream(report) << PreviewState.View.XOffset << " " << PreviewState.View.YOffset << " " << PreviewState.View.Scale;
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
        const std::string store = folder + "/registry.reg";
        EXPECT_EQ(run.err, "pelmorath-preview: the settings store " + store + " " + row.damage +
                               "; its readable settings were kept and the file was saved as " + store +
                               ".damaged\n")
            << row.name;
        std::stringstream kept;
        kept << std::ifstream(folder + "/registry.reg.damaged", std::ios::binary).rdbuf();
        EXPECT_EQ(kept.str(), row.store) << row.name << ": the damaged file must be kept unchanged";
    } else {
        EXPECT_EQ(run.err, "") << row.name;
    }
}

// A store that is a pipe, a device or a socket: the built-in settings, one
// message that says what it is and that nothing is saved, and the thing left
// as it is (a device is not even opened).
TEST(HostileStoreFile, PipeDeviceOrSocket) {
    struct Case {
        const char* kind;
        // Makes the thing at the store's path; answers the path the message
        // names, "" when it cannot be made here.
        std::string (*make)(const std::string& store);
        bool (*still)(const std::string& store);
    };
    const Case cases[] = {
        {"a named pipe",
         [](const std::string& store) { return mkfifo(store.c_str(), 0600) == 0 ? store : std::string(); },
         [](const std::string& store) { return std::filesystem::is_fifo(store); }},
        // The user's own link to a device, as one may make to save nothing.
        {"a character device",
         [](const std::string& store) {
             return symlink("/dev/null", store.c_str()) == 0 ? std::string("/dev/null") : std::string();
         },
         [](const std::string& store) { return std::filesystem::is_character_file(store); }},
        {"a socket",
         [](const std::string& store) {
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             if (store.size() >= sizeof address.sun_path) return std::string();
             std::memcpy(address.sun_path, store.c_str(), store.size() + 1);
             const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
             const bool bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
             if (fd >= 0) close(fd);
             return bound ? store : std::string();
         },
         [](const std::string& store) { return std::filesystem::is_socket(store); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TempDir dir;
        const std::string store = StoreFolder(dir) + "/registry.reg";
        const std::string shown = c.make(store);
        ASSERT_FALSE(shown.empty()) << "cannot make " << c.kind << " at " << store;
        const StartUp run = RunStartUp(dir);
        ASSERT_TRUE(run.ended) << "start-up waited on " << c.kind;
        EXPECT_EQ(run.scale, 1);
        EXPECT_EQ(run.err, "pelmorath-preview: the settings store " + store + " is not used: " + shown + " is " +
                               c.kind + ", not a plain file; the built-in settings are used and nothing is saved\n");
        EXPECT_TRUE(c.still(store));
        // Nothing written beside it: no copy, no temporary file.
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(store.substr(0, store.rfind('/'))))
            names.insert(entry.path().filename().string());
        EXPECT_EQ(names, (std::set<std::string>{"registry.reg"}));
    }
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

// --- Files planted by another user -----------------------------------------

constexpr uid_t Attacker = 4242;  // plants files
constexpr uid_t OtherVictim = 4243;  // a user who is not root runs the viewer

// Everything under a folder as it is: kind, owner, mode, times and bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder, const std::set<std::string>& skip = {}) {
    std::map<std::string, std::string> seen;
    std::error_code ignored;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        const std::string path = it->path().string();
        if (skip.count(it->path().filename().string()) != 0) continue;
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0) continue;
        std::ostringstream entry;
        entry << std::oct << info.st_mode << std::dec << " " << info.st_uid << " " << info.st_nlink << " "
              << info.st_mtim.tv_sec << "." << info.st_mtim.tv_nsec;
        if (S_ISLNK(info.st_mode)) {
            entry << " -> " << std::filesystem::read_symlink(path, ignored).string();
        } else if (S_ISREG(info.st_mode)) {
            std::stringstream bytes;
            bytes << std::ifstream(path, std::ios::binary).rdbuf();
            entry << " " << bytes.str();
        }
        seen[path] = entry.str();
    }
    return seen;
}

void Own(const std::string& path, uid_t user) { ASSERT_EQ(lchown(path.c_str(), user, user), 0) << path; }

const std::string GoodStore =
    std::string(kHeader) + kSection + "\"XOffset\"=dword:00000007\r\n\"Scale\"=dword:00000003\r\n";

struct PlantRow {
    const char* name;
    // Plants into the folder D (the configuration home), with the victim's
    // own precious file at D/outside/victim.txt.
    void (*plant)(const std::string& d);
    const char* why;  // the reason given, with D for the folder; "" when the store is used
};

std::vector<PlantRow> PlantRows() {
    return {
        {"FolderOfAnotherUser",
         [](const std::string& d) {
             mkdir((d + "/pelmorath-preview").c_str(), 0755);
             symlink((d + "/outside/victim.txt").c_str(), (d + "/pelmorath-preview/registry.reg").c_str());
             Own(d + "/pelmorath-preview/registry.reg", Attacker);
             Own(d + "/pelmorath-preview", Attacker);
         },
         "D/pelmorath-preview belongs to another user"},
        {"FolderWritableByOthers",
         [](const std::string& d) {
             mkdir((d + "/pelmorath-preview").c_str(), 0700);
             chmod((d + "/pelmorath-preview").c_str(), 0777);
             std::ofstream(d + "/pelmorath-preview/registry.reg") << GoodStore;
         },
         "D/pelmorath-preview can be changed by other users"},
        // Sticky or not, others may put files in the store's own folder.
        {"OwnFolderStickyAndWritableByAll",
         [](const std::string& d) {
             mkdir((d + "/pelmorath-preview").c_str(), 0700);
             chmod((d + "/pelmorath-preview").c_str(), 01777);
             std::ofstream(d + "/pelmorath-preview/registry.reg") << GoodStore;
         },
         "D/pelmorath-preview can be changed by other users"},
        // Higher up, as /tmp is, a sticky folder all may write is fine:
        // no one else can move or remove what is the user's there.
        {"StickyFolderAllMayWriteHigherUp",
         [](const std::string& d) {
             chmod(d.c_str(), 01777);
             mkdir((d + "/pelmorath-preview").c_str(), 0700);
             std::ofstream(d + "/pelmorath-preview/registry.reg") << GoodStore;
         },
         ""},
        {"FolderLinkIntoAStickyFolderAllMayWrite",
         [](const std::string& d) {
             mkdir((d + "/shared").c_str(), 0777);
             chmod((d + "/shared").c_str(), 01777);
             mkdir((d + "/shared/pelmorath-preview").c_str(), 0700);
             std::ofstream(d + "/shared/pelmorath-preview/registry.reg") << GoodStore;
             symlink((d + "/shared/pelmorath-preview").c_str(), (d + "/pelmorath-preview").c_str());
         },
         ""},
        {"StoreLinkOfAnotherUser",
         [](const std::string& d) {
             mkdir((d + "/pelmorath-preview").c_str(), 0700);
             symlink((d + "/outside/victim.txt").c_str(), (d + "/pelmorath-preview/registry.reg").c_str());
             Own(d + "/pelmorath-preview/registry.reg", Attacker);
         },
         "D/pelmorath-preview/registry.reg is a link made by another user"},
        {"StoreOfAnotherUser",
         [](const std::string& d) {
             mkdir((d + "/pelmorath-preview").c_str(), 0700);
             std::ofstream(d + "/pelmorath-preview/registry.reg") << GoodStore;
             Own(d + "/pelmorath-preview/registry.reg", Attacker);
         },
         "D/pelmorath-preview/registry.reg belongs to another user"},
        {"StoreWritableByGroup",
         [](const std::string& d) {
             mkdir((d + "/pelmorath-preview").c_str(), 0700);
             std::ofstream(d + "/pelmorath-preview/registry.reg") << GoodStore;
             chmod((d + "/pelmorath-preview/registry.reg").c_str(), 0664);
         },
         "D/pelmorath-preview/registry.reg can be changed by other users"},
        {"LockLink",
         [](const std::string& d) {
             mkdir((d + "/pelmorath-preview").c_str(), 0700);
             std::ofstream(d + "/pelmorath-preview/registry.reg") << GoodStore;
             symlink((d + "/outside/made-by-the-lock").c_str(), (d + "/pelmorath-preview/registry.reg.lock").c_str());
             Own(d + "/pelmorath-preview/registry.reg.lock", Attacker);
         },
         "D/pelmorath-preview/registry.reg.lock is a symbolic link"},
        {"LockHardLink",
         [](const std::string& d) {
             mkdir((d + "/pelmorath-preview").c_str(), 0700);
             std::ofstream(d + "/pelmorath-preview/registry.reg") << GoodStore;
             link((d + "/outside/victim.txt").c_str(), (d + "/pelmorath-preview/registry.reg.lock").c_str());
         },
         "D/pelmorath-preview/registry.reg.lock is a hard link to another file"},
        {"FolderLinkOfAnotherUser",
         [](const std::string& d) {
             mkdir((d + "/shared").c_str(), 0777);
             chmod((d + "/shared").c_str(), 0777);
             mkdir((d + "/shared/pelmorath-preview").c_str(), 0700);
             Own(d + "/shared", Attacker);
             symlink((d + "/shared/pelmorath-preview").c_str(), (d + "/pelmorath-preview").c_str());
             Own(d + "/pelmorath-preview", Attacker);
         },
         "D/pelmorath-preview is a link made by another user"},
        {"FolderLinkIntoAFolderAllMayWrite",
         [](const std::string& d) {
             mkdir((d + "/shared").c_str(), 0777);
             chmod((d + "/shared").c_str(), 0777);
             mkdir((d + "/shared/pelmorath-preview").c_str(), 0700);
             symlink((d + "/shared/pelmorath-preview").c_str(), (d + "/pelmorath-preview").c_str());
         },
         "D/shared can be changed by other users"},
        // Names the store never opens: used neither before nor now.
        {"TemporaryHardLink",
         [](const std::string& d) {
             mkdir((d + "/pelmorath-preview").c_str(), 0700);
             std::ofstream(d + "/pelmorath-preview/registry.reg") << GoodStore;
             link((d + "/outside/victim.txt").c_str(), (d + "/pelmorath-preview/registry.reg.tmp").c_str());
         },
         ""},
    };
}

class PlantedStore : public ::testing::TestWithParam<int> {};

TEST_P(PlantedStore, IsRefusedAndNothingOutsideChanges) {
    if (geteuid() != 0) GTEST_SKIP() << "planting another user's files needs root (CI runs the tests as root)";
    const PlantRow row = PlantRows()[static_cast<size_t>(GetParam())];
    TempDir dir;
    const std::string d = dir.Path();
    ASSERT_EQ(mkdir((d + "/outside").c_str(), 0755), 0);
    { std::ofstream(d + "/outside/victim.txt") << "precious\n"; }
    ASSERT_EQ(chmod((d + "/outside/victim.txt").c_str(), 0644), 0);
    row.plant(d);
    const auto outsideBefore = Snapshot(d + "/outside");
    const auto allBefore = Snapshot(d, {"report", "stderr"});

    const StartUp run = RunStartUp(dir);
    ASSERT_TRUE(run.ended) << row.name;
    EXPECT_EQ(Snapshot(d + "/outside"), outsideBefore) << row.name << ": a file outside the store changed";
    const std::string why = std::regex_replace(row.why, std::regex("^D"), d);
    if (why.empty()) {
        // The planted name is left alone and the store works as ever.
        EXPECT_EQ(run.err, "") << row.name;
        EXPECT_EQ(run.xOffset, 7) << row.name;
        EXPECT_EQ(run.scale, 3) << row.name;
        return;
    }
    EXPECT_EQ(run.err, "pelmorath-preview: the settings store " + d +
                           "/pelmorath-preview/registry.reg is not used: " + why +
                           "; the built-in settings are used and nothing is saved\n")
        << row.name;
    EXPECT_EQ(run.xOffset, 0) << row.name << ": a refused store was read";
    EXPECT_EQ(run.scale, 1) << row.name;
    EXPECT_EQ(Snapshot(d, {"report", "stderr"}), allBefore) << row.name << ": something was written";
}

INSTANTIATE_TEST_SUITE_P(Plants, PlantedStore, ::testing::Range(0, static_cast<int>(PlantRows().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(PlantRows()[static_cast<size_t>(info.param)].name);
                         });

// The user's own link to a store kept elsewhere goes on working, for root
// and for a user who is not.
TEST(PlantedStoreFile, TheUsersOwnLinkedStoreKeepsWorking) {
    if (geteuid() != 0) GTEST_SKIP() << "running as a second user needs root (CI runs the tests as root)";
    for (const uid_t user : {static_cast<uid_t>(0), OtherVictim}) {
        SCOPED_TRACE(user);
        TempDir dir;
        const std::string d = dir.Path();
        ASSERT_EQ(mkdir((d + "/dotfiles").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((d + "/pelmorath-preview").c_str(), 0700), 0);
        { std::ofstream(d + "/dotfiles/registry.reg") << GoodStore; }
        ASSERT_EQ(symlink("../dotfiles/registry.reg", (d + "/pelmorath-preview/registry.reg").c_str()), 0);
        for (const char* path : {"", "/dotfiles", "/dotfiles/registry.reg", "/pelmorath-preview",
                                 "/pelmorath-preview/registry.reg"})
            Own(d + path, user);
        const StartUp run = RunStartUp(dir, user);
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.xOffset, 7);
        EXPECT_EQ(run.scale, 3);
        EXPECT_TRUE(std::filesystem::is_symlink(d + "/pelmorath-preview/registry.reg"));
        std::stringstream saved;
        saved << std::ifstream(d + "/dotfiles/registry.reg", std::ios::binary).rdbuf();
        EXPECT_NE(saved.str().find("\"MainWindow_maximized\"=dword:00000000"), std::string::npos) << saved.str();
        struct stat info {};
        ASSERT_EQ(stat((d + "/dotfiles/registry.reg").c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, user);
        EXPECT_EQ(info.st_mode & 07777, 0600u);
    }
}

// A damaged store of root's in a user's own folder: protected hard links
// (fs.protected_hardlinks) forbid the user a hard link to it, so it is
// copied aside, and the save goes through.
TEST(PlantedStoreFile, ADamagedStoreOfRootsIsCopiedAsideForAUser) {
    if (geteuid() != 0) GTEST_SKIP() << "running as a second user needs root (CI runs the tests as root)";
    TempDir dir;
    const std::string d = dir.Path();
    const std::string folder = d + "/pelmorath-preview";
    const std::string store = folder + "/registry.reg";
    const std::string damaged = std::string(kHeader) + kSection + "\"YOffset\"=dword:00000005\r\n\"XOffset\"=dwo";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    { std::ofstream(store, std::ios::binary) << damaged; }
    ASSERT_EQ(chmod(store.c_str(), 0644), 0);
    Own(d, OtherVictim);
    Own(folder, OtherVictim);
    std::string protectedLinks;
    std::ifstream("/proc/sys/fs/protected_hardlinks") >> protectedLinks;

    const StartUp run = RunStartUp(dir, OtherVictim);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.yOffset, 5);
    EXPECT_EQ(run.err, "pelmorath-preview: the settings store " + store +
                           " has 1 unreadable line (first: line 5); its readable settings were kept and the file "
                           "was saved as " + store + ".damaged\n");
    std::stringstream kept;
    kept << std::ifstream(store + ".damaged", std::ios::binary).rdbuf();
    EXPECT_EQ(kept.str(), damaged);
    struct stat info {};
    ASSERT_EQ(stat((store + ".damaged").c_str(), &info), 0);
    if (protectedLinks == "1") {
        EXPECT_EQ(info.st_uid, OtherVictim) << "not a copy";
        EXPECT_EQ(info.st_nlink, 1u);
    }
    ASSERT_EQ(stat(store.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, OtherVictim);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    std::stringstream saved;
    saved << std::ifstream(store, std::ios::binary).rdbuf();
    EXPECT_NE(saved.str().find("\"YOffset\"=dword:00000005\r\n"), std::string::npos) << saved.str();
    EXPECT_NE(saved.str().find("\"MainWindow_maximized\"=dword:00000000"), std::string::npos) << saved.str();
}

INSTANTIATE_TEST_SUITE_P(Stores, HostileStore, ::testing::Range(0, static_cast<int>(StoreRows().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(StoreRows()[static_cast<size_t>(info.param)].name);
                         });

}  // namespace
