#pragma once
// The synthetic references of the standard-signal search and the receive
// filters the searched samples pass through:
//
//  - the eight GMSK training sequences of a GSM normal burst (3GPP TS 45.002),
//    differentially encoded, shaped by the BT 0.3 Gaussian pulse and turned
//    into phase;
//  - the eight 8PSK training sequences of an EDGE normal burst, Gray-mapped
//    (TS 45.004), rotated by 3 pi / 8 per symbol and shaped by the 8PSK pulse;
//  - the short training sequence of an 802.11a/g preamble: ten periods of the
//    16-sample short symbol at 20 MHz.
//
// The GSM and EDGE references pass through the same receive filter as the
// searched block, so that both see the same band limit. The references are
// scaled by their oversampling; the search normalises the correlation, so
// only their shape matters.
//
// Errors are heap CKErrors, code 0 with the texts below (code 1 for a failed
// allocation), each method naming itself on the call stack. A failed Compute
// leaves the object as it was.

#include "signal/CKComplex.h"

#include <cstdint>

// GSM symbol rate, Hz (1625000 / 6).
inline constexpr double kGsmSymbolRate = 1625000.0 / 6.0;
inline constexpr int kNumTrainingSequences = 8;
inline constexpr int kTrainingSymbols = 26;

// Training sequence tsc (0..7) of a GSM normal burst: 26 bits, one byte each.
// Null outside 0..7.
const uint8_t* GsmTrainingBits(int tsc);
// The 8PSK training sequence of the same number: 78 bits (26 symbols of 3).
const uint8_t* EdgeTrainingBits(int tsc);
// The 8PSK Gray mapping of TS 45.004: the symbol's phase in multiples of
// pi / 4 for its bits (b0, b1, b2), each 0 or 1.
int EdgeGrayIndex(int b0, int b1, int b2);

// What every reference holds.
class CKReferenceSignal {
public:
    int numPoints = 0;
    int samplesPerSymbol = 0;  // oversampling of the GSM and EDGE references
    double sampleRate = 0.0;   // Hz
    CKComplex* data = nullptr; // owned, numPoints

    CKReferenceSignal() = default;
    virtual ~CKReferenceSignal();
    CKReferenceSignal(const CKReferenceSignal&) = delete;
    CKReferenceSignal& operator=(const CKReferenceSignal&) = delete;

protected:
    // Takes over a finished buffer of n samples at the rate.
    void Replace(CKComplex* samples, int n, double rate);
};

class CKGSMModTS : public CKReferenceSignal {
public:
    // Fills the reference of training sequence tsc at samplesPerSymbol:
    // 26 S samples at S times the symbol rate. "Invalid training sequence
    // code number." outside 0..7, "Invalid number of samples per symbol."
    // outside 4..64 (the receive filter needs 83 samples).
    void Compute(int tsc);
};

class CKEDGEModTS : public CKReferenceSignal {
public:
    // As CKGSMModTS::Compute, with the EDGE training sequence.
    void Compute(int tsc);
};

class CKWLANaShortTS : public CKReferenceSignal {
public:
    // 160 samples at 20 MHz.
    void Compute();
};

// The receive filters: same-length, zero-delay filtering with the filter's
// real taps. "Null pointer to input data.", "Invalid number of input points."
// (n <= 0); the block must hold at least as many samples as the filter has
// taps ("Too few input points for the filter length.").
class CKGSMReceiveFilter {
public:
    static void ApplyInPlace(CKComplex* data, int n);
};

class CKEDGEReceiveFilter {
public:
    static void ApplyInPlace(CKComplex* data, int n);
};

class CKWLANaReceiveFilter {
public:
    static void ApplyInPlace(CKComplex* data, int n);
};

// Filters n complex samples in place with count real taps after the checks of
// the receive filters; the caller names itself.
void ApplyRealFilter(const float* taps, int count, CKComplex* data, int n);
