// The integer square root of dx² + dy² by bisection on exact 128-bit
// squares, cut to the largest int: the oracle for the move lengths.
#pragma once

#include <climits>
#include <cstdint>

__extension__ typedef unsigned __int128 WideSquare;

inline int ReferenceLength(int dx, int dy) {
    const WideSquare n = static_cast<WideSquare>(static_cast<int64_t>(dx) * dx) +
                         static_cast<WideSquare>(static_cast<int64_t>(dy) * dy);
    uint64_t lo = 0, hi = 1ull << 32;
    while (lo < hi) {
        const uint64_t mid = lo + (hi - lo + 1) / 2;
        if (static_cast<WideSquare>(mid) * mid <= n) lo = mid; else hi = mid - 1;
    }
    return lo > INT_MAX ? INT_MAX : static_cast<int>(lo);
}

// The same for moves between any two 32-bit thou values (sides up to 2^32).
inline int ReferenceLengthWide(int64_t dx, int64_t dy) {
    const WideSquare ax = static_cast<WideSquare>(dx < 0 ? -dx : dx);
    const WideSquare ay = static_cast<WideSquare>(dy < 0 ? -dy : dy);
    const WideSquare n = ax * ax + ay * ay;
    uint64_t lo = 0, hi = 1ull << 34;
    while (lo < hi) {
        const uint64_t mid = lo + (hi - lo + 1) / 2;
        if (static_cast<WideSquare>(mid) * mid <= n) lo = mid; else hi = mid - 1;
    }
    return lo > INT_MAX ? INT_MAX : static_cast<int>(lo);
}
