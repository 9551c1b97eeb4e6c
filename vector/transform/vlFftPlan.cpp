// Plan creation, release and table building shared by every level. Compiled
// like the generic level; the level files call it directly.

#include "vector/transform/vlFftPlan.h"

#include <cmath>

#include "vector/vlCore.h"

// Creates and releases plans, fills their headers and computes the sine, twiddle and bit-reversal
// tables they need. vlFftCreatePlanWith asks a level for its sizes, allocates, runs the level's
// init and only then marks the plan as owner of its block, which is what vlFftReleasePlan_CF32
// later tests. Twiddles are not computed by trigonometric calls but read by vlFftTwiddle from a
// quarter sine wave. The constant table here is such a wave for 1024 points, sin(2*pi*k/1024) for
// k = 0..256, in the layout vlFftComputeQuarterWave writes.
const F32 vlFftSineTable[257] = {
    0.0f, 0.00613588467f, 0.0122715384f, 0.0184067301f, 0.024541229f, 0.030674804f,
    0.0368072242f, 0.0429382585f, 0.0490676761f, 0.0551952459f, 0.061320737f, 0.0674439222f,
    0.0735645667f, 0.0796824396f, 0.0857973099f, 0.0919089541f, 0.0980171412f, 0.104121633f,
    0.110222206f, 0.116318628f, 0.122410677f, 0.128498107f, 0.134580702f, 0.140658244f,
    0.146730468f, 0.152797192f, 0.15885815f, 0.164913118f, 0.170961887f, 0.177004218f,
    0.183039889f, 0.18906866f, 0.195090324f, 0.201104641f, 0.207111374f, 0.213110313f,
    0.219101235f, 0.225083917f, 0.231058106f, 0.237023607f, 0.242980182f, 0.248927608f,
    0.254865646f, 0.260794103f, 0.266712755f, 0.272621363f, 0.27851969f, 0.284407526f,
    0.290284663f, 0.296150893f, 0.302005947f, 0.307849646f, 0.313681751f, 0.319502026f,
    0.32531029f, 0.331106305f, 0.336889863f, 0.342660725f, 0.348418683f, 0.354163527f,
    0.359895051f, 0.365612984f, 0.371317208f, 0.377007425f, 0.382683426f, 0.388345033f,
    0.393992037f, 0.399624199f, 0.405241311f, 0.410843164f, 0.416429549f, 0.422000259f,
    0.427555084f, 0.433093816f, 0.438616246f, 0.444122136f, 0.449611336f, 0.455083579f,
    0.460538715f, 0.465976506f, 0.471396744f, 0.47679922f, 0.482183784f, 0.487550169f,
    0.492898196f, 0.498227656f, 0.50353837f, 0.50883013f, 0.514102757f, 0.519356012f,
    0.524589658f, 0.529803634f, 0.534997642f, 0.540171444f, 0.545324981f, 0.550457954f,
    0.555570245f, 0.560661554f, 0.565731823f, 0.570780754f, 0.575808167f, 0.580813944f,
    0.585797846f, 0.590759695f, 0.59569931f, 0.600616455f, 0.605511069f, 0.610382795f,
    0.615231574f, 0.620057225f, 0.624859512f, 0.629638255f, 0.634393275f, 0.639124453f,
    0.643831551f, 0.64851439f, 0.653172851f, 0.657806695f, 0.662415802f, 0.666999936f,
    0.671558976f, 0.676092684f, 0.680601001f, 0.685083687f, 0.689540565f, 0.693971455f,
    0.698376238f, 0.702754736f, 0.707106769f, 0.711432219f, 0.715730846f, 0.720002532f,
    0.724247098f, 0.728464365f, 0.732654274f, 0.736816585f, 0.740951121f, 0.745057762f,
    0.749136388f, 0.753186822f, 0.757208824f, 0.761202395f, 0.765167236f, 0.769103348f,
    0.773010433f, 0.77688849f, 0.780737221f, 0.784556568f, 0.78834641f, 0.792106569f,
    0.795836926f, 0.799537241f, 0.803207517f, 0.806847572f, 0.81045717f, 0.81403631f,
    0.817584813f, 0.8211025f, 0.824589312f, 0.82804507f, 0.831469595f, 0.834862888f,
    0.838224709f, 0.841554999f, 0.84485358f, 0.848120332f, 0.851355195f, 0.854557991f,
    0.857728601f, 0.860866964f, 0.863972843f, 0.867046237f, 0.870086968f, 0.873094976f,
    0.876070082f, 0.879012227f, 0.881921291f, 0.884797096f, 0.887639642f, 0.890448749f,
    0.893224299f, 0.895966232f, 0.898674488f, 0.901348829f, 0.903989315f, 0.906595707f,
    0.909168005f, 0.91170603f, 0.914209783f, 0.916679084f, 0.919113874f, 0.921514034f,
    0.923879504f, 0.926210225f, 0.928506076f, 0.93076694f, 0.932992816f, 0.935183525f,
    0.937339008f, 0.939459205f, 0.941544056f, 0.943593442f, 0.945607305f, 0.947585583f,
    0.949528158f, 0.95143503f, 0.953306019f, 0.955141187f, 0.956940353f, 0.958703458f,
    0.960430503f, 0.962121427f, 0.963776052f, 0.965394437f, 0.966976464f, 0.968522072f,
    0.970031261f, 0.971503913f, 0.972939968f, 0.974339366f, 0.975702107f, 0.977028131f,
    0.97831738f, 0.979569793f, 0.980785251f, 0.981963873f, 0.983105481f, 0.984210074f,
    0.985277653f, 0.986308098f, 0.987301409f, 0.988257587f, 0.989176512f, 0.990058184f,
    0.990902662f, 0.991709769f, 0.992479563f, 0.993211925f, 0.993906975f, 0.994564593f,
    0.99518472f, 0.995767415f, 0.996312618f, 0.996820271f, 0.997290432f, 0.997723043f,
    0.998118103f, 0.998475552f, 0.99879545f, 0.999077737f, 0.999322355f, 0.999529421f,
    0.999698818f, 0.999830604f, 0.999924719f, 0.999981165f, 1.0f,
};

