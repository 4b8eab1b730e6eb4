#include "render/drawable_range.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int64_t QuotientLimit = int64_t{1} << 62;
constexpr int64_t InputLimit = int64_t{1} << 60;

// The window a cut is fitted over lies within this of zero (a window is some
// thousands of pixels across), so that the fitted line's lattice points lie
// at most a few times 2^20 pixels apart and its ends far inside the range.
constexpr int64_t WindowLimit = int64_t{1} << 20;
// A fit's lattice points are at most twice the steps fitted apart (see
// FitSlope); anything beyond this is not such a fit.
constexpr int64_t DenominatorLimit = int64_t{1} << 24;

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
// halves to the smaller). Remainder is 2 i db + n - 1 less 2n times that.
struct Stepper {
    int64_t N, Db;
    int64_t Minor = 0, Remainder = 0;

    void Start(int64_t i) {
        const WideQuotient q = FloorMulAddDiv(2 * i, Db, N - 1, 2 * N);
        Minor = q.Quotient;
        Remainder = q.Remainder;
    }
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
};

// The pixels to fit, step t = 0 .. size - 1 along the line, by their minor
// coordinate less that of step 0; and an end that the fitted line must pass
// through exactly, at step PinStep with minor offset PinMinor.
struct FitTarget {
    std::vector<int32_t> Minor;
    bool Pinned = false;
    int64_t PinStep = 0, PinMinor = 0;
};

// Whether a line of slope p / q (minor per major step, q > 0) through lattice
// points lights the target's pixels: at step t it lights ceil(v(t) - 1/2),
// and with v(t) = (k + p t) / q that is m(t) exactly when
// q m(t) - p t - q/2 < k <= q m(t) - p t + q/2. So the values
// e(t) = q m(t) - p t must lie within fewer than q of each other; through a
// pinned end, k is that end's e, and every e(t) must lie within [k - q/2,
// k + q/2).
bool Fits(const FitTarget& target, int64_t p, int64_t q) {
    int64_t low = 0, high = 0;
    const size_t size = target.Minor.size();
    for (size_t t = 0; t < size; ++t) {
        const int64_t e = q * target.Minor[t] - p * static_cast<int64_t>(t);
        low = t == 0 ? e : std::min(low, e);
        high = t == 0 ? e : std::max(high, e);
    }
    if (!target.Pinned) return high - low < q;
    const int64_t k = q * target.PinMinor - p * target.PinStep;
    return 2 * (high - k) < q && 2 * (k - low) <= q;
}

// The simplest slope p / q that fits the target, p of the sign of the true
// slope db / n (|db| <= n). The slopes that fit form an interval around the
// true one (the lines that light the target's pixels are a convex set), so
// the simplest of them is the first fraction that fits on the Stern-Brocot
// path to db / n: the continued fraction's runs, each one nearing db / n
// from one side, so that within a run the first that fits is found by
// halving. Through a pinned end the interval has an end of denominator at
// most twice the steps fitted, without one at most their number: q stays
// small. False only past DenominatorLimit, which no target reaches.
bool FitSlope(const FitTarget& target, int64_t db, int64_t n, int64_t* p, int64_t* q) {
    const int64_t sign = db < 0 ? -1 : 1;
    const int64_t u = db < 0 ? -db : db;
    const auto fits = [&](int64_t num, int64_t den) { return Fits(target, sign * num, den); };
    if (fits(0, 1)) {
        *p = 0;
        *q = 1;
        return true;
    }
    // h2 and h1: the two convergents before this run; the run's fractions
    // are (h2 + j h1) for j = 1 .. a, the last of them the next convergent.
    int64_t h2p = 0, h2q = 1, h1p = 1, h1q = 0;
    int64_t num = u, den = n;
    while (den != 0) {
        const int64_t a = num / den;
        const int64_t rest = num % den;
        num = den;
        den = rest;
        const int64_t jMax = h1q == 0 ? a : std::min(a, (DenominatorLimit - h2q) / h1q);
        if (jMax >= 1 && fits(h2p + jMax * h1p, h2q + jMax * h1q)) {
            int64_t low = 1, high = jMax;  // the first that fits lies in [low, high]
            while (low < high) {
                const int64_t j = low + (high - low) / 2;
                if (fits(h2p + j * h1p, h2q + j * h1q)) {
                    high = j;
                } else {
                    low = j + 1;
                }
            }
            *p = sign * (h2p + low * h1p);
            *q = h2q + low * h1q;
            return true;
        }
        if (jMax < a) return false;
        const int64_t nextP = a * h1p + h2p, nextQ = a * h1q + h2q;
        h2p = h1p;
        h2q = h1q;
        h1p = nextP;
        h1q = nextQ;
    }
    return false;
}

// x mod m in [0, m), m > 0.
int64_t Modulo(int64_t x, int64_t m) {
    const int64_t r = x % m;
    return r < 0 ? r + m : r;
}

// The inverse of p modulo q, gcd(p, q) = 1, q > 1.
int64_t InverseModulo(int64_t p, int64_t q) {
    int64_t r0 = q, r1 = Modulo(p, q), s0 = 0, s1 = 1;
    while (r1 != 0) {
        const int64_t k = r0 / r1;
        const int64_t r2 = r0 - k * r1, s2 = s0 - k * s1;
        r0 = r1;
        r1 = r2;
        s0 = s1;
        s1 = s2;
    }
    return Modulo(s0, q);
}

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

