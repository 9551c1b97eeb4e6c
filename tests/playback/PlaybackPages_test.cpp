// The playback control sheet, Active Plots and Save Playback Files on a
// headless GUI. The dialogs live on a worker thread as the UI manager's do,
// are driven the way their views drive them (Simulate*), and talk to the real
// playback thread, which reads from an in-memory recording: 10 MHz sampled
// around 100 MHz with a span of 8 MHz, 2,000,000 samples (0.2 s).

#include "PlaybackHarness.h"

#include "common/NotNumbers.h"
#include "common/QtFonts.h"
#include "common/TempFolder.h"
#include "framework/CKMainWndwLink.h"
#include "framework/CKThreadQueue.h"
#include "platform/Gui.h"
#include "playback/CKLVDataViewDlg.h"
#include "playback/CKLVPlaybackPages.h"
#include "playback/CKLVPlaybackRequests.h"
#include "playback/CKLVSavePlaybackFilesDlg.h"
#include "playback/CKLVSpgmMgrThread.h"
#include "plots/CKPlotType.h"
#include "resources/LVPlaybackDlgTemplates.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

using namespace res;

constexpr double kRate = 10e6;
// At 10 MHz the last sample, number 1,999,999, lies at 0.1999999 s, which is the longest stop time
// the session accepts.
constexpr int64_t kPoints = 2000000;

// Owns the three dialogs on its own thread, as the UI manager does.
class DialogOwner : public CKUIThread {
public:
    explicit DialogOwner(plat::Window* parent) : CKUIThread("DialogOwner"), parent_(parent) {}
    ~DialogOwner() override { StopThread(); }

    // Hands fn to the dialogs' thread. An empty function serves as a barrier: once it has run,
    // what was queued to that thread before it has been served.
    void Run(const std::function<void()>& fn) { ASSERT_TRUE(Thread().Call(fn)); }

    CKLVPlaybackPages* sheet = nullptr;
    CKLVDataViewDlg* plots = nullptr;
    CKLVSavePlaybackFilesDlg* files = nullptr;

protected:
    bool InitInstance() override
    {
        sheet = new CKLVPlaybackPages;
        plots = new CKLVDataViewDlg;
        files = new CKLVSavePlaybackFilesDlg;
        // Creation stops at the first dialog that fails. The pointers are set before that, so
        // ExitInstance can delete all three either way.
        return sheet->Create(parent_) && plots->Create(parent_) && files->Create(parent_);
    }
    void ExitInstance() override
    {
        delete sheet;
        delete plots;
        delete files;
    }

private:
    plat::Window* parent_;
};

class PlaybackPagesTest : public pbtest::PlaybackFixture {
protected:
    void SetUp() override
    {
        PlaybackFixture::SetUp();
        // The backend has to be in place before the frame or a dialog creates its window, and it
        // stays until both are gone again in TearDown.
        plat::Gui::Install(&backend);
        frame.Create("Lumivra", plat::Rect{0, 0, 1000, 800}, plat::wstyle::Visible);
        // The main window's Pause command: the flag and its message together.
        CKMainWndwLink::Link link;
        link.isPlaybackPaused = [this] { return paused.load(); };
        // Flipping the flag and queueing its message under one lock keeps both in the same order
        // when two threads toggle. Otherwise the last message could contradict the flag. The
        // counter lets a test see how often the sheet itself used the command.
        link.togglePause = [this] {
            std::lock_guard<std::mutex> hold(pauseLock);
            paused = !paused;
            ++toggles;
            playback.PutMessage(MsgSessionPause, paused ? 1 : 0, 0);
        };
        CKMainWndwLink::Install(link);
    }
    void TearDown() override
    {
        // The dialogs go first, on their own thread, while their parent frame, the main window
        // link, the backend and the playback thread are still there.
        owner.reset();
        // The installed functions capture this fixture, so an empty link replaces them before the
        // fixture is destroyed.
        CKMainWndwLink::Install({});
        frame.DestroyWindow();
        plat::Gui::ProcessPending();
        plat::Gui::Uninstall();
        PlaybackFixture::TearDown();
    }

    // The recording as a new input file, and the dialogs' owner.
    void Open(bool withDisplays = true, const CKFileInfo& info = pbtest::MakeInfo(kPoints, kRate, 100e6))
    {
        // The recording is set before StartAll, because the data manager's thread reads these
        // fields without a lock once it runs.
        data.info = info;
        data.samplesHeld = kPoints;
        StartAll(withDisplays);
        Post(MsgResetForNewFile, 0);
        // Waits until the reset has been served, so the dialogs are created over a session that
        // already knows the new recording.
        lvtest::SyncWith(playback);
        owner = std::make_unique<DialogOwner>(&frame);
        ASSERT_TRUE(owner->StartThread());
        owner->Run([] {});
    }

    void OnOwner(const std::function<void()>& fn) { owner->Run(fn); }
    void ShowSheet()
    {
        OnOwner([&] {
            owner->sheet->ShowWindow(true);
            // Reads the session's values into the pages again, so text that was typed and not
            // applied is replaced.
            owner->sheet->RefreshSettings();
        });
    }
    // Input as the view posts it, served before the call returns.
    void Type(plat::Window* w, int id, const std::string& text)
    {
        ASSERT_TRUE(w->SimulateText(id, text));
        // The simulated input is served on the dialogs' thread. This empty call queues behind it,
        // so the test goes on with the input already handled.
        OnOwner([] {});
    }
    void Click(plat::Window* w, int id)
    {
        ASSERT_TRUE(w->SimulateClick(id));
        OnOwner([] {});
    }
    void SheetButton(int id)
    {
        ASSERT_TRUE(owner->sheet->SimulateButton(id));
        OnOwner([] {});
    }
    std::string Text(plat::Window* w, int id)
    {
        std::string t;
        // Controls are read on the thread that owns them, and the result is carried back through a
        // local that outlives the call.
        OnOwner([&] { t = w->GetItemText(id); });
        return t;
    }
    bool Visible(plat::Window* w)
    {
        bool v = false;
        OnOwner([&] { v = w->IsWindowVisible(); });
        return v;
    }
    std::vector<std::string> Boxes() const
    {
        // The prompter's log is not emptied between steps, so this returns the boxes of the whole
        // test so far. Tests therefore compare totals, or slice off what was there before.
        std::vector<std::string> out;
        for (const auto& c : prompter.Calls())
            if (c.kind == plat::ScriptedPrompter::Call::Box)
                out.push_back(c.box.caption + ": " + c.box.text);
        return out;
    }
    int Beeps() const
    {
        int n = 0;
        for (const auto& c : prompter.Calls())
            n += c.kind == plat::ScriptedPrompter::Call::Beep;
        return n;
    }
    template <class Rec>
    Rec Record(PlaybackParam id)
    {
        // GetParam hands over a record that the caller must delete, so it goes straight into a
        // unique_ptr and a copy is returned. The cast is unchecked: Rec has to be the type that
        // belongs to id.
        void* p = nullptr;
        playback.GetParam(p, static_cast<int>(id), 0);
        std::unique_ptr<Rec> owned(static_cast<Rec*>(p));
        return *owned;
    }
    CKLVPlaybackFreqDlg* Freq() { return &owner->sheet->Freq(); }
    CKLVPlaybackTimeDlg* Time() { return &owner->sheet->Time(); }
    CKLVPlaybackScaleDlg* Scale() { return &owner->sheet->Scale(); }

