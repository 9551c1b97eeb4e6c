/*
 * Keeps one FFT plan and its optional work buffer, and runs transforms through them. Prepare must
 * succeed first: it replaces both when the order changes, and Forward and Inverse then only read
 * the members, picking the driver by the variant stored in the plan.
 */
#include "dsp/CKBlockFFT.h"

#include "dsp/CKFFT.h"
#include "framework/CKError.h"
#include "signal/CKSignalAlloc.h"
#include "vector/transform/vlFftPlan.h"
#include "vector/vlTransform.h"

#include <cstddef>

using cksignal::AllocBuffer;
using cksignal::FreeBuffer;

namespace {
inline const CF32* AsCF32(const CKComplex* p)
{
    // Relies on CKComplex and CF32 having the same layout; a member added to either would break
    // each transform.
    return reinterpret_cast<const CF32*>(p);
}
inline CF32* AsCF32(CKComplex* p)
{
    return reinterpret_cast<CF32*>(p);
}
} // namespace

CKBlockFFT::~CKBlockFFT()
{
    Release();
}

// Resetting the members lets the destructor run this again after a failed Prepare, and makes
// Points() return 0.
void CKBlockFFT::Release()
{
    FreeBuffer(work_);
    work_ = nullptr;
    if (plan_)
        vlFftFreePlan_CF32(plan_);
    plan_ = nullptr;
    order_ = 0;
}

void CKBlockFFT::Prepare(int order)
{
    // The plan_ test matters for order 0, which equals the initial order_: without it Prepare(0)
    // would return quietly instead of throwing.
    if (plan_ && order == order_)
        return;
    try {
        // Comes before the range check, so a bad order also drops the old plan: Prepare(10), then
        // Prepare(0), leaves Points() at 0, not 1024.
        Release();
        if (order < 1 || order > CKFFT::kMaxOrder)
            throw new CKError("Error initializing  FFT routine.");
        vlFftPlan* fresh = nullptr;
        if (vlFftCreatePlan_CF32(&fresh, order, VL_FFT_SCALE_NONE, VL_HINT_PRECISION) != VL_OK)
            throw new CKError("Error initializing  FFT routine.");
        plan_ = fresh;
        order_ = order;
        // Without its work buffer a transform allocates one per call, which
        // gives the same result; so a failure here only costs time.
        std::size_t bytes = 0;
        if (vlFftGetWorkBufferSize_CF32(plan_, &bytes) == VL_OK && bytes > 0) {
            try {
                // Rounds up to whole elements: with 8-byte elements, 20 bytes become 27 / 8 = 3
                // elements.
                work_ = AllocBuffer<CKComplex>((bytes + sizeof(CKComplex) - 1) / sizeof(CKComplex));
            } catch (CKError* e) {
                // The error is a heap object and is not rethrown here, so it must be deleted.
                delete e;
                work_ = nullptr;
            }
        }
    } catch (CKError* e) {
        e->AddFunctionName("CKBlockFFT::Prepare");
        throw;
    }
}

// A plan is read only by the drivers of the level that built it (the active
// level may have been switched since).
void CKBlockFFT::Forward(const CKComplex* src, CKComplex* dst) const
{
    // plan_ is tested first because the table index is read from it.
    if (!plan_ || !src || !dst ||
        vlFftForward_CF32_Table[plan_->variant](AsCF32(src), AsCF32(dst), plan_,
                                                    reinterpret_cast<U8*>(work_)) != VL_OK)
        throw new CKError("Error while computing forward FFT.", "CKBlockFFT::Forward");
}

void CKBlockFFT::Inverse(const CKComplex* src, CKComplex* dst) const
{
    // Both directions use the same work_ array although they are const, so concurrent calls need
    // separate objects.
    if (!plan_ || !src || !dst ||
        vlFftInverse_CF32_Table[plan_->variant](AsCF32(src), AsCF32(dst), plan_,
                                                    reinterpret_cast<U8*>(work_)) != VL_OK)
        throw new CKError("Error while computing inverse FFT.", "CKBlockFFT::Inverse");
}
