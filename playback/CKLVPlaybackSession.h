#pragma once
// The playback session: every playback setting, the automatic values derived
// from the current recording, and the step machine that plays it. One object
// exists; the playback thread (CKLVPlaybackSessionThread) makes it, owns it
// and calls it for every message it serves, so Execute never runs at the same
// time as the session's own get and set handling.
//
// A run reads the recording chunk by chunk from the data manager (at most
// 33,554,432 samples, 500 time increments plus one block), cuts one block per
// step out of the chunk, computes its spectrum and hands block and spectrum to
// the plot manager and the spectrum to the spectrogram manager by waiting set
// requests; those threads copy what they get and draw later, so a step waits
// for the copies only. In time-overview play each chunk goes to the time
// overview instead. Requests to a display thread are sent only when that
// thread exists.
//
// The fields are public: the playback control pages read them and call the
// settings operations directly from the UI manager thread, between steps
// (they pause a running playback first). Change them through the setters.
//
// Errors are heap CKErrors with the messages given at each operation and the
// class and method name ("CKLVPlaybackSession::SetRBW") on the call stack.

#include "dsp/CKLVSpectrum.h"
#include "framework/CKBoundParamIds.h"
#include "framework/CKSessionStatus.h"
#include "playback/CKLVDisplayFeed.h"
#include "recording/InputFileType.h"
#include "signal/CKDateTime.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CKFileInfo;
class CKGetSetData;
class CKStatusBar;
class DataReadRequest;

// Parameter ids of the playback session's get, set and no-wait requests; one
// numbering serves all three. The zoom mode that the framework's bound no-wait
// set sends, and the ids the plot windows send, come from CKBoundParamIds.h.
enum class PlaybackParam : int {
    Status = 1,
    StatusBar = 2,
    RepeatType = 3,
    Direction = 4,
    AutoNumFreqPoints = 5,
    NumFreqPoints = 6,
    AutoNumTimePoints = 7,
    NumTimePoints = 8,
    AutoNumPowerPoints = 9,
    NumPowerPoints = 10,
    AutoFreqLimits = 11,
    StartFreq = 12,
    StopFreq = 13,
    SampleRate = 14,
    AutoRBW = 15,
    RBW = 16,
    AutoTimeIncrement = 17,
    TimeIncrement = 18,
    TimeIncrementFactor = 19,
    AutoJumpTime = 20,
    JumpTime = 21,
    OverviewSampleWidth = 22,
    OverviewSampleSpacing = 23,
    OverviewAutoSamples = CKBoundParamId::kPlaybackOverviewAutoSamples,
    OverviewStartTime = CKBoundParamId::kPlaybackOverviewStartTime,
    OverviewStopTime = CKBoundParamId::kPlaybackOverviewStopTime,
    ApplyToOverviewTimes = 27,
    ReplayTime = CKBoundParamId::kPlaybackReplayTime,
    JumpForward = 30,
    JumpReverse = 31,
    Replay = CKBoundParamId::kPlaybackReplay,
    RestartForward = CKBoundParamId::kPlaybackRestartForward,
    StopTimeOverview = CKBoundParamId::kPlaybackStopTimeOverview,
    AutoStartTime = CKBoundParamId::kPlaybackAutoStartTime,
    StartTime = CKBoundParamId::kPlaybackStartTime,
    AutoStopTime = CKBoundParamId::kPlaybackAutoStopTime,
    StopTime = CKBoundParamId::kPlaybackStopTime,
    SaveDirectoryName = 39,
    SaveScrlSpgm = 40,
    ScrlSpgmSaveInterval = 41,
    SavePersSpec = 42,
    PersSpecSaveInterval = 43,
    Span = 44,
    AbsoluteFreq = 45,
    FreqOrigin = 46,
    AbsoluteTime = 47,
    TimeScaleMax = 49,
    TimeScaleMin = 50,
    ZoomMode = CKBoundParamId::kPlaybackZoomMode,
    ZoomStartFreq = CKBoundParamId::kPlaybackZoomStartFreq,
    ZoomStopFreq = CKBoundParamId::kPlaybackZoomStopFreq,
    FdMagnitudeMin = CKBoundParamId::kPlaybackFdMagnitudeMin,
    FdMagnitudeMax = CKBoundParamId::kPlaybackFdMagnitudeMax,
    TdMagnitudeMin = CKBoundParamId::kPlaybackTdMagnitudeMin,
    TdMagnitudeMax = CKBoundParamId::kPlaybackTdMagnitudeMax,
    FdScaleMin = 58,
    FdScaleMax = 59,
    ApplyToSpgm = 60,
    Persistence = 61,
    TdScaleMin = 62,
    TdScaleMax = 63,
    SpgmScaleMin = 64,
    SpgmScaleMax = 65,
    RefreshPointCounts = 66,
    Autoscale = 67,
    // The playback control pages' exchange: they never touch the session
    // object themselves. The three records travel by pointer (a get hands
    // over a new record the requester deletes, a set applies the one
    // pointed to); a check runs on the PlaybackCheck pointed to and returns
    // its warnings instead of showing them; CalcSettingsForFile reads no
    // value.
    FreqSettingsRecord = 68,
    TimeSettingsRecord = 69,
    ScaleSettingsRecord = 70,
    CalcSettingsForFile = 71,
    Check = 72,
};

