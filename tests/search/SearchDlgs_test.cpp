// The search set-up and pruning dialogs on a headless GUI: they live on a
// worker thread as the UI manager's dialogs do, are driven the way their
// views drive them (Simulate*), and talk to the real search session thread,
// which records every set request it serves, in order, before it applies it.
#include "common/NotNumbers.h"
#include "common/ShellHarness.h"

#include "framework/CKUIThread.h"
#include "framework/CKUnitsButton.h"
#include "platform/Gui.h"
#include "platform/Window.h"
#include "recording/CKLVDataMgr.h"
#include "resources/LVResourceIds.h"
#include "search/CKLTEInfo.h"
#include "search/CKLVSearchPruningDlgs.h"
#include "search/CKLVSearchSessionThread.h"
#include "search/CKLVSearchSetupDlgs.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace res;
using P = SearchParam;

std::string Format(const CKGetSetData& r)
{
    char text[96];
    switch (r.dataType) {
    case GetSetDataType::Bool: std::snprintf(text, sizeof text, "b:%d", r.boolValue ? 1 : 0); break;
    case GetSetDataType::Int: std::snprintf(text, sizeof text, "i:%d", r.intValue); break;
    case GetSetDataType::Float: std::snprintf(text, sizeof text, "f:%g", static_cast<double>(r.floatValue)); break;
    case GetSetDataType::Double: std::snprintf(text, sizeof text, "d:%.10g", r.doubleValue); break;
    // Strings are returned directly and not printed into the buffer, so a long path is not cut at
    // 95 characters.
    case GetSetDataType::String: return std::to_string(r.paramType) + " s:" + r.stringValue;
    // An unexpected type is still recorded, as a question mark, so that it breaks the comparison
    // instead of vanishing from the list.
    default: std::snprintf(text, sizeof text, "?"); break;
    }
    return std::to_string(r.paramType) + " " + text;
}

// The real session thread, recording the sets it serves.
class RecordingSession : public CKLVSearchSessionThread {
public:
    // The thread is stopped in this destructor and not left to the base class: its handler uses
    // the lock and the list below, which are destroyed as soon as this body ends.
    ~RecordingSession() override { StopThread(); }
    // Hands over the sets recorded since the last call and leaves the list empty, so each check
    // sees only what came after the one before it.
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> hold(lock_);
        std::vector<std::string> out;
        out.swap(sets_);
        return out;
    }

protected:
    // Runs on the session thread. The set is recorded before the base class applies it, so it
    // appears in the list even if applying it throws.
    void OnMsgSetParam(CKGetSetData& r) override
    {
        {
            // The lock covers only the recording. It is released before the base class runs, so
            // Take does not wait while a value is applied.
            std::lock_guard<std::mutex> hold(lock_);
            sets_.push_back(Format(r));
        }
        CKLVSearchSessionThread::OnMsgSetParam(r);
    }

private:
    std::mutex lock_;
    std::vector<std::string> sets_;
};

// A data manager that only keeps the waveform file name.
class WaveformDataMgr : public CKUIThread {
public:
    WaveformDataMgr() : CKUIThread("WaveformDataMgr") {}
    ~WaveformDataMgr() override { StopThread(); }
    // No lock guards these two. The tests touch them between dialog actions, and Click and Show
    // return only after the dialog thread has run what they gave it.
    std::string name;
    std::vector<std::string> sets;

protected:
    void OnMsgGetParam(CKGetSetData& r) override
    {
        if (r.paramType != static_cast<int>(DataMgrParam::WaveformFile))
            throw new CKError("Unknown parameter type.");
        r.stringValue = name;
        r.dataType = GetSetDataType::String;
    }
    void OnMsgSetParam(CKGetSetData& r) override
    {
        // The parameter number is not checked here but recorded, which lets a test compare it. The
        // prefix keeps these entries apart from the session's, as in "data 14 s:/data/burst.tiq".
        sets.push_back("data " + Format(r));
        name = r.stringValue;
    }
};

// Owns the dialogs on its thread, as the UI manager does.
class DialogHost : public CKUIThread {
public:
    explicit DialogHost(plat::Window* parent) : CKUIThread("DialogHost"), parent_(parent) {}
    ~DialogHost() override { StopThread(); }
    // Runs the function on the dialog thread and waits until it is done. The helpers of the
    // fixture rely on the wait: they pass lambdas that write to their local variables.
    void Run(const std::function<void()>& fn) { ASSERT_TRUE(Thread().Call(fn)); }

    // Null until InitInstance has run on the host's thread, and deleted by ExitInstance, so a test
    // may use them only between the start and the stop of the host.
    CKLVCarrierSearchDlg* carrier = nullptr;
    CKLVPulseSearchDlg* pulse = nullptr;
    CKLVStandardSearchDlg* standard = nullptr;
    CKLVWaveformSearchDlg* waveform = nullptr;
    CKLVCarrierSearchPruningDlg* carrierPruning = nullptr;
    CKLVPulseSearchPruningDlg* pulsePruning = nullptr;

protected:
    bool InitInstance() override
    {
        carrier = new CKLVCarrierSearchDlg;
        pulse = new CKLVPulseSearchDlg;
        standard = new CKLVStandardSearchDlg;
        waveform = new CKLVWaveformSearchDlg;
        carrierPruning = new CKLVCarrierSearchPruningDlg;
        pulsePruning = new CKLVPulseSearchPruningDlg;
        bool made = true;
        // Create stands before "&& made" on purpose. The other way round, the first failure would
        // skip the creation of the remaining dialogs.
        for (plat::Dialog* d : All())
            made = d->Create(parent_) && made;
        return made;
    }
    // The dialogs are destroyed on the thread that created them, each window before its object is
    // deleted.
    void ExitInstance() override
    {
        for (plat::Dialog* d : All()) {
            d->DestroyWindow();
            delete d;
        }
    }

private:
    std::vector<plat::Dialog*> All()
    {
        return {carrier, pulse, standard, waveform, carrierPruning, pulsePruning};
    }
    // Not owned. The window must outlive this host, which is why TearDown resets the host before
    // it destroys the frame.
    plat::Window* parent_;
};

// Expected sets.
std::string B(P id, bool v)
{
    return std::to_string(static_cast<int>(id)) + " b:" + (v ? "1" : "0");
}
std::string I(P id, int v)
{
    return std::to_string(static_cast<int>(id)) + " i:" + std::to_string(v);
}
// Six significant digits, as Format prints a float widened to double. That hides the rounding of
// the float, so an expected value may be written as a plain double such as 12.25.
std::string F(P id, double v)
{
    char t[64];
    std::snprintf(t, sizeof t, "%d f:%g", static_cast<int>(id), v);
    return t;
}
// Ten significant digits, as in Format: 915e6 becomes "d:915000000", where plain %g would shorten
// it to 9.15e+08 and blur frequencies that lie close together.
std::string D(P id, double v)
{
    char t[64];
    std::snprintf(t, sizeof t, "%d d:%.10g", static_cast<int>(id), v);
    return t;
}
std::string S(P id, const std::string& v)
{
    return std::to_string(static_cast<int>(id)) + " s:" + v;
}
using Sets = std::vector<std::string>;

