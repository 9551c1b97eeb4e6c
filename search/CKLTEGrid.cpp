/*
 * Stores LTE uplink resource elements and generates the reference and pseudo-random sequences that
 * go with them. A frame owns its slots, and a slot owns one flat grid, from which whole symbols
 * are handed out as copies, so edits to a copy never reach the grid. The reference generator works
 * as a chain: a Zadoff-Chu sequence is extended to a base sequence, which is then phase-shifted
 * using the shifts currently held in CKLTEInfo. Sizes must be set, or sequences made, before
 * elements are read. The methods that replace a single buffer fill in the new one first and free
 * the old one last, so a failed allocation leaves the previous contents usable.
 */
#include "search/CKLTEGrid.h"

#include "dsp/CKCDecimate.h"
#include "framework/CKError.h"
#include "search/CKLTEInfo.h"
#include "signal/CKArrayMath.h"
#include "signal/CKSignalAlloc.h"

#include <cmath>
#include <cstddef>
#include <cstring>

using cksignal::AllocBuffer;
using cksignal::FreeBuffer;
using cksignal::NewObject;

namespace {
constexpr double kPi = 3.14159265358979323846;
const char kNoSymbolData[] = "No data in SC_FDMA symbol. Call SetSize() first.";
const char kNoSlotData[] = "No data in slot. Call SetSize() first.";
const char kBadSymbolIndex[] = "Invalid symbol index.";
const char kNoPN[] = "Null pointer to PN sequence. Call MakeSequence() first.";
const char kBadPNIndex[] = "Invalid index into PN sequence.";

// Runs body with the method's name added to any error that passes.
template <typename Body>
auto Named(const char* name, Body body) -> decltype(body())
{
    try {
        return body();
    } catch (CKError* e) {
        // The same error object travels on, so nested calls each add their name: a bad u given to
        // MakePUSCHDemodRef collects MakeQthRootZCSequence first, then MakePUSCHDemodRef.
        e->AddFunctionName(name);
        throw;
    }
}

CKComplex* NewZeroed(int n)
{
    CKComplex* p = AllocBuffer<CKComplex>(static_cast<std::size_t>(n));
    CKArrayMath::ZeroFill(p, n);
    return p;
}
} // namespace

// ------------------------------------------------------- CKLTESC_FDMASymbol

CKLTESC_FDMASymbol::~CKLTESC_FDMASymbol()
{
    FreeBuffer(data);
}

void CKLTESC_FDMASymbol::SetSize(int perRB, int rbs)
{
    Named("CKLTESC_FDMASymbol::SetSize", [&] {
        if (perRB <= 0)
            throw new CKError("Invalid number of subcarriers.");
        if (rbs <= 0)
            throw new CKError("Invalid number of resource blocks.");
        // The product is formed in 64 bits and capped at 16,777,216, so the int products below and
        // in NumSubcarriers cannot overflow.
        if (static_cast<long long>(perRB) * rbs > 1 << 24)
            throw new CKError("Invalid number of subcarriers.");
        // Only the total decides whether the buffer is replaced: going from 12 x 6 to 6 x 12 keeps
        // the same 72 elements, while the two factors, and with them the meaning of each index,
        // still change.
        if (!data || perRB * rbs != NumSubcarriers()) {
            CKComplex* fresh = AllocBuffer<CKComplex>(static_cast<std::size_t>(perRB) * rbs);
            FreeBuffer(data);
            data = fresh;
        }
        subcarriersPerRB = perRB;
        numRBs = rbs;
        // A reused buffer still holds the old symbol, so clearing is needed on both paths.
        CKArrayMath::ZeroFill(data, NumSubcarriers());
    });
}

void CKLTESC_FDMASymbol::SetElement(int j, int rb, CKComplex value)
{
    Named("CKLTESC_FDMASymbol::SetElement", [&] {
        if (rb < 0 || rb >= numRBs)
            throw new CKError("Invalid resource block index.");
        if (j < 0 || j >= subcarriersPerRB)
            throw new CKError("Invalid subcarrier index.");
        if (!data)
            throw new CKError(kNoSymbolData);
        // Resource blocks lie one after another: with 12 subcarriers per block, j = 5 in block 2
        // is element 29.
        data[rb * subcarriersPerRB + j] = value;
    });
}

