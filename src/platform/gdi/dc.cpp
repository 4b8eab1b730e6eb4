// Device contexts over 32-bit framebuffers: their life, their clip, the
// current point (MoveToEx), rectangle fills, and memory contexts for tools
// and tests (CreateMemoryDC, DeleteMemoryDC, GetDCPixels).
//
// Provides: one clip rectangle per context, the default selections (stock
// black pen, stock white brush, system font, black text on white), handles
// checked in constant time against one fixed pool of contexts before use.
// Leaves out: mapping modes, world transforms, viewport and window origins,
// clip regions other than one rectangle, saved states (SaveDC), raster
// operations other than copying the colour, more live contexts at once than
// the pool holds (making one more fails).
#include <algorithm>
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
constexpr int kMaxMemorySide = 1 << 20;
constexpr int64_t kMaxMemoryPixels = int64_t(1) << 28;

constexpr size_t kContextSlots = size_t(1) << 14;

// The pool of contexts: raw storage (slots never used cost no memory), which
// slots are live, and the framebuffer a memory context owns. Never
// destroyed, so that a context freed by another module's static destructor
// at exit still finds it. Slots are handed out fresh until the pool is full
// and only then reused, so a stale handle stays harmless for long.
alignas(DeviceContext) unsigned char storage[kContextSlots * sizeof(DeviceContext)];
bool live[kContextSlots];
Framebuffer* ownedFramebuffer[kContextSlots];
size_t fresh = 0;  // slots below it have been used
uint32_t freed[kContextSlots];
size_t freedCount = 0;

DeviceContext* Slot(size_t index) {
    return std::launder(reinterpret_cast<DeviceContext*>(storage + index * sizeof(DeviceContext)));
}

// The slot of a context of the pool, or kContextSlots for anything else.
size_t IndexOf(const void* address) {
    const uintptr_t offset =
        reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(storage);
    if (offset >= sizeof storage || offset % sizeof(DeviceContext) != 0) return kContextSlots;
    const size_t index = offset / sizeof(DeviceContext);
    return live[index] ? index : kContextSlots;
}

// A framebuffer whose pixels do not match its size (never made by Resize)
// offers nothing to draw on.
ClipRect Whole(const Framebuffer* target) {
    ClipRect clip;
    if (target != nullptr && target->Width >= 0 && target->Height >= 0 &&
        target->Pixels.size() >= size_t(target->Width) * size_t(target->Height)) {
        clip.Right = target->Width;
        clip.Bottom = target->Height;
    }
    return clip;
}

ClipRect Intersect(const ClipRect& a, const ClipRect& b) {
    ClipRect r;
    r.Left = std::max(a.Left, b.Left);
    r.Top = std::max(a.Top, b.Top);
    r.Right = std::min(a.Right, b.Right);
    r.Bottom = std::min(a.Bottom, b.Bottom);
    if (r.Empty()) r = ClipRect{};
    return r;
}

ClipRect FromRect(const RECT& rect) {
    ClipRect clip;
    clip.Left = rect.left;
    clip.Top = rect.top;
    clip.Right = rect.right;
    clip.Bottom = rect.bottom;
    return clip;
}

}  // namespace

void Framebuffer::Resize(int width, int height, uint32_t fill) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == Width && height == Height) return;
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

DeviceContext* NewDeviceContext(Framebuffer* target) {
    size_t index = 0;
    if (fresh < kContextSlots) {
        index = fresh++;
    } else if (freedCount > 0) {
        index = freed[--freedCount];
    } else {
        return nullptr;  // the pool is full
    }
    auto* dc = new (storage + index * sizeof(DeviceContext)) DeviceContext();
    dc->Target = target;
    dc->Clip = Whole(target);
    dc->Pen = ObjectFromHandle(GetStockObject(BLACK_PEN));
    dc->Brush = ObjectFromHandle(GetStockObject(WHITE_BRUSH));
    dc->Font = SystemFont();
    live[index] = true;
    ownedFramebuffer[index] = nullptr;
    return dc;
}

void FreeDeviceContext(DeviceContext* dc) {
    const size_t index = IndexOf(dc);
    if (index == kContextSlots) return;
    live[index] = false;
    delete ownedFramebuffer[index];
    ownedFramebuffer[index] = nullptr;
    Slot(index)->~DeviceContext();
    freed[freedCount++] = uint32_t(index);
}

DeviceContext* FromHandle(HDC handle) {
    const size_t index = IndexOf(handle);
    return index == kContextSlots ? nullptr : Slot(index);
}

bool SelectedAnywhere(const GdiObject* object) {
    for (size_t i = 0; i < fresh; ++i) {
        if (!live[i]) continue;
        const DeviceContext* dc = Slot(i);
        if (dc->Pen == object || dc->Brush == object || dc->Font == object) return true;
    }
    return false;
}

ClipRect EffectiveClip(const DeviceContext& dc) { return Intersect(dc.Clip, Whole(dc.Target)); }

void SetClip(DeviceContext* dc, const RECT& rect) {
    if (dc == nullptr) return;
    dc->Clip = Intersect(Whole(dc->Target), FromRect(rect));
}

void ResetClip(DeviceContext* dc) {
    if (dc == nullptr) return;
    dc->Clip = Whole(dc->Target);
}

void FillRect(DeviceContext* dc, const RECT& rect, uint32_t pixel) {
    if (dc == nullptr || dc->Target == nullptr) return;
    const ClipRect area = Intersect(EffectiveClip(*dc), FromRect(rect));
    if (area.Empty()) return;
    Framebuffer& fb = *dc->Target;
    for (int y = area.Top; y < area.Bottom; ++y) {
        auto row = fb.Pixels.begin() + ptrdiff_t(y) * fb.Width;
        std::fill(row + area.Left, row + area.Right, pixel);
    }
}

}  // namespace pelmorath::gdi

using namespace pelmorath::gdi;

BOOL WINAPI MoveToEx(HDC dc, int x, int y, LPPOINT previous) {
    if (TraceOn()) Trace("MoveToEx %d %d", x, y);
    DeviceContext* context = FromHandle(dc);
    if (context == nullptr) return FALSE;
    if (previous != nullptr) {
        previous->x = context->CurrentX;
        previous->y = context->CurrentY;
    }
    context->CurrentX = x;
    context->CurrentY = y;
    return TRUE;
}

HDC CreateMemoryDC(int width, int height) {
    if (width < 0 || height < 0 || width > kMaxMemorySide || height > kMaxMemorySide ||
        int64_t(width) * height > kMaxMemoryPixels) {
        return nullptr;
    }
    try {
        auto fb = std::make_unique<Framebuffer>();
        fb->Resize(width, height, 0);
        DeviceContext* dc = NewDeviceContext(fb.get());
        if (dc == nullptr) return nullptr;
        ownedFramebuffer[IndexOf(dc)] = fb.release();
        return ToHandle(dc);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void DeleteMemoryDC(HDC handle) {
    const size_t index = IndexOf(handle);
    // A window's context is the window's to free.
    if (index == kContextSlots || ownedFramebuffer[index] == nullptr) return;
    FreeDeviceContext(Slot(index));
}

bool GetDCPixels(HDC handle, PlatformPixels* out) {
    DeviceContext* dc = FromHandle(handle);
    if (dc == nullptr || dc->Target == nullptr || out == nullptr) return false;
    out->Width = dc->Target->Width;
    out->Height = dc->Target->Height;
    out->Stride = dc->Target->Width;
    out->Pixels = dc->Target->Pixels.data();
    return true;
}
