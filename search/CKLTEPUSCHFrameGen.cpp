/*
 * Turns data bits into one normalised slot of SC-FDMA baseband and cuts the search reference out
 * of such a slot. CKLTEPUSCHFrameGen drives the chain: Initialize makes the grid, then Generate
 * runs the stages in a fixed order, each reading what earlier ones left in symbols, precoded,
 * frame and baseband. The mapper, precoder and baseband stages own their last result, and the
 * generator copies it out before going on. The grid dimensions are cached by Initialize while
 * other parameters are read from CKLTEInfo during Generate, so CKLTEInfo has to stay the same
 * between the two calls.
 */
#include "search/CKLTEPUSCHFrameGen.h"

#include "framework/CKError.h"
#include "search/CKLTEInfo.h"
#include "signal/CKArrayMath.h"
#include "signal/CKSignalAlloc.h"
#include "signal/CKSignalBuffer.h"

#include <cmath>
#include <cstddef>

using cksignal::AllocBuffer;
using cksignal::FreeBuffer;
using cksignal::NewObject;
using cksignal::WorkBuffer;

namespace {
constexpr double kSubcarrierSpacing = 15000.0;
const char kNoFrame[] = "No frame. Call Initialize() first.";
const char kNoBaseband[] = "Null pointer to baseband data. Call Initialize() first.";
const char kNoSymbols[] = "Null pointer to modulated symbols.";

// Runs body and, when a CKError leaves it, adds name to the same heap object before passing it on,
// so nested calls build the stack from the innermost method outwards. The deduced return type lets
// one wrapper serve bodies that return a count and bodies that return nothing.
template <typename Body>
auto Named(const char* name, Body body) -> decltype(body())
{
    try {
        return body();
    } catch (CKError* e) {
        e->AddFunctionName(name);
        throw;
    }
}

// Replaces an owned buffer by a copy of n samples.
void Keep(CKComplex*& buffer, int32_t& count, const CKComplex* src, int n)
{
    // The copy is complete before the old buffer goes, so a failed allocation leaves buffer and
    // count as they were.
    CKComplex* fresh = AllocBuffer<CKComplex>(static_cast<std::size_t>(n > 0 ? n : 0));
    if (n > 0)
        CKArrayMath::CopyArray(src, n, fresh);
    FreeBuffer(buffer);
    buffer = fresh;
    count = n;
}

// Sets the transform up for the grids unless it already is.
void Prepare(CKCZT& czt, int timePoints, double t0, double dt, int freqPoints, double f0, double df,
             int direction)
{
    // Times may differ by less than a thousandth of a step and frequencies by less than 1 Hz, so
    // rounding in the callers' divisions does not force a new set-up. Another point count or
    // direction does.
    if (czt.isInitialized && czt.direction == direction && czt.numTimePoints == timePoints &&
        czt.numFreqPoints == freqPoints && std::fabs(czt.startTime - t0) < 0.001 * dt &&
        std::fabs(czt.timeStep - dt) < 0.001 * dt && std::fabs(czt.startFreq - f0) < 1.0 &&
        std::fabs(czt.freqStep - df) < 1.0)
        return;
    czt.SetTimeParameters(timePoints, t0, dt);
    czt.SetFreqParameters(freqPoints, f0, df);
    czt.Initialize(direction);
}

// Amplitude levels of 16QAM (b = 0, 1) and 64QAM (b2 b4 = 00, 01, 10, 11).
constexpr float k16Levels[2] = {1.0f, 3.0f};
constexpr float k64Levels[4] = {3.0f, 1.0f, 5.0f, 7.0f};

// Bit 0 gives +1 and bit 1 gives -1; the mask ignores the upper seven bits of the byte.
inline float Sign(uint8_t bit)
{
    return (bit & 1) ? -1.0f : 1.0f;
}
} // namespace

// -------------------------------------------------------- CKLTESymbolMapper

CKLTESymbolMapper::~CKLTESymbolMapper()
{
    FreeBuffer(symbols);
}

