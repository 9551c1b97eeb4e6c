#pragma once
// A GSM-like recording for the search benchmarks: noise with a normal
// burst's training sequence every 577 microseconds (one TDMA time slot), the
// eight training sequences in turn, at any rate.

#include "BenchSignals.h"
#include "search/CKStandardReferences.h"
#include "search/CKStandardSearch.h"
#include "signal/CKSignalAlloc.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace benchsignals {

// The eight GSM training sequences at `rate`, as the standard search brings
// them there.
inline std::vector<std::vector<CKComplex>> GsmTrainingSequencesAt(double rate)
{
    std::vector<std::vector<CKComplex>> refs;
    for (int tsc = 0; tsc < kNumTrainingSequences; ++tsc) {
        CKGSMModTS ts;
        ts.samplesPerSymbol = 8;
        ts.Compute(tsc);
        int count = 0;
        CKComplex* r = CKStandardSearch::ResampleSegment(ts.data, ts.numPoints, ts.sampleRate, rate, &count);
        refs.emplace_back(r, r + count);
        cksignal::FreeBuffer(r);
    }
    return refs;
}

// One second of the recording at `rate`, followed by its first `extra`
// samples again (so that a block cut from any point of the second with at
// most `extra` samples never wraps).
inline std::vector<CKComplex> GsmSecond(double rate, int extra)
{
    const std::vector<std::vector<CKComplex>> refs = GsmTrainingSequencesAt(rate);
    const int n = static_cast<int>(rate);
    std::vector<CKComplex> x = Noise(static_cast<std::size_t>(n + extra), 7);
    for (auto& z : x) {
        z.re *= 0.3f;
        z.im *= 0.3f;
    }
    const int slot = static_cast<int>(std::lround(577e-6 * rate));
    int k = 0;
    for (int at = slot / 2; at + static_cast<int>(refs[0].size()) < n; at += slot, ++k) {
        const std::vector<CKComplex>& r = refs[static_cast<std::size_t>(k % kNumTrainingSequences)];
        for (std::size_t i = 0; i < r.size(); ++i) {
            x[static_cast<std::size_t>(at) + i].re += r[i].re;
            x[static_cast<std::size_t>(at) + i].im += r[i].im;
        }
    }
    std::copy(x.begin(), x.begin() + extra, x.begin() + n);
    return x;
}

} // namespace benchsignals
