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
#include "platform/testsupport/QtProbe.h"
#include "platform/StatusPanes.h"
#include "recording/CKLVDataMgr.h"
#include "recording/CKFileInfo.h"
#include "recording/CKKIQFile.h"
#include "recording/CKLVInputDlg.h"
#include "resources/LVResourceIds.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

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

// The main window with the real UI manager and data manager threads (the
// other workers stand-ins), shown, and a scripted prompter for the browses.
struct InputRig {
    plat::ScriptedPrompter prompter{true};
    std::unique_ptr<CKLVMainWndw> main;
    std::unique_ptr<QtWorkers> workers;
    CKLVDataMgrThread* data = nullptr;
    CKLVUIMgrThread* ui = nullptr;
    std::uint64_t frame = 0;

    bool Start()
    {
        plat::Gui::Install(&Backend());
        plat::probe::After(60000, [] { plat::Gui::Quit(99); });
        plat::Prompter::Install(&prompter);
        CKUIThread::SetReadyNoticeTarget(nullptr);
        main = std::make_unique<CKLVMainWndw>();
        gMainWndw = main.get();
        if (!main->CreateFrame())
            return false;
        workers = std::make_unique<QtWorkers>();
        if (!workers->Fake({&gPlaybackSessionThread, &gSearchSessionThread, &gSpgmMgrThread, &gPlotMgrThread,
                            &gViewSpgmMgrThread, &gExportSessionThread}))
            return false;
        data = workers->Add(&gDataMgrThread, std::make_unique<CKLVDataMgrThread>(nullptr));
        ui = workers->Add(&gUIMgrThread, std::make_unique<CKLVUIMgrThread>());
        if (!workers->Start())
            return false;
        // The data manager's ready notice hands it the status bar.
        main->OnThreadReady(data);
        frame = main->Handle();
        return plat::Gui::PumpUntil([&] {
            return plat::probe::IsVisible(frame) && plat::probe::GrabStatusBar(frame).Width() > 0;
        });
    }

    // File > Input File...: the UI manager shows the dialog's real widgets.
    CKLVInputDlg* OpenInputDialog()
    {
        if (!main->SimulateCommand(res::ID_FILE_INPUT_FILE))
            return nullptr;
        CKLVInputDlg* input = nullptr;
        plat::Gui::PumpUntil([&] {
            CKLVUIMgr* mgr = ui->GetUIMgr();
            input = mgr ? mgr->inputDlg : nullptr;
            return input && plat::probe::IsVisible(input->Handle());
        });
        return input && plat::probe::IsVisible(input->Handle()) ? input : nullptr;
    }

    ~InputRig()
    {
        workers.reset();
        gMainWndw = nullptr;
        main.reset();
        plat::Gui::ProcessPending();
        plat::Prompter::Install(nullptr);
        plat::Gui::Uninstall();
    }
};

TEST(InputFileOnQt, ApplyingAFileShowsItsNameInTheStatusBar)
{
    // An Agilent bin pair: a tab-separated header and int16 I/Q pairs.
    lvtest::TempFolder dir;
    const std::string header = dir.File("capture.bin.txt");
    std::ofstream(header, std::ios::binary) << "XDelta\t1e-6\r\nYScale\t3.0517578125e-05\r\nInputCenter\t1e9\r\n";
    {
        std::ofstream data(dir.File("capture.bin"), std::ios::binary);
        const int16_t values[8] = {1, -1, 2, -2, 3, -3, 4, -4};
        data.write(reinterpret_cast<const char*>(values), sizeof values);
    }

    InputRig rig;
    ASSERT_TRUE(rig.Start());
    const int emptyPane = TextPixelsInFirstPane(rig.frame);
    CKLVInputDlg* input = rig.OpenInputDialog();
    ASSERT_NE(input, nullptr);
    const std::uint64_t dialog = input->Handle();
    EXPECT_EQ(plat::probe::ControlText(dialog, res::IDC_INPUT_APPLY), "Apply");

    rig.prompter.PushPath(header);
    ASSERT_TRUE(plat::probe::Click(dialog, res::IDC_INPUT_BROWSE_FILE));
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return plat::probe::ControlText(dialog, res::IDC_INPUT_NUM_POINTS) == "4"; }));
    EXPECT_EQ(plat::probe::ControlText(dialog, res::IDC_INPUT_FILE_NAME), header);
    EXPECT_EQ(plat::probe::ControlText(dialog, res::IDC_INPUT_SAMPLE_RATE), "1.000");

    ASSERT_TRUE(plat::probe::Click(dialog, res::IDC_INPUT_APPLY));
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        return !plat::probe::IsVisible(dialog) && rig.main->GetStatusPanes()->Text(0) == header;
    }));
    EXPECT_EQ(rig.data->GetDataMgr()->GetInputFileName(), header);
    // The real bar paints the name in its first pane.
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return TextPixelsInFirstPane(rig.frame) > emptyPane + 50; }))
        << "before " << emptyPane << ", now " << TextPixelsInFirstPane(rig.frame);
    EXPECT_EQ(rig.prompter.CallCount(), 1u) << "the browse only: no warning";
}

