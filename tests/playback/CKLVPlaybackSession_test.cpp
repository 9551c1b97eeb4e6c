// The playback session's settings: setters with their tolerances, clamps and
// restart flags, its requests, the settings file keys, and the settings it
// derives from a recording's information.

#include "PlaybackHarness.h"
#include "common/TempFolder.h"

#include "framework/CKAppState.h"
#include "framework/CKDialogType.h"
#include "framework/CKMainWndwLink.h"
#include "playback/CKLVPlaybackSession.h"
#include "playback/CKLVPlotMgrWndw.h"
#include "playback/CKLVSpgmMgrWndw.h"
#include "resources/LVResourceIds.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <utility>

namespace {

using lvtest::Raised;
using pbtest::MakeInfo;

// One setter call on a fresh session and what it must leave.
struct SetterCase {
    const char* what;
    std::function<void(CKLVPlaybackSession&)> prepare; // may be null
    std::function<void(CKLVPlaybackSession&)> call;
    std::function<bool(const CKLVPlaybackSession&)> holds;
    bool restart;
    const char* error; // expected message, or null
};

TEST(CKLVPlaybackSessionTest, SettersKeepTheirTolerancesClampsAndRestarts)
{
    using S = CKLVPlaybackSession;
    auto overview = [](S& s) { s.timeOverviewMode = true; };
    const SetterCase cases[] = {
        {"RBW within 1 Hz", nullptr, [](S& s) { s.SetRBW(1000000.9); }, [](const S& s) { return s.rbw == 1e6; },
         false, nullptr},
        {"RBW beyond 1 Hz, no restart", nullptr, [](S& s) { s.SetRBW(1000.0); },
         [](const S& s) { return s.rbw == 1000.0; }, false, nullptr},
        {"RBW 0", nullptr, [](S& s) { s.SetRBW(0.0); }, [](const S& s) { return s.rbw == 1e6; }, false,
         "Invalid resolution bandwidth."},
        {"start freq within 1 Hz", nullptr, [](S& s) { s.SetStartFreq(-75e6 + 0.5); },
         [](const S& s) { return s.startFreq == -75e6; }, false, nullptr},
        {"start freq clears the zoom", [](S& s) { s.freqZoomed = true; }, [](S& s) { s.SetStartFreq(-70e6); },
         [](const S& s) { return s.startFreq == -70e6 && !s.freqZoomed; }, true, nullptr},
        {"span", nullptr, [](S& s) { s.SetSpan(1e6); }, [](const S& s) { return s.span == 1e6; }, true, nullptr},
        {"same number of frequency points", nullptr, [](S& s) { s.SetNumFreqPoints(501); },
         [](const S& s) { return s.numFreqPoints == 501; }, false, nullptr},
        {"new number of frequency points", nullptr, [](S& s) { s.SetNumFreqPoints(256); },
         [](const S& s) { return s.numFreqPoints == 256; }, true, nullptr},
        {"no frequency points", nullptr, [](S& s) { s.SetNumFreqPoints(0); },
         [](const S& s) { return s.numFreqPoints == 501; }, false, "Invalid number of frequency points."},
        {"no time points", nullptr, [](S& s) { s.SetNumTimePoints(0); },
         [](const S& s) { return s.numTimePoints == 401; }, false,
         "Invalid number of scrolling spectrogram time points."},
        {"negative power points", nullptr, [](S& s) { s.SetNumPowerPoints(-1); },
         [](const S& s) { return s.numPowerPoints == 201; }, false,
         "Invalid number of persistence spectrum power points."},
        {"start time within 1e-9 s", nullptr, [](S& s) { s.SetStartTime(5e-10); },
         [](const S& s) { return s.startTime == 0.0 && s.autoStartTime; }, false, nullptr},
        {"start time", nullptr, [](S& s) { s.SetStartTime(0.5); },
         [](const S& s) { return s.startTime == 0.5 && !s.autoStartTime; }, true, nullptr},
        {"start time in time-overview play", overview, [](S& s) { s.SetStartTime(0.5); },
         [](const S& s) { return s.startTime == 0.5; }, false, nullptr},
        {"negative start time", nullptr, [](S& s) { s.SetStartTime(-1.0); },
         [](const S& s) { return s.startTime == 0.0; }, false, "Invalid start time."},
        {"start time that is not a number", nullptr, [](S& s) { s.SetStartTime(std::nan("")); },
         [](const S& s) { return s.startTime == 0.0; }, false, "Invalid start time."},
        {"negative stop time", nullptr, [](S& s) { s.SetStopTime(-1.0); },
         [](const S& s) { return s.stopTime == 1.0; }, false, "Invalid stop time."},
        {"overview start may be negative, clears auto start", nullptr, [](S& s) { s.SetOverviewStartTime(-3.0); },
         [](const S& s) { return s.overviewStartTime == -3.0 && !s.autoStartTime; }, false, nullptr},
        {"overview start in time-overview play", overview, [](S& s) { s.SetOverviewStartTime(2.0); },
         [](const S& s) { return s.overviewStartTime == 2.0; }, true, nullptr},
        {"negative overview stop", nullptr, [](S& s) { s.SetOverviewStopTime(-1.0); },
         [](const S& s) { return s.overviewStopTime == 0.0; }, false, "Invalid overview stop time."},
        {"overview width raised to 1e-10 s", overview, [](S& s) { s.SetOverviewSampleWidth(0.0); },
         [](const S& s) { return s.overviewSampleWidth == 1e-10; }, true, nullptr},
        {"overview spacing outside time-overview play", nullptr, [](S& s) { s.SetOverviewSampleSpacing(0.5); },
         [](const S& s) { return s.overviewSampleSpacing == 0.5; }, false, nullptr},
        {"fd min raised to -200", nullptr, [](S& s) { s.SetFdMagnitudeMin(-250.0f); },
         [](const S& s) { return s.fdMagnitudeMin == -200.0f && s.fdScaleChanged && !s.spgmScaleChanged; },
         false, nullptr},
        {"fd max lowered to 60, also the spectrogram", [](S& s) { s.applyToSpgm = true; },
         [](S& s) { s.SetFdMagnitudeMax(75.0f); },
         [](const S& s) { return s.fdMagnitudeMax == 60.0f && s.spgmMagnitudeMax == 60.0f && s.spgmScaleChanged; },
         false, nullptr},
        {"td min within 0.0001 dB", nullptr, [](S& s) { s.SetTdMagnitudeMin(-90.00005f); },
         [](const S& s) { return s.tdMagnitudeMin == -90.0f && !s.tdScaleChanged; }, false, nullptr},
        {"td min in time-overview play", overview, [](S& s) { s.SetTdMagnitudeMin(-80.0f); },
         [](const S& s) { return s.tdMagnitudeMin == -80.0f && s.tdScaleChanged; }, true, nullptr},
        {"spectrogram max", nullptr, [](S& s) { s.SetSpgmMagnitudeMax(-10.0f); },
         [](const S& s) { return s.spgmMagnitudeMax == -10.0f && s.spgmScaleChanged; }, false, nullptr},
        {"time scale min below 0", nullptr, [](S& s) { s.SetTimeScaleMin(-1.0); },
         [](const S& s) { return s.timeScaleMin == 1.0; }, false, "Invalid time scale min value."},
        {"time increment without a file", nullptr, [](S& s) { s.SetTimeIncrement(0.5); },
         [](const S& s) { return s.timeIncrement == 4e-6; }, false, nullptr},
        {"save interval: at least one screen of rows", nullptr, [](S& s) { s.SetScrlSpgmSaveInterval(0.001); },
         [](const S& s) { return std::fabs(s.scrlSpgmSaveInterval - 401 * 4e-6) < 1e-15; }, false, nullptr},
        {"save interval 0: left for the folder's check to name", nullptr,
         [](S& s) { s.SetScrlSpgmSaveInterval(0.0); }, [](const S& s) { return s.scrlSpgmSaveInterval == 0.0; },
         false, nullptr},
        {"negative persistence interval: left as well", nullptr, [](S& s) { s.SetPersSpecSaveInterval(-1.0); },
         [](const S& s) { return s.persSpecSaveInterval == -1.0; }, false, nullptr},
        {"repeat type 3", nullptr, [](S& s) { s.SetRepeatType(3); }, [](const S& s) { return s.repeatType == 1; },
         false, "Invalid repeat type."},
        {"direction 0", nullptr, [](S& s) { s.SetPlaybackDirection(0); },
         [](const S& s) { return !s.directionChangeRequested; }, false, "Invalid playback direction."},
        {"two direction requests: the last is in force", nullptr,
         [](S& s) {
             s.SetPlaybackDirection(2);
             s.SetPlaybackDirection(1);
         },
         [](const S& s) { return s.direction == 1 && !s.directionChangeRequested; }, false, nullptr},
        {"status without a major state", nullptr, [](S& s) { s.SetStatus(0x00FFFFFF); },
         [](const S& s) { return s.status == StatusIdle; }, false, "Invalid session status."},
        {"status", nullptr, [](S& s) { s.SetStatus(0x03000002); },
         [](const S& s) { return s.status == 0x03000002; }, false, nullptr},
        {"no directory name", nullptr, [](S& s) { s.SetSaveDirectoryName(nullptr); },
         [](const S& s) { return s.saveDirectoryName.empty(); }, false,
         "Null pointer to playback save file directory name."},
    };
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.what);
        CKLVPlaybackSession s;
        if (c.prepare)
            c.prepare(s);
        auto [message, stack] = Raised([&] { c.call(s); });
        EXPECT_EQ(message, c.error ? c.error : "(none)");
        if (c.error) {
            EXPECT_EQ(stack.rfind("CKLVPlaybackSession::Set", 0), 0u) << stack;
        }
        EXPECT_TRUE(c.holds(s));
        EXPECT_EQ(s.settingsChanged, c.restart);
    }
}

