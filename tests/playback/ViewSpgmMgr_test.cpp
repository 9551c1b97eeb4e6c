// The view-spectrogram manager on its thread, reading from a data manager
// that holds a recording in memory: the stretch it reads for a start time,
// the zeros after the end, the refusal beyond it, the memory fallback, the
// reset for a new recording, its settings keys and its settings dialog.
#include "ViewSpgmRig.h"
#include "../plots/ViewSpgmSignals.h"
#include "common/NotNumbers.h"
#include "common/ShellHarness.h"
#include "common/TempFolder.h"

#include "framework/CKAppState.h"
#include "framework/CKError.h"
#include "framework/CKSettingsMessage.h"
#include "playback/CKLVViewSpgmMgrThread.h"
#include "platform/Gui.h"
#include "resources/LVResourceIds.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using lvtest::SyncWith;
using lvtest::TwoToneBurst;

const char kReduceText[] = "Error reading data for the View Spectrogram.\nThe amount of data will be reduced.";

class ViewSpgmMgrTest : public lvtest::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        lvtest::EnsureFonts();
        plat::Gui::Install(&backend);
        data.samples = burst.samples;
        data.sampleRate = TwoToneBurst::kRate;
        data.span = TwoToneBurst::kSpan;
        data.centerFreq = 433.92e6;
        ASSERT_TRUE(data.StartThread());
        ASSERT_TRUE(view.StartThread());
        SyncWith(view); // the manager is made as the thread starts
        mgr = view.GetViewSpgmMgr();
        ASSERT_TRUE(mgr);
    }
    void TearDown() override
    {
        view.StopThread();
        data.StopThread();
        plat::Gui::ProcessPending();
        plat::Gui::Uninstall();
        ShellTest::TearDown();
    }
    // What the result dialogs send, the start time last; then the manager
    // has read and drawn.
    void ShowStretch(double start, double range, double padding)
    {
        view.SetParam(ViewSpgmParamTimeRange, 0, range);
        view.SetParam(ViewSpgmParamPaddingTime, 0, padding);
        view.SetParam(ViewSpgmParamTimeStart, 0, start);
        SyncWith(view);
    }
    // On the manager's thread.
    template <class Fn>
    void OnView(Fn&& fn)
    {
        ASSERT_TRUE(view.Thread().Call(fn));
    }
    long Computed()
    {
        long n = 0;
        OnView([&] { n = mgr->computeCount; });
        return n;
    }
    std::vector<std::string> Boxes(plat::Icon icon)
    {
        std::vector<std::string> out;
        for (const auto& c : prompter.Calls())
            if (c.kind == plat::ScriptedPrompter::Call::Box && c.box.icon == icon)
                out.push_back(c.box.text);
        return out;
    }

    plat::TestBackend backend;
    TwoToneBurst burst;
    lvtest::FakeDataMgr data;
    CKLVViewSpgmMgrThread view;
    CKLVViewSpgmMgrWndw* mgr = nullptr;
};

