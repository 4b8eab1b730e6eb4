// The drill offset at which the holes fall on the pads of the milling path.
//
// The fit works on plain points in the drawn frame (thou, mirrored as the
// view is): pad centres, and the holes as they are drawn at a drill offset of
// (0, 0). A hole drawn at H then lies at H + offset.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct PlanePoint {
    double X = 0.0;
    double Y = 0.0;
};

// A hole counts as on a pad when it lies this near the pad's centre.
constexpr double PadMatchRadius = 10.0;
// A wire is closed when its last point lies this near its first.
constexpr double ContourClosureTolerance = 2.0;
// Neither side of a pad's bounding box is longer than this.
constexpr double MaxPadSize = 400.0;
// 4 pi area / perimeter squared: 1 for a circle, 0.79 for a square, 0.70 for
// a 2:1 rectangle, 0.59 for a 3:1 one (a stretch of trace).
constexpr double MinPadCompactness = 0.65;

// The area centroid of a closed wire that encloses a compact area small
// enough for a pad; false for an open, large, stretched or empty contour.
bool PadCentreOfContour(const PlanePoint* points, std::size_t count, PlanePoint* centre);

struct DrillFit {
    bool Found = false;
    int XOffset = 0;
    int YOffset = 0;
    int Matched = 0;  // holes on a pad centre at that offset
    int Holes = 0;
    std::string Note;  // one line: the offset found, or why there is none
    // When an offset is found and the runner-up puts at least nine tenths as
    // many holes on pads: "also close: (X,Y), M of N"; empty otherwise.
    std::string AlsoCloseNote;
};

// The best offset is taken over the runner-up only when it puts clearly
// more holes on pads: at least this many more, and at least this share
// (as 1/RunnerUpShareDivisor of the runner-up's count) more.
constexpr int MinClearMargin = 3;
constexpr int RunnerUpShareDivisor = 50;

// The whole-thou offset at which most holes fall on pad centres, refined to
// the one that brings the matched holes nearest to their centres. Not found
// when there are no holes or no pads, when no offset puts more than half of
// the holes on pads, when a second, different offset fits about as well (it
// falls short of the best by less than the clear margin), or when the holes
// mirrored in X fit clearly better (tried when the fit fails or leaves a
// quarter of the holes off pads): the note says which.
DrillFit FitDrillToPads(const std::vector<PlanePoint>& pads, const std::vector<PlanePoint>& holes);

// The holes and pad centres of the board script at path and its drill file,
// in the drawn frame with Mirrored as given: one more reading of each file.
struct AlignmentInput {
    std::vector<PlanePoint> Pads;
    std::vector<PlanePoint> Holes;
};
AlignmentInput ReadAlignmentInput(const char* scriptPath, bool mirrored);

// Key G: sets XDrillOffset and YDrillOffset to the fit of the current board
// and view; when there is none, changes nothing but the note about the view,
// which says why. Returns the fit.
DrillFit AlignDrillOffset();
