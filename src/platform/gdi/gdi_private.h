// What the files of the drawing layer share among themselves and with its
// tests: the rasterizer entry points and the clip arithmetic the drawing
// calls use (the handle pools are in handle_pool.h).
// Leaves out everything the window layer needs (that is gdi_internal.h).
// Not for the window layer or the core.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <new>

#include "platform/gdi/gdi_internal.h"

namespace pelmorath::gdi {

// The whole of a framebuffer as a clip; nothing for one whose pixels do not
// match its size (never made by Resize).
inline ClipRect WholeFramebuffer(const Framebuffer* target) {
    ClipRect clip;
    if (target != nullptr && target->Width >= 0 && target->Height >= 0 &&
        target->Pixels.size() >= size_t(target->Width) * size_t(target->Height)) {
        clip.Right = target->Width;
        clip.Bottom = target->Height;
    }
    return clip;
}

inline ClipRect IntersectClips(const ClipRect& a, const ClipRect& b) {
    ClipRect r;
    r.Left = std::max(a.Left, b.Left);
    r.Top = std::max(a.Top, b.Top);
    r.Right = std::min(a.Right, b.Right);
    r.Bottom = std::min(a.Bottom, b.Bottom);
    if (r.Empty()) r = ClipRect{};
    return r;
}

// The clip of a context cut to its framebuffer as it is now (a window's
// framebuffer may have been resized since the clip was set). Worked out
// once per clip and size: every line drawn asks for it.
inline ClipRect EffectiveClip(DeviceContext& dc) {
    if (dc.Target == nullptr) return ClipRect{};
    if (dc.ClipGeneration != dc.Target->Generation) {
        dc.CutClip = IntersectClips(dc.Clip, WholeFramebuffer(dc.Target));
        dc.ClipGeneration = dc.Target->Generation;
    }
    return dc.CutClip;
}

// After a context's clip changes.
inline void ClipChanged(DeviceContext& dc) { dc.ClipGeneration = 0; }

// Draws the line from (x0, y0) towards (x1, y1), leaving out (x1, y1), into
// the framebuffer within the clip (which must lie inside the framebuffer).
// Costs O(1) plus one step per visible pixel, whatever the coordinates.
void RasterLine(Framebuffer& target, const ClipRect& clip, int64_t x0, int64_t y0, int64_t x1,
                int64_t y1, uint32_t pixel);
// The same pixels by the general clipped walk alone, in 128-bit arithmetic
// (what RasterLine's shortcuts are checked against).
void RasterLineExact(Framebuffer& target, const ClipRect& clip, int64_t x0, int64_t y0,
                     int64_t x1, int64_t y1, uint32_t pixel);

// Draws the ellipse of the box spanned by two corners (any order; the right
// and bottom edges left out): its outline in *outline and its inside in
// *fill, either of which may be nullptr for "draw nothing".
void RasterEllipse(Framebuffer& target, const ClipRect& clip, int64_t x0, int64_t y0, int64_t x1,
                   int64_t y1, const uint32_t* outline, const uint32_t* fill);
// The same pixels by the walk alone, never from the kept shapes of small
// boxes (what RasterEllipse's shortcut is checked against).
void RasterEllipseExact(Framebuffer& target, const ClipRect& clip, int64_t x0, int64_t y0,
                        int64_t x1, int64_t y1, const uint32_t* outline, const uint32_t* fill);

// --- Lines in bands (bands.cpp) ----------------------------------------------

inline bool SameClip(const ClipRect& a, const ClipRect& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

// A line as LineTo was given it, with its pen's pixel.
struct QueuedLine {
    int32_t X0, Y0, X1, Y1;
    uint32_t Pixel;
};

constexpr int MaxBands = 16;

// The calling thread's end of the queue of lines.
struct LineQueue {
    int Bands = 0;                  // 0: every line drawn at once, on the calling thread
    Framebuffer* Target = nullptr;  // of the queued lines; nullptr: none queued
    ClipRect Clip;                  // of the queued lines
    QueuedLine* Next = nullptr;     // the open chunk's free room
    QueuedLine* End = nullptr;
};
extern LineQueue Lines;

// Hands a line on when the open chunk is full or was for another target or
// clip (which are drawn first).
void QueueLineSlow(Framebuffer& target, const ClipRect& clip, const QueuedLine& line);

// Lines this short are drawn at once while nothing is queued.
constexpr int64_t LightLineSide = 32;
inline bool LightLine(const QueuedLine& line) {
    const int64_t dx = int64_t(line.X1) - line.X0;
    const int64_t dy = int64_t(line.Y1) - line.Y0;
    return dx <= LightLineSide && -dx <= LightLineSide && dy <= LightLineSide && -dy <= LightLineSide;
}

// False when the line is to be drawn at once: the caller draws it itself.
inline bool QueueLine(Framebuffer& target, const ClipRect& clip, const QueuedLine& line) {
    if (Lines.Bands == 0 || (Lines.Target == nullptr && LightLine(line))) return false;
    if (&target == Lines.Target && Lines.Next != Lines.End && SameClip(clip, Lines.Clip)) {
        *Lines.Next++ = line;
    } else {
        QueueLineSlow(target, clip, line);
    }
    return true;
}

// The number of bands from the environment, for the lines from now on:
// PELMORATH_RASTER_BANDS=N (0 to MaxBands), else none with
// PELMORATH_PARSE_WORKERS=0 (the reading of one core), else by the cores.
// Read whenever a context's clip is set (every repaint sets it).
void ReadBandSetting();

// RasterLine for each line in turn (raster.cpp).
void RasterLines(Framebuffer& target, const ClipRect& clip, const QueuedLine* lines, size_t count);
// Works out what RasterLines reads for the target's width, so that other
// threads may draw into it (raster.cpp).
void PrepareRaster(const Framebuffer& target);

// True while some live context has the object selected.
bool SelectedAnywhere(const GdiObject* object);

}  // namespace pelmorath::gdi
