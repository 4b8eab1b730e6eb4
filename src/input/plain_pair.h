// The speed code of the readers, for src/input alone: the plain pair boards
// are written in, "(" X " " Y ")" with X and Y an optional "-", digits, "."
// and digits, described once and read by three scanners: the short number
// (one number, eight characters at a time), the plain pair (both numbers
// located, then valued side by side in one SSE2 register) and the plain
// list check (a whole point list, 64 characters at a time, by masks). Every
// fast path here has an exact twin that a test compares it with.
#pragma once

#include <bit>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The shape of the plain pair.
struct PlainShape {
    static constexpr char Open = '(';
    static constexpr char Close = ')';
    static constexpr char Separator = ' ';  // between X and Y, and between pairs
    static constexpr char Minus = '-';
    static constexpr char Point = '.';
    // Digits on either side of the point that one look of eight characters
    // takes, and digits valued at once in all.
    static constexpr unsigned MaxSideDigits = 7;
    static constexpr unsigned MaxDigits = 8;
};

// The longest point list CheckPlainList takes at once.
constexpr std::size_t MaxPlainListLength = 65535;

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

inline bool IsDigitChar(char c) { return static_cast<unsigned>(c - '0') < 10u; }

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

// The first n (1 to 8) characters, all digits, as digit values moved to the
// top of the eight bytes: the characters after the digits go out, and zeros
// come in as leading zeros.
inline uint64_t AlignDigits(uint64_t chars, unsigned n) { return (chars << (8 * (8 - n))) & 0x0F0F0F0F0F0F0F0Fu; }

// The value of eight digit values, the most significant in the lowest byte.
inline uint32_t AlignedDigitsValue(uint64_t v) {
    v = (v * 2561) >> 8;
    v = ((v & 0x00FF00FF00FF00FFu) * 6553601) >> 16;
    return static_cast<uint32_t>(((v & 0x0000FFFF0000FFFFu) * 42949672960001u) >> 32);
}

