// The search session's step machine.
#include "search/CKLVSearchSession.h"

#include "dsp/CKProgressSink.h"
#include "framework/CKError.h"
#include "framework/CKGetSetData.h"
#include "framework/CKStatusBar.h"
#include "framework/CKUIThread.h"
#include "framework/CKUnitFormat.h"
#include "framework/CKUserMessage.h"
#include "framework/CKWorkingFolder.h"
#include "recording/CKErrorTrace.h"
#include "recording/CKExportReadAhead.h"
#include "recording/CKFileInfo.h"
#include "recording/CKLVDataMgr.h"
#include "recording/DataReadRequest.h"
#include "search/CKCarrierSearchResultFile.h"
#include "search/CKLTEInfo.h"
#include "search/CKLVCarrierSearch.h"
#include "search/CKLVCarrierSearchPruning.h"
#include "search/CKLVPulseSearch.h"
#include "search/CKLVPulseSearchPruning.h"
#include "search/CKLVStandardSearch.h"
#include "search/CKLVWaveformSearch.h"
#include "search/CKPulseSearchResultFile.h"
#include "search/CKSearchResultType.h"
#include "search/CKSearchWorkingFiles.h"
#include "search/CKStandardSearchResultList.h"
#include "search/CKWaveformSearchResultList.h"
#include "signal/CKSignalAlloc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

namespace {

using Status = CKLVSearchSession;

constexpr int kSlot = static_cast<int>(StatusBarSlot::Session);

// A time in seconds as a sample index at fs, rounded half away from zero.
// Times from settings files are not checked when they are read: anything
// that is not a number is refused here, and the others are kept within a
// range where the conversion is exact enough and cannot overflow.
int64_t ToSample(double seconds, double fs, const char* refusal)
{
    const double x = seconds * fs;
    if (std::isnan(x))
        throw new CKError(refusal);
    constexpr double kLimit = 4.0e18;
    return static_cast<int64_t>(std::llround(std::clamp(x, -kLimit, kLimit)));
}

} // namespace

// Tells a long block search that a stop waits: its progress calls, made
// between its stages, look into the thread's queue. It shows nothing: the
// session's own progress is per block.
class CKLVSearchSession::StopSink final : public CKProgressSink {
public:
    explicit StopSink(const std::function<bool()>& probe) : probe_(probe) {}
    void SetProgressRange(int) override { Look(); }
    void SetProgress(int) override { Look(); }
    void ResetProgress() override {}

private:
    void Look()
    {
        if (probe_ && probe_())
            RequestAbort();
    }
    const std::function<bool()>& probe_;
};

CKLVSearchSession::CKLVSearchSession()
    : carrierPruning(std::make_unique<CKLVCarrierSearchPruning>()),
      pulsePruning(std::make_unique<CKLVPulseSearchPruning>()), stopSink(std::make_unique<StopSink>(stopProbe))
{
    readAhead = std::make_unique<CKExportReadAhead>();
}

CKLVSearchSession::~CKLVSearchSession()
{
    ReleaseFiles();
}

void CKLVSearchSession::SetStatus(uint32_t newStatus)
{
    status = newStatus;
    // Whatever ends a search this way (a set of the status, a recall) gives
    // the working files back.
    if (MajorState(static_cast<int32_t>(newStatus)) == StatusIdle)
        ReleaseFiles();
    // A block read ahead serves only the read step of the same run: a
    // restart, an error, a stop, a new input and the end drop it (waiting
    // for a read under way) and free its samples.
    if (readAhead && (newStatus < kStatusReadBlock || newStatus > kStatusEndTest))
        readAhead->FreeSamples();
}

void CKLVSearchSession::EndNow()
{
    if (!IsDone())
        ClearProgress();
    SetStatus(kStatusIdle);
}

void CKLVSearchSession::ClearProgress()
{
    if (!statusBar)
        return;
    statusBar->SetPaneText(kSlot, " ");
    statusBar->ResetProgress(kSlot);
}

void CKLVSearchSession::ShowAdvice(const char* text, const char* method)
{
    try {
        CKUserMessage(text).Show();
    } catch (CKError* e) {
        // A remote client is connected: the advice goes to the error log and
        // the search goes on.
        e->AddFunctionName(method);
        e->ReportAndDelete();
    }
}

