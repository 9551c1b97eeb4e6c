/*
 * Builds sampled window functions, multiplies blocks of complex samples by them, and converts
 * between window length, resolution bandwidth and time resolution. The setters only record shape
 * and length; Make turns them into a real array and a complex copy, and Apply multiplies a block
 * by the complex one. The object owns both arrays, replaces them on the next Make and releases
 * them in its destructor. The static conversions need no built window and share one factor table.
 */
#include "dsp/CKDSPWindow.h"

#include "framework/CKError.h"
#include "signal/CKArrayMath.h"
#include "signal/CKSignalAlloc.h"

#include <climits>
#include <cmath>

using cksignal::AllocBuffer;
using cksignal::FreeBuffer;

namespace {
const char kBadShape[] = "Invalid window shape.";
const char kBadLength[] = "Invalid number of points in window.";

struct ShapeFactors {
    double rbw;
    double timeRes;
};

// Indexed by shape - 1.
constexpr ShapeFactors kFactors[7] = {
    {0.886, 1.0}, {1.293, 0.383}, {1.623, 0.291}, {1.899, 0.244},
    {1.5, 0.299}, {1.839, 0.24},  {2.281, 0.193},
};

// Cosine-sum coefficients a0..a3 of shapes 2..4 (32-bit constants).
constexpr float kCosineSums[3][4] = {
    {0.54348f, 0.45652f, 0.0f, 0.0f},
    {0.42323f, 0.49755f, 0.07922f, 0.0f},
    {0.35875f, 0.48829f, 0.14128f, 0.01168f},
};

bool IsShape(int shape)
{
    return shape >= WindowShape::First && shape <= WindowShape::Last;
}

double GaussianAlpha(int shape)
{
    // The default stands for Gaussian430; Make calls this for the three Gaussian shapes only.
    switch (shape) {
    case WindowShape::Gaussian278: return 2.78;
    case WindowShape::Gaussian346: return 3.46;
    default: return 4.3;
    }
}

void MakeCosineSum(float* out, int n, int shape)
{
    if (shape == WindowShape::Rectangular) {
        for (int i = 0; i < n; ++i)
            out[i] = 1.0f;
        return;
    }
    // Row 0 is Hamming, so shape must be 2 to 4 here; Make handles or rejects all others
    // beforehand.
    const float* a = kCosineSums[shape - WindowShape::Hamming];
    const float w = static_cast<float>(6.28318530718 / n);
    for (int i = 0; i < n; ++i) {
        const float fi = static_cast<float>(i);
        const float c1 = std::cos(fi * w);
        const float c2 = std::cos(2.0f * fi * w);
        const float c3 = std::cos(3.0f * fi * w);
        const double v = static_cast<double>(a[0]) - static_cast<double>(a[1]) * c1 +
                         static_cast<double>(a[2]) * c2 - static_cast<double>(a[3]) * c3;
        // Over a full period the cosines sum to zero once n exceeds the highest harmonic used, so
        // the mean is a[0] and this division brings it to 1. Hamming with n = 4 gives about 0.16,
        // 1, 1.84, 1.
        out[i] = static_cast<float>(v / a[0]);
    }
}
} // namespace

CKDSPWindow::~CKDSPWindow()
{
    FreeArrays();
}

void CKDSPWindow::FreeArrays()
{
    FreeBuffer(values);
    FreeBuffer(complexValues);
    // The nulls make Apply refuse blocks and keep a later call from freeing the same arrays twice.
    values = nullptr;
    complexValues = nullptr;
    madePoints_ = 0;
}

void CKDSPWindow::SetShape(int newShape)
{
    if (!IsShape(newShape))
        throw new CKError(kBadShape, "CKDSPWindow::SetShape");
    shape = newShape;
}

void CKDSPWindow::SetNumPoints(int n)
{
    if (n < 1)
        throw new CKError(kBadLength, "CKDSPWindow::SetNumPoints");
    numPoints = n;
}

void CKDSPWindow::Make()
{
    try {
        // The old arrays go first, so a failure below leaves the object empty instead of holding a
        // window of former settings.
        FreeArrays();
        if (numPoints < 1)
            throw new CKError(kBadLength);
        const int n = numPoints;
        float* v = AllocBuffer<float>(static_cast<std::size_t>(n));
        CKComplex* cv = nullptr;
        // The new arrays stay in locals until both are filled, so on failure this handler must
        // free them. An unknown shape, possible because the field is public, is found only after
        // both allocations.
        try {
            cv = AllocBuffer<CKComplex>(static_cast<std::size_t>(n));
            if (shape >= WindowShape::Gaussian278 && shape <= WindowShape::Gaussian430)
                MakeGaussian(v, GaussianAlpha(shape), n);
            else if (IsShape(shape))
                MakeCosineSum(v, n, shape);
            else
                throw new CKError(kBadShape);
            CKArrayMath::CopyArray(v, n, cv);
        } catch (CKError*) {
            FreeBuffer(v);
            FreeBuffer(cv);
            throw;
        }
        values = v;
        complexValues = cv;
        madePoints_ = n;
    } catch (CKError* e) {
        e->AddFunctionName("CKDSPWindow::Make");
        throw;
    }
}

