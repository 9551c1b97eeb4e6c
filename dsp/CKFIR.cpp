#include "dsp/CKFIR.h"

#include "framework/CKError.h"
#include "signal/CKArrayMath.h"
#include "signal/CKSignalAlloc.h"
#include "signal/CKSignalBuffer.h"
#include "vector/transform/vlCorrelate.h"
#include "vector/vlCore.h"
#include "vector/vlReduce.h"
#include "vector/vlTransform.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

using cksignal::AllocBuffer;
using cksignal::FreeBuffer;
using cksignal::WorkBuffer;

namespace {
const char kBadCount[] = "Invalid number of input points.";
const char kNullInput[] = "Null pointer to input data.";
const char kBadTapCount[] = "Invalid number of filter coefficients.";
const char kNullTaps[] = "Null pointer to filter coefficients.";
const char kBadFactor[] = "Invalid decimation factor.";
const char kTooShort[] = "Too few input points for the filter length.";

// The checks both filters make first, in this order.
void CheckBlock(const void* data, int n, int numTaps, const float* taps)
{
    if (n <= 0)
        throw new CKError(kBadCount);
    if (!data)
        throw new CKError(kNullInput);
    if (numTaps <= 0)
        throw new CKError(kBadTapCount);
    if (!taps)
        throw new CKError(kNullTaps);
}

// Replaces the taps by a copy of n new ones ("Invalid number of input
// points." from the copy for n <= 0); a failure changes nothing.
void ReplaceTaps(const float* src, int n, float*& taps, int& numTaps)
{
    if (!src)
        throw new CKError(kNullTaps);
    float* fresh = AllocBuffer<float>(n > 0 ? static_cast<std::size_t>(n) : 0);
    try {
        CKArrayMath::CopyArray(src, n, fresh);
    } catch (CKError*) {
        FreeBuffer(fresh);
        throw;
    }
    FreeBuffer(taps);
    taps = fresh;
    numTaps = n;
}

// Direct sum of output i: taps in order over x[(d i - half + k) mod n]; the
// block holds at least numTaps samples, so the index wraps at most once.
template <typename Sample, typename Acc>
void DirectSum(const float* h, int numTaps, const Sample* x, int n, int d, int i, Acc& acc)
{
    int idx = d * i - numTaps / 2;
    if (idx < 0)
        idx += n;
    for (int k = 0; k < numTaps; ++k) {
        acc(h[k], x[idx]);
        if (++idx == n)
            idx = 0;
    }
}

CKComplex EdgeOutput(const float* h, int numTaps, const CKComplex* x, int n, int d, int i)
{
    double re = 0.0, im = 0.0;
    auto acc = [&](float t, const CKComplex& s) {
        re += static_cast<double>(t) * s.re;
        im += static_cast<double>(t) * s.im;
    };
    DirectSum(h, numTaps, x, n, d, i, acc);
    return CKComplex(static_cast<float>(re), static_cast<float>(im));
}

float EdgeOutput(const float* h, int numTaps, const float* x, int n, int i)
{
    double s = 0.0;
    auto acc = [&](float t, float v) { s += static_cast<double>(t) * v; };
    DirectSum(h, numTaps, x, n, 1, i, acc);
    return static_cast<float>(s);
}

void CheckStatus(vlStatus status)
{
    if (status == VL_ERR_NO_MEMORY)
        throw new CKError(ErrorCode::AllocatingMemory);
    if (status != VL_OK)
        throw new CKError(ErrorCode::MathLibrary);
}

// Outputs of a decimating filter gathered and correlated at a time.
constexpr int kMiddleBlock = 4096;

// dst[j] = sum_t conj(h[t]) g[t + j], j = 0..lags-1 (every lag overlaps fully).
void Correlate(const CF32* h, int taps, const CF32* g, int length, CF32* dst, int lags)
{
    CheckStatus(vlCrossCorrelate_CF32(h, taps, g, length, dst, lags, 0));
}

// The vector library's direct correlation of real taps (as complex taps with
// zero imaginary parts) with complex samples, out[i] = sum_k h[k] x[i + k],
// value for value, at half its work: at the SIMD levels that library sums
// every lag but the last of an odd count in single precision, each part
// lane by lane as acc + x h over k in order, and the taps' zero imaginary
// parts add only signed zeros to those sums; the last lag of an odd count it
// sums in double. The same sums are made here without the zero products.
// Only the levels with that kernel take this path (true).
bool RealTapsCorrelate(const float* h, int taps, const CKComplex* x, CKComplex* out, int count)
{
    if (vlActiveCpuVariant < VL_CPU_SSE || count < 1)
        return false;
    // Where the library would go through transforms instead (its rule, in
    // its precision), so does the caller.
    const float ratio = static_cast<float>(count) * static_cast<float>(taps) / static_cast<float>(count + taps - 1);
    if (ratio >= static_cast<float>(VL_XCORR_FFT_RATIO))
        return false;
    const float* xs = &x[0].re;
    float* os = &out[0].re;
    const int even = count - count % 2;
    constexpr int kBlock = 16; // lags a block, 32 parts
    int i = 0;
    for (; i + kBlock <= even; i += kBlock) {
        float acc[2 * kBlock] = {};
        for (int k = 0; k < taps; ++k) {
            const float t = h[k];
            const float* row = xs + 2 * static_cast<std::ptrdiff_t>(i + k);
            for (int j = 0; j < 2 * kBlock; ++j)
                acc[j] = acc[j] + row[j] * t;
        }
        for (int j = 0; j < 2 * kBlock; ++j)
            os[2 * static_cast<std::ptrdiff_t>(i) + j] = acc[j];
    }
    for (; i < even; ++i) {
        float re = 0.0f, im = 0.0f;
        for (int k = 0; k < taps; ++k) {
            re = re + x[i + k].re * h[k];
            im = im + x[i + k].im * h[k];
        }
        out[i] = CKComplex(re, im);
    }
    if (even < count) {
        double re = 0.0, im = 0.0;
        for (int k = 0; k < taps; ++k) {
            re += static_cast<double>(h[k]) * x[even + k].re;
            im += static_cast<double>(h[k]) * x[even + k].im;
        }
        out[even] = CKComplex(static_cast<float>(re), static_cast<float>(im));
    }
    return true;
}
} // namespace