bool CKLVSearchSession::Execute()
{
    try {
        const uint32_t now = status.load();
        const int32_t major = MajorState(static_cast<int32_t>(now));
        const int32_t step = SessionStep(static_cast<int32_t>(now));
        switch (major) {
        case StatusStart:
            StepStart();
            return true;
        case StatusSetup:
            if (settingsChanged) {
                settingsChanged = false;
                SetStatus(kStatusStart);
                return true;
            }
            switch (step) {
            case 1: StepReadWaveform(); return true;
            case 2: StepRange(); return true;
            case 3: StepCarrierSetup(); return true;
            case 4: StepWaveformSetup(); return true;
            case 5: StepStandardSetup(); return true;
            case 6: StepPulseSetup(); return true;
            case 7: StepResultWindows(); return true;
            case 9: StepPruningSetup(); return true;
            default: break;
            }
            break;
        case StatusRunning:
            // A stop ends the search at the next running step, but the
            // results of a block already searched are delivered first.
            if (stopRequested && step != 8 && step != 7) {
                SetStatus(kStatusEndTest);
                return true;
            }
            if (settingsChanged) {
                settingsChanged = false;
                SetStatus(kStatusStart);
                return true;
            }
            switch (step) {
            case 2: StepReadBlock(); return true;
            case 3:
            case 4:
            case 5:
            case 6: StepSearchBlock(now); return true;
            case 7: StepProgress(); return true;
            case 8: StepEndTest(); return true;
            case 9: StepPruning(); return true;
            default: break;
            }
            break;
        case StatusFinishing:
            StepFinishing();
            return true;
        case StatusIdle:
            return false;
        default:
            break;
        }
        // A status word set from outside that names no step.
        throw new CKError("Invalid session status.");
    } catch (CKError* e) {
        // Idle before the error is reported: "Search:Done?" answers 1 now.
        ClearProgress();
        SetStatus(kStatusIdle);
        PostMissingFinals();
        e->AddFunctionName("CKLVSearchSession::Execute");
        throw;
    } catch (const std::bad_alloc&) {
        ClearProgress();
        SetStatus(kStatusIdle);
        PostMissingFinals();
        throw new CKError(ErrorCode::AllocatingMemory, "CKLVSearchSession::Execute");
    }
}

void CKLVSearchSession::PostMissingFinals()
{
    DeliverDeferredFinals();
    if (!ownResultsReset || finalDelivered)
        return;
    finalDelivered = true;
    if (carrierOn)
        PostResult(MsgSearchResultSortResult, SearchResultCarrier, 0);
    if (waveformOn)
        PostResult(MsgSearchResultSortResult, SearchResultWaveform, 0);
    if (standardOn)
        PostResult(MsgSearchResultSortResult, SearchResultStandard, 0);
    if (pulseOn)
        PostResult(MsgSearchResultShowResult, SearchResultPulse, 0);
}

void CKLVSearchSession::StopNow()
{
    if (IsDone())
        return;
    const uint32_t now = status.load();
    const int32_t step = SessionStep(static_cast<int32_t>(now));
    // Between two running steps the blocks searched so far are whole: the
    // end test closes what is still open, as after Stop.
    // A run that its start step began (not a status set from outside).
    if (ownResultsReset && MajorState(static_cast<int32_t>(now)) == StatusRunning && step >= 2 && step <= 8 &&
        !finalDelivered) {
        stopRequested = true;
        try {
            StepEndTest();
        } catch (CKError* e) {
            e->AddFunctionName("CKLVSearchSession::StopNow");
            e->ReportAndDelete();
        } catch (const std::bad_alloc&) {
            (new CKError(ErrorCode::AllocatingMemory, "CKLVSearchSession::StopNow"))->ReportAndDelete();
        }
        stopRequested = false;
    }
    EndNow();
    PostMissingFinals();
}

// ---- start ----

void CKLVSearchSession::Setup()
{
    CKTraced("CKLVSearchSession::Setup", [&] {
        if (!blockRequest)
            blockRequest = std::make_unique<DataReadRequest>();
        if (!waveformRequest)
            waveformRequest = std::make_unique<DataReadRequest>();
        if (!carrierRunner)
            carrierRunner = std::make_unique<CKLVCarrierSearch>();
        if (!waveformSearch)
            waveformSearch = std::make_unique<CKLVWaveformSearch>();
        if (!standardSearch)
            standardSearch = std::make_unique<CKLVStandardSearch>();
        if (!pulseRunner)
            pulseRunner = std::make_unique<CKLVPulseSearch>();
        if (!carrierResultFile)
            carrierResultFile = std::make_unique<CKCarrierSearchResultFile>();
        if (!pulseResultFile)
            pulseResultFile = std::make_unique<CKPulseSearchResultFile>();
        statusBar = CKStatusBar::GetMain();
    });
}