TEST(CKLVPlaybackSessionTest, SettingsRecordsApplyInTheirOrder)
{
    CKLVPlaybackSession s;
    TimeSettings t;
    s.GetTimeSettings(t);
    t.autoStartTime = false;
    t.startTime = 0.25;
    t.overviewStartTime = 0.125;
    t.numTimePoints = 100;
    s.SetTimeSettings(t);
    EXPECT_EQ(s.startTime, 0.25);
    EXPECT_EQ(s.overviewStartTime, 0.125);
    EXPECT_FALSE(s.autoStartTime);
    EXPECT_EQ(s.numTimePoints, 100);
    EXPECT_TRUE(s.settingsChanged);

    FreqSettings f;
    s.GetFreqSettings(f);
    f.autoRBW = false;
    f.rbw = 0.0;
    EXPECT_EQ(Raised([&] { s.SetFreqSettings(f); }).first, "Invalid resolution bandwidth.");
    ScaleSettings sc;
    sc.fdMagnitudeMin = -300.0f;
    s.SetScaleSettings(sc);
    EXPECT_EQ(s.fdMagnitudeMin, -200.0f);
}

// ---- requests through the playback thread ----

class PlaybackRequestTest : public pbtest::PlaybackFixture {};

TEST_F(PlaybackRequestTest, RequestsReachTheSessionByKind)
{
    StartAll(false);
    for (int id : {29, 48, 99}) {
        bool b = false;
        EXPECT_EQ(Raised([&] { playback.GetParam(b, id, 0); }).first, "Unknown parameter type.") << id;
    }
    // A set of the wrong kind is not served.
    EXPECT_EQ(Raised([&] { Set(PlaybackParam::RBW, 5, 0); }).first, "Unknown parameter type.");
    auto [message, stack] = Raised([&] { SetDouble(PlaybackParam::RBW, -1.0); });
    EXPECT_EQ(message, "Invalid resolution bandwidth.");
    EXPECT_EQ(stack, "CKLVPlaybackSession::SetRBW\nCKLVPlaybackSession::SetParam\n"
                     "CKLVPlaybackSessionThread::OnMsgSetParam\nCKUIThread::SetParam\n");

    Set(PlaybackParam::AbsoluteFreq, false);
    int absFreq = -1;
    playback.GetParam(absFreq, static_cast<int>(PlaybackParam::AbsoluteFreq), 0);
    EXPECT_EQ(absFreq, 0);

    playback.SetParam("/tmp/saves", static_cast<int>(PlaybackParam::SaveDirectoryName), 0);
    std::string dir;
    playback.GetParam(dir, static_cast<int>(PlaybackParam::SaveDirectoryName));
    EXPECT_EQ(dir, "/tmp/saves");

    // No-wait requests clamp their magnitudes; their errors are reported here.
    CKUIThread::SetParamNoWait(-250.0f, static_cast<int>(PlaybackParam::FdMagnitudeMin));
    CKUIThread::SetParamNoWait(75.0f, static_cast<int>(PlaybackParam::FdMagnitudeMax));
    CKUIThread::SetParamNoWait(1.0f, 29);
    lvtest::SyncWith(playback);
    EXPECT_EQ(Reported(), (std::vector<std::string>{"Unknown parameter type."}));
    // Read after the thread served them (the request above orders it).
    EXPECT_TRUE(Session().fdScaleChanged);
    EXPECT_EQ(Session().fdMagnitudeMin, -200.0f);
    EXPECT_EQ(Session().fdMagnitudeMax, 60.0f);
}

