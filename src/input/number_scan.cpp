#include "input/number_scan.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "input/plain_pair.h"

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

// The first 19 significant digits of a number, which fit in 64 bits, and
// how many significant digits it has in all.
struct Significand {
    uint64_t Mantissa = 0;
    int64_t Significant = 0;
};

// The digits from p on, taken into digits: the character after them.
const char* TakeDigits(const char* p, Significand* digits) {
    while (IsDigitChar(*p)) {
        if (digits->Significant < 19) {
            digits->Mantissa = digits->Mantissa * 10 + static_cast<unsigned>(*p - '0');
            digits->Significant += digits->Mantissa != 0;
        } else {
            ++digits->Significant;
        }
        ++p;
    }
    return p;
}

// The exponent after its "e" at p: an optional sign and digits. Without
// digits the "e" and its sign still belong to the number but add nothing,
// and the library is not shown them (*libraryEnd is left alone). Returns
// the character after the exponent.
const char* TakeExponent(const char* p, int64_t* exponent, const char** libraryEnd) {
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (!IsDigitChar(*p)) return p;
    int64_t value = 0;
    while (IsDigitChar(*p)) {
        // Far beyond any double's range; the clamp only keeps it defined.
        if (value < 1000000000) value = value * 10 + (*p - '0');
        ++p;
    }
    *exponent = negative ? -value : value;
    *libraryEnd = p;
    return p;
}

// The magnitude of digits times ten to the scale: one correctly rounded
// operation on exact doubles where that suffices, else the library's
// conversion of the text [begin, end).
double SignificandValue(const Significand& digits, int64_t scale, const char* begin, const char* end) {
    if (ShortPathExact && digits.Significant <= 19 && digits.Mantissa <= LargestExactInteger && scale >= -22 &&
        scale <= 22) {
        const double mantissa = static_cast<double>(digits.Mantissa);
        return scale < 0 ? mantissa / ExactPowersOfTen[-scale] : mantissa * ExactPowersOfTen[scale];
    }
    return LibraryConvert(begin, end, digits.Significant + scale);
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

const char* ScanScriptNumberExact(const char* p, double* value) {
    p = SkipBlanks(p);
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    const char* const begin = p;
    Significand digits;
    p = TakeDigits(p, &digits);
    const bool integerDigits = p != begin;
    int64_t fractionDigits = 0;
    if (*p == '.') {
        const char* const fraction = p + 1;
        p = TakeDigits(fraction, &digits);
        fractionDigits = p - fraction;
    }
    if (!integerDigits && fractionDigits == 0) return nullptr;

    const char* libraryEnd = p;
    int64_t exponent = 0;
    if (*p == 'e' || *p == 'E') p = TakeExponent(p + 1, &exponent, &libraryEnd);

    const double result =
        digits.Significant == 0 ? 0.0 : SignificandValue(digits, exponent - fractionDigits, begin, libraryEnd);
    *value = negative ? -result : result;
    return p;
}

const char* ScanScriptPairExact(const char* p, double* x, double* y) {
    if (*p != '(') return nullptr;
    p = ScanScriptNumberExact(p + 1, x);
    if (p == nullptr) return nullptr;
    return ScanScriptNumberExact(p, y);
}

const char* ScanDrillIntegerExact(const char* p, const char* end, int32_t* value) {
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

const char* ScanDrillInteger(const char* p, const char* end, int32_t* value) {
    if constexpr (!WideScan) return ScanDrillIntegerExact(p, end, value);
    // The usual integer: no blanks, an optional sign, one to seven digits.
    const char* q = p;
    bool negative = false;
    if (q < end && (*q == '-' || *q == '+')) {
        negative = *q == '-';
        ++q;
    }
    const uint64_t chars = LoadEight(q);
    const std::size_t left = static_cast<std::size_t>(end - q);
    const unsigned digits = LeadingDigits(chars);
    const unsigned counted = digits < left ? digits : static_cast<unsigned>(left);
    if (counted == 0 || counted == 8) return ScanDrillIntegerExact(p, end, value);
    const int32_t magnitude = static_cast<int32_t>(DigitsValue(chars, counted));
    *value = negative ? -magnitude : magnitude;
    return q + counted;
}

const char* ScanScriptNumber(const char* p, double* value) {
    if (!WideScan) return ScanScriptNumberExact(p, value);
    const char* const start = p;
    p = SkipBlanks(p);
    const ShortNumber n = ScanShortNumber(p);
    if (n.End == nullptr) return ScanScriptNumberExact(start, value);
    *value = ShortNumberValue(n);
    return n.End;
}

const char* ScanScriptPair(const char* p, double* x, double* y) {
    if (*p != '(') return nullptr;
    p = ScanScriptNumber(p + 1, x);
    if (p == nullptr) return nullptr;
    return ScanScriptNumber(p, y);
}

const char* ScanScriptNumberBelow(const char* p, int64_t floor, double* value, bool* converted) {
    *converted = true;
    if (!WideScan) return ScanScriptNumberExact(p, value);
    const char* const start = p;
    p = SkipBlanks(p);
    const ShortNumber n = ScanShortNumber(p);
    if (n.End == nullptr) return ScanScriptNumberExact(start, value);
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
        after = ScanScriptPair(p, x, y);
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

