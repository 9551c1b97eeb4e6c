#pragma once
// Window functions, and the one place where window length, sample rate,
// resolution bandwidth (RBW) and time resolution are related.
//
// For a window of N samples at sample rate fs of a shape with RBW factor k and
// time-resolution factor k', the RBW is k * fs / N Hz and the time resolution
// k' * N / fs seconds. Every window is scaled to a mean of 1, so a windowed
// tone keeps its amplitude.
//
// Use: set shape and length (directly or with the setters), Make, then Apply
// to any number of blocks; after changing shape or length, Make again. The
// static relations need no window object.
//
// Errors are heap CKErrors, code 0 with the texts below (code 1 for a failed
// allocation), each method naming itself on the call stack.

#include "signal/CKComplex.h"

// Window shapes, with their RBW factor k and time-resolution factor k'.
namespace WindowShape {
inline constexpr int Rectangular = 1;     // k 0.886, k' 1
inline constexpr int Hamming = 2;         // k 1.293, k' 0.383
inline constexpr int BlackmanHarris3 = 3; // k 1.623, k' 0.291
inline constexpr int BlackmanHarris4 = 4; // k 1.899, k' 0.244
inline constexpr int Gaussian278 = 5;     // k 1.5,   k' 0.299
inline constexpr int Gaussian346 = 6;     // k 1.839, k' 0.24
inline constexpr int Gaussian430 = 7;     // k 2.281, k' 0.193
inline constexpr int First = Rectangular;
inline constexpr int Last = Gaussian430;
} // namespace WindowShape

class CKDSPWindow {
public:
    int numPoints = 0;                  // N
    int shape = WindowShape::Rectangular;
    float* values = nullptr;            // N values of the last Make
    CKComplex* complexValues = nullptr; // the same with imaginary parts 0

    CKDSPWindow() = default;
    ~CKDSPWindow();
    CKDSPWindow(const CKDSPWindow&) = delete;
    CKDSPWindow& operator=(const CKDSPWindow&) = delete;

    // Store only; nothing is rebuilt until Make. "Invalid window shape." for a
    // shape outside 1..7, "Invalid number of points in window." for n < 1.
    void SetShape(int newShape);
    void SetNumPoints(int n);

    // Builds the window of numPoints samples for the current shape. Cosine-sum
    // shapes are periodic (angle step 2 pi / N) and divided by their first
    // coefficient; Gaussian shapes are divided by their mean. After a failure
    // the window holds no values until the next successful Make.
    void Make();

    // data[i] *= window[i] for n samples in place. n must be numPoints and the
    // length of the last Make ("Invalid number of points in window."); null
    // data raises "Invalid pointer.". On error the data is untouched.
    void Apply(CKComplex* data, int n) const;

    // n values of exp(-0.5 ((i - c) alpha / c)^2), c = (n - 1) / 2, divided by
    // their mean. One point gives 1. "Invalid window parameter: alpha." for
    // alpha <= 0, "Invalid number of points in window.", "NULL pointer.".
    static void MakeGaussian(float* out, double alpha, int n);

    // k * sampleRate / numSamples, Hz. "Invalid value for sample rate." for a
    // rate <= 0 (tested first), "Invalid number of samples." for a count <= 0.
    static double CalcResBW(double sampleRate, int numSamples, int shape);
    // k' * numSamples / sampleRate, seconds (rectangular: numSamples /
    // sampleRate); the same checks.
    static double CalcResTW(double sampleRate, int numSamples, int shape);
    // The window length for an RBW, (int)((k / rbw) * sampleRate + 0.5).
    // The rate is not tested (0 gives 0); an RBW that is not above 0 raises
    // "Invalid value for resolution bandwidth.". A length beyond the int range
    // saturates to its largest value, so an RBW too small for any window still
    // reads as "too small" to the callers.
    static int CalcNumSamples(double sampleRate, double rbw, int shape);
    // The resolutions of windows from 3 to numSamples samples: the time
    // resolutions and RBWs of 3 and of numSamples samples.
    static void CalcResLimits(double sampleRate, int numSamples, int shape, double* minTimeRes,
                              double* maxTimeRes, double* minRBW, double* maxRBW);

    // The factors of a shape; 0 for a shape outside 1..7.
    static double RBWFactor(int shape);
    static double TimeResFactor(int shape);

private:
    void FreeArrays();
    // The length the arrays were made for (0 when there are none). Apply
    // tests against it as well, so a length changed without Make can never
    // reach past the arrays.
    int madePoints_ = 0;
};