    plat::TestBackend backend;
    plat::Window frame;
    std::unique_ptr<DialogOwner> owner;
    std::atomic<bool> paused{false};
    std::atomic<int> toggles{0};
    std::mutex pauseLock;
};

// ---- the Frequency page ----

TEST_F(PlaybackPagesTest, RelativeDisplayAppliesLimitsAroundTheReference)
{
    Open();
    ShowSheet();
    // The file's automatic limits: 96..104 MHz (80 % of the rate).
    EXPECT_EQ(Text(Freq(), IDC_PBF_START), "96.000000");
    EXPECT_EQ(Text(Freq(), IDC_PBF_SAMPLE_RATE), "10.000000 Msps");
    EXPECT_EQ(Text(Freq(), IDC_PBF_FREQ_ORIGIN), "100.000000 MHz");

    // In relative display the typed limits are offsets from the reference. With a reference of 100
    // MHz, -1 and 1 become 99 and 101 MHz in the session, and the span 2 MHz.
    Click(Freq(), IDC_PBF_RELATIVE);
    Type(Freq(), IDC_PBF_REFERENCE, "100");
    Type(Freq(), IDC_PBF_START, "-1");
    Type(Freq(), IDC_PBF_STOP, "1");
    OnOwner([&] { EXPECT_EQ(Freq()->GetCheck(IDC_PBF_AUTO_LIMITS), 0) << "typing unticks the automatic limits"; });
    SheetButton(plat::IdApply);

    const FreqSettings f = Record<FreqSettings>(PlaybackParam::FreqSettingsRecord);
    EXPECT_FALSE(f.autoFreqLimits);
    // Zero marks the relative display. The limits in the record are absolute frequencies all the
    // same.
    EXPECT_EQ(f.absoluteFreq, 0);
    EXPECT_DOUBLE_EQ(f.startFreq, 99e6);
    EXPECT_DOUBLE_EQ(f.stopFreq, 101e6);
    EXPECT_DOUBLE_EQ(f.referenceFreq, 100e6);
    EXPECT_DOUBLE_EQ(f.span, 2e6);
    EXPECT_TRUE(Boxes().empty());
    // Refreshed after the Apply: shown relative to the reference.
    EXPECT_EQ(Text(Freq(), IDC_PBF_START), "-1.000000");
    EXPECT_EQ(Text(Freq(), IDC_PBF_STOP), "1.000000");
}

TEST_F(PlaybackPagesTest, ASpanWiderThanTheRateIsCorrectedAndNotAppliedUntilTheNextApply)
{
    Open();
    ShowSheet();
    // A span of 30 MHz around 100 MHz is more than the 10 MHz rate can hold. The page cuts it to
    // 10 MHz, which puts the limits at 95 and 105 MHz, and leaves them for the user to confirm.
    Type(Freq(), IDC_PBF_CENTER, "100");
    Type(Freq(), IDC_PBF_SPAN, "30");
    Type(Freq(), IDC_PBF_RBW, "5");
    SheetButton(plat::IdApply);

    EXPECT_EQ(Boxes(), std::vector<std::string>{"CKLVPlaybackSession: The frequency values entered were invalid. "
                                                "Valid frequency values will be used."});
    EXPECT_EQ(Beeps(), 1);
    // The session's check ran on the playback thread and only returned its
    // warning: the box is the dialog's thread's.
    std::thread::id dialogThread;
    // Takes the id of the dialogs' thread, to compare with the thread that the prompter noted for
    // the box and the beep.
    OnOwner([&] { dialogThread = std::this_thread::get_id(); });
    for (const auto& c : prompter.Calls())
        EXPECT_EQ(c.thread, dialogThread);
    EXPECT_EQ(Text(Freq(), IDC_PBF_SPAN), "10.000000");
    EXPECT_EQ(Text(Freq(), IDC_PBF_START), "95.000000");
    OnOwner([&] { EXPECT_EQ(Freq()->GetFocus(), IDC_PBF_SPAN); });
    // Nothing reached the session: not the limits, not the RBW after them.
    FreqSettings f = Record<FreqSettings>(PlaybackParam::FreqSettingsRecord);
    EXPECT_TRUE(f.autoFreqLimits);
    EXPECT_DOUBLE_EQ(f.span, 8e6);
    EXPECT_TRUE(f.autoRBW);

    // The page now holds the corrected values, so the same button passes without a second box. The
    // RBW typed earlier is still in its field and goes in as 5 kHz.
    SheetButton(plat::IdApply);
    f = Record<FreqSettings>(PlaybackParam::FreqSettingsRecord);
    EXPECT_FALSE(f.autoFreqLimits);
    EXPECT_DOUBLE_EQ(f.startFreq, 95e6);
    EXPECT_DOUBLE_EQ(f.stopFreq, 105e6);
    EXPECT_FALSE(f.autoRBW);
    EXPECT_DOUBLE_EQ(f.rbw, 5000.0);
    EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(PlaybackPagesTest, ARecalledPersistenceSurvivesAnApply)
{
    Open();
    // The value is set in the session directly, before the sheet is shown, as a recalled setting
    // would be. The page has to show it and hand it back unchanged when nothing was chosen.
    playback.SetParam(2, static_cast<int>(PlaybackParam::Persistence), 0);
    ShowSheet();
    OnOwner([&] { EXPECT_EQ(Freq()->GetCurSel(IDC_PBF_PERSISTENCE), 2); });
    SheetButton(plat::IdApply);
    EXPECT_EQ(Record<FreqSettings>(PlaybackParam::FreqSettingsRecord).persistence, 2);
    // And a choice made on the page is applied as made.
    ASSERT_TRUE(Freq()->SimulateSelect(IDC_PBF_PERSISTENCE, 3));
    // OK applies as Apply does and then closes the sheet, which the visibility check below relies
    // on.
    SheetButton(plat::IdOk);
    EXPECT_EQ(Record<FreqSettings>(PlaybackParam::FreqSettingsRecord).persistence, 3);
    EXPECT_FALSE(Visible(owner->sheet));
}

TEST_F(PlaybackPagesTest, ARealSampleRecordingShowsTheLimitsItPlaysWithoutABox)
{
    // As a WARP recording describes itself: real samples at 10 Msps, centre
    // 0, span the sample rate. It plays 0 to 5 MHz.
    CKFileInfo real = pbtest::MakeInfo(kPoints, kRate, 0.0, kRate);
    // Real samples at 10 Msps carry frequencies up to half the rate, so the limits are 0 and 5
    // MHz, the span 5 MHz and the centre 2.5 MHz, although the file information says centre 0 and
    // span 10 MHz.
    real.isComplex = 0;
    Open(true, real);
    ShowSheet();
    // Compared as a number, because a text of -0.000000 would be just as right here as 0.000000.
    EXPECT_DOUBLE_EQ(std::stod(Text(Freq(), IDC_PBF_START)), 0.0);
    EXPECT_EQ(Text(Freq(), IDC_PBF_STOP), "5.000000");
    EXPECT_EQ(Text(Freq(), IDC_PBF_SPAN), "5.000000");
    EXPECT_EQ(Text(Freq(), IDC_PBF_CENTER), "2.500000");
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Beeps(), 0);

    // Shown again, and the automatic limits chosen afresh: the same.
    ShowSheet();
    // The first click unticks the automatic limits and the second ticks them again, so the page
    // has to work out the limits afresh.
    Click(Freq(), IDC_PBF_AUTO_LIMITS);
    Click(Freq(), IDC_PBF_AUTO_LIMITS);
    OnOwner([&] { EXPECT_EQ(Freq()->GetCheck(IDC_PBF_AUTO_LIMITS), 1); });
    EXPECT_EQ(Text(Freq(), IDC_PBF_STOP), "5.000000");
    EXPECT_EQ(Text(Freq(), IDC_PBF_CENTER), "2.500000");
    SheetButton(plat::IdApply);
    const FreqSettings f = Record<FreqSettings>(PlaybackParam::FreqSettingsRecord);
    EXPECT_TRUE(f.autoFreqLimits);
    EXPECT_DOUBLE_EQ(f.startFreq, 0.0);
    EXPECT_DOUBLE_EQ(f.stopFreq, 5e6);
    EXPECT_EQ(Text(Freq(), IDC_PBF_STOP), "5.000000");
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Beeps(), 0);
}