// The values of the Frequency page, copied out and applied back as a whole.
struct FreqSettings {
    bool autoFreqLimits = true;
    int32_t absoluteFreq = 1;
    bool autoReferenceFreq = false;
    double startFreq = 0.0;
    double stopFreq = 0.0;
    double referenceFreq = 0.0;
    double span = 0.0;
    double usableBandwidth = 0.0;
    double freqOrigin = 0.0;
    double sampleRate = 0.0;
    bool autoRBW = true;
    double rbw = 0.0;
    int32_t repeatType = 1;
    bool autoNumFreqPoints = true;
    int32_t numFreqPoints = 501;
    bool autoNumPowerPoints = true;
    int32_t numPowerPoints = 201;
    int32_t persistence = 0;
};

// The values of the Time page.
struct TimeSettings {
    bool useFileTimeOrigin = true;
    CKDateTime timeOrigin;
    bool absoluteTime = false;
    bool autoStartTime = true;
    bool autoStopTime = true;
    double startTime = 0.0;
    double stopTime = 0.0;
    bool applyToOverviewTimes = false;
    bool autoTimeIncrement = true;
    double timeIncrement = 0.0;
    bool autoJumpTime = true;
    double jumpTime = 0.0;
    double overviewStartTime = 0.0;
    double overviewStopTime = 0.0;
    bool overviewAutoSamples = false;
    double overviewSampleWidth = 0.0;
    double overviewSampleSpacing = 0.0;
    bool autoNumTimePoints = true;
    int32_t numTimePoints = 401;
};

// The values of the magnitude scale page.
struct ScaleSettings {
    float tdMagnitudeMin = -90.0f;
    float tdMagnitudeMax = 10.0f;
    float fdMagnitudeMin = -90.0f;
    float fdMagnitudeMax = 10.0f;
    bool applyToSpgm = false;
    float spgmMagnitudeMin = -75.0f;
    float spgmMagnitudeMax = 0.0f;
};

// One check of the session's, asked for by a playback control page. The page
// fills `kind` and the values; the playback thread runs the check and fills
// `result`, the corrected values and the texts of the warnings the page is to
// show (in order), as the check would have shown them.
struct PlaybackCheck {
    enum Kind : int32_t {
        FreqLimits,        // CheckFreqLimits(a = span, b = centre, c = reference)
        RefFreq,           // CheckRefFreq(c = reference)
        StartTime,         // CheckStartTime(a)
        StopTime,          // CheckStopTime(a)
        OverviewStartTime, // CheckOverviewStartTime(a)
        OverviewStopTime,  // CheckOverviewStopTime(a)
        OverviewSamples,   // CheckOverviewSamples(a = width, b = spacing)
        PlayDuration,      // CheckPlayDuration(a = start, b = stop, c = minimum out)
        FileFreqLimits,    // out: a = span, b = centre, c = reference of the file's automatic limits
    };
    Kind kind = FreqLimits;
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    int32_t absoluteFreq = 1;
    bool autoReference = false;
    int result = 0;
    std::vector<std::string> warnings;
};

