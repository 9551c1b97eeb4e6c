// Real functions, SSE level: mask and square loops, the refined-root loop with
// four-lane ends, and the reciprocal logarithm kernel.

#include "vector/vlMath.h"
#include "vector/vlMathKernels.h"

namespace {

// Up to four elements through the four-lane rule; spare lanes hold 3.0, which
// never calls for the exact root.
bool rootFourLanes(const F32* s, F32* d, size_t k) {
    // Only a full group may use the plain four-float load and store; a shorter one touches just
    // its k elements, so nothing beyond either buffer's end is read or written.
    __m128 x[1] = {k == 4 ? _mm_loadu_ps(s) : loadPartial(s, k, 3.0f)}, r[1];
    const bool warn = rootGroups<1>(x, r);
    if (k == 4) _mm_storeu_ps(d, r[0]);
    else storePartial(d, r[0], k);
    return warn;
}

}  // namespace

vlStatus vlAbs_F32_SSE(const F32* src, F32* dst, int len) { return absF32Simd(src, dst, len); }
vlStatus vlAbs_F32_InPlace_SSE(F32* srcDst, int len) { return absF32Simd(srcDst, srcDst, len); }
vlStatus vlAbs_F64_InPlace_SSE(F64* srcDst, int len) { return absF64Simd(srcDst, len); }
vlStatus vlSquare_F32_SSE(const F32* src, F32* dst, int len) { return squareF32Simd(src, dst, len); }
vlStatus vlSquare_F32_InPlace_SSE(F32* srcDst, int len) { return squareF32Simd(srcDst, srcDst, len); }

vlStatus vlSqrt_F32_SSE(const F32* src, F32* dst, int len) {
    if (!src || !dst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    // Declared after the argument checks and alive until the return, so its scope spans the lead,
    // main and tail groups.
    MxcsrForRoots guard;
    size_t n = static_cast<size_t>(len);
    const F32* s = src;
    F32* d = dst;
    bool warn = false;
    if (vlIsAligned(s, 4) && vlIsAligned(d, 4)) {
        // Floats to process before s reaches a 32-byte boundary. An address 20 bytes past one
        // gives (32 - 20) / 4 = 3, taken as groups of 1 and 2; an aligned address gives 8, which %
        // 8 turns into 0.
        size_t lead = (32 - vlMisalign(s, 32)) / 4 % 8;
        for (size_t g = 1; g <= 4 && n > 0; g *= 2) {
            if (!(lead & g)) continue;
            // Clipped for short input: with a lead of 4 and n = 3, one group of 3 finishes the
            // array.
            const size_t k = g < n ? g : n;
            warn |= rootFourLanes(s, d, k);
            s += k, d += k, n -= k;
        }
    }
    // Tested after the lead has moved both pointers; the 32-byte steps below keep the result true
    // for the whole loop.
    const bool sa = vlIsAligned(s, 16), da = vlIsAligned(d, 16);
    for (; n >= 8; n -= 8, s += 8, d += 8) {
        _mm_prefetch(reinterpret_cast<const char*>(s) + 96, _MM_HINT_T0);
        __m128 x[2] = {loadF(s, sa), loadF(s + 4, sa)}, r[2];
        // Both halves are loaded before either is stored.
        warn |= rootGroups<2>(x, r);
        storeF(d, r[0], da);
        storeF(d + 4, r[1], da);
    }
    // At most 7 elements remain, so each size runs at most once: 7 is taken as 4, 2 and 1.
    for (size_t g = 4; g >= 1; g /= 2)
        if (n >= g) {
            warn |= rootFourLanes(s, d, g);
            s += g, d += g, n -= g;
        }
    return warn ? VL_WARN_SQRT_NEGATIVE : VL_OK;
}

vlStatus vlNaturalLog_F32_SSE(const F32* src, F32* dst, int len) {
    if (!src || !dst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    return logBlocks(src, dst, static_cast<size_t>(len),
                     [](const F32* s, F32* d, size_t n) { return logBlockReciprocal(s, d, n); });
}

vlStatus vlNaturalLog_F32_InPlace_SSE(F32* srcDst, int len) { return vlNaturalLog_F32_SSE(srcDst, srcDst, len); }
