// Subkeys of the store: nested keys made in one call, the names below a key
// listed one index at a time (RegEnumKeyExA), and a key deleted with its
// values (RegDeleteKeyA) while its parent, its siblings and the rest of the
// file stay as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pelmorath_platform.h"
#include "platform/test_hooks.h"
#include "platform/win32.h"
#include "unit/platform/registry/temp_store.h"

using namespace pelmorath::registry;

namespace {

// The tests write a fixed store text to a temporary folder, make registry calls on it through
// handles, and compare the answers and the file's bytes with what is expected. Open gives a handle
// that the test itself must close, and Names turns repeated enumeration calls into one list that
// can be compared whole. Each test makes its own TempStore before its first registry call, so the
// tests share only the constant texts. Comparing the whole file after refused or read-only calls
// shows that they wrote nothing.
const std::string Header = "Windows Registry Editor Version 5.00\r\n\r\n";

// Records of two boards (one with a key below it), a sibling tree and a comment.
const std::string Tree = Header +
                         "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\r\n"
                         "\"Scale\"=dword:00000002\r\n"
                         "\r\n"
                         "; the first board\r\n"
                         "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview\\Boards\\a.scr 01]\r\n"
                         "\"XDrillOffset\"=dword:00000005\r\n"
                         "\r\n"
                         "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview\\Boards\\B.scr 02\\Deeper]\r\n"
                         "\"X\"=dword:00000001\r\n"
                         "\r\n"
                         "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview\\boards\\A.SCR 01\\More]\r\n"
                         "\r\n"
                         "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
                         "\r\n";

// A failed open is recorded without stopping the test. The handle belongs to the caller, who must
// close it.
HKEY Open(const char* path, REGSAM access = KEY_ALL_ACCESS) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, access, &key), ERROR_SUCCESS) << path;
    return key;
}

// Every name RegEnumKeyExA gives, index by index, until it says there are no more.
std::vector<std::string> Names(HKEY key) {
    std::vector<std::string> names;
    // The bound ends the walk even if the call never reports the end, so a broken enumeration
    // fails a comparison instead of hanging. A key with more than ten subkeys would be cut short
    // here; the longest list expected in these tests has three names.
    for (DWORD index = 0; index < 10; ++index) {
        char name[256];
        // The length goes in as the room in the buffer and comes back as the name's length without
        // its NUL, so it must be set again on each pass. Left at 8 after "a.scr 01", it would be
        // one short for "B.scr 02", which needs 9.
        DWORD length = sizeof name;
        const LSTATUS status = RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) break;
        EXPECT_EQ(status, ERROR_SUCCESS);
        EXPECT_EQ(length, std::string(name).size());
        names.emplace_back(name);
    }
    return names;
}

TEST(RegistrySubkeys, NamesBelowAKeyComeOnceEachInTheStoresOrder) {
    TempStore store;
    store.WriteStore(Tree);
    // No section in the tree names Boards itself; it can be opened because longer section paths
    // run through it.
    HKEY boards = Open("Software\\Pelmorath Preview\\Boards");
    // "A.SCR 01" is "a.scr 01" again, spelled as its first section spells it;
    // "B.scr 02" exists only through the key below it.
    EXPECT_EQ(Names(boards), (std::vector<std::string>{"a.scr 01", "B.scr 02"}));
    // Read access is enough to list. Four sections lie at or under "Pelmorath Preview" yet give
    // one name, and it comes before "Other" because the file's order counts, not the alphabet.
    HKEY software = Open("Software", KEY_READ);
    EXPECT_EQ(Names(software), (std::vector<std::string>{"Pelmorath Preview", "Other"}));
    HKEY leaf = Open("Software\\Other");
    EXPECT_EQ(Names(leaf), std::vector<std::string>{});
    for (HKEY key : {boards, software, leaf}) EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(store.ReadStore(), Tree) << "listing writes nothing";
}

