// The playback settings that follow the current recording: its information,
// the automatic settings, the checks of entered values, the frequency zoom
// and the preparation of periodic saving.

#include "playback/CKLVPlaybackSession.h"

#include "playback/CKLVDisplayFeed.h"

#include "dsp/CKDSPWindow.h"
#include "framework/CKDialogType.h"
#include "framework/CKError.h"
#include "framework/CKMainWndwLink.h"
#include "framework/CKUIThread.h"
#include "platform/Prompter.h"
#include "playback/CKLVDisplayFeed.h"
#include "playback/CKLVPlaybackPeers.h"
#include "playback/CKLVPlotMgrWndw.h"
#include "playback/CKLVSaveRoom.h"
#include "playback/CKLVSpgmMgrWndw.h"
#include "plots/CKPlotType.h"
#include "recording/CKErrorTrace.h"
#include "recording/CKFileInfo.h"
#include "recording/CKLVDataMgrThread.h"
#include "resources/LVResourceIds.h"
#include "signal/CKNumeric.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <system_error>

using lvplayback::PostTo;
using lvplayback::SetOn;

namespace {

constexpr double kFreqTolerance = 1.0;
// No frequency limit is as wide as this many points.
constexpr int kNoPointLimit = 10000000;
constexpr int kMinAutoPoints = 51;

void ShowWarning(const std::string& text)
{
    plat::MessageBoxRequest box;
    box.text = text;
    box.caption = "CKLVPlaybackSession";
    box.buttons = plat::Buttons::Ok;
    box.icon = plat::Icon::Warning;
    box.topmost = true;
    plat::Prompter::Current().MessageBox(box);
}

} // namespace

void CKLVPlaybackSession::Warn(const std::string& text)
{
    if (warnings)
        warnings->push_back(text);
    else
        ShowWarning(text);
}

void CKLVPlaybackSession::RunCheck(PlaybackCheck& check)
{
    check.warnings.clear();
    warnings = &check.warnings;
    struct Release {
        std::vector<std::string>*& sink;
        ~Release() { sink = nullptr; }
    } release{warnings};
    switch (check.kind) {
    case PlaybackCheck::FreqLimits:
        check.result = CheckFreqLimits(check.a, check.b, check.c, check.absoluteFreq, check.autoReference, true);
        return;
    case PlaybackCheck::RefFreq: check.result = CheckRefFreq(check.c); return;
    case PlaybackCheck::StartTime: check.result = CheckStartTime(check.a, true); return;
    case PlaybackCheck::StopTime: check.result = CheckStopTime(check.a, true); return;
    case PlaybackCheck::OverviewStartTime: check.result = CheckOverviewStartTime(check.a, true); return;
    case PlaybackCheck::OverviewStopTime: check.result = CheckOverviewStopTime(check.a, true); return;
    case PlaybackCheck::OverviewSamples: check.result = CheckOverviewSamples(check.a, check.b); return;
    case PlaybackCheck::PlayDuration: check.result = CheckPlayDuration(check.a, check.b, check.c); return;
    case PlaybackCheck::FileFreqLimits:
        // What the automatic limits play (0 to half the span for real
        // samples), as a width and its centre.
        check.a = fileStopFreq - fileStartFreq;
        check.b = fileStartFreq + check.a / 2;
        check.c = fileReferenceFreq;
        check.result = 0;
        return;
    }
    throw new CKError("Unknown check.", "CKLVPlaybackSession::RunCheck");
}

double CKLVPlaybackSession::FileRate() const
{
    return fileInfo ? fileInfo->sampleRate : 0.0;
}

bool CKLVPlaybackSession::DataMgrHasNoInput()
{
    return dynamic_cast<CKLVDataMgrThread*>(gDataMgrThread) && !CKLVDataMgrThread::IsFileSelected(gDataMgrThread);
}

std::unique_ptr<CKFileInfo> CKLVPlaybackSession::AskFileInfo()
{
    // With no input selected there is nothing to read.
    if (!gDataMgrThread || DataMgrHasNoInput())
        return nullptr;
    CKFileInfo* asked = nullptr;
    CKUIThread::GetParam(asked);
    std::unique_ptr<CKFileInfo> info(asked);
    // Information without a usable rate or any sample is no information: no
    // time, length or frequency can be derived from it.
    if (info && (!(info->sampleRate > 0.0) || !std::isfinite(info->sampleRate) || info->numPoints < 1 ||
                 !std::isfinite(info->span) || !std::isfinite(info->centerFreq)))
        info.reset();
    return info;
}

