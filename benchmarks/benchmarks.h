// The benchmark families, registered size by size so that each size's
// measurements run side by side.
#pragma once

#include "inputs.h"

void RegisterFloorBenchmarks(const BenchInput& input);
void RegisterOursBenchmarks(const BenchInput& input);
// The repaint of an empty board: the frame's own cost.
void RegisterEmptyFrameBenchmark(const BenchInput& empty);