// The value of the first n (1 to 8) characters, all digits.
inline uint32_t DigitsValue(uint64_t chars, unsigned n) { return AlignedDigitsValue(AlignDigits(chars, n)); }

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
    if (n.IntegerDigits > PlainShape::MaxSideDigits) return n;
    p += n.IntegerDigits;
    if (*p == PlainShape::Point) {
        n.FractionChars = LoadEight(p + 1);
        n.FractionDigits = LeadingDigits(n.FractionChars);
        if (n.FractionDigits > PlainShape::MaxSideDigits) return n;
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

// Integer digits (0 to 7) followed by the fraction's characters, without
// the point between them.
inline uint64_t JoinDigits(uint64_t integerChars, unsigned integerDigits, uint64_t fractionChars) {
    return (integerChars & ((uint64_t{1} << (8 * integerDigits)) - 1)) | (fractionChars << (8 * integerDigits));
}

// The magnitude of integer digits (0 to 7) and fraction digits (1 or more,
// eight digits at most in all) joined into one group of characters without
// the point, its value taken once and divided by an exact power of ten.
inline double JoinedValue(uint64_t integerChars, unsigned integerDigits, uint64_t fractionChars,
                          unsigned fractionDigits) {
    return static_cast<double>(DigitsValue(JoinDigits(integerChars, integerDigits, fractionChars),
                                           integerDigits + fractionDigits)) /
           ExactPowersOfTen[fractionDigits];
}

// The same value as ShortValue, joining the digits where they are eight or
// fewer.
inline double ShortNumberValue(const ShortNumber& n) {
    if (n.FractionDigits == 0 || n.IntegerDigits + n.FractionDigits > 8) return ShortValue(n, IntegerPart(n));
    const double value = JoinedValue(n.IntegerChars, n.IntegerDigits, n.FractionChars, n.FractionDigits);
    return n.Negative ? -value : value;
}

// Where a number of the plain shape lies: its sign, its
// digits joined without the point and moved to the top of the eight
// characters, as digit values (so that leading zeros fill the bottom), and
// how many of them follow the point.
struct PlainDigits {
    uint64_t Aligned = 0;
    unsigned FractionDigits = 0;
    bool Negative = false;
};

// The number at p of the plain shape, an optional "-", one to seven digits,
// "." and one to seven digits, eight digits at most in all, then the
// character stop: the character after stop, or nullptr when the
// text is not of that form (the full scan then decides).
inline const char* LocatePlainNumber(const char* p, char stop, PlainDigits* digits) {
    // A branch on the sign rather than arithmetic: the loads below then
    // need not wait for it.
    bool negative = false;
    if (*p == PlainShape::Minus) {
        negative = true;
        ++p;
    }
    const uint64_t integerChars = LoadEight(p);
    const unsigned integerDigits = LeadingDigits(integerChars);
    if (integerDigits - 1 >= PlainShape::MaxSideDigits || p[integerDigits] != PlainShape::Point) return nullptr;
    const uint64_t fractionChars = LoadEight(p + integerDigits + 1);
    const unsigned fractionDigits = LeadingDigits(fractionChars);
    const unsigned count = integerDigits + fractionDigits;
    if (fractionDigits == 0 || count > PlainShape::MaxDigits) return nullptr;
    p += count + 1;
    if (*p != stop) return nullptr;
    digits->Aligned = AlignDigits(JoinDigits(integerChars, integerDigits, fractionChars), count);
    digits->FractionDigits = fractionDigits;
    digits->Negative = negative;
    return p + 1;
}

// The value of plain digits, as JoinedValue gives it, with the sign.
inline double PlainValue(const PlainDigits& d) {
    const double value = static_cast<double>(AlignedDigitsValue(d.Aligned)) / ExactPowersOfTen[d.FractionDigits];
    return d.Negative ? -value : value;
}

// The values of the two numbers of a pair taken one by one, each then
// divided by divisor (1 leaves them as they are).
inline void PlainValuesExact(const PlainDigits& dx, const PlainDigits& dy, double* x, double* y,
                             double divisor = 1.0) {
    *x = PlainValue(dx);
    *y = PlainValue(dy);
    if (divisor != 1.0) {
        *x /= divisor;
        *y /= divisor;
    }
}

// The same two values taken side by side.
inline void PlainValues(const PlainDigits& dx, const PlainDigits& dy, double* x, double* y, double divisor = 1.0) {
#if defined(__SSE2__)
    // Byte i of each half is digit i, the most significant first: pairs,
    // then fours, then all eight are weighed together.
    const __m128i v = _mm_set_epi64x(static_cast<int64_t>(dy.Aligned), static_cast<int64_t>(dx.Aligned));
    const __m128i zero = _mm_setzero_si128();
    const __m128i tens = _mm_set1_epi32(0x0001000A);
    const __m128i x2 = _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), tens);
    const __m128i y2 = _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), tens);
    const __m128i fours = _mm_madd_epi16(_mm_packs_epi32(x2, y2), _mm_set1_epi32(0x00010064));
    const __m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set1_epi32(0x00012710));
    __m128d values = _mm_div_pd(_mm_cvtepi32_pd(eights),
                                _mm_set_pd(ExactPowersOfTen[dy.FractionDigits], ExactPowersOfTen[dx.FractionDigits]));
    const __m128i signs = _mm_set_epi64x(static_cast<int64_t>(uint64_t{dy.Negative} << 63),
                                         static_cast<int64_t>(uint64_t{dx.Negative} << 63));
    values = _mm_xor_pd(values, _mm_castsi128_pd(signs));
    if (divisor != 1.0) values = _mm_div_pd(values, _mm_set1_pd(divisor));
    _mm_storel_pd(x, values);
    _mm_storeh_pd(y, values);
#else
    PlainValuesExact(dx, dy, x, y, divisor);
#endif
}

