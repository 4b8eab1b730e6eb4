// Internals shared by the drawing layer (gdi/) and the window layer (user/):
// the device context, the drawing objects and the trace. Not for the core.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/gdi/handle_pool.h"
#include "platform/win32.h"

namespace pelmorath::gdi {

// Pixels are 0x00RRGGBB.
inline uint32_t PixelOf(COLORREF colour) {
    return (uint32_t(GetRValue(colour)) << 16) | (uint32_t(GetGValue(colour)) << 8) |
           uint32_t(GetBValue(colour));
}

// A number no framebuffer size has had before (never 0).
uint64_t NewFramebufferGeneration();

struct Framebuffer {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels;  // Width * Height, row-major
    // Changes with every change of size, so that a context can keep its
    // clip cut to the size it saw (the size changes only through Resize).
    uint64_t Generation = NewFramebufferGeneration();

    void Resize(int width, int height, uint32_t fill = 0);  // keeps what still fits
};

enum class ObjectKind { Pen, Brush, Font };

struct GdiObject {
    ObjectKind Kind = ObjectKind::Pen;
    COLORREF Colour = 0;  // pens and brushes
    uint32_t Pixel = 0;   // PixelOf(Colour), worked out when the object is made
    int PenStyle = PS_SOLID;
    bool Hollow = false;  // a pen or brush that draws nothing (PS_NULL, NULL_BRUSH)
    bool Stock = false;
    // Fonts: what CreateFontA was given.
    int Height = 0;
    int Weight = 0;
    std::string Face;
};

// Makes a copy of the object live and returns its handle (nullptr when out of
// memory); DeleteObject ends it. CreatePen, CreateSolidBrush and CreateFontA
// all make their objects here.
HGDIOBJ NewObject(const GdiObject& object);
inline HGDIOBJ ToHandle(GdiObject* object) { return static_cast<HGDIOBJ>(object); }
// The stock font a fresh context selects: kind Font, empty face, height 0
// (text.cpp draws it in the default face and size).
GdiObject* SystemFont();

// Half-open rectangle of pixels: Left <= x < Right, Top <= y < Bottom.
struct ClipRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool Empty() const { return Left >= Right || Top >= Bottom; }
};

struct DeviceContext {
    uint32_t Magic = ContextMagic;
    Framebuffer* Target = nullptr;  // not owned
    ClipRect Clip;                  // always within the framebuffer
    // Clip cut to the framebuffer, as it was at generation ClipGeneration
    // of the target (0: not worked out since the clip was last set).
    ClipRect CutClip;
    uint64_t ClipGeneration = 0;
    int CurrentX = 0;
    int CurrentY = 0;
    GdiObject* Pen = nullptr;    // the stock black pen until something is selected
    GdiObject* Brush = nullptr;  // the stock white brush until something is selected
    GdiObject* Font = nullptr;   // the system font until something is selected
    COLORREF TextColour = RGB(0, 0, 0);
    COLORREF BkColour = RGB(255, 255, 255);
    HWND Window = nullptr;  // the window whose own context this is, if any

    static constexpr uint32_t ContextMagic = 0x50444300u;  // "PDC"
};

// A device context over the given framebuffer, with the default selections.
// The clip is the whole framebuffer.
DeviceContext* NewDeviceContext(Framebuffer* target);
void FreeDeviceContext(DeviceContext* dc);

inline HDC ToHandle(DeviceContext* dc) { return reinterpret_cast<HDC>(dc); }

// Sets the clip to the framebuffer intersected with the given rectangle.
void SetClip(DeviceContext* dc, const RECT& rect);
// Sets the clip to the whole framebuffer.
void ResetClip(DeviceContext* dc);

// Draws every line still queued for the bands (bands.cpp). Whatever reads,
// draws into or resizes a framebuffer other than by LineTo calls it first.
void FlushLines();

// Fills a rectangle (clipped) with a colour.
void FillRect(DeviceContext* dc, const RECT& rect, uint32_t pixel);

// Writes one formatted line (a line feed is added) to the trace file.
void Trace(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Text: the font file found for a face, rendering of one run of narrow text.
// Implemented in text.cpp.
int TextWidth(const GdiObject* font, const char* text, int count);
void DrawText(DeviceContext* dc, int x, int y, const char* text, int count);

// --- Handles and the trace: the checks every drawing call makes -------------

// About the handle quota of a process on the real system, with room to spare.
using ObjectPool = HandlePool<GdiObject, size_t(1) << 16>;
using ContextPool = HandlePool<DeviceContext, size_t(1) << 14>;
extern ObjectPool Objects;    // objects.cpp; the stock objects come first
extern ContextPool Contexts;  // dc.cpp

// The context behind a handle, or nullptr for a handle that is not one.
inline DeviceContext* LiveContext(HDC handle) { return Contexts.FindRemembered(handle); }
// The live object behind a handle (stock or made by NewObject), or nullptr for
// a handle that is not one. Never reads through a handle it does not know.
inline GdiObject* LiveObject(HGDIOBJ handle) { return Objects.Find(handle); }

// The trace file (trace.cpp): the drawing trace is on while it is set.
extern std::FILE* TraceFile;
inline bool Tracing() { return TraceFile != nullptr; }

}  // namespace pelmorath::gdi
