#include "render/drill_alignment.h"

#include <algorithm>
#include <cstdarg>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace {

constexpr double Pi = 3.14159265358979323846;

// Offsets are voted for in bins of this size; a cluster of votes no wider
// than a bin lies wholly in one block of two by two bins.
constexpr double VoteBin = 2.0 * PadMatchRadius;
// The first matching round from a block's centre reaches its corners.
constexpr double WideMatchRadius = 1.5 * VoteBin;
// Pads are looked up in cells at least as large as any matching radius.
constexpr double PadCell = 2.0 * VoteBin;
// Holes whose pads vote, blocks tried on a share of the holes, and offsets
// then tried on all of them.
constexpr std::size_t SampleHoles = 32;
constexpr std::size_t FewestSampleHoles = 12;
constexpr std::size_t MostVotes = std::size_t{1} << 19;
constexpr std::size_t CandidateBlocks = 64;
constexpr std::size_t TrialHoles = 512;
constexpr std::size_t FinalCandidates = 6;
constexpr int RefineRounds = 8;

// Two offsets are the same fit when they lie this near each other.
constexpr double SameFitDistance = 2.0 * PadMatchRadius;

uint64_t CellKey(int64_t cx, int64_t cy) {
    // Biased into 32 bits each: no cell reaches the empty marker.
    return (static_cast<uint64_t>(cx + (int64_t{1} << 31)) << 32) |
           static_cast<uint32_t>(cy + (int64_t{1} << 31));
}

int64_t CellOf(double v) { return static_cast<int64_t>(std::floor(v / PadCell)); }

// More pads than this in one cell are thinned (see PadGrid).
constexpr std::size_t MostPadsInCell = 64;

// The pads by cell, in an open-addressing table. A lookup reads the two by
// two cells its circle reaches, and each cell holds few pads: pads at the
// same place (a pad milled twice, many wires at one spot) are kept once, and
// a cell still crowded beyond MostPadsInCell keeps one pad of each square of
// a growing size, from 1/64 thou. Within a cell the pads keep the order of the
// list, each place standing at its last pad, so that of pads equally near a
// hole the lookup takes the same one as a scan of every pad would.
class PadGrid {
public:
    explicit PadGrid(const std::vector<PlanePoint>& pads) {
        struct Entry {
            uint64_t Key;
            PlanePoint At;
            uint32_t Index;
        };
        std::vector<Entry> byCell;
        byCell.reserve(pads.size());
        for (std::size_t i = 0; i < pads.size(); ++i)
            byCell.push_back({CellKey(CellOf(pads[i].X), CellOf(pads[i].Y)), pads[i], static_cast<uint32_t>(i)});
        std::sort(byCell.begin(), byCell.end(), [](const Entry& a, const Entry& b) {
            if (a.Key != b.Key) return a.Key < b.Key;
            if (a.At.X != b.At.X) return a.At.X < b.At.X;
            if (a.At.Y != b.At.Y) return a.At.Y < b.At.Y;
            return a.Index > b.Index;
        });
        byCell.erase(std::unique(byCell.begin(), byCell.end(),
                                 [](const Entry& a, const Entry& b) {
                                     return a.Key == b.Key && a.At.X == b.At.X && a.At.Y == b.At.Y;
                                 }),
                     byCell.end());
        std::size_t size = 16;
        while (size < 2 * byCell.size()) size *= 2;
        mask_ = size - 1;
        keys_.assign(size, Empty);
        first_.assign(size, 0);
        count_.assign(size, 0);
        pads_.reserve(byCell.size());
        std::vector<Entry> cell;
        for (std::size_t i = 0; i < byCell.size();) {
            std::size_t j = i;
            while (j < byCell.size() && byCell[j].Key == byCell[i].Key) ++j;
            cell.assign(byCell.begin() + static_cast<std::ptrdiff_t>(i), byCell.begin() + static_cast<std::ptrdiff_t>(j));
            for (double square = 1.0 / 64; cell.size() > MostPadsInCell; square *= 4) Thin(cell, square);
            std::sort(cell.begin(), cell.end(), [](const Entry& a, const Entry& b) { return a.Index < b.Index; });
            std::size_t slot = Slot(byCell[i].Key);
            while (keys_[slot] != Empty) slot = (slot + 1) & mask_;
            keys_[slot] = byCell[i].Key;
            first_[slot] = static_cast<uint32_t>(pads_.size());
            count_[slot] = static_cast<uint32_t>(cell.size());
            for (const Entry& e : cell) pads_.push_back(e.At);
            i = j;
        }
    }

