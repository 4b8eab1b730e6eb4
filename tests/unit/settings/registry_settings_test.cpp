// The view settings in the registry: loading with their defaults over
// every kind of stored data, saving, and the store file a person reads.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>
#include <filesystem>
#include <string>

#include "platform/registry/registry_store.h"
#include "platform/test_hooks.h"
#include "render/preview_state.h"
#include "settings/registry_settings.h"
#include "unit/platform/registry/temp_store.h"

using namespace pelmorath::registry;

namespace {

// Checks how the view settings pass between the PreviewState global and a registry key whose store
// is a text file. A typical test makes a TempStore, writes the store's text, resets PreviewState
// and loads; saving tests then compare the file as text. PreviewState lives as long as the
// process, so it has to be reset before a load or save that depends on it. Tests that limit file
// sizes, make a flush fail or measure memory run their body through InChild, which keeps those
// effects out of the test process and hands back what was written to standard error.
const char* const Key = "Pelmorath Preview";
const std::string Header = "Windows Registry Editor Version 5.00\r\n\r\n";
const std::string Section = "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\r\n";

// PELMORATH_FIXTURES is a macro set outside this code and has to expand to text, as it is used to
// build a std::string.
std::string Fixture(const std::string& name) {
    return TempStore::ReadFile(std::string(PELMORATH_FIXTURES) + "/registry/" + name);
}

// The five numbers that most tests compare at once. It is a plain aggregate, so a case can list
// them in braces in this order. TravelMoves is not among them and has tests of its own.
struct ViewSettings {
    int XOffset, YOffset, XDrillOffset, YDrillOffset, Scale;
    bool operator==(const ViewSettings&) const = default;
};

// GoogleTest prints values through this operator when a comparison fails; without it the message
// would show raw bytes.
std::ostream& operator<<(std::ostream& out, const ViewSettings& v) {
    return out << "(" << v.XOffset << ", " << v.YOffset << ", " << v.XDrillOffset << ", " << v.YDrillOffset
               << ", scale " << v.Scale << ")";
}

// Reads the global, so it shows a load only after the result has been assigned to
// PreviewState.View.
ViewSettings CurrentView() {
    return {PreviewState.View.XOffset, PreviewState.View.YOffset, PreviewState.View.XDrillOffset, PreviewState.View.YDrillOffset,
            PreviewState.View.Scale};
}

struct LoadCase {
    const char* What;
    const char* Store;  // nullptr: no store file at all
    ViewSettings Loaded;
};

TEST(ViewSettingsLoad, EachKindOfStoredDataLoadsOrKeepsTheDefault) {
    // A value is taken when its data fits the four bytes of an int, whatever its type. "abc" and
    // its terminator are the bytes 61 62 63 00, read with the lowest first as 0x00636261. "abcd"
    // needs five bytes, so the default stays. Shorter data is filled up with zeros: 34,12 gives
    // 0x1234. A scale below 1 is raised to 1 after reading.
    const LoadCase cases[] = {
        {"first run, no store", nullptr, {0, 0, 0, 0, 1}},
        {"store without the key",
         "[HKEY_CURRENT_USER\\Software\\Other]\r\n\"XOffset\"=dword:00000005\r\n",
         {0, 0, 0, 0, 1}},
        {"key without values", "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\r\n", {0, 0, 0, 0, 1}},
        {"one value missing",
         "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\r\n"
         "\"XOffset\"=dword:00000001\r\n\"XDrillOffset\"=dword:00000003\r\n"
         "\"YDrillOffset\"=dword:00000004\r\n\"Scale\"=dword:00000005\r\n",
         {1, 0, 3, 4, 5}},
        {"negative values",
         "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\r\n"
         "\"XOffset\"=dword:ffffffec\r\n\"YOffset\"=dword:80000000\r\n\"XDrillOffset\"=dword:ffffffff\r\n",
         {-20, INT_MIN, -1, 0, 1}},
        {"text of four characters and an 8-byte number are too long",
         "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\r\n"
         "\"XOffset\"=\"abcd\"\r\n\"YOffset\"=hex(b):05,00,00,00,00,00,00,00\r\n\"Scale\"=\"2222\"\r\n",
         {0, 0, 0, 0, 1}},
        {"text of three characters fits with its terminator",
         "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\r\n\"XOffset\"=\"abc\"\r\n",
         {0x00636261, 0, 0, 0, 1}},
        {"four binary bytes are a little-endian integer",
         "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\r\n"
         "\"XOffset\"=hex:2a,00,00,80\r\n\"Scale\"=hex:07,00,00,00\r\n",
         {static_cast<int>(0x8000002Au), 0, 0, 0, 7}},
        {"two binary bytes fill the low half",
         "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\r\n\"YOffset\"=hex:34,12\r\n",
         {0, 0x1234, 0, 0, 1}},
        {"empty binary data is zero",
         "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\r\n\"XDrillOffset\"=hex:\r\n",
         {0, 0, 0, 0, 1}},
        {"names in other cases", "[hkey_current_user\\SOFTWARE\\PELMORATH PREVIEW]\r\n\"scale\"=dword:00000009\r\n",
         {0, 0, 0, 0, 9}},
        {"a scale of 0 becomes 1",
         "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\r\n\"Scale\"=dword:00000000\r\n",
         {0, 0, 0, 0, 1}},
        {"a scale of -3 becomes 1",
         "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\r\n\"Scale\"=dword:fffffffd\r\n",
         {0, 0, 0, 0, 1}},
        {"the largest scale stays",
         "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\r\n\"Scale\"=dword:7fffffff\r\n",
         {0, 0, 0, 0, INT_MAX}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.What);
        TempStore store;
        if (c.Store != nullptr) store.WriteStore(Header + c.Store);
        // Puts back the defaults that the cases count on, offsets of 0 and a scale of 1, which the
        // previous case may have changed.
        PreviewState = PreviewStateRecord{};
        PreviewState.View = LoadViewSettings(Key, PreviewState.View);
        EXPECT_EQ(CurrentView(), c.Loaded);
        // Checked in each case, because a key or value that is missing or too long leaves the load
        // by another path, and that path has to close its key as well.
        EXPECT_EQ(OpenRegistryHandleCountForTest(), 0u);
        // Loading never writes.
        EXPECT_EQ(store.StoreExists(), c.Store != nullptr);
        // Compared as text, so a load that put the store into another form or corrected a bad
        // value in it would fail.
        if (c.Store != nullptr) {
            EXPECT_EQ(store.ReadStore(), Header + c.Store);
        }
    }
}

// The view passed in supplies the default of each field, so the four fields missing from the store
// keep 11, -12, 13 and 14. All five numbers differ, so a default given to the wrong field shows.
TEST(ViewSettingsLoad, EachFieldIsItsOwnDefault) {
    TempStore store;
    store.WriteStore(Header + Section + "\"YOffset\"=dword:00000002\r\n");
    PreviewState = PreviewStateRecord{};
    PreviewState.View.XOffset = 11;
    PreviewState.View.XDrillOffset = -12;
    PreviewState.View.YDrillOffset = 13;
    PreviewState.View.Scale = 14;
    PreviewState.View = LoadViewSettings(Key, PreviewState.View);
    EXPECT_EQ(CurrentView(), (ViewSettings{11, 2, -12, 13, 14}));
}

TEST(ViewSettingsLoad, ShortDataNeverKeepsBytesOfTheDefault) {
    TempStore store;
    store.WriteStore(Header + Section + "\"One\"=hex:7f\r\n\"Three\"=hex:01,02,03\r\n");
    // The default -1 has all its bits set, so any byte of it left in the result would show: 7f
    // laid over it would give 0xFFFFFF7F instead of 0x7F.
    EXPECT_EQ(LoadSetting(-1, Key, "One"), 0x7F);
    EXPECT_EQ(LoadSetting(-1, Key, "Three"), 0x030201);
    EXPECT_EQ(LoadSetting(-1, Key, "Missing"), -1);
    EXPECT_EQ(LoadSetting(-1, "No Such Key", "One"), -1);
    EXPECT_EQ(OpenRegistryHandleCountForTest(), 0u);
}

TEST(ViewSettingsLoad, AHandWrittenStoreLoads) {
    TempStore store;
    store.WriteStore(Fixture("hand-written-store.reg"));
    PreviewState = PreviewStateRecord{};
    PreviewState.View = LoadViewSettings(Key, PreviewState.View);
    EXPECT_EQ(CurrentView(), (ViewSettings{-1000, 500, -25, 1, 4}));
}

TEST(ViewSettingsLoad, TravelMovesAreShownUnlessTheStoreSaysZero) {
    // Store holds the value lines alone here; the loop puts Header and Section before them,
    // whereas a LoadCase brings its own section.
    struct Case {
        const char* What;
        const char* Store;  // nullptr: no store file at all
        int Loaded;
    };
    // The stored number is reduced to 0 or 1, so ffffffff loads as 1 and not as -1. Short data is
    // filled up with zeros as for the other settings, which makes a single 00 byte a stored zero.
    // Eight bytes do not fit, so the zeros in them do not hide the moves.
    const Case cases[] = {
        {"first run, no store", nullptr, 1},
        {"a store of an older viewer", "\"XOffset\"=dword:00000005\r\n\"Scale\"=dword:00000002\r\n", 1},
        {"hidden", "\"TravelMoves\"=dword:00000000\r\n", 0},
        {"shown", "\"TravelMoves\"=dword:00000001\r\n", 1},
        {"any other number edited in by hand shows them", "\"TravelMoves\"=dword:ffffffff\r\n", 1},
        {"one zero byte", "\"TravelMoves\"=hex:00\r\n", 0},
        {"too long to read: the default", "\"TravelMoves\"=hex(b):00,00,00,00,00,00,00,00\r\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TempStore store;
        if (c.Store != nullptr) store.WriteStore(Header + Section + c.Store);
        PreviewState = PreviewStateRecord{};
        PreviewState.View = LoadViewSettings(Key, PreviewState.View);
        EXPECT_EQ(PreviewState.View.TravelMoves, c.Loaded);
    }
}

TEST(ViewSettingsSave, TravelMovesSurviveARestart) {
    TempStore store;
    // The last 0 is saved over a stored 1, so a save that wrote nothing for zero would be found
    // out.
    for (int travel : {0, 1, 0}) {
        SCOPED_TRACE(travel);
        PreviewState = PreviewStateRecord{};
        PreviewState.View.TravelMoves = travel;
        SaveViewSettings(Key, PreviewState.View);
        // Forgets the value just saved, as a new process would, so what is loaded next must come
        // from the store.
        PreviewState = PreviewStateRecord{};
        PreviewState.View = LoadViewSettings(Key, PreviewState.View);
        EXPECT_EQ(PreviewState.View.TravelMoves, travel);
    }
    EXPECT_NE(store.ReadStore().find("\"TravelMoves\"=dword:00000000\r\n"), std::string::npos);
}

TEST(ViewSettingsSave, SavingWithoutAKeyCreatesItAndWritesTheFiveInOrder) {
    TempStore store;
    PreviewState = PreviewStateRecord{};
    PreviewState.View.XOffset = -20;
    PreviewState.View.YOffset = 35;
    PreviewState.View.XDrillOffset = 0;
    PreviewState.View.YDrillOffset = -1;
    PreviewState.View.Scale = 3;
    SaveViewSettings(Key, PreviewState.View);
    EXPECT_EQ(OpenRegistryHandleCountForTest(), 0u);
    // Compared with the fixture byte for byte, which covers the header, the order and the line
    // ends too. A save of the view also writes TravelMoves after Scale.
    EXPECT_EQ(store.ReadStore(), Fixture("view-settings-saved.reg"));

    PreviewState = PreviewStateRecord{};
    PreviewState.View = LoadViewSettings(Key, PreviewState.View);
    EXPECT_EQ(CurrentView(), (ViewSettings{-20, 35, 0, -1, 3}));
}

TEST(ViewSettingsSave, ExtremeValuesSurviveASaveAndALoad) {
    TempStore store;
    for (int value : {INT_MIN, INT_MIN + 1, -20, -1, 0, 1, 0x12345678, INT_MAX}) {
        SaveSetting(value, Key, "XOffset");
        // The default always differs from the value saved: 1 when the value is 0, else 0. A load
        // that fell back to its default could therefore not pass.
        EXPECT_EQ(LoadSetting(value == 0 ? 1 : 0, Key, "XOffset"), value);
    }
    EXPECT_EQ(OpenRegistryHandleCountForTest(), 0u);
}

TEST(ViewSettingsSave, ASaveChangesItsValueInPlaceAndKeepsTheRest) {
    TempStore store;
    store.WriteStore(Header + Section +
                     "\"MainWindow_left\"=dword:00000010\r\n"
                     "\"Scale\"=\"text\"\r\n"
                     "\"Unrelated\"=hex:01\r\n\r\n");
    SaveSetting(2, Key, "Scale");
    SaveSetting(-5, Key, "YOffset");
    // Scale changes from text to a number and keeps its place between its neighbours. YOffset was
    // not there, so it is added after the last value; -5 is written as fffffffb.
    EXPECT_EQ(store.ReadStore(), Header + Section +
                                     "\"MainWindow_left\"=dword:00000010\r\n"
                                     "\"Scale\"=dword:00000002\r\n"
                                     "\"Unrelated\"=hex:01\r\n"
                                     "\"YOffset\"=dword:fffffffb\r\n"
                                     "\r\n");
}

TEST(ViewSettingsSave, AStoreThatCannotBeWrittenLosesNothingAndStopsNothing) {
    TempStore store;
    // A folder where the store should be: nothing can be read or written.
    std::filesystem::create_directories(store.StorePath() + "/inside");
    // Catches the messages the failed save may print, so that they do not mix with the test's own
    // output. Their wording is not checked here.
    StderrCapture capture;
    PreviewState = PreviewStateRecord{};
    PreviewState.View.Scale = 6;
    SaveViewSettings(Key, PreviewState.View);
    PreviewState.View = LoadViewSettings(Key, PreviewState.View);
    // The scale of 6 was never stored. It survives because the view passed to the load is its own
    // default.
    EXPECT_EQ(CurrentView(), (ViewSettings{0, 0, 0, 0, 6}));
    EXPECT_TRUE(std::filesystem::is_directory(store.StorePath() + "/inside"));
    EXPECT_EQ(OpenRegistryHandleCountForTest(), 0u);
    capture.Text();
}

// Sets a file's modification time an hour back, as a store saved by an
// earlier run has.
void SettleStore(const TempStore& store) {
    // The first entry is the access time and the second the modification time; both are set to the
    // same moment.
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    // A failed ASSERT leaves this helper and not the test that called it, so the test goes on with
    // a store that is not settled.
    ASSERT_EQ(utimensat(AT_FDCWD, store.StorePath().c_str(), times, 0), 0);
}

// Start-up reads the store about a dozen times; a file that stays the same
// is parsed once, and any change to it is seen.
TEST(ViewSettingsLoad, StartUpParsesASettledStoreOnceAndSeesEveryChange) {
    TempStore store;
    const std::string text = Header + Section + "\"XOffset\"=dword:00000005\r\n\"Scale\"=dword:00000003\r\n";
    store.WriteStore(text);
    SettleStore(store);
    ResetStoreForTest();
    // Only the difference to this count is used, so the value the counter starts from does not
    // matter.
    const size_t before = StoreParseCountForTest();
    PreviewState = PreviewStateRecord{};
    PreviewState.View = LoadViewSettings(Key, PreviewState.View);
    for (const char* name : {"MainWindow_left", "MainWindow_right", "MainWindow_top", "MainWindow_bottom"})
        LoadSetting(0, Key, name);
    EXPECT_EQ(CurrentView(), (ViewSettings{5, 0, 0, 0, 3}));
    // One parse has to serve the whole view and the four window values, which are missing from the
    // store: looking for a missing value must not read the file again.
    EXPECT_EQ(StoreParseCountForTest(), before + 1);

    // The same size and the same modification time, changed in place.
    std::string edited = text;
    // Eight digits replace eight, so the size stays the same and cannot give the change away. The
    // search finds Scale, since XOffset holds 00000005.
    edited.replace(edited.find("00000003"), 8, "00000004");
    store.WriteStore(edited);
    SettleStore(store);
    EXPECT_EQ(LoadSetting(0, Key, "Scale"), 4);
    // ... and put in place by a rename.
    edited.replace(edited.find("00000004"), 8, "00000006");
    // Written next to the store, so the rename stays within one file system and replaces the store
    // in one step with a different file. The stream is a temporary that closes at the end of its
    // statement, so the text is written out before the rename.
    const std::string elsewhere = store.Folder() + "/new";
    { std::ofstream(elsewhere, std::ios::binary) << edited; }
    chmod(elsewhere.c_str(), 0600);
    ASSERT_EQ(rename(elsewhere.c_str(), store.StorePath().c_str()), 0);
    SettleStore(store);
    EXPECT_EQ(LoadSetting(0, Key, "Scale"), 6);
    // A store just written is parsed at every read (a load reads twice: the
    // key, then the value), since its clock may not yet tell a second change
    // from the first.
    const size_t settled = StoreParseCountForTest();
    store.WriteStore(text);
    EXPECT_EQ(LoadSetting(0, Key, "Scale"), 3);
    EXPECT_EQ(StoreParseCountForTest(), settled + 2);
}

struct ChildRun {
    // True only when the child ended by itself with code 0. A body therefore returns 0 for success
    // and another number to tell which of its steps failed; a child ended by a signal counts as
    // failed.
    bool Ended = false;
    std::string Err;
};

// Runs `body` in a child process with its standard error stream kept (in
// a pipe, which no file size limit cuts short).
template <typename Body>
ChildRun InChild(Body body) {
    // Entry 0 is the end to read from and entry 1 the end to write to.
    int errors[2];
    ChildRun run;
    if (pipe(errors) != 0) return run;
    const pid_t pid = fork();
    if (pid == 0) {
        // From here on what the child writes to standard error goes into the pipe, including
        // messages from the store code.
        dup2(errors[1], 2);
        close(errors[0]);
        // The child begins as a copy of the parent's memory, so store state from before the fork
        // is reset before the body runs.
        ResetStoreForTest();
        const int code = body();
        // _exit does not flush the C streams, so text still held in one would be lost.
        std::fflush(stderr);
        // Ends the child at this point. If it returned instead, it would run the rest of the test
        // a second time and destroy the parent's TempStore object in its own copy.
        _exit(code);
    }
    // The parent has to give up its own writing end: while one is open, read waits for more data
    // and the loop below would not end.
    close(errors[1]);
    int status = 0;
    run.Ended = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    char buffer[4096];
    ssize_t got;
    while ((got = read(errors[0], buffer, sizeof buffer)) > 0) run.Err.append(buffer, static_cast<size_t>(got));
    close(errors[0]);
    return run;
}

// On a full disk a damaged store is kept aside by a link, which needs no
// room, and then nothing can be saved: each is said once, not once a value.
TEST(ViewSettingsSave, ADamagedStoreOnAFullDiskIsReportedOnce) {
    TempStore store;
    const std::string damaged = Header + Section + "\"XOffset\"=dword:zz\r\n\"Scale\"=dword:00000002\r\n";
    store.WriteStore(damaged);
    const ChildRun run = InChild([] {
        // A write past the size limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored the write fails with "File too large" and the code under test can report
        // it.
        signal(SIGXFSZ, SIG_IGN);
        // One byte as both the soft and the hard limit. It holds for the child alone, so the
        // parent can go on writing files.
        const rlimit full{1, 1};
        if (setrlimit(RLIMIT_FSIZE, &full) != 0) return 2;
        PreviewState = PreviewStateRecord{};
        PreviewState.View = LoadViewSettings(Key, PreviewState.View);
        SaveViewSettings(Key, PreviewState.View);
        // The second save fails in the same way, yet the expected text below holds the message
        // once.
        SaveViewSettings(Key, PreviewState.View);
        // The readable line after the damaged one has to load, which gives a scale of 2.
        return PreviewState.View.Scale == 2 ? 0 : 3;
    });
    ASSERT_TRUE(run.Ended) << run.Err;
    EXPECT_EQ(run.Err, "pelmorath-preview: the settings store " + store.StorePath() +
                           " has 1 unreadable line (first: line 4); its readable settings were kept and the file "
                           "was saved as " + store.StorePath() + ".damaged\n"
                           "pelmorath-preview: settings not saved: cannot write " + store.StorePath() +
                           ": File too large\n");
    // Both names hold the damaged text unchanged: the copy was made and the failed saves did not
    // touch the store itself.
    EXPECT_EQ(store.ReadStore(), damaged);
    EXPECT_EQ(TempStore::ReadFile(store.StorePath() + ".damaged"), damaged);
}

TEST(ViewSettingsSave, AFailedFlushIsToldInOneLineAndTheStoreStays) {
    TempStore store;
    const std::string before = Header + Section + "\"Scale\"=dword:00000002\r\n\r\n";
    store.WriteStore(before);
    const ChildRun run = InChild([] {
        // Set inside the child, so the failure does not reach the store code of the test process.
        FailStoreSyncForTest(StoreSync::TemporaryFile);
        PreviewState = PreviewStateRecord{};
        PreviewState.View.Scale = 5;
        SaveViewSettings(Key, PreviewState.View);
        return 0;
    });
    ASSERT_TRUE(run.Ended);
    EXPECT_EQ(run.Err, "pelmorath-preview: settings not saved: cannot write " + store.StorePath() +
                           ": Input/output error\n");
    // The old scale of 2 is still there, so the flush must fail before the new text takes the
    // store's place.
    EXPECT_EQ(store.ReadStore(), before);
}

// Returns the number of one line of the process status, or -1 when no line starts with the field.
// The field has to include its colon, because the number is read from right after it: stol skips
// the blanks and stops at the unit, so "VmRSS:   5120 kB" gives 5120.
long StatusKib(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
    }
    return -1;
}

// A store far larger than any real one is never read into memory: it is
// kept aside as it is, said once, and the settings start afresh.
TEST(ViewSettingsSave, AHundredMegabyteStoreIsSetAsideInBoundedMemory) {
    TempStore store;
    // A valid scale of 2 stands at the start of the file. The child expects 1, which shows that
    // even this readable part was not used.
    store.WriteStore(Header + Section + "\"Scale\"=dword:00000002\r\n");
    ASSERT_EQ(truncate(store.StorePath().c_str(), 100 << 20), 0);  // sparse: no room taken
    const ChildRun run = InChild([] {
        // The peak resident size from here on.
        std::ofstream("/proc/self/clear_refs") << "5";
        // Resident size at this moment. VmHWM is the highest it reached since the reset above, so
        // the difference taken later is the growth caused by the load and the save.
        const long start = StatusKib("VmRSS:");
        PreviewState = PreviewStateRecord{};
        PreviewState.View = LoadViewSettings(Key, PreviewState.View);
        PreviewState.View.XOffset = -3;
        SaveViewSettings(Key, PreviewState.View);
        const long peak = StatusKib("VmHWM:");
        // The limit is 8 * 1024 KiB = 8 MiB, far below the 100 MiB of the file, so reading it
        // whole could not pass. The result goes to standard error because that is the text InChild
        // hands back, and the amount is given when it is too high.
        std::fprintf(stderr, "grew %s\n", peak - start < 8 * 1024 ? "little" : std::to_string(peak - start).c_str());
        return PreviewState.View.Scale == 1 ? 0 : 3;
    });
    ASSERT_TRUE(run.Ended) << run.Err;
    EXPECT_EQ(run.Err, "pelmorath-preview: the settings store " + store.StorePath() +
                           " is larger than 16 MiB; it was not read and was saved as " + store.StorePath() +
                           ".damaged\ngrew little\n");
    // Asks for the size without reading the 100 MiB into the test.
    struct stat kept {};
    ASSERT_EQ(stat((store.StorePath() + ".damaged").c_str(), &kept), 0);
    EXPECT_EQ(kept.st_size, 100 << 20);
    // The new store holds what was saved and nothing from the old one: XOffset -3 as fffffffd and
    // the defaults for the rest.
    EXPECT_EQ(store.ReadStore(), Header + Section +
                                     "\"XOffset\"=dword:fffffffd\r\n\"YOffset\"=dword:00000000\r\n"
                                     "\"XDrillOffset\"=dword:00000000\r\n\"YDrillOffset\"=dword:00000000\r\n"
                                     "\"Scale\"=dword:00000001\r\n\"TravelMoves\"=dword:00000001\r\n\r\n");
}

}  // namespace