void CKLVPlaybackSession::FetchFileInfo()
{
    // Dropped first: a request that fails leaves no information of an
    // earlier recording.
    fileInfo.reset();
    fileInfo = AskFileInfo();
}

void CKLVPlaybackSession::ReadFileInfo()
{
    CKTraced("CKLVPlaybackSession::ReadFileInfo", [&] {
        FetchFileInfo();
        TakeFileFrame();
    });
}

void CKLVPlaybackSession::ReadFileInfoIfAny()
{
    CKTraced("CKLVPlaybackSession::ReadFileInfoIfAny", [&] {
        std::unique_ptr<CKFileInfo> info = AskFileInfo();
        if (!info)
            return;
        fileInfo = std::move(info);
        TakeFileFrame();
    });
}

void CKLVPlaybackSession::TakeFileFrame()
{
    if (!fileInfo)
        return;
    sampleRate = fileInfo->sampleRate;
    SetFreqOrigin(fileInfo->centerFreq);
    fileReferenceFreq = freqOrigin;
    fileSpan = fileInfo->span;
    usableBandwidth = fileInfo->sampleRate;
    if (fileInfo->isComplex) {
        fileStartFreq = freqOrigin - fileSpan / 2;
        fileStopFreq = freqOrigin + fileSpan / 2;
    } else {
        fileReferenceFreq = 0.0;
        fileStartFreq = 0.0;
        fileStopFreq = fileSpan / 2;
    }
    lowestFreq = fileReferenceFreq - usableBandwidth / 2;
    highestFreq = fileReferenceFreq + usableBandwidth / 2;
}

void CKLVPlaybackSession::CalcSettingsForFile()
{
    CKTraced("CKLVPlaybackSession::CalcSettingsForFile", [&] {
        FetchFileInfo();
        if (!fileInfo)
            return;
        const double rate = fileInfo->sampleRate;
        const int64_t points = fileInfo->numPoints;
        const double duration = static_cast<double>(points - 1) / rate;
        if (autoStartTime) {
            startTime = 0.0;
            overviewStartTime = 0.0;
        } else {
            CheckStartTime(startTime, false);
            CheckOverviewStartTime(overviewStartTime, false);
        }
        if (autoStopTime) {
            stopTime = duration;
            overviewStopTime = duration;
        } else {
            CheckStopTime(stopTime, false);
            CheckOverviewStopTime(overviewStopTime, false);
        }
        ApplyFreqLimits();
        UpdateAutoPoints();

        const double fallback = rate / 1000;
        const int shape = spectrum.shape;
        if (autoRBW || !(rbw > 0.0) || !std::isfinite(rbw))
            rbw = fallback;
        int n = CKDSPWindow::CalcNumSamples(rate, rbw, shape);
        if (n < 3 || n > points) {
            rbw = fallback;
            // The window follows the RBW that is in force.
            n = CKDSPWindow::CalcNumSamples(rate, rbw, shape);
        }
        windowTimeResolution = CKDSPWindow::CalcResTW(rate, std::max(n, 1), shape);
        if (autoTimeIncrement)
            SetTimeIncrement(windowTimeResolution);
        if (autoJumpTime)
            jumpTime = static_cast<double>(points - 1) * 0.01 / rate;
        if (useFileTimeOrigin)
            timeOrigin = fileInfo->timeOrigin;
    });
}

void CKLVPlaybackSession::ResetForNewFile(bool keepSettings)
{
    CKTraced("CKLVPlaybackSession::ResetForNewFile", [&] {
        // A zoom's scales belong to the recording zoomed, as its span does.
        const bool undoZoom = !keepSettings && freqZoomed;
        // The managers' resets may be served already: blocks of the older
        // recording still held or queued would show after them (held ones
        // would otherwise be flushed by the next request to a display, below).
        WithdrawFromDisplays();
        EndRunAtOnce();
        if (!keepSettings) {
            autoTimeIncrement = autoStartTime = autoStopTime = true;
            autoNumFreqPoints = autoNumTimePoints = autoNumPowerPoints = true;
            autoFreqLimits = autoRBW = useFileTimeOrigin = true;
            saveScrlSpgm = savePersSpec = false;
        }
        ReadFileInfo();
        CalcSettingsForFile();
        if (!keepSettings && fileInfo) {
            const double rate = fileInfo->sampleRate;
            const double d = overviewStopTime - overviewStartTime;
            overviewSampleSpacing = d / 300;
            overviewSampleWidth = static_cast<double>(kOverviewAutoSamples) / rate;
            overviewAutoSamples = d < 50000000.0 / rate;
            if (stopTime * 0.25 < timeIncrement)
                timeIncrement = stopTime * 0.25;
        }
        if (undoZoom) {
            freqZoomed = false;
            SetUnzoomedScales();
            SendSpgmScale();
        }
        ShowSettingsForFile();
        PostTo(gUIMgrThread, MsgRefreshDialog, static_cast<intptr_t>(DialogType::Markers));
        // The Unzoom asked for here must not undo the scales just sent.
        keepScalesOnUnzoom = true;
        CKMainWndwLink::PostCommand(res::ID_UNZOOM);
    });
}