int CKLTESymbolMapper::GetBitsPerSymbol(int type)
{
    // Types count from 1, hence the index type - 1: type 3 reads entry 2 and gives 4 bits. The
    // range check has to come before the lookup.
    static const int bitsPerSymbol[4] = {1, 2, 4, 6};
    if (type < 1 || type > 4)
        throw new CKError("Unknown modulation type.", "CKLTESymbolMapper::GetBitsPerSymbol");
    return bitsPerSymbol[type - 1];
}

void CKLTESymbolMapper::SetModulationType(int type)
{
    if (type < 1 || type > 4)
        throw new CKError("Unknown modulation type.", "CKLTESymbolMapper::SetModulationType");
    modulationType = type;
}

void CKLTESymbolMapper::Encode(const uint8_t* b, int n)
{
    Named("CKLTESymbolMapper::Encode", [&] {
        if (!b)
            throw new CKError("Null pointer to input bits.");
        if (n < 1)
            throw new CKError("Invalid number of input bits.");
        // The type is 0 until it is set, so Encode on a fresh mapper ends here.
        if (modulationType < 1 || modulationType > 4)
            throw new CKError("Unknown modulation type.");
        const int q = GetBitsPerSymbol(modulationType);
        // The division rounds down: 20 bits of 64QAM give 3 symbols and the last 2 bits are not
        // read.
        const int count = n / q;
        if (count < 1)
            throw new CKError("Invalid number of symbols to be created.");
        CKComplex* out = AllocBuffer<CKComplex>(static_cast<std::size_t>(count));
        // These factors bring the mean symbol power to 1. For 16QAM each axis averages (1 + 9) / 2
        // = 5, both together 10; for 64QAM each axis averages (1 + 9 + 25 + 49) / 4 = 21, both
        // together 42.
        const float r2 = static_cast<float>(1.0 / std::sqrt(2.0));
        const float r10 = static_cast<float>(1.0 / std::sqrt(10.0));
        const float r42 = static_cast<float>(1.0 / std::sqrt(42.0));
        for (int s = 0; s < count; ++s) {
            const uint8_t* x = b + static_cast<std::ptrdiff_t>(s) * q;
            switch (modulationType) {
            case 1:
                // One bit drives both axes, so the two BPSK points lie opposite each other on the
                // diagonal: bit 0 gives (0.707, 0.707).
                out[s] = CKComplex(Sign(x[0]) * r2, Sign(x[0]) * r2);
                break;
            case 2:
                out[s] = CKComplex(Sign(x[0]) * r2, Sign(x[1]) * r2);
                break;
            case 3:
                out[s] = CKComplex(Sign(x[0]) * k16Levels[x[2] & 1] * r10,
                                   Sign(x[1]) * k16Levels[x[3] & 1] * r10);
                break;
            default:
                // Even bits set the real part and odd bits the imaginary part. Bits 1 0 1 0 0 1
                // pick index 2 (level 5) with a minus sign and index 1 (level 1) with a plus sign:
                // (-5, 1) / sqrt 42.
                out[s] = CKComplex(Sign(x[0]) * k64Levels[((x[2] & 1) << 1) | (x[4] & 1)] * r42,
                                   Sign(x[1]) * k64Levels[((x[3] & 1) << 1) | (x[5] & 1)] * r42);
                break;
            }
        }
        FreeBuffer(symbols);
        symbols = out;
        numSymbols = count;
    });
}

// --------------------------------------------------- CKLTETransformPrecoder

CKLTETransformPrecoder::~CKLTETransformPrecoder()
{
    FreeBuffer(output);
}

