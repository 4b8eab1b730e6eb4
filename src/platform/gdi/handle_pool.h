// The pool behind the handles of the drawing layer's objects and contexts.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <new>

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
    static constexpr size_t Slots = N;
    // A power of two, so that finding the slot of an address is a mask and
    // a shift.
    static constexpr size_t SlotSize = std::bit_ceil(sizeof(T));

    alignas(SlotSize) unsigned char Storage[N * SlotSize];
    bool Live[N];
    size_t Fresh;      // slots below it have been used
    uint32_t Freed[N];  // slots given back, reused last in first out
    size_t FreedCount;

    T* At(size_t index) {
        return std::launder(reinterpret_cast<T*>(Storage + index * SlotSize));
    }

    static constexpr int SlotShift = std::countr_zero(SlotSize);

    // The slot an address would be the start of, or a number of N or more.
    // Compared as integers, so any address may be asked about; rotated, so
    // that an address between two slots comes out far beyond N.
    static size_t SlotOf(const void* address, const unsigned char* storage) {
        const uintptr_t offset = reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(storage);
        return static_cast<size_t>(std::rotr(offset, SlotShift));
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
            new (Storage + index * SlotSize) T(static_cast<Args&&>(args)...);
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

}  // namespace pelmorath::gdi
