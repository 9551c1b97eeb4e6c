/*
 * Builds the reference signals of known training sequences: GSM and EDGE normal bursts, and the
 * WLAN short training sequence. Each Compute makes its samples in a new buffer and hands it to
 * Replace as the last step, so a CKError on the way leaves the former signal in place. The two
 * burst references are modulated from the bit tables at samplesPerSymbol and then run through the
 * receive filter; the WLAN one comes straight from an inverse FFT at a fixed rate. Errors are heap
 * CKErrors that gain a function name at each level and travel on.
 */
#include "search/CKStandardReferences.h"

#include "dsp/CKFFT.h"
#include "dsp/CKFIR.h"
#include "framework/CKError.h"
#include "search/CKSearchFilterTaps.h"
#include "signal/CKArrayMath.h"
#include "signal/CKSignalAlloc.h"
#include "signal/CKSignalBuffer.h"

#include <array>
#include <cmath>
#include <cstddef>

using cksignal::AllocBuffer;
using cksignal::FreeBuffer;
using cksignal::WorkBuffer;

namespace {
constexpr double kPi = 3.14159265358979323846;
const char kBadTsc[] = "Invalid training sequence code number.";
const char kBadOversampling[] = "Invalid number of samples per symbol.";
// The receive filter has 83 taps: 26 symbols need at least 4 samples each.
constexpr int kMinSamplesPerSymbol = 4;
constexpr int kMaxSamplesPerSymbol = 64;
// Symbol index of the first training symbol in a normal burst.
constexpr int kFirstTrainingSymbol = 61;

// Normal-burst training sequences TSC 0..7, 3GPP TS 45.002 table 5.2.3a.
constexpr uint8_t kGsmTraining[kNumTrainingSequences][kTrainingSymbols] = {
    {0, 0, 1, 0, 0, 1, 0, 1, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 1, 1, 1},
    {0, 0, 1, 0, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 1, 1, 0, 1, 1, 1},
    {0, 1, 0, 0, 0, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1, 0},
    {0, 1, 0, 0, 0, 1, 1, 1, 1, 0, 1, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1, 0},
    {0, 0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1},
    {0, 1, 0, 0, 1, 1, 1, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 1, 0, 1, 0},
    {1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 0, 1, 1, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1},
    {1, 1, 1, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 0, 0},
};

// The 8PSK training sequences are the GMSK ones with every 0 sent as the
// symbol (1,1,1) and every 1 as (0,0,1): two antipodal 8PSK points.
using EdgeTable = std::array<std::array<uint8_t, 3 * kTrainingSymbols>, kNumTrainingSequences>;

// Expands each training bit to three 8PSK bits at compile time, so t[s] holds 78 entries.
// EdgeGrayIndex turns (1,1,1) into phase step 0 and (0,0,1) into step 4, which is pi, so the two
// symbols are opposite points.
constexpr EdgeTable MakeEdgeTraining()
{
    EdgeTable t{};
    for (int s = 0; s < kNumTrainingSequences; ++s) {
        for (int i = 0; i < kTrainingSymbols; ++i) {
            const bool one = kGsmTraining[s][i] != 0;
            t[s][3 * i] = one ? 0 : 1;
            t[s][3 * i + 1] = one ? 0 : 1;
            t[s][3 * i + 2] = 1;
        }
    }
    return t;
}

constexpr EdgeTable kEdgeTraining = MakeEdgeTraining();

// Bits (b0, b1, b2) as a number b0 b1 b2 -> the 8PSK phase in pi / 4 steps
// (TS 45.004 table 1).
constexpr int kGrayPhase[8] = {
    3, // 000
    4, // 001
    2, // 010
    1, // 011
    6, // 100
    5, // 101
    7, // 110
    0, // 111
};

// The checks of Compute before anything changes.
int CheckedOversampling(int samplesPerSymbol)
{
    if (samplesPerSymbol < kMinSamplesPerSymbol || samplesPerSymbol > kMaxSamplesPerSymbol)
        throw new CKError(kBadOversampling);
    return samplesPerSymbol;
}
} // namespace

const uint8_t* GsmTrainingBits(int tsc)
{
    // Points into the static table, 26 entries of 0 or 1, which the caller must not free. A number
    // outside 0 to 7 gives null, which Compute turns into an error.
    return tsc >= 0 && tsc < kNumTrainingSequences ? kGsmTraining[tsc] : nullptr;
}

const uint8_t* EdgeTrainingBits(int tsc)
{
    // Same range rule as GsmTrainingBits, but with 78 entries, three to a symbol.
    return tsc >= 0 && tsc < kNumTrainingSequences ? kEdgeTraining[static_cast<std::size_t>(tsc)].data()
                                                   : nullptr;
}

