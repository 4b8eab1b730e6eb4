// Boards made from a seed for the drill alignment: a board script of pads
// (closed contours of several shapes and sizes), traces (thin closed contours
// and open paths) and an outline, with a drill file of holes in pads and
// holes without pads, shifted so that a known drill offset puts every hole
// where it belongs. GenerateBoard scatters single pads; GeneratePartsBoard
// lays out parts as a board has them (pin headers, DIPs, two-pad parts on a
// 100 thou pitch), also as a panel of two copies or with a drill file for the
// other side.
//
// Every contour corner is a whole thou after the reading (each coordinate is
// written half a thou past it, and the outline's corner lies at 0), and every
// drill value reads as a whole thou well inside its unit, so the offset that
// fits is exactly TrueX, TrueY (not mirrored; mirrored X is -TrueX).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

struct BoardRecipe {
    int Pads = 60;
    double HolelessPads = 0.3;  // share of the pads without a hole
    double PadlessHoles = 0.1;  // share of the holes without a pad
    bool HolesMissPads = false;  // every hole away from every pad
    int Cell = 300;              // one pad at most per cell of this size (thou)
    int MinPad = 40;             // pad sizes across, thou
    int MaxPad = 200;
    int Traces = 20;
};

struct GeneratedBoard {
    std::string Script;
    std::string Drill;
    int TrueX = 0;
    int TrueY = 0;
    int Pads = 0;
    int Holes = 0;
    int HolesInPads = 0;
};

namespace generated_board_detail {

struct Vertex {
    int X, Y;
};

class Writer {
public:
    // A thou value as millimetres of the script (1.04 mm a scaled millimetre).
    static void Mm(std::string& out, int thou) {
        char text[32];
        if (thou == 0) {
            std::snprintf(text, sizeof text, "0.0000");
        } else {
            std::snprintf(text, sizeof text, "%.4f", (thou + 0.5) * 0.026416);
        }
        out += text;
    }
    static void Wire(std::string& out, const std::vector<Vertex>& points) {
        out += "wire";
        for (const Vertex& p : points) {
            out += " (";
            Mm(out, p.X);
            out += ' ';
            Mm(out, p.Y);
            out += ')';
        }
        out += '\n';
    }
};

// Corners of a pad shape around the origin, symmetric through it, so its
// area centroid is the origin exactly.
inline std::vector<Vertex> PadShape(std::mt19937_64& rng, int size) {
    const int kind = static_cast<int>(rng() % 4);
    const int w = size / 2;
    std::vector<Vertex> half;
    if (kind == 0) {  // a circle of 16 to 32 corners
        const int n = 8 + static_cast<int>(rng() % 9);
        for (int k = 0; k < n; ++k) {
            const double a = 3.14159265358979 * k / n;
            half.push_back({static_cast<int>(std::lround(w * std::cos(a))), static_cast<int>(std::lround(w * std::sin(a)))});
        }
    } else if (kind == 1) {  // an octagon
        const int c = w * 2 / 5;
        half = {{w, -w + c}, {w, w - c}, {w - c, w}, {-w + c, w}};
    } else if (kind == 2) {  // a rectangle of up to 1.8:1, either way round
        const int h = std::max(10, static_cast<int>(w / (1.0 + 0.8 * static_cast<double>(rng() % 100) / 100.0)));
        half = rng() % 2 ? std::vector<Vertex>{{w, -h}, {w, h}} : std::vector<Vertex>{{h, -w}, {h, w}};
    } else {  // an oblong: a rectangle with round ends, 1.6:1
        const int r = std::max(10, w * 5 / 8);
        const int straight = w - r;
        for (int k = 0; k <= 6; ++k) {
            const double a = -3.14159265358979 / 2 + 3.14159265358979 * k / 6;
            half.push_back({straight + static_cast<int>(std::lround(r * std::cos(a))),
                            static_cast<int>(std::lround(r * std::sin(a)))});
        }
    }
    std::vector<Vertex> all = half;
    for (const Vertex& v : half) all.push_back({-v.X, -v.Y});
    return all;
}

inline int Between(std::mt19937_64& rng, int low, int high) {
    return low + static_cast<int>(rng() % static_cast<uint64_t>(high - low + 1));
}

}  // namespace generated_board_detail

