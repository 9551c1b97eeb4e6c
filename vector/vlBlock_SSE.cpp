// Block kernels of the SSE level. The primitive picks the kernel by size; large
// blocks are written with non-temporal stores at fixed sizes.

#include <emmintrin.h>
#include <xmmintrin.h>

#include "vector/vlBlock.h"
#include "vector/vlMemory.h"

namespace {

inline void copy16u(const U8* s, U8* d) { _mm_storeu_ps(reinterpret_cast<float*>(d), _mm_loadu_ps(reinterpret_cast<const float*>(s))); }
inline void copy8(const U8* s, U8* d) { vlStore<U64>(d, vlLoad<U64>(s)); }

// The rest of a copy: 16-byte pieces, then 8, 4, 2 and 1 bytes.
void copyTail(const U8* s, U8* d, size_t n) {
    for (; n >= 16; n -= 16, s += 16, d += 16) copy16u(s, d);
    if (n & 8) { copy8(s, d); s += 8; d += 8; }
    if (n & 4) { vlStore<U32>(d, vlLoad<U32>(s)); s += 4; d += 4; }
    if (n & 2) { vlStore<U16>(d, vlLoad<U16>(s)); s += 2; d += 2; }
    if (n & 1) *d = *s;
}

// Copies the first 16 bytes unaligned and advances so that the destination is
// 16-byte aligned (the overlap is written twice with the same bytes).
void alignDestination(const U8*& s, U8*& d, size_t& n) {
    copy16u(s, d);
    const size_t adv = 16 - vlMisalign(d, 16);
    s += adv;
    d += adv;
    n -= adv;
}

// Zero pieces of 32, 16, 8, 4 and single bytes for the last n < 64 bytes.
void zeroTail(U8* d, size_t n) {
    if (n & 32) { for (int i = 0; i < 32; i += 8) vlStore<U64>(d + i, 0); d += 32; }
    if (n & 16) { vlStore<U64>(d, 0); vlStore<U64>(d + 8, 0); d += 16; }
    if (n & 8) { vlStore<U64>(d, 0); d += 8; }
    if (n & 4) { vlStore<U32>(d, 0); d += 4; }
    for (size_t i = 0; i < (n & 3); ++i) d[i] = 0;
}

// Pattern fill: `word` holds the pattern as seen from the destination's first
// byte, its period (4 or 8 bytes) divides 8. The first and last 16 bytes are
// written unaligned; everything between with aligned stores of the pattern
// rotated to the aligned addresses.
template <bool Stream>
void fillPattern(U64 word, size_t period, U8* d, size_t total) {
    if (total < 16) {
        for (size_t i = 0; i < total; i += period) std::memcpy(d + i, &word, period);
        return;
    }
    U8* const end = d + total;
    const size_t shift = (period - vlMisalign(d, period)) % period;
    const U64 rotated = shift ? (word >> (8 * shift)) | (word << (64 - 8 * shift)) : word;
    U64 pair[2] = {word, word};
    const __m128 straight = _mm_loadu_ps(reinterpret_cast<const float*>(pair));
    pair[0] = pair[1] = rotated;
    const __m128 aligned = _mm_loadu_ps(reinterpret_cast<const float*>(pair));
    _mm_storeu_ps(reinterpret_cast<float*>(d), straight);
    U8* p = d + ((16 - vlMisalign(d, 16)) & 15);
    U8* const last = end - vlMisalign(end, 16);
    for (; last - p >= 64; p += 64)
        for (int i = 0; i < 64; i += 16) {
            if (Stream) _mm_stream_ps(reinterpret_cast<float*>(p + i), aligned);
            else _mm_store_ps(reinterpret_cast<float*>(p + i), aligned);
        }
    for (; last - p >= 16; p += 16) {
        if (Stream) _mm_stream_ps(reinterpret_cast<float*>(p), aligned);
        else _mm_store_ps(reinterpret_cast<float*>(p), aligned);
    }
    if (Stream) _mm_sfence();
    _mm_storeu_ps(reinterpret_cast<float*>(end - 16), straight);
}

}  // namespace

void* vlCopyBytes_SSE_Small(const void* src, void* dst, size_t n) {
    const U8* s = static_cast<const U8*>(src);
    U8* d = static_cast<U8*>(dst);
    if (n >= 64) {
        alignDestination(s, d, n);
        if (vlIsAligned(s, 16)) {
            for (; n >= 64; n -= 64, s += 64, d += 64)
                for (int i = 0; i < 64; i += 16)
                    _mm_store_ps(reinterpret_cast<float*>(d + i),
                                 _mm_load_ps(reinterpret_cast<const float*>(s + i)));
        } else {
            for (; n >= 64; n -= 64, s += 64, d += 64)
                for (int i = 0; i < 64; i += 8) copy8(s + i, d + i);
        }
    }
    copyTail(s, d, n);
    return dst;
}

// The medium copy without its closing fence: the destination is aligned to 16
// as by the small kernel, then 64 bytes per step go out with non-temporal
// stores, the rest with ordinary ones. Always inlined, so that the streaming
// stores and the fence of each caller are in one function (a test checks every
// function that streams for its fence).
static inline __attribute__((always_inline)) void copyStreaming(const U8* s, U8* d, size_t n) {
    if (n >= 64) {
        alignDestination(s, d, n);
        for (; n >= 64; n -= 64, s += 64, d += 64)
            for (int i = 0; i < 64; i += 16)
                _mm_stream_ps(reinterpret_cast<float*>(d + i), _mm_loadu_ps(reinterpret_cast<const float*>(s + i)));
    }
    copyTail(s, d, n);
}

