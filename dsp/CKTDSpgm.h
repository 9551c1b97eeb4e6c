#pragma once
// A spectrogram of complex baseband samples: rows (times) by columns
// (frequencies) of complex spectrum values, each row the windowed chirp-Z
// spectrum of one window of samples, the windows timeStepIncrement samples
// apart. A grid of columns sampleRate / K apart for a power of two K is
// computed by one FFT of K points per row, the windowed samples folded modulo
// K (and, when the first column is off the FFT's bins, turned down by the
// offset first), which gives the same sums; any other grid by the chirp-Z
// transform.
//
// Cell (i, k) = (1/L) sum_n w[n] x[s + i*timeStepIncrement + n]
//               exp(-j 2 pi (startFreq + k freqStep) n / sampleRate)
// with L = windowLength (odd), w the window of `shape` (mean 1) and s the
// first window's start. A row's time is the time of its window's centre
// sample.
//
// Use: set the owner fields, SetInputData, ComputeFromTD, ClearInputData; then
// read rows (GetRowPointer) and cells (GetValue) of the kept output. One owner
// thread computes and reads; another thread may stop a computation through
// RequestStop or the progress sink's abort at any time.
//
// Errors are heap CKErrors, code 0 with the texts below (code 1 for a failed
// allocation), each method naming itself on the call stack.

#include "dsp/CKBlockFFT.h"
#include "dsp/CKDSPWindow.h"
#include "dsp/CKProgressSink.h"
#include "signal/CKComplex.h"

#include <atomic>

class CKFFT;

class CKTDSpgm {
public:
    bool isComputed = false;              // rows done (also after an early stop)
    std::atomic<bool> keepRunning{true};  // cleared: stop after the current row
    int numRows = 0;                      // result, at most maxRows
    int numCols = 0;                      // result, = numFreqPoints
    int windowLength = 0;                 // result, odd
    int numInputPoints = 0;               // samples held
    int timeStepIncrement = 1;            // owner: samples between rows, > 0
    int maxRows = 0;                      // owner: rows wanted (display height)
    int numFreqPoints = 0;                // owner: columns wanted
    float windowCenterValue = 0.0f;       // result: window[windowLength / 2]
    double firstRowTime = 0.0;            // result, seconds
    double lastRowTime = 0.0;             // result, seconds
    double rowTimeStep = 0.0;             // result, seconds; 0 for one row
    double startFreq = 0.0;               // result, Hz
    double stopFreq = 0.0;                // result, Hz
    double freqStep = 0.0;                // result, Hz; 0 for one column
    double timeResolution = 0.0;          // result, seconds
    double actualRBW = 0.0;               // result, Hz
    double sampleRate = 0.0;              // SetInputData, Hz
    double inputStartTime = 0.0;          // SetInputData, seconds
    double requestedStartTime = 0.0;      // owner: centre of the first window, seconds
    double requestedStartFreq = 0.0;      // owner: Hz relative to the centre
    double requestedStopFreq = 0.0;       // owner: Hz relative to the centre
    double rbw = 0.0;                     // owner: Hz
    int shape = WindowShape::Gaussian346; // owner
    CKDSPWindow* window = nullptr;        // owned
    CKComplex* input = nullptr;           // owned, numInputPoints
    CKComplex* output = nullptr;          // owned, numRows x numCols, row after row
    CKProgressSink* progress = nullptr;   // owner, not owned; may be null

    // Creates the window ("Error allocating memory.", code 1).
    CKTDSpgm();
    ~CKTDSpgm();
    CKTDSpgm(const CKTDSpgm&) = delete;
    CKTDSpgm& operator=(const CKTDSpgm&) = delete;

    // "Invalid time step increment." for n <= 0 (the increment stays).
    void SetTimeStepIncrement(int n);
    // Keeps a copy (in the buffer of the copy before when it fits). "Null
    // pointer to input data.", "Invalid number of input points." for n <= 0,
    // "Invalid input sample rate." for a rate <= 0.
    void SetInputData(int n, const CKComplex* data, double sampleRate, double startTime);
    void ClearInputData();

    // Computes the grid; see the .cpp for the steps and messages. Progress goes
    // to `progress` (range 100, the percentage after each row, reset at the
    // end). A stop request ends the loop after the current row; later rows
    // stay 0 and the grid still counts as computed. Any failure releases the
    // output (a grid computed before included). The output, the window and
    // the transform stay for the next computation, so one on the same grid
    // allocates nothing.
    void ComputeFromTD();

    // Any thread: ends a running ComputeFromTD after its current row.
    void RequestStop() { keepRunning.store(false); }

    // The first value of a row. "Null pointer to internal data array." without
    // output, "Invalid row index." outside 0..numRows-1.
    CKComplex* GetRowPointer(int row) const;

    // The cell nearest to a time and a frequency, rounded halves away from
    // zero and clamped to the grid, with that cell's time and frequency. A
    // single row (or column) answers for every time (frequency), and so does
    // any value that is not a number. The three outputs are first set to 0
    // (null ones are skipped). "NULL pointer to output array." without
    // output, "Invalid number of time domain points." / "Invalid number of
    // frequency domain points." for an empty grid.
    void GetValue(double time, double freq, double* cellTime, CKComplex* value,
                  double* cellFreq) const;

private:
    void ReleaseOutput();
    void ReleaseWork();
    // One row on a grid of FFT bins (see the class comment).
    void FftRow(const CKComplex* x, int L, int K, int firstBin, int cols, CKComplex* row);
    bool MustStop() const;

    // The chirp-Z transform of a row (see the class comment) for the grid
    // held, made again when the grid or the window changes.
    void PrepareChirpRows(int L, int cols, double firstFreq, double step, bool windowMade);
    void ChirpRow(const CKComplex* x, CKComplex* row);

    // Kept between computations, so that one on the same grid allocates
    // nothing. Grids of an FFT's bin spacing: the FFT, its buffer and the
    // window scaled by 1 / windowLength (for a grid off the bins also turned
    // down by the offset, scaledShift_ Hz at scaledRate_). Other grids:
    // Bluestein's convolution of P points, the power of two not below
    // L + cols - 1 (the shortest free of wrap-around), with every constant
    // folded into the three chirps.
    CKFFT* fft_ = nullptr;
    CKComplex* fold_ = nullptr;
    CKComplex* scaledWindow_ = nullptr;
    int scaledLength_ = 0;
    double scaledShift_ = 0.0;
    double scaledRate_ = 0.0;
    CKBlockFFT chirpFft_;
    CKComplex* chirpPre_ = nullptr;    // L: window x pre-chirp
    CKComplex* chirpFilter_ = nullptr; // P: FFT of the chirp filter, / P
    CKComplex* chirpPost_ = nullptr;   // cols: post-chirp, / L
    CKComplex* chirpIn_ = nullptr;     // P: a row's pre-chirped samples, zeros from L on
    CKComplex* chirpSpec_ = nullptr;   // P
    bool chirpReady_ = false;
    int chirpL_ = 0, chirpCols_ = 0, chirpP_ = 0;
    double chirpRate_ = 0.0, chirpFirst_ = 0.0, chirpStep_ = 0.0;
};
