// The wheel's zoom: each notch multiplies or divides Scale by about 1.25
// (at least one step, never below 1) about the pointer. A burst of notches
// at one pointer, with nothing else changing the view in between, keeps the
// plot point under the pointer and the scales it passed, so turning the
// wheel back returns to the view it started from, to the pixel.
#pragma once

#include <cstdint>

// One notch out (Scale about 1.25 times larger, at least one more) and in
// (about 1.25 times smaller, at least one less, never below 1).
int WheelScaleOut(int scale);
int WheelScaleIn(int scale);

// The middle of the plot thou that the truncating division by scale takes
// to quotient (the pixel's thou; around zero they reach to either side of
// it): of the two middles at even scales, the one nearer zero. Saturates at the ends
// of int64.
int64_t MiddleOfPixel(int64_t quotient, int scale);

struct WheelView {
    int Scale = 1;
    int XOffset = 0;
    int YOffset = 0;
};
bool operator==(const WheelView& a, const WheelView& b);

// The view at scale that puts plot point (plotX, plotY) under client pixel
// (clientX, clientY), the pan clamped to int.
WheelView ViewKeepingPoint(int clientX, int clientY, int64_t plotX, int64_t plotY, int scale);

// A burst of notches: where it holds the pointer, the plot point under it
// when the burst began, the scales passed (out grows the index) and the
// view the last notch left.
struct WheelBurst {
    static constexpr int MostScales = 256;
    bool Active = false;
    int PointerX = 0;
    int PointerY = 0;
    int64_t PlotX = 0;
    int64_t PlotY = 0;
    int Scales[MostScales] = {};
    int Count = 0;
    int Position = 0;
    WheelView Left;
};

// The view after notches (positive in, negative out) at client pointer
// (pointerX, pointerY) from view: it goes on with the burst when the pointer
// and the view are those the burst left, else it starts a new one.
WheelView WheelZoom(WheelBurst& burst, const WheelView& view, int pointerX, int pointerY, int notches);
