#include "render/job_plotter.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "input/file_identity.h"
#include "render/drawable_range.h"
#include "render/job_walk.h"
#include "render/move_plotter.h"
#include "render/preview_state.h"
#include "render/screen_mapping.h"

namespace {

// A block of wires mapped on a reading's thread: what the calling thread
// hands the drawing calls, and the pen and totals after it. A move between
// two points within the drawable range is drawn between their client
// pixels as they are; one with an end beyond it is cut when it is drawn
// (few are).
struct ClientPoint {
    int X, Y;
};
struct CutMove {
    std::size_t Move;  // the move to point Move of the block
    int64_t X0, Y0, X1, Y1;
};
struct MappedWires {
    PlotPoint First;                   // the block's first point
    PlotPoint Last;                    // its last
    std::vector<ClientPoint> Points;   // every point's client pixel, where it is drawable
    std::vector<CutMove> Cuts;         // in order, then one past the block's moves
    int Total = 0;                     // the lengths of the moves after the first, summed as the totals are
    int Milled = 0;                    // those of the cutting moves
};

// A block of holes placed on the drill file's thread.
struct PlacedHoles {
    std::vector<PlotPoint> At;
};

// The walk drawn by the move plotter, its position kept in the record.
struct PlotterSink {
    [[gnu::always_inline]] void Move(int64_t dx, int64_t dy, bool cutting) { PlotMoveOfKind(dx, dy, cutting); }
    void WireEnd() {}
    void DrillOffset(int64_t dx, int64_t dy) {
        PlotRecord& plot = PreviewState.Plot;
        plot.MarkDrillStart = 1;
        plot.PenX += dx;
        plot.PenY += dy;
    }
    void Tool() { NextToolColour(); }
    void Hole(int64_t dx, int64_t dy, bool cutting) {
        PlotMoveOfKind(dx, dy, cutting);
        PlotHole();
    }

    // ---- Wires mapped ahead: the pen, the screen ends and the lengths are
    // worked out on the reading's threads for the view as it was when the
    // reading began; the calling thread makes the same drawing calls in the
    // same order, unless the view, the pen or the animation has changed.

    bool BeginWires(const View& view, std::size_t slots, PlotPoint stand) {
        const PlotRecord& p = PreviewState.Plot;
        mappedView_ = view;
        origin_ = {p.PenX - stand.X, p.PenY - stand.Y};
        wires_.resize(slots);
        return true;
    }

    template <class Place>
    void PrepareWires(std::size_t slot, const WireBlock& block, Place&& place) {
        MappedWires& m = wires_[slot];
        m.Cuts.clear();
        if (block.PointCount == 0) return;
        const View& v = mappedView_;
        const ScaleDivisor divisor(v.Scale);
        const PlotPoint origin = origin_;
        PlotPoint at = place(0);
        m.First = at;
        m.Points.resize(block.PointCount);
        ClientPoint* const points = m.Points.data();
        int64_t fromX = ScreenX(v, divisor, origin.X + at.X);
        int64_t fromY = ScreenY(v, divisor, origin.Y + at.Y);
        points[0] = {static_cast<int>(fromX), static_cast<int>(fromY)};
        int64_t total = 0;
        int64_t milled = 0;
        std::size_t i = 1;
        bool first = true;
        for (std::size_t w = 0; w < block.Wires; ++w) {
            const std::size_t n = block.Counts[w];
            if (n == 0) continue;
            std::size_t j = 0;
            if (first) {
                first = false;
                j = 1;  // the block's first move is the calling thread's
            }
            for (; j < n; ++j, ++i) {
                const PlotPoint to = place(i);
                const int64_t toX = ScreenX(v, divisor, origin.X + to.X);
                const int64_t toY = ScreenY(v, divisor, origin.Y + to.Y);
                points[i] = {static_cast<int>(toX), static_cast<int>(toY)};
                if (!AllDrawable(fromX, fromY, toX, toY)) m.Cuts.push_back({i, fromX, fromY, toX, toY});
                // At most INT_MAX each, a few thousand of them: no overflow.
                const int length = MoveLength(to.X - at.X, to.Y - at.Y);
                total += length;
                if (j > 0) milled += length;
                at = to;
                fromX = toX;
                fromY = toY;
            }
        }
        m.Cuts.push_back({block.PointCount, 0, 0, 0, 0});
        m.Last = at;
        m.Total = total > INT_MAX ? INT_MAX : static_cast<int>(total);
        m.Milled = milled > INT_MAX ? INT_MAX : static_cast<int>(milled);
    }

