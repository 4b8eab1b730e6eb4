// The move plotter: mirrored relative moves drawn as travel or cutting lines,
// holes with the drill-start marker, and the four tool colours.
#pragma once

void StartMilling();
void StopMilling();
void MirrorMove(int dx, int dy);
void PlotMove(int dx, int dy);
void PlotHole();
void NextToolColour();
// The orange cross at client pixel (x, y), arm pixels to each side (the
// line ends one pixel further, as a line leaves out its end point).
void DrawMarkerCross(int x, int y, int arm);

// The length of a move in whole thou: the integer square root of dx² + dy²,
// formed without overflow.
int MoveLength(int dx, int dy);

// True once if the animation's message pump took a quit request during the
// current repaint (the request is then to be posted again); gives its code.
bool TakeAnimationQuit(int* exitCode);

// Escape during an animation: the rest of the repaint is drawn without
// pauses. Does nothing outside an animation.
void EndAnimationPauses();
