#pragma once
// The LTE uplink parameters of the standard-signal search, one set per
// process: the Standard Search dialog stores the bandwidth, cyclic-prefix and
// modulation types and calls Initialize; the search thread reads the derived
// values while it builds its reference. Until Initialize has run everything
// is 0 (the sample period aside), so an LTE search cannot size its grid and
// finds nothing.
//
// Values after Initialize (3GPP TS 36.211, type-1 frame at 30.72 MHz):
//
//   bandwidth type     1    2    3    4    5    6   ("1.4" .. "20 MHz")
//   resource blocks    6   15   25   50   75  100
//   cyclic prefix      normal: 7 symbols, prefixes 160 / 144, DMRS symbol 3
//                      extended: 6 symbols, prefixes 512 / 512, DMRS symbol 2
//   modulation         1 BPSK, 2 QPSK, 3 16QAM, 4 64QAM
//
// Failures are heap CKErrors, code 0, with CKLTEInfo::Initialize (or
// CKLTEBandlimitFilter::Apply) on the call stack.

#include "signal/CKComplex.h"

#include <vector>

#include <cstdint>

class CKLTEInfo {
public:
    static bool groupHopping;     // nothing sets them: the DMRS uses group 0,
    static bool sequenceHopping;  // sequence 0 and the cyclic shift of slot 0
    static int32_t cellId;
    static int32_t nDMRS1;
    static int32_t nDMRS2;
    static int32_t deltaSS;
    static int32_t numSubcarriers;   // M = 12 numRBs
    static int32_t fftSize;          // 2048
    static int32_t cpFirst;          // prefix of a slot's first symbol
    static int32_t cpOther;          // prefix of the others
    static int32_t slotLength;       // 15,360 samples (0.5 ms)
    static int32_t frameLength;      // 307,200 samples (10 ms)
    static int32_t dmrsSymbol;       // index of the DMRS symbol in the slot
    static int32_t subcarriersPerRB; // 12
    static int32_t numRBs;
    static int32_t symbolsPerSlot;
    static int32_t puschSubcarriers; // subcarriers given to the DMRS
    static float amplitude;          // factor of every symbol on the grid
    static double sampleRate;        // 30.72 MHz
    static double samplePeriod;      // 1 / 30.72 MHz, set at process start
    static int32_t bandwidthType;    // 1..6
    static int32_t cpType;           // 1 normal, 2 extended
    static int32_t modulationType;   // 1..4

    // Checks the types in this order ("Unknown bandwidth type.", "Unknown
    // cyclic prefix (CP) type.", "Unknown modulation type."), then stores them
    // and sets every derived member. A failure changes nothing.
    static void Initialize(int bandwidthType, int modulationType, int cpType);
    // The same with the stored types.
    static void Initialize();
};

// The band-limit filter of each bandwidth type (search/CKSearchFilterTaps.h):
// same-length, zero-delay filtering of complex samples in place. "Null
// pointer to input data.", "Invalid number of input points" (n <= 0),
// "Unknown bandwidth type." outside 1..6; the block must hold at least as
// many samples as the filter has taps.
//
// The tables are designed for 30.72 MHz. Samples at another rate take the
// filter of the same band in hertz designed for their rate (ForRate).
class CKLTEBandlimitFilter {
public:
    static void Apply(CKComplex* samples, int n, int bandwidthType);
    // The filter's taps and their count; null outside 1..6.
    static const float* Taps(int bandwidthType, int* count);

    // The band-limit filter of the type for samples at `rate` Hz: the
    // table within 1 Hz of 30.72 MHz; elsewhere a symmetric filter of unit
    // DC gain designed for the rate (Kaiser-windowed sinc) that is 3 dB down
    // at the table's -3 dB edge in hertz and at least 40 dB down from its
    // -40 dB edge, or from half the rate when that comes first. No taps at
    // all (nothing to filter) when the pass band reaches to within 2 % of the
    // rate of half the rate. "Unknown bandwidth type." outside 1..6,
    // "Invalid input sample rate." for a rate <= 0.
    static void ForRate(int bandwidthType, double rate, std::vector<float>& taps);
    // -3 dB and -40 dB edges of the type's filter, Hz.
    static void Edges(int bandwidthType, double* f3, double* f40);
};
