// The mapping from plot thou to client pixels of a view, formed in 64 bits so that a
// point far off the window stays off it on its own side; the 32-bit
// arithmetic of the readout and the readers (sums that wrap, truncating
// division, saturating conversion); and the division by Scale through its
// reciprocal.
#pragma once

#include <climits>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "view/view.h"

// Where plot thou (0, 0) lies in the client area before the pan.
constexpr int PlotOriginX = 20;
constexpr int PlotOriginY = 800;

// 32-bit arithmetic that wraps instead of overflowing.
inline int WrapAdd(int a, int b) {
    return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b));
}
inline int WrapSub(int a, int b) {
    return static_cast<int>(static_cast<unsigned>(a) - static_cast<unsigned>(b));
}
inline int WrapMul(int a, int b) {
    return static_cast<int>(static_cast<unsigned>(a) * static_cast<unsigned>(b));
}
// Signed division truncating toward zero; INT_MIN / -1 wraps to INT_MIN.
inline int TruncDiv(int a, int b) { return (b == -1) ? WrapSub(0, a) : a / b; }

// Conversion of a double to int truncating toward zero, saturating outside
// the 32-bit range; a NaN gives 0. Inline: every point of a board takes two.
inline int SaturateToInt(double value) {
#if defined(__SSE2__)
    // The processor's own conversion gives INT_MIN for anything out of
    // range or a NaN, so only that answer needs a second look.
    const int converted = _mm_cvttsd_si32(_mm_set_sd(value));
    if (converted != INT_MIN) return converted;
#endif
    if (value != value) return 0;  // NaN
    if (value >= 2147483647.0) return INT_MAX;
    if (value <= -2147483648.0) return INT_MIN;
    return static_cast<int>(value);
}

// The high 64 bits of n * multiplier from two 32 x 32-bit products (for
// compilers without 128-bit integers): the sum cannot carry out of 64 bits.
inline uint32_t DivideByReciprocalInHalves(uint32_t n, uint64_t multiplier) {
    const uint64_t low = (multiplier & 0xFFFFFFFFu) * n;
    const uint64_t high = (multiplier >> 32) * n;
    return static_cast<uint32_t>((high + (low >> 32)) >> 32);
}

inline uint32_t DivideByReciprocal(uint32_t n, uint64_t multiplier) {
#if defined(__SIZEOF_INT128__)
    __extension__ typedef unsigned __int128 Wide;
    return static_cast<uint32_t>((static_cast<Wide>(multiplier) * n) >> 64);
#else
    return DivideByReciprocalInHalves(n, multiplier);
#endif
}

// ceil(2^64 / scale), for scale from 2 up.
inline uint64_t ScaleMultiplier(int scale) { return UINT64_MAX / static_cast<uint64_t>(scale) + 1; }

// The division by a Scale through its reciprocal, ScaleMultiplier: for every
// 32-bit unsigned magnitude n, the high 64 bits of n times it are n / Scale
// exactly (Scale from 2 up; none below).
struct ScaleDivisor {
    int Scale = 1;
    uint64_t Multiplier = 0;
    ScaleDivisor() = default;
    explicit ScaleDivisor(int scale) : Scale(scale), Multiplier(scale >= 2 ? ScaleMultiplier(scale) : 0) {}
};

// The divisor of scale, made anew in kept only when the Scale differs from
// the one it was made for.
inline const ScaleDivisor& KeepDivisor(ScaleDivisor& kept, int scale) {
    if (kept.Scale != scale) kept = ScaleDivisor(scale);
    return kept;
}

// x / Scale, truncated. Every move maps four coordinates: Scale 1 (the view a
// board opens at) needs no division, and any other a multiplication while
// the magnitude fits in 32 bits (every point of a board in the plain view;
// beyond it, the division itself).
inline int64_t DivideByScale(int64_t x, const ScaleDivisor& divisor) {
    const int scale = divisor.Scale;
    if (scale == 1) return x;
    const uint64_t magnitude = x < 0 ? 0u - static_cast<uint64_t>(x) : static_cast<uint64_t>(x);
    // Only a Scale from 2 up has a multiplier.
    if ((magnitude >> 32) != 0 || divisor.Multiplier == 0) return x / scale;
    const int64_t quotient = DivideByReciprocal(static_cast<uint32_t>(magnitude), divisor.Multiplier);
    return x < 0 ? -quotient : quotient;
}

// Its exact twin: the division itself (C++ division truncates toward zero).
inline int64_t DivideByScaleExact(int64_t x, int scale) { return x / scale; }

// Client pixel column and row of a plot point in thou in view, its Scale's
// divisor kept in kept. A pen of moves between 32-bit thou values stays far
// below 2^62, so neither sum can overflow.
inline int64_t ScreenX(const View& view, const ScaleDivisor& divisor, int64_t x) {
    return DivideByScale(x, divisor) + view.XOffset + PlotOriginX;
}
inline int64_t ScreenY(const View& view, const ScaleDivisor& divisor, int64_t y) {
    return int64_t{view.YOffset} + PlotOriginY - DivideByScale(y, divisor);
}
inline int64_t ScreenX(const View& view, ScaleDivisor& kept, int64_t x) {
    return ScreenX(view, static_cast<const ScaleDivisor&>(KeepDivisor(kept, view.Scale)), x);
}
inline int64_t ScreenY(const View& view, ScaleDivisor& kept, int64_t y) {
    return ScreenY(view, static_cast<const ScaleDivisor&>(KeepDivisor(kept, view.Scale)), y);
}
// The same for one point.
inline int64_t ScreenX(const View& view, int64_t x) { return ScreenX(view, ScaleDivisor(view.Scale), x); }
inline int64_t ScreenY(const View& view, int64_t y) { return ScreenY(view, ScaleDivisor(view.Scale), y); }
