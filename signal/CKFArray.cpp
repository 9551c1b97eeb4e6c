/*
 * Fills, empties and reads the float and double arrays, which own their buffers. Copies go through
 * the shared buffer helpers, and the time-domain setters build on the plain float setter, adding
 * the axis values once the samples are in. Errors are thrown by pointer, and each catch adds its
 * method's name and rethrows the same object, so the call stack grows on the way out. The double
 * array also serves as a rolling buffer: both append methods share the slot index top, and Create
 * must give the array its size before the first append.
 */
#include "signal/CKFArray.h"

#include "signal/CKArrayMath.h"
#include "signal/CKSignalBuffer.h"

#include <cmath>
#include <cstring>

using cksignal::Release;
using cksignal::ReplaceBuffer;
using cksignal::WorkBuffer;

namespace {
const char kNullData[] = "Null pointer to data.";
const char kBadCount[] = "Invalid number of input points.";
const char kBadRate[] = "Invalid sample rate.";

// NaN is no sample rate either.
bool ValidRate(double rate)
{
    return rate > 0.0;
}
} // namespace

// ------------------------------------------------------------------ CKFArray

CKFArray::~CKFArray()
{
    cksignal::FreeBuffer(data);
}

void CKFArray::Set(int n, const float* src)
{
    try {
        if (!src)
            throw new CKError(kNullData);
        if (n <= 0)
            throw new CKError(kBadCount);
        ReplaceBuffer(data, numPoints, n, src);
    } catch (CKError* e) {
        // A rejected argument ends up here too, so a call with a null source or a count of 0 also
        // discards the values held before.
        Release(data, numPoints);
        e->AddFunctionName("CKFArray::Set");
        throw;
    }
}

void CKFArray::DeleteData()
{
    Release(data, numPoints);
}

// ------------------------------------------------------------------ CKFArrayTD

void CKFArrayTD::Set(int n, const float* src, double rate, double start)
{
    try {
        // These checks repeat those of CKFArray::Set on purpose: that method empties the array on
        // a bad argument, whereas here the old values must survive one.
        if (!src)
            throw new CKError(kNullData);
        if (n <= 0)
            throw new CKError(kBadCount);
        if (!ValidRate(rate))
            throw new CKError(kBadRate);
        CKFArray::Set(n, src);
        // Stored only after the copy has succeeded; if the copy throws, the array is empty but
        // keeps its old rate and start time.
        sampleRate = rate;
        startTime = start;
    } catch (CKError* e) {
        e->AddFunctionName("CKFArrayTD::Set");
        throw;
    }
}

void CKFArrayTD::Set(const CKFArray* src, double rate, double start)
{
    try {
        if (!src)
            throw new CKError(kNullData);
        if (!ValidRate(rate))
            throw new CKError(kBadRate);
        // A source without values passes the checks above and fails in this call, which leaves
        // this array empty.
        CKFArray::Set(src->numPoints, src->data);
        sampleRate = rate;
        startTime = start;
    } catch (CKError* e) {
        e->AddFunctionName("CKFArrayTD::Set");
        throw;
    }
}

void CKFArrayTD::Set(const CKFArrayTD* src)
{
    try {
        if (!src)
            throw new CKError(kNullData);
        // Read before anything changes: src may be this array.
        const double rate = src->sampleRate;
        const double start = src->startTime;
        const double origin = src->freqOrigin;
        const CKDateTime time = src->timeOrigin;
        // Data and count are tested here, before the copy, so an empty source leaves this array
        // unchanged.
        if (!src->data)
            throw new CKError(kNullData);
        if (src->numPoints <= 0)
            throw new CKError(kBadCount);
        if (!ValidRate(rate))
            throw new CKError(kBadRate);
        CKFArray::Set(src->numPoints, src->data);
        sampleRate = rate;
        startTime = start;
        freqOrigin = origin;
        timeOrigin = time;
    } catch (CKError* e) {
        e->AddFunctionName("CKFArrayTD::Set");
        throw;
    }
}

// ------------------------------------------------------------------ CKDArray

CKDArray::~CKDArray()
{
    cksignal::FreeBuffer(data);
}

void CKDArray::Create(int n)
{
    try {
        if (n <= 0)
            throw new CKError(kBadCount);
        cksignal::MakeRoom(data, numPoints, n);
        CKArrayMath::ZeroFill(data, n);
        top = 0;
    } catch (CKError* e) {
        Release(data, numPoints);
        e->AddFunctionName("CKDArray::Create");
        throw;
    }
}

// Leaves top alone, so the next append continues from the old slot; the append methods bring a top
// outside the new size back into range.
void CKDArray::Set(int n, const double* src)
{
    try {
        if (!src)
            throw new CKError(kNullData);
        if (n <= 0)
            throw new CKError(kBadCount);
        ReplaceBuffer(data, numPoints, n, src);
    } catch (CKError* e) {
        Release(data, numPoints);
        e->AddFunctionName("CKDArray::Set");
        throw;
    }
}

