#pragma once
// The noise floor of a block of complex samples as a power density in dBm/Hz
// (sample x stands for |x|^2 * 0.01 W), for the carrier search's threshold
// "margin above the noise floor".
//
// The block is cut into 128 segments of L = min(2N div 129, 4096) samples,
// spread D = (N - L) div 127 apart over the whole block. Each segment is
// windowed (Gaussian, alpha 3.46), transformed and turned into dBm per bin;
// the 128 spectra are averaged in dB (a mean of logarithms, which reads white
// noise about 2.5 dB low). The quietest bin of the band, the mean of the five
// bins around it and the segment's resolution bandwidth give the density.
//
// Segments whose samples are all zero carry no noise and are left out of the
// mean; a block of nothing but zeros has the default floor -174 dBm/Hz.
// Transforms of fewer than five bins (blocks of 257 to 322 points) average
// the bins there are.
//
// The caller fills the record and sets the floor to its default, then calls
// Compute. The record keeps its work arrays for the next block.

#include "search/CKWindowedSpectrum.h"
#include "signal/CKComplex.h"

class CKNoiseFloor {
public:
    static constexpr float kDefaultFloor = -174.0f; // dBm/Hz
    static constexpr int kSegments = 128;
    static constexpr int kMaxSegmentLength = 4096;

    bool bandGiven = false;    // true: only minFrequency .. maxFrequency count
    int numInputPoints = 0;
    float noiseFloor = kDefaultFloor; // dBm/Hz, the result
    double sampleRate = 0.0;   // Hz
    double minFrequency = 0.0; // Hz from the centre, strictly inside +-fs/2
    double maxFrequency = 0.0;
    const CKComplex* input = nullptr; // not owned

    // Derived by the last Compute (for inspection).
    int segmentLength = 0; // L
    int segmentSpacing = 0; // D
    int fftSize = 0;
    int segmentsUsed = 0;   // segments that were not all zero

    CKNoiseFloor() = default;
    ~CKNoiseFloor();
    CKNoiseFloor(const CKNoiseFloor&) = delete;
    CKNoiseFloor& operator=(const CKNoiseFloor&) = delete;

    // Fills in noiseFloor. "NULL pointer to input data.", "Invalid number of
    // input points.", "Invalid input sample rate."; with a band: "The maximum
    // search frequency is <= the minimum search frequency.", "The minimum
    // search frequency is too small." (minimum <= -fs/2), "The maximum search
    // frequency is too large." (maximum >= +fs/2); "Too few points in the
    // input data to compute the noise floor." when D <= 1 (N <= 256).
    void Compute();

    // Segment length and spacing for n points (D <= 1 means too few).
    static void SegmentGeometry(int n, int* length, int* spacing);

    // Gives back the work arrays.
    void ReleaseWork();

private:
    void Run();
    void EnsureWork(int n);

    CKWindowedSpectrum spectrum_;
    float* sum_ = nullptr;  // fftSize values: the running sum of the dB spectra
    float* dbm_ = nullptr;  // fftSize values: one segment in dBm
    int workSize_ = 0;
};
