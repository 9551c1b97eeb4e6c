#include "search/CKPulseSearch.h"

#include "framework/CKError.h"
#include "recording/CKErrorTrace.h"
#include "search/CKSquaredMagnitude.h"
#include "signal/CKArrayMath.h"
#include "signal/CKNumeric.h"
#include "signal/CKSignalAlloc.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <cmath>
#include <cstdint>

using cksignal::AllocBuffer;
using cksignal::FreeBuffer;

namespace {
// The 10 % and 90 % levels of a peak P, with the single-precision constants
// of the measurement widened to double.
float Level(float peak, float fraction)
{
    return static_cast<float>(static_cast<double>(peak) * static_cast<double>(fraction));
}

// Where the level c lies between the values a (at 0) and b (at 1); a flat
// pair at the level counts as crossing at its first sample.
double Fraction(float a, float b, float c)
{
    return a != b ? (static_cast<double>(c) - a) / (static_cast<double>(b) - a) : 0.0;
}

// Samples looked at together by the scans below.
constexpr int kGroup = 32;

// Powers are not negative, and non-negative floats order as their bit
// patterns do: the largest and smallest of a group are found on integers,
// which the compiler turns into vector code (float extremes it would not).
int32_t LargestBits(const float* __restrict p)
{
    int32_t largest = 0;
    for (int k = 0; k < kGroup; ++k) {
        const int32_t bits = std::bit_cast<int32_t>(p[k]);
        largest = bits > largest ? bits : largest;
    }
    return largest;
}

int32_t SmallestBits(const float* __restrict p)
{
    int32_t smallest = std::numeric_limits<int32_t>::max();
    for (int k = 0; k < kGroup; ++k) {
        const int32_t bits = std::bit_cast<int32_t>(p[k]);
        smallest = bits < smallest ? bits : smallest;
    }
    return smallest;
}

// The first i in [from, n) with p[i] > level, or n. Groups whose largest
// value is not above the level are passed over whole.
int FirstAbove(const float* p, int from, int n, float level)
{
    const int32_t bits = std::bit_cast<int32_t>(level);
    int i = from;
    while (i + kGroup <= n && LargestBits(p + i) <= bits)
        i += kGroup;
    while (i < n && !(p[i] > level))
        ++i;
    return i;
}

// The first i in [from, n) with p[i] < level, or n.
int FirstBelow(const float* p, int from, int n, float level)
{
    const int32_t bits = std::bit_cast<int32_t>(level);
    int i = from;
    while (i + kGroup <= n && SmallestBits(p + i) >= bits)
        i += kGroup;
    while (i < n && !(p[i] < level))
        ++i;
    return i;
}

// Sum of p[k]^2 for k in [from, to], in double precision, in four
// independent sums so that the additions do not wait on each other.
double SumOfSquares(const float* p, int from, int to)
{
    double s[4] = {0.0, 0.0, 0.0, 0.0};
    int k = from;
    for (; k + 3 <= to; k += 4)
        for (int j = 0; j < 4; ++j)
            s[j] += static_cast<double>(p[k + j]) * p[k + j];
    for (; k <= to; ++k)
        s[0] += static_cast<double>(p[k]) * p[k];
    return (s[0] + s[1]) + (s[2] + s[3]);
}

float Dbm(double watts)
{
    return watts <= 0.0 ? -200.0f : static_cast<float>(10.0 * std::log10(watts) + 30.0);
}
} // namespace

CKPulseSearch::~CKPulseSearch()
{
    FreeBuffer(power_);
    delete results;
}

void CKPulseSearch::Search()
{
    CKTraced("CKPulseSearch::Search", [&] { Run(); });
}

void CKPulseSearch::Run()
{
    if (!input)
        throw new CKError("NULL pointer to input data.");
    if (numInputPoints <= 0)
        throw new CKError("Invalid number of input points.");
    if (!(sampleRate > 0.0))
        throw new CKError("Invalid input sample rate.");
    if (!results)
        results = cksignal::NewObject<CKPulseSearchResultList>();
    results->Clear();

    const int n = numInputPoints;
    if (n > capacity_) {
        FreeBuffer(power_);
        power_ = nullptr;
        capacity_ = 0;
        power_ = AllocBuffer<float>(static_cast<std::size_t>(n));
        capacity_ = n;
    }
    float* p = power_;
    CKSquaredMagnitude(input, n, 0.01f, p);
    accumulated_ = false;

    const float start = static_cast<float>(std::pow(10.0, (threshold - 30.0) / 10.0));
    const float endLevel = static_cast<float>(threshold - 3.0);
    const float end = static_cast<float>(std::pow(10.0, (endLevel - 30.0) / 10.0));

    int i = 0;
    while (i < n) {
        if (pulseOpen) {
            i = FirstBelow(p, i, n, end);
            if (i < n)
                EndAPulse(i++);
        } else {
            i = FirstAbove(p, i, n, start);
            if (i < n)
                StartAPulse(i++);
        }
    }
    if (pulseOpen)
        ContinueAPulse();
}