// ---- settings for a recording ----

class FileSettingsTest : public pbtest::PlaybackFixture {
protected:
    void SetUp() override
    {
        pbtest::PlaybackFixture::SetUp();
        CKMainWndwLink::Link link;
        link.postCommand = [this](int id) {
            std::lock_guard<std::mutex> hold(lock);
            commands.push_back(id);
            return true;
        };
        CKMainWndwLink::Install(std::move(link));
    }
    void TearDown() override
    {
        CKMainWndwLink::Install({});
        pbtest::PlaybackFixture::TearDown();
    }
    std::mutex lock;
    std::vector<int> commands;
};

TEST_F(FileSettingsTest, AHundredSecondsAtOneMegahertz)
{
    data.info = MakeInfo(100000001, 1e6, 100e6, 0.8e6);
    StartAll();
    CKLVPlaybackSession s;
    s.ResetForNewFile(false);

    EXPECT_EQ(s.sampleRate, 1e6);
    EXPECT_EQ(s.rbw, 1000.0);
    EXPECT_DOUBLE_EQ(s.jumpTime, 1.0);
    EXPECT_DOUBLE_EQ(s.stopTime, 100.0);
    EXPECT_DOUBLE_EQ(s.overviewStopTime, 100.0);
    EXPECT_DOUBLE_EQ(s.overviewSampleWidth, 0.262144);
    EXPECT_DOUBLE_EQ(s.overviewSampleSpacing, 100.0 / 300);
    EXPECT_FALSE(s.overviewAutoSamples) << "100 s holds more than 50,000,000 samples";
    // A window of 1.839 / 1 kHz x 1 MHz = 1839 samples resolves 0.24 x 1839 / 1 MHz.
    EXPECT_DOUBLE_EQ(s.windowTimeResolution, 0.24 * 1839 / 1e6);
    EXPECT_DOUBLE_EQ(s.timeIncrement, s.windowTimeResolution);
    EXPECT_DOUBLE_EQ(s.startFreq, 99.6e6);
    EXPECT_DOUBLE_EQ(s.stopFreq, 100.4e6);
    EXPECT_DOUBLE_EQ(s.lowestFreq, 99.5e6);
    EXPECT_DOUBLE_EQ(s.highestFreq, 100.5e6);
    EXPECT_TRUE(s.keepScalesOnUnzoom);
    EXPECT_TRUE(s.timeOrigin.date.day == 1 && s.timeOrigin.time.hour == 10);

    // The dialogs, the displays and the main window were told.
    lvtest::SyncWith(ui);
    EXPECT_EQ(ui.Refreshed(), (std::vector<int>{5, 17}));
    EXPECT_EQ(plots.Settings(), (std::vector<std::pair<int, int>>{{PlotMgrParamFDYMin, 0},
                                                                   {PlotMgrParamFDYMax, 0},
                                                                   {PlotMgrParamTDYMin, 0},
                                                                   {PlotMgrParamTDYMax, 0},
                                                                   {PlotMgrParamInputXMin, 0},
                                                                   {PlotMgrParamInputXMax, 0}}));
    EXPECT_EQ(spgm.Settings(), (std::vector<std::pair<int, int>>{{SpgmMgrParamPersSpecScaleMin, 0},
                                                                  {SpgmMgrParamPersSpecScaleMax, 0}}));
    EXPECT_EQ(commands, (std::vector<int>{res::ID_UNZOOM}));
    // The file's centre became the data manager's frequency origin: the
    // origin first, then the switch to it, so that a read the data manager
    // serves between the two (the view spectrogram's, after the same new
    // recording) carries the centre, never an old origin.
    EXPECT_EQ(data.FreqOriginSets(), (std::vector<std::pair<int, double>>{{20, 100e6}, {19, 0.0}}));

    // The Unzoom it asked for keeps the scales once.
    s.SetFdMagnitudeMin(-50.0f);
    s.SetZoomMode(0);
    EXPECT_EQ(s.fdMagnitudeMin, -50.0f);
    s.SetZoomMode(0);
    EXPECT_EQ(s.fdMagnitudeMin, -90.0f);
    EXPECT_EQ(s.spgmMagnitudeMin, -75.0f);
    EXPECT_EQ(s.spgmMagnitudeMax, 10.0f) << "Unzoom's maximum, not the constructor's 0";

    // Limits of the file: a time increment of 1 s is a quarter of the file at most.
    s.SetTimeIncrement(1000.0);
    EXPECT_DOUBLE_EQ(s.timeIncrement, 25.0);
    s.SetTimeIncrement(0.0);
    EXPECT_DOUBLE_EQ(s.timeIncrement, 1e-10);
}

TEST_F(FileSettingsTest, ANewRecordingBringsItsOwnSpanAndScalesToTheDisplays)
{
    // A zoom on the persistence spectrum of a 20 ms recording (its scale
    // 1.06 to -75.53 dBm), then a 1 s recording: without the keep flag the
    // displays get the scales of an Unzoom and the time overview's axis the
    // new recording's range; with it the zoom stays, and so do its scales.
    struct Case {
        bool keep;
        float fdMin, fdMax;
    };
    StartAll();
    for (const Case c : {Case{false, -90.0f, 10.0f}, Case{true, -75.53f, 1.06f}}) {
        SCOPED_TRACE(c.keep);
        data.info = MakeInfo(20000, 1e6);
        CKLVPlaybackSession s;
        s.ResetForNewFile(false);
        lvtest::SyncWith(plots);
        EXPECT_DOUBLE_EQ(plots.SettingValues()[PlotMgrParamInputXMax], 19999 / 1e6);
        s.SetZoomStartFreq(99.9e6);
        s.SetZoomStopFreq(100.1e6);
        s.SetFdMagnitudeMin(-75.53f);
        s.SetFdMagnitudeMax(1.06f);
        ASSERT_TRUE(s.freqZoomed);

        data.info = MakeInfo(1000000, 1e6);
        plots.Clear();
        spgm.Clear();
        s.ResetForNewFile(c.keep);
        lvtest::SyncWith(plots);
        lvtest::SyncWith(spgm);
        std::map<int, double> shown = plots.SettingValues();
        EXPECT_FLOAT_EQ(shown[PlotMgrParamFDYMin], c.fdMin);
        EXPECT_FLOAT_EQ(shown[PlotMgrParamFDYMax], c.fdMax);
        EXPECT_DOUBLE_EQ(shown[PlotMgrParamInputXMin], 0.0);
        EXPECT_DOUBLE_EQ(shown[PlotMgrParamInputXMax], 999999 / 1e6);
        shown = spgm.SettingValues();
        EXPECT_FLOAT_EQ(shown[SpgmMgrParamPersSpecScaleMin], c.fdMin);
        EXPECT_FLOAT_EQ(shown[SpgmMgrParamPersSpecScaleMax], c.fdMax);
        EXPECT_EQ(s.freqZoomed, c.keep);
    }
}

