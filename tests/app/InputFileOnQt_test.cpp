// File > Input File... on the real Qt widgets (offscreen): the main window,
// the real UI manager and data manager threads, the Input dialog's real
// buttons clicked, and the name the data manager then shows in the real
// status bar.
#include "AppHarness.h"

#include "app/CKLVUIMgr.h"
#include "app/CKLVUIMgrThread.h"
#include "common/TempFolder.h"
#include "framework/CKStatusBar.h"
#include "platform/Picture.h"
#include "platform/QtBackend.h"
#include "platform/QtProbe.h"
#include "platform/StatusPanes.h"
#include "recording/CKLVDataMgr.h"
#include "recording/CKLVInputDlg.h"
#include "resources/LVResourceIds.h"

#include <algorithm>
#include <cstdint>
#include <fstream>

namespace {

using namespace apptest;

plat::QtBackend& Backend()
{
    static int argc = 1;
    static char name[] = "test_app";
    static char* argv[] = {name, nullptr};
    // Kept to the end of the process: a QApplication destroyed among the
    // static destructors can outlive Qt's own globals and crash there.
    static plat::QtBackend* backend = new plat::QtBackend(argc, argv);
    return *backend;
}

// Dark pixels in the first pane of the status bar as the real widget paints it.
int TextPixelsInFirstPane(std::uint64_t frame)
{
    const plat::Picture bar = plat::probe::GrabStatusBar(frame);
    int dark = 0;
    const int right = std::min(bar.Width(), CKStatusBar::kPaneEdges[0]) - 4;
    for (int y = 3; y < bar.Height() - 3; ++y) {
        for (int x = 6; x < right; ++x) {
            const plat::Rgb c = bar.PixelAt(x, y);
            dark += plat::RedOf(c) + plat::GreenOf(c) + plat::BlueOf(c) < 330 ? 1 : 0;
        }
    }
    return dark;
}

TEST(InputFileOnQt, ApplyingAFileShowsItsNameInTheStatusBar)
{
    plat::Gui::Install(&Backend());
    plat::probe::After(60000, [] { plat::Gui::Quit(99); });
    plat::ScriptedPrompter prompter(true);
    plat::Prompter::Install(&prompter);
    CKUIThread::SetReadyNoticeTarget(nullptr);

    // An Agilent bin pair: a tab-separated header and int16 I/Q pairs.
    lvtest::TempFolder dir;
    const std::string header = dir.File("capture.bin.txt");
    std::ofstream(header, std::ios::binary) << "XDelta\t1e-6\r\nYScale\t3.0517578125e-05\r\nInputCenter\t1e9\r\n";
    {
        std::ofstream data(dir.File("capture.bin"), std::ios::binary);
        const int16_t values[8] = {1, -1, 2, -2, 3, -3, 4, -4};
        data.write(reinterpret_cast<const char*>(values), sizeof values);
    }

    auto main = std::make_unique<CKLVMainWndw>();
    gMainWndw = main.get();
    ASSERT_TRUE(main->CreateFrame());
    auto workers = std::make_unique<QtWorkers>();
    ASSERT_TRUE(workers->Fake({&gPlaybackSessionThread, &gSearchSessionThread, &gSpgmMgrThread, &gPlotMgrThread,
                               &gViewSpgmMgrThread, &gExportSessionThread}));
    auto* data = workers->Add(&gDataMgrThread, std::make_unique<CKLVDataMgrThread>(nullptr));
    auto* ui = workers->Add(&gUIMgrThread, std::make_unique<CKLVUIMgrThread>());
    ASSERT_TRUE(workers->Start());
    // The data manager's ready notice hands it the status bar.
    main->OnThreadReady(data);

    const std::uint64_t frame = main->Handle();
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        return plat::probe::IsVisible(frame) && plat::probe::GrabStatusBar(frame).Width() > 0;
    }));
    const int emptyPane = TextPixelsInFirstPane(frame);

    // File > Input File...: the UI manager shows the dialog's real widgets.
    ASSERT_TRUE(main->SimulateCommand(res::ID_FILE_INPUT_FILE));
    CKLVInputDlg* input = nullptr;
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        CKLVUIMgr* mgr = ui->GetUIMgr();
        input = mgr ? mgr->inputDlg : nullptr;
        return input && plat::probe::IsVisible(input->Handle());
    }));
    const std::uint64_t dialog = input->Handle();
    EXPECT_EQ(plat::probe::ControlText(dialog, res::IDC_INPUT_APPLY), "Apply");

    prompter.PushPath(header);
    ASSERT_TRUE(plat::probe::Click(dialog, res::IDC_INPUT_BROWSE_FILE));
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return plat::probe::ControlText(dialog, res::IDC_INPUT_NUM_POINTS) == "4"; }));
    EXPECT_EQ(plat::probe::ControlText(dialog, res::IDC_INPUT_FILE_NAME), header);
    EXPECT_EQ(plat::probe::ControlText(dialog, res::IDC_INPUT_SAMPLE_RATE), "1.000");

    ASSERT_TRUE(plat::probe::Click(dialog, res::IDC_INPUT_APPLY));
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        return !plat::probe::IsVisible(dialog) && main->GetStatusPanes()->Text(0) == header;
    }));
    EXPECT_EQ(data->GetDataMgr()->GetInputFileName(), header);
    // The real bar paints the name in its first pane.
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return TextPixelsInFirstPane(frame) > emptyPane + 50; }))
        << "before " << emptyPane << ", now " << TextPixelsInFirstPane(frame);
    EXPECT_EQ(prompter.CallCount(), 1u) << "the browse only: no warning";

    workers.reset();
    gMainWndw = nullptr;
    main.reset();
    plat::Gui::ProcessPending();
    plat::Prompter::Install(nullptr);
    plat::Gui::Uninstall();
}

} // namespace
