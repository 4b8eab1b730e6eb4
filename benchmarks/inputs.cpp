#include "inputs.h"

#include <sys/stat.h>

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
        if (file_ == nullptr) return false;
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        return closed && ok_;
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

bool WriteBoardScript(const std::string& path, long points, uint64_t seed) {
    Writer out(path);
    if (!out.Ok()) return false;
    Random rng{seed};
    out.Put("layer 1\nset tool 0.2000\nset depth -0.0500\n");

    // Eight directions, as traces and pads are drawn: mostly along the axes
    // and at 45 degrees, with the small wobble of contours around pads.
    static const int kDirX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    static const int kDirY[8] = {0, 1, 1, 1, 0, -1, -1, -1};

    Line line;
    long written = 0;
    long wires = 0;
    bool secondLayer = false;
    while (written < points) {
        long count = rng.Between(2, 60);
        const long left = points - written;
        if (count > left) count = left;
        // Never leave a single point for the last wire unless that is all there is.
        if (left - count == 1) count = (count > 2) ? count - 1 : count + 1;

        if (!secondLayer && written >= points / 2) {
            out.Put("layer 16\n");
            secondLayer = true;
        }
        if (wires % 500 == 499) {
            line.Clear();
            line.Add("set feed ");
            line.AddLong(rng.Between(100, 600));
            line.Add('\n');
            out.Put(line);
        }

        long x;
        long y;
        if (rng.Chance(4)) {
            // A contour along the board edge, dipping below zero.
            x = rng.Chance(50) ? rng.Between(LowestCoordinate, Unit) : rng.Between(0, BoardSize);
            y = rng.Chance(50) ? rng.Between(LowestCoordinate, Unit) : rng.Between(0, BoardSize);
        } else {
            x = rng.Between(0, BoardSize);
            y = rng.Between(0, BoardSize);
        }
        int dir = static_cast<int>(rng.Between(0, 7));
        line.Clear();
        line.Add("wire ");
        for (long i = 0; i < count; ++i) {
            line.Add('(');
            line.AddFixed4(x);
            line.Add(' ');
            line.AddFixed4(y);
            line.Add(") ");
            if (rng.Chance(30)) dir = (dir + (rng.Chance(50) ? 1 : 7)) % 8;
            const long step = rng.Chance(70) ? rng.Between(500, 8000) : rng.Between(8000, 50000);
            long nx = x + kDirX[dir] * step + rng.Between(-60, 60);
            long ny = y + kDirY[dir] * step + rng.Between(-60, 60);
            if (nx < LowestCoordinate || nx > BoardSize || ny < LowestCoordinate || ny > BoardSize) {
                // Turn back at the board edge.
                dir = (dir + 4) % 8;
                nx = Reflect(x + kDirX[dir] * step + rng.Between(-60, 60));
                ny = Reflect(y + kDirY[dir] * step + rng.Between(-60, 60));
            }
            x = nx;
            y = ny;
        }
        line.Add('\n');
        out.Put(line);
        written += count;
        ++wires;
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
    for (int tool = 0; tool < 6; ++tool) {
        long count = holes * kShare[tool] / 100;
        if (tool == 5 || written + count > holes) count = holes - written;
        line.Clear();
        line.Add('T');
        line.AddLong(tool + 1);
        line.Add('\n');
        out.Put(line);
        // Coordinates as the drill file gives them: board millimetres
        // scaled to thou and multiplied by the divisor, a few just below zero.
        for (long i = 0; i < count; ++i) {
            const long x = rng.Chance(3) ? rng.Between(-80, 40) : rng.Between(0, 6550);
            const long y = rng.Chance(3) ? rng.Between(-80, 40) : rng.Between(0, 6550);
            line.Clear();
            line.Add('X');
            line.AddLong(x);
            line.Add('Y');
            line.AddLong(y);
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

bool WriteBenchInputs(std::vector<BenchInput>& inputs) {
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
