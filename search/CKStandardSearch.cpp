#include "search/CKStandardSearch.h"

#include "dsp/CKCDecimate.h"
#include "dsp/CKCIQDemod.h"
#include "dsp/CKDecimationTaps.h"
#include "dsp/CKCorrelate.h"
#include "dsp/CKResampleCZT.h"
#include "framework/CKError.h"
#include "search/CKLTEInfo.h"
#include "search/CKLTEPUSCHFrameGen.h"
#include "search/CKSearchFilterTaps.h"
#include "search/CKStandardReferences.h"
#include "signal/CKArrayMath.h"
#include "signal/CKCArray.h"
#include "signal/CKSignalAlloc.h"
#include "signal/CKSignalBuffer.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

using cksignal::AllocBuffer;
using cksignal::FreeBuffer;
using cksignal::NewObject;

namespace {
constexpr double kGsmTargetRate = 8.0 * kGsmSymbolRate;
constexpr double kWlanTargetRate = 20.0e6;
constexpr int kGsmSamplesPerSymbol = 8;

// The checks of Search and of each standard's search, in this order.
void CheckBlock(const CKComplex* samples, int n, double rate)
{
    if (!samples)
        throw new CKError("Null pointer to input data.");
    if (n < 1)
        throw new CKError("Invalid number of input points");
    if (!(rate > 0.0))
        throw new CKError("Invalid input sample rate.");
}

double TargetRate(uint8_t bit)
{
    switch (bit) {
    case StandardGSM:
    case StandardEDGE:
        return kGsmTargetRate;
    case Standard80211ag:
        return kWlanTargetRate;
    default:
        return CKLTEInfo::sampleRate;
    }
}

// The receive filter of GSM, EDGE and 802.11a/g and its taps' count (LTE's
// band limit is made for the block's rate).
const float* ReceiveTaps(uint8_t bit, int* count)
{
    switch (bit) {
    case StandardGSM:
    case StandardEDGE:
        *count = searchtaps::kGsmReceiveCount;
        return searchtaps::kGsmReceive;
    default:
        *count = searchtaps::kWlanReceiveCount;
        return searchtaps::kWlanReceive;
    }
}

// How long the standard's reference lasts, s (0 when not known).
double ReferenceDuration(uint8_t bit)
{
    switch (bit) {
    case StandardGSM:
    case StandardEDGE:
        return kTrainingSymbols / kGsmSymbolRate;
    case Standard80211ag:
        return 8e-6;
    default:
        return CKLTEInfo::sampleRate > 0.0 ? (CKLTEInfo::cpOther + CKLTEInfo::fftSize) / CKLTEInfo::sampleRate
                                           : 0.0;
    }
}

// Whether every stage of a decimation by d keeps at least as many outputs as
// its filter has taps.
bool LongEnoughToDecimate(int n, int d)
{
    if (d == 1)
        return true;
    int sevens = 0, fives = 0, threes = 0, twos = 0;
    if (!FactorRate(d, &sevens, &fives, &threes, &twos))
        return true; // the decimator refuses it with its own message
    using namespace decimationtaps;
    const struct {
        int factor, count, taps;
    } stages[] = {{7, sevens, kCountBy7}, {5, fives, kCountBy5}, {3, threes, kCountBy3}, {2, twos, kCountBy2}};
    long long length = n;
    for (const auto& s : stages) {
        for (int k = 0; k < s.count; ++k) {
            length /= s.factor;
            if (length < s.taps)
                return false;
        }
    }
    return true;
}

// What the LTE reference is made from: a change of any of these makes a new
// reference.
std::vector<int32_t> LteKey()
{
    int32_t amplitudeBits = 0;
    std::memcpy(&amplitudeBits, &CKLTEInfo::amplitude, sizeof amplitudeBits);
    return {CKLTEInfo::bandwidthType, CKLTEInfo::cpType,     CKLTEInfo::modulationType,
            CKLTEInfo::numRBs,        CKLTEInfo::subcarriersPerRB, CKLTEInfo::symbolsPerSlot,
            CKLTEInfo::dmrsSymbol,    CKLTEInfo::cpFirst,    CKLTEInfo::cpOther,
            CKLTEInfo::fftSize,       CKLTEInfo::slotLength, CKLTEInfo::numSubcarriers,
            CKLTEInfo::puschSubcarriers, CKLTEInfo::cellId, CKLTEInfo::nDMRS1,
            CKLTEInfo::nDMRS2,        CKLTEInfo::deltaSS,    CKLTEInfo::groupHopping ? 1 : 0,
            CKLTEInfo::sequenceHopping ? 1 : 0, amplitudeBits,
            static_cast<int32_t>(CKLTEInfo::sampleRate)};
}
} // namespace

