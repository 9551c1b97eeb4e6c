// The view spectrogram in the program: the main window, the real data
// manager with a chirp recording named on the command line, and the real
// view-spectrogram manager. View > Show Spectrogram shows its window, empty
// while the recording waits to be opened; opened as at start-up, the view
// draws its start; a stretch is asked for as the search result dialogs ask
// for it, and the picture shows the chirp's rising line. Offscreen by default; under Xvfb
// (the second test runs the first there) it also saves a screenshot.
#include "AppHarness.h"

#include "common/TempFolder.h"
#include "common/XvfbShots.h"
#include "playback/CKLVViewSpgmMgrThread.h"
#include "platform/Picture.h"
#include "platform/QtBackend.h"
#include "platform/testsupport/QtProbe.h"
#include "recording/CKKIQFile.h"
#include "recording/CKLVDataMgr.h"
#include "resources/LVResourceIds.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace apptest;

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

// 0.2 s at 1 MHz: a chirp from -400 kHz to +400 kHz, 4 MHz per second.
constexpr double kRate = 1e6;
constexpr int kPoints = 200000;
constexpr double kF0 = -400e3, kSweep = 4e6;

TEST(ViewSpgmOnQt, AStretchOfAChirpShowsItsRisingLine)
{
    const char* shots = std::getenv("LV_VIEWSPGM_SHOTS");
    plat::Gui::Install(&Backend(shots != nullptr));
    plat::probe::After(90000, [] { plat::Gui::Quit(99); });
    plat::ScriptedPrompter prompter(true);
    plat::Prompter::Install(&prompter);
    CKUIThread::SetReadyNoticeTarget(nullptr);

    lvtest::TempFolder dir;
    std::vector<float> re(kPoints), im(kPoints);
    for (int k = 0; k < kPoints; ++k) {
        const double t = k / kRate;
        const double phase = 2 * M_PI * (kF0 * t + 0.5 * kSweep * t * t);
        re[k] = static_cast<float>(0.5 * std::cos(phase));
        im[k] = static_cast<float>(0.5 * std::sin(phase));
    }
    for (int channel = 0; channel < 2; ++channel) {
        CKKIQFile f;
        f.Set(kPoints, channel == 0 ? re.data() : im.data(), kRate, 0.0);
        f.isIFile = channel == 0 ? 1 : 0;
        f.WriteToFile(dir.File(channel == 0 ? "chirp_I.kiq" : "chirp_Q.kiq").c_str());
    }

    auto main = std::make_unique<CKLVMainWndw>();
    gMainWndw = main.get();
    ASSERT_TRUE(main->CreateFrame());
    if (shots)
        main->MoveWindow({0, 0, 1200, 900});
    auto view = std::make_unique<CKLVViewSpgmMgrThread>(main.get());
    gViewSpgmMgrThread = view.get();
    ASSERT_TRUE(view->StartThread());
    auto data = std::make_unique<CKLVDataMgrThread>(dir.File("chirp.kiq").c_str());
    std::vector<std::unique_ptr<FakeWorker>> fakes;
    for (CKUIThread** w : {&gPlaybackSessionThread, &gSearchSessionThread, &gSpgmMgrThread, &gPlotMgrThread,
                           &gExportSessionThread, &gUIMgrThread}) {
        fakes.push_back(std::make_unique<FakeWorker>("Fake"));
        *w = fakes.back().get();
        ASSERT_TRUE((*w)->StartThread());
    }
    gDataMgrThread = data.get();
    ASSERT_TRUE(data->StartThread());
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return plat::probe::IsVisible(main->Handle()); }));
    CKLVViewSpgmMgrWndw* mgr = nullptr;
    long computed = 0;
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        view->Thread().Call([&] { mgr = view->GetViewSpgmMgr(); });
        return mgr != nullptr;
    }));
    ASSERT_TRUE(view->Thread().Call([&] { computed = mgr->computeCount; }));
    EXPECT_EQ(computed, 0) << "nothing computed before a recording is open";

    // View > Show Spectrogram.
    ASSERT_TRUE(main->SimulateCommand(res::ID_VIEW_SHOW_SPECTROGRAM));
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return mgr->IsWindowShown() && plat::probe::IsVisible(mgr->Handle()); }));
    // Nothing computed yet: the window shows its colour scale, and neither
    // a time scale of zeros nor a frequency scale or origins of nothing
    // (black is the texts' colour).
    {
        std::shared_ptr<const plat::Picture> empty;
        plat::Rect p;
        ASSERT_TRUE(view->Thread().Call([&] {
            empty = mgr->Picture();
            p = mgr->PictureArea();
        }));
        ASSERT_TRUE(empty);
        long ink = 0, colourLabels = 0;
        auto black = [&](const plat::Rect& r) {
            long n = 0;
            for (int y = std::max(r.top, 0); y < std::min(r.bottom, empty->Height()); ++y)
                for (int x = std::max(r.left, 0); x < std::min(r.right, empty->Width()); ++x)
                    n += (empty->PixelAt(x, y) & 0xffffff) == 0;
            return n;
        };
        ink += black({p.left - 50, p.bottom + 2, p.right + 50, p.bottom + 45});
        ink += black({116, p.top, p.left - 1, p.bottom + 1});
        ink += black(CKViewSpgmWndw::kTimeOriginRect);
        ink += black(CKViewSpgmWndw::kFreqOriginRect);
        colourLabels = black({30, 1, 84, 261});
        EXPECT_EQ(ink, 0) << "scales or origins drawn before anything was computed";
        EXPECT_GT(colourLabels, 0) << "the colour scale";
        if (shots)
            EXPECT_TRUE(empty->SavePng(std::string(shots) + "/view_spectrogram_empty_window.png"));
    }

    // The recording named on the command line, opened as at start-up: the
    // view reads and draws its start.
    ASSERT_TRUE(data->PutMessage(MsgOpenStartupInput));
    data->WaitUntilServed();
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        view->Thread().Call([&] { computed = mgr->computeCount; });
        return computed == 1;
    }));

    // A result from 50 to 150 ms: 10 % more range, 5 % padding, its two
    // markers, and the start time last.
    view->SetParam(ViewSpgmParamTimeRange, 0, 0.11);
    view->SetParam(ViewSpgmParamPaddingTime, 0, 0.005);
    view->SetParam(true, ViewSpgmParamMarkerOn, 1);
    view->SetParam(ViewSpgmParamMarkerTime, 1, 0.05);
    view->SetParam(true, ViewSpgmParamMarkerOn, 2);
    view->SetParam(ViewSpgmParamMarkerTime, 2, 0.15);
    view->SetParam(ViewSpgmParamTimeStart, 0, 0.05);
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        view->Thread().Call([&] { computed = mgr->computeCount; });
        return computed == 2;
    }));

    // Each row's strongest column follows the chirp: the read began at
    // (0.05 - 0.005) s less the half window (RBW 10 kHz: 229 samples, half
    // 115), and a row stands for the centre of its window.
    ASSERT_TRUE(view->Thread().Call([&] {
        const CKTDSpgm& e = *mgr->tdSpgm;
        ASSERT_EQ(e.numRows, 501);
        ASSERT_EQ(e.numCols, 501);
        const double readStart = (45000 - 115) / kRate;
        for (int row : {0, 100, 250, 400, 500}) {
            const CKComplex* r = e.GetRowPointer(row);
            int best = 0;
            for (int k = 1; k < e.numCols; ++k)
                if (std::hypot(r[k].re, r[k].im) > std::hypot(r[best].re, r[best].im))
                    best = k;
            const double t = readStart + e.firstRowTime + row * e.rowTimeStep;
            const double expected = (kF0 + kSweep * t - e.startFreq) / e.freqStep;
            EXPECT_NEAR(best, expected, 2.0) << "row " << row;
        }
        EXPECT_TRUE(mgr->marker1On && mgr->marker2On);
    }));
    EXPECT_TRUE(prompter.Calls().empty()) << "no box";

    // "Settings..." from the context menu: the dialog's real widgets show
    // the stretch in its units.
    prompter.PushMenuChoice(res::ID_SPGM_SETTINGS);
    plat::MouseEvent right;
    right.type = plat::MouseEvent::Down;
    right.button = plat::mouse::Right;
    right.at = {400, 300};
    ASSERT_TRUE(mgr->SimulateMouse(right));
    CKLVViewSpgmSettingsDlg* dlg = nullptr;
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        dlg = mgr->openDialog.load();
        return dlg && plat::probe::IsVisible(dlg->Handle());
    }));
    EXPECT_EQ(plat::probe::ControlText(dlg->Handle(), res::IDC_VSPGM_TIME_START), "50.000");
    EXPECT_EQ(plat::probe::ControlText(dlg->Handle(), res::IDC_VSPGM_TIME_RANGE), "110.000");
    EXPECT_EQ(plat::probe::ControlText(dlg->Handle(), res::IDC_VSPGM_TIME_RANGE_UNITS), "msec");
    EXPECT_EQ(plat::probe::ControlText(dlg->Handle(), res::IDC_VSPGM_RBW), "10.000");
    EXPECT_EQ(plat::probe::ControlText(dlg->Handle(), res::IDC_VSPGM_RBW_UNITS), "kHz");
    if (shots) {
        const std::uint64_t d = dlg->Handle();
        ASSERT_TRUE(plat::Gui::PumpUntil([&] { return plat::probe::IsExposed(d); }));
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
        plat::Gui::PumpUntil([&] { return std::chrono::steady_clock::now() >= until; });
        EXPECT_TRUE(plat::probe::SaveWindow(d, 8, std::string(shots) + "/view_spectrogram_settings.png"));
    }
    ASSERT_TRUE(plat::probe::Click(dlg->Handle(), res::IDC_VSPGM_CANCEL));
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return mgr->openDialog.load() == nullptr; }));

    if (shots) {
        const std::uint64_t h = mgr->Handle();
        ASSERT_TRUE(plat::Gui::PumpUntil([&] { return plat::probe::IsExposed(h); }));
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
        plat::Gui::PumpUntil([&] { return std::chrono::steady_clock::now() >= until; });
        EXPECT_TRUE(plat::probe::SaveWindow(h, 8, std::string(shots) + "/view_spectrogram_chirp.png"));
    }

    view->StopThread();
    data->StopThread();
    for (auto& f : fakes)
        f->StopThread();
    for (CKUIThread** w : {&gPlaybackSessionThread, &gSearchSessionThread, &gSpgmMgrThread, &gPlotMgrThread,
                           &gViewSpgmMgrThread, &gExportSessionThread, &gDataMgrThread, &gUIMgrThread})
        *w = nullptr;
    plat::Gui::ProcessPending();
    view.reset();
    data.reset();
    fakes.clear();
    gMainWndw = nullptr;
    main.reset();
    plat::Gui::ProcessPending();
    plat::Prompter::Install(nullptr);
    plat::Gui::Uninstall();
}

TEST(ViewSpgmScreenshot, TheChirpUnderXvfb)
{
    if (!lvtest::HaveXvfbRun())
        GTEST_SKIP() << "Xvfb is not installed";
    const lvtest::RunFolder folder("view_spectrogram");
    const std::string& dir = folder.path;
    ASSERT_TRUE(lvtest::RunSelfUnderXvfb("LV_VIEWSPGM_SHOTS", dir, "ViewSpgmOnQt.*", "1280x1024x24",
                                         dir + "/view_spectrogram.log"))
        << "see " << dir << "/view_spectrogram.log";
    const plat::Picture shot = plat::probe::LoadPng(dir + "/view_spectrogram_chirp.png");
    ASSERT_GT(shot.Width(), 600);
    ASSERT_GT(shot.Height(), 500);
    // The rainbow's hot colours along the line, and the black of silence.
    EXPECT_GT(lvtest::Colours(shot), 50);
    const plat::Picture dialog = plat::probe::LoadPng(dir + "/view_spectrogram_settings.png");
    EXPECT_GT(dialog.Width(), 200) << "the settings dialog was grabbed";
}

} // namespace
