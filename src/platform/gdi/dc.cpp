// Device contexts over 32-bit framebuffers: their life, their clip, the
// current point (MoveToEx), rectangle fills, and memory contexts for tools
// and tests (CreateMemoryDC, DeleteMemoryDC, GetDCPixels).
//
// Provides: one clip rectangle per context, the default selections (stock
// black pen, stock white brush, system font, black text on white), handles
// that are checked against the live contexts before use.
// Leaves out: mapping modes, world transforms, viewport and window origins,
// clip regions other than one rectangle, saved states (SaveDC), raster
// operations other than copying the colour.
#include <algorithm>
#include <memory>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/gdi_private.h"
#include "platform/pelmorath_platform.h"

namespace pelmorath::gdi {
namespace {

// Sides and pixel count a memory context may have: beyond them the
// framebuffer would not be a sensible allocation.
constexpr int kMaxMemorySide = 1 << 20;
constexpr int64_t kMaxMemoryPixels = int64_t(1) << 28;

// The registries are never destroyed, so that a context freed by another
// module's static destructor at exit still finds them.
std::unordered_set<DeviceContext*>& LiveContexts() {
    static auto* live = new std::unordered_set<DeviceContext*>;
    return *live;
}

// The context looked up last: drawing goes to one context for long runs.
DeviceContext* lastFound = nullptr;

// Memory contexts own their framebuffer.
std::unordered_map<DeviceContext*, std::unique_ptr<Framebuffer>>& MemoryFramebuffers() {
    static auto* owned = new std::unordered_map<DeviceContext*, std::unique_ptr<Framebuffer>>;
    return *owned;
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
    try {
        auto dc = std::make_unique<DeviceContext>();
        dc->Target = target;
        dc->Clip = Whole(target);
        dc->Pen = ObjectFromHandle(GetStockObject(BLACK_PEN));
        dc->Brush = ObjectFromHandle(GetStockObject(WHITE_BRUSH));
        dc->Font = SystemFont();
        LiveContexts().insert(dc.get());
        return dc.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void FreeDeviceContext(DeviceContext* dc) {
    if (dc == nullptr || LiveContexts().erase(dc) == 0) return;
    if (lastFound == dc) lastFound = nullptr;
    delete dc;
}

DeviceContext* FromHandle(HDC handle) {
    auto* dc = reinterpret_cast<DeviceContext*>(handle);
    if (dc == nullptr) return nullptr;
    if (dc == lastFound) return dc;
    if (LiveContexts().count(dc) == 0) return nullptr;
    lastFound = dc;
    return dc;
}

bool SelectedAnywhere(const GdiObject* object) {
    for (const DeviceContext* dc : LiveContexts()) {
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
        try {
            MemoryFramebuffers().emplace(dc, std::move(fb));
        } catch (const std::bad_alloc&) {
            FreeDeviceContext(dc);
            return nullptr;
        }
        return ToHandle(dc);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void DeleteMemoryDC(HDC handle) {
    DeviceContext* dc = FromHandle(handle);
    if (dc == nullptr) return;
    auto& owned = MemoryFramebuffers();
    auto found = owned.find(dc);
    if (found == owned.end()) return;  // a window's context is the window's to free
    FreeDeviceContext(dc);
    owned.erase(found);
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