CKStandardSearch::Reference::~Reference()
{
    FreeBuffer(data);
}

CKStandardSearch::CKStandardSearch() = default;

CKStandardSearch::~CKStandardSearch()
{
    Release();
}

void CKStandardSearch::Release()
{
    delete input;
    delete iqDemod;
    delete decimator;
    delete correlator;
    delete results;
    FreeBuffer(work_);
    input = nullptr;
    iqDemod = nullptr;
    decimator = nullptr;
    correlator = nullptr;
    results = nullptr;
    work_ = nullptr;
    workSize_ = 0;
}

void CKStandardSearch::SetInput(const CKCArrayTD* block)
{
    try {
        if (!block)
            throw new CKError("Null pointer to input data.");
        if (block->numPoints <= 0 || !block->data)
            throw new CKError("Invalid number of input points.");
        if (!(block->sampleRate > 0.0))
            throw new CKError("Invalid input sample rate.");
        if (!input)
            input = NewObject<CKCArrayTD>();
        input->Set(block);
    } catch (CKError* e) {
        e->AddFunctionName("CKStandardSearch::SetInput");
        throw;
    }
}

double CKStandardSearch::GetMinimumDuration() const
{
    double d = 0.0;
    if (standards & (StandardGSM | StandardEDGE))
        d = 9.6e-5;
    if ((standards & Standard80211ag) && d < 8e-6)
        d = 8e-6;
    if (standards & StandardLTE) {
        // The reference is the whole symbol, its cyclic prefix included: a
        // block, and the overlap of two, must hold it all.
        const double lte = (CKLTEInfo::cpOther + CKLTEInfo::fftSize) * CKLTEInfo::samplePeriod;
        if (lte > d)
            d = lte;
    }
    return d;
}

bool CKStandardSearch::GetStandardName(char* text, int size, int standard)
{
    std::string name;
    const bool known = ::GetStandardName(name, standard);
    if (text && size > 0)
        std::snprintf(text, static_cast<size_t>(size), "%s", name.c_str());
    return known;
}

int CKStandardSearch::DecimationFactor(double rate, double targetRate)
{
    if (!(targetRate > 0.0) || !(rate > 0.0))
        return 1;
    // A ratio that is an integer but for the rounding of the rates (56 MHz
    // over a rate that 56 MHz / 18 rounds to gives 17.999999999999996) counts
    // as that integer: the block then comes down to within a millionth of the
    // target rather than a whole factor short of it.
    const double ratio = rate / targetRate * (1.0 + kDecimationTolerance);
    if (!(ratio >= 2.0))
        return 1;
    return FindSmoothRate(ratio >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(ratio));
}