int EdgeGrayIndex(int b0, int b1, int b2)
{
    // Only the lowest bit of each argument counts, so the index stays within 0 to 7. b0 is the
    // highest bit: (0,0,1) is index 1 and gives 4.
    return kGrayPhase[((b0 & 1) << 2) | ((b1 & 1) << 1) | (b2 & 1)];
}

// ---------------------------------------------------------- CKReferenceSignal

CKReferenceSignal::~CKReferenceSignal()
{
    FreeBuffer(data);
}

void CKReferenceSignal::Replace(CKComplex* samples, int n, double rate)
{
    // Takes ownership of samples, which must come from AllocBuffer, as FreeBuffer releases it here
    // or in the destructor. The old buffer goes first, so samples must not be the current data.
    FreeBuffer(data);
    data = samples;
    numPoints = n;
    sampleRate = rate;
}

// ------------------------------------------------------------------ filters

void ApplyRealFilter(const float* taps, int count, CKComplex* data, int n)
{
    if (!data)
        throw new CKError("Null pointer to input data.");
    if (n <= 0)
        throw new CKError("Invalid number of input points.");
    // The filter object is made anew for each call, so nothing of one signal carries over into the
    // next.
    CKCFIR filter;
    filter.SetTaps(taps, count);
    filter.ApplyInPlace(data, n);
}

void CKGSMReceiveFilter::ApplyInPlace(CKComplex* data, int n)
{
    try {
        ApplyRealFilter(searchtaps::kGsmReceive, searchtaps::kGsmReceiveCount, data, n);
    } catch (CKError* e) {
        e->AddFunctionName("CKGSMReceiveFilter::ApplyInPlace");
        throw;
    }
}

void CKEDGEReceiveFilter::ApplyInPlace(CKComplex* data, int n)
{
    try {
        // Uses the same taps as the GSM filter; only the name added to an error differs.
        ApplyRealFilter(searchtaps::kGsmReceive, searchtaps::kGsmReceiveCount, data, n);
    } catch (CKError* e) {
        e->AddFunctionName("CKEDGEReceiveFilter::ApplyInPlace");
        throw;
    }
}

void CKWLANaReceiveFilter::ApplyInPlace(CKComplex* data, int n)
{
    try {
        ApplyRealFilter(searchtaps::kWlanReceive, searchtaps::kWlanReceiveCount, data, n);
    } catch (CKError* e) {
        e->AddFunctionName("CKWLANaReceiveFilter::ApplyInPlace");
        throw;
    }
}

// --------------------------------------------------------------- CKGSMModTS

void CKGSMModTS::Compute(int tsc)
{
    try {
        const uint8_t* bits = GsmTrainingBits(tsc);
        if (!bits)
            throw new CKError(kBadTsc);
        // Both arguments are checked before anything is allocated, and S of at least 4 makes n at
        // least 104.
        const int S = CheckedOversampling(samplesPerSymbol);
        const int n = kTrainingSymbols * S;

        // Differentially encoded NRZ, S samples a symbol; the bit before the
        // sequence counts as 1.
        WorkBuffer<float> frequency(n);
        uint8_t previous = 1;
        for (int i = 0; i < kTrainingSymbols; ++i) {
            // An unchanged bit gives +1 and a changed one -1. TSC 0 starts 0, 0, 1, so with the 1
            // assumed before it the values are -1, +1, -1.
            const float a = 1.0f - 2.0f * static_cast<float>((bits[i] ^ previous) & 1);
            previous = bits[i];
            CKArrayMath::ValueFill(frequency.get() + i * S, a, S);
        }
        CKFIR pulse;
        pulse.SetTaps(GsmPulseTaps(), kGsmPulseTaps);
        // Smooths the rectangular frequency steps before they are summed into a phase, so the
        // shaping acts on frequency and the signal's envelope stays constant until the receive
        // filter.
        pulse.ApplyInPlace(frequency.get(), n);

        // A full symbol of +1 turns the phase by pi / 2.
        CKComplex* out = AllocBuffer<CKComplex>(static_cast<std::size_t>(n));
        // No object owns out until Replace takes it, so an error from the filter has to free it
        // here before moving on.
        try {
            const double step = (kPi / 2.0) / S;
            double phase = 0.0;
            for (int k = 0; k < n; ++k) {
                // The sample is written before the phase advances, so the first one lies at phase
                // 0. Its magnitude is S, not 1. With S = 4 a step is pi / 8, and four samples of
                // +1 make the quarter turn.
                out[k] = CKComplex(static_cast<float>(S * std::cos(phase)),
                                   static_cast<float>(S * std::sin(phase)));
                phase += frequency.get()[k] * step;
            }
            CKGSMReceiveFilter::ApplyInPlace(out, n);
        } catch (CKError*) {
            FreeBuffer(out);
            throw;
        }
        Replace(out, n, S * kGsmSymbolRate);
    } catch (CKError* e) {
        e->AddFunctionName("CKGSMModTS::Compute");
        throw;
    }
}

