/*
 * Copies complex samples into buffers that the arrays own, and derives float and time arrays from
 * them. CKCArray::Set reuses the present buffer when the new count suits it and otherwise replaces
 * it. CKCArrayTD checks its arguments first, hands the samples to the base class and then stores
 * the rate and start time. The MakeCopy methods fill a new object held by a Building guard and
 * give it up through Release as their last step, so an exception on the way leaves nothing behind.
 * Errors travel as pointers and gain the method's name on the way out.
 */
#include "signal/CKCArray.h"

#include "signal/CKArrayMath.h"
#include "signal/CKFArray.h"
#include "signal/CKSignalBuffer.h"

using cksignal::Building;
using cksignal::NewObject;
using cksignal::Release;
using cksignal::ReplaceBuffer;
using cksignal::WorkBuffer;

namespace {
const char kNullData[] = "Null pointer to data.";
const char kBadInputCount[] = "Invalid number of input points.";
const char kBadCount[] = "Invalid number of points.";
const char kBadRate[] = "Invalid sample rate.";

bool ValidRate(double rate)
{
    // Not-a-number fails this comparison too, so it is refused along with zero and negative rates.
    return rate > 0.0;
}

// The six derived float copies: the values are computed into a work buffer
// (skipped for an empty array, whose count CKFArray::Set rejects) and handed to
// a new array.
template <typename Compute>
CKFArray* MakeFloatCopy(const CKCArray& a, const char* name, Compute&& compute)
{
    try {
        // The guard is made before the work buffer and the computation, so whichever of them
        // throws, the half-built array is freed.
        Building<CKFArray> result(NewObject<CKFArray>());
        WorkBuffer<float> work(a.numPoints);
        if (a.numPoints > 0)
            compute(work.get());
        result->Set(a.numPoints, work.get());
        return result.Release();
    } catch (CKError* e) {
        e->AddFunctionName(name);
        throw;
    }
}
} // namespace

// ------------------------------------------------------------------ CKCArray

CKCArray::~CKCArray()
{
    cksignal::FreeBuffer(data);
}

void CKCArray::Set(int n, const CKComplex* src)
{
    try {
        if (!src)
            throw new CKError(kNullData);
        if (n <= 0)
            throw new CKError(kBadInputCount);
        ReplaceBuffer(data, numPoints, n, src);
    } catch (CKError* e) {
        // Refused arguments end here as well as failed copies, so no old samples remain after an
        // error. Callers that want them kept must check beforehand, as CKCArrayTD::Set does.
        Release(data, numPoints);
        e->AddFunctionName("CKCArray::Set");
        throw;
    }
}

void CKCArray::Set(int n, const float* re, const float* im)
{
    try {
        if (!re || !im)
            throw new CKError(kNullData);
        if (n <= 0)
            throw new CKError(kBadInputCount);
        const std::size_t capacity = cksignal::BufferCapacity(data);
        // Parts that lie in this array's own buffer rule out writing in place. If re starts at the
        // buffer, storing sample 0 fills floats 0 and 1, and float 1 is re[1], which is still to
        // be read.
        const bool inside = cksignal::PointsInto(re, data, capacity) || cksignal::PointsInto(im, data, capacity);
        if (!inside && cksignal::Keeps(data, static_cast<std::size_t>(n))) {
            cksignal::MarkInUse(data, static_cast<std::size_t>(n));
            CKArrayMath::CopyArray(re, im, n, data);
            numPoints = n;
            return;
        }
        // With outside sources the old samples are no longer needed, and an error empties the
        // array anyway, so they go first and the two buffers never exist together. Inside sources
        // must stay alive until the copy is done.
        if (!inside)
            Release(data, numPoints);
        CKComplex* fresh = cksignal::AllocBuffer<CKComplex>(static_cast<std::size_t>(n));
        try {
            CKArrayMath::CopyArray(re, im, n, fresh);
        } catch (CKError*) {
            cksignal::FreeBuffer(fresh);
            throw;
        }
        // This must follow the copy, because re or im may point into the old buffer.
        cksignal::FreeBuffer(data);
        data = fresh;
        numPoints = n;
    } catch (CKError* e) {
        Release(data, numPoints);
        e->AddFunctionName("CKCArray::Set");
        throw;
    }
}