TEST_F(FileSettingsTest, TheUnzoomANewRecordingAsksForLeavesThePlotsTheScalesRecalledSince)
{
    // A zoomed spectrum, then a recall that names the recording again: its
    // reset undoes the zoom and asks for an Unzoom, the recall gives the
    // scales saved while zoomed, and the Unzoom comes after. A plot that
    // puts its zoom tool down takes back the limits it had last: the
    // session's scales follow the tool mode, here the recalled ones. The
    // second Unzoom is the user's own and sends the Unzoom's scales.
    StartAll();
    data.info = MakeInfo(20000, 1e6);
    CKLVPlaybackSession s;
    s.ResetForNewFile(false);
    s.SetZoomStartFreq(99.9e6);
    s.SetZoomStopFreq(100.1e6);
    s.ResetForNewFile(false);
    s.SetFdMagnitudeMin(-74.23f);
    s.SetFdMagnitudeMax(-7.729f);
    s.SetTdMagnitudeMin(-60.0f);
    lvtest::SyncWith(plots);
    plots.Clear();
    s.SetZoomMode(0);
    lvtest::SyncWith(plots);
    EXPECT_EQ(plots.Settings(), (std::vector<std::pair<int, int>>{{PlotMgrParamToolMode, 0},
                                                                   {PlotMgrParamFDYMin, 0},
                                                                   {PlotMgrParamFDYMax, 0},
                                                                   {PlotMgrParamTDYMin, 0},
                                                                   {PlotMgrParamTDYMax, 0}}));
    std::map<int, double> shown = plots.SettingValues();
    EXPECT_FLOAT_EQ(shown[PlotMgrParamFDYMin], -74.23f);
    EXPECT_FLOAT_EQ(shown[PlotMgrParamFDYMax], -7.729f);
    EXPECT_FLOAT_EQ(shown[PlotMgrParamTDYMin], -60.0f);

    plots.Clear();
    s.SetZoomMode(0);
    lvtest::SyncWith(plots);
    EXPECT_EQ(plots.Settings().size(), 5u);
    shown = plots.SettingValues();
    EXPECT_FLOAT_EQ(shown[PlotMgrParamFDYMin], -90.0f);
    EXPECT_FLOAT_EQ(shown[PlotMgrParamTDYMax], 10.0f);
}

// Settings saved with a 1 s recording at 1 MHz open, recalled while that
// recording is the input again, give the same session and tell the displays
// and the Playback Control pages the same, whatever the session knew before:
// nothing (a start), a reset that found no recording yet (a recall right
// after File > Preset, whose data manager had not yet published the input
// it recalled), another recording, or this one. Worked numbers: the
// automatic RBW is 1 MHz / 1000, a window of 1839 samples that resolves
// 0.24 x 1839 / 1 MHz; the span 0.8 MHz about 100 MHz; 1,000,000 sample
// steps of 1 us.
TEST_F(FileSettingsTest, ARecallIsComputedForTheRecordingWhateverCameBefore)
{
    const CKFileInfo second = MakeInfo(1000001, 1e6, 100e6, 0.8e6);
    data.info = second;
    StartAll();
    lvtest::TempFolder dir;
    const std::string saved = dir.File("saved.config");
    const std::string factory = dir.File("factory.config");
    {
        CKLVPlaybackSession fresh;
        CKAppState::ScopedFile target(factory);
        CKAppState::ResetContents();
        fresh.SaveSettings();
    }
    {
        CKLVPlaybackSession withRecording;
        withRecording.ResetForNewFile(false);
        CKAppState::ScopedFile target(saved);
        CKAppState::ResetContents();
        withRecording.SaveSettings();
    }
    // Runs `fn` while the session finds no data manager to ask: no
    // recording for it.
    auto withoutRecording = [](const std::function<void()>& fn) {
        CKUIThread* const dataMgr = gDataMgrThread;
        gDataMgrThread = nullptr;
        fn();
        gDataMgrThread = dataMgr;
    };
    struct Before {
        const char* what;
        std::function<void(CKLVPlaybackSession&)> make;
    };
    const Before cases[] = {
        {"a start", [](CKLVPlaybackSession&) {}},
        {"Preset, then a reset without the recording",
         [&](CKLVPlaybackSession& s) {
             s.ResetForNewFile(false);
             withoutRecording([&] {
                 CKAppState::ScopedFile source(factory);
                 s.Preset();
                 s.ResetForNewFile(true);
             });
         }},
        {"another recording",
         [&](CKLVPlaybackSession& s) {
             data.info = MakeInfo(40001, 2e6, 433.92e6, 1e6);
             s.ResetForNewFile(false);
             data.info = second;
         }},
        {"this recording", [](CKLVPlaybackSession& s) { s.ResetForNewFile(false); }},
    };
    for (const Before& c : cases) {
        SCOPED_TRACE(c.what);
        CKLVPlaybackSession s;
        c.make(s);
        lvtest::SyncWith(plots);
        lvtest::SyncWith(spgm);
        lvtest::SyncWith(ui);
        plots.Clear();
        spgm.Clear();
        const std::size_t refreshed = ui.Refreshed().size();
        {
            CKAppState::ScopedFile source(saved);
            s.RecallSettings();
        }
        EXPECT_EQ(s.sampleRate, 1e6);
        EXPECT_EQ(s.freqOrigin, 100e6);
        EXPECT_DOUBLE_EQ(s.startFreq, 99.6e6);
        EXPECT_DOUBLE_EQ(s.stopFreq, 100.4e6);
        EXPECT_DOUBLE_EQ(s.rbw, 1000.0);
        EXPECT_TRUE(s.autoTimeIncrement);
        EXPECT_DOUBLE_EQ(s.timeIncrement, 0.24 * 1839 / 1e6);
        EXPECT_DOUBLE_EQ(s.stopTime, 1.0);
        EXPECT_DOUBLE_EQ(s.overviewStartTime, 0.0);
        EXPECT_DOUBLE_EQ(s.overviewStopTime, 1.0);
        EXPECT_DOUBLE_EQ(s.jumpTime, 0.01);
        EXPECT_TRUE(s.timeOrigin.date.day == 1 && s.timeOrigin.time.hour == 10);
        // The time overview's axis, the plots' and the persistence
        // spectrum's scales are what the session holds, and the pages were
        // asked to show it.
        lvtest::SyncWith(plots);
        lvtest::SyncWith(spgm);
        lvtest::SyncWith(ui);
        std::map<int, double> shown = plots.SettingValues();
        EXPECT_DOUBLE_EQ(shown[PlotMgrParamInputXMin], 0.0);
        EXPECT_DOUBLE_EQ(shown[PlotMgrParamInputXMax], 1.0);
        EXPECT_FLOAT_EQ(shown[PlotMgrParamFDYMin], s.fdMagnitudeMin);
        EXPECT_FLOAT_EQ(shown[PlotMgrParamFDYMax], s.fdMagnitudeMax);
        EXPECT_FLOAT_EQ(shown[PlotMgrParamTDYMin], s.tdMagnitudeMin);
        EXPECT_FLOAT_EQ(shown[PlotMgrParamTDYMax], s.tdMagnitudeMax);
        shown = spgm.SettingValues();
        EXPECT_FLOAT_EQ(shown[SpgmMgrParamPersSpecScaleMin], s.fdMagnitudeMin);
        EXPECT_FLOAT_EQ(shown[SpgmMgrParamPersSpecScaleMax], s.fdMagnitudeMax);
        const std::vector<int> now = ui.Refreshed();
        EXPECT_NE(std::find(now.begin() + static_cast<std::ptrdiff_t>(refreshed), now.end(),
                            static_cast<int>(DialogType::PlaybackControl)),
                  now.end());
    }
}

