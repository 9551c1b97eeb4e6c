/*
 * Filters a pulse result file by five criteria joined by OR: one that holds is enough to drop the
 * record. The setters store boundary types and file names, and Compute hands them with the test to
 * the shared pruning run, which does the reading and writing.
 */
#include "search/CKPulseSearchPruning.h"

#include "recording/CKErrorTrace.h"
#include "search/CKPruningRun.h"

void CKPulseSearchPruning::SetPeakPowerBoundaryType(int type)
{
    cksearch::SetBoundaryType(peakBoundary_, type, "CKPulseSearchPruning::SetPeakPowerBoundaryType");
}

void CKPulseSearchPruning::SetAveragePowerBoundaryType(int type)
{
    cksearch::SetBoundaryType(averageBoundary_, type, "CKPulseSearchPruning::SetAveragePowerBoundaryType");
}

void CKPulseSearchPruning::SetStartBoundaryType(int type)
{
    cksearch::SetBoundaryType(startBoundary_, type, "CKPulseSearchPruning::SetStartBoundaryType");
}

void CKPulseSearchPruning::SetDurationBoundaryType(int type)
{
    cksearch::SetBoundaryType(durationBoundary_, type, "CKPulseSearchPruning::SetDurationBoundaryType");
}

void CKPulseSearchPruning::SetPRIBoundaryType(int type)
{
    cksearch::SetBoundaryType(priBoundary_, type, "CKPulseSearchPruning::SetPRIBoundaryType");
}

void CKPulseSearchPruning::SetInputFileName(const char* fileName)
{
    CKTraced("CKPulseSearchPruning::SetInputFileName", [&] { input_.SetFileName(fileName); });
}

void CKPulseSearchPruning::SetOutputFileName(const char* fileName)
{
    CKTraced("CKPulseSearchPruning::SetOutputFileName", [&] { output_.SetFileName(fileName); });
}

bool CKPulseSearchPruning::Removes(const PulseSearchResult& r) const
{
    // Only peak power passes true, so boundary types 3 and 4 test nothing on the other fields.
    // With type 4 and threshold 30, a peak of -35 dBm is removed (35 >= 30), while an average of
    // -35 dBm stays.
    return peakPower.Removes(r.peakPower, peakBoundary_, true) ||
           averagePower.Removes(r.averagePower, averageBoundary_, false) ||
           startTime.Removes(r.startTime, startBoundary_, false) || duration.Removes(r.width, durationBoundary_, false) ||
           pri.Removes(r.pri, priBoundary_, false);
}

void CKPulseSearchPruning::Compute()
{
    // The run asks what to keep, hence the negation. Both extensions must be lower case, because
    // the input's extension is lowered before the comparison. A CKError ends in a report and does
    // not reach the caller.
    cksearch::ComputeAndReport("CKPulseSearchPruning::Compute", input_, output_, workingFolder_, statusBar_,
                               ".pulsrch", ".binpulsrch",
                               [this](const PulseSearchResult& r) { return !Removes(r); });
}
