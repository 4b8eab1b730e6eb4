// Shared by the plotter and reader tests: a plot state that draws into a
// memory surface, and the moves and holes read back from the drawing trace.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/pelmorath_platform.h"
#include "render/preview_state.h"
#include "render/screen_mapping.h"
#include "support/trace_capture.h"

struct TracedMove {
    bool Cutting;  // drawn with the white pen
    int Dx, Dy;    // in thou: Scale 1, no pan, not mirrored
    bool operator==(const TracedMove& o) const {
        return Cutting == o.Cutting && Dx == o.Dx && Dy == o.Dy;
    }
};

struct TracedHole {
    int X, Y;            // centre in thou from the plot origin
    std::string Colour;  // "R G B" of the hole pen, or "" before any tool
    bool operator==(const TracedHole& o) const { return X == o.X && Y == o.Y && Colour == o.Colour; }
};

inline std::ostream& operator<<(std::ostream& out, const TracedMove& m) {
    return out << (m.Cutting ? "cut(" : "travel(") << m.Dx << ", " << m.Dy << ")";
}
inline std::ostream& operator<<(std::ostream& out, const TracedHole& h) {
    return out << "hole(" << h.X << ", " << h.Y << ", '" << h.Colour << "')";
}

struct TracedPlot {
    std::vector<TracedMove> Moves;
    std::vector<TracedHole> Holes;
};

// Reads the moves (MoveToEx then LineTo, except the orange marker's arms)
// and the holes (Ellipse boxes) out of a trace. The mapping must be the
// plain one: Scale 1, no pan, so a thou is a pixel and the origin (20, 800).
inline TracedPlot ReadTrace(const std::vector<std::string>& lines) {
    TracedPlot plot;
    std::string pen;
    int fromX = 0, fromY = 0;
    for (const std::string& line : lines) {
        unsigned r, g, b;
        int a, c, d, e;
        if (std::sscanf(line.c_str(), "SelectObject pen %u %u %u", &r, &g, &b) == 3) {
            pen = std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b);
        } else if (line == "SelectObject null") {
            // A hole pen not chosen yet: the pen stays as it was.
        } else if (std::sscanf(line.c_str(), "MoveToEx %d %d", &a, &c) == 2) {
            fromX = a;
            fromY = c;
        } else if (std::sscanf(line.c_str(), "LineTo %d %d", &a, &c) == 2) {
            if (pen != "255 100 10")
                plot.Moves.push_back({pen == "255 255 255", WrapSub(a, fromX), WrapSub(fromY, c)});
        } else if (std::sscanf(line.c_str(), "Ellipse %d %d %d %d", &a, &c, &d, &e) == 4) {
            plot.Holes.push_back({static_cast<int>((int64_t{a} + d) / 2 - PlotOriginX),
                                  static_cast<int>(PlotOriginY - (int64_t{c} + e) / 2), pen});
        }
    }
    return plot;
}

// A plot state as a repaint has it before the plot: palette made, pen at
// the origin, not mirrored, Scale 1, drawing into a memory surface.
class PlotStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        PreviewState = PreviewStateRecord{};
        CreatePalette();
        dc_ = CreateMemoryDC(Width, Height);
        PreviewState.Handles.DrawTarget = dc_;
        PreviewState.View.Mirrored = 0;
    }
    void TearDown() override {
        DeleteMemoryDC(dc_);
        PreviewState = PreviewStateRecord{};
    }
    uint32_t Pixel(int x, int y) const {
        PlatformPixels px;
        EXPECT_TRUE(GetDCPixels(dc_, &px));
        return px.Pixels[y * px.Stride + x];
    }
    int CountPixels(uint32_t colour) const {
        PlatformPixels px;
        EXPECT_TRUE(GetDCPixels(dc_, &px));
        int n = 0;
        for (int y = 0; y < px.Height; ++y)
            for (int x = 0; x < px.Width; ++x) n += px.Pixels[y * px.Stride + x] == colour;
        return n;
    }
    static constexpr int Width = 1200;
    static constexpr int Height = 900;
    HDC dc_ = nullptr;
};
