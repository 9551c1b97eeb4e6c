#pragma once
// The search session: the engine of the search-session thread
// (CKLVSearchSessionThread). It holds the configuration of six kinds of work
// on the current recording (the carrier, waveform, standard and pulse
// searches, and the pruning of carrier and of pulse results) and runs one of
// them as a step machine: the thread calls Execute once per
// MsgSessionContinue, and each call does one bounded step, so get, set, stop
// and settings requests are served between steps.
//
// Configuration: every item has a SearchParam id (get and set through the
// thread's queue) and, but for the LTE parameters, a "Search:" settings key.
// Only one search kind runs at a time; carrier pruning may follow the carrier
// search and pulse pruning the pulse search, and either may run alone on a
// result file. A changed search setting restarts a running search from its
// start step; pruning settings are read when the pruning runs.
//
// A search reads the recording block by block from the data manager, hands
// each block to the enabled kind (the carrier and pulse runners, the standard
// and waveform adapters), and passes what each block found on: carrier and
// pulse records into the working result files, waveform and standard lists to
// the search result thread. Its progress shows in slot 3 of the main window's
// status bar, taken at each start. At the end it has the result thread sort
// or show the results and runs the pruning.
//
// While a block is searched, the data manager already reads the next one
// (CKExportReadAhead, as the export reads ahead): the read step asks for the
// same blocks in the same order as without it, and takes the block read
// ahead when it is the one it wants. What a block found goes to the result
// thread without waiting for it to be served (copies of the waveform and
// standard lists, the counts and the RBW, MsgSetParamNoWait): the result
// thread serves its queue in order, so the lists reach it after the reset
// posted at the start and before the final sort, and whatever is asked of it
// later (a save of the results) finds them all.
//
// Blocks: each read starts `overlap` points before the first point not yet
// read. The pulse search goes on while points remain; the other kinds go on
// while the next read (remaining points + overlap) can still give them their
// minimum block. The automatic time range is the whole recording, [0, N)
// samples; times given by the user are converted to samples by rounding.
// The standard and waveform searches are told how many points of each block
// the blocks before and after it share, so that a signal across a seam is
// reported once (CKBlockSeam.h); the matches they hold back for a block that
// does not come go out with the final results.
//
// Results of a start: before any of its set-up is checked, the start step
// takes away every result of the kinds this search would produce, so a search
// that fails leaves none to be shown or saved as its own. It claims each
// kind's working file (carrier, pulse, and each pruning's output) in
// CKSearchWorkingFiles, empties it on this thread, and posts
// MsgSearchResultReset for every enabled kind (the result thread empties the
// waveform and standard lists, which it holds, in queue order before any new
// list reaches it); the result-windows step then only shows the windows. The
// result thread never empties a working file: a reset it serves late, after
// this session has appended records, only clears what the dialog shows.
//
// Working result files and the result dialogs (Sort, Undo, Read): the
// session holds its claim of a kind until it posts that kind's final
// message, so a dialog that asks CKSearchWorkingFiles::Use before rewriting
// the file is refused while a search writes it. When a pruning of the search's own results follows a
// carrier or pulse search, the search's final message goes out after the
// pruning has read its results, so the result thread's sort on that message
// never rewrites the file under the pruning. See CKSearchWorkingFiles.h.
//
// The LTE parameters of the standard search are the session's own copy, set
// through the queue like every other item; the standard set-up gives them to
// CKLTEInfo on this thread, so the LTE reference is never built from
// parameters that another thread is writing.
//
// Errors: a heap CKError with "CKLVSearchSession::<Method>" on the call
// stack. An error inside Execute ends the search (status idle, status-bar
// slot cleared, working files released, the result dialogs told that it is
// over) before it travels on to the thread, which reports it; what was
// delivered before stays delivered and is listed.

#include "framework/CKSessionStatus.h"
#include "search/CKPruningTypes.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CKCarrierSearchResultFile;
class CKFileInfo;
class CKGetSetData;
class CKLVCarrierSearch;
class CKLVCarrierSearchPruning;
class CKLVPulseSearch;
class CKLVPulseSearchPruning;
class CKLVStandardSearch;
class CKLVWaveformSearch;
class CKPulseSearchResultFile;
class CKStatusBar;
class CKExportReadAhead;
class DataReadRequest;

