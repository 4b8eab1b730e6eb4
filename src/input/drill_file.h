// The drill file reader: it hands the tool changes and the holes to handlers.
#pragma once

#include <cstddef>
#include <string>

#include "input/board_script.h"

constexpr std::size_t DrillPathSize = 1024;

// The drill file path of a board script path: its last three characters
// overwritten by "drd" (a path shorter than three characters becomes "drd").
// Returns false if it does not fit in size bytes.
bool DrillPath(const char* scriptPath, char* out, std::size_t size);

// What the drill file reader hands on, in the order of the file; either may
// be null, and each is called with Context. A hole is in thou (the file's
// units divided by CoordinateDivisor).
struct DrillFileHandlers {
    void* Context = nullptr;
    void (*Tool)(void* context) = nullptr;
    void (*Hole)(void* context, double x, double y) = nullptr;
};

// The same name for a script path of any length.
std::string FormedDrillPath(const char* scriptPath);

// The drill file of a board script: the name formed, or, where it is not
// there, the one file of its folder whose name differs from it only in case,
// as Windows finds it (see input/file_lookup.h). The one place every reader,
// row and watch takes it from.
std::string DrillPathOf(const char* scriptPath);

// Reads the drill file that lies beside the board script at scriptPath.
ReadOutcome ReadDrillFile(const char* scriptPath, const DrillFileHandlers& handlers);