// ---- the Time page ----

TEST_F(PlaybackPagesTest, TimeOriginMillisecondsMustStayBelowOneThousand)
{
    Open();
    ShowSheet();
    Type(Time(), IDC_PBT_DATE, "2024-03-05");
    Type(Time(), IDC_PBT_TIME, "11:22:33");
    // The limit itself is refused: a full 1000 ms would belong to the next second.
    Type(Time(), IDC_PBT_MSEC, "1000");
    OnOwner([&] { EXPECT_EQ(Time()->GetCheck(IDC_PBT_THIS_ORIGIN), 1) << "typing chooses this time"; });
    SheetButton(plat::IdApply);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"CKLVPlaybackTimeDlg: time origin milliseconds component "
                                                "(1000.000) must be less than 1000 milliseconds."});
    OnOwner([&] {
        EXPECT_EQ(Time()->GetFocus(), IDC_PBT_MSEC);
        EXPECT_EQ(owner->sheet->GetActiveIndex(), 1) << "the refusing page is shown";
    });
    // The refused page left the session as it was, so the date and time typed with the bad
    // milliseconds have not been taken either.
    EXPECT_TRUE(Record<TimeSettings>(PlaybackParam::TimeSettingsRecord).useFileTimeOrigin);

    // Just below the limit the text passes, and the milliseconds are added to the seconds: 33 +
    // 0.9999999 = 33.9999999. The tolerance of 1e-9 is fine enough to show if the value had been
    // rounded to whole milliseconds.
    Type(Time(), IDC_PBT_MSEC, "999.9999");
    SheetButton(plat::IdApply);
    EXPECT_EQ(Boxes().size(), 1u);
    const TimeSettings t = Record<TimeSettings>(PlaybackParam::TimeSettingsRecord);
    EXPECT_FALSE(t.useFileTimeOrigin);
    EXPECT_EQ(t.timeOrigin.date.year, 2024);
    EXPECT_EQ(t.timeOrigin.date.month, 3);
    EXPECT_EQ(t.timeOrigin.date.day, 5);
    EXPECT_EQ(t.timeOrigin.time.hour, 11);
    EXPECT_EQ(t.timeOrigin.time.minute, 22);
    EXPECT_NEAR(t.timeOrigin.time.seconds, 33.9999999, 1e-9);
}

TEST_F(PlaybackPagesTest, TimeChecksRunOnThePlaybackThreadAndShowTheirReplacements)
{
    Open();
    ShowSheet();
    OnOwner([&] {
        // A number typed without a unit is read in the unit its field shows. With seconds set
        // here, "5" means 5 s and "0.1" means 100 ms.
        Time()->startUnits->SetUnitsType(UnitsType::Sec);
        Time()->stopUnits->SetUnitsType(UnitsType::Sec);
    });
    // A stop beyond the file (0.2 s) is replaced by its duration.
    Type(Time(), IDC_PBT_STOP, "5");
    SheetButton(plat::IdApply);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "CKLVPlaybackSession: Playback stop time value(5.000000000) is not valid, the maximum "
                          "playback stop time value (0.199999900) will be used.");
    // The replacement is 0.1999999 s, or 199.9999 ms, which three decimals show as 200.000.
    EXPECT_EQ(Text(Time(), IDC_PBT_STOP), "200.000") << "in msec";
    // Showing the replacement switched the field to milliseconds, so seconds are chosen again
    // before the next stop time is typed.
    OnOwner([&] { Time()->stopUnits->SetUnitsType(UnitsType::Sec); });
    EXPECT_TRUE(Record<TimeSettings>(PlaybackParam::TimeSettingsRecord).autoStopTime);

    // Shorter than one window of the automatic RBW (1.839 / 10 kHz = 184 us).
    Type(Time(), IDC_PBT_START, "0.1");
    // From 0.1 to 0.10001 s is 10 us, far less than the 184 us that one window needs, so the page
    // refuses the pair.
    Type(Time(), IDC_PBT_STOP, "0.10001");
    SheetButton(plat::IdApply);
    ASSERT_EQ(Boxes().size(), 2u);
    // A search that may match at position 0 only, so this checks the start of the message and
    // leaves its remaining text open.
    EXPECT_EQ(Boxes()[1].rfind("CKLVPlaybackTimeDlg: Play time duration (0.000010000) is less than the minimum", 0),
              0u)
        << Boxes()[1];
    EXPECT_TRUE(Record<TimeSettings>(PlaybackParam::TimeSettingsRecord).autoStartTime);

    // The start of 0.1 s is still in its field after the refusal. The new stop makes 50 ms, long
    // enough for many windows, and no further box appears.
    Type(Time(), IDC_PBT_STOP, "0.15");
    OnOwner([&] { Time()->SetCheck(IDC_PBT_APPLY_TO_OVERVIEW, 1); });
    SheetButton(plat::IdApply);
    EXPECT_EQ(Boxes().size(), 2u);
    const TimeSettings t = Record<TimeSettings>(PlaybackParam::TimeSettingsRecord);
    EXPECT_DOUBLE_EQ(t.startTime, 0.1);
    EXPECT_DOUBLE_EQ(t.stopTime, 0.15);
    EXPECT_DOUBLE_EQ(t.overviewStartTime, 0.1) << "applied to the overview too";
    EXPECT_DOUBLE_EQ(t.overviewStopTime, 0.15);
}

// ---- the Magnitude Scale page ----

