#include "dsp/CKCorrelate.h"

#include "framework/CKError.h"
#include "signal/CKArrayMath.h"
#include "signal/CKSignalAlloc.h"
#include "vector/vlMath.h"
#include "vector/vlReduce.h"
#include "vector/vlTransform.h"

#include <cstddef>
#include <cstring>

using cksignal::AllocBuffer;
using cksignal::FreeBuffer;
using cksignal::NewObject;

namespace {
const char kVectorError[] = "Error in vector math library routine.";

inline const CF32* AsCF32(const CKComplex* p)
{
    return reinterpret_cast<const CF32*>(p);
}

// Largest of magnitudes[first..first+count-1] (count > 0) and its first lag.
int ArgMax(const float* magnitudes, int first, int count, float* value)
{
    int index = 0;
    if (vlFindMaxWithIndex_F32(magnitudes + first, count, value, &index) != VL_OK)
        throw new CKError(kVectorError);
    return first + index;
}
} // namespace

// ------------------------------------------------------------- CKIntCpxList

CKIntCpxList::~CKIntCpxList()
{
    FreeBuffer(ints);
    FreeBuffer(values);
}

void CKIntCpxList::Add(int value, CKComplex c)
{
    try {
        if (count == capacity_) {
            const int grown = capacity_ < 8 ? 8 : capacity_ * 2;
            int* newInts = AllocBuffer<int>(static_cast<std::size_t>(grown));
            CKComplex* newValues = nullptr;
            try {
                newValues = AllocBuffer<CKComplex>(static_cast<std::size_t>(grown));
            } catch (CKError*) {
                FreeBuffer(newInts);
                throw;
            }
            if (count > 0) {
                std::memcpy(newInts, ints, sizeof(int) * static_cast<std::size_t>(count));
                std::memcpy(newValues, values, sizeof(CKComplex) * static_cast<std::size_t>(count));
            }
            FreeBuffer(ints);
            FreeBuffer(values);
            ints = newInts;
            values = newValues;
            capacity_ = grown;
        }
        ints[count] = value;
        values[count] = c;
        ++count;
    } catch (CKError* e) {
        e->AddFunctionName("CKIntCpxList::Add");
        throw;
    }
}

void CKIntCpxList::GetIntCpx(int index, int* value, CKComplex* c) const
{
    if (index < 0 || index > count - 1)
        throw new CKError("Invalid index.", "CKIntCpxList::GetIntCpx");
    if (value)
        *value = ints[index];
    if (c)
        *c = values[index];
}

void CKIntCpxList::Clear()
{
    FreeBuffer(ints);
    FreeBuffer(values);
    ints = nullptr;
    values = nullptr;
    count = 0;
    capacity_ = 0;
}

// -------------------------------------------------------------- CKCorrelate

CKCorrelate::CKCorrelate()
{
    try {
        maxima = NewObject<CKIntCpxList>();
    } catch (CKError* e) {
        e->AddFunctionName("CKCorrelate::CKCorrelate");
        throw;
    }
}

CKCorrelate::~CKCorrelate()
{
    FreeBuffer(refSpectrum_);
    FreeBuffer(blockWork_);
    delete maxima;
    FreeBuffer(magnitudes);
    FreeBuffer(coefficients);
}

void CKCorrelate::ReleaseArrays()
{
    FreeBuffer(magnitudes);
    FreeBuffer(coefficients);
    magnitudes = nullptr;
    coefficients = nullptr;
    lagCapacity_ = 0;
    numLags = 0;
    peakIndex = 0;
    peakValue = CKComplex();
}

void CKCorrelate::FindPeak()
{
    float largest = 0.0f;
    peakIndex = ArgMax(magnitudes, 0, numLags, &largest);
    peakValue = coefficients[peakIndex];
}

bool CKCorrelate::UseOverlapSave(int R, int lags)
{
    // The vector library sums directly while lags * R / X stays below 256,
    // which for a reference of fewer than 256 samples slid along a long block
    // is always the case; from about 32 samples on, transforms are far
    // cheaper once there are many lags.
    return R >= kOverlapSaveMinRef && R < kOverlapSaveMaxRef &&
           static_cast<long long>(lags) >= kOverlapSaveMinLagsPerSample * static_cast<long long>(R);
}

