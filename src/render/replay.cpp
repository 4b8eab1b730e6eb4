/*
 * Halves or doubles the replay's wait within its bounds and words the progress row.
 */
#include "render/replay.h"

namespace {

int Bounded(int wait) {
    if (wait < ReplayShortestWait) return ReplayShortestWait;
    if (wait > ReplayLongestWait) return ReplayLongestWait;
    return wait;
}

}  // namespace

// Halving 1 gives 0, which the outer bound lifts back to 1.
int FasterReplayWait(int wait) { return Bounded(Bounded(wait) / 2); }

// Bounding first keeps the product at 1600 or less, so it cannot overflow.
int SlowerReplayWait(int wait) { return Bounded(Bounded(wait) * 2); }

std::string ReplayProgressText(long long move, long long moves, int wait) {
    return "move " + std::to_string(move) + " of " + std::to_string(moves) + ", " + std::to_string(wait) +
           " ms a move (Page Up faster, Page Down slower, Escape the rest at once)";
}
