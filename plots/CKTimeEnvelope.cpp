/*
 * Folds reads of complex samples into a fixed array of time bins and turns the bins back into
 * polylines. Add computes the five quantities piece by piece into the shared work arrays, splits
 * each piece into runs of samples that share a bin, and Fold merges each run into its bin. A read
 * beyond the bins first goes through Widen, where Double halves the resolution by merging
 * neighbours. The trace methods only read the bins, and any_ tells them, and the next Add, whether
 * anything has been folded since the last Clear.
 */
#include "plots/CKTimeEnvelope.h"

#include "signal/CKArrayMath.h"
#include "signal/CKCArray.h"
#include "signal/CKSignalAlloc.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Widening doubles the bins' span each time: far more than any recording's
// length in samples needs.
constexpr int kMostDoublings = 64;

// The -200 floors of the dB and dBm conversions, as amplitudes added before
// the logarithm.
const double kDbFloor = std::pow(10.0, -200.0 / 20.0);
// The 10 dB that the dBm conversion adds after the logarithm is taken off in the exponent here, so
// a magnitude of 0 gives 20 * -10.5 + 10 = -200.
const double kDbmFloor = std::pow(10.0, (-200.0 - 10.0) / 20.0);

} // namespace

CKTimeEnvelope::~CKTimeEnvelope()
{
    cksignal::FreeBuffer(bins_);
    for (float*& w : work_)
        cksignal::FreeBuffer(w);
}

// The bins are allocated last, so a non-null bins_ means the work arrays exist too. If an
// allocation raises midway, the next call makes only the arrays still absent.
void CKTimeEnvelope::Allocate()
{
    if (bins_)
        return;
    for (float*& w : work_)
        if (!w)
            w = cksignal::AllocBuffer<float>(kPiece);
    bins_ = cksignal::AllocBuffer<Bin>(kBins);
    Clear();
}

void CKTimeEnvelope::Clear()
{
    any_ = false;
    // Add accepts no read with a rate of 0, so the next read cannot count as following an earlier
    // one.
    lastRate_ = 0.0;
    if (bins_)
        for (int b = 0; b < kBins; ++b)
            bins_[b].filled = 0;
}

// ---------------------------------------------------------------------------
// Taking reads in

int CKTimeEnvelope::BinOf(double start, double offset) const
{
    // Samples within half a bin of either end count as inside: a span that
    // ends at the recording's end is not widened for its last sample.
    const double at = ((start - t0_) + offset) / dt_;
    // The negated comparison also catches NaN, which must not reach the conversion to int below.
    if (!(at >= -0.5))
        return -1;
    if (!(at < kBins + 0.5))
        return kBins;
    // The clamp brings the half-bin tolerance inside: a position of -0.3 floors to -1 and becomes
    // bin 0, and 8192.3 becomes bin 8191.
    return std::clamp(static_cast<int>(std::floor(at)), 0, kBins - 1);
}

void CKTimeEnvelope::Add(const CKCArrayTD& read, double spanMin, double spanMax)
{
    const int n = read.numPoints;
    const double rate = read.sampleRate, start = read.startTime;
    if (n <= 0 || !read.data || !(rate > 0.0) || !std::isfinite(rate) || !std::isfinite(start))
        return;
    Allocate();
    // The time of the last sample itself, not of the one that would come after it.
    const double end = start + (n - 1) / rate;
    if (!any_) {
        const double span = spanMax - spanMin;
        if (std::isfinite(spanMin) && std::isfinite(spanMax) && span > 0.0 && std::isfinite(span)) {
            t0_ = spanMin;
            // A span of 4.096 s, for example, gives bins of 0.5 ms.
            dt_ = span / kBins;
        } else {
            t0_ = start;
            // Taking n rather than n - 1 sample times keeps the width above zero for a read of a
            // single sample.
            dt_ = (n / rate) / kBins;
        }
    }
    Widen(start, end);
    const double sampleTime = 1.0 / rate;
    // Joining needs the same rate and a start within half a sample of the expected time: at 1000
    // Hz, a read that starts 0.4 ms late still joins, while one 0.6 ms late or early starts a new
    // line.
    const bool follows = any_ && lastRate_ == rate && std::fabs(start - nextTime_) <= 0.5 * sampleTime;

    bool firstRun = true;
    for (int first = 0; first < n; first += kPiece) {
        const int m = std::min(kPiece, n - first);
        const CKComplex* z = read.data + first;
        CKArrayMath::Magnitude(z, m, work_[kMag]);
        CKArrayMath::PhaseDeg(z, m, work_[kPhase]);
        // The unwrapped phase goes on from the piece or read before, as if
        // all of them were one.
        if (first == 0 && !follows) {
            // The first sample becomes its own reference, so a new line starts with its wrapped
            // phase unchanged.
            unwrapPrev_ = work_[kPhase][0];
            unwrapOffset_ = 0.0;
        }
        CKArrayMath::ContinueUnwrapDeg(work_[kPhase], m, work_[kUnwrapped], unwrapPrev_, unwrapOffset_);
        CKArrayMath::CopyArray(z, m, work_[kRe], work_[kIm]);

        // Runs of samples in one bin. The bins of the samples rise with
        // their times, so each run is found from the bin edge and checked.
        for (int i = 0; i < m;) {
            const int bin = BinOf(start, (first + i) * sampleTime);
            int j = m;
            if (bin < kBins) {
                // Estimates the index, within the piece, of the first sample at or past the bin's
                // upper edge. With bins of 0.5 ms from 0 and a read from 0 at 10 kHz, bin 0 gets
                // next = 5, samples 0 to 4. If rounding made it 6, the first loop below would step
                // back to 5; the second takes in samples that BinOf still counts to this bin, such
                // as those just past the last edge.
                const double edge = t0_ + (bin + 1) * dt_;
                const double next = std::ceil((edge - start) * rate) - first;
                // The comparison with m is made in double, so a distant edge is never converted to
                // int. At least one sample is taken, so the loop over i always advances.
                j = next >= m ? m : std::max(i + 1, static_cast<int>(next));
                while (j > i + 1 && BinOf(start, (first + j - 1) * sampleTime) > bin)
                    --j;
                while (j < m && BinOf(start, (first + j) * sampleTime) <= bin)
                    ++j;
            }
            // Samples that lie outside the bins even after widening are left out. Only a read's
            // first run can begin a new line; later runs continue it.
            if (bin >= 0 && bin < kBins)
                Fold(bin, i, j, firstRun ? follows : true);
            firstRun = false;
            i = j;
        }
    }
    nextTime_ = start + n * sampleTime;
    lastRate_ = rate;
}