void CKLVPlaybackSession::ShowSettingsForFile()
{
    PostTo(gUIMgrThread, MsgRefreshDialog, static_cast<intptr_t>(DialogType::PlaybackControl));
    SendFdScale();
    SendTdScale();
    // The time overview's axis shows the recording's range before the
    // overview is run over it. Without a recording there is no range: the
    // axis stays as it is (a start's, or the one recalled with the plots).
    if (fileInfo) {
        SetOn(gPlotMgrThread, static_cast<int>(PlotMgrParamInputXMin), 0, overviewStartTime);
        SetOn(gPlotMgrThread, static_cast<int>(PlotMgrParamInputXMax), 0, overviewStopTime);
    }
}

void CKLVPlaybackSession::WithdrawFromDisplays()
{
    DiscardDisplays();
    for (CKUIThread* display : {gPlotMgrThread, gSpgmMgrThread})
        if (display)
            display->RemoveMessagesIf(&lvplayback::IsFeedMessage);
}

void CKLVPlaybackSession::EndRunAtOnce()
{
    // A run in progress ends here, not at its next step: a paused run takes
    // no step until a resume, and the resume or start that the next Play
    // sends would then only end it. What it handed out was withdrawn, so
    // nothing is left to wait for. Its pause, pending jumps, replay and
    // refill end with it: the next Play plays the new recording afresh.
    if (MajorState(status) != StatusIdle) {
        timeOverviewMode = false;
        BlankStatusBar();
        status = StatusIdle;
    }
    paused = stopRequested = false;
    savingStoppedForRun = false;
    jumpForwardPending = jumpReversePending = replayPending = false;
    fillActive = false;
    fillCount = 0;
    CKMainWndwLink::PlaybackRunEnded();
}

void CKLVPlaybackSession::ApplyFreqLimits()
{
    if (autoFreqLimits) {
        startFreq = fileStartFreq;
        stopFreq = fileStopFreq;
        referenceFreq = fileReferenceFreq;
        span = fileSpan;
        return;
    }
    span = CheckUserFreqLimits();
}

double CKLVPlaybackSession::CheckUserFreqLimits()
{
    double width = stopFreq - startFreq;
    double centre = startFreq + width / 2;
    // Limits the check passes stay as they are: computed again from their
    // centre and width they would move in the last digit at every apply,
    // save and recall.
    if (CheckFreqLimits(width, centre, referenceFreq, absoluteFreq, autoReferenceFreq, false) != 0) {
        startFreq = centre - width / 2;
        stopFreq = centre + width / 2;
    }
    return width;
}

int CKLVPlaybackSession::CheckFreqLimits(double& s, double& centre, double& reference, int absFreq,
                                         bool autoReference, bool showBox)
{
    int result = 0;
    // Before any recording there is no band to test the limits against: they
    // stay as they are (as recalled, say) until a recording's settings test
    // them. Clamped into a band of 0 Hz they would collapse, and the
    // narrowest span would then push them out of it again, so that every
    // save and recall moved them.
    if (usableBandwidth > 0.0) {
        const double lo = freqOrigin - usableBandwidth / 2;
        const double hi = freqOrigin + usableBandwidth / 2;
        // The narrowest span is 2 Hz, or the whole band when that is
        // narrower: limits once tested pass the test again unchanged.
        const double narrowest = std::min(2.0, usableBandwidth);
        if (s > usableBandwidth || !std::isfinite(s)) {
            s = usableBandwidth;
            result = 9;
        } else if (s < narrowest) {
            s = narrowest;
            result = 9;
        }
        if (centre + s / 2 > hi) {
            centre = hi - s / 2;
            result = 8;
        } else if (centre - s / 2 < lo || !std::isfinite(centre)) {
            centre = lo + s / 2;
            result = 7;
        }
    }
    if (autoReference && absFreq != 1)
        reference = centre;
    if (result != 0 && showBox)
        Warn("The frequency values entered were invalid. Valid frequency values will be used.");
    return result;
}