// One file of a kiq pair: the writer's header with `points` samples.
void WriteKiqFile(const std::string& name, int points, bool iFile)
{
    std::vector<float> samples(static_cast<std::size_t>(points), iFile ? 0.5f : -0.5f);
    CKKIQFile writer;
    writer.Set(points, samples.data(), 3125000.0, 0.0);
    writer.isIFile = iFile ? 1 : 0;
    writer.WriteToFile(name.c_str());
}

// An Agilent bin pair under the two names given.
void WriteAgilentPair(const std::string& header, const std::string& data, int points)
{
    lvtest::WriteWholeFile(header, "XDelta\t1e-6\r\nYScale\t3.0517578125e-05\r\nInputCenter\t1e9\r\n");
    lvtest::WriteWholeFile(data, std::string(static_cast<std::size_t>(points) * 4, '\x02'));
}

void WriteWarpPair(const std::string& header, const std::string& data, int points)
{
    lvtest::WriteWholeFile(header, "<void property=\"sampleRate\">\r\n<long>1000000</long>\r\n</void>\r\n"
                                   "<void property=\"scaleFactor\">\r\n<float>1.0</float>\r\n</void>\r\n");
    lvtest::WriteWholeFile(data, std::string(static_cast<std::size_t>(points), '\x90'));
}

TEST(InputFileOnQt, TheFileChosenOpensItsOwnPairNotOneBesideIt)
{
    // Beside each recording a decoy that an open by a mark inside the name,
    // or by the partner's ending in the other case, would take instead; each
    // holds a number of points of its own.
    lvtest::TempFolder dir;
    for (bool iFile : {true, false}) {
        WriteKiqFile(dir.File(iFile ? "cap.kiq_I.kiq" : "cap.kiq_Q.kiq"), 3000, iFile);
        WriteKiqFile(dir.File(iFile ? "cap_I.kiq" : "cap_Q.kiq"), 5000, iFile);
        WriteKiqFile(dir.File(iFile ? "run_I.kiq" : "run_Q.kiq"), 6000, iFile);
    }
    WriteAgilentPair(dir.File("run.kiq.v2.bin.txt"), dir.File("run.kiq.v2.bin"), 4000);
    WriteAgilentPair(dir.File("UPPER.v1.BIN.TXT"), dir.File("UPPER.v1.BIN"), 7000);
    WriteAgilentPair(dir.File("UPPER.v1.bin.txt"), dir.File("UPPER.v1.bin"), 9000);
    WriteWarpPair(dir.File("UPPER.v1.WHR"), dir.File("UPPER.v1.WDF"), 8000);
    WriteWarpPair(dir.File("UPPER.v1.whr"), dir.File("UPPER.v1.wdf"), 10000);
    struct Case {
        const char* name;
        int points;
    };
    const Case cases[] = {
        {"cap.kiq_I.kiq", 3000}, {"run.kiq.v2.bin", 4000}, {"UPPER.v1.BIN", 7000},
        {"UPPER.v1.BIN.TXT", 7000}, {"UPPER.v1.WDF", 8000},
    };

    InputRig rig;
    ASSERT_TRUE(rig.Start());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKLVInputDlg* input = rig.OpenInputDialog();
        ASSERT_NE(input, nullptr);
        const std::uint64_t dialog = input->Handle();
        rig.prompter.PushPath(dir.File(c.name));
        ASSERT_TRUE(plat::probe::Click(dialog, res::IDC_INPUT_BROWSE_FILE));
        std::string points = std::to_string(c.points);
        points.insert(points.size() - 3, ",");
        EXPECT_TRUE(plat::Gui::PumpUntil(
            [&] { return plat::probe::ControlText(dialog, res::IDC_INPUT_NUM_POINTS) == points; }))
            << plat::probe::ControlText(dialog, res::IDC_INPUT_NUM_POINTS);
        ASSERT_TRUE(plat::probe::Click(dialog, res::IDC_INPUT_APPLY));
        ASSERT_TRUE(plat::Gui::PumpUntil([&] { return !plat::probe::IsVisible(dialog); }));
        // What the data manager now reads for every engine.
        std::unique_ptr<CKFileInfo> info;
        ASSERT_TRUE(plat::Gui::PumpUntil([&] {
            CKFileInfo* got = nullptr;
            try {
                CKUIThread::GetParam(got);
            } catch (CKError* e) {
                delete e;
            }
            info.reset(got);
            return info != nullptr;
        }));
        EXPECT_EQ(info->numPoints, c.points);
    }
    EXPECT_EQ(rig.prompter.CallCount(), std::size(cases)) << "the browses only: no warning";
}

} // namespace