// Order 0, a single point, is valid. The scaling must equal one of the four constants, and a bad
// order is reported ahead of a bad scaling.
vlStatus vlFftCheckOrderAndScaling(int order, int scaling) {
    if (order < 0 || order > VL_FFT_MAX_ORDER) return VL_ERR_FFT_ORDER;
    if (scaling != VL_FFT_SCALE_FORWARD && scaling != VL_FFT_SCALE_INVERSE &&
        scaling != VL_FFT_SCALE_SQRT && scaling != VL_FFT_SCALE_NONE)
        return VL_ERR_FFT_SCALING;
    return VL_OK;
}

// Starts a plan inside memory the caller provides and returns null on failure, with the reason in
// *status. The block needs spare room beyond the plan, because the header begins at an aligned
// address that may lie after block.
vlFftPlan* vlFftInitHeader(void* block, int order, int scaling, int hint, int variant,
                           void (*zeroBytes)(void*, size_t), vlStatus* status) {
    // Tested before the pointer, so a bad order with a null block reports the order. The shared
    // check below can then fail only on the scaling.
    if (order < 0 || order > VL_FFT_MAX_ORDER) {
        *status = VL_ERR_FFT_ORDER;
        return nullptr;
    }
    if (!block) {
        *status = VL_ERR_NULL_POINTER;
        return nullptr;
    }
    *status = vlFftCheckOrderAndScaling(order, scaling);
    if (*status != VL_OK) return nullptr;

    vlFftPlan* plan = reinterpret_cast<vlFftPlan*>(vlFftAlignUp32(block));
    // Zeroing must come before the fields are set: the switch below writes only the flags that
    // apply and relies on the others being 0.
    zeroBytes(plan, VL_FFT_HEADER_BYTES);
    plan->id = VL_FFT_PLAN_ID;
    plan->order = order;
    plan->ownsBlock = 0;
    plan->hint = hint;
    plan->variant = variant;
    // Keeps the address as allocated, not the aligned one, because this is the pointer handed to
    // vlAlignedFree.
    plan->block = block;

    const double n = std::ldexp(1.0, order);
    // For order 4, n is 16: the square-root mode scales both directions by 0.25, and the one-sided
    // modes scale a single direction by 0.0625, so a round trip gains 1/16 either way. Without
    // scaling both flags and scale stay 0, so scale means something only when a flag is set.
    switch (scaling) {
        case VL_FFT_SCALE_SQRT:
            plan->forwardScaled = plan->inverseScaled = 1;
            plan->scale = static_cast<F32>(1.0 / std::sqrt(n));
            break;
        case VL_FFT_SCALE_FORWARD:
            plan->forwardScaled = 1;
            plan->scale = static_cast<F32>(1.0 / n);
            break;
        case VL_FFT_SCALE_INVERSE:
            plan->inverseScaled = 1;
            plan->scale = static_cast<F32>(1.0 / n);
            break;
        default:  // VL_FFT_SCALE_NONE
            break;
    }
    return plan;
}