void CKCorrelate::OverlapSave(const CKComplex* r, int R, const CKComplex* x, int lags)
{
    // Blocks of N = the power of two >= 4 R samples give N - R + 1 lags each:
    // c[start + m] = IFFT(FFT(x[start ..]) conj(FFT(r)))[m], free of
    // wrap-around for m <= N - R.
    const int N = CKFFT::NextPowerOf2(4 * R);
    const int step = N - R + 1;
    if (transformSize_ != N) {
        FreeBuffer(refSpectrum_);
        FreeBuffer(blockWork_);
        refSpectrum_ = nullptr;
        blockWork_ = nullptr;
        transformSize_ = 0;
        refSpectrum_ = AllocBuffer<CKComplex>(static_cast<std::size_t>(N));
        blockWork_ = AllocBuffer<CKComplex>(static_cast<std::size_t>(N));
        transformSize_ = N;
    }
    CKComplex* h = refSpectrum_;
    CKArrayMath::CopyArray(r, R, h);
    CKArrayMath::ZeroFill(h + R, N - R);
    fft_.ComputeInPlace(h, N, FFTDirection::Forward);
    for (int k = 0; k < N; ++k)
        h[k].im = -h[k].im;
    CKComplex* w = blockWork_;
    // Samples up to the last lag's reference end: lags + R - 1.
    const long long available = static_cast<long long>(lags) + R - 1;
    for (int start = 0; start < lags; start += step) {
        const long long left = available - start;
        const int take = left < N ? static_cast<int>(left) : N;
        CKArrayMath::CopyArray(x + start, take, w);
        if (take < N)
            CKArrayMath::ZeroFill(w + take, N - take);
        fft_.ComputeInPlace(w, N, FFTDirection::Forward);
        CKArrayMath::ArrayMult(h, N, w);
        fft_.ComputeInPlace(w, N, FFTDirection::Inverse);
        const int count = lags - start < step ? lags - start : step;
        CKArrayMath::CopyArray(w, count, coefficients + start);
    }
}

void CKCorrelate::Compute(int firstCount, const CKComplex* first, const CKComplex* second,
                          int secondCount, int lags)
{
    try {
        state = 1;
        if (!first || !second)
            throw new CKError("Null pointer to input array.");
        if (firstCount < 1 || secondCount < 1)
            throw new CKError("Invalid number of input points for an array.");
        // r: the shorter input; of two equal ones the second.
        const CKComplex* r = second;
        const CKComplex* x = first;
        int R = secondCount, X = firstCount;
        if (firstCount < secondCount) {
            r = first;
            x = second;
            R = firstCount;
            X = secondCount;
        }
        if (lags < 1 || lags > X - R + 1)
            throw new CKError("Invalid number of correlation points to compute.");

        // The arrays of an earlier call are kept when they are large enough:
        // a search correlates block after block of the same size, and fresh
        // memory costs more than the correlation's own work.
        numLags = 0;
        peakIndex = 0;
        peakValue = CKComplex();
        try {
            if (lags > lagCapacity_) {
                ReleaseArrays();
                coefficients = AllocBuffer<CKComplex>(static_cast<std::size_t>(lags));
                magnitudes = AllocBuffer<float>(static_cast<std::size_t>(lags));
                lagCapacity_ = lags;
            }
            numLags = lags;
            refLen = R;
            if (UseOverlapSave(R, lags)) {
                OverlapSave(r, R, x, lags);
            } else {
                const vlStatus st = vlCrossCorrelate_CF32(AsCF32(r), R, AsCF32(x), X,
                                                          reinterpret_cast<CF32*>(coefficients), lags, 0);
                if (st == VL_ERR_NO_MEMORY)
                    throw new CKError(ErrorCode::AllocatingMemory);
                if (st != VL_OK)
                    throw new CKError("Error computing correlation.");
            }
            if (vlMagnitude_CF32(AsCF32(coefficients), magnitudes, lags) != VL_OK)
                throw new CKError(kVectorError);
            FindPeak();
        } catch (CKError*) {
            ReleaseArrays();
            throw;
        }
    } catch (CKError* e) {
        e->AddFunctionName("CKCorrelate::Compute");
        throw;
    }
}

