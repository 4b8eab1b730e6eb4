// The registry operations over the store file: where the file lives and how
// it is made, opening and creating keys, queries into buffers of every size,
// handles, access, and a store that is damaged or cannot be read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/registry/registry_store.h"
#include "platform/test_hooks.h"
#include "platform/registry/registry_text.h"
#include "platform/win32.h"
#include "unit/platform/registry/registry_calls.h"
#include "unit/platform/registry/temp_store.h"

using namespace pelmorath::registry;

namespace {

using Bytes = std::vector<BYTE>;

const std::string Header = "Windows Registry Editor Version 5.00\r\n\r\n";


mode_t ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST(RegistryStoreFile, LivesUnderXdgConfigHomeWithPrivateModes) {
    TempStore store;
    EXPECT_EQ(RegistryStorePath(), store.StorePath());
    HKEY key = CreateKey("Software\\Pelmorath Preview");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(SetDword(key, "XOffset", 0xFFFFFFECu), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    EXPECT_EQ(ModeOf(store.ConfigHome()), 0700u);
    EXPECT_EQ(ModeOf(store.Folder()), 0700u);
    EXPECT_EQ(ModeOf(store.StorePath()), 0600u);
    EXPECT_EQ(store.ReadStore(), Header +
                                     "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\r\n"
                                     "\"XOffset\"=dword:ffffffec\r\n"
                                     "\r\n");
    // Only the store and its lock are left in the folder.
    EXPECT_EQ(store.FolderNames(), (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));
}

TEST(RegistryStoreFile, FallsBackToDotConfigInHome) {
    TempStore store;
    const std::string home = store.Root() + "/home";
    std::filesystem::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/config"}) {
        if (xdg == nullptr) {
            unsetenv("XDG_CONFIG_HOME");
        } else {
            setenv("XDG_CONFIG_HOME", xdg, 1);
        }
        EXPECT_EQ(RegistryStorePath(), home + "/.config/pelmorath-preview/registry.reg");
    }
    HKEY key = CreateKey("Software\\Pelmorath Preview");
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_TRUE(std::filesystem::exists(home + "/.config/pelmorath-preview/registry.reg"));
}

TEST(RegistryStoreFile, AStoreThatIsALinkStaysALink) {
    TempStore store;
    const std::string elsewhere = store.Root() + "/dotfiles";
    std::filesystem::create_directories(elsewhere);
    std::filesystem::create_directories(store.Folder());
    { std::ofstream(elsewhere + "/registry.reg", std::ios::binary) << Header; }
    std::filesystem::create_symlink(elsewhere + "/registry.reg", store.StorePath());
    HKEY key = CreateKey("Software\\Pelmorath Preview");
    EXPECT_EQ(SetDword(key, "Scale", 2), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_TRUE(std::filesystem::is_symlink(store.StorePath()));
    EXPECT_EQ(TempStore::ReadFile(elsewhere + "/registry.reg"), Header +
                                                                    "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\r\n"
                                                                    "\"Scale\"=dword:00000002\r\n"
                                                                    "\r\n");
}

TEST(RegistryKeys, SoftwareOpensOnAFirstRunAndNothingIsWrittenByReading) {
    TempStore store;
    HKEY software = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_ALL_ACCESS, &software), ERROR_SUCCESS);
    ASSERT_NE(software, nullptr);
    HKEY missing = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyExA(software, "Pelmorath Preview", 0, KEY_ALL_ACCESS, &missing), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(missing, nullptr);
    BYTE data[4] = {};
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueExA(software, "Anything", nullptr, nullptr, data, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(software), ERROR_SUCCESS);
    EXPECT_FALSE(std::filesystem::exists(store.ConfigHome()));
}