    // The pad nearest q within radius (at most PadCell); false if none.
    bool Nearest(PlanePoint q, double radius, PlanePoint* pad) const {
        // Only the cells the circle reaches (two by two at most), with a
        // millionth of a thou to spare for the rounding of the edges.
        const double reach = radius + 1e-6;
        const int64_t x0 = CellOf(q.X - reach), x1 = CellOf(q.X + reach);
        const int64_t y0 = CellOf(q.Y - reach), y1 = CellOf(q.Y + reach);
        double best = radius * radius;
        bool found = false;
        for (int64_t x = x0; x <= x1; ++x) {
            for (int64_t y = y0; y <= y1; ++y) {
                const uint64_t key = CellKey(x, y);
                std::size_t slot = Slot(key);
                while (keys_[slot] != Empty && keys_[slot] != key) slot = (slot + 1) & mask_;
                if (keys_[slot] == Empty) continue;
                const PlanePoint* p = pads_.data() + first_[slot];
                for (uint32_t i = 0; i < count_[slot]; ++i) {
                    const double dx = p[i].X - q.X;
                    const double dy = p[i].Y - q.Y;
                    const double d = dx * dx + dy * dy;
                    if (d <= best) {
                        best = d;
                        *pad = p[i];
                        found = true;
                    }
                }
            }
        }
        return found;
    }

private:
    static constexpr uint64_t Empty = ~uint64_t{0};

    // One pad, the last of the list, of each square of the given size.
    template <typename Entry>
    static void Thin(std::vector<Entry>& cell, double square) {
        const auto at = [square](const Entry& e) {
            return std::pair<double, double>(std::floor(e.At.X / square), std::floor(e.At.Y / square));
        };
        std::sort(cell.begin(), cell.end(), [&](const Entry& a, const Entry& b) {
            return at(a) != at(b) ? at(a) < at(b) : a.Index > b.Index;
        });
        cell.erase(std::unique(cell.begin(), cell.end(), [&](const Entry& a, const Entry& b) { return at(a) == at(b); }),
                   cell.end());
    }

    std::size_t Slot(uint64_t key) const {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & mask_;
    }

    std::size_t mask_ = 0;
    std::vector<uint64_t> keys_;
    std::vector<uint32_t> first_;
    std::vector<uint32_t> count_;
    std::vector<PlanePoint> pads_;
};

struct Trial {
    double X = 0.0;
    double Y = 0.0;
    int Matched = 0;
    double SquaredDistance = 0.0;  // summed over the matched holes
};

// The holes at offset (x, y) matched to their nearest pads within radius.
Trial Match(const PadGrid& grid, const std::vector<PlanePoint>& holes, double x, double y, double radius,
            double* meanX, double* meanY) {
    Trial t{x, y, 0, 0.0};
    double sumX = 0.0;
    double sumY = 0.0;
    for (const PlanePoint& h : holes) {
        PlanePoint pad;
        const PlanePoint q{h.X + x, h.Y + y};
        if (!grid.Nearest(q, radius, &pad)) continue;
        ++t.Matched;
        sumX += pad.X - h.X;
        sumY += pad.Y - h.Y;
        t.SquaredDistance += (pad.X - q.X) * (pad.X - q.X) + (pad.Y - q.Y) * (pad.Y - q.Y);
    }
    if (t.Matched > 0) {
        *meanX = sumX / t.Matched;
        *meanY = sumY / t.Matched;
    }
    return t;
}

// From a starting offset to the whole-thou offset that the holes it matches
// agree on: the mean of their offsets to their pads, rounded, is the whole
// offset with the least summed squared distance; repeated until it stays.
// The first round reaches wider, from a block's centre to its corners.
Trial Refine(const PadGrid& grid, const std::vector<PlanePoint>& holes, double x, double y) {
    double radius = WideMatchRadius;
    for (int round = 0; round < RefineRounds; ++round) {
        double meanX = 0.0;
        double meanY = 0.0;
        const Trial m = Match(grid, holes, x, y, radius, &meanX, &meanY);
        if (m.Matched == 0) return m;
        const double nextX = std::round(meanX);
        const double nextY = std::round(meanY);
        if (radius == PadMatchRadius && nextX == x && nextY == y) return m;
        x = nextX;
        y = nextY;
        radius = PadMatchRadius;
    }
    double ignoredX = 0.0;
    double ignoredY = 0.0;
    return Match(grid, holes, x, y, PadMatchRadius, &ignoredX, &ignoredY);
}