TEST_F(PlaybackPagesTest, MagnitudeScalesFollowTheFrequencyDomainForSpectrogramsWhenAsked)
{
    Open();
    ShowSheet();
    Click(Scale(), IDC_PBS_APPLY_TO_SPGM);
    OnOwner([&] { ASSERT_EQ(Scale()->GetCheck(IDC_PBS_APPLY_TO_SPGM), 1); });
    // While the box is ticked, the spectrogram's fields are disabled and repeat the frequency
    // domain's. The -120 typed here shows there at once, before Apply.
    Type(Scale(), IDC_PBS_FD_MIN, "-120");
    Type(Scale(), IDC_PBS_FD_MAX, "20");
    OnOwner([&] { EXPECT_FALSE(Scale()->IsItemEnabled(IDC_PBS_SPGM_MIN)); });
    EXPECT_EQ(Text(Scale(), IDC_PBS_SPGM_MIN), "-120");
    SheetButton(plat::IdApply);
    ScaleSettings s = Record<ScaleSettings>(PlaybackParam::ScaleSettingsRecord);
    EXPECT_TRUE(s.applyToSpgm);
    EXPECT_FLOAT_EQ(s.fdMagnitudeMin, -120.0f);
    EXPECT_FLOAT_EQ(s.spgmMagnitudeMin, -120.0f);
    EXPECT_FLOAT_EQ(s.spgmMagnitudeMax, 20.0f);

    // Unticked, the spectrogram has its own scale, tested like the others.
    Click(Scale(), IDC_PBS_APPLY_TO_SPGM);
    // A minimum equal to the maximum is refused, so the 0 and 0 typed here bring up a box and the
    // session keeps its scales.
    Type(Scale(), IDC_PBS_SPGM_MIN, "0");
    Type(Scale(), IDC_PBS_SPGM_MAX, "0");
    SheetButton(plat::IdApply);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"CKLVPlaybackTimeDlg: Invalid frequency domain scale limits.\n"
                                                "Please enter new values or press Cancel."});
    // The spectrogram limits are put right at -50 and 0 in the same step, so the box that follows
    // can come only from the -250 in the time domain. With -100 in its place the page is accepted.
    Type(Scale(), IDC_PBS_TD_MIN, "-250");
    Type(Scale(), IDC_PBS_SPGM_MIN, "-50");
    SheetButton(plat::IdApply);
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1], "CKLVPlaybackTimeDlg: Invalid time domain scale limits.\nPlease enter new values or "
                          "press Cancel.");
    Type(Scale(), IDC_PBS_TD_MIN, "-100");
    SheetButton(plat::IdApply);
    s = Record<ScaleSettings>(PlaybackParam::ScaleSettingsRecord);
    EXPECT_FALSE(s.applyToSpgm);
    EXPECT_FLOAT_EQ(s.tdMagnitudeMin, -100.0f);
    EXPECT_FLOAT_EQ(s.spgmMagnitudeMin, -50.0f);
    EXPECT_FLOAT_EQ(s.spgmMagnitudeMax, 0.0f);
}

// ---- numbers read whole ----

// What the session holds after an Apply, every value of the three pages.
std::string Summary(const FreqSettings& f, const TimeSettings& t, const ScaleSettings& s)
{
    std::ostringstream o;
    // Seventeen significant digits tell any two different doubles apart, so equal summaries mean
    // equal values and not just equal roundings.
    o.precision(17);
    o << f.autoFreqLimits << ' ' << f.absoluteFreq << ' ' << f.autoReferenceFreq << ' ' << f.startFreq << ' '
      << f.stopFreq << ' ' << f.referenceFreq << ' ' << f.span << ' ' << f.autoRBW << ' ' << f.rbw << ' '
      << f.autoNumFreqPoints << ' ' << f.numFreqPoints << ' ' << f.autoNumPowerPoints << ' ' << f.numPowerPoints
      << " | " << t.useFileTimeOrigin << ' ' << t.timeOrigin.Format() << ' ' << t.autoStartTime << ' '
      << t.autoStopTime << ' ' << t.startTime << ' ' << t.stopTime << ' ' << t.overviewStartTime << ' '
      << t.overviewStopTime << ' ' << t.autoTimeIncrement << ' ' << t.timeIncrement << ' ' << t.autoJumpTime << ' '
      << t.jumpTime << ' ' << t.overviewAutoSamples << ' ' << t.overviewSampleWidth << ' '
      << t.overviewSampleSpacing << ' ' << t.autoNumTimePoints << ' ' << t.numTimePoints << " | "
      << s.tdMagnitudeMin << ' ' << s.tdMagnitudeMax << ' ' << s.fdMagnitudeMin << ' ' << s.fdMagnitudeMax << ' '
      << s.applyToSpgm << ' ' << s.spgmMagnitudeMin << ' ' << s.spgmMagnitudeMax;
    return o.str();
}

