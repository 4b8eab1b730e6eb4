// The unit (key U) in the store: the value Units after TravelMoves, written
// only once it is not thou or the store already holds it.
#include <gtest/gtest.h>

#include <string>

#include "render/preview_state.h"
#include "settings/registry_settings.h"
#include "unit/platform/registry/temp_store.h"

namespace {

const char* const Key = "Pelmorath Preview";
const std::string Header = "Windows Registry Editor Version 5.00\r\n\r\n";
const std::string Section = "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\r\n";

TEST(UnitsSetting, AStoreWithoutItOrWithAnUnknownValueGivesThou) {
    const struct {
        const char* what;
        const char* store;  // nullptr: no store at all
        int loaded;
    } cases[] = {
        {"first run", nullptr, 0},
        {"a store of an older viewer", "\"TravelMoves\"=dword:00000000\r\n", 0},
        {"thou", "\"Units\"=dword:00000000\r\n", 0},
        {"mm", "\"Units\"=dword:00000001\r\n", 1},
        {"inch", "\"Units\"=dword:00000002\r\n", 2},
        {"three, edited in by hand", "\"Units\"=dword:00000003\r\n", 0},
        {"minus one", "\"Units\"=dword:ffffffff\r\n", 0},
        {"too long to read", "\"Units\"=hex(b):01,00,00,00,00,00,00,00\r\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempStore store;
        if (c.store != nullptr) store.WriteStore(Header + Section + c.store);
        const View view = LoadViewSettings(Key, View{});
        EXPECT_EQ(view.Units, c.loaded);
    }
}

TEST(UnitsSetting, ItIsWrittenAfterTravelMovesOnceItIsNotThou) {
    TempStore store;
    const std::string older = Header + Section +
                              "\"XOffset\"=dword:00000000\r\n\"YOffset\"=dword:00000000\r\n"
                              "\"XDrillOffset\"=dword:00000000\r\n\"YDrillOffset\"=dword:00000000\r\n"
                              "\"Scale\"=dword:00000001\r\n\"TravelMoves\"=dword:00000001\r\n";
    // Never changed: the store stays as an older viewer wrote it.
    SaveViewSettings(Key, View{});
    EXPECT_EQ(store.ReadStore(), older + "\r\n");
    View mm;
    mm.Units = 1;
    SaveViewSettings(Key, mm);
    EXPECT_EQ(store.ReadStore(), older + "\"Units\"=dword:00000001\r\n\r\n");
    EXPECT_EQ(LoadViewSettings(Key, View{}).Units, 1);
    // Back to thou: the value is there, so thou is written over it.
    SaveViewSettings(Key, View{});
    EXPECT_EQ(store.ReadStore(), older + "\"Units\"=dword:00000000\r\n\r\n");
    EXPECT_EQ(LoadViewSettings(Key, View{}).Units, 0);
    View inch;
    inch.Units = 2;
    SaveViewSettings(Key, inch);
    EXPECT_EQ(LoadViewSettings(Key, View{}).Units, 2);
}

}  // namespace
