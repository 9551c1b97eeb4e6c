// File > Input File... on the real Qt widgets (offscreen): the main window,
// the real UI manager and data manager threads, the Input dialog's real
// buttons clicked, and the name the data manager then shows in the real
// status bar.
#include "AppHarness.h"

#include "app/CKLVUIMgr.h"
#include "app/CKLVUIMgrThread.h"
#include "common/TempFolder.h"
#include "framework/CKStatusBar.h"
#include "platform/QtBackend.h"
#include "platform/QtWidgets.h"
#include "platform/StatusPanes.h"
#include "recording/CKLVDataMgr.h"
#include "recording/CKLVInputDlg.h"
#include "resources/LVResourceIds.h"

#include <QAbstractButton>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>

#include <cstdint>
#include <fstream>

namespace {

using namespace apptest;

plat::QtBackend& Backend()
{
    static int argc = 1;
    static char name[] = "test_app";
    static char* argv[] = {name, nullptr};
    static plat::QtBackend backend(argc, argv);
    return backend;
}

// Dark pixels in the first pane of the status bar as the real widget paints it.
int TextPixelsInFirstPane(QStatusBar* bar)
{
    const QImage image = bar->grab().toImage();
    int dark = 0;
    const int right = std::min(image.width(), CKStatusBar::kPaneEdges[0]) - 4;
    for (int y = 3; y < image.height() - 3; ++y)
        for (int x = 6; x < right; ++x)
            dark += qGray(image.pixel(x, y)) < 110 ? 1 : 0;
    return dark;
}

TEST(InputFileOnQt, ApplyingAFileShowsItsNameInTheStatusBar)
{
    plat::Gui::Install(&Backend());
    QTimer::singleShot(60000, [] { plat::Gui::Quit(99); });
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
    auto data = std::make_unique<CKLVDataMgrThread>(nullptr);
    auto ui = std::make_unique<CKLVUIMgrThread>();
    std::vector<std::unique_ptr<FakeWorker>> fakes;
    for (CKUIThread** w : {&gPlaybackSessionThread, &gSearchSessionThread, &gSpgmMgrThread, &gPlotMgrThread,
                           &gViewSpgmMgrThread, &gExportSessionThread}) {
        fakes.push_back(std::make_unique<FakeWorker>("Fake"));
        *w = fakes.back().get();
        ASSERT_TRUE((*w)->StartThread());
    }
    gDataMgrThread = data.get();
    gUIMgrThread = ui.get();
    ASSERT_TRUE(data->StartThread());
    ASSERT_TRUE(ui->StartThread());
    // The data manager's ready notice hands it the status bar.
    main->OnThreadReady(data.get());

    auto* frame = qobject_cast<QMainWindow*>(plat::QtViewWidget(main->Handle()));
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        frame = qobject_cast<QMainWindow*>(plat::QtViewWidget(main->Handle()));
        return frame && frame->statusBar() && frame->isVisible();
    }));
    const int emptyPane = TextPixelsInFirstPane(frame->statusBar());

    // File > Input File...: the UI manager shows the dialog's real widgets.
    ASSERT_TRUE(main->SimulateCommand(res::ID_FILE_INPUT_FILE));
    CKLVInputDlg* input = nullptr;
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        CKLVUIMgr* mgr = static_cast<CKLVUIMgrThread*>(ui.get())->GetUIMgr();
        input = mgr ? mgr->inputDlg : nullptr;
        QWidget* w = input ? plat::QtViewWidget(input->Handle()) : nullptr;
        return w && w->isVisible() && w->windowTitle() == "Input";
    }));
    auto button = [&](int id) { return qobject_cast<QAbstractButton*>(plat::QtControlWidget(input->Handle(), id)); };
    auto edit = [&](int id) { return qobject_cast<QLineEdit*>(plat::QtControlWidget(input->Handle(), id)); };

    prompter.PushPath(header);
    ASSERT_TRUE(button(res::IDC_INPUT_BROWSE_FILE));
    button(res::IDC_INPUT_BROWSE_FILE)->click();
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        QLineEdit* points = edit(res::IDC_INPUT_NUM_POINTS);
        return points && points->text() == "4";
    }));
    EXPECT_EQ(edit(res::IDC_INPUT_FILE_NAME)->text().toStdString(), header);
    EXPECT_EQ(edit(res::IDC_INPUT_SAMPLE_RATE)->text().toStdString(), "1.000");

    button(res::IDC_INPUT_APPLY)->click();
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        return !plat::QtViewWidget(input->Handle())->isVisible() && main->GetStatusPanes()->Text(0) == header;
    }));
    EXPECT_EQ(data->GetDataMgr()->GetInputFileName(), header);
    // The real bar paints the name in its first pane.
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return TextPixelsInFirstPane(frame->statusBar()) > emptyPane + 50; }))
        << "before " << emptyPane << ", now " << TextPixelsInFirstPane(frame->statusBar());
    EXPECT_EQ(prompter.CallCount(), 1u) << "the browse only: no warning";

    ui->StopThread();
    data->StopThread();
    for (auto& f : fakes)
        f->StopThread();
    for (CKUIThread** w : {&gPlaybackSessionThread, &gSearchSessionThread, &gSpgmMgrThread, &gPlotMgrThread,
                           &gViewSpgmMgrThread, &gExportSessionThread, &gDataMgrThread, &gUIMgrThread})
        *w = nullptr;
    plat::Gui::ProcessPending();
    ui.reset();
    data.reset();
    fakes.clear();
    gMainWndw = nullptr;
    main.reset();
    plat::Gui::ProcessPending();
    plat::Prompter::Install(nullptr);
    plat::Gui::Uninstall();
}

} // namespace
