// The five view settings in the registry: loading with their defaults over
// every kind of stored data, saving, and the store file a person reads.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

#include "platform/registry/registry_store.h"
#include "platform/registry/registry_test_hooks.h"
#include "render/preview_state.h"
#include "settings/registry_settings.h"
#include "unit/platform/registry/temp_store.h"

using namespace pelmorath::registry;

namespace {

const char* const Key = "Pelmorath Preview";
const std::string Header = "Windows Registry Editor Version 5.00\r\n\r\n";
const std::string Section = "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\r\n";

std::string Fixture(const std::string& name) {
    return TempStore::ReadFile(std::string(PELMORATH_FIXTURES) + "/registry/" + name);
}

struct ViewSettings {
    int XOffset, YOffset, XDrillOffset, YDrillOffset, Scale;
    bool operator==(const ViewSettings&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ViewSettings& v) {
    return out << "(" << v.XOffset << ", " << v.YOffset << ", " << v.XDrillOffset << ", " << v.YDrillOffset
               << ", scale " << v.Scale << ")";
}

ViewSettings CurrentView() {
    return {PreviewState.XOffset, PreviewState.YOffset, PreviewState.XDrillOffset, PreviewState.YDrillOffset,
            PreviewState.Scale};
}

struct LoadCase {
    const char* What;
    const char* Store;  // nullptr: no store file at all
    ViewSettings Loaded;
};

TEST(ViewSettingsLoad, EachKindOfStoredDataLoadsOrKeepsTheDefault) {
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
        PreviewState = PreviewStateRecord{};
        LoadViewSettings(Key);
        EXPECT_EQ(CurrentView(), c.Loaded);
        EXPECT_EQ(OpenRegistryHandleCountForTest(), 0u);
        // Loading never writes.
        EXPECT_EQ(store.StoreExists(), c.Store != nullptr);
        if (c.Store != nullptr) {
            EXPECT_EQ(store.ReadStore(), Header + c.Store);
        }
    }
}

TEST(ViewSettingsLoad, EachFieldIsItsOwnDefault) {
    TempStore store;
    store.WriteStore(Header + Section + "\"YOffset\"=dword:00000002\r\n");
    PreviewState = PreviewStateRecord{};
    PreviewState.XOffset = 11;
    PreviewState.XDrillOffset = -12;
    PreviewState.YDrillOffset = 13;
    PreviewState.Scale = 14;
    LoadViewSettings(Key);
    EXPECT_EQ(CurrentView(), (ViewSettings{11, 2, -12, 13, 14}));
}

TEST(ViewSettingsLoad, ShortDataNeverKeepsBytesOfTheDefault) {
    TempStore store;
    store.WriteStore(Header + Section + "\"One\"=hex:7f\r\n\"Three\"=hex:01,02,03\r\n");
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
    LoadViewSettings(Key);
    EXPECT_EQ(CurrentView(), (ViewSettings{-1000, 500, -25, 1, 4}));
}

TEST(ViewSettingsSave, SavingWithoutAKeyCreatesItAndWritesTheFiveInOrder) {
    TempStore store;
    PreviewState = PreviewStateRecord{};
    PreviewState.XOffset = -20;
    PreviewState.YOffset = 35;
    PreviewState.XDrillOffset = 0;
    PreviewState.YDrillOffset = -1;
    PreviewState.Scale = 3;
    SaveViewSettings(Key);
    EXPECT_EQ(OpenRegistryHandleCountForTest(), 0u);
    EXPECT_EQ(store.ReadStore(), Fixture("view-settings-saved.reg"));

    PreviewState = PreviewStateRecord{};
    LoadViewSettings(Key);
    EXPECT_EQ(CurrentView(), (ViewSettings{-20, 35, 0, -1, 3}));
}

TEST(ViewSettingsSave, ExtremeValuesSurviveASaveAndALoad) {
    TempStore store;
    for (int value : {INT_MIN, INT_MIN + 1, -20, -1, 0, 1, 0x12345678, INT_MAX}) {
        SaveSetting(value, Key, "XOffset");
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
    StderrCapture capture;
    PreviewState = PreviewStateRecord{};
    PreviewState.Scale = 6;
    SaveViewSettings(Key);
    LoadViewSettings(Key);
    EXPECT_EQ(CurrentView(), (ViewSettings{0, 0, 0, 0, 6}));
    EXPECT_TRUE(std::filesystem::is_directory(store.StorePath() + "/inside"));
    EXPECT_EQ(OpenRegistryHandleCountForTest(), 0u);
    capture.Text();
}

}  // namespace
