// The fit's points read from the board script and the drill file, in the
// frame the repaint draws them in, and the fit applied to the view.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "input/board_script.h"
#include "input/drill_file.h"
#include "render/drill_alignment.h"
#include "render/job_plotter.h"
#include "render/preview_state.h"
#include "render/screen_mapping.h"

namespace {

// What one reading of both files collects; the readers' handlers take no
// context, so it lives here for the length of ReadAlignmentInput.
struct AlignmentReadingState {
    double MinX = 30000.0;  // the repaint's extent, from the same start
    double MinY = 30000.0;
    bool AnyPoint = false;
    double LastX = 0.0;  // the last point of the milling path, scaled millimetres
    double LastY = 0.0;
    // The current wire's points while it can still be a pad, and the
    // candidates' points one after another, in scaled millimetres.
    std::vector<double> Wire;
    bool WireSmall = false;
    double WireMinX = 0.0, WireMaxX = 0.0, WireMinY = 0.0, WireMaxY = 0.0;
    std::vector<double> Candidates;
    std::vector<std::size_t> CandidateEnds;
    std::vector<int> Holes;  // thou as read, x then y
};
AlignmentReadingState AlignmentReading;

std::string LastAlignmentNote;

// A pad's sides in scaled millimetres, with a thou to spare for the
// truncation to thou.
constexpr double MaxPadSpan = (MaxPadSize + 1.0) / ThouPerMillimetre;

void TakeWirePoint(double x, double y) {
    AlignmentReadingState& s = AlignmentReading;
    if (x < s.MinX) s.MinX = x;
    if (y < s.MinY) s.MinY = y;
    s.AnyPoint = true;
    s.LastX = x;
    s.LastY = y;
    if (!s.WireSmall) return;
    if (s.Wire.empty()) {
        s.WireMinX = s.WireMaxX = x;
        s.WireMinY = s.WireMaxY = y;
    }
    s.WireMinX = std::min(s.WireMinX, x);
    s.WireMaxX = std::max(s.WireMaxX, x);
    s.WireMinY = std::min(s.WireMinY, y);
    s.WireMaxY = std::max(s.WireMaxY, y);
    if (s.WireMaxX - s.WireMinX > MaxPadSpan || s.WireMaxY - s.WireMinY > MaxPadSpan) {
        s.WireSmall = false;
        s.Wire.clear();
        return;
    }
    s.Wire.push_back(x);
    s.Wire.push_back(y);
}

}  // namespace

AlignmentInput ReadAlignmentInput(const char* scriptPath, bool mirrored) {
    AlignmentReadingState& r = AlignmentReading;
    r = AlignmentReadingState();
    // One reading of the script: the extent as the repaint finds it, the end
    // of the path, and the small wires that may be pads.
    BoardScriptHandlers wires;
    wires.WireStart = [] {
        AlignmentReading.Wire.clear();
        AlignmentReading.WireSmall = true;
    };
    wires.Points = [](const double* xs, const double* ys, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) TakeWirePoint(xs[i], ys[i]);
    };
    wires.WireEnd = [] {
        AlignmentReadingState& s = AlignmentReading;
        if (!s.WireSmall || s.Wire.size() < 8) return;
        s.Candidates.insert(s.Candidates.end(), s.Wire.begin(), s.Wire.end());
        s.CandidateEnds.push_back(s.Candidates.size());
    };
    ReadBoardScript(scriptPath, wires);
    DrillFileHandlers holes;
    holes.Hole = [](double x, double y) {
        AlignmentReading.Holes.push_back(SaturateToInt(x));
        AlignmentReading.Holes.push_back(SaturateToInt(y));
    };
    ReadDrillFile(scriptPath, holes);

    // The drawing's mapping: thou from the smallest corner, truncated as each
    // point is, X negated when mirrored.
    const int64_t sign = mirrored ? -1 : 1;
    const auto drawnX = [&](double x) { return sign * SaturateToInt((x - r.MinX) * ThouPerMillimetre); };
    const auto drawnY = [&](double y) { return int64_t{SaturateToInt((y - r.MinY) * ThouPerMillimetre)}; };

    AlignmentInput input;
    std::vector<PlanePoint> contour;
    std::size_t begin = 0;
    for (const std::size_t end : r.CandidateEnds) {
        contour.clear();
        for (std::size_t i = begin; i < end; i += 2)
            contour.push_back({static_cast<double>(drawnX(r.Candidates[i])), static_cast<double>(drawnY(r.Candidates[i + 1]))});
        begin = end;
        PlanePoint centre;
        if (PadCentreOfContour(contour.data(), contour.size(), &centre)) input.Pads.push_back(centre);
    }
    // The first hole lies at the end of the path (the origin without one);
    // each later one by its difference from the first, mirrored as the path.
    const int64_t endX = r.AnyPoint ? drawnX(r.LastX) : 0;
    const int64_t endY = r.AnyPoint ? drawnY(r.LastY) : 0;
    for (std::size_t i = 0; i < r.Holes.size(); i += 2) {
        input.Holes.push_back({static_cast<double>(endX + sign * (int64_t{r.Holes[i]} - r.Holes[0])),
                               static_cast<double>(endY + (int64_t{r.Holes[i + 1]} - r.Holes[1]))});
    }
    r = AlignmentReadingState();
    return input;
}

bool AlignDrillOffset() {
    PreviewStateRecord& s = PreviewState;
    const AlignmentInput input = ReadAlignmentInput(s.ScriptPath, s.Mirrored != 0);
    const DrillFit fit = FitDrillToPads(input.Pads, input.Holes);
    LastAlignmentNote = fit.Note;
    if (!fit.Found) return false;
    s.XDrillOffset = fit.XOffset;
    s.YDrillOffset = fit.YOffset;
    return true;
}

const char* AlignmentNote() { return LastAlignmentNote.c_str(); }
