// Finding a board's other file by its name as Windows finds it: without
// regard to case. On Windows the file system does this itself; elsewhere,
// when the name is not there as written, the one file of the same folder
// whose name equals it without regard to ASCII case is taken.
#pragma once

#include <string>
#include <vector>

enum class LookupResult {
    Exact,      // there as written
    OtherCase,  // the one file of the folder whose name differs only in case
    Missing,    // neither
    Ambiguous,  // several files differ from it only in case: none is taken
};

struct FileLookup {
    LookupResult Result = LookupResult::Missing;
    std::string Path;                  // the file to open (the path as given unless OtherCase)
    std::vector<std::string> Matches;  // Ambiguous: the names that match, sorted
};

// Looks up path as Windows would open it.
FileLookup LookUpIgnoringCase(const std::string& path);

// The drill file of a board script: DrillPath's name, looked up so.
FileLookup LookUpDrillFile(const char* scriptPath);

// The board script of a drill file: a path ending in ".drd" (in any case)
// with "scr" in place of its last three characters, looked up so; Missing
// when the path does not end so or there is no such script.
FileLookup LookUpScriptOfDrillFile(const char* drillPath);