TEST(RegistryKeys, CreatingTellsNewFromExistingAndOpensWithoutRegardToCase) {
    TempStore store;
    char noClass[] = "";
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Pelmorath Preview\\Sub", 0, noClass,
                              REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    const std::string written = store.ReadStore();

    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\pelmorath preview\\SUB", 0, noClass,
                              REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    EXPECT_EQ(SetDword(key, "Value", 1), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // The key keeps the spelling it was made with.
    EXPECT_NE(store.ReadStore().find("[HKEY_CURRENT_USER\\Software\\Pelmorath Preview\\Sub]"), std::string::npos);

    // The parent exists through its subkey, without a section of its own.
    EXPECT_EQ(written.find("[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]"), std::string::npos);
    HKEY parent = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\PELMORATH PREVIEW", 0, KEY_READ, &parent),
              ERROR_SUCCESS);
    HKEY child = nullptr;
    EXPECT_EQ(RegOpenKeyExA(parent, "sub", 0, KEY_READ, &child), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExA(parent, "Sub\\Deeper", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(parent), ERROR_SUCCESS);
    EXPECT_EQ(OpenRegistryHandleCountForTest(), 0u);
}

TEST(RegistryKeys, BadArgumentsAndHandlesGetTheirWindowsAnswers) {
    TempStore store;
    HKEY key = nullptr;
    char noClass[] = "";
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_ALL_ACCESS, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegOpenKeyExA(reinterpret_cast<HKEY>(0x1234), "Software", 0, KEY_ALL_ACCESS, &key),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyExA(nullptr, "Software", 0, KEY_ALL_ACCESS, &key), ERROR_INVALID_HANDLE);
    for (const char* bad : {"Software\\\\X", "\\Software", "Soft\nware", "Software\\X\r"}) {
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, bad, 0, noClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_INVALID_PARAMETER)
            << bad;
    }
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, std::string(256, 'k').c_str(), 0, noClass,
                              REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, nullptr, 0, noClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(store.StoreExists());

    // A trailing backslash names the same key.
    HKEY software = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\", 0, KEY_ALL_ACCESS, &software), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(software), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(software), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SetDword(software, "Late", 1), ERROR_INVALID_HANDLE);
    BYTE data[4];
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueExA(software, "Late", nullptr, nullptr, data, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
    EXPECT_EQ(OpenRegistryHandleCountForTest(), 0u);
}

TEST(RegistryKeys, AHandleGrantsOnlyTheAccessItAskedFor) {
    TempStore store;
    HKEY writable = CreateKey("Software\\Pelmorath Preview");
    EXPECT_EQ(SetDword(writable, "Scale", 2), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(writable), ERROR_SUCCESS);

    HKEY reader = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Pelmorath Preview", 0, KEY_READ, &reader),
              ERROR_SUCCESS);
    EXPECT_EQ(SetDword(reader, "Scale", 5), ERROR_ACCESS_DENIED);
    BYTE data[4] = {};
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueExA(reader, "Scale", nullptr, nullptr, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(data[0], 2);
    HKEY sub = nullptr;
    char noClass[] = "";
    EXPECT_EQ(RegCreateKeyExA(reader, "New", 0, noClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &sub,
                              nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCloseKey(reader), ERROR_SUCCESS);

    HKEY writer = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Pelmorath Preview", 0, KEY_SET_VALUE, &writer),
              ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExA(writer, "Scale", nullptr, nullptr, data, &size), ERROR_ACCESS_DENIED);
    EXPECT_EQ(SetDword(writer, "Scale", 5), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(writer), ERROR_SUCCESS);
}

struct QueryCase {
    const char* Name;  // in the store below
    DWORD BufferSize;
    LSTATUS Status;
    DWORD Type;
    DWORD SizeAfter;
    Bytes Buffer;  // the caller's buffer afterwards; it starts as 0xAA bytes
};

