#pragma once
// Buffer replacement shared by the arrays. A source inside the array's own
// buffer (a self Set, or a Set from a part of it) is copied before that buffer
// is freed, so it is read while it is still valid.

#include "signal/CKArrayMath.h"
#include "signal/CKSignalAlloc.h"

#include <cstdint>

namespace cksignal {

// Whether p points into the count elements of buffer.
template <typename P, typename T>
bool PointsInto(const P* p, const T* buffer, int count)
{
    const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t b = reinterpret_cast<std::uintptr_t>(buffer);
    return buffer && count > 0 && a >= b && a - b < static_cast<std::uintptr_t>(count) * sizeof(T);
}

// Makes buffer hold a copy of n values of src (n > 0, src not null). With
// reuse, a buffer that already holds n values is overwritten in place. count is
// set only on success; on error any new buffer is freed and the caller empties
// the array.
template <typename T>
void ReplaceBuffer(T*& buffer, int& count, int n, const T* src, bool reuse)
{
    if (reuse && buffer && count == n) {
        // The same range is already in place; anything else of this size
        // would reach past the end of the buffer.
        if (src != buffer)
            CKArrayMath::CopyArray(src, n, buffer);
        return;
    }
    // Unless the source lies in it, the old buffer goes first, so that a big
    // array is never held twice.
    if (!PointsInto(src, buffer, count)) {
        FreeBuffer(buffer);
        buffer = nullptr;
        count = 0;
    }
    T* fresh = AllocBuffer<T>(static_cast<std::size_t>(n));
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