void CKLTETransformPrecoder::Encode(const CKComplex* x, int n, int M)
{
    Named("CKLTETransformPrecoder::Encode", [&] {
        if (!x)
            throw new CKError(kNoSymbols);
        // A partial block has no DFT of M points, so it is refused rather than padded. With M =
        // 300, 3600 symbols make 12 blocks.
        if (M < 2 || n < M || n % M != 0)
            throw new CKError("Invalid number of input symbols.");
        // M times 1 / (M 15 kHz) apart and M frequencies 15 kHz apart from
        // 0: the DFT of M points, divided by M by the transform.
        const double df = kSubcarrierSpacing;
        // With these steps the product of time i and frequency k is i k / M, which is the DFT's
        // exponent. For M = 300 the times are 1 / 4.5 MHz, about 222 ns, apart.
        Prepare(czt_, M, 0.0, 1.0 / (M * df), M, 0.0, df, CZTDirection::TimeToFreq);
        numSubcarriers = M;
        CKComplex* out = AllocBuffer<CKComplex>(static_cast<std::size_t>(n));
        // The new buffer has no owner until the end, so it must be freed here when a transform
        // fails. The former output stays valid in that case.
        try {
            // The transform already divides by M; multiplying by sqrt M leaves 1 / sqrt M, which
            // keeps the energy of each block.
            const float scale = static_cast<float>(std::sqrt(static_cast<double>(M)));
            for (int block = 0; block < n; block += M) {
                czt_.Compute(x + block);
                CKArrayMath::CopyArray(czt_.output, M, out + block);
            }
            CKArrayMath::ArrayScalarMult(out, scale, n);
        } catch (CKError*) {
            FreeBuffer(out);
            throw;
        }
        FreeBuffer(output);
        output = out;
        numOutput = n;
    });
}

// ------------------------------------------------------ CKLTEResourceMapper

int CKLTEResourceMapper::Encode(const CKComplex* values, int count, CKLTESlot* slot, int skipSymbol,
                                float amplitude)
{
    return Named("CKLTEResourceMapper::Encode", [&] {
        if (!values)
            throw new CKError("Null pointer to input data.");
        if (count < 1)
            throw new CKError("Invalid number of input symbols.");
        if (!slot)
            throw new CKError("Null pointer to slot.");
        int placed = 0;
        for (int l = 0; l < slot->numSymbols && placed < count; ++l) {
            if (l == skipSymbol)
                continue;
            // placed moves with k, so values fill one symbol's subcarriers before the next symbol
            // starts. With 300 subcarriers and symbol 3 skipped, value 900 lands on subcarrier 0
            // of symbol 4.
            for (int k = 0; k < slot->numSubcarriers && placed < count; ++k, ++placed) {
                const CKComplex v = values[placed];
                slot->SetElement(k, l, CKComplex(amplitude * v.re, amplitude * v.im));
            }
        }
        return placed;
    });
}

void CKLTEResourceMapper::EncodeReference(const CKComplex* values, int count, CKLTESlot* slot, int l,
                                          float amplitude)
{
    Named("CKLTEResourceMapper::EncodeReference", [&] {
        if (!values)
            throw new CKError("Null pointer to input reference data.");
        if (!slot)
            throw new CKError("Null pointer to slot.");
        const int M = slot->numSubcarriers;
        // More than M values are accepted, but just the first M are used.
        if (M < 1 || count < M)
            throw new CKError("Invalid number of input reference symbols.");
        for (int k = 0; k < M; ++k)
            slot->SetElement(k, l, CKComplex(amplitude * values[k].re, amplitude * values[k].im));
    });
}

// -------------------------------------------------------- CKLTEBasebandProc

CKLTEBasebandProc::~CKLTEBasebandProc()
{
    FreeBuffer(output);
}

