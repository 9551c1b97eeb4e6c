// The playback step machine: one call of Execute does one bounded step of a
// run, so the playback thread serves its other messages between steps.

#include "playback/CKLVPlaybackSession.h"

#include "framework/CKError.h"
#include "framework/CKMainWndwLink.h"
#include "framework/CKStatusBar.h"
#include "framework/CKUIThread.h"
#include "playback/CKLVActivePlots.h"
#include "playback/CKLVDisplayFeed.h"
#include "playback/CKLVPlaybackPeers.h"
#include "playback/CKLVPlotMgrWndw.h"
#include "playback/CKLVSpgmMgrWndw.h"
#include "plots/CKPlotType.h"
#include "recording/CKErrorTrace.h"
#include "recording/CKFileInfo.h"
#include "recording/CKLVDataMgr.h"
#include "recording/DataReadRequest.h"
#include "signal/CKNumeric.h"
#include "signal/CKSignalAlloc.h"

#include <algorithm>
#include <cmath>
#include <string>

using lvplayback::FormatFixed;
using lvplayback::PostTo;
using lvplayback::SetOn;

namespace {

// A read of the run found the recording closed by another thread (File >
// Preset, or a recall that leaves none, served by the data manager before
// this thread hears of it).
struct RecordingClosed {};

// A bounded wait for a display to take a copy; past it the step is tried
// again once the thread has served its queue.
constexpr int kDisplayWaitMs = 20;

// The overview's chunk goes as a waiting request (one per read, and up to a
// whole read long): the display copies it before the request returns. A plot
// that is not active would drop it: it is not sent.
void ShowTimeData(CKCArrayTD* array, int plot)
{
    if (gPlotMgrThread && CKLVActivePlots::IsActive(plot))
        CKUIThread::SetParam(array, plot);
}

// The targets among `candidates` that are active, in order; their count.
template <class Target>
int ActiveTargets(std::initializer_list<Target> candidates, Target* out)
{
    int n = 0;
    for (const Target& t : candidates)
        if (CKLVActivePlots::IsActive(t.plot))
            out[n++] = t;
    return n;
}

} // namespace

bool CKLVPlaybackSession::Execute()
{
    try {
        // Only the block steps send blocks and spectra; whatever any other
        // step sends a display comes after those already handed out. The end
        // of a block's steps hands out nothing by itself (it flushes before
        // the resets it posts at the range end): flushing there would wake a
        // display for every block and undo the batches.
        if (status != kStepNextBlock && status != kStepSpectrum && status != kStepRows && status != kStepEnd)
            FlushDisplays();
        switch (MajorState(status)) {
        case StatusStart: return StepStart();
        case StatusSetup: return StepSetup();
        case StatusRunning: return StepRunning();
        case StatusFinishing: return StepFinishing();
        case StatusIdle: return false;
        default: return true;
        }
    } catch (const RecordingClosed&) {
        // The run ends as the closing ends it, which comes behind: without
        // an error of its own, since nothing went wrong that the user did
        // not ask for.
        EndRunAtOnce();
        return false;
    } catch (...) {
        CKError* error = ErrorFromException(std::current_exception());
        timeOverviewMode = false;
        BlankStatusBar();
        status = StatusIdle;
        error->AddFunctionName("CKLVPlaybackSession::Execute");
        throw error;
    }
}

void CKLVPlaybackSession::BlankStatusBar()
{
    if (CKStatusBar* bar = statusBar.load()) {
        // The bar first: whoever sees the blank text sees the run ended.
        bar->ResetProgress(StatusBarSlot::Playback);
        bar->SetPaneText(StatusBarSlot::Playback, " ");
    }
}

// ---- start ----

bool CKLVPlaybackSession::StepStart()
{
    if (timeOverviewMode) {
        StartOverviewPlots();
        PostTo(gSpgmMgrThread, MsgPlotResetPlot, PlotScrollingSpectrogram);
        PostTo(gSpgmMgrThread, MsgPlotResetPlot, PlotPersistenceSpectrum);
        PostTo(gPlotMgrThread, MsgResetForNewFile, 1);
    }
    Setup();
    settingsChanged = false;
    stopRequested = false;
    blockCount = 0;
    ApplyRequestedDirection();
    if (CKStatusBar* bar = statusBar.load()) {
        bar->SetPaneText(StatusBarSlot::Playback, "Playback progress");
        bar->ResetProgress(StatusBarSlot::Playback);
    }
    status = kStepTimesToSamples;
    return true;
}