inline GeneratedBoard GenerateBoard(uint64_t seed, const BoardRecipe& recipe = BoardRecipe()) {
    using namespace generated_board_detail;
    std::mt19937_64 rng(seed);
    GeneratedBoard board;
    // Pads and holes away from the edges, so that a path end 2,000 thou
    // from the first hole either way still lies on the board.
    constexpr int Margin = 2200;
    int columns = 4;
    while (columns * columns < 2 * (recipe.Pads + recipe.Pads / 4 + 8)) ++columns;
    const int rows = columns;
    const int width = 2 * Margin + columns * recipe.Cell;
    const int height = 2 * Margin + rows * recipe.Cell;

    std::vector<int> cells(static_cast<std::size_t>(columns * rows));
    for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<int>(i);
    std::shuffle(cells.begin(), cells.end(), rng);
    const int jitter = std::max(0, (recipe.Cell - recipe.MaxPad) / 2 - 10);
    auto spot = [&](int cell) {
        return Vertex{Margin + (cell % columns) * recipe.Cell + recipe.Cell / 2 + Between(rng, -jitter, jitter),
                      Margin + (cell / columns) * recipe.Cell + recipe.Cell / 2 + Between(rng, -jitter, jitter)};
    };

    std::string script = "set wire_bend 2\nlayer 16\n";
    Writer::Wire(script, {{0, 0}, {width, 0}, {width, height}, {0, height}, {0, 0}});
    std::vector<Vertex> holes;
    std::size_t next = 0;
    for (int i = 0; i < recipe.Pads; ++i) {
        const Vertex c = spot(cells[next++]);
        std::vector<Vertex> contour;
        for (const Vertex& v : PadShape(rng, Between(rng, recipe.MinPad, recipe.MaxPad))) contour.push_back({c.X + v.X, c.Y + v.Y});
        contour.push_back(contour.front());
        Writer::Wire(script, contour);
        if (!recipe.HolesMissPads && static_cast<double>(rng() % 1000) >= 1000.0 * recipe.HolelessPads) holes.push_back(c);
    }
    board.Pads = recipe.Pads;
    board.HolesInPads = static_cast<int>(holes.size());
    int padless = static_cast<int>(std::lround(holes.size() * recipe.PadlessHoles / (1.0 - recipe.PadlessHoles)));
    if (recipe.HolesMissPads) padless = std::max(8, recipe.Pads * 2 / 3);
    for (int i = 0; i < padless && next < cells.size(); ++i) holes.push_back(spot(cells[next++]));
    std::shuffle(holes.begin(), holes.end(), rng);

    // Traces: thin closed contours and open paths, drawn among the pads.
    for (int i = 0; i < recipe.Traces; ++i) {
        const int x = Between(rng, Margin, width - Margin - 1500);
        const int y = Between(rng, Margin, height - Margin);
        const int length = Between(rng, 300, 1500);
        const int thick = Between(rng, 20, 40);
        if (i % 2 == 0) {
            Writer::Wire(script, {{x, y}, {x + length, y}, {x + length, y + thick}, {x, y + thick}, {x, y}});
        } else {
            Writer::Wire(script, {{x, y}, {x + length / 2, y}, {x + length / 2, y + length / 3}});
        }
    }

    // The path ends where the drill offset TrueX, TrueY takes the first hole
    // to its place.
    board.TrueX = Between(rng, -2000, 2000);
    board.TrueY = Between(rng, -2000, 2000);
    if (!holes.empty()) {
        const Vertex end{holes[0].X - board.TrueX, holes[0].Y - board.TrueY};
        Writer::Wire(script, {{end.X + 120, end.Y + 40}, {end.X + 60, end.Y}, end});
    }
    board.Script = script;

    // The drill file's own origin lies elsewhere; each value d reads as
    // v = d / 1.04 truncated, d chosen inside v's unit: 1.04 v + 0.02 up to
    // 1.04 v + 1.02.
    const int originX = Between(rng, 0, 3000);
    const int originY = Between(rng, 0, 3000);
    std::string drill = "%\n%\n";
    const std::size_t tools = static_cast<std::size_t>(Between(rng, 1, 4));
    for (std::size_t i = 0; i < holes.size(); ++i) {
        const std::size_t tool = i * tools / holes.size();
        if (i == 0 || tool != (i - 1) * tools / holes.size()) drill += "T" + std::to_string(tool + 1) + "\n";
        const int64_t vx = holes[i].X + originX;
        const int64_t vy = holes[i].Y + originY;
        drill += "X" + std::to_string((104 * vx + 2 + 99) / 100) + "Y" + std::to_string((104 * vy + 2 + 99) / 100) + "\n";
    }
    board.Drill = drill;
    board.Holes = static_cast<int>(holes.size());
    return board;
}

