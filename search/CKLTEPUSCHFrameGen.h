#pragma once
// One slot of an LTE uplink shared channel (PUSCH) as 3GPP TS 36.211 builds
// it, and the reference of the LTE search cut out of it:
//
//   data bits -> symbol mapper (BPSK .. 64QAM, section 7.1)
//             -> transform precoder (a DFT of M points per symbol, 5.3.3)
//             -> resource mapper (the slot's symbols except the DMRS one)
//             -> DMRS (Zadoff-Chu with cyclic shift, 5.5.2.1) on its symbol
//             -> SC-FDMA (subcarriers 15 kHz apart, half a subcarrier off
//                0 Hz, with cyclic prefixes; 5.6)
//             -> band-limit filter, scaled so the largest real or imaginary
//                part is 1.
//
// The parameters come from CKLTEInfo. The DFT of M points (not a power of
// two) and the SC-FDMA sums are chirp-Z transforms that stay set up between
// calls.
//
// Failures are heap CKErrors, code 0 with the texts below (code 1 for a failed
// allocation); every method names itself on the call stack.

#include "dsp/CKCZT.h"
#include "search/CKLTEGrid.h"
#include "signal/CKComplex.h"

#include <cstdint>

class CKLTESymbolMapper {
public:
    int32_t modulationType = 0; // 1 BPSK, 2 QPSK, 3 16QAM, 4 64QAM
    int32_t numSymbols = 0;
    CKComplex* symbols = nullptr; // owned, numSymbols

    CKLTESymbolMapper() = default;
    ~CKLTESymbolMapper();
    CKLTESymbolMapper(const CKLTESymbolMapper&) = delete;
    CKLTESymbolMapper& operator=(const CKLTESymbolMapper&) = delete;

    // "Unknown modulation type." outside 1..4.
    void SetModulationType(int type);
    // 1, 2, 4 or 6; "Unknown modulation type." outside 1..4.
    static int GetBitsPerSymbol(int type);
    // n bits (one a byte, the lowest bit counts) to n / bits-per-symbol
    // symbols; leftover bits are ignored. "Null pointer to input bits.",
    // "Invalid number of input bits." (n < 1), "Invalid number of symbols to
    // be created." when not one symbol results.
    void Encode(const uint8_t* bits, int n);
};

class CKLTETransformPrecoder {
public:
    int32_t numSubcarriers = 0; // M of the current set-up
    int32_t numOutput = 0;
    CKComplex* output = nullptr; // owned, numOutput

    CKLTETransformPrecoder() = default;
    ~CKLTETransformPrecoder();
    CKLTETransformPrecoder(const CKLTETransformPrecoder&) = delete;
    CKLTETransformPrecoder& operator=(const CKLTETransformPrecoder&) = delete;

    // Blocks of M symbols to z[k] = (1 / sqrt M) sum_i x[i] exp(-j 2 pi i k /
    // M). "Null pointer to modulated symbols.", "Invalid number of input
    // symbols." unless n is a positive multiple of M (M >= 2).
    void Encode(const CKComplex* symbols, int n, int M);

private:
    CKCZT czt_;
};

class CKLTEResourceMapper {
public:
    // Puts values (times amplitude) on the slot's symbols 0..numSymbols-1
    // except skipSymbol, subcarrier by subcarrier, until they or the slot run
    // out; returns how many it placed. "Null pointer to input data.",
    // "Invalid number of input symbols." (count < 1), "Null pointer to slot.".
    static int Encode(const CKComplex* values, int count, CKLTESlot* slot, int skipSymbol,
                      float amplitude);
    // M values (times amplitude) on subcarriers 0..M-1 of symbol l. "Null
    // pointer to input reference data.", "Invalid number of input reference
    // symbols." (count < M or M < 1), "Null pointer to slot.".
    static void EncodeReference(const CKComplex* values, int count, CKLTESlot* slot, int l,
                                float amplitude);
};

class CKLTEBasebandProc {
public:
    int32_t numOutput = 0;
    CKComplex* output = nullptr; // owned: the prefix, then the useful part

    CKLTEBasebandProc() = default;
    ~CKLTEBasebandProc();
    CKLTEBasebandProc(const CKLTEBasebandProc&) = delete;
    CKLTEBasebandProc& operator=(const CKLTEBasebandProc&) = delete;

    // Sample n (0 .. CP + N - 1) = sum_k a_k exp(j 2 pi f_k (n - CP) / fs),
    // f_k = -(M - 1) 7500 Hz + 15 kHz k: the prefix is the same sum at the
    // negative times. CP is CKLTEInfo's cpFirst for index 0, else cpOther.
    // "Null pointer to input SC_FDMA symbol.", "Null pointer to SC_FDMA
    // symbol data.", "Invalid size for an SC-FDMA symbol." (not M
    // subcarriers).
    void TransmitPrefixAndSymbol(const CKLTESC_FDMASymbol* symbol, int index);

private:
    // One set-up per prefix length: a slot alternates between the two.
    CKCZT first_;
    CKCZT other_;
};

class CKLTEPUSCHFrameGen {
public:
    bool shapePulses = false;
    int32_t numSlots = 0;
    int32_t numSymbols = 0;
    int32_t numPrecoded = 0;
    int32_t numRBs = 0;
    int32_t subcarriersPerRB = 0;
    int32_t symbolsPerSlot = 0;
    int32_t numSamples = 0;
    double sampleRate = 0.0;
    CKComplex* symbols = nullptr;  // owned, numSymbols
    CKComplex* precoded = nullptr; // owned, numPrecoded
    CKComplex* baseband = nullptr; // owned, numSamples
    CKLTEFrameType1* frame = nullptr; // owned

    CKLTEPUSCHFrameGen() = default;
    ~CKLTEPUSCHFrameGen();
    CKLTEPUSCHFrameGen(const CKLTEPUSCHFrameGen&) = delete;
    CKLTEPUSCHFrameGen& operator=(const CKLTEPUSCHFrameGen&) = delete;

    // A new grid of CKLTEInfo's size.
    void Initialize();
    // One slot from n bits: "Null pointer to input bits.", "Invalid number of
    // input bits.", "No frame. Call Initialize() first.", then the stages.
    void Generate(const uint8_t* bits, int n);

    void ModulateBits(const uint8_t* bits, int n);
    void PrecodeSymbols();
    void AllocateResources();
    void AddReferences();
    void GenerateBaseband();
    void ShapePulses();

private:
    CKLTESymbolMapper mapper_;
    CKLTETransformPrecoder precoder_;
    CKLTEBasebandProc basebandProc_;
};

// The first n bits of the 15-bit maximal-length sequence of the LTE
// reference's data: the register starts at 0; each step outputs its bit 14,
// shifts left within 15 bits and, after a 0, adds 3. It starts with 14 zeros
// and a one and repeats every 32,767 bits.
void MakePN15Bits(uint8_t* bits, int n);

// The DMRS symbol, cyclic prefix included, of a slot made with CKLTEInfo's
// parameters from PN15 data: cpOther + fftSize samples at 30.72 MHz.
class CKLTEReference {
public:
    int32_t numPoints = 0;
    double sampleRate = 0.0;
    CKComplex* data = nullptr; // owned

    CKLTEReference() = default;
    ~CKLTEReference();
    CKLTEReference(const CKLTEReference&) = delete;
    CKLTEReference& operator=(const CKLTEReference&) = delete;

    void Compute();
    // Where the reference starts in the slot.
    static int FirstSample();
};