void CKLTESC_FDMASymbol::ZeroFill()
{
    Named("CKLTESC_FDMASymbol::ZeroFill", [&] {
        if (!data)
            throw new CKError(kNoSymbolData);
        CKArrayMath::ZeroFill(data, NumSubcarriers());
    });
}

// ---------------------------------------------------------------- CKLTESlot

CKLTESlot::~CKLTESlot()
{
    FreeBuffer(grid);
    delete symbolCopy;
}

void CKLTESlot::SetSize(int symbols, int perRB, int rbs)
{
    Named("CKLTESlot::SetSize", [&] {
        if (rbs < 1 || rbs > 100)
            throw new CKError("Invalid number of resource blocks.");
        if (perRB < 1 || perRB > 1200)
            throw new CKError("Invalid number of subcarriers.");
        if (symbols < 1 || symbols > 100)
            throw new CKError("Invalid number of symbols.");
        // The limits above keep this product at 12,000,000 or less, well inside an int. A symbol
        // copy handed out earlier is not touched by resizing and keeps its old dimensions.
        CKComplex* fresh = NewZeroed(symbols * perRB * rbs);
        FreeBuffer(grid);
        grid = fresh;
        numSymbols = symbols;
        subcarriersPerRB = perRB;
        numRBs = rbs;
        numSubcarriers = perRB * rbs;
    });
}

void CKLTESlot::SetElement(int k, int l, CKComplex value)
{
    Named("CKLTESlot::SetElement", [&] {
        if (k < 0 || k >= numSubcarriers)
            throw new CKError("Invalid total subcarrier index.");
        if (l < 0 || l >= numSymbols)
            throw new CKError(kBadSymbolIndex);
        if (!grid)
            throw new CKError(kNoSlotData);
        // Each symbol is one contiguous row: with 72 subcarriers, k = 3 of symbol 2 is element
        // 147. GetElement must use the same layout, and GetSC_FDMASymbolCopy relies on it to copy
        // a row in one go.
        grid[l * numSubcarriers + k] = value;
    });
}

CKComplex CKLTESlot::GetElement(int k, int l) const
{
    return Named("CKLTESlot::GetElement", [&] {
        if (k < 0 || k >= numSubcarriers)
            throw new CKError("Invalid total subcarrier index.");
        if (l < 0 || l >= numSymbols)
            throw new CKError(kBadSymbolIndex);
        if (!grid)
            throw new CKError(kNoSlotData);
        return grid[l * numSubcarriers + k];
    });
}

CKLTESC_FDMASymbol* CKLTESlot::GetSC_FDMASymbolCopy(int l) const
{
    return Named("CKLTESlot::GetSC_FDMASymbolCopy", [&] {
        if (l < 0 || l >= numSymbols)
            throw new CKError(kBadSymbolIndex);
        if (!grid)
            throw new CKError(kNoSlotData);
        CKLTESC_FDMASymbol* copy = NewObject<CKLTESC_FDMASymbol>();
        try {
            copy->SetSize(subcarriersPerRB, numRBs);
            // (j, rb) of the symbol is subcarrier rb * perRB + j of the slot:
            // the same order as the grid's row.
            CKArrayMath::CopyArray(grid + static_cast<std::ptrdiff_t>(l) * numSubcarriers,
                                   numSubcarriers, copy->data);
        } catch (CKError*) {
            // The copy has no other owner yet, so it must be deleted here if sizing it fails.
            delete copy;
            throw;
        }
        return copy;
    });
}

CKLTESC_FDMASymbol* CKLTESlot::GetSC_FDMASymbolPtr(int l)
{
    return Named("CKLTESlot::GetSC_FDMASymbolPtr", [&] {
        // The new copy is made before the old one is deleted, so a bad index leaves the earlier
        // pointer valid. After a successful call that earlier pointer dangles; the caller must not
        // delete the returned one.
        CKLTESC_FDMASymbol* fresh = GetSC_FDMASymbolCopy(l);
        delete symbolCopy;
        symbolCopy = fresh;
        return symbolCopy;
    });
}

// ---------------------------------------------------------- CKLTEFrameType1

CKLTEFrameType1::~CKLTEFrameType1()
{
    Release();
}

void CKLTEFrameType1::Release()
{
    for (CKLTESlot*& s : slots) {
        delete s;
        // Nulling the pointer makes a second Release harmless and lets GetSlotPtr recognize an
        // empty frame.
        s = nullptr;
    }
}

