// One walk of a job: the board script's extent and wires, the jump of the
// drill offset, then the drill file, handed to a sink in plot thou exactly
// as the repaint draws them. The repaint's plotter, F's bounds and G's pads
// and holes are sinks of it, so the rules that place the job are written
// here alone.
//
// A sink has these members (each inlined into the walk):
//   void Move(int64_t dx, int64_t dy, bool cutting);  // a move of the pen, already mirrored
//   void WireEnd();                                    // after a wire's last move
//   void DrillOffset(int64_t dx, int64_t dy);          // the pen jumps; nothing is drawn
//   void Tool();                                       // the next tool of the drill file
//   void Hole(int64_t dx, int64_t dy, bool cutting);   // the move to a hole, already mirrored;
//                                                      // the hole lies at its end
//
// A sink may also take the blocks that the readers read ahead on other
// threads whole (the plotter does, to map its moves there; see
// TakesBlocks). A block's points come as positions: a point's thou from the
// smallest corner, X mirrored as the moves are (for holes, less the file's
// first hole's), so that a move is the difference of two positions and the
// pen after a point is where the pen stood less the position it stood at
// plus the point's.
//   bool BeginWires(const View& view, std::size_t slots, PlotPoint stand);
//       // calling thread, before the reading's threads start; stand is the
//       // position the path stands at; false: no blocks
//   template <class Place> void PrepareWires(std::size_t slot, const WireBlock& block, Place&& place);
//       // any thread; place(i) is the position of point i; the first point of
//       // each wire is reached by a travel move, the others by cutting moves
//   bool TakeWires(std::size_t slot, const WireBlock& block, PlotPoint stand);
//       // calling thread, in the order of the text: the block's moves and
//       // wire ends, its first move from stand; false (nothing done): the
//       // block comes point by point
//   bool BeginHoles(std::size_t slots);
//   template <class Place> void PrepareHoles(std::size_t slot, const DrillBlock& block, Place&& place);
//       // the drill file's thread; place(i) is the position of hole i
//   bool TakeHoles(std::size_t slot, const DrillBlock& block, PlotPoint stand, bool cutting);
//       // calling thread: the block's tools, moves and holes
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>

#include "input/board_script.h"
#include "input/drill_file.h"
#include "render/preview_state.h"
#include "render/screen_mapping.h"
#include "view/view.h"

constexpr double ThouPerMillimetre = 39.37007874015748;

// Where the extent pass starts: a board's smallest X and Y lower it.
constexpr double ExtentStart = 30000.0;

// A position of the path in plot thou (see above).
struct PlotPoint {
    int64_t X = 0;
    int64_t Y = 0;
};

template <class Sink>
concept TakesBlocks = requires(Sink& sink, const View& view, std::size_t n, PlotPoint stand, const WireBlock& wires,
                               const DrillBlock& holes) {
    { sink.BeginWires(view, n, stand) } -> std::same_as<bool>;
    { sink.TakeWires(n, wires, stand) } -> std::same_as<bool>;
    { sink.BeginHoles(n) } -> std::same_as<bool>;
    { sink.TakeHoles(n, holes, stand, true) } -> std::same_as<bool>;
};

template <class Sink>
class JobWalk {
public:
    // The view is read as the walk goes (a key pressed during an animated
    // repaint acts on the rest of it).
    JobWalk(const View& view, JobWalkPosition& at, Sink& sink) : view_(view), at_(at), sink_(sink) {}

    // The extent from its start value; the path starts at the plot origin.
    // sayMessages false keeps the pass quiet for a walk whose draw pass says
    // the readers' messages.
    ReadOutcome Extent(const char* scriptPath, bool sayMessages = true) {
        StartPath();
        return ReadBoardExtent(scriptPath, &at_.MinX, &at_.MinY, sayMessages);
    }

    // The extent as above, also counting the cutting moves the wires will
    // make (the replay's row says how far it is).
    ReadOutcome ExtentCountingCuts(const char* scriptPath, long long* cuttingMoves) {
        StartPath();
        return ReadBoardExtentCountingCuts(scriptPath, &at_.MinX, &at_.MinY, cuttingMoves);
    }

    // The path from an extent known before, without the extent pass.
    void StartFrom(double minX, double minY) {
        StartPath();
        at_.MinX = minX;
        at_.MinY = minY;
    }

    // The wires, from the extent as it stands; quiet says none of the
    // reader's messages. Measuring, the smallest X and Y of their points are
    // kept (SeenMinX, SeenMinY), lowered from ExtentStart exactly as the
    // extent pass lowers its own.
    ReadOutcome Wires(const char* scriptPath, bool quiet = false, bool measuring = false) {
        measuring_ = measuring;
        seenMinX_ = ExtentStart;
        seenMinY_ = ExtentStart;
        BoardScriptHandlers handlers;
        handlers.Context = this;
        handlers.Quiet = quiet;
        handlers.WireStart = [](void* walk) { static_cast<JobWalk*>(walk)->at_.WireStart = 1; };
        handlers.Points = TakePoints;
        handlers.WireEnd = [](void* walk) {
            JobWalk& w = *static_cast<JobWalk*>(walk);
            w.at_.Milling = 0;
            w.sink_.WireEnd();
        };
        if constexpr (TakesBlocks<Sink>) {
            handlers.BeginBlocks = BeginWires;
            handlers.PrepareBlock = PrepareWires;
            handlers.TakeBlock = TakeWires;
        }
        const ReadOutcome outcome = ReadBoardScript(scriptPath, handlers);
        measuring_ = false;
        return outcome;
    }
    double SeenMinX() const { return seenMinX_; }
    double SeenMinY() const { return seenMinY_; }

