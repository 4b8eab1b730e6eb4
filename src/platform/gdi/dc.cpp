// Device contexts over 32-bit framebuffers: their life, their clip (and
// GetClipBox), the current point (MoveToEx), rectangle fills (FillRect with a
// brush), and memory contexts for tools and tests (CreateMemoryDC,
// DeleteMemoryDC, GetDCPixels).
//
// Provides: one clip rectangle per context, the default selections (stock
// black pen, stock white brush, system font, black text on white), every
// queued line drawn before a clip, size or pixel read changes, handles
// checked in constant time against one fixed pool of contexts before use.
// Leaves out: mapping modes, world transforms, viewport and window origins,
// clip regions other than one rectangle, saved states (SaveDC), raster
// operations other than copying the colour, more live contexts at once than
// the pool holds (making one more fails), FillRect with a system colour
// index for a brush (refused).
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/gdi_private.h"
#include "platform/pelmorath_platform.h"

namespace pelmorath::gdi {
namespace {

// Sides and pixel count a memory context may have: beyond them the
// framebuffer would not be a sensible allocation.
constexpr int MaxMemorySide = 1 << 20;
constexpr int64_t MaxMemoryPixels = int64_t(1) << 28;

// A memory context owns its framebuffer, by slot.
Framebuffer* OwnedFramebuffers[ContextPool::Slots];

ClipRect FromRect(const RECT& rect) {
    ClipRect clip;
    clip.Left = rect.left;
    clip.Top = rect.top;
    clip.Right = rect.right;
    clip.Bottom = rect.bottom;
    return clip;
}

}  // namespace

uint64_t NewFramebufferGeneration() {
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void Framebuffer::Resize(int width, int height, uint32_t fill) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == Width && height == Height) return;
    FlushLines();  // no line may still be on its way into the old pixels
    Generation = NewFramebufferGeneration();
    std::vector<uint32_t> resized(size_t(width) * size_t(height), fill);
    const int keepWidth = std::min(width, Width);
    const int keepHeight = std::min(height, Height);
    for (int y = 0; y < keepHeight; ++y) {
        std::copy_n(Pixels.begin() + ptrdiff_t(y) * Width, keepWidth,
                    resized.begin() + ptrdiff_t(y) * width);
    }
    Pixels = std::move(resized);
    Width = width;
    Height = height;
}

ContextPool Contexts;

DeviceContext* NewDeviceContext(Framebuffer* target) {
    DeviceContext* dc = Contexts.Make();
    if (dc == nullptr) return nullptr;  // the pool is full
    dc->Target = target;
    dc->Clip = WholeFramebuffer(target);
    ClipChanged(*dc);
    ReadBandSetting();
    dc->Pen = LiveObject(GetStockObject(BLACK_PEN));
    dc->Brush = LiveObject(GetStockObject(WHITE_BRUSH));
    dc->Font = SystemFont();
    OwnedFramebuffers[Contexts.IndexOf(dc)] = nullptr;
    return dc;
}

void FreeDeviceContext(DeviceContext* dc) {
    const size_t index = Contexts.IndexOf(dc);
    if (index == ContextPool::Slots) return;
    FlushLines();
    delete OwnedFramebuffers[index];
    OwnedFramebuffers[index] = nullptr;
    Contexts.Destroy(index);
}


bool SelectedAnywhere(const GdiObject* object) {
    for (size_t i = 0; i < Contexts.Fresh; ++i) {
        if (!Contexts.Live[i]) continue;
        const DeviceContext* dc = Contexts.At(i);
        if (dc->Pen == object || dc->Brush == object || dc->Font == object) return true;
    }
    return false;
}

void SetClip(DeviceContext* dc, const RECT& rect) {
    if (dc == nullptr) return;
    ReadBandSetting();  // draws what is queued first
    dc->Clip = IntersectClips(WholeFramebuffer(dc->Target), FromRect(rect));
    ClipChanged(*dc);
}

void ResetClip(DeviceContext* dc) {
    if (dc == nullptr) return;
    ReadBandSetting();  // draws what is queued first
    dc->Clip = WholeFramebuffer(dc->Target);
    ClipChanged(*dc);
}

void FillRect(DeviceContext* dc, const RECT& rect, uint32_t pixel) {
    if (dc == nullptr || dc->Target == nullptr) return;
    FlushLines();
    const ClipRect area = IntersectClips(EffectiveClip(*dc), FromRect(rect));
    if (area.Empty()) return;
    Framebuffer& fb = *dc->Target;
    for (int y = area.Top; y < area.Bottom; ++y) {
        auto row = fb.Pixels.begin() + ptrdiff_t(y) * fb.Width;
        std::fill(row + area.Left, row + area.Right, pixel);
    }
}

}  // namespace pelmorath::gdi

using namespace pelmorath::gdi;

int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    DeviceContext* context = LiveContext(dc);
    const GdiObject* fill = LiveObject(brush);
    if (context == nullptr || rect == nullptr || fill == nullptr || fill->Kind != ObjectKind::Brush) return 0;
    if (!fill->Hollow) FillRect(context, *rect, fill->Pixel);
    return 1;
}

BOOL WINAPI MoveToEx(HDC dc, int x, int y, LPPOINT previous) {
    if (Tracing()) Trace("MoveToEx %d %d", x, y);
    DeviceContext* context = LiveContext(dc);
    if (context == nullptr) return FALSE;
    if (previous != nullptr) {
        previous->x = context->CurrentX;
        previous->y = context->CurrentY;
    }
    context->CurrentX = x;
    context->CurrentY = y;
    return TRUE;
}

int WINAPI GetClipBox(HDC dc, LPRECT rect) {
    DeviceContext* context = LiveContext(dc);
    if (context == nullptr || rect == nullptr) return 0;
    const ClipRect clip = EffectiveClip(*context);
    if (clip.Empty()) {
        *rect = RECT{0, 0, 0, 0};
        return NULLREGION;
    }
    *rect = RECT{clip.Left, clip.Top, clip.Right, clip.Bottom};
    return SIMPLEREGION;
}

HDC CreateMemoryDC(int width, int height) {
    if (width < 0 || height < 0 || width > MaxMemorySide || height > MaxMemorySide ||
        int64_t(width) * height > MaxMemoryPixels) {
        return nullptr;
    }
    try {
        auto fb = std::make_unique<Framebuffer>();
        fb->Resize(width, height, 0);
        DeviceContext* dc = NewDeviceContext(fb.get());
        if (dc == nullptr) return nullptr;
        OwnedFramebuffers[Contexts.IndexOf(dc)] = fb.release();
        return ToHandle(dc);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void DeleteMemoryDC(HDC handle) {
    const size_t index = Contexts.IndexOf(handle);
    // A window's context is the window's to free.
    if (index == ContextPool::Slots || OwnedFramebuffers[index] == nullptr) return;
    FreeDeviceContext(Contexts.At(index));
}

bool GetDCPixels(HDC handle, PlatformPixels* out) {
    DeviceContext* dc = LiveContext(handle);
    if (dc == nullptr || dc->Target == nullptr || out == nullptr) return false;
    FlushLines();  // the caller reads the pixels next
    out->Width = dc->Target->Width;
    out->Height = dc->Target->Height;
    out->Stride = dc->Target->Width;
    out->Pixels = dc->Target->Pixels.data();
    return true;
}
