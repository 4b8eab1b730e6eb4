#include "render/view_fit.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "render/job_walk.h"
#include "render/move_plotter.h"
#include "render/job_problems.h"
#include "render/preview_state.h"
#include "render/screen_mapping.h"

namespace {

// The walk's moves and holes taken into the bounds: a move draws a line from
// the pen to the pen moved, a travel move only while they are shown; a move
// of no length draws nothing at any Scale.
struct BoundsSink {
    bool TravelMoves = true;
    int64_t PenX = 0, PenY = 0;
    JobBounds Bounds;

    void TakePen(int64_t x, int64_t y) {
        JobBounds& b = Bounds;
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
    void Move(int64_t dx, int64_t dy, bool cutting) {
        const bool drawn = (cutting || TravelMoves) && (dx != 0 || dy != 0);
        if (drawn) TakePen(PenX, PenY);
        PenX += dx;
        PenY += dy;
        if (drawn) TakePen(PenX, PenY);
    }
    void WireEnd() {}
    void DrillOffset(int64_t dx, int64_t dy) {
        PenX += dx;
        PenY += dy;
    }
    void Tool() {}
    void Hole(int64_t dx, int64_t dy, bool cutting) {
        Move(dx, dy, cutting);
        JobBounds& b = Bounds;
        if (!b.AnyHole) {
            b.HoleMinX = b.HoleMaxX = b.FirstHoleX = PenX;
            b.HoleMinY = b.HoleMaxY = b.FirstHoleY = PenY;
            b.AnyHole = true;
        }
        b.HoleMinX = std::min(b.HoleMinX, PenX);
        b.HoleMaxX = std::max(b.HoleMaxX, PenX);
        b.HoleMinY = std::min(b.HoleMinY, PenY);
        b.HoleMaxY = std::max(b.HoleMaxY, PenY);
    }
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
    const ScaleDivisor divisor(scale);
    const auto divide = [&divisor](int64_t x) { return DivideByScale(x, divisor); };
    *extent = DrawnExtent();
    if (job.AnyMove) {
        // Every pixel of a line lies in the box of its two ends.
        extent->Take(divide(job.MinX), divide(job.MaxX), -divide(job.MaxY), -divide(job.MinY));
    }
    if (job.AnyHole) {
        // PlotHole's box: r thou each way, its right and bottom edges left out.
        const int64_t r = HoleRadius(scale);
        extent->Take(divide(job.HoleMinX - r), divide(job.HoleMaxX + r) - 1, -divide(job.HoleMaxY + r),
                     -divide(job.HoleMinY - r) - 1);
        // The start cross: arm pixels each way of the first hole's centre.
        const int64_t arm = StartCrossArm(scale);
        const int64_t x = divide(job.FirstHoleX);
        const int64_t y = -divide(job.FirstHoleY);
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

JobBounds ReadJobBounds(const char* scriptPath, const View& view) {
    BoundsSink sink;
    sink.TravelMoves = view.TravelMoves != 0;
    sink.Bounds.Readings = WalkJob(scriptPath, view, sink);
    return sink.Bounds;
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

ViewFit FitViewToClient(int clientWidth, int clientHeight) {
    PreviewStateRecord& s = PreviewState;
    const JobBounds job = ReadJobBounds(s.Board.ScriptPath, s.View);
    // The rows the frame will show, the hint for an empty path among them;
    // the note about the view goes with the change of view.
    const int rows = ProblemRowCount(s.Board.ScriptPath, job.Readings, false);
    const ViewFit fit = FitJobToBox(job, FitBox(clientWidth, clientHeight, rows));
    if (fit.Found) {
        s.View.Scale = fit.Scale;
        s.View.XOffset = fit.XOffset;
        s.View.YOffset = fit.YOffset;
    }
    ClearViewNote();
    return fit;
}
