/*
 * Evaluates a discrete Fourier sum between two independent uniform grids as one circular
 * convolution with a quadratic-phase sequence. Plan turns the grids into chirp coefficients and
 * sizes, ChirpSequence generates the chirps, and the FFT object carries out the convolution. Two
 * paths share that arithmetic: Initialize stores the chirps for repeated Compute calls, while
 * ComputeInline builds them in temporary buffers and keeps just the result. Compute works from the
 * sizes and chirps saved by Initialize, so grid setters called afterwards have no effect on it
 * until Initialize runs again. Helpers throw CKError pointers, and the methods that catch them add
 * their own name and rethrow.
 */
#include "dsp/CKCZT.h"

#include "dsp/CKPhasor.h"
#include "framework/CKError.h"
#include "signal/CKArrayMath.h"
#include "signal/CKSignalAlloc.h"

#include <cmath>
#include <cstddef>

using cksignal::AllocBuffer;
using cksignal::FreeBuffer;
using cksignal::NewObject;

namespace {
const char kBadTimePoints[] = "Invalid number of time domain points.";
const char kBadFreqPoints[] = "Invalid number of frequency domain points.";

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.28318530718;
// The recurrence is re-seeded from exact angles this often.
constexpr int kSeedInterval = 50;

// out[j * stride] = scale * exp(j pi (A i^2 + B i + C)) for i = first + j,
// j = 0..n-1. Only every 50th value and its ratio to the next come from the
// angles; in between, the value is advanced by the ratio and the ratio by the
// constant step exp(j 2 pi A). The recurrence runs in double and only its
// results are rounded to floats: phasors rounded at every step drift by a
// growing multiple of the float rounding of the step (up to about 1e-5 by the
// 50th point), far beyond the float precision the chirps must keep.
void ChirpSequence(double A, double B, double C, float scale, long long first, int n,
                   CKComplex* out, std::ptrdiff_t stride)
{
    // The phase of value grows by pi (A (2i + 1) + B) from i to i + 1, and that increment itself
    // grows by 2 pi A, hence this constant step. With A = 0.01 and B = C = 0 the ratios are 0.01
    // pi and 0.03 pi, so value reaches 0.04 pi at i = 2, which is A i^2.
    const CKPhasor step = CKPhasor::FromAngle(kTwoPi * A);
    CKPhasor value{0.0, 0.0};
    CKPhasor ratio{0.0, 0.0};
    for (int j = 0; j < n; ++j) {
        if (j % kSeedInterval == 0) {
            const double i = static_cast<double>(first + j);
            value = CKPhasor::FromAngle(kPi * ((A * i + B) * i + C));
            ratio = CKPhasor::FromAngle(kPi * (A * (2.0 * i + 1.0) + B));
        } else {
            // The order matters: value must use the ratio belonging to the previous index before
            // that ratio is advanced.
            value = value * ratio;
            ratio = ratio * step;
        }
        CKComplex& z = out[j * stride];
        z.re = static_cast<float>(scale * value.re);
        z.im = static_cast<float>(scale * value.im);
    }
}
} // namespace

void MakePreChirp(double a, double b, int n, CKComplex* out)
{
    ChirpSequence(a, -2.0 * b, 0.0, 1.0f, 0, n, out, 1);
}

// The constant term e comes before the linear term c in the parameter list; both are doubles, so a
// swapped call would still compile.
void MakePostChirp(double a, double e, double c, float scale, int n, CKComplex* out)
{
    ChirpSequence(a, 2.0 * c, 2.0 * e, scale, 0, n, out, 1);
}

// ------------------------------------------------------------------ CKCZT

CKCZT::CKCZT()
{
    try {
        fft = NewObject<CKFFT>();
    } catch (CKError* e) {
        e->AddFunctionName("CKCZT::CKCZT");
        throw;
    }
}

CKCZT::~CKCZT()
{
    ReleaseArrays();
    delete fft;
}

// Nulling each pointer lets this run repeatedly, and lets Compute detect that the chirps are gone.
void CKCZT::ReleaseArrays()
{
    FreeBuffer(output);
    FreeBuffer(preChirp);
    FreeBuffer(chirpFilterSpectrum);
    FreeBuffer(postChirp);
    FreeBuffer(work_);
    output = preChirp = chirpFilterSpectrum = postChirp = work_ = nullptr;
}

void CKCZT::FreeArrays()
{
    ReleaseArrays();
}

void CKCZT::SetTimeParameters(int numPoints, double t0, double dt)
{
    // The check precedes the assignments, so a refused call keeps the earlier grid. A single point
    // is refused here, though the frequency grid accepts one.
    if (numPoints <= 1)
        throw new CKError(kBadTimePoints, "CKCZT::SetTimeParameters");
    numTimePoints = numPoints;
    startTime = t0;
    timeStep = dt;
}

