// A memory device context for the drawing tests, with pixel access and the
// pens and brushes the tests draw with.
#pragma once

#include <cstdint>
#include <set>
#include <utility>

#include "platform/gdi/gdi_internal.h"
#include "platform/pelmorath_platform.h"

namespace gditest {

constexpr uint32_t Black = 0x000000;

using Pixel = std::pair<long long, long long>;  // (x, y)

class Canvas {
public:
    Canvas(int width, int height)
        : dc_(CreateMemoryDC(width, height)), width_(width), height_(height) {
        GetDCPixels(dc_, &pixels_);
    }
    ~Canvas() {
        if (dc_) DeleteMemoryDC(dc_);
        for (HGDIOBJ object : made_) DeleteObject(object);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC Dc() const { return dc_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // A memory context's framebuffer stays where it is for its whole life;
    // asking for it again draws the lines still queued for the bands.
    uint32_t At(int x, int y) const {
        GetDCPixels(dc_, &pixels_);
        if (pixels_.Pixels == nullptr) return 0xFFFFFFFFu;
        return pixels_.Pixels[static_cast<size_t>(y) * static_cast<size_t>(pixels_.Stride) +
                              static_cast<size_t>(x)];
    }

    // Every pixel that is not black.
    std::set<Pixel> Lit() const {
        std::set<Pixel> lit;
        GetDCPixels(dc_, &pixels_);
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                if (At(x, y) != Black) lit.insert({x, y});
        return lit;
    }

    // Selects a new solid pen (and brush) of the colour; the canvas deletes
    // them after the context.
    void UsePen(COLORREF colour) { Select(CreatePen(PS_SOLID, 1, colour)); }
    void UseBrush(COLORREF colour) { Select(CreateSolidBrush(colour)); }

    void Line(long long x0, long long y0, long long x1, long long y1) {
        MoveToEx(dc_, static_cast<int>(x0), static_cast<int>(y0), nullptr);
        LineTo(dc_, static_cast<int>(x1), static_cast<int>(y1));
    }

    void SetClipRect(int left, int top, int right, int bottom) {
        RECT rect{left, top, right, bottom};
        pelmorath::gdi::SetClip(pelmorath::gdi::LiveContext(dc_), rect);
    }

private:
    void Select(HGDIOBJ object) {
        made_.insert(object);
        SelectObject(dc_, object);
    }

    HDC dc_;
    mutable PlatformPixels pixels_;
    int width_;
    int height_;
    std::set<HGDIOBJ> made_;
};

}  // namespace gditest
