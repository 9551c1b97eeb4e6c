#include "dsp/CKCorrelate.h"

#include "framework/CKError.h"
#include "signal/CKArrayMath.h"
#include "signal/CKSignalAlloc.h"
#include "signal/CKSignalBuffer.h"
#include "vector/transform/vlCorrelate.h"
#include "vector/vlMath.h"
#include "vector/vlReduce.h"
#include "vector/vlTransform.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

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

void CKCorrelate::StartLags(int lags, int R)
{
    // The arrays of an earlier call are kept when they are large enough:
    // a search correlates block after block of the same size, and fresh
    // memory costs more than the correlation's own work.
    state = 1;
    numLags = 0;
    peakIndex = 0;
    peakValue = CKComplex();
    if (lags > lagCapacity_) {
        ReleaseArrays();
        coefficients = AllocBuffer<CKComplex>(static_cast<std::size_t>(lags));
        magnitudes = AllocBuffer<float>(static_cast<std::size_t>(lags));
        lagCapacity_ = lags;
    }
    numLags = lags;
    refLen = R;
}

bool CKCorrelate::UseOverlapSave(int R, int X, int lags)
{
    // Below 256 samples the vector library always sums directly, and from
    // about 32 samples on transforms are far cheaper once there are many
    // lags. From 256 samples on the library's own rule decides (direct sums
    // for few lags), but the transforms run here: their plan, buffers and
    // reference spectrum stay from block to block of a search, and the
    // magnitudes and the peak are taken while each block is in the cache.
    if (R < kOverlapSaveMinRef)
        return false;
    if (R < kOverlapSaveMaxRef)
        return static_cast<long long>(lags) >= kOverlapSaveMinLagsPerSample * static_cast<long long>(R);
    // Transforms of at least 2 R points, within the FFT's largest.
    if (R > CKFFT::kMaxPoints / 2)
        return false;
    return static_cast<double>(lags) * R / X >= VL_XCORR_FFT_RATIO;
}

int CKCorrelate::OverlapSaveOrder(int R, int lags)
{
    // Each block of N points costs about N log2 N and yields N - R + 1 lags;
    // the reference's own transform costs one more. Blocks of 2 R to 4 R
    // points waste much of each transform on the reference's overlap, longer
    // ones fewer transforms; beyond 2^16 points (or 4 R) they leave the cache
    // for little gain.
    const long long needed = static_cast<long long>(lags) + R - 1;
    int lo = 1;
    while ((1LL << lo) < 2LL * R)
        ++lo;
    int hi = lo;
    while (hi < CKFFT::kMaxOrder && ((1LL << hi) < 4LL * R || hi < 16) && (1LL << hi) < needed)
        ++hi;
    int best = lo;
    double bestCost = 0.0;
    for (int order = lo; order <= hi; ++order) {
        const long long n = 1LL << order;
        const long long step = n - R + 1;
        const long long blocks = (lags + step - 1) / step;
        double cost = static_cast<double>(blocks + 1) * static_cast<double>(n) * order;
        // An odd order ends in a radix-2 stage, an extra pass over the block.
        if (order & 1)
            cost *= 1.06;
        if (order == lo || cost < bestCost) {
            best = order;
            bestCost = cost;
        }
    }
    return best;
}

void CKCorrelate::ReferenceSpectrum(CKBlockFFT& fft, const CKComplex* r, int R, int N, CKComplex* h)
{
    CKArrayMath::CopyArray(r, R, h);
    CKArrayMath::ZeroFill(h + R, N - R);
    fft.Forward(h, h);
    const float scale = 1.0f / static_cast<float>(N);
    for (int k = 0; k < N; ++k) {
        h[k].re *= scale;
        h[k].im *= -scale;
    }
}

