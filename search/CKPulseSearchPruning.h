#pragma once
// Pulse pruning: the twin of the carrier pruning for pulse result files
// (".pulsrch" text or binary input), with the criteria peak power, average
// power, start time, duration (pulse width) and PRI.

#include "search/CKPruningTypes.h"
#include "search/CKPulseSearchResultFile.h"

#include <string>

class CKStatusBar;

class CKPulseSearchPruning {
public:
    CKPulseSearchPruning() = default;
    CKPulseSearchPruning(const CKPulseSearchPruning&) = delete;
    CKPulseSearchPruning& operator=(const CKPulseSearchPruning&) = delete;

    CKPruningCriterion<float> peakPower;    // dBm; also "Abs() <=" and "Abs() >="
    CKPruningCriterion<float> averagePower; // dBm
    CKPruningCriterion<double> startTime;   // s
    CKPruningCriterion<double> duration;    // s, the pulse width
    CKPruningCriterion<double> pri;         // s

    // "Unknown pruning boundary type." outside 0..4; the type stays as it was.
    void SetPeakPowerBoundaryType(int type);
    void SetAveragePowerBoundaryType(int type);
    void SetStartBoundaryType(int type);
    void SetDurationBoundaryType(int type);
    void SetPRIBoundaryType(int type);
    PruningBoundaryType GetPeakPowerBoundaryType() const { return peakBoundary_; }
    PruningBoundaryType GetAveragePowerBoundaryType() const { return averageBoundary_; }
    PruningBoundaryType GetStartBoundaryType() const { return startBoundary_; }
    PruningBoundaryType GetDurationBoundaryType() const { return durationBoundary_; }
    PruningBoundaryType GetPRIBoundaryType() const { return priBoundary_; }

    void SetInputFileName(const char* fileName);
    void SetOutputFileName(const char* fileName);
    std::string GetInputFileName() const { return input_.GetFileName(); }
    std::string GetOutputFileName() const { return output_.GetFileName(); }
    void SetWorkingFolder(const std::string& folder) { workingFolder_ = folder; }
    void SetStatusBar(CKStatusBar* bar) { statusBar_ = bar; }

    bool Removes(const PulseSearchResult& r) const;
    void Compute();

private:
    PruningBoundaryType peakBoundary_ = BoundaryNone;
    PruningBoundaryType averageBoundary_ = BoundaryNone;
    PruningBoundaryType startBoundary_ = BoundaryNone;
    PruningBoundaryType durationBoundary_ = BoundaryNone;
    PruningBoundaryType priBoundary_ = BoundaryNone;
    CKPulseSearchResultFile input_;
    CKPulseSearchResultFile output_;
    std::string workingFolder_;
    CKStatusBar* statusBar_ = nullptr;
};
