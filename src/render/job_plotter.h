// The job of one repaint: the walk of the job handed to the move plotter.
#pragma once

#include <cstddef>

#include "render/job_walk.h"

// Both passes of the script, the drill offset, then the drill file. How the
// readings ended is kept in the record's notes (PreviewState.Notes.Problems).
// While the script is the file whose extent the last repaint kept
// (PreviewState.Board.Extent), its extent pass is left out and the draw pass
// checks the kept extent: false when it did not hold, with the script's
// wires drawn and nothing after them; the frame is then to be drawn again
// from the start (the next call reads both passes).
[[nodiscard]] bool PlotJob(const char* path);
// The script's two passes: its extent from the reset value, then its wires
// (or the draw pass alone from the kept extent, as above).
[[nodiscard]] bool PlotBoardScript(const char* path);
// The draw pass alone, from the extent and pen as they stand.
void PlotWires(const char* path);
// The holes of the drill file beside the script, the first where the pen stands.
void PlotDrillFile(const char* scriptPath);
// Moves the pen by the drill offset; the next hole gets the start marker.
void ApplyDrillOffset();
// One point of a wire, in millimetres, from the extent as it stands.
void PlotScriptPoint(double x, double y);