void CKLVSearchSession::StepStart()
{
    // A start during a search begins it anew: what it held goes back first.
    ReleaseFiles();
    carrierFinalAfterPruning = pulseFinalAfterPruning = false;
    finalDelivered = false;
    ownResultsReset = false;
    resultsHandedOff = false;
    Setup();
    if (carrierOn) {
        waveformOn = standardOn = pulseOn = false;
        carrierPruningOn = carrierPruningOn && carrierPruningInputType == PruningInputCurrentSearch;
    } else if (waveformOn) {
        standardOn = pulseOn = carrierPruningOn = false;
    } else if (standardOn) {
        pulseOn = carrierPruningOn = false;
    } else if (pulseOn) {
        carrierPruningOn = false;
        pulsePruningOn = pulsePruningOn && pulsePruningInputType == PruningInputCurrentSearch;
    } else if ((carrierPruningOn && carrierPruningInputType != PruningInputFile) ||
               (pulsePruningOn && pulsePruningInputType != PruningInputFile) ||
               (!carrierPruningOn && !pulsePruningOn)) {
        throw new CKError(kNoSearchTypeText);
    }
    // The kinds of this search lose their last results before anything of
    // its set-up is checked. A dialog sorting one of the files keeps this
    // step where it is; the thread serves its queue between tries.
    if (!ResetOwnResults())
        return;
    settingsChanged = false;
    stopRequested = false;
    if (statusBar) {
        statusBar->SetPaneText(kSlot, kProgressCaption);
        statusBar->ResetProgress(kSlot);
    }
    if (carrierOn || standardOn || pulseOn)
        SetStatus(kStatusRange);
    else if (waveformOn)
        SetStatus(kStatusReadWaveform);
    else
        SetStatus(kStatusResultWindows);
}

bool CKLVSearchSession::ResetOwnResults()
{
    const std::pair<bool, int> kinds[] = {
        {carrierOn, SearchResultCarrier},               {waveformOn, SearchResultWaveform},
        {standardOn, SearchResultStandard},             {pulseOn, SearchResultPulse},
        {carrierPruningOn, SearchResultCarrierPruning}, {pulsePruningOn, SearchResultPulsePruning},
    };
    for (const auto& [on, type] : kinds)
        if (on && !ClaimFile(type))
            return false;
    const std::string folder = CKWorkingFolder::Get();
    if (carrierOn) {
        carrierResultFile->SetFileName(CKLVDataMgr::MakeCarrierSearchTempFileName());
        carrierResultFile->Reset();
    }
    if (pulseOn) {
        pulseResultFile->SetFileName(CKPulseSearchResultFile::MakeDefaultFileName(folder));
        pulseResultFile->Reset();
    }
    if (carrierPruningOn) {
        CKCarrierSearchResultFile output;
        output.SetFileName(CKLVDataMgr::MakePruningTempFileName());
        output.Reset();
    }
    if (pulsePruningOn) {
        CKPulseSearchResultFile output;
        output.SetFileName(CKPulseSearchResultFile::MakePruningDefaultFileName(folder));
        output.Reset();
    }
    for (const auto& [on, type] : kinds)
        if (on)
            PostResult(MsgSearchResultReset, type, 0);
    ownResultsReset = true;
    return true;
}

// ---- set-up ----

void CKLVSearchSession::StepReadWaveform()
{
    waveformRequest->partialRead = 0;
    bool noMemory = false;
    try {
        CKUIThread::SetParam(waveformRequest.get(), static_cast<int>(DataMgrParam::ReadWaveformData));
    } catch (CKError* e) {
        if (e->code != ErrorCode::AllocatingMemory)
            throw;
        delete e;
        noMemory = true;
    } catch (const std::bad_alloc&) {
        noMemory = true;
    }
    if (noMemory) {
        ShowAdvice("Error allocating memory while reading the waveform file.\nThis is probably due to the waveform "
                   "file being too large.",
                   "CKLVSearchSession::Execute");
        SetStatus(kStatusFinishing);
        return;
    }
    SetStatus(kStatusRange);
}

const CKLVSearchSession::TimeLimits& CKLVSearchSession::EnabledLimits() const
{
    return carrierOn ? carrierTime : waveformOn ? waveformTime : standardOn ? standardTime : pulseTime;
}

CKLVSearchSession::TimeLimits& CKLVSearchSession::EnabledLimits()
{
    return const_cast<TimeLimits&>(static_cast<const CKLVSearchSession*>(this)->EnabledLimits());
}

