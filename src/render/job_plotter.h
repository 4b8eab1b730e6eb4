// The job of one repaint: the walk of the job handed to the move plotter.
#pragma once

#include <cstddef>

#include "render/job_walk.h"

// Both passes of the script, the drill offset, then the drill file. How the
// readings ended is kept in the record's notes (PreviewState.Notes.Problems).
void PlotJob(const char* path);
// The script's two passes: its extent from the reset value, then its wires.
void PlotBoardScript(const char* path);
// The draw pass alone, from the extent and pen as they stand.
void PlotWires(const char* path);
// The holes of the drill file beside the script, the first where the pen stands.
void PlotDrillFile(const char* scriptPath);
// Moves the pen by the drill offset; the next hole gets the start marker.
void ApplyDrillOffset();
// One point of a wire, in millimetres, from the extent as it stands.
void PlotScriptPoint(double x, double y);
