// The replay (key P): the wait after each cutting move, which Page Up halves
// and Page Down doubles within its bounds, and the row under the readout
// that says how far it is.
#pragma once

#include <string>

constexpr int ReplayStartWait = 50;    // milliseconds, at the start of every replay
constexpr int ReplayShortestWait = 1;
constexpr int ReplayLongestWait = 800;

// Half the wait (Page Up) and twice the wait (Page Down), kept within the
// bounds; a wait outside them is first brought inside.
int FasterReplayWait(int wait);
int SlowerReplayWait(int wait);

// "move 120 of 276, 50 ms a move (Page Up faster, Page Down slower, Escape the rest at once)"
std::string ReplayProgressText(long long move, long long moves, int wait);

// Where the row stands: under the readout, where the problem rows begin
// (they are drawn after the plot, and a normal repaint follows the replay).
constexpr int ReplayRowLeft = 10;
constexpr int ReplayRowTop = 90;