void CKDArray::AddValueForward(double v)
{
    try {
        if (!data)
            throw new CKError(kNullData);
    } catch (CKError* e) {
        e->AddFunctionName("CKDArray::AddValueForward");
        throw;
    }
    // Reverse appends leave top at -1 once slot 0 is written.
    if (top < 0)
        top = 0;
    if (top >= numPoints) {
        // The ranges overlap, hence memmove. With 4 slots and top 4, slots 1..3 move to 0..2, the
        // new value goes to slot 3 and top returns to 4.
        std::memmove(data, data + 1, static_cast<std::size_t>(numPoints - 1) * sizeof(double));
        top = numPoints - 1;
    }
    data[top] = v;
    ++top;
}

void CKDArray::AddValueReverse(double v)
{
    try {
        if (!data)
            throw new CKError(kNullData);
    } catch (CKError* e) {
        e->AddFunctionName("CKDArray::AddValueReverse");
        throw;
    }
    // After forward appends have filled the buffer, top equals numPoints, so the first reverse
    // append overwrites the last slot.
    if (top >= numPoints)
        top = numPoints - 1;
    // On a newly created array top is 0: the first value goes to slot 0 and top becomes -1, so
    // each later reverse append shifts the values up.
    if (top < 0) {
        std::memmove(data + 1, data, static_cast<std::size_t>(numPoints - 1) * sizeof(double));
        top = 0;
    }
    data[top] = v;
    --top;
}

double CKDArray::GetValue(int index) const
{
    try {
        if (!data)
            throw new CKError(kNullData);
        if (index < 0 || index >= numPoints)
            throw new CKError("Invalid index.");
        return data[index];
    } catch (CKError* e) {
        e->AddFunctionName("CKDArray::GetValue");
        throw;
    }
}

int CKDArray::GetNearestIndex(double v) const
{
    try {
        if (!data)
            throw new CKError(kNullData);
        if (numPoints <= 1)
            return 0;
        // The distances are computed in a scratch copy, leaving the array untouched. For values 1,
        // 4, 6 and v = 5 they become 4, 1, 1, and the result is index 1.
        WorkBuffer<double> work(numPoints);
        CKArrayMath::CopyArray(data, numPoints, work.get());
        CKArrayMath::ArrayScalarAdd(work.get(), -v, numPoints);
        CKArrayMath::Abs(work.get(), numPoints);
        int index = 0;
        CKArrayMath::FindMin(work.get(), numPoints, &index);
        return index;
    } catch (CKError* e) {
        e->AddFunctionName("CKDArray::GetNearestIndex");
        throw;
    }
}

double CKDArray::GetMinValue(double ignore) const
{
    try {
        if (!data)
            throw new CKError(kNullData);
        if (numPoints == 0)
            throw new CKError("No points in array.");
    } catch (CKError* e) {
        e->AddFunctionName("CKDArray::GetMinValue");
        throw;
    }
    double result = 1e38;
    // The match with ignore is exact, without tolerance. NaN values fail the less-than test and
    // are skipped.
    for (int i = 0; i < numPoints; ++i)
        if (data[i] != ignore && data[i] < result)
            result = data[i];
    return result;
}

double CKDArray::GetMaxValue(double ignore) const
{
    try {
        if (!data)
            throw new CKError(kNullData);
        if (numPoints == 0)
            throw new CKError("No points in array.");
    } catch (CKError* e) {
        e->AddFunctionName("CKDArray::GetMaxValue");
        throw;
    }
    double result = -1e38;
    for (int i = 0; i < numPoints; ++i)
        if (data[i] != ignore && data[i] > result)
            result = data[i];
    return result;
}

bool CKDArray::IsEquallySpaced(double tolerance) const
{
    try {
        if (!data)
            throw new CKError(kNullData);
        if (numPoints <= 1)
            throw new CKError("Invalid number of points.");
        WorkBuffer<double> work(numPoints);
        CKArrayMath::CopyArray(data, numPoints, work.get());
        // work[i] = value[i] - value[i + 1]
        CKArrayMath::ArrayDiff(data + 1, numPoints - 1, work.get());
        double min = 0.0, max = 0.0;
        // Only the first numPoints - 1 entries are differences; the last still holds a copied
        // value and must stay out of the search.
        CKArrayMath::FindMinMax(work.get(), numPoints - 1, &min, &max);
        // Compares the extremes with each other, not with a mean step: 0, 1, 2.5 gives -1 and
        // -1.5, a spread of 0.5, so a tolerance of 0.5 passes and 0.4 does not.
        return std::fabs(max - min) <= tolerance;
    } catch (CKError* e) {
        e->AddFunctionName("CKDArray::IsEquallySpaced");
        throw;
    }
}