CKComplex* CKStandardSearch::ResampleSegment(const CKComplex* samples, int n, double rate, double newRate,
                                             int* count)
{
    // The resampler treats its block as one period of a periodic signal: a
    // segment whose end does not run on into its start (a training sequence
    // ends at another phase than it began) would ring across the whole
    // result. The segment is therefore continued, over half its length again,
    // by a smooth blend from its last sample back to its first, and only the
    // segment's own span is kept.
    const int extra = n / 2 > 16 ? n / 2 : 16;
    const int padded = n + extra;
    cksignal::WorkBuffer<CKComplex> work(padded);
    CKComplex* w = work.get();
    CKArrayMath::CopyArray(samples, n, w);
    const CKComplex last = samples[n - 1], first = samples[0];
    for (int j = 0; j < extra; ++j) {
        const float blend = static_cast<float>(0.5 - 0.5 * std::cos(M_PI * (j + 1) / (extra + 1)));
        w[n + j] = CKComplex(last.re + blend * (first.re - last.re), last.im + blend * (first.im - last.im));
    }
    CKResampleCZT resample;
    // Brought down, the segment keeps only the band that the new rate holds,
    // as a block recorded at that rate does.
    resample.limitBand = true;
    resample.SetInputParameters(rate, padded);
    resample.SetOutputParameters(newRate, 0.0);
    resample.ComputeInline(w);
    // The segment's own length at the new rate, as the resampler counts it.
    const double wanted = n / rate * newRate + 0.5;
    int keep = wanted < 1.0 ? 1 : static_cast<int>(wanted);
    if (keep > resample.numOutputPoints)
        keep = resample.numOutputPoints;
    CKComplex* out = AllocBuffer<CKComplex>(static_cast<std::size_t>(keep));
    CKArrayMath::CopyArray(resample.complexOutput, keep, out);
    *count = keep;
    return out;
}

// ------------------------------------------------------------------ Search

void CKStandardSearch::Search()
{
    seam_.BeginBlock();
    const double nextStart = CKBlockSeam<CKStandardSearchResultList>::NextStart(input, overlapAfter);
    try {
        aborted = false;
        // Whatever happens next, the results of an earlier block do not stay.
        if (results)
            results->Clear();
        if (!input || !input->data)
            throw new CKError("Null pointer to input data.");
        CheckBlock(input->data, input->numPoints, input->sampleRate);
        const double rate = input->sampleRate;
        if (!(standards & kAllStandards))
            throw new CKError("No valid communications standard selected.");
        if (carrierStepping) {
            if (!(carrierIncrement > 0.0))
                throw new CKError("Invalid carrier stepping increment.");
            if (!(carrierRange > 0.0) || carrierRange > rate / 2.0)
                throw new CKError("Invalid carrier stepping range.");
        }
        if (!results)
            results = NewObject<CKStandardSearchResultList>();
        else
            results->Clear();
        if (!iqDemod)
            iqDemod = NewObject<CKCIQDemod>();
        if (!decimator)
            decimator = NewObject<CKCDecimate>();
        if (!correlator)
            correlator = NewObject<CKCorrelate>();

        const double first = carrierStepping ? carrierFreq - carrierRange : carrierFreq;
        const double last = carrierStepping ? carrierFreq + carrierRange + 0.5 : carrierFreq;
        const double carriers = carrierStepping ? std::floor((last - first) / carrierIncrement) + 1.0 : 1.0;
        int selected = 0;
        for (uint8_t bit = 1; bit <= StandardLTE; bit <<= 1)
            selected += (standards & bit) ? 1 : 0;
        const double steps = carriers * selected;
        const int range = steps > 1e9 ? 1000000000 : static_cast<int>(steps);
        int done = 0;
        if (progress) {
            progress->SetProgressRange(range);
            progress->SetProgress(0);
        }

        for (long long k = 0;; ++k) {
            const double carrier = carrierStepping ? first + static_cast<double>(k) * carrierIncrement : carrierFreq;
            if (carrierStepping && carrier > last)
                break;
            currentCarrier = carrier;
            carrierIndex_ = k;
            const CKComplex* samples = input->data;
            int n = input->numPoints;
            if (std::fabs(currentCarrier) > 1.0) {
                iqDemod->Demodulate(input->data, input->numPoints, rate, currentCarrier);
                samples = iqDemod->data;
                n = iqDemod->numPoints;
            }
            using Method = void (CKStandardSearch::*)(Block, int, double, double);
            const std::pair<uint8_t, Method> order[] = {
                {StandardGSM, &CKStandardSearch::SearchGSM},
                {StandardEDGE, &CKStandardSearch::SearchEDGE},
                {Standard80211ag, &CKStandardSearch::SearchWLANa},
                {StandardLTE, &CKStandardSearch::SearchLTE},
            };
            for (const auto& [bit, method] : order) {
                if (!(standards & bit))
                    continue;
                (this->*method)(samples, n, rate, input->startTime);
                if (progress) {
                    progress->SetProgress(++done < range ? done : range);
                    if (progress->IsAborted()) {
                        aborted = true;
                        break;
                    }
                }
            }
            if (aborted || !carrierStepping)
                break;
        }
        if (progress)
            progress->ResetProgress();
    } catch (...) {
        if (progress)
            progress->ResetProgress();
        ReportCaught(std::current_exception(), "CKStandardSearch::Search");
    }
    seam_.SettleResults(results, overlapBefore > 0, nextStart, "CKStandardSearch::Search");
}