int CKLVPlaybackSession::CheckRefFreq(double& reference)
{
    int result = 0;
    const double upper = freqOrigin + usableBandwidth / 2 - 1;
    const double lower = freqOrigin - usableBandwidth / 2 + 1;
    if (reference > upper) {
        reference = upper;
        result = 6;
    } else if (reference < lower || !std::isfinite(reference)) {
        reference = lower;
        result = 5;
    }
    if (result != 0)
        Warn("The reference frequency value is invalid. Valid reference frequency values will be used.");
    return result;
}

namespace {

struct TimeCheckTexts {
    const char* negative; // a start time below 0; null for a stop time
    const char* invalid;  // too big (start, replaced by 0) or invalid (stop, by the duration)
};

const TimeCheckTexts kTimeCheckTexts[] = {
    {"Start time value(%3.9f) is nagative, the mimimum start time value (0.0) will be used.",
     "Playback start time value(%3.9f) is too big, the minimum playback start time value (0.0) will be used."},
    {nullptr, "Playback stop time value(%3.9f) is not valid, the maximum playback stop time value (%3.9f) will "
              "be used."},
    {"Overview start time value(%3.9f) is nagative, the mimimum overview start time value (0.0) will be used.",
     "Overview start time value(%3.9f) is too big, the minimum overview start time value (0.0) will be used."},
    {nullptr, "Overview stop time value(%3.9f) is not valid, the maximum overview stop time value (%3.9f) will "
              "be used."},
};

} // namespace

double CKLVPlaybackSession::FileDuration() const
{
    return static_cast<double>(SamplesInFile() - 1) / sampleRate;
}

int CKLVPlaybackSession::CheckTime(double& t, bool showBox, TimeCheck which)
{
    if (!(sampleRate > 0.0))
        return 1;
    const double d = FileDuration();
    const double tol = d < 1.0 ? 5e-7 : 0.0005;
    const TimeCheckTexts& texts = kTimeCheckTexts[static_cast<int>(which)];
    const bool isStart = texts.negative != nullptr;
    const char* text = nullptr;
    if (isStart && t < 0.0)
        text = texts.negative;
    else if (t < 0.0 || t > d + tol || std::isnan(t))
        text = texts.invalid;
    if (!text)
        return 0;
    if (showBox)
        Warn(lvplayback::FormatFixed(text, {t, d}));
    t = isStart ? 0.0 : d;
    return 2;
}

int CKLVPlaybackSession::CheckStartTime(double& t, bool showBox)
{
    return CheckTime(t, showBox, TimeCheck::PlaybackStart);
}

int CKLVPlaybackSession::CheckStopTime(double& t, bool showBox)
{
    return CheckTime(t, showBox, TimeCheck::PlaybackStop);
}

int CKLVPlaybackSession::CheckOverviewStartTime(double& t, bool showBox)
{
    return CheckTime(t, showBox, TimeCheck::OverviewStart);
}

int CKLVPlaybackSession::CheckOverviewStopTime(double& t, bool showBox)
{
    return CheckTime(t, showBox, TimeCheck::OverviewStop);
}

int CKLVPlaybackSession::CheckOverviewSamples(double& width, double& spacing)
{
    if (!(sampleRate > 0.0))
        return 1;
    const double d = FileDuration();
    const double tol = d < 1.0 ? 5e-7 : 0.0005;
    const double narrowest = 2 / sampleRate;
    if (narrowest > width || std::isnan(width)) {
        Warn(lvplayback::FormatFixed("Time Overview sample width value(%3.9f) is too small, the minimum Overview "
                                     "sample width value (%3.10f) will be used.",
                                     {width, narrowest}));
        width = narrowest + 1e-10;
    }
    if (spacing > d / 2 + tol || std::isnan(spacing)) {
        Warn(lvplayback::FormatFixed("Time Overview sample spacing value(%3.9f) is too big, the maximum Overview "
                                     "sample spacing value (%3.9f) will be used.",
                                     {spacing, d / 2}));
        spacing = d / 2;
    }
    return 0;
}