class SearchDlgTest : public lvtest::ShellTest {
protected:
    // The order matters: the GUI backend before the first window, both threads and their global
    // pointers before the dialogs that reach the session and the data manager through them, and
    // the host last.
    void SetUp() override
    {
        ShellTest::SetUp();
        plat::Gui::Install(&backend);
        frame.Create("Lumivra", plat::Rect{0, 0, 1000, 800}, plat::wstyle::Visible);
        ASSERT_TRUE(session.StartThread());
        ASSERT_TRUE(data.StartThread());
        gSearchSessionThread = &session;
        gDataMgrThread = &data;
        host = std::make_unique<DialogHost>(&frame);
        ASSERT_TRUE(host->StartThread());
        // An empty call that waits its turn on the dialog thread, so the thread is known to be
        // serving calls before a test uses the dialogs.
        host->Run([] {});
    }
    void TearDown() override
    {
        // Taken down in reverse: the dialogs go while the session, the data manager and the parent
        // window still exist. Only then are the global pointers cleared and the threads stopped.
        host.reset();
        gSearchSessionThread = nullptr;
        gDataMgrThread = nullptr;
        session.StopThread();
        data.StopThread();
        frame.DestroyWindow();
        // Lets the GUI finish what destroying the frame left pending while the backend is still
        // installed.
        plat::Gui::ProcessPending();
        plat::Gui::Uninstall();
        ShellTest::TearDown();
    }

    void OnDlg(const std::function<void()>& fn) { host->Run(fn); }
    // Hides the dialog before showing it, so that a dialog left open by a refused Apply also goes
    // through a fresh showing and reads the session's values again.
    void Show(plat::Window* dlg)
    {
        OnDlg([&] {
            dlg->ShowWindow(false);
            dlg->ShowWindow(true);
        });
        // Throws away what was recorded so far, including sets the test made itself to prepare the
        // session. The next Take then holds only what the dialog sent after it was shown.
        session.Take();
    }
    void Click(plat::Window* dlg, int id)
    {
        ASSERT_TRUE(dlg->SimulateClick(id));
        // The empty call queues behind the click, so its handler has finished when this returns.
        // Without it, the checks that follow would race with the dialog thread. Type and Select do
        // the same.
        OnDlg([] {});
    }
    // The text replaces the whole content of the edit; it is not added to it. Typing "5" and then
    // "k" is therefore written as two calls, with "5" and "5k".
    void Type(plat::Window* dlg, int id, const std::string& text)
    {
        ASSERT_TRUE(dlg->SimulateText(id, text));
        OnDlg([] {});
    }
    void Select(plat::Window* dlg, int id, int index)
    {
        ASSERT_TRUE(dlg->SimulateSelect(id, index));
        OnDlg([] {});
    }
    std::string Text(plat::Window* dlg, int id)
    {
        std::string text;
        // Controls are read on the dialog thread as well, because that thread owns them. The
        // reference capture is fine since OnDlg waits.
        OnDlg([&] { text = dlg->GetItemText(id); });
        return text;
    }
    int Check(plat::Window* dlg, int id)
    {
        int state = 0;
        OnDlg([&] { state = dlg->GetCheck(id); });
        return state;
    }
    int Sel(plat::Window* dlg, int id)
    {
        int sel = 0;
        OnDlg([&] { sel = dlg->GetCurSel(id); });
        return sel;
    }
    bool Visible(plat::Window* dlg)
    {
        bool visible = false;
        OnDlg([&] { visible = dlg->IsWindowVisible(); });
        return visible;
    }
    // "<caption>: <text>" of every box so far.
    std::vector<std::string> Boxes() const
    {
        // The prompter's calls are not cleared between actions, so this list grows over a test.
        // Tests compare its size before and after a step, or look at its last entry.
        std::vector<std::string> out;
        for (const auto& c : prompter.Calls())
            if (c.kind == plat::ScriptedPrompter::Call::Box)
                out.push_back(c.box.caption + ": " + c.box.text);
        return out;
    }
    // Asks the session thread for the value it now holds. This checks that a set was applied,
    // where Take only shows that it arrived.
    bool GetBool(P id)
    {
        bool v = false;
        session.GetParam(v, static_cast<int>(id), 0);
        return v;
    }
    int GetInt(P id)
    {
        int v = 0;
        session.GetParam(v, static_cast<int>(id), 0);
        return v;
    }
    double GetDouble(P id)
    {
        double v = 0;
        session.GetParam(v, static_cast<int>(id), 0);
        return v;
    }

    // The backend is declared before the window and the host after all it uses, so that even
    // without TearDown the host would be destroyed first and the backend last.
    plat::TestBackend backend;
    plat::Window frame;
    RecordingSession session;
    WaveformDataMgr data;
    std::unique_ptr<DialogHost> host;
};

// ---- set-up dialogs ----

