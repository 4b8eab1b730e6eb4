// The extent pass of a large board script on several cores: the file split
// into byte ranges, each read by a thread of its own, the lines whole
// whatever their length.
#pragma once

#include "input/board_script.h"

// How many threads ReadBoardExtent reads a script of the given size on: 1
// is the plain reading. PELMORATH_PARSE_WORKERS=N overrides it for any size
// (N threads beside the calling one; 0: the plain reading).
int ExtentRanges(unsigned long long fileBytes);

// The extent pass over byte ranges of the script on `ranges` threads (0: as
// many as ExtentRanges gives for its size; the calling thread is one of
// them), the file cut into at least that many ranges: the same smallest
// X and Y, to the bit, and the same outcome and messages as the plain pass
// (a smallest value does not care in which order the points come; the line
// that stops the reading is the first in the order of the ranges, and its
// number is counted from the lines of the ranges before it). A file that is
// not a regular file, or too small to split, is read the plain way. This is
// what ReadBoardExtent does. Lines are read whole, whatever their length,
// as the plain reading reads them.
ReadOutcome ReadBoardExtentInRanges(const char* path, double* minX, double* minY, bool sayMessages, int ranges);

// For the reader of the ranges (board_script.cpp): the extent pass over one
// point list of length characters at cursor, a NUL after it and padding as
// the reader's lines have; and the message of a line that stops a script.
void ReadListExtent(const char* cursor, std::size_t length, double* minX, double* minY);
void SayUnknownScriptCommand();
// The plain extent pass, on the calling thread alone.
ReadOutcome ReadBoardExtentPlain(const char* path, double* minX, double* minY, bool sayMessages);
