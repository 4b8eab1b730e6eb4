// A board's other file found as Windows finds it: as written, else the one
// file of the folder whose name differs only in case; none, or several of
// them, leave it missing. And the board script of a drill file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "input/file_lookup.h"
#include "support/temp_dir.h"

namespace {

// Looks up files by name in small folders built for the purpose, from a board script to its drill
// file and then the other way round. The table tests create a row's files, run one lookup and
// compare the result and the path, with the folder joined in front as it was passed in. A further
// test changes the process's working folder to try a bare name. The folders must be on a file
// system that tells case apart, since one row puts BOARD.drd beside BOARD.DRD.
struct LookupCase {
    const char* What;
    std::vector<std::string> Files;  // in the folder
    const char* Script;              // the board script's name
    LookupResult Result;
    // Set even when nothing is opened: for Missing and Ambiguous it is the script's stem with
    // ".drd", so BOARD.SCR gives BOARD.drd.
    std::string Found;  // the name opened
    // Filled for Ambiguous alone, and compared in order: BOARD.DRD comes before board.Drd whatever
    // order the folder lists them in.
    std::vector<std::string> Matches;
};

TEST(DrillFileLookup, TheNameAsWrittenElseTheOneThatDiffersOnlyInCase) {
    const LookupCase cases[] = {
        {"as written", {"BOARD.drd", "BOARD.DRD"}, "BOARD.SCR", LookupResult::Exact, "BOARD.drd", {}},
        {"one in another case", {"BOARD.DRD"}, "BOARD.SCR", LookupResult::OtherCase, "BOARD.DRD", {}},
        {"the stem's case too", {"board.DRD"}, "Board.scr", LookupResult::OtherCase, "board.DRD", {}},
        {"none", {"other.drd", "BOARD.DRD.bak"}, "BOARD.SCR", LookupResult::Missing, "BOARD.drd", {}},
        {"two: ambiguous", {"BOARD.DRD", "board.Drd", "other.drd"}, "BOARD.SCR", LookupResult::Ambiguous,
         "BOARD.drd", {"BOARD.DRD", "board.Drd"}},
        {"a folder of that name is no drill file", {"BOARD.DRD/"}, "BOARD.SCR", LookupResult::Missing, "BOARD.drd", {}},
        {"a folder beside the one file", {"BOARD.DRD/", "Board.Drd"}, "BOARD.SCR", LookupResult::OtherCase,
         "Board.Drd", {}},
    };
    for (const LookupCase& c : cases) {
        // A new folder for every row, or BOARD.drd left from the first would turn the second row's
        // OtherCase into Exact.
        TempDir dir;
        for (const std::string& file : c.Files) {
            // A trailing slash marks a folder to create; back() needs the name not to be empty.
            if (file.back() == '/') {
                std::filesystem::create_directory(dir.Path() + "/" + file);
            } else {
                dir.Write(file, "X0Y0\n");
            }
        }
        const FileLookup found = LookUpDrillFile((dir.Path() + "/" + c.Script).c_str());
        EXPECT_EQ(found.Result, c.Result) << c.What;
        EXPECT_EQ(found.Path, dir.Path() + "/" + c.Found) << c.What;
        EXPECT_EQ(found.Matches, c.Matches) << c.What;
    }
}

TEST(DrillFileLookup, AScriptWithoutAFolderLooksInTheWorkingFolder) {
    TempDir dir;
    dir.Write("Board.DRD", "X0Y0\n");
    // The working folder belongs to the whole process, so it is put back before the checks and
    // before dir goes out of scope.
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    const FileLookup found = LookUpDrillFile("board.scr");
    std::filesystem::current_path(saved);
    EXPECT_EQ(found.Result, LookupResult::OtherCase);
    EXPECT_EQ(found.Path, "Board.DRD");
}

struct ScriptCase {
    const char* What;
    std::vector<std::string> Files;
    const char* Opened;
    LookupResult Result;
    const char* Found;
};

TEST(ScriptOfDrillFile, ADrillFileLeadsToTheScriptBesideIt) {
    const ScriptCase cases[] = {
        {"beside it", {"board.scr", "board.drd"}, "board.drd", LookupResult::Exact, "board.scr"},
        {"a drill file in capitals", {"BOARD.scr", "BOARD.DRD"}, "BOARD.DRD", LookupResult::Exact, "BOARD.scr"},
        {"the script in other case", {"BOARD.SCR", "BOARD.DRD"}, "BOARD.DRD", LookupResult::OtherCase, "BOARD.SCR"},
        {"no script", {"board.drd"}, "board.drd", LookupResult::Missing, "board.scr"},
        {"not a drill file's name", {"board.scr", "board.gbr"}, "board.gbr", LookupResult::Missing, ""},
        {"too short a name", {"drd"}, "drd", LookupResult::Missing, ""},
    };
    for (const ScriptCase& c : cases) {
        TempDir dir;
        // Drill files get the same script text, so these results rest on names, not contents.
        for (const std::string& file : c.Files) dir.Write(file, "wire (0 0)\n");
        const FileLookup found = LookUpScriptOfDrillFile((dir.Path() + "/" + c.Opened).c_str());
        EXPECT_EQ(found.Result, c.Result) << c.What;
        // An empty Found marks names that lead to no script, such as board.gbr; their Path is left
        // unchecked.
        if (c.Found[0] != '\0') {
            EXPECT_EQ(found.Path, dir.Path() + "/" + c.Found) << c.What;
        }
    }
}

}  // namespace
