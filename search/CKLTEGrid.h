#pragma once
// Building blocks of the LTE uplink slot generator (3GPP TS 36.211): the
// resource grid of a type-1 frame (20 slots, each subcarriers by SC-FDMA
// symbols), a stand-alone SC-FDMA symbol, the PUSCH demodulation reference
// signal made from Zadoff-Chu sequences, and the length-31 Gold sequence.
//
// Failures are heap CKErrors, code 0 with the texts below (code 1 for a failed
// allocation); every method names itself on the call stack.

#include "signal/CKComplex.h"

#include <cstdint>

// One SC-FDMA symbol: element (j, rb) is subcarrier j of resource block rb.
class CKLTESC_FDMASymbol {
public:
    int32_t subcarriersPerRB = 0;
    int32_t numRBs = 0;
    CKComplex* data = nullptr; // owned, subcarriersPerRB * numRBs; (j, rb) at rb * subcarriersPerRB + j

    CKLTESC_FDMASymbol() = default;
    ~CKLTESC_FDMASymbol();
    CKLTESC_FDMASymbol(const CKLTESC_FDMASymbol&) = delete;
    CKLTESC_FDMASymbol& operator=(const CKLTESC_FDMASymbol&) = delete;

    // Reallocates only when the size changes, then zero-fills. "Invalid
    // number of subcarriers." (<= 0), "Invalid number of resource blocks."
    // (<= 0).
    void SetSize(int subcarriersPerRB, int numRBs);
    // "Invalid resource block index.", "Invalid subcarrier index.", "No data
    // in SC_FDMA symbol. Call SetSize() first.".
    void SetElement(int j, int rb, CKComplex value);
    void ZeroFill();
    int NumSubcarriers() const { return subcarriersPerRB * numRBs; }
};

class CKLTESlot {
public:
    int32_t numRBs = 0;
    int32_t subcarriersPerRB = 0;
    int32_t numSymbols = 0;
    int32_t numSubcarriers = 0;
    CKLTESC_FDMASymbol* symbolCopy = nullptr; // owned: the last GetSC_FDMASymbolPtr
    CKComplex* grid = nullptr;                // owned; (k, l) at l * numSubcarriers + k

    CKLTESlot() = default;
    ~CKLTESlot();
    CKLTESlot(const CKLTESlot&) = delete;
    CKLTESlot& operator=(const CKLTESlot&) = delete;

    // A zeroed grid. "Invalid number of resource blocks." outside 1..100;
    // the other sizes must be positive too ("Invalid number of subcarriers.",
    // "Invalid number of symbols.").
    void SetSize(int symbols, int subcarriersPerRB, int numRBs);
    // "Invalid total subcarrier index.", "Invalid symbol index.", "No data in
    // slot. Call SetSize() first.".
    void SetElement(int k, int l, CKComplex value);
    CKComplex GetElement(int k, int l) const;
    // A new copy of symbol l that the caller owns ("Invalid symbol index.",
    // "No data in slot. Call SetSize() first.").
    CKLTESC_FDMASymbol* GetSC_FDMASymbolCopy(int l) const;
    // A fresh copy of symbol l kept (and owned) by the slot; the previous one
    // is freed.
    CKLTESC_FDMASymbol* GetSC_FDMASymbolPtr(int l);
};

class CKLTEFrameType1 {
public:
    static constexpr int kNumSlots = 20;
    CKLTESlot* slots[kNumSlots] = {}; // owned; null before SetSize

    CKLTEFrameType1() = default;
    ~CKLTEFrameType1();
    CKLTEFrameType1(const CKLTEFrameType1&) = delete;
    CKLTEFrameType1& operator=(const CKLTEFrameType1&) = delete;

    // Replaces the slots with 20 new ones of the size.
    void SetSize(int numRBs, int subcarriersPerRB, int symbols);
    // "Invalid slot index." outside 0..19, "No data in frame. Call SetSize()
    // first.".
    CKLTESlot* GetSlotPtr(int index) const;

private:
    void Release();
};

// The PUSCH demodulation reference signal (36.211 section 5.5.2.1) for
// allocations of M >= 36 subcarriers.
class CKLTEReferenceGen {
public:
    int32_t numSubcarriers = 0;       // M
    CKComplex* baseSequence = nullptr; // owned, M
    int32_t zcLength = 0;             // N_ZC, the largest prime below M
    CKComplex* zcSequence = nullptr;   // owned, N_ZC
    int32_t refLength = 0;            // 2 M
    CKComplex* reference = nullptr;    // owned, 2 M: an even slot's M values, then the odd slot's

    CKLTEReferenceGen() = default;
    ~CKLTEReferenceGen();
    CKLTEReferenceGen(const CKLTEReferenceGen&) = delete;
    CKLTEReferenceGen& operator=(const CKLTEReferenceGen&) = delete;

    // The q-th root sequence x_q(m) = exp(-j pi q m (m + 1) / N_ZC) for group
    // u (0..29) and base sequence v (0..1): "Invalid value for group number
    // u.", "Invalid value for base sequence number v.", the prime table's
    // range failures for M.
    void MakeQthRootZCSequence(int M, int u, int v);
    // r(n) = x_q(n mod N_ZC), n < M. "No Qth root Zadoff-Chu sequence data.
    // Call MakeQthRootZCSequence() first.".
    void MakeBaseSequence(int M);
    // reference(i) = exp(j alpha i) r(i mod M), i < 2 M, with alpha = 2 pi
    // ((nDMRS1 + nDMRS2 + nPRS) mod 12) / 12 from CKLTEInfo. "Invalid number
    // of subcarriers in reference sequence." (M < 1), "Reference sequence not
    // yet implemented for this number of subcarriers." (M = 12 or 24).
    void MakePUSCHDemodRef(int u, int v, int nPRS, int M);

    // q for N_ZC and (u, v): qbar = N_ZC (u + 1) / 31 in single precision,
    // q = floor(qbar + 1/2) + v (-1)^floor(2 qbar).
    static int RootIndex(int zcLength, int u, int v);
};

// The pseudo-random sequence of 36.211 section 7.2: c(n) = (x1(n + 1600) +
// x2(n + 1600)) mod 2, x1 starting 1, 0, 0, ..., x2 from the bits of c_init.
class CKLTEPNSequenceGen {
public:
    int32_t length = 0;
    uint8_t* bits = nullptr; // owned, length values 0 or 1

    CKLTEPNSequenceGen() = default;
    ~CKLTEPNSequenceGen();
    CKLTEPNSequenceGen(const CKLTEPNSequenceGen&) = delete;
    CKLTEPNSequenceGen& operator=(const CKLTEPNSequenceGen&) = delete;

    // c(0) .. c(length - 1). "Invalid number of points." for length < 0.
    void MakeSequence(int length, uint32_t cInit);
    // "Invalid index into PN sequence.", "Null pointer to PN sequence. Call
    // MakeSequence() first.".
    int GetValue(int n) const;
    // sum over i = 0..7 of c(n + i) 2^i; needs n >= 0 and n + 8 < length.
    int ComputeIntValue(int n) const;
};