// Unlike Set, the handler here does not release anything: the members change only after the
// filling has succeeded, so a failure keeps the samples and their count.
void CKCArray::AppendZeroData(int n)
{
    try {
        if (n <= 0)
            throw new CKError(kBadCount);
        if (!data)
            throw new CKError("Attempt to append zeros to non-existent data.");
        // The grown count must stay a count.
        if (n > 0x7FFFFFFF - numPoints)
            throw new CKError(kBadCount);
        const int total = numPoints + n;
        // Capacity can exceed numPoints, since Set may keep a larger buffer for fewer samples.
        // With 100 samples in room for 150, appending 30 gives total 130 and zeroes indexes 100 to
        // 129 in place.
        if (cksignal::BufferCapacity(data) >= static_cast<std::size_t>(total)) {
            // Room behind the samples already.
            cksignal::MarkInUse(data, static_cast<std::size_t>(total));
            CKArrayMath::ZeroFill(data, numPoints, total - 1);
            numPoints = total;
            return;
        }
        CKComplex* fresh = cksignal::AllocBuffer<CKComplex>(static_cast<std::size_t>(total));
        try {
            // The two calls fill separate ranges, zeros from numPoints to total - 1 and old
            // samples below that, so together they cover the whole new buffer.
            CKArrayMath::ZeroFill(fresh, numPoints, total - 1);
            CKArrayMath::CopyArray(data, numPoints, fresh);
        } catch (CKError*) {
            cksignal::FreeBuffer(fresh);
            throw;
        }
        cksignal::FreeBuffer(data);
        data = fresh;
        numPoints = total;
    } catch (CKError* e) {
        e->AddFunctionName("CKCArray::AppendZeroData");
        throw;
    }
}

void CKCArray::DeleteData()
{
    Release(data, numPoints);
}

CKFArray* CKCArray::MakeCopyOfReal() const
{
    // The null argument stands for the part that is not wanted; MakeCopyOfImag passes it in the
    // other position.
    return MakeFloatCopy(*this, "CKCArray::MakeCopyOfReal",
                         [&](float* w) { CKArrayMath::CopyArray(data, numPoints, w, nullptr); });
}

CKFArray* CKCArray::MakeCopyOfImag() const
{
    return MakeFloatCopy(*this, "CKCArray::MakeCopyOfImag",
                         [&](float* w) { CKArrayMath::CopyArray(data, numPoints, nullptr, w); });
}

CKFArray* CKCArray::MakeCopyOfMagdB20() const
{
    return MakeFloatCopy(*this, "CKCArray::MakeCopyOfMagdB20", [&](float* w) {
        CKArrayMath::LogMagdB20(data, numPoints, w, -200.0f);
    });
}

CKFArray* CKCArray::MakeCopyOfMagdBm() const
{
    return MakeFloatCopy(*this, "CKCArray::MakeCopyOfMagdBm", [&](float* w) {
        CKArrayMath::LogMagdBm(data, numPoints, w, -200.0f);
    });
}

CKFArray* CKCArray::MakeCopyOfPhaseDeg() const
{
    return MakeFloatCopy(*this, "CKCArray::MakeCopyOfPhaseDeg",
                         [&](float* w) { CKArrayMath::PhaseDeg(data, numPoints, w); });
}

CKFArray* CKCArray::MakeCopyOfUnwrappedPhaseDeg() const
{
    return MakeFloatCopy(*this, "CKCArray::MakeCopyOfUnwrappedPhaseDeg",
                         [&](float* w) { CKArrayMath::UnwrapPhaseDeg(data, numPoints, w); });
}

// ------------------------------------------------------------------ CKCArrayTD

CKCArrayTD::CKCArrayTD(int n, const CKComplex* src, double rate, double start)
{
    // A throwing constructor runs the base destructor, which frees any buffer.
    Set(n, src, rate, start);
}

// These checks repeat those of CKCArray::Set on purpose. The base empties the array when it
// refuses an argument, so testing here first is what keeps the old samples after a bad call.
void CKCArrayTD::Set(int n, const CKComplex* src, double rate, double start)
{
    try {
        if (!src)
            throw new CKError(kNullData);
        if (n <= 0)
            throw new CKError(kBadInputCount);
        if (!ValidRate(rate))
            throw new CKError(kBadRate);
        CKCArray::Set(n, src);
        // The axis is stored after the copy has succeeded, so a new rate is never paired with old
        // samples.
        sampleRate = rate;
        startTime = start;
    } catch (CKError* e) {
        e->AddFunctionName("CKCArrayTD::Set");
        throw;
    }
}

void CKCArrayTD::Set(int n, const float* re, const float* im, double rate, double start)
{
    try {
        if (!re || !im)
            throw new CKError(kNullData);
        if (n <= 0)
            throw new CKError(kBadCount);
        if (!ValidRate(rate))
            throw new CKError(kBadRate);
        CKCArray::Set(n, re, im);
        sampleRate = rate;
        startTime = start;
    } catch (CKError* e) {
        e->AddFunctionName("CKCArrayTD::Set");
        throw;
    }
}

