/*
 * Runs in-place complex FFTs of power-of-two length through the vector library, with static
 * helpers for choosing a length and reordering a result. Both transforms first go through Prepare,
 * which checks the arguments and makes plan and work buffer fit the length before the library is
 * called. That state is kept and changed between calls, so one object must not run two transforms
 * at once.
 */
#include "dsp/CKFFT.h"

#include "framework/CKError.h"
#include "signal/CKArrayMath.h"
#include "signal/CKSignalAlloc.h"
#include "signal/CKSignalBuffer.h"
#include "vector/transform/vlFftPlan.h"
#include "vector/vlTransform.h"

#include <cstddef>

using cksignal::AllocBuffer;
using cksignal::FreeBuffer;
using cksignal::WorkBuffer;

namespace {
const char kBadCount[] = "Invalid number of input points.";
const char kNullInput[] = "Null input pointer.";

// A power of two has a single bit set, so clearing its lowest set bit leaves zero: 8 & 7 is 0, but
// 12 & 11 is 8. Without the n > 0 test, 0 would pass.
bool IsPowerOf2(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}
} // namespace

CKFFT::~CKFFT()
{
    ReleasePlan();
}

void CKFFT::ReleasePlan()
{
    FreeBuffer(work);
    work = nullptr;
    if (plan)
        vlFftFreePlan_CF32(plan);
    plan = nullptr;
}

void CKFFT::Prepare(const CKComplex* data, int n, int newDirection)
{
    if (n < 1)
        throw new CKError(kBadCount);
    if (!data)
        throw new CKError(kNullInput);
    if (newDirection != FFTDirection::Forward && newDirection != FFTDirection::Inverse)
        throw new CKError("Invalid FFT direction.");
    numPoints = n;
    direction = newDirection;
    // Counted in 64 bits: the power of two above 2^30 does not fit an int.
    long long s = 1;
    int o = 0;
    while (s < n) {
        s <<= 1;
        ++o;
    }
    // n = 1000 stops at s = 1024 and is refused; n = 1024 passes with order 10.
    if (s != n || o > kMaxOrder)
        throw new CKError("Input array is not of correct size for an in-place computation.");
    size = static_cast<int>(s);
    order = o;

    // The order alone is not enough: cachedOrder starts at 0, which is also the order of a
    // one-point transform, and it keeps its old value after ReleasePlan.
    if (!plan || order != cachedOrder) {
        ReleasePlan();
        vlFftPlan* fresh = nullptr;
        // The direction is not part of the plan, so one plan serves both and switching direction
        // rebuilds nothing.
        if (vlFftCreatePlan_CF32(&fresh, order, VL_FFT_SCALE_INVERSE, VL_HINT_PRECISION) != VL_OK)
            throw new CKError("Error initializing  FFT routine.");
        plan = fresh;
        cachedOrder = order;
        // The work buffer lives as long as the plan, so big transforms do
        // not allocate one each time. Without it the library allocates its
        // own per transform, which gives the same result.
        std::size_t bytes = 0;
        if (vlFftGetWorkBufferSize_CF32(plan, &bytes) == VL_OK && bytes > 0) {
            try {
                work = AllocBuffer<CKComplex>((bytes + sizeof(CKComplex) - 1) / sizeof(CKComplex));
            } catch (CKError* e) {
                // The error ends here instead of being passed on, so this handler must delete it.
                delete e;
                work = nullptr;
            }
        }
    }
}

void CKFFT::ComputeInPlace(CKComplex* data, int n, int newDirection)
{
    try {
        Prepare(data, n, newDirection);
        CF32* x = reinterpret_cast<CF32*>(data);
        U8* w = reinterpret_cast<U8*>(work);
        if (direction == FFTDirection::Forward) {
            if (vlFftForward_CF32_InPlace(x, plan, w) != VL_OK)
                throw new CKError("Error while computing forward FFT.");
        } else {
            if (vlFftInverse_CF32_InPlace(x, plan, w) != VL_OK)
                throw new CKError("Error while computing inverse FFT.");
        }
    } catch (CKError* e) {
        e->AddFunctionName("CKFFT::ComputeInPlace");
        throw;
    }
}

void CKFFT::ForwardPaddedInPlace(CKComplex* data, int n, int live)
{
    try {
        Prepare(data, n, FFTDirection::Forward);
        if (live < 0 || live > n)
            throw new CKError(kBadCount);
        CF32* x = reinterpret_cast<CF32*>(data);
        // The routine is picked by the plan's own variant, so this lookup needs the plan that
        // Prepare has just secured.
        if (vlFftForwardFirstQuarter_CF32_Table[plan->variant](x, x, plan, reinterpret_cast<U8*>(work),
                                                               static_cast<size_t>(live)) != VL_OK)
            throw new CKError("Error while computing forward FFT.");
    } catch (CKError* e) {
        e->AddFunctionName("CKFFT::ForwardPaddedInPlace");
        throw;
    }
}

void CKFFT::PutInAscendingOrder(CKComplex* data, int n)
{
    try {
        if (!data)
            throw new CKError(kNullInput);
        if (n < 2 || !IsPowerOf2(n))
            throw new CKError(kBadCount);
        const int h = n / 2;
        WorkBuffer<CKComplex> temp(n);
        // Bins 0..h (0 to +fs/2) to the top, the negative frequencies below.
        CKArrayMath::CopyArray(data, h + 1, temp.get() + (h - 1));
        // For n = 8, bins 0 to 4 now sit at positions 3 to 7, and bins 5 to 7 fill positions 0 to
        // 2. For n = 2 no bins remain and the order is unchanged.
        if (h > 1)
            CKArrayMath::CopyArray(data + h + 1, h - 1, temp.get());
        CKArrayMath::CopyArray(temp.get(), n, data);
    } catch (CKError* e) {
        e->AddFunctionName("CKFFT::PutInAscendingOrder");
        throw;
    }
}

int CKFFT::NextPowerOf2(int n)
{
    // This limit also keeps the shift below within int: p can reach 2^30 but is never doubled past
    // it.
    if (n > kMaxPoints)
        throw new CKError("Number of points too large for an FFT.", "CKFFT::NextPowerOf2");
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}
