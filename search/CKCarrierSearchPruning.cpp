/*
 * Decides record by record which carriers of a result file are kept. The setters pass each
 * boundary type through one shared check, Removes combines the five criteria, and Compute hands a
 * per-record callback to the shared pruning run, which is given the input, the output and the
 * working folder.
 */
#include "search/CKCarrierSearchPruning.h"

#include "recording/CKErrorTrace.h"
#include "search/CKPruningRun.h"

void CKCarrierSearchPruning::SetFreqBoundaryType(int type)
{
    cksearch::SetBoundaryType(freqBoundary_, type, "CKCarrierSearchPruning::SetFreqBoundaryType");
}

void CKCarrierSearchPruning::SetBWBoundaryType(int type)
{
    cksearch::SetBoundaryType(bwBoundary_, type, "CKCarrierSearchPruning::SetBWBoundaryType");
}

void CKCarrierSearchPruning::SetStartBoundaryType(int type)
{
    cksearch::SetBoundaryType(startBoundary_, type, "CKCarrierSearchPruning::SetStartBoundaryType");
}

void CKCarrierSearchPruning::SetDurationBoundaryType(int type)
{
    cksearch::SetBoundaryType(durationBoundary_, type, "CKCarrierSearchPruning::SetDurationBoundaryType");
}

void CKCarrierSearchPruning::SetPowerBoundaryType(int type)
{
    cksearch::SetBoundaryType(powerBoundary_, type, "CKCarrierSearchPruning::SetPowerBoundaryType");
}

void CKCarrierSearchPruning::SetInputFileName(const char* fileName)
{
    CKTraced("CKCarrierSearchPruning::SetInputFileName", [&] { input_.SetFileName(fileName); });
}

void CKCarrierSearchPruning::SetOutputFileName(const char* fileName)
{
    CKTraced("CKCarrierSearchPruning::SetOutputFileName", [&] { output_.SetFileName(fileName); });
}

// One matching criterion is enough, and the first match ends the test. The last argument is true
// for frequency alone, the one criterion that also has the "Abs()" boundaries.
bool CKCarrierSearchPruning::Removes(const CarrierSearchResult& r) const
{
    return frequency.Removes(r.frequency, freqBoundary_, true) || bandwidth.Removes(r.bandwidth, bwBoundary_, false) ||
           startTime.Removes(r.startTime, startBoundary_, false) ||
           duration.Removes(r.duration, durationBoundary_, false) || power.Removes(r.power, powerBoundary_, false);
}

void CKCarrierSearchPruning::Compute()
{
    // The callback returns false to drop a record and true to keep it.
    cksearch::ComputeAndReport("CKCarrierSearchPruning::Compute", input_, output_, workingFolder_, statusBar_,
                               ".carsrch", ".bincarsrch", [this](CarrierSearchResult& r) {
                                   if (Removes(r))
                                       return false;
                                   // Kept records get flag 0 and active 1 whatever the input held,
                                   // so they may differ from their originals.
                                   r.flag = 0;
                                   r.active = 1;
                                   return true;
                               });
}
