#include "render/drawable_range.h"

#include <algorithm>

namespace {

constexpr int64_t QuotientLimit = int64_t{1} << 62;
constexpr int64_t InputLimit = int64_t{1} << 60;

// How many steps from where a line enters or leaves the range its new end
// is looked for. Any of them lies off the window, which is far inside.
constexpr int64_t EndSearch = 4096;

int64_t Magnitude(int64_t v) { return v < 0 ? -v : v; }

int64_t Limited(int64_t v) { return v < -InputLimit ? -InputLimit : v > InputLimit ? InputLimit : v; }

// ceil((a * b + c) / d), d > 0, saturating as FloorMulAddDiv.
int64_t CeilMulAddDiv(int64_t a, int64_t b, int64_t c, int64_t d) {
    return -FloorMulAddDiv(-a, b, -c, d).Quotient;
}

// An unsigned 128-bit value as two halves, for FloorMulAddDivInHalves.
struct Halves {
    uint64_t High;
    uint64_t Low;
};

Halves Product(uint64_t a, uint64_t b) {
    const uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32;
    const uint64_t b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
    const uint64_t low = a0 * b0;
    const uint64_t middle1 = a1 * b0;
    const uint64_t middle2 = a0 * b1;
    const uint64_t high = a1 * b1;
    const uint64_t middle = (low >> 32) + (middle1 & 0xFFFFFFFFu) + (middle2 & 0xFFFFFFFFu);
    return {high + (middle1 >> 32) + (middle2 >> 32) + (middle >> 32), (middle << 32) | (low & 0xFFFFFFFFu)};
}

bool NotBelow(const Halves& x, const Halves& y) {
    return x.High != y.High ? x.High > y.High : x.Low >= y.Low;
}

Halves Minus(const Halves& x, const Halves& y) {
    return {x.High - y.High - (x.Low < y.Low ? 1u : 0u), x.Low - y.Low};
}

Halves Negated(const Halves& x) { return Minus(Halves{0, 0}, x); }

Halves ShiftedLeft(uint64_t v, int k) {  // 0 < k < 64
    return {v >> (64 - k), v << k};
}

// The steps of a line, by its major coordinate: step i lies i pixels along
// the major axis from the start, and its minor coordinate is the one the
// platform lights there, b0 + floor((2 i db + n - 1) / 2n) (to nearest,
// halves to the smaller). Remainder is 2 i db + n - 1 less 2n times that:
// the lattice point is |n - 1 - Remainder| / 2n pixels off the true line.
struct Stepper {
    int64_t N, Db;
    int64_t Minor = 0, Remainder = 0;

    void Start(int64_t i) {
        const WideQuotient q = FloorMulAddDiv(2 * i, Db, N - 1, 2 * N);
        Minor = q.Quotient;
        Remainder = q.Remainder;
    }
    int64_t Distance() const { return Magnitude(N - 1 - Remainder); }
    void Forward() {
        Remainder += 2 * Db;
        if (Remainder >= 2 * N) {
            Remainder -= 2 * N;
            ++Minor;
        } else if (Remainder < 0) {
            Remainder += 2 * N;
            --Minor;
        }
    }
    void Back() {
        Remainder -= 2 * Db;
        if (Remainder >= 2 * N) {
            Remainder -= 2 * N;
            ++Minor;
        } else if (Remainder < 0) {
            Remainder += 2 * N;
            --Minor;
        }
    }
};

DrawableLine Nothing(int64_t x, int64_t y) {
    const int cx = DrawableCoordinate(x);
    const int cy = DrawableCoordinate(y);
    return {cx, cy, cx, cy};
}

}  // namespace

WideQuotient FloorMulAddDivInHalves(int64_t a, int64_t b, int64_t c, int64_t d) {
    // v = a * b + c as a two's complement 128-bit value.
    const bool negativeProduct = (a < 0) != (b < 0);
    Halves v = Product(static_cast<uint64_t>(Magnitude(a)), static_cast<uint64_t>(Magnitude(b)));
    if (negativeProduct) v = Negated(v);
    const Halves addend = {c < 0 ? ~uint64_t{0} : 0, static_cast<uint64_t>(c)};
    const uint64_t low = v.Low + addend.Low;
    v = {v.High + addend.High + (low < v.Low ? 1u : 0u), low};
    const bool negative = (v.High >> 63) != 0;
    const Halves m = negative ? Negated(v) : v;

    // m / d by restoring division; a quotient of 2^62 or more saturates.
    const uint64_t divisor = static_cast<uint64_t>(d);
    if (NotBelow(m, ShiftedLeft(divisor, 62))) {
        return {negative ? -QuotientLimit : QuotientLimit, 0};
    }
    Halves rest = m;
    uint64_t quotient = 0;
    for (int k = 61; k >= 0; --k) {
        const Halves part = k == 0 ? Halves{0, divisor} : ShiftedLeft(divisor, k);
        if (NotBelow(rest, part)) {
            rest = Minus(rest, part);
            quotient |= uint64_t{1} << k;
        }
    }
    const int64_t remainder = static_cast<int64_t>(rest.Low);
    if (!negative) return {static_cast<int64_t>(quotient), remainder};
    if (remainder == 0) return {-static_cast<int64_t>(quotient), 0};
    return {-static_cast<int64_t>(quotient) - 1, d - remainder};
}

