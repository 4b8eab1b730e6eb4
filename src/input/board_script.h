// The board script reader and the four handlers of the repaint's two passes.
#pragma once

typedef void (*WireStartHandler)();
typedef void (*PointHandler)(double x, double y);
typedef void (*WireEndHandler)();

constexpr double CoordinateDivisor = 1.04;
constexpr double ThouPerMillimetre = 39.37007874015748;

void ReadBoardScript(const char* path, WireStartHandler wireStart, PointHandler point,
                     WireEndHandler wireEnd);

void TrackExtent(double x, double y);
void BeginWire();
void PlotScriptPoint(double x, double y);
void EndWire();