void CKCorrelate::Compute(int firstCount, const CKComplex* first, const CKComplex* second,
                          int secondCount)
{
    const int lags = firstCount > secondCount ? firstCount - secondCount + 1
                                              : secondCount - firstCount + 1;
    Compute(firstCount, first, second, secondCount, lags);
}

void CKCorrelate::FindLocalMaxs(float threshold)
{
    try {
        maxima->Clear();
        if (numLags <= 0 || !magnitudes || !coefficients)
            return;
        if (refLen < 1)
            throw new CKError("Invalid value for local max minimum spacing.");
        // Every window ends before the last lag (and so inside the array,
        // however long the reference is).
        auto clip = [this](int start, int width) {
            return start + width >= numLags ? numLags - start - 1 : width;
        };
        int b = 0;
        int w = clip(0, refLen);
        while (w > 0) {
            float value = 0.0f;
            const int p = ArgMax(magnitudes, b, w, &value);
            if (value >= threshold) {
                int s = p - refLen / 2;
                if (s < 0)
                    s = 0;
                const int v = clip(s, refLen);
                if (v > 0) {
                    float centred = 0.0f;
                    const int q = ArgMax(magnitudes, s, v, &centred);
                    if (centred >= threshold) {
                        maxima->Add(q, coefficients[q]);
                        b = q;
                    }
                }
            }
            b += refLen;
            if (b + w >= numLags)
                w = numLags - b - 1;
        }
    } catch (CKError* e) {
        e->AddFunctionName("CKCorrelate::FindLocalMaxs");
        throw;
    }
}

void CKCorrelate::ScaleCoefficients(float s)
{
    try {
        peakValue = CKComplex(peakValue.re * s, peakValue.im * s);
        CKArrayMath::ArrayScalarMult(coefficients, s, numLags);
        CKArrayMath::ArrayScalarMult(magnitudes, s, numLags);
    } catch (CKError* e) {
        e->AddFunctionName("CKCorrelate::ScaleCoefficients");
        throw;
    }
}

void CKCorrelate::ApplyNormalization(float s)
{
    try {
        peakValue = peakValue / CKComplex(s, 0.0f);
        if (s == 0.0f) {
            CKArrayMath::ZeroFill(coefficients, numLags);
            CKArrayMath::ZeroFill(magnitudes, numLags);
            return;
        }
        const float inverse = static_cast<float>(1.0 / s);
        CKArrayMath::ArrayScalarMult(coefficients, inverse, numLags);
        CKArrayMath::ArrayScalarMult(magnitudes, inverse, numLags);
    } catch (CKError* e) {
        e->AddFunctionName("CKCorrelate::ApplyNormalization");
        throw;
    }
}

void CKCorrelate::ApplyNormalization(const float* norm, int count)
{
    try {
        if (!norm || count < numLags)
            throw new CKError("Invalid normalization array.");
        CKArrayMath::ArrayMult(coefficients, numLags, norm);
        CKArrayMath::ArrayMult(norm, numLags, magnitudes);
        FindPeak();
    } catch (CKError* e) {
        e->AddFunctionName("CKCorrelate::ApplyNormalization");
        throw;
    }
}

float CKCorrelate::ComputeEnergy(const CKComplex* x, int n)
{
    if (!x)
        throw new CKError("Null pointer to the input array.");
    if (n <= 0)
        throw new CKError("Invalid number of input points.");
    CF32 lag0{};
    if (vlAutoCorrelate_CF32(AsCF32(x), n, &lag0, 1) != VL_OK)
        throw new CKError("Error computing auto correlation.");
    return lag0.re;
}
