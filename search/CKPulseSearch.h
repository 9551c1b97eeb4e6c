#pragma once
// Finds pulses in blocks of complex baseband samples by their instantaneous
// power p = |x|^2 * 0.01 W. A pulse opens at a sample whose power is above
// the threshold and closes at the first sample below a level 3 dB lower
// (hysteresis). Each pulse gives its peak power, its average power (the root
// mean square of p over the pulse), its start time and width, its 10 %-90 %
// rise and fall times (interpolated between samples, measured on the slopes
// around the first and last local maxima of the pulse) and its PRI, the time
// since the start of the pulse before it (0 for the first pulse of a search).
//
// A pulse still open at the end of a block stays open: the next block goes on
// with it and closes it, so it is reported once with the start, PRI and rise
// of its first block and the energy and peak of all its samples. Search leaves
// in `results` the pulses that ended in its block, in the order of their ends;
// ProcessFinalResults, after the last block, closes a pulse still open after
// its last sample (its width then runs to the end of that sample, and it has
// no fall) and starts the PRI chain afresh.
//
// Errors are heap CKErrors with the texts below and each method's name on the
// call stack.

#include "search/CKPulseSearchResultList.h"
#include "signal/CKComplex.h"

class CKPulseSearch {
public:
    // Settings: the runner writes the block, its rate and start time before
    // each Search; the session writes the threshold at set-up and clears
    // pulseOpen at the start of a search.
    bool pulseOpen = false;
    int numInputPoints = 0;     // N
    float threshold = -40.0f;   // dBm to open a pulse; it closes 3 dB lower
    double inputStartTime = 0.0; // s, time of the block's first sample
    double sampleRate = 0.0;    // Hz
    const CKComplex* input = nullptr; // not owned
    CKPulseSearchResultList* results = nullptr; // owned

    CKPulseSearch() = default;
    ~CKPulseSearch();
    CKPulseSearch(const CKPulseSearch&) = delete;
    CKPulseSearch& operator=(const CKPulseSearch&) = delete;

    // "NULL pointer to input data.", "Invalid number of input points.",
    // "Invalid input sample rate.".
    void Search();
    // Closes a pulse still open at the end of the last block; `results` then
    // holds it or nothing. Frees the power array.
    void ProcessFinalResults();

    // The three steps of Search, at sample i of the current block.
    void StartAPulse(int i);
    void EndAPulse(int i);
    void ContinueAPulse();

    // Power of the current block's samples in W (valid after Search).
    const float* Power() const { return power_; }

private:
    void Run();
    void Close(int end, int fallFrom, bool addLastBlock);
    int FirstSampleInBlock() const;

    float peak_ = 0.0f;        // W, of the open pulse
    double energy_ = 0.0;      // sum of p^2 over the open pulse's samples so far
    double pulseStart_ = 0.0;  // s, of the open or latest pulse
    bool havePrevious_ = false; // a pulse has started since the search began
    double riseTime_ = 0.0;    // s, of the open pulse
    double fallTime_ = 0.0;    // s, of the latest ended pulse
    double pri_ = 0.0;         // s, of the open pulse
    float* power_ = nullptr;   // p of every sample of the block
    int capacity_ = 0;
    bool accumulated_ = false; // the open pulse's samples of this block are in energy_
};