TEST_F(FileSettingsTest, ShortFilesAndRealSamples)
{
    CKFileInfo ten = MakeInfo(10000001, 1e6, 0.0, 0.8e6);
    data.info = ten;
    StartAll(false);
    CKLVPlaybackSession s;
    s.ResetForNewFile(false);
    EXPECT_TRUE(s.overviewAutoSamples) << "10 s at 1 MHz is fewer than 50,000,000 samples";

    // A manual RBW whose window is longer than the file falls back to fs/1000,
    // and the window and increment follow the RBW in force.
    s.autoRBW = false;
    s.rbw = 0.1;
    s.CalcSettingsForFile();
    EXPECT_EQ(s.rbw, 1000.0);
    EXPECT_DOUBLE_EQ(s.windowTimeResolution, 0.24 * 1839 / 1e6);
    s.rbw = 1e6; // a window of 2 samples
    s.CalcSettingsForFile();
    EXPECT_EQ(s.rbw, 1000.0);

    // A start time up to D + 0.0005 s passes; just above it is replaced.
    double t = 10.0 - 1e-6 + 0.0005;
    EXPECT_EQ(s.CheckStartTime(t, false), 0);
    t = 10.0 + 0.0006;
    EXPECT_EQ(s.CheckStartTime(t, true), 2);
    EXPECT_EQ(t, 0.0);
    t = 11.0;
    EXPECT_EQ(s.CheckStopTime(t, true), 2);
    EXPECT_DOUBLE_EQ(t, 10.0);
    ASSERT_EQ(prompter.Calls().size(), 2u);
    EXPECT_EQ(prompter.Calls()[0].box.text,
              "Playback start time value(10.000600000) is too big, the minimum playback start time value (0.0) "
              "will be used.");
    EXPECT_EQ(prompter.Calls()[1].box.text,
              "Playback stop time value(11.000000000) is not valid, the maximum playback stop time value "
              "(10.000000000) will be used.");
    EXPECT_EQ(prompter.Calls()[1].box.caption, "CKLVPlaybackSession");

    // A real-sample recording: span 10 MHz sampled at 20 MHz.
    CKFileInfo real = MakeInfo(1000, 20e6, 5e6, 10e6);
    real.isComplex = 0;
    data.info = real;
    s.ResetForNewFile(false);
    EXPECT_EQ(s.startFreq, 0.0);
    EXPECT_EQ(s.stopFreq, 5e6);
    EXPECT_EQ(s.referenceFreq, 0.0);
    EXPECT_EQ(s.lowestFreq, -10e6);
    EXPECT_EQ(s.highestFreq, 10e6);

    // No usable rate: nothing is derived and nothing divides by it.
    CKFileInfo broken = ten;
    broken.sampleRate = 0.0;
    data.info = broken;
    s.ResetForNewFile(false);
    EXPECT_EQ(s.GetFileInfo(), nullptr);
    EXPECT_EQ(s.sampleRate, 20e6) << "the last file's values stay";
}

