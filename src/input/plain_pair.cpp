#include "input/plain_pair.h"

#if defined(__SSE2__)
namespace {

// A whole point list checked to be of the plain shape, 64 characters at a
// time, each character classed by one comparison per class.

struct BlockClasses {
    uint64_t Digit = 0, Minus = 0, Point = 0, Space = 0, Open = 0, Close = 0;
    uint64_t SmallX = 0, SmallY = 0;  // digits below the floors
};

// Digits whose value is below limit (0 to 9).
inline uint64_t DigitsBelow(__m128i digit, unsigned limit) {
    if (limit == 0) return 0;
    const __m128i top = _mm_set1_epi8(static_cast<char>(limit - 1));
    return Mask16(_mm_cmpeq_epi8(_mm_min_epu8(digit, top), digit));
}

inline BlockClasses ClassifyBlock(const char* p, unsigned smallX, unsigned smallY) {
    BlockClasses k;
    for (unsigned part = 0; part < 4; ++part) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
        const __m128i digit = _mm_sub_epi8(v, _mm_set1_epi8('0'));
        const unsigned shift = 16 * part;
        k.Digit |= Mask16(_mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit)) << shift;
        k.Minus |= Mask16(_mm_cmpeq_epi8(v, _mm_set1_epi8(PlainShape::Minus))) << shift;
        k.Point |= Mask16(_mm_cmpeq_epi8(v, _mm_set1_epi8(PlainShape::Point))) << shift;
        k.Space |= Mask16(_mm_cmpeq_epi8(v, _mm_set1_epi8(PlainShape::Separator))) << shift;
        k.Open |= Mask16(_mm_cmpeq_epi8(v, _mm_set1_epi8(PlainShape::Open))) << shift;
        k.Close |= Mask16(_mm_cmpeq_epi8(v, _mm_set1_epi8(PlainShape::Close))) << shift;
        k.SmallX |= DigitsBelow(digit, smallX) << shift;
        k.SmallY |= DigitsBelow(digit, smallY) << shift;
    }
    return k;
}

inline uint64_t PrefixXor(uint64_t x) {
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
}

// Characters that must take turns: the parity of how many came before each
// position, carried from block to block.
struct Turns {
    uint64_t Carry = 0;  // all ones after an odd count
    uint64_t Before(uint64_t bits) {
        const uint64_t through = PrefixXor(bits) ^ Carry;
        Carry = 0 - (through >> 63);
        return through ^ bits;
    }
};

}  // namespace

bool CheckPlainList(const char* cursor, std::size_t length, unsigned smallX, unsigned smallY, PlainList* list) {
    if (length == 0 || cursor[0] != PlainShape::Open || length > MaxBlocks * 64) return false;
    const std::size_t blocks = (length + 63) / 64;
    uint64_t prevDigit = 0, prevMinus = 0, prevPoint = 0, prevOpen = 0, prevClose = 0, prevInner = 0;
    uint64_t prevOuter = 1;  // the list begins as if after a blank between pairs
    Turns parentheses, separators, points;
    for (std::size_t b = 0; b < blocks; ++b) {
        const BlockClasses k = ClassifyBlock(cursor + 64 * b, smallX, smallY);
        const std::size_t left = length - 64 * b;
        const uint64_t valid = left >= 64 ? ~uint64_t{0} : (uint64_t{1} << left) - 1;
        const uint64_t d = k.Digit & valid, m = k.Minus & valid, pt = k.Point & valid, sp = k.Space & valid,
                       o = k.Open & valid, c = k.Close & valid;
        if ((d | m | pt | sp | o | c) != valid) return false;
        // The class of the character before each position.
        const uint64_t pd = (d << 1) | prevDigit, pm = (m << 1) | prevMinus, ppt = (pt << 1) | prevPoint,
                       po = (o << 1) | prevOpen, pc = (c << 1) | prevClose;
        const uint64_t inner = sp & pd;  // the blank between X and Y
        const uint64_t outer = sp & ~inner;
        const uint64_t pInner = (inner << 1) | prevInner, pOuter = (outer << 1) | prevOuter;
        uint64_t bad = 0;
        bad |= po & ~(m | d);          // "(" then a number
        bad |= pm & ~d;                // "-" then a digit
        bad |= ppt & ~d;               // "." then a digit
        bad |= pt & ~pd;               // and a digit before it
        bad |= m & ~(po | pInner);     // a sign begins X or Y only
        bad |= pd & ~(d | pt | sp | c);
        bad |= c & ~pd;                // Y then ")"
        bad |= pc & ~sp;               // ")" then a blank
        bad |= pInner & ~(m | d);      // exactly one blank between X and Y
        bad |= outer & ~(pc | pOuter);  // blanks between pairs follow ")"
        bad |= pOuter & ~(o | sp);     // and are followed by "(" or blanks
        bad |= o & ~pOuter;
        // Positions past the end are judged below, by the last character.
        if ((bad & valid) != 0) return false;
        // "(" and ")" take turns, as do the blank between X and Y and ")",
        // and "." with those two: so each pair has its two numbers, each
        // with its one point.
        const uint64_t open = parentheses.Before(o | c);
        if ((o & open) != 0 || (c & ~open) != 0) return false;
        const uint64_t inY = separators.Before(inner | c);
        if ((inner & inY) != 0 || (c & ~inY) != 0) return false;
        const uint64_t pointSeen = points.Before(pt | inner | c);
        if ((pt & pointSeen) != 0 || ((inner | c) & ~pointSeen) != 0) return false;

        list->ReadX[b] = po & (m | (k.SmallX & valid));
        list->ReadY[b] = pInner & (m | (k.SmallY & valid));

        prevDigit = d >> 63;
        prevMinus = m >> 63;
        prevPoint = pt >> 63;
        prevOpen = o >> 63;
        prevClose = c >> 63;
        prevInner = inner >> 63;
        prevOuter = outer >> 63;
    }
    const char last = cursor[length - 1];
    if ((last != PlainShape::Close && last != PlainShape::Separator) || parentheses.Carry != 0) return false;
    list->Blocks = blocks;
    return true;
}
#endif
