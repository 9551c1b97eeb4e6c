/*
 * Holds the playback settings and serves requests to read, change, save and recall them. A request
 * arrives as a tagged record; its kind is checked, then a setter validates the value, compares it
 * with the stored one and notes what the change calls for, such as settingsChanged for a restart.
 * The control pages exchange whole records, which are applied largely through the same setters. A
 * recall ends the run, reads the saved values and has the settings for the recording computed and
 * shown again; a preset does the same and then resets the displays.
 */
#include "playback/CKLVPlaybackSession.h"

#include "playback/CKLVDisplayFeed.h"

#include "framework/CKAppState.h"
#include "framework/CKError.h"
#include "framework/CKGetSetData.h"
#include "framework/CKMainWndwLink.h"
#include "framework/CKUIThread.h"
#include "playback/CKLVPlaybackPeers.h"
#include "playback/CKLVSpgmMgrWndw.h"
#include "platform/Sleep.h"
#include "plots/CKPlotType.h"
#include "recording/CKErrorTrace.h"
#include "recording/CKFileInfo.h"
#include "recording/CKLVDataMgr.h"
#include "recording/DataReadRequest.h"
#include "resources/LVResourceIds.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using lvplayback::SetOn;

namespace {

// A frequency within 1 Hz of the stored one counts as the same, so the stored value stays and no
// restart is asked for: 1000000.5 against 1000000.0 is no change, 1000002.0 is one.
constexpr double kFreqTolerance = 1.0;      // Hz
constexpr double kTimeTolerance = 1e-9;     // s
constexpr float kMagnitudeTolerance = 1e-4f; // dB
// The same range, -200 to 60 dB, that the scale page accepts. The page refuses values outside it,
// while the setters below pull them to the nearer end.
constexpr float kMagnitudeFloor = -200.0f;
constexpr float kMagnitudeCeiling = 60.0f;
constexpr double kMinTime = 1e-10; // s, the shortest increment or overview sample

// A value counts as changed when it lies beyond the tolerance; a value that is
// not a number never passes for the stored one.
bool Differs(double a, double b, double tolerance)
{
    // Any comparison with NaN is false, so the negation reports a difference. Callers that must
    // not store such a value therefore screen it before they ask. The bound itself belongs to the
    // tolerance: exactly 1 Hz apart is still no change.
    return !(std::fabs(a - b) <= tolerance);
}

[[noreturn]] void Raise(const char* text)
{
    // The error is thrown as a pointer to a heap object, so a handler that does not pass it on has
    // to delete it, as RefreshPointCounts does.
    throw new CKError(text);
}

// The value of a set record, of the kind the id takes; another kind is not a
// request this session serves.
const CKGetSetData& Expect(const CKGetSetData& r, GetSetDataType kind)
{
    if (r.dataType != kind)
        Raise("Unknown parameter type.");
    return r;
}

// These readers do not convert between kinds: an Int record sent for a Double parameter raises an
// error instead of being widened.
bool BoolOf(const CKGetSetData& r) { return Expect(r, GetSetDataType::Bool).boolValue; }
int IntOf(const CKGetSetData& r) { return Expect(r, GetSetDataType::Int).intValue; }
float FloatOf(const CKGetSetData& r) { return Expect(r, GetSetDataType::Float).floatValue; }
double DoubleOf(const CKGetSetData& r) { return Expect(r, GetSetDataType::Double).doubleValue; }

// The record a page's set points to.
template <class Rec>
Rec* RecordOf(const CKGetSetData& r)
{
    // The object stays the requester's and is used in place, not copied here. The cast rests on
    // the id alone: Rec has to be the type the requester put behind the pointer, since only the
    // kind Pointer can be checked.
    void* p = Expect(r, GetSetDataType::Pointer).pointerValue;
    if (!p)
        Raise("Null pointer to input data.");
    return static_cast<Rec*>(p);
}

// The settings keys in the order SaveSettings writes them.
namespace key {
// These texts are the names under which values are saved and looked up again. A changed text no
// longer finds what was saved under the former one, and the recall then passes that setting over.
const char* const AutoRBW = "Playback:Auto RBW";
const char* const RBW = "Playback:RBW";
const char* const AutoNumFreqPoints = "Playback:Auto num freq points";
const char* const NumFreqPoints = "Playback:Num freq points";
const char* const AutoNumPowerPoints = "Playback:Auto num power points";
const char* const NumPowerPoints = "Playback:Num power points";
const char* const RepeatType = "Playback:repeat type";
const char* const AutoFreqLimits = "Playback:Auto freq limits";
const char* const StartFreq = "Playback:Start freq";
const char* const StopFreq = "Playback:Stop freq";
const char* const AbsoluteFreq = "Playback:absolute freq on";
const char* const AutoReferenceFreq = "Playback:auto reference freq";
const char* const ReferenceFreq = "Playback:Reference freq";
const char* const AutoTimeLimits = "Playback:Auto time limits"; // recalled only
const char* const AutoStartTime = "Playback:Auto start time";
const char* const StartTime = "Playback:Start time";
const char* const AutoStopTime = "Playback:Auto stop time";
const char* const StopTime = "Playback:Stop time";
const char* const AbsoluteTime = "Playback:absolute time on";
const char* const AutoNumTimePoints = "Playback:Auto num time points";
const char* const NumTimePoints = "Playback:Num time points";
const char* const AutoTimeIncrement = "Playback:Auto time increment";
const char* const TimeIncrement = "Playback:Time increment";
const char* const AutoJumpTime = "Playback:Auto jump time";
const char* const JumpTime = "Playback:Jump time";
const char* const ApplyToOverviewTimes = "Playback:Apply to overview times";
const char* const OverviewStartTime = "Playback:Overview start time";
const char* const OverviewStopTime = "Playback:Overview stop time";
const char* const OverviewSamplesWidth = "Playback:Overview samples width";
const char* const OverviewSamplesSpacing = "Playback:Overview samples spacing";
const char* const OverviewAutoSamples = "Playback:Overview auto samples";
const char* const UseFileTimeOrigin = "Playback:use file time origin";
const char* const SaveScrlSpgm = "Playback:Save scrlspgm";
const char* const SaveScrlSpgmInterval = "Playback:Save scrlspgm interval";
const char* const SavePersSpec = "Playback:Save persspec";
const char* const SavePersSpecInterval = "Playback:Save persspec interval";
const char* const SaveDirectoryName = "Playback:Save directory name";
const char* const TdMagnitudeMin = "Playback:td magnitude min";
const char* const TdMagnitudeMax = "Playback:td magnitude max";
const char* const FdMagnitudeMin = "Playback:fd magnitude min";
const char* const FdMagnitudeMax = "Playback:fd magnitude max";
const char* const Persistence = "Playback:PersSpec persistence";
const char* const ApplyToSpgm = "Playback:apply to spgm";
const char* const SpgmMagnitudeMin = "Playback:spgm magnitude min";
const char* const SpgmMagnitudeMax = "Playback:spgm magnitude max";
} // namespace key

} // namespace

CKLVPlaybackSession::CKLVPlaybackSession() = default;
CKLVPlaybackSession::~CKLVPlaybackSession() = default;

// Raises the flag but does not clear it, so several changes in one request add up: an unchanged
// value coming later does not undo the restart an earlier one asked for.
void CKLVPlaybackSession::RestartIf(bool condition)
{
    if (condition)
        settingsChanged = true;
}

// ---- setters ----

void CKLVPlaybackSession::SetStatus(SessionStatus value)
{
    CKTraced("CKLVPlaybackSession::SetStatus", [&] {
        if (!IsValidSessionStatus(value))
            Raise("Invalid session status.");
        status = value;
    });
}

