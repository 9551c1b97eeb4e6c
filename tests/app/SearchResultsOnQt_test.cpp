// Search results on the real Qt widgets: the main window, the real UI
// manager, search result and view-spectrogram manager threads. File > Read
// Search Results File... reads a carrier result file, the Search Results
// dialog lists it, a click on a carrier opens the view spectrogram at its
// time, and Search > Show Results shows the dialog again after it was
// closed. Offscreen, and under Xvfb with screenshots of the two dialogs.
#include "AppHarness.h"

#include "app/CKLVUIMgr.h"
#include "app/CKLVUIMgrThread.h"
#include "common/TempFolder.h"
#include "common/XvfbShots.h"
#include "platform/Picture.h"
#include "platform/QtBackend.h"
#include "platform/testsupport/QtProbe.h"
#include "playback/CKLVViewSpgmMgrThread.h"
#include "recording/CKLVDataMgrThread.h"
#include "resources/LVResourceIds.h"
#include "search/CKLVPulseSearchResultDlg.h"
#include "search/CKLVSearchFileDlg.h"
#include "search/CKLVSearchResultDlg.h"
#include "search/CKLVSearchResultThread.h"
#include "search/CKSearchResults.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

using namespace apptest;

plat::QtBackend& Backend()
{
    static int argc = 1;
    static char name[] = "test_app";
    static char* argv[] = {name, nullptr};
    static plat::QtBackend* backend = new plat::QtBackend(argc, argv); // kept to the end
    return *backend;
}

// A version-2 carrier result file: 8-byte header, 40-byte records (flag,
// active, two reserved bytes, power as float, then frequency, bandwidth,
// start time and duration as doubles).
std::string CarrierFile(const std::vector<CarrierSearchResult>& records)
{
    std::string out(8 + 40 * records.size(), '\0');
    const int32_t header[2] = {2, static_cast<int32_t>(records.size())};
    std::memcpy(out.data(), header, sizeof header);
    for (std::size_t i = 0; i < records.size(); ++i) {
        char* at = out.data() + 8 + 40 * i;
        at[1] = 1;
        std::memcpy(at + 4, &records[i].power, 4);
        const double d[4] = {records[i].frequency, records[i].bandwidth, records[i].startTime, records[i].duration};
        std::memcpy(at + 8, d, sizeof d);
    }
    return out;
}

// Lets the window manager place and paint a window, then saves it.
bool Grab(std::uint64_t handle, const std::string& png)
{
    if (!plat::Gui::PumpUntil([&] { return plat::probe::IsExposed(handle); }))
        return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    plat::Gui::PumpUntil([&] { return std::chrono::steady_clock::now() >= until; });
    return plat::probe::SaveWindow(handle, 8, png);
}