void CKStandardSearch::PutOutHeldResults()
{
    seam_.PutOutHeldResults(results, "CKStandardSearch::PutOutHeldResults");
}

// ------------------------------------------------------- each standard

namespace {
template <typename Body>
void Reported(const char* name, Body body)
{
    try {
        body();
    } catch (...) {
        ReportCaught(std::current_exception(), name);
    }
}
} // namespace

void CKStandardSearch::SearchGSM(Block samples, int n, double rate, double startTime)
{
    Reported("CKStandardSearch::SearchGSM",
             [&] { SearchStandard(StandardGSM, samples, n, rate, startTime); });
}

void CKStandardSearch::SearchEDGE(Block samples, int n, double rate, double startTime)
{
    Reported("CKStandardSearch::SearchEDGE",
             [&] { SearchStandard(StandardEDGE, samples, n, rate, startTime); });
}

void CKStandardSearch::SearchWLANa(Block samples, int n, double rate, double startTime)
{
    Reported("CKStandardSearch::SearchWLANa",
             [&] { SearchStandard(Standard80211ag, samples, n, rate, startTime); });
}

void CKStandardSearch::SearchLTE(Block samples, int n, double rate, double startTime)
{
    Reported("CKStandardSearch::SearchLTE",
             [&] { SearchStandard(StandardLTE, samples, n, rate, startTime); });
}

void CKStandardSearch::SearchStandard(uint8_t bit, Block samples, int n, double rate, double startTime)
{
    CheckBlock(samples, n, rate);
    const int d = DecimationFactor(rate, TargetRate(bit));
    // A block that cannot hold the reference once decimated, or is too short
    // for the decimation filters, has nothing to find.
    const double duration = ReferenceDuration(bit);
    if (duration > 0.0 && static_cast<double>(n / d) < duration * (rate / d) - 1.0)
        return;
    if (!LongEnoughToDecimate(n, d))
        return;
    const CKComplex* source = samples;
    int count = n;
    double blockRate = rate;
    if (d != 1) {
        decimator->SetDecimationRate(d);
        decimator->Decimate(samples, n, rate);
        source = decimator->data;
        count = decimator->numPoints;
        blockRate = decimator->sampleRate;
    }
    // Too short a block to filter holds no reference either.
    if (!Filter(bit, source, count, blockRate))
        return;
    CorrelateAll(bit, References(bit, blockRate), work_, count, blockRate, startTime);
}

