#include "render/units.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

uint64_t Magnitude(int64_t value) {
    return value < 0 ? 0u - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

// A count of the unit's last decimal as text: sign, whole part, point,
// exactly decimals digits.
int FormatDecimals(char* buffer, int size, bool negative, uint64_t whole, uint64_t fraction, int decimals) {
    int n = 0;
    if (decimals == 0) {
        n = std::snprintf(buffer, static_cast<size_t>(size), "%s%llu", negative ? "-" : "",
                          static_cast<unsigned long long>(whole));
    } else {
        n = std::snprintf(buffer, static_cast<size_t>(size), "%s%llu.%0*llu", negative ? "-" : "",
                          static_cast<unsigned long long>(whole), decimals,
                          static_cast<unsigned long long>(fraction));
    }
    if (n < 0) return 0;
    return n < size ? n : size - 1;
}

int DecimalsOf(LengthUnit unit) {
    switch (unit) {
        case LengthUnit::Millimetre:
            return 4;
        case LengthUnit::Inch:
            return 3;
        case LengthUnit::Thou:
            break;
    }
    return 0;
}

// A count of last decimals (as DistanceInLastDecimals gives) as text.
int FormatLastDecimals(char* buffer, int size, int64_t count, LengthUnit unit) {
    const int decimals = DecimalsOf(unit);
    uint64_t ten = 1;
    for (int i = 0; i < decimals; ++i) ten *= 10;
    const uint64_t m = Magnitude(count);
    return FormatDecimals(buffer, size, count < 0, m / ten, m % ten, decimals);
}

// The unit word after a length in the status line and the readout.
const char* UnitWord(LengthUnit unit) {
    switch (unit) {
        case LengthUnit::Millimetre:
            return "mm";
        case LengthUnit::Inch:
            return "in";
        case LengthUnit::Thou:
            break;
    }
    return "thou";
}

}  // namespace

LengthUnit NextUnit(LengthUnit unit) {
    switch (unit) {
        case LengthUnit::Thou:
            return LengthUnit::Millimetre;
        case LengthUnit::Millimetre:
            return LengthUnit::Inch;
        case LengthUnit::Inch:
            break;
    }
    return LengthUnit::Thou;
}

LengthUnit UnitFromSetting(int stored) {
    if (stored == 1) return LengthUnit::Millimetre;
    if (stored == 2) return LengthUnit::Inch;
    return LengthUnit::Thou;
}

int UnitSetting(LengthUnit unit) { return static_cast<int>(unit); }

const char* UnitName(LengthUnit unit) {
    switch (unit) {
        case LengthUnit::Millimetre:
            return "mm";
        case LengthUnit::Inch:
            return "inch";
        case LengthUnit::Thou:
            break;
    }
    return "thou";
}

bool ParseUnitName(const char* name, LengthUnit* unit) {
    const LengthUnit all[] = {LengthUnit::Thou, LengthUnit::Millimetre, LengthUnit::Inch};
    for (const LengthUnit u : all) {
        if (std::strcmp(name, UnitName(u)) == 0) {
            *unit = u;
            return true;
        }
    }
    return false;
}

int FormatLength(char* buffer, int size, int64_t thou, LengthUnit unit) {
    const uint64_t m = Magnitude(thou);
    switch (unit) {
        case LengthUnit::Millimetre: {
            // m thou are m * 254 ten-thousandths of a millimetre; split m
            // first so that no product can overflow.
            const uint64_t whole = (m / 10000) * 254 + (m % 10000) * 254 / 10000;
            const uint64_t fraction = (m % 10000) * 254 % 10000;
            return FormatDecimals(buffer, size, thou < 0, whole, fraction, 4);
        }
        case LengthUnit::Inch:
            return FormatDecimals(buffer, size, thou < 0, m / 1000, m % 1000, 3);
        case LengthUnit::Thou:
            break;
    }
    return FormatDecimals(buffer, size, thou < 0, m, 0, 0);
}