bool Better(const Trial& a, const Trial& b) {
    if (a.Matched != b.Matched) return a.Matched > b.Matched;
    if (a.SquaredDistance != b.SquaredDistance) return a.SquaredDistance < b.SquaredDistance;
    // Equal fits (a part twice) in a fixed order, whatever the sort does.
    return a.X != b.X ? a.X < b.X : a.Y < b.Y;
}

bool SameFit(const Trial& a, const Trial& b) {
    return std::fabs(a.X - b.X) <= SameFitDistance && std::fabs(a.Y - b.Y) <= SameFitDistance;
}

// Up to count holes spread evenly over the list.
std::vector<PlanePoint> Spread(const std::vector<PlanePoint>& holes, std::size_t count) {
    if (holes.size() <= count) return holes;
    std::vector<PlanePoint> some;
    some.reserve(count);
    for (std::size_t k = 0; k < count; ++k) some.push_back(holes[k * holes.size() / count]);
    return some;
}

// The votes in increasing order, by a radix sort on 16-bit digits that
// leaves out the digits every vote shares: the bins of a board lie in a small
// range of each half of the key, so two passes do on most boards.
void SortVotes(std::vector<uint64_t>& votes) {
    constexpr unsigned Digits = 4;
    constexpr std::size_t Radix = std::size_t{1} << 16;
    std::vector<std::size_t> counts(Digits * Radix, 0);
    for (const uint64_t v : votes)
        for (unsigned d = 0; d < Digits; ++d) ++counts[d * Radix + ((v >> (16 * d)) & (Radix - 1))];
    std::vector<uint64_t> other(votes.size());
    for (unsigned d = 0; d < Digits; ++d) {
        std::size_t* count = counts.data() + d * Radix;
        if (votes.empty() || count[(votes[0] >> (16 * d)) & (Radix - 1)] == votes.size()) continue;
        std::size_t start = 0;
        for (std::size_t b = 0; b < Radix; ++b) {
            const std::size_t n = count[b];
            count[b] = start;
            start += n;
        }
        for (const uint64_t v : votes) other[count[(v >> (16 * d)) & (Radix - 1)]++] = v;
        votes.swap(other);
    }
}

// The centres of the blocks of two by two bins that the sample holes' pads
// vote for most: every offset that takes a sample hole to a pad is one vote.
std::vector<PlanePoint> VotedOffsets(const std::vector<PlanePoint>& pads, const std::vector<PlanePoint>& samples) {
    double padX = std::numeric_limits<double>::infinity();
    double padY = padX;
    for (const PlanePoint& p : pads) {
        padX = std::min(padX, p.X);
        padY = std::min(padY, p.Y);
    }
    double holeX = -std::numeric_limits<double>::infinity();
    double holeY = holeX;
    for (const PlanePoint& h : samples) {
        holeX = std::max(holeX, h.X);
        holeY = std::max(holeY, h.Y);
    }
    const double minX = padX - holeX - VoteBin;
    const double minY = padY - holeY - VoteBin;
    std::vector<uint64_t> votes;
    votes.reserve(pads.size() * samples.size());
    for (const PlanePoint& h : samples) {
        for (const PlanePoint& p : pads) {
            const auto bx = static_cast<uint64_t>((p.X - h.X - minX) / VoteBin);
            const auto by = static_cast<uint64_t>((p.Y - h.Y - minY) / VoteBin);
            votes.push_back((bx << 32) | (by & 0xFFFFFFFFu));
        }
    }
    SortVotes(votes);
    struct Bin {
        uint64_t Key;
        uint32_t Votes;
    };
    std::vector<Bin> bins;
    for (std::size_t i = 0; i < votes.size();) {
        std::size_t j = i;
        while (j < votes.size() && votes[j] == votes[i]) ++j;
        bins.push_back({votes[i], static_cast<uint32_t>(j - i)});
        i = j;
    }
    // Each bin with its neighbours above, to the right and both: the row to
    // the right is walked alongside.
    struct Block {
        uint32_t Votes;
        uint64_t Key;
    };
    std::vector<Block> blocks;
    blocks.reserve(bins.size());
    std::size_t right = 0;
    for (std::size_t i = 0; i < bins.size(); ++i) {
        const uint64_t key = bins[i].Key;
        uint32_t sum = bins[i].Votes;
        if (i + 1 < bins.size() && bins[i + 1].Key == key + 1) sum += bins[i + 1].Votes;
        const uint64_t target = key + (uint64_t{1} << 32);
        while (right < bins.size() && bins[right].Key < target) ++right;
        if (right < bins.size() && bins[right].Key == target) {
            sum += bins[right].Votes;
            if (right + 1 < bins.size() && bins[right + 1].Key == target + 1) sum += bins[right + 1].Votes;
        } else if (right < bins.size() && bins[right].Key == target + 1) {
            sum += bins[right].Votes;
        }
        blocks.push_back({sum, key});
    }
    const std::size_t keep = std::min(CandidateBlocks, blocks.size());
    std::partial_sort(blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(keep), blocks.end(),
                      [](const Block& a, const Block& b) { return a.Votes != b.Votes ? a.Votes > b.Votes : a.Key < b.Key; });
    std::vector<PlanePoint> offsets;
    for (std::size_t i = 0; i < keep; ++i) {
        const double bx = static_cast<double>(blocks[i].Key >> 32);
        const double by = static_cast<double>(blocks[i].Key & 0xFFFFFFFFu);
        offsets.push_back({minX + (bx + 1.0) * VoteBin, minY + (by + 1.0) * VoteBin});
    }
    return offsets;
}