// A board of through-hole parts: every pin on a 100 thou pitch, the parts in
// rows, each header or two-pad part lying along X or along Y at random.
struct PartsRecipe {
    int Headers = 6;  // pin headers of one row, MinPins to MaxPins pins
    int MinPins = 10;
    int MaxPins = 40;
    bool AllAlongX = false;  // every header and two-pad part along X, as the DIPs
    int Dips = 2;          // two rows 300 thou apart, 8 to 28 pins
    int TwoPadParts = 0;   // resistors and the like: two pads 400 thou apart
    int SurfacePads = 10;  // pads without a hole
    int MountingHoles = 4;  // holes without a pad
    bool HalfPadless = false;  // as many holes without a pad as with one, instead
    int HolesOff = 0;  // holes 14 to 26 thou off their pad's centre
    int Traces = 20;
    // The pads twice, the copy 1,000 thou to the right of the parts, lacking
    // this many of the pads that have holes; the drill file holds the holes
    // of the first copy.
    bool Panel = false;
    int MissingInCopy = 0;
    bool MirroredDrill = false;  // the drill file for the other side: X negated
};

struct PartsBoard : GeneratedBoard {
    int CopyX = 0;  // the offset that puts the holes on the panel's copy, not mirrored
    int CopyY = 0;
};

