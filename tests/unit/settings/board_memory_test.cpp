// The records the boards keep of their views: their names for any path, a
// view saved and loaded per board, the record a path does not own, and the
// bound of the most recent 100 boards.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "platform/win32.h"
#include "settings/board_memory.h"
#include "unit/platform/registry/temp_store.h"

namespace {

// Checks how each board's view is saved to and loaded from a registry key of its own, and how that
// key is named after the board's path. A test that touches the store makes a TempStore first,
// because the registry calls work on a text file which the tests also write and read directly.
// Records are made with SaveBoardView or written by hand as text, then judged through
// LoadBoardView, the raw text or the registry calls. Most board paths here name no real file,
// since a record needs just the path. The order of saves matters: it decides which record goes
// when there are too many.
const char* const Key = "Pelmorath Preview";
const std::string Header = "Windows Registry Editor Version 5.00\r\n\r\n";
const std::string BoardsSection = "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview\\Boards\\";

struct NameCase {
    const char* What;
    std::string Identity;
    std::string Name;  // the file name's letters, then 64-bit FNV-1a of the path
};

// The expected names are fixed text, so a change to the cleaning or the hash fails here; such a
// change would also leave records already stored under names that are no longer looked up.
// Cleaning works byte by byte: in "my board [v2]\é.scr" the blank, both brackets and the backslash
// give one _ each, and the two bytes of é give two.
TEST(BoardRecordNames, AnyPathGetsAShortValidKeyNameOfItsOwn) {
    const NameCase cases[] = {
        {"plain", "/boards/a.scr", "a.scr d2e503966f407e3d"},
        {"case tells paths apart on Linux", "/boards/A.scr", "A.scr 92a4eafce155d09d"},
        {"blanks, brackets, a backslash and UTF-8 made _", "/boards/my board [v2]\\\xc3\xa9.scr",
         "my_board__v2____.scr 2f00d41847f47fc8"},
        {"a line break", "/boards/line\nbreak.scr", "line_break.scr 04a886870ea2bd81"},
        {"no file name: the hash alone", "/boards/", "55ca652d0f1e5b70"},
        {"a long name cut to 40 characters", "/b/" + std::string(300, 'x') + ".scr",
         std::string(40, 'x') + " 678aecc52a8685ab"},
    };
    for (const NameCase& c : cases) {
        const std::string name = BoardRecordName(c.Identity);
        EXPECT_EQ(name, c.Name) << c.What;
        // The bound is 40 characters of file name, one blank and 16 hash digits: 40 + 1 + 16 = 57.
        // The long case reaches it exactly, and its cut also takes the ".scr" away.
        EXPECT_LE(name.size(), 57u) << c.What;
    }
}

TEST(BoardRecordNames, EveryNameMakesAKeyInTheStore) {
    TempStore store;
    // Characters that mean something in a registry path or in the store's text: the backslash
    // parts keys, brackets enclose a section, a line break ends it, and quotes, ;, = and @ belong
    // to the syntax of values and comments.
    const std::string odd[] = {"/boards/my board [v2]\\\xc3\xa9.scr", "/boards/line\nbreak.scr",
                               "/b/" + std::string(300, ']') + ".scr", "/\"quoted\";=@.scr"};
    for (const std::string& identity : odd) {
        const std::string path = std::string("Software\\Pelmorath Preview\\Boards\\") + BoardRecordName(identity);
        HKEY key = nullptr;
        // The class parameter of RegCreateKeyExA is a pointer to non-const char, so a string
        // literal cannot be passed directly.
        char noClass[] = "";
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, noClass, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS)
            << identity;
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    }
}

// Builds a view in one expression for saving and comparing. TravelMoves is not set here and keeps
// the default of a new BoardView; a test that needs another value sets it afterwards.
BoardView View(int scale, int x, int y, int dx, int dy, int mirrored, bool fromG) {
    BoardView v;
    v.View.Scale = scale;
    v.View.XOffset = x;
    v.View.YOffset = y;
    v.View.XDrillOffset = dx;
    v.View.YDrillOffset = dy;
    v.View.Mirrored = mirrored;
    v.DrillOffsetFromG = fromG;
    return v;
}