// Parameter ids of the session's get and set requests (the index is not
// used). Groups of ten written in hexadecimal; the gaps are no ids.
enum class SearchParam : int {
    Status = 0x01,   // int: the status word (set: see SetParam)
    Done = 0x02,     // get, bool: the session is idle
    CarrierOn = 0x03,
    CarrierUsePowerDbm = 0x04,
    CarrierPowerDbm = 0x05,      // float, dBm
    CarrierPowerOverFloor = 0x06, // float, dB
    CarrierAutoRBW = 0x07,
    CarrierRBW = 0x08,           // double, Hz
    CarrierAutoTime = 0x09,
    CarrierStartTime = 0x10,     // double, s
    CarrierStopTime = 0x11,
    WaveformOn = 0x12,
    WaveformConfidence = 0x13,   // float, %
    WaveformRigorousNorm = 0x14,
    WaveformCarrierFreq = 0x15,  // double, Hz
    WaveformAutoTime = 0x16,
    WaveformStartTime = 0x17,
    WaveformStopTime = 0x18,
    StandardOn = 0x19,
    StandardType = 0x20,         // int, StandardType bits
    StandardConfidence = 0x21,
    StandardCarrierFreq = 0x22,
    StandardAutoTime = 0x23,
    StandardStartTime = 0x24,
    StandardStopTime = 0x25,
    StandardStepOn = 0x26,
    StandardStepRange = 0x27,
    StandardStepIncrement = 0x28,
    PulseOn = 0x29,
    PulseThreshold = 0x30,       // float, dBm
    PulseAutoTime = 0x31,
    PulseStartTime = 0x32,
    PulseStopTime = 0x33,
    CarrierPruningOn = 0x34,
    CarrierPruningInputType = 0x35, // int, PruningInputType
    CarrierPruningInputFile = 0x36, // string
    // Carrier pruning criteria: on, boundary type, boundary value, range on,
    // range inside, range max, range min.
    CarrierPruningFreqOn = 0x37,
    CarrierPruningFreqBoundaryType = 0x38,
    CarrierPruningFreqBoundaryValue = 0x39,
    CarrierPruningFreqRangeOn = 0x40,
    CarrierPruningFreqRangeInside = 0x41,
    CarrierPruningFreqRangeMax = 0x42,
    CarrierPruningFreqRangeMin = 0x43,
    CarrierPruningBWOn = 0x44,
    CarrierPruningBWBoundaryType = 0x45,
    CarrierPruningBWBoundaryValue = 0x46,
    CarrierPruningBWRangeOn = 0x47,
    CarrierPruningBWRangeInside = 0x48,
    CarrierPruningBWRangeMax = 0x49,
    CarrierPruningBWRangeMin = 0x50,
    CarrierPruningStartOn = 0x51,
    CarrierPruningStartBoundaryType = 0x52,
    CarrierPruningStartBoundaryValue = 0x53,
    CarrierPruningStartRangeOn = 0x54,
    CarrierPruningStartRangeInside = 0x55,
    CarrierPruningStartRangeMax = 0x56,
    CarrierPruningStartRangeMin = 0x57,
    CarrierPruningDurationOn = 0x58,
    CarrierPruningDurationBoundaryType = 0x59,
    CarrierPruningDurationBoundaryValue = 0x60,
    CarrierPruningDurationRangeOn = 0x61,
    CarrierPruningDurationRangeInside = 0x62,
    CarrierPruningDurationRangeMax = 0x63,
    CarrierPruningDurationRangeMin = 0x64,
    CarrierPruningPowerOn = 0x65,
    CarrierPruningPowerBoundaryType = 0x66,
    CarrierPruningPowerBoundaryValue = 0x67, // float
    CarrierPruningPowerRangeOn = 0x68,
    CarrierPruningPowerRangeInside = 0x69,
    CarrierPruningPowerRangeMax = 0x70,      // float
    CarrierPruningPowerRangeMin = 0x71,      // float
    PulsePruningOn = 0x72,
    PulsePruningInputType = 0x73,
    PulsePruningInputFile = 0x74,
    // Pulse pruning criteria, as the carrier's.
    PulsePruningPeakPowerOn = 0x75,
    PulsePruningPeakPowerBoundaryType = 0x76,
    PulsePruningPeakPowerBoundaryValue = 0x77, // float
    PulsePruningPeakPowerRangeOn = 0x78,
    PulsePruningPeakPowerRangeInside = 0x79,
    PulsePruningPeakPowerRangeMax = 0x80,      // float
    PulsePruningPeakPowerRangeMin = 0x81,      // float
    PulsePruningAvgPowerOn = 0x82,
    PulsePruningAvgPowerBoundaryType = 0x83,
    PulsePruningAvgPowerBoundaryValue = 0x84,  // float
    PulsePruningAvgPowerRangeOn = 0x85,
    PulsePruningAvgPowerRangeInside = 0x86,
    PulsePruningAvgPowerRangeMax = 0x87,       // float
    PulsePruningAvgPowerRangeMin = 0x88,       // float
    PulsePruningStartOn = 0x89,
    PulsePruningStartBoundaryType = 0x90,
    PulsePruningStartBoundaryValue = 0x91,
    PulsePruningStartRangeOn = 0x92,
    PulsePruningStartRangeInside = 0x93,
    PulsePruningStartRangeMax = 0x94,
    PulsePruningStartRangeMin = 0x95,
    PulsePruningWidthOn = 0x96,
    PulsePruningWidthBoundaryType = 0x97,
    PulsePruningWidthBoundaryValue = 0x98,
    PulsePruningWidthRangeOn = 0x99,
    PulsePruningWidthRangeInside = 0x100,
    PulsePruningWidthRangeMax = 0x101,
    PulsePruningWidthRangeMin = 0x102,
    PulsePruningPRIOn = 0x103,
    PulsePruningPRIBoundaryType = 0x104,
    PulsePruningPRIBoundaryValue = 0x105,
    PulsePruningPRIRangeOn = 0x106,
    PulsePruningPRIRangeInside = 0x107,
    PulsePruningPRIRangeMax = 0x108,
    PulsePruningPRIRangeMin = 0x109,
    // The LTE uplink parameters of the standard search (int; no settings
    // keys): bandwidth type 1-6 (default 3, 5 MHz), cyclic prefix type 1-2
    // (default 1, normal), modulation type 1-4 (default 2, QPSK). Set refuses
    // other values with CKLTEInfo's texts and restarts a running search when
    // the value changes.
    LTEBandwidthType = 0x110,
    LTECyclicPrefixType = 0x111,
    LTEModulationType = 0x112,
};

