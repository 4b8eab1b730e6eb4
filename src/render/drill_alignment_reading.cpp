// The fit's points read from the board script and the drill file, in the
// frame the repaint draws them in, and the fit applied to the view.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "render/drill_alignment.h"
#include "render/job_problems.h"
#include "render/job_walk.h"
#include "render/preview_state.h"

namespace {

// The walk's small closed wires and its holes, in the drawn frame: the pen
// after each move is the point drawn there.
struct AlignmentSink {
    int64_t PenX = 0, PenY = 0;
    // The current wire's points while it can still be a pad.
    std::vector<PlanePoint> Wire;
    bool WireSmall = false;
    int64_t WireMinX = 0, WireMaxX = 0, WireMinY = 0, WireMaxY = 0;
    AlignmentInput Input;

    void Move(int64_t dx, int64_t dy, bool cutting) {
        PenX += dx;
        PenY += dy;
        // The move to a wire's first point travels: a new wire begins there.
        if (!cutting) {
            Wire.clear();
            WireSmall = true;
            WireMinX = WireMaxX = PenX;
            WireMinY = WireMaxY = PenY;
        }
        if (!WireSmall) return;
        WireMinX = std::min(WireMinX, PenX);
        WireMaxX = std::max(WireMaxX, PenX);
        WireMinY = std::min(WireMinY, PenY);
        WireMaxY = std::max(WireMaxY, PenY);
        // Too large for a pad already: its points need not be kept.
        if (WireMaxX - WireMinX > MaxPadSize || WireMaxY - WireMinY > MaxPadSize) {
            WireSmall = false;
            Wire.clear();
            return;
        }
        Wire.push_back({static_cast<double>(PenX), static_cast<double>(PenY)});
    }
    void WireEnd() {
        PlanePoint centre;
        if (WireSmall && PadCentreOfContour(Wire.data(), Wire.size(), &centre)) Input.Pads.push_back(centre);
        Wire.clear();
        WireSmall = false;
    }
    void DrillOffset(int64_t dx, int64_t dy) {
        PenX += dx;
        PenY += dy;
    }
    void Tool() {}
    void Hole(int64_t dx, int64_t dy, bool) {
        PenX += dx;
        PenY += dy;
        Input.Holes.push_back({static_cast<double>(PenX), static_cast<double>(PenY)});
    }
};

}  // namespace

AlignmentInput ReadAlignmentInput(const char* scriptPath, bool mirrored) {
    // The holes as drawn at no drill offset: a hole drawn at H then lies at
    // H + offset.
    View view;
    view.Mirrored = mirrored ? 1 : 0;
    AlignmentSink sink;
    // The extent pass reads the script once more without a word: the
    // readers' messages come once, from the wires' pass.
    WalkJob(scriptPath, view, sink, false);
    return sink.Input;
}

DrillFit AlignDrillOffset() {
    PreviewStateRecord& s = PreviewState;
    ClearViewNote();
    const AlignmentInput input = ReadAlignmentInput(s.Board.ScriptPath, s.View.Mirrored != 0);
    const DrillFit fit = FitDrillToPads(input.Pads, input.Holes);
    if (fit.Found) {
        s.View.XDrillOffset = fit.XOffset;
        s.View.YDrillOffset = fit.YOffset;
        // Taken while another offset came close: the row says which, until
        // the view changes.
        if (!fit.AlsoCloseNote.empty()) SetViewNote(fit.Note + "; " + fit.AlsoCloseNote);
    } else {
        // Declining changes nothing but the note, shown until the view changes.
        SetViewNote(fit.Note);
    }
    return fit;
}
