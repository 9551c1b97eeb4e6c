#pragma once
// Finds carriers in blocks of complex baseband samples: signals that occupy a
// band of frequencies without a break for some time.
//
// A Gaussian window (alpha 3.46) of g samples for the resolution bandwidth
// slides over the block hop samples at a time (hop = half the window's time
// resolution); each position is zero-padded to m = the power of two at or
// above 3g and transformed. The power spectra of seven consecutive positions
// are averaged, the average is smoothed across frequency by a centred moving
// mean over about 1 % of the bins, and every run of bins above the threshold
// within the search band is a carrier of that spectrum. Runs are tracked from
// one averaged spectrum to the next: a run that overlaps a running carrier
// joins it, one that overlaps none starts a new one, and a running carrier
// that one averaged spectrum misses has ended. An ended carrier gets the
// half-peak edges of the mean of the single-position spectra it was seen in
// (the middle one of each seven) and the power between them, and becomes a
// result; one seen in a single spectrum (duration 0) is dropped.
//
// The threshold is an absolute level in dBm, or a margin above the block's
// noise floor (CKNoiseFloor) converted to the resolution bandwidth. A block
// too short for a noise floor (256 points or fewer) uses the floor of the
// block before it.
//
// The ring of spectra, the running carriers and every work array survive from
// one Search to the next, so a recording is fed block by block (consecutive
// blocks overlapping by g + 3 hop, CalcInputNumPoints); each Search leaves in
// `results` the carriers that ended within its block, sorted by start time,
// and ProcessFinalResults ends the carriers still running after the last.
// FreeWorkBuffers starts a new search.
//
// Power: sample x stands for |x|^2 * 0.01 W, so dBm = 20 log10|x| + 10.
// Errors are heap CKErrors with the texts below and each method's name on the
// call stack.

#include "dsp/CKDSPWindow.h"
#include "search/CKCarrierSearchIntermediateResult.h"
#include "search/CKCarrierSearchResultList.h"
#include "search/CKNoiseFloor.h"
#include "search/CKWindowedSpectrum.h"
#include "signal/CKComplex.h"

#include <vector>

class CKCarrierSearch {
public:
    static constexpr int kRingSlots = 7;
    static constexpr int kMiddleSlot = 3;

    // Settings: the runner writes the block, rate, start time and RBW before
    // each Search; the session writes the band and the threshold at set-up.
    bool absoluteThreshold = true;  // false: margin above the noise floor
    int numInputPoints = 0;         // N
    float thresholdLevel = -40.0f;  // dBm
    float noiseFloorMargin = 30.0f; // dB
    double resolutionBW = 0.0;      // Hz: requested on entry, achieved after Search
    double minFrequency = 0.0;      // Hz from the centre
    double maxFrequency = 0.0;
    double inputStartTime = 0.0;    // s, time of the first sample
    double sampleRate = 0.0;        // Hz
    int windowShape = WindowShape::Gaussian346;
    const CKComplex* input = nullptr; // not owned

    // Derived by Search for the current block.
    int windowLength = 0;          // g
    int fftSize = 0;               // m
    int hop = 0;                   // samples between FFT positions
    int numPositions = 0;          // K = (N - g) div hop + 1
    int smoothingWidth = 5;        // w, odd
    int lowerSearchBin = 0;
    int upperSearchBin = 0;
    float amplitudeThreshold = 0.0f; // linear sample units
    float noiseFloor = CKNoiseFloor::kDefaultFloor; // dBm/Hz, noise-floor mode
    double firstSpectrumTime = 0.0; // s
    double spectrumTimeStep = 0.0;  // s
    double firstBinFrequency = 0.0; // Hz, f0 = df - fs/2
    double binWidth = 0.0;          // Hz, df = fs/m
    double timeResolution = 0.0;    // s

    // A run of bins above the threshold in one averaged spectrum: its band
    // edges (the high edge is the first bin at or below the threshold, or the
    // band's last bin) and the spectrum's time.
    struct Run {
        double low;
        double high;
        double time;
    };
    // Runs of the current spectrum (their storage is kept from spectrum to
    // spectrum), running carriers, ended carriers.
    std::vector<Run> spectrumRuns;
    CKCarrierSearchIntermediateResultList* runningCarriers = nullptr;
    CKCarrierSearchResultList* results = nullptr;

    CKCarrierSearch() = default;
    ~CKCarrierSearch();
    CKCarrierSearch(const CKCarrierSearch&) = delete;
    CKCarrierSearch& operator=(const CKCarrierSearch&) = delete;