TEST_F(SearchDlgTest, CarrierShowsTheSessionsValuesAndApplySendsThemInOrder)
{
    CKLVCarrierSearchDlg* dlg = host->carrier;
    // The argument order selects the type. A double comes last, after the parameter number and a
    // 0, while a float, bool or int comes first. Swapping them can still compile, because numbers
    // convert into each other.
    session.SetParam(static_cast<int>(P::CarrierRBW), 0, 2500000.0);
    session.SetParam(-55.5f, static_cast<int>(P::CarrierPowerDbm));
    Show(dlg);
    // The dialog picks the unit that suits the value: 2500000 is shown as 2.500 with MHz beside
    // it.
    EXPECT_EQ(Text(dlg, IDC_CS_RBW), "2.500");
    EXPECT_EQ(Text(dlg, IDC_CS_RBW_UNITS), "MHz");
    EXPECT_EQ(Text(dlg, IDC_CS_POWER_DBM), "-55.500");
    EXPECT_EQ(Text(dlg, IDC_CS_POWER_DB), "30.000");
    EXPECT_EQ(Check(dlg, IDC_CS_POWER_LEVEL), 1);
    EXPECT_EQ(Check(dlg, IDC_CS_AUTO_RBW), 1) << "filled after the RBW, it keeps the session's flag";
    EXPECT_EQ(Check(dlg, IDC_CS_AUTO_TIME), 1);
    EXPECT_EQ(Text(dlg, IDC_CS_STOP), "1.000");
    EXPECT_EQ(Text(dlg, IDC_CS_STOP_UNITS), "sec");

    // "5" then "k": the unit becomes kHz, the edit keeps the 5, the box clears.
    Type(dlg, IDC_CS_RBW, "5");
    Type(dlg, IDC_CS_RBW, "5k");
    EXPECT_EQ(Text(dlg, IDC_CS_RBW), "5");
    EXPECT_EQ(Text(dlg, IDC_CS_RBW_UNITS), "kHz");
    EXPECT_EQ(Check(dlg, IDC_CS_AUTO_RBW), 0);
    // Selects the power relative to the floor, so the Apply below sends 12.25 for it and leaves
    // the dBm value of -55.5 unsent.
    Click(dlg, IDC_CS_ABOVE_FLOOR);
    Type(dlg, IDC_CS_POWER_DB, "12.25");
    Type(dlg, IDC_CS_START, "250m");
    EXPECT_EQ(Check(dlg, IDC_CS_AUTO_TIME), 0);
    Type(dlg, IDC_CS_STOP, "2s");
    Click(dlg, IDC_CS_APPLY);
    // The whole list is compared, so order and absence count too. The dialog turns its own search
    // on first and the others off, then sends power, RBW and times. Units are resolved on the way:
    // 5 kHz goes out as 5000 and 250 msec as 0.25.
    EXPECT_EQ(session.Take(), (Sets{B(P::CarrierOn, true), B(P::WaveformOn, false), B(P::StandardOn, false),
                                    B(P::CarrierUsePowerDbm, false), F(P::CarrierPowerOverFloor, 12.25),
                                    B(P::CarrierAutoRBW, false), D(P::CarrierRBW, 5000),
                                    B(P::CarrierAutoTime, false), D(P::CarrierStartTime, 0.25),
                                    D(P::CarrierStopTime, 2)}));
    EXPECT_FALSE(Visible(dlg));
    EXPECT_EQ(GetDouble(P::CarrierRBW), 5000.0);
    EXPECT_TRUE(Boxes().empty());

    // Shown again, the dialog shows what it sent.
    Show(dlg);
    EXPECT_EQ(Check(dlg, IDC_CS_ABOVE_FLOOR), 1);
    EXPECT_EQ(Check(dlg, IDC_CS_POWER_LEVEL), 0);
    EXPECT_EQ(Text(dlg, IDC_CS_START), "250.000");
    EXPECT_EQ(Text(dlg, IDC_CS_START_UNITS), "msec");
    EXPECT_EQ(Check(dlg, IDC_CS_AUTO_TIME), 0);

    // Automatic choices send neither the RBW nor the times; the power level
    // sends only the dBm value.
    Click(dlg, IDC_CS_POWER_LEVEL);
    OnDlg([&] {
        dlg->SetCheck(IDC_CS_AUTO_RBW, 1);
        dlg->SetCheck(IDC_CS_AUTO_TIME, 1);
    });
    Click(dlg, IDC_CS_APPLY);
    // The edits still hold 5 kHz, 250 msec and 12.25 from before, yet none of them is sent,
    // because the automatic boxes and the other radio rule them out.
    EXPECT_EQ(session.Take(), (Sets{B(P::CarrierOn, true), B(P::WaveformOn, false), B(P::StandardOn, false),
                                    B(P::CarrierUsePowerDbm, true), F(P::CarrierPowerDbm, -55.5),
                                    B(P::CarrierAutoRBW, true), B(P::CarrierAutoTime, true)}));
}

TEST_F(SearchDlgTest, PulseApplyTurnsTheOtherSearchesOffAndSendsItsSettings)
{
    CKLVPulseSearchDlg* dlg = host->pulse;
    // The carrier search is on beforehand, so that turning it off is a real change which GetBool
    // can confirm afterwards.
    session.SetParam(true, static_cast<int>(P::CarrierOn), 0);
    Show(dlg);
    EXPECT_EQ(Text(dlg, IDC_PS_POWER), "-40.000");
    Type(dlg, IDC_PS_POWER, "-62.5");
    Type(dlg, IDC_PS_START, "10u");
    Type(dlg, IDC_PS_STOP, "3m");
    Click(dlg, IDC_PS_APPLY);
    // Unlike the carrier dialog, this one turns the other searches off before it turns its own on.
    // "10u" goes out as 0.00001 seconds and "3m" as 0.003.
    EXPECT_EQ(session.Take(),
              (Sets{B(P::CarrierOn, false), B(P::WaveformOn, false), B(P::StandardOn, false), B(P::PulseOn, true),
                    F(P::PulseThreshold, -62.5), B(P::PulseAutoTime, false), D(P::PulseStartTime, 1e-5),
                    D(P::PulseStopTime, 0.003)}));
    EXPECT_TRUE(GetBool(P::PulseOn));
    EXPECT_FALSE(GetBool(P::CarrierOn));
    EXPECT_FALSE(Visible(dlg));
}

TEST_F(SearchDlgTest, EachDialogStopsAtAStopTimeNotAfterItsStart)
{
    struct Case {
        plat::Window* dlg;
        int start, stop, apply;
        const char* caption;
        std::string lastSet;
    };
    // The waveform dialog refuses to apply without a file name, and the standard dialog without a
    // candidate type. Both are supplied here so that the stop time is the first thing found wrong.
    data.name = "/data/wave.kiq";
    const Case cases[] = {
        {host->carrier, IDC_CS_START, IDC_CS_STOP, IDC_CS_APPLY, "CKLVCarrierSearchDlg", B(P::CarrierAutoTime, false)},
        {host->pulse, IDC_PS_START, IDC_PS_STOP, IDC_PS_APPLY, "CKLVPulseSearchDlg", B(P::PulseAutoTime, false)},
        {host->standard, IDC_SS_START, IDC_SS_STOP, IDC_SS_APPLY, "CKLVStandardSearchDlg",
         B(P::StandardAutoTime, false)},
        {host->waveform, IDC_WS_START, IDC_WS_STOP, IDC_WS_APPLY, "CKLVWaveformSearchDlg",
         B(P::WaveformAutoTime, false)},
    };
    session.SetParam(1, static_cast<int>(P::StandardType), 0);
    std::size_t boxes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        Show(c.dlg);
        Type(c.dlg, c.start, "1s");
        // The same time in another unit: 1000 msec is 1 second. This is the edge of the rule, and
        // it shows that the times are compared after conversion and that equal times are refused.
        Type(c.dlg, c.stop, "1000m"); // equal to the start
        Click(c.dlg, c.apply);
        const Sets sent = session.Take();
        ASSERT_FALSE(sent.empty());
        // Typing a time has cleared the automatic box, so the last set is that flag as false. The
        // start and stop times would have come next.
        EXPECT_EQ(sent.back(), c.lastSet) << "the values before the check stay sent, none after it";
        const std::vector<std::string> shown = Boxes();
        ASSERT_EQ(shown.size(), boxes + 1);
        EXPECT_EQ(shown.back(), std::string(c.caption) + ": Stop time must be greater than start time.");
        boxes = shown.size();
        EXPECT_TRUE(Visible(c.dlg)) << "the dialog stays open";
        const auto last = prompter.Calls().back();
        EXPECT_EQ(last.box.icon, plat::Icon::Warning);
        EXPECT_TRUE(last.box.topmost);
    }
    // A complete Apply sends this flag after the times, so a stop at the time check does not reach
    // it.
    EXPECT_FALSE(GetBool(P::WaveformRigorousNorm));
}