void CKLVPlaybackSession::SetRepeatType(int type)
{
    CKTraced("CKLVPlaybackSession::SetRepeatType", [&] {
        if (type != 1 && type != 2)
            Raise("Invalid repeat type.");
        repeatType = type;
    });
}

void CKLVPlaybackSession::SetPlaybackDirection(int dir)
{
    CKTraced("CKLVPlaybackSession::SetPlaybackDirection", [&] {
        if (dir != 1 && dir != 2)
            Raise("Invalid playback direction.");
        // The latest request wins; asking for the direction in force cancels
        // an earlier request for the other one.
        requestedDirection = dir;
        // With direction 1 in force, a request for 2 sets the flag; a request for 1 before that is
        // applied compares 1 with 1 and clears it. The direction itself changes only in
        // ApplyRequestedDirection.
        directionChangeRequested = dir != direction;
    });
}

void CKLVPlaybackSession::ApplyRequestedDirection()
{
    // The request is used up before the overview rule below is applied. A request for 2 during the
    // overview is thus cleared and overridden by 1, not kept for the time after the overview.
    if (directionChangeRequested) {
        direction = requestedDirection;
        directionChangeRequested = false;
    }
    // The time overview plays forward only.
    if (timeOverviewMode)
        direction = 1;
}

void CKLVPlaybackSession::SetNumFreqPoints(int n)
{
    CKTraced("CKLVPlaybackSession::SetNumFreqPoints", [&] {
        if (n <= 0)
            Raise("Invalid number of frequency points.");
        // Compared before the store; after it the two would be equal and no restart would be asked
        // for.
        RestartIf(n != numFreqPoints);
        numFreqPoints = n;
    });
}

// Leaves autoNumTimePoints alone: that switch has its own request and its own field in the time
// settings record. A count of zero or below raises an error and changes nothing.
void CKLVPlaybackSession::SetNumTimePoints(int n)
{
    CKTraced("CKLVPlaybackSession::SetNumTimePoints", [&] {
        if (n <= 0)
            Raise("Invalid number of scrolling spectrogram time points.");
        RestartIf(n != numTimePoints);
        numTimePoints = n;
    });
}

void CKLVPlaybackSession::SetNumPowerPoints(int n)
{
    CKTraced("CKLVPlaybackSession::SetNumPowerPoints", [&] {
        if (n <= 0)
            Raise("Invalid number of persistence spectrum power points.");
        RestartIf(n != numPowerPoints);
        numPowerPoints = n;
    });
}

// A value that is not finite is passed over without an error. The order of start and stop is not
// judged here, because the two arrive one after the other and may cross for a moment while both
// are being moved.
void CKLVPlaybackSession::SetStartFreq(double f)
{
    if (std::isfinite(f) && Differs(f, startFreq, kFreqTolerance)) {
        startFreq = f;
        settingsChanged = true;
        freqZoomed = false;
    }
}

void CKLVPlaybackSession::SetStopFreq(double f)
{
    if (std::isfinite(f) && Differs(f, stopFreq, kFreqTolerance)) {
        stopFreq = f;
        settingsChanged = true;
        freqZoomed = false;
    }
}

// Independent of the limits: start, stop and freqZoomed stay as they are, and whoever sets a span
// sends matching limits separately, as SetFreqSettings does.
void CKLVPlaybackSession::SetSpan(double f)
{
    if (std::isfinite(f) && Differs(f, span, kFreqTolerance)) {
        span = f;
        settingsChanged = true;
    }
}

void CKLVPlaybackSession::SetFreqOrigin(double f)
{
    CKTraced("CKLVPlaybackSession::SetFreqOrigin", [&] {
        if (!std::isfinite(f) || !Differs(f, freqOrigin, kFreqTolerance))
            return;
        // From here on the origin counts as changed. Without a data manager thread the two calls
        // below do nothing, and the new origin is then kept in this session alone.
        freqOrigin = f;
        settingsChanged = true;
        // The origin before the switch to it: a read that another thread has
        // the data manager serve between the two carries the file's centre
        // or this one, never the user origin of before.
        SetOn(gDataMgrThread, static_cast<int>(DataMgrParam::UserFreqOrigin), 0, f);
        SetOn(gDataMgrThread, false, static_cast<int>(DataMgrParam::UseFileFreqOrigin), 0);
    });
}

void CKLVPlaybackSession::SetRBW(double f)
{
    CKTraced("CKLVPlaybackSession::SetRBW", [&] {
        // NaN fails the comparison and infinity the second test, so both are refused along with
        // zero and negative values.
        if (!(f > 0.0) || !std::isfinite(f))
            Raise("Invalid resolution bandwidth.");
        // Unlike the frequency limits, a new bandwidth is stored without setting settingsChanged.
        if (Differs(f, rbw, kFreqTolerance))
            rbw = f;
    });
}

void CKLVPlaybackSession::SetTimeIncrement(double t)
{
    // The upper limit comes from the length of the recording. Without file information or a sample
    // rate there is none to hold the value to, so the request is dropped and the stored increment
    // stays.
    if (!fileInfo || !(sampleRate > 0.0) || !std::isfinite(t))
        return;
    // A quarter of the recording's length: 1000001 samples at 1000000 per second last 1 s, so the
    // limit is 0.25 s and a request for 0.4 s becomes 0.25 s. The outer max matters for a
    // recording of one sample or none, where this limit is zero or negative and the result must
    // still be kMinTime.
    const double longest = static_cast<double>(SamplesInFile() - 1) / sampleRate * 0.25;
    timeIncrement = std::max(std::min(std::max(t, kMinTime), longest), kMinTime);
}

void CKLVPlaybackSession::SetOverviewSampleWidth(double t)
{
    if (!std::isfinite(t))
        return;
    // Raised to the minimum before the comparison, so the stored value is compared with what would
    // really be stored. Sending 0 twice changes the width once at most and asks for no second
    // restart.
    t = std::max(t, kMinTime);
    if (Differs(t, overviewSampleWidth, kTimeTolerance)) {
        overviewSampleWidth = t;
        RestartIf(timeOverviewMode);
    }
}

void CKLVPlaybackSession::SetOverviewSampleSpacing(double t)
{
    if (!std::isfinite(t))
        return;
    t = std::max(t, kMinTime);
    if (Differs(t, overviewSampleSpacing, kTimeTolerance)) {
        overviewSampleSpacing = t;
        // The sampling of the overview matters to a run only in overview mode, so outside it the
        // new value waits without a restart.
        RestartIf(timeOverviewMode);
    }
}

void CKLVPlaybackSession::SetOverviewAutoSamples(bool on)
{
    if (on != overviewAutoSamples) {
        overviewAutoSamples = on;
        RestartIf(timeOverviewMode);
    }
}

void CKLVPlaybackSession::SetAutoStartTime(bool on)
{
    if (on != autoStartTime) {
        // One flag serves both ranges: SetStartTime and SetOverviewStartTime each clear it when
        // they store a new time.
        autoStartTime = on;
        RestartIf(!timeOverviewMode);
    }
}

void CKLVPlaybackSession::SetAutoStopTime(bool on)
{
    if (on != autoStopTime) {
        autoStopTime = on;
        RestartIf(!timeOverviewMode);
    }
}

// A new time also switches the automatic start off. The time already stored, sent again, changes
// nothing: if the automatic start is on it stays on.
void CKLVPlaybackSession::SetStartTime(double t)
{
    CKTraced("CKLVPlaybackSession::SetStartTime", [&] {
        if (!(t >= 0.0) || !std::isfinite(t))
            Raise("Invalid start time.");
        if (Differs(t, startTime, kTimeTolerance)) {
            startTime = t;
            autoStartTime = false;
            RestartIf(!timeOverviewMode);
        }
    });
}