void CKLVSearchSession::StepRange()
{
    CKFileInfo* info = nullptr;
    fileInfo.reset();
    CKUIThread::GetParam(info);
    fileInfo.reset(info);
    if (!fileInfo)
        throw new CKError("Null pointer to input data.");
    const int64_t n = fileInfo->numPoints;
    const double fs = fileInfo->sampleRate;
    if (!(fs > 0.0) || !std::isfinite(fs) || n < 0)
        throw new CKError("Invalid sample rate for the input data.");

    TimeLimits& limits = EnabledLimits();
    if (limits.autoTime) {
        // The whole recording, [0, N): its last sample included.
        limits.start = 0.0;
        limits.stop = static_cast<double>(n) / fs;
        startSample = 0;
        stopSample = n;
    } else {
        startSample = ToSample(limits.start, fs, "Invalid start time.");
        stopSample = ToSample(limits.stop, fs, "Invalid stop time.");
    }
    startSample = std::max<int64_t>(startSample, 0);
    if (startSample > n)
        throw new CKError("The search start time is later than the end of the file.\nPlease enter a valid start time.");
    if (stopSample < 0)
        throw new CKError(
            "The search stop time is earlier than the beginning of the file.\nPlease enter a valid stop time.");
    stopSample = std::min(stopSample, n);
    if (startSample >= stopSample)
        throw new CKError("The search start time is not earlier than the search stop time.\nPlease enter a stop time "
                          "later than the start time.");
    currentSample = startSample;
    lastBlockEnd = -1;
    blockOverlapBefore = 0;
    blockRequest->data->DeleteData();
    if (statusBar) {
        statusBar->SetProgressRange(kSlot, 100);
        statusBar->ResetProgress(kSlot);
    }
    SetStatus(carrierOn ? kStatusCarrierSetup : waveformOn ? kStatusWaveformSetup
                                              : standardOn ? kStatusStandardSetup
                                                           : kStatusPulseSetup);
}

void CKLVSearchSession::TakeBlockCounts(int newOverlap, int newMinimum, int newReadLength, const char* notEnoughText,
                                        const char* noMinimumText, const char* noAdvanceText)
{
    if (newMinimum > fileInfo->numPoints)
        throw new CKError(notEnoughText);
    // A kind that needs no points, or whose reads would never get past their
    // overlap, would read the same block for ever.
    if (newMinimum <= 0 || newOverlap < 0)
        throw new CKError(noMinimumText);
    if (newReadLength <= newOverlap)
        throw new CKError(noAdvanceText);
    overlap = newOverlap;
    minBlockLength = newMinimum;
    readLength = newReadLength;
}

bool CKLVSearchSession::ClaimFile(int kind)
{
    if (claimed[kind])
        return true;
    if (!CKSearchWorkingFiles::Claim(kind, kClaimWaitMs))
        return false;
    claimed[kind] = true;
    return true;
}

void CKLVSearchSession::ReleaseFile(int kind)
{
    if (!claimed[kind])
        return;
    CKSearchWorkingFiles::Release(kind);
    claimed[kind] = false;
}

void CKLVSearchSession::ReleaseFiles()
{
    for (int kind = 0; kind < 7; ++kind)
        ReleaseFile(kind);
}

void CKLVSearchSession::StepCarrierSetup()
{
    // The start step holds the carrier file and has emptied it.
    const double fs = fileInfo->sampleRate;
    if (carrierAutoRBW)
        carrierRBW = fs / 100.0;
    const double minimum = fs / 500.0, maximum = fs / 25.0;
    char text[256];
    if (carrierRBW < minimum) {
        std::snprintf(text, sizeof text,
                      "The RBW value of %s is smaller\nthan the suggested minimum value of %s.\nThis could lead to "
                      "an excessive number of results.",
                      FormatFrequency(carrierRBW).c_str(), FormatFrequency(minimum).c_str());
        ShowAdvice(text, "CKLVSearchSession::Execute");
    } else if (carrierRBW > maximum) {
        std::snprintf(text, sizeof text,
                      "The RBW value of %s is larger\nthan the suggested maximum value of %s.\nThis could lead to "
                      "an excessive number of results.",
                      FormatFrequency(carrierRBW).c_str(), FormatFrequency(maximum).c_str());
        ShowAdvice(text, "CKLVSearchSession::Execute");
    }
    carrierRunner->SetRBW(carrierRBW);
    if (!carrierRunner->search)
        carrierRunner->search = new CKCarrierSearch;
    CKCarrierSearch& search = *carrierRunner->search;
    search.minFrequency = fileInfo->isComplex ? -fileInfo->span / 2.0 : 0.0;
    search.maxFrequency = fileInfo->span / 2.0;
    search.absoluteThreshold = carrierUsePowerDbm;
    if (carrierUsePowerDbm)
        search.thresholdLevel = carrierPower;
    else
        search.noiseFloorMargin = carrierMargin;
    int newOverlap = 0, newMinimum = 0, newRead = 0;
    carrierRunner->CalcInputNumPoints(fs, carrierRBW, &newOverlap, &newMinimum, &newRead);
    const char* notEnough =
        "Not enough points in the input file for the selected search RBW.\nPlease increase the search RBW.";
    TakeBlockCounts(newOverlap, newMinimum, newRead, notEnough, notEnough, notEnough);
    search.FreeWorkBuffers();
    SetStatus(kStatusResultWindows);
}