void CKCZT::SetFreqParameters(int numPoints, double f0, double df)
{
    if (numPoints <= 0)
        throw new CKError(kBadFreqPoints, "CKCZT::SetFreqParameters");
    numFreqPoints = numPoints;
    startFreq = f0;
    freqStep = df;
}

// Rests on n k = (n^2 + k^2 - (k - n)^2) / 2, which splits the kernel's cross term into a factor
// per input, a factor per output and a filter that depends on the lag k - n alone. It changes no
// member, so a caller can plan before touching its state; its errors carry no method name because
// the callers add theirs.
CKCZT::Chirps CKCZT::Plan(int dir) const
{
    if (dir != CZTDirection::TimeToFreq && dir != CZTDirection::FreqToTime)
        throw new CKError("Invalid transform direction.");
    // The grids may have been written directly.
    if (numTimePoints <= 1)
        throw new CKError(kBadTimePoints);
    if (numFreqPoints <= 0)
        throw new CKError(kBadFreqPoints);
    // Summed in 64 bits because two large int counts could overflow. A total above the limit is
    // passed on as kMaxPoints + 1, which still fits an int and makes NextPowerOf2 raise its size
    // error.
    const long long total = static_cast<long long>(numTimePoints) + numFreqPoints;
    Chirps p{};
    p.L = CKFFT::NextPowerOf2(total > CKFFT::kMaxPoints ? CKFFT::kMaxPoints + 1
                                                         : static_cast<int>(total));
    const double t0 = startTime, dt = timeStep, f0 = startFreq, df = freqStep;
    if (dir == CZTDirection::TimeToFreq) {
        p.numIn = numTimePoints;
        p.numOut = numFreqPoints;
        // From time to frequency the exponent is negative, so a, c and e carry the minus sign; b
        // does not, because MakePreChirp already applies -2 b. The other direction flips all four
        // signs and swaps the roles of the two grids.
        p.a = -dt * df;
        p.b = f0 * dt;
        p.c = -t0 * df;
        p.e = -f0 * t0;
        p.scale = static_cast<float>(1.0 / numTimePoints);
    } else {
        p.numIn = numFreqPoints;
        p.numOut = numTimePoints;
        p.a = dt * df;
        p.b = -t0 * df;
        p.c = f0 * dt;
        p.e = f0 * t0;
        p.scale = 1.0f;
    }
    return p;
}

void CKCZT::Initialize(int dir)
{
    try {
        // Cleared before anything can throw, so a failed call leaves the object uninitialised,
        // with the previous output released too.
        isInitialized = false;
        ReleaseArrays();
        const Chirps p = Plan(dir);
        direction = dir;
        numInputPoints = p.numIn;
        numOutputPoints = p.numOut;
        fftLength = p.L;
        try {
            output = AllocBuffer<CKComplex>(static_cast<std::size_t>(p.numOut));
            preChirp = AllocBuffer<CKComplex>(static_cast<std::size_t>(p.numIn));
            chirpFilterSpectrum = AllocBuffer<CKComplex>(static_cast<std::size_t>(p.L));
            postChirp = AllocBuffer<CKComplex>(static_cast<std::size_t>(p.numOut));
            work_ = AllocBuffer<CKComplex>(static_cast<std::size_t>(p.L));
            // Output reads as zeros until the first Compute.
            CKArrayMath::ZeroFill(output, p.numOut);
            MakePreChirp(p.a, p.b, p.numIn, preChirp);
            ComputeVArray(chirpFilterSpectrum, p.a, p.numIn, p.numOut, p.L);
            MakePostChirp(p.a, p.e, p.c, p.scale, p.numOut, postChirp);
        } catch (CKError*) {
            ReleaseArrays();
            throw;
        }
        isInitialized = true;
    } catch (CKError* e) {
        e->AddFunctionName("CKCZT::Initialize");
        throw;
    }
}

void CKCZT::RunConvolution(const CKComplex* input, const CKComplex* pre, const CKComplex* filter,
                           const CKComplex* post, const Chirps& p)
{
    CKComplex* w = work_;
    // The input is copied whole before output is written at the end, so it may be this object's
    // own output if that holds numIn samples.
    CKArrayMath::CopyArray(input, p.numIn, w);
    CKArrayMath::ArrayMult(pre, p.numIn, w);
    if (p.L > p.numIn)
        CKArrayMath::ZeroFill(w + p.numIn, p.L - p.numIn);
    fft->ComputeInPlace(w, p.L, FFTDirection::Forward);
    CKArrayMath::ArrayMult(filter, p.L, w);
    fft->ComputeInPlace(w, p.L, FFTDirection::Inverse);
    // Just the first numOut points are wanted outputs; the rest of the circular result is
    // discarded.
    CKArrayMath::ArrayMult(post, p.numOut, w);
    CKArrayMath::CopyArray(w, p.numOut, output);
}