// ------------------------------------------------------------------ CKCFIR

CKCFIR::~CKCFIR()
{
    FreeBuffer(taps);
    FreeBuffer(output);
    FreeBuffer(work_);
}

void CKCFIR::SetTaps(const float* src, int n)
{
    try {
        ReplaceTaps(src, n, taps, numTaps);
    } catch (CKError* e) {
        e->AddFunctionName("CKCFIR::SetTaps");
        throw;
    }
}

void CKCFIR::CheckApply(const CKComplex* data, int n, int d) const
{
    CheckBlock(data, n, numTaps, taps);
    if (d < 1)
        throw new CKError(kBadFactor);
    if (n / d < numTaps)
        throw new CKError(kTooShort);
}

void CKCFIR::DoLeadingFiltering(const CKComplex* x, int n, int d, CKComplex* y) const
{
    const int half = numTaps / 2;
    for (int i = 0; i < half; ++i)
        y[i] = EdgeOutput(taps, numTaps, x, n, d, i);
}

void CKCFIR::DoTrailingFiltering(const CKComplex* x, int n, int d, CKComplex* y) const
{
    const int half = numTaps / 2;
    const int numOut = n / d;
    for (int i = numOut - half; i < numOut; ++i)
        y[i] = EdgeOutput(taps, numTaps, x, n, d, i);
}

CKComplex* CKCFIR::WorkRoom(int count)
{
    cksignal::GrowRoom(work_, static_cast<std::size_t>(count));
    return work_;
}