// *plan is written only on success, and each failure path frees what was allocated so far.
// allocate must return memory that vlAlignedFree can release.
vlStatus vlFftCreatePlanWith(vlFftPlan** plan, int order, int scaling, int hint,
                             vlFftPlanSizesFn sizes, vlFftInitPlanFn init,
                             void* (*allocate)(size_t)) {
    if (!plan) return VL_ERR_NULL_POINTER;
    size_t planBytes = 0, scratchBytes = 0, workBytes = 0;
    vlStatus status = sizes(order, scaling, hint, &planBytes, &scratchBytes, &workBytes);
    if (status != VL_OK) return status;

    void* block = allocate(planBytes);
    if (!block) return VL_ERR_NO_MEMORY;
    void* scratch = nullptr;
    if (scratchBytes > 0) {
        scratch = allocate(scratchBytes);
        if (!scratch) {
            vlAlignedFree(block);
            return VL_ERR_NO_MEMORY;
        }
    }
    vlFftPlan* built = nullptr;
    status = init(&built, order, scaling, hint, block, scratch);
    // Scratch serves only init, so it goes before the status is tested and both outcomes release
    // it. It is null here if the level asked for none.
    vlAlignedFree(scratch);
    if (status != VL_OK) {
        vlAlignedFree(block);
        return status;
    }
    // Set after init has succeeded; until then this function, not the plan, is responsible for the
    // block.
    built->ownsBlock = 1;
    built->blockBytes = planBytes;
    *plan = built;
    return VL_OK;
}

// The id is cleared first because the header lies inside the block that may be freed. In
// caller-owned memory the cleared id makes later id checks reject the plan. The pointer is not
// checked here.
void vlFftReleasePlan_CF32(vlFftPlan* plan) {
    plan->id = 0;
    if (plan->ownsBlock == 1) vlAlignedFree(plan->block);
}

// A nonzero size is reported with 32 extra bytes, leaving room to move the start up to a 32-byte
// boundary: 1000 becomes 1032, while 0 stays 0.
vlStatus vlFftGetWorkBufferSize_CF32(const vlFftPlan* plan, size_t* bytes) {
    if (!plan || !bytes) return VL_ERR_NULL_POINTER;
    if (plan->id != VL_FFT_PLAN_ID) return VL_ERR_NOT_FFT_PLAN;
    *bytes = plan->workBufferBytes > 0 ? plan->workBufferBytes + 32 : 0;
    return VL_OK;
}

// Writes n/4 + 1 values, both ends included, so s needs 257 entries for order 10. Order 3 gives 0,
// 0.7071 and 1.
void vlFftComputeQuarterWave(F32* s, int order) {
    const size_t n = static_cast<size_t>(1) << order;
    const double step = 6.283185307179586 / static_cast<double>(n);
    const size_t eighth = n / 8, quarter = n / 4;
    // Near the top of the quarter the sine is flat, and cos of the small
    // complementary angle is the more accurate of the two.
    for (size_t k = 0; k <= eighth; ++k) s[k] = static_cast<F32>(std::sin(static_cast<double>(k) * step));
    for (size_t k = eighth + 1; k <= quarter; ++k)
        s[k] = static_cast<F32>(std::cos(static_cast<double>(quarter - k) * step));
}