WideQuotient FloorMulAddDiv(int64_t a, int64_t b, int64_t c, int64_t d) {
#if defined(__SIZEOF_INT128__)
    __extension__ typedef __int128 Wide;
    const Wide v = Wide{a} * b + c;
    Wide q = v / d;
    Wide r = v % d;
    if (r < 0) {
        r += d;
        --q;
    }
    if (q > QuotientLimit) return {QuotientLimit, 0};
    if (q < -QuotientLimit) return {-QuotientLimit, 0};
    return {static_cast<int64_t>(q), static_cast<int64_t>(r)};
#else
    return FloorMulAddDivInHalves(a, b, c, d);
#endif
}

DrawableLine CutToDrawable(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    x0 = Limited(x0);
    y0 = Limited(y0);
    x1 = Limited(x1);
    y1 = Limited(y1);
    if (AllDrawable(x0, y0, x1, y1)) {
        return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1), static_cast<int>(y1)};
    }
    const int64_t dx = x1 - x0;
    const int64_t dy = y1 - y0;
    if (dx == 0 && dy == 0) return Nothing(x1, y1);  // a point out of range

    // The platform's walk: along the axis of the larger difference (x when
    // equal), one step per pixel.
    const bool xMajor = Magnitude(dx) >= Magnitude(dy);
    const int64_t a0 = xMajor ? x0 : y0;
    const int64_t b0 = xMajor ? y0 : x0;
    const int64_t da = xMajor ? dx : dy;
    const int64_t db = xMajor ? dy : dx;
    const int64_t n = Magnitude(da);
    const int64_t s = da < 0 ? -1 : 1;

    // The steps 0 to n (the end point too) that lie in range: the major
    // coordinate a0 + s i, then the minor offset q(i) within [lo, hi].
    int64_t first = 0;
    int64_t last = n;
    if (s > 0) {
        first = std::max(first, DrawableLow - a0);
        last = std::min(last, DrawableHigh - a0);
    } else {
        first = std::max(first, a0 - DrawableHigh);
        last = std::min(last, a0 - DrawableLow);
    }
    const int64_t lo = DrawableLow - b0;
    const int64_t hi = DrawableHigh - b0;
    if (db > 0) {
        // q(i) >= lo: 2 i db >= 2n lo - n + 1; q(i) <= hi: 2 i db <= 2n hi + n.
        first = std::max(first, CeilMulAddDiv(2 * n, lo, 1 - n, 2 * db));
        last = std::min(last, FloorMulAddDiv(2 * n, hi, n, 2 * db).Quotient);
    } else if (db < 0) {
        first = std::max(first, CeilMulAddDiv(-2 * n, hi, -n, -2 * db));
        last = std::min(last, FloorMulAddDiv(-2 * n, lo, n - 1, -2 * db).Quotient);
    } else if (lo > 0 || hi < 0) {
        last = -1;
    }
    if (first > last) return Nothing(x1, y1);

    // The new start: the step nearest the true line among the first ones in
    // range (the start itself when it is in range: it lies on the line).
    Stepper step{n, db};
    step.Start(first);
    int64_t startStep = first;
    int64_t startMinor = step.Minor;
    int64_t best = step.Distance();
    for (int64_t i = first + 1; best != 0 && i <= std::min(last, first + EndSearch); ++i) {
        step.Forward();
        if (step.Distance() < best) {
            best = step.Distance();
            startStep = i;
            startMinor = step.Minor;
        }
    }
    // The new end likewise among the last ones, back from the last.
    step.Start(last);
    int64_t endStep = last;
    int64_t endMinor = step.Minor;
    best = step.Distance();
    for (int64_t i = last - 1; best != 0 && i >= std::max(startStep, last - EndSearch); --i) {
        step.Back();
        if (step.Distance() < best) {
            best = step.Distance();
            endStep = i;
            endMinor = step.Minor;
        }
    }

    const int64_t startA = a0 + s * startStep;
    const int64_t startB = b0 + startMinor;
    const int64_t endA = a0 + s * endStep;
    const int64_t endB = b0 + endMinor;
    if (xMajor) {
        return {static_cast<int>(startA), static_cast<int>(startB), static_cast<int>(endA),
                static_cast<int>(endB)};
    }
    return {static_cast<int>(startB), static_cast<int>(startA), static_cast<int>(endB),
            static_cast<int>(endA)};
}

void DrawCutLine(HDC dc, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    const DrawableLine line = CutToDrawable(x0, y0, x1, y1);
    MoveToEx(dc, line.X0, line.Y0, nullptr);
    LineTo(dc, line.X1, line.Y1);
}

void DrawClampedEllipse(HDC dc, int64_t left, int64_t top, int64_t right, int64_t bottom) {
    Ellipse(dc, DrawableCoordinate(left), DrawableCoordinate(top), DrawableCoordinate(right),
            DrawableCoordinate(bottom));
}