void CKLVSearchSession::StepWaveformSetup()
{
    CKLVWaveformSearch& search = *waveformSearch;
    search.rigorousNormalization = waveformRigorousNorm;
    search.shiftFreq = waveformCarrierFreq;
    search.confidenceLimit = waveformConfidence;
    search.SetWaveform(waveformRequest->data.get());
    search.Setup();
    const CKCArrayTD& reference = *waveformRequest->data;
    int newOverlap = 0, newMinimum = 0, newRead = 0;
    search.CalcInputNumPoints(reference.numPoints, reference.sampleRate, fileInfo->sampleRate, &newOverlap,
                              &newMinimum, &newRead);
    TakeBlockCounts(newOverlap, newMinimum, newRead, "Not enough points in the input file for the selected search.",
                    "The waveform file is too short for the sample rate of the input file.",
                    CKLVWaveformSearch::kTooLargeText);
    SetStatus(kStatusResultWindows);
}

void CKLVSearchSession::StepStandardSetup()
{
    CKLVStandardSearch& search = *standardSearch;
    const double fs = fileInfo->sampleRate;
    // Checked once here, so a bad setting ends the search with one message
    // instead of one per block.
    if (!(standardTypes & kAllStandards) || (standardTypes & ~kAllStandards))
        throw new CKError("No valid communications standard selected.");
    if (standardStepOn) {
        // The search steps through all its carriers within one step of this
        // machine, where Stop cannot reach it: an increment below 1 Hz (the
        // setting's own resolution), or one too small to move a carrier that
        // far from 0, would keep it there for ever.
        const double farEnd = std::fabs(standardCarrierFreq) + std::fabs(standardStepRange);
        if (!(standardStepIncrement >= 1.0) || !std::isfinite(standardStepIncrement) ||
            farEnd + standardStepIncrement == farEnd)
            throw new CKError("Invalid carrier stepping increment.");
        if (!(standardStepRange > 0.0) || standardStepRange > fs / 2.0)
            throw new CKError("Invalid carrier stepping range.");
    }
    if (!std::isfinite(standardCarrierFreq))
        throw new CKError("Invalid carrier frequency.");
    if (standardTypes & StandardLTE)
        CKLTEInfo::Initialize(lteBandwidthType, lteModulationType, lteCyclicPrefixType);
    search.carrierFreq = standardCarrierFreq;
    search.confidenceLimit = standardConfidence;
    search.standards = static_cast<uint8_t>(standardTypes);
    search.carrierStepping = standardStepOn;
    search.carrierRange = standardStepRange;
    search.carrierIncrement = standardStepIncrement;
    search.Setup();
    int newOverlap = 0, newMinimum = 0, newRead = 0;
    search.CalcInputNumPoints(fs, &newOverlap, &newMinimum, &newRead);
    TakeBlockCounts(newOverlap, newMinimum, newRead, "Not enough points in the input file for the selected search.",
                    "The sample rate of the input file is too low for the selected standards.",
                    "The sample rate of the input file is too low for the selected standards.");
    SetStatus(kStatusResultWindows);
}

void CKLVSearchSession::StepPulseSetup()
{
    // The start step holds the pulse file and has emptied it.
    if (!pulseRunner->search)
        pulseRunner->search = new CKPulseSearch;
    CKPulseSearch& search = *pulseRunner->search;
    search.threshold = pulseThreshold;
    // Each search starts with no pulse open and no pulse before its first.
    search.pulseOpen = false;
    search.ProcessFinalResults();
    readLength = minBlockLength = CKLVPulseSearch::kBlockLength;
    overlap = 0;
    SetStatus(kStatusResultWindows);
}

void CKLVSearchSession::PostResult(int32_t message, int type, intptr_t param2)
{
    // Never waits, even for room in a queue full of this search's sets: the
    // messages and the sets keep their order behind the ring.
    if (gSearchResultThread)
        gSearchResultThread->PutMessageNoWait(CKQueueMessage(message, type, param2));
}

void CKLVSearchSession::SetResultCount(int type, int count)
{
    auto record = std::make_unique<CKGetSetData>();
    record->paramType = SearchResultParamNumResults;
    record->index = type;
    record->dataType = GetSetDataType::Int;
    record->intValue = count;
    SetResultNoWait(std::move(record));
}

void CKLVSearchSession::SetResultNoWait(std::unique_ptr<CKGetSetData> record)
{
    CKUIThread* receiver = gSearchResultThread;
    if (!receiver)
        return;
    // From here the record is the result thread's; a refused put (a thread
    // that no longer serves) frees it with what it carries.
    receiver->PutMessageNoWait(CKQueueMessage(MsgSetParamNoWait, reinterpret_cast<intptr_t>(record.release()), 0,
                                              &CKGetSetData::DisposeNoWait));
}

