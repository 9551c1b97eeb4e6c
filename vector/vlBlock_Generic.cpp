// Block kernels of the generic level: plain word moves, never streaming.

#include "vector/vlBlock.h"
#include "vector/vlMemory.h"

// Copies and fills memory with 4-byte stores in 32-byte steps, finishing the rest in smaller
// pieces. Copy and zero-fill first write single bytes until the destination is 4-byte aligned; a
// copy's source may stay misaligned. The pattern fills write whole elements from the first address
// on, so alignment does not shift the pattern.
void* vlCopyBytes_Generic(const void* src, void* dst, size_t n) {
    const U8* s = static_cast<const U8*>(src);
    U8* d = static_cast<U8*>(dst);
    while (n > 0 && !vlIsAligned(d, 4)) {
        *d++ = *s++;
        --n;
    }
    for (; n >= 32; n -= 32, s += 32, d += 32)
        for (int i = 0; i < 32; i += 4) vlStore<U32>(d + i, vlLoad<U32>(s + i));
    while (n-- > 0) *d++ = *s++;
    return dst;
}

void* vlZeroBytes_Generic(void* dst, size_t n) {
    U8* d = static_cast<U8*>(dst);
    // With d at 3 mod 4 and n = 40, one byte goes here, 32 in the block loop and 7 singly.
    while (n > 0 && !vlIsAligned(d, 4)) {
        *d++ = 0;
        --n;
    }
    for (; n >= 32; n -= 32, d += 32)
        for (int i = 0; i < 32; i += 4) vlStore<U32>(d + i, 0U);
    while (n-- > 0) *d++ = 0;
    return dst;
}

void* vlFill32_Generic(U32 value, void* dst, size_t count) {
    U8* d = static_cast<U8*>(dst);
    for (; count >= 8; count -= 8, d += 32)
        for (int i = 0; i < 32; i += 4) vlStore<U32>(d + i, value);
    for (; count > 0; --count, d += 4) vlStore<U32>(d, value);
    return dst;
}

void* vlFill64_Generic(U64 value, void* dst, size_t count) {
    // Two 4-byte words per element.
    const U32 lo = static_cast<U32>(value), hi = static_cast<U32>(value >> 32);
    U8* d = static_cast<U8*>(dst);
    if (vlIsAligned(d, 4)) {
        for (; count >= 4; count -= 4, d += 32)
            for (int i = 0; i < 32; i += 8) {
                vlStore<U32>(d + i, lo);
                vlStore<U32>(d + i + 4, hi);
            }
    }
    // Takes the last 0 to 3 elements, or all of them when the destination is not 4-byte aligned.
    for (; count > 0; --count, d += 8) {
        vlStore<U32>(d, lo);
        vlStore<U32>(d + 4, hi);
    }
    return dst;
}
