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
#pragma once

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

// How the readings of one walk ended.
struct JobReading {
    ReadOutcome Script;
    ReadOutcome Drill;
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

    // The wires, from the extent as it stands.
    ReadOutcome Wires(const char* scriptPath) {
        BoardScriptHandlers handlers;
        handlers.Context = this;
        handlers.WireStart = [](void* walk) { static_cast<JobWalk*>(walk)->at_.WireStart = 1; };
        handlers.Points = TakePoints;
        handlers.WireEnd = [](void* walk) {
            JobWalk& w = *static_cast<JobWalk*>(walk);
            w.at_.Milling = 0;
            w.sink_.WireEnd();
        };
        return ReadBoardScript(scriptPath, handlers);
    }

    // The pen jumps by the drill offset.
    void DrillOffset() { sink_.DrillOffset(view_.XDrillOffset, view_.YDrillOffset); }

    // The holes of the drill file beside the script, the first where the pen stands.
    ReadOutcome Holes(const char* scriptPath) {
        at_.FirstHole = true;
        DrillFileHandlers handlers;
        handlers.Context = this;
        handlers.Tool = [](void* walk) { static_cast<JobWalk*>(walk)->sink_.Tool(); };
        handlers.Hole = [](void* walk, double x, double y) { static_cast<JobWalk*>(walk)->Hole(x, y); };
        return ReadDrillFile(scriptPath, handlers);
    }

    // The whole job, as one repaint reads it.
    JobReading Job(const char* scriptPath, bool sayExtentMessages = true) {
        JobReading reading;
        Extent(scriptPath, sayExtentMessages);
        reading.Script = Wires(scriptPath);
        DrillOffset();
        reading.Drill = Holes(scriptPath);
        return reading;
    }

    // A point in millimetres: thou from the smallest corner, truncated. The
    // move to a wire's first point travels; the others cut.
    [[gnu::always_inline]] void Point(double x, double y) {
        const int thouX = SaturateToInt((x - at_.MinX) * ThouPerMillimetre);
        const int thouY = SaturateToInt((y - at_.MinY) * ThouPerMillimetre);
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

    // The hot path of a repaint: every point of the board, the sink inlined.
    [[gnu::flatten]] static void TakePoints(void* walk, const double* xs, const double* ys, std::size_t count) {
        JobWalk& w = *static_cast<JobWalk*>(walk);
        for (std::size_t i = 0; i < count; ++i) w.Point(xs[i], ys[i]);
    }

    const View& view_;
    JobWalkPosition& at_;
    Sink& sink_;
};

// A walk of the job at scriptPath in view, from a fresh position.
template <class Sink>
JobReading WalkJob(const char* scriptPath, const View& view, Sink& sink, bool sayExtentMessages = true) {
    JobWalkPosition at;
    JobWalk<Sink> walk(view, at, sink);
    return walk.Job(scriptPath, sayExtentMessages);
}