    // The pen jumps by the drill offset.
    void DrillOffset() { sink_.DrillOffset(view_.XDrillOffset, view_.YDrillOffset); }

    // The holes of the drill file beside the script, the first where the pen stands.
    // The file is read on a thread of its own while the holes before are
    // drawn, where that pays.
    ReadOutcome Holes(const char* scriptPath) {
        at_.FirstHole = true;
        DrillFileAhead holes(scriptPath, HoleHandlers());
        return holes.Finish();
    }

    // The whole job, as one repaint reads it, and how its readings ended.
    JobProblemsRecord Job(const char* scriptPath, bool sayExtentMessages = true) {
        JobProblemsRecord reading;
        Extent(scriptPath, sayExtentMessages);
        reading.Script = Wires(scriptPath);
        DrillOffset();
        reading.Drill = Holes(scriptPath);
        return reading;
    }

    // The handlers of the drill file's reading, for DrillFileAhead.
    DrillFileHandlers HoleHandlers() {
        DrillFileHandlers handlers;
        handlers.Context = this;
        handlers.Tool = [](void* walk) { static_cast<JobWalk*>(walk)->sink_.Tool(); };
        handlers.Hole = [](void* walk, double x, double y) { static_cast<JobWalk*>(walk)->Hole(x, y); };
        if constexpr (TakesBlocks<Sink>) {
            handlers.BeginBlocks = BeginHoles;
            handlers.PrepareBlock = PrepareHoles;
            handlers.TakeBlock = TakeHoles;
        }
        return handlers;
    }

    // A point in millimetres: thou from the smallest corner, truncated. The
    // move to a wire's first point travels; the others cut.
    [[gnu::always_inline]] void Point(double x, double y) {
        const int thouX = Thou(x, at_.MinX);
        const int thouY = Thou(y, at_.MinY);
        sink_.Move(Mirror(int64_t{thouX} - at_.LastX), int64_t{thouY} - at_.LastY, at_.Milling != 0);
        at_.LastX = thouX;
        at_.LastY = thouY;
        if (at_.WireStart) {
            at_.Milling = 1;
            at_.WireStart = 0;
        }
    }

    // A hole in thou: only the differences between holes place them.
    void Hole(double x, double y) {
        const int thouX = SaturateToInt(x);
        const int thouY = SaturateToInt(y);
        if (at_.FirstHole) {
            at_.LastX = thouX;
            at_.LastY = thouY;
            at_.FirstHole = false;
            firstHoleX_ = thouX;
            firstHoleY_ = thouY;
        }
        sink_.Hole(Mirror(int64_t{thouX} - at_.LastX), int64_t{thouY} - at_.LastY, at_.Milling != 0);
        at_.LastX = thouX;
        at_.LastY = thouY;
    }

private:
    int64_t Mirror(int64_t dx) const { return view_.Mirrored ? -dx : dx; }

    void StartPath() {
        at_.MinX = ExtentStart;
        at_.MinY = ExtentStart;
        at_.LastX = 0;
        at_.LastY = 0;
    }

    // Millimetres to thou from the smallest corner, truncated.
    [[gnu::always_inline]] static int Thou(double v, double min) { return SaturateToInt((v - min) * ThouPerMillimetre); }

    // ---- Blocks read ahead (a sink that TakesBlocks) ----
    // What the reading's threads read of the walk is taken here, before
    // they start: the calling thread changes the position and the view may
    // change under an animated repaint.

    static bool BeginWires(void* walk, std::size_t slots) {
        JobWalk& w = *static_cast<JobWalk*>(walk);
        w.wiresMinX_ = w.at_.MinX;
        w.wiresMinY_ = w.at_.MinY;
        w.wiresMirrored_ = w.view_.Mirrored != 0;
        return w.sink_.BeginWires(w.view_, slots, w.WireStand());
    }
    static void PrepareWires(void* walk, const WireBlock& block) {
        const JobWalk& w = *static_cast<const JobWalk*>(walk);
        const double minX = w.wiresMinX_;
        const double minY = w.wiresMinY_;
        const bool mirrored = w.wiresMirrored_;
        w.sink_.PrepareWires(block.Slot, block, [&block, minX, minY, mirrored](std::size_t i) {
            const int64_t x = Thou(block.Xs[i], minX);
            return PlotPoint{mirrored ? -x : x, Thou(block.Ys[i], minY)};
        });
    }
    static bool TakeWires(void* walk, const WireBlock& block) {
        JobWalk& w = *static_cast<JobWalk*>(walk);
        // A block starts with a wire, whose first move travels unless a
        // wire was left open.
        if (block.PointCount == 0 || w.at_.Milling != 0 || (w.view_.Mirrored != 0) != w.wiresMirrored_) return false;
        if (!w.sink_.TakeWires(block.Slot, block, w.WireStand())) return false;
        if (w.measuring_) w.Saw(&block.MinX, &block.MinY, 1);
        // The position as the block's points and wire ends leave it.
        const std::size_t last = block.PointCount - 1;
        w.at_.LastX = Thou(block.Xs[last], w.at_.MinX);
        w.at_.LastY = Thou(block.Ys[last], w.at_.MinY);
        w.at_.WireStart = block.Counts[block.Wires - 1] == 0 ? 1 : 0;
        w.at_.Milling = 0;
        return true;
    }
    PlotPoint WireStand() const { return {Mirror(at_.LastX), at_.LastY}; }