DrawableLine CutToDrawable(int64_t x0, int64_t y0, int64_t x1, int64_t y1, const RECT& window) {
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
    const auto windowEdge = [](LONG v) { return std::clamp<int64_t>(v, -WindowLimit, WindowLimit); };
    const int64_t left = windowEdge(window.left), right = windowEdge(window.right);
    const int64_t top = windowEdge(window.top), bottom = windowEdge(window.bottom);
    if (left >= right || top >= bottom) return Nothing(x1, y1);

    // The platform's walk: along the axis of the larger difference (x when
    // equal), one step per pixel.
    const bool xMajor = Magnitude(dx) >= Magnitude(dy);
    const int64_t a0 = xMajor ? x0 : y0;
    const int64_t b0 = xMajor ? y0 : x0;
    const int64_t da = xMajor ? dx : dy;
    const int64_t db = xMajor ? dy : dx;
    const int64_t n = Magnitude(da);
    const int64_t s = da < 0 ? -1 : 1;
    const int64_t aLow = xMajor ? left : top, aHigh = (xMajor ? right : bottom) - 1;
    // One row beyond the window on each side: where the fit leaves the
    // window it then agrees with the true line on a pixel off it, and both
    // go on away from the window from there.
    const int64_t bLow = (xMajor ? top : left) - 1, bHigh = xMajor ? bottom : right;

    // The steps lit (0 to n - 1) within those columns and rows: the major
    // coordinate a0 + s i, then the minor offset q(i) within [lo, hi].
    int64_t first = 0;
    int64_t last = n - 1;
    if (s > 0) {
        first = std::max(first, aLow - a0);
        last = std::min(last, aHigh - a0);
    } else {
        first = std::max(first, a0 - aHigh);
        last = std::min(last, a0 - aLow);
    }
    const int64_t lo = bLow - b0;
    const int64_t hi = bHigh - b0;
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

    // The pixels to fit. A first step that is the start, or a last one just
    // before the end, keeps that end: the fit starts, or stops, there.
    FitTarget target;
    const int64_t steps = last - first + 1;
    target.Minor.resize(static_cast<size_t>(steps));
    Stepper step{n, db};
    step.Start(first);
    const int64_t firstMinor = b0 + step.Minor;
    for (int64_t t = 0; t < steps; ++t) {
        target.Minor[static_cast<size_t>(t)] = static_cast<int32_t>(b0 + step.Minor - firstMinor);
        step.Forward();
    }
    const bool keepStart = first == 0;
    const bool keepEnd = last == n - 1;
    if (keepStart && keepEnd) {  // both within a step of the window: in range after all
        return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1), static_cast<int>(y1)};
    }
    if (keepEnd) {
        target.Pinned = true;
        target.PinStep = steps;
        target.PinMinor = b0 + db - firstMinor;
    } else if (keepStart) {
        target.Pinned = true;
    }
    int64_t p = 0, q = 1;
    if (!FitSlope(target, db, n, &p, &q)) return Nothing(x1, y1);

    // The fitted line is v(t) = (k + p t) / q; its lattice points are the
    // steps t with k + p t a multiple of q, q steps apart. Its ends: the last
    // of them at or before step 0 and the first at or after the last step
    // fitted plus one.
    int64_t k = 0;
    if (target.Pinned) {
        k = q * target.PinMinor - p * target.PinStep;
    } else {
        int64_t low = 0;
        for (size_t t = 0; t < target.Minor.size(); ++t) {
            const int64_t e = q * target.Minor[t] - p * static_cast<int64_t>(t);
            low = t == 0 ? e : std::min(low, e);
        }
        k = low + q / 2;
    }
    const int64_t lattice = q == 1 ? 0 : Modulo(Modulo(-k, q) * InverseModulo(p, q), q);
    const int64_t startStep = lattice - (lattice == 0 ? 0 : q);
    const int64_t endStep = steps + Modulo(lattice - steps, q);
    const auto major = [&](int64_t t) { return a0 + s * (first + t); };
    const auto minor = [&](int64_t t) { return firstMinor + (k + p * t) / q; };
    const int64_t startA = major(startStep), startB = minor(startStep);
    const int64_t endA = major(endStep), endB = minor(endStep);
    if (!AllDrawable(startA, startB, endA, endB)) return Nothing(x1, y1);  // not for a window within WindowLimit
    if (xMajor) {
        return {static_cast<int>(startA), static_cast<int>(startB), static_cast<int>(endA),
                static_cast<int>(endB)};
    }
    return {static_cast<int>(startB), static_cast<int>(startA), static_cast<int>(endB),
            static_cast<int>(endA)};
}

void DrawCutLine(HDC dc, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    // The pixels that may change: with no clip box (a context not valid, or
    // an empty clip) nothing is, and the cut lights nothing.
    RECT window{0, 0, 0, 0};
    const int clip = GetClipBox(dc, &window);
    if (clip != SIMPLEREGION && clip != COMPLEXREGION) window = RECT{0, 0, 0, 0};
    const DrawableLine line = CutToDrawable(x0, y0, x1, y1, window);
    MoveToEx(dc, line.X0, line.Y0, nullptr);
    LineTo(dc, line.X1, line.Y1);
}

void DrawClampedEllipse(HDC dc, int64_t left, int64_t top, int64_t right, int64_t bottom) {
    Ellipse(dc, DrawableCoordinate(left), DrawableCoordinate(top), DrawableCoordinate(right),
            DrawableCoordinate(bottom));
}