TEST_F(SearchDlgTest, EveryNumberIsReadWholeAndTextThatIsNoneIsRefusedAsAbcIs)
{
    // Each field is tried with texts that are no number and with one that
    // is, typed into a dialog shown afresh; its Apply stops at the refused
    // field as it does for "abc": the same box naming the field, the same
    // sets before it, the dialog open.
    auto row = [](int r, int item) { return IDC_PRUNE_ROW + r * kPruneRowStride + item; };
    struct Field {
        plat::Window* dlg;
        int edit, apply;
        int before; // a radio clicked first, 0 for none
        const char* name;
        const char* good;
        std::string sent;
    };
    // With a waveform file and a candidate type in place, these two dialogs do not stop before
    // they reach the field under test.
    data.name = "/data/wave.kiq";
    session.SetParam(1, static_cast<int>(P::StandardType), 0);
    // The good texts cover blanks, exponents and unit letters together: "-1e3k" is -1000 times
    // 1000, so -1000000 is sent. Applied values stay in the session for later rows, so the
    // carrier's stop of 2 seconds is checked against the start of 0.1 applied just before it. Keep
    // a start below its stop when adding rows.
    const Field fields[] = {
        {host->carrier, IDC_CS_POWER_DBM, IDC_CS_APPLY, IDC_CS_POWER_LEVEL, "Power level", " -1e1 ",
         F(P::CarrierPowerDbm, -10)},
        {host->carrier, IDC_CS_POWER_DB, IDC_CS_APPLY, IDC_CS_ABOVE_FLOOR, "Above floor", " 0.5 ",
         F(P::CarrierPowerOverFloor, 0.5)},
        {host->carrier, IDC_CS_RBW, IDC_CS_APPLY, 0, "RBW", " 0.5k ", D(P::CarrierRBW, 500)},
        {host->carrier, IDC_CS_START, IDC_CS_APPLY, 0, "Start", " 100m ", D(P::CarrierStartTime, 0.1)},
        {host->carrier, IDC_CS_STOP, IDC_CS_APPLY, 0, "Stop", "2e0s", D(P::CarrierStopTime, 2)},
        {host->pulse, IDC_PS_POWER, IDC_PS_APPLY, 0, "Power Level", "-1e1", F(P::PulseThreshold, -10)},
        {host->pulse, IDC_PS_START, IDC_PS_APPLY, 0, "Start", " 100m ", D(P::PulseStartTime, 0.1)},
        {host->pulse, IDC_PS_STOP, IDC_PS_APPLY, 0, "Stop", "2e0s", D(P::PulseStopTime, 2)},
        {host->standard, IDC_SS_CONFIDENCE, IDC_SS_APPLY, 0, "Confidence Limit", " 0.5 ",
         F(P::StandardConfidence, 0.5)},
        {host->standard, IDC_SS_CARRIER_FREQ, IDC_SS_APPLY, 0, "Carrier Frequency", "-1e3k",
         D(P::StandardCarrierFreq, -1e6)},
        {host->standard, IDC_SS_STEP_RANGE, IDC_SS_APPLY, 0, "Frequency range", " 0.5M ",
         D(P::StandardStepRange, 5e5)},
        {host->standard, IDC_SS_STEP_INCREMENT, IDC_SS_APPLY, 0, "Frequency increment", "100k",
         D(P::StandardStepIncrement, 1e5)},
        {host->standard, IDC_SS_START, IDC_SS_APPLY, 0, "Start", " 100m ", D(P::StandardStartTime, 0.1)},
        {host->standard, IDC_SS_STOP, IDC_SS_APPLY, 0, "Stop", "2e0s", D(P::StandardStopTime, 2)},
        {host->waveform, IDC_WS_CONFIDENCE, IDC_WS_APPLY, 0, "Confidence Limit", " 0.5 ",
         F(P::WaveformConfidence, 0.5)},
        {host->waveform, IDC_WS_FREQ_SHIFT, IDC_WS_APPLY, 0, "Frequency shift", "-1e3k",
         D(P::WaveformCarrierFreq, -1e6)},
        {host->waveform, IDC_WS_START, IDC_WS_APPLY, 0, "Start", " 100m ", D(P::WaveformStartTime, 0.1)},
        {host->waveform, IDC_WS_STOP, IDC_WS_APPLY, 0, "Stop", "2e0s", D(P::WaveformStopTime, 2)},
        {host->carrierPruning, row(0, kPruneValue), IDC_PRUNE_APPLY, IDC_PRUNE_OFF, "Frequency", " -1e3k ",
         D(P::CarrierPruningFreqBoundaryValue, -1e6)},
        {host->carrierPruning, row(5, kPruneMax), IDC_PRUNE_APPLY, IDC_PRUNE_OFF, "Start time range Max", "2e0s",
         D(P::CarrierPruningStartRangeMax, 2)},
        {host->carrierPruning, row(9, kPruneValue), IDC_PRUNE_APPLY, IDC_PRUNE_OFF, "Power range Min", " -0.5 ",
         F(P::CarrierPruningPowerRangeMin, -0.5)},
        {host->pulsePruning, row(0, kPruneValue), IDC_PRUNE_APPLY, IDC_PRUNE_OFF, "Peak power", "-1e1",
         F(P::PulsePruningPeakPowerBoundaryValue, -10)},
        {host->pulsePruning, row(6, kPruneValue), IDC_PRUNE_APPLY, IDC_PRUNE_OFF, "Width", " 100u ",
         D(P::PulsePruningWidthBoundaryValue, 1e-4)},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        // One full attempt on a dialog shown afresh. Show empties the record, so the returned sets
        // are those of this attempt alone. The radio is clicked before typing because it decides
        // which field Apply reads.
        auto apply = [&](const std::string& text) {
            Show(f.dlg);
            if (f.before != 0)
                Click(f.dlg, f.before);
            Type(f.dlg, f.edit, text);
            Click(f.dlg, f.apply);
            return session.Take();
        };
        Sets refusedSets;
        std::string refusedBox;
        for (const char* text : lvtest::kNotNumbers) {
            SCOPED_TRACE(text);
            const std::size_t boxes = Boxes().size();
            const Sets sent = apply(text);
            EXPECT_EQ(Boxes().size(), boxes + 1);
            // Without a new box, the last entry would belong to an earlier text and the
            // comparisons below would pass or fail for the wrong reason.
            if (Boxes().size() != boxes + 1)
                continue;
            EXPECT_TRUE(Visible(f.dlg)) << "the dialog stays open";
            // The first text sets the standard: its box and its sets are kept, and every later
            // text must give exactly the same ones.
            if (refusedBox.empty()) {
                // "abc", which no scan reads.
                refusedSets = sent;
                refusedBox = Boxes().back();
                const std::string message = "\"" + std::string(f.name) + "\" is not a number.";
                // Searched for within the entry, because Boxes puts the caption in front of the
                // message.
                EXPECT_NE(refusedBox.find(message + " Please enter a valid number."), std::string::npos) << refusedBox;
                continue;
            }
            EXPECT_EQ(Boxes().back(), refusedBox);
            EXPECT_EQ(sent, refusedSets);
        }
        const std::size_t boxes = Boxes().size();
        const Sets sent = apply(f.good);
        // Only the set of the field under test is looked for; the rest of the list depends on the
        // dialog and is covered by the other tests.
        EXPECT_NE(std::find(sent.begin(), sent.end(), f.sent), sent.end()) << "\"" << f.good << "\" is a number";
        EXPECT_EQ(Boxes().size(), boxes);
        EXPECT_FALSE(Visible(f.dlg)) << "applied";
    }
}