void CKCFIR::DoMiddleFiltering(const CKComplex* x, int n, int d, CKComplex* y)
{
    try {
        const int half = numTaps / 2;
        const int count = n / d - 2 * half; // outputs half .. n/d - half - 1
        if (count <= 0)
            return;
        // Output i = half + j is sum_k h[k] x[d (half + j) - half + k]. Split
        // by k = d t + p, each phase p is a correlation of its taps h[p + d t]
        // with the samples g_p[m] = x[d (half + m) + p - half] at lag j; for
        // d = 1 that is x itself. The real taps become complex with zero
        // imaginary parts (conjugation leaves them as they are).
        CF32* out = reinterpret_cast<CF32*>(y + half);
        // The real taps' own sums need no complex copy of the taps (a search
        // filters block after block this way).
        if (d == 1 && realTaps_ && RealTapsCorrelate(taps, numTaps, x, y + half, count))
            return;
        const int phaseTaps = (numTaps + d - 1) / d;
        if (d == 1) {
            CF32* h = reinterpret_cast<CF32*>(WorkRoom(numTaps));
            for (int t = 0; t < numTaps; ++t)
                h[t] = CF32{taps[t], 0.0f};
            Correlate(h, numTaps, reinterpret_cast<const CF32*>(x), count + numTaps - 1, out, count);
            return;
        }
        // The phases' samples are gathered a block of outputs at a time, so
        // that the work arrays stay small and in the cache: one phase's taps,
        // its gathered samples and its partial sums, one after the other.
        const int block = count < kMiddleBlock ? count : kMiddleBlock;
        CF32* h = reinterpret_cast<CF32*>(WorkRoom(phaseTaps + (block + phaseTaps - 1) + block));
        CF32* g = h + phaseTaps;
        CF32* partial = g + (block + phaseTaps - 1);
        for (int first = 0; first < count; first += block) {
            const int outputs = count - first < block ? count - first : block;
            for (int p = 0; p < d && p < numTaps; ++p) {
                const int tp = (numTaps - p + d - 1) / d;
                for (int t = 0; t < tp; ++t)
                    h[t] = CF32{taps[p + d * t], 0.0f};
                const CKComplex* from =
                    x + (static_cast<std::ptrdiff_t>(d) * (half + first) + p - half);
                const int length = outputs + tp - 1;
                for (int m = 0; m < length; ++m)
                    g[m] = reinterpret_cast<const CF32&>(from[static_cast<std::ptrdiff_t>(d) * m]);
                CF32* target = p == 0 ? out + first : partial;
                Correlate(h, tp, g, length, target, outputs);
                if (p > 0)
                    CKArrayMath::ArrayAdd(reinterpret_cast<const float*>(partial), 2 * outputs,
                                          reinterpret_cast<float*>(out + first));
            }
        }
    } catch (CKError* e) {
        e->AddFunctionName("CKCFIR::DoMiddleFiltering");
        throw;
    }
}

void CKCFIR::ApplyFIRFilterWithDecimation(const CKComplex* x, int n, int d, CKComplex* y)
{
    try {
        DoLeadingFiltering(x, n, d, y);
        DoMiddleFiltering(x, n, d, y);
        DoTrailingFiltering(x, n, d, y);
    } catch (CKError* e) {
        e->AddFunctionName("CKCFIR::ApplyFIRFilterWithDecimation");
        throw;
    }
}

void CKCFIR::ApplyInPlace(CKComplex* data, int n)
{
    try {
        CheckApply(data, n, 1);
        WorkBuffer<CKComplex> work(n);
        ApplyFIRFilterWithDecimation(data, n, 1, work.get());
        CKArrayMath::CopyArray(work.get(), n, data);
    } catch (CKError* e) {
        e->AddFunctionName("CKCFIR::ApplyInPlace");
        throw;
    }
}

void CKCFIR::ApplyTo(const CKComplex* data, int n, CKComplex* out)
{
    try {
        CheckApply(data, n, 1);
        if (!out)
            throw new CKError("Null pointer to output data.");
        if (out == data)
            throw new CKError("The output array is the input array.");
        realTaps_ = true;
        try {
            ApplyFIRFilterWithDecimation(data, n, 1, out);
        } catch (CKError*) {
            realTaps_ = false;
            throw;
        }
        realTaps_ = false;
    } catch (CKError* e) {
        e->AddFunctionName("CKCFIR::ApplyTo");
        throw;
    }
}

