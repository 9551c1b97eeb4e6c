// FFT transforms of the SSSE3 level: cut-over order 17. The SSE3 design with
// cache blocks of 2048 points: orders 4..16 fuse the permutation into a
// 4-point first pass over adjacent pairs, order 17 permutes in 4x4 tiles and
// runs the passes kernel, larger orders take the split path with column
// groups in the work buffer (tiled copying permutation at 19 and 20).

#include <pmmintrin.h>
#define VL_FFT_LEVEL SSSE3
#define VL_FFT_LOADS LoadsSse3
#define VL_FFT_TILED_COPY 1
#include "vector/transform/vlFftSimdCore.inc"

namespace {
namespace fft {

struct Level {
    static constexpr int kVariant = VL_CPU_SSSE3;
    static constexpr int kCutover = VL_FFT_CUTOVER_SSSE3;
    static constexpr size_t kBlock = 2048;
    static constexpr bool kRadix2Last = true;
    static constexpr size_t kGatherAbove = 32768;
    static constexpr int kTiledCopyFrom = 19, kTiledCopyTo = 20;
    static const I8* split() { return vlFftSplitOrder_SSSE3; }
    static const I8* workOrder() { return vlFftWorkOrder_SSSE3; }
    static void* Alloc(size_t bytes) { return vlAlignedAlloc(bytes); }
};

}  // namespace fft
}  // namespace

#include "vector/transform/vlFftSimdLevel.inc"