// Works as SetStartTime does for the other end. The stop is not compared with the start here, so
// the pair may be out of order between two requests.
void CKLVPlaybackSession::SetStopTime(double t)
{
    CKTraced("CKLVPlaybackSession::SetStopTime", [&] {
        if (!(t >= 0.0) || !std::isfinite(t))
            Raise("Invalid stop time.");
        if (Differs(t, stopTime, kTimeTolerance)) {
            stopTime = t;
            autoStopTime = false;
            RestartIf(!timeOverviewMode);
        }
    });
}

// A time that is not finite is passed over without an error. The restart rule is the reverse of
// SetStartTime's: this time asks for one only in overview mode, that one only outside it.
void CKLVPlaybackSession::SetOverviewStartTime(double t)
{
    if (std::isfinite(t) && Differs(t, overviewStartTime, kTimeTolerance)) {
        overviewStartTime = t;
        autoStartTime = false;
        RestartIf(timeOverviewMode);
    }
}

void CKLVPlaybackSession::SetOverviewStopTime(double t)
{
    CKTraced("CKLVPlaybackSession::SetOverviewStopTime", [&] {
        if (!(t >= 0.0) || !std::isfinite(t))
            Raise("Invalid overview stop time.");
        if (Differs(t, overviewStopTime, kTimeTolerance)) {
            overviewStopTime = t;
            autoStopTime = false;
            RestartIf(timeOverviewMode);
        }
    });
}

// Works on a session member handed in by reference and raises the flag of its scale only for a
// change beyond 1e-4 dB. The result tells the caller whether anything was stored, so that
// follow-up steps such as a restart happen only for a real change. NaN is turned down here for all
// the magnitude setters.
bool CKLVPlaybackSession::ChangeMagnitude(float& field, float value, bool& changedFlag)
{
    if (std::isnan(value) || !Differs(value, field, kMagnitudeTolerance))
        return false;
    field = value;
    changedFlag = true;
    return true;
}

void CKLVPlaybackSession::SetFdMagnitudeMin(float v)
{
    // The value stands first in std::max on purpose: a NaN then comes through and ChangeMagnitude
    // turns it down, while the reverse order would turn it into the floor. With applyToSpgm on,
    // the spectrogram receives the clamped value: -250 gives -200 on both scales.
    if (ChangeMagnitude(fdMagnitudeMin, std::max(v, kMagnitudeFloor), fdScaleChanged) && applyToSpgm)
        SetSpgmMagnitudeMin(fdMagnitudeMin);
}

void CKLVPlaybackSession::SetFdMagnitudeMax(float v)
{
    // The same with std::min for the top: 75 is stored as 60, and the spectrogram follows only
    // when this limit really changed.
    if (ChangeMagnitude(fdMagnitudeMax, std::min(v, kMagnitudeCeiling), fdScaleChanged) && applyToSpgm)
        SetSpgmMagnitudeMax(fdMagnitudeMax);
}

void CKLVPlaybackSession::SetTdMagnitudeMin(float v)
{
    // A time-domain limit asks for a restart in overview mode only; otherwise raising
    // tdScaleChanged is enough.
    if (ChangeMagnitude(tdMagnitudeMin, std::max(v, kMagnitudeFloor), tdScaleChanged))
        RestartIf(timeOverviewMode);
}

void CKLVPlaybackSession::SetTdMagnitudeMax(float v)
{
    if (ChangeMagnitude(tdMagnitudeMax, std::min(v, kMagnitudeCeiling), tdScaleChanged))
        RestartIf(timeOverviewMode);
}

void CKLVPlaybackSession::SetSpgmMagnitudeMin(float v)
{
    // The result is not needed: a new spectrogram limit raises its flag and asks for no restart in
    // either mode.
    ChangeMagnitude(spgmMagnitudeMin, std::max(v, kMagnitudeFloor), spgmScaleChanged);
}

void CKLVPlaybackSession::SetSpgmMagnitudeMax(float v)
{
    ChangeMagnitude(spgmMagnitudeMax, std::min(v, kMagnitudeCeiling), spgmScaleChanged);
}

void CKLVPlaybackSession::SetTimeScaleMin(double t)
{
    CKTraced("CKLVPlaybackSession::SetTimeScaleMin", [&] {
        if (!(t >= 0.0) || !std::isfinite(t))
            Raise("Invalid time scale min value.");
        if (Differs(t, timeScaleMin, kTimeTolerance))
            timeScaleMin = t;
    });
}

void CKLVPlaybackSession::SetTimeScaleMax(double t)
{
    CKTraced("CKLVPlaybackSession::SetTimeScaleMax", [&] {
        if (!(t >= 0.0) || !std::isfinite(t))
            Raise("Invalid time scale max value.");
        if (Differs(t, timeScaleMax, kTimeTolerance))
            timeScaleMax = t;
    });
}

void CKLVPlaybackSession::SetSaveDirectoryName(const char* name)
{
    CKTraced("CKLVPlaybackSession::SetSaveDirectoryName", [&] {
        if (!name)
            Raise("Null pointer to playback save file directory name.");
        saveDirectoryName = name;
        // Called once the new name is stored, so that the preparation works with it and not with
        // the former directory.
        PrepareFileSaving();
    });
}

void CKLVPlaybackSession::SetScrlSpgmSaveInterval(double t)
{
    // At least one screen of spectrogram rows.
    if (!std::isnan(t))
        scrlSpgmSaveInterval = AtLeastAScreen(t);
}

// Held to the same lower limit as the interval of the scrolling spectrogram; NaN leaves the
// interval as it was.
void CKLVPlaybackSession::SetPersSpecSaveInterval(double t)
{
    if (!std::isnan(t))
        persSpecSaveInterval = AtLeastAScreen(t);
}

// With spanEarlier the replay begins one screen before t. Without a sample rate a screen counts as
// 0 s, which avoids the division by zero and makes spanEarlier of no effect.
void CKLVPlaybackSession::SetReplayTime(double t, bool spanEarlier)
{
    if (!std::isfinite(t))
        return;
    // The time one screen of spectrogram rows covers.
    const double screen = sampleRate != 0.0 ? numTimePoints * static_cast<double>(incrementSamples) / sampleRate
                                            : 0.0;
    // Counted from startTime and held at 0 or above. With 200 rows of 1000 samples at 1000000 per
    // second a screen is 0.2 s; for startTime 1.0 and spanEarlier, t = 1.5 gives 0.3, and t = 1.1
    // would give -0.1 and becomes 0.
    replayTime = std::max((spanEarlier ? t - screen : t) - startTime, 0.0);
}

void CKLVPlaybackSession::RefreshPointCounts()
{
    try {
        CKTraced("CKLVPlaybackSession::RefreshPointCounts", [&] {
            // Goes first, so that the spectrum and the displays are sized from counts already
            // brought up to date. The two pictures share the number of frequency points across,
            // but one has time points down its side and the other power points.
            UpdateAutoPoints();
            spectrum.SetStartStop(numFreqPoints, startFreq, stopFreq, freqOrigin, referenceFreq);
            SetOn(gSpgmMgrThread, numFreqPoints, SpgmMgrParamHorizNumPoints, PlotScrollingSpectrogram);
            SetOn(gSpgmMgrThread, numTimePoints, SpgmMgrParamVertNumPoints, PlotScrollingSpectrogram);
            SetOn(gSpgmMgrThread, numFreqPoints, SpgmMgrParamHorizNumPoints, PlotPersistenceSpectrum);
            SetOn(gSpgmMgrThread, numPowerPoints, SpgmMgrParamVertNumPoints, PlotPersistenceSpectrum);
        });
    } catch (CKError* e) {
        // A display re-laid while the program shuts down asks for this after
        // the data manager or a display has stopped serving: the next run
        // sizes the pictures anyway, and a box here would hold up the exit.
        const char* text = e->GetMessage();
        // Only the error with exactly this text ends here. Any other, or one without a text, goes
        // on to the caller as the same object. The one that ends here has to be deleted, since
        // nobody further out receives it.
        if (!text || std::strcmp(text, CKThreadQueue::kNotServingText) != 0)
            throw;
        delete e;
    }
}