void CKCZT::Compute(const CKComplex* input)
{
    try {
        if (!input)
            throw new CKError("Null pointer to input data.");
        if (!isInitialized)
            throw new CKError("Initialize must be called before Compute.");
        // FreeArrays and ComputeInline drop the chirps but leave isInitialized set, so the flag
        // alone is not enough.
        if (!output || !preChirp || !chirpFilterSpectrum || !postChirp || !work_)
            throw new CKError("Null internal data pointer.");
        Chirps p{};
        p.numIn = numInputPoints;
        p.numOut = numOutputPoints;
        p.L = fftLength;
        RunConvolution(input, preChirp, chirpFilterSpectrum, postChirp, p);
    } catch (CKError* e) {
        e->AddFunctionName("CKCZT::Compute");
        throw;
    }
}

void CKCZT::ComputeInline(const CKComplex* input, int dir)
{
    try {
        Chirps p{};
        try {
            if (!input)
                throw new CKError("Null pointer to input data.");
            p = Plan(dir);
        } catch (CKError*) {
            ReleaseArrays();
            throw;
        }
        CKComplex* w = nullptr;
        CKComplex* chirp = nullptr;
        CKComplex* result = nullptr;
        try {
            // The input is taken before the old arrays go: it may be the
            // output of the previous transform (a round trip on one object).
            w = AllocBuffer<CKComplex>(static_cast<std::size_t>(p.L));
            CKArrayMath::CopyArray(input, p.numIn, w);
            ReleaseArrays();
            numInputPoints = p.numIn;
            numOutputPoints = p.numOut;
            fftLength = p.L;
            result = AllocBuffer<CKComplex>(static_cast<std::size_t>(p.numOut));
            // One buffer of L points serves in turn as pre-chirp, filter spectrum and post-chirp;
            // each is multiplied into w before the next overwrites it.
            chirp = AllocBuffer<CKComplex>(static_cast<std::size_t>(p.L));
            MakePreChirp(p.a, p.b, p.numIn, chirp);
            CKArrayMath::ArrayMult(chirp, p.numIn, w);
            if (p.L > p.numIn)
                CKArrayMath::ZeroFill(w + p.numIn, p.L - p.numIn);
            fft->ComputeInPlace(w, p.L, FFTDirection::Forward);
            ComputeVArray(chirp, p.a, p.numIn, p.numOut, p.L);
            CKArrayMath::ArrayMult(chirp, p.L, w);
            fft->ComputeInPlace(w, p.L, FFTDirection::Inverse);
            MakePostChirp(p.a, p.e, p.c, p.scale, p.numOut, chirp);
            CKArrayMath::ArrayMult(chirp, p.numOut, w);
            CKArrayMath::CopyArray(w, p.numOut, result);
        } catch (CKError*) {
            FreeBuffer(w);
            FreeBuffer(chirp);
            FreeBuffer(result);
            ReleaseArrays();
            throw;
        }
        FreeBuffer(w);
        FreeBuffer(chirp);
        // Ownership of result passes to the object only once every step has succeeded. The chirp
        // members stay null.
        output = result;
    } catch (CKError* e) {
        e->AddFunctionName("CKCZT::ComputeInline");
        throw;
    }
}

void CKCZT::ComputeVArray(CKComplex* v, double a, int numIn, int numOut, int L)
{
    try {
        if (!v)
            throw new CKError("Null pointer to input data.");
        // Lags -(numIn - 1) to numOut - 1 need numIn + numOut - 1 distinct slots, or the circular
        // convolution would wrap into the wanted outputs.
        if (numIn < 1 || numOut < 1 || static_cast<long long>(numIn) + numOut - 1 > L)
            throw new CKError("Invalid number of input points.");
        // Lags 0..numOut-1, then zeros, then lags -(numIn-1)..-1 at the end.
        ChirpSequence(-a, 0.0, 0.0, 1.0f, 0, numOut, v, 1);
        // For example, numIn = 1000, numOut = 24 and L = 1024 leave 1024 - 24 - 999 = 1 zero.
        const int zeros = L - numOut - (numIn - 1);
        if (zeros > 0)
            CKArrayMath::ZeroFill(v + numOut, zeros);
        // The filter is even in the lag, so positive indices from 1 give the negative lags. Stride
        // -1 puts lag -1 at L - 1 and lag -(numIn - 1) at L - numIn + 1.
        if (numIn > 1)
            ChirpSequence(-a, 0.0, 0.0, 1.0f, 1, numIn - 1, v + (L - 1), -1);
        // A static method has no access to the object's fft, so it uses a local one.
        CKFFT transient;
        transient.ComputeInPlace(v, L, FFTDirection::Forward);
    } catch (CKError* e) {
        e->AddFunctionName("CKCZT::ComputeVArray");
        throw;
    }
}