void CKCArrayTD::Set(const CKCArrayTD* src)
{
    try {
        if (!src)
            throw new CKError(kNullData);
        if (!ValidRate(src->sampleRate))
            throw new CKError(kBadRate);
        // Read before anything changes: src may be this array.
        const double rate = src->sampleRate;
        const double start = src->startTime;
        const double origin = src->freqOrigin;
        const CKDateTime time = src->timeOrigin;
        // The count goes by value and the base accepts a source inside its own buffer, which makes
        // copying from this very array work. A source with a valid rate but no samples fails in
        // the base on its null pointer, and that empties this array.
        CKCArray::Set(src->numPoints, src->data);
        sampleRate = rate;
        startTime = start;
        freqOrigin = origin;
        timeOrigin = time;
    } catch (CKError* e) {
        e->AddFunctionName("CKCArrayTD::Set");
        throw;
    }
}

CKCArrayTD* CKCArrayTD::MakeCopy() const
{
    try {
        Building<CKCArrayTD> copy(NewObject<CKCArrayTD>());
        copy->Set(numPoints, data, sampleRate, startTime);
        // Set does not touch the origins, so each copying method has to carry them over itself.
        copy->timeOrigin = timeOrigin;
        copy->freqOrigin = freqOrigin;
        return copy.Release();
    } catch (CKError* e) {
        e->AddFunctionName("CKCArrayTD::MakeCopy");
        throw;
    }
}

CKCArrayTD* CKCArrayTD::MakeCopy(int startIndex, int count) const
{
    try {
        Building<CKCArrayTD> copy(NewObject<CKCArrayTD>());
        // Zero means the full count, not the rest of the array. With 100 samples, start 10 and
        // count 0 ask for 10 + 100 and fail the range check below.
        if (count == 0)
            count = numPoints;
        // Tested ahead of the division that works out the new start time.
        if (sampleRate == 0.0)
            throw new CKError(" sample cannot be zero");
        // Never read outside the buffer, nor point past its end (a negative
        // count with a start beyond the end would do so before Set refuses it).
        if (startIndex < 0 || startIndex > numPoints ||
            static_cast<long long>(startIndex) + count > numPoints)
            throw new CKError("Invalid range of samples to copy.");
        // The copy keeps its place on the time axis: index 500 at 1000 Hz with startTime 2.0
        // starts at 2.5.
        const double start = startIndex / sampleRate + startTime;
        // An empty array passes null on rather than an offset pointer, so Set reports it. A
        // negative count that got through the range check is also refused there.
        copy->Set(count, data ? data + startIndex : nullptr, sampleRate, start);
        copy->timeOrigin = timeOrigin;
        copy->freqOrigin = freqOrigin;
        return copy.Release();
    } catch (CKError* e) {
        e->AddFunctionName("CKCArrayTD::MakeCopy");
        throw;
    }
}

namespace {
// Puts the time axis and origins on a plain float array. The array that part returns is a stepping
// stone: its guard is never released, so it is freed on success and on failure alike.
template <typename Part>
CKFArrayTD* MakeTimedPart(const CKCArrayTD& a, const char* name, Part&& part)
{
    try {
        Building<CKFArrayTD> result(NewObject<CKFArrayTD>());
        Building<CKFArray> values(part());
        result->Set(values.get(), a.sampleRate, a.startTime);
        result->timeOrigin = a.timeOrigin;
        result->freqOrigin = a.freqOrigin;
        return result.Release();
    } catch (CKError* e) {
        e->AddFunctionName(name);
        throw;
    }
}
} // namespace

CKFArrayTD* CKCArrayTD::MakeCopyOfReal() const
{
    // The class name is needed, because this method hides the base method of the same name and an
    // unqualified call would call itself without end.
    return MakeTimedPart(*this, "CKCArrayTD::MakeCopyOfReal",
                         [&] { return CKCArray::MakeCopyOfReal(); });
}

CKFArrayTD* CKCArrayTD::MakeCopyOfImag() const
{
    return MakeTimedPart(*this, "CKCArrayTD::MakeCopyOfImag",
                         [&] { return CKCArray::MakeCopyOfImag(); });
}

CKDArray* CKCArrayTD::MakeCopyOfTime() const
{
    try {
        Building<CKDArray> result(NewObject<CKDArray>());
        WorkBuffer<double> work(numPoints);
        // Start 2.0 at 1000 Hz gives 2.0, 2.001, 2.002 and so on.
        CKArrayMath::Ramp(work.get(), numPoints, startTime, 1.0 / sampleRate);
        result->Set(numPoints, work.get());
        return result.Release();
    } catch (CKError* e) {
        e->AddFunctionName("CKCArrayTD::MakeCopyOfTime");
        throw;
    }
}