// ---- requests ----

void CKLVPlaybackSession::SetParam(CKGetSetData* record)
{
    // The id in the record picks the case, and each value is read through a reader that checks its
    // kind, so a record of the wrong kind raises an error before its setting is touched.
    CKTraced("CKLVPlaybackSession::SetParam", [&] {
        if (!record)
            Raise("Null pointer to input data.");
        const CKGetSetData& r = *record;
        // A flag whose change restarts a run.
        auto restartFlag = [&](bool& field) {
            // Read into a local first: a record of the wrong kind raises here, before the field or
            // settingsChanged is altered.
            const bool v = BoolOf(r);
            RestartIf(v != field);
            field = v;
        };
        switch (static_cast<PlaybackParam>(r.paramType)) {
        case PlaybackParam::Status: SetStatus(IntOf(r)); return;
        case PlaybackParam::StatusBar:
            // A null pointer is accepted here, where RecordOf would refuse it.
            statusBar = static_cast<CKStatusBar*>(Expect(r, GetSetDataType::Pointer).pointerValue);
            return;
        case PlaybackParam::RepeatType: SetRepeatType(IntOf(r)); return;
        case PlaybackParam::Direction: SetPlaybackDirection(IntOf(r)); return;
        case PlaybackParam::AutoNumFreqPoints: restartFlag(autoNumFreqPoints); return;
        case PlaybackParam::NumFreqPoints: SetNumFreqPoints(IntOf(r)); return;
        case PlaybackParam::AutoNumTimePoints: restartFlag(autoNumTimePoints); return;
        case PlaybackParam::NumTimePoints: SetNumTimePoints(IntOf(r)); return;
        case PlaybackParam::AutoNumPowerPoints: restartFlag(autoNumPowerPoints); return;
        case PlaybackParam::NumPowerPoints: SetNumPowerPoints(IntOf(r)); return;
        case PlaybackParam::AutoFreqLimits: restartFlag(autoFreqLimits); return;
        case PlaybackParam::StartFreq: SetStartFreq(DoubleOf(r)); return;
        case PlaybackParam::StopFreq: SetStopFreq(DoubleOf(r)); return;
        // Like the bandwidth itself, this switch is stored without asking for a restart.
        case PlaybackParam::AutoRBW: autoRBW = BoolOf(r); return;
        case PlaybackParam::RBW: SetRBW(DoubleOf(r)); return;
        case PlaybackParam::AutoTimeIncrement: restartFlag(autoTimeIncrement); return;
        case PlaybackParam::TimeIncrement: SetTimeIncrement(DoubleOf(r)); return;
        case PlaybackParam::AutoJumpTime: autoJumpTime = BoolOf(r); return;
        case PlaybackParam::JumpTime: jumpTime = DoubleOf(r); return;
        case PlaybackParam::OverviewSampleWidth: SetOverviewSampleWidth(DoubleOf(r)); return;
        case PlaybackParam::OverviewSampleSpacing: SetOverviewSampleSpacing(DoubleOf(r)); return;
        case PlaybackParam::OverviewAutoSamples: SetOverviewAutoSamples(BoolOf(r)); return;
        case PlaybackParam::OverviewStartTime: SetOverviewStartTime(DoubleOf(r)); return;
        case PlaybackParam::OverviewStopTime: SetOverviewStopTime(DoubleOf(r)); return;
        case PlaybackParam::ApplyToOverviewTimes: applyToOverviewTimes = BoolOf(r); return;
        case PlaybackParam::AutoStartTime: SetAutoStartTime(BoolOf(r)); return;
        case PlaybackParam::StartTime: SetStartTime(DoubleOf(r)); return;
        case PlaybackParam::AutoStopTime: SetAutoStopTime(BoolOf(r)); return;
        case PlaybackParam::StopTime: SetStopTime(DoubleOf(r)); return;
        case PlaybackParam::SaveDirectoryName:
            SetSaveDirectoryName(Expect(r, GetSetDataType::String).stringValue.c_str());
            return;
        case PlaybackParam::SaveScrlSpgm: saveScrlSpgm = BoolOf(r); return;
        case PlaybackParam::ScrlSpgmSaveInterval: SetScrlSpgmSaveInterval(DoubleOf(r)); return;
        case PlaybackParam::SavePersSpec: savePersSpec = BoolOf(r); return;
        case PlaybackParam::PersSpecSaveInterval: SetPersSpecSaveInterval(DoubleOf(r)); return;
        case PlaybackParam::Span: SetSpan(DoubleOf(r)); return;
        case PlaybackParam::AbsoluteFreq: {
            // The request carries a Bool but the field is a number, which GetParam gives back as
            // an Int; a requester has to send one kind and expect the other.
            const int v = BoolOf(r) ? 1 : 0;
            RestartIf(v != absoluteFreq);
            absoluteFreq = v;
            return;
        }
        case PlaybackParam::FreqOrigin: SetFreqOrigin(DoubleOf(r)); return;
        case PlaybackParam::AbsoluteTime: restartFlag(absoluteTime); return;
        case PlaybackParam::TimeScaleMax: SetTimeScaleMax(DoubleOf(r)); return;
        case PlaybackParam::TimeScaleMin: SetTimeScaleMin(DoubleOf(r)); return;
        case PlaybackParam::FdScaleMin: SetFdMagnitudeMin(FloatOf(r)); return;
        case PlaybackParam::FdScaleMax: SetFdMagnitudeMax(FloatOf(r)); return;
        // Sets the switch alone. The spectrogram limits stay as they are until a frequency-domain
        // limit changes, because only SetFdMagnitudeMin and SetFdMagnitudeMax carry values over.
        case PlaybackParam::ApplyToSpgm: applyToSpgm = BoolOf(r); return;
        case PlaybackParam::Persistence: persistence = IntOf(r); return;
        case PlaybackParam::TdScaleMin: SetTdMagnitudeMin(FloatOf(r)); return;
        case PlaybackParam::TdScaleMax: SetTdMagnitudeMax(FloatOf(r)); return;
        case PlaybackParam::SpgmScaleMin: SetSpgmMagnitudeMin(FloatOf(r)); return;
        case PlaybackParam::SpgmScaleMax: SetSpgmMagnitudeMax(FloatOf(r)); return;
        case PlaybackParam::FreqSettingsRecord: SetFreqSettings(*RecordOf<FreqSettings>(r)); return;
        case PlaybackParam::TimeSettingsRecord: SetTimeSettings(*RecordOf<TimeSettings>(r)); return;
        case PlaybackParam::ScaleSettingsRecord: SetScaleSettings(*RecordOf<ScaleSettings>(r)); return;
        case PlaybackParam::CalcSettingsForFile: CalcSettingsForFile(); return;
        // RunCheck gets the requester's own record by reference, so what it writes there is the
        // answer. This makes the case a set request that also returns something.
        case PlaybackParam::Check: RunCheck(*RecordOf<PlaybackCheck>(r)); return;
        default: Raise("Unknown parameter type.");
        }
    });
}

