#pragma once
// Power histogram: the percentage of points per power bin in dBm. Bin i is
// centred on startBin + i * binWidth; the values (the CKFArray part) are
// percentages, which add up to 100 in a fresh histogram that counted a point.
// Built by CKCArray::MakePowerHistogram and CKCArrayFD::MakePowerHistogramExclude.
//
// Errors are heap CKErrors (code 0 with the texts below, code 1 for an
// allocation, code 2 from the array math), each naming its method.

#include "signal/CKFArray.h"

class CKFArrayPwrHist : public CKFArray {
public:
    float startBin = 0.0f; // dBm, centre of bin 0
    float binWidth = 0.0f; // dB, > 0

    CKFArrayPwrHist() = default;
    // Set with the same arguments; the error passes on.
    CKFArrayPwrHist(int n, const float* bins, float startBin, float binWidth);

    // "Null pointer to data.", "Invalid number of bins.".
    void Set(int n, const float* bins, float startBin, float binWidth);
    void Set(const CKFArray* bins, float startBin, float binWidth);

    CKFArray* MakeCopyOfBinProbabilities() const;
    // The bin powers startBin + i * binWidth.
    CKFArray* MakeCopyOfPowerBins() const;

    // Empties the bins at or below (ExcludeLessThan) or at or above
    // (ExcludeGreaterThan) level, within 0.001 dB, and rescales the rest to 100
    // percent; when more than 99.9 percent went, every bin is 0.
    void ExcludeLessThan(float level);
    void ExcludeGreaterThan(float level);
};