// The road from the menu to the view spectrogram; with `shots` set, the two
// dialogs are saved there as PNGs and what they show as "results.txt".
void ReadSelectAndShow(const std::string& shots)
{
    plat::Gui::Install(&Backend());
    plat::probe::After(60000, [] { plat::Gui::Quit(99); });
    plat::ScriptedPrompter prompter(true);
    plat::Prompter::Install(&prompter);
    CKUIThread::SetReadyNoticeTarget(nullptr);

    lvtest::TempFolder dir;
    const std::string file = dir.File("bursts.bincarsrch");
    std::vector<CarrierSearchResult> carriers(3);
    for (int i = 0; i < 3; ++i) {
        carriers[i].frequency = 1.0e9 + 2.5e6 * i;
        carriers[i].bandwidth = 200e3;
        carriers[i].startTime = 0.125 + 0.25 * i;
        carriers[i].duration = 0.05;
        carriers[i].power = -40.0f + 5.0f * static_cast<float>(i);
    }
    std::ofstream(file, std::ios::binary) << CarrierFile(carriers);

    auto main = std::make_unique<CKLVMainWndw>();
    gMainWndw = main.get();
    ASSERT_TRUE(main->CreateFrame());
    main->ShowMaximized();
    auto workers = std::make_unique<QtWorkers>();
    ASSERT_TRUE(workers->Fake({&gPlaybackSessionThread, &gSearchSessionThread, &gSpgmMgrThread, &gPlotMgrThread,
                               &gExportSessionThread}));
    // A real data manager without a recording: the view spectrogram asks it
    // whether there is anything to read and draws nothing.
    workers->Add(&gDataMgrThread, std::make_unique<CKLVDataMgrThread>(nullptr));
    auto* view = workers->Add(&gViewSpgmMgrThread, std::make_unique<CKLVViewSpgmMgrThread>());
    auto* results = workers->Add(&gSearchResultThread, std::make_unique<CKLVSearchResultThread>(main.get()));
    auto* ui = workers->Add(&gUIMgrThread, std::make_unique<CKLVUIMgrThread>());
    ASSERT_TRUE(workers->Start());

    // File > Read Search Results File...: the file browsed for, "Read File"
    // clicked.
    ASSERT_TRUE(main->SimulateCommand(res::ID_FILE_READ_SEARCH_RESULTS));
    CKLVSearchFileDlg* read = nullptr;
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        // The UI manager is read on its own thread only.
        ui->Thread().Call([&] {
            CKLVUIMgr* mgr = ui->GetUIMgr();
            read = mgr ? mgr->searchFileDlg : nullptr;
        });
        return read && plat::probe::IsVisible(read->Handle());
    }));
    prompter.PushPath(file);
    ASSERT_TRUE(plat::probe::Click(read->Handle(), res::IDC_SEARCH_FILE_BROWSE));
    ASSERT_TRUE(plat::Gui::PumpUntil(
        [&] { return plat::probe::ControlText(read->Handle(), res::IDC_SEARCH_FILE_PATH) == file; }));
    if (!shots.empty()) {
        ASSERT_TRUE(Grab(read->Handle(), shots + "/read_search_file.png"));
    }
    ASSERT_TRUE(plat::probe::Click(read->Handle(), res::IDC_SEARCH_FILE_READ));

    // The Search Results dialog lists the carriers.
    CKLVSearchResultDlg* dlg = results->GetResultDlg();
    ASSERT_TRUE(dlg);
    const std::uint64_t h = dlg->Handle();
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        return plat::probe::IsVisible(h) && plat::probe::ListItems(h, res::IDC_RESULT_LIST).size() == 4;
    }));
    // The read dialog closes itself on its own thread, which may come after
    // the result thread has shown the list.
    EXPECT_TRUE(plat::Gui::PumpUntil([&] { return !plat::probe::IsVisible(read->Handle()); }));
    const std::vector<std::string> rows = plat::probe::ListItems(h, res::IDC_RESULT_LIST);
    EXPECT_EQ(rows[0], "Carrier Frequency\tBandwidth\tStart Time\tDuration\tPower");
    EXPECT_EQ(rows[2], "1.0025 GHz\t200 kHz\t375.000 msec\t50.000 msec\t-35.00 dBm");
    EXPECT_EQ(plat::probe::ControlText(h, res::IDC_RESULT_COUNT), "3");

    // A click on the second carrier opens the view spectrogram at its time.
    ASSERT_TRUE(plat::probe::SelectRow(h, res::IDC_RESULT_LIST, 2));
    CKLVViewSpgmMgrWndw* mgr = view->GetViewSpgmMgr();
    // The manager is read on its own thread only.
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        bool shown = false;
        view->Thread().Call([&] { shown = mgr->IsWindowShown(); });
        return shown;
    }));
    double timeStart = 0.0;
    view->Thread().Call([&] {
        timeStart = mgr->GetTimeStart();
        EXPECT_EQ(mgr->GetTimeStart(), 0.375);
        EXPECT_TRUE(mgr->IsMarkerOn(1) && mgr->IsMarkerOn(2));
        EXPECT_EQ(mgr->GetMarkerTime(1), 0.375);
        EXPECT_EQ(mgr->GetMarkerTime(2), 0.425);
        EXPECT_NEAR(mgr->GetTimeRange(), 0.055, 1e-15);
        EXPECT_NEAR(mgr->GetPaddingTime(), 0.0025, 1e-15);
    });
    int position = 0;
    bool enabled = true;
    ASSERT_TRUE(plat::probe::ScrollBarState(h, res::IDC_RESULT_SCROLL, position, enabled));
    EXPECT_FALSE(enabled) << "three carriers fit on the page";
    if (!shots.empty()) {
        // A bare X server has no window manager to keep the dialog above
        // the main window, which the read raised: the user clicks on it.
        ASSERT_TRUE(results->Thread().Call([&] { dlg->BringToTop(); }));
        ASSERT_TRUE(Grab(h, shots + "/search_results.png"));
        std::ofstream text(shots + "/results.txt", std::ios::binary);
        text << "count: " << plat::probe::ControlText(h, res::IDC_RESULT_COUNT) << "\n";
        for (const std::string& row : plat::probe::ListItems(h, res::IDC_RESULT_LIST))
            text << "row: " << row << "\n";
        text << "view spectrogram at: " << timeStart << "\n";
    }

    // Closed, then Search > Show Results and Show Pulse Results.
    plat::probe::Close(h);
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return !plat::probe::IsVisible(h); }));
    ASSERT_TRUE(main->SimulateCommand(res::ID_SEARCH_SHOW_RESULTS));
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return plat::probe::IsVisible(h); }));
    ASSERT_TRUE(main->SimulateCommand(res::ID_SEARCH_SHOW_PULSE_RESULTS));
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return plat::probe::IsVisible(results->GetPulseResultDlg()->Handle()); }));
    EXPECT_EQ(prompter.CallCount(), 1u) << "the browse only: no box; "
                                       << (prompter.Calls().size() > 1 ? prompter.Calls()[1].box.text : "");

    workers.reset();
    gMainWndw = nullptr;
    main.reset();
    plat::Gui::ProcessPending();
    plat::Prompter::Install(nullptr);
    plat::Gui::Uninstall();
}