void CKCorrelate::BlockSpectrum(CKBlockFFT& fft, const CKComplex* x, int start, long long available, int N,
                                CKComplex* w)
{
    const long long left = available - start;
    if (left >= N) {
        fft.Forward(x + start, w);
    } else {
        const int take = static_cast<int>(left);
        CKArrayMath::CopyArray(x + start, take, w);
        CKArrayMath::ZeroFill(w + take, N - take);
        fft.Forward(w, w);
    }
}

void CKCorrelate::TakeBlock(CKBlockFFT& fft, CKComplex* product, int start, int count, int N, float& largest)
{
    CKComplex* c = coefficients + start;
    if (static_cast<long long>(start) + N <= lagCapacity_) {
        // Straight into place: the values past this block's lags are
        // overwritten by the next block.
        fft.Inverse(product, c);
    } else {
        fft.Inverse(product, product);
        CKArrayMath::CopyArray(product, count, c);
    }
    // The block's magnitudes and its share of the peak while it is hot.
    if (vlMagnitude_CF32(AsCF32(c), magnitudes + start, count) != VL_OK)
        throw new CKError(kVectorError);
    float value = 0.0f;
    const int at = ArgMax(magnitudes, start, count, &value);
    if (start == 0 || value > largest) {
        largest = value;
        peakIndex = at;
    }
}

