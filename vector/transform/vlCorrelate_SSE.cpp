// Cross- and auto-correlation, SSE level: single-precision direct sums with SSE
// instructions only, the route rule in single precision, and a conjugation that
// computes 0 - im. Shrinking-overlap segments below 3 lags or a first overlap
// below 3 are summed lag by lag in double precision.

#include "vector/transform/vlCorrelateRoutes.h"
#include "vector/transform/vlCorrelateSimd.h"
#include "vector/vlArith.h"
#include "vector/vlMove.h"

namespace {

constexpr int kSmall = 3;

struct LvSse {
    static constexpr int kLevel = VL_CPU_SSE;
    static vlStatus copy(const CF32* s, CF32* d, int n) { return vlCopy_CF32_SSE(s, d, n); }
    static vlStatus zero(CF32* d, int n) { return vlZeroFill_CF32_SSE(d, n); }
    static vlStatus multiplyInPlace(const CF32* s, CF32* sd, int n) { return vlMultiply_CF32_InPlace_SSE(s, sd, n); }
    static vlStatus conjugateInPlace(CF32* sd, int n) { return vlConjugate_CF32_InPlace_SSE(sd, n); }
    static vlStatus conjugate(const CF32* s, CF32* d, int n) { return vlConjugate_CF32_SSE(s, d, n); }
    static vlStatus reverse(CF32* sd, int n) { return vlReverse_CF32_InPlace_SSE(sd, n); }
    static void* allocate(size_t bytes) { return vlAlignedAlloc(bytes); }
    static CF32* allocateCF32(size_t count) { return vlAlignedAlloc_CF32(count); }
    static bool transformRoute(I64 lags, I64 shortLen, I64 longLen) {
        const F32 q = static_cast<F32>(lags) * static_cast<F32>(shortLen) / static_cast<F32>(longLen);
        return q >= static_cast<F32>(VL_XCORR_FFT_RATIO);
    }
    template <bool ConjMoving>
    static void lags(const CF32* f, const CF32* g, I64 m0, int dec, CF32* dst, ptrdiff_t step, I64 count) {
        corrLagsSimd<LoadsSse, BroadcastSse, ConjMoving>(f, g, m0, dec, dst, step, count, kSmall);
    }
    static void autoDirect(const CF32* src, int srcLen, CF32* dst, int n) {
        corrLagsSimd<LoadsSse, BroadcastSse, false>(src, src, srcLen, 1, dst, 1, n, 3);
    }
};

}  // namespace

vlStatus vlConjugate_CF32_InPlace_SSE(CF32* srcDst, int len) {
    return corrConjugate<true, LoadsSse>(srcDst, srcDst, len);
}

vlStatus vlConjugate_CF32_SSE(const CF32* src, CF32* dst, int len) {
    return corrConjugate<true, LoadsSse>(src, dst, len);
}

// The generic reversal already moves whole 8-byte items.
vlStatus vlReverse_CF32_InPlace_SSE(CF32* srcDst, int len) { return vlReverse_CF32_InPlace_Generic(srcDst, len); }

vlStatus vlCrossCorrelate_CF32_SSE(const CF32* src1, int len1, const CF32* src2, int len2, CF32* dst,
                                   int dstLen, int lowLag) {
    return corrCross<LvSse>(src1, len1, src2, len2, dst, dstLen, lowLag);
}

vlStatus vlAutoCorrelate_CF32_SSE(const CF32* src, int srcLen, CF32* dst, int dstLen) {
    return corrAuto<LvSse>(src, srcLen, dst, dstLen);
}