// Where the two numbers of a plain pair at p lie (ScanPlainPair's form):
// the character after the ")", or nullptr when the text is not of that form.
inline const char* LocatePlainPair(const char* p, PlainDigits* x, PlainDigits* y) {
    if (!WideScan || *p != PlainShape::Open) return nullptr;
#if defined(__SSE2__)
    // X holds no blank and ends at one, within ten characters: Y begins
    // after the first blank, found by one look so that reading Y need not
    // wait for the end of X.
    const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned blanks =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chars, _mm_set1_epi8(PlainShape::Separator))));
    if (blanks == 0) return nullptr;
    const char* const startY = p + std::countr_zero(blanks) + 1;
    if (LocatePlainNumber(p + 1, PlainShape::Separator, x) == nullptr) return nullptr;  // else it ended at startY
    return LocatePlainNumber(startY, PlainShape::Close, y);
#else
    const char* const afterX = LocatePlainNumber(p + 1, PlainShape::Separator, x);
    if (afterX == nullptr) return nullptr;
    return LocatePlainNumber(afterX, PlainShape::Close, y);
#endif
}

// The pair as boards write it, "(" X " " Y ")" with numbers of the plain
// shape, at p in padded text: the character after the ")", or nullptr
// (nothing stored) when the text there is not of that form. Where it gives
// a pair, ScanScriptPoint gives the same one. Both values are then divided
// by divisor, side by side.
inline const char* ScanPlainPair(const char* p, double* x, double* y, double divisor = 1.0) {
    PlainDigits dx, dy;
    const char* const after = LocatePlainPair(p, &dx, &dy);
    if (after != nullptr) PlainValues(dx, dy, x, y, divisor);
    return after;
}

#if defined(__SSE2__)
// The 16 comparison results of v, one bit each.
inline uint64_t Mask16(__m128i v) { return static_cast<uint16_t>(_mm_movemask_epi8(v)); }
#endif

// The "(" of a point list in order, found 64 characters at a time ahead of
// the reading.
class OpenParentheses {
public:
    OpenParentheses(const char* begin, const char* end) : base_(begin), end_(end) { bits_ = Block(base_); }
    // The first "(" after the last one handed out (the first of all at the
    // start), or end when there is none.
    const char* Next() {
        while (bits_ == 0) {
            base_ += 64;
            if (base_ >= end_) return end_;
            bits_ = Block(base_);
        }
        const char* const open = base_ + std::countr_zero(bits_);
        bits_ &= bits_ - 1;
        return open;
    }

private:
    // The "(" among the 64 characters at p that lie before end.
    uint64_t Block(const char* p) const {
        uint64_t bits = 0;
#if defined(__SSE2__)
        for (unsigned part = 0; part < 4; ++part) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
            bits |= Mask16(_mm_cmpeq_epi8(v, _mm_set1_epi8(PlainShape::Open))) << (16 * part);
        }
#else
        for (unsigned i = 0; i < 64; ++i) bits |= static_cast<uint64_t>(p[i] == PlainShape::Open) << i;
#endif
        const std::size_t left = static_cast<std::size_t>(end_ - p);
        return left >= 64 ? bits : bits & ((uint64_t{1} << left) - 1);
    }

    const char* base_;
    const char* end_;
    uint64_t bits_ = 0;
};

#if defined(__SSE2__)
constexpr std::size_t MaxBlocks = (MaxPlainListLength + 63) / 64;

// What the check of a plain list notes, block by block of 64 characters:
// the first characters of the numbers to read.
struct PlainList {
    std::size_t Blocks = 0;
    uint64_t ReadX[MaxBlocks];
    uint64_t ReadY[MaxBlocks];
};

// True when [cursor, cursor + length) is a point list of the plain form.
// smallX and smallY (0 to 9): also note the numbers that begin with a digit
// below them.
bool CheckPlainList(const char* cursor, std::size_t length, unsigned smallX, unsigned smallY, PlainList* list);
#endif
