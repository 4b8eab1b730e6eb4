// What the files of the drawing layer share among themselves and with its
// tests: the rasterizer entry points and the bookkeeping of live contexts.
// Leaves out everything the window layer needs (that is gdi_internal.h).
// Not for the window layer or the core.
#pragma once

#include <cstdint>

#include "platform/gdi/gdi_internal.h"

namespace pelmorath::gdi {

// The clip of a context cut to its framebuffer as it is now (a window's
// framebuffer may have been resized since the clip was set).
ClipRect EffectiveClip(const DeviceContext& dc);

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

// True while some live context has the object selected.
bool SelectedAnywhere(const GdiObject* object);

}  // namespace pelmorath::gdi
