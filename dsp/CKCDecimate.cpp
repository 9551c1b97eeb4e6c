#include "dsp/CKCDecimate.h"

#include "dsp/CKDecimationTaps.h"
#include "dsp/CKFIR.h"
#include "dsp/CKInputBlock.h"
#include "dsp/CKProgressSinks.h"
#include "framework/CKError.h"
#include "signal/CKArrayMath.h"
#include "signal/CKSignalAlloc.h"
#include "signal/CKSignalBuffer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

using cksignal::FreeBuffer;

namespace {
const char* const kProgressMessage = "Decimation progress.\nPress Abort to cancel.";
} // namespace

bool FactorRate(int rate, int* sevens, int* fives, int* threes, int* twos)
{
    if (rate <= 0)
        return false;
    int counts[4] = {0, 0, 0, 0};
    const int primes[4] = {7, 5, 3, 2};
    for (int p = 0; p < 4; ++p) {
        while (rate % primes[p] == 0) {
            rate /= primes[p];
            ++counts[p];
        }
    }
    int* outputs[4] = {sevens, fives, threes, twos};
    for (int p = 0; p < 4; ++p) {
        if (outputs[p])
            *outputs[p] = counts[p];
    }
    return rate == 1;
}

int FindSmoothRate(int n)
{
    for (int m = n; m > 1; --m) {
        if (FactorRate(m, nullptr, nullptr, nullptr, nullptr))
            return m;
    }
    return 1;
}

// -------------------------------------------------------------- CKCDecimate

CKCDecimate::~CKCDecimate()
{
    FreeBuffer(data);
}

void CKCDecimate::ReleaseData()
{
    FreeBuffer(data);
    data = nullptr;
    numPoints = 0;
}

bool CKCDecimate::SetDecimationRate(int rate)
{
    int sevens = 0, fives = 0, threes = 0, twos = 0;
    if (!FactorRate(rate, &sevens, &fives, &threes, &twos))
        return false;
    decimationRate = rate;
    numStagesBy7 = sevens;
    numStagesBy5 = fives;
    numStagesBy3 = threes;
    numStagesBy2 = twos;
    return true;
}

void CKCDecimate::DecimateBy(int d, const float* taps, int numTaps, const char* name)
{
    try {
        if (!data)
            throw new CKError("Null pointer to input data.");
        if (numPoints <= 0)
            throw new CKError("Invalid number of input points.");
        CKCFIR filter;
        filter.SetTaps(taps, numTaps);
        filter.Apply(data, numPoints, d);
        // The filter's output becomes the samples held; nothing changes
        // before the stage has succeeded.
        FreeBuffer(data);
        data = filter.output;
        numPoints = filter.numOutputPoints;
        filter.output = nullptr;
        filter.numOutputPoints = 0;
        sampleRate /= d;
    } catch (CKError* e) {
        e->AddFunctionName(name);
        throw;
    }
}

void CKCDecimate::Decimate(const CKComplex* samples, int n, double rate)
{
    try {
        CheckInputBlock(samples, n, rate);
        if (decimationRate == 0)
            throw new CKError("Coding error: Call SetDecimationRate() first.");

        // Into the buffer held when it fits (samples may point into it).
        cksignal::CopyInto(data, numPoints, n, samples);
        sampleRate = rate;

        struct Stage {
            int d;
            int count;
            const float* taps;
            int numTaps;
            const char* name;
        };
        using namespace decimationtaps;
        const std::array<Stage, 4> stages{{
            {7, numStagesBy7, kBy7, kCountBy7, "CKCDecimate::DecimateBy7"},
            {5, numStagesBy5, kBy5, kCountBy5, "CKCDecimate::DecimateBy5"},
            {3, numStagesBy3, kBy3, kCountBy3, "CKCDecimate::DecimateBy3"},
            {2, numStagesBy2, kBy2, kCountBy2, "CKCDecimate::DecimateBy2"},
        }};
        int total = 0;
        for (const Stage& s : stages)
            total += s.count;

        std::optional<CKPopupProgressSink> popup;
        std::optional<CKStatusBarProgressSink> bar;
        CKProgressSink* sink = progress;
        if (!sink && showProgress)
            sink = &popup.emplace(kProgressMessage);
        else if (!sink && statusBar)
            sink = &bar.emplace(statusBar, StatusBarSlot::Reading);

        aborted = false;
        if (sink) {
            sink->SetProgressRange(total);
            sink->SetProgress(0);
        }
        // The progress is put away and the Abort state taken however the
        // stages end; an Abort during the last stage counts too.
        auto finish = [&] {
            if (!sink)
                return;
            sink->ResetProgress();
            aborted = sink->IsAborted();
        };
        try {
            int done = 0;
            bool stop = false;
            for (const Stage& s : stages) {
                for (int k = 0; k < s.count && !stop; ++k) {
                    DecimateBy(s.d, s.taps, s.numTaps, s.name);
                    ++done;
                    if (sink) {
                        sink->SetProgress(done);
                        stop = sink->IsAborted();
                    }
                }
            }
        } catch (CKError*) {
            finish();
            throw;
        }
        finish();
    } catch (CKError* e) {
        e->AddFunctionName("CKCDecimate::Decimate");
        throw;
    }
}

// ----------------------------------------------------------------- CKPrimes

namespace {
constexpr int kNumPrimes = 197;

constexpr std::array<int, kNumPrimes> MakePrimeTable()
{
    std::array<int, kNumPrimes> t{};
    int count = 0;
    for (int c = 2; count < kNumPrimes; ++c) {
        bool prime = true;
        for (int i = 0; i < count && t[i] * t[i] <= c; ++i) {
            if (c % t[i] == 0) {
                prime = false;
                break;
            }
        }
        if (prime)
            t[count++] = c;
    }
    return t;
}

constexpr std::array<int, kNumPrimes> kPrimes = MakePrimeTable();
static_assert(kPrimes[kNumPrimes - 1] == 1201, "the table ends at 1201");
} // namespace

int CKPrimes::MaxPrimeLessThan(int n)
{
    // 2 has no prime below it: the entry before the first would be read.
    if (n <= 2)
        throw new CKError("Number too small.", "CKPrimes::MaxPrimeLessThan");
    if (n > kPrimes[kNumPrimes - 1])
        throw new CKError("Number too big.", "CKPrimes::MaxPrimeLessThan");
    const auto first = std::lower_bound(kPrimes.begin(), kPrimes.end(), n);
    return *(first - 1);
}