    static bool BeginHoles(void* walk, std::size_t slots) {
        JobWalk& w = *static_cast<JobWalk*>(walk);
        w.holesMirrored_ = w.view_.Mirrored != 0;
        w.placing_ = HolePlacing{};
        return w.sink_.BeginHoles(slots);
    }
    // On the drill file's thread, block after block.
    static void PrepareHoles(void* walk, const DrillBlock& block) {
        JobWalk& w = *static_cast<JobWalk*>(walk);
        HolePlacing& p = w.placing_;
        const bool mirrored = w.holesMirrored_;
        w.sink_.PrepareHoles(block.Slot, block, [&block, &p, mirrored](std::size_t i) {
            const int thouX = SaturateToInt(block.Xs[i]);
            const int thouY = SaturateToInt(block.Ys[i]);
            if (p.First) {
                p.FirstX = thouX;
                p.FirstY = thouY;
                p.First = false;
            }
            const int64_t atX = int64_t{thouX} - p.FirstX;
            return PlotPoint{mirrored ? -atX : atX, int64_t{thouY} - p.FirstY};
        });
    }
    static bool TakeHoles(void* walk, const DrillBlock& block) {
        JobWalk& w = *static_cast<JobWalk*>(walk);
        if ((w.view_.Mirrored != 0) != w.holesMirrored_) return false;
        // The first hole lies where the pen stands.
        PlotPoint stand;
        if (!w.at_.FirstHole) stand = {w.Mirror(int64_t{w.at_.LastX} - w.firstHoleX_), int64_t{w.at_.LastY} - w.firstHoleY_};
        if (!w.sink_.TakeHoles(block.Slot, block, stand, w.at_.Milling != 0)) return false;
        if (block.Holes > 0) {
            const std::size_t last = block.Holes - 1;
            if (w.at_.FirstHole) {
                w.firstHoleX_ = SaturateToInt(block.Xs[0]);
                w.firstHoleY_ = SaturateToInt(block.Ys[0]);
                w.at_.FirstHole = false;
            }
            w.at_.LastX = SaturateToInt(block.Xs[last]);
            w.at_.LastY = SaturateToInt(block.Ys[last]);
        }
        return true;
    }

    // The hot path of a repaint: every point of the board, the sink inlined.
    [[gnu::flatten]] static void TakePoints(void* walk, const double* xs, const double* ys, std::size_t count) {
        JobWalk& w = *static_cast<JobWalk*>(walk);
        if (w.measuring_) w.Saw(xs, ys, count);
        for (std::size_t i = 0; i < count; ++i) w.Point(xs[i], ys[i]);
    }

    // The smallest X and Y so far lowered by these points.
    void Saw(const double* xs, const double* ys, std::size_t count) {
        double minX = seenMinX_;
        double minY = seenMinY_;
        for (std::size_t i = 0; i < count; ++i) {
            if (xs[i] < minX) minX = xs[i];
            if (ys[i] < minY) minY = ys[i];
        }
        seenMinX_ = minX;
        seenMinY_ = minY;
    }

    const View& view_;
    JobWalkPosition& at_;
    Sink& sink_;
    // While the wires are read measuring, the smallest X and Y seen.
    bool measuring_ = false;
    double seenMinX_ = ExtentStart;
    double seenMinY_ = ExtentStart;
    // The drill file's first hole in thou, once it is placed.
    int firstHoleX_ = 0;
    int firstHoleY_ = 0;
    // Taken for the reading's threads.
    double wiresMinX_ = 0.0;
    double wiresMinY_ = 0.0;
    bool wiresMirrored_ = false;
    bool holesMirrored_ = false;
    // The drill file's thread's own: the holes placed so far.
    struct HolePlacing {
        bool First = true;
        int FirstX = 0, FirstY = 0;
    };
    HolePlacing placing_;
};

// A walk of the job at scriptPath in view, from a fresh position.
template <class Sink>
JobProblemsRecord WalkJob(const char* scriptPath, const View& view, Sink& sink, bool sayExtentMessages = true) {
    JobWalkPosition at;
    JobWalk<Sink> walk(view, at, sink);
    return walk.Job(scriptPath, sayExtentMessages);
}