TEST_F(SearchDlgTest, StandardNeedsACandidateTypeAndHandsItsLTEParametersToTheSession)
{
    CKLVStandardSearchDlg* dlg = host->standard;
    Show(dlg);
    // Filling checks nothing; editing the stepping range checks stepping.
    EXPECT_EQ(Check(dlg, IDC_SS_STEP_ON), 0);
    EXPECT_EQ(Check(dlg, IDC_SS_AUTO_TIME), 1);
    EXPECT_EQ(Text(dlg, IDC_SS_STEP_RANGE), "100.000");
    EXPECT_EQ(Text(dlg, IDC_SS_STEP_RANGE_UNITS), "kHz");
    EXPECT_EQ(Text(dlg, IDC_SS_CONFIDENCE), "90.000");
    Type(dlg, IDC_SS_STEP_RANGE, "2M");
    EXPECT_EQ(Check(dlg, IDC_SS_STEP_ON), 1);
    EXPECT_EQ(Text(dlg, IDC_SS_STEP_RANGE_UNITS), "MHz");
    Type(dlg, IDC_SS_CARRIER_FREQ, "915M");

    // No candidate type: reported, and the search is on already.
    Click(dlg, IDC_SS_APPLY);
    // This refusal is expected through the reporting of the shell harness, not as a box of the
    // dialog's own like the one for the stop time.
    EXPECT_EQ(Reported(), std::vector<std::string>{CKLVStandardSearchDlg::kNoStandard});
    // The list ends after the step increment, where the candidate types would follow. What was
    // sent before the refusal stays applied, with "2M" as 2000000 and "915M" as 915000000.
    EXPECT_EQ(session.Take(),
              (Sets{B(P::StandardOn, true), B(P::WaveformOn, false), B(P::CarrierOn, false),
                    F(P::StandardConfidence, 90), D(P::StandardCarrierFreq, 915e6), B(P::StandardStepOn, true),
                    D(P::StandardStepRange, 2e6), D(P::StandardStepIncrement, 10000)}));
    EXPECT_TRUE(GetBool(P::StandardOn));
    EXPECT_TRUE(Visible(dlg));

    // LTE Parameters opens on the session's types (5 MHz, normal).
    auto openLte = [&] {
        // The raw click is used here and not Click, since its handler stays inside the modal loop
        // of the new dialog. The GUI is pumped until that dialog exists, because it is made on the
        // dialog thread.
        EXPECT_TRUE(dlg->SimulateClick(IDC_SS_LTE_PARAMS));
        EXPECT_TRUE(plat::Gui::PumpUntil([&] { return dlg->GetLTEParamsDlg() != nullptr; }));
        CKLVLTEParamsDlg* lte = dlg->GetLTEParamsDlg();
        OnDlg([] {}); // served by its modal loop: it is up
        return lte;
    };
    CKLVLTEParamsDlg* lte = openLte();
    ASSERT_TRUE(lte);
    // List positions count from 0 and the session's types from 1, so position 2, "5 MHz", stands
    // for type 3.
    EXPECT_EQ(Sel(lte, IDC_LTE_BANDWIDTH), 2);
    EXPECT_EQ(Sel(lte, IDC_LTE_CYCLIC_PREFIX), 0);
    OnDlg([&] {
        EXPECT_EQ(lte->GetItems(IDC_LTE_BANDWIDTH),
                  (std::vector<std::string>{"1.4 MHz", "3 MHz", "5 MHz", "10 MHz", "15 MHz", "20 MHz"}));
        EXPECT_EQ(lte->GetItems(IDC_LTE_CYCLIC_PREFIX), (std::vector<std::string>{"Normal", "Extended"}));
    });
    Select(lte, IDC_LTE_BANDWIDTH, 5);
    Select(lte, IDC_LTE_CYCLIC_PREFIX, 1);
    ASSERT_TRUE(lte->SimulateClick(IDC_LTE_ACCEPT));
    // The pointer turns null when the modal dialog is gone. The empty call after it waits for the
    // rest of the click handler, so the accepted values can be read below without a race.
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return dlg->GetLTEParamsDlg() == nullptr; }));
    OnDlg([] {});
    // Position 5 was selected, "20 MHz", which is type 6; the prefix at position 1 is type 2.
    EXPECT_EQ(dlg->lteBandwidthType, 6);
    EXPECT_EQ(dlg->lteCyclicPrefixType, 2);
    // Accept stores the choice in the session, LTE ticked or not.
    EXPECT_EQ(session.Take(), (Sets{I(P::LTEBandwidthType, 6), I(P::LTECyclicPrefixType, 2)}));
    EXPECT_EQ(GetInt(P::LTEBandwidthType), 6);
    EXPECT_EQ(GetInt(P::LTECyclicPrefixType), 2);
    // Cancel changes nothing and sends nothing.
    lte = openLte();
    // A changed selection makes the cancel meaningful: if it were taken over, the type would
    // become 1 instead of staying 6.
    Select(lte, IDC_LTE_BANDWIDTH, 0);
    ASSERT_TRUE(lte->SimulateClick(IDC_LTE_CANCEL));
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return dlg->GetLTEParamsDlg() == nullptr; }));
    OnDlg([] {});
    EXPECT_EQ(dlg->lteBandwidthType, 6);
    EXPECT_TRUE(session.Take().empty());
    // The next showing reads the accepted choice back, and the dialog opens
    // on it.
    Show(dlg);
    EXPECT_EQ(dlg->lteBandwidthType, 6);
    EXPECT_EQ(dlg->lteCyclicPrefixType, 2);
    lte = openLte();
    EXPECT_EQ(Sel(lte, IDC_LTE_BANDWIDTH), 5);
    EXPECT_EQ(Sel(lte, IDC_LTE_CYCLIC_PREFIX), 1);
    ASSERT_TRUE(lte->SimulateClick(IDC_LTE_CANCEL));
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return dlg->GetLTEParamsDlg() == nullptr; }));
    OnDlg([] {});

    // GSM and LTE: the bits, then the LTE parameters to the session, never
    // to the process-wide block a running search may be reading.
    const int32_t blockBandwidth = CKLTEInfo::bandwidthType;
    Click(dlg, IDC_SS_GSM);
    Click(dlg, IDC_SS_LTE);
    Type(dlg, IDC_SS_START, "5m");
    Type(dlg, IDC_SS_STOP, "1.5s"); // the unit letter goes, the number stays
    Click(dlg, IDC_SS_APPLY);
    // Both ticked types travel as the single value 9. The LTE parameters follow it at once, and
    // the modulation type is among them although accepting the parameters dialog did not send it.
    EXPECT_EQ(session.Take(),
              (Sets{B(P::StandardOn, true), B(P::WaveformOn, false), B(P::CarrierOn, false),
                    F(P::StandardConfidence, 90), D(P::StandardCarrierFreq, 915e6), B(P::StandardStepOn, true),
                    D(P::StandardStepRange, 2e6), D(P::StandardStepIncrement, 10000), I(P::StandardType, 9),
                    I(P::LTEBandwidthType, 6), I(P::LTEModulationType, 2), I(P::LTECyclicPrefixType, 2),
                    B(P::StandardAutoTime, false), D(P::StandardStartTime, 0.005), D(P::StandardStopTime, 1.5)}));
    EXPECT_EQ(GetInt(P::LTEBandwidthType), 6);
    EXPECT_EQ(GetInt(P::LTECyclicPrefixType), 2);
    EXPECT_EQ(CKLTEInfo::bandwidthType, blockBandwidth);
    EXPECT_FALSE(Visible(dlg));

    // Showing reads the types back, the LTE parameters with them.
    session.SetParam(3, static_cast<int>(P::LTEBandwidthType), 0);
    Show(dlg);
    EXPECT_EQ(dlg->lteBandwidthType, 3);
    EXPECT_EQ(Check(dlg, IDC_SS_GSM), 1);
    // The value 9 has to split back into exactly the two boxes that were ticked, so a type that
    // was not chosen is checked as well.
    EXPECT_EQ(Check(dlg, IDC_SS_EDGE), 0);
    EXPECT_EQ(Check(dlg, IDC_SS_LTE), 1);
}

