#include "input/number_scan.h"

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace {

// Every power of ten up to 1e22 is exact in a double.
constexpr double ExactPowersOfTen[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr uint64_t LargestExactInteger = uint64_t{1} << 53;

// One multiply or divide of two exact doubles is correctly rounded only when
// the arithmetic is done in double precision itself (not on an x87 stack).
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
constexpr bool ShortPathExact = true;
#else
constexpr bool ShortPathExact = false;
#endif

inline bool IsDigit(char c) { return static_cast<unsigned>(c - '0') < 10u; }

// Eight characters at a time: the first character in the lowest byte.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool WideScan = ShortPathExact;
#else
constexpr bool WideScan = false;
#endif

constexpr uint32_t IntegerPowersOfTen[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

inline uint64_t LoadEight(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// How many of the eight characters lead as decimal digits (0 to 8). A byte
// that carries into the next is itself a non-digit, so the first non-digit
// is always found right.
inline unsigned LeadingDigits(uint64_t chars) {
    const uint64_t x = chars ^ 0x3030303030303030u;
    const uint64_t nonDigit = ((x + 0x7676767676767676u) | x) & 0x8080808080808080u;
    return static_cast<unsigned>(std::countr_zero(nonDigit)) >> 3;
}

// The value of the first n (1 to 8) characters, all digits.
inline uint32_t DigitsValue(uint64_t chars, unsigned n) {
    // The characters after the digits go out; zeros come in as leading zeros.
    uint64_t v = (chars << (8 * (8 - n))) & 0x0F0F0F0F0F0F0F0Fu;
    v = (v * 2561) >> 8;
    v = ((v & 0x00FF00FF00FF00FFu) * 6553601) >> 16;
    return static_cast<uint32_t>(((v & 0x0000FFFF0000FFFFu) * 42949672960001u) >> 32);
}

// The common shape of a number, after blanks: an optional sign, at most
// seven digits, and optionally a point and at most seven more, not followed
// by an exponent. Anything else is left to the full scan.
struct ShortNumber {
    const char* End = nullptr;  // nullptr: not this shape
    bool Negative = false;
    uint64_t IntegerChars = 0;
    unsigned IntegerDigits = 0;
    uint64_t FractionChars = 0;
    unsigned FractionDigits = 0;
};

inline ShortNumber ScanShortNumber(const char* p) {
    ShortNumber n;
    if (*p == '-' || *p == '+') {
        n.Negative = *p == '-';
        ++p;
    }
    n.IntegerChars = LoadEight(p);
    n.IntegerDigits = LeadingDigits(n.IntegerChars);
    if (n.IntegerDigits == 8) return n;
    p += n.IntegerDigits;
    if (*p == '.') {
        n.FractionChars = LoadEight(p + 1);
        n.FractionDigits = LeadingDigits(n.FractionChars);
        if (n.FractionDigits == 8) return n;
        p += 1 + n.FractionDigits;
    }
    if (n.IntegerDigits + n.FractionDigits == 0 || (*p | 0x20) == 'e') return n;
    n.End = p;
    return n;
}

inline uint32_t IntegerPart(const ShortNumber& n) {
    return n.IntegerDigits == 0 ? 0 : DigitsValue(n.IntegerChars, n.IntegerDigits);
}

// At most 14 digits: exact as a double, one correctly rounded division.
inline double ShortValue(const ShortNumber& n, uint32_t integerPart) {
    uint64_t mantissa = integerPart;
    double value;
    if (n.FractionDigits == 0) {
        value = static_cast<double>(mantissa);
    } else {
        mantissa = mantissa * IntegerPowersOfTen[n.FractionDigits] + DigitsValue(n.FractionChars, n.FractionDigits);
        value = static_cast<double>(mantissa) / ExactPowersOfTen[n.FractionDigits];
    }
    return n.Negative ? -value : value;
}

// The library conversion of unsigned decimal text. It leaves the value alone
// when the result is out of range; magnitude tells which way it went (the
// number lies in [10^(magnitude-1), 10^magnitude)).
double LibraryConvert(const char* begin, const char* end, int64_t magnitude) {
    double value = 0.0;
    const std::from_chars_result r = std::from_chars(begin, end, value);
    if (r.ec == std::errc::result_out_of_range) value = magnitude > 0 ? HUGE_VAL : 0.0;
    return value;
}

// A number proven to be floor or more is left unconverted.
template <bool Below>
inline void ConvertShort(const ShortNumber& n, int64_t floor, double* value, bool* converted) {
    if constexpr (Below) {
        // Without an exponent the integer part bounds the value from below:
        // it is at least the integer part, or above minus (integer part + 1).
        if (!n.Negative && floor <= 0) {
            *converted = false;
            return;
        }
        const uint32_t integerPart = IntegerPart(n);
        const int64_t lowest =
            n.Negative ? -static_cast<int64_t>(integerPart) - 1 : static_cast<int64_t>(integerPart);
        *converted = lowest < floor;
        if (*converted) *value = ShortValue(n, integerPart);
    } else {
        (void)floor;
        (void)converted;
        *value = ShortValue(n, IntegerPart(n));
    }
}

template <bool Below>
PointScan ScanPoint(const char* p, int64_t floorX, int64_t floorY, double* x, bool* convertedX, double* y,
                    bool* convertedY, const char** next);

}  // namespace

const char* ScanScriptNumber(const char* p, double* value) {
    p = SkipBlanks(p);
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    const char* const begin = p;

    // The first 19 significant digits fit in 64 bits; more only count.
    uint64_t mantissa = 0;
    int64_t significant = 0;
    int64_t fractionDigits = 0;
    while (IsDigit(*p)) {
        if (significant < 19) {
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
            significant += mantissa != 0;
        } else {
            ++significant;
        }
        ++p;
    }
    const bool integerDigits = p != begin;
    bool anyFraction = false;
    if (*p == '.') {
        ++p;
        while (IsDigit(*p)) {
            if (significant < 19) {
                mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
                significant += mantissa != 0;
            } else {
                ++significant;
            }
            ++fractionDigits;
            anyFraction = true;
            ++p;
        }
    }
    if (!integerDigits && !anyFraction) return nullptr;

    const char* libraryEnd = p;
    int64_t exponent = 0;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        bool exponentNegative = false;
        if (*q == '+' || *q == '-') {
            exponentNegative = *q == '-';
            ++q;
        }
        if (IsDigit(*q)) {
            while (IsDigit(*q)) {
                // Far beyond any double's range; the clamp only keeps it defined.
                if (exponent < 1000000000) exponent = exponent * 10 + (*q - '0');
                ++q;
            }
            if (exponentNegative) exponent = -exponent;
            libraryEnd = q;
        }
        // Without digits the "e" and its sign still belong to the number.
        p = q;
    }

    double result;
    if (significant == 0) {
        result = 0.0;
    } else {
        const int64_t scale = exponent - fractionDigits;
        if (ShortPathExact && significant <= 19 && mantissa <= LargestExactInteger && scale >= -22 &&
            scale <= 22) {
            result = static_cast<double>(mantissa);
            result = scale < 0 ? result / ExactPowersOfTen[-scale] : result * ExactPowersOfTen[scale];
        } else {
            result = LibraryConvert(begin, libraryEnd, significant + scale);
        }
    }
    *value = negative ? -result : result;
    return p;
}

const char* ScanScriptPair(const char* p, double* x, double* y) {
    if (*p != '(') return nullptr;
    p = ScanScriptNumber(p + 1, x);
    if (p == nullptr) return nullptr;
    return ScanScriptNumber(p, y);
}

const char* ScanDrillInteger(const char* p, const char* end, int32_t* value) {
    while (p < end && IsBlank(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p == end || !IsDigit(*p)) return nullptr;
    constexpr uint64_t Limit = uint64_t{1} << 31;
    uint64_t magnitude = 0;
    while (p < end && IsDigit(*p)) {
        if (magnitude <= Limit) magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
        ++p;
    }
    if (magnitude > (negative ? Limit : Limit - 1)) return nullptr;
    const int64_t signedValue = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    *value = static_cast<int32_t>(signedValue);
    return p;
}

const char* ScanScriptNumberPadded(const char* p, double* value) {
    if (!WideScan) return ScanScriptNumber(p, value);
    const char* const start = p;
    p = SkipBlanks(p);
    const ShortNumber n = ScanShortNumber(p);
    if (n.End == nullptr) return ScanScriptNumber(start, value);
    *value = ShortValue(n, IntegerPart(n));
    return n.End;
}

const char* ScanScriptPairPadded(const char* p, double* x, double* y) {
    if (*p != '(') return nullptr;
    p = ScanScriptNumberPadded(p + 1, x);
    if (p == nullptr) return nullptr;
    return ScanScriptNumberPadded(p, y);
}

const char* ScanScriptNumberBelow(const char* p, int64_t floor, double* value, bool* converted) {
    *converted = true;
    if (!WideScan) return ScanScriptNumber(p, value);
    const char* const start = p;
    p = SkipBlanks(p);
    const ShortNumber n = ScanShortNumber(p);
    if (n.End == nullptr) return ScanScriptNumber(start, value);
    ConvertShort<true>(n, floor, value, converted);
    return n.End;
}

namespace {

template <bool Below>
PointScan ScanPoint(const char* p, int64_t floorX, int64_t floorY, double* x, bool* convertedX, double* y,
                    bool* convertedY, const char** next) {
    if (*p != '(') return PointScan::NoPair;
    if constexpr (WideScan) {
        // The usual pair: "(" X blanks Y ")" with short numbers.
        const ShortNumber nx = ScanShortNumber(SkipBlanks(p + 1));
        if (nx.End != nullptr) {
            const ShortNumber ny = ScanShortNumber(SkipBlanks(nx.End));
            if (ny.End != nullptr && *ny.End == ')') {
                *next = SkipBlanks(ny.End + 1);
                ConvertShort<Below>(nx, floorX, x, convertedX);
                ConvertShort<Below>(ny, floorY, y, convertedY);
                return PointScan::Point;
            }
        }
    }
    const char* after;
    if constexpr (Below) {
        after = ScanScriptNumberBelow(p + 1, floorX, x, convertedX);
        if (after != nullptr) after = ScanScriptNumberBelow(after, floorY, y, convertedY);
    } else {
        after = ScanScriptPairPadded(p, x, y);
    }
    if (after == nullptr) return PointScan::NoPair;
    // No number holds a ")", so the first one after the parenthesis lies
    // after Y.
    const char* close = std::strchr(after, ')');
    if (close == nullptr) return PointScan::PointAtEnd;
    *next = SkipBlanks(close + 1);
    return PointScan::Point;
}

}  // namespace

PointScan ScanScriptPoint(const char* p, double* x, double* y, const char** next) {
    return ScanPoint<false>(p, 0, 0, x, nullptr, y, nullptr, next);
}

PointScan ScanScriptPointBelow(const char* p, int64_t floorX, int64_t floorY, double* x, bool* convertedX,
                               double* y, bool* convertedY, const char** next) {
    return ScanPoint<true>(p, floorX, floorY, x, convertedX, y, convertedY, next);
}

double ScanPlainNumber(const char* start, const char* point, const char* end) {
    const bool negative = *start == '-';
    const char* const digits = start + (negative ? 1 : 0);
    const std::size_t integerDigits = static_cast<std::size_t>(point - digits);
    const std::size_t fractionDigits = static_cast<std::size_t>(end - point - 1);
    double value = 0.0;
    if (WideScan && integerDigits <= 7 && fractionDigits <= 7) {
        ShortNumber n;
        n.Negative = negative;
        n.IntegerChars = LoadEight(digits);
        n.IntegerDigits = static_cast<unsigned>(integerDigits);
        n.FractionChars = LoadEight(point + 1);
        n.FractionDigits = static_cast<unsigned>(fractionDigits);
        return ShortValue(n, IntegerPart(n));
    }
    ScanScriptNumber(start, &value);
    return value;
}