TEST(BoardMemory, EachBoardGetsBackItsOwnView) {
    TempStore store;
    TempDir boards;
    const std::string large = boards.Write("large.scr", "wire (0 0) (1 1)\n");
    const std::string example = boards.Write("example.scr", "wire (0 0) (1 1)\n");
    // Both boards are saved before either is loaded, so a single shared record would give the
    // first board the second one's view.
    SaveBoardView(Key, large.c_str(), View(7, -300, 40, -8331, 355, 1, true));
    SaveBoardView(Key, example.c_str(), View(1, 0, 0, -454, 378, 0, false));

    BoardView loaded;
    ASSERT_TRUE(LoadBoardView(Key, large.c_str(), &loaded));
    EXPECT_EQ(loaded, View(7, -300, 40, -8331, 355, 1, true));
    ASSERT_TRUE(LoadBoardView(Key, example.c_str(), &loaded));
    EXPECT_EQ(loaded, View(1, 0, 0, -454, 378, 0, false));

    // Left again with another view: the record changes in place.
    SaveBoardView(Key, large.c_str(), View(3, 1, 2, 3, 4, 1, false));
    ASSERT_TRUE(LoadBoardView(Key, large.c_str(), &loaded));
    EXPECT_EQ(loaded, View(3, 1, 2, 3, 4, 1, false));

    const std::string text = store.ReadStore();
    const std::string record = BoardsSection + BoardRecordName(large) + "]\r\n";
    const size_t at = text.find(record);
    ASSERT_NE(at, std::string::npos) << text;
    // Takes the text from just after the section line up to and including the blank line that ends
    // the record. Comparing the whole piece fixes the order of the values as well as their
    // content. This is the third save in the store, and Order is 3 although the board is the first
    // one: saving again gives a record a new number.
    EXPECT_EQ(text.substr(at + record.size(), text.find("\r\n\r\n", at) + 4 - at - record.size()),
              "\"Path\"=\"" + large + "\"\r\n"
              "\"XOffset\"=dword:00000001\r\n"
              "\"YOffset\"=dword:00000002\r\n"
              "\"XDrillOffset\"=dword:00000003\r\n"
              "\"YDrillOffset\"=dword:00000004\r\n"
              "\"Scale\"=dword:00000003\r\n"
              "\"Mirrored\"=dword:00000001\r\n"
              "\"DrillOffsetFromG\"=dword:00000000\r\n"
              "\"Order\"=dword:00000003\r\n"
              "\r\n");
}

TEST(BoardMemory, ABoardIsKnownByItsWholePathHoweverItIsWritten) {
    TempStore store;
    TempDir boards;
    const std::string path = boards.Write("a.scr", "wire (0 0) (1 1)\n");
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    // The relative paths below are resolved against the working directory, so it has to be the
    // boards' folder while they are used.
    ASSERT_EQ(chdir(boards.Path().c_str()), 0);
    SaveBoardView(Key, "a.scr", View(2, 5, 6, 7, 8, 1, false));
    BoardView loaded;
    EXPECT_TRUE(LoadBoardView(Key, path.c_str(), &loaded));
    EXPECT_EQ(loaded.View.XDrillOffset, 7);
    // Cleared so that the 7 checked next can come from the second load alone.
    loaded = BoardView{};
    // The test makes no folder "sub", so the ".." has to be folded in the path's text without
    // looking the folder up.
    EXPECT_TRUE(LoadBoardView(Key, "./sub/../a.scr", &loaded));
    EXPECT_EQ(loaded.View.XDrillOffset, 7);
    // The working directory belongs to the whole process, so it is put back for the tests that
    // follow.
    ASSERT_EQ(chdir(saved), 0);
    // Another file of the same name elsewhere is another board.
    EXPECT_FALSE(LoadBoardView(Key, (boards.Path() + "/other/a.scr").c_str(), &loaded));
}

TEST(BoardMemory, WithoutItsOwnRecordABoardKeepsTheViewItWasGiven) {
    TempStore store;
    const BoardView given = View(4, 10, 20, 30, 40, 1, false);
    // A store of the settings alone, as every viewer before the records wrote it.
    const std::string settingsOnly = Header +
                                     "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\r\n"
                                     "\"XDrillOffset\"=dword:ffffdf75\r\n"
                                     "\r\n";
    // The stored ffffdf75 is -8331. The load must not take it from the settings key, so
    // XDrillOffset has to stay at the given 30.
    store.WriteStore(settingsOnly);
    BoardView loaded = given;
    EXPECT_FALSE(LoadBoardView(Key, "/boards/a.scr", &loaded));
    EXPECT_EQ(loaded, given);
    EXPECT_EQ(store.ReadStore(), settingsOnly) << "looking writes nothing";

    // A record under the board's name that holds another path (a hash both
    // share, or a hand-copied record) is not the board's.
    store.WriteStore(settingsOnly + BoardsSection + BoardRecordName("/boards/a.scr") +
                     "]\r\n\"Path\"=\"/boards/b.scr\"\r\n\"XDrillOffset\"=dword:00000009\r\n\r\n");
    // The name matches but the stored Path does not, so the load reports no record and leaves the
    // caller's view untouched, without the 9.
    EXPECT_FALSE(LoadBoardView(Key, "/boards/a.scr", &loaded));
    EXPECT_EQ(loaded, given);
    // Leaving the board takes the name over for its own path.
    SaveBoardView(Key, "/boards/a.scr", View(1, 0, 0, 5, 5, 1, false));
    EXPECT_TRUE(LoadBoardView(Key, "/boards/a.scr", &loaded));
    EXPECT_EQ(loaded.View.XDrillOffset, 5);
}