TEST_F(ViewSpgmMgrTest, StartTimeReadsTheStretchOnceAndComputesOnce)
{
    // Markers, range and padding only store.
    view.SetParam(true, ViewSpgmParamMarkerOn, 1);
    view.SetParam(ViewSpgmParamMarkerTime, 1, 0.05);
    view.SetParam(true, ViewSpgmParamMarkerOn, 2);
    view.SetParam(ViewSpgmParamMarkerTime, 2, 0.15);
    view.SetParam(ViewSpgmParamTimeRange, 0, 0.1);
    view.SetParam(ViewSpgmParamPaddingTime, 0, -0.01);
    SyncWith(view);
    EXPECT_TRUE(data.Reads().empty());
    EXPECT_EQ(Computed(), 0);

    view.SetParam(ViewSpgmParamTimeStart, 0, 0.05);
    SyncWith(view);
    // RBW 1 kHz: a window of 229 samples, half 115; 501 rows over 0.12 s:
    // (int)(12000 / 500) + 1 = 25 samples apart. The read starts at
    // (0.05 - 0.01) x 1e5 - 115 and takes 501 + 500 x 25 + 230 samples.
    const std::vector<lvtest::FakeDataMgr::Read> reads = data.Reads();
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].skip, 4000 - 115);
    EXPECT_EQ(reads[0].count, 501 + 500 * 25 + 230);
    EXPECT_EQ(Computed(), 1);
    EXPECT_TRUE(Reported().empty());
    OnView([&] {
        EXPECT_EQ(mgr->tdSpgm->numRows, 501);
        // The rows span the range from the padding on: (int)(10000 / 500) + 1.
        EXPECT_EQ(mgr->tdSpgm->timeStepIncrement, 21);
        EXPECT_EQ(mgr->input->numPoints, 0) << "the samples are freed after the computation";
        EXPECT_DOUBLE_EQ(mgr->freqOrigin, 433.92e6);
    });
    double value = 0;
    bool on = false;
    view.GetParam(value, ViewSpgmParamPaddingTime, 0);
    EXPECT_EQ(value, 0.01);
    view.GetParam(on, ViewSpgmParamMarkerOn, 2);
    EXPECT_TRUE(on);
    view.GetParam(value, ViewSpgmParamMarkerTime, 1);
    EXPECT_EQ(value, 0.05);
    view.GetParam(value, ViewSpgmParamTimeStart, 0);
    EXPECT_EQ(value, 0.05);
    EXPECT_EQ(lvtest::Raised([&] { view.GetParam(value, ViewSpgmParamTimeRange, 0); }).first,
              "Unknown parameter type.");

    // A start earlier than the padding reads from the first sample.
    ShowStretch(0.001, 0.01, 0.005);
    ASSERT_EQ(data.Reads().size(), 2u);
    EXPECT_EQ(data.Reads()[1].skip, 0);
}

TEST_F(ViewSpgmMgrTest, StartNearTheEndPadsWithZerosAndBeyondItIsRefused)
{
    ShowStretch(0.19, 0.1, 0.0);
    // 20000 - (19000 - 115) samples are left; the rest of the 13,231 the
    // rows need are zeros, so every row is computed.
    ASSERT_EQ(data.Reads().size(), 1u);
    EXPECT_EQ(data.Reads()[0].skip, 19000 - 115);
    EXPECT_EQ(data.Reads()[0].count, 20000 - (19000 - 115));
    OnView([&] { EXPECT_EQ(mgr->tdSpgm->numRows, 501); });
    EXPECT_TRUE(Reported().empty());

    ShowStretch(0.5, 0.1, 0.0);
    EXPECT_EQ(data.Reads().size(), 1u) << "nothing read";
    ASSERT_EQ(Reported().size(), 1u);
    EXPECT_EQ(Reported()[0], "Invalid start time.");
    EXPECT_EQ(Computed(), 1) << "the old picture stays";
}