class CKLVSearchSession {
public:
    // Status words.
    static constexpr uint32_t kStatusStart = StatusStart;
    static constexpr uint32_t kStatusReadWaveform = StatusSetup | 1;
    static constexpr uint32_t kStatusRange = StatusSetup | 2;
    static constexpr uint32_t kStatusCarrierSetup = StatusSetup | 3;
    static constexpr uint32_t kStatusWaveformSetup = StatusSetup | 4;
    static constexpr uint32_t kStatusStandardSetup = StatusSetup | 5;
    static constexpr uint32_t kStatusPulseSetup = StatusSetup | 6;
    static constexpr uint32_t kStatusResultWindows = StatusSetup | 7;
    static constexpr uint32_t kStatusPruningSetup = StatusSetup | 9;
    static constexpr uint32_t kStatusReadBlock = StatusRunning | 2;
    static constexpr uint32_t kStatusCarrierBlock = StatusRunning | 3;
    static constexpr uint32_t kStatusWaveformBlock = StatusRunning | 4;
    static constexpr uint32_t kStatusStandardBlock = StatusRunning | 5;
    static constexpr uint32_t kStatusPulseBlock = StatusRunning | 6;
    static constexpr uint32_t kStatusProgress = StatusRunning | 7;
    static constexpr uint32_t kStatusEndTest = StatusRunning | 8;
    static constexpr uint32_t kStatusPruning = StatusRunning | 9;
    static constexpr uint32_t kStatusFinishing = StatusFinishing;
    static constexpr uint32_t kStatusIdle = StatusIdle;

    static constexpr const char* kProgressCaption = "Search progress";
    static constexpr const char* kNoSearchTypeText =
        "No search type selected.\nTo select a search type, open one of the search dialogs and press Apply.";
    // How long one step waits for a result dialog to finish with a working
    // file before it lets the thread serve its queue and tries again.
    static constexpr int kClaimWaitMs = 20;

    CKLVSearchSession();
    ~CKLVSearchSession();
    CKLVSearchSession(const CKLVSearchSession&) = delete;
    CKLVSearchSession& operator=(const CKLVSearchSession&) = delete;

    // ---- search-session thread ----
    // Requests. A null record raises "Null pointer to input data."; an id
    // outside SearchParam (or a set of Done) "Unknown parameter type.". Set
    // takes the value from the record's slot of the item's kind; get fills
    // that slot and the record's kind. A refused set changes nothing.
    void SetParam(CKGetSetData* record);
    void GetParam(CKGetSetData* record);
    // The "Search:" keys in their order; recall and preset end a running
    // search at once and read the keys that are present, unchecked (boundary
    // types excepted: a bad one ends the recall with "Unknown pruning
    // boundary type.").
    void SaveSettings();
    void RecallSettings();
    void Preset();