void CKLVPlaybackSession::SetParamNoWait(CKGetSetData* record)
{
    // Serves its own choice of ids: actions such as jumps and replay beside changes of single
    // values. Some ids are shared with SetParam, but one handled only there, such as RBW, raises
    // an error here.
    CKTraced("CKLVPlaybackSession::SetParamNoWait", [&] {
        if (!record)
            Raise("Null pointer to input data.");
        const CKGetSetData& r = *record;
        switch (static_cast<PlaybackParam>(r.paramType)) {
        case PlaybackParam::TimeIncrementFactor:
            // The factor is applied to the increment in force, even one chosen automatically: 2 on
            // 0.01 s asks for 0.02 s, which SetTimeIncrement still holds to its limits. The
            // automatic choice is then switched off, so the result counts as a value set by hand.
            SetTimeIncrement(FloatOf(r) * timeIncrement);
            autoTimeIncrement = false;
            return;
        case PlaybackParam::OverviewAutoSamples: SetOverviewAutoSamples(BoolOf(r)); return;
        case PlaybackParam::OverviewStartTime: SetOverviewStartTime(DoubleOf(r)); return;
        case PlaybackParam::OverviewStopTime: SetOverviewStopTime(DoubleOf(r)); return;
        // The record has one value, so the spanEarlier switch travels in its index: 0 for the time
        // itself, anything else for one screen earlier.
        case PlaybackParam::ReplayTime: SetReplayTime(DoubleOf(r), r.index != 0); return;
        case PlaybackParam::JumpForward: JumpForward(); return;
        case PlaybackParam::JumpReverse: JumpReverse(); return;
        case PlaybackParam::Replay: Replay(); return;
        case PlaybackParam::RestartForward:
            // Overview mode is off before the command is posted, so the command cannot find the
            // session still in it.
            timeOverviewMode = false;
            CKMainWndwLink::PostCommand(res::ID_PLAYBACK_PLAY_FORWARD);
            // Holds up the session's own thread, so it serves no further request for this half
            // second.
            plat::SleepMs(500);
            return;
        case PlaybackParam::StopTimeOverview:
            // Without a running overview the request does nothing, so a second one neither touches
            // the status nor posts another command.
            if (timeOverviewRunning) {
                timeOverviewRunning = false;
                // Ends a run in progress; an idle session stays idle, so the
                // next start is not taken for the end of a run.
                if (MajorState(status) != StatusIdle)
                    status = StatusFinishing;
                timeOverviewMode = false;
                CKMainWndwLink::PostCommand(res::ID_START_TIME_OVERVIEW);
            }
            return;
        case PlaybackParam::StartTime: SetStartTime(DoubleOf(r)); return;
        case PlaybackParam::StopTime: SetStopTime(DoubleOf(r)); return;
        case PlaybackParam::ZoomMode: SetZoomMode(IntOf(r)); return;
        case PlaybackParam::ZoomStartFreq: SetZoomStartFreq(DoubleOf(r)); return;
        case PlaybackParam::ZoomStopFreq: SetZoomStopFreq(DoubleOf(r)); return;
        case PlaybackParam::FdMagnitudeMin: SetFdMagnitudeMin(std::max(FloatOf(r), kMagnitudeFloor)); return;
        case PlaybackParam::FdMagnitudeMax: SetFdMagnitudeMax(std::min(FloatOf(r), kMagnitudeCeiling)); return;
        case PlaybackParam::TdMagnitudeMin: SetTdMagnitudeMin(std::max(FloatOf(r), kMagnitudeFloor)); return;
        case PlaybackParam::TdMagnitudeMax: SetTdMagnitudeMax(std::min(FloatOf(r), kMagnitudeCeiling)); return;
        case PlaybackParam::FdScaleMin: SetFdMagnitudeMin(FloatOf(r)); return;
        case PlaybackParam::FdScaleMax: SetFdMagnitudeMax(FloatOf(r)); return;
        case PlaybackParam::TdScaleMin: SetTdMagnitudeMin(FloatOf(r)); return;
        case PlaybackParam::TdScaleMax: SetTdMagnitudeMax(FloatOf(r)); return;
        case PlaybackParam::RefreshPointCounts: RefreshPointCounts(); return;
        case PlaybackParam::Autoscale: Autoscale(); return;
        default: Raise("Unknown parameter type.");
        }
    });
}

void CKLVPlaybackSession::GetParam(CKGetSetData* record)
{
    // The answer goes into the requester's record together with its kind, which tells the
    // requester which field to read. For an unknown id an error is raised and the record stays as
    // it came.
    CKTraced("CKLVPlaybackSession::GetParam", [&] {
        if (!record)
            Raise("Null pointer to input data.");
        CKGetSetData& r = *record;
        auto giveBool = [&r](bool v) {
            r.boolValue = v;
            r.dataType = GetSetDataType::Bool;
        };
        auto giveInt = [&r](int v) {
            r.intValue = v;
            r.dataType = GetSetDataType::Int;
        };
        auto giveFloat = [&r](float v) {
            r.floatValue = v;
            r.dataType = GetSetDataType::Float;
        };
        auto giveDouble = [&r](double v) {
            r.doubleValue = v;
            r.dataType = GetSetDataType::Double;
        };
        // A new record the requester owns.
        auto giveRecord = [&]<class Rec>(void (CKLVPlaybackSession::*get)(Rec&) const) {
            // The unique_ptr frees the record if filling it fails; release then passes it to the
            // requester, who must delete it, as Get in CKLVPlaybackRequests does. Rec follows from
            // the getter passed in, so the type created matches the getter.
            auto out = std::make_unique<Rec>();
            (this->*get)(*out);
            r.pointerValue = out.release();
            r.dataType = GetSetDataType::Pointer;
        };
        switch (static_cast<PlaybackParam>(r.paramType)) {
        case PlaybackParam::Status: giveInt(status); return;
        case PlaybackParam::RepeatType: giveInt(repeatType); return;
        case PlaybackParam::Direction: giveInt(direction); return;
        case PlaybackParam::AutoNumFreqPoints: giveBool(autoNumFreqPoints); return;
        case PlaybackParam::NumFreqPoints: giveInt(numFreqPoints); return;
        case PlaybackParam::AutoNumTimePoints: giveBool(autoNumTimePoints); return;
        case PlaybackParam::NumTimePoints: giveInt(numTimePoints); return;
        case PlaybackParam::AutoNumPowerPoints: giveBool(autoNumPowerPoints); return;
        case PlaybackParam::NumPowerPoints: giveInt(numPowerPoints); return;
        case PlaybackParam::AutoFreqLimits: giveBool(autoFreqLimits); return;
        case PlaybackParam::StartFreq: giveDouble(startFreq); return;
        case PlaybackParam::StopFreq: giveDouble(stopFreq); return;
        case PlaybackParam::SampleRate: giveDouble(sampleRate); return;
        case PlaybackParam::AutoRBW: giveBool(autoRBW); return;
        case PlaybackParam::RBW: giveDouble(rbw); return;
        case PlaybackParam::AutoTimeIncrement: giveBool(autoTimeIncrement); return;
        case PlaybackParam::TimeIncrement: giveDouble(timeIncrement); return;
        case PlaybackParam::AutoJumpTime: giveBool(autoJumpTime); return;
        case PlaybackParam::JumpTime: giveDouble(jumpTime); return;
        case PlaybackParam::OverviewSampleWidth: giveDouble(overviewSampleWidth); return;
        case PlaybackParam::OverviewSampleSpacing: giveDouble(overviewSampleSpacing); return;
        case PlaybackParam::OverviewAutoSamples: giveBool(overviewAutoSamples); return;
        case PlaybackParam::OverviewStartTime: giveDouble(overviewStartTime); return;
        case PlaybackParam::OverviewStopTime: giveDouble(overviewStopTime); return;
        case PlaybackParam::ApplyToOverviewTimes: giveBool(applyToOverviewTimes); return;
        case PlaybackParam::AutoStartTime: giveBool(autoStartTime); return;
        case PlaybackParam::StartTime: giveDouble(startTime); return;
        case PlaybackParam::AutoStopTime: giveBool(autoStopTime); return;
        case PlaybackParam::StopTime: giveDouble(stopTime); return;
        case PlaybackParam::SaveDirectoryName:
            // The record carries its own copy of the text.
            r.stringValue = saveDirectoryName;
            r.dataType = GetSetDataType::String;
            return;
        case PlaybackParam::SaveScrlSpgm: giveBool(saveScrlSpgm); return;
        case PlaybackParam::ScrlSpgmSaveInterval: giveDouble(scrlSpgmSaveInterval); return;
        case PlaybackParam::SavePersSpec: giveBool(savePersSpec); return;
        case PlaybackParam::PersSpecSaveInterval: giveDouble(persSpecSaveInterval); return;
        case PlaybackParam::Span: giveDouble(span); return;
        case PlaybackParam::AbsoluteFreq: giveInt(absoluteFreq); return;
        case PlaybackParam::FreqOrigin: giveDouble(freqOrigin); return;
        case PlaybackParam::AbsoluteTime: giveBool(absoluteTime); return;
        case PlaybackParam::TimeScaleMax: giveDouble(timeScaleMax); return;
        case PlaybackParam::TimeScaleMin: giveDouble(timeScaleMin); return;
        case PlaybackParam::FdScaleMin: giveFloat(fdMagnitudeMin); return;
        case PlaybackParam::FdScaleMax: giveFloat(fdMagnitudeMax); return;
        case PlaybackParam::ApplyToSpgm: giveBool(applyToSpgm); return;
        case PlaybackParam::Persistence: giveInt(persistence); return;
        case PlaybackParam::TdScaleMin: giveFloat(tdMagnitudeMin); return;
        case PlaybackParam::TdScaleMax: giveFloat(tdMagnitudeMax); return;
        case PlaybackParam::SpgmScaleMin: giveFloat(spgmMagnitudeMin); return;
        case PlaybackParam::SpgmScaleMax: giveFloat(spgmMagnitudeMax); return;
        case PlaybackParam::FreqSettingsRecord: giveRecord(&CKLVPlaybackSession::GetFreqSettings); return;
        case PlaybackParam::TimeSettingsRecord: giveRecord(&CKLVPlaybackSession::GetTimeSettings); return;
        case PlaybackParam::ScaleSettingsRecord: giveRecord(&CKLVPlaybackSession::GetScaleSettings); return;
        default: Raise("Unknown parameter type.");
        }
    });
}

