// The search set-up and pruning dialogs on the real Qt widgets: the main
// window's Search menu commands, the real UI manager, search session and data
// manager threads; text typed into the dialogs' real edits, their real Apply
// buttons pressed, and the session's values read back. Offscreen by default;
// under Xvfb (the second test runs the first there) it also saves a
// screenshot of every dialog, the LTE Parameters dialog among them.
#include "AppHarness.h"

#include "app/CKLVUIMgr.h"
#include "app/CKLVUIMgrThread.h"
#include "common/XvfbShots.h"
#include "platform/Picture.h"
#include "platform/QtBackend.h"
#include "platform/testsupport/QtProbe.h"
#include "resources/LVResourceIds.h"
#include "search/CKLVSearchPruningDlgs.h"
#include "search/CKLVSearchSessionThread.h"
#include "search/CKLVSearchSetupDlgs.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace apptest;
using P = SearchParam;

// Each branch makes its backend on the first call and returns that same object on later calls.
plat::QtBackend& Backend(bool onDisplay)
{
    // Static because QApplication keeps a reference to argc and uses argv for as long as it lives,
    // well beyond this call.
    static int argc = 1;
    static char name[] = "test_app";
    static char* argv[] = {name, nullptr};
    if (onDisplay) {
        static plat::QtBackend* kept = new plat::QtBackend(argc, argv);
        return *kept;
    }
    // Kept to the end of the process: a QApplication destroyed among the
    // static destructors can outlive Qt's own globals and crash there.
    static plat::QtBackend* backend = new plat::QtBackend(argc, argv);
    return *backend;
}

// Saves the window as a PNG once it is on the screen. A failed ASSERT here returns from this
// helper only: the test records the failure and goes on with its next step.
void Shot(std::uint64_t handle, const std::string& png)
{
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return plat::probe::IsExposed(handle); }));
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    // Exposed does not yet mean fully painted. Pumping for 400 ms, rather than sleeping, lets this
    // thread handle the paint events that are still queued; the result is not needed, as the
    // condition is only the clock.
    plat::Gui::PumpUntil([&] { return std::chrono::steady_clock::now() >= until; });
    EXPECT_TRUE(plat::probe::SaveWindow(handle, 8, png));
}

// Control id of one item in a row of a pruning dialog. Rows count from 0 and each takes
// kPruneRowStride ids, so row 6 starts at IDC_PRUNE_ROW + 6 * kPruneRowStride.
int PruneRow(int row, int item)
{
    return res::IDC_PRUNE_ROW + row * res::kPruneRowStride + item;
}