bool CKStandardSearch::Filter(uint8_t bit, const CKComplex* source, int n, double rate)
{
    // Filtered into a buffer of the search's own: the shifted or decimated
    // block stays as it is for the standards after this one.
    if (workSize_ < n) {
        CKComplex* fresh = AllocBuffer<CKComplex>(static_cast<std::size_t>(n));
        FreeBuffer(work_);
        work_ = fresh;
        workSize_ = n;
    }
    if (bit == StandardLTE) {
        // The band limit is made for the block's rate: the tables' pass band,
        // a fraction of 30.72 MHz, would shrink with the rate.
        if (lteTapsType_ != CKLTEInfo::bandwidthType || std::fabs(lteTapsRate_ - rate) > 1.0) {
            lteTapsType_ = 0;
            CKLTEBandlimitFilter::ForRate(CKLTEInfo::bandwidthType, rate, lteTaps_);
            if (!lteTaps_.empty())
                lteFilter_.SetTaps(lteTaps_.data(), static_cast<int>(lteTaps_.size()));
            lteTapsType_ = CKLTEInfo::bandwidthType;
            lteTapsRate_ = rate;
        }
        const int taps = static_cast<int>(lteTaps_.size());
        if (n < taps)
            return false;
        if (taps > 0)
            lteFilter_.ApplyTo(source, n, work_);
        else
            CKArrayMath::CopyArray(source, n, work_);
        return true;
    }
    int taps = 0;
    const float* table = ReceiveTaps(bit, &taps);
    if (table && n < taps)
        return false;
    CKCFIR& filter = bit == Standard80211ag ? wlanFilter_ : gsmFilter_;
    if (filter.numTaps != taps)
        filter.SetTaps(table, taps);
    try {
        filter.ApplyTo(source, n, work_);
    } catch (CKError* e) {
        e->AddFunctionName(bit == StandardGSM    ? "CKGSMReceiveFilter::ApplyInPlace"
                           : bit == StandardEDGE ? "CKEDGEReceiveFilter::ApplyInPlace"
                                                 : "CKWLANaReceiveFilter::ApplyInPlace");
        throw;
    }
    return true;
}

void CKStandardSearch::CorrelateAll(uint8_t bit, ReferenceSet& refs, const CKComplex* block, int n, double rate,
                                    double startTime)
{
    if (refs.bank.Count() > 0) {
        // One length for all: a reference longer than the block has no lag
        // at which it lies inside.
        const int length = refs.bank.Length();
        if (length > n)
            return;
        refs.bank.Compute(block, n, refs.outputs.data());
        for (std::size_t k = 0; k < refs.items.size(); ++k)
            TakeResults(bit, static_cast<int>(k), *refs.items[k], *refs.correlators[k], block, rate, startTime);
        return;
    }
    for (std::size_t k = 0; k < refs.items.size(); ++k) {
        const Reference& ref = *refs.items[k];
        if (ref.numPoints > n || ref.numPoints < 1)
            continue;
        correlator->Compute(ref.numPoints, ref.data, block, n);
        TakeResults(bit, static_cast<int>(k), ref, *correlator, block, rate, startTime);
    }
}

void CKStandardSearch::TakeResults(uint8_t bit, int reference, const Reference& ref, CKCorrelate& c,
                                   const CKComplex* block, double rate, double startTime)
{
    const int peak = c.peakIndex;
    const double energyIn = CKCorrelate::ComputeEnergy(block + peak, ref.numPoints);
    const double product = energyIn * static_cast<double>(ref.energy);
    // Silence under the reference matches nothing.
    if (!(product > 0.0) || !std::isfinite(product))
        return;
    // The matches are taken as the normalised correlation holds them, but
    // nothing else reads it: the arrays themselves stay unscaled.
    const float scale = static_cast<float>(1.0 / std::sqrt(product));
    const CKComplex p = c.GetScaledPeakValue(scale);
    if (100.0 * std::hypot(p.re, p.im) < confidenceLimit)
        return;
    c.FindScaledLocalMaxs(scale, confidenceLimit / 100.0f);
    const CKIntCpxList* maxima = c.maxima;
    for (int i = 0; i < maxima->count; ++i) {
        int lag = 0;
        CKComplex v;
        maxima->GetIntCpx(i, &lag, &v);
        StandardSearchResult r;
        const double confidence = 100.0 * std::hypot(v.re, v.im);
        r.confidence = static_cast<float>(confidence > 100.0 ? 100.0 : confidence);
        r.carrierFrequency = currentCarrier;
        r.correlationTime = lag / rate + startTime;
        r.standard = bit;
        results->AddItem(&r);
        // The next block weighs its matches with this one on the scale of
        // the correlation itself: each block's normalisation is its own.
        const int64_t key = (static_cast<int64_t>(carrierIndex_) * 16 + bit) * 64 + reference;
        seam_.Note(key, r.correlationTime, ref.seconds, 1.0 / rate,
                   static_cast<float>(std::hypot(v.re, v.im) / scale));
    }
}