void CKLTEBasebandProc::TransmitPrefixAndSymbol(const CKLTESC_FDMASymbol* symbol, int index)
{
    Named("CKLTEBasebandProc::TransmitPrefixAndSymbol", [&] {
        if (!symbol)
            throw new CKError("Null pointer to input SC_FDMA symbol.");
        if (!symbol->data)
            throw new CKError("Null pointer to SC_FDMA symbol data.");
        const int M = CKLTEInfo::numSubcarriers;
        // The transform reads M values from symbol->data, so the symbol's size has to agree with
        // CKLTEInfo before it is handed over.
        if (M < 1 || symbol->NumSubcarriers() != M)
            throw new CKError("Invalid size for an SC-FDMA symbol.");
        const int cp = index == 0 ? CKLTEInfo::cpFirst : CKLTEInfo::cpOther;
        const int N = CKLTEInfo::fftSize;
        const double fs = CKLTEInfo::sampleRate;
        if (cp < 0 || N < 1 || !(fs > 0.0))
            throw new CKError("Invalid size for an SC-FDMA symbol.");
        // For M = 300 the frequencies run from -2,242,500 Hz to +2,242,500 Hz. A prefix of 144
        // samples at 30.72 MHz starts the times at -4.6875 us, and sample 144 falls on time 0.
        CKCZT& czt = index == 0 ? first_ : other_;
        // Subcarriers half a spacing off 0 Hz, symmetric about it; the
        // prefix is the same sum at the times before the useful part.
        Prepare(czt, cp + N, -cp / fs, 1.0 / fs, M, -(M - 1) * kSubcarrierSpacing / 2.0,
                kSubcarrierSpacing, CZTDirection::FreqToTime);
        czt.Compute(symbol->data);
        Keep(output, numOutput, czt.output, cp + N);
    });
}

// ------------------------------------------------------- CKLTEPUSCHFrameGen

CKLTEPUSCHFrameGen::~CKLTEPUSCHFrameGen()
{
    FreeBuffer(symbols);
    FreeBuffer(precoded);
    FreeBuffer(baseband);
    delete frame;
}

void CKLTEPUSCHFrameGen::Initialize()
{
    Named("CKLTEPUSCHFrameGen::Initialize", [&] {
        // The new grid is sized before it replaces the old one, so a failure in SetSize leaves the
        // former grid and the cached dimensions usable.
        CKLTEFrameType1* fresh = NewObject<CKLTEFrameType1>();
        try {
            fresh->SetSize(CKLTEInfo::numRBs, CKLTEInfo::subcarriersPerRB, CKLTEInfo::symbolsPerSlot);
        } catch (CKError*) {
            delete fresh;
            throw;
        }
        delete frame;
        frame = fresh;
        numRBs = CKLTEInfo::numRBs;
        subcarriersPerRB = CKLTEInfo::subcarriersPerRB;
        symbolsPerSlot = CKLTEInfo::symbolsPerSlot;
    });
}

void CKLTEPUSCHFrameGen::Generate(const uint8_t* bits, int n)
{
    Named("CKLTEPUSCHFrameGen::Generate", [&] {
        if (!bits)
            throw new CKError("Null pointer to input bits.");
        if (n < 1)
            throw new CKError("Invalid number of input bits.");
        // This count also drives the baseband size, the sequence length and the slot loops of the
        // later stages, so it is set before them.
        numSlots = 1;
        if (!frame)
            throw new CKError(kNoFrame);
        // The product is taken in 64 bits and limited to 67,108,864, which makes the narrowing to
        // int below lossless.
        const long long total = static_cast<long long>(numSlots) * CKLTEInfo::slotLength;
        if (total < 1 || total > (1 << 26))
            throw new CKError("Invalid number of baseband samples.");
        CKComplex* fresh = AllocBuffer<CKComplex>(static_cast<std::size_t>(total));
        // Samples that no symbol reaches stay zero instead of undefined.
        CKArrayMath::ZeroFill(fresh, static_cast<int>(total));
        FreeBuffer(baseband);
        baseband = fresh;
        numSamples = static_cast<int>(total);
        sampleRate = CKLTEInfo::sampleRate;

        // Precoding needs the modulated symbols, and the grid needs both data and references
        // before it is turned into samples.
        ModulateBits(bits, n);
        PrecodeSymbols();
        AllocateResources();
        AddReferences();
        GenerateBaseband();
        if (shapePulses)
            ShapePulses();
        // Scaling comes last because the filter can change the peak.
        CKArrayMath::NormalizeToOne(baseband, numSamples);
    });
}

void CKLTEPUSCHFrameGen::ModulateBits(const uint8_t* bits, int n)
{
    Named("CKLTEPUSCHFrameGen::ModulateBits", [&] {
        mapper_.SetModulationType(CKLTEInfo::modulationType);
        mapper_.Encode(bits, n);
        Keep(symbols, numSymbols, mapper_.symbols, mapper_.numSymbols);
    });
}

