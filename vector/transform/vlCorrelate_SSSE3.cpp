// Cross- and auto-correlation, SSSE3 level: SSSE3 adds nothing the sums use, so
// this is the SSE3 design (SSE3 loads and broadcasts, route rule in single
// precision, sign-bit conjugation) compiled for the level, with the common
// allocations. Shrinking-overlap segments below 4 lags or a first overlap below
// 4 are summed lag by lag in double precision.

#include "vector/transform/vlCorrelateRoutes.h"
#include "vector/transform/vlCorrelateSimd.h"
#include "vector/vlArith.h"
#include "vector/vlMove.h"

namespace {

constexpr int kSmall = 4;

struct LvSsse3 {
    static constexpr int kLevel = VL_CPU_SSSE3;
    static vlStatus copy(const CF32* s, CF32* d, int n) { return vlCopy_CF32_SSSE3(s, d, n); }
    static vlStatus zero(CF32* d, int n) { return vlZeroFill_CF32_SSSE3(d, n); }
    static vlStatus multiplyInPlace(const CF32* s, CF32* sd, int n) { return vlMultiply_CF32_InPlace_SSSE3(s, sd, n); }
    static vlStatus conjugateInPlace(CF32* sd, int n) { return vlConjugate_CF32_InPlace_SSSE3(sd, n); }
    static vlStatus conjugate(const CF32* s, CF32* d, int n) { return vlConjugate_CF32_SSSE3(s, d, n); }
    static vlStatus reverse(CF32* sd, int n) { return vlReverse_CF32_InPlace_SSSE3(sd, n); }
    static void* allocate(size_t bytes) { return vlAlignedAlloc(bytes); }
    static CF32* allocateCF32(size_t count) { return vlAlignedAlloc_CF32(count); }
    static bool transformRoute(I64 lags, I64 shortLen, I64 longLen) {
        const F32 q = static_cast<F32>(lags) * static_cast<F32>(shortLen) / static_cast<F32>(longLen);
        return q >= static_cast<F32>(VL_XCORR_FFT_RATIO);
    }
    template <bool ConjMoving>
    static void lags(const CF32* f, const CF32* g, I64 m0, int dec, CF32* dst, ptrdiff_t step, I64 count) {
        corrLagsSimd<LoadsSse3, BroadcastSse3, ConjMoving>(f, g, m0, dec, dst, step, count, kSmall);
    }
    static void autoDirect(const CF32* src, int srcLen, CF32* dst, int n) {
        corrLagsSimd<LoadsSse3, BroadcastSse3, false>(src, src, srcLen, 1, dst, 1, n, 3);
    }
};

}  // namespace

vlStatus vlConjugate_CF32_InPlace_SSSE3(CF32* srcDst, int len) {
    return corrConjugate<false, LoadsSse3>(srcDst, srcDst, len);
}

vlStatus vlConjugate_CF32_SSSE3(const CF32* src, CF32* dst, int len) {
    return corrConjugate<false, LoadsSse3>(src, dst, len);
}

vlStatus vlReverse_CF32_InPlace_SSSE3(CF32* srcDst, int len) { return vlReverse_CF32_InPlace_SSE2(srcDst, len); }

vlStatus vlCrossCorrelate_CF32_SSSE3(const CF32* src1, int len1, const CF32* src2, int len2, CF32* dst,
                                     int dstLen, int lowLag) {
    return corrCross<LvSsse3>(src1, len1, src2, len2, dst, dstLen, lowLag);
}

vlStatus vlAutoCorrelate_CF32_SSSE3(const CF32* src, int srcLen, CF32* dst, int dstLen) {
    return corrAuto<LvSsse3>(src, srcLen, dst, dstLen);
}