int64_t DistanceInLastDecimals(int64_t dx, int64_t dy, LengthUnit unit) {
    const uint64_t ax = Magnitude(dx);
    const uint64_t ay = Magnitude(dy);
    const uint64_t perThou = unit == LengthUnit::Millimetre ? 254 : 1;
    // Below 2^31 a side the sum of squares is exact in 64 bits, and the
    // rounded root is found in integers: r = floor(sqrt(n)) rounds up when
    // n > r² + r, since (r + 1/2)² = r² + r + 1/4 (a root is never a half).
    constexpr uint64_t Small = uint64_t{1} << 31;
    if (ax < Small && ay < Small && perThou == 1) {
        const uint64_t n = ax * ax + ay * ay;
        uint64_t r = static_cast<uint64_t>(std::sqrt(static_cast<double>(n)));
        while (r > 0 && r * r > n) --r;
        while ((r + 1) * (r + 1) <= n) ++r;
        if (n - r * r > r) ++r;
        return static_cast<int64_t>(r);
    }
    // In mm the root is times 254: sqrt(64516 n) with n below 2^62 sides of
    // 2^31 (then 2^78, beyond 64 bits). Long double keeps a board's sizes
    // far from a half; beyond them the last decimal does not matter.
    const long double d = std::sqrt(static_cast<long double>(ax) * static_cast<long double>(ax) +
                                    static_cast<long double>(ay) * static_cast<long double>(ay)) *
                          static_cast<long double>(perThou);
    if (!(d < 9.2e18L)) return INT64_MAX;
    return static_cast<int64_t>(std::floor(d + 0.5L));
}

int FormatStatusValues(char* buffer, int size, const StatusValues& v, LengthUnit unit) {
    const char* mirror = v.Mirrored ? "mirrored" : "not mirrored";
    const char* travel = v.TravelMoves ? "" : "; travel moves hidden";
    int n = 0;
    if (unit == LengthUnit::Thou) {
        n = std::snprintf(buffer, static_cast<size_t>(size),
                          "%d thou per pixel; drill offset (%d,%d); total displacement = %d.%03d\", milled "
                          "%d.%03d\"; %s",
                          v.Scale, v.XDrillOffset, v.YDrillOffset, v.TotalDisplacement / 1000,
                          v.TotalDisplacement % 1000, v.MilledLength / 1000, v.MilledLength % 1000, mirror);
    } else {
        char scale[32], x[32], y[32], total[32], milled[32];
        FormatLength(scale, sizeof scale, v.Scale, unit);
        FormatLength(x, sizeof x, v.XDrillOffset, unit);
        FormatLength(y, sizeof y, v.YDrillOffset, unit);
        FormatLength(total, sizeof total, v.TotalDisplacement, unit);
        FormatLength(milled, sizeof milled, v.MilledLength, unit);
        const char* word = UnitWord(unit);
        n = std::snprintf(buffer, static_cast<size_t>(size),
                          "%s %s per pixel; drill offset (%s,%s) %s; total displacement = %s %s, milled %s %s; %s%s",
                          scale, word, x, y, word, total, word, milled, word, mirror, travel);
    }
    if (n < 0) return 0;
    return n < size ? n : size - 1;
}

int FormatBoardReadout(char* buffer, int size, int64_t dx, int64_t dy, LengthUnit unit) {
    char x[32], y[32], d[32];
    FormatLength(x, sizeof x, dx, unit);
    FormatLength(y, sizeof y, dy, unit);
    FormatLastDecimals(d, sizeof d, DistanceInLastDecimals(dx, dy, unit), unit);
    const char* word = UnitWord(unit);
    int n = std::snprintf(buffer, static_cast<size_t>(size), "(dx, dy) = (%s, %s) %s; distance %s %s", x, y, word, d,
                          word);
    if (n < 0) return 0;
    if (n >= size) n = size - 1;
    while (n < BoardReadoutLength && n < size - 1) buffer[n++] = ' ';
    buffer[n] = '\0';
    return n;
}