void CKLTEPUSCHFrameGen::PrecodeSymbols()
{
    Named("CKLTEPUSCHFrameGen::PrecodeSymbols", [&] {
        if (!symbols)
            throw new CKError(kNoSymbols);
        // The block length is one full symbol of the grid, such as 25 x 12 = 300. Before
        // Initialize it is 0, which the precoder refuses.
        precoder_.Encode(symbols, numSymbols, numRBs * subcarriersPerRB);
        Keep(precoded, numPrecoded, precoder_.output, precoder_.numOutput);
    });
}

void CKLTEPUSCHFrameGen::AllocateResources()
{
    Named("CKLTEPUSCHFrameGen::AllocateResources", [&] {
        if (!precoded)
            throw new CKError(kNoSymbols);
        if (!frame)
            throw new CKError(kNoFrame);
        int done = 0;
        // done carries the position from slot to slot. Values left over when the slots are full
        // are dropped without an error.
        for (int s = 0; s < numSlots && done < numPrecoded; ++s)
            done += CKLTEResourceMapper::Encode(precoded + done, numPrecoded - done, frame->GetSlotPtr(s),
                                                CKLTEInfo::dmrsSymbol, CKLTEInfo::amplitude);
    });
}

void CKLTEPUSCHFrameGen::AddReferences()
{
    Named("CKLTEPUSCHFrameGen::AddReferences", [&] {
        if (!frame)
            throw new CKError(kNoFrame);
        // Both terms are reduced to 0..29. Cell 155 with deltaSS 2 gives 5 + 2 = 7; with sequence
        // hopping cInit is then 5 * 32 + 7 = 167, without it 5.
        const int fss = ((CKLTEInfo::cellId % 30) + CKLTEInfo::deltaSS) % 30;
        const uint32_t cInit = static_cast<uint32_t>(
            CKLTEInfo::sequenceHopping ? (CKLTEInfo::cellId / 30) * 32 + fss : CKLTEInfo::cellId / 30);
        CKLTEPNSequenceGen pn;
        // The highest offset used below is 8 * symbolsPerSlot * (numSlots - 1), which leaves 8 *
        // symbolsPerSlot + 8 values from there on. One slot of 7 symbols needs 64 in total.
        pn.MakeSequence(numSlots * symbolsPerSlot * 8 + 8, cInit);
        CKLTEReferenceGen gen;
        const int M = CKLTEInfo::puschSubcarriers;
        for (int s = 0; s < numSlots; ++s) {
            const int fgh = CKLTEInfo::groupHopping ? pn.ComputeIntValue(8 * s) % 30 : 0;
            // The sum of two values below 30 can pass 29, so it wraps: 25 + 10 gives group 5.
            const int u = (fss + fgh) % 30;
            // The sequence decides v just for sequence hopping without group hopping and at least
            // 72 subcarriers; otherwise v is 0.
            const int v = CKLTEInfo::sequenceHopping && !CKLTEInfo::groupHopping && M >= 6 * 12
                              ? pn.GetValue(s)
                              : 0;
            const int nPRS = pn.ComputeIntValue(8 * symbolsPerSlot * s);
            // One call serves a pair of slots: the even slot takes the first M values of
            // gen.reference, the odd slot the M after them.
            if (s % 2 == 0)
                gen.MakePUSCHDemodRef(u, v, nPRS, M);
            // This is the symbol AllocateResources skipped, so references and data do not
            // overwrite each other.
            CKLTEResourceMapper::EncodeReference(gen.reference + (s % 2) * M, M, frame->GetSlotPtr(s),
                                                 CKLTEInfo::dmrsSymbol, CKLTEInfo::amplitude);
        }
    });
}

