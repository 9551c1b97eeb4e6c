/*
 * Clears the state of standard and waveform searches, starts them, and works out how many input
 * points each must read at a time. In both, the overlap and the minimum equal one search length in
 * input samples, and the read length is a multiple of it. The standard search refuses a length
 * whose fixed multiple would overflow, while the waveform search lowers the multiple to stay
 * within its limit.
 */
#include "search/CKLVStandardSearch.h"
#include "search/CKLVWaveformSearch.h"

#include "framework/CKError.h"
#include "recording/CKErrorTrace.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

void CKLVStandardSearch::Setup()
{
    CKTraced("CKLVStandardSearch::Setup", [&] {
        // Without a results object only the held results and the overlaps are reset.
        if (results)
            results->Clear();
        ForgetHeldResults();
        overlapBefore = overlapAfter = 0;
    });
}

void CKLVStandardSearch::Execute()
{
    CKTraced("CKLVStandardSearch::Execute", [&] { Search(); });
}

void CKLVStandardSearch::CalcInputNumPoints(double sampleRate, int* overlap, int* minimum, int* readLength) const
{
    CKTraced("CKLVStandardSearch::CalcInputNumPoints", [&] {
        // The outputs are written only after all checks, so a refusal leaves the caller's values
        // unchanged.
        if (!overlap || !minimum || !readLength)
            throw new CKError("Null pointer to input data.");
        // Decided in double before any conversion: the rate comes from a file.
        const double n = std::round(GetMinimumDuration() * sampleRate);
        // The negated comparison also catches a NaN. With a 32-bit int the largest length accepted
        // is 21262214, whose 101-fold is 2147483614.
        if (!(n >= 0.0) || 101.0 * n > static_cast<double>(INT_MAX))
            throw new CKError("The sample rate of the input file is too high for a standard search.");
        const int points = static_cast<int>(n);
        *overlap = points;
        *minimum = points;
        *readLength = 101 * points;
    });
}

void CKLVWaveformSearch::Setup()
{
    CKTraced("CKLVWaveformSearch::Setup", [&] {
        if (results)
            results->Clear();
        ForgetHeldResults();
        overlapBefore = overlapAfter = 0;
    });
}

void CKLVWaveformSearch::Execute()
{
    CKTraced("CKLVWaveformSearch::Execute", [&] { Search(); });
}

void CKLVWaveformSearch::CalcInputNumPoints(int referencePoints, double referenceRate, double sampleRate,
                                            int* overlap, int* minimum, int* readLength) const
{
    CKTraced("CKLVWaveformSearch::CalcInputNumPoints", [&] {
        if (!overlap || !minimum || !readLength)
            throw new CKError("Null pointer to input data.");
        // Rescales the reference to the input's rate: 1000 points at 48000 become 2000 at 96000.
        // Without reference points the division is skipped and all three counts are 0.
        const double e = referencePoints > 0 ? std::round(referencePoints * sampleRate / referenceRate) : 0.0;
        // A rate that is not a number or not positive cannot be searched in
        // blocks either: the same refusal, before any conversion.
        if (!(e >= 0.0 && e <= kMaxReadLength))
            throw new CKError(kTooLargeText);
        const int64_t points = static_cast<int64_t>(e);
        // The largest factor from 1001 down that keeps k e within the limit.
        const int64_t factor = points > 0 ? std::min<int64_t>(1001, kMaxReadLength / points) : 1001;
        *overlap = static_cast<int>(points);
        *minimum = static_cast<int>(points);
        *readLength = static_cast<int>(factor * points);
    });
}