TEST_F(FileSettingsTest, FrequencyLimitsAndZoom)
{
    data.info = MakeInfo(1000001, 1e6, 100e6, 0.8e6);
    StartAll(false);
    CKLVPlaybackSession s;
    s.ResetForNewFile(false);

    struct LimitCase {
        double span, centre;
        int result;
        double spanAfter, centreAfter;
    };
    const LimitCase cases[] = {
        {0.5e6, 100e6, 0, 0.5e6, 100e6},     {2e6, 100e6, 9, 1e6, 100e6},
        {1.0, 100e6, 9, 2.0, 100e6},         {0.5e6, 100.4e6, 8, 0.5e6, 100.25e6},
        {0.5e6, 99.6e6, 7, 0.5e6, 99.75e6},  {2e6, 101e6, 8, 1e6, 100e6},
    };
    for (const LimitCase& c : cases) {
        double span = c.span, centre = c.centre, reference = 0.0;
        EXPECT_EQ(s.CheckFreqLimits(span, centre, reference, 0, true, false), c.result) << c.span << " " << c.centre;
        EXPECT_DOUBLE_EQ(span, c.spanAfter);
        EXPECT_DOUBLE_EQ(centre, c.centreAfter);
        EXPECT_DOUBLE_EQ(reference, c.centreAfter) << "automatic reference at the centre";
    }
    EXPECT_TRUE(prompter.Calls().empty());

    // The two halves of a zoom in either order give the same limits.
    for (bool startFirst : {true, false}) {
        CKLVPlaybackSession z;
        z.ResetForNewFile(false);
        z.settingsChanged = false;
        if (startFirst)
            z.SetZoomStartFreq(99.8e6);
        else
            z.SetZoomStopFreq(100.1e6);
        EXPECT_FALSE(z.freqZoomed);
        EXPECT_FALSE(z.autoFreqLimits);
        EXPECT_TRUE(z.settingsChanged);
        if (startFirst)
            z.SetZoomStopFreq(100.1e6);
        else
            z.SetZoomStartFreq(99.8e6);
        EXPECT_TRUE(z.freqZoomed);
        EXPECT_FALSE(z.zoomStartPending || z.zoomStopPending);
        EXPECT_DOUBLE_EQ(z.startFreq, 99.8e6);
        EXPECT_DOUBLE_EQ(z.stopFreq, 100.1e6);
        EXPECT_DOUBLE_EQ(z.span, 0.3e6);
    }
    // The reference frequency keeps 1 Hz inside the usable band.
    double reference = 101e6;
    EXPECT_EQ(s.CheckRefFreq(reference), 6);
    EXPECT_EQ(reference, 100.5e6 - 1);
    reference = 0.0;
    EXPECT_EQ(s.CheckRefFreq(reference), 5);
    EXPECT_EQ(reference, 99.5e6 + 1);
    // The overview samples: at least two samples wide, at most half the file apart.
    double width = 1e-6, spacing = 0.75;
    EXPECT_EQ(s.CheckOverviewSamples(width, spacing), 0);
    EXPECT_DOUBLE_EQ(width, 2e-6 + 1e-10);
    EXPECT_DOUBLE_EQ(spacing, 0.5);
    ASSERT_EQ(prompter.Calls().size(), 4u);
    EXPECT_EQ(prompter.Calls()[2].box.text, "Time Overview sample width value(0.000001000) is too small, the "
                                            "minimum Overview sample width value (0.0000020000) will be used.");
    // A play range shorter than one window of the RBW (1839 samples).
    double minimum = 0.0;
    EXPECT_EQ(s.CheckPlayDuration(0.1, 0.1 + 1838e-6, minimum), 10);
    EXPECT_DOUBLE_EQ(minimum, 1839e-6);
    EXPECT_EQ(s.CheckPlayDuration(0.1, 0.1 + 1839e-6, minimum), 0);
    EXPECT_EQ(s.CheckPlayDuration(0.2, 0.1, minimum), 10);

    // A zoom beyond what the file holds is clamped to it.
    s.SetZoomStartFreq(90e6);
    s.SetZoomStopFreq(120e6);
    EXPECT_DOUBLE_EQ(s.startFreq, 99.5e6);
    EXPECT_DOUBLE_EQ(s.stopFreq, 100.5e6);
}

// A recording whose whole band is narrower than the narrowest span (2 Hz):
// limits that passed the check pass it again unchanged, whatever they were.
TEST_F(FileSettingsTest, ABandNarrowerThanTheNarrowestSpanKeepsWhatItGave)
{
    // 1,000 samples at 1 Hz around 1 kHz: the band is 999.5 Hz to 1000.5 Hz.
    data.info = MakeInfo(1000, 1.0, 1000.0, 1.0);
    StartAll(false);
    CKLVPlaybackSession s;
    s.ResetForNewFile(false);
    ASSERT_EQ(s.usableBandwidth, 1.0);

    struct NarrowCase {
        double span, centre;
        int result;
        double spanAfter, centreAfter;
    };
    const NarrowCase cases[] = {
        {0.5, 1000.0, 9, 1.0, 1000.0},    // too narrow: the whole band
        {0.0, 1000.2, 8, 1.0, 1000.0},    // too narrow and past the top
        {5.0, 1000.0, 9, 1.0, 1000.0},    // too wide: the whole band
        {1.0, 1000.0, 0, 1.0, 1000.0},    // the whole band already
    };
    for (const NarrowCase& c : cases) {
        double span = c.span, centre = c.centre, reference = 0.0;
        EXPECT_EQ(s.CheckFreqLimits(span, centre, reference, 1, false, false), c.result) << c.span << " " << c.centre;
        EXPECT_DOUBLE_EQ(span, c.spanAfter) << c.span << " " << c.centre;
        EXPECT_DOUBLE_EQ(centre, c.centreAfter) << c.span << " " << c.centre;
        // Checked again: nothing to change.
        EXPECT_EQ(s.CheckFreqLimits(span, centre, reference, 1, false, false), 0) << c.span << " " << c.centre;
        EXPECT_DOUBLE_EQ(span, c.spanAfter);
        EXPECT_DOUBLE_EQ(centre, c.centreAfter);
    }
}

// ---- settings files ----

class PlaybackSettingsTest : public lvtest::ShellTest {
protected:
    std::vector<std::string> Keys(const std::string& file)
    {
        std::vector<std::string> keys;
        std::istringstream in(lvtest::ReadWholeFile(file));
        for (std::string line; std::getline(in, line);)
            keys.push_back(line.substr(0, line.find(" = ")));
        return keys;
    }
    lvtest::TempFolder dir;
};