void CKCorrelate::OverlapSave(const CKComplex* r, int R, const CKComplex* x, int lags)
{
    // Blocks of N points give N - R + 1 lags each: c[start + m] =
    // IFFT(FFT(x[start ..]) conj(FFT(r)) / N)[m], free of wrap-around for
    // m <= N - R. The reference's spectrum carries the 1/N of the inverse.
    const int order = OverlapSaveOrder(R, lags);
    const int N = 1 << order;
    const int step = N - R + 1;
    blockFft_.Prepare(order);
    cksignal::MakeRoom(refSpectrum_, static_cast<std::size_t>(N));
    cksignal::MakeRoom(blockWork_, static_cast<std::size_t>(N));
    CKComplex* h = refSpectrum_;
    ReferenceSpectrum(blockFft_, r, R, N, h);
    CKComplex* w = blockWork_;
    // Samples up to the last lag's reference end: lags + R - 1.
    const long long available = static_cast<long long>(lags) + R - 1;
    float largest = 0.0f;
    peakIndex = 0;
    for (int start = 0; start < lags; start += step) {
        BlockSpectrum(blockFft_, x, start, available, N, w);
        CKArrayMath::ArrayMult(h, N, w);
        TakeBlock(blockFft_, w, start, lags - start < step ? lags - start : step, N, largest);
    }
    peakValue = coefficients[peakIndex];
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

        try {
            StartLags(lags, R);
            if (UseOverlapSave(R, X, lags)) {
                OverlapSave(r, R, x, lags);
            } else {
                const vlStatus st = vlCrossCorrelate_CF32(AsCF32(r), R, AsCF32(x), X,
                                                          reinterpret_cast<CF32*>(coefficients), lags, 0);
                if (st == VL_ERR_NO_MEMORY)
                    throw new CKError(ErrorCode::AllocatingMemory);
                if (st != VL_OK)
                    throw new CKError("Error computing correlation.");
                if (vlMagnitude_CF32(AsCF32(coefficients), magnitudes, lags) != VL_OK)
                    throw new CKError(kVectorError);
                FindPeak();
            }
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
        // The last lag is never reported (it may be the rising flank of a
        // match that the next block holds whole).
        const int lastCandidate = numLags - 2;
        if (lastCandidate < 0)
            return;
        const int half = refLen / 2;
        const float* m = magnitudes;

        // Candidates: every lag at or above the threshold that is the first
        // largest value within half a reference on either side. Whether a lag
        // is a candidate does not depend on the threshold, so a lower one only
        // adds candidates. The window maximum slides in one pass: `window`
        // holds, in lag order, the lags that can still become the maximum
        // (their values never increase from front to back, equal values in
        // order, so the front is the first largest).
        // Candidates are more than `half` lags apart.
        const int candidateRoom = (lastCandidate + 1) / (half + 1) + 1;
        int* lags = candidateLags_.Room(static_cast<std::size_t>(candidateRoom));
        int candidates = 0;
        // A lag below the threshold is never a candidate. When few lags reach
        // it (a search's limit lies far above the noise), each of them is
        // compared with its window directly; when that grows to more work
        // than sliding the window over every lag, or meets a magnitude that
        // is not a number (where only the slide's own comparisons say what it
        // finds), the window slides instead. Both find the same candidates.
        const long long budget = 4LL * numLags;
        long long work = 0;
        bool direct = true;
        for (int i = 0; i <= lastCandidate && direct; ++i) {
            if (!(m[i] >= threshold))
                continue;
            const int left = i - half > 0 ? i - half : 0;
            const int right = i + half < numLags - 1 ? i + half : numLags - 1;
            work += right - left + 1;
            if (work > budget) {
                direct = false;
                break;
            }
            bool first = true;
            for (int j = left; j <= right; ++j) {
                const float v = m[j];
                if (v != v) {
                    direct = false;
                    break;
                }
                if (j < i ? !(v < m[i]) : (j > i && v > m[i]))
                    first = false;
            }
            if (direct && first)
                lags[candidates++] = i;
        }
        if (!direct) {
            candidates = 0;
            const int windowRoom = (refLen < numLags ? refLen : numLags) + 2;
            int* window = windowLags_.Room(static_cast<std::size_t>(windowRoom));
            int front = 0, size = 0; // a ring of windowRoom lags
            auto at = [&](int k) -> int& { return window[(front + k) % windowRoom]; };
            int pushed = -1; // last lag taken into the window
            for (int i = 0; i <= lastCandidate; ++i) {
                const int right = i + half < numLags - 1 ? i + half : numLags - 1;
                while (pushed < right) {
                    ++pushed;
                    while (size > 0 && m[at(size - 1)] < m[pushed])
                        --size;
                    at(size) = pushed;
                    ++size;
                }
                while (at(0) < i - half) {
                    front = (front + 1) % windowRoom;
                    --size;
                }
                if (at(0) == i && m[i] >= threshold)
                    lags[candidates++] = i;
            }
        }
        if (candidates == 0)
            return;

        // Matches: candidates taken from the largest down (the earlier of two
        // equal ones first), each unless a match already taken lies within
        // one reference of it. A candidate's fate is settled by larger ones
        // alone, all of which pass any threshold it passes: lowering the
        // threshold never drops a match. Candidates are more than half a
        // reference apart, so only the next one or two on each side can be
        // that close.
        int* order = candidateOrder_.Room(static_cast<std::size_t>(candidates));
        int* taken = candidateTaken_.Room(static_cast<std::size_t>(candidates));
        for (int k = 0; k < candidates; ++k) {
            order[k] = k;
            taken[k] = 0;
        }
        std::sort(order, order + candidates, [&](int a, int b) {
            const float va = m[lags[a]], vb = m[lags[b]];
            return va > vb || (va == vb && a < b);
        });
        for (int k = 0; k < candidates; ++k) {
            const int c = order[k];
            bool near = false;
            for (int j = c - 1; j >= 0 && lags[c] - lags[j] < refLen && !near; --j)
                near = taken[j] != 0;
            for (int j = c + 1; j < candidates && lags[j] - lags[c] < refLen && !near; ++j)
                near = taken[j] != 0;
            taken[c] = near ? 0 : 1;
        }
        for (int k = 0; k < candidates; ++k) {
            if (taken[k])
                maxima->Add(lags[k], coefficients[lags[k]]);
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

// ---------------------------------------------------------- CKCorrelateBank

CKCorrelateBank::~CKCorrelateBank()
{
    FreeBuffer(spectra_);
    FreeBuffer(blockSpectrum_);
    FreeBuffer(product_);
}

void CKCorrelateBank::Clear()
{
    references_.clear();
    length_ = 0;
    spectraOrder_ = 0;
}

void CKCorrelateBank::SetReferences(int count, const CKComplex* const* references, int length)
{
    try {
        Clear();
        if (!references)
            throw new CKError("Null pointer to input array.");
        if (count < 1 || length < 1)
            throw new CKError("Invalid number of input points for an array.");
        for (int k = 0; k < count; ++k)
            if (!references[k])
                throw new CKError("Null pointer to input array.");
        references_.assign(references, references + count);
        largest_.assign(static_cast<std::size_t>(count), 0.0f);
        length_ = length;
    } catch (CKError* e) {
        Clear();
        e->AddFunctionName("CKCorrelateBank::SetReferences");
        throw;
    } catch (const std::bad_alloc&) {
        Clear();
        throw new CKError(ErrorCode::AllocatingMemory, "CKCorrelateBank::SetReferences");
    }
}

void CKCorrelateBank::Compute(const CKComplex* x, int X, CKCorrelate* const* out)
{
    const int lags = X > length_ ? X - length_ + 1 : length_ - X + 1;
    Compute(x, X, lags, out);
}

void CKCorrelateBank::Compute(const CKComplex* x, int X, int lags, CKCorrelate* const* out)
{
    const int count = Count();
    const int R = length_;
    try {
        if (!out || count == 0)
            throw new CKError("Null pointer to input array.");
        for (int k = 0; k < count; ++k)
            if (!out[k])
                throw new CKError("Null pointer to input array.");
        // Where a correlator would not take the transforms (or the block is
        // the shorter input), each reference goes its own way.
        if (!x || X <= R || lags < 1 || lags > X - R + 1 || !CKCorrelate::UseOverlapSave(R, X, lags)) {
            for (int k = 0; k < count; ++k)
                out[k]->Compute(R, references_[static_cast<std::size_t>(k)], x, X, lags);
            return;
        }
        try {
            // The same blocks, transform length and arithmetic as
            // CKCorrelate::OverlapSave, so the same values bit for bit.
            const int order = CKCorrelate::OverlapSaveOrder(R, lags);
            const int N = 1 << order;
            const int step = N - R + 1;
            fft_.Prepare(order);
            if (spectraOrder_ != order) {
                spectraOrder_ = 0;
                cksignal::MakeRoom(spectra_, static_cast<std::size_t>(N) * static_cast<std::size_t>(count));
                for (int k = 0; k < count; ++k)
                    CKCorrelate::ReferenceSpectrum(fft_, references_[static_cast<std::size_t>(k)], R, N,
                                                   spectra_ + static_cast<std::size_t>(k) * static_cast<std::size_t>(N));
                spectraOrder_ = order;
            }
            cksignal::MakeRoom(blockSpectrum_, static_cast<std::size_t>(N));
            cksignal::MakeRoom(product_, static_cast<std::size_t>(N));
            for (int k = 0; k < count; ++k)
                out[k]->StartLags(lags, R);
            CKComplex* w = blockSpectrum_;
            CKComplex* t = product_;
            const long long available = static_cast<long long>(lags) + R - 1;
            for (int start = 0; start < lags; start += step) {
                CKCorrelate::BlockSpectrum(fft_, x, start, available, N, w);
                const int n = lags - start < step ? lags - start : step;
                for (int k = 0; k < count; ++k) {
                    CKArrayMath::CopyArray(w, N, t);
                    CKArrayMath::ArrayMult(spectra_ + static_cast<std::size_t>(k) * static_cast<std::size_t>(N), N, t);
                    out[k]->TakeBlock(fft_, t, start, n, N, largest_[static_cast<std::size_t>(k)]);
                }
            }
            for (int k = 0; k < count; ++k)
                out[k]->peakValue = out[k]->coefficients[out[k]->peakIndex];
        } catch (CKError*) {
            spectraOrder_ = 0;
            for (int k = 0; k < count; ++k)
                out[k]->ReleaseArrays();
            throw;
        }
    } catch (CKError* e) {
        e->AddFunctionName("CKCorrelateBank::Compute");
        throw;
    }
}
