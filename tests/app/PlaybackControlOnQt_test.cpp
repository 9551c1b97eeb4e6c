// Playback > Control... on the real Qt widgets (offscreen): the main window,
// the real UI manager, data manager and playback threads, a kiq recording
// named on the command line, and the displays as stand-ins. Opening the sheet
// while the recording plays pauses it through the main window's Pause; an
// Apply reaches the session between steps; closing resumes the playback.
#include "AppHarness.h"

#include "app/CKLVUIMgr.h"
#include "app/CKLVUIMgrThread.h"
#include "common/TempFolder.h"
#include "framework/CKSessionStatus.h"
#include "platform/QtBackend.h"
#include "platform/testsupport/QtProbe.h"
#include "playback/CKLVPlaybackPages.h"
#include "playback/CKLVPlaybackSessionThread.h"
#include "recording/CKKIQFile.h"
#include "recording/CKTIQFile.h"
#include "resources/LVPlaybackDlgTemplates.h"
#include "resources/LVResourceIds.h"

#include <cmath>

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

TEST(PlaybackControlOnQt, TheSheetPausesAPlayingRecordingAppliesAndResumes)
{
    plat::Gui::Install(&Backend());
    plat::probe::After(120000, [] { plat::Gui::Quit(99); });
    plat::ScriptedPrompter prompter(true);
    plat::Prompter::Install(&prompter);
    CKUIThread::SetReadyNoticeTarget(nullptr);

    constexpr int kPoints = 400000;
    lvtest::TempFolder dir;
    std::vector<float> re(kPoints), im(kPoints);
    for (int k = 0; k < kPoints; ++k) {
        re[k] = static_cast<float>(0.4 * std::cos(0.01 * k));
        im[k] = static_cast<float>(0.4 * std::sin(0.01 * k));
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
    ASSERT_TRUE(workers->Fake({&gSearchSessionThread, &gSpgmMgrThread, &gPlotMgrThread, &gViewSpgmMgrThread,
                               &gExportSessionThread}));
    auto* data = workers->Add(&gDataMgrThread, std::make_unique<CKLVDataMgrThread>(dir.File("rec.kiq").c_str()));
    auto* ui = workers->Add(&gUIMgrThread, std::make_unique<CKLVUIMgrThread>());
    auto* playback = workers->Add(&gPlaybackSessionThread, std::make_unique<CKLVPlaybackSessionThread>());
    ASSERT_TRUE(workers->Start());
    main->OnThreadReady(data);
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return plat::probe::IsVisible(main->Handle()); }));
    auto status = [&] {
        int s = 0;
        playback->GetParam(s, static_cast<int>(PlaybackParam::Status), 0);
        return s;
    };
    // The recording named on the command line, opened as at start-up (its
    // reset reaches playback), and played over and over.
    ASSERT_TRUE(data->PutMessage(MsgOpenStartupInput));
    data->WaitUntilServed();
    playback->SetParam(2, static_cast<int>(PlaybackParam::RepeatType), 0);

    ASSERT_TRUE(main->SimulateCommand(res::ID_PLAYBACK_PLAY_FORWARD));
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return MajorState(status()) == StatusRunning; }));

    ASSERT_TRUE(main->SimulateCommand(res::ID_PLAYBACK_CONTROL));
    CKLVPlaybackPages* sheet = nullptr;
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        CKLVUIMgr* mgr = ui->GetUIMgr();
        sheet = mgr ? mgr->playbackPages : nullptr;
        return sheet && plat::probe::IsVisible(sheet->Handle()) &&
               plat::probe::ControlText(sheet->Freq().Handle(), res::IDC_PBF_SAMPLE_RATE) == "390.625 ksps";
    }));
    EXPECT_TRUE(main->paused.load()) << "opened during playback, the sheet paused it";
    EXPECT_EQ(plat::probe::ControlText(sheet->Freq().Handle(), res::IDC_PBF_FREQ_ORIGIN), "0 Hz");

    // An Apply during the pause reaches the session.
    ASSERT_TRUE(sheet->Scale().SimulateText(res::IDC_PBS_TD_MAX, "25"));
    ASSERT_TRUE(sheet->SimulateButton(plat::IdApply));
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        void* p = nullptr;
        playback->GetParam(p, static_cast<int>(PlaybackParam::ScaleSettingsRecord), 0);
        std::unique_ptr<ScaleSettings> scales(static_cast<ScaleSettings*>(p));
        return scales && scales->tdMagnitudeMax == 25.0f;
    }));

    // Closing resumes the playback.
    ASSERT_TRUE(sheet->SimulateButton(plat::IdCancel));
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return !plat::probe::IsVisible(sheet->Handle()) && !main->paused.load(); }));
    EXPECT_NE(MajorState(status()), StatusIdle);
    EXPECT_EQ(prompter.CallCount(), 0u) << "no box";

    main->DoPlaybackStop();
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return MajorState(status()) == StatusIdle; }));
    workers.reset();
    gMainWndw = nullptr;
    main.reset();
    plat::Gui::ProcessPending();
    plat::Prompter::Install(nullptr);
    plat::Gui::Uninstall();
}