// Writes w_M^t = cos - i*sin for M = 2^m. t must lie in 0..M, as it is not reduced, and the wave's
// order must be at least m and at least 2.
void vlFftTwiddle(const vlFftQuarterWave& q, int m, size_t t, F32* out) {
    // Orders 0 and 1 have no whole quarter, and m - 2 would be a negative shift. For m = 1, t = 1
    // becomes t = 2 of 4, which is -1.
    if (m < 2) {  // w_M^t = w_4^(t * 4/M)
        t <<= (2 - m);
        m = 2;
    }
    const size_t g = static_cast<size_t>(1) << (q.order - m);
    const size_t quarter = static_cast<size_t>(1) << (m - 2);
    F32 c, d;
    // Each branch mirrors the angle into the first quarter, so indices stay within the table. With
    // wave order 10, m = 4 and t = 5, g is 64 and quarter is 4: c = -s[64] = -0.3827 and d =
    // s[192] = 0.9239.
    if (t <= quarter) {
        c = q.s[g * (quarter - t)];
        d = q.s[g * t];
    } else if (t <= 2 * quarter) {
        c = -q.s[g * (t - quarter)];
        d = q.s[g * (2 * quarter - t)];
    } else if (t <= 3 * quarter) {
        c = -q.s[g * (3 * quarter - t)];
        d = -q.s[g * (t - 2 * quarter)];
    } else {
        c = q.s[g * (t - 3 * quarter)];
        d = -q.s[g * (4 * quarter - t)];
    }
    out[0] = c;
    out[1] = -d;
}

// Bits of k above the given width are dropped: with 3 bits, 6 (110) becomes 3 (011).
U32 vlFftReverseBits(U32 k, int bits) {
    U32 r = 0;
    for (int i = 0; i < bits; ++i) {
        r = (r << 1) | (k & 1U);
        k >>= 1;
    }
    return r;
}

namespace {

// Reverses `bits` bits of consecutive k incrementally (a counter that counts
// from the top bit down), so large tables cost O(1) per entry.
struct ReversedCounter {
    explicit ReversedCounter(int bits) : top(bits > 0 ? (1U << (bits - 1)) : 0) {}
    // Adds one with the carry running downwards: set bits are cleared from the top until a clear
    // one can be set. Three bits give 0, 4, 2, 6, 1, 5, 3, 7; then bit runs out and the value
    // wraps to 0.
    void Next() {
        U32 bit = top;
        while (bit && (value & bit)) {
            value ^= bit;
            bit >>= 1;
        }
        value |= bit;
    }
    U32 top;
    U32 value = 0;
};

}  // namespace

// Fills N/4 + 1 entries for order 2 and up: swap pairs grow from the front, self-reversed values
// from the back, each list ended by 0. Order 5 gives 4, 16, 12, 24, 0, 28, 20, 8, 0.
void vlFftBuildBitReversalPairs(U32* table, int order) {
    const int bits = order - 2;
    const U32 quarter = 1U << bits;  // N/4
    size_t front = 0, back = quarter - 1;
    ReversedCounter rev(bits);
    for (U32 k = 1; k < quarter; ++k) {
        rev.Next();
        const U32 r = rev.value;
        // Taking only k < r records each swap once; doing it again at k > r would undo it.
        if (k < r) {
            table[front++] = 4 * k;
            table[front++] = 4 * r;
        } else if (k == r) {
            table[back--] = 4 * k;
        }
    }
    // The pairs and fixed values fill N/4 - 1 slots, so exactly this one is left between them.
    // Zero can end a list because k starts at 1.
    table[front] = 0;
    table[quarter] = 0;
}

// Unlike the pair table, this lists the doubled reversal of every k in order, then a closing 0.
// Order 5 gives 0, 8, 4, 12, 2, 10, 6, 14, 0.
void vlFftBuildBitReversalPermutation(U32* table, int order) {
    const int bits = order - 2;
    const U32 quarter = 1U << bits;
    ReversedCounter rev(bits);
    table[0] = 0;
    for (U32 k = 1; k < quarter; ++k) {
        rev.Next();
        table[k] = 2 * rev.value;
    }
    table[quarter] = 0;
}