// Merges work_[q][from..to) into the bin; callers pass a non-empty run, as both ends are read.
// `joined` counts only for an empty bin: a filled one keeps its first values and its flag.
void CKTimeEnvelope::Fold(int bin, int from, int to, bool joined)
{
    Bin& b = bins_[bin];
    if (!b.filled) {
        b.filled = 1;
        b.joined = joined ? 1 : 0;
        for (int q = 0; q < kQuantities; ++q) {
            b.first[q] = work_[q][from];
            // Any finite sample replaces both infinities. If the bin gets nothing but NaN, lo
            // stays above hi, which is how the traces recognise a bin without extremes.
            b.lo[q] = std::numeric_limits<float>::infinity();
            b.hi[q] = -std::numeric_limits<float>::infinity();
        }
        b.imAtLoRe = b.imAtHiRe = b.reAtLoIm = b.reAtHiIm = 0.0f;
    }
    // NaN samples take part as first or last only.
    for (int q = 0; q < kQuantities; ++q) {
        const float* v = work_[q];
        float lo = b.lo[q], hi = b.hi[q];
        for (int k = from; k < to; ++k) {
            // A comparison with NaN is false, so a NaN sample leaves the extreme as it was.
            lo = v[k] < lo ? v[k] : lo;
            hi = v[k] > hi ? v[k] : hi;
        }
        b.lo[q] = lo;
        b.hi[q] = hi;
        b.last[q] = v[to - 1];
    }
    // The constellation's extreme samples, whole.
    const float* re = work_[kRe];
    const float* im = work_[kIm];
    for (int k = from; k < to; ++k) {
        // Compares with the extremes already updated above. If this run holds no sample equal to
        // the extreme, the partner from earlier runs stays; among equal samples the last one wins.
        if (re[k] == b.lo[kRe])
            b.imAtLoRe = im[k];
        if (re[k] == b.hi[kRe])
            b.imAtHiRe = im[k];
        if (im[k] == b.lo[kIm])
            b.reAtLoIm = re[k];
        if (im[k] == b.hi[kIm])
            b.reAtHiIm = re[k];
    }
    any_ = true;
}

// ---------------------------------------------------------------------------
// Widening

bool CKTimeEnvelope::Widen(double lo, double hi)
{
    // Each pass doubles the span and tests again, to the left first if both ends stick out. Bins
    // over 0 to 1 s and a read that ends at 5 s take three passes: 2, 4 and 8 s.
    for (int k = 0; k < kMostDoublings; ++k) {
        const bool before = BinOf(lo, 0.0) < 0, after = BinOf(hi, 0.0) >= kBins;
        if (!before && !after)
            return true;
        Double(before);
    }
    return BinOf(lo, 0.0) >= 0 && BinOf(hi, 0.0) < kBins;
}