class CKLVPlaybackSession {
public:
    // Samples one chunk read holds at most, and time increments it spans.
    static constexpr int64_t kMaxChunkSamples = 33554432;
    static constexpr int64_t kIncrementsPerChunk = 500;
    // Samples per time-overview read with automatic samples.
    static constexpr int64_t kOverviewAutoSamples = 262144;
    // The step words of a run besides the major states.
    static constexpr SessionStatus kStepTimesToSamples = 0x02000001;
    static constexpr SessionStatus kStepSpectrumSetup = 0x02000002;
    static constexpr SessionStatus kStepDisplaySetup = 0x02000003;
    static constexpr SessionStatus kStepNextBlock = 0x03000001;
    static constexpr SessionStatus kStepSpectrum = 0x03000002;
    static constexpr SessionStatus kStepRows = 0x03000003;
    static constexpr SessionStatus kStepEnd = 0x03000004;

    CKLVPlaybackSession();
    ~CKLVPlaybackSession();
    CKLVPlaybackSession(const CKLVPlaybackSession&) = delete;
    CKLVPlaybackSession& operator=(const CKLVPlaybackSession&) = delete;

    // ---- requests (playback thread) ----
    // "Null pointer to input data." for no record, "Unknown parameter type."
    // for an id the operation does not serve. The thread completes the
    // waiting records; SetParamNoWait leaves freeing the record to it.
    void SetParam(CKGetSetData* record);
    void GetParam(CKGetSetData* record);
    void SetParamNoWait(CKGetSetData* record);

    // ---- settings: the "Playback:" keys of the current settings file ----
    void SaveSettings();
    // Ends any run at once as a new recording does (its status-bar slot
    // blank, the Play button up), then reads each key; a missing key leaves
    // its field as it is. What depends on the recording is checked against
    // and derived for the one the data manager has now, and the Playback
    // Control pages and the displays are told, as after a new recording.
    void RecallSettings();
    // RecallSettings from the factory file the caller made current. Preset
    // closes the recording: what was handed out of it is withdrawn and the
    // displays are reset, so they show what a start without a recording
    // shows.
    void Preset();

    // ---- setters; "restart" marks a run in progress to start over ----
    void SetStatus(SessionStatus value);
    void SetRepeatType(int type);
    // A target: the direction becomes `dir` at the next start or block step;
    // the last request before that step is the one in force.
    void SetPlaybackDirection(int dir);
    void SetNumFreqPoints(int n);
    void SetNumTimePoints(int n);
    void SetNumPowerPoints(int n);
    void SetStartFreq(double f);
    void SetStopFreq(double f);
    void SetSpan(double f);
    void SetFreqOrigin(double f);
    void SetRBW(double f);
    void SetTimeIncrement(double t);
    void SetOverviewSampleWidth(double t);
    void SetOverviewSampleSpacing(double t);
    void SetOverviewAutoSamples(bool on);
    void SetAutoStartTime(bool on);
    void SetAutoStopTime(bool on);
    void SetStartTime(double t);
    void SetStopTime(double t);
    void SetOverviewStartTime(double t);
    void SetOverviewStopTime(double t);
    void SetFdMagnitudeMin(float v);
    void SetFdMagnitudeMax(float v);
    void SetTdMagnitudeMin(float v);
    void SetTdMagnitudeMax(float v);
    void SetSpgmMagnitudeMin(float v);
    void SetSpgmMagnitudeMax(float v);
    void SetTimeScaleMin(double t);
    void SetTimeScaleMax(double t);
    void SetSaveDirectoryName(const char* name);
    void SetScrlSpgmSaveInterval(double t);
    void SetPersSpecSaveInterval(double t);
    void SetReplayTime(double t, bool spanEarlier);
    void RefreshPointCounts();

    // ---- the settings records of the playback control pages ----
    void GetFreqSettings(FreqSettings& out) const;
    void SetFreqSettings(const FreqSettings& in);
    void GetTimeSettings(TimeSettings& out) const;
    void SetTimeSettings(const TimeSettings& in);
    void GetScaleSettings(ScaleSettings& out) const;
    void SetScaleSettings(const ScaleSettings& in);