void CKLVPlaybackSession::Setup()
{
    CKTraced("CKLVPlaybackSession::Setup", [&] {
        if (!readRequest)
            readRequest.reset(cksignal::NewObject<DataReadRequest>());
        if (!block)
            block.reset(cksignal::NewObject<CKCArrayTD>());
        if (!blockFeed)
            blockFeed.reset(cksignal::NewObject<CKLVDisplayFeed<CKCArrayTD>>());
        if (!spectrumFeed)
            spectrumFeed.reset(cksignal::NewObject<CKLVDisplayFeed<CKCSpectrumArray>>());
        SetOn(gDataMgrThread, autoFreqLimits, static_cast<int>(DataMgrParam::UseFileFreqOrigin), 0);
        spectrum.rebuildTransform = true;
        SetOn(gSpgmMgrThread, autoReferenceFreq, SpgmMgrParamCenterRelativeFreq, 0);
        SetOn(gPlotMgrThread, autoReferenceFreq, PlotMgrParamCenterRelativeFreq, 0);
        SetOn(gSpgmMgrThread, static_cast<int>(persistence), SpgmMgrParamPersistence, 0);
        SetOn(gSpgmMgrThread, static_cast<int>(absoluteFreq), SpgmMgrParamAbsoluteFreq, 0);
        SetOn(gPlotMgrThread, static_cast<int>(absoluteFreq), PlotMgrParamAbsoluteFreq, 0);
        SetOn(gSpgmMgrThread, absoluteTime, SpgmMgrParamAbsoluteTime, 0);
        SetOn(gPlotMgrThread, absoluteTime, PlotMgrParamAbsoluteTime, 0);
    });
}

// ---- set-up ----

bool CKLVPlaybackSession::StepSetup()
{
    if (settingsChanged) {
        status = StatusStart;
        settingsChanged = false;
        return true;
    }
    switch (status) {
    case kStepTimesToSamples: SetupTimesToSamples(); break;
    case kStepSpectrumSetup: SetupSpectrum(); break;
    case kStepDisplaySetup: SetupDisplays(); break;
    default: break;
    }
    return true;
}

void CKLVPlaybackSession::SetupTimesToSamples()
{
    // A recording named before this session started (the command line) came
    // without a new-file notice: its frequency frame is derived here.
    if (!(sampleRate > 0.0))
        ReadFileInfo();
    CalcSettingsForFile();
    chunkValid = false;
    // Without a readable recording nothing can be played.
    if (!fileInfo)
        throw new CKError("Please load an input file. Then try again.");
    const double rate = FileRate();
    const int64_t points = SamplesInFile();
    const bool m = timeOverviewMode;
    const double start = m ? overviewStartTime : startTime;
    rangeStartSample = std::max<int64_t>(RoundToInt64(start * rate), 0);
    rangeEndSample = RoundToInt64((m ? overviewStopTime : stopTime) * rate);
    if (rangeStartSample > points) {
        const char* text =
            m ? "The overview start time [%f] is later than the end of the file [%f].\nPlease enter a valid "
                "overview start time."
              : "The playback start time [%f] is later than the end of the file [%f].\nPlease enter a valid "
                "playback start time.";
        throw new CKError(FormatFixed(text, {start, static_cast<double>(points) / rate}).substr(0, 255).c_str());
    }
    if (rangeEndSample < 0)
        throw new CKError(m ? "The overview stop time is earlier than the beginning of the file.\nPlease enter a "
                              "valid overview stop time."
                            : "The playback stop time is earlier than the beginning of the file.\nPlease enter a "
                              "valid stop time.");
    rangeEndSample = std::min(rangeEndSample, points);
    chunkStartSample = direction == 1 ? rangeStartSample : rangeEndSample;
    blockOffset = 0;
    ReleaseChunk();
    if (jumpAdjustSamples == 0)
        jumpForwardPending = jumpReversePending = false;
    if (CKStatusBar* bar = statusBar.load()) {
        bar->SetProgressRange(StatusBarSlot::Playback, 100);
        bar->ResetProgress(StatusBarSlot::Playback);
    }
    status = kStepSpectrumSetup;
}

