#include "render/view_fit.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "input/drill_file.h"
#include "render/job_plotter.h"
#include "render/job_problems.h"
#include "render/preview_state.h"
#include "render/screen_mapping.h"

namespace {

// The plot of one reading, formed step by step as the job plotter forms it;
// the readers' handlers take no context, so it lives here for the length of
// ReadJobBounds.
struct BoundsReadingState {
    double MinX = 30000.0;  // the repaint's extent, from the same start
    double MinY = 30000.0;
    bool Mirrored = false;
    bool TravelMoves = true;
    bool WireStart = false;  // the next point is the travel move to a wire
    int64_t PenX = 0, PenY = 0;
    int LastX = 0, LastY = 0;
    bool FirstHole = true;
    JobBounds Bounds;
};
BoundsReadingState BoundsReading;

void TakePen(int64_t x, int64_t y) {
    JobBounds& b = BoundsReading.Bounds;
    if (!b.AnyMove) {
        b.MinX = b.MaxX = x;
        b.MinY = b.MaxY = y;
        b.AnyMove = true;
    }
    b.MinX = std::min(b.MinX, x);
    b.MaxX = std::max(b.MaxX, x);
    b.MinY = std::min(b.MinY, y);
    b.MaxY = std::max(b.MaxY, y);
}

// A move as MirrorMove and PlotMove make it: a line from the pen to the pen
// moved by (dx, dy), a travel move drawn only while they are shown. A move
// of no length draws nothing at any Scale.
void TakeMove(int64_t dx, int64_t dy, bool cutting) {
    BoundsReadingState& s = BoundsReading;
    if (s.Mirrored) dx = -dx;
    const bool drawn = (cutting || s.TravelMoves) && (dx != 0 || dy != 0);
    if (drawn) TakePen(s.PenX, s.PenY);
    s.PenX += dx;
    s.PenY += dy;
    if (drawn) TakePen(s.PenX, s.PenY);
}

void TakeScriptPoints(const double* xs, const double* ys, std::size_t count) {
    BoundsReadingState& s = BoundsReading;
    for (std::size_t i = 0; i < count; ++i) {
        const int thouX = SaturateToInt((xs[i] - s.MinX) * ThouPerMillimetre);
        const int thouY = SaturateToInt((ys[i] - s.MinY) * ThouPerMillimetre);
        TakeMove(int64_t{thouX} - s.LastX, int64_t{thouY} - s.LastY, !s.WireStart);
        s.WireStart = false;
        s.LastX = thouX;
        s.LastY = thouY;
    }
}

void TakeHole(double x, double y) {
    BoundsReadingState& s = BoundsReading;
    const int thouX = SaturateToInt(x);
    const int thouY = SaturateToInt(y);
    if (s.FirstHole) {
        s.LastX = thouX;
        s.LastY = thouY;
    }
    TakeMove(int64_t{thouX} - s.LastX, int64_t{thouY} - s.LastY, false);
    s.LastX = thouX;
    s.LastY = thouY;
    JobBounds& b = s.Bounds;
    if (s.FirstHole) {
        b.HoleMinX = b.HoleMaxX = b.FirstHoleX = s.PenX;
        b.HoleMinY = b.HoleMaxY = b.FirstHoleY = s.PenY;
        b.AnyHole = true;
        s.FirstHole = false;
    }
    b.HoleMinX = std::min(b.HoleMinX, s.PenX);
    b.HoleMaxX = std::max(b.HoleMaxX, s.PenX);
    b.HoleMinY = std::min(b.HoleMinY, s.PenY);
    b.HoleMaxY = std::max(b.HoleMaxY, s.PenY);
}

// Scale set for the mapping functions, which read it from the view.
class ScaleForMapping {
public:
    explicit ScaleForMapping(int scale) : saved_(PreviewState.Scale) { PreviewState.Scale = scale; }
    ~ScaleForMapping() { PreviewState.Scale = saved_; }
    ScaleForMapping(const ScaleForMapping&) = delete;
    ScaleForMapping& operator=(const ScaleForMapping&) = delete;

private:
    int saved_;
};

// Drawn columns and rows, both ends included, with no pan and the plot
// origin at client (0, 0).
struct DrawnExtent {
    int64_t Left = 0, Right = 0, Top = 0, Bottom = 0;
    bool Any = false;
    void Take(int64_t left, int64_t right, int64_t top, int64_t bottom) {
        if (!Any) {
            Left = left;
            Right = right;
            Top = top;
            Bottom = bottom;
            Any = true;
        }
        Left = std::min(Left, left);
        Right = std::max(Right, right);
        Top = std::min(Top, top);
        Bottom = std::max(Bottom, bottom);
    }
};

// Where the job's pixels lie at scale: the mapping is DivideByScale, which
// never decreases with its argument, so the extreme pen positions and hole
// centres give the extreme pixels.
bool ExtentAt(const JobBounds& job, int scale, DrawnExtent* extent) {
    const ScaleForMapping mapping(scale);
    *extent = DrawnExtent();
    if (job.AnyMove) {
        // Every pixel of a line lies in the box of its two ends.
        extent->Take(DivideByScale(job.MinX), DivideByScale(job.MaxX), -DivideByScale(job.MaxY),
                     -DivideByScale(job.MinY));
    }
    if (job.AnyHole) {
        // PlotHole's box: r thou each way, its right and bottom edges left out.
        const int64_t r = std::max(scale, 8);
        extent->Take(DivideByScale(job.HoleMinX - r), DivideByScale(job.HoleMaxX + r) - 1,
                     -DivideByScale(job.HoleMaxY + r), -DivideByScale(job.HoleMinY - r) - 1);
        // The start cross: arm pixels each way of the first hole's centre.
        const int64_t arm = TruncDiv(30, scale);
        const int64_t x = DivideByScale(job.FirstHoleX);
        const int64_t y = -DivideByScale(job.FirstHoleY);
        extent->Take(x - arm, x + arm, y - arm, y + arm);
    }
    return extent->Any;
}

bool FitsInt(int64_t value) { return value >= INT_MIN && value <= INT_MAX; }

// The centring pan at scale, if the job fits the box there.
bool FitAt(const JobBounds& job, const PixelBox& box, int scale, ViewFit* fit) {
    DrawnExtent e;
    if (!ExtentAt(job, scale, &e)) return false;
    const int64_t width = e.Right - e.Left + 1;
    const int64_t height = e.Bottom - e.Top + 1;
    const int64_t boxWidth = int64_t{box.Right} - box.Left;
    const int64_t boxHeight = int64_t{box.Bottom} - box.Top;
    if (width > boxWidth || height > boxHeight) return false;
    // ScreenX adds XOffset and PlotOriginX; ScreenY adds YOffset and PlotOriginY.
    const int64_t xOffset = box.Left + (boxWidth - width) / 2 - e.Left - PlotOriginX;
    const int64_t yOffset = box.Top + (boxHeight - height) / 2 - e.Top - PlotOriginY;
    if (!FitsInt(xOffset) || !FitsInt(yOffset)) return false;
    fit->Found = true;
    fit->Scale = scale;
    fit->XOffset = static_cast<int>(xOffset);
    fit->YOffset = static_cast<int>(yOffset);
    return true;
}

// Scales tried one by one before the search narrows by halving.
constexpr int64_t StepByStepTrials = int64_t{1} << 20;

}  // namespace

