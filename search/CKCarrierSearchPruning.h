#pragma once
// Carrier pruning: reads every record of a carrier result file, removes each
// one that meets any enabled criterion and writes the others, in their
// order, to an output carrier result file.
//
// The criteria are plain members that the search session writes; the
// boundary types go through their setters. Compute reports its own errors
// (the "Processing Error" box, or the error log while a remote client is
// connected) and returns normally; records written before an error stay in
// the output.

#include "search/CKCarrierSearchResultFile.h"
#include "search/CKPruningTypes.h"

#include <string>

class CKStatusBar;

class CKCarrierSearchPruning {
public:
    CKCarrierSearchPruning() = default;
    CKCarrierSearchPruning(const CKCarrierSearchPruning&) = delete;
    CKCarrierSearchPruning& operator=(const CKCarrierSearchPruning&) = delete;

    CKPruningCriterion<double> frequency; // Hz; also "Abs() <=" and "Abs() >="
    CKPruningCriterion<double> bandwidth; // Hz
    CKPruningCriterion<double> startTime; // s
    CKPruningCriterion<double> duration;  // s
    CKPruningCriterion<float> power;      // dBm

    // "Unknown pruning boundary type." outside 0..4; the type stays as it was.
    void SetFreqBoundaryType(int type);
    void SetBWBoundaryType(int type);
    void SetStartBoundaryType(int type);
    void SetDurationBoundaryType(int type);
    void SetPowerBoundaryType(int type);
    PruningBoundaryType GetFreqBoundaryType() const { return freqBoundary_; }
    PruningBoundaryType GetBWBoundaryType() const { return bwBoundary_; }
    PruningBoundaryType GetStartBoundaryType() const { return startBoundary_; }
    PruningBoundaryType GetDurationBoundaryType() const { return durationBoundary_; }
    PruningBoundaryType GetPowerBoundaryType() const { return powerBoundary_; }

    // A binary result file, or a text one (".carsrch").
    void SetInputFileName(const char* fileName);
    void SetOutputFileName(const char* fileName);
    std::string GetInputFileName() const { return input_.GetFileName(); }
    std::string GetOutputFileName() const { return output_.GetFileName(); }
    // Where a text input is converted for reading; the system's temporary
    // folder while none is set.
    void SetWorkingFolder(const std::string& folder) { workingFolder_ = folder; }
    // Not owned; null for no progress display.
    void SetStatusBar(CKStatusBar* bar) { statusBar_ = bar; }

    // Whether the criteria remove the record.
    bool Removes(const CarrierSearchResult& r) const;
    // Prunes the input file into the output file (see above).
    void Compute();

private:
    PruningBoundaryType freqBoundary_ = BoundaryNone;
    PruningBoundaryType bwBoundary_ = BoundaryNone;
    PruningBoundaryType startBoundary_ = BoundaryNone;
    PruningBoundaryType durationBoundary_ = BoundaryNone;
    PruningBoundaryType powerBoundary_ = BoundaryNone;
    CKCarrierSearchResultFile input_;
    CKCarrierSearchResultFile output_;
    std::string workingFolder_;
    CKStatusBar* statusBar_ = nullptr;
};