void CKLVPlaybackSession::SetupSpectrum()
{
    spectrum.SetStartStop(numFreqPoints, startFreq, stopFreq, freqOrigin, referenceFreq);
    spectrum.SetRBW(rbw);
    spectrum.Setup();
    blockLength = spectrum.CalcNumSamples(rbw, FileRate());
    if (blockLength > SamplesInFile())
        throw new CKError("Not enough points in the input file for the selected Playback RBW.\nPlease increase "
                          "the Playback RBW.");
    // A block is cut from one chunk, and a chunk holds at most this many.
    if (blockLength > kMaxChunkSamples)
        throw new CKError("The window of the selected Playback RBW is longer than one read of the input "
                          "file.\nPlease increase the Playback RBW.");
    status = kStepDisplaySetup;
}

void CKLVPlaybackSession::SetupDisplays()
{
    SetOn(gSpgmMgrThread, static_cast<int>(numFreqPoints), SpgmMgrParamHorizNumPoints, PlotScrollingSpectrogram);
    SetOn(gSpgmMgrThread, static_cast<int>(numTimePoints), SpgmMgrParamVertNumPoints, PlotScrollingSpectrogram);
    SetOn(gSpgmMgrThread, static_cast<int>(numFreqPoints), SpgmMgrParamHorizNumPoints, PlotPersistenceSpectrum);
    SetOn(gSpgmMgrThread, static_cast<int>(numPowerPoints), SpgmMgrParamVertNumPoints, PlotPersistenceSpectrum);
    if (gDataMgrThread) {
        std::string base;
        gDataMgrThread->GetParam(base, static_cast<int>(DataMgrParam::BaseFileName));
        int type = 0;
        gDataMgrThread->GetParam(type, static_cast<int>(DataMgrParam::InputFileType), 0);
        base = SavedFilesRoot(base, static_cast<InputFileType>(type));
        if (!base.empty()) {
            SetOn(gSpgmMgrThread, base.c_str(), SpgmMgrParamRootFileName, static_cast<int>(PlotScrollingSpectrogram));
            SetOn(gSpgmMgrThread, base.c_str(), SpgmMgrParamRootFileName, static_cast<int>(PlotPersistenceSpectrum));
        }
    }
    PrepareFileSaving();
    PostTo(gSpgmMgrThread, MsgPlotResetPlot, PlotScrollingSpectrogram);
    PostTo(gSpgmMgrThread, MsgPlotResetPlot, PlotPersistenceSpectrum);
    PostTo(gPlotMgrThread, MsgPlotResetPlot, PlotCurrentSpectrum);
    PostTo(gPlotMgrThread, MsgPlotResetPlot, PlotTDPowerHistogram);
    PostTo(gPlotMgrThread, MsgPlotResetPlot, PlotFDPowerHistogram);
    status = kStepNextBlock;
}

std::string CKLVPlaybackSession::SavedFilesRoot(std::string base, InputFileType type)
{
    // A kiq pair is named "<recording>_I.kiq" and "<recording>_Q.kiq": the
    // base name lost the channel letter, and the underscore before it belongs
    // to the same ending.
    if (type == InputFileType::KIQ && base.size() > 1 && base.back() == '_')
        base.pop_back();
    return base;
}

// ---- running ----

bool CKLVPlaybackSession::StepRunning()
{
    if (settingsChanged) {
        status = StatusStart;
        settingsChanged = false;
        return true;
    }
    if (fdScaleChanged || tdScaleChanged || spgmScaleChanged) {
        FlushDisplays();
        SendFdScale();
        SendTdScale();
        SendSpgmScale();
    }
    if (status != kStepEnd && !DisplaysHaveRoom(false))
        return true;
    switch (status) {
    case kStepNextBlock: RunNextBlock(); break;
    case kStepSpectrum: RunSpectrum(); break;
    case kStepRows: RunRows(); break;
    case kStepEnd: return RunEndOfStep();
    default: break;
    }
    return true;
}