    // ---- settings for the current file ----
    // The file information and the frequency frame derived from it; nothing
    // changes without readable information.
    void ReadFileInfo();
    // The automatic settings for the current file; nothing changes without
    // readable information.
    void CalcSettingsForFile();
    // After a new input file: ends a run, returns the automatic flags to
    // automatic unless told to keep the settings, derives the settings and
    // tells the dialogs and displays.
    void ResetForNewFile(bool keepSettings);
    void ApplyFreqLimits();
    // Checks the user's start and stop frequencies as a width about a
    // centre, changes them only where the check did, and returns the width.
    double CheckUserFreqLimits();
    void UpdateAutoPoints();
    // The checks replace an invalid value, return their result and, when
    // asked, show a warning box; they never raise.
    int CheckFreqLimits(double& span, double& centre, double& reference, int absFreq, bool autoReference,
                        bool showBox);
    int CheckRefFreq(double& reference);
    int CheckStartTime(double& t, bool showBox);
    int CheckStopTime(double& t, bool showBox);
    int CheckOverviewStartTime(double& t, bool showBox);
    int CheckOverviewStopTime(double& t, bool showBox);
    int CheckOverviewSamples(double& width, double& spacing);
    int CheckPlayDuration(double start, double stop, double& minimum);
    void SetZoomStartFreq(double f);
    void SetZoomStopFreq(double f);
    void SetZoomMode(int mode);
    // The scales an Unzoom returns to.
    void SetUnzoomedScales();
    void Autoscale();
    void PrepareFileSaving();
    // The recording's name that the files saved from its playback begin
    // with: the data manager's base name without what is left of a kiq
    // pair's channel ending ("burst_" of burst_I.kiq gives "burst").
    static std::string SavedFilesRoot(std::string base, InputFileType type);
    // A positive save interval raised to one screen of spectrogram rows (the
    // rows times the time increment); any other as given.
    double AtLeastAScreen(double interval) const;
    // Runs a page's check on the playback thread; its warnings go into the
    // record instead of boxes.
    void RunCheck(PlaybackCheck& check);

    // ---- the step machine ----
    // One step of a run: false when idle or paused. An error ends the run
    // (idle, status bar blanked) and passes on.
    bool Execute();
    void Setup();
    // Where the next chunk starts and how long it is, and its read; false
    // when the range has ended.
    bool CalculateFileReadParams();
    void JumpForward();
    void JumpReverse();
    void Replay();
    void StartOverviewPlots();
    void SendFdScale();
    void SendTdScale();
    void SendSpgmScale();

    // ---- for the thread ----
    // Starts a time-overview run unless one is in progress: the modes set,
    // the run restarted, the time overview created and its plots reset.
    void BeginTimeOverview();
    CKStatusBar* GetStatusBar() const { return statusBar.load(); }
    // Samples in the file per the held information; 0 without it.
    int64_t SamplesInFile() const;
    const CKFileInfo* GetFileInfo() const { return fileInfo.get(); }
    const DataReadRequest* GetReadRequest() const { return readRequest.get(); }
    // The block last cut: the plot display's copy of it when it took one,
    // which holds it only until the next block is cut.
    const CKCArrayTD* GetBlock() const { return cutBlock ? cutBlock : block.get(); }
    CKLVSpectrum& GetSpectrum() { return spectrum; }

    // ---- run control and position (not saved) ----
    bool settingsChanged = false;
    bool paused = false;
    bool stopRequested = false;
    bool directionChangeRequested = false;
    int32_t requestedDirection = 1; // the direction that request asks for
    bool jumpForwardPending = false;
    bool jumpReversePending = false;
    int64_t chunkStartSample = 0;
    int64_t rangeStartSample = 0;
    int64_t rangeEndSample = 0;
    int64_t incrementSamples = 0;
    int64_t overviewBlockSamples = 0;
    int64_t jumpAdjustSamples = 0;
    int64_t overviewSpacingSamples = 0;
    bool replayPending = false;
    bool fillActive = false;
    int32_t fillCount = 0;
    bool timeOverviewMode = false;
    bool timeOverviewRunning = false;
    bool chunkValid = false;
    int32_t blockOffset = 0;
    int32_t blockLength = 0;
    double windowTimeResolution = 4e-6;
    int64_t blockCount = 0; // blocks cut since the run began

