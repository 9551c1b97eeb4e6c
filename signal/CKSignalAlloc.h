#pragma once
// Allocation of the signal containers' buffers and objects. A failed allocation
// raises a heap CKError with code 1 ("Error allocating memory.") whether or not
// the process's allocation-failure handler is installed, so the containers
// behave the same in the program and in tools and tests.
//
// Sample buffers are raw storage: the containers fill every element they
// allocate (by copy or by zero fill), so a buffer is not written twice. They
// come from the vector library's aligned allocator, which places big blocks
// for huge pages (fresh memory is expensive), and they know their size, so an
// owner can reuse one. Free them with FreeBuffer.

#include "framework/CKError.h"
#include "vector/vlCore.h"

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace cksignal {

// Test seam: while positive, every allocation of this thread counts it down,
// and the one that brings it to 0 fails. 0 means no allocation fails.
extern thread_local int gFailAllocationAfter;

inline bool AllocationMustFail()
{
    return gFailAllocationAfter > 0 && --gFailAllocationAfter == 0;
}

template <typename T>
T* AllocBuffer(std::size_t count)
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "buffers hold plain values");
    void* p = nullptr;
    if (!AllocationMustFail() && count <= static_cast<std::size_t>(-1) / sizeof(T))
        p = vlAlignedAlloc(count == 0 ? sizeof(T) : count * sizeof(T));
    if (!p)
        throw new CKError(ErrorCode::AllocatingMemory);
    return static_cast<T*>(p);
}

template <typename T>
void FreeBuffer(T* p)
{
    vlAlignedFree(const_cast<void*>(static_cast<const void*>(p)));
}

// The number of elements a buffer from AllocBuffer has room for (0 for null).
template <typename T>
std::size_t BufferCapacity(const T* p)
{
    return vlAlignedSize(p) / sizeof(T);
}

// An array of count default-constructed elements (free with delete[]), or
// code 1.
template <typename T>
T* NewArray(std::size_t count)
{
    T* p = AllocationMustFail() ? nullptr : new (std::nothrow) T[count];
    if (!p)
        throw new CKError(ErrorCode::AllocatingMemory);
    return p;
}

// A new object, or code 1.
template <typename T, typename... Args>
T* NewObject(Args&&... args)
{
    T* p = AllocationMustFail() ? nullptr : new (std::nothrow) T(std::forward<Args>(args)...);
    if (!p)
        throw new CKError(ErrorCode::AllocatingMemory);
    return p;
}

} // namespace cksignal