// ---- the settings records of the control pages ----

void CKLVPlaybackSession::GetFreqSettings(FreqSettings& out) const
{
    // Copies the numbers whether or not they are chosen automatically, so a page can show the
    // values in force. usableBandwidth, freqOrigin and sampleRate are for information only:
    // SetFreqSettings does not read them back.
    out.autoFreqLimits = autoFreqLimits;
    out.absoluteFreq = absoluteFreq;
    out.autoReferenceFreq = autoReferenceFreq;
    out.startFreq = startFreq;
    out.stopFreq = stopFreq;
    out.referenceFreq = referenceFreq;
    out.span = span;
    out.usableBandwidth = usableBandwidth;
    out.freqOrigin = freqOrigin;
    out.sampleRate = sampleRate;
    out.autoRBW = autoRBW;
    out.rbw = rbw;
    out.repeatType = repeatType;
    out.autoNumFreqPoints = autoNumFreqPoints;
    out.numFreqPoints = numFreqPoints;
    out.autoNumPowerPoints = autoNumPowerPoints;
    out.numPowerPoints = numPowerPoints;
    out.persistence = persistence;
}

void CKLVPlaybackSession::SetFreqSettings(const FreqSettings& in)
{
    // Applied in order, so a value that a setter refuses ends the work there, with the fields
    // before it already stored. Numbers belonging to an automatic choice are ignored, since the
    // record may still carry the figures last computed.
    CKTraced("CKLVPlaybackSession::SetFreqSettings", [&] {
        // Switching between automatic and typed limits asks for a restart by itself, even when the
        // frequencies that follow equal the stored ones and their setters see no change.
        RestartIf(in.autoFreqLimits != autoFreqLimits);
        autoFreqLimits = in.autoFreqLimits;
        RestartIf(in.absoluteFreq != absoluteFreq);
        absoluteFreq = in.absoluteFreq;
        autoReferenceFreq = in.autoReferenceFreq;
        if (!autoFreqLimits) {
            SetStartFreq(in.startFreq);
            SetStopFreq(in.stopFreq);
            // Screened and compared in place, as the reference has no setter here. It counts only
            // with typed limits, and a new one is stored without asking for a restart.
            if (std::isfinite(in.referenceFreq) && Differs(in.referenceFreq, referenceFreq, kFreqTolerance))
                referenceFreq = in.referenceFreq;
            SetSpan(in.span);
        }
        autoRBW = in.autoRBW;
        if (!autoRBW)
            SetRBW(in.rbw);
        SetRepeatType(in.repeatType);
        RestartIf(in.autoNumFreqPoints != autoNumFreqPoints);
        autoNumFreqPoints = in.autoNumFreqPoints;
        if (!autoNumFreqPoints)
            SetNumFreqPoints(in.numFreqPoints);
        RestartIf(in.autoNumPowerPoints != autoNumPowerPoints);
        autoNumPowerPoints = in.autoNumPowerPoints;
        if (!autoNumPowerPoints)
            SetNumPowerPoints(in.numPowerPoints);
        persistence = in.persistence;
    });
}

void CKLVPlaybackSession::GetTimeSettings(TimeSettings& out) const
{
    // Every field given out here is read back by SetTimeSettings, though the origin and the start
    // and stop times count there only when their automatic or file switch is off.
    out.useFileTimeOrigin = useFileTimeOrigin;
    out.timeOrigin = timeOrigin;
    out.absoluteTime = absoluteTime;
    out.autoStartTime = autoStartTime;
    out.autoStopTime = autoStopTime;
    out.startTime = startTime;
    out.stopTime = stopTime;
    out.applyToOverviewTimes = applyToOverviewTimes;
    out.autoTimeIncrement = autoTimeIncrement;
    out.timeIncrement = timeIncrement;
    out.autoJumpTime = autoJumpTime;
    out.jumpTime = jumpTime;
    out.overviewStartTime = overviewStartTime;
    out.overviewStopTime = overviewStopTime;
    out.overviewAutoSamples = overviewAutoSamples;
    out.overviewSampleWidth = overviewSampleWidth;
    out.overviewSampleSpacing = overviewSampleSpacing;
    out.autoNumTimePoints = autoNumTimePoints;
    out.numTimePoints = numTimePoints;
}

void CKLVPlaybackSession::SetTimeSettings(const TimeSettings& in)
{
    CKTraced("CKLVPlaybackSession::SetTimeSettings", [&] {
        useFileTimeOrigin = in.useFileTimeOrigin;
        // With the file's origin in use the typed one is ignored and the stored one stays, ready
        // for when the switch is turned off again.
        if (!useFileTimeOrigin)
            timeOrigin = in.timeOrigin;
        RestartIf(in.absoluteTime != absoluteTime);
        absoluteTime = in.absoluteTime;
        SetAutoStartTime(in.autoStartTime);
        SetAutoStopTime(in.autoStopTime);
        // The setters of the times clear the automatic flags themselves.
        if (!in.autoStartTime) {
            SetOverviewStartTime(in.overviewStartTime);
            SetStartTime(in.startTime);
        }
        // Start and stop are treated apart, so one can be automatic and the other typed. Both the
        // playback and the overview time are taken, and each setter asks for a restart only in its
        // own mode.
        if (!in.autoStopTime) {
            SetStopTime(in.stopTime);
            SetOverviewStopTime(in.overviewStopTime);
        }
        applyToOverviewTimes = in.applyToOverviewTimes;
        RestartIf(in.autoTimeIncrement != autoTimeIncrement);
        autoTimeIncrement = in.autoTimeIncrement;
        // Passed on even when the increment is automatic. The setter holds it to a quarter of the
        // recording and keeps the stored one when there is no recording.
        SetTimeIncrement(in.timeIncrement);
        autoJumpTime = in.autoJumpTime;
        jumpTime = in.jumpTime;
        SetOverviewAutoSamples(in.overviewAutoSamples);
        SetOverviewSampleWidth(in.overviewSampleWidth);
        SetOverviewSampleSpacing(in.overviewSampleSpacing);
        RestartIf(in.autoNumTimePoints != autoNumTimePoints);
        autoNumTimePoints = in.autoNumTimePoints;
        // Set whatever the automatic switch says, so the record needs a count above zero in either
        // case; the setter raises an error for anything else.
        SetNumTimePoints(in.numTimePoints);
    });
}