void CKPulseSearch::StartAPulse(int i)
{
    const float* p = power_;
    const int n = numInputPoints;
    const double fs = sampleRate;
    const double newStart = i / fs + inputStartTime;
    // The first pulse of a search has no previous one, whenever it starts.
    pri_ = havePrevious_ ? newStart - pulseStart_ : 0.0;
    pulseStart_ = newStart;
    havePrevious_ = true;
    energy_ = 0.0;
    peak_ = p[i];
    accumulated_ = false;

    int k = i;
    while (k + 1 < n && p[k + 1] > p[k])
        ++k;
    const float top = p[k];
    const float l90 = Level(top, 0.9f);
    const float l10 = Level(top, 0.1f);

    // The slope below the first local maximum, down to the block's start.
    double x90 = k;
    int j90 = -1;
    for (int j = k - 1; j >= 0; --j) {
        if (p[j] <= l90 && l90 <= p[j + 1]) {
            x90 = j + Fraction(p[j], p[j + 1], l90);
            j90 = j;
            break;
        }
    }
    double x10 = x90;
    if (j90 >= 0) {
        for (int j = j90; j >= 0; --j) {
            if (p[j] <= l10 && l10 <= p[j + 1]) {
                x10 = j + Fraction(p[j], p[j + 1], l10);
                break;
            }
        }
    }
    riseTime_ = (x90 - x10) / fs;
    pulseOpen = true;
}

int CKPulseSearch::FirstSampleInBlock() const
{
    const int64_t a = RoundToInt64((pulseStart_ - inputStartTime) * sampleRate);
    return static_cast<int>(std::max<int64_t>(a, 0));
}

void CKPulseSearch::EndAPulse(int i)
{
    CKTraced("CKPulseSearch::EndAPulse", [&] { Close(i, i, true); });
}

void CKPulseSearch::ContinueAPulse()
{
    CKTraced("CKPulseSearch::ContinueAPulse", [&] {
        const int n = numInputPoints;
        const int a = std::min(FirstSampleInBlock(), n - 1);
        energy_ += SumOfSquares(power_, a, n - 1);
        peak_ = std::max(peak_, CKArrayMath::FindMax(power_ + a, n - a));
        accumulated_ = true;
    });
}

// Ends the open pulse at sample `end` (the first one below the end level, or
// one past the block after its last sample), measuring its fall on the
// slope after the local maximum at or before `fallFrom`.
void CKPulseSearch::Close(int end, int fallFrom, bool addBlock)
{
    const float* p = power_;
    const int n = numInputPoints;
    const double fs = sampleRate;
    const double endTime = end / fs + inputStartTime;
    const int64_t rawStart = RoundToInt64((pulseStart_ - inputStartTime) * fs);
    const int a = FirstSampleInBlock();
    // A pulse carried over from an earlier block may end on this block's
    // first sample.
    if (rawStart >= 0 && end < a + 1)
        throw new CKError("Stop index must greater than start index.");
    // The pulse's samples in this block: from its first up to the one before
    // `end`. The closing sample is below the end level and no part of the
    // pulse; counted in, it would lift the average of a short pulse above its
    // peak. A pulse carried over that ends on the block's first sample has
    // none here.
    const int last = std::min(end, n) - 1;
    if (last >= a) {
        if (addBlock)
            energy_ += SumOfSquares(p, a, last);
        peak_ = std::max(peak_, CKArrayMath::FindMax(p + a, last - a + 1));
    }
    const int64_t width = std::max<int64_t>(RoundToInt64((endTime - pulseStart_) * fs), 1);
    const double average = std::sqrt(energy_ / static_cast<double>(width));

    // The slope after the last local maximum, up to the block's end.
    int k = fallFrom;
    while (k - 1 >= 0 && p[k - 1] > p[k])
        --k;
    const float top = p[k];
    const float l90 = Level(top, 0.9f);
    const float l10 = Level(top, 0.1f);
    double y90 = k;
    int j90 = -1;
    for (int j = k + 1; j <= n - 1; ++j) {
        if (p[j - 1] >= l90 && l90 >= p[j]) {
            y90 = (j - 1) + Fraction(p[j - 1], p[j], l90);
            j90 = j;
            break;
        }
    }
    double y10 = y90;
    if (j90 >= 0) {
        for (int j = j90; j <= n - 1; ++j) {
            if (p[j - 1] >= l10 && l10 >= p[j]) {
                y10 = (j - 1) + Fraction(p[j - 1], p[j], l10);
                break;
            }
        }
    }
    fallTime_ = (y10 - y90) / fs;

    PulseSearchResult r;
    r.peakPower = Dbm(peak_);
    r.averagePower = Dbm(average);
    r.startTime = pulseStart_;
    r.width = endTime - pulseStart_;
    r.riseTime = riseTime_;
    r.fallTime = fallTime_;
    r.pri = pri_;
    results->AddItem(r);
    pulseOpen = false;
    accumulated_ = false;
}

void CKPulseSearch::ProcessFinalResults()
{
    // Whatever happens, the search is over: no pulse stays open, the next
    // search's first pulse has no PRI, and the power array goes.
    struct EndOfSearch {
        CKPulseSearch& s;
        ~EndOfSearch()
        {
            s.pulseOpen = false;
            s.havePrevious_ = false;
            s.pulseStart_ = 0.0;
            FreeBuffer(s.power_);
            s.power_ = nullptr;
            s.capacity_ = 0;
        }
    } end{*this};
    CKTraced("CKPulseSearch::ProcessFinalResults", [&] {
        if (!results)
            results = cksignal::NewObject<CKPulseSearchResultList>();
        results->Clear();
        if (pulseOpen && power_ && numInputPoints > 0 && numInputPoints <= capacity_) {
            // Still above the end level at the last sample: the pulse lasted
            // through it. Its samples of this block are already summed unless
            // no Search has seen them.
            const int n = numInputPoints;
            Close(n, n - 1, !accumulated_);
        }
    });
}
