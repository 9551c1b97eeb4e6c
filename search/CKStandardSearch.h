#pragma once
// Finds the training or reference signals of GSM, EDGE, 802.11a/g and the LTE
// uplink in one block of complex samples by normalised cross-correlation, at
// one carrier offset or stepped over a range of them.
//
// For each carrier the block is shifted down by the carrier (unless it lies
// within 1 Hz of 0) and each selected standard, in the order GSM, EDGE,
// 802.11a/g, LTE:
//   - decimates the shifted block by the largest 2-3-5-7-smooth factor that
//     keeps it at or above the standard's rate, and filters it with the
//     standard's receive filter (LTE's band limit passes the same band in
//     hertz at every rate);
//   - correlates it with each of the standard's references, brought to the
//     block's rate, and when that is lower, limited to the band it holds (the
//     references are made and resampled once per rate and, for LTE, per
//     parameter set, and kept; references of one length, as the eight
//     training sequences are, share the transforms of each block and are
//     themselves transformed once, CKCorrelateBank);
//   - normalises the correlation by the energies of the reference and of the
//     block under the reference at the peak lag, and reports every local
//     maximum at or above the confidence limit.
//
// Every standard and every carrier sees the same shifted samples. A block
// shorter than a standard's (resampled) reference yields no result for that
// standard.
//
// The search session's adapter writes the settings fields, hands each block to
// SetInput, calls Search and reads `results`. Search reports its own errors
// ("Processing Error" box, or the error log while a remote client is
// connected) and returns normally; a failed standard ends only that standard
// for the current carrier.
//
// Progress goes to `progress` (range = carriers times selected standards, one
// step each, reset at the end). An abort requested through it stops after the
// current standard, keeping the results found so far, and sets `aborted`.
//
// When the session reads a recording in overlapping blocks (and says so in
// overlapBefore and overlapAfter), a match near either end of a block is
// weighed with the neighbouring block's matches there (CKBlockSeam.h), so
// that a signal across the seam is reported once, by the block that holds
// its peak. The matches within one
// reference of where the next block begins therefore come out with the next
// block's results, or from PutOutHeldResults when no next block comes. The
// key of a match is its carrier, standard and training sequence; its
// strength the correlation's magnitude before the normalisation, whose
// factor belongs to each block.

#include "dsp/CKCorrelate.h"
#include "dsp/CKFIR.h"
#include "dsp/CKProgressSink.h"
#include "search/CKBlockSeam.h"
#include "search/CKStandardSearchResultList.h"
#include "search/CKStandardType.h"
#include "signal/CKComplex.h"

#include <cstdint>
#include <memory>
#include <vector>

class CKCArrayTD;
class CKCDecimate;
class CKCIQDemod;

// Every StandardType bit.
inline constexpr int kAllStandards = StandardGSM | StandardEDGE | Standard80211ag | StandardLTE;

class CKStandardSearch {
public:
    bool carrierStepping = false;
    float confidenceLimit = 0.0f; // percent
    double carrierFreq = 0.0;     // Hz from the block's 0 Hz; centre of the range when stepping
    double currentCarrier = 0.0;  // Hz, the carrier being searched
    double carrierRange = 0.0;    // Hz, half width of the stepping range
    double carrierIncrement = 0.0; // Hz
    uint8_t standards = 0;        // StandardType bits
    bool aborted = false;         // result: the last Search stopped early
    CKCArrayTD* input = nullptr;  // owned: the block to search
    CKCIQDemod* iqDemod = nullptr;      // owned, from the first Search
    CKCDecimate* decimator = nullptr;   // owned, from the first Search
    CKCorrelate* correlator = nullptr;  // owned, from the first Search
    CKStandardSearchResultList* results = nullptr; // owned: the last Search's results
    CKProgressSink* progress = nullptr; // not owned; may be null
    // Points at the start of the block that the previous block of the same
    // search held too (0: none before it), and at its end that the next
    // block will hold too (0: none follows). The session sets both before
    // each Search; a block searched on its own keeps 0 and 0.
    int overlapBefore = 0;
    int overlapAfter = 0;

    CKStandardSearch();
    ~CKStandardSearch();
    CKStandardSearch(const CKStandardSearch&) = delete;
    CKStandardSearch& operator=(const CKStandardSearch&) = delete;