int CKLVPlaybackSession::CheckPlayDuration(double start, double stop, double& minimum)
{
    if (!(sampleRate > 0.0) || !(rbw > 0.0)) {
        minimum = 0.0;
        return 10;
    }
    const int n = spectrum.CalcNumSamples(rbw, sampleRate);
    minimum = n / sampleRate;
    const double length = stop - start;
    if (!(length >= 0.0) || RoundToInt64(length * sampleRate) < n)
        return 10;
    return 0;
}

void CKLVPlaybackSession::UpdateAutoPoints()
{
    CKTraced("CKLVPlaybackSession::UpdateAutoPoints", [&] {
        if (!gSpgmMgrThread)
            return;
        bool spgmActive = false;
        bool persActive = false;
        gSpgmMgrThread->GetParam(spgmActive, SpgmMgrParamPlotExists, PlotScrollingSpectrogram);
        gSpgmMgrThread->GetParam(persActive, SpgmMgrParamPlotExists, PlotPersistenceSpectrum);
        auto suggested = [](int id, int plot) {
            int n = 0;
            gSpgmMgrThread->GetParam(n, id, plot);
            return n;
        };
        if (autoNumFreqPoints) {
            int n = kNoPointLimit;
            for (auto [active, plot] : {std::pair{spgmActive, PlotScrollingSpectrogram},
                                        std::pair{persActive, PlotPersistenceSpectrum}}) {
                if (!active)
                    continue;
                const int h = suggested(SpgmMgrParamSuggestedHorizNumPoints, plot);
                if (h != 0 && h < n)
                    n = h;
            }
            numFreqPoints = n == kNoPointLimit ? 501 : std::max(n, kMinAutoPoints);
        }
        if (autoNumTimePoints && spgmActive)
            numTimePoints =
                std::max(suggested(SpgmMgrParamSuggestedVertNumPoints, PlotScrollingSpectrogram), kMinAutoPoints);
        if (autoNumPowerPoints && persActive)
            numPowerPoints =
                std::max(suggested(SpgmMgrParamSuggestedVertNumPoints, PlotPersistenceSpectrum), kMinAutoPoints);
    });
}

void CKLVPlaybackSession::SetZoomStartFreq(double f)
{
    if (!std::isfinite(f))
        return;
    f = std::max(f, lowestFreq);
    if (std::fabs(f - startFreq) > kFreqTolerance) {
        startFreq = f;
        settingsChanged = true;
        freqZoomed = false;
    }
    if (autoFreqLimits) {
        autoFreqLimits = false;
        settingsChanged = true;
    }
    if (!zoomStopPending) {
        zoomStartPending = true;
        return;
    }
    CompleteFreqZoom();
}

void CKLVPlaybackSession::SetZoomStopFreq(double f)
{
    if (!std::isfinite(f))
        return;
    f = std::min(f, highestFreq);
    if (autoFreqLimits) {
        autoFreqLimits = false;
        settingsChanged = true;
    }
    if (std::fabs(f - stopFreq) > kFreqTolerance) {
        stopFreq = f;
        settingsChanged = true;
        freqZoomed = false;
    }
    if (!zoomStartPending) {
        zoomStopPending = true;
        return;
    }
    CompleteFreqZoom();
}

void CKLVPlaybackSession::CompleteFreqZoom()
{
    span = stopFreq - startFreq;
    double centre = startFreq + span / 2;
    CheckFreqLimits(span, centre, referenceFreq, absoluteFreq, autoReferenceFreq, false);
    startFreq = centre - span / 2;
    stopFreq = centre + span / 2;
    freqZoomed = true;
    zoomStartPending = false;
    zoomStopPending = false;
}

void CKLVPlaybackSession::SetUnzoomedScales()
{
    SetFdMagnitudeMin(-90.0f);
    SetFdMagnitudeMax(10.0f);
    SetSpgmMagnitudeMin(applyToSpgm ? -90.0f : -75.0f);
    SetSpgmMagnitudeMax(10.0f);
    SetTdMagnitudeMin(-90.0f);
    SetTdMagnitudeMax(10.0f);
}