TEST(SearchResultsOnQt, AFileReadIsListedAndAClickOpensTheViewSpectrogramAtItsTime)
{
    if (std::getenv("LV_RESULT_SHOTS"))
        GTEST_SKIP() << "the screenshot run";
    ReadSelectAndShow("");
}

TEST(SearchResultsShot, Capture)
{
    const char* out = std::getenv("LV_RESULT_SHOTS");
    if (!out)
        GTEST_SKIP() << "run by SearchResultsScreenshot under Xvfb";
    ReadSelectAndShow(out);
}

TEST(SearchResultsScreenshot, TheDialogsUnderXvfb)
{
    if (!lvtest::HaveXvfbRun())
        GTEST_SKIP() << "Xvfb is not installed";
    const lvtest::RunFolder folder("search_results");
    const std::string& dir = folder.path;
    ASSERT_TRUE(lvtest::RunSelfUnderXvfb("LV_RESULT_SHOTS", dir, "SearchResultsShot.Capture", "1280x1024x24",
                                         dir + "/results.log"))
        << "see " << dir << "/results.log";

    EXPECT_EQ(lvtest::ReadWholeFile(dir + "/results.txt"),
              "count: 3\n"
              "row: Carrier Frequency\tBandwidth\tStart Time\tDuration\tPower\n"
              "row: 1 GHz\t200 kHz\t125.000 msec\t50.000 msec\t-40.00 dBm\n"
              "row: 1.0025 GHz\t200 kHz\t375.000 msec\t50.000 msec\t-35.00 dBm\n"
              "row: 1.005 GHz\t200 kHz\t625.000 msec\t50.000 msec\t-30.00 dBm\n"
              "view spectrogram at: 0.375\n");
    for (const char* f : {"/search_results.png", "/read_search_file.png"}) {
        SCOPED_TRACE(f);
        const plat::Picture shot = plat::probe::LoadPng(dir + f);
        ASSERT_GT(shot.Width(), 300);
        EXPECT_GT(lvtest::Colours(shot), 20) << "text and controls, not a blank screen";
    }
}

} // namespace