    // Copies samples, rate, start time and origins. "Null pointer to input
    // data.", "Invalid number of input points.", "Invalid input sample
    // rate."; the error passes to the caller.
    void SetInput(const CKCArrayTD* block);
    void Search();
    // The matches held back for a next block that will not come replace the
    // result list (which is left empty when none were held).
    void PutOutHeldResults();
    // A new search: matches held from an earlier block are dropped.
    void ForgetHeldResults() { seam_.Clear(); }

    // The shortest block, in seconds, that the selected standards need: the
    // longest of their references (LTE's DMRS symbol with its cyclic
    // prefix); 0 when none is selected. The session's blocks overlap by as
    // much.
    double GetMinimumDuration() const;
    // "GSM", "EDGE", "802.11a/g" or "LTE" for one StandardType bit (true),
    // "Unknown" for anything else (false); cut to the buffer's size.
    static bool GetStandardName(char* text, int size, int standard);

    // The decimation factor that a standard's search uses for a block at
    // `rate`: the largest 2-3-5-7-smooth integer not above rate / targetRate,
    // a ratio within kDecimationTolerance (relative) below an integer
    // counting as that integer; 1 below 2.
    static constexpr double kDecimationTolerance = 1e-6;
    static int DecimationFactor(double rate, double targetRate);

    // A segment of n samples at `rate` (a reference cut out of a longer
    // signal) at `newRate`: band-limited (Fourier) resampling of the segment
    // continued smoothly past its end, so that its end and start do not meet
    // in a step; when the new rate is lower, only the band it holds is kept.
    // Returns a buffer of *count samples (the segment's span at the new rate)
    // from the project's allocator, which the caller frees.
    static CKComplex* ResampleSegment(const CKComplex* samples, int n, double rate, double newRate, int* count);

private:
    struct Reference {
        int numPoints = 0;
        double sampleRate = 0.0;
        double seconds = 0.0; // the reference's own length, at its own rate
        float energy = 0.0f;
        CKComplex* data = nullptr; // owned
        ~Reference();
    };
    // A standard's references at one block rate (and LTE parameter set).
    // References of one length are correlated together through `bank`, each
    // into its own correlator.
    struct ReferenceSet {
        double rate = 0.0;
        std::vector<int32_t> key;
        std::vector<std::unique_ptr<Reference>> items;
        CKCorrelateBank bank; // empty unless every item has one length
        std::vector<std::unique_ptr<CKCorrelate>> correlators; // one per item, with the bank
        std::vector<CKCorrelate*> outputs;                     // the same, for the bank
    };
    using Block = const CKComplex*;

    void SearchGSM(Block samples, int n, double rate, double startTime);
    void SearchEDGE(Block samples, int n, double rate, double startTime);
    void SearchWLANa(Block samples, int n, double rate, double startTime);
    void SearchLTE(Block samples, int n, double rate, double startTime);
    // Decimation, filter, references and correlation of one standard.
    void SearchStandard(uint8_t bit, Block samples, int n, double rate, double startTime);
    // The standard's references at the rate, made or taken from the cache.
    ReferenceSet& References(uint8_t bit, double rate);
    void MakeReferences(uint8_t bit, ReferenceSet& set);
    // Every reference of the set with the block, then each one's results.
    void CorrelateAll(uint8_t bit, ReferenceSet& refs, const CKComplex* block, int n, double rate,
                      double startTime);
    // The normalisation and results of one reference's correlation
    // (`reference`: its index in its set).
    void TakeResults(uint8_t bit, int reference, const Reference& ref, CKCorrelate& c, const CKComplex* block,
                     double rate, double startTime);
    // The block filtered with the standard's receive filter (or band limit)
    // into work_; false when the block is too short for it.
    bool Filter(uint8_t bit, const CKComplex* source, int n, double rate);
    void Release();

    ReferenceSet gsm_;
    ReferenceSet edge_;
    ReferenceSet wlan_;
    ReferenceSet lte_;
    CKComplex* work_ = nullptr; // the standard's block, filtered
    int workSize_ = 0;
    // The receive filters, their taps set once: GSM and EDGE share theirs.
    CKCFIR gsmFilter_;
    CKCFIR wlanFilter_;
    CKCFIR lteFilter_; // lteTaps_, when there are any
    // The LTE band-limit filter for the last block rate and bandwidth type
    // (no taps: nothing to filter at that rate).
    std::vector<float> lteTaps_;
    int lteTapsType_ = 0;
    double lteTapsRate_ = 0.0;
    // The carrier being searched, counted from the first of the range: part
    // of each match's key.
    long long carrierIndex_ = 0;
    CKBlockSeam<CKStandardSearchResultList> seam_;
};
