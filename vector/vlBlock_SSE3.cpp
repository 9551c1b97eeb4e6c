// Block kernels of the SSE3 level: its own copy (unaligned loads that do not
// split cache lines, direction chosen from the page offsets); zero-fill and
// pattern fills are the SSE2 ones.

#include <pmmintrin.h>

#include "vector/vlBlock.h"
#include "vector/vlBlockShared.h"
#include "vector/vlMemory.h"

namespace {

void copyBelow64(const U8* s, U8* d, size_t n) {
    if (n < 4) {
        while (n-- > 0) d[n] = s[n];
        return;
    }
    vlStore<U32>(d + n - 4, vlLoad<U32>(s + n - 4));
    ptrdiff_t i = static_cast<ptrdiff_t>(n) - 4 - static_cast<ptrdiff_t>(vlMisalign(d + n - 4, 4));
    for (; i > 0; i -= 4) vlStore<U32>(d + i, vlLoad<U32>(s + i));
    vlStore<U32>(d, vlLoad<U32>(s));
}

inline __m128i lddqu(const U8* s) { return _mm_lddqu_si128(reinterpret_cast<const __m128i*>(s)); }
inline __m128i loadA(const U8* s) { return _mm_load_si128(reinterpret_cast<const __m128i*>(s)); }
inline void storeA(U8* d, __m128i v) { _mm_store_si128(reinterpret_cast<__m128i*>(d), v); }
inline void storeU(U8* d, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v); }

// Pieces of 32, 16, 8, 4, 2 and 1 bytes as the bits of n < 64 ask, from the start.
void forwardPieces(const U8* s, U8* d, size_t n) {
    if (n & 32) { storeU(d, lddqu(s)); storeU(d + 16, lddqu(s + 16)); s += 32; d += 32; }
    if (n & 16) { storeU(d, lddqu(s)); s += 16; d += 16; }
    if (n & 8) { vlStore<U64>(d, vlLoad<U64>(s)); s += 8; d += 8; }
    if (n & 4) { vlStore<U32>(d, vlLoad<U32>(s)); s += 4; d += 4; }
    if (n & 2) { vlStore<U16>(d, vlLoad<U16>(s)); s += 2; d += 2; }
    if (n & 1) *d = *s;
}

// 16-byte aligned source and destination.
void copyAlignedForward(const U8* s, U8* d, size_t n) {
    for (; n >= 64; n -= 64, s += 64, d += 64)
        for (int i = 0; i < 64; i += 16) storeA(d + i, loadA(s + i));
    forwardPieces(s, d, n);
}

void copyAlignedBackward(const U8* s, U8* d, size_t n) {
    // The trailing 1, 2, 4, 8, 16 and 32 bytes from the end, then whole 64-byte
    // blocks descending to the start.
    size_t e = n;
    if (n & 1) { e -= 1; d[e] = s[e]; }
    if (n & 2) { e -= 2; vlStore<U16>(d + e, vlLoad<U16>(s + e)); }
    if (n & 4) { e -= 4; vlStore<U32>(d + e, vlLoad<U32>(s + e)); }
    if (n & 8) { e -= 8; vlStore<U64>(d + e, vlLoad<U64>(s + e)); }
    if (n & 16) { e -= 16; storeU(d + e, lddqu(s + e)); }
    if (n & 32) { e -= 32; storeU(d + e + 16, lddqu(s + e + 16)); storeU(d + e, lddqu(s + e)); }
    while (e >= 64) {
        e -= 64;
        for (int i = 48; i >= 0; i -= 16) storeA(d + e + i, loadA(s + e + i));
    }
}

}  // namespace

// Forward when the source's page offset lies a little above the destination's
// (or wraps far below it); otherwise backward.
static bool copyForward(const U8* s, const U8* d) {
    const ptrdiff_t diff = static_cast<ptrdiff_t>(reinterpret_cast<uintptr_t>(s) & 4095) -
                           static_cast<ptrdiff_t>(reinterpret_cast<uintptr_t>(d) & 4095);
    return (diff > 0 && diff <= 160) || diff < -3936;
}

void* vlCopyBytes_SSE3(const void* src, void* dst, size_t n) {
    const U8* s = static_cast<const U8*>(src);
    U8* d = static_cast<U8*>(dst);
    const size_t total = n;
    if (n < 64) {
        copyBelow64(s, d, n);
        return dst;
    }
    const bool destinationAligned = vlIsAligned(d, 16);
    if (!destinationAligned) {
        storeU(d, lddqu(s));
        const size_t adv = 16 - vlMisalign(d, 16);
        s += adv;
        d += adv;
        n -= adv;
        if (n < 64) {
            copyBelow64(s, d, n);
            return dst;
        }
    }
    const bool testLarge = destinationAligned || !vlIsAligned(s, 16);
    if (testLarge && n >= VL_SSE3_COPY_STREAM_FROM && vlStreamCopy_SSE2(s, d, n, total, 64)) {
        copyBelow64(s, d, n);
        return dst;
    }
    if (vlIsAligned(s, 16)) {
        if (n >= 512 && copyForward(s, d)) copyAlignedForward(s, d, n);
        else copyAlignedBackward(s, d, n);
        return dst;
    }
    for (; n >= 64; n -= 64, s += 64, d += 64)
        for (int i = 0; i < 64; i += 16) storeA(d + i, lddqu(s + i));
    for (; n >= 16; n -= 16, s += 16, d += 16) storeA(d, lddqu(s));
    copyBelow64(s, d, n);
    return dst;
}

void* vlZeroBytes_SSE3(void* dst, size_t n) { return vlZeroBytes_SSE2(dst, n); }
void* vlFill32_SSE3(U32 value, void* dst, size_t count) { return vlFill32_SSE2(value, dst, count); }
void* vlFill64_SSE3(U64 value, void* dst, size_t count) { return vlFill64_SSE2(value, dst, count); }
