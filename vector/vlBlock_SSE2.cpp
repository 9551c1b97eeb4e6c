// Block kernels of the SSE2 level. The zero-fill and the pattern fills here are
// shared by the SSE3 and SSSE3 levels; the copy is SSE2's own. Large blocks
// stream (non-temporal stores) when they are big against the largest cache.

#include <emmintrin.h>

#include "vector/vlBlock.h"
#include "vector/vlBlockShared.h"
#include "vector/vlCore.h"
#include "vector/vlMemory.h"

namespace {

// Below 64 bytes: the last 4 bytes, then 4-byte words from the end towards the
// start where the destination is 4-byte aligned, then the first 4 bytes; below
// 4 bytes, single bytes from the end.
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

// 16 source bytes at an address that is not 16-byte aligned, from 8-byte
// loads, or from 4-byte loads when the address is 4 mod 8.
inline __m128i loadPairs(const U8* s) {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + 8)));
}

inline __m128i loadQuads(const U8* s) {
    const __m128i a = _mm_unpacklo_epi32(_mm_cvtsi32_si128(vlLoad<int>(s)), _mm_cvtsi32_si128(vlLoad<int>(s + 4)));
    const __m128i b = _mm_unpacklo_epi32(_mm_cvtsi32_si128(vlLoad<int>(s + 8)), _mm_cvtsi32_si128(vlLoad<int>(s + 12)));
    return _mm_unpacklo_epi64(a, b);
}

template <bool Quads>
void copyUnalignedSource(const U8*& s, U8*& d, size_t& n) {
    for (; n >= 64; n -= 64, s += 64, d += 64)
        for (int i = 0; i < 64; i += 16)
            _mm_store_si128(reinterpret_cast<__m128i*>(d + i), Quads ? loadQuads(s + i) : loadPairs(s + i));
}

}  // namespace

namespace {

// Both helpers are always inlined, so that the streaming function itself
// carries the store fence that orders their stores.
inline __attribute__((always_inline)) void stream16(const U8* s, U8* d) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
}

// One group of four 4096-byte pages: each step moves one 64-byte line of every
// page. Four streams side by side keep more reads and write-combined lines in
// flight than one page after the other: 1.2 to 2 times as fast for a 16 MB
// streamed copy on the machines measured.
inline __attribute__((always_inline)) void streamFourPages(const U8* s, U8* d) {
    constexpr size_t kPage = 4096;
    for (size_t off = 0; off < kPage; off += 64) {
        __m128i v[4][4];
        for (int p = 0; p < 4; ++p)
            for (int i = 0; i < 4; ++i)
                v[p][i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + p * kPage + off + 16 * i));
        for (int p = 0; p < 4; ++p)
            for (int i = 0; i < 4; ++i)
                _mm_stream_si128(reinterpret_cast<__m128i*>(d + p * kPage + off + 16 * i), v[p][i]);
    }
}

}  // namespace

bool vlStreamCopy_SSE2(const U8*& s, U8*& d, size_t& n, size_t total, size_t lineStep) {
    const I64 cache = vlLargestCacheSize();
    if (cache < 0 || static_cast<I64>(total) < cache / 2) return false;
    constexpr size_t kGroup = 4 * 4096;
    static_assert(VL_COPY_STREAM_BLOCK % kGroup == 0, "a streamed block is whole groups of four pages");
    volatile U8 sink = 0;
    for (; n >= VL_COPY_STREAM_BLOCK; n -= VL_COPY_STREAM_BLOCK) {
        // Read one byte of every line first, so the loads of the copy hit the cache.
        for (size_t off = 0; off < VL_COPY_STREAM_BLOCK; off += lineStep) sink = s[off];
        for (size_t off = 0; off < VL_COPY_STREAM_BLOCK; off += kGroup, s += kGroup, d += kGroup)
            streamFourPages(s, d);
    }
    if (n > 0) {
        for (ptrdiff_t off = static_cast<ptrdiff_t>(((n - 1) / lineStep) * lineStep); off >= 0;
             off -= static_cast<ptrdiff_t>(lineStep))
            sink = s[off];
        for (; n >= kGroup; n -= kGroup, s += kGroup, d += kGroup) streamFourPages(s, d);
        for (; n >= 16; n -= 16, s += 16, d += 16) stream16(s, d);
    }
    (void)sink;
    // Also when the block ended on a whole streamed block: the stores must be
    // ordered before anything the caller does next.
    _mm_sfence();
    return true;
}

void* vlCopyBytes_SSE2(const void* src, void* dst, size_t n) {
    const U8* s = static_cast<const U8*>(src);
    U8* d = static_cast<U8*>(dst);
    const size_t total = n;
    if (n < 64) {
        copyBelow64(s, d, n);
        return dst;
    }
    const bool bothAligned = vlIsAligned(s, 16) && vlIsAligned(d, 16);
    if (!bothAligned) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
        const size_t adv = 16 - vlMisalign(d, 16);
        s += adv;
        d += adv;
        n -= adv;
        if (n < 64) {
            copyBelow64(s, d, n);
            return dst;
        }
    }
    if (n > VL_SSE2_COPY_STREAM_ABOVE && vlStreamCopy_SSE2(s, d, n, total, 32)) {
        copyBelow64(s, d, n);
        return dst;
    }
    if (bothAligned) {
        for (; n >= 64; n -= 64, s += 64, d += 64)
            for (int i = 0; i < 64; i += 16)
                _mm_store_si128(reinterpret_cast<__m128i*>(d + i),
                                _mm_load_si128(reinterpret_cast<const __m128i*>(s + i)));
    } else if (vlMisalign(s, 8) == 4) {
        copyUnalignedSource<true>(s, d, n);
    } else {
        copyUnalignedSource<false>(s, d, n);
    }
    for (; n >= 16; n -= 16, s += 16, d += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
    copyBelow64(s, d, n);
    return dst;
}