void* vlCopyBytes_SSE_Medium(const void* src, void* dst, size_t n) {
    copyStreaming(static_cast<const U8*>(src), static_cast<U8*>(dst), n);
    _mm_sfence();
    return dst;
}

void vlPrefetchPages(const void* block, size_t n) {
    const volatile U8* p = static_cast<const volatile U8*>(block);
    while (n > 0) {
        const size_t page = n < 4096 ? n : 4096;
        (void)p[0];
        (void)p[page - 1];
        for (size_t off = 0; off < page; off += 32)
            _mm_prefetch(reinterpret_cast<const char*>(const_cast<const U8*>(p) + off), _MM_HINT_NTA);
        p += page;
        n -= page;
    }
}

void* vlCopyBytes_SSE_Large(const void* src, void* dst, size_t n) {
    const U8* s = static_cast<const U8*>(src);
    U8* d = static_cast<U8*>(dst);
    while (n > 0 && !vlIsAligned(d, 8)) {
        *d++ = *s++;
        --n;
    }
    if (n < VL_SSE_COPY_LARGE_PAGED_FROM) {
        vlCopyBytes_SSE_Medium(s, d, n);
        return dst;
    }
    // Up to the next page boundary of the source (its address taken down to a
    // multiple of 8), then page by page, each prefetched first; one fence at the end.
    const uintptr_t s8 = reinterpret_cast<uintptr_t>(s) & ~static_cast<uintptr_t>(7);
    size_t head = 4096 - (s8 & 4095);
    if (head > n) head = n;
    copyStreaming(s, d, head);
    s += head;
    d += head;
    n -= head;
    for (; n >= 4096; n -= 4096, s += 4096, d += 4096) {
        vlPrefetchPages(s, 4096);
        copyStreaming(s, d, 4096);
    }
    if (n > 0) {
        vlPrefetchPages(s, n);
        copyStreaming(s, d, n);
    }
    _mm_sfence();
    return dst;
}

void* vlCopyBytes_SSE(const void* src, void* dst, size_t n) {
    if (n < VL_SSE_COPY_MEDIUM_FROM) return vlCopyBytes_SSE_Small(src, dst, n);
    if (n < VL_SSE_COPY_LARGE_FROM) return vlCopyBytes_SSE_Medium(src, dst, n);
    return vlCopyBytes_SSE_Large(src, dst, n);
}

// Zero-fills: the destination is aligned to 16 with one unaligned store, 64
// bytes go out per step, the rest in 32, 16, 8, 4 and 1-byte pieces.
template <bool Stream>
static void zeroBlock(U8* d, size_t n) {
    if (n >= 64) {
        const __m128 zero = _mm_setzero_ps();
        _mm_storeu_ps(reinterpret_cast<float*>(d), zero);
        const size_t adv = 16 - vlMisalign(d, 16);
        d += adv;
        n -= adv;
        for (; n >= 64; n -= 64, d += 64)
            for (int i = 0; i < 64; i += 16) {
                if (Stream) _mm_stream_ps(reinterpret_cast<float*>(d + i), zero);
                else _mm_store_ps(reinterpret_cast<float*>(d + i), zero);
            }
    }
    if (Stream) _mm_sfence();
    zeroTail(d, n);
}

void* vlZeroBytes_SSE_Ordinary(void* dst, size_t n) {
    zeroBlock<false>(static_cast<U8*>(dst), n);
    return dst;
}

void* vlZeroBytes_SSE_Stream(void* dst, size_t n) {
    zeroBlock<true>(static_cast<U8*>(dst), n);
    return dst;
}

void* vlZeroBytes_SSE(void* dst, size_t n) {
    return n < VL_SSE_STREAM_FILL_FROM ? vlZeroBytes_SSE_Ordinary(dst, n) : vlZeroBytes_SSE_Stream(dst, n);
}

void* vlFill32_SSE_Ordinary(U32 value, void* dst, size_t count) {
    fillPattern<false>(static_cast<U64>(value) | (static_cast<U64>(value) << 32), 4,
                       static_cast<U8*>(dst), count * 4);
    return dst;
}

void* vlFill32_SSE_Stream(U32 value, void* dst, size_t count) {
    fillPattern<true>(static_cast<U64>(value) | (static_cast<U64>(value) << 32), 4,
                      static_cast<U8*>(dst), count * 4);
    return dst;
}

void* vlFill64_SSE_Ordinary(U64 value, void* dst, size_t count) {
    fillPattern<false>(value, 8, static_cast<U8*>(dst), count * 8);
    return dst;
}

void* vlFill64_SSE_Stream(U64 value, void* dst, size_t count) {
    fillPattern<true>(value, 8, static_cast<U8*>(dst), count * 8);
    return dst;
}

void* vlFill32_SSE(U32 value, void* dst, size_t count) {
    return count * 4 < VL_SSE_STREAM_FILL_FROM ? vlFill32_SSE_Ordinary(value, dst, count)
                                               : vlFill32_SSE_Stream(value, dst, count);
}

void* vlFill64_SSE(U64 value, void* dst, size_t count) {
    return count * 8 < VL_SSE_STREAM_FILL_FROM ? vlFill64_SSE_Ordinary(value, dst, count)
                                               : vlFill64_SSE_Stream(value, dst, count);
}
