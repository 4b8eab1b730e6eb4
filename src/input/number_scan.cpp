#include "input/number_scan.h"

#include <cfloat>
#include <charconv>
#include <cmath>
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

// The library conversion of unsigned decimal text. It leaves the value alone
// when the result is out of range; magnitude tells which way it went (the
// number lies in [10^(magnitude-1), 10^magnitude)).
double LibraryConvert(const char* begin, const char* end, int64_t magnitude) {
    double value = 0.0;
    const std::from_chars_result r = std::from_chars(begin, end, value);
    if (r.ec == std::errc::result_out_of_range) value = magnitude > 0 ? HUGE_VAL : 0.0;
    return value;
}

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
