#include "input/board_script.h"

#include <cstdio>
#include <cstring>

#include "input/number_scan.h"
#include "input/text_file.h"
#include "render/move_plotter.h"
#include "render/preview_state.h"

namespace {

// One read of the script yields at most this many characters (a buffer of
// 65,536 bytes with its terminating NUL).
constexpr std::size_t ScriptPieceLength = 65535;

// The points of a wire line from the cursor on. Returns nothing; the list
// ends at the end of the text or at the first text that is not a pair.
void ReadPoints(const char* cursor, PointHandler point) {
    double x = 0.0;
    double y = 0.0;
    while (*cursor != '\0') {
        const char* after = ScanScriptPair(cursor, &x, &y);
        if (after == nullptr) return;
        x /= CoordinateDivisor;
        y /= CoordinateDivisor;
        // The pair ends at the first ")" after its opening parenthesis;
        // nothing between the parenthesis and the end of Y can be one.
        const char* close = *after == ')' ? after : std::strchr(after, ')');
        if (close == nullptr) {
            // A pair without its ")" (a last line without a line feed loses
            // it): the point still counts, and the list ends with it.
            if (point != nullptr) point(x, y);
            return;
        }
        cursor = SkipBlanks(close + 1);
        if (point != nullptr) point(x, y);
    }
}

}  // namespace

void ReadBoardScript(const char* path, WireStartHandler wireStart, PointHandler point,
                     WireEndHandler wireEnd) {
    TextFile file(ScriptPieceLength);
    if (!file.Open(path)) {
        std::fprintf(stderr, "cannot open '%s'\n", path);
        return;
    }
    TextLine line;
    while (file.Next(&line)) {
        // The last character of the text goes, whatever it is; a NUL in its
        // place ends the text for everything below.
        char* const text = line.Data;
        if (line.TextLength > 0) text[line.TextLength - 1] = '\0';

        if (std::strncmp(text, "layer", 5) == 0 || std::strncmp(text, "set", 3) == 0) continue;
        if (std::strncmp(text, "wire", 4) != 0) {
            std::fprintf(stderr, "unknown command in script\n");
            return;
        }
        const char* cursor = SkipBlanks(text + 4);
        if (wireStart != nullptr) wireStart();
        ReadPoints(cursor, point);
        if (wireEnd != nullptr) wireEnd();
    }
}

void TrackExtent(double x, double y) {
    PreviewStateRecord& s = PreviewState;
    if (x < s.MinX) s.MinX = x;
    if (y < s.MinY) s.MinY = y;
}

void BeginWire() { PreviewState.WireStart = 1; }

void PlotScriptPoint(double x, double y) {
    PreviewStateRecord& s = PreviewState;
    const int thouX = SaturateToInt((x - s.MinX) * ThouPerMillimetre);
    const int thouY = SaturateToInt((y - s.MinY) * ThouPerMillimetre);
    MirrorMove(WrapSub(thouX, s.LastX), WrapSub(thouY, s.LastY));
    s.LastX = thouX;
    s.LastY = thouY;
    if (s.WireStart) {
        StartMilling();
        s.WireStart = 0;
    }
}

void EndWire() { StopMilling(); }
