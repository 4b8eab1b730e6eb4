// What the files of the drawing layer share among themselves and with its
// tests: the rasterizer entry points, the pools behind the handles of
// objects and contexts, and the quick checks the drawing calls make.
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

// A fixed pool of entries whose handles are their addresses: checking a
// handle is a range and alignment test and a live flag, and a handle from
// anywhere is never read unless it names a live entry. The storage is raw,
// so slots never used cost no memory; a static pool is zero at start and is
// never destroyed (contexts may use their objects until the process ends).
// Slots are handed out fresh until the pool is full and only then reused,
// so a stale handle stays harmless for as long as possible.
template <typename T, size_t N>
struct HandlePool {
    static constexpr size_t kSlots = N;
    // A power of two, so that finding the slot of an address is a mask and
    // a shift.
    static constexpr size_t kSlotSize = std::bit_ceil(sizeof(T));

    alignas(kSlotSize) unsigned char Storage[N * kSlotSize];
    bool Live[N];
    size_t Fresh;      // slots below it have been used
    uint32_t Freed[N];  // slots given back, reused last in first out
    size_t FreedCount;

    T* At(size_t index) {
        return std::launder(reinterpret_cast<T*>(Storage + index * kSlotSize));
    }

    static constexpr int kSlotShift = std::countr_zero(kSlotSize);

    // The slot an address would be the start of, or a number of N or more.
    // Compared as integers, so any address may be asked about; rotated, so
    // that an address between two slots comes out far beyond N.
    static size_t SlotOf(const void* address, const unsigned char* storage) {
        const uintptr_t offset = reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(storage);
        return static_cast<size_t>(std::rotr(offset, kSlotShift));
    }

    // The slot of the live entry at an address, or N.
    size_t IndexOf(const void* address) const {
        const size_t index = SlotOf(address, Storage);
        return index < N && Live[index] ? index : N;
    }

    // The live entry at an address, or nullptr: every drawing call asks.
    T* Find(const void* address) {
        const size_t index = SlotOf(address, Storage);
        return index < N && Live[index] ? At(index) : nullptr;
    }

    // Find, remembering the last entry found: the drawing calls of a repaint
    // all ask for the same context. Destroy forgets it. Nothing remembered
    // is a null address with a null entry, which is what Find gives for it.
    T* FindRemembered(const void* address) {
        if (address == Remembered) return RememberedEntry;
        T* const found = Find(address);
        if (found != nullptr) {
            Remembered = address;
            RememberedEntry = found;
        }
        return found;
    }
    const void* Remembered;
    T* RememberedEntry;

    // Makes a live entry; nullptr when the pool is full. T's copy may throw,
    // and the slot is then given back.
    template <typename... Args>
    T* Make(Args&&... args) {
        size_t index = N;
        if (Fresh < N) {
            index = Fresh++;
        } else if (FreedCount > 0) {
            index = Freed[--FreedCount];
        } else {
            return nullptr;
        }
        try {
            new (Storage + index * kSlotSize) T(static_cast<Args&&>(args)...);
        } catch (...) {
            Freed[FreedCount++] = uint32_t(index);
            throw;
        }
        Live[index] = true;
        return At(index);
    }

    void Destroy(size_t index) {
        if (RememberedEntry == At(index)) {
            Remembered = nullptr;
            RememberedEntry = nullptr;
        }
        Live[index] = false;
        At(index)->~T();
        Freed[FreedCount++] = uint32_t(index);
    }
};

// About the handle quota of a process on the real system, with room to spare.
using ObjectPool = HandlePool<GdiObject, size_t(1) << 16>;
using ContextPool = HandlePool<DeviceContext, size_t(1) << 14>;
extern ObjectPool objectPool;    // objects.cpp; the stock objects come first
extern ContextPool contextPool;  // dc.cpp

inline DeviceContext* LiveContext(HDC handle) { return contextPool.FindRemembered(handle); }
inline GdiObject* LiveObject(HGDIOBJ handle) { return objectPool.Find(handle); }

// The trace file (trace.cpp); TraceOn for the other layers.
extern std::FILE* traceFile;
inline bool Tracing() { return traceFile != nullptr; }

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

// True while some live context has the object selected.
bool SelectedAnywhere(const GdiObject* object);

}  // namespace pelmorath::gdi