// Runs a table of fields. For each one, the outcome of the first wrong text becomes the reference,
// the other wrong texts must match it in boxes, beeps and session values, and one good text must
// then be applied without a box.
TEST_F(PlaybackPagesTest, EveryNumberIsReadWholeAndTextThatIsNoneIsRefusedAsAbcIs)
{
    Open();
    ShowSheet();
    // Each field is typed into after the sheet showed the session's values
    // again, and the sheet's Apply pressed. A text that is no number read
    // whole ends as "abc" does in that field: the same boxes and beeps, the
    // same values in the session. Besides the texts of every field, each
    // has one whose leading digits are a value the field would take.
    const FreqSettings freq = Record<FreqSettings>(PlaybackParam::FreqSettingsRecord);
    // These records are copies of the session as opened. They are written back before each text,
    // so no field sees what an earlier one left behind.
    const TimeSettings time = Record<TimeSettings>(PlaybackParam::TimeSettingsRecord);
    const ScaleSettings scale = Record<ScaleSettings>(PlaybackParam::ScaleSettingsRecord);
    using Read = std::function<double(const FreqSettings&, const TimeSettings&, const ScaleSettings&)>;
    struct Field {
        // A function and not a pointer, so that the table names a page and the page is looked up
        // when it is needed.
        std::function<plat::Window*()> page;
        int edit;
        // May be empty, so it is tested before it is called. It runs after the sheet is refreshed,
        // because a refresh would undo it.
        std::function<void()> prepare; // before the text is typed
        std::vector<std::string> wrong; // beyond the texts of every field
        const char* good;
        Read applied;
        double expected;
    };
    auto freqPage = [this] { return static_cast<plat::Window*>(Freq()); };
    auto timePage = [this] { return static_cast<plat::Window*>(Time()); };
    auto scalePage = [this] { return static_cast<plat::Window*>(Scale()); };
    // The reference is typed with the relative display chosen, the one in which it takes part in
    // the limits.
    auto relative = [this] { Click(Freq(), IDC_PBF_RELATIVE); };
    // Time and milliseconds are tried along with a valid date, so the outcome depends on the field
    // under test and not on a date taken from the file.
    auto thisDate = [this] { Type(Time(), IDC_PBT_DATE, "2024-03-05"); };
    // The wrong texts begin with digits that would pass alone: a reader that stopped at the comma
    // of "97,5M" would take 97. The good texts carry blanks, and many an exponent and a unit
    // letter too: " 9.7e1M " is 9.7 times 10 MHz, or 97 MHz.
    const Field fields[] = {
        {freqPage, IDC_PBF_START, nullptr, {"97,5M", "97abc"}, " 9.7e1M ",
         [](auto& f, auto&, auto&) { return f.startFreq; }, 97e6},
        {freqPage, IDC_PBF_STOP, nullptr, {"103,5M", "103abc"}, " 1.03e2M ",
         [](auto& f, auto&, auto&) { return f.stopFreq; }, 103e6},
        {freqPage, IDC_PBF_CENTER, nullptr, {"99,5M", "0x63"}, " 9.9e1M ",
         [](auto& f, auto&, auto&) { return (f.startFreq + f.stopFreq) / 2; }, 99e6},
        {freqPage, IDC_PBF_SPAN, nullptr, {"4,5M", "4.5.5"}, " 4e0M ", [](auto& f, auto&, auto&) { return f.span; },
         4e6},
        {freqPage, IDC_PBF_REFERENCE, relative, {"99,5M", "99abc"}, " 9.9e1M ",
         [](auto& f, auto&, auto&) { return f.referenceFreq; }, 99e6},
        {freqPage, IDC_PBF_FREQ_POINTS, nullptr, {"256,5", "256.5", "1e3"}, " 256 ",
         [](auto& f, auto&, auto&) { return f.numFreqPoints; }, 256},
        {freqPage, IDC_PBF_POWER_POINTS, nullptr, {"256,5", "256abc"}, " 256 ",
         [](auto& f, auto&, auto&) { return f.numPowerPoints; }, 256},
        {freqPage, IDC_PBF_RBW, nullptr, {"5,5k", "5abc"}, " 5e0k ", [](auto& f, auto&, auto&) { return f.rbw; },
         5000},
        {timePage, IDC_PBT_DATE, nullptr, {"2024-03-05x", "2024-03-05,5", "2024-03-5.5", "2024-0x3-05"},
         " 2024 - 03 - 05 ", [](auto&, auto& t, auto&) { return t.timeOrigin.date.day; }, 5},
        {timePage, IDC_PBT_TIME, thisDate, {"11:22:33x", "11:22:33.5", "11:2,5:33", "11:22:33:44"}, " 11:22:33 ",
         [](auto&, auto& t, auto&) { return t.timeOrigin.time.minute; }, 22},
        {timePage, IDC_PBT_MSEC, thisDate, {"250,5", "250abc"}, " 2.5e2 ",
         [](auto&, auto& t, auto&) { return t.timeOrigin.time.seconds - std::floor(t.timeOrigin.time.seconds); },
         0.25},
        {timePage, IDC_PBT_TIME_POINTS, nullptr, {"256,5", "256.5"}, " 256 ",
         [](auto&, auto& t, auto&) { return t.numTimePoints; }, 256},
        {timePage, IDC_PBT_START, nullptr, {"100,5m", "100abc"}, " 1e2m ",
         [](auto&, auto& t, auto&) { return t.startTime; }, 0.1},
        {timePage, IDC_PBT_STOP, nullptr, {"150,5m", "150abc"}, " 1.5e2m ",
         [](auto&, auto& t, auto&) { return t.stopTime; }, 0.15},
        {timePage, IDC_PBT_OVERVIEW_START, nullptr, {"50,5m", "50abc"}, " 5e1m ",
         [](auto&, auto& t, auto&) { return t.overviewStartTime; }, 0.05},
        {timePage, IDC_PBT_OVERVIEW_STOP, nullptr, {"150,5m", "150abc"}, " 1.5e2m ",
         [](auto&, auto& t, auto&) { return t.overviewStopTime; }, 0.15},
        {timePage, IDC_PBT_INCREMENT, nullptr, {"2,5m", "2abc"}, " 2e0m ",
         [](auto&, auto& t, auto&) { return t.timeIncrement; }, 0.002},
        {timePage, IDC_PBT_JUMP, nullptr, {"2,5m", "2abc"}, " 2e0m ",
         [](auto&, auto& t, auto&) { return t.jumpTime; }, 0.002},
        {timePage, IDC_PBT_WIDTH, nullptr, {"2,5m", "2abc"}, " 2e0m ",
         [](auto&, auto& t, auto&) { return t.overviewSampleWidth; }, 0.002},
        {timePage, IDC_PBT_SPACING, nullptr, {"2,5m", "2abc"}, " 2e0m ",
         [](auto&, auto& t, auto&) { return t.overviewSampleSpacing; }, 0.002},
        {scalePage, IDC_PBS_TD_MIN, nullptr, {"-100,5", "-100abc"}, " -1.2e2 ",
         [](auto&, auto&, auto& s) { return s.tdMagnitudeMin; }, -120},
        {scalePage, IDC_PBS_TD_MAX, nullptr, {"20,5", "20abc"}, " 2e1 ",
         [](auto&, auto&, auto& s) { return s.tdMagnitudeMax; }, 20},
        {scalePage, IDC_PBS_FD_MIN, nullptr, {"-100,5", "-100abc"}, " -1.2e2 ",
         [](auto&, auto&, auto& s) { return s.fdMagnitudeMin; }, -120},
        {scalePage, IDC_PBS_FD_MAX, nullptr, {"20,5", "20abc"}, " 2e1 ",
         [](auto&, auto&, auto& s) { return s.fdMagnitudeMax; }, 20},
        {scalePage, IDC_PBS_SPGM_MIN, nullptr, {"-100,5", "-100abc"}, " -1.2e2 ",
         [](auto&, auto&, auto& s) { return s.spgmMagnitudeMin; }, -120},
        {scalePage, IDC_PBS_SPGM_MAX, nullptr, {"20,5", "20abc"}, " 2e1 ",
         [](auto&, auto&, auto& s) { return s.spgmMagnitudeMax; }, 20},
    };
    struct Outcome {
        std::vector<std::string> boxes;
        int beeps = 0;
        std::string applied;
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.edit);
        auto apply = [&](const std::string& text) {
            // Each field starts from the same session.
            CKLVPlaybackRequests::Set(freq);
            CKLVPlaybackRequests::Set(time);
            CKLVPlaybackRequests::Set(scale);
            ShowSheet();
            if (f.prepare)
                f.prepare();
            // Counted after the preparation and just before typing, so that the differences below
            // belong to this text alone.
            const std::size_t boxes = Boxes().size();
            const int beeps = Beeps();
            Type(f.page(), f.edit, text);
            SheetButton(plat::IdApply);
            Outcome o;
            const std::vector<std::string> all = Boxes();
            // Keeps the boxes added since the count was taken. The log just grows, so the earlier
            // ones are a prefix of it.
            o.boxes.assign(all.begin() + static_cast<std::ptrdiff_t>(boxes), all.end());
            o.beeps = Beeps() - beeps;
            o.applied = Summary(Record<FreqSettings>(PlaybackParam::FreqSettingsRecord),
                                Record<TimeSettings>(PlaybackParam::TimeSettingsRecord),
                                Record<ScaleSettings>(PlaybackParam::ScaleSettingsRecord));
            return o;
        };
        std::vector<std::string> wrong(std::begin(lvtest::kNotNumbers), std::end(lvtest::kNotNumbers));
        wrong.insert(wrong.end(), f.wrong.begin(), f.wrong.end());
        // The first text of the shared list is the reference, which is why the loop below starts
        // at 1.
        const Outcome abc = apply(wrong.front());
        for (std::size_t i = 1; i < wrong.size(); ++i) {
            SCOPED_TRACE(wrong[i]);
            const Outcome o = apply(wrong[i]);
            EXPECT_EQ(o.boxes, abc.boxes);
            EXPECT_EQ(o.beeps, abc.beeps);
            EXPECT_EQ(o.applied, abc.applied);
        }
        // Run last, after the wrong texts, to show that the field does take a number. Without it,
        // a field that refused everything would pass the comparisons above.
        const Outcome good = apply(f.good);
        EXPECT_TRUE(good.boxes.empty()) << f.good << ": " << (good.boxes.empty() ? "" : good.boxes[0]);
        EXPECT_DOUBLE_EQ(f.applied(Record<FreqSettings>(PlaybackParam::FreqSettingsRecord),
                                   Record<TimeSettings>(PlaybackParam::TimeSettingsRecord),
                                   Record<ScaleSettings>(PlaybackParam::ScaleSettingsRecord)),
                         f.expected)
            << f.good;
    }
}

