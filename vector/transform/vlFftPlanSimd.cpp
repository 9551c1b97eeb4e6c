// Plan sizing and building of the SIMD levels. The levels differ in their
// cut-over, split and work-order tables and in the form of a few tables; the
// level files (vlFftPlan_<L>.cpp) describe themselves with a
// vlFftSimdPlanConfig and call these helpers. Compiled like the generic level:
// table building is scalar code that only the plan set-up runs.

#include "vector/transform/vlFftSimdKernels.h"

namespace {

inline size_t Points(int order) { return static_cast<size_t>(1) << order; }

// TW(m) = A32(8M + 8): room for the stage records (and radix-2 table) of order m.
inline size_t TwiddleBytes(int m) { return vlFftA32(8 * Points(m) + 8); }

// Order-10 stage records of the split-0 orders of the SSE design (8 * 1024 + 32).
constexpr size_t kLeafTableBytes = 8224;

bool FourColumnDesign(const vlFftSimdPlanConfig& cfg) { return cfg.workOrder == nullptr; }

size_t AreaBytes(const vlFftSimdPlanConfig& cfg, int m) {
    if (m <= cfg.cutover) return TwiddleBytes(m);
    const int a = cfg.split[m];
    if (FourColumnDesign(cfg)) {
        if (a == 0) return vlFftA32(4 * Points(m)) + kLeafTableBytes;
        return AreaBytes(cfg, m - a) + TwiddleBytes(a) + 8 * Points(m);
    }
    return AreaBytes(cfg, m - a) + 8 * Points(m);
}

size_t WorkBytes(const vlFftSimdPlanConfig& cfg, int m, bool top) {
    if (m <= cfg.cutover) return 8 * Points(m);
    const int a = cfg.split[m];
    if (FourColumnDesign(cfg)) {
        if (a == 0) return 8192;  // a 1024-point leaf in the work buffer
        const size_t own = static_cast<size_t>(32) << a, inner = WorkBytes(cfg, m - a, false);
        return own > inner ? own : inner;
    }
    size_t bytes = static_cast<size_t>(8) << cfg.workOrder[m];
    const size_t inner = WorkBytes(cfg, m - a, false);
    if (inner > bytes) bytes = inner;
    // The tiled permutation holds two 4096-point tiles.
    if (top && m >= cfg.cutover + 2 && bytes < 65536) bytes = 65536;
    return bytes;
}

void PutTwiddle(const vlFftQuarterWave& q, int m, size_t t, F32* re, F32* im) {
    F32 w[2];
    vlFftTwiddle(q, m, t, w);
    *re = w[0];
    *im = w[1];
}

// Column-stage twiddles of a level of the column-group design, in the order
// the column step consumes them: by group of G positions, stage, sub-block,
// four positions at a time.
void BuildColumnStages(F32* t, int L, int a, int W, const vlFftQuarterWave& q) {
    const int m = L - a;
    const size_t C = Points(m), G = Points(W - a);
    for (size_t c0 = 0; c0 < C; c0 += G) {
        for (int s = 1; s <= a / 2; ++s) {
            const int stageOrder = m + 2 * s;
            const size_t subBlocks = Points(2 * (s - 1));
            for (size_t j = 0; j < subBlocks; ++j)
                for (size_t off = 0; off < G; off += 4, t += 24)
                    for (int p = 1; p <= 3; ++p)
                        for (size_t l = 0; l < 4; ++l) {
                            const size_t pos = c0 + C * j + off + l;
                            PutTwiddle(q, stageOrder, p * pos, t + 8 * (p - 1) + l, t + 8 * (p - 1) + 4 + l);
                        }
        }
        if (a & 1) {
            const size_t halves = Points(a - 1);
            for (size_t i = 0; i < halves; ++i)
                for (size_t off = 0; off < G; off += 4, t += 8)
                    for (size_t l = 0; l < 4; ++l) PutTwiddle(q, L, c0 + C * i + off + l, t + l, t + 4 + l);
        }
    }
}

// Block twiddles of the four-column design: for each group of four columns
// and each row i, w_(2^L)^(c * rev_a(i)) of the four columns c, as four real
// parts and four imaginary parts.
void BuildFourColumnTwiddles(F32* t, int L, int a, const vlFftQuarterWave& q) {
    const size_t rows = Points(a), cols = Points(L - a);
    U32 rev[1024];
    for (U32 i = 0; i < rows; ++i) rev[i] = vlFftReverseBits(i, a);
    for (size_t c0 = 0; c0 < cols; c0 += 4)
        for (size_t i = 0; i < rows; ++i, t += 8)
            for (size_t l = 0; l < 4; ++l) PutTwiddle(q, L, (c0 + l) * rev[i], t + l, t + 4 + l);
}

// Tables of (sub-)order L from p on, innermost level first; returns the end.
U8* BuildArea(const vlFftSimdPlanConfig& cfg, vlFftPlan* plan, int L, int depth, const vlFftQuarterWave& q,
              U8* p) {
    if (L <= cfg.cutover) {
        plan->twiddleTable = reinterpret_cast<F32*>(p);
        vlFftBuildStageTwiddles(reinterpret_cast<F32*>(p), L, q, cfg.radix2Last);
        return p + TwiddleBytes(L);
    }
    const int a = cfg.split[L];
    if (FourColumnDesign(cfg)) {
        if (a == 0) {
            // 1024-point leaves, then radix-2 combinations of the levels L, L-1, ... 11.
            plan->twiddleTable = reinterpret_cast<F32*>(p);
            vlFftBuildStageTwiddles(reinterpret_cast<F32*>(p), 10, q, false);
            p += kLeafTableBytes;
            F32* aux = reinterpret_cast<F32*>(p);
            plan->auxTwiddleTable = aux;
            for (int level = L; level > 10; --level)
                for (size_t k0 = 0; k0 < Points(level) / 4; k0 += 4, aux += 8)
                    for (size_t l = 0; l < 4; ++l) PutTwiddle(q, level, k0 + l, aux + l, aux + 4 + l);
            return p + vlFftA32(4 * Points(L));
        }
        p = BuildArea(cfg, plan, L - a, depth + 1, q, p);
        plan->columnTwiddles[depth] = reinterpret_cast<F32*>(p);
        vlFftBuildStageTwiddles(reinterpret_cast<F32*>(p), a, q, false);
        p += TwiddleBytes(a);
        plan->blockTwiddles[depth] = reinterpret_cast<F32*>(p);
        BuildFourColumnTwiddles(reinterpret_cast<F32*>(p), L, a, q);
        return p + 8 * Points(L);
    }
    p = BuildArea(cfg, plan, L - a, depth + 1, q, p);
    plan->blockTwiddles[depth] = reinterpret_cast<F32*>(p);
    BuildColumnStages(reinterpret_cast<F32*>(p), L, a, cfg.workOrder[L], q);
    return p + 8 * Points(L);
}

}  // namespace