void CKDSPWindow::Apply(CKComplex* data, int n) const
{
    try {
        if (!data)
            throw new CKError("Invalid pointer.");
        // numPoints may have changed since Make, so madePoints_ guards the array bounds. A changed
        // shape is not detected: the window last made still applies.
        if (n != numPoints || n != madePoints_ || !complexValues)
            throw new CKError(kBadLength);
        CKArrayMath::ArrayMult(complexValues, n, data);
    } catch (CKError* e) {
        e->AddFunctionName("CKDSPWindow::Apply");
        throw;
    }
}

void CKDSPWindow::MakeGaussian(float* out, double alpha, int n)
{
    try {
        // The negated comparison also rejects NaN.
        if (!(alpha > 0.0))
            throw new CKError("Invalid window parameter: alpha.");
        if (n < 1)
            throw new CKError(kBadLength);
        if (!out)
            throw new CKError("NULL pointer.");
        if (n == 1) {
            // The half-width is 0; the one point is its own mean.
            out[0] = 1.0f;
            return;
        }
        const double c = (n - 1) * 0.5;
        double sum = 0.0;
        for (int i = 0; i < n; ++i) {
            // x runs from -alpha at the first point to +alpha at the last; n = 1 would divide by
            // zero here. For n = 3 and alpha = 2.78 the raw values are about 0.021, 1, 0.021, and
            // their mean 0.347 scales them to about 0.060, 2.879, 0.060.
            const double x = (i - c) * alpha / c;
            const double g = std::exp(-0.5 * x * x);
            out[i] = static_cast<float>(g);
            sum += g;
        }
        const float mean = static_cast<float>(sum / n);
        for (int i = 0; i < n; ++i)
            out[i] /= mean;
    } catch (CKError* e) {
        e->AddFunctionName("CKDSPWindow::MakeGaussian");
        throw;
    }
}

double CKDSPWindow::RBWFactor(int shape)
{
    return IsShape(shape) ? kFactors[shape - 1].rbw : 0.0;
}

double CKDSPWindow::TimeResFactor(int shape)
{
    return IsShape(shape) ? kFactors[shape - 1].timeRes : 0.0;
}

double CKDSPWindow::CalcResBW(double sampleRate, int numSamples, int shape)
{
    if (!(sampleRate > 0.0))
        throw new CKError("Invalid value for sample rate.", "CKDSPWindow::CalcResBW");
    if (numSamples <= 0)
        throw new CKError("Invalid number of samples.", "CKDSPWindow::CalcResBW");
    // The divisor is the duration in seconds: 1000 Hamming samples at 1 MHz last 0.001 s, giving
    // 1293 Hz. An unknown shape yields 0, not an error.
    return RBWFactor(shape) / (numSamples / sampleRate);
}

double CKDSPWindow::CalcResTW(double sampleRate, int numSamples, int shape)
{
    if (!(sampleRate > 0.0))
        throw new CKError("Invalid value for sample rate.", "CKDSPWindow::CalcResTW");
    if (numSamples <= 0)
        throw new CKError("Invalid number of samples.", "CKDSPWindow::CalcResTW");
    if (shape == WindowShape::Rectangular)
        return numSamples / sampleRate;
    return TimeResFactor(shape) * numSamples / sampleRate;
}

int CKDSPWindow::CalcNumSamples(double sampleRate, double rbw, int shape)
{
    if (!(rbw > 0.0))
        throw new CKError("Invalid value for resolution bandwidth.", "CKDSPWindow::CalcNumSamples");
    // Adding 0.5 makes the truncating cast round positive lengths to the nearest count. An unknown
    // shape has factor 0, so n is 0.5 and the result 0.
    const double n = (RBWFactor(shape) / rbw) * sampleRate + 0.5;
    // The conversion of a value outside the int range is undefined; a tiny RBW
    // must come out as the longest window, not as a short or negative one.
    if (std::isnan(n))
        return 0;
    if (n >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (n <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(n);
}

void CKDSPWindow::CalcResLimits(double sampleRate, int numSamples, int shape, double* minTimeRes,
                                double* maxTimeRes, double* minRBW, double* maxRBW)
{
    // All four values are computed before any is stored, so a throw leaves the caller's outputs
    // untouched. The shorter window has the finer time resolution but the wider bandwidth, hence
    // the pairing.
    const double minTw = CalcResTW(sampleRate, 3, shape);
    const double maxBw = CalcResBW(sampleRate, 3, shape);
    const double maxTw = CalcResTW(sampleRate, numSamples, shape);
    const double minBw = CalcResBW(sampleRate, numSamples, shape);
    if (minTimeRes)
        *minTimeRes = minTw;
    if (maxRBW)
        *maxRBW = maxBw;
    if (maxTimeRes)
        *maxTimeRes = maxTw;
    if (minRBW)
        *minRBW = minBw;
}
