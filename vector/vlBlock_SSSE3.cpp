// Block kernels of the SSSE3 level: its own copy (a source at 4, 8 or 12 mod 16
// is read with aligned loads joined by a byte shift); zero-fill and pattern
// fills are the SSE2 ones.

#include <tmmintrin.h>

#include "vector/vlBlock.h"
#include "vector/vlBlockShared.h"
#include "vector/vlMemory.h"

namespace {

inline __m128i lddqu(const U8* s) { return _mm_lddqu_si128(reinterpret_cast<const __m128i*>(s)); }
inline __m128i loadA(const U8* s) { return _mm_load_si128(reinterpret_cast<const __m128i*>(s)); }
inline void storeA(U8* d, __m128i v) { _mm_store_si128(reinterpret_cast<__m128i*>(d), v); }
inline void storeU(U8* d, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v); }

// Below 64 bytes: pieces of 32, 16, 8 and 4 bytes from the start as the bits of
// n ask, then the last 1 to 3 bytes singly from the end.
void copyBelow64(const U8* s, U8* d, size_t n) {
    size_t i = 0;
    if (n & 32) { storeU(d, lddqu(s)); storeU(d + 16, lddqu(s + 16)); i = 32; }
    if (n & 16) { storeU(d + i, lddqu(s + i)); i += 16; }
    if (n & 8) { vlStore<U64>(d + i, vlLoad<U64>(s + i)); i += 8; }
    if (n & 4) { vlStore<U32>(d + i, vlLoad<U32>(s + i)); i += 4; }
    for (size_t k = n; k > i; --k) d[k - 1] = s[k - 1];
}

void forwardPieces(const U8* s, U8* d, size_t n) {
    if (n & 32) { storeU(d, lddqu(s)); storeU(d + 16, lddqu(s + 16)); s += 32; d += 32; }
    if (n & 16) { storeU(d, lddqu(s)); s += 16; d += 16; }
    if (n & 8) { vlStore<U64>(d, vlLoad<U64>(s)); s += 8; d += 8; }
    if (n & 4) { vlStore<U32>(d, vlLoad<U32>(s)); s += 4; d += 4; }
    if (n & 2) { vlStore<U16>(d, vlLoad<U16>(s)); s += 2; d += 2; }
    if (n & 1) *d = *s;
}

void copyAlignedForward(const U8* s, U8* d, size_t n) {
    for (; n >= 64; n -= 64, s += 64, d += 64)
        for (int i = 0; i < 64; i += 16) storeA(d + i, loadA(s + i));
    forwardPieces(s, d, n);
}

void copyAlignedBackward(const U8* s, U8* d, size_t n) {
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

bool copyForward(const U8* s, const U8* d) {
    const ptrdiff_t diff = static_cast<ptrdiff_t>(reinterpret_cast<uintptr_t>(s) & 4095) -
                           static_cast<ptrdiff_t>(reinterpret_cast<uintptr_t>(d) & 4095);
    return (diff > 0 && diff <= 160) || diff < -3936;
}

// Source at K mod 16 (K = 4, 8, 12), destination 16-byte aligned: each aligned
// store joins two aligned source loads. Only whole aligned source blocks inside
// [s - K, s + n) are read, so the caller guarantees at least K bytes before s
// belong to the source.
template <int K>
void copyShifted(const U8*& s, U8*& d, size_t& n) {
    const U8* a = s - K;
    __m128i prev = loadA(a);
    for (; n >= 80; n -= 64, s += 64, d += 64, a += 64) {
        const __m128i b1 = loadA(a + 16), b2 = loadA(a + 32), b3 = loadA(a + 48), b4 = loadA(a + 64);
        storeA(d, _mm_alignr_epi8(b1, prev, K));
        storeA(d + 16, _mm_alignr_epi8(b2, b1, K));
        storeA(d + 32, _mm_alignr_epi8(b3, b2, K));
        storeA(d + 48, _mm_alignr_epi8(b4, b3, K));
        prev = b4;
    }
}

}  // namespace

void* vlCopyBytes_SSSE3(const void* src, void* dst, size_t n) {
    const U8* const begin = static_cast<const U8*>(src);
    const U8* s = begin;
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
    if (testLarge && n >= VL_SSSE3_COPY_STREAM_FROM && vlStreamCopy_SSE2(s, d, n, total, 64)) {
        copyBelow64(s, d, n);
        return dst;
    }
    if (vlIsAligned(s, 16)) {
        if (copyForward(s, d)) copyAlignedForward(s, d, n);
        else copyAlignedBackward(s, d, n);
        return dst;
    }
    const size_t k = vlMisalign(s, 16);
    if (k % 4 == 0) {
        if (static_cast<size_t>(s - begin) < k) {
            // The aligned block holding s starts before the source: one more
            // piece first, so that the joined loads stay inside it.
            storeA(d, lddqu(s));
            s += 16;
            d += 16;
            n -= 16;
        }
        if (k == 4) copyShifted<4>(s, d, n);
        else if (k == 8) copyShifted<8>(s, d, n);
        else copyShifted<12>(s, d, n);
    } else {
        for (; n >= 64; n -= 64, s += 64, d += 64)
            for (int i = 0; i < 64; i += 16) storeA(d + i, lddqu(s + i));
    }
    for (; n >= 16; n -= 16, s += 16, d += 16) storeA(d, lddqu(s));
    copyBelow64(s, d, n);
    return dst;
}

void* vlZeroBytes_SSSE3(void* dst, size_t n) { return vlZeroBytes_SSE2(dst, n); }
void* vlFill32_SSSE3(U32 value, void* dst, size_t count) { return vlFill32_SSE2(value, dst, count); }
void* vlFill64_SSSE3(U64 value, void* dst, size_t count) { return vlFill64_SSE2(value, dst, count); }