TEST_F(PlaybackSettingsTest, SaveWritesTheKeysInOrderAndRecallReadsThemBack)
{
    const std::string file = dir.File("p.config");
    CKAppState::ScopedFile target(file);
    CKAppState::ResetContents();
    CKLVPlaybackSession s;
    s.rbw = 1234.5;
    s.autoRBW = false;
    s.numFreqPoints = 300;
    s.repeatType = 2;
    s.startFreq = 99e6;
    s.stopFreq = 101e6;
    s.stopTime = 7.5;
    s.fdMagnitudeMin = -120.5f;
    s.saveDirectoryName = "/data/spectrograms";
    s.timeOrigin.Set(3, 4, 2025, 5, 6, 7.25);
    s.SaveSettings();
    const std::vector<std::string> expected = {
        "Playback:Auto RBW", "Playback:RBW", "Playback:Auto num freq points", "Playback:Num freq points",
        "Playback:Auto num power points", "Playback:Num power points", "Playback:repeat type",
        "Playback:Auto freq limits", "Playback:Start freq", "Playback:Stop freq", "Playback:absolute freq on",
        "Playback:auto reference freq", "Playback:Reference freq", "Playback:Auto start time",
        "Playback:Start time", "Playback:Auto stop time", "Playback:Stop time", "Playback:absolute time on",
        "Playback:Auto num time points", "Playback:Num time points", "Playback:Auto time increment",
        "Playback:Time increment", "Playback:Auto jump time", "Playback:Jump time",
        "Playback:Apply to overview times", "Playback:Overview start time", "Playback:Overview stop time",
        "Playback:Overview samples width", "Playback:Overview samples spacing", "Playback:Overview auto samples",
        "Playback:use file time origin", "Playback:time origin", "Playback:Save scrlspgm",
        "Playback:Save scrlspgm interval", "Playback:Save persspec", "Playback:Save persspec interval",
        "Playback:Save directory name", "Playback:td magnitude min", "Playback:td magnitude max",
        "Playback:fd magnitude min", "Playback:fd magnitude max", "Playback:PersSpec persistence",
        "Playback:apply to spgm", "Playback:spgm magnitude min", "Playback:spgm magnitude max"};
    EXPECT_EQ(Keys(file), expected);

    CKLVPlaybackSession r;
    r.status = CKLVPlaybackSession::kStepSpectrum;
    r.RecallSettings();
    EXPECT_EQ(r.status, StatusIdle) << "a recall ends any run at once";
    EXPECT_EQ(r.rbw, 1234.5);
    EXPECT_FALSE(r.autoRBW);
    EXPECT_EQ(r.numFreqPoints, 300);
    EXPECT_EQ(r.repeatType, 2);
    EXPECT_EQ(r.stopTime, 7.5);
    EXPECT_EQ(r.fdMagnitudeMin, -120.5f);
    EXPECT_EQ(r.saveDirectoryName, "/data/spectrograms");
    EXPECT_TRUE(CKDateTime::IsEqual(r.timeOrigin, s.timeOrigin, 1e-6));
    EXPECT_TRUE(r.settingsChanged) << "a new number of frequency points restarts";
}

// Frequency limits saved before any recording was opened (the startup
// settings of a program started without one, for instance) come back from a
// recall as they were saved, and saving them again writes the same file.
TEST_F(PlaybackSettingsTest, FrequencyLimitsSurviveSaveAndRecallBeforeAnyRecording)
{
    struct LimitCase {
        double start, stop, reference;
        bool autoReference;
    };
    const LimitCase cases[] = {
        {0.0, 0.0, 0.0, false},
        {-75e6, 75e6, 0.0, false},        // the session's defaults
        {99e6, 101e6, 100e6, false},
        {2.4e9, 2.5e9, 2.45e9, true},     // the reference follows the centre
        {-2.0, 0.0, -1.0, false},
        {0.001, 1.0, 0.001, false},       // centre and width do not give these back exactly
    };
    const std::string once = dir.File("once.config");
    const std::string twice = dir.File("twice.config");
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.stop));
        CKLVPlaybackSession saved;
        saved.autoFreqLimits = false;
        saved.startFreq = c.start;
        saved.stopFreq = c.stop;
        saved.referenceFreq = c.reference;
        saved.autoReferenceFreq = c.autoReference;
        saved.absoluteFreq = 0;
        {
            CKAppState::ScopedFile target(once);
            CKAppState::ResetContents();
            saved.SaveSettings();
        }
        CKLVPlaybackSession recalled;
        {
            CKAppState::ScopedFile source(once);
            recalled.RecallSettings();
        }
        EXPECT_EQ(recalled.startFreq, c.start);
        EXPECT_EQ(recalled.stopFreq, c.stop);
        EXPECT_EQ(recalled.referenceFreq, c.reference);
        {
            CKAppState::ScopedFile target(twice);
            CKAppState::ResetContents();
            recalled.SaveSettings();
        }
        EXPECT_TRUE(lvtest::ReadWholeFile(twice) == lvtest::ReadWholeFile(once)) << "saved again differently";
    }
}

// A hand-edited file may say "inf" or "nan" where a number stands. No
// frequency, time or magnitude of playback is infinite: such a value is
// passed over as if the key were missing, and what the recall keeps saves
// and recalls to the same file.
TEST_F(PlaybackSettingsTest, ValuesThatAreNoNumberAreLeftAsTheyWere)
{
    const std::string file = dir.File("n.config");
    const std::string once = dir.File("once.config");
    const std::string twice = dir.File("twice.config");
    const char* const values[] = {"inf", "-inf", "nan", "1e999"};
    const char* const keys[] = {"Playback:RBW",          "Playback:Start freq",     "Playback:Stop freq",
                                "Playback:Reference freq", "Playback:Start time",    "Playback:Stop time",
                                "Playback:Jump time",    "Playback:Overview stop time", "Playback:fd magnitude min",
                                "Playback:spgm magnitude max"};
    for (const char* value : values) {
        std::string text = "Playback:Auto freq limits = 0\nPlayback:auto reference freq = 0\n";
        for (const char* key : keys)
            text += std::string(key) + " = " + value + "\n";
        SCOPED_TRACE(value);
        lvtest::WriteWholeFile(file, text);
        CKLVPlaybackSession fresh;
        CKLVPlaybackSession s;
        {
            CKAppState::ScopedFile source(file);
            s.RecallSettings();
        }
        EXPECT_EQ(s.rbw, fresh.rbw);
        EXPECT_EQ(s.startFreq, fresh.startFreq);
        EXPECT_EQ(s.stopFreq, fresh.stopFreq);
        EXPECT_EQ(s.referenceFreq, fresh.referenceFreq);
        EXPECT_EQ(s.startTime, fresh.startTime);
        EXPECT_EQ(s.stopTime, fresh.stopTime);
        EXPECT_EQ(s.jumpTime, fresh.jumpTime);
        EXPECT_EQ(s.overviewStopTime, fresh.overviewStopTime);
        EXPECT_EQ(s.fdMagnitudeMin, fresh.fdMagnitudeMin);
        EXPECT_EQ(s.spgmMagnitudeMax, fresh.spgmMagnitudeMax);
        {
            CKAppState::ScopedFile target(once);
            CKAppState::ResetContents();
            s.SaveSettings();
        }
        CKLVPlaybackSession again;
        {
            CKAppState::ScopedFile source(once);
            again.RecallSettings();
        }
        {
            CKAppState::ScopedFile target(twice);
            CKAppState::ResetContents();
            again.SaveSettings();
        }
        EXPECT_TRUE(lvtest::ReadWholeFile(twice) == lvtest::ReadWholeFile(once)) << "saved again differently";
    }
}

