// The benchmark inputs: board scripts and drill files shaped like the output
// of an isolation-milling job, generated from a fixed seed so every run and
// every machine measures the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BenchInput {
    std::string Name;         // "10k", "100k", "1M"
    std::string ScriptPath;   // DIR/board-NAME.scr
    std::string DrillPath;    // DIR/board-NAME.drd, beside it as the viewer looks for it
    long Points = 0;          // points in the board script
    long Holes = 0;           // holes in the drill file
    uint64_t ScriptBytes = 0;
    uint64_t DrillBytes = 0;
};

// The three sizes measured: 10,000 / 100,000 / 1,000,000 points with
// 100 / 10,000 / 100,000 holes.
std::vector<BenchInput> BenchInputs(const std::string& dir);

// Writes a board script of exactly `points` points: wires of 2 to 60 points,
// coordinates with four decimals between about -2 and 160 mm, "layer" and
// "set" lines among them. Returns false if the file cannot be written.
bool WriteBoardScript(const std::string& path, long points, uint64_t seed);

// Writes a drill file of exactly `holes` holes in six tools ("%" lines,
// "T1".."T6", "X%dY%d" lines). Returns false if the file cannot be written.
bool WriteDrillFile(const std::string& path, long holes, uint64_t seed);

// An empty board script with an empty drill file beside it: what a repaint
// costs without any input (clearing, origin marker, texts).
BenchInput EmptyInput(const std::string& dir);

// Writes all inputs of BenchInputs(dir) into dir (which must exist) and fills
// in their sizes, and the empty pair of EmptyInput(dir). Returns false and
// says why on stderr if one cannot be written.
bool WriteBenchInputs(std::vector<BenchInput>& inputs);

// Size of a file in bytes, 0 if it cannot be read.
uint64_t FileBytes(const std::string& path);