// `a` must be the earlier bin and `b` the later one, since the result takes its first values from
// a and its last from b.
void CKTimeEnvelope::Merge(const Bin& a, const Bin& b, Bin& into)
{
    if (!a.filled || !b.filled) {
        into = a.filled ? a : b;
        return;
    }
    // Starting from a keeps its joined flag and drops b's, so a gap between the two is no longer
    // drawn once they share a bin.
    Bin m = a;
    for (int q = 0; q < kQuantities; ++q) {
        m.lo[q] = std::min(a.lo[q], b.lo[q]);
        m.hi[q] = std::max(a.hi[q], b.hi[q]);
        m.last[q] = b.last[q];
    }
    // Strictly smaller or larger only: on a tie the partner copied from a stays, matching the
    // extreme kept above.
    if (b.lo[kRe] < a.lo[kRe])
        m.imAtLoRe = b.imAtLoRe;
    if (b.hi[kRe] > a.hi[kRe])
        m.imAtHiRe = b.imAtHiRe;
    if (b.lo[kIm] < a.lo[kIm])
        m.reAtLoIm = b.reAtLoIm;
    if (b.hi[kIm] > a.hi[kIm])
        m.reAtHiIm = b.reAtHiIm;
    into = m;
}

void CKTimeEnvelope::Double(bool toLeft)
{
    constexpr int half = kBins / 2;
    if (toLeft) {
        // The old span becomes the upper half: written from the top down, so
        // every pair is read before its place is written.
        for (int j = half - 1; j >= 0; --j) {
            Bin merged;
            Merge(bins_[2 * j], bins_[2 * j + 1], merged);
            bins_[half + j] = merged;
        }
        for (int j = 0; j < half; ++j)
            bins_[j].filled = 0;
        // Moves the start back by the whole old span, so it must come before dt_ is doubled: 8192
        // bins of 0.5 ms move it by 4.096 s.
        t0_ -= kBins * dt_;
    } else {
        // Going upwards is right here: place j is written after bins 2j and 2j + 1 are read, and
        // later passes read higher bins only.
        for (int j = 0; j < half; ++j) {
            Bin merged;
            Merge(bins_[2 * j], bins_[2 * j + 1], merged);
            bins_[j] = merged;
        }
        for (int j = half; j < kBins; ++j)
            bins_[j].filled = 0;
    }
    dt_ *= 2.0;
}

// ---------------------------------------------------------------------------
// Traces

int CKTimeEnvelope::TimeTrace(Value value, double from, double to, double* x, float* y,
                              std::vector<int>& starts) const
{
    starts.clear();
    if (!any_)
        return 0;
    const int q = value == Value::Phase            ? kPhase
                  : value == Value::UnwrappedPhase ? kUnwrapped
                  : value == Value::Real           ? kRe
                  : value == Value::Imaginary      ? kIm
                                                   : kMag;
    auto shown = [value](float v) -> float {
        if (value == Value::MagnitudeDbm)
            return static_cast<float>(20.0 * std::log10(v + kDbmFloor) + 10.0);
        if (value == Value::MagnitudeDb)
            return static_cast<float>(20.0 * std::log10(v + kDbFloor));
        return v;
    };
    int n = 0;
    bool lineOpen = false; // the filled bin before this one was drawn
    for (int k = 0; k < kBins; ++k) {
        const Bin& b = bins_[k];
        if (!b.filled)
            continue;
        const double left = t0_ + k * dt_, right = left + dt_;
        if (right < from || left > to) {
            lineOpen = false;
            continue;
        }
        if (n > 0 && (!lineOpen || !b.joined))
            starts.push_back(n);
        lineOpen = true;
        // Four points a bin whatever the value, so that the traces of one
        // view (real and imaginary part) pair point by point.
        const float first = b.first[q], last = b.last[q];
        // A bin of NaN samples only repeats its first and last values instead, which keeps the
        // count at four points.
        const bool extremes = b.lo[q] <= b.hi[q];
        const double middle = left + 0.5 * dt_;
        x[n] = left;
        y[n++] = shown(first);
        x[n] = middle;
        y[n++] = shown(extremes ? b.lo[q] : first);
        x[n] = middle;
        y[n++] = shown(extremes ? b.hi[q] : last);
        x[n] = right;
        y[n++] = shown(last);
    }
    return n;
}

// Each extreme is drawn with the other part of the same sample, so every point is a sample that
// was read. The number of points per bin varies between two and six, because the extremes of
// either part are left out when that part was NaN throughout.
int CKTimeEnvelope::IQTrace(float* x, float* y, std::vector<int>& starts) const
{
    starts.clear();
    if (!any_)
        return 0;
    int n = 0;
    for (int k = 0; k < kBins; ++k) {
        const Bin& b = bins_[k];
        if (!b.filled)
            continue;
        if (n > 0 && !b.joined)
            starts.push_back(n);
        auto add = [&](float re, float im) {
            x[n] = re;
            y[n++] = im;
        };
        add(b.first[kRe], b.first[kIm]);
        if (b.lo[kRe] <= b.hi[kRe]) {
            add(b.lo[kRe], b.imAtLoRe);
            add(b.hi[kRe], b.imAtHiRe);
        }
        if (b.lo[kIm] <= b.hi[kIm]) {
            add(b.reAtLoIm, b.lo[kIm]);
            add(b.reAtHiIm, b.hi[kIm]);
        }
        add(b.last[kRe], b.last[kIm]);
    }
    return n;
}