// Each value is read by itself. Scale 0 is raised to 1, Mirrored 5 becomes 1 and fffffffe is read
// as -2. XOffset, YOffset, XDrillOffset and DrillOffsetFromG are missing from the record, so they
// keep what the caller passed in.
TEST(BoardMemory, AHandEditedRecordLoadsWhatItHoldsAndNoZoomBelowOne) {
    TempStore store;
    store.WriteStore(Header + BoardsSection + BoardRecordName("/boards/a.scr") +
                     "]\r\n\"Path\"=\"/boards/a.scr\"\r\n\"Scale\"=dword:00000000\r\n\"Mirrored\"=dword:00000005\r\n"
                     "\"YDrillOffset\"=dword:fffffffe\r\n\r\n");
    BoardView loaded = View(6, 1, 2, 3, 4, 0, true);
    loaded.View.TravelMoves = 0;
    ASSERT_TRUE(LoadBoardView(Key, "/boards/a.scr", &loaded));
    BoardView expected = View(1, 1, 2, 3, -2, 1, true);
    expected.View.TravelMoves = 0;  // the viewer's, never a board's
    EXPECT_EQ(loaded, expected);
}

std::string BoardPath(int i) { return "/boards/board" + std::to_string(i) + ".scr"; }

// Loads into a view that is thrown away, because the result alone tells whether the board has a
// record. The call leaves the order of the records as it is: board 1 is asked for just before the
// 101st save and is still the one dropped.
bool HasRecord(int i) {
    BoardView ignored;
    return LoadBoardView(Key, BoardPath(i).c_str(), &ignored);
}

TEST(BoardMemory, TheMostRecentHundredBoardsKeepTheirRecords) {
    TempStore store;
    // Saved in rising order, so the lowest number is the oldest record.
    for (int i = 1; i <= 100; ++i) SaveBoardView(Key, BoardPath(i).c_str(), View(1, 0, 0, i, i, 1, false));
    EXPECT_TRUE(HasRecord(1));
    EXPECT_TRUE(HasRecord(100));

    // The 101st drops the one left longest ago.
    SaveBoardView(Key, BoardPath(101).c_str(), View(1, 0, 0, 101, 101, 1, false));
    EXPECT_FALSE(HasRecord(1));
    for (int i = 2; i <= 101; ++i) EXPECT_TRUE(HasRecord(i)) << i;

    // Left again, board 2 is the newest: the next new board drops board 3.
    SaveBoardView(Key, BoardPath(2).c_str(), View(1, 0, 0, 2, 2, 1, false));
    // The store held boards 2 to 101, and saving 2 again made 3 the oldest. Had the second save of
    // 2 kept its old place, 2 would be dropped here instead.
    SaveBoardView(Key, BoardPath(102).c_str(), View(1, 0, 0, 102, 102, 1, false));
    EXPECT_TRUE(HasRecord(2));
    EXPECT_FALSE(HasRecord(3));
    EXPECT_TRUE(HasRecord(4));
    EXPECT_TRUE(HasRecord(102));

    HKEY boards = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Pelmorath Preview\\Boards", 0, KEY_READ, &boards),
              ERROR_SUCCESS);
    DWORD count = 0;
    char name[256];
    // On input this is the room in the buffer, on output the length of the name without its
    // terminator.
    DWORD length = sizeof name;
    while (RegEnumKeyExA(boards, count, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
        ++count;
        // Without this the next call would be offered just the length of the last name. A name of
        // 27 characters needs room for 28 with its terminator, so the call would fail and the loop
        // would end with too low a count.
        length = sizeof name;
    }
    // Board 2 and boards 4 to 102 are left: 1 + 99 = 100. Counting the keys themselves also finds
    // one that HasRecord was not asked about.
    EXPECT_EQ(count, 100u);
    EXPECT_EQ(RegCloseKey(boards), ERROR_SUCCESS);
}

TEST(BoardMemory, ARecordThatCannotGoIsPassedOverForTheNextOldest) {
    TempStore store;
    for (int i = 1; i <= 100; ++i) SaveBoardView(Key, BoardPath(i).c_str(), View(1, 0, 0, i, i, 1, false));
    // A key made by hand below the oldest record: Windows deletes no key with subkeys.
    HKEY below = nullptr;
    char noClass[] = "";
    const std::string path = std::string("Software\\Pelmorath Preview\\Boards\\") +
                             BoardRecordName(BoardPath(1)) + "\\Notes";
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, noClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &below, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(below), ERROR_SUCCESS);
    SaveBoardView(Key, BoardPath(101).c_str(), View(1, 0, 0, 101, 101, 1, false));
    // The record must still load, so a failed removal may not take the values of the key with it.
    // Board 2 goes in its place, which leaves board 1 and boards 3 to 101, again 100 records.
    EXPECT_TRUE(HasRecord(1));
    EXPECT_FALSE(HasRecord(2));
    EXPECT_TRUE(HasRecord(3));
    EXPECT_TRUE(HasRecord(101));
}

TEST(BoardMemory, AnEmptyPathKeepsNoRecord) {
    TempStore store;
    SaveBoardView(Key, "", View(2, 0, 0, 1, 1, 1, false));
    // Not even the store file is made, so the save has to stop before it creates a key.
    EXPECT_FALSE(store.StoreExists());
    BoardView loaded;
    EXPECT_FALSE(LoadBoardView(Key, "", &loaded));
}

}  // namespace