void CKLVPlaybackSession::RunNextBlock()
{
    ApplyRequestedDirection();
    const CKCArrayTD* chunk = readRequest ? readRequest->data.get() : nullptr;
    const int64_t chunkPoints = chunk && chunkHeld ? chunk->numPoints : 0;
    const double rate = FileRate();
    if (timeOverviewMode)
        overviewBlockSamples =
            std::max<int64_t>(overviewAutoSamples ? kOverviewAutoSamples : RoundToInt64(rate * overviewSampleWidth), 1);
    else
        incrementSamples = std::max<int64_t>(RoundToInt64(rate * timeIncrement), 1);
    const bool pending = jumpForwardPending || jumpReversePending || replayPending;

    if (direction == 1) {
        if (!timeOverviewMode && chunkPoints != 0 && !pending &&
            blockOffset + incrementSamples + blockLength <= chunkPoints) {
            blockOffset += static_cast<int32_t>(incrementSamples);
        } else {
            if (!CalculateFileReadParams()) {
                status = kStepEnd;
                return;
            }
            blockOffset = 0;
            if (timeOverviewMode) {
                blockOffset = readRequest->readPoints;
                ShowTimeData(readRequest->data.get(), PlotTimeOverview);
                overviewSpacingSamples =
                    overviewAutoSamples ? 0 : RoundToInt64(std::fabs(overviewSampleSpacing) * rate);
                status = kStepSpectrum;
                return;
            }
        }
    } else {
        if (chunkPoints != 0 && !pending && blockOffset - incrementSamples >= 0) {
            blockOffset -= static_cast<int32_t>(incrementSamples);
        } else {
            if (!CalculateFileReadParams()) {
                status = kStepEnd;
                return;
            }
            const int64_t last = readRequest->data->numPoints - static_cast<int64_t>(blockLength);
            blockOffset = static_cast<int32_t>(std::max<int64_t>(last, -1));
        }
    }
    if (!CutBlock()) {
        // The chunk ends before the block does (the recording is shorter than
        // its information said): that is the end of the range.
        chunkValid = false;
        if (direction == 1)
            chunkStartSample = SamplesInFile();
        blockOffset = 0;
        status = kStepEnd;
        return;
    }
    ++blockCount;
    ShowBlock();
    ShowProgress();
    status = kStepSpectrum;
    if (fillActive && ++fillCount >= numTimePoints + 1) {
        fillActive = false;
        fillCount = 0;
        if (CKMainWndwLink::IsPlaybackPaused())
            paused = true;
        else
            stopRequested = true;
        status = kStepEnd;
    }
}

void CKLVPlaybackSession::ReleaseChunk()
{
    // The samples count as gone, but the array keeps its buffer for the next
    // read: a chunk of up to 33,554,432 samples is costly to allocate afresh.
    chunkHeld = false;
}

bool CKLVPlaybackSession::CutBlock()
{
    const CKCArrayTD* chunk = readRequest->data.get();
    if (!chunk || blockLength <= 0 || blockOffset < 0 ||
        static_cast<int64_t>(blockOffset) + blockLength > chunk->numPoints)
        return false;
    using Feed = CKLVDisplayFeed<CKCArrayTD>;
    blockTargetCount = gPlotMgrThread ? ActiveTargets({Feed::Target{PlotMgrParamNewData, PlotCurrentTimeDomain},
                                                       Feed::Target{PlotMgrParamNewData, PlotTDPowerHistogram}},
                                                      blockTargets)
                                      : 0;
    CKCArrayTD* into = blockTargetCount > 0 && Feed::Fits(blockLength) ? blockFeed->Claim(blockLength) : block.get();
    const double rate = FileRate();
    into->Set(blockLength, chunk->data + blockOffset, rate, chunk->startTime + blockOffset / rate);
    into->freqOrigin = chunk->freqOrigin;
    into->timeOrigin = timeOrigin;
    cutBlock = into;
    return true;
}

void CKLVPlaybackSession::ShowProgress()
{
    CKStatusBar* bar = statusBar.load();
    if (!bar)
        return;
    const int64_t range = rangeEndSample - rangeStartSample;
    int64_t p = range > 0 ? ((chunkStartSample - rangeStartSample) + blockOffset) * 100 / range : 0;
    p = std::clamp<int64_t>(p, 0, 100);
    bar->SetProgress(StatusBarSlot::Playback, static_cast<int>(p));
}