TEST_F(SearchDlgTest, WaveformNeedsAFileAndSetsTheDataManagersWaveform)
{
    CKLVWaveformSearchDlg* dlg = host->waveform;
    Show(dlg);
    EXPECT_EQ(Text(dlg, IDC_WS_FILE_NAME), "");
    Click(dlg, IDC_WS_APPLY);
    EXPECT_EQ(Reported(), std::vector<std::string>{CKLVWaveformSearchDlg::kNoFile});
    // The file name is checked before anything goes out. The standard dialog differs: it has
    // already turned its search on when it finds no candidate type.
    EXPECT_TRUE(session.Take().empty()) << "nothing is sent";
    EXPECT_TRUE(data.sets.empty());

    // Queued in advance, because the prompter hands this path to the next file prompt, which the
    // click on Browse opens.
    prompter.PushPath("/data/burst.tiq");
    Click(dlg, IDC_WS_BROWSE);
    const auto browse = prompter.Calls().back();
    EXPECT_EQ(browse.kind, plat::ScriptedPrompter::Call::OpenFile);
    EXPECT_EQ(browse.file.filter, "IQ Files (*.kiq;*.tiq)|*.kiq;*.tiq|All Files (*.*)|*.*||");
    EXPECT_EQ(browse.file.filterIndex, 1);
    EXPECT_TRUE(browse.file.fileMustExist);
    EXPECT_EQ(Text(dlg, IDC_WS_FILE_NAME), "/data/burst.tiq");
    Type(dlg, IDC_WS_FREQ_SHIFT, "-1.5k");
    Type(dlg, IDC_WS_CONFIDENCE, "75");
    Click(dlg, IDC_WS_RIGOROUS);
    Click(dlg, IDC_WS_APPLY);
    // The automatic time box was left ticked, so no start or stop time appears between the two
    // flags. "-1.5k" is sent as -1500.
    EXPECT_EQ(session.Take(), (Sets{B(P::WaveformOn, true), B(P::CarrierOn, false), B(P::StandardOn, false),
                                    F(P::WaveformConfidence, 75), D(P::WaveformCarrierFreq, -1500),
                                    B(P::WaveformAutoTime, true), B(P::WaveformRigorousNorm, true)}));
    // The file name goes to the data manager and is absent from the session's list above, so both
    // receivers have to be checked.
    EXPECT_EQ(data.sets, Sets{"data 14 s:/data/burst.tiq"});
    EXPECT_FALSE(Visible(dlg));

    // Shown, the data manager's waveform fills the edit and the name.
    data.name = "/data/other.kiq";
    Show(dlg);
    EXPECT_EQ(Text(dlg, IDC_WS_FILE_NAME), "/data/other.kiq");
    EXPECT_EQ(dlg->waveformFileName, "/data/other.kiq");
    EXPECT_EQ(Check(dlg, IDC_WS_RIGOROUS), 1);
}

// ---- pruning dialogs ----

// The ten "off" sets of rows whose boxes are clear.
Sets RowsOff(bool pulse)
{
    // The order is that of the rows in the dialog, with the boundary before the range for each
    // quantity. The expected lists compare order, so a new row belongs at its place and not at the
    // end.
    const P carrier[] = {P::CarrierPruningFreqOn,     P::CarrierPruningFreqRangeOn,  P::CarrierPruningBWOn,
                         P::CarrierPruningBWRangeOn,  P::CarrierPruningStartOn,      P::CarrierPruningStartRangeOn,
                         P::CarrierPruningDurationOn, P::CarrierPruningDurationRangeOn, P::CarrierPruningPowerOn,
                         P::CarrierPruningPowerRangeOn};
    const P pulses[] = {P::PulsePruningPeakPowerOn, P::PulsePruningPeakPowerRangeOn, P::PulsePruningAvgPowerOn,
                        P::PulsePruningAvgPowerRangeOn, P::PulsePruningStartOn, P::PulsePruningStartRangeOn,
                        P::PulsePruningWidthOn, P::PulsePruningWidthRangeOn, P::PulsePruningPRIOn,
                        P::PulsePruningPRIRangeOn};
    Sets out;
    // Choosing between two arrays in a range-for works because both have the same element type and
    // length. With different lengths they would turn into pointers and this would not compile.
    for (P id : pulse ? pulses : carrier)
        out.push_back(B(id, false));
    return out;
}

