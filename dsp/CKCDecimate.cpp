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
#include <utility>

using cksignal::AllocBuffer;
using cksignal::BufferCapacity;
using cksignal::FreeBuffer;
using cksignal::MarkInUse;
using cksignal::PointsInto;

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
    FreeBuffer(spare_);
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

namespace {
// Whether buffer can take count samples of which src is not one.
bool Takes(const CKComplex* buffer, std::size_t count, const CKComplex* src)
{
    const std::size_t capacity = BufferCapacity(buffer);
    return capacity >= count && !PointsInto(src, buffer, capacity);
}
} // namespace

void CKCDecimate::Load(const CKComplex* samples, int n)
{
    const std::size_t size = static_cast<std::size_t>(n);
    if (!Takes(data, size, samples)) {
        if (!Takes(spare_, size, samples)) {
            // A larger block: the spare array goes first (unless the samples
            // lie in it), so that three big arrays are never held; a new one
            // is filled before the array held goes, so that a failure leaves
            // the samples held as they were.
            if (!PointsInto(samples, spare_, BufferCapacity(spare_))) {
                FreeBuffer(spare_);
                spare_ = nullptr;
            }
            CKComplex* fresh = AllocBuffer<CKComplex>(size);
            try {
                CKArrayMath::CopyArray(samples, n, fresh);
            } catch (CKError*) {
                FreeBuffer(fresh);
                throw;
            }
            FreeBuffer(spare_);
            spare_ = data;
            data = fresh;
            numPoints = n;
            MarkInUse(spare_, 0);
            return;
        }
        MarkInUse(spare_, size);
        CKArrayMath::CopyArray(samples, n, spare_);
        std::swap(data, spare_);
        numPoints = n;
        MarkInUse(spare_, 0);
        return;
    }
    MarkInUse(data, size);
    CKArrayMath::CopyArray(samples, n, data);
    numPoints = n;
}

void CKCDecimate::DecimateBy(int index, int d, const float* taps, int numTaps, const char* name)
{
    try {
        if (!data)
            throw new CKError("Null pointer to input data.");
        if (numPoints <= 0)
            throw new CKError("Invalid number of input points.");
        CKCFIR& filter = filters_[index];
        if (filter.numTaps == 0)
            filter.SetTaps(taps, numTaps);
        // Room for the outputs only when the filter can make them; a block
        // too short for it fails in the filter's own checks.
        const int numOut = numPoints / d;
        if (numOut >= filter.numTaps)
            cksignal::GrowRoom(spare_, static_cast<std::size_t>(numOut));
        filter.Apply(data, numPoints, d, spare_);
        // The outputs become the samples held; nothing changes before the
        // stage has succeeded.
        std::swap(data, spare_);
        numPoints = numOut;
        sampleRate /= d;
        MarkInUse(spare_, 0);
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

        // Into an array held when one has room (samples may point into one).
        Load(samples, n);
        sampleRate = rate;

        struct Stage {
            int filter;
            int d;
            int count;
            const float* taps;
            int numTaps;
            const char* name;
        };
        using namespace decimationtaps;
        const std::array<Stage, 4> stages{{
            {0, 7, numStagesBy7, kBy7, kCountBy7, "CKCDecimate::DecimateBy7"},
            {1, 5, numStagesBy5, kBy5, kCountBy5, "CKCDecimate::DecimateBy5"},
            {2, 3, numStagesBy3, kBy3, kCountBy3, "CKCDecimate::DecimateBy3"},
            {3, 2, numStagesBy2, kBy2, kCountBy2, "CKCDecimate::DecimateBy2"},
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
                    DecimateBy(s.filter, s.d, s.taps, s.numTaps, s.name);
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