// ---- the sheet and a running playback ----

TEST_F(PlaybackPagesTest, OpeningPausesAPlayingSessionAndClosingResumesIt)
{
    Open();
    Post(MsgSessionStart, 1);
    // More than two deliveries show that the run is under way before the sheet is opened over it.
    ASSERT_TRUE(WaitFor([&] { return plots.Deliveries().size() > 2; }));
    ShowSheet();
    EXPECT_TRUE(paused.load());
    ASSERT_TRUE(WaitForPause());
    // Shown again while open (the menu, or a new file's refresh): the pause
    // stays the sheet's to undo.
    ShowSheet();
    EXPECT_TRUE(owner->sheet->pausedBySheet);
    // The second ShowSheet must not toggle again: another toggle would resume playback under the
    // open sheet.
    EXPECT_EQ(toggles.load(), 1);
    // Apply while paused: the session takes the values between steps.
    Type(Scale(), IDC_PBS_TD_MAX, "30");
    SheetButton(plat::IdApply);
    EXPECT_FLOAT_EQ(Record<ScaleSettings>(PlaybackParam::ScaleSettingsRecord).tdMagnitudeMax, 30.0f);
    // Taken while paused, so more than two further deliveries after Cancel show that playback
    // really went on, and not just that one block was still on its way.
    const size_t before = plots.Deliveries().size();
    SheetButton(plat::IdCancel);
    EXPECT_FALSE(paused.load());
    EXPECT_FALSE(Visible(owner->sheet));
    ASSERT_TRUE(WaitFor([&] { return plots.Deliveries().size() > before + 2; })) << "playing again";
    EXPECT_EQ(toggles.load(), 2);

    // A pause the user undid while the sheet was open is not made again.
    ShowSheet();
    ASSERT_TRUE(paused.load());
    {
        // Stands for the user resuming from the main window. It sets the flag and posts the
        // message directly, without togglePause, so toggles still counts the sheet's own uses: the
        // third was the opening just above.
        std::lock_guard<std::mutex> hold(pauseLock);
        paused = false;
        playback.PutMessage(MsgSessionPause, 0, 0);
    }
    // An Apply while the recording plays: served between two steps.
    const size_t playing = plots.Deliveries().size();
    ASSERT_TRUE(WaitFor([&] { return plots.Deliveries().size() > playing + 2; }));
    Type(Freq(), IDC_PBF_RBW, "20");
    Type(Scale(), IDC_PBS_TD_MAX, "40");
    SheetButton(plat::IdApply);
    EXPECT_FLOAT_EQ(Record<ScaleSettings>(PlaybackParam::ScaleSettingsRecord).tdMagnitudeMax, 40.0f);
    EXPECT_DOUBLE_EQ(Record<FreqSettings>(PlaybackParam::FreqSettingsRecord).rbw, 20000.0);
    // The recording is already playing, so closing must leave the flag alone. A sheet that simply
    // toggled on closing would pause it here and raise the count to 4.
    ASSERT_TRUE(owner->sheet->SimulateClose());
    OnOwner([] {});
    EXPECT_FALSE(paused.load());
    EXPECT_EQ(toggles.load(), 3);
    // The run would otherwise go on towards the end of the recording. It is stopped so that the
    // last step opens the sheet over an idle session.
    Post(MsgSessionStop);
    ASSERT_TRUE(WaitForIdle());

    // Idle: opening pauses nothing.
    ShowSheet();
    SheetButton(plat::IdOk);
    EXPECT_EQ(toggles.load(), 3);
}

// ---- Active Plots ----

TEST_F(PlaybackPagesTest, ActivePlotsPostsCreateOrDestroyForEveryBoxToItsManager)
{
    Open();
    plat::Window* dlg = nullptr;
    OnOwner([&] {
        dlg = owner->plots;
        dlg->ShowWindow(true);
    });
    // The stand-in managers report no plot active.
    OnOwner([&] {
        for (const auto& b : CKLVDataViewDlg::kBoxes)
            EXPECT_EQ(dlg->GetCheck(b.id), 0) << b.id;
    });
    Click(dlg, IDC_AP_CURRENT_TD);
    Click(dlg, IDC_AP_SPECTROGRAM);
    // Drops what the managers noted while the recording was opened, such as the reset, so the
    // lists below hold just what Apply sends.
    plots.Clear();
    spgm.Clear();
    Click(dlg, IDC_AP_APPLY);
    EXPECT_FALSE(Visible(dlg));
    // Apply posts its messages and does not wait for them. The syncs make sure that both managers
    // have served them before the lists are read.
    lvtest::SyncWith(plots);
    lvtest::SyncWith(spgm);
    using M = std::pair<int, int>;
    // A box left unticked posts a destroy even though its plot was not active. One Apply thus
    // sends seven messages, five here and two to the spectrogram manager, in the order of the
    // boxes.
    EXPECT_EQ(plots.Messages(),
              (std::vector<M>{{MsgPlotDestroyPlot, PlotTimeOverview},
                              {MsgPlotCreatePlot, PlotCurrentTimeDomain},
                              {MsgPlotDestroyPlot, PlotCurrentSpectrum},
                              {MsgPlotDestroyPlot, PlotTDPowerHistogram},
                              {MsgPlotDestroyPlot, PlotFDPowerHistogram}}));
    EXPECT_EQ(spgm.Messages(), (std::vector<M>{{MsgPlotCreatePlot, PlotScrollingSpectrogram},
                                               {MsgPlotDestroyPlot, PlotPersistenceSpectrum}}));
}