template <class List>
void CKLVSearchSession::HandOffResults(const List* list, int type)
{
    if (!gSearchResultThread || !list)
        return;
    // The first list of a run goes even when it is empty: it tells the
    // result dialog that a search runs. Later empty ones would change
    // nothing there.
    if (list->GetCount() == 0 && resultsHandedOff)
        return;
    // A copy of its own: the search refills its list with the next block
    // while the result thread may not have served this one yet.
    std::unique_ptr<List> copy(cksignal::NewObject<List>());
    copy->AddList(list);
    auto record = std::make_unique<CKGetSetData>();
    record->paramType = SearchResultParamNewResults;
    record->index = type;
    record->GiveOwned(copy.release(), GetSetDataType::Pointer);
    SetResultNoWait(std::move(record));
    resultsHandedOff = true;
}

void CKLVSearchSession::StepResultWindows()
{
    const std::pair<bool, int> kinds[] = {
        {carrierOn, SearchResultCarrier},           {waveformOn, SearchResultWaveform},
        {standardOn, SearchResultStandard},         {pulseOn, SearchResultPulse},
        {carrierPruningOn, SearchResultCarrierPruning}, {pulsePruningOn, SearchResultPulsePruning},
    };
    // Each of these kinds was reset at the start, before its set-up was
    // checked; nothing reached the result thread since.
    for (const auto& [on, type] : kinds)
        if (on)
            PostResult(MsgSearchResultShowWindow, type, 1);
    SetStatus(carrierPruningOn || pulsePruningOn ? kStatusPruningSetup : kStatusReadBlock);
}

void CKLVSearchSession::StepPruningSetup()
{
    // The pruning's output, and the search results it will read. The start
    // step holds the outputs already, and the search results when this
    // search makes them; a pruning that reads the results of an earlier
    // search claims them here.
    if (carrierPruningOn && (!ClaimFile(SearchResultCarrierPruning) ||
                             (carrierPruningInputType == PruningInputCurrentSearch && !ClaimFile(SearchResultCarrier))))
        return;
    if (pulsePruningOn && (!ClaimFile(SearchResultPulsePruning) ||
                           (pulsePruningInputType == PruningInputCurrentSearch && !ClaimFile(SearchResultPulse))))
        return;
    if (carrierPruningOn)
        carrierPruning->SetStatusBar(statusBar);
    if (pulsePruningOn)
        pulsePruning->SetStatusBar(statusBar);
    SetStatus(carrierOn || pulseOn ? kStatusReadBlock : kStatusPruning);
}

// ---- running ----

bool CKLVSearchSession::AnotherBlock() const
{
    if (currentSample >= stopSample)
        return false;
    // The pulse search takes the last points whatever their number; the
    // others one more block while the next read (from an overlap before the
    // first point not read) still gives them their minimum block.
    const int64_t nextStart = std::max<int64_t>(currentSample - overlap, 0);
    return pulseOn || stopSample - nextStart >= minBlockLength;
}

int32_t CKLVSearchSession::OverlapAfter() const
{
    // The points of this block that the next read takes again, when the end
    // test will let it come; a stop already asked for ends the search here.
    if (stopRequested || !AnotherBlock())
        return 0;
    const int64_t nextStart = std::max<int64_t>(currentSample - overlap, 0);
    return static_cast<int32_t>(currentSample - nextStart);
}

bool CKLVSearchSession::NextRead(int64_t& start, int64_t& count) const
{
    start = std::max<int64_t>(currentSample - overlap, 0);
    count = readLength;
    if (start + readLength >= stopSample) {
        count = stopSample - start;
        if (count <= 0 || (count < minBlockLength && !pulseOn))
            return false;
    }
    return true;
}

void CKLVSearchSession::StepReadBlock()
{
    int64_t readStart = 0, count = 0;
    if (!NextRead(readStart, count)) {
        SetStatus(kStatusEndTest);
        return;
    }
    if (readAhead->Holds(readStart, static_cast<int32_t>(count))) {
        readAhead->Take(readStart, static_cast<int32_t>(count), blockRequest);
    } else {
        readAhead->Cancel();
        blockRequest->ReadPointsFrom(readStart, static_cast<int32_t>(count));
        CKUIThread::SetParam(blockRequest.get(), static_cast<int>(DataMgrParam::ReadData));
    }
    DataReadRequest& r = *blockRequest;
    const int received = r.data->numPoints;
    if (received <= 0 || readStart + received <= currentSample) {
        // The file holds fewer points than its information says: nothing
        // new can be read, so the search ends here.
        SetStatus(kStatusEndTest);
        currentSample = stopSample;
        return;
    }
    currentSample = readStart + received;
    blockOverlapBefore = lastBlockEnd > readStart ? static_cast<int32_t>(lastBlockEnd - readStart) : 0;
    lastBlockEnd = currentSample;
    // The searches take the request's own array: each keeps its own copy.
    r.data->SetTimeOrigin(r.timeOrigin);
    SetStatus(carrierOn ? kStatusCarrierBlock : waveformOn ? kStatusWaveformBlock
                                              : standardOn ? kStatusStandardBlock
                                                           : kStatusPulseBlock);
}