// The distinct best fits, best first.
std::vector<Trial> BestFits(const PadGrid& grid, const std::vector<PlanePoint>& pads,
                            const std::vector<PlanePoint>& holes) {
    const std::vector<PlanePoint> trialHoles = Spread(holes, TrialHoles);
    std::vector<Trial> trials;
    // Fewer sample holes on a board of very many pads, to bound the votes.
    const std::size_t samples = std::clamp(MostVotes / pads.size(), FewestSampleHoles, SampleHoles);
    for (const PlanePoint& o : VotedOffsets(pads, Spread(holes, samples))) {
        const Trial t = Refine(grid, trialHoles, o.X, o.Y);
        if (t.Matched > 0) trials.push_back(t);
    }
    std::sort(trials.begin(), trials.end(), Better);
    std::vector<Trial> fits;
    for (const Trial& t : trials) {
        if (fits.size() == FinalCandidates) break;
        bool seen = false;
        for (const Trial& f : fits) seen = seen || SameFit(f, t);
        if (!seen) fits.push_back(t);
    }
    // Again on every hole, from where the share of them settled.
    std::vector<Trial> full;
    for (const Trial& f : fits) {
        const Trial t = Refine(grid, holes, f.X, f.Y);
        if (t.Matched == 0) continue;
        bool seen = false;
        for (Trial& g : full) {
            if (!SameFit(g, t)) continue;
            seen = true;
            if (Better(t, g)) g = t;
        }
        if (!seen) full.push_back(t);
    }
    std::sort(full.begin(), full.end(), Better);
    return full;
}

std::string Printed(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

bool FitsInt(double v) { return v >= -2147483648.0 && v <= 2147483647.0; }

bool MoreThanHalf(int matched, std::size_t holes) { return 2 * static_cast<uint64_t>(matched) > holes; }

// A pitch shift of a row of pins keeps most of its holes on pads, but loses
// the row's end at least; the same part twice keeps them all.
bool ClearlyMore(int best, int second) {
    const int64_t margin = int64_t{best} - second;
    return margin >= MinClearMargin && RunnerUpShareDivisor * margin >= second;
}

}  // namespace