void CKLVPlaybackSession::RunSpectrum()
{
    if (!timeOverviewMode) {
        // Read where it was cut: the spectrum keeps no copy of it.
        spectrum.Execute(cutBlock);
        CKCSpectrumArray* out = spectrum.output;
        if (fileInfo) {
            out->freqOrigin = fileInfo->centerFreq;
            out->referenceFreq = absoluteFreq != 0 ? 0.0 : referenceFreq;
        }
        ShowSpectrum();
    }
    status = kStepRows;
}

void CKLVPlaybackSession::RunRows()
{
    if (!timeOverviewMode) {
        // The rows went out with the spectrum (ShowSpectrum).
        const CKCSpectrumArray* out = spectrum.output;
        const double t = out->blockCenterTime;
        // Only a display that is fed has a picture to save: one that is not
        // active holds none of this run.
        const bool saving = !savingStoppedForRun;
        const bool spgmDue = saving && saveScrlSpgm && t >= lastScrlSpgmSaveTime + scrlSpgmSaveInterval &&
                             CKLVActivePlots::IsActive(PlotScrollingSpectrogram);
        const bool persDue = saving && savePersSpec && t >= lastPersSpecSaveTime + persSpecSaveInterval &&
                             CKLVActivePlots::IsActive(PlotPersistenceSpectrum);
        if ((spgmDue || persDue) && !PeriodicSaveHasRoom(spgmDue, persDue)) {
            status = kStepEnd;
            return;
        }
        // A saved picture holds the rows handed out before it.
        if (spgmDue || persDue)
            FlushDisplays();
        if (spgmDue) {
            PostTo(gSpgmMgrThread, MsgPlotSaveToFile, PlotScrollingSpectrogram);
            lastScrlSpgmSaveTime = t;
        }
        if (persDue) {
            PostTo(gSpgmMgrThread, MsgPlotSaveToFile, PlotPersistenceSpectrum);
            lastPersSpecSaveTime = t;
        }
    }
    status = kStepEnd;
}

void CKLVPlaybackSession::ShowBlock()
{
    if (cutBlock != block.get())
        blockFeed->SendClaimed(gPlotMgrThread, blockTargets, blockTargetCount);
    else
        blockFeed->Send(gPlotMgrThread, *block, blockTargets, blockTargetCount);
}

void CKLVPlaybackSession::ShowSpectrum()
{
    // One copy for the plots and the spectrogram frame alike; the two plots
    // that draw levels get them with it, worked out once for both.
    using Target = CKLVDisplayFeed<CKCSpectrumArray>::Target;
    Target to[CKLVDisplayFeed<CKCSpectrumArray>::kMaxTargets];
    CKUIThread* plots = gPlotMgrThread;
    CKUIThread* frame = gSpgmMgrThread;
    const int rows = direction == 1 ? SpgmMgrParamNewDataForward : SpgmMgrParamNewDataReverse;
    int n = 0;
    if (plots)
        n = ActiveTargets({Target{PlotMgrParamNewData, PlotCurrentSpectrum, plots},
                           Target{PlotMgrParamNewData, PlotFDPowerHistogram, plots}},
                          to);
    if (frame)
        n += ActiveTargets({Target{rows, PlotScrollingSpectrogram, frame, true},
                            Target{SpgmMgrParamNewDataForward, PlotPersistenceSpectrum, frame, true}},
                           to + n);
    spectrumFeed->Send(nullptr, *spectrum.output, to, n);
}

void CKLVPlaybackSession::FlushDisplays()
{
    if (blockFeed)
        blockFeed->Flush();
    if (spectrumFeed)
        spectrumFeed->Flush();
}

void CKLVPlaybackSession::DiscardDisplays()
{
    if (blockFeed)
        blockFeed->Discard();
    if (spectrumFeed)
        spectrumFeed->Discard();
}

bool CKLVPlaybackSession::DisplaysHaveRoom(bool all)
{
    auto room = [all](auto& feed) {
        return !feed || (all ? feed->WaitForAll(kDisplayWaitMs) : feed->WaitForRoom(kDisplayWaitMs));
    };
    return room(blockFeed) && room(spectrumFeed);
}