    [[gnu::flatten]] bool TakeWires(std::size_t slot, const WireBlock& block, PlotPoint stand) {
        PreviewStateRecord& s = PreviewState;
        PlotRecord& p = s.Plot;
        // A key taken during an animated repaint may have changed the view
        // or moved the pen off the mapped path: the block is then mapped here.
        if (s.Animation.Painting || !(s.View == mappedView_) || p.PenX != origin_.X + stand.X ||
            p.PenY != origin_.Y + stand.Y) {
            return false;
        }
        const MappedWires& m = wires_[slot];
        PlotMoveOfKind(m.First.X - stand.X, m.First.Y - stand.Y, false);
        const HDC dc = s.Handles.DrawTarget;
        const HGDIOBJ whitePen = GetStockObject(WHITE_PEN);
        const HGDIOBJ whiteBrush = GetStockObject(WHITE_BRUSH);
        const HGDIOBJ travelPen = s.Handles.Palette.TravelPen;
        const HGDIOBJ travelBrush = s.Handles.Palette.TravelBrush;
        const bool travelShown = s.View.TravelMoves != 0;
        const ClientPoint* const points = m.Points.data();
        const CutMove* cut = m.Cuts.data();
        // The move to point i, as DrawClientLine draws it.
        const auto draw = [dc, points, &cut](std::size_t i) {
            if (i != cut->Move) {
                MoveToEx(dc, points[i - 1].X, points[i - 1].Y, nullptr);
                LineTo(dc, points[i].X, points[i].Y);
                return;
            }
            // Cut over the clip box, which only the calling thread asks for.
            DrawCutLine(dc, cut->X0, cut->Y0, cut->X1, cut->Y1);
            ++cut;
        };
        std::size_t i = 0;
        bool drawn = false;
        for (std::size_t w = 0; w < block.Wires; ++w) {
            const std::size_t n = block.Counts[w];
            if (n == 0) continue;
            if (i > 0) {
                if (travelShown) {
                    SelectObject(dc, travelPen);
                    SelectObject(dc, travelBrush);
                    draw(i);
                    drawn = true;
                } else if (i == cut->Move) {
                    ++cut;
                }
            }
            ++i;
            drawn = drawn || n > 1;
            for (std::size_t j = 1; j < n; ++j, ++i) {
                SelectObject(dc, whitePen);
                SelectObject(dc, whiteBrush);
                draw(i);
            }
        }
        p.PenX = origin_.X + m.Last.X;
        p.PenY = origin_.Y + m.Last.Y;
        p.TotalDisplacement = AddLength(p.TotalDisplacement, m.Total);
        p.MilledLength = AddLength(p.MilledLength, m.Milled);
        if (drawn) KeepDivisor(p.Divisor, s.View.Scale);  // as the plain plot maps the lines it draws
        return true;
    }

    // ---- Holes placed ahead: their positions and the lengths of the moves
    // to them; the calling thread maps them, where the pen stands once the
    // script is drawn.

    bool BeginHoles(std::size_t slots) {
        holes_.resize(slots);
        return true;
    }

    template <class Place>
    void PrepareHoles(std::size_t slot, const DrillBlock& block, Place&& place) {
        PlacedHoles& h = holes_[slot];
        h.At.resize(block.Holes);
        for (std::size_t i = 0; i < block.Holes; ++i) h.At[i] = place(i);
    }

