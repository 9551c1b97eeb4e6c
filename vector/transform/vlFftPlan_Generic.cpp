// Plan sizing and building of the generic level: swap-pair bit reversal,
// radix-4 twiddle records up to order 10, the blocked tables above it.

#include "vector/transform/vlFftKernels.h"
#include "vector/vlCore.h"
#include "vector/vlMove.h"

// Orders 11 and 12 are split-0: 1024-point leaves merged by radix-2 passes.
const I8 vlFftSplitOrder_Generic[VL_FFT_MAX_ORDER + 1] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0..10: transformed directly
    0, 0,                             // 11, 12: chunked
    5, 6, 7, 8, 8, 8, 10, 10, 10, 10, 8, 8,
    10, 10, 10, 10, 10, 10,           // 25..30
};

namespace {

constexpr int kCutOver = VL_FFT_CUTOVER_GENERIC;
// Radix-4 records of order 10 (8 * 1024 + 32 bytes), the leaf table of split-0 orders.
constexpr size_t kLeafTableBytes = 8224;

inline size_t Points(int order) { return static_cast<size_t>(1) << order; }

// TW(m) = A32(8M + 8): room for the M/4 + 1 radix-4 records of order m.
inline size_t TwiddleBytes(int m) { return vlFftA32(8 * Points(m) + 8); }

// The plan header (VL_FFT_HEADER_BYTES) is cleared with the level's byte zero-fill.
void ZeroBytes(void* p, size_t n) { vlZeroFill_U8_Generic(static_cast<U8*>(p), static_cast<int>(n)); }

// Largest work buffer of the split levels of order m: four columns of 2^a points.
size_t WorkBytes(int m) {
    if (m <= kCutOver) return 0;
    const int a = vlFftSplitOrder_Generic[m];
    if (a == 0) return 0;
    const size_t own = static_cast<size_t>(32) << a, inner = WorkBytes(m - a);
    return own > inner ? own : inner;
}

// Builds the twiddle area of (sub-)order L from p on, innermost level first;
// returns the end.
U8* BuildArea(vlFftPlan* plan, int L, int depth, const vlFftQuarterWave& q, U8* p) {
    if (L <= kCutOver) {
        plan->twiddleTable = reinterpret_cast<F32*>(p);
        vlFftBuildRadix4Twiddles(reinterpret_cast<F32*>(p), L, q);
        return p + TwiddleBytes(L);
    }
    const int a = vlFftSplitOrder_Generic[L];
    if (a == 0) {
        plan->twiddleTable = reinterpret_cast<F32*>(p);
        vlFftBuildRadix4Twiddles(reinterpret_cast<F32*>(p), kCutOver, q);
        p += kLeafTableBytes;
        F32* aux = reinterpret_cast<F32*>(p);
        plan->auxTwiddleTable = aux;
        const size_t quarter = Points(L) / 4;
        for (size_t k = 0; k < quarter; ++k) vlFftTwiddle(q, L, k, aux + 2 * k);
        return p + vlFftA32(2 * Points(L));
    }
    const int m = L - a;
    p = BuildArea(plan, m, depth + 1, q, p);

    plan->columnTwiddles[depth] = reinterpret_cast<F32*>(p);
    vlFftBuildRadix4Twiddles(reinterpret_cast<F32*>(p), a, q);
    p += TwiddleBytes(a);

    // Row i of column c is multiplied by w_(2^L)^(c * rev_a(i)); stored by
    // groups of four columns, then row, then column: the order in which the
    // column step gathers them.
    F32* block = reinterpret_cast<F32*>(p);
    plan->blockTwiddles[depth] = block;
    const size_t rows = Points(a), cols = Points(m);
    U32 rev[1024];
    for (U32 i = 0; i < rows; ++i) rev[i] = vlFftReverseBits(i, a);
    for (size_t c0 = 0; c0 < cols; c0 += 4)
        for (size_t i = 0; i < rows; ++i)
            for (size_t t = 0; t < 4; ++t, block += 2) vlFftTwiddle(q, L, (c0 + t) * rev[i], block);
    return p + 8 * Points(L);
}

}  // namespace