void CKCFIR::Apply(const CKComplex* data, int n, int d)
{
    try {
        CKComplex* fresh = nullptr;
        try {
            CheckApply(data, n, d);
            const int numOut = n / d;
            // The old output goes only after the new one is made: data may be it.
            fresh = AllocBuffer<CKComplex>(static_cast<std::size_t>(numOut));
            ApplyFIRFilterWithDecimation(data, n, d, fresh);
            FreeBuffer(output);
            output = fresh;
            numOutputPoints = numOut;
        } catch (CKError*) {
            FreeBuffer(fresh);
            FreeBuffer(output);
            output = nullptr;
            numOutputPoints = 0;
            throw;
        }
    } catch (CKError* e) {
        e->AddFunctionName("CKCFIR::Apply");
        throw;
    }
}

void CKCFIR::Apply(const CKComplex* data, int n, int d, CKComplex* out)
{
    try {
        CheckApply(data, n, d);
        if (!out)
            throw new CKError("Null pointer to output data.");
        // The outputs are written while the input is still read.
        const std::uintptr_t in = reinterpret_cast<std::uintptr_t>(data);
        const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(out);
        const std::uintptr_t inBytes = static_cast<std::uintptr_t>(n) * sizeof(CKComplex);
        const std::uintptr_t outBytes = static_cast<std::uintptr_t>(n / d) * sizeof(CKComplex);
        if (to < in + inBytes && in < to + outBytes)
            throw new CKError("The output array is the input array.");
        ApplyFIRFilterWithDecimation(data, n, d, out);
    } catch (CKError* e) {
        e->AddFunctionName("CKCFIR::Apply");
        throw;
    }
}

// ------------------------------------------------------------------- CKFIR

CKFIR::~CKFIR()
{
    FreeBuffer(taps);
}

void CKFIR::SetTaps(const float* src, int n)
{
    try {
        ReplaceTaps(src, n, taps, numTaps);
    } catch (CKError* e) {
        e->AddFunctionName("CKFIR::SetTaps");
        throw;
    }
}

void CKFIR::DoLeadingFiltering(const float* x, int n, float* y) const
{
    for (int o = 0; o < numTaps / 2; ++o)
        y[o] = EdgeOutput(taps, numTaps, x, n, o);
}

void CKFIR::DoTrailingFiltering(const float* x, int n, float* y) const
{
    for (int o = n - numTaps / 2; o < n; ++o)
        y[o] = EdgeOutput(taps, numTaps, x, n, o);
}

void CKFIR::DoMiddleFiltering(const float* x, int n, float* y) const
{
    try {
        const int half = numTaps / 2;
        if (n - half <= half)
            return;
        WorkBuffer<float> products(numTaps);
        float* p = products.get();
        for (int o = half; o < n - half; ++o) {
            CheckStatus(vlMultiply_F32(x + (o - half), taps, p, numTaps));
            CheckStatus(vlSum_F32(p, numTaps, &y[o], VL_HINT_PRECISION));
        }
    } catch (CKError* e) {
        e->AddFunctionName("CKFIR::DoMiddleFiltering");
        throw;
    }
}

void CKFIR::ApplyInPlace(float* data, int n)
{
    try {
        CheckBlock(data, n, numTaps, taps);
        if (n < numTaps)
            throw new CKError(kTooShort);
        WorkBuffer<float> work(n);
        DoLeadingFiltering(data, n, work.get());
        DoMiddleFiltering(data, n, work.get());
        DoTrailingFiltering(data, n, work.get());
        CKArrayMath::CopyArray(work.get(), n, data);
    } catch (CKError* e) {
        e->AddFunctionName("CKFIR::ApplyInPlace");
        throw;
    }
}

// --------------------------------------------------------------- GSM pulse

const float* GsmPulseTaps()
{
    struct Table {
        float h[kGsmPulseTaps];
        Table()
        {
            const double pi = 3.14159265358979323846;
            const double sigma = 8.0 * std::sqrt(std::log(2.0)) / (2.0 * pi * 0.3);
            double g[kGsmPulseTaps];
            double sum = 0.0;
            for (int k = -15; k <= 15; ++k) {
                g[k + 15] = std::exp(-static_cast<double>(k) * k / (2.0 * sigma * sigma));
                sum += g[k + 15];
            }
            for (int i = 0; i < kGsmPulseTaps; ++i)
                h[i] = static_cast<float>(g[i] / sum);
        }
    };
    static const Table table;
    return table.h;
}
