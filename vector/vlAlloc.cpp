// Aligned blocks over the run-time heap: the buffers of the transform and
// correlation code and the sample buffers of the whole program.
//
// Each block keeps two words just below its aligned address: the byte count
// asked for and the raw block pointer.
//
// Fresh memory is expensive on the machines the program runs on (up to 20 us
// for the first touch of each 4 KiB page), so big blocks are placed for
// transparent huge pages: aligned to 2 MiB, their length rounded up to whole
// huge pages, and advised with MADV_HUGEPAGE (the system runs huge pages in
// "madvise" mode). They are then populated with MADV_POPULATE_WRITE: the kernel
// maps the whole block in one call, huge pages where it can, instead of taking
// one fault per page on first touch. Both only change speed: where they are
// ignored or refused (older kernels, huge pages switched off, sanitizer
// allocators) the block is the same and its first touch maps it as before.

#include "vector/vlCore.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

vlAllocator vlAllocatorTable = {std::malloc, std::calloc, std::realloc, std::free};

namespace {

constexpr size_t kAlign = 32;
constexpr size_t kHeader = 2 * sizeof(size_t);

struct Placement {
    size_t align;
    size_t span; // bytes from the aligned address that the block reserves
};

Placement PlacementOf(size_t bytes) {
    if (bytes < vlHugeBlockBytes) return {kAlign, bytes};
    const size_t span = (bytes + vlHugeBlockBytes - 1) & ~(vlHugeBlockBytes - 1);
    return {vlHugeBlockBytes, span};
}

#if defined(__linux__) && !defined(MADV_POPULATE_WRITE)
#define MADV_POPULATE_WRITE 23  // Linux 5.14; older headers lack it, older kernels refuse it
#endif

void AdviseHugePages(void* start, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    (void)::madvise(start, bytes, MADV_HUGEPAGE);
#endif
#if defined(__linux__)
    // Refusal (EINVAL before 5.14, ENOMEM, EFAULT) leaves the pages to be
    // mapped on first touch, as without the call.
    (void)::madvise(start, bytes, MADV_POPULATE_WRITE);
#else
    (void)start;
    (void)bytes;
#endif
}

}  // namespace

void* vlAlignedAlloc(size_t bytes) {
    if (bytes == 0 || bytes > SIZE_MAX / 2) return nullptr;
    const Placement p = PlacementOf(bytes);
    if (p.span > SIZE_MAX - p.align - kHeader) return nullptr;
    void* raw = vlAllocatorTable.allocate(p.span + p.align - 1 + kHeader);
    if (!raw) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw) + kHeader;
    const uintptr_t aligned = (start + p.align - 1) & ~static_cast<uintptr_t>(p.align - 1);
    const size_t header[2] = {bytes, reinterpret_cast<size_t>(raw)};
    std::memcpy(reinterpret_cast<void*>(aligned - kHeader), header, sizeof header);
    if (p.align == vlHugeBlockBytes) AdviseHugePages(reinterpret_cast<void*>(aligned), p.span);
    return reinterpret_cast<void*>(aligned);
}

CF32* vlAlignedAlloc_CF32(size_t count) {
    if (count == 0 || count > SIZE_MAX / sizeof(CF32)) return nullptr;
    return static_cast<CF32*>(vlAlignedAlloc(count * sizeof(CF32)));
}

size_t vlAlignedSize(const void* block) {
    if (!block) return 0;
    size_t bytes;
    std::memcpy(&bytes, static_cast<const U8*>(block) - kHeader, sizeof bytes);
    return bytes;
}

void vlAlignedFree(void* block) {
    if (!block) return;
    void* raw;
    std::memcpy(&raw, static_cast<U8*>(block) - sizeof(void*), sizeof raw);
    vlAllocatorTable.release(raw);
}
