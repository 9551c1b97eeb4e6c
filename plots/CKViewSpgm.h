#pragma once
// The model of the view spectrogram: a stretch of the recording as a
// time-frequency picture. It keeps the samples it is given, computes the
// spectrogram rows with the time-domain engine (Gaussian window, alpha 4.30)
// and maps them through a colour map into a raster whose row 0 is the
// earliest time (the bottom line of the picture).
//
// Use: SetBitmapSize, SetInputData (or TakeInputData), ComputeSpgm, PlotData,
// FreeData. The computed rows outlive FreeData, so the picture can be
// re-coloured (PlotData again) without computing.
//
// Plain class, one owner thread. Errors are heap CKErrors passed on with the
// method's name on the call stack.

#include "dsp/CKTDSpgm.h"
#include "plots/CKBitmap.h"
#include "plots/CKColorMap.h"
#include "signal/CKCArray.h"

#include <cstdint>
#include <memory>

class CKViewSpgm {
public:
    // The shortest stretch the memory fallback shrinks to, and its padding.
    static constexpr double kMinTimeRange = 0.0001;
    static constexpr double kMinPaddingTime = 5e-6;
    // The most frequency or time points a picture has: far beyond any
    // screen, and a bound on what a settings file can make it allocate.
    static constexpr int kMaxPoints = 8192;

    bool autoSpan = true;      // frequency limits follow the recording's span
    bool autoRBW = true;       // RBW = sample rate / 100
    int32_t numFreqPoints = 0; // raster columns
    int32_t numTimePoints = 0; // raster rows
    float minDbm = -75.0f;     // power range of the colour map
    float maxDbm = 0.0f;
    double startTime = 0.0;    // first row, seconds from the first input sample
    double timeRange = kMinTimeRange; // seconds the rows cover
    double freqMin = -1e6;     // Hz relative to the centre frequency
    double freqMax = 1e6;
    double rbw = 1e4;          // Hz, when autoRBW is off
    double span = 0.0;         // the recording's span, Hz (0: unknown)
    std::unique_ptr<CKCArrayTD> input; // the samples to analyse
    std::unique_ptr<CKBitmap> bitmap;
    std::unique_ptr<CKColorMap> colorMap;
    std::unique_ptr<CKTDSpgm> tdSpgm;
    long computeCount = 0;     // spectrograms computed so far

    // The raster, the rainbow colour map and the engine ("Error allocating
    // memory.", code 1).
    CKViewSpgm();
    ~CKViewSpgm();
    CKViewSpgm(const CKViewSpgm&) = delete;
    CKViewSpgm& operator=(const CKViewSpgm&) = delete;

    // Picture size; either <= 0 or above kMaxPoints raises "Invalid size for
    // the bitmap.". A new size clears the raster, the current one keeps it.
    void SetBitmapSize(int freqPoints, int timePoints);

    // A copy of the samples with their rate, start time and origins, and the
    // recording's span. Null raises "Null pointer to input data." (code 3).
    void SetInputData(const CKCArrayTD* array, double newSpan);
    // The same without copying: the samples move over from `array`, which is
    // left with what the model held before (nothing after a FreeData).
    void TakeInputData(std::unique_ptr<CKCArrayTD>& array, double newSpan);

    // Computes the rows of the samples held (nothing without samples): the
    // frequency limits from the span with autoSpan, the RBW from the rate
    // with autoRBW, the rows CalcTimeStepIncrement samples apart from
    // startTime. The engine computes on the held samples in place (they are
    // lent to it for the computation and come back).
    void ComputeSpgm();
    // Maps the computed rows into the raster through the colour map between
    // minDbm and maxDbm (floor -200 dBm); nothing before a computation.
    // Raster rows beyond the rows computed show the map's lowest colour.
    void PlotData();
    // Frees the samples (the computed rows stay).
    void FreeData();

    // Samples between the starts of neighbouring rows:
    // (int)(range x rate / (points - 1)) + 1, at least 1; one time point
    // gives 1. "Invalid number of display time points." for points <= 0,
    // "Invalid display time range." for a range <= 0, "Invalid data sample
    // rate." for a rate <= 0. A step beyond the int range saturates.
    static int CalcTimeStepIncrement(int timePoints, double range, double sampleRate);

    // The time (seconds from the first input sample) and frequency (Hz
    // relative to the centre) that a raster cell stands for, on the engine's
    // grid: t0 + (t1 - t0) row / numTimePoints, f0 + (f1 - f0) column /
    // numFreqPoints.
    void CellToTimeFreq(int column, int row, double& time, double& freq) const;

    // Whether the engine holds computed rows.
    bool HasComputedRows() const { return tdSpgm && tdSpgm->isComputed && tdSpgm->output; }

private:
    // One row of dBm values for PlotData, kept between calls.
    float* dbmRow_ = nullptr;
};
