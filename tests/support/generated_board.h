// Boards made from a seed for the drill alignment: a board script of pads
// (closed contours of several shapes and sizes), traces (thin closed contours
// and open paths) and an outline, with a drill file of holes in pads and
// holes without pads, shifted so that a known drill offset puts every hole
// where it belongs.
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
