// The job of one repaint: the board script's extent, its wires and then the
// drill holes, read by the input readers and handed to the move plotter.
#pragma once

#include <cstddef>

constexpr double ThouPerMillimetre = 39.37007874015748;

// Both passes of the script, the drill offset, then the drill file.
void PlotJob(const char* path);
// The script's two passes: its extent from the reset value, then its wires.
void PlotBoardScript(const char* path);
// The draw pass alone, from the extent and pen as they stand. How it ended
// is kept in JobProblems.Script (render/job_problems.h).
void PlotWires(const char* path);
// The holes of the drill file beside the script, the first where the pen
// stands; how the reading ended is kept in JobProblems.Drill.
void PlotDrillFile(const char* scriptPath);
// Moves the pen by the drill offset; the next hole gets the start marker.
void ApplyDrillOffset();

// The draw pass's handlers of the board script reader.
void BeginWire();
void PlotScriptPoint(double x, double y);
void PlotScriptPoints(const double* xs, const double* ys, std::size_t count);
void EndWire();
