// The drill file reader.
#pragma once

#include <cstddef>

constexpr std::size_t DrillPathSize = 1024;

// The drill file path of a board script path: its last three characters
// overwritten by "drd" (a path shorter than three characters becomes "drd").
// Returns false if it does not fit in size bytes.
bool DrillPath(const char* scriptPath, char* out, std::size_t size);

void ReadDrillFile(const char* scriptPath);

// The same reading, handing each hole in thou as read (neither mirrored nor
// offset) to hole instead of plotting it; tool lines change nothing.
typedef void (*HoleHandler)(int x, int y);
void ReadDrillHoles(const char* scriptPath, HoleHandler hole);