    // One step. False only in the idle state.
    bool Execute();
    // A new input: a running search goes to finishing at its next step;
    // unless keepSettings, the four kinds choose their time limits again.
    // The results of the last recording leave the result dialogs (behind
    // everything this session sent them before), and a kind with automatic
    // time limits takes the new recording's whole span, which the set-up
    // dialogs then show.
    void ResetForNewFile(bool keepSettings);
    // Honoured at the next running step, which still delivers the final
    // results; the pruning is skipped.
    void RequestStop() { stopRequested = true; }
    // Starts anew from the start step, whatever the session was doing.
    void Start() { SetStatus(kStatusStart); }
    // Asked during a long block search: true when a stop waits to be served
    // (the thread looks into its queue). The standard and waveform searches
    // then end the block early, keeping what they found so far.
    void SetStopProbe(std::function<bool()> probe) { stopProbe = std::move(probe); }

    // ---- any thread ----
    uint32_t GetStatus() const { return status.load(); }
    bool IsDone() const { return MajorState(static_cast<int32_t>(status.load())) == StatusIdle; }

    // ---- search-session thread, for the tests ----
    int64_t GetStartSample() const { return startSample; }
    int64_t GetStopSample() const { return stopSample; }
    int64_t GetCurrentSample() const { return currentSample; }
    int GetReadLength() const { return readLength; }
    int GetMinBlockLength() const { return minBlockLength; }
    int GetOverlap() const { return overlap; }
    CKStatusBar* GetStatusBar() const { return statusBar; }
    CKLVCarrierSearchPruning* GetCarrierPruning() const { return carrierPruning.get(); }
    CKLVPulseSearchPruning* GetPulsePruning() const { return pulsePruning.get(); }

private:
    struct TimeLimits {
        bool autoTime = true;
        double start = 0.0; // s from the first sample
        double stop = 1.0;
    };
    class StopSink;

    void SetStatus(uint32_t newStatus);
    // Idle now: the working files go back, the status-bar slot is cleared.
    void EndNow();
    // A search that ends without its end test (an error, a recall) still
    // tells the result dialogs that it is over, so that none of them goes on
    // saying that a search runs; what it delivered is listed as after Stop.
    void PostMissingFinals();
    // Ends a running search as Stop would, at once: the carriers and pulses
    // still open are closed and every kind's final message goes out.
    void StopNow();
    // The kinds with automatic time limits take the span of the recording
    // now open; nothing without one.
    void TakeRecordingSpan();
    void Setup();
    void ClearProgress();
    // One user message; with a remote client connected it goes to the error
    // log and the step goes on.
    void ShowAdvice(const char* text, const char* method);

    void StepStart();
    // Claims and empties the working files of the enabled kinds and has the
    // result thread reset every enabled kind; false (nothing emptied, nothing
    // posted) while a dialog still rewrites one of those files.
    bool ResetOwnResults();
    void StepReadWaveform();
    void StepRange();
    void StepCarrierSetup();
    void StepWaveformSetup();
    void StepStandardSetup();
    void StepPulseSetup();
    void StepResultWindows();
    void StepPruningSetup();
    void StepReadBlock();
    void StepSearchBlock(uint32_t step);
    void StepProgress();
    void StepEndTest();
    void StepPruning();
    void StepFinishing();

    // The counts of the kind just set up, with their checks.
    void TakeBlockCounts(int newOverlap, int newMinimum, int newReadLength, const char* notEnoughText,
                         const char* noMinimumText, const char* noAdvanceText);
    // Claims a working-file kind for this search; false while a dialog still
    // uses it (the step then stays where it is).
    bool ClaimFile(int kind);
    void ReleaseFile(int kind);
    void ReleaseFiles();
    // Messages and requests to the search result thread (none when there is
    // no such thread).
    void PostResult(int32_t message, int type, intptr_t param2);
    void SetResultCount(int type, int count);
    // A set of the result thread that this thread does not wait for: it
    // goes into the thread's queue behind everything posted before it, so
    // the result thread serves the session's sets and messages in the order
    // they were made. Nothing when there is no result thread.
    void SetResultNoWait(std::unique_ptr<CKGetSetData> record);
    // A copy of a block's waveform or standard results for the result thread.
    template <class List>
    void HandOffResults(const List* list, int type);
    // Asks the data manager for the block the next read step will read, so
    // that it is read while this block is searched.
    void ReadAhead();
    // Whether the end test lets another block be read after currentSample.
    bool AnotherBlock() const;
    // The points at the end of the block just read that the next read will
    // read again (0 when no next block will come).
    int32_t OverlapAfter() const;
    // Where the read step reads from and how much; false when it would end
    // the search instead.
    bool NextRead(int64_t& start, int64_t& count) const;
    void DeliverDeferredFinals();
    void AppendCarrierResults();
    void AppendPulseResults();
    const TimeLimits& EnabledLimits() const;
    TimeLimits& EnabledLimits();