// A .tiq that the program wrote, at 1.5625 MS/s and 100 MHz, named on the
// command line: Playback > Control shows its rate, centre and its span of
// 1 MHz, and neither opening the sheet nor an Apply says that frequency values
// were invalid. Its header's "AcquisitionBandwidth" of 40 MHz was taken as its
// span, and the sheet then found the limits wider than the recording and said
// "The frequency values entered were invalid. Valid frequency values will be
// used." though nothing had been entered.
TEST(PlaybackControlOnQt, AnExportedTiqShowsItsSpanAndNoInvalidFrequencies)
{
    plat::Gui::Install(&Backend());
    plat::probe::After(120000, [] { plat::Gui::Quit(99); });
    plat::ScriptedPrompter prompter(true);
    plat::Prompter::Install(&prompter);
    CKUIThread::SetReadyNoticeTarget(nullptr);

    constexpr int kPoints = 100000;
    constexpr double kRate = 1562500.0;
    lvtest::TempFolder dir;
    std::vector<CKComplex> samples(kPoints);
    for (int k = 0; k < kPoints; ++k) {
        const double phase = 2 * M_PI * 100e3 * k / kRate;
        samples[k] = CKComplex(static_cast<float>(0.4 * std::cos(phase)), static_cast<float>(0.4 * std::sin(phase)));
    }
    {
        // As the export session writes a .tiq.
        CKTIQFile f;
        f.Set(kPoints, samples.data(), kRate, 0.0);
        f.scaling = 1.0f / 2147483648.0f;
        f.centerFreq = 100e6;
        f.WriteToFile(dir.File("rec.tiq").c_str());
    }

    auto main = std::make_unique<CKLVMainWndw>();
    gMainWndw = main.get();
    ASSERT_TRUE(main->CreateFrame());
    auto workers = std::make_unique<QtWorkers>();
    ASSERT_TRUE(workers->Fake({&gSearchSessionThread, &gSpgmMgrThread, &gPlotMgrThread, &gViewSpgmMgrThread,
                               &gExportSessionThread}));
    auto* data = workers->Add(&gDataMgrThread, std::make_unique<CKLVDataMgrThread>(dir.File("rec.tiq").c_str()));
    auto* ui = workers->Add(&gUIMgrThread, std::make_unique<CKLVUIMgrThread>());
    workers->Add(&gPlaybackSessionThread, std::make_unique<CKLVPlaybackSessionThread>());
    ASSERT_TRUE(workers->Start());
    main->OnThreadReady(data);
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return plat::probe::IsVisible(main->Handle()); }));
    ASSERT_TRUE(data->PutMessage(MsgOpenStartupInput));
    data->WaitUntilServed();

    ASSERT_TRUE(main->SimulateCommand(res::ID_PLAYBACK_CONTROL));
    CKLVPlaybackPages* sheet = nullptr;
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        CKLVUIMgr* mgr = ui->GetUIMgr();
        sheet = mgr ? mgr->playbackPages : nullptr;
        return sheet && plat::probe::IsVisible(sheet->Handle()) &&
               plat::probe::ControlText(sheet->Freq().Handle(), res::IDC_PBF_SAMPLE_RATE) == "1.562500 Msps";
    }));
    auto& freq = sheet->Freq();
    EXPECT_EQ(plat::probe::ControlText(freq.Handle(), res::IDC_PBF_FREQ_ORIGIN), "100.000000 MHz");
    EXPECT_EQ(plat::probe::ControlText(freq.Handle(), res::IDC_PBF_SPAN), "1.000000") << "MHz";
    EXPECT_EQ(plat::probe::ControlText(freq.Handle(), res::IDC_PBF_CENTER), "100.000000") << "MHz";

    ASSERT_TRUE(sheet->SimulateButton(plat::IdApply));
    ASSERT_TRUE(sheet->SimulateButton(plat::IdCancel));
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return !plat::probe::IsVisible(sheet->Handle()); }));
    std::string boxes;
    for (const plat::ScriptedPrompter::Call& c : prompter.Calls())
        boxes += c.box.text + " (" + std::to_string(static_cast<int>(c.kind)) + ")\n";
    EXPECT_EQ(prompter.CallCount(), 0u) << boxes;

    workers.reset();
    gMainWndw = nullptr;
    main.reset();
    plat::Gui::ProcessPending();
    plat::Prompter::Install(nullptr);
    plat::Gui::Uninstall();
}

} // namespace
