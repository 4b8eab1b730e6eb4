#include "input/number_scan.h"

#include <charconv>
#include <cmath>
#include <system_error>

using namespace number_scan_detail;

namespace {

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
        *value = ShortNumberValue(n);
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
    while (IsDigitChar(*p)) {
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
        while (IsDigitChar(*p)) {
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
        if (IsDigitChar(*q)) {
            while (IsDigitChar(*q)) {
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
    if (p == end || !IsDigitChar(*p)) return nullptr;
    constexpr uint64_t Limit = uint64_t{1} << 31;
    uint64_t magnitude = 0;
    while (p < end && IsDigitChar(*p)) {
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
    *value = ShortNumberValue(n);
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
    if constexpr (WideScan && !Below) {
        // The pair as boards write it.
        if (const char* const after = ScanPlainPair(p, x, y)) {
            *next = SkipBlanks(after);
            return PointScan::Point;
        }
    }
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