TEST(RegistrySubkeys, ListingAnswersAsWindowsDoesForSmallBuffersAndBadCalls) {
    TempStore store;
    store.WriteStore(Tree);
    HKEY boards = Open("Software\\Pelmorath Preview\\Boards");
    char name[16] = "untouched";
    // "a.scr 01" has 8 characters: the room must hold its NUL too.
    DWORD length = 8;
    EXPECT_EQ(RegEnumKeyExA(boards, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    // Set again because the call may write to the length. Nine is the exact fit: eight characters
    // and the NUL.
    length = 9;
    EXPECT_EQ(RegEnumKeyExA(boards, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "a.scr 01");
    EXPECT_EQ(length, 8u);
    // Filled beforehand, so that the empty class and the zero length checked below must have been
    // written by the call.
    char keyClass[4] = "xyz";
    DWORD classLength = sizeof keyClass;
    FILETIME written{7, 7};
    length = sizeof name;
    EXPECT_EQ(RegEnumKeyExA(boards, 1, name, &length, nullptr, keyClass, &classLength, &written), ERROR_SUCCESS);
    EXPECT_STREQ(keyClass, "");
    EXPECT_EQ(classLength, 0u);
    // The two names have indexes 0 and 1, so 2 is the first index past the end. The length still
    // holds the 8 left by the call before, which doesn't matter as there is no name to copy.
    EXPECT_EQ(RegEnumKeyExA(boards, 2, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(RegEnumKeyExA(boards, 0, nullptr, &length, nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER);
    // The reserved argument must be a null pointer; a pointer to a zero is refused as well.
    DWORD reserved = 0;
    EXPECT_EQ(RegEnumKeyExA(boards, 0, name, &length, &reserved, nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCloseKey(boards), ERROR_SUCCESS);
    // The closed handle is used on purpose: its old value must no longer be accepted.
    EXPECT_EQ(RegEnumKeyExA(boards, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
    // KEY_SET_VALUE doesn't include the right to enumerate subkeys, so the handle opens but
    // listing through it is denied.
    HKEY writer = Open("Software\\Pelmorath Preview\\Boards", KEY_SET_VALUE);
    EXPECT_EQ(RegEnumKeyExA(writer, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCloseKey(writer), ERROR_SUCCESS);
    EXPECT_EQ(OpenRegistryHandleCountForTest(), 0u);
}

TEST(RegistrySubkeys, AKeyWithoutSubkeysIsDeletedWithItsValuesAndNothingElse) {
    TempStore store;
    store.WriteStore(Tree);
    HKEY boards = Open("Software\\Pelmorath Preview\\Boards");
    // The one below it first, spelled another way: then the record itself.
    EXPECT_EQ(RegDeleteKeyA(boards, "a.scr 01"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(store.ReadStore(), Tree);
    // The path may go down more than one level from the handle, and its case matches neither the
    // section's "A.SCR 01" nor its "More".
    EXPECT_EQ(RegDeleteKeyA(boards, "A.scr 01\\MORE"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(boards, "a.scr 01"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(boards, "a.scr 01"), ERROR_FILE_NOT_FOUND);
    // The comment line "; the first board" goes with the section it stood above, while the
    // sections before and after keep their bytes.
    EXPECT_EQ(store.ReadStore(), Header +
                                     "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\r\n"
                                     "\"Scale\"=dword:00000002\r\n"
                                     "\r\n"
                                     "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview\\Boards\\B.scr 02\\Deeper]\r\n"
                                     "\"X\"=dword:00000001\r\n"
                                     "\r\n"
                                     "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
                                     "\r\n");
    HKEY gone = nullptr;
    EXPECT_EQ(RegOpenKeyExA(boards, "a.scr 01", 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Names(boards), std::vector<std::string>{"B.scr 02"});
    EXPECT_EQ(RegCloseKey(boards), ERROR_SUCCESS);
}

TEST(RegistrySubkeys, TheParentOfTheLastSubkeyStays) {
    TempStore store;
    HKEY record = nullptr;
    char noClass[] = "";
    // Made in one call, every key on the way with it.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Pelmorath Preview\\Boards\\x.scr 03", 0, noClass,
                              REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &record, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(record), ERROR_SUCCESS);
    HKEY boards = Open("Software\\Pelmorath Preview\\Boards");
    EXPECT_EQ(RegDeleteKeyA(boards, "x.scr 03"), ERROR_SUCCESS);
    EXPECT_EQ(Names(boards), std::vector<std::string>{});
    EXPECT_EQ(RegCloseKey(boards), ERROR_SUCCESS);
    // The first handle is closed by now, so this open shows that the key itself is still there,
    // not merely a handle to it.
    HKEY again = Open("Software\\Pelmorath Preview\\Boards");
    EXPECT_EQ(RegCloseKey(again), ERROR_SUCCESS);
    // Boards now has a section of its own, without values. With its last subkey gone, no other
    // line in the file would name it.
    EXPECT_EQ(store.ReadStore(), Header + "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview\\Boards]\r\n\r\n");
}

TEST(RegistrySubkeys, DeletionRefusesWhatWindowsRefuses) {
    TempStore store;
    // "Software" is there before anything is stored, and never goes.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software"), ERROR_ACCESS_DENIED);
    // A refused deletion must not create the store file either.
    EXPECT_FALSE(store.StoreExists());
    store.WriteStore(Tree);
    HKEY software = Open("Software");
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyA(software, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegDeleteKeyA(software, ""), ERROR_INVALID_PARAMETER);
    // Once the literal is unescaped, the path has two backslashes in a row, so an empty name lies
    // between them. That makes it a bad parameter rather than a missing key, although "Other"
    // exists.
    EXPECT_EQ(RegDeleteKeyA(software, "Other\\\\x"), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegDeleteKeyA(software, "Missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyA(reinterpret_cast<HKEY>(0x1234), "Other"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(software), ERROR_SUCCESS);
    EXPECT_EQ(store.ReadStore(), Tree);
}

}  // namespace

namespace {

TEST(RegistrySubkeys, ABatchHoldsADeletionSeesItAndWritesItAtItsEnd) {
    TempStore store;
    store.WriteStore(Tree);
    BeginRegistryBatch();
    HKEY boards = Open("Software\\Pelmorath Preview\\Boards");
    EXPECT_EQ(RegDeleteKeyA(boards, "B.scr 02\\Deeper"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(boards, "B.scr 02\\Deeper"), ERROR_FILE_NOT_FOUND) << "the batch's own reads see it";
    EXPECT_EQ(store.ReadStore(), Tree) << "nothing is written before the batch ends";
    char noClass[] = "";
    HKEY made = nullptr;
    // Made through a handle opened inside the batch, so that the batch holds a deletion and a
    // creation together and the listing below must reflect both.
    ASSERT_EQ(RegCreateKeyExA(boards, "c.scr 03", 0, noClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                              &made, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(made), ERROR_SUCCESS);
    // "B.scr 02" stays, without a subkey now: as on Windows.
    EXPECT_EQ(Names(boards), (std::vector<std::string>{"a.scr 01", "B.scr 02", "c.scr 03"}));
    EXPECT_EQ(EndRegistryBatch(), ERROR_SUCCESS);
    // The same list as before the end: landing the batch changes neither the names nor their
    // order.
    EXPECT_EQ(Names(boards), (std::vector<std::string>{"a.scr 01", "B.scr 02", "c.scr 03"}));
    EXPECT_EQ(RegCloseKey(boards), ERROR_SUCCESS);
    const std::string text = store.ReadStore();
    EXPECT_EQ(text.find("Deeper"), std::string::npos) << text;
    // In the starting text "B.scr 02" was named only by the section of "Deeper", so it needs a
    // section line of its own to outlast that deletion.
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Pelmorath Preview\\Boards\\B.scr 02]\r\n"), std::string::npos)
        << text;
}

}  // namespace
