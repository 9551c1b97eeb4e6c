// FFT transforms of the SSE3 level: cut-over order 16. The passes run a
// 16-point first pass and radix-4 stages in cache blocks of 1024 points and
// end with a radix-2 stage at odd orders; orders 4..15 fuse the permutation
// into a 4-point first pass over adjacent pairs; larger orders take the split
// path with column groups in the work buffer. Misaligned data is read with
// the SSE3 unaligned load.

#include <pmmintrin.h>
#define VL_FFT_LEVEL SSE3
#define VL_FFT_LOADS LoadsSse3
#define VL_FFT_TILED_COPY 0
#include "vector/transform/vlFftSimdCore.inc"

namespace {
namespace fft {

struct Level {
    static constexpr int kVariant = VL_CPU_SSE3;
    static constexpr int kCutover = VL_FFT_CUTOVER_SSE3;
    static constexpr size_t kBlock = 1024;
    static constexpr bool kRadix2Last = true;
    static constexpr size_t kGatherAbove = 65536;
    static constexpr int kTiledCopyFrom = 99, kTiledCopyTo = 0;
    static const I8* split() { return vlFftSplitOrder_SSE3; }
    static const I8* workOrder() { return vlFftWorkOrder_SSE3; }
    static void* Alloc(size_t bytes) { return vlAlignedAlloc_SSE3(bytes); }
};

}  // namespace fft
}  // namespace

#include "vector/transform/vlFftSimdLevel.inc"