// -------------------------------------------------------------- CKEDGEModTS

void CKEDGEModTS::Compute(int tsc)
{
    try {
        const uint8_t* bits = EdgeTrainingBits(tsc);
        if (!bits)
            throw new CKError(kBadTsc);
        const int S = CheckedOversampling(samplesPerSymbol);
        const int n = kTrainingSymbols * S;

        CKComplex* out = AllocBuffer<CKComplex>(static_cast<std::size_t>(n));
        try {
            // Only one sample per symbol is written below; the others must be zero for the pulse
            // filter to shape clean impulses.
            CKArrayMath::ZeroFill(out, n);
            // One impulse half a symbol into each symbol, at the Gray-mapped
            // phase plus the burst's 3 pi / 8 rotation per symbol.
            for (int i = 0; i < kTrainingSymbols; ++i) {
                const int l = EdgeGrayIndex(bits[3 * i], bits[3 * i + 1], bits[3 * i + 2]);
                // The rotation counts from the symbol's place in the burst, not from 0. For i = 0
                // it is 61 * 3 pi / 8 = 183 pi / 8, which is 7 pi / 8 after whole turns; a
                // training bit of 1 adds pi.
                const double phase = l * kPi / 4.0 + (i + kFirstTrainingSymbol) * 3.0 * kPi / 8.0;
                // With S = 4 the impulses stand at 2, 6, 10 and so on up to 102, inside the 104
                // samples.
                out[i * S + S / 2] = CKComplex(static_cast<float>(std::cos(phase)),
                                               static_cast<float>(std::sin(phase)));
            }
            CKCFIR pulse;
            pulse.SetTaps(searchtaps::k8pskPulse, searchtaps::k8pskPulseCount);
            pulse.ApplyInPlace(out, n);
            CKArrayMath::ArrayScalarMult(out, static_cast<float>(S), n);
            CKEDGEReceiveFilter::ApplyInPlace(out, n);
        } catch (CKError*) {
            FreeBuffer(out);
            throw;
        }
        Replace(out, n, S * kGsmSymbolRate);
    } catch (CKError* e) {
        e->AddFunctionName("CKEDGEModTS::Compute");
        throw;
    }
}

// ----------------------------------------------------------- CKWLANaShortTS

void CKWLANaShortTS::Compute()
{
    try {
        constexpr int kFft = 64;
        constexpr int kPoints = 160;
        // Subcarriers -24, -20, ..., +24 without 0: the sign of (1 + j).
        constexpr int kSigns[13] = {+1, -1, +1, -1, -1, +1, 0, -1, -1, +1, +1, +1, +1};
        // Each of the twelve carriers has power 2 * 13 / 6, so together they carry 52, the power
        // of 52 subcarriers of unit power.
        const float a = static_cast<float>(std::sqrt(13.0 / 6.0));
        CKComplex spectrum[kFft];
        for (int i = 0; i < 13; ++i) {
            const int k = -24 + 4 * i;
            // Negative subcarriers go to the upper half of the FFT input: -24 lands in bin 40,
            // while +24 stays in bin 24. Subcarrier 0 has sign 0 and is skipped.
            if (kSigns[i] != 0)
                spectrum[k >= 0 ? k : kFft + k] = CKComplex(kSigns[i] * a, kSigns[i] * a);
        }
        CKFFT fft;
        fft.ComputeInPlace(spectrum, kFft, FFTDirection::Inverse);

        CKComplex* out = AllocBuffer<CKComplex>(kPoints);
        // Only every fourth bin is filled, so the 64 samples repeat every 16. As 64 is a multiple
        // of 16, wrapping the index continues the pattern without a jump, and 160 samples hold ten
        // periods, 8 microseconds at 20 MHz.
        for (int i = 0; i < kPoints; ++i)
            out[i] = spectrum[i % kFft];
        Replace(out, kPoints, 20.0e6);
    } catch (CKError* e) {
        e->AddFunctionName("CKWLANaShortTS::Compute");
        throw;
    }
}