TEST_F(ViewSpgmMgrTest, TooMuchToReadShrinksTheRangeOnceWithAMessage)
{
    struct Case {
        const char* what;
        double range;
        int failAbove;      // a read of more fails for memory (0: none)
        bool remote;        // a remote client is connected
        std::size_t reads;  // reads asked of the data manager
        bool computed;
        const char* error;  // reported at the end, or null
    } cases[] = {
        {"memory runs out", 0.1, 5000, false, 2, true, nullptr},
        // 1000 s at 100 kHz is more than a chunk: not even asked for.
        {"more than a chunk", 1000.0, 0, false, 1, true, nullptr},
        {"remote: logged, and the fallback goes on", 0.1, 5000, true, 2, true, nullptr},
        {"even the short stretch fails", 0.1, 100, false, 2, false, "Error allocating memory."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t boxesBefore = Reported().size();
        const std::size_t infoBefore = Boxes(plat::Icon::Information).size();
        const std::size_t before = data.Reads().size();
        const long computedBefore = Computed();
        data.failReadsAbove = c.failAbove;
        gRemoteClientConnected = c.remote;
        ShowStretch(0.1, c.range, 0.01);
        gRemoteClientConnected = false;
        const std::vector<lvtest::FakeDataMgr::Read> reads = data.Reads();
        ASSERT_EQ(reads.size() - before, c.reads);
        // The short stretch: 0.0001 s and 5 us of padding, 501 rows one
        // sample apart: 501 + 500 + 230 samples.
        EXPECT_EQ(reads.back().count, 1231);
        // (0.1 s - 5 us) x 1e5 = 9999.5 rounds away from zero, less the half window.
        EXPECT_EQ(reads.back().skip, 10000 - 115);
        EXPECT_EQ(Computed() - computedBefore, c.computed ? 1 : 0);
        std::vector<std::string> info = Boxes(plat::Icon::Information);
        info.erase(info.begin(), info.begin() + static_cast<std::ptrdiff_t>(infoBefore));
        if (c.remote) {
            EXPECT_TRUE(info.empty()) << "nobody would see a box";
        } else {
            ASSERT_EQ(info.size(), 1u);
            EXPECT_EQ(info[0], kReduceText);
        }
        std::vector<std::string> errors = Reported();
        errors.erase(errors.begin(), errors.begin() + static_cast<std::ptrdiff_t>(boxesBefore));
        errors.erase(std::remove(errors.begin(), errors.end(), kReduceText), errors.end());
        if (c.error) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], c.error);
        } else if (!c.remote) {
            EXPECT_TRUE(errors.empty());
        }
        double padding = 0;
        view.GetParam(padding, ViewSpgmParamPaddingTime, 0);
        EXPECT_EQ(padding, 5e-6);
    }
    data.failReadsAbove = 0;
}

TEST_F(ViewSpgmMgrTest, NothingIsReadWhileTheInputIsUnreadable)
{
    data.readable = false;
    ShowStretch(0.05, 0.1, 0.0);
    EXPECT_TRUE(data.Reads().empty());
    EXPECT_EQ(Computed(), 0);
    EXPECT_TRUE(Reported().empty());
}

TEST_F(ViewSpgmMgrTest, ResetForANewRecordingKeepsOrDropsTheUserSettings)
{
    view.SetParam(false, ViewSpgmParamAutoRBW, 0);
    view.SetParam(ViewSpgmParamRBW, 0, 2000.0);
    view.SetParam(true, ViewSpgmParamMarkerOn, 1);
    ShowStretch(0.1, 0.05, 0.002);
    view.PutMessage(MsgResetForNewFile, 1, 0);
    SyncWith(view);
    bool flag = true;
    double value = 1;
    view.GetParam(value, ViewSpgmParamTimeStart, 0);
    EXPECT_EQ(value, 0.0);
    view.GetParam(flag, ViewSpgmParamMarkerOn, 1);
    EXPECT_FALSE(flag);
    view.GetParam(flag, ViewSpgmParamAutoRBW, 0);
    EXPECT_FALSE(flag) << "kept";
    EXPECT_EQ(mgr->GetPaddingTime(), 0.002);
    EXPECT_EQ(data.Reads().back().skip, 0) << "read again from the start";

    view.PutMessage(MsgResetForNewFile, 0, 0);
    SyncWith(view);
    view.GetParam(flag, ViewSpgmParamAutoRBW, 0);
    EXPECT_TRUE(flag);
    EXPECT_EQ(mgr->GetTimeRange(), 0.0001);
    EXPECT_EQ(mgr->GetPaddingTime(), 0.0);
    EXPECT_EQ(Computed(), 3);
    // Errors of a reset are dropped: a recording too short for the window.
    data.samples.resize(100);
    view.PutMessage(MsgResetForNewFile, 0, 0);
    SyncWith(view);
    EXPECT_TRUE(Reported().empty());
}

