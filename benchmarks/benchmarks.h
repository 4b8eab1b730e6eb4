// The benchmark families, registered size by size so that each size's
// measurements run side by side.
#pragma once

#include <string>

#include "inputs.h"

void RegisterFloorBenchmarks(const BenchInput& input);
void RegisterOursBenchmarks(const BenchInput& input);
// The repaint of an empty board: the frame's own cost.
void RegisterEmptyFrameBenchmark(const BenchInput& empty);
// The settings' start-up load from stores full of deletion lines, written
// into dir.
void RegisterStoreBenchmarks(const std::string& dir);