bool CKLVPlaybackSession::RunEndOfStep()
{
    // A pause shows all that was handed out before the thread rests.
    if (paused)
        return !DisplaysHaveRoom(true);
    if (stopRequested) {
        saveScrlSpgm = savePersSpec = false;
        stopRequested = false;
        status = StatusFinishing;
        return true;
    }
    if (!chunkValid) {
        // The range has ended.
        saveScrlSpgm = savePersSpec = false;
        if (timeOverviewMode || repeatType == 1) {
            status = StatusFinishing;
            return true;
        }
        // The two displays start afresh with the next pass's first spectrum:
        // until then they show the pass that ended.
        FlushDisplays();
        PostTo(gSpgmMgrThread, MsgPlotResetPlot, PlotScrollingSpectrogram, CKLVSpgmMgrWndw::kResetWithNextSpectrum);
        PostTo(gSpgmMgrThread, MsgPlotResetPlot, PlotPersistenceSpectrum, CKLVSpgmMgrWndw::kResetWithNextSpectrum);
        chunkStartSample = direction == 1 ? rangeStartSample : rangeEndSample;
        blockOffset = 0;
        ReleaseChunk();
    }
    status = kStepNextBlock;
    return true;
}

bool CKLVPlaybackSession::StepFinishing()
{
    // The run ends once the displays have taken all it handed out.
    if (!DisplaysHaveRoom(true))
        return true;
    timeOverviewMode = false;
    BlankStatusBar();
    status = StatusIdle;
    return true;
}

// ---- reads ----

bool CKLVPlaybackSession::CalculateFileReadParams()
{
    return CKTraced("CKLVPlaybackSession::CalculateFileReadParams", [&] {
        chunkValid = false;
        if (!readRequest)
            throw new CKError("Null pointer to current input data.");
        DataReadRequest& request = *readRequest;
        const bool noChunk = !chunkHeld || !request.data || request.data->numPoints == 0;
        const double rate = FileRate();
        const int64_t points = SamplesInFile();
        const bool jumping = jumpForwardPending || jumpReversePending;

        int64_t skip = 0;
        int64_t count = 0;
        if (timeOverviewMode) {
            skip = overviewSpacingSamples;
            count = overviewBlockSamples;
        } else {
            if (jumping)
                skip = std::max<int64_t>(RoundToInt64(std::fabs(jumpTime) * rate) - jumpAdjustSamples, 0);
            else if (replayPending)
                skip = RoundToInt64(std::fabs(replayTime) * rate);
            count = kIncrementsPerChunk * incrementSamples + blockLength;
        }
        count = std::min(count, kMaxChunkSamples);

        int64_t start = 0;
        if (direction == 1) {
            if (noChunk && !replayPending)
                start = chunkStartSample;
            else if (!timeOverviewMode && !jumpForwardPending && !replayPending)
                start = jumpReversePending ? chunkStartSample + blockOffset - skip
                                           : chunkStartSample + blockOffset + incrementSamples;
            else
                start = chunkStartSample + blockOffset + skip;
            start = std::max<int64_t>(start, 0);
            if (start + count >= rangeEndSample) {
                count = start < rangeEndSample ? rangeEndSample - start : 0;
                if (count < blockLength) {
                    chunkStartSample = points;
                    blockOffset = 0;
                    return false;
                }
            }
        } else {
            if (noChunk)
                start = chunkStartSample - count;
            else if (!jumpForwardPending && !replayPending)
                start = jumpReversePending ? chunkStartSample + blockOffset - count - skip
                                          : chunkStartSample + blockOffset - count + blockLength - incrementSamples;
            else
                // A jump forward in reverse play never reads past the range.
                start = std::min(chunkStartSample + blockOffset + skip, rangeEndSample - count);
            if (start < rangeStartSample) {
                count -= rangeStartSample - start;
                start = rangeStartSample;
                if (count < blockLength) {
                    chunkStartSample = 0;
                    blockOffset = 0;
                    return false;
                }
            }
        }

        jumpForwardPending = jumpReversePending = replayPending = false;
        request.ReadPointsFrom(start, static_cast<int32_t>(count));
        chunkHeld = false; // until the read has filled it
        try {
            CKUIThread::SetParam(&request, static_cast<int>(DataMgrParam::ReadData));
        } catch (CKError* e) {
            if (!DataMgrHasNoInput())
                throw;
            delete e;
            throw RecordingClosed{};
        }
        chunkStartSample = request.skipPoints;
        chunkValid = true;
        chunkHeld = true;
        // A recording that holds fewer samples than its information said ends
        // where its samples end.
        const int64_t got = request.data ? request.data->numPoints : 0;
        if (request.pointsInFile > 0)
            rangeEndSample = std::min(rangeEndSample, request.pointsInFile);
        if (direction == 1 && !timeOverviewMode && got < count)
            rangeEndSample = std::min(rangeEndSample, chunkStartSample + got);
        return true;
    });
}

