#pragma once
// A carrier while the carrier search follows it: the sums of the band edges of
// every run assigned to it, the times it was first and last seen, and the mean
// of the power spectra it was seen in. When it ends, RefineFrequencies puts
// its edges at the half-peak (-3 dB) points of that mean spectrum and
// ComputePower measures its power from it.
//
// Errors are heap CKErrors with the texts below and the method's name on the
// call stack.

#include <vector>

class CKCarrierSearchIntermediateResult {
public:
    bool active = false;        // seen in the current averaged spectrum
    int numContributions = 0;   // runs added by AddData
    int numPoints = 0;          // of the running spectrum
    int lowerEdgeBin = 0;       // set by RefineFrequencies
    int upperEdgeBin = 0;
    float power = -200.0f;      // dBm, from ComputePower
    double sumLowerEdges = 0.0; // Hz; after RefineFrequencies the refined edge itself
    double sumUpperEdges = 0.0;
    double firstTime = 0.0;     // s: first and latest averaged spectrum it was seen in
    double lastTime = 0.0;
    double firstBinFrequency = 0.0; // Hz, of the running spectrum
    double binWidth = 0.0;
    float* spectrum = nullptr;  // owned: numPoints values, the mean of the spectra added

    CKCarrierSearchIntermediateResult() = default;
    ~CKCarrierSearchIntermediateResult();
    CKCarrierSearchIntermediateResult(const CKCarrierSearchIntermediateResult&) = delete;
    CKCarrierSearchIntermediateResult& operator=(const CKCarrierSearchIntermediateResult&) = delete;

    // Adds one run (its edges and time) and its power spectrum to the means.
    // "Null pointer to input spectrum.", "Invalid number of points in input
    // spectrum." (n <= 0, or n other than the points already held).
    void AddData(int n, double low, double high, double time, const float* powerSpectrum, double f0, double df);
    // A new item with every member and its own copy of the spectrum.
    CKCarrierSearchIntermediateResult* MakeCopy() const;
    // Half-peak edges of the mean spectrum, searched around the mean edges.
    void RefineFrequencies();
    // Power in dBm between the edge bins, for the resolution bandwidth the
    // spectra were made with.
    void ComputePower(double rbw);

    // The carrier search's own bookkeeping of the spectra, which costs one
    // pass per spectrum whatever the number of carriers: the search keeps one
    // running sum (in double) of the spectra since some point, and a carrier
    // the value that sum had before its first spectrum. A carrier is seen in
    // every spectrum from its first to its last (one that misses it ends it),
    // so the spectra it holds are the difference of the two, plus the
    // spectra of the spectrums in which more than one run joined it.
    //
    // StartShared: the first run, with the running sum before its spectrum
    // (n values). AddSharedRun: a later run; `again` is the spectrum when an
    // earlier run of the same spectrum already joined, else null.
    // ResolveShared: the mean spectrum from the running sum now, then the
    // bookkeeping arrays go. RebaseShared: the running sum starts again from
    // zero after holding `sum`. Errors: code 1, "Null pointer to input
    // spectrum.", "Invalid number of points in input spectrum.".
    void StartShared(int n, double low, double high, double time, const double* sumBefore, double f0, double df);
    void AddSharedRun(int n, double low, double high, double time, const float* again);
    void ResolveShared(int n, const double* sumNow);
    void RebaseShared(const double* sum);

    double MeanLowerEdge() const { return sumLowerEdges / numContributions; }
    double MeanUpperEdge() const { return sumUpperEdges / numContributions; }
    double MeanCentre() const { return (sumLowerEdges + sumUpperEdges) / (2.0 * numContributions); }

private:
    void CheckSpectrum() const;
    void EnsureSpectrum(int n);
    void FreeShared();
    int spectrumCapacity_ = 0;
    double* sumBefore_ = nullptr; // numPoints values, while StartShared runs it
    double* again_ = nullptr;     // numPoints values, or null
};

// The carriers of one spectrum, or the carriers still running. Owns its
// items. Errors: "NULL pointer to item to add to list.", "Invalid item index.",
// "Empty list.".
class CKCarrierSearchIntermediateResultList {
public:
    CKCarrierSearchIntermediateResultList() = default;
    ~CKCarrierSearchIntermediateResultList();
    CKCarrierSearchIntermediateResultList(const CKCarrierSearchIntermediateResultList&) = delete;
    CKCarrierSearchIntermediateResultList& operator=(const CKCarrierSearchIntermediateResultList&) = delete;

    int GetCount() const { return static_cast<int>(items_.size()); }
    // Appends a copy of the item; the caller keeps its own.
    void AddItem(const CKCarrierSearchIntermediateResult* item);
    // Takes the item over (the list deletes it).
    void AdoptItem(CKCarrierSearchIntermediateResult* item);
    // Deletes the item and closes the gap.
    void RemoveItem(int index);
    // The stored item.
    CKCarrierSearchIntermediateResult* GetItem(int index) const;
    void Clear();
    void DeactivateAll();

private:
    void CheckIndex(int index) const;
    std::vector<CKCarrierSearchIntermediateResult*> items_;
};
