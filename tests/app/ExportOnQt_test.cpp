// File > Export IQ Data... on the real Qt widgets: the main window, the real
// UI manager, data manager and export threads, a kiq recording named on the
// command line, the Export dialog's real buttons clicked, and the exported
// file read back. Offscreen by default; under Xvfb (the second test runs the
// first there) it also saves screenshots of the dialog and of the main window
// with the export's progress in its status bar.
#include "AppHarness.h"

#include "app/CKLVUIMgr.h"
#include "app/CKLVUIMgrThread.h"
#include "common/TempFolder.h"
#include "common/XvfbShots.h"
#include "framework/CKStatusBar.h"
#include "platform/Picture.h"
#include "platform/QtBackend.h"
#include "platform/testsupport/QtProbe.h"
#include "platform/StatusPanes.h"
#include "recording/CKKIQFile.h"
#include "recording/CKLVExportDlg.h"
#include "recording/CKLVExportSession.h"
#include "recording/CKLVExportSessionThread.h"
#include "recording/CKTIQFile.h"
#include "resources/LVResourceIds.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace apptest;

// On a real X display the backend is kept to the end of the process: the X
// libraries tear down after it.
plat::QtBackend& Backend(bool onDisplay)
{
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

// Points of the recording: two blocks, or fifty under Xvfb, where the export
// is held part way for a picture of its progress. The export asks for two
// blocks ahead and the hold comes when the progress shown has passed a
// third, so the recording is long enough that a late hold still finds much
// of the export to do.
int Points(bool onDisplay)
{
    return onDisplay ? 5000000 : 150000;
}

// Saves the screen around a window once it is drawn (under Xvfb only).
void Shot(std::uint64_t handle, const std::string& png)
{
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return plat::probe::IsExposed(handle); }));
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    plat::Gui::PumpUntil([&] { return std::chrono::steady_clock::now() >= until; });
    EXPECT_TRUE(plat::probe::SaveWindow(handle, 8, png));
}

