// 32-byte aligned blocks over the run-time heap, for the transform and
// correlation code (the only primitives that allocate).

#include "vector/vlCore.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

vlAllocator vlAllocatorTable = {std::malloc, std::calloc, std::realloc, std::free};

namespace {

constexpr size_t kAlign = 32;
// The raw block pointer is kept in the word just below the aligned address.
constexpr size_t kOverhead = kAlign - 1 + sizeof(void*);

}  // namespace

void* vlAlignedAlloc(size_t bytes) {
    if (bytes == 0 || bytes > SIZE_MAX - kOverhead) return nullptr;
    void* raw = vlAllocatorTable.allocate(bytes + kOverhead);
    if (!raw) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw) + sizeof(void*);
    const uintptr_t aligned = (start + kAlign - 1) & ~static_cast<uintptr_t>(kAlign - 1);
    std::memcpy(reinterpret_cast<void*>(aligned - sizeof(void*)), &raw, sizeof raw);
    return reinterpret_cast<void*>(aligned);
}

CF32* vlAlignedAlloc_CF32(size_t count) {
    if (count == 0 || count > SIZE_MAX / sizeof(CF32)) return nullptr;
    return static_cast<CF32*>(vlAlignedAlloc(count * sizeof(CF32)));
}

void vlAlignedFree(void* block) {
    if (!block) return;
    void* raw;
    std::memcpy(&raw, static_cast<U8*>(block) - sizeof(void*), sizeof raw);
    vlAllocatorTable.release(raw);
}