bool PadCentreOfContour(const PlanePoint* points, std::size_t count, PlanePoint* centre) {
    if (count < 4) return false;  // a closed wire of three corners at the least
    const PlanePoint first = points[0];
    const PlanePoint last = points[count - 1];
    if (std::hypot(last.X - first.X, last.Y - first.Y) > ContourClosureTolerance) return false;
    double minX = first.X, maxX = first.X, minY = first.Y, maxY = first.Y;
    // Relative to the first point, so that large coordinates lose nothing.
    double twiceArea = 0.0;
    double perimeter = 0.0;
    double sumX = 0.0;
    double sumY = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const PlanePoint a = points[i];
        const PlanePoint b = points[i + 1 < count ? i + 1 : 0];
        minX = std::min(minX, a.X);
        maxX = std::max(maxX, a.X);
        minY = std::min(minY, a.Y);
        maxY = std::max(maxY, a.Y);
        const double ax = a.X - first.X, ay = a.Y - first.Y;
        const double bx = b.X - first.X, by = b.Y - first.Y;
        const double cross = ax * by - bx * ay;
        twiceArea += cross;
        sumX += (ax + bx) * cross;
        sumY += (ay + by) * cross;
        perimeter += std::hypot(bx - ax, by - ay);
    }
    if (maxX - minX > MaxPadSize || maxY - minY > MaxPadSize) return false;
    const double area = std::fabs(twiceArea) / 2.0;
    if (!(area > 0.0) || !(perimeter > 0.0)) return false;
    if (4.0 * Pi * area / (perimeter * perimeter) < MinPadCompactness) return false;
    centre->X = first.X + sumX / (3.0 * twiceArea);
    centre->Y = first.Y + sumY / (3.0 * twiceArea);
    return true;
}

DrillFit FitDrillToPads(const std::vector<PlanePoint>& pads, const std::vector<PlanePoint>& holes) {
    DrillFit fit;
    fit.Holes = static_cast<int>(std::min<std::size_t>(holes.size(), 2147483647u));
    const char* const unchanged = "; the drill offset is unchanged";
    if (holes.empty()) {
        fit.Note = Printed("drill alignment: the drill file has no holes%s", unchanged);
        return fit;
    }
    if (pads.empty()) {
        fit.Note = Printed("drill alignment: no pads found in the milling path%s", unchanged);
        return fit;
    }
    const PadGrid grid(pads);
    const std::vector<Trial> fits = BestFits(grid, pads, holes);
    const bool tie = fits.size() > 1 && !ClearlyMore(fits[0].Matched, fits[1].Matched);
    if (fits.empty() || !MoreThanHalf(fits[0].Matched, holes.size()) || tie ||
        4 * static_cast<uint64_t>(fits[0].Matched) < 3 * holes.size()) {
        // A drill file made for the other side of the board fits only
        // mirrored; its rows of pins may still fit the board in part, and
        // then more than half of its holes may fall on pads at some offset.
        std::vector<PlanePoint> mirrored = holes;
        for (PlanePoint& h : mirrored) h.X = -h.X;
        const std::vector<Trial> other = BestFits(grid, pads, mirrored);
        if (!other.empty() && MoreThanHalf(other[0].Matched, holes.size()) &&
            (fits.empty() || ClearlyMore(other[0].Matched, fits[0].Matched))) {
            if (!fits.empty()) fit.Matched = fits[0].Matched;
            fit.Note = Printed("drill alignment: the holes fit the board mirrored: the drill file may be for the other "
                               "side%s", unchanged);
            return fit;
        }
    }
    if (fits.empty()) {
        fit.Note = Printed("drill alignment: no offset puts a hole on a pad%s", unchanged);
        return fit;
    }
    const Trial& best = fits[0];
    fit.Matched = best.Matched;
    if (!MoreThanHalf(best.Matched, holes.size())) {
        fit.Note = Printed("drill alignment: at best %d of %d holes fall on pads, at (%.0f,%.0f)%s", best.Matched,
                           fit.Holes, best.X, best.Y, unchanged);
        return fit;
    }
    if (tie) {
        fit.Note = Printed(
            "drill alignment: (%.0f,%.0f) and (%.0f,%.0f) fit about equally well (%d and %d of %d holes on pads)%s",
            best.X, best.Y, fits[1].X, fits[1].Y, best.Matched, fits[1].Matched, fit.Holes, unchanged);
        return fit;
    }
    if (!FitsInt(best.X) || !FitsInt(best.Y)) {
        fit.Note = Printed("drill alignment: the offset that fits lies beyond the drill offset's range%s", unchanged);
        return fit;
    }
    fit.Found = true;
    fit.XOffset = static_cast<int>(best.X);
    fit.YOffset = static_cast<int>(best.Y);
    fit.Note = Printed("drill alignment: drill offset (%d,%d), %d of %d holes on pads", fit.XOffset, fit.YOffset,
                       best.Matched, fit.Holes);
    if (fits.size() > 1 && 10 * static_cast<int64_t>(fits[1].Matched) >= 9 * static_cast<int64_t>(best.Matched))
        fit.AlsoCloseNote = Printed("also close: (%.0f,%.0f), %d of %d", fits[1].X, fits[1].Y, fits[1].Matched, fit.Holes);
    return fit;
}