// The parts build on each other: a menu command shows a dialog owned by the UI manager's thread,
// Apply there changes the session, and the getters read the session back. Later checks rely on
// what earlier Applies left behind, so the order of the sections matters.
TEST(SearchDlgsOnQt, TypedValuesReachTheSessionThroughApply)
{
    // Null in an ordinary run. Otherwise it is the folder for the pictures, and it also turns on
    // the tour of the remaining dialogs further down.
    const char* shots = std::getenv("LV_SEARCH_DLG_SHOTS");
    plat::Gui::Install(&Backend(shots != nullptr));
    // Bounds a run that hangs: after 90 s the GUI is told to quit with code 99.
    plat::probe::After(90000, [] { plat::Gui::Quit(99); });
    plat::ScriptedPrompter prompter(true);
    plat::Prompter::Install(&prompter);
    CKUIThread::SetReadyNoticeTarget(nullptr);

    auto main = std::make_unique<CKLVMainWndw>();
    gMainWndw = main.get();
    ASSERT_TRUE(main->CreateFrame());
    auto data = std::make_unique<CKLVDataMgrThread>(nullptr);
    auto ui = std::make_unique<CKLVUIMgrThread>();
    auto search = std::make_unique<CKLVSearchSessionThread>();
    std::vector<std::unique_ptr<FakeWorker>> fakes;
    for (CKUIThread** w : {&gPlaybackSessionThread, &gSpgmMgrThread, &gPlotMgrThread, &gViewSpgmMgrThread,
                           &gExportSessionThread}) {
        fakes.push_back(std::make_unique<FakeWorker>("Fake"));
        *w = fakes.back().get();
        ASSERT_TRUE((*w)->StartThread());
    }
    // The globals are set before these three threads start, and the UI manager starts last, so its
    // start-up finds the data manager and the session already running.
    gDataMgrThread = data.get();
    gUIMgrThread = ui.get();
    gSearchSessionThread = search.get();
    ASSERT_TRUE(data->StartThread());
    ASSERT_TRUE(search->StartThread());
    ASSERT_TRUE(ui->StartThread());
    // Its dialogs are made in its start-up; the ready notice (an atomic set
    // after it) lets this thread read their pointers.
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return ui->ReadyPosted(); }));
    const std::uint64_t frame = main->Handle();
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return plat::probe::IsVisible(frame); }));

    // The dialog a Search menu command shows, once its widgets are visible.
    auto open = [&](int command, auto member) {
        // The manager and its member are read afresh on each pass, since either may still be null.
        // The EXPECTs do not stop the test, so a caller has to check the returned pointer before
        // using it.
        EXPECT_TRUE(main->SimulateCommand(command));
        plat::Window* dlg = nullptr;
        EXPECT_TRUE(plat::Gui::PumpUntil([&] {
            CKLVUIMgr* mgr = ui->GetUIMgr();
            dlg = mgr ? mgr->*member : nullptr;
            return dlg && plat::probe::IsVisible(dlg->Handle());
        }));
        return dlg;
    };
    auto getDouble = [&](P id) {
        double v = 0;
        search->GetParam(v, static_cast<int>(id), 0);
        return v;
    };
    auto getBool = [&](P id) {
        bool v = false;
        search->GetParam(v, static_cast<int>(id), 0);
        return v;
    };
    auto getInt = [&](P id) {
        int v = 0;
        search->GetParam(v, static_cast<int>(id), 0);
        return v;
    };

    // Carrier Search: the session's 1 MHz RBW; "250k" typed switches the
    // unit; Apply sends 250 kHz and hides the dialog.
    plat::Window* carrier = open(res::ID_SEARCH_CARRIER_SEARCH, &CKLVUIMgr::carrierSearchDlg);
    ASSERT_TRUE(carrier);
    const std::uint64_t cs = carrier->Handle();
    // Nothing has been typed yet, so these two texts come from the session's value and not from
    // the test.
    EXPECT_EQ(plat::probe::ControlText(cs, res::IDC_CS_RBW), "1.000");
    EXPECT_EQ(plat::probe::ControlText(cs, res::IDC_CS_RBW_UNITS), "MHz");
    ASSERT_TRUE(plat::probe::TypeText(cs, res::IDC_CS_RBW, "250k"));
    // Number and unit are two controls, so both are awaited before Apply reads them.
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        return plat::probe::ControlText(cs, res::IDC_CS_RBW_UNITS) == "kHz" &&
               plat::probe::ControlText(cs, res::IDC_CS_RBW) == "250";
    }));
    if (shots)
        Shot(cs, std::string(shots) + "/carrier_search.png");
    ASSERT_TRUE(plat::probe::Click(cs, res::IDC_CS_APPLY));
    // Apply is handled on another thread; the dialog going away is the sign that it has run, so
    // the session is read only after that.
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return !plat::probe::IsVisible(cs); }));
    // 250 in kHz is 250 * 1000 = 250000 Hz, a whole number that a double holds exactly, so plain
    // equality will do.
    EXPECT_EQ(getDouble(P::CarrierRBW), 250000.0);
    EXPECT_FALSE(getBool(P::CarrierAutoRBW)) << "typing the RBW cleared the automatic choice";
    EXPECT_TRUE(getBool(P::CarrierOn));

    // Pulse Search Pruning: after the next pulse search, widths of at most
    // 20 usec removed.
    plat::Window* pruning = open(res::ID_SEARCH_PULSE_SEARCH_PRUNING, &CKLVUIMgr::pulseSearchPruningDlg);
    ASSERT_TRUE(pruning);
    const std::uint64_t pp = pruning->Handle();
    ASSERT_TRUE(plat::probe::Click(pp, res::IDC_PRUNE_AFTER_SEARCH));
    // Row 6 is the pulse width row, as the PulsePruningWidth values read back below confirm.
    ASSERT_TRUE(plat::probe::TypeText(pp, PruneRow(6, res::kPruneValue), "20u"));
    ASSERT_TRUE(plat::Gui::PumpUntil(
        [&] { return plat::probe::ControlText(pp, PruneRow(6, res::kPruneValueUnits)) == "usec"; }));
    if (shots)
        Shot(pp, std::string(shots) + "/pulse_pruning.png");
    ASSERT_TRUE(plat::probe::Click(pp, res::IDC_PRUNE_APPLY));
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return !plat::probe::IsVisible(pp); }));
    EXPECT_TRUE(getBool(P::PulsePruningOn));
    EXPECT_EQ(getInt(P::PulsePruningInputType), 1);
    EXPECT_TRUE(getBool(P::PulseOn));
    // The carrier search was switched on by the first Apply, so this shows that applying the pulse
    // pruning turned it off again.
    EXPECT_FALSE(getBool(P::CarrierOn));
    EXPECT_TRUE(getBool(P::PulsePruningWidthOn)) << "typing the value checked the row";
    // 20 usec is 20e-6 s, which has no exact binary form; the tolerance allows for rounding in the
    // conversion from text.
    EXPECT_NEAR(getDouble(P::PulsePruningWidthBoundaryValue), 20e-6, 1e-15);

    if (shots) {
        // The other dialogs as their commands show them.
        CKLVUIMgr* mgr = ui->GetUIMgr();
        // The pointers can be copied at once because these dialogs were made in the manager's
        // start-up, which has finished.
        const struct {
            int command;
            plat::Window* dialog;
            const char* file;
        } others[] = {
            {res::ID_SEARCH_PULSE_SEARCH, mgr->pulseSearchDlg, "/pulse_search.png"},
            {res::ID_SEARCH_WAVEFORM_SEARCH, mgr->waveformSearchDlg, "/waveform_search.png"},
            {res::ID_SEARCH_CARRIER_SEARCH_PRUNING, mgr->carrierSearchPruningDlg, "/carrier_pruning.png"},
        };
        for (const auto& other : others) {
            ASSERT_TRUE(main->SimulateCommand(other.command));
            const std::uint64_t h = other.dialog->Handle();
            ASSERT_TRUE(plat::Gui::PumpUntil([&] { return plat::probe::IsVisible(h); }));
            Shot(h, std::string(shots) + other.file);
            // Closed without Apply, and awaited, so that one dialog is gone before the next is
            // shown.
            plat::probe::Close(h);
            ASSERT_TRUE(plat::Gui::PumpUntil([&] { return !plat::probe::IsVisible(h); }));
        }
        // Standard Search and its LTE Parameters, GSM and LTE checked.
        CKLVStandardSearchDlg* standard = mgr->standardSearchDlg;
        ASSERT_TRUE(main->SimulateCommand(res::ID_SEARCH_STANDARD_SEARCH));
        const std::uint64_t ss = standard->Handle();
        ASSERT_TRUE(plat::Gui::PumpUntil([&] { return plat::probe::IsVisible(ss); }));
        plat::probe::Click(ss, res::IDC_SS_GSM);
        plat::probe::Click(ss, res::IDC_SS_LTE);
        Shot(ss, std::string(shots) + "/standard_search.png");
        ASSERT_TRUE(plat::probe::Click(ss, res::IDC_SS_LTE_PARAMS));
        // Unlike the others, this dialog exists only while it is in use: the pointer is null until
        // the button is pressed, so the test waits for the pointer first and for the visible
        // window second.
        ASSERT_TRUE(plat::Gui::PumpUntil([&] { return standard->GetLTEParamsDlg() != nullptr; }));
        const std::uint64_t lte = standard->GetLTEParamsDlg()->Handle();
        ASSERT_TRUE(plat::Gui::PumpUntil([&] { return plat::probe::IsVisible(lte); }));
        Shot(lte, std::string(shots) + "/lte_parameters.png");
        ASSERT_TRUE(plat::probe::Click(lte, res::IDC_LTE_CANCEL));
        // Waits for the pointer and not for visibility, since Cancel ends the dialog itself and
        // its handle with it.
        ASSERT_TRUE(plat::Gui::PumpUntil([&] { return standard->GetLTEParamsDlg() == nullptr; }));
        plat::probe::Close(ss);
    }
    EXPECT_EQ(prompter.CallCount(), 0u) << "no box";

    ui->StopThread();
    search->StopThread();
    data->StopThread();
    for (auto& f : fakes)
        f->StopThread();
    // Cleared only once the threads have stopped, and before the objects are destroyed, so no
    // global points at a dead worker.
    for (CKUIThread** w : {&gPlaybackSessionThread, &gSearchSessionThread, &gSpgmMgrThread, &gPlotMgrThread,
                           &gViewSpgmMgrThread, &gExportSessionThread, &gDataMgrThread, &gUIMgrThread})
        *w = nullptr;
    // Runs what the threads left queued for this thread while the objects it may refer to still
    // exist.
    plat::Gui::ProcessPending();
    ui.reset();
    search.reset();
    data.reset();
    fakes.clear();
    gMainWndw = nullptr;
    main.reset();
    plat::Gui::ProcessPending();
    // The prompter is a local of this test, so it is taken out before it goes out of scope. The
    // backend stays alive after Uninstall.
    plat::Prompter::Install(nullptr);
    plat::Gui::Uninstall();
}