TEST_F(ViewSpgmMgrTest, KeysAreSavedAndRecalledAndTheStartupRecallAppliesOnlyTheWindow)
{
    lvtest::TempFolder dir;
    const std::string file = dir.File("view.config");
    lvtest::WriteWholeFile(file, "");
    view.SetParam(false, ViewSpgmParamAutoRBW, 0);
    view.SetParam(ViewSpgmParamRBW, 0, 2500.0);
    view.SetParam(ViewSpgmParamPowerMin, 0, -90.0f);
    view.SetParam(ViewSpgmParamPowerMax, 0, 10.0f);
    ShowStretch(0.1, 0.02, 0.001);
    view.PutMessage(MsgPlotShowPlot, 0, 1); // centred over its owner when first shown
    SyncWith(view);
    OnView([&] {
        mgr->SetColorScale(ColorMapGrayscale);
        mgr->MoveWindow({120, 130, 820, 780});
    });
    ASSERT_TRUE(CKSettingsMessage::Post(&view, MsgSaveSettings, file));
    SyncWith(view);
    const std::string saved = lvtest::ReadWholeFile(file);
    const char* keys[] = {"Visible", "Plot rect", "Color scale", "Auto frequency", "Frequency start",
                          "Frequency stop", "Frequency points", "Auto RBW", "RBW", "Time points",
                          "Time start", "Time range", "Pre/post padding time", "Power scale max",
                          "Power scale min"};
    std::size_t at = 0;
    for (const char* key : keys) {
        const std::size_t found = saved.find(std::string("ViewSpgmManager:") + key + " = ", at);
        ASSERT_NE(found, std::string::npos) << key << " in order in\n" << saved;
        at = found;
    }
    EXPECT_NE(saved.find("ViewSpgmManager:Color scale = 1"), std::string::npos) << saved;
    EXPECT_NE(saved.find("ViewSpgmManager:Time start = 0.1"), std::string::npos) << saved;

    // Everything changes, then the startup recall: only the window's keys.
    view.SetParam(true, ViewSpgmParamAutoRBW, 0);
    view.SetParam(ViewSpgmParamPowerMin, 0, -50.0f);
    view.PutMessage(MsgPlotShowPlot, 0, 0);
    OnView([&] { mgr->SetColorScale(ColorMapRainbow); });
    const std::size_t reads = data.Reads().size();
    ASSERT_TRUE(CKSettingsMessage::Post(&view, MsgRecallSettings, file, CKSettingsMessage::kRecallAtStartup));
    SyncWith(view);
    EXPECT_TRUE(mgr->IsWindowShown());
    EXPECT_EQ(mgr->GetColorScale(), ColorMapGrayscale);
    EXPECT_EQ(mgr->GetWindowRect(), (plat::Rect{120, 130, 820, 780}));
    bool autoRbw = false;
    float power = 0;
    view.GetParam(autoRbw, ViewSpgmParamAutoRBW, 0);
    EXPECT_TRUE(autoRbw) << "not recalled at startup";
    EXPECT_EQ(data.Reads().size(), reads) << "nothing computed at startup";

    // The user's recall applies all, and reads the stretch again.
    ASSERT_TRUE(CKSettingsMessage::Post(&view, MsgRecallSettings, file));
    SyncWith(view);
    view.GetParam(autoRbw, ViewSpgmParamAutoRBW, 0);
    EXPECT_FALSE(autoRbw);
    OnView([&] { power = mgr->minDbm; });
    EXPECT_EQ(power, -90.0f);
    EXPECT_EQ(mgr->GetTimeRange(), 0.02);
    EXPECT_EQ(data.Reads().size(), reads + 1);
    EXPECT_TRUE(Reported().empty());

    // A settings file is not trusted: a place no screen has, or one turned
    // inside out, leaves the window where it stands.
    for (const char* far : {"ViewSpgmManager:Plot rect = -2147483648 2147483647 2147483647 -2147483648\n",
                            "ViewSpgmManager:Plot rect = 700 900 100 50\n"}) {
        lvtest::WriteWholeFile(file, far);
        ASSERT_TRUE(CKSettingsMessage::Post(&view, MsgRecallSettings, file, CKSettingsMessage::kRecallAtStartup));
        SyncWith(view);
        EXPECT_EQ(mgr->GetWindowRect(), (plat::Rect{120, 130, 820, 780})) << far;
    }
    // An absurd picture size is refused before anything is allocated, and
    // the old one stays.
    lvtest::WriteWholeFile(file, "ViewSpgmManager:Frequency points = 2000000000\n");
    ASSERT_TRUE(CKSettingsMessage::Post(&view, MsgPreset, file));
    SyncWith(view);
    ASSERT_EQ(Reported().size(), 1u);
    EXPECT_EQ(Reported()[0], "Invalid size for the bitmap.");
    OnView([&] { EXPECT_EQ(mgr->numFreqPoints, 501); });
}

