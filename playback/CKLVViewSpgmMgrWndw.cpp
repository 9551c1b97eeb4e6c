/*
 * Shows a spectrogram of one stretch of the recording, computed on demand. Settings come in by
 * request, from the dialog or from stored keys, and land in the same members, which the next read
 * uses. Reading and computing go through RunBusy, which puts them behind the current event so that
 * the wait cursor can appear first. GetNewData then fetches the samples, ComputeAndDraw turns them
 * into the picture, and the samples are freed again. CreateWindow has to succeed before the rest
 * is used.
 */
#include "playback/CKLVViewSpgmMgrWndw.h"

#include "framework/CKAppState.h"
#include "framework/CKError.h"
#include "framework/CKGetSetData.h"
#include "framework/CKUIThread.h"
#include "framework/CKUserMessage.h"
#include "platform/Arrange.h"
#include "platform/FrameWindow.h"
#include "recording/CKFileInfo.h"
#include "recording/CKLVDataMgr.h"
#include "recording/DataReadRequest.h"
#include "resources/LVResourceIds.h"
#include "signal/CKNumeric.h"

#include <cmath>
#include <memory>
#include <new>

namespace {

const char kUnknown[] = "Unknown parameter type.";
const char kReduceText[] = "Error reading data for the View Spectrogram.\nThe amount of data will be reduced.";

// SaveSettings writes under these names and RecallSettings reads them, so renaming one cuts it off
// from values already stored.
const char kKeyVisible[] = "ViewSpgmManager:Visible";
const char kKeyPlotRect[] = "ViewSpgmManager:Plot rect";
const char kKeyColorScale[] = "ViewSpgmManager:Color scale";
const char kKeyAutoFreq[] = "ViewSpgmManager:Auto frequency";
const char kKeyFreqStart[] = "ViewSpgmManager:Frequency start";
const char kKeyFreqStop[] = "ViewSpgmManager:Frequency stop";
const char kKeyFreqPoints[] = "ViewSpgmManager:Frequency points";
const char kKeyAutoRBW[] = "ViewSpgmManager:Auto RBW";
const char kKeyRBW[] = "ViewSpgmManager:RBW";
const char kKeyTimePoints[] = "ViewSpgmManager:Time points";
const char kKeyTimeStart[] = "ViewSpgmManager:Time start";
const char kKeyTimeRange[] = "ViewSpgmManager:Time range";
const char kKeyPadding[] = "ViewSpgmManager:Pre/post padding time";
const char kKeyPowerMax[] = "ViewSpgmManager:Power scale max";
const char kKeyPowerMin[] = "ViewSpgmManager:Power scale min";

// A number travels as a double, a float or an int; a flag as a bool or an int.
bool NumberOf(const CKGetSetData& r, double& value)
{
    // For another type `value` stays as it was, so the caller has to test the result first.
    switch (r.dataType) {
    case GetSetDataType::Double: value = r.doubleValue; return true;
    case GetSetDataType::Float: value = r.floatValue; return true;
    case GetSetDataType::Int: value = r.intValue; return true;
    default: return false;
    }
}

bool FlagOf(const CKGetSetData& r, bool& value)
{
    switch (r.dataType) {
    case GetSetDataType::Bool: value = r.boolValue; return true;
    case GetSetDataType::Int: value = r.intValue != 0; return true;
    default: return false;
    }
}

// A power limit arrives as any number; one beyond the float range is refused.
bool PowerOf(const CKGetSetData& r, float& value)
{
    // The test is written as a negated comparison so that NaN, for which each comparison is false,
    // is refused along with infinity. The bound lies a little under the largest float (about
    // 3.4e38), so the cast below cannot overflow.
    double v = 0.0;
    if (!NumberOf(r, v) || !(std::fabs(v) <= 3.0e38))
        return false;
    value = static_cast<float>(v);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Window

bool CKLVViewSpgmMgrWndw::CreateWindow(plat::FrameWindow* mainFrame)
{
    // AdjustPlacement reads this, so it is set before the window is created.
    mainFrame_ = mainFrame;
    if (!Create(kInitialRect, mainFrame))
        return false;
    // A failure here is reported on the spot and the half-made window is taken down; the false
    // result then keeps the thread from starting.
    try {
        SetBitmapSize(kInitialPoints, kInitialPoints);
    } catch (CKError* e) {
        e->AddFunctionName("CKLVViewSpgmMgrWndw::CreateWindow");
        e->ReportAndDelete();
        DestroyWindows();
        return false;
    }
    ShowWindow(false);
    return true;
}

void CKLVViewSpgmMgrWndw::DestroyWindows()
{
    // The value window may not exist; when it does, it goes before this one.
    if (valueWindow)
        valueWindow->DestroyWindow();
    DestroyWindow();
}

bool CKLVViewSpgmMgrWndw::OnCreate()
{
    // Added after whatever contextMenu already holds. The command id is the one OnMenuCommand
    // tests for.
    contextMenu.push_back(plat::MenuItem::Separator());
    contextMenu.push_back(plat::MenuItem::Command(res::ID_SPGM_SETTINGS, "Settings..."));
    return true;
}

void CKLVViewSpgmMgrWndw::OnMenuCommand(int id)
{
    if (id == res::ID_SPGM_SETTINGS)
        OnPopupMenuSettings();
    else
        CKViewSpgmWndw::OnMenuCommand(id);
}

void CKLVViewSpgmMgrWndw::OnShowWindow(bool show)
{
    shown_ = show;
    // Hiding leaves centerOnFirstShow set, so the hide in CreateWindow does not use up the one
    // centering.
    if (!show || !centerOnFirstShow)
        return;
    centerOnFirstShow = false;
    CenterWindow();
}

plat::Rect CKLVViewSpgmMgrWndw::AdjustPlacement(const plat::Rect& proposed)
{
    // Keeps the window within the main window's central area; without a main window the proposed
    // place stands.
    return mainFrame_ ? plat::ClampToArea(proposed, mainFrame_->GetCentralRect()) : proposed;
}

void CKLVViewSpgmMgrWndw::ShowPlot(int, bool show)
{
    // The plot number is ignored, since this manager has a single plot.
    if (!show) {
        ShowWindow(false);
        return;
    }
    // A window already in sight is neither shown again nor raised over others.
    if (!IsWindowVisible()) {
        ShowWindow(true);
        BringToTop();
    }
}

void CKLVViewSpgmMgrWndw::SetWindowPosition(const CKRect& rect)
{
    MoveWindow({rect.left, rect.top, rect.right, rect.bottom});
}

// ---------------------------------------------------------------------------
// Requests

void CKLVViewSpgmMgrWndw::SetParam(CKGetSetData* record)
{
    // Most parameters are only stored and count from the next read or drawing on. TimeStart alone
    // starts a read, so a range, padding or RBW that belongs with it is best sent before it.
    // Errors go back to the sender by rethrowing the same CKError, with this method's name added.
    try {
        if (!record)
            throw new CKError("Null pointer to input data.");
        const CKGetSetData& r = *record;
        bool flag = false;
        double number = 0.0;
        float power = 0.0f;
        switch (r.paramType) {
        case ViewSpgmParamAutoRBW:
            if (!FlagOf(r, flag))
                throw new CKError(kUnknown);
            autoRBW = flag;
            break;
        case ViewSpgmParamTimeStart:
            if (!NumberOf(r, number))
                throw new CKError(kUnknown);
            viewStartTime = number;
            // The sender goes on at once; the work follows as this thread's
            // next event, and its errors are reported here.
            RunBusy("CKLVViewSpgmMgrThread::OnIdle", [this] { ReadComputeDraw(); });
            break;
        case ViewSpgmParamTimeRange:
            if (!NumberOf(r, number))
                throw new CKError(kUnknown);
            timeRange = number;
            break;
        case ViewSpgmParamPaddingTime:
            if (!NumberOf(r, number))
                throw new CKError(kUnknown);
            // The sign is dropped because padding widens the stretch on both sides; a negative
            // value would narrow it.
            paddingTime = std::fabs(number);
            break;
        case ViewSpgmParamRBW:
            if (!NumberOf(r, number))
                throw new CKError(kUnknown);
            rbw = number;
            break;
        // Both limits share this branch: the conditional yields the member itself, so a single
        // assignment sets the one that was asked for.
        case ViewSpgmParamPowerMin:
        case ViewSpgmParamPowerMax:
            if (!PowerOf(r, power))
                throw new CKError(kUnknown);
            (r.paramType == ViewSpgmParamPowerMin ? minDbm : maxDbm) = power;
            break;
        case ViewSpgmParamMarkerOn:
            if (!FlagOf(r, flag))
                throw new CKError(kUnknown);
            // An index other than 1 or 2 is accepted and changes nothing.
            if (r.index == 1)
                marker1On = flag;
            else if (r.index == 2)
                marker2On = flag;
            break;
        case ViewSpgmParamMarkerTime:
            if (!NumberOf(r, number))
                throw new CKError(kUnknown);
            if (r.index == 1)
                marker1Time = number;
            else if (r.index == 2)
                marker2Time = number;
            break;
        default:
            throw new CKError(kUnknown);
        }
    } catch (CKError* e) {
        e->AddFunctionName("CKLVViewSpgmMgrWndw::SetParam");
        throw;
    }
}

void CKLVViewSpgmMgrWndw::GetParam(CKGetSetData* record)
{
    try {
        if (!record)
            throw new CKError("Null pointer to input data.");
        CKGetSetData& r = *record;
        // These helpers set the type tag together with the value, so that the receiver looks at
        // the field that was filled.
        auto giveBool = [&r](bool v) {
            r.dataType = GetSetDataType::Bool;
            r.boolValue = v;
        };
        auto giveDouble = [&r](double v) {
            r.dataType = GetSetDataType::Double;
            r.doubleValue = v;
        };
        auto giveFloat = [&r](float v) {
            r.dataType = GetSetDataType::Float;
            r.floatValue = v;
        };
        switch (r.paramType) {
        case ViewSpgmParamAutoRBW: giveBool(autoRBW); break;
        case ViewSpgmParamTimeStart: giveDouble(viewStartTime); break;
        case ViewSpgmParamPaddingTime: giveDouble(paddingTime); break;
        case ViewSpgmParamRBW: giveDouble(rbw); break;
        case ViewSpgmParamPowerMin: giveFloat(minDbm); break;
        case ViewSpgmParamPowerMax: giveFloat(maxDbm); break;
        case ViewSpgmParamMarkerOn:
            // An index other than 1 or 2 is answered with false, and for the marker time with 0.0,
            // not with an error.
            giveBool(r.index == 1 ? marker1On : r.index == 2 ? marker2On : false);
            break;
        case ViewSpgmParamMarkerTime:
            giveDouble(r.index == 1 ? marker1Time : r.index == 2 ? marker2Time : 0.0);
            break;
        default:
            throw new CKError(kUnknown);
        }
    } catch (CKError* e) {
        e->AddFunctionName("CKLVViewSpgmMgrWndw::GetParam");
        throw;
    }
}

// ---------------------------------------------------------------------------
// Work

void CKLVViewSpgmMgrWndw::RunBusy(const char* method, std::function<void()> work)
{
    // The zones are cleared so that none of them puts another cursor over the wait cursor.
    // UpdateCursor sets the cursor afresh when the work ends, whether it succeeded or failed.
    SetCursorZones({});
    SetCursor(plat::Cursor::Wait);
    // The work runs later and uses `this`, so the window object has to outlive the posted event.
    // `run` is passed to Post as an lvalue, which leaves it whole for the direct call when Post
    // refuses it.
    auto run = [this, method, work = std::move(work)] {
        try {
            work();
        } catch (...) {
            // Nobody up the stack waits for this work, so no exception may leave it. Whatever was
            // thrown becomes a CKError that is owned here: it is reported under `method`, or
            // silently deleted when `method` is null.
            CKError* e = ErrorFromException(std::current_exception());
            if (method) {
                e->AddFunctionName(method);
                e->ReportAndDelete();
            } else {
                delete e;
            }
        }
        UpdateCursor();
    };
    // Behind the snapshot that carries the wait cursor to the screen. A
    // thread that no longer serves events runs it now.
    if (!GetOwner().Post(run))
        run();
}

void CKLVViewSpgmMgrWndw::ComputeAndDraw()
{
    // The order matters: the spectra are computed first, the picture is made from them, and only
    // then is the window asked to repaint.
    ComputeSpgm();
    PlotData();
    RepaintWindow();
}

void CKLVViewSpgmMgrWndw::ReadComputeDraw()
{
    // When GetNewData returns false nothing is computed and the picture stays as it was. The input
    // samples are freed on both ways out, and the exception travels on to RunBusy, which reports
    // it.
    try {
        if (GetNewData())
            ComputeAndDraw();
    } catch (...) {
        FreeData();
        throw;
    }
    FreeData();
}

void CKLVViewSpgmMgrWndw::DrawPlot()
{
    // Unlike ReadComputeDraw this reads nothing from the recording before it computes.
    RunBusy("CKLVViewSpgmMgrThread::OnIdle", [this] {
        try {
            ComputeAndDraw();
        } catch (CKError* e) {
            FreeData();
            e->AddFunctionName("CKLVViewSpgmMgrWndw::DrawPlot");
            throw;
        }
        FreeData();
    });
}

void CKLVViewSpgmMgrWndw::CalcInputDataPoints(int windowShape, int timePoints, double sampleRate, double rbwHz,
                                              double range, double padding, int& half, int64_t& total)
{
    try {
        // Zeros are the answer when the window comes out at one sample or fewer; GetNewData takes
        // a zero total to mean that the RBW is too large.
        half = 0;
        total = 0;
        int n = CKDSPWindow::CalcNumSamples(sampleRate, rbwHz, windowShape);
        if (n <= 1)
            return;
        // An odd length has a middle sample with equally many on either side. A window of 1000
        // samples becomes 1001, that is 500 + 1 + 500, and `half` below is 501, one side with the
        // middle.
        if (n % 2 == 0)
            ++n;
        // `step` enters the total as the samples between one time point and the next, not counting
        // the points themselves. With 100 points, a step of 49 and a half of 501 the total is 100
        // + 99 * 49 + 2 * 501 = 5953 samples.
        const int step = CalcTimeStepIncrement(timePoints, range + 2.0 * padding, sampleRate);
        half = (n - 1) / 2 + 1;
        // Far beyond any chunk at worst, but never beyond 64 bits.
        total = static_cast<int64_t>(timePoints) + static_cast<int64_t>(timePoints - 1) * step +
                2 * static_cast<int64_t>(half);
    } catch (CKError* e) {
        e->AddFunctionName("CKLVViewSpgmMgrWndw::CalcInputDataPoints");
        throw;
    }
}

bool CKLVViewSpgmMgrWndw::GetNewData()
{
    try {
        // Having no data manager or no readable recording is no error: the caller gets false and
        // draws nothing.
        if (!gDataMgrThread)
            return false;
        bool readable = false;
        gDataMgrThread->GetParam(readable, static_cast<int>(DataMgrParam::FileReadable), 0);
        if (!readable)
            return false;
        // One request serves both the first attempt and the shortened one.
        auto request = std::make_unique<DataReadRequest>();
        CKFileInfo* raw = nullptr;
        CKUIThread::GetParam(raw);
        // The raw pointer is put under ownership at once, so that it is freed on each return and
        // throw below.
        const std::unique_ptr<CKFileInfo> info(raw);
        if (!info)
            throw new CKError("Null pointer to input data.");
        const double fs = info->sampleRate;
        // Automatic RBW is a hundredth of the sample rate, so 1 MHz gives 10 kHz. The user's `rbw`
        // is left unchanged and counts again once the automatic is off.
        const double rbwHz = autoRBW ? fs / 100.0 : rbw;
        // Each pass tries one whole read. Shortage of memory leads to another pass with a shorter
        // stretch; any other error leaves the loop.
        for (;;) {
            try {
                int half = 0;
                int64_t total = 0;
                CalcInputDataPoints(tdSpgm->shape, numTimePoints, fs, rbwHz, timeRange, paddingTime, half, total);
                if (total <= 0)
                    throw new CKError("Resolution bandwidth too large.");
                // More than a chunk is more than a read may hold: as when
                // memory runs out, the stretch is shortened.
                if (total > kMaxReadPoints)
                    throw new CKError(ErrorCode::AllocatingMemory);
                // The start time is stored unchecked by SetParam, so NaN and infinity are stopped
                // here, before the conversion to a sample number.
                if (!std::isfinite(viewStartTime))
                    throw new CKError("Invalid start time.");
                // The read begins before the start time by the padding and half a window. At 1000
                // samples per second, a start of 2.0 s, padding of 0.5 s and a half of 501 give
                // 1500 - 501 = 999. Close to the beginning this turns negative and is raised to 0.
                int64_t first = RoundToInt64((viewStartTime - paddingTime) * fs) - half;
                if (first < 0)
                    first = 0;
                // Near the end only what the recording still holds is read. With 10000 points, a
                // first of 8000 and a total of 5953, count is 2000. A first at or past the end
                // leaves nothing and is refused.
                int64_t count = total;
                if (first + count > info->numPoints)
                    count = info->numPoints - first;
                if (count <= 0)
                    throw new CKError("Invalid start time.");
                request->ReadPointsFrom(first, static_cast<int32_t>(count));
                CKUIThread::SetParam(request.get(), static_cast<int>(DataMgrParam::ReadData));
                // The part beyond the end is filled with zeros, 3953 of them in the example above,
                // so that the computation gets the full number of points it was laid out for.
                CKCArrayTD& got = *request->data;
                if (got.numPoints < total)
                    got.AppendZeroData(static_cast<int>(total - got.numPoints));
                TakeInputData(request->data, info->span);
                return true;
            } catch (CKError* e) {
                // Only a shortage of memory is worth a retry, and only while the range can still
                // shrink. After one shortening timeRange equals kMinTimeRange, so a second
                // shortage is thrown and the loop cannot go on forever.
                if (e->code != ErrorCode::AllocatingMemory || !(timeRange > kMinTimeRange))
                    throw;
                // The error was caught by pointer and is not passed on, so it is deleted here.
                delete e;
            } catch (const std::bad_alloc&) {
                if (!(timeRange > kMinTimeRange))
                    throw new CKError(ErrorCode::AllocatingMemory);
            }
            // Too much at once: the user hears of it, and a short stretch
            // follows. With a remote client the message goes to the error
            // log, and the shorter stretch still follows.
            SetCursor(plat::Cursor::Arrow);
            // A failure to show the message is reported by itself and does not stop the shorter
            // read.
            try {
                CKUserMessage(kReduceText).Show();
            } catch (CKError* e) {
                e->AddFunctionName("CKLVViewSpgmMgrWndw::GetNewData");
                e->ReportAndDelete();
            }
            SetCursor(plat::Cursor::Wait);
            // These are the members themselves, not copies: the shortened values stay in force for
            // later reads, appear in the settings dialog and are what SaveSettings writes.
            timeRange = kMinTimeRange;
            paddingTime = kMinPaddingTime;
        }
    } catch (CKError* e) {
        e->AddFunctionName("CKLVViewSpgmMgrWndw::GetNewData");
        throw;
    } catch (const std::bad_alloc&) {
        // Turned into a CKError because the callers add their names to that type only.
        throw new CKError(ErrorCode::AllocatingMemory, "CKLVViewSpgmMgrWndw::GetNewData");
    }
}

void CKLVViewSpgmMgrWndw::ResetForNewFile(bool keepSettings)
{
    // The start time and the markers are positions in the previous recording, so they are reset
    // even when the settings are kept. RBW, power limits and picture size are left alone in either
    // case.
    viewStartTime = 0.0;
    marker1On = false;
    marker2On = false;
    if (!keepSettings) {
        autoRBW = true;
        timeRange = kMinTimeRange;
        autoSpan = true;
        paddingTime = 0.0;
    }
    // Nothing of this is worth a message: the recording may not even be
    // readable yet.
    RunBusy(nullptr, [this] { ReadComputeDraw(); });
}

// ---------------------------------------------------------------------------
// Settings

CKViewSpgmSettings CKLVViewSpgmMgrWndw::CurrentSettings() const
{
    // The counterpart of HandleNewSettings, used to fill the dialog and as the base of a recall. A
    // new setting has to be added to both, and to SaveSettings and RecallSettings if it is to be
    // stored.
    CKViewSpgmSettings s;
    s.autoRBW = autoRBW;
    s.autoFreq = autoSpan;
    s.freqPoints = numFreqPoints;
    s.startFreq = freqMin;
    s.stopFreq = freqMax;
    s.rbw = rbw;
    s.timePoints = numTimePoints;
    s.timeStart = viewStartTime;
    s.timeRange = timeRange;
    s.padding = paddingTime;
    s.powerMin = minDbm;
    s.powerMax = maxDbm;
    return s;
}

void CKLVViewSpgmMgrWndw::HandleNewSettings(const CKViewSpgmSettings& s)
{
    try {
        // The frequency limits are taken over only when the automatic span is off, and the RBW
        // below only when its automatic is off; otherwise the present values stay.
        autoSpan = s.autoFreq;
        if (!s.autoFreq) {
            freqMin = s.startFreq;
            freqMax = s.stopFreq;
        }
        autoRBW = s.autoRBW;
        if (!s.autoRBW)
            rbw = s.rbw;
        viewStartTime = s.timeStart;
        timeRange = s.timeRange;
        paddingTime = std::fabs(s.padding);
        minDbm = s.powerMin;
        maxDbm = s.powerMax;
        // By the time this throws, the members above already hold the new values. The error is
        // reported here and no read follows, so callers do not learn of the failure.
        SetBitmapSize(s.freqPoints, s.timePoints);
    } catch (CKError* e) {
        e->AddFunctionName("CKLVViewSpgmMgrWndw::HandleNewSettings");
        e->ReportAndDelete();
        return;
    }
    RunBusy("CKLVViewSpgmMgrWndw::HandleNewSettings", [this] { ReadComputeDraw(); });
}

int CKLVViewSpgmMgrWndw::RunSettingsDialog(CKLVViewSpgmSettingsDlg& dlg)
{
    // The dialog belongs to the caller, so the pointer is cleared as soon as DoModal returns.
    openDialog = &dlg;
    const int result = dlg.DoModal(this);
    openDialog = nullptr;
    return result;
}

void CKLVViewSpgmMgrWndw::OnPopupMenuSettings()
{
    // The dialog works on a copy of the settings, so leaving it without accepting changes nothing.
    CKLVViewSpgmSettingsDlg dlg(CurrentSettings());
    if (RunSettingsDialog(dlg) == CKLVViewSpgmSettingsDlg::kAccepted)
        HandleNewSettings(dlg.values);
}

void CKLVViewSpgmMgrWndw::SaveSettings()
{
    try {
        const plat::Rect r = GetWindowRect();
        CKAppState::SetValue(kKeyVisible, IsWindowVisible());
        CKAppState::SetValue(kKeyPlotRect, CKRect{r.left, r.top, r.right, r.bottom});
        // Stored as an int, the type in which RecallSettings reads it back.
        CKAppState::SetValue(kKeyColorScale, static_cast<int>(colorMap->type));
        CKAppState::SetValue(kKeyAutoFreq, autoSpan);
        CKAppState::SetValue(kKeyFreqStart, freqMin);
        CKAppState::SetValue(kKeyFreqStop, freqMax);
        CKAppState::SetValue(kKeyFreqPoints, static_cast<int>(numFreqPoints));
        CKAppState::SetValue(kKeyAutoRBW, autoRBW);
        CKAppState::SetValue(kKeyRBW, rbw);
        CKAppState::SetValue(kKeyTimePoints, static_cast<int>(numTimePoints));
        CKAppState::SetValue(kKeyTimeStart, viewStartTime);
        CKAppState::SetValue(kKeyTimeRange, timeRange);
        CKAppState::SetValue(kKeyPadding, paddingTime);
        CKAppState::SetValue(kKeyPowerMax, maxDbm);
        CKAppState::SetValue(kKeyPowerMin, minDbm);
    } catch (CKError* e) {
        e->AddFunctionName("CKLVViewSpgmMgrWndw::SaveSettings");
        throw;
    }
}

void CKLVViewSpgmMgrWndw::RecallSettings(bool atStartup)
{
    try {
        // The first show centers the window, so visibility is applied before the stored place; the
        // other way round the centering would move the window away from it.
        bool visible = false;
        if (CKAppState::GetValue(kKeyVisible, visible))
            ShowPlot(0, visible);
        CKRect rect;
        // A missing or unusable rectangle leaves the window where it is.
        if (CKAppState::GetValue(kKeyPlotRect, rect) && IsUsableRect(rect))
            SetWindowPosition(rect);
        int colour = 0;
        if (CKAppState::GetValue(kKeyColorScale, colour))
            SetColorScale(colour);

        // Filled with the present settings first, so that a key the store lacks keeps its current
        // value.
        CKViewSpgmSettings s = CurrentSettings();
        CKAppState::GetValue(kKeyAutoFreq, s.autoFreq);
        CKAppState::GetValue(kKeyFreqStart, s.startFreq);
        CKAppState::GetValue(kKeyFreqStop, s.stopFreq);
        CKAppState::GetValue(kKeyFreqPoints, s.freqPoints);
        CKAppState::GetValue(kKeyAutoRBW, s.autoRBW);
        CKAppState::GetValue(kKeyRBW, s.rbw);
        CKAppState::GetValue(kKeyTimePoints, s.timePoints);
        CKAppState::GetValue(kKeyTimeStart, s.timeStart);
        CKAppState::GetValue(kKeyTimeRange, s.timeRange);
        CKAppState::GetValue(kKeyPadding, s.padding);
        CKAppState::GetValue(kKeyPowerMax, s.powerMax);
        CKAppState::GetValue(kKeyPowerMin, s.powerMin);
        // Markers are not among the stored values, so a recall turns them off, at start-up too.
        marker1On = false;
        marker2On = false;
        // The startup settings leave the stretch and the display as they are.
        if (atStartup)
            return;
        // Applies the values and queues the read, so the recall itself returns before the new
        // picture is computed.
        HandleNewSettings(s);
    } catch (CKError* e) {
        e->AddFunctionName("CKLVViewSpgmMgrWndw::RecallSettings");
        throw;
    }
}
