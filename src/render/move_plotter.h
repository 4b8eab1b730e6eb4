// The move plotter: mirrored relative moves drawn as travel or cutting lines,
// holes with the drill-start marker, and the four tool colours.
#pragma once

#include <climits>
#include <cstdint>

#include "render/screen_mapping.h"

void StartMilling();
void StopMilling();
// Moves are differences of 32-bit thou values, formed in 64 bits: a move
// between two far points keeps its direction and its length.
void MirrorMove(int64_t dx, int64_t dy);
// A move cutting while milling (a wire's second point on), else travelling.
void PlotMove(int64_t dx, int64_t dy);
// A move of the kind given: white when cutting, grey (unless hidden) when not.
void PlotMoveOfKind(int64_t dx, int64_t dy, bool cutting);
void PlotHole();
void NextToolColour();
// The orange cross at client pixel (x, y), arm pixels to each side (the
// line ends one pixel further, as a line leaves out its end point); a cross
// far off the window stays off it.
void DrawMarkerCross(int64_t x, int64_t y, int arm);

// A total after one more length (never negative): it stops at INT_MAX
// rather than wrapping to a negative reading, so lengths add up to the same
// total in any order and grouping.
inline int AddLength(int total, int length) {
    const int64_t sum = int64_t{total} + int64_t{length};
    return sum > INT_MAX ? INT_MAX : static_cast<int>(sum);
}

// The length of a move in whole thou: the integer square root of dx² + dy²,
// formed without overflow, and INT_MAX for any longer (as the totals stop
// there).
int MoveLength(int64_t dx, int64_t dy);

// A hole is drawn r thou each way of its centre, and its first gets a cross
// of arm pixels (Scale from 1 up).
inline int64_t HoleRadius(int scale) { return scale > 8 ? scale : 8; }
inline int StartCrossArm(int scale) { return TruncDiv(30, scale); }

// True once if the animation's message pump took a quit request during the
// current repaint (the request is then to be posted again); gives its code.
bool TakeAnimationQuit(int* exitCode);

// Escape during an animation: the rest of the repaint is drawn without
// pauses. Does nothing outside an animation.
void EndAnimationPauses();