// ------------------------------------------------------------- references

CKStandardSearch::ReferenceSet& CKStandardSearch::References(uint8_t bit, double rate)
{
    ReferenceSet& set = bit == StandardGSM     ? gsm_
                        : bit == StandardEDGE  ? edge_
                        : bit == Standard80211ag ? wlan_
                                                     : lte_;
    const std::vector<int32_t> key = bit == StandardLTE ? LteKey() : std::vector<int32_t>();
    if (!set.items.empty() && set.key == key && std::fabs(set.rate - rate) <= 1.0)
        return set;
    set.bank.Clear();
    set.outputs.clear();
    set.items.clear();
    set.rate = rate;
    set.key = key;
    try {
        MakeReferences(bit, set);
        // References of one length share each block's transforms.
        bool oneLength = !set.items.empty();
        for (const auto& ref : set.items)
            oneLength = oneLength && ref->numPoints == set.items.front()->numPoints && ref->numPoints > 0;
        if (oneLength) {
            while (set.correlators.size() < set.items.size())
                set.correlators.push_back(std::make_unique<CKCorrelate>());
            std::vector<const CKComplex*> data;
            for (std::size_t k = 0; k < set.items.size(); ++k) {
                data.push_back(set.items[k]->data);
                set.outputs.push_back(set.correlators[k].get());
            }
            set.bank.SetReferences(static_cast<int>(data.size()), data.data(), set.items.front()->numPoints);
            // TakeResults reads no magnitude but through the correlators'
            // own methods, which write what they read.
            set.bank.SetDeferredMagnitudes(true);
        }
    } catch (CKError*) {
        set.bank.Clear();
        set.outputs.clear();
        set.items.clear();
        throw;
    }
    return set;
}

void CKStandardSearch::MakeReferences(uint8_t bit, ReferenceSet& set)
{
    // Takes over n samples at their rate, resampled to the set's rate when
    // the two differ by more than 1 Hz.
    auto add = [&](const CKComplex* samples, int n, double refRate) {
        auto ref = std::make_unique<Reference>();
        ref->seconds = n / refRate;
        if (std::fabs(refRate - set.rate) > 1.0) {
            ref->data = ResampleSegment(samples, n, refRate, set.rate, &ref->numPoints);
            ref->sampleRate = set.rate;
        } else {
            ref->data = AllocBuffer<CKComplex>(static_cast<std::size_t>(n));
            CKArrayMath::CopyArray(samples, n, ref->data);
            ref->numPoints = n;
            ref->sampleRate = refRate;
        }
        ref->energy = CKCorrelate::ComputeEnergy(ref->data, ref->numPoints);
        set.items.push_back(std::move(ref));
    };
    switch (bit) {
    case StandardGSM:
        for (int tsc = 0; tsc < kNumTrainingSequences; ++tsc) {
            CKGSMModTS ts;
            ts.samplesPerSymbol = kGsmSamplesPerSymbol;
            ts.Compute(tsc);
            add(ts.data, ts.numPoints, ts.sampleRate);
        }
        break;
    case StandardEDGE:
        for (int tsc = 0; tsc < kNumTrainingSequences; ++tsc) {
            CKEDGEModTS ts;
            ts.samplesPerSymbol = kGsmSamplesPerSymbol;
            ts.Compute(tsc);
            add(ts.data, ts.numPoints, ts.sampleRate);
        }
        break;
    case Standard80211ag: {
        CKWLANaShortTS ts;
        ts.Compute();
        add(ts.data, ts.numPoints, ts.sampleRate);
        break;
    }
    default: {
        CKLTEReference ref;
        ref.Compute();
        add(ref.data, ref.numPoints, ref.sampleRate);
        break;
    }
    }
}