void vlFftBuildRadix4Twiddles(F32* table, int m, const vlFftQuarterWave& q) {
    const size_t records = Points(m) / 4 + 1;
    for (size_t k = 0; k < records; ++k, table += 6) {
        vlFftTwiddle(q, m, k, table);
        vlFftTwiddle(q, m, 2 * k, table + 2);
        vlFftTwiddle(q, m, 3 * k, table + 4);
    }
}

size_t vlFftTwiddleAreaBytes_Generic(int m) {
    if (m <= kCutOver) return TwiddleBytes(m);
    const int a = vlFftSplitOrder_Generic[m];
    if (a == 0) return vlFftA32(2 * Points(m)) + kLeafTableBytes;
    return vlFftTwiddleAreaBytes_Generic(m - a) + TwiddleBytes(a) + 8 * Points(m);
}

vlStatus vlFftGetPlanSizes_CF32_Generic(int order, int scaling, int hint, size_t* planBytes,
                                        size_t* scratchBytes, size_t* workBytes) {
    if (order < 0 || order > VL_FFT_MAX_ORDER) return VL_ERR_FFT_ORDER;
    if (!planBytes || !scratchBytes || !workBytes) return VL_ERR_NULL_POINTER;
    const vlStatus status = vlFftCheckOrderAndScaling(order, scaling);
    if (status != VL_OK) return status;
    // 32 bytes of slack: the builder aligns the block it is given.
    size_t plan = 32 + VL_FFT_HEADER_BYTES;
    if (order > 3) plan += vlFftA32(Points(order) + 4) + vlFftTwiddleAreaBytes_Generic(order);
    *planBytes = plan;
    // Above the cut-over the quarter wave of the order is computed at creation.
    *scratchBytes = order > kCutOver ? vlFftA32(Points(order) + 4) + 32 : 0;
    *workBytes = WorkBytes(order);
    return VL_OK;
}

vlStatus vlFftInitPlan_CF32_Generic(vlFftPlan** out, int order, int scaling, int hint, void* block,
                                    void* scratch) {
    if (!out) return VL_ERR_NULL_POINTER;
    vlStatus status = VL_OK;
    vlFftPlan* plan = vlFftInitHeader(block, order, scaling, hint, VL_CPU_GENERIC, ZeroBytes, &status);
    if (!plan) return status;
    if (order > 3) {
        if (order > kCutOver && !scratch) {
            vlFftReleasePlan_CF32(plan);
            return VL_ERR_NULL_POINTER;
        }
        U8* p = reinterpret_cast<U8*>(plan) + VL_FFT_HEADER_BYTES;
        U32* pairs = reinterpret_cast<U32*>(p);
        vlFftBuildBitReversalPairs(pairs, order);
        plan->bitReversalTable = pairs;
        p += vlFftA32(Points(order) + 4);

        vlFftQuarterWave q{vlFftSineTable, 10};
        if (order > kCutOver) {
            F32* s = reinterpret_cast<F32*>(vlFftAlignUp32(scratch));
            vlFftComputeQuarterWave(s, order);
            q = vlFftQuarterWave{s, order};
        }
        BuildArea(plan, order, 0, q, p);
        plan->workBufferBytes = WorkBytes(order);
    }
    *out = plan;
    return VL_OK;
}

vlStatus vlFftCreatePlan_CF32_Generic(vlFftPlan** plan, int order, int scaling, int hint) {
    return vlFftCreatePlanWith(plan, order, scaling, hint, vlFftGetPlanSizes_CF32_Generic,
                               vlFftInitPlan_CF32_Generic, vlAlignedAlloc);
}

vlStatus vlFftFreePlan_CF32_Generic(vlFftPlan* plan) {
    if (!plan) return VL_ERR_NULL_POINTER;
    if (plan->id != VL_FFT_PLAN_ID) return VL_ERR_NOT_FFT_PLAN;
    vlFftReleasePlan_CF32(plan);
    return VL_OK;
}
