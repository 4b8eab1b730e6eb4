#include "inputs.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// splitmix64: small, fast and the same everywhere (the standard library's
// distributions are not specified bit for bit, so they are not used).
struct Random {
    uint64_t State;
    uint64_t Next() {
        uint64_t z = (State += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [lo, hi].
    long Between(long lo, long hi) {
        const uint64_t span = static_cast<uint64_t>(hi - lo) + 1;
        return lo + static_cast<long>(Next() % span);
    }
    bool Chance(int percent) { return Between(0, 99) < percent; }
};

// Coordinates are kept in ten-thousandths of a millimetre and printed with
// exactly four decimals, without going through the locale.
constexpr long Unit = 10000;
constexpr long BoardSize = 160 * Unit;
constexpr long LowestCoordinate = -2 * Unit;  // isolation around edge pads runs a little below zero

// One line of output; the longest is a wire of 60 points, far below its size.
struct Line {
    char Text[4096];
    size_t Length = 0;
    void Clear() { Length = 0; }
    void Add(const char* text) {
        while (*text != '\0' && Length < sizeof Text) Text[Length++] = *text++;
    }
    void Add(char c) {
        if (Length < sizeof Text) Text[Length++] = c;
    }
    void AddLong(long value) {
        char digits[32];
        std::snprintf(digits, sizeof digits, "%ld", value);
        Add(digits);
    }
    void AddFixed4(long value) {
        if (value < 0) {
            Add('-');
            value = -value;
        }
        char digits[32];
        std::snprintf(digits, sizeof digits, "%ld.%04ld", value / Unit, value % Unit);
        Add(digits);
    }
};

// Folds a coordinate that left the board back onto it, so the edge values
// stay as varied as the others (the smallest one is then a single point).
long Reflect(long v) {
    if (v < LowestCoordinate) v = 2 * LowestCoordinate - v;
    if (v > BoardSize) v = 2 * BoardSize - v;
    return v < LowestCoordinate ? LowestCoordinate : (v > BoardSize ? BoardSize : v);
}

class Writer {
public:
    explicit Writer(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {}
    ~Writer() {
        if (file_ != nullptr) std::fclose(file_);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    bool Ok() const { return file_ != nullptr && ok_; }
    void Put(const char* text, size_t length) {
        if (file_ != nullptr && std::fwrite(text, 1, length, file_) != length) ok_ = false;
    }
    void Put(const char* text) { Put(text, std::strlen(text)); }
    void Put(const Line& line) { Put(line.Text, line.Length); }
    bool Close() {
        std::FILE* const file = file_;
        file_ = nullptr;
        return file != nullptr && std::fclose(file) == 0 && ok_;
    }

private:
    std::FILE* file_;
    bool ok_ = true;
};

}  // namespace

uint64_t FileBytes(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return 0;
    return static_cast<uint64_t>(st.st_size);
}

namespace {

struct Point {
    long X;
    long Y;
};

// Eight directions, as traces are drawn: along the axes and at 45 degrees.
const int kDirX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
const int kDirY[8] = {0, 1, 1, 1, 0, -1, -1, -1};

// The order a milling or drilling job visits things in: band by band across
// the board, every other band backwards, so the travel between two wires or
// two holes is short, as it is in real output.
void SortSerpentine(std::vector<Point>& points, long band) {
    std::sort(points.begin(), points.end(), [band](const Point& a, const Point& b) {
        const long ba = (a.Y - LowestCoordinate) / band;
        const long bb = (b.Y - LowestCoordinate) / band;
        if (ba != bb) return ba < bb;
        return (ba % 2 == 0) ? a.X < b.X : a.X > b.X;
    });
}

// A place for a wire: anywhere on the board, a few along its edges where
// the isolation dips below zero.
Point RandomPlace(Random& rng) {
    if (rng.Chance(4)) {
        return {rng.Chance(50) ? rng.Between(LowestCoordinate, Unit) : rng.Between(0, BoardSize),
                rng.Chance(50) ? rng.Between(LowestCoordinate, Unit) : rng.Between(0, BoardSize)};
    }
    return {rng.Between(0, BoardSize), rng.Between(0, BoardSize)};
}

void AddPoint(Line& line, Random& rng, long x, long y) {
    line.Add('(');
    line.AddFixed4(Reflect(x + rng.Between(-40, 40)));
    line.Add(' ');
    line.AddFixed4(Reflect(y + rng.Between(-40, 40)));
    line.Add(") ");
}

// One isolation contour of `count` points starting at `at`: a loop around a
// pad (a rounded square walked in equal steps) or around a trace (out along
// a path of axis and diagonal segments and back on its other side).
void AddContour(Line& line, Random& rng, Point at, long count) {
    if (rng.Chance(40)) {
        const long r = rng.Between(4000, 20000);
        const long perimeter = 8 * r;
        const long steps = count > 1 ? count - 1 : 1;
        for (long i = 0; i < count; ++i) {
            const long s = (i % steps) * perimeter / steps;  // the last point closes the loop
            const long side = s / (2 * r);
            const long along = s % (2 * r) - r;
            long x = at.X;
            long y = at.Y;
            switch (side) {
                case 0: x += along; y -= r; break;
                case 1: x += r; y += along; break;
                case 2: x -= along; y += r; break;
                default: x -= r; y -= along; break;
            }
            AddPoint(line, rng, x, y);
        }
        return;
    }
    const long forward = (count + 1) / 2;
    Point path[60];
    int dir = static_cast<int>(rng.Between(0, 7));
    const int side = (dir + 2) % 8;
    const long width = rng.Between(2000, 6000);
    Point p = at;
    for (long i = 0; i < forward; ++i) {
        path[i] = p;
        if (rng.Chance(30)) dir = (dir + (rng.Chance(50) ? 1 : 7)) % 8;
        const long step = rng.Chance(70) ? rng.Between(500, 8000) : rng.Between(8000, 50000);
        p.X = Reflect(p.X + kDirX[dir] * step);
        p.Y = Reflect(p.Y + kDirY[dir] * step);
    }
    for (long i = 0; i < forward; ++i) AddPoint(line, rng, path[i].X, path[i].Y);
    for (long i = forward; i < count; ++i) {
        const Point& back = path[count - 1 - i];
        AddPoint(line, rng, back.X + kDirX[side] * width, back.Y + kDirY[side] * width);
    }
}

}  // namespace

bool WriteBoardScript(const std::string& path, long points, uint64_t seed) {
    Writer out(path);
    if (!out.Ok()) return false;
    Random rng{seed};

    // The wire lengths first, so the wires of each layer can be put in order.
    std::vector<long> lengths;
    for (long written = 0; written < points;) {
        long count = rng.Between(2, 60);
        const long left = points - written;
        if (count > left) count = left;
        // Never leave a single point for the last wire unless that is all there is.
        if (left - count == 1) count = (count > 2) ? count - 1 : count + 1;
        lengths.push_back(count);
        written += count;
    }
    const size_t half = lengths.size() / 2;
    std::vector<Point> places;
    for (size_t i = 0; i < lengths.size(); ++i) places.push_back(RandomPlace(rng));
    std::vector<Point> top(places.begin(), places.begin() + static_cast<long>(half));
    std::vector<Point> bottom(places.begin() + static_cast<long>(half), places.end());
    SortSerpentine(top, 4 * Unit);
    SortSerpentine(bottom, 4 * Unit);
    top.insert(top.end(), bottom.begin(), bottom.end());

    out.Put("layer 1\nset tool 0.2000\nset depth -0.0500\n");
    Line line;
    for (size_t wire = 0; wire < lengths.size(); ++wire) {
        if (wire == half && half > 0) out.Put("layer 16\n");
        if (wire % 500 == 499) {
            line.Clear();
            line.Add("set feed ");
            line.AddLong(rng.Between(100, 600));
            line.Add('\n');
            out.Put(line);
        }
        line.Clear();
        line.Add("wire ");
        AddContour(line, rng, top[wire], lengths[wire]);
        line.Add('\n');
        out.Put(line);
    }
    return out.Close();
}

bool WriteDrillFile(const std::string& path, long holes, uint64_t seed) {
    Writer out(path);
    if (!out.Ok()) return false;
    Random rng{seed};
    out.Put("%\n");
    // Holes per tool, most of them in the small vias and pins: 40, 25, 15,
    // 10, 6 and 4 per cent; the last tool takes what is left.
    static const int kShare[6] = {40, 25, 15, 10, 6, 4};
    long written = 0;
    Line line;
    std::vector<Point> places;
    for (int tool = 0; tool < 6; ++tool) {
        long count = holes * kShare[tool] / 100;
        if (tool == 5 || written + count > holes) count = holes - written;
        line.Clear();
        line.Add('T');
        line.AddLong(tool + 1);
        line.Add('\n');
        out.Put(line);
        // Coordinates as the drill file gives them: board millimetres
        // scaled to thou and multiplied by the divisor, a few just below
        // zero; each tool's holes in drilling order.
        places.clear();
        for (long i = 0; i < count; ++i) {
            places.push_back({rng.Chance(3) ? rng.Between(-80, 40) : rng.Between(0, 6550),
                              rng.Chance(3) ? rng.Between(-80, 40) : rng.Between(0, 6550)});
        }
        SortSerpentine(places, 160);
        for (const Point& hole : places) {
            line.Clear();
            line.Add('X');
            line.AddLong(hole.X);
            line.Add('Y');
            line.AddLong(hole.Y);
            line.Add('\n');
            out.Put(line);
        }
        written += count;
    }
    out.Put("%\n");
    return out.Close();
}

std::vector<BenchInput> BenchInputs(const std::string& dir) {
    struct Size {
        const char* Name;
        long Points;
        long Holes;
    };
    static const Size kSizes[] = {{"10k", 10000, 100}, {"100k", 100000, 10000}, {"1M", 1000000, 100000}};
    std::vector<BenchInput> inputs;
    for (const Size& s : kSizes) {
        BenchInput in;
        in.Name = s.Name;
        in.ScriptPath = dir + "/board-" + s.Name + ".scr";
        in.DrillPath = dir + "/board-" + s.Name + ".drd";
        in.Points = s.Points;
        in.Holes = s.Holes;
        in.ScriptBytes = FileBytes(in.ScriptPath);
        in.DrillBytes = FileBytes(in.DrillPath);
        inputs.push_back(in);
    }
    return inputs;
}

BenchInput EmptyInput(const std::string& dir) {
    BenchInput in;
    in.Name = "empty";
    in.ScriptPath = dir + "/empty.scr";
    in.DrillPath = dir + "/empty.drd";
    return in;
}

bool WriteBenchInputs(std::vector<BenchInput>& inputs) {
    if (!inputs.empty()) {
        const std::string& script = inputs.front().ScriptPath;
        const BenchInput empty = EmptyInput(script.substr(0, script.rfind('/')));
        for (const std::string& path : {empty.ScriptPath, empty.DrillPath}) {
            Writer out(path);
            if (!out.Close()) {
                std::fprintf(stderr, "cannot write '%s': %s\n", path.c_str(), std::strerror(errno));
                return false;
            }
        }
    }
    uint64_t seed = 20261222;
    for (BenchInput& in : inputs) {
        if (!WriteBoardScript(in.ScriptPath, in.Points, seed++)) {
            std::fprintf(stderr, "cannot write '%s': %s\n", in.ScriptPath.c_str(), std::strerror(errno));
            return false;
        }
        if (!WriteDrillFile(in.DrillPath, in.Holes, seed++)) {
            std::fprintf(stderr, "cannot write '%s': %s\n", in.DrillPath.c_str(), std::strerror(errno));
            return false;
        }
        in.ScriptBytes = FileBytes(in.ScriptPath);
        in.DrillBytes = FileBytes(in.DrillPath);
    }
    return true;
}