void CKLVSearchSession::ReadAhead()
{
    // The block the end test and the read step will take after this one:
    // nothing when they would end the search there.
    int64_t next = 0, count = 0;
    if (stopRequested || !AnotherBlock() || !NextRead(next, count))
        return;
    const CKExportReadAhead::Block block{next, static_cast<int32_t>(count)};
    try {
        readAhead->Want(&block, 1);
    } catch (CKError* e) {
        // A data manager that does not take the read now: this block is
        // searched all the same, and the read step asks again itself (and
        // reports what then fails).
        delete e;
        readAhead->Cancel();
    }
}

void CKLVSearchSession::StepSearchBlock(uint32_t step)
{
    const CKCArrayTD* block = blockRequest->data.get();
    stopSink->ClearAbort();
    if (step == kStatusCarrierBlock && carrierOn) {
        carrierRunner->SetInput(block);
        ReadAhead();
        carrierRunner->Execute();
    } else if (step == kStatusWaveformBlock && waveformOn) {
        waveformSearch->progress = stopSink.get();
        waveformSearch->SetInput(block);
        waveformSearch->overlapBefore = blockOverlapBefore;
        waveformSearch->overlapAfter = OverlapAfter();
        ReadAhead();
        waveformSearch->Execute();
    } else if (step == kStatusStandardBlock && standardOn) {
        standardSearch->progress = stopSink.get();
        standardSearch->SetInput(block);
        standardSearch->overlapBefore = blockOverlapBefore;
        standardSearch->overlapAfter = OverlapAfter();
        ReadAhead();
        standardSearch->Execute();
    } else if (step == kStatusPulseBlock && pulseOn) {
        pulseRunner->SetInput(block);
        ReadAhead();
        pulseRunner->Execute();
    } else {
        SetStatus(kStatusEndTest);
        return;
    }
    SetStatus(kStatusProgress);
}

void CKLVSearchSession::AppendCarrierResults()
{
    const CKCarrierSearchResultList* list = carrierRunner->search ? carrierRunner->search->results : nullptr;
    if (!list || list->GetCount() == 0)
        return;
    carrierResultFile->AddList(list);
    SetResultCount(SearchResultCarrier, carrierResultFile->GetNumItems());
}

void CKLVSearchSession::AppendPulseResults()
{
    const CKPulseSearchResultList* list = pulseRunner->search ? pulseRunner->search->results : nullptr;
    if (!list || list->GetCount() == 0)
        return;
    pulseResultFile->AddList(list);
    SetResultCount(SearchResultPulse, pulseResultFile->GetNumItems());
}

void CKLVSearchSession::StepProgress()
{
    if (statusBar && stopSample > startSample) {
        const int64_t span = stopSample - startSample;
        const int64_t done = std::clamp<int64_t>(currentSample - startSample, 0, span);
        statusBar->SetProgress(kSlot, static_cast<int>(static_cast<__int128>(done) * 100 / span));
    }
    if (carrierOn) {
        auto record = std::make_unique<CKGetSetData>();
        record->paramType = SearchResultParamSearchRBW;
        record->index = 0;
        record->dataType = GetSetDataType::Double;
        record->doubleValue = carrierRunner->rbw;
        SetResultNoWait(std::move(record));
        AppendCarrierResults();
    }
    if (waveformOn)
        HandOffResults(waveformSearch->results, SearchResultWaveform);
    if (standardOn)
        HandOffResults(standardSearch->results, SearchResultStandard);
    if (pulseOn)
        AppendPulseResults();
    SetStatus(kStatusEndTest);
}

