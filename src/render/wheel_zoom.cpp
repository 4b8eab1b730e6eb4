/*
 * Turns wheel notches into a new scale and pan that hold one plot point under the pointer.
 * WheelZoom continues the caller's burst or starts one, Step walks or extends its ascending list
 * of scales, and ViewKeepingPoint derives the pan from the anchored plot point. The burst carries
 * all state between calls, so the caller must pass the same one back along with the view it
 * returned.
 */
#include "render/wheel_zoom.h"

#include <climits>

#include "render/screen_mapping.h"

namespace {

int ClampToInt(int64_t value) {
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// One notch from the burst's position; false when the burst has no room
// for another scale (the caller starts a new burst).
bool Step(WheelBurst& b, bool out) {
    if (out) {
        // Scales already passed are reused, since the rounding doesn't always undo itself: 7 steps
        // in to 6, but 6 steps out to 8.
        if (b.Position + 1 < b.Count) {
            ++b.Position;
            return true;
        }
        if (b.Count == WheelBurst::MostScales) return false;
        const int next = WheelScaleOut(b.Scales[b.Position]);
        if (next == b.Scales[b.Position]) return true;  // at the largest Scale
        b.Scales[b.Count++] = next;
        ++b.Position;
        return true;
    }
    if (b.Position > 0) {
        --b.Position;
        return true;
    }
    const int next = WheelScaleIn(b.Scales[0]);
    if (next == b.Scales[0]) return true;  // at Scale 1
    if (b.Count == WheelBurst::MostScales) return false;
    // Shifting up frees index 0 for the smaller scale; Position stays 0 and so selects it.
    for (int i = b.Count; i > 0; --i) b.Scales[i] = b.Scales[i - 1];
    b.Scales[0] = next;
    ++b.Count;
    return true;
}

void StartBurst(WheelBurst& b, const WheelView& view, int pointerX, int pointerY) {
    b.Active = true;
    b.PointerX = pointerX;
    b.PointerY = pointerY;
    const int scale = view.Scale < 1 ? 1 : view.Scale;
    // Dividing this point by the same scale gives the pixel back, so the first view of a burst
    // doesn't jump.
    b.PlotX = MiddleOfPixel(int64_t{pointerX} - view.XOffset - PlotOriginX, scale);
    b.PlotY = MiddleOfPixel(int64_t{view.YOffset} + PlotOriginY - pointerY, scale);
    b.Scales[0] = scale;
    b.Count = 1;
    b.Position = 0;
}

}  // namespace

int WheelScaleOut(int scale) {
    if (scale < 1) return 1;
    // Scale 10 gives 52 / 4 = 13; scale 1 gives 7 / 4 = 1, so the next line forces 2.
    const int64_t larger = (int64_t{scale} * 5 + 2) / 4;
    const int64_t next = larger > scale ? larger : int64_t{scale} + 1;
    return next > INT_MAX ? INT_MAX : static_cast<int>(next);
}

int WheelScaleIn(int scale) {
    if (scale <= 1) return 1;
    const int64_t smaller = (int64_t{scale} * 4 + 2) / 5;
    const int64_t next = smaller < scale ? smaller : int64_t{scale} - 1;
    return next < 1 ? 1 : static_cast<int>(next);
}

int64_t MiddleOfPixel(int64_t quotient, int scale) {
    const int64_t s = scale < 1 ? 1 : scale;
    const int64_t half = (s - 1) / 2;
    if (quotient == 0) return 0;
    // Largest quotient whose product plus half still fits. At scale 4, quotient 3 covers 12 to 15
    // and yields 13.
    const int64_t limit = (INT64_MAX - half) / s;
    if (quotient > 0) return quotient > limit ? INT64_MAX : quotient * s + half;
    return quotient < -limit ? INT64_MIN : quotient * s - half;
}

bool operator==(const WheelView& a, const WheelView& b) {
    return a.Scale == b.Scale && a.XOffset == b.XOffset && a.YOffset == b.YOffset;
}

WheelView ViewKeepingPoint(int clientX, int clientY, int64_t plotX, int64_t plotY, int scale) {
    WheelView view;
    view.Scale = scale < 1 ? 1 : scale;
    view.XOffset = ClampToInt(int64_t{clientX} - PlotOriginX - plotX / view.Scale);
    view.YOffset = ClampToInt(int64_t{clientY} - PlotOriginY + plotY / view.Scale);
    return view;
}

WheelView WheelZoom(WheelBurst& burst, const WheelView& view, int pointerX, int pointerY, int notches) {
    // A pan or scale changed elsewhere no longer equals Left, which ends the burst.
    const bool same = burst.Active && burst.PointerX == pointerX && burst.PointerY == pointerY && burst.Left == view;
    if (!same) StartBurst(burst, view, pointerX, pointerY);
    const bool out = notches < 0;
    for (int n = out ? -notches : notches; n > 0; --n) {
        if (Step(burst, out)) continue;
        // A burst that long starts again from where it stands.
        const int scale = burst.Scales[burst.Position];
        const WheelView here = ViewKeepingPoint(pointerX, pointerY, burst.PlotX, burst.PlotY, scale);
        StartBurst(burst, here, pointerX, pointerY);
        // The fresh list holds one scale, so this repeated notch has room.
        Step(burst, out);
    }
    burst.Left = ViewKeepingPoint(pointerX, pointerY, burst.PlotX, burst.PlotY, burst.Scales[burst.Position]);
    return burst.Left;
}