JobBounds ReadJobBounds(const char* scriptPath, bool mirrored, bool travelMoves, int xDrillOffset,
                        int yDrillOffset) {
    BoundsReadingState& s = BoundsReading;
    s = BoundsReadingState();
    s.Mirrored = mirrored;
    s.TravelMoves = travelMoves;
    ReadBoardExtent(scriptPath, &s.MinX, &s.MinY);
    BoardScriptHandlers wires;
    wires.WireStart = [] { BoundsReading.WireStart = true; };
    wires.Points = TakeScriptPoints;
    s.Bounds.Script = ReadBoardScript(scriptPath, wires);
    // ApplyDrillOffset: the pen jumps, nothing is drawn.
    s.PenX += xDrillOffset;
    s.PenY += yDrillOffset;
    DrillFileHandlers holes;
    holes.Hole = TakeHole;
    s.Bounds.Drill = ReadDrillFile(scriptPath, holes);
    const JobBounds bounds = s.Bounds;
    s = BoundsReadingState();
    return bounds;
}

PixelBox FitBox(int clientWidth, int clientHeight, int problemRows) {
    PixelBox box;
    box.Left = FitMargin;
    box.Top = FitTextRowsBottom + ProblemRowStep * std::max(problemRows, 0) + FitMargin;
    box.Right = clientWidth - FitMargin;
    box.Bottom = clientHeight - FitMargin;
    return box;
}

