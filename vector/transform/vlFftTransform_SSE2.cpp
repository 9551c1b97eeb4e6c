// FFT transforms of the SSE2 level: cut-over order 15. Orders 4..14 fuse the
// permutation into the first pass (adjacent pairs of points; 8-point first
// pass at odd orders, 4-point at even orders below 14, single points and the
// 16-point pass at 14); order 15 permutes in 4x4 tiles and runs the passes
// kernel (8- or 16-point first pass, radix-4 stages); larger orders take the
// split path with column groups in the work buffer.

#define VL_FFT_LEVEL SSE2
#define VL_FFT_LOADS LoadsSse2
#define VL_FFT_TILED_COPY 1
#include "vector/transform/vlFftSimdCore.inc"

namespace {
namespace fft {

struct Level {
    static constexpr int kVariant = VL_CPU_SSE2;
    static constexpr int kCutover = VL_FFT_CUTOVER_SSE2;
    static constexpr size_t kBlock = 0;
    static constexpr bool kRadix2Last = false;
    static constexpr size_t kGatherAbove = 32768;
    static constexpr int kTiledCopyFrom = 17, kTiledCopyTo = 18;
    static const I8* split() { return vlFftSplitOrder_SSE2; }
    static const I8* workOrder() { return vlFftWorkOrder_SSE2; }
    static void* Alloc(size_t bytes) { return vlAlignedAlloc(bytes); }
};

}  // namespace fft
}  // namespace

#include "vector/transform/vlFftSimdLevel.inc"