TEST(ExportOnQt, FileExportWritesAFileThatReadsBack)
{
    const char* shots = std::getenv("LV_EXPORT_SHOTS");
    plat::Gui::Install(&Backend(shots != nullptr));
    plat::probe::After(90000, [] { plat::Gui::Quit(99); });
    plat::ScriptedPrompter prompter(true);
    plat::Prompter::Install(&prompter);
    CKUIThread::SetReadyNoticeTarget(nullptr);

    // A kiq pair: a tone, stronger on Q.
    const int kPoints = Points(shots != nullptr);
    lvtest::TempFolder dir;
    std::vector<float> re(kPoints), im(kPoints);
    for (int k = 0; k < kPoints; ++k) {
        re[k] = static_cast<float>(0.4 * std::cos(0.01 * k));
        im[k] = static_cast<float>(0.9 * std::sin(0.01 * k));
    }
    for (int channel = 0; channel < 2; ++channel) {
        CKKIQFile f;
        f.Set(kPoints, channel == 0 ? re.data() : im.data(), 390625.0, 0.0);
        f.isIFile = channel == 0 ? 1 : 0;
        f.WriteToFile(dir.File(channel == 0 ? "rec_I.kiq" : "rec_Q.kiq").c_str());
    }

    auto main = std::make_unique<CKLVMainWndw>();
    gMainWndw = main.get();
    ASSERT_TRUE(main->CreateFrame());
    auto workers = std::make_unique<QtWorkers>();
    ASSERT_TRUE(workers->Fake(
        {&gPlaybackSessionThread, &gSearchSessionThread, &gSpgmMgrThread, &gPlotMgrThread, &gViewSpgmMgrThread}));
    auto* data = workers->Add(&gDataMgrThread, std::make_unique<CKLVDataMgrThread>(dir.File("rec.kiq").c_str()));
    auto* ui = workers->Add(&gUIMgrThread, std::make_unique<CKLVUIMgrThread>());
    auto* exporter = workers->Add(&gExportSessionThread, std::make_unique<CKLVExportSessionThread>());
    ASSERT_TRUE(workers->Start());
    // The ready notices hand both the status bar.
    main->OnThreadReady(data);
    main->OnThreadReady(exporter);
    // The recording named on the command line, opened as at start-up.
    ASSERT_TRUE(data->PutMessage(MsgOpenStartupInput));
    data->WaitUntilServed();
    const std::uint64_t frame = main->Handle();
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return plat::probe::IsVisible(frame); }));
    if (shots)
        main->MoveWindow({0, 0, 1560, 500}); // the session's panes lie beyond 800 pixels

    // The UI manager's dialogs are made on its thread as it starts: a request
    // it has answered says they are there to be read from here.
    ui->SetParam(0, 1, 0);
    // File > Export IQ Data...: the UI manager shows the dialog's real widgets.
    ASSERT_TRUE(main->SimulateCommand(res::ID_FILE_EXPORT_IQ_DATA));
    CKLVExportDlg* dlg = nullptr;
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        CKLVUIMgr* mgr = ui->GetUIMgr();
        dlg = mgr ? mgr->exportDlg : nullptr;
        return dlg && plat::probe::IsVisible(dlg->Handle());
    }));
    const std::uint64_t dialog = dlg->Handle();
    EXPECT_EQ(plat::probe::ControlText(dialog, res::IDC_EXPORT_EXPORT), "Export");
    // The dialog offers the recording's whole span: (n - 1) / 390625 s.
    EXPECT_EQ(plat::probe::ControlText(dialog, res::IDC_EXPORT_STOP_TIME),
              shots ? "12.799997440" : "383.997440");
    EXPECT_EQ(plat::probe::ControlText(dialog, res::IDC_EXPORT_STOP_UNITS), shots ? "sec" : "msec");

    // Browse: "TIQ Files" and the name typed without its extension.
    prompter.PushPath(dir.File("copy"), 3);
    ASSERT_TRUE(plat::probe::Click(dialog, res::IDC_EXPORT_BROWSE));
    ASSERT_TRUE(plat::Gui::PumpUntil(
        [&] { return plat::probe::ControlText(dialog, res::IDC_EXPORT_FILE_NAME) == dir.File("copy.tiq"); }));
    if (shots)
        Shot(dialog, std::string(shots) + "/export_dialog.png");

    // A start typed with a decimal comma (typing unticks "All time") is no
    // number: refused with the field's box, the dialog stays and nothing is
    // exported. "All time" ticked again exports the whole recording below;
    // the dialog's thread takes the clicks in the order they were made.
    ASSERT_TRUE(plat::probe::TypeText(dialog, res::IDC_EXPORT_START_TIME, "0,5"));
    ASSERT_TRUE(plat::probe::Click(dialog, res::IDC_EXPORT_EXPORT));
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return prompter.CallCount() == 2; }));
    EXPECT_EQ(prompter.Calls()[1].box.caption, "Processing Error");
    EXPECT_EQ(prompter.Calls()[1].box.text, "The start time is not a number. Please enter a valid start time.\n\n"
                                            "Would you like to write the error details to a file?");
    EXPECT_TRUE(plat::probe::IsVisible(dialog));
    EXPECT_EQ(exporter->GetSession()->GetStatus(), CKLVExportSession::kStatusIdle);
    EXPECT_FALSE(std::filesystem::exists(dir.File("copy.tiq")));
    ASSERT_TRUE(plat::probe::Click(dialog, res::IDC_EXPORT_ALL_TIME));

    std::shared_ptr<plat::StatusPanes> panes = main->GetStatusPanes();
    // Once a third of the recording is out, the data manager is held between
    // two reads, so the export waits in the middle. A thread of the test's
    // own watches for that third: a busy GUI thread that saw it late would
    // find the export over.
    struct Hold {
        std::atomic<bool> held{false}, release{false};
    };
    auto hold = std::make_shared<Hold>();
    std::thread watcher;
    if (shots)
        watcher = std::thread([hold, panes, data] {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
            while (panes->Progress(CKStatusBar::ProgressPane(3)).position < 30) {
                if (hold->release.load() || std::chrono::steady_clock::now() > giveUp)
                    return;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            data->Thread().Post([hold, giveUp] {
                hold->held = true;
                while (!hold->release.load() && std::chrono::steady_clock::now() < giveUp)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
        });
    ASSERT_TRUE(plat::probe::Click(dialog, res::IDC_EXPORT_EXPORT));
    CKLVExportSession* session = exporter->GetSession();
    if (shots) {
        ASSERT_TRUE(plat::Gui::PumpUntil([&] { return hold->held.load(); }));
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        plat::Gui::PumpUntil([&] { return std::chrono::steady_clock::now() >= until; });
        const int held = panes->Progress(CKStatusBar::ProgressPane(3)).position;
        EXPECT_EQ(panes->Text(CKStatusBar::TextPane(3)), "Export progress");
        EXPECT_LT(held, 100);
        Shot(frame, std::string(shots) + "/export_progress.png");
        std::ofstream(std::string(shots) + "/export_progress.txt") << "progress " << held << "\n";
    }
    hold->release = true;
    if (watcher.joinable())
        watcher.join();
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        return !plat::probe::IsVisible(dialog) && session->GetStatus() == CKLVExportSession::kStatusIdle &&
               panes->Text(CKStatusBar::TextPane(3)) == " ";
    }));
    EXPECT_EQ(prompter.CallCount(), 2u) << "the browse and the refused start only";

    // The copy reads back: the pair's Q scale holds both channels.
    CKTIQFile copy;
    copy.ReadFromFile(dir.File("copy.tiq").c_str());
    ASSERT_EQ(copy.numPoints, kPoints);
    CKKIQFile i, q;
    i.ReadFromFile(dir.File("rec_I.kiq").c_str());
    q.ReadFromFile(dir.File("rec_Q.kiq").c_str());
    double worst = 0.0;
    for (int k = 0; k < kPoints; ++k)
        worst = std::max({worst, std::fabs(static_cast<double>(copy.data[k].re) - i.data[k]),
                          std::fabs(static_cast<double>(copy.data[k].im) - q.data[k])});
    EXPECT_LT(worst, 1e-6);

    workers.reset();
    gMainWndw = nullptr;
    main.reset();
    plat::Gui::ProcessPending();
    plat::Prompter::Install(nullptr);
    plat::Gui::Uninstall();
}

TEST(ExportScreenshots, TheDialogAndTheMainWindowUnderXvfb)
{
    if (!lvtest::HaveXvfbRun())
        GTEST_SKIP() << "Xvfb is not installed";
    const lvtest::RunFolder folder("export_dialog");
    const std::string& dir = folder.path;
    ASSERT_TRUE(lvtest::RunSelfUnderXvfb("LV_EXPORT_SHOTS", dir, "ExportOnQt.*", "1600x900x24", dir + "/export.log"))
        << "see " << dir << "/export.log";
    std::ifstream progress(dir + "/export_progress.txt");
    std::string word;
    int held = -1;
    progress >> word >> held;
    EXPECT_GT(held, 0) << "held part way";
    EXPECT_LT(held, 100);
    for (const char* f : {"/export_dialog.png", "/export_progress.png"}) {
        SCOPED_TRACE(f);
        const plat::Picture shot = plat::probe::LoadPng(dir + f);
        ASSERT_GT(shot.Width(), 300);
        EXPECT_GT(lvtest::Colours(shot), 20) << "text and controls, not a blank screen";
    }
}

} // namespace