void CKLTEFrameType1::SetSize(int rbs, int perRB, int symbols)
{
    Named("CKLTEFrameType1::SetSize", [&] {
        // The old slots go first, so slot pointers obtained earlier become invalid even when the
        // new size is rejected. On failure the frame ends up empty, never partly filled.
        Release();
        try {
            for (CKLTESlot*& s : slots) {
                s = NewObject<CKLTESlot>();
                // The slot takes its sizes in the opposite order to this method: symbols first,
                // resource blocks last.
                s->SetSize(symbols, perRB, rbs);
            }
        } catch (CKError*) {
            Release();
            throw;
        }
    });
}

CKLTESlot* CKLTEFrameType1::GetSlotPtr(int index) const
{
    return Named("CKLTEFrameType1::GetSlotPtr", [&] {
        if (index < 0 || index >= kNumSlots)
            throw new CKError("Invalid slot index.");
        if (!slots[index])
            throw new CKError("No data in frame. Call SetSize() first.");
        return slots[index];
    });
}

// -------------------------------------------------------- CKLTEReferenceGen

CKLTEReferenceGen::~CKLTEReferenceGen()
{
    FreeBuffer(baseSequence);
    FreeBuffer(zcSequence);
    FreeBuffer(reference);
}

// Rounds qbar to the nearest integer, and v = 1 moves to the integer on its other side. For length
// 71, u = 1 gives qbar = 4.58 and q = 5; floor(9.16) is odd, so the sign is -1 and v = 1 gives 4.
// With u = 0, qbar is 2.29, q is 2, and v = 1 gives 3.
int CKLTEReferenceGen::RootIndex(int zcLength, int u, int v)
{
    const float qbar = static_cast<float>(zcLength) * static_cast<float>(u + 1) / 31.0f;
    const int q = static_cast<int>(std::floor(qbar + 0.5f));
    const int sign = (static_cast<int>(std::floor(2.0f * qbar)) % 2 == 0) ? 1 : -1;
    return q + v * sign;
}

void CKLTEReferenceGen::MakeQthRootZCSequence(int M, int u, int v)
{
    Named("CKLTEReferenceGen::MakeQthRootZCSequence", [&] {
        if (u < 0 || u > 29)
            throw new CKError("Invalid value for group number u.");
        if (v < 0 || v > 1)
            throw new CKError("Invalid value for base sequence number v.");
        const int nzc = CKPrimes::MaxPrimeLessThan(M);
        const int q = RootIndex(nzc, u, v);
        CKComplex* x = AllocBuffer<CKComplex>(static_cast<std::size_t>(nzc));
        // q m (m + 1) taken modulo 2 N_ZC keeps the angle small and exact.
        const long long period = 2LL * nzc;
        for (int m = 0; m < nzc; ++m) {
            // Adding 2 N_ZC to k turns the angle by a full 2 pi, so reducing both factors first
            // changes nothing and keeps the product small. With q = 2, m = 10 and N_ZC = 71, 220
            // becomes 78.
            long long k = (static_cast<long long>(q) % period) * ((static_cast<long long>(m) * (m + 1)) % period);
            k %= period;
            if (k < 0)
                k += period;
            const double angle = -kPi * static_cast<double>(k) / nzc;
            x[m] = CKComplex(static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)));
        }
        FreeBuffer(zcSequence);
        zcSequence = x;
        zcLength = nzc;
    });
}

// Works from whichever Zadoff-Chu sequence was made last; M is not compared with the length that
// sequence was made for.
void CKLTEReferenceGen::MakeBaseSequence(int M)
{
    Named("CKLTEReferenceGen::MakeBaseSequence", [&] {
        if (!zcSequence || zcLength < 1)
            throw new CKError("No Qth root Zadoff-Chu sequence data. Call MakeQthRootZCSequence() first.");
        if (M < 1)
            throw new CKError("Invalid number of subcarriers in reference sequence.");
        CKComplex* r = AllocBuffer<CKComplex>(static_cast<std::size_t>(M));
        for (int n = 0; n < M; ++n)
            r[n] = zcSequence[n % zcLength];
        FreeBuffer(baseSequence);
        baseSequence = r;
        numSubcarriers = M;
    });
}

