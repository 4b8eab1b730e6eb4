// The exit's saves in one batch: the store they leave is byte for byte the
// one the same saves leave value by value, whatever store they start from.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/pelmorath_platform.h"
#include "platform/test_hooks.h"
#include "settings/registry_settings.h"
#include "settings/save_batch.h"
#include "settings/window_placement.h"
#include "unit/platform/registry/temp_store.h"

namespace {

const char* const Key = "Pelmorath Preview";
const std::string Header = "Windows Registry Editor Version 5.00\r\n\r\n";
const std::string Section = "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\r\n";

// Everything a run leaves behind, so that two runs can be compared field by field. Names shows an
// extra or missing file whose content no other field holds, and Err shows a message that came
// twice or not at all.
struct Saved {
    std::string Store;
    std::string Damaged;  // registry.reg.damaged, "" when none
    std::vector<std::string> Names;  // what the folder holds
    std::string Err;
};

// The exit's saves (placement, then the view) over a store that starts as
// `start` (none when nullptr), in a batch or value by value.
Saved SaveAtExit(const std::string* start, bool batched) {
    TempStore store;
    // All runs share one process, so registry and window state is reset before the saves and again
    // at the end. Otherwise the second run of a pair could start from what the first one left.
    pelmorath::registry::ResetStoreForTest();
    // A null start and an empty string are different cases: the first leaves the folder without a
    // store, the second writes one with no text in it.
    if (start != nullptr) store.WriteStore(*start);
    ResetWindowsForTest();
    EXPECT_TRUE(SelectWindowBackend(WindowBackend::Offscreen));
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "BatchTest";
    RegisterClassExA(&windowClass);
    // Position and size give the stored edges: right is -30 + 800 = 770 (0x302) and bottom is 40 +
    // 600 = 640 (0x280).
    HWND window = CreateWindowExA(0, "BatchTest", "", WS_SYSMENU | WS_THICKFRAME, -30, 40, 800, 600, nullptr,
                                  nullptr, nullptr, nullptr);
    EXPECT_NE(window, nullptr);
    View view;
    view.XOffset = -120;
    view.YOffset = 75;
    view.XDrillOffset = -454;
    view.YDrillOffset = 378;
    view.Scale = 4;
    view.TravelMoves = 0;
    Saved saved;
    {
        StderrCapture capture;
        if (batched) {
            // Must be a named object: a temporary would be gone before the first save. It ends
            // with this block, so whatever its destructor writes or reports comes before
            // capture.Text() and ReadStore() below.
            const SettingsSaveBatch together;
            SaveWindowPlacement(window, Key, "MainWindow");
            SaveViewSettings(Key, view);
        } else {
            SaveWindowPlacement(window, Key, "MainWindow");
            SaveViewSettings(Key, view);
        }
        saved.Err = capture.Text();
    }
    saved.Store = store.ReadStore();
    saved.Damaged = TempStore::ReadFile(store.StorePath() + ".damaged");
    for (const auto& entry : std::filesystem::directory_iterator(store.Folder()))
        saved.Names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order, so unsorted names could differ between two equal
    // folders.
    std::sort(saved.Names.begin(), saved.Names.end());
    // The paths in the messages differ only by the temporary folder.
    for (size_t at; (at = saved.Err.find(store.Root())) != std::string::npos;)
        saved.Err.replace(at, store.Root().size(), "ROOT");
    ResetWindowsForTest();
    pelmorath::registry::ResetStoreForTest();
    return saved;
}

TEST(SettingsSaveBatch, LeavesTheSameBytesAsTheSavesValueByValue) {
    const std::string older = Header + "; kept above the section\r\n" + Section +
                              "\"Scale\"=dword:00000002\r\n; before XOffset\r\n\"XOffset\"=dword:00000005\r\n\r\n"
                              "[HKEY_CURRENT_USER\\Software\\Other]\r\n\"Name\"=\"text\"\r\n@=hex:01,02\r\n\r\n";
    // Key and value names are case-insensitive in the registry, so these entries are the ones the
    // saves address, under another spelling.
    const std::string otherCase = Header + "[HKEY_CURRENT_USER\\SOFTWARE\\pelmorath preview]\r\n"
                                           "\"xoffset\"=dword:00000001\r\n\"MAINWINDOW_LEFT\"=dword:00000002\r\n";
    const std::string plainLf = "\xEF\xBB\xBFWindows Registry Editor Version 5.00\n\n"
                                "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\n\"Scale\"=dword:3\n";
    // The broken line stands between two good ones, so the comparison also covers what happens to
    // values before and after the damage.
    const std::string damaged = Header + Section + "\"YOffset\"=dword:00000005\r\n\"XOffset\"=dwo\r\n"
                                                   "\"Scale\"=dword:00000002\r\n";
    // A minus sign before the key name deletes the key, so the Scale set above it no longer counts
    // once the whole text is read.
    const std::string deleted = Header + Section + "\"Scale\"=dword:00000002\r\n\r\n"
                                "[-HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\r\n\r\n";
    std::string utf16 = "\xFF\xFE";
    // The text is plain ASCII, so a zero byte after each character makes it UTF-16 little-endian,
    // matching the FF FE mark in front.
    for (char c : Header + Section + "\"Scale\"=dword:00000002\r\n") {
        utf16.push_back(c);
        utf16.push_back('\0');
    }
    struct Case {
        const char* name;
        const std::string* start;
    };
    const std::string empty;
    const Case cases[] = {
        {"first run", nullptr},
        {"empty file", &empty},
        {"an older viewer's store among other keys and comments", &older},
        {"names spelled in another case", &otherCase},
        {"LF line ends after a byte-order mark", &plainLf},
        {"UTF-16 as regedit exports", &utf16},
        {"a damaged store", &damaged},
        {"the section deleted further down", &deleted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Saved one = SaveAtExit(c.start, false);
        const Saved batch = SaveAtExit(c.start, true);
        // These checks only say that both ways agree, not that the bytes are right. The literal
        // text after the loop pins those down for the first run.
        EXPECT_EQ(batch.Store, one.Store);
        EXPECT_EQ(batch.Damaged, one.Damaged);
        EXPECT_EQ(batch.Names, one.Names);
        EXPECT_EQ(batch.Err, one.Err);
    }

    // The first run's store, as it has always been written.
    const Saved first = SaveAtExit(nullptr, true);
    // Values stand in the order they were saved: left, right, top, bottom and maximized, then the
    // view. Negative numbers appear in two's complement, so -30 is ffffffe2, -120 is ffffff88 and
    // -454 is fffffe3a.
    EXPECT_EQ(first.Store, Header + Section +
                               "\"MainWindow_left\"=dword:ffffffe2\r\n"
                               "\"MainWindow_right\"=dword:00000302\r\n"
                               "\"MainWindow_top\"=dword:00000028\r\n"
                               "\"MainWindow_bottom\"=dword:00000280\r\n"
                               "\"MainWindow_maximized\"=dword:00000000\r\n"
                               "\"XOffset\"=dword:ffffff88\r\n"
                               "\"YOffset\"=dword:0000004b\r\n"
                               "\"XDrillOffset\"=dword:fffffe3a\r\n"
                               "\"YDrillOffset\"=dword:0000017a\r\n"
                               "\"Scale\"=dword:00000004\r\n"
                               "\"TravelMoves\"=dword:00000000\r\n"
                               "\r\n");
    // The exact list also rules out a .damaged copy or a leftover temporary file after a normal
    // save.
    EXPECT_EQ(first.Names, (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));
    EXPECT_EQ(first.Err, "");
}

}  // namespace