void CKLVSearchSession::StepEndTest()
{
    if (!stopRequested && AnotherBlock()) {
        SetStatus(kStatusReadBlock);
        return;
    }
    if (finalDelivered) {
        // A stop that came between this test and the pruning: the final
        // results went out already; only the pruning is skipped.
        stopRequested = false;
        if (carrierFinalAfterPruning || pulseFinalAfterPruning)
            DeliverDeferredFinals();
        SetStatus(kStatusFinishing);
        return;
    }
    finalDelivered = true;
    const bool pruningNext = !stopRequested && (carrierPruningOn || pulsePruningOn);
    if (carrierOn) {
        carrierRunner->search->ProcessFinalResults();
        AppendCarrierResults();
    }
    if (pulseOn) {
        pulseRunner->ProcessFinalResults();
        AppendPulseResults();
    }
    // A pruning of these results reads the file first: the result thread
    // sorts it when it hears of its end.
    carrierFinalAfterPruning =
        carrierOn && pruningNext && carrierPruningOn && carrierPruningInputType == PruningInputCurrentSearch;
    pulseFinalAfterPruning =
        pulseOn && pruningNext && pulsePruningOn && pulsePruningInputType == PruningInputCurrentSearch;
    if (carrierOn && !carrierFinalAfterPruning) {
        ReleaseFile(SearchResultCarrier);
        PostResult(MsgSearchResultSortResult, SearchResultCarrier, 0);
    }
    // The matches the last block searched held back for a block that does
    // not come (after a stop, or a file shorter than its information said).
    if (waveformOn) {
        waveformSearch->PutOutHeldResults();
        if (waveformSearch->results && waveformSearch->results->GetCount() > 0)
            HandOffResults(waveformSearch->results, SearchResultWaveform);
        PostResult(MsgSearchResultSortResult, SearchResultWaveform, 0);
    }
    if (standardOn) {
        standardSearch->PutOutHeldResults();
        if (standardSearch->results && standardSearch->results->GetCount() > 0)
            HandOffResults(standardSearch->results, SearchResultStandard);
        PostResult(MsgSearchResultSortResult, SearchResultStandard, 0);
    }
    if (pulseOn && !pulseFinalAfterPruning) {
        ReleaseFile(SearchResultPulse);
        PostResult(MsgSearchResultShowResult, SearchResultPulse, 0);
    }
    if (stopRequested) {
        stopRequested = false;
        SetStatus(kStatusFinishing);
    } else {
        SetStatus(pruningNext ? kStatusPruning : kStatusFinishing);
    }
    blockRequest->data->DeleteData();
}

void CKLVSearchSession::StepPruning()
{
    const std::string folder = CKWorkingFolder::Get();
    if (carrierPruningOn) {
        CKLVCarrierSearchPruning& pruning = *carrierPruning;
        if (carrierPruningInputType == PruningInputCurrentSearch)
            pruning.SetInputFileName(CKLVDataMgr::MakeCarrierSearchTempFileName().c_str());
        else if (carrierPruningInputType == PruningInputFile)
            pruning.SetInputFileName(carrierPruningInputFile.c_str());
        pruning.SetOutputFileName(CKLVDataMgr::MakePruningTempFileName().c_str());
        pruning.SetWorkingFolder(folder);
        pruning.Execute();
        if (carrierFinalAfterPruning) {
            carrierFinalAfterPruning = false;
            ReleaseFile(SearchResultCarrier);
            PostResult(MsgSearchResultSortResult, SearchResultCarrier, 0);
        }
        ReleaseFile(SearchResultCarrierPruning);
        PostResult(MsgSearchResultShowResult, SearchResultCarrierPruning, 0);
    }
    if (pulsePruningOn) {
        CKLVPulseSearchPruning& pruning = *pulsePruning;
        if (pulsePruningInputType == PruningInputCurrentSearch)
            pruning.SetInputFileName(CKPulseSearchResultFile::MakeDefaultFileName(folder).c_str());
        else if (pulsePruningInputType == PruningInputFile)
            pruning.SetInputFileName(pulsePruningInputFile.c_str());
        pruning.SetOutputFileName(CKPulseSearchResultFile::MakePruningDefaultFileName(folder).c_str());
        pruning.SetWorkingFolder(folder);
        pruning.Execute();
        if (pulseFinalAfterPruning) {
            pulseFinalAfterPruning = false;
            ReleaseFile(SearchResultPulse);
            PostResult(MsgSearchResultShowResult, SearchResultPulse, 0);
        }
        ReleaseFile(SearchResultPulsePruning);
        PostResult(MsgSearchResultShowResult, SearchResultPulsePruning, 0);
    }
    SetStatus(kStatusFinishing);
}

void CKLVSearchSession::DeliverDeferredFinals()
{
    if (carrierFinalAfterPruning) {
        carrierFinalAfterPruning = false;
        ReleaseFile(SearchResultCarrier);
        PostResult(MsgSearchResultSortResult, SearchResultCarrier, 0);
    }
    if (pulseFinalAfterPruning) {
        pulseFinalAfterPruning = false;
        ReleaseFile(SearchResultPulse);
        PostResult(MsgSearchResultShowResult, SearchResultPulse, 0);
    }
}

void CKLVSearchSession::StepFinishing()
{
    // A new input or a stop during the pruning: the search's own final
    // message still goes out.
    DeliverDeferredFinals();
    if (statusBar) {
        statusBar->SetPaneText(kSlot, " ");
        statusBar->ResetProgress(kSlot);
    }
    SetStatus(kStatusIdle);
}