size_t vlFftBuildStageTwiddles(F32* table, int m, const vlFftQuarterWave& q, bool radix2Last) {
    if (m < 4) return 0;
    F32* t = table;
    const int first = (!radix2Last && (m & 1)) ? 5 : 4;
    const int last = (radix2Last && (m & 1)) ? m - 1 : m;
    for (int s = first; s <= last; s += 2) {
        const size_t quarter = Points(s) / 4;
        for (size_t k0 = 0; k0 < quarter; k0 += 4, t += 24)
            for (int p = 1; p <= 3; ++p)
                for (size_t l = 0; l < 4; ++l)
                    PutTwiddle(q, s, p * (k0 + l), t + 8 * (p - 1) + l, t + 8 * (p - 1) + 4 + l);
    }
    if (radix2Last && (m & 1)) {
        const size_t half = Points(m) / 2;
        for (size_t k0 = 0; k0 < half; k0 += 4, t += 8)
            for (size_t l = 0; l < 4; ++l) PutTwiddle(q, m, k0 + l, t + l, t + 4 + l);
    }
    return static_cast<size_t>(t - table);
}

void vlFftBuildBitReversalTwoLevel(U32* table, int order) {
    const int bits = order - 12;
    const U32 outer = 1U << bits;
    for (U32 j = 0; j < outer; ++j) table[j] = 64 * vlFftReverseBits(j, bits);
    vlFftBuildBitReversalPairs(table + outer, 12);
}

size_t vlFftSimdWorkBytes(const vlFftSimdPlanConfig& cfg, int order) {
    return order <= 3 ? 0 : WorkBytes(cfg, order, true);
}

vlStatus vlFftSimdPlanSizes(const vlFftSimdPlanConfig& cfg, int order, int scaling, size_t* planBytes,
                            size_t* scratchBytes, size_t* workBytes) {
    if (order < 0 || order > VL_FFT_MAX_ORDER) return VL_ERR_FFT_ORDER;
    if (!planBytes || !scratchBytes || !workBytes) return VL_ERR_NULL_POINTER;
    const vlStatus status = vlFftCheckOrderAndScaling(order, scaling);
    if (status != VL_OK) return status;
    // 32 bytes of slack: the builder aligns the block it is given.
    size_t plan = 32 + VL_FFT_HEADER_BYTES;
    if (order > 3) plan += vlFftA32(Points(order) + 4) + AreaBytes(cfg, order);
    *planBytes = plan;
    // Above order 10 the quarter wave of the order is computed at creation.
    *scratchBytes = order > 10 ? vlFftA32(Points(order) + 4) + 32 : 0;
    *workBytes = vlFftSimdWorkBytes(cfg, order);
    return VL_OK;
}

vlStatus vlFftSimdInitPlan(const vlFftSimdPlanConfig& cfg, vlFftPlan** out, int order, int scaling, int hint,
                           void* block, void* scratch) {
    if (!out) return VL_ERR_NULL_POINTER;
    vlStatus status = VL_OK;
    vlFftPlan* plan = vlFftInitHeader(block, order, scaling, hint, cfg.variant, cfg.zeroBytes, &status);
    if (!plan) return status;
    if (order > 3) {
        if (order > 10 && !scratch) {
            vlFftReleasePlan_CF32(plan);
            return VL_ERR_NULL_POINTER;
        }
        U8* p = reinterpret_cast<U8*>(plan) + VL_FFT_HEADER_BYTES;
        U32* bitReversal = reinterpret_cast<U32*>(p);
        if (order >= cfg.twoLevelFrom)
            vlFftBuildBitReversalTwoLevel(bitReversal, order);
        else if (order <= cfg.permutationTo)
            vlFftBuildBitReversalPermutation(bitReversal, order);
        else
            vlFftBuildBitReversalPairs(bitReversal, order);
        plan->bitReversalTable = bitReversal;
        p += vlFftA32(Points(order) + 4);

        vlFftQuarterWave q{vlFftSineTable, 10};
        if (order > 10) {
            F32* s = reinterpret_cast<F32*>(vlFftAlignUp32(scratch));
            vlFftComputeQuarterWave(s, order);
            q = vlFftQuarterWave{s, order};
        }
        BuildArea(cfg, plan, order, 0, q, p);
        plan->workBufferBytes = vlFftSimdWorkBytes(cfg, order);
    }
    *out = plan;
    return VL_OK;
}