// Runs this same test program again as a child under Xvfb, with the variable set to the run
// folder. The filter matches the test above but not this suite's name, so the child does not start
// a further child.
TEST(SearchDlgsScreenshots, EveryDialogUnderXvfb)
{
    if (!lvtest::HaveXvfbRun())
        GTEST_SKIP() << "Xvfb is not installed";
    const lvtest::RunFolder folder("search_dialogs");
    const std::string& dir = folder.path;
    // These names have to match the ones the first test saves under, all seven of them.
    const char* files[] = {"/carrier_search.png",  "/pulse_pruning.png",   "/pulse_search.png",
                           "/waveform_search.png", "/carrier_pruning.png", "/standard_search.png",
                           "/lte_parameters.png"};
    ASSERT_TRUE(lvtest::RunSelfUnderXvfb("LV_SEARCH_DLG_SHOTS", dir, "SearchDlgsOnQt.*", "1600x900x24",
                                         dir + "/search_dialogs.log"))
        << "see " << dir << "/search_dialogs.log";
    for (const char* f : files) {
        SCOPED_TRACE(f);
        const plat::Picture shot = plat::probe::LoadPng(dir + f);
        ASSERT_GT(shot.Width(), 150);
        // An empty screen has a colour or so, while drawn text and control edges bring in many
        // shades.
        EXPECT_GT(lvtest::Colours(shot), 20) << "text and controls, not a blank screen";
    }
}

} // namespace