ViewFit FitJobToBox(const JobBounds& job, const PixelBox& box) {
    ViewFit fit;
    if (!job.AnyMove && !job.AnyHole) return fit;
    const int64_t boxWidth = int64_t{box.Right} - box.Left;
    const int64_t boxHeight = int64_t{box.Bottom} - box.Top;
    if (boxWidth <= 0 || boxHeight <= 0) return fit;

    // Truncation moves each end by less than a pixel, so a span of d thou
    // takes more than d / scale - 1 pixels: below this no scale can fit.
    int64_t minX = job.AnyMove ? job.MinX : job.HoleMinX, maxX = job.AnyMove ? job.MaxX : job.HoleMaxX;
    int64_t minY = job.AnyMove ? job.MinY : job.HoleMinY, maxY = job.AnyMove ? job.MaxY : job.HoleMaxY;
    if (job.AnyHole) {
        minX = std::min(minX, job.HoleMinX);
        maxX = std::max(maxX, job.HoleMaxX);
        minY = std::min(minY, job.HoleMinY);
        maxY = std::max(maxY, job.HoleMaxY);
    }
    // (Pens stay far below 2^62: the spans and the sums below cannot overflow.)
    const int64_t lowest = std::max({int64_t{1}, (maxX - minX) / (boxWidth + 1) + 1, (maxY - minY) / (boxHeight + 1) + 1});
    const int64_t highest = INT_MAX;
    if (lowest > highest) return fit;

    // The drawn size shrinks with the scale, but by truncation not strictly:
    // one scale may fit where the next does not. So the scales are tried one
    // by one; a job so large that the answer lies further off than that
    // (some hundreds of metres on a window of a few pixels) is found by
    // halving, between the last scale tried and the highest.
    int64_t scale = lowest;
    for (int64_t trials = 0; scale <= highest && trials < StepByStepTrials; ++scale, ++trials)
        if (FitAt(job, box, static_cast<int>(scale), &fit)) return fit;
    if (scale > highest || !FitAt(job, box, static_cast<int>(highest), &fit)) return ViewFit();
    int64_t fails = scale - 1;
    int64_t fits = highest;
    while (fits - fails > 1) {
        const int64_t middle = fails + (fits - fails) / 2;
        ViewFit trial;
        if (FitAt(job, box, static_cast<int>(middle), &trial))
            fits = middle;
        else
            fails = middle;
    }
    fit = ViewFit();
    FitAt(job, box, static_cast<int>(fits), &fit);
    return fit;
}

bool FitViewToClient(int clientWidth, int clientHeight) {
    PreviewStateRecord& s = PreviewState;
    const JobBounds job =
        ReadJobBounds(s.ScriptPath, s.Mirrored != 0, s.TravelMoves != 0, s.XDrillOffset, s.YDrillOffset);
    JobProblemsRecord outcomes;
    outcomes.Script = job.Script;
    outcomes.Drill = job.Drill;
    // The rows the frame will show, the hint for an empty path among them;
    // the note about the view goes with the change of view.
    int rows = static_cast<int>(ListJobProblems(s.ScriptPath, outcomes).size());
    if (s.ScriptPath[0] == '\0') ++rows;
    const ViewFit fit = FitJobToBox(job, FitBox(clientWidth, clientHeight, rows));
    if (!fit.Found) return false;
    s.Scale = fit.Scale;
    s.XOffset = fit.XOffset;
    s.YOffset = fit.YOffset;
    return true;
}