Sets Concat(Sets head, const Sets& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

TEST_F(SearchDlgTest, PruningSendsWhatEachChoiceOfInputMeans)
{
    struct Case {
        bool pulse;
        int radio;
        Sets head;
    };
    const std::string carsrch = "/data/found.carsrch";
    const std::string pulsrch = "/data/found.pulsrch";
    // "Off" sends the pruning switch alone and leaves the searches as they are. "After search"
    // turns the matching search on to supply the input, and "from file" turns it off and names the
    // file. The carrier heads hold no pulse switch, while the pulse heads hold all four.
    const Case cases[] = {
        {false, IDC_PRUNE_OFF, {B(P::CarrierPruningOn, false)}},
        {false, IDC_PRUNE_AFTER_SEARCH,
         {B(P::CarrierOn, true), B(P::StandardOn, false), B(P::WaveformOn, false), B(P::CarrierPruningOn, true),
          I(P::CarrierPruningInputType, 1)}},
        {false, IDC_PRUNE_FROM_FILE,
         {B(P::CarrierOn, false), B(P::StandardOn, false), B(P::WaveformOn, false), B(P::CarrierPruningOn, true),
          I(P::CarrierPruningInputType, 2), S(P::CarrierPruningInputFile, carsrch)}},
        {true, IDC_PRUNE_OFF, {B(P::PulsePruningOn, false)}},
        {true, IDC_PRUNE_AFTER_SEARCH,
         {B(P::CarrierOn, false), B(P::StandardOn, false), B(P::WaveformOn, false), B(P::PulseOn, true),
          B(P::PulsePruningOn, true), I(P::PulsePruningInputType, 1)}},
        {true, IDC_PRUNE_FROM_FILE,
         {B(P::CarrierOn, false), B(P::StandardOn, false), B(P::WaveformOn, false), B(P::PulseOn, false),
          B(P::PulsePruningOn, true), I(P::PulsePruningInputType, 2), S(P::PulsePruningInputFile, pulsrch)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pulse ? "pulse " : "carrier ") + std::to_string(c.radio));
        // The two dialogs are of unrelated types to the conditional operator, so one side is cast
        // to the common window base and the other then converts to it.
        plat::Window* dlg = c.pulse ? static_cast<plat::Window*>(host->pulsePruning) : host->carrierPruning;
        Show(dlg);
        if (c.radio == IDC_PRUNE_FROM_FILE) {
            // Browse selects the file radio.
            prompter.PushPath(c.pulse ? pulsrch : carsrch);
            Click(dlg, IDC_PRUNE_BROWSE);
            EXPECT_EQ(prompter.Calls().back().file.filter,
                      c.pulse ? "Pulse Search Files (*.pulsrch, *.binpulsrch)|*.pulsrch;*.binpulsrch||"
                              : "Carrier Search Files (*.carsrch, *.bincarsrch)|*.carsrch;*.bincarsrch||");
            EXPECT_EQ(Check(dlg, IDC_PRUNE_FROM_FILE), 1);
            EXPECT_EQ(Check(dlg, IDC_PRUNE_OFF), 0);
        } else {
            Click(dlg, c.radio);
        }
        Click(dlg, IDC_PRUNE_APPLY);
        // The rows are sent for every choice, even "off". A clear row sends its flag and no type
        // or value.
        EXPECT_EQ(session.Take(), Concat(c.head, RowsOff(c.pulse)));
        EXPECT_FALSE(Visible(dlg));
        // Shown again, the radio shows the session's choice.
        Show(dlg);
        // Reading the radio back covers the other direction: the dialog has to derive the choice
        // from the on flag and the input type it sent.
        EXPECT_EQ(Check(dlg, c.radio), 1);
        if (c.radio == IDC_PRUNE_FROM_FILE) {
            EXPECT_EQ(Text(dlg, IDC_PRUNE_FILE_NAME), c.pulse ? pulsrch : carsrch);
        }
    }
    // Carrier pruning after the search: the next Start runs the carrier search.
    Show(host->carrierPruning);
    Click(host->carrierPruning, IDC_PRUNE_AFTER_SEARCH);
    Click(host->carrierPruning, IDC_PRUNE_APPLY);
    EXPECT_TRUE(GetBool(P::CarrierOn));
    EXPECT_FALSE(GetBool(P::PulseOn));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(SearchDlgTest, AnEmptyPruningFileNameShowsItsMessageAndSendsNothing)
{
    for (bool pulse : {false, true}) {
        SCOPED_TRACE(pulse);
        plat::Window* dlg = pulse ? static_cast<plat::Window*>(host->pulsePruning) : host->carrierPruning;
        Show(dlg);
        Click(dlg, IDC_PRUNE_FROM_FILE);
        // A name of nothing but blanks counts as empty. An accepted one would have been sent to
        // the session as a file name.
        for (const char* name : {"", "   "}) {
            Type(dlg, IDC_PRUNE_FILE_NAME, name);
            Click(dlg, IDC_PRUNE_APPLY);
            EXPECT_TRUE(session.Take().empty());
            EXPECT_TRUE(Visible(dlg));
            EXPECT_EQ(Boxes().back(), pulse ? "CKLVPulseSearchPruningDlg: Please select a pulse search file."
                                            : "CKLVCarrierSearchPruningDlg: Please select a carrier search file.");
        }
    }
    // Two dialogs with two names each give four boxes, so no attempt showed a second message.
    EXPECT_EQ(Boxes().size(), 4u);
}

TEST_F(SearchDlgTest, PruningRowsSendBoundaryTypesByPositionAndTheMinimumBeforeTheMaximum)
{
    CKLVCarrierSearchPruningDlg* dlg = host->carrierPruning;
    auto row = [](int r, int item) { return IDC_PRUNE_ROW + r * kPruneRowStride + item; };
    Show(dlg);
    // With pruning off, the head of the list is a single set, and all that follows comes from the
    // rows. It also shows that criteria are kept while pruning is off.
    Click(dlg, IDC_PRUNE_OFF);
    OnDlg([&] {
        // The position in these lists decides the type that is sent, so their order is part of the
        // contract. The frequency can be negative and has the two absolute choices; the bandwidth
        // row has only the plain ones.
        EXPECT_EQ(dlg->GetItems(row(0, kPruneList)),
                  (std::vector<std::string>{"<=", ">=", "Abs() <=", "Abs() >="}));
        EXPECT_EQ(dlg->GetItems(row(2, kPruneList)), (std::vector<std::string>{"<=", ">="}));
        EXPECT_EQ(dlg->GetItems(row(5, kPruneList)), (std::vector<std::string>{"Inside", "Outside"}));
    });
    // Frequency "Abs() >=" 12 kHz; Bandwidth ">=" 3 MHz; Start time range
    // inside 1 msec .. 2 sec; Power range outside -80 .. -20 dBm.
    Type(dlg, row(0, kPruneValue), "12k");
    Select(dlg, row(0, kPruneList), 3);
    Type(dlg, row(2, kPruneValue), "3M");
    Select(dlg, row(2, kPruneList), 1);
    Type(dlg, row(5, kPruneValue), "1m");
    Type(dlg, row(5, kPruneMax), "2s");
    Select(dlg, row(5, kPruneList), 0);
    Type(dlg, row(9, kPruneValue), "-80");
    Type(dlg, row(9, kPruneMax), "-20.5");
    Select(dlg, row(9, kPruneList), 1);
    for (int r : {0, 2, 5, 9})
        EXPECT_EQ(Check(dlg, row(r, kPruneCheck)), 1) << "editing a value checks its row, row " << r;
    Click(dlg, IDC_PRUNE_APPLY);
    // A boundary row sends its list position plus one: position 3 becomes type 4 and position 1
    // becomes type 2. A range row sends a flag instead, true for "Inside" at position 0 and false
    // for "Outside" at position 1, then the minimum and the maximum. Unedited rows send only their
    // flag as false.
    EXPECT_EQ(session.Take(),
              (Sets{B(P::CarrierPruningOn, false), B(P::CarrierPruningFreqOn, true),
                    I(P::CarrierPruningFreqBoundaryType, 4), D(P::CarrierPruningFreqBoundaryValue, 12000),
                    B(P::CarrierPruningFreqRangeOn, false), B(P::CarrierPruningBWOn, true),
                    I(P::CarrierPruningBWBoundaryType, 2), D(P::CarrierPruningBWBoundaryValue, 3e6),
                    B(P::CarrierPruningBWRangeOn, false), B(P::CarrierPruningStartOn, false),
                    B(P::CarrierPruningStartRangeOn, true), B(P::CarrierPruningStartRangeInside, true),
                    D(P::CarrierPruningStartRangeMin, 0.001), D(P::CarrierPruningStartRangeMax, 2),
                    B(P::CarrierPruningDurationOn, false), B(P::CarrierPruningDurationRangeOn, false),
                    B(P::CarrierPruningPowerOn, false), B(P::CarrierPruningPowerRangeOn, true),
                    B(P::CarrierPruningPowerRangeInside, false), F(P::CarrierPruningPowerRangeMin, -80),
                    F(P::CarrierPruningPowerRangeMax, -20.5)}));
    // The maximum has the lower number. Code that sent the pair in the order of the parameter
    // numbers would reverse it, and the list above would no longer match.
    EXPECT_EQ(static_cast<int>(P::CarrierPruningStartRangeMin), 87);
    EXPECT_EQ(static_cast<int>(P::CarrierPruningStartRangeMax), 86);

    // Shown again: types by position, inside or outside, units chosen for
    // the values, powers with two decimals.
    Show(dlg);
    // The way back takes one off again: the stored type 4 selects position 3, and type 2 selects
    // position 1.
    EXPECT_EQ(Sel(dlg, row(0, kPruneList)), 3);
    EXPECT_EQ(Sel(dlg, row(2, kPruneList)), 1);
    EXPECT_EQ(Sel(dlg, row(5, kPruneList)), 0);
    EXPECT_EQ(Sel(dlg, row(9, kPruneList)), 1);
    EXPECT_EQ(Text(dlg, row(0, kPruneValue)), "12.000");
    EXPECT_EQ(Text(dlg, row(0, kPruneValueUnits)), "kHz");
    EXPECT_EQ(Text(dlg, row(5, kPruneValue)), "1.000");
    EXPECT_EQ(Text(dlg, row(5, kPruneValueUnits)), "msec");
    EXPECT_EQ(Text(dlg, row(9, kPruneMax)), "-20.50");
    EXPECT_EQ(Check(dlg, row(5, kPruneCheck)), 1);
}

TEST_F(SearchDlgTest, FillingThePruningDialogChecksNoBoxEditingAfterwardsDoes)
{
    CKLVPulseSearchPruningDlg* dlg = host->pulsePruning;
    auto row = [](int r, int item) { return IDC_PRUNE_ROW + r * kPruneRowStride + item; };
    // Values in the session, every criterion off: filling shows them and
    // checks nothing.
    session.SetParam(static_cast<int>(P::PulsePruningWidthBoundaryValue), 0, 0.0005);
    session.SetParam(static_cast<int>(P::PulsePruningPRIRangeMax), 0, 2.0);
    session.SetParam(-33.0f, static_cast<int>(P::PulsePruningPeakPowerBoundaryValue));
    session.SetParam(2, static_cast<int>(P::PulsePruningWidthBoundaryType), 0);
    Show(dlg);
    EXPECT_TRUE(dlg->IsFilled());
    for (int r = 0; r < 10; ++r)
        EXPECT_EQ(Check(dlg, row(r, kPruneCheck)), 0) << "row " << r;
    // 0.0005 seconds is shown as 500.000 with usec, the unit in which the number is easy to read.
    EXPECT_EQ(Text(dlg, row(6, kPruneValue)), "500.000");
    EXPECT_EQ(Text(dlg, row(6, kPruneValueUnits)), "usec");
    EXPECT_EQ(Sel(dlg, row(6, kPruneList)), 1);
    EXPECT_EQ(Text(dlg, row(9, kPruneMax)), "2.000");
    EXPECT_EQ(Text(dlg, row(0, kPruneValue)), "-33.00");
    EXPECT_EQ(Check(dlg, IDC_PRUNE_OFF), 1);
    // Editing the unchecked Width value (or its unit) checks the row.
    Type(dlg, row(6, kPruneValue), "750");
    EXPECT_EQ(Check(dlg, row(6, kPruneCheck)), 1);
    ASSERT_TRUE(dlg->GetUnits(8, false));
    // The menu numbers start at kFirstUnitsMenuId for the unit of value 1, hence the minus one.
    // The choice is queued before the click because the click opens the menu that consumes it.
    prompter.PushMenuChoice(kFirstUnitsMenuId + static_cast<int>(UnitsType::MSec) - 1);
    Click(dlg, row(8, kPruneValueUnits));
    EXPECT_EQ(Check(dlg, row(8, kPruneCheck)), 1);
    EXPECT_EQ(dlg->GetUnits(0, false), nullptr) << "the power rows have no units button";
}

} // namespace