    [[gnu::flatten]] bool TakeHoles(std::size_t slot, const DrillBlock& block, PlotPoint stand, bool cutting) {
        PreviewStateRecord& s = PreviewState;
        PlotRecord& p = s.Plot;
        // A cutting move would pause and take a key, which may change the view.
        if (cutting && s.Animation.Painting) return false;
        const PlacedHoles& h = holes_[slot];
        const PlotPoint base{p.PenX - stand.X, p.PenY - stand.Y};
        std::size_t tool = 0;
        for (std::size_t i = 0; i < block.Holes; ++i) {
            for (; tool < block.ToolCount && block.Tools[tool] == i; ++tool) NextToolColour();
            // The pen moves by the same difference as the plain walk's move.
            PlotMoveOfKind(base.X + h.At[i].X - p.PenX, base.Y + h.At[i].Y - p.PenY, cutting);
            PlotHole();
        }
        for (; tool < block.ToolCount; ++tool) NextToolColour();
        return true;
    }

private:
    View mappedView_;
    PlotPoint origin_;  // where the pen stood less the position it stood at
    std::vector<MappedWires> wires_;
    std::vector<PlacedHoles> holes_;
};

// The plotter has no state of its own: its walk stands in the record.
struct PlotterWalk {
    PlotterSink Sink;
    JobWalk<PlotterSink> Walk{PreviewState.View, PreviewState.Plot.Walk, Sink};
};

}  // namespace

bool PlotJob(const char* path) {
    if (!PlotBoardScript(path)) return false;
    ApplyDrillOffset();
    PlotDrillFile(path);
    return true;
}

bool PlotBoardScript(const char* path) {
    PreviewStateRecord& s = PreviewState;
    AnimationRecord& a = s.Animation;
    KeptExtent& kept = s.Board.Extent;
    if (a.Painting) {
        kept.Kept = false;
        PlotterWalk().Walk.ExtentCountingCuts(path, &a.Moves);
        PlotWires(path);
        return true;
    }
    FileIdentity script;
    const bool identified = IdentifyFile(path, &script);
    const JobWalkPosition& at = s.Plot.Walk;
    PlotterWalk plotter;
    if (kept.Kept && identified && script == kept.Script) {
        // The file is as the extent was kept from: the wires are read once,
        // quietly, and must lower their extent to exactly the kept one.
        plotter.Walk.StartFrom(kept.MinX, kept.MinY);
        const ReadOutcome read = plotter.Walk.Wires(path, true, true);
        if (read.End == ReadEnd::Finished && plotter.Walk.SeenMinX() == kept.MinX &&
            plotter.Walk.SeenMinY() == kept.MinY) {
            s.Notes.Problems.Script = read;
            return true;
        }
        kept.Kept = false;
        return false;
    }
    plotter.Walk.Extent(path);
    const double minX = at.MinX;
    const double minY = at.MinY;
    const ReadOutcome read = plotter.Walk.Wires(path);
    s.Notes.Problems.Script = read;
    // Kept only from a file read whole whose write time has settled, so that
    // a save since would show in its identity (and a save during this
    // repaint in the next one's).
    kept.Kept = identified && read.End == ReadEnd::Finished && Settled(script, FileTimeNow());
    kept.Script = script;
    kept.MinX = minX;
    kept.MinY = minY;
    return true;
}

void PlotWires(const char* path) { PreviewState.Notes.Problems.Script = PlotterWalk().Walk.Wires(path); }

void PlotDrillFile(const char* scriptPath) { PreviewState.Notes.Problems.Drill = PlotterWalk().Walk.Holes(scriptPath); }

void ApplyDrillOffset() { PlotterWalk().Walk.DrillOffset(); }

void PlotScriptPoint(double x, double y) { PlotterWalk().Walk.Point(x, y); }