void CKLTEReferenceGen::MakePUSCHDemodRef(int u, int v, int nPRS, int M)
{
    Named("CKLTEReferenceGen::MakePUSCHDemodRef", [&] {
        if (M < 1)
            throw new CKError("Invalid number of subcarriers in reference sequence.");
        // The standard takes these two lengths from phase tables, not from Zadoff-Chu sequences,
        // so the chain below does not apply to them.
        if (M == 12 || M == 24)
            throw new CKError("Reference sequence not yet implemented for this number of subcarriers.");
        // The order matters, since the base sequence is read from the Zadoff-Chu buffer this call
        // fills. If a later step fails, both intermediate buffers have already been replaced while
        // reference is still the old one.
        MakeQthRootZCSequence(M, u, v);
        MakeBaseSequence(M);
        int ncs = (CKLTEInfo::nDMRS1 + CKLTEInfo::nDMRS2 + nPRS) % 12;
        // The remainder of a negative sum is negative in C++: a sum of -1 gives -1 and becomes 11,
        // so ncs ends in 0..11.
        if (ncs < 0)
            ncs += 12;
        CKComplex* ref = AllocBuffer<CKComplex>(2 * static_cast<std::size_t>(M));
        // exp(j alpha i) with alpha = 2 pi ncs / 12 repeats every 12 samples.
        for (int i = 0; i < 2 * M; ++i) {
            // For ncs = 3 and i = 5, 15 mod 12 is 3, a quarter turn. When M is a multiple of 12
            // the phase is back at 0 at i = M, so both halves of the reference are equal.
            const double angle = 2.0 * kPi * ((static_cast<long long>(ncs) * i) % 12) / 12.0;
            const CKComplex shift(static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)));
            ref[i] = shift * baseSequence[i % M];
        }
        FreeBuffer(reference);
        reference = ref;
        refLength = 2 * M;
    });
}

// ------------------------------------------------------- CKLTEPNSequenceGen

CKLTEPNSequenceGen::~CKLTEPNSequenceGen()
{
    FreeBuffer(bits);
}

void CKLTEPNSequenceGen::MakeSequence(int n, uint32_t cInit)
{
    Named("CKLTEPNSequenceGen::MakeSequence", [&] {
        if (n < 0)
            throw new CKError("Invalid number of points.");
        uint8_t* out = AllocBuffer<uint8_t>(static_cast<std::size_t>(n));
        // Bit i of a register is x(k + i); each step appends x(k + 31) at bit
        // 30 and drops x(k).
        uint32_t x1 = 1;
        // The register has 31 bits; a set bit 31 would shift down into bit 30 and mix with the
        // feedback bit stored there.
        uint32_t x2 = cInit & 0x7FFFFFFFu;
        auto step = [&] {
            // XOR is addition modulo 2, so x1(k + 31) = x1(k + 3) + x1(k), and x2 sums its four
            // lowest bits. Both feedback bits must be taken before the registers shift.
            const uint32_t b1 = (x1 ^ (x1 >> 3)) & 1u;
            const uint32_t b2 = (x2 ^ (x2 >> 1) ^ (x2 >> 2) ^ (x2 >> 3)) & 1u;
            x1 = (x1 >> 1) | (b1 << 30);
            x2 = (x2 >> 1) | (b2 << 30);
        };
        // These outputs are discarded so that the sequence starts at offset 1600.
        for (int k = 0; k < 1600; ++k)
            step();
        for (int k = 0; k < n; ++k) {
            // The output is read before stepping, so out[0] belongs to offset 1600 itself, not
            // 1601.
            out[k] = static_cast<uint8_t>((x1 ^ x2) & 1u);
            step();
        }
        FreeBuffer(bits);
        bits = out;
        length = n;
    });
}

int CKLTEPNSequenceGen::GetValue(int n) const
{
    return Named("CKLTEPNSequenceGen::GetValue", [&] {
        if (n < 0 || n >= length)
            throw new CKError(kBadPNIndex);
        if (!bits)
            throw new CKError(kNoPN);
        return static_cast<int>(bits[n]);
    });
}

int CKLTEPNSequenceGen::ComputeIntValue(int n) const
{
    return Named("CKLTEPNSequenceGen::ComputeIntValue", [&] {
        if (!bits)
            throw new CKError(kNoPN);
        if (n < 0 || n + 8 >= length)
            throw new CKError(kBadPNIndex);
        int value = 0;
        // c(n) is the lowest bit: values 1, 0, 1, 1, 0, 0, 0, 0 give 1 + 4 + 8 = 13.
        for (int i = 0; i < 8; ++i)
            value |= bits[n + i] << i;
        return value;
    });
}