    // Searches the current block. Input errors, in this order: "NULL pointer to
    // input data.", "Invalid number of input points.", "Invalid input sample
    // rate.", "The resolution bandwidth is <= 0.\nPlease set it to a positive
    // value.", "The maximum search frequency is <= the minimum search
    // frequency."; then "Resolution bandwidth too large." (g < 2),
    // "Resolution bandwidth too small for the number of input data points."
    // (g > N) and the noise floor's errors.
    void Search();
    // Ends every carrier still running; `results` then holds only these.
    void ProcessFinalResults();
    // Forgets the ring, the running carriers and the last noise floor: the
    // next Search starts a new search.
    void FreeWorkBuffers();

    // Overlap g + 3 hop, minimum block g and read length 2g + 10002 hop for a
    // rate and RBW. "Invalid input sample rate.", "The resolution bandwidth is
    // <= 0.\nPlease set it to a positive value.", "Resolution bandwidth too
    // large.".
    void CalcInputNumPoints(double rate, double rbw, int* overlap, int* minimum, int* readLength) const;

    // The two steps of every averaged spectrum: the runs of the smoothed
    // average above the threshold within the search band (magnitude: the
    // square root of the averaged power; middle: the power spectrum of the
    // middle position, unused here), and their matching with the running
    // carriers, which take in the middle spectrum. Both use the geometry of
    // the last Search (band, smoothing width, threshold).
    void SearchSpectrumForCarriers(const float* middle, const float* magnitude, int n, double f0, double df,
                                   double time);
    void UpdateResultsFromSpectrum(const float* middle, int n, double f0, double df);

private:
    // Bins per chunk of the spectra's maxima, which tell where the average
    // can reach the threshold at all.
    static constexpr int kChunk = 32;

    void Execute();
    void EnsureLists();
    void EnsureRing(int m);
    void EnsureWork(int n);
    void FreeRing();
    void FreeWork();
    void PushSpectrum(int m);
    void SearchAveragedSpectrum(int m, double time);
    void FindRuns(const float* power, int n, int r0, int r1, double f0, double df, double time);
    void BoxSum(const float* power, int n, int r0, int r1, float* out);
    void SmoothLevel(int len, float* sum);
    void ScanRuns(int r0, int r1, double f0, double df, double time);
    float SumThreshold();
    void Finish(CKCarrierSearchIntermediateResult* carrier);
    void EnsureShared(int n);
    void FreeShared();
    void AddToShared(const float* middle, int n);
    void FlushShared();
    void DropSingleSpectrumResults();
    float BlockNoiseFloor(double fmin, double fmax);

    float* ring_[kRingSlots] = {};     // ring_[6] newest, ring_[3] the middle
    float* chunkMax_[kRingSlots] = {}; // the largest value of each chunk of each slot
    float* chunkBound_ = nullptr;      // their sums over the seven slots
    int ringPoints_ = 0;
    int chunks_ = 0;
    // The running sum of the middle spectra that the running carriers share
    // (see CKCarrierSearchIntermediateResult::StartShared), restarted from
    // zero every kRebase spectra and whenever no carrier runs.
    static constexpr int kRebase = 4096;
    double* shared_ = nullptr;
    int sharedPoints_ = 0;
    int sharedSpectra_ = 0;
    bool sharedZero_ = true;
    // Middle spectra that belong to the running sum but are not in it yet,
    // oldest first: they are still in the ring (a middle spectrum stays there
    // for kMiddleSlot more pushes), and adding up to kPending of them in one
    // pass over the sum reads and writes the sum once instead of once each.
    // Every bin gets the same additions in the same order, so the sum holds
    // exactly the values it would have had; FlushShared brings it up to date
    // before anything reads it.
    static constexpr int kPending = kMiddleSlot + 1;
    const float* pending_[kPending] = {};
    int pendingCount_ = 0;
    int pushed_ = 0;
    // Work arrays of workPoints_ (+ smoothing width) values.
    float* average_ = nullptr;
    float* smoothed_ = nullptr;
    float* boxA_ = nullptr;
    float* boxB_ = nullptr;
    int workPoints_ = 0;
    int boxPoints_ = 0;
    int sumThresholdWidth_ = 0;
    float sumThresholdAmplitude_ = 0.0f;
    float sumThreshold_ = 0.0f;
    bool haveNoiseFloor_ = false;
    CKWindowedSpectrum spectrum_;
    CKNoiseFloor floor_;
};

// Test seams: while true, this thread's carrier searches average and smooth
// every bin of the band instead of only where the chunk bounds allow a run
// (EveryBin), and add each middle spectrum to the carriers' running sum at
// once instead of a few at a time (SumEachSpectrum).
namespace cksearch {
extern thread_local bool gCarrierSearchEveryBin;
extern thread_local bool gCarrierSearchSumEachSpectrum;
}