// ---- jumps, replay and the time overview ----

void CKLVPlaybackSession::JumpForward()
{
    CKTraced("CKLVPlaybackSession::JumpForward", [&] {
        if (timeOverviewMode)
            return;
        jumpAdjustSamples = 0;
        if (paused || status == StatusIdle) {
            if (sampleRate != 0.0)
                jumpAdjustSamples = numTimePoints * incrementSamples;
            BeginRefill();
        }
        jumpForwardPending = true;
    });
}

void CKLVPlaybackSession::JumpReverse()
{
    CKTraced("CKLVPlaybackSession::JumpReverse", [&] {
        if (timeOverviewMode)
            return;
        jumpAdjustSamples = 0;
        if (paused || status == StatusIdle) {
            if (sampleRate != 0.0)
                jumpAdjustSamples = numTimePoints * incrementSamples +
                                    static_cast<int64_t>(std::trunc(6.75 * numTimePoints));
            BeginRefill();
        }
        jumpReversePending = true;
    });
}

void CKLVPlaybackSession::BeginRefill()
{
    fillActive = true;
    if (status == StatusIdle)
        SetStatus(StatusStart);
    else if (MajorState(status) == StatusRunning)
        SetStatus(kStepNextBlock);
    // A run still in its start or set-up reaches the running loop by itself.
}

void CKLVPlaybackSession::Replay()
{
    if (!paused && status != StatusIdle)
        return;
    direction = 1;
    requestedDirection = 1;
    directionChangeRequested = false;
    fillActive = true;
    replayPending = true;
    status = StatusIdle;
}

void CKLVPlaybackSession::BeginTimeOverview()
{
    CKTraced("CKLVPlaybackSession::BeginTimeOverview", [&] {
        // The time overview plays forward only.
        requestedDirection = 1;
        directionChangeRequested = direction != 1;
        if (timeOverviewMode)
            return;
        timeOverviewRunning = true;
        timeOverviewMode = true;
        SetStatus(StatusStart);
        PostTo(gPlotMgrThread, MsgPlotCreatePlot, PlotTimeOverview);
        StartOverviewPlots();
    });
}

void CKLVPlaybackSession::StartOverviewPlots()
{
    overviewSpacingSamples = 0;
    SetOn(gPlotMgrThread, static_cast<int>(PlotMgrParamInputXMin), 0, overviewStartTime);
    SetOn(gPlotMgrThread, static_cast<int>(PlotMgrParamInputXMax), 0, overviewStopTime);
    PostTo(gSpgmMgrThread, MsgResetForNewFile, 1);
    PostTo(gPlotMgrThread, MsgResetForNewFile, 1);
}

void CKLVPlaybackSession::SendFdScale()
{
    SetOn(gSpgmMgrThread, fdMagnitudeMin, static_cast<int>(SpgmMgrParamPersSpecScaleMin));
    SetOn(gPlotMgrThread, fdMagnitudeMin, static_cast<int>(PlotMgrParamFDYMin));
    SetOn(gSpgmMgrThread, fdMagnitudeMax, static_cast<int>(SpgmMgrParamPersSpecScaleMax));
    SetOn(gPlotMgrThread, fdMagnitudeMax, static_cast<int>(PlotMgrParamFDYMax));
    fdScaleChanged = false;
}

void CKLVPlaybackSession::SendTdScale()
{
    SetOn(gPlotMgrThread, tdMagnitudeMin, static_cast<int>(PlotMgrParamTDYMin));
    SetOn(gPlotMgrThread, tdMagnitudeMax, static_cast<int>(PlotMgrParamTDYMax));
    tdScaleChanged = false;
}

void CKLVPlaybackSession::SendSpgmScale()
{
    SetOn(gSpgmMgrThread, spgmMagnitudeMin, static_cast<int>(SpgmMgrParamSpgmScaleMin));
    SetOn(gSpgmMgrThread, spgmMagnitudeMax, static_cast<int>(SpgmMgrParamSpgmScaleMax));
    spgmScaleChanged = false;
}