TEST_F(PlaybackSettingsTest, RecallTakesWhatItFindsAsItIs)
{
    const std::string file = dir.File("r.config");
    CKAppState::ScopedFile target(file);
    struct RecallCase {
        const char* text;
        std::function<bool(const CKLVPlaybackSession&)> holds;
    };
    const RecallCase cases[] = {
        {"Playback:Auto time limits = 0\n",
         [](const CKLVPlaybackSession& s) { return !s.autoStartTime && !s.autoStopTime; }},
        {"Playback:Auto time limits = 0\nPlaybackX\nPlayback:Auto stop time = 1\n",
         [](const CKLVPlaybackSession& s) { return !s.autoStartTime && s.autoStopTime; }},
        {"Playback:repeat type = 3\n", [](const CKLVPlaybackSession& s) { return s.repeatType == 3; }},
        {"Playback:fd magnitude min = -250\nPlayback:spgm magnitude max = 75\n",
         [](const CKLVPlaybackSession& s) { return s.fdMagnitudeMin == -250.0f && s.spgmMagnitudeMax == 75.0f; }},
        // Recalled before any recording: ignored.
        {"Playback:Time increment = 0.5\n", [](const CKLVPlaybackSession& s) { return s.timeIncrement == 4e-6; }},
        {"Playback:Num freq points = -5\nPlayback:RBW = 7\n",
         [](const CKLVPlaybackSession& s) { return s.numFreqPoints == 501 && s.rbw == 7.0; }},
    };
    for (const RecallCase& c : cases) {
        SCOPED_TRACE(c.text);
        lvtest::WriteWholeFile(file, c.text);
        CKLVPlaybackSession s;
        auto [message, stack] = Raised([&] { s.RecallSettings(); });
        if (std::string(c.text).find("-5") != std::string::npos) {
            EXPECT_EQ(message, "Invalid number of frequency points.");
            EXPECT_EQ(stack, "CKLVPlaybackSession::SetNumFreqPoints\nCKLVPlaybackSession::RecallSettings\n");
        } else {
            EXPECT_EQ(message, "(none)");
        }
        EXPECT_TRUE(c.holds(s));
    }

    // Preset is the recall of the file the caller made current.
    lvtest::WriteWholeFile(file, "Playback:Jump time = 2.5\n");
    CKLVPlaybackSession p;
    p.Preset();
    EXPECT_EQ(p.jumpTime, 2.5);
}

// A save interval from a settings file (a client's recall) goes through the
// dialog's rule when saving is on: at least one screen of rows, 401 x 4 us = 1.604 ms before
// any recording. One that is not positive stays, so that the folder's set
// (the dialog's Apply, a run's start) names it.
TEST_F(PlaybackSettingsTest, ARecalledSaveIntervalIsHeldToAScreenOfRows)
{
    const std::string file = dir.File("i.config");
    CKAppState::ScopedFile source(file);
    constexpr double kScreen = 401 * 4e-6;
    const char* const spgmText = "Playback saving of spectrogram files must have a postive time interval.";
    const char* const persText = "Playback saving of persistence spectrum files must have a postive time interval.";
    struct Case {
        const char* spgm;
        const char* pers;
        double spgmHeld, persHeld;
        const char* error; // of the folder's set
    };
    const Case cases[] = {
        {"1e-300", "1e-300", kScreen, kScreen, nullptr},
        {"0.001", "0.0016", kScreen, kScreen, nullptr},
        {"0.5", "2", 0.5, 2.0, nullptr},
        {"0", "0.5", 0.0, 0.5, spgmText},
        {"-2", "-2", -2.0, -2.0, spgmText},
        {"0.5", "0", 0.5, 0.0, persText},
        {"0.5", "-1e-300", 0.5, -1e-300, persText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.spgm) + " " + c.pers);
        lvtest::WriteWholeFile(file, std::string("Playback:Save scrlspgm = 1\nPlayback:Save scrlspgm interval = ") +
                                         c.spgm + "\nPlayback:Save persspec = 1\nPlayback:Save persspec interval = " +
                                         c.pers + "\n");
        CKLVPlaybackSession s;
        EXPECT_EQ(Raised([&] { s.RecallSettings(); }).first, "(none)");
        EXPECT_TRUE(s.saveScrlSpgm && s.savePersSpec);
        EXPECT_DOUBLE_EQ(s.scrlSpgmSaveInterval, c.spgmHeld);
        EXPECT_DOUBLE_EQ(s.persSpecSaveInterval, c.persHeld);
        EXPECT_EQ(Raised([&] { s.SetSaveDirectoryName(dir.path.c_str()); }).first, c.error ? c.error : "(none)");
    }

    // With saving off the interval is not used: it stays as written, and
    // the file saves again as it was recalled.
    lvtest::WriteWholeFile(file, "Playback:Save scrlspgm = 0\nPlayback:Save scrlspgm interval = 1e-300\n"
                                 "Playback:Save persspec = 0\nPlayback:Save persspec interval = 0.001\n");
    CKLVPlaybackSession off;
    off.RecallSettings();
    EXPECT_EQ(off.scrlSpgmSaveInterval, 1e-300);
    EXPECT_EQ(off.persSpecSaveInterval, 0.001);
}

// The files saved from a playback begin with the recording's name: a kiq
// pair's name without its channel ending ("_I.kiq", "_Q.kiq"), of which the
// data manager's base name keeps the underscore; any other name as it is.
TEST(CKLVPlaybackSessionTest, SavedFilesAreNamedAfterTheRecording)
{
    const struct {
        const char* base;
        InputFileType type;
        const char* root;
    } cases[] = {
        {"lumivra-demo_", InputFileType::KIQ, "lumivra-demo"}, // lumivra-demo_I.kiq
        {"burst_", InputFileType::KIQ, "burst"},              // burst_Q.kiq
        {"Tone 1", InputFileType::KIQ, "Tone 1"},             // Tone 1 I.kiq
        {"AB", InputFileType::KIQ, "AB"},                     // AB.kiq
        {"_", InputFileType::KIQ, "_"},                       // _I.kiq: a name of its own
        {"", InputFileType::KIQ, ""},
        {"capture_", InputFileType::TIQ, "capture_"},
        {"gsm_", InputFileType::AgilentBin, "gsm_"},
        {"run_", InputFileType::Text, "run_"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CKLVPlaybackSession::SavedFilesRoot(c.base, c.type), c.root) << c.base;
}

} // namespace
