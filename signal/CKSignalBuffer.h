#pragma once
// Buffer handling shared by the arrays and the engines that own sample
// buffers.
//
// A buffer is kept for the next Set, read or computation when it has room for
// the values and at least half of it stays in use; otherwise it is replaced, the
// old one freed first so that a big array is never held twice. Fresh memory is
// expensive (its first touch costs far more than the copy), so a playback
// chunk read again and again into one array costs a copy. Under
// AddressSanitizer the unused end of a kept buffer is poisoned, so a read past
// numPoints is still caught.
//
// A source inside the array's own buffer (a self Set, or a Set from a part of
// it) is copied into a new buffer before the old one is freed, so it is read
// while it is still valid.

#include "signal/CKArrayMath.h"
#include "signal/CKSignalAlloc.h"

#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define LV_SIGNAL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LV_SIGNAL_ASAN 1
#endif
#endif
#if defined(LV_SIGNAL_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace cksignal {

// Whether p points into the count elements of buffer.
template <typename P, typename T>
bool PointsInto(const P* p, const T* buffer, std::size_t count)
{
    const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t b = reinterpret_cast<std::uintptr_t>(buffer);
    return buffer && count > 0 && a >= b && a - b < count * sizeof(T);
}

// Whether buffer is kept to hold n values (see above).
template <typename T>
bool Keeps(const T* buffer, std::size_t n)
{
    const std::size_t capacity = BufferCapacity(buffer);
    return n > 0 && capacity >= n && capacity / 2 <= n;
}

// The first n elements of a kept buffer are in use, the rest not.
template <typename T>
void MarkInUse(T* buffer, std::size_t used)
{
#if defined(LV_SIGNAL_ASAN)
    const std::size_t capacity = BufferCapacity(buffer);
    ASAN_UNPOISON_MEMORY_REGION(buffer, used * sizeof(T));
    if (capacity > used)
        ASAN_POISON_MEMORY_REGION(buffer + used, (capacity - used) * sizeof(T));
#else
    (void)buffer;
    (void)used;
#endif
}

// Makes buffer ready for n values (n > 0) that the caller writes next: kept
// when it may be, else replaced by a new one; the old values are not kept.
// When the allocation fails the buffer is null.
template <typename T>
void MakeRoom(T*& buffer, std::size_t n)
{
    if (Keeps(buffer, n)) {
        MarkInUse(buffer, n);
        return;
    }
    FreeBuffer(buffer);
    buffer = nullptr;
    buffer = AllocBuffer<T>(n);
}

// Makes buffer ready for n values (n > 0) that the caller writes next, as
// MakeRoom does, but never for a smaller buffer: for work arrays whose sizes
// come and go (a shrinking series of stages), kept at the largest seen.
template <typename T>
void GrowRoom(T*& buffer, std::size_t n)
{
    if (BufferCapacity(buffer) < n) {
        FreeBuffer(buffer);
        buffer = nullptr;
        buffer = AllocBuffer<T>(n);
    }
    MarkInUse(buffer, n);
}

// The same for an array: count becomes n (> 0); a failed allocation leaves
// the array empty.
template <typename T>
void MakeRoom(T*& buffer, int& count, int n)
{
    count = 0;
    MakeRoom(buffer, static_cast<std::size_t>(n));
    count = n;
}

// Makes buffer hold a copy of n values of src (n > 0, src not null). count is
// set only on success; on error any new buffer is freed and the caller empties
// the array.
template <typename T>
void ReplaceBuffer(T*& buffer, int& count, int n, const T* src)
{
    const bool inside = PointsInto(src, buffer, BufferCapacity(buffer));
    const std::size_t size = static_cast<std::size_t>(n);
    if (src == buffer && n <= count && Keeps(buffer, size)) {
        // The front of its own values: nothing moves.
        MarkInUse(buffer, size);
        count = n;
        return;
    }
    if (!inside && Keeps(buffer, size)) {
        MarkInUse(buffer, size);
        CKArrayMath::CopyArray(src, n, buffer);
        count = n;
        return;
    }
    // Unless the source lies in it, the old buffer goes first, so that a big
    // array is never held twice.
    if (!inside) {
        FreeBuffer(buffer);
        buffer = nullptr;
        count = 0;
    }
    T* fresh = AllocBuffer<T>(size);
    try {
        CKArrayMath::CopyArray(src, n, fresh);
    } catch (CKError*) {
        FreeBuffer(fresh);
        throw;
    }
    FreeBuffer(buffer);
    buffer = fresh;
    count = n;
}

// Makes buffer hold a copy of n values of src (n > 0, src not null) for an
// engine that keeps its input: into the buffer held when it fits and src is
// not in it; otherwise into a new buffer, filled before the old one goes, so
// that a failure leaves the values held before.
template <typename T>
void CopyInto(T*& buffer, int& count, int n, const T* src)
{
    const std::size_t size = static_cast<std::size_t>(n);
    if (!PointsInto(src, buffer, BufferCapacity(buffer)) && Keeps(buffer, size)) {
        MarkInUse(buffer, size);
        CKArrayMath::CopyArray(src, n, buffer);
        count = n;
        return;
    }
    T* fresh = AllocBuffer<T>(size);
    try {
        CKArrayMath::CopyArray(src, n, fresh);
    } catch (CKError*) {
        FreeBuffer(fresh);
        throw;
    }
    FreeBuffer(buffer);
    buffer = fresh;
    count = n;
}

// Frees the buffer and empties the array.
template <typename T>
void Release(T*& buffer, int& count)
{
    FreeBuffer(buffer);
    buffer = nullptr;
    count = 0;
}

// Work buffers that free themselves on every path.
template <typename T>
class WorkBuffer {
public:
    explicit WorkBuffer(int n) : p_(AllocBuffer<T>(n > 0 ? static_cast<std::size_t>(n) : 0)) {}
    ~WorkBuffer() { FreeBuffer(p_); }
    WorkBuffer(const WorkBuffer&) = delete;
    WorkBuffer& operator=(const WorkBuffer&) = delete;
    T* get() const { return p_; }

private:
    T* p_;
};

// A work buffer its owner keeps from one use to the next (a plot's drawing
// arrays): Room(n) makes room for n values (n > 0) as MakeRoom does, keeping
// the buffer when it may. Freed with its owner.
template <typename T>
class ReusedBuffer {
public:
    ReusedBuffer() = default;
    ~ReusedBuffer() { FreeBuffer(p_); }
    ReusedBuffer(const ReusedBuffer&) = delete;
    ReusedBuffer& operator=(const ReusedBuffer&) = delete;
    T* Room(std::size_t n)
    {
        MakeRoom(p_, n);
        return p_;
    }
    T* get() const { return p_; }

private:
    T* p_ = nullptr;
};

// Owns a new object until the builder hands it out.
template <typename T>
class Building {
public:
    explicit Building(T* p) : p_(p) {}
    ~Building() { delete p_; }
    Building(const Building&) = delete;
    Building& operator=(const Building&) = delete;
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    T* Release()
    {
        T* p = p_;
        p_ = nullptr;
        return p;
    }

private:
    T* p_;
};

} // namespace cksignal