void CKLTEPUSCHFrameGen::GenerateBaseband()
{
    Named("CKLTEPUSCHFrameGen::GenerateBaseband", [&] {
        if (!frame)
            throw new CKError(kNoFrame);
        if (!baseband)
            throw new CKError(kNoBaseband);
        int at = 0;
        for (int s = 0; s < numSlots; ++s) {
            CKLTESlot* slot = frame->GetSlotPtr(s);
            for (int l = 0; l < symbolsPerSlot; ++l) {
                // l restarts in each slot, so the first symbol of each gets the cpFirst prefix.
                // Prefixes of 160 and 144 with an FFT of 2048 make 2208 + 6 * 2192 = 15360 samples
                // for 7 symbols.
                basebandProc_.TransmitPrefixAndSymbol(slot->GetSC_FDMASymbolPtr(l), l);
                // baseband was sized from slotLength, not from the symbol lengths, so the sum is
                // checked before each copy can run past its end.
                if (at + basebandProc_.numOutput > numSamples)
                    throw new CKError("Invalid number of baseband samples.");
                CKArrayMath::CopyArray(basebandProc_.output, basebandProc_.numOutput, baseband + at);
                at += basebandProc_.numOutput;
            }
        }
    });
}

void CKLTEPUSCHFrameGen::ShapePulses()
{
    Named("CKLTEPUSCHFrameGen::ShapePulses", [&] {
        if (!baseband)
            throw new CKError(kNoBaseband);
        CKLTEBandlimitFilter::Apply(baseband, numSamples, CKLTEInfo::bandwidthType);
    });
}

// ---------------------------------------------------------- the reference

void MakePN15Bits(uint8_t* bits, int n)
{
    uint32_t reg = 0;
    for (int i = 0; i < n; ++i) {
        const uint32_t out = (reg >> 14) & 1u;
        bits[i] = static_cast<uint8_t>(out);
        reg = (reg << 1) & 0x7FFFu;
        // After the shift bit 0 is clear, so the XOR sets it and flips bit 1. This lets the
        // register leave zero: it runs 0, 3, 5, 9. The value 1 would map to itself, but the step
        // is reversible, so no other value leads there.
        if (out == 0)
            reg ^= 3u;
    }
}

CKLTEReference::~CKLTEReference()
{
    FreeBuffer(data);
}

int CKLTEReference::FirstSample()
{
    // One symbol with the cpFirst prefix and dmrsSymbol - 1 with the cpOther prefix come before
    // it, so dmrsSymbol has to be at least 1. Prefixes 160 and 144, FFT 2048 and symbol 3 give 2 *
    // 2192 + 2208 = 6592.
    return (CKLTEInfo::fftSize + CKLTEInfo::cpOther) * (CKLTEInfo::dmrsSymbol - 1) + CKLTEInfo::cpFirst +
           CKLTEInfo::fftSize;
}

void CKLTEReference::Compute()
{
    Named("CKLTEReference::Compute", [&] {
        CKLTEPUSCHFrameGen gen;
        // Filtering is off by default and Generate reads the flag, so it has to be set before that
        // call.
        gen.shapePulses = true;
        gen.Initialize();
        // Exactly the bits that fill the slot's symbols except the DMRS one: QPSK on 25 resource
        // blocks with 7 symbols takes 2 * 25 * 12 * 6 = 3600.
        const long long count = static_cast<long long>(CKLTESymbolMapper::GetBitsPerSymbol(CKLTEInfo::modulationType)) *
                                CKLTEInfo::numRBs * 12 * (CKLTEInfo::symbolsPerSlot - 1);
        if (count < 1 || count > (1 << 24))
            throw new CKError("Invalid number of input bits.");
        WorkBuffer<uint8_t> bits(static_cast<int>(count));
        MakePN15Bits(bits.get(), static_cast<int>(count));
        gen.Generate(bits.get(), static_cast<int>(count));
        const int first = FirstSample();
        const int n = CKLTEInfo::cpOther + CKLTEInfo::fftSize;
        if (first < 0 || n < 1 || first + n > gen.numSamples)
            throw new CKError("Invalid number of reference points.");
        // gen frees its baseband at the end of this block, so the piece is copied. It was scaled
        // with the whole slot, so its own peak can be below 1.
        Keep(data, numPoints, gen.baseband + first, n);
        sampleRate = gen.sampleRate;
    });
}
