#pragma once
// Decimation of complex samples by an integer factor whose only prime factors
// are 2, 3, 5 and 7, in stages: every stage by 7, then by 5, 3 and 2, each a
// low-pass FIR filter (dsp/CKDecimationTaps.h) evaluated only at the outputs
// it keeps. Output i of a stage stands for input sample d i, so the result
// keeps the input's time origin; the block is circular at its ends.
//
// Use: SetDecimationRate (a factor from FindSmoothRate), then Decimate per
// block and read numPoints, sampleRate and data. The rate stays set.
//
// Progress (range = the number of stages, one step per stage, reset at the
// end) goes to the owner's `progress` sink when it gives one; else, with
// `showProgress`, to a progress pop-up with an Abort button ("Decimation
// progress.\nPress Abort to cancel."); else to the first progress bar of
// `statusBar`, when there is one. An abort requested through the sink (the
// pop-up's Abort) stops after the current stage: the object then holds the
// result of the stages done, with numPoints, sampleRate and data in
// agreement. `aborted` tells whether Abort was requested at any time during
// the call, also during the last stage, when the result is complete.
//
// Errors are heap CKErrors, code 0 with the texts below (code 1 for a failed
// allocation), each method naming itself on the call stack. A stage that fails
// leaves the result of the stages before it.
//
// The stages write into two arrays in turn, `data` and a spare one, each
// grown only when a larger block comes, and each stage's filter keeps its
// taps: a search that decimates block after block of one size allocates
// nothing after its first block. `data` stays valid until the next call.

#include "dsp/CKFIR.h"
#include "dsp/CKProgressSink.h"
#include "signal/CKComplex.h"

class CKStatusBar;

// Divides rate by 7 as often as it divides evenly, counting, then by 5, 3 and
// 2; the counts go to the outputs (null ones are skipped). True when 1
// remains. rate <= 0 returns false and writes nothing; otherwise the counts
// are written even when false is returned.
bool FactorRate(int rate, int* sevens, int* fives, int* threes, int* twos);

// The largest m <= n whose only prime factors are 2, 3, 5 and 7; 1 for n <= 1.
int FindSmoothRate(int n);

class CKCDecimate {
public:
    bool showProgress = false;          // owner: a progress pop-up with Abort
    bool aborted = false;               // result: Abort was requested in the last Decimate
    int numPoints = 0;                  // result: samples held
    int decimationRate = 0;             // SetDecimationRate; 0 until then
    int numStagesBy2 = 0;
    int numStagesBy3 = 0;
    int numStagesBy5 = 0;
    int numStagesBy7 = 0;
    double sampleRate = 0.0;            // result: rate of the samples held, Hz
    CKComplex* data = nullptr;          // owned, numPoints: the result
    CKStatusBar* statusBar = nullptr;   // owner, not owned; may be null
    CKProgressSink* progress = nullptr; // owner, not owned; may be null

    CKCDecimate() = default;
    ~CKCDecimate();
    CKCDecimate(const CKCDecimate&) = delete;
    CKCDecimate& operator=(const CKCDecimate&) = delete;

    // Stores the factor and its stage counts when FactorRate(rate) is true and
    // returns true; otherwise returns false and changes nothing.
    bool SetDecimationRate(int rate);

    // Copies n samples and decimates the copy. "Null pointer to input data.",
    // "Invalid number of input points." (n <= 0), "Invalid input sample
    // rate." (rate <= 0), "Coding error: Call SetDecimationRate() first.".
    // A stage needs at least as many outputs as its filter has taps ("Too few
    // input points for the filter length."). samples may be this object's
    // own data.
    void Decimate(const CKComplex* samples, int n, double sampleRate);

private:
    // One stage on the samples held, by stage filter `filter` (0..3 for 7, 5,
    // 3 and 2); d is its factor.
    void DecimateBy(int filter, int d, const float* taps, int numTaps, const char* name);
    // Copies n samples (checked) into data, numPoints = n.
    void Load(const CKComplex* samples, int n);

    // The array the next stage writes into; its contents are not kept.
    CKComplex* spare_ = nullptr;
    CKCFIR filters_[4]; // by 7, 5, 3 and 2, their taps set on first use
};

class CKPrimes {
public:
    // The largest prime below n, from the table of the 197 primes 2 .. 1201.
    // "Number too small." for n <= 2 (no prime lies below 2), "Number too
    // big." above 1201.
    static int MaxPrimeLessThan(int n);
};
