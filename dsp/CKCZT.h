#pragma once
// Chirp-Z transform between a uniform time grid of N points t0 + n dt and a
// uniform frequency grid of M points f0 + k df, neither tied to the other:
//
//   time to frequency: X[k] = (1/N) sum_n x[n] exp(-j 2 pi (f0 + k df)(t0 + n dt))
//   frequency to time: x[n] = sum_k X[k] exp(+j 2 pi (f0 + k df)(t0 + n dt))
//
// Computed by Bluestein's method: a pre-chirp, one convolution through FFTs of
// L points (the power of two not below N + M) and a post-chirp. The chirps
// depend only on the grids, so Initialize prepares them once and every Compute
// costs two FFTs of L points and three element-wise products.
//
// Use: SetTimeParameters, SetFreqParameters, Initialize(direction), then
// Compute per block and read `output` (numOutputPoints samples). Initialize
// again after a grid changes.
//
// Errors are heap CKErrors, code 0 with the texts below (code 1 for a failed
// allocation), each method naming itself on the call stack.

#include "dsp/CKFFT.h"
#include "signal/CKComplex.h"

namespace CZTDirection {
inline constexpr int TimeToFreq = 1;
inline constexpr int FreqToTime = 2;
} // namespace CZTDirection

class CKCZT {
public:
    bool isInitialized = false;
    int numTimePoints = 0;   // N
    int numFreqPoints = 0;   // M
    int fftLength = 0;       // L
    int numInputPoints = 0;  // N time to frequency, M frequency to time
    int numOutputPoints = 0; // M time to frequency, N frequency to time
    double startTime = 0.0;  // t0, seconds
    double timeStep = 0.0;   // dt, seconds
    double startFreq = 0.0;  // f0, Hz
    double freqStep = 0.0;   // df, Hz
    int direction = CZTDirection::TimeToFreq;
    CKFFT* fft = nullptr;                  // owned
    CKComplex* output = nullptr;           // numOutputPoints, the last result
    CKComplex* preChirp = nullptr;         // numInputPoints
    CKComplex* chirpFilterSpectrum = nullptr; // L: FFT of the chirp filter
    CKComplex* postChirp = nullptr;        // numOutputPoints

    // Creates the FFT ("Error allocating memory.", code 1).
    CKCZT();
    ~CKCZT();
    CKCZT(const CKCZT&) = delete;
    CKCZT& operator=(const CKCZT&) = delete;

    // numPoints > 1, else "Invalid number of time domain points."; any step.
    void SetTimeParameters(int numPoints, double startTime, double timeStep);
    // numPoints > 0, else "Invalid number of frequency domain points.".
    void SetFreqParameters(int numPoints, double startFreq, double freqStep);

    // Prepares the chirps and the output for the current grids. "Invalid
    // transform direction." for a direction other than 1 or 2, "Invalid number
    // of time domain points." / "Invalid number of frequency domain points."
    // before the grids are set, and the FFT size error of CKFFT::NextPowerOf2
    // when N + M needs a transform above 2^30 points. After a failure nothing
    // is held and the transform is not initialised.
    void Initialize(int direction);

    // Transforms numInputPoints samples into `output`. "Null pointer to input
    // data.", "Initialize must be called before Compute.", "Null internal data
    // pointer." when the chirps were released since.
    void Compute(const CKComplex* input);

    // The same result for the current grids without keeping the chirps (those
    // of an earlier Initialize are released, so Compute then fails until the
    // next Initialize). The input may be this object's own output (a round
    // trip on one object). On error `output` is released too.
    void ComputeInline(const CKComplex* input, int direction);

    // Releases the output, the chirps and the work array.
    void FreeArrays();

    // Fills v (L points) with the chirp filter exp(-j pi a m^2) for lags m =
    // 0..numOut-1 and -(numIn-1)..-1 (the negative lags at the end), zeros
    // between, and replaces it by its forward FFT.
    static void ComputeVArray(CKComplex* v, double a, int numIn, int numOut, int L);

private:
    // Releases the arrays without touching isInitialized.
    void ReleaseArrays();
    // Grid checks and the derived sizes for a direction; fills the chirp
    // parameters.
    struct Chirps {
        int numIn, numOut, L;
        double a, b, c, e;
        float scale;
    };
    Chirps Plan(int direction) const;
    // Pre-chirp, convolution and post-chirp on `work`, result in `output`.
    void RunConvolution(const CKComplex* input, const CKComplex* pre, const CKComplex* filter,
                        const CKComplex* post, const Chirps& p);

    CKComplex* work_ = nullptr; // L, the convolution's buffer, kept with the chirps
};

// p[i] = exp(j pi (a i^2 - 2 b i)), i = 0..n-1.
void MakePreChirp(double a, double b, int n, CKComplex* out);
// q[k] = scale exp(j pi (a k^2 + 2 c k + 2 e)), k = 0..n-1.
void MakePostChirp(double a, double e, double c, float scale, int n, CKComplex* out);