void CKLVPlaybackSession::GetScaleSettings(ScaleSettings& out) const
{
    out.tdMagnitudeMin = tdMagnitudeMin;
    out.tdMagnitudeMax = tdMagnitudeMax;
    out.fdMagnitudeMin = fdMagnitudeMin;
    out.fdMagnitudeMax = fdMagnitudeMax;
    out.applyToSpgm = applyToSpgm;
    out.spgmMagnitudeMin = spgmMagnitudeMin;
    out.spgmMagnitudeMax = spgmMagnitudeMax;
}

void CKLVPlaybackSession::SetScaleSettings(const ScaleSettings& in)
{
    // These setters clamp to the allowed range and raise the scale flags only for real changes, so
    // handing back an unchanged record has no effect.
    SetTdMagnitudeMin(in.tdMagnitudeMin);
    SetTdMagnitudeMax(in.tdMagnitudeMax);
    SetFdMagnitudeMin(in.fdMagnitudeMin);
    SetFdMagnitudeMax(in.fdMagnitudeMax);
    // Comes between the two groups. The frequency-domain setters above still act under the former
    // switch and may already have moved the spectrogram limits. The two calls below then set the
    // record's own spectrogram limits, which settle the matter either way.
    applyToSpgm = in.applyToSpgm;
    SetSpgmMagnitudeMin(in.spgmMagnitudeMin);
    SetSpgmMagnitudeMax(in.spgmMagnitudeMax);
}

// ---- settings ----

void CKLVPlaybackSession::SaveSettings()
{
    CKTraced("CKLVPlaybackSession::SaveSettings", [&] {
        // Automatic values are written along with their switches, so a saved file holds the
        // numbers last in force as well. Nothing is adjusted on the way out.
        CKAppState::SetValue(key::AutoRBW, autoRBW);
        CKAppState::SetValue(key::RBW, rbw);
        CKAppState::SetValue(key::AutoNumFreqPoints, autoNumFreqPoints);
        // The cast gives SetValue a plain int whatever integer type the field has; recallInt does
        // the reverse on the way back.
        CKAppState::SetValue(key::NumFreqPoints, static_cast<int>(numFreqPoints));
        CKAppState::SetValue(key::AutoNumPowerPoints, autoNumPowerPoints);
        CKAppState::SetValue(key::NumPowerPoints, static_cast<int>(numPowerPoints));
        CKAppState::SetValue(key::RepeatType, static_cast<int>(repeatType));
        CKAppState::SetValue(key::AutoFreqLimits, autoFreqLimits);
        CKAppState::SetValue(key::StartFreq, startFreq);
        CKAppState::SetValue(key::StopFreq, stopFreq);
        CKAppState::SetValue(key::AbsoluteFreq, static_cast<int>(absoluteFreq));
        CKAppState::SetValue(key::AutoReferenceFreq, autoReferenceFreq);
        CKAppState::SetValue(key::ReferenceFreq, referenceFreq);
        CKAppState::SetValue(key::AutoStartTime, autoStartTime);
        CKAppState::SetValue(key::StartTime, startTime);
        CKAppState::SetValue(key::AutoStopTime, autoStopTime);
        CKAppState::SetValue(key::StopTime, stopTime);
        CKAppState::SetValue(key::AbsoluteTime, absoluteTime);
        CKAppState::SetValue(key::AutoNumTimePoints, autoNumTimePoints);
        CKAppState::SetValue(key::NumTimePoints, static_cast<int>(numTimePoints));
        CKAppState::SetValue(key::AutoTimeIncrement, autoTimeIncrement);
        CKAppState::SetValue(key::TimeIncrement, timeIncrement);
        CKAppState::SetValue(key::AutoJumpTime, autoJumpTime);
        CKAppState::SetValue(key::JumpTime, jumpTime);
        CKAppState::SetValue(key::ApplyToOverviewTimes, applyToOverviewTimes);
        CKAppState::SetValue(key::OverviewStartTime, overviewStartTime);
        CKAppState::SetValue(key::OverviewStopTime, overviewStopTime);
        CKAppState::SetValue(key::OverviewSamplesWidth, overviewSampleWidth);
        CKAppState::SetValue(key::OverviewSamplesSpacing, overviewSampleSpacing);
        CKAppState::SetValue(key::OverviewAutoSamples, overviewAutoSamples);
        CKAppState::SetValue(key::UseFileTimeOrigin, useFileTimeOrigin);
        // The time origin takes no key from the list above; RecallSettings reads it back in the
        // same way, so the two calls have to stay a pair.
        CKAppState::SetValue(timeOrigin);
        CKAppState::SetValue(key::SaveScrlSpgm, saveScrlSpgm);
        CKAppState::SetValue(key::SaveScrlSpgmInterval, scrlSpgmSaveInterval);
        CKAppState::SetValue(key::SavePersSpec, savePersSpec);
        CKAppState::SetValue(key::SavePersSpecInterval, persSpecSaveInterval);
        CKAppState::SetValue(key::SaveDirectoryName, saveDirectoryName);
        CKAppState::SetValue(key::TdMagnitudeMin, tdMagnitudeMin);
        CKAppState::SetValue(key::TdMagnitudeMax, tdMagnitudeMax);
        CKAppState::SetValue(key::FdMagnitudeMin, fdMagnitudeMin);
        CKAppState::SetValue(key::FdMagnitudeMax, fdMagnitudeMax);
        CKAppState::SetValue(key::Persistence, static_cast<int>(persistence));
        CKAppState::SetValue(key::ApplyToSpgm, applyToSpgm);
        CKAppState::SetValue(key::SpgmMagnitudeMin, spgmMagnitudeMin);
        CKAppState::SetValue(key::SpgmMagnitudeMax, spgmMagnitudeMax);
    });
}