void CKLVPlaybackSession::SetZoomMode(int mode)
{
    CKTraced("CKLVPlaybackSession::SetZoomMode", [&] {
        if (mode == 0) {
            freqZoomed = false;
            if (!keepScalesOnUnzoom) {
                SetUnzoomedScales();
                startFreq = fileStartFreq;
                stopFreq = fileStopFreq;
                referenceFreq = fileReferenceFreq;
                span = fileSpan;
                SetTimeIncrement(windowTimeResolution);
                // Only a valid frequency range reaches the spectrum (none
                // before the first recording).
                if (stopFreq > startFreq)
                    spectrum.SetStartStop(numFreqPoints, startFreq, stopFreq, freqOrigin, referenceFreq);
            }
            keepScalesOnUnzoom = false;
        }
        zoomMode = mode;
        spectrum.rebuildTransform = true;
        SetOn(gSpgmMgrThread, mode, SpgmMgrParamToolMode, 0);
        SetOn(gPlotMgrThread, mode, PlotMgrParamToolMode, 0);
        // A plot that puts a zoom tool down takes back the limits it had
        // last: the scales this session holds now (the Unzoom's, or those
        // kept for a new recording or recalled since) follow at once, also
        // while no run sends them.
        if (mode == 0) {
            SendFdScale();
            SendTdScale();
        }
    });
}

void CKLVPlaybackSession::Autoscale()
{
    CKTraced("CKLVPlaybackSession::Autoscale", [&] {
        if (paused || MajorState(status) == StatusIdle)
            return;
        SetZoomMode(0);
        spectrum.rebuildTransform = true;
        SetOn(gSpgmMgrThread, true, SpgmMgrParamAutoscale, 0);
        SetOn(gPlotMgrThread, true, PlotMgrParamAutoscale, 0);
    });
}

void CKLVPlaybackSession::PrepareFileSaving()
{
    CKTraced("CKLVPlaybackSession::PrepareFileSaving", [&] {
        // An interval that came from a settings file, or one shorter than
        // the screen that this run's time increment and rows make, is held
        // to what the Save Playback Files dialog allows.
        savingStoppedForRun = false;
        if (saveScrlSpgm) {
            SetOn(gSpgmMgrThread, saveDirectoryName.c_str(), SpgmMgrParamSaveFilesDirectory,
                  static_cast<int>(PlotScrollingSpectrogram));
            if (!(scrlSpgmSaveInterval > 0.0))
                throw new CKError("Playback saving of spectrogram files must have a postive time interval.");
            scrlSpgmSaveInterval = AtLeastAScreen(scrlSpgmSaveInterval);
            lastScrlSpgmSaveTime = 0.0;
        }
        if (savePersSpec) {
            SetOn(gSpgmMgrThread, saveDirectoryName.c_str(), SpgmMgrParamSaveFilesDirectory,
                  static_cast<int>(PlotPersistenceSpectrum));
            if (!(persSpecSaveInterval > 0.0))
                throw new CKError(
                    "Playback saving of persistence spectrum files must have a postive time interval.");
            persSpecSaveInterval = AtLeastAScreen(persSpecSaveInterval);
            lastPersSpecSaveTime = 0.0;
        }
    });
}

double CKLVPlaybackSession::AtLeastAScreen(double interval) const
{
    // One that is not positive stays as given: the folder's set names it.
    if (!(interval > 0.0))
        return interval;
    return std::max(interval, numTimePoints * timeIncrement);
}

bool CKLVPlaybackSession::PeriodicSaveHasRoom(bool spgm, bool pers)
{
    // A file holds a colour word of 4 bytes for each point of its picture,
    // after a few header lines.
    constexpr uint64_t kHeaderBytes = 512;
    auto fileBytes = [](int32_t rows, int32_t points) {
        return kHeaderBytes + 4 * static_cast<uint64_t>(std::max(rows, 0)) * static_cast<uint64_t>(std::max(points, 0));
    };
    uint64_t need = 0;
    if (spgm)
        need += fileBytes(numTimePoints, numFreqPoints);
    if (pers)
        need += fileBytes(numPowerPoints, numFreqPoints);
    CKLVSaveRoom::Free free;
    if (CKLVSaveRoom::HasRoom(saveDirectoryName, need, free))
        return true;
    // Saving ends for the rest of the run, and says so once.
    savingStoppedForRun = true;
    std::string folder = saveDirectoryName;
    if (folder.empty()) {
        std::error_code ec;
        folder = std::filesystem::current_path(ec).string();
    }
    Warn(free.known ? "Saving of playback files has stopped: another file would leave less than " +
                          CKLVSaveRoom::FormatBytes(CKLVSaveRoom::Margin()) + " free on the disk of the folder \"" +
                          folder + "\"."
                    : "Saving of playback files has stopped: the free space of the folder \"" + folder +
                          "\" cannot be read (" + free.why + ").");
    return false;
}