inline PartsBoard GeneratePartsBoard(uint64_t seed, const PartsRecipe& recipe = PartsRecipe()) {
    using namespace generated_board_detail;
    std::mt19937_64 rng(seed);
    constexpr int Margin = 2200;
    constexpr int Pitch = 100;
    constexpr int Gap = 200;
    constexpr int RowWidth = 6000;
    struct Pin {
        Vertex At;
        bool Hole;
    };
    // Each part's pins around its own corner, then the parts in rows.
    std::vector<std::vector<Pin>> parts;
    auto line = [&](int pins, int step, bool alongX) {
        std::vector<Pin> part;
        for (int k = 0; k < pins; ++k) part.push_back({alongX ? Vertex{k * step, 0} : Vertex{0, k * step}, true});
        return part;
    };
    for (int i = 0; i < recipe.Headers; ++i) {
        const int count = Between(rng, recipe.MinPins, recipe.MaxPins);
        parts.push_back(line(count, Pitch, recipe.AllAlongX || rng() % 2 == 0));
    }
    for (int i = 0; i < recipe.Dips; ++i) {
        const int half = Between(rng, 4, 14);
        std::vector<Pin> part;
        for (int k = 0; k < half; ++k) part.push_back({{k * Pitch, 0}, true});
        for (int k = 0; k < half; ++k) part.push_back({{k * Pitch, 3 * Pitch}, true});
        parts.push_back(part);
    }
    for (int i = 0; i < recipe.TwoPadParts; ++i) parts.push_back(line(2, 4 * Pitch, recipe.AllAlongX || rng() % 2 == 0));
    for (int i = 0; i < recipe.SurfacePads; ++i) parts.push_back({{{0, 0}, false}});
    std::shuffle(parts.begin(), parts.end(), rng);

    std::vector<Pin> pins;
    int x = 0, y = 0, rowHeight = 0, width = 0;
    for (const std::vector<Pin>& part : parts) {
        int w = 0, h = 0;
        for (const Pin& p : part) {
            w = std::max(w, p.At.X);
            h = std::max(h, p.At.Y);
        }
        if (x > 0 && x + w > RowWidth) {
            x = 0;
            y += rowHeight + Gap;
            rowHeight = 0;
        }
        for (const Pin& p : part) pins.push_back({{Margin + x + p.At.X, Margin + y + p.At.Y}, p.Hole});
        width = std::max(width, x + w);
        x += w + Gap;
        rowHeight = std::max(rowHeight, h);
    }
    const int partsTop = Margin + y + rowHeight;

    PartsBoard board;
    std::vector<Vertex> holes;
    std::vector<Vertex> pads;
    for (const Pin& p : pins) {
        pads.push_back(p.At);
        if (p.Hole) holes.push_back(p.At);
    }
    board.HolesInPads = static_cast<int>(holes.size());
    // Holes off their pads: some of the holed pins, each by its own step.
    std::shuffle(holes.begin(), holes.end(), rng);
    for (int i = 0; i < recipe.HolesOff && i < static_cast<int>(holes.size()); ++i) {
        const double a = 2.0 * 3.14159265358979 * static_cast<double>(rng() % 1000) / 1000.0;
        const int r = Between(rng, 14, 26);
        holes[static_cast<std::size_t>(i)].X += static_cast<int>(std::lround(r * std::cos(a)));
        holes[static_cast<std::size_t>(i)].Y += static_cast<int>(std::lround(r * std::sin(a)));
        --board.HolesInPads;
    }
    // Mounting holes in a band above the parts, at a pitch of no part's.
    const int padless = recipe.HalfPadless ? static_cast<int>(holes.size()) : recipe.MountingHoles;
    for (int i = 0; i < padless; ++i) {
        const int perRow = RowWidth / 170;
        holes.push_back({Margin + (i % perRow) * 170 + Between(rng, -20, 20),
                         partsTop + 400 + (i / perRow) * 170 + Between(rng, -20, 20)});
    }
    const int holesTop = partsTop + 400 + (padless / (RowWidth / 170) + 1) * 170;
    std::shuffle(holes.begin(), holes.end(), rng);

    // The copy of the panel, and the pads it lacks.
    const int copyShift = width + 1000;
    std::vector<Vertex> copy;
    if (recipe.Panel) {
        int missing = recipe.MissingInCopy;
        for (const Pin& p : pins) {
            if (p.Hole && missing > 0) {
                --missing;
                continue;
            }
            copy.push_back({p.At.X + copyShift, p.At.Y});
        }
    }
    const int boardWidth = 2 * Margin + (recipe.Panel ? copyShift : 0) + std::max(width, RowWidth);
    const int boardHeight = holesTop + Margin;

    std::string script = "set wire_bend 2\nlayer 16\n";
    Writer::Wire(script, {{0, 0}, {boardWidth, 0}, {boardWidth, boardHeight}, {0, boardHeight}, {0, 0}});
    for (const std::vector<Vertex>* list : {&pads, &copy}) {
        for (const Vertex& c : *list) {
            std::vector<Vertex> contour;
            for (const Vertex& v : PadShape(rng, Between(rng, 56, 80))) contour.push_back({c.X + v.X, c.Y + v.Y});
            contour.push_back(contour.front());
            Writer::Wire(script, contour);
        }
    }
    board.Pads = static_cast<int>(pads.size() + copy.size());
    for (int i = 0; i < recipe.Traces; ++i) {
        const int tx = Between(rng, Margin, boardWidth - Margin - 1500);
        const int ty = Between(rng, Margin, boardHeight - Margin);
        const int length = Between(rng, 300, 1500);
        if (i % 2 == 0) {
            const int thick = Between(rng, 20, 40);
            Writer::Wire(script, {{tx, ty}, {tx + length, ty}, {tx + length, ty + thick}, {tx, ty + thick}, {tx, ty}});
        } else {
            Writer::Wire(script, {{tx, ty}, {tx + length / 2, ty}, {tx + length / 2, ty + length / 3}});
        }
    }
    board.TrueX = Between(rng, -2000, 2000);
    board.TrueY = Between(rng, -2000, 2000);
    board.CopyX = board.TrueX + copyShift;
    board.CopyY = board.TrueY;
    if (!holes.empty()) {
        const Vertex end{holes[0].X - board.TrueX, holes[0].Y - board.TrueY};
        Writer::Wire(script, {{end.X + 120, end.Y + 40}, {end.X + 60, end.Y}, end});
    }
    board.Script = script;

    // The drill values as GenerateBoard writes them; for the other side X
    // runs the other way from an origin past the board.
    const int originX = Between(rng, 0, 3000);
    const int originY = Between(rng, 0, 3000);
    std::string drill = "%\n%\n";
    const std::size_t tools = static_cast<std::size_t>(Between(rng, 1, 4));
    for (std::size_t i = 0; i < holes.size(); ++i) {
        const std::size_t tool = i * tools / holes.size();
        if (i == 0 || tool != (i - 1) * tools / holes.size()) drill += "T" + std::to_string(tool + 1) + "\n";
        const int64_t vx = recipe.MirroredDrill ? originX + boardWidth - holes[i].X : holes[i].X + originX;
        const int64_t vy = holes[i].Y + originY;
        drill += "X" + std::to_string((104 * vx + 2 + 99) / 100) + "Y" + std::to_string((104 * vy + 2 + 99) / 100) + "\n";
    }
    board.Drill = drill;
    board.Holes = static_cast<int>(holes.size());
    return board;
}