// Below 16 bytes: two overlapping 8-byte stores, two overlapping 4-byte stores,
// or single bytes.
static void zeroBelow16(U8* d, size_t n) {
    if (n >= 8) {
        vlStore<U64>(d, 0);
        vlStore<U64>(d + n - 8, 0);
    } else if (n >= 4) {
        vlStore<U32>(d, 0);
        vlStore<U32>(d + n - 4, 0);
    } else {
        for (size_t i = 0; i < n; ++i) d[i] = 0;
    }
}

void* vlZeroBytes_SSE2(void* dst, size_t n) {
    U8* d = static_cast<U8*>(dst);
    if (n < 16) {
        zeroBelow16(d, n);
        return dst;
    }
    const size_t head = (16 - vlMisalign(d, 16)) & 15;
    if (head & 1) { *d = 0; d += 1; }
    if (head & 2) { vlStore<U16>(d, 0); d += 2; }
    if (head & 4) { vlStore<U32>(d, 0); d += 4; }
    if (head & 8) { vlStore<U64>(d, 0); d += 8; }
    n -= head;
    const __m128i zero = _mm_setzero_si128();
    if (n > VL_ZERO_STREAM_ABOVE) {
        const I64 cache = vlLargestCacheSize();
        if (cache >= 0 && static_cast<U64>(cache) <= n) {
            for (; n >= 64; n -= 64, d += 64)
                for (int i = 0; i < 64; i += 16) _mm_stream_si128(reinterpret_cast<__m128i*>(d + i), zero);
            for (; n >= 16; n -= 16, d += 16) _mm_stream_si128(reinterpret_cast<__m128i*>(d), zero);
            _mm_sfence();
            zeroBelow16(d, n);
            return dst;
        }
    }
    for (; n >= 64; n -= 64, d += 64)
        for (int i = 0; i < 64; i += 16) _mm_store_si128(reinterpret_cast<__m128i*>(d + i), zero);
    for (; n >= 16; n -= 16, d += 16) _mm_store_si128(reinterpret_cast<__m128i*>(d), zero);
    zeroBelow16(d, n);
    return dst;
}

// Pattern fill with 16-byte stores; `word` is the pattern as seen from the
// destination's first byte, period 4 or 8.
static void fillPattern16(U64 word, size_t period, U8* d, size_t count, size_t streamAbove) {
    const size_t total = count * period;
    if (total < 16) {
        for (size_t i = 0; i < total; i += period) std::memcpy(d + i, &word, period);
        return;
    }
    U8* const end = d + total;
    const __m128i straight = _mm_set1_epi64x(static_cast<long long>(word));
    const size_t shift = (period - vlMisalign(d, period)) % period;
    const U64 r = shift ? (word >> (8 * shift)) | (word << (64 - 8 * shift)) : word;
    const __m128i rotated = _mm_set1_epi64x(static_cast<long long>(r));
    // The first and last 16 bytes unaligned; aligned stores between.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), straight);
    U8* p = d + ((16 - vlMisalign(d, 16)) & 15);
    U8* const last = end - vlMisalign(end, 16);
    bool stream = false;
    if (count > streamAbove) {
        const I64 cache = vlLargestCacheSize();
        stream = cache >= 0 && last > p && static_cast<I64>(end - p) > cache;
    }
    if (stream) {
        for (; last - p >= 64; p += 64)
            for (int i = 0; i < 64; i += 16) _mm_stream_si128(reinterpret_cast<__m128i*>(p + i), rotated);
        for (; last - p >= 16; p += 16) _mm_stream_si128(reinterpret_cast<__m128i*>(p), rotated);
        _mm_sfence();
    } else {
        for (; last - p >= 64; p += 64)
            for (int i = 0; i < 64; i += 16) _mm_store_si128(reinterpret_cast<__m128i*>(p + i), rotated);
        for (; last - p >= 16; p += 16) _mm_store_si128(reinterpret_cast<__m128i*>(p), rotated);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(end - 16), straight);
}

void* vlFill32_SSE2(U32 value, void* dst, size_t count) {
    fillPattern16(static_cast<U64>(value) | (static_cast<U64>(value) << 32), 4, static_cast<U8*>(dst),
                  count, VL_FILL32_STREAM_ABOVE);
    return dst;
}

void* vlFill64_SSE2(U64 value, void* dst, size_t count) {
    fillPattern16(value, 8, static_cast<U8*>(dst), count, VL_FILL64_STREAM_ABOVE);
    return dst;
}