// A manager that serves nothing until released, its queue full.
class StalledMgr : public CKUIThread {
public:
    StalledMgr() : CKUIThread("StalledMgr")
    {
        // This message blocks the manager's own thread until release is set, so whatever is queued
        // behind it stays unserved.
        HandleMessage(999, [this](intptr_t, intptr_t) { release.Wait(); });
        HandleMessage(MsgPlotCreatePlot, [this](intptr_t p, intptr_t) { Note(MsgPlotCreatePlot, p); });
        HandleMessage(MsgPlotDestroyPlot, [this](intptr_t p, intptr_t) { Note(MsgPlotDestroyPlot, p); });
    }
    ~StalledMgr() override
    {
        // Released before stopping, because a thread still held in the handler could not come
        // round to end, and StopThread would wait for it.
        release.Set();
        StopThread();
    }
    int Count()
    {
        std::lock_guard<std::mutex> hold(lock);
        return count;
    }
    plat::Event release;

private:
    void Note(int, intptr_t)
    {
        // Counts creates and destroys together. The test needs to know just that as many messages
        // arrived as there are boxes.
        std::lock_guard<std::mutex> hold(lock);
        ++count;
    }
    std::mutex lock;
    int count = 0;
};

TEST_F(PlaybackPagesTest, ActivePlotsNeverWaitsForABusyManager)
{
    Open();
    StalledMgr stalled;
    ASSERT_TRUE(stalled.StartThread());
    // The first message occupies the thread and the others fill the queue behind it. They are
    // posted without waiting, so filling the queue cannot block the test itself.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(stalled.PutMessageNoWait(CKQueueMessage(999)));
    CKUIThread* savedPlots = gPlotMgrThread;
    CKUIThread* savedSpgm = gSpgmMgrThread;
    // The stalled manager stands in for both, so the messages for all seven boxes meet the same
    // full queue.
    gPlotMgrThread = &stalled;
    gSpgmMgrThread = &stalled;
    // Returns although the manager's ring is full and it serves nothing.
    OnOwner([&] { owner->plots->OnApplyButton(); });
    stalled.release.Set();
    // None of the seven may be lost for lack of room: after the release they must still reach the
    // manager.
    ASSERT_TRUE(WaitFor([&] { return stalled.Count() == 7; }));
    // The stalled manager is a local and ends with this test, so the worker pointers must not keep
    // pointing at it.
    gPlotMgrThread = savedPlots;
    gSpgmMgrThread = savedSpgm;
}

// ---- Save Playback Files ----

TEST_F(PlaybackPagesTest, SavePlaybackFilesRaisesAShortIntervalAndChecksTheFolderFirst)
{
    Open();
    lvtest::TempFolder dir;
    // 401 rows of 4 us: a screen is 1.604 ms.
    playback.SetParam(false, static_cast<int>(PlaybackParam::AutoTimeIncrement), 0);
    playback.SetParam(static_cast<int>(PlaybackParam::TimeIncrement), 0, 4e-6);
    plat::Window* dlg = nullptr;
    OnOwner([&] {
        dlg = owner->files;
        dlg->ShowWindow(true);
    });
    EXPECT_EQ(Text(dlg, IDC_SPF_SPGM_INTERVAL), "1.000") << "the session's interval, in msec";

    // A ticked box without a folder sends nothing.
    Type(dlg, IDC_SPF_SPGM_INTERVAL, "1");
    Click(dlg, IDC_SPF_APPLY);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"CKLVSavePlaybackFilesDlg: Please enter a directory."});
    // Starts as true, so the false expected below has to come from the session's answer.
    bool saving = true;
    playback.GetParam(saving, static_cast<int>(PlaybackParam::SaveScrlSpgm), 0);
    EXPECT_FALSE(saving);
    EXPECT_TRUE(Visible(dlg));

    // With a folder: raised to one screen of rows, shown, a beep, still open.
    Type(dlg, IDC_SPF_DIRECTORY, dir.path);
    OnOwner([&] { EXPECT_EQ(dlg->GetCheck(IDC_SPF_SPGM), 1) << "typing an interval ticks its box"; });
    Click(dlg, IDC_SPF_APPLY);
    EXPECT_EQ(Beeps(), 1);
    EXPECT_TRUE(Visible(dlg));
    // 401 rows of 4 us make 1604 us, so the 1 ms typed is raised to 1.604 ms. The dialog stays
    // open to show the change, although the setting has already been sent.
    EXPECT_EQ(Text(dlg, IDC_SPF_SPGM_INTERVAL), "1.604");
    playback.GetParam(saving, static_cast<int>(PlaybackParam::SaveScrlSpgm), 0);
    EXPECT_TRUE(saving);
    std::string name;
    playback.GetParam(name, static_cast<int>(PlaybackParam::SaveDirectoryName));
    EXPECT_EQ(name, dir.path);
    // The raised value passes: the dialog closes.
    Click(dlg, IDC_SPF_APPLY);
    EXPECT_EQ(Beeps(), 1);
    EXPECT_FALSE(Visible(dlg));

    // A deep folder, 321 characters, is taken whole.
    std::string deep = dir.path;
    // Adds folders of up to 40 characters until the path has exactly 321. From 300 characters, for
    // example, min(40, 20) gives 20 letters, and the slash makes 321. Short parts stay within the
    // length a file system allows for a single name.
    while (deep.size() < 321)
        deep += "/" + std::string(std::min<std::size_t>(40, 321 - deep.size() - 1), 'd');
    ASSERT_EQ(deep.size(), 321u);
    ASSERT_TRUE(std::filesystem::create_directories(deep));
    OnOwner([&] { dlg->ShowWindow(true); });
    Type(dlg, IDC_SPF_DIRECTORY, deep);
    Click(dlg, IDC_SPF_APPLY);
    // The one box is still that of the missing folder at the start of the test.
    EXPECT_EQ(Boxes().size(), 1u) << "no second box";
    EXPECT_FALSE(Visible(dlg));
    playback.GetParam(name, static_cast<int>(PlaybackParam::SaveDirectoryName));
    EXPECT_EQ(name, deep);

    // Browse puts the chosen file's folder in the edit.
    OnOwner([&] { dlg->ShowWindow(true); });
    // Queues the answer for the file prompt that Browse opens. The dialog keeps the folder part
    // with its closing slash and drops the file name.
    prompter.PushPath(dir.path + "/sub/" + CKLVSavePlaybackFilesDlg::kBrowseName);
    Click(dlg, IDC_SPF_BROWSE);
    EXPECT_EQ(Text(dlg, IDC_SPF_DIRECTORY), dir.path + "/sub/");
}