// ---------------------------------------------------------------------------
// The settings dialog

const plat::ControlState* Control(const plat::WindowSnapshot* s, int id)
{
    if (!s)
        return nullptr;
    for (const plat::ControlState& c : s->controls)
        if (c.id == id)
            return &c;
    return nullptr;
}

class ViewSpgmSettingsTest : public ViewSpgmMgrTest {
protected:
    // Opens "Settings..." from the context menu and waits until it is up.
    CKLVViewSpgmSettingsDlg* Open()
    {
        prompter.PushMenuChoice(res::ID_SPGM_SETTINGS);
        plat::MouseEvent e;
        e.type = plat::MouseEvent::Down;
        e.button = plat::mouse::Right;
        e.at = {400, 300};
        EXPECT_TRUE(mgr->SimulateMouse(e));
        CKLVViewSpgmSettingsDlg* dlg = nullptr;
        EXPECT_TRUE(plat::Gui::PumpUntil([&] {
            dlg = mgr->openDialog.load();
            return dlg && Shown(dlg) && Shown(dlg)->visible;
        }));
        return dlg;
    }
    const plat::WindowSnapshot* Shown(CKLVViewSpgmSettingsDlg* dlg) { return backend.Shown(dlg->Handle()); }
    std::string Text(CKLVViewSpgmSettingsDlg* dlg, int id)
    {
        plat::Gui::ProcessPending();
        const plat::ControlState* c = Control(Shown(dlg), id);
        return c ? c->text : "(no control)";
    }
    void Close()
    {
        ASSERT_TRUE(plat::Gui::PumpUntil([&] { return mgr->openDialog.load() == nullptr; }));
        SyncWith(view);
    }
};