    // ---- frequency settings ----
    bool autoFreqLimits = true;
    bool autoRBW = true;
    int32_t absoluteFreq = 1;
    bool autoReferenceFreq = false;
    double sampleRate = 0.0;
    double startFreq = -75000000.0;
    double stopFreq = 75000000.0;
    double referenceFreq = 0.0;
    double span = 150000000.0;
    double fileStartFreq = 0.0;
    double fileStopFreq = 0.0;
    double fileReferenceFreq = 0.0;
    double fileSpan = 0.0;
    double lowestFreq = 0.0;
    double highestFreq = 0.0;
    double usableBandwidth = 0.0;
    double freqOrigin = 0.0;
    double rbw = 1000000.0;
    int32_t persistence = 0;
    int32_t repeatType = 1;
    bool autoNumFreqPoints = true;
    int32_t numFreqPoints = 501;
    bool autoNumPowerPoints = true;
    int32_t numPowerPoints = 201;

    // ---- time settings ----
    bool useFileTimeOrigin = true;
    CKDateTime timeOrigin;
    double startTime = 0.0;
    double stopTime = 1.0;
    double timeScaleMin = 1.0;
    double timeScaleMax = 1.0;
    // No value of its own in the design; relative time until a recall or
    // the Time page sets it.
    bool absoluteTime = false;
    double overviewStartTime = 0.0;
    double overviewStopTime = 0.0;
    bool applyToOverviewTimes = false;
    double timeIncrement = 4e-6;
    double jumpTime = 0.01;
    bool overviewAutoSamples = false;
    double overviewSampleWidth = 4e-6;
    double overviewSampleSpacing = 0.01;
    int32_t numTimePoints = 401;
    bool autoTimeIncrement = true;
    bool autoJumpTime = true;
    bool autoStartTime = true;
    bool autoStopTime = true;
    bool autoNumTimePoints = true;

    // ---- magnitude scales, dBm ----
    float fdMagnitudeMin = -90.0f;
    float fdMagnitudeMax = 10.0f;
    float tdMagnitudeMin = -90.0f;
    float tdMagnitudeMax = 10.0f;
    float spgmMagnitudeMin = -75.0f;
    float spgmMagnitudeMax = 0.0f;
    bool applyToSpgm = false;
    bool fdScaleChanged = false;
    bool tdScaleChanged = false;
    bool spgmScaleChanged = false;

    // ---- periodic saving ----
    bool saveScrlSpgm = false;
    bool savePersSpec = false;
    double scrlSpgmSaveInterval = 0.001;
    double persSpecSaveInterval = 0.001;
    double lastScrlSpgmSaveTime = 0.0;
    double lastPersSpecSaveTime = 0.0;
    // Set when a save would have left the disk too little room: the run
    // saves no more, while the switches stay as the user set them (the
    // dialog shows them, a settings save writes them). The next run, a
    // recall or a new recording, or the folder set again, tries anew.
    bool savingStoppedForRun = false;

    // ---- zoom and replay ----
    bool zoomStartPending = false;
    bool zoomStopPending = false;
    double replayTime = 0.0;
    int32_t zoomMode = 0;
    bool freqZoomed = false;
    bool keepScalesOnUnzoom = false;

    // ---- status ----
    SessionStatus status = StatusIdle;
    int32_t direction = 1;
    std::string saveDirectoryName;

    // Puts the blocks and spectra held back for the displays into their
    // queues: before anything else goes to a display, and whenever the
    // playback thread leaves its steps.
    void FlushDisplays();
    // Drops the hand-offs of the current recording not yet queued.
    void DiscardDisplays();

private:
    // A check's warning: into the collecting record when a page asked, else
    // a box.
    void Warn(const std::string& text);
    std::vector<std::string>* warnings = nullptr;

