// Shared set-up of the fuzz targets: a private folder for input files, the
// standard error stream captured, a small framebuffer to draw into.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Once per process: a temporary folder, stderr sent to a capture file.
void FuzzInit();
// Writes data to NAME in the folder and returns the full path.
std::string FuzzWriteFile(const char* name, const uint8_t* data, size_t size);
// The folder.
const std::string& FuzzDir();
// Resets the view and the plot state, with a palette and a small drawing
// surface. The zoom and the mirror come from a hash of the input, so both
// vary as the input does while the file itself stays as a user would give it.
void FuzzResetPlot(const uint8_t* data, size_t size);