TEST_F(ViewSpgmSettingsTest, ShowsTheValuesInTheirUnitsAndRefusesBadOnes)
{
    view.SetParam(ViewSpgmParamMarkerTime, 1, 0.0);
    ShowStretch(0.0425, 0.0025, 0.0001);
    CKLVViewSpgmSettingsDlg* dlg = Open();
    ASSERT_TRUE(dlg);
    const plat::WindowSnapshot* s = Shown(dlg);
    EXPECT_EQ(s->title, "View Spectrogram Settings");
    EXPECT_TRUE(s->modal);
    // The span's limits in kHz, the RBW of fs / 100 in kHz, times in msec
    // (the start with the decimals of a microsecond).
    EXPECT_EQ(Text(dlg, res::IDC_VSPGM_START_FREQ), "-40.000");
    EXPECT_EQ(Text(dlg, res::IDC_VSPGM_START_FREQ_UNITS), "kHz");
    EXPECT_EQ(Text(dlg, res::IDC_VSPGM_STOP_FREQ), "40.000");
    EXPECT_EQ(Text(dlg, res::IDC_VSPGM_RBW), "1.000");
    EXPECT_EQ(Text(dlg, res::IDC_VSPGM_TIME_START), "42.500");
    EXPECT_EQ(Text(dlg, res::IDC_VSPGM_TIME_START_UNITS), "msec");
    EXPECT_EQ(Text(dlg, res::IDC_VSPGM_TIME_RANGE), "2.500");
    EXPECT_EQ(Text(dlg, res::IDC_VSPGM_PADDING), "100.000");
    EXPECT_EQ(Text(dlg, res::IDC_VSPGM_PADDING_UNITS), "usec");
    EXPECT_EQ(Text(dlg, res::IDC_VSPGM_FREQ_POINTS), "501");
    EXPECT_EQ(Text(dlg, res::IDC_VSPGM_TIME_POINTS), "501");
    EXPECT_EQ(Text(dlg, res::IDC_VSPGM_POWER_MIN), "-75.00");
    EXPECT_EQ(Text(dlg, res::IDC_VSPGM_POWER_MAX), "0.00");
    EXPECT_EQ(Control(s, res::IDC_VSPGM_AUTO_FREQ)->check, 1);
    EXPECT_EQ(Control(s, res::IDC_VSPGM_AUTO_RBW)->check, 1);

    // Typing a frequency or an RBW clears its automatic choice.
    dlg->SimulateText(res::IDC_VSPGM_RBW, "2");
    plat::Gui::PumpUntil([&] { return Control(Shown(dlg), res::IDC_VSPGM_AUTO_RBW)->check == 0; }, 5000);
    EXPECT_EQ(Control(Shown(dlg), res::IDC_VSPGM_AUTO_RBW)->check, 0);
    EXPECT_EQ(Control(Shown(dlg), res::IDC_VSPGM_AUTO_FREQ)->check, 1);

    const struct {
        int id;
        const char* text;
        const char* refusal;
    } cases[] = {
        {res::IDC_VSPGM_START_FREQ, "50", "The stop frequency is less than or equal to the start frequency."},
        {res::IDC_VSPGM_START_FREQ, "-40", nullptr},
        {res::IDC_VSPGM_FREQ_POINTS, "0", "Invalid number of frequency points."},
        {res::IDC_VSPGM_FREQ_POINTS, "256", nullptr},
        {res::IDC_VSPGM_RBW, "0", "Invalid resolution bandwidth value."},
        {res::IDC_VSPGM_RBW, "2", nullptr},
        {res::IDC_VSPGM_TIME_POINTS, "-3", "Invalid number of time points."},
        {res::IDC_VSPGM_TIME_POINTS, "100", nullptr},
        {res::IDC_VSPGM_POWER_MIN, "0", "The power scale minimum must be less than its maximum."},
    };
    for (const auto& c : cases) {
        dlg->SimulateText(c.id, c.text);
        if (!c.refusal)
            continue;
        const std::size_t before = Reported().size();
        dlg->SimulateClick(res::IDC_VSPGM_ACCEPT);
        ASSERT_TRUE(plat::Gui::PumpUntil([&] { return Reported().size() > before; })) << c.refusal;
        EXPECT_EQ(Reported().back(), c.refusal);
        EXPECT_EQ(mgr->openDialog.load(), dlg) << "the dialog stays open";
    }
    // A text that is no number read whole is refused with the field's own
    // message, as "abc" is; so is one whose leading digits the field would
    // take. The field's good value goes back before the next one is tried.
    const struct {
        int id;
        const char* near;
        const char* good;
        const char* refusal;
    } fields[] = {
        {res::IDC_VSPGM_START_FREQ, "-40,5", "-40", "Invalid start frequency."},
        {res::IDC_VSPGM_STOP_FREQ, "40abc", "40", "Invalid stop frequency."},
        {res::IDC_VSPGM_FREQ_POINTS, "256.5", "256", "Invalid number of frequency points."},
        {res::IDC_VSPGM_RBW, "2,5", "2", "Invalid resolution bandwidth value."},
        {res::IDC_VSPGM_TIME_START, "42,5", "42.5", "Invalid time start."},
        {res::IDC_VSPGM_TIME_RANGE, "2.5.1", "2.5", "Invalid time range."},
        {res::IDC_VSPGM_PADDING, "100abc", "100", "Invalid padding time."},
        {res::IDC_VSPGM_TIME_POINTS, "100,5", "100", "Invalid number of time points."},
        {res::IDC_VSPGM_POWER_MIN, "-75,5", "-75", "The power scale minimum must be less than its maximum."},
        {res::IDC_VSPGM_POWER_MAX, "0x10", "0", "The power scale minimum must be less than its maximum."},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.refusal);
        std::vector<std::string> wrong(std::begin(lvtest::kNotNumbers), std::end(lvtest::kNotNumbers));
        wrong.push_back(f.near);
        for (const std::string& text : wrong) {
            SCOPED_TRACE(text);
            dlg->SimulateText(f.id, text);
            const std::size_t before = Reported().size();
            dlg->SimulateClick(res::IDC_VSPGM_ACCEPT);
            ASSERT_TRUE(plat::Gui::PumpUntil([&] { return Reported().size() > before; })) << f.refusal;
            EXPECT_EQ(Reported().back(), f.refusal);
            EXPECT_EQ(mgr->openDialog.load(), dlg) << "the dialog stays open";
        }
        dlg->SimulateText(f.id, f.good);
    }
    const std::size_t reads = data.Reads().size();
    dlg->SimulateClick(res::IDC_VSPGM_CANCEL);
    Close();
    EXPECT_EQ(data.Reads().size(), reads) << "Cancel applies nothing";
    OnView([&] { EXPECT_EQ(mgr->numFreqPoints, 501); });
}

