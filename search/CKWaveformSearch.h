#pragma once
// Finds a user-supplied reference waveform in one block of complex samples by
// normalised cross-correlation: the block is shifted down by `shiftFreq`
// (unless that lies within 1 Hz of 0), decimated by the largest
// 2-3-5-7-smooth factor that keeps it at or above the waveform's own rate
// (one factor for every block of a search), and the waveform is resampled to
// the block's rate once and kept in that form; brought down, it keeps only
// the band the block's rate holds.
//
// Normalisation divides each correlation value by sqrt(E_w E_in), E_w the
// waveform's energy and E_in the block's energy under the waveform:
//   - single: E_in at the lag of the overall peak serves every lag;
//   - rigorous: every lag has its own E_in, a running sum kept in double,
//     summed exactly at the first lag, at least every max(100, waveform
//     length) lags (so the exact sums cost at most about one operation per
//     lag), and again whenever the running value falls below a millionth of
//     the largest since the last exact sum (after a loud stretch the
//     running value would otherwise be mostly rounding). A lag with no energy
//     under the waveform gets a factor of 0: no match there.
// Every local maximum at or above the confidence limit becomes a result; two
// closer than the waveform's length less a sample of the block are one (an
// echo or a flank of the stronger), so copies back to back are two.
//
// A block shorter than the (resampled) waveform yields no result.
//
// The adapter writes the settings, hands the waveform once to SetWaveform and
// each block to SetInput, calls Search and reads `results`. Search reports its
// own errors ("Processing Error" box, or the error log while a remote client
// is connected) and returns normally, keeping the results found so far; the
// block's samples are freed at the end of each Search.
//
// Progress goes to `progress` (range 4: shift, decimation, correlation,
// normalisation); an abort requested through it stops after the current
// stage with no results and sets `aborted`.
//
// When the session reads a recording in overlapping blocks (and says so in
// overlapBefore and overlapAfter), a match near either end of a block is
// weighed with the neighbouring block's matches there (CKBlockSeam.h), so
// that a signal across the seam is reported once, by the block that holds
// its peak. The matches within one
// waveform of where the next block begins therefore come out with the next
// block's results, or from PutOutHeldResults when no next block comes. A
// match's strength is its normalised value under rigorous normalisation
// (each lag's own energy), else the correlation's magnitude before the
// block's single factor.

#include "dsp/CKCorrelate.h"
#include "dsp/CKProgressSink.h"
#include "search/CKBlockSeam.h"
#include "search/CKWaveformSearchResultList.h"
#include "signal/CKComplex.h"

class CKCArrayTD;
class CKCDecimate;
class CKCIQDemod;

class CKWaveformSearch {
public:
    bool rigorousNormalization = false;
    float confidenceLimit = 0.0f; // percent
    double shiftFreq = 0.0;       // Hz from the block's 0 Hz
    bool aborted = false;         // result: the last Search stopped early
    CKCArrayTD* waveform = nullptr; // owned: the reference, at the block's rate after a Search
    CKCArrayTD* input = nullptr;    // owned: the block; its samples are freed by Search
    CKCIQDemod* iqDemod = nullptr;     // owned, from the first Search
    CKCDecimate* decimator = nullptr;  // owned, from the first Search
    CKCorrelate* correlator = nullptr; // owned, from the first Search: its arrays serve every block
    CKWaveformSearchResultList* results = nullptr; // owned: the last Search's results
    CKProgressSink* progress = nullptr; // not owned; may be null
    // Points at the start of the block that the previous block of the same
    // search held too (0: none before it), and at its end that the next
    // block will hold too (0: none follows). The session sets both before
    // each Search; a block searched on its own keeps 0 and 0.
    int overlapBefore = 0;
    int overlapAfter = 0;

    CKWaveformSearch() = default;
    ~CKWaveformSearch();
    CKWaveformSearch(const CKWaveformSearch&) = delete;
    CKWaveformSearch& operator=(const CKWaveformSearch&) = delete;

    // Copy samples, rate, start time and origins. "Null pointer to input
    // data.", "Invalid number of input points.", "Invalid input sample
    // rate."; the error passes to the caller.
    void SetWaveform(const CKCArrayTD* reference);
    void SetInput(const CKCArrayTD* block);
    void Search();
    // The matches held back for a next block that will not come replace the
    // result list (which is left empty when none were held).
    void PutOutHeldResults();
    // A new search: matches held from an earlier block are dropped.
    void ForgetHeldResults() { seam_.Clear(); }

    // The rigorous factors 1 / sqrt(E_in(i) E_w) of lags 0..lags-1 of x
    // under a waveform of `length` samples and energy energyW (0 where
    // either energy is not above 0).
    static void RigorousFactors(const CKComplex* x, int length, int lags, double energyW, float* factors);

private:
    void Run();
    // The waveform as SetWaveform gave it (the resampled form is made from
    // it); taken from `waveform` at the first Search when that was filled
    // directly.
    CKCArrayTD* original_ = nullptr;
    bool Stop(int stage);
    // The waveform's transforms, made once per waveform (and transform
    // length) rather than once per block; set again whenever SetWaveform or
    // a resampling replaces the waveform's samples.
    CKCorrelateBank bank_;
    const CKComplex* bankData_ = nullptr; // the samples the bank was set to
    int bankPoints_ = 0;
    CKBlockSeam<CKWaveformSearchResultList> seam_;
};