    enum class TimeCheck { PlaybackStart, PlaybackStop, OverviewStart, OverviewStop };
    int CheckTime(double& t, bool showBox, TimeCheck which);
    // (samples in file - 1) / sampleRate.
    double FileDuration() const;
    // The second half of a frequency zoom has come.
    void CompleteFreqZoom();
    // Steps of Execute by major state.
    bool StepStart();
    bool StepSetup();
    bool StepRunning();
    bool StepFinishing();
    void SetupTimesToSamples();
    void SetupSpectrum();
    void SetupDisplays();
    void RunNextBlock();
    void RunSpectrum();
    void RunRows();
    // Whether the periodic files due (the spectrogram's, the persistence
    // spectrum's) fit into the save folder with its margin left free; when
    // not, saving stops for the rest of the run with one warning.
    bool PeriodicSaveHasRoom(bool spgm, bool pers);
    bool RunEndOfStep();
    // Hands the block (the spectrum) to the active plots that take it: the
    // spectrum to the plots and the spectrogram frame's windows at once.
    void ShowBlock();
    void ShowSpectrum();
    // Whether each display feed has a free copy (all copies served, with
    // `all`), after a short wait; when not, the step is tried again after
    // the thread has served its queue.
    bool DisplaysHaveRoom(bool all);
    // The block at blockOffset of the chunk, delivered (cutBlock); false when
    // the chunk does not hold it.
    bool CutBlock();
    // Lets go of the chunk's samples (the next read starts afresh).
    void ReleaseChunk();
    void ShowProgress();
    void BlankStatusBar();
    // A new recording, a recall or a preset ends the run in progress at
    // once, paused or not.
    void EndRunAtOnce();
    // Drops every hand-off of the current recording, held or queued at a
    // display, so that nothing of it shows after the displays' resets.
    void WithdrawFromDisplays();
    void ApplyRequestedDirection();
    // A jump while paused or idle: the displays are refilled up to the target.
    void BeginRefill();
    // A fresh file information from the data manager, or none.
    void FetchFileInfo();
    static std::unique_ptr<CKFileInfo> AskFileInfo();
    // The data manager says that no input is selected (it has none, or has
    // just closed the one there was).
    static bool DataMgrHasNoInput();
    // The frequency frame and rate of the held file information; nothing
    // without one.
    void TakeFileFrame();
    // ReadFileInfo when the data manager has a recording; else the held
    // information and its frame stay.
    void ReadFileInfoIfAny();
    // The Playback Control pages refresh, the displays take the scales, and
    // with a recording the time overview's axis takes the overview span.
    void ShowSettingsForFile();
    double FileRate() const;
    // The two magnitude scales that restart or move the spectrogram scale.
    bool ChangeMagnitude(float& field, float value, bool& changedFlag);
    void RestartIf(bool condition);

    std::atomic<CKStatusBar*> statusBar{nullptr};
    // The read request's array holds the samples of the chunk at
    // chunkStartSample (else whatever it holds is stale).
    bool chunkHeld = false;
    std::unique_ptr<CKFileInfo> fileInfo;
    std::unique_ptr<DataReadRequest> readRequest;
    std::unique_ptr<CKCArrayTD> block;
    // The block last cut. One that the plot display takes is cut straight
    // into the block feed's copy for it (a copy of its samples fewer), which
    // the session only reads after handing it out, until the next cut;
    // otherwise `block`.
    const CKCArrayTD* cutBlock = nullptr;
    // The plot display's active targets of that block, read when it was cut.
    CKLVDisplayFeed<CKCArrayTD>::Target blockTargets[CKLVDisplayFeed<CKCArrayTD>::kMaxTargets];
    int blockTargetCount = 0;
    CKLVSpectrum spectrum;
    // The hand-offs to the displays: blocks to the plot manager, spectra
    // (one copy each) to the plot manager and the spectrogram manager. Made
    // with the first run.
    std::unique_ptr<CKLVDisplayFeed<CKCArrayTD>> blockFeed;
    std::unique_ptr<CKLVDisplayFeed<CKCSpectrumArray>> spectrumFeed;
};