TEST_F(ViewSpgmSettingsTest, TheFirstAcceptApplies)
{
    view.SetParam(true, ViewSpgmParamMarkerOn, 1);
    SyncWith(view);
    CKLVViewSpgmSettingsDlg* dlg = Open();
    ASSERT_TRUE(dlg);
    // Nothing computed yet: the limits of +-1 MHz show in MHz. A unit
    // letter typed switches the unit.
    EXPECT_EQ(Text(dlg, res::IDC_VSPGM_STOP_FREQ), "1.000");
    EXPECT_EQ(Text(dlg, res::IDC_VSPGM_STOP_FREQ_UNITS), "MHz");
    dlg->SimulateText(res::IDC_VSPGM_STOP_FREQ, "20k"); // clears the automatic choice
    dlg->SimulateText(res::IDC_VSPGM_START_FREQ, "-40k");
    // Numbers read whole: blanks around them and exponents are taken.
    dlg->SimulateText(res::IDC_VSPGM_FREQ_POINTS, " 301 ");
    dlg->SimulateText(res::IDC_VSPGM_TIME_POINTS, "51");
    dlg->SimulateText(res::IDC_VSPGM_TIME_START, " 6e1m ");
    dlg->SimulateText(res::IDC_VSPGM_TIME_RANGE, "80m");
    dlg->SimulateText(res::IDC_VSPGM_PADDING, "5m");
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return Text(dlg, res::IDC_VSPGM_PADDING_UNITS) == "msec"; }));
    EXPECT_EQ(Text(dlg, res::IDC_VSPGM_STOP_FREQ_UNITS), "kHz");
    dlg->SimulateText(res::IDC_VSPGM_POWER_MIN, "-1e2");
    dlg->SimulateDialogCommand(plat::IdOk); // Enter is Accept
    Close();
    ASSERT_EQ(data.Reads().size(), 1u) << "applied at once, and the stretch read";
    OnView([&] {
        EXPECT_FALSE(mgr->autoSpan);
        EXPECT_DOUBLE_EQ(mgr->freqMax, 20000.0);
        EXPECT_DOUBLE_EQ(mgr->freqMin, -40000.0);
        EXPECT_EQ(mgr->numFreqPoints, 301);
        EXPECT_EQ(mgr->numTimePoints, 51);
        EXPECT_DOUBLE_EQ(mgr->viewStartTime, 0.06);
        EXPECT_DOUBLE_EQ(mgr->timeRange, 0.08);
        EXPECT_DOUBLE_EQ(mgr->paddingTime, 0.005);
        EXPECT_EQ(mgr->minDbm, -100.0f);
        EXPECT_TRUE(mgr->marker1On) << "the markers are left as they are";
        EXPECT_EQ(mgr->tdSpgm->numCols, 301);
        EXPECT_DOUBLE_EQ(mgr->tdSpgm->stopFreq, 20000.0);
    });
    EXPECT_EQ(Computed(), 1);
    EXPECT_TRUE(Reported().empty());
}

} // namespace