TEST_F(PlaybackPagesTest, SavePlaybackFilesReadsAnIntervalWholeOrEndsAsAbcDoes)
{
    Open();
    lvtest::TempFolder dir;
    // 401 rows of 4 us: a screen is 1.604 ms.
    playback.SetParam(false, static_cast<int>(PlaybackParam::AutoTimeIncrement), 0);
    playback.SetParam(static_cast<int>(PlaybackParam::TimeIncrement), 0, 4e-6);
    plat::Window* dlg = nullptr;
    OnOwner([&] { dlg = owner->files; });
    struct Interval {
        int box, edit;
        PlaybackParam interval, flag;
    };
    // The same checks run for the scrolling spectrogram and the persistence spectrum, which differ
    // in their box, field and parameters.
    for (const Interval& k : {Interval{IDC_SPF_SPGM, IDC_SPF_SPGM_INTERVAL, PlaybackParam::ScrlSpgmSaveInterval,
                                       PlaybackParam::SaveScrlSpgm},
                              Interval{IDC_SPF_PERS, IDC_SPF_PERS_INTERVAL, PlaybackParam::PersSpecSaveInterval,
                                       PlaybackParam::SavePersSpec}}) {
        SCOPED_TRACE(k.edit);
        struct Outcome {
            std::vector<std::string> boxes;
            int beeps = 0;
            bool visible = false, saving = false;
            double interval = 0.0;
        };
        // Each text typed into the dialog shown afresh over the same session.
        auto apply = [&](const std::string& text) {
            // Saving is switched off and the interval set to 10 ms before each text, so a setting
            // left by the text before cannot pass for this one's.
            playback.SetParam(false, static_cast<int>(k.flag), 0);
            playback.SetParam(static_cast<int>(k.interval), 0, 0.01);
            OnOwner([&] {
                // Hidden first, because the text before may have left the dialog open, and showing
                // it again is what loads the session's values into its fields.
                dlg->ShowWindow(false);
                dlg->ShowWindow(true);
            });
            // A valid folder is given, so the outcome depends on the interval and not on the
            // refusal of an empty folder.
            Type(dlg, IDC_SPF_DIRECTORY, dir.path);
            const std::size_t boxes = Boxes().size();
            const int beeps = Beeps();
            Type(dlg, k.edit, text);
            Click(dlg, IDC_SPF_APPLY);
            Outcome o;
            const std::vector<std::string> all = Boxes();
            o.boxes.assign(all.begin() + static_cast<std::ptrdiff_t>(boxes), all.end());
            o.beeps = Beeps() - beeps;
            o.visible = Visible(dlg);
            playback.GetParam(o.saving, static_cast<int>(k.flag), 0);
            playback.GetParam(o.interval, static_cast<int>(k.interval), 0);
            return o;
        };
        std::vector<std::string> wrong(std::begin(lvtest::kNotNumbers), std::end(lvtest::kNotNumbers));
        wrong.insert(wrong.end(), {"20,5m", "20abc"});
        const Outcome abc = apply(wrong.front());
        for (std::size_t i = 1; i < wrong.size(); ++i) {
            SCOPED_TRACE(wrong[i]);
            const Outcome o = apply(wrong[i]);
            EXPECT_EQ(o.boxes, abc.boxes);
            EXPECT_EQ(o.beeps, abc.beeps);
            // Whether the dialog closed is compared too, along with the flag and the interval, so
            // a wrong text cannot differ from the reference in its effect without being noticed.
            EXPECT_EQ(o.visible, abc.visible);
            EXPECT_EQ(o.saving, abc.saving);
            EXPECT_EQ(o.interval, abc.interval);
        }
        // 2e1 is 20 and m stands for milli, so the session gets 0.02 s. That is well above the
        // 1.604 ms of one screen, so nothing is raised and the dialog closes at once.
        const Outcome good = apply(" 2e1m ");
        EXPECT_TRUE(good.boxes.empty());
        EXPECT_FALSE(good.visible);
        EXPECT_TRUE(good.saving);
        EXPECT_DOUBLE_EQ(good.interval, 0.02);
    }
}

// With the real spectrogram manager: what the dialog applies makes a played
// recording leave its files in the chosen folder.
class SaveFilesPlaybackTest : public PlaybackPagesTest {
protected:
    void TearDown() override
    {
        // The playback thread first: it may be waiting for the manager.
        playback.StopThread();
        mgr.StopThread();
        // The manager belongs to this class and has been stopped, so the pointer is cleared before
        // the rest is taken down. The fixture puts the saved one back afterwards.
        gSpgmMgrThread = nullptr;
        PlaybackPagesTest::TearDown();
    }
    CKLVSpgmMgrThread mgr;
};

// Follows a save from the dialog to the disk: the values typed go to the session, the session
// plays into the real spectrogram manager, and the folder is then searched for both kinds of file.
TEST_F(SaveFilesPlaybackTest, FilesAppearInTheChosenFolderDuringPlayback)
{
    lvtest::EnsureQtFonts();
    // Opened without the counting displays, which leaves the spectrogram pointer null until the
    // real manager is put in its place.
    Open(false);
    gSpgmMgrThread = &mgr;
    ASSERT_TRUE(mgr.StartThread());
    lvtest::SyncWith(mgr);
    lvtest::TempFolder dir;
    Set(PlaybackParam::AutoTimeIncrement, false);
    // A row for each 0.1 ms makes 200 rows in the 20 ms typed below. With 100 rows to a screen
    // that is two screens, so the dialog accepts the interval without raising it.
    SetDouble(PlaybackParam::TimeIncrement, 0.0001);
    Set(PlaybackParam::AutoNumFreqPoints, false);
    Set(PlaybackParam::NumFreqPoints, 64);
    Set(PlaybackParam::AutoNumTimePoints, false);
    Set(PlaybackParam::NumTimePoints, 100);

    plat::Window* dlg = nullptr;
    OnOwner([&] {
        dlg = owner->files;
        dlg->ShowWindow(true);
    });
    // 20 ms for both: two screens of 100 rows 0.1 ms apart.
    for (int box : {IDC_SPF_SPGM_INTERVAL, IDC_SPF_PERS_INTERVAL})
        Type(dlg, box, "20");
    Type(dlg, IDC_SPF_DIRECTORY, dir.path);
    Click(dlg, IDC_SPF_APPLY);
    EXPECT_FALSE(Visible(dlg));
    EXPECT_TRUE(Boxes().empty());

    Post(MsgSessionStart, 1);
    ASSERT_TRUE(WaitForIdle());
    // The session can be idle while the manager still has rows and saves in its queue. The folder
    // is read after they have been served.
    lvtest::SyncWith(mgr);
    int pers = 0, scrl = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path)) {
        const std::string name = e.path().filename().string();
        // Each comparison adds 0 or 1. The two name parts do not overlap, so a file is counted for
        // one kind at most.
        pers += name.find(" Persistence Spectrum at T=") != std::string::npos;
        scrl += name.find(" Spectrogram at T=") != std::string::npos;
    }
    // 0.2 s played, a save asked for every 20 ms of it.
    EXPECT_GE(pers, 2);
    // About ten saves fall into 0.2 s at one every 20 ms. Asking for two shows that saving
    // repeats, without tying the test to an exact number.
    EXPECT_GE(scrl, 2);
    EXPECT_TRUE(Reported().empty());
}

} // namespace