void CKLVPlaybackSession::RecallSettings()
{
    CKTraced("CKLVPlaybackSession::RecallSettings", [&] {
        // Any run ends at once, without the clean-up of a finishing run,
        // but as a new recording ends it: a progress left on the status bar
        // would stay there until the next run.
        EndRunAtOnce();
        // The data manager has served its own recall before this one, so
        // the recording there is now is the one the file names. What is
        // checked against a recording below is checked against that one,
        // whatever this session knew before: nothing yet, the recording
        // File > Preset closed, another one, or a reset for this one that
        // came while the recording could not yet be seen. Without a
        // recording the last one's information stays, as after Preset.
        ReadFileInfoIfAny();
        // Starts from the field's present value and stores only when the key was found, so a
        // setting the file does not name stays as it is.
        auto recallInt = [](const char* k, int32_t& field) {
            int v = field;
            if (CKAppState::GetValue(k, v))
                field = v;
        };
        // No frequency, time or level of playback is infinite or not a
        // number: a hand-edited "inf" is passed over as a missing key would
        // be, rather than taken and saved as text that recalls to another
        // value.
        auto recallFinite = [](const char* k, double& field) {
            // Reads into a local, so a value that is refused does not reach the field. The result
            // tells callers that go on to a setter whether there is anything to set.
            double v = field;
            if (!CKAppState::GetValue(k, v) || !std::isfinite(v))
                return false;
            field = v;
            return true;
        };
        // A magnitude, read as a double and narrowed, kept as it is (no clamp).
        auto recallMagnitude = [&](const char* k, float& field) {
            // Tested twice because a number can be finite as a double and still too large for a
            // float: 1e300 passes the first test, becomes infinite when narrowed and is then
            // passed over.
            double v = field;
            if (recallFinite(k, v) && std::isfinite(static_cast<float>(v)))
                field = static_cast<float>(v);
        };
        CKAppState::GetValue(key::AutoRBW, autoRBW);
        recallFinite(key::RBW, rbw);
        CKAppState::GetValue(key::AutoNumFreqPoints, autoNumFreqPoints);
        // Goes through the setter, so a count that differs asks for a restart, and one of zero or
        // below raises an error that ends the recall. The initial 0 is not used, since the setter
        // runs only when the key was found.
        if (int n = 0; CKAppState::GetValue(key::NumFreqPoints, n))
            SetNumFreqPoints(n);
        CKAppState::GetValue(key::AutoNumPowerPoints, autoNumPowerPoints);
        if (int n = 0; CKAppState::GetValue(key::NumPowerPoints, n))
            SetNumPowerPoints(n);
        recallInt(key::RepeatType, repeatType);
        CKAppState::GetValue(key::AutoFreqLimits, autoFreqLimits);
        // Stored directly, without SetStartFreq: its tolerance would keep the former value for a
        // saved one less than 1 Hz away, and it would clear freqZoomed.
        recallFinite(key::StartFreq, startFreq);
        recallFinite(key::StopFreq, stopFreq);
        if (int v = absoluteFreq; CKAppState::GetValue(key::AbsoluteFreq, v)) {
            RestartIf(v != absoluteFreq);
            absoluteFreq = v;
        }
        CKAppState::GetValue(key::AutoReferenceFreq, autoReferenceFreq);
        recallFinite(key::ReferenceFreq, referenceFreq);
        // Stands after the limits, the absolute switch and the reference frequency, so that the
        // check finds all the recalled values in place and not a mixture with the former ones.
        CheckUserFreqLimits();
        // One key for both ends, read before the separate ones so that those win where present:
        // with this one true and the separate stop key false, the start is automatic and the stop
        // is not.
        if (bool both = false; CKAppState::GetValue(key::AutoTimeLimits, both)) {
            autoStartTime = both;
            autoStopTime = both;
        }
        CKAppState::GetValue(key::AutoStartTime, autoStartTime);
        // Stored directly, because SetStartTime would clear the automatic switch recalled just
        // above whenever the time differs. The stop time and both overview times below are stored
        // directly as well, and their setters would clear a switch in the same way.
        recallFinite(key::StartTime, startTime);
        CKAppState::GetValue(key::AutoStopTime, autoStopTime);
        recallFinite(key::StopTime, stopTime);
        if (bool v = absoluteTime; CKAppState::GetValue(key::AbsoluteTime, v)) {
            RestartIf(v != absoluteTime);
            absoluteTime = v;
        }
        CKAppState::GetValue(key::AutoNumTimePoints, autoNumTimePoints);
        if (int n = 0; CKAppState::GetValue(key::NumTimePoints, n))
            SetNumTimePoints(n);
        CKAppState::GetValue(key::AutoTimeIncrement, autoTimeIncrement);
        // The setter needs the file information and the sample rate for its upper limit, one
        // reason why the recording is read at the top. Without them it keeps the increment there
        // was.
        if (double t = 0; recallFinite(key::TimeIncrement, t))
            SetTimeIncrement(t);
        CKAppState::GetValue(key::AutoJumpTime, autoJumpTime);
        recallFinite(key::JumpTime, jumpTime);
        CKAppState::GetValue(key::ApplyToOverviewTimes, applyToOverviewTimes);
        recallFinite(key::OverviewStartTime, overviewStartTime);
        recallFinite(key::OverviewStopTime, overviewStopTime);
        // Through the setter, which raises a width below kMinTime to that minimum and, in overview
        // mode, asks for a restart; the spacing is treated alike.
        if (double t = 0; recallFinite(key::OverviewSamplesWidth, t))
            SetOverviewSampleWidth(t);
        if (double t = 0; recallFinite(key::OverviewSamplesSpacing, t))
            SetOverviewSampleSpacing(t);
        if (bool v = overviewAutoSamples; CKAppState::GetValue(key::OverviewAutoSamples, v))
            SetOverviewAutoSamples(v);
        CKAppState::GetValue(key::UseFileTimeOrigin, useFileTimeOrigin);
        CKAppState::GetValue(timeOrigin);
        CKAppState::GetValue(key::SaveScrlSpgm, saveScrlSpgm);
        // An interval that saving will use is held to what the dialog
        // allows, the one kept when the file names none too (else it would
        // save as a value that its next recall holds); one that no save
        // uses stays as written, so that the file saves again as it was
        // recalled.
        recallFinite(key::SaveScrlSpgmInterval, scrlSpgmSaveInterval);
        if (saveScrlSpgm)
            scrlSpgmSaveInterval = AtLeastAScreen(scrlSpgmSaveInterval);
        CKAppState::GetValue(key::SavePersSpec, savePersSpec);
        recallFinite(key::SavePersSpecInterval, persSpecSaveInterval);
        if (savePersSpec)
            persSpecSaveInterval = AtLeastAScreen(persSpecSaveInterval);
        CKAppState::GetValue(key::SaveDirectoryName, saveDirectoryName);
        recallMagnitude(key::TdMagnitudeMin, tdMagnitudeMin);
        recallMagnitude(key::TdMagnitudeMax, tdMagnitudeMax);
        // Stored without the setters, so these limits are not carried over to the spectrogram even
        // while applyToSpgm is on. The spectrogram limits come from their own keys below.
        recallMagnitude(key::FdMagnitudeMin, fdMagnitudeMin);
        recallMagnitude(key::FdMagnitudeMax, fdMagnitudeMax);
        recallInt(key::Persistence, persistence);
        // Read as a plain switch that moves no limits. It takes effect with the next change of a
        // frequency-domain limit.
        CKAppState::GetValue(key::ApplyToSpgm, applyToSpgm);
        recallMagnitude(key::SpgmMagnitudeMin, spgmMagnitudeMin);
        recallMagnitude(key::SpgmMagnitudeMax, spgmMagnitudeMax);
        // What the file leaves to be chosen automatically is chosen for
        // that recording, and the pages and displays show what the session
        // now holds, as after a new recording: nothing derived before the
        // recall (for another recording, or for none) stays on them.
        CalcSettingsForFile();
        ShowSettingsForFile();
    });
}

void CKLVPlaybackSession::Preset()
{
    CKTraced("CKLVPlaybackSession::Preset", [&] {
        // Goes first because it ends the run and shows the recalled settings on the displays. The
        // withdrawal and the resets below have to come after that, or the displays would be filled
        // again once cleared.
        RecallSettings();
        // The data manager closes the recording: nothing of it stays on the
        // displays, also what the run had handed out before it ended. The
        // resets go behind anything this thread sent the displays before.
        WithdrawFromDisplays();
        // Posted, not waited for. A display thread that does not exist is skipped, and one that no
        // longer serves refuses the message without an error here, so a preset during shutdown
        // goes through.
        lvplayback::PostTo(gSpgmMgrThread, MsgResetForNewFile, 0);
        lvplayback::PostTo(gPlotMgrThread, MsgResetForNewFile, 0);
    });
}

int64_t CKLVPlaybackSession::SamplesInFile() const
{
    // Zero stands for no file information at all. Code that subtracts one, as SetTimeIncrement
    // does, has to reckon with -1 and tests fileInfo first.
    return fileInfo ? fileInfo->numPoints : 0;
}