    // Item tables shared by get, set, save and recall.
    struct Criterion;
    struct Key;
    void ForEachCriterion(const std::function<void(const Criterion&)>& visit);
    std::vector<Key> SessionKeys();
    // The pruning keys of both kinds, saved or recalled.
    void PruningSettings(bool save);
    bool SetCriterionItem(const CKGetSetData& r);
    bool GetCriterionItem(CKGetSetData& r);
    // `keepResults`: the results of a running search stay, finished as
    // Stop finishes them (a recall); else they go (Preset).
    void RecallAll(bool keepResults);

    bool settingsChanged = false;
    bool stopRequested = false;
    bool carrierOn = true;
    bool carrierAutoRBW = true;
    bool carrierUsePowerDbm = true;
    bool waveformOn = false;
    bool waveformRigorousNorm = false;
    bool standardOn = false;
    bool standardStepOn = false;
    bool pulseOn = false;
    bool carrierPruningOn = false;
    bool pulsePruningOn = false;
    int32_t readLength = 0;
    int32_t minBlockLength = 0;
    int32_t overlap = 0;
    int64_t currentSample = 0;
    // The end of the last block read (-1 before the first of a search) and
    // how many points of the block just read the one before held too.
    int64_t lastBlockEnd = -1;
    int32_t blockOverlapBefore = 0;
    int64_t startSample = 0;
    int64_t stopSample = 0;
    float carrierPower = -40.0f;
    float carrierMargin = 30.0f;
    float waveformConfidence = 90.0f;
    float standardConfidence = 90.0f;
    float pulseThreshold = -40.0f;
    double carrierRBW = 1000000.0;
    TimeLimits carrierTime;
    TimeLimits waveformTime;
    TimeLimits standardTime;
    TimeLimits pulseTime;
    double waveformCarrierFreq = 0.0;
    double standardCarrierFreq = 0.0;
    double standardStepRange = 100000.0;
    double standardStepIncrement = 10000.0;
    int32_t carrierPruningInputType = PruningInputCurrentSearch;
    int32_t pulsePruningInputType = PruningInputCurrentSearch;
    int32_t standardTypes = 0;
    int32_t lteBandwidthType = 3;
    int32_t lteCyclicPrefixType = 1;
    int32_t lteModulationType = 2;
    std::atomic<uint32_t> status{kStatusIdle};
    CKStatusBar* statusBar = nullptr; // not owned
    std::unique_ptr<CKFileInfo> fileInfo;
    std::unique_ptr<DataReadRequest> blockRequest;
    // The next block, read while the current one is searched; the read step
    // takes it (the two requests change places) when it is the block it
    // would read, and reads itself otherwise. Whatever ends the running
    // steps drops it.
    std::unique_ptr<CKExportReadAhead> readAhead;
    // A waveform or standard search has handed the result thread a block's
    // results in this run (later empty lists are not sent).
    bool resultsHandedOff = false;
    std::unique_ptr<DataReadRequest> waveformRequest;
    std::unique_ptr<CKLVCarrierSearch> carrierRunner;
    std::unique_ptr<CKLVWaveformSearch> waveformSearch;
    std::unique_ptr<CKLVStandardSearch> standardSearch;
    std::unique_ptr<CKLVPulseSearch> pulseRunner;
    std::unique_ptr<CKLVCarrierSearchPruning> carrierPruning;
    std::unique_ptr<CKLVPulseSearchPruning> pulsePruning;
    std::unique_ptr<CKCarrierSearchResultFile> carrierResultFile;
    std::unique_ptr<CKPulseSearchResultFile> pulseResultFile;
    std::string carrierPruningInputFile = " ";
    std::string pulsePruningInputFile = " ";

    // The working-file kinds this search holds, by SearchResultType.
    bool claimed[7] = {};
    // A carrier or pulse search's final message waits for the pruning of its
    // results.
    bool carrierFinalAfterPruning = false;
    bool pulseFinalAfterPruning = false;
    // The end test has delivered this run's final results.
    bool finalDelivered = false;
    // This run's start step has reset the result dialogs of its kinds.
    bool ownResultsReset = false;
    std::function<bool()> stopProbe;
    std::unique_ptr<StopSink> stopSink;
};