TEST(RegistryQueries, CopyAtMostTheBufferAndZeroWhatShortDataLeaves) {
    TempStore store;
    store.WriteStore(Header +
                     "[HKEY_CURRENT_USER\\Software\\Q]\r\n"
                     "\"Dword\"=dword:ffffffec\r\n"
                     "\"Two\"=hex:34,12\r\n"
                     "\"Empty\"=hex:\r\n"
                     "\"Abcd\"=\"abcd\"\r\n"
                     "\"Abc\"=\"abc\"\r\n"
                     "\"Qword\"=hex(b):01,02,03,04,05,06,07,08\r\n"
                     "@=dword:00000007\r\n");
    const BYTE aa = 0xAA;
    const QueryCase cases[] = {
        {"Dword", 4, ERROR_SUCCESS, REG_DWORD, 4, {0xEC, 0xFF, 0xFF, 0xFF}},
        {"dWoRd", 6, ERROR_SUCCESS, REG_DWORD, 4, {0xEC, 0xFF, 0xFF, 0xFF, 0, 0}},
        {"Dword", 3, ERROR_MORE_DATA, REG_DWORD, 4, {aa, aa, aa}},
        {"Dword", 0, ERROR_MORE_DATA, REG_DWORD, 4, {}},
        {"Two", 4, ERROR_SUCCESS, REG_BINARY, 2, {0x34, 0x12, 0, 0}},
        {"Empty", 4, ERROR_SUCCESS, REG_BINARY, 0, {0, 0, 0, 0}},
        {"Abcd", 4, ERROR_MORE_DATA, REG_SZ, 5, {aa, aa, aa, aa}},
        {"Abcd", 5, ERROR_SUCCESS, REG_SZ, 5, {'a', 'b', 'c', 'd', 0}},
        {"Abc", 4, ERROR_SUCCESS, REG_SZ, 4, {'a', 'b', 'c', 0}},
        {"Qword", 4, ERROR_MORE_DATA, REG_QWORD, 8, {aa, aa, aa, aa}},
        {"Qword", 8, ERROR_SUCCESS, REG_QWORD, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"", 4, ERROR_SUCCESS, REG_DWORD, 4, {7, 0, 0, 0}},
        {"Missing", 4, ERROR_FILE_NOT_FOUND, 0x5555, 4, {aa, aa, aa, aa}},
    };
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Q", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    for (const QueryCase& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " into " + std::to_string(c.BufferSize));
        // A guard byte past the caller's buffer must never be touched.
        Bytes buffer(c.BufferSize + 1, aa);
        DWORD size = c.BufferSize;
        DWORD type = 0x5555;
        EXPECT_EQ(RegQueryValueExA(key, c.Name, nullptr, &type, buffer.data(), &size), c.Status);
        EXPECT_EQ(type, c.Type);
        EXPECT_EQ(size, c.SizeAfter);
        EXPECT_EQ(Bytes(buffer.begin(), buffer.end() - 1), c.Buffer);
        EXPECT_EQ(buffer.back(), aa);
    }
    // Without a buffer the query tells the size alone.
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "Qword", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(RegQueryValueExA(key, nullptr, nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 4u);
    BYTE data[4];
    EXPECT_EQ(RegQueryValueExA(key, "Dword", nullptr, nullptr, data, nullptr), ERROR_INVALID_PARAMETER);
    DWORD reserved = 0;
    size = 4;
    EXPECT_EQ(RegQueryValueExA(key, "Dword", &reserved, nullptr, data, &size), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST(RegistryValues, TypesAndNameSpellingAreKeptAndLaterEditsAreSeen) {
    TempStore store;
    HKEY key = CreateKey("Software\\Pelmorath Preview");
    const BYTE qword[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    const BYTE text[] = "abcd";
    EXPECT_EQ(RegSetValueExA(key, "Big", 0, REG_QWORD, qword, 8), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, "Text", 0, REG_SZ, text, 5), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(key, "MixedCase", 1), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(key, "MIXEDCASE", 2), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, "Line\nBreak", 0, REG_DWORD, qword, 4), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueExA(key, "NoData", 0, REG_DWORD, nullptr, 4), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueExA(key, "Nothing", 0, REG_NONE, nullptr, 0), ERROR_SUCCESS);
    EXPECT_EQ(store.ReadStore(), Header +
                                     "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\r\n"
                                     "\"Big\"=hex(b):01,00,00,00,00,00,00,00\r\n"
                                     "\"Text\"=\"abcd\"\r\n"
                                     "\"MixedCase\"=dword:00000002\r\n"
                                     "\"Nothing\"=hex(0):\r\n"
                                     "\r\n");

    // The file is read afresh by every operation, so a hand edit shows at once.
    store.WriteStore(Header + "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\n\"MixedCase\"=dword:00000009\n");
    BYTE data[4] = {};
    DWORD size = 4;
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueExA(key, "mixedcase", nullptr, &type, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(data[0], 9);
    EXPECT_EQ(RegQueryValueExA(key, "Big", nullptr, &type, data, &size), ERROR_FILE_NOT_FOUND);

    // A key whose section was edited away comes back with the next value.
    store.WriteStore(Header);
    EXPECT_EQ(SetDword(key, "Again", 3), ERROR_SUCCESS);
    EXPECT_EQ(store.ReadStore(), Header +
                                     "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\r\n"
                                     "\"Again\"=dword:00000003\r\n"
                                     "\r\n");
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST(RegistryValues, OtherSectionsOfTheStoreAreLeftAsTheyWere) {
    TempStore store;
    const std::string others = "; kept by hand\r\n"
                               "[HKEY_LOCAL_MACHINE\\Software\\Elsewhere]\r\n"
                               "\"Path\"=\"C:\\\\Program Files\"\r\n"
                               "\r\n"
                               "[HKEY_CURRENT_USER\\Software\\Other Tool]\r\n"
                               "\"Blob\"=hex:de,ad,be,ef\r\n"
                               "\r\n";
    store.WriteStore(Header + others);
    HKEY key = CreateKey("Software\\Pelmorath Preview");
    EXPECT_EQ(SetDword(key, "Scale", 3), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(store.ReadStore(), Header + others +
                                     "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\r\n"
                                     "\"Scale\"=dword:00000003\r\n"
                                     "\r\n");
}

TEST(RegistryDamage, TheDamagedFileIsKeptAsideOnceAndItsGoodValuesSurvive) {
    TempStore store;
    ResetStoreForTest();
    const std::string damaged = Header +
                                "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\r\n"
                                "\"XOffset\"=dword:ffffffec\r\n"
                                "\"YOffset\"=dword:zzzz\r\n"
                                "\"Scale\"=dword:00000004\r\n";
    store.WriteStore(damaged);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Pelmorath Preview", 0, KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    BYTE data[4] = {};
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueExA(key, "Scale", nullptr, nullptr, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(data[0], 4);
    size = 4;
    EXPECT_EQ(RegQueryValueExA(key, "YOffset", nullptr, nullptr, data, &size), ERROR_FILE_NOT_FOUND);
    // Reading changes nothing on disk.
    EXPECT_EQ(store.ReadStore(), damaged);
    EXPECT_FALSE(std::filesystem::exists(store.StorePath() + ".damaged"));

    std::string said;
    {
        StderrCapture capture;
        EXPECT_EQ(SetDword(key, "XDrillOffset", 5), ERROR_SUCCESS);
        EXPECT_EQ(SetDword(key, "YDrillOffset", 6), ERROR_SUCCESS);
        said = capture.Text();
    }
    EXPECT_EQ(TempStore::ReadFile(store.StorePath() + ".damaged"), damaged);
    EXPECT_EQ(said, "pelmorath-preview: the settings store " + store.StorePath() +
                        " has 1 unreadable line (first: line 5); its readable settings were kept and the file was "
                        "saved as " + store.StorePath() + ".damaged\n");
    EXPECT_EQ(store.ReadStore(), Header +
                                     "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\r\n"
                                     "\"XOffset\"=dword:ffffffec\r\n"
                                     "\"Scale\"=dword:00000004\r\n"
                                     "\"XDrillOffset\"=dword:00000005\r\n"
                                     "\"YDrillOffset\"=dword:00000006\r\n"
                                     "\r\n");

    // A second, different damage does not overwrite the first copy.
    const std::string damagedAgain = "not a registry file\n";
    store.WriteStore(damagedAgain);
    {
        StderrCapture capture;
        EXPECT_EQ(SetDword(key, "Scale", 2), ERROR_SUCCESS);
        said = capture.Text();
    }
    EXPECT_EQ(TempStore::ReadFile(store.StorePath() + ".damaged"), damaged);
    EXPECT_EQ(TempStore::ReadFile(store.StorePath() + ".damaged.2"), damagedAgain);
    EXPECT_EQ(said, "pelmorath-preview: the settings store " + store.StorePath() +
                        " does not start with \"Windows Registry Editor Version 5.00\" and has 1 unreadable line "
                        "(first: line 1); its readable settings were kept and the file was saved as " +
                        store.StorePath() + ".damaged.2\n");
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

// Where no hard link can be made (no /proc, a file system without them, a
// store of root's under protected hard links) the damaged file is copied
// aside instead, and the save goes on as with the link.
TEST(RegistryDamage, WithoutAHardLinkTheDamagedFileIsCopiedAsideAndTheSaveGoesThrough) {
    const std::string damaged = Header +
                                "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\r\n"
                                "\"XOffset\"=dword:ffffffec\r\n"
                                "\"YOffset\"=dword:zzzz\r\n";
    const std::string damagedAgain = "not a registry file\n";
    struct Case {
        const char* why;
        int error;
    };
    for (const Case& c : {Case{"protected hard links", EPERM}, Case{"no /proc", ENOENT},
                          Case{"too many links", EMLINK}, Case{"no hard links on the file system", EOPNOTSUPP}}) {
        SCOPED_TRACE(c.why);
        TempStore store;
        ResetStoreForTest();
        store.WriteStore(damaged);
        FailDamagedStoreLinkForTest(c.error);
        HKEY key = CreateKey("Software\\Pelmorath Preview");
        std::string said;
        {
            StderrCapture capture;
            EXPECT_EQ(SetDword(key, "Scale", 5), ERROR_SUCCESS);
            EXPECT_EQ(SetDword(key, "TravelMoves", 0), ERROR_SUCCESS);
            said = capture.Text();
        }
        EXPECT_EQ(said, "pelmorath-preview: the settings store " + store.StorePath() +
                            " has 1 unreadable line (first: line 5); its readable settings were kept and the file "
                            "was saved as " + store.StorePath() + ".damaged\n");
        EXPECT_EQ(store.ReadStore(), Header +
                                         "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\r\n"
                                         "\"XOffset\"=dword:ffffffec\r\n"
                                         "\"Scale\"=dword:00000005\r\n"
                                         "\"TravelMoves\"=dword:00000000\r\n"
                                         "\r\n");
        EXPECT_EQ(TempStore::ReadFile(store.StorePath() + ".damaged"), damaged);
        EXPECT_EQ(ModeOf(store.StorePath() + ".damaged"), 0600u);
        EXPECT_EQ(store.FolderNames(),
                  (std::vector<std::string>{"registry.reg", "registry.reg.damaged", "registry.reg.lock"}));

        // The same damage again finds its copy already kept; another one
        // gets the next name.
        store.WriteStore(damaged);
        {
            StderrCapture capture;
            EXPECT_EQ(SetDword(key, "Scale", 6), ERROR_SUCCESS);
            said = capture.Text();
        }
        EXPECT_EQ(said, "");
        EXPECT_EQ(store.FolderNames(),
                  (std::vector<std::string>{"registry.reg", "registry.reg.damaged", "registry.reg.lock"}));
        store.WriteStore(damagedAgain);
        {
            StderrCapture capture;
            EXPECT_EQ(SetDword(key, "Scale", 7), ERROR_SUCCESS);
            said = capture.Text();
        }
        EXPECT_NE(said.find("was saved as " + store.StorePath() + ".damaged.2\n"), std::string::npos) << said;
        EXPECT_EQ(TempStore::ReadFile(store.StorePath() + ".damaged"), damaged);
        EXPECT_EQ(TempStore::ReadFile(store.StorePath() + ".damaged.2"), damagedAgain);
        EXPECT_EQ(store.ReadStore(), Header +
                                         "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\r\n"
                                         "\"Scale\"=dword:00000007\r\n"
                                         "\r\n");
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    }
    FailDamagedStoreLinkForTest(0);
    ResetStoreForTest();
}

// A copy that cannot be flushed is no copy: the damaged store stays as it
// is and the save is refused, said once.
TEST(RegistryDamage, ACopyThatCannotBeFlushedRefusesTheSave) {
    const std::string damaged = Header + "[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\r\n\"Scale\"=dword:\r\n";
    TempStore store;
    ResetStoreForTest();
    store.WriteStore(damaged);
    FailDamagedStoreLinkForTest(EPERM);
    FailStoreSyncForTest(StoreSync::DamagedCopy);
    HKEY key = CreateKey("Software\\Pelmorath Preview");
    std::string said;
    {
        StderrCapture capture;
        EXPECT_EQ(SetDword(key, "Scale", 5), ERROR_ACCESS_DENIED);
        EXPECT_EQ(SetDword(key, "XOffset", 5), ERROR_ACCESS_DENIED);
        said = capture.Text();
    }
    FailStoreSyncForTest(StoreSync::None);
    FailDamagedStoreLinkForTest(0);
    EXPECT_EQ(said, "pelmorath-preview: settings not saved: cannot keep a copy of the damaged " + store.StorePath() +
                        ": Input/output error\n");
    EXPECT_EQ(store.ReadStore(), damaged);
    EXPECT_EQ(store.FolderNames(), (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    ResetStoreForTest();
}

TEST(RegistryDamage, AStoreThatCannotBeReadIsNeitherReadNorReplaced) {
    TempStore store;
    // A folder where the file should be: nothing can read it as a store.
    std::filesystem::create_directories(store.StorePath() + "/inside");
    StderrCapture capture;
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Pelmorath Preview", 0, KEY_ALL_ACCESS, &key),
              ERROR_ACCESS_DENIED);
    HKEY software = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_ALL_ACCESS, &software), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(software, "Value", 1), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCloseKey(software), ERROR_SUCCESS);
    EXPECT_TRUE(std::filesystem::is_directory(store.StorePath() + "/inside"));
    EXPECT_FALSE(capture.Text().empty());
}

}  // namespace
