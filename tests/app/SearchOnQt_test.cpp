// A search from the program's own window on the real Qt widgets (offscreen):
// the real main window, data manager, search session and search result
// threads; a recording opened through the data manager; the toolbar's Search
// Start and Search Stop clicked; the progress in the real status bar; the
// results at the result thread.
#include "AppHarness.h"

#include "common/TempFolder.h"
#include "framework/CKStatusBar.h"
#include "platform/Event.h"
#include "platform/Picture.h"
#include "platform/QtBackend.h"
#include "platform/testsupport/QtProbe.h"
#include "platform/StatusPanes.h"
#include "recording/CKKIQFile.h"
#include "recording/CKLVDataMgr.h"
#include "recording/CKLVDataMgrThread.h"
#include "recording/DataReadRequest.h"
#include "resources/LVResourceIds.h"
#include "framework/CKGetSetData.h"
#include "app/CKLVUIMgr.h"
#include "app/CKLVUIMgrThread.h"
#include "search/CKLVSearchSession.h"
#include "search/CKLVSearchSessionThread.h"
#include "search/CKLVSearchSetupDlgs.h"
#include "search/CKSearchResultType.h"
#include "search/CKStandardSearchResultList.h"
#include "search/CKStandardType.h"
#include "search/StandardSignals.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace apptest;

// Stands in for the result thread, whose dialogs are tested on their own:
// keeps what a search delivers of each SearchResultType.
class ResultRecorder : public CKUIThread {
public:
    struct Kept {
        int resets = 0;
        int numResults = 0;    // the last count set (carrier, pulse)
        bool shown = false;    // a show-window message with param2 non-zero came
        bool finished = false; // the show-result or sort-result message came
    };

    ResultRecorder() : CKUIThread("ResultRecorder")
    {
        for (int32_t id : {MsgSearchResultReset, MsgSearchResultShowWindow, MsgSearchResultShowResult,
                           MsgSearchResultSortResult, MsgSearchResultSaveResult})
            HandleMessage(id, [this, id](intptr_t type, intptr_t p2) { OnMessage(id, type, p2); });
    }
    ~ResultRecorder() override { StopThread(); }

    Kept GetKept(int type) const
    {
        std::lock_guard<std::mutex> hold(lock_);
        return type >= 1 && type <= 6 ? kept_[type] : Kept{};
    }

    // The bursts of the standard search's result lists, in the order they came.
    std::vector<StandardSearchResult> StandardResults() const
    {
        std::lock_guard<std::mutex> hold(lock_);
        return standard_;
    }

protected:
    void OnMsgSetParam(CKGetSetData& record) override
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (record.paramType == SearchResultParamNumResults && record.index >= 1 && record.index <= 6)
            kept_[record.index].numResults = record.intValue;
        else if (record.paramType == SearchResultParamSearchRBW)
            rbw_ = record.doubleValue;
        else if (record.paramType == SearchResultParamNewResults && record.index == SearchResultStandard &&
                 record.pointerValue) {
            const auto* list = static_cast<const CKStandardSearchResultList*>(record.pointerValue);
            for (int i = 0; i < list->GetCount(); ++i)
                standard_.push_back(list->GetItems()[i]);
        }
    }
    // The session's sets come without waiting.
    void OnMsgSetParamNoWait(CKGetSetData& record) override { OnMsgSetParam(record); }
    void OnMsgGetParam(CKGetSetData& record) override
    {
        std::lock_guard<std::mutex> hold(lock_);
        record.doubleValue = rbw_;
        record.dataType = GetSetDataType::Double;
    }

private:
    void OnMessage(int32_t id, intptr_t type, intptr_t p2)
    {
        std::unique_ptr<std::string> saveName(id == MsgSearchResultSaveResult ? reinterpret_cast<std::string*>(p2)
                                                                              : nullptr);
        std::lock_guard<std::mutex> hold(lock_);
        if (type < 1 || type > 6)
            return;
        Kept& kept = kept_[type];
        if (id == MsgSearchResultReset)
            kept = Kept{kept.resets + 1};
        else if (id == MsgSearchResultShowWindow)
            kept.shown = kept.shown || p2 != 0;
        else if (id == MsgSearchResultShowResult || id == MsgSearchResultSortResult)
            kept.finished = true;
    }

    mutable std::mutex lock_;
    Kept kept_[7];
    double rbw_ = 1e6;
    std::vector<StandardSearchResult> standard_;
};

// The real data manager, which can hold one read of a later block (one that
// does not start at the recording's first point) until the test lets it go:
// the search then waits at that block's read step with the blocks before it
// searched and their progress shown, however fast or slow each thread runs.
class HoldingDataMgrThread final : public CKLVDataMgrThread {
public:
    explicit HoldingDataMgrThread(const char* inputFileName) : CKLVDataMgrThread(inputFileName) {}
    ~HoldingDataMgrThread() override { StopThread(); }

    // The next read of a later block waits for `until` before it is served.
    void HoldNextLaterRead(plat::Event& until) { hold_ = &until; }

protected:
    void OnMsgSetParam(CKGetSetData& record) override
    {
        if (record.paramType == static_cast<int>(DataMgrParam::ReadData) &&
            record.dataType == GetSetDataType::ReadRequest && record.pointerValue &&
            static_cast<const DataReadRequest*>(record.pointerValue)->skipPoints > 0) {
            if (plat::Event* until = hold_.exchange(nullptr))
                until->Wait();
        }
        CKLVDataMgrThread::OnMsgSetParam(record);
    }

private:
    std::atomic<plat::Event*> hold_{nullptr};
};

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

// An Agilent bin pair of three pulse-search blocks at 1 MHz: silence with a
// pulse of 0.1 (-10 dBm) for 200 samples near the start of each block.
std::string WriteRecording(const lvtest::TempFolder& dir)
{
    const std::string header = dir.File("pulses.bin.txt");
    std::ofstream(header, std::ios::binary) << "XDelta\t1e-6\r\nYScale\t3.0517578125e-05\r\nInputCenter\t1e9\r\n";
    constexpr int64_t n = 3 * 1048576;
    std::vector<int16_t> iq(static_cast<std::size_t>(2 * n), 0);
    for (int64_t start : {5000, 1048576 + 5000, 2 * 1048576 + 5000})
        for (int64_t i = start; i < start + 200; ++i)
            iq[static_cast<std::size_t>(2 * i)] = 3277;
    std::ofstream data(dir.File("pulses.bin"), std::ios::binary);
    data.write(reinterpret_cast<const char*>(iq.data()), static_cast<std::streamsize>(iq.size() * 2));
    return header;
}

// A kiq pair at 1 MHz around 900 MHz of eight GSM normal bursts back to back
// (training sequences 0 to 7), 30 dB above the noise: 4.6 ms, one short block
// of a standard search. Returns the name that stands for the pair and, in
// `tscStarts`, when each burst's training sequence begins.
std::string WriteGsmRecording(const lvtest::TempFolder& dir, std::vector<double>& tscStarts)
{
    constexpr double kRate = 1e6;
    const stdsignals::GsmStream stream = stdsignals::GsmBursts(8, 451u);
    const int n = static_cast<int>(static_cast<double>(stream.bits.size()) / stdsignals::kGsmBitRate * kRate);
    const std::vector<CKComplex> x =
        stdsignals::WithNoise(stdsignals::Gmsk(stream.bits, kRate, 0.0, n, 0.7), 30.0, 4501u);
    for (bool iChannel : {true, false}) {
        std::vector<float> v(x.size());
        for (std::size_t k = 0; k < x.size(); ++k)
            v[k] = 0.25f * (iChannel ? x[k].re : x[k].im);
        CKKIQFile kiq;
        kiq.Set(n, v.data(), kRate, 0.0);
        kiq.isIFile = iChannel ? 1 : 0;
        kiq.centerFreq = 900e6;
        kiq.WriteToFile(dir.File(iChannel ? "gsm_I.kiq" : "gsm_Q.kiq").c_str());
    }
    tscStarts = stream.tscStarts;
    return dir.File("gsm.kiq");
}

// Pixels of the bar between two x positions that are dark (text) or green
// (a progress bar's fill).
int DarkPixels(const plat::Picture& bar, int left, int right)
{
    int n = 0;
    for (int y = 3; y < bar.Height() - 3; ++y)
        for (int x = left; x < std::min(right, bar.Width()); ++x) {
            const plat::Rgb c = bar.PixelAt(x, y);
            n += plat::RedOf(c) + plat::GreenOf(c) + plat::BlueOf(c) < 330 ? 1 : 0;
        }
    return n;
}

int GreenPixels(const plat::Picture& bar, int left, int right)
{
    int n = 0;
    for (int y = 3; y < bar.Height() - 3; ++y)
        for (int x = left; x < std::min(right, bar.Width()); ++x) {
            const plat::Rgb c = bar.PixelAt(x, y);
            n += plat::GreenOf(c) > 150 && plat::RedOf(c) < 100 && plat::BlueOf(c) < 100 ? 1 : 0;
        }
    return n;
}

TEST(SearchOnQt, ToolbarStartRunsASearchWithProgressInTheStatusBarAndStopEndsIt)
{
    plat::Gui::Install(&Backend());
    plat::probe::After(120000, [] { plat::Gui::Quit(99); });
    plat::ScriptedPrompter prompter(true);
    plat::Prompter::Install(&prompter);
    CKUIThread::SetReadyNoticeTarget(nullptr);
    lvtest::TempFolder dir;
    const std::string recording = WriteRecording(dir);

    auto main = std::make_unique<CKLVMainWndw>();
    gMainWndw = main.get();
    ASSERT_TRUE(main->CreateFrame());
    auto data = std::make_unique<HoldingDataMgrThread>(recording.c_str());
    auto search = std::make_unique<CKLVSearchSessionThread>();
    auto results = std::make_unique<ResultRecorder>();
    std::vector<std::unique_ptr<FakeWorker>> fakes;
    for (CKUIThread** w : {&gUIMgrThread, &gPlaybackSessionThread, &gSpgmMgrThread, &gPlotMgrThread,
                           &gViewSpgmMgrThread, &gExportSessionThread}) {
        fakes.push_back(std::make_unique<FakeWorker>("Fake"));
        *w = fakes.back().get();
        ASSERT_TRUE((*w)->StartThread());
    }
    gDataMgrThread = data.get();
    gSearchSessionThread = search.get();
    gSearchResultThread = results.get();
    ASSERT_TRUE(data->StartThread());
    ASSERT_TRUE(search->StartThread());
    ASSERT_TRUE(results->StartThread());
    // The recording named on the command line, opened as at start-up.
    ASSERT_TRUE(data->PutMessage(MsgOpenStartupInput));
    data->WaitUntilServed();
    // As the Pulse Search dialog's Apply sends it.
    search->SetParam(false, static_cast<int>(SearchParam::CarrierOn), 0);
    search->SetParam(true, static_cast<int>(SearchParam::PulseOn), 0);

    const std::uint64_t frame = main->Handle();
    // Wide enough for the session's slot, the third, to be on the bar.
    main->MoveWindow(plat::Rect{0, 0, 1500, 400});
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return plat::probe::IsVisible(frame); }));
    std::shared_ptr<plat::StatusPanes> panes = main->GetStatusPanes();
    const int textPane = CKStatusBar::TextPane(3), barPane = CKStatusBar::ProgressPane(3);
    auto done = [&] {
        bool d = false;
        search->GetParam(d, static_cast<int>(SearchParam::Done), 0);
        return d;
    };

    // The data manager holds the read of the second block, which the search
    // asks for while it searches the first: the search waits at that read,
    // with the first block's third of the progress shown.
    plat::Event gate, second;
    // Whatever happens, the data manager is let go before it is joined.
    struct Open {
        plat::Event& a;
        plat::Event& b;
        ~Open()
        {
            a.Set();
            b.Set();
        }
    } open{gate, second};
    CKLVSearchSession* session = search->GetSession();
    ASSERT_NE(session, nullptr);
    data->HoldNextLaterRead(gate);
    ASSERT_TRUE(plat::probe::ClickTool(frame, *CKLVMainWndw::ToolTipText(res::ID_SEARCH_START)));
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        return panes->Text(textPane) == "Search progress" && panes->Progress(barPane).position == 33 &&
               session->GetStatus() == CKLVSearchSession::kStatusReadBlock;
    })) << panes->Text(textPane) << " " << panes->Progress(barPane).position;
    EXPECT_FALSE(session->IsDone());
    // The real bar paints the caption and a third of the progress bar.
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        const plat::Picture bar = plat::probe::GrabStatusBar(frame);
        return bar.Width() >= 1400 && DarkPixels(bar, 1004, 1196) > 50 && GreenPixels(bar, 1204, 1396) > 100;
    }));
    const std::string shots = std::string(LV_BINARY_DIR) + "/screenshots";
    ::mkdir(shots.c_str(), 0755);
    EXPECT_TRUE(plat::probe::GrabStatusBar(frame).SavePng(shots + "/search_progress_status_bar.png"));
    gate.Set();
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return results->GetKept(SearchResultPulse).finished && done(); }));
    const ResultRecorder::Kept pulse = results->GetKept(SearchResultPulse);
    EXPECT_EQ(pulse.resets, 1);
    EXPECT_TRUE(pulse.shown);
    EXPECT_EQ(pulse.numResults, 3) << "a pulse in each block";
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return panes->Text(textPane) == " "; }));
    EXPECT_EQ(panes->Progress(barPane).position, 0);

    // Search Start again, right after the search has ended, then Search
    // Stop: the held search ends with the block it waits for, unsearched,
    // and with the results of the first block shown.
    data->HoldNextLaterRead(second);
    ASSERT_TRUE(plat::probe::ClickTool(frame, *CKLVMainWndw::ToolTipText(res::ID_SEARCH_START)));
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        return panes->Progress(barPane).position == 33 && session->GetStatus() == CKLVSearchSession::kStatusReadBlock;
    })) << panes->Text(textPane) << " " << panes->Progress(barPane).position;
    ASSERT_TRUE(plat::probe::ClickTool(frame, *CKLVMainWndw::ToolTipText(res::ID_SEARCH_STOP)));
    // The session is still in the read, so the stop waits in its queue.
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return search->IsMessageInQueue(MsgSessionStop, false); }));
    second.Set();
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return results->GetKept(SearchResultPulse).finished && done(); }));
    EXPECT_EQ(results->GetKept(SearchResultPulse).resets, 2);
    EXPECT_EQ(results->GetKept(SearchResultPulse).numResults, 1) << "the first block's pulse only";
    EXPECT_TRUE(prompter.Calls().empty()) << prompter.Calls().front().box.text;

    results->StopThread();
    search->StopThread();
    data->StopThread();
    for (auto& f : fakes)
        f->StopThread();
    for (CKUIThread** w : {&gUIMgrThread, &gPlaybackSessionThread, &gSpgmMgrThread, &gPlotMgrThread,
                           &gViewSpgmMgrThread, &gExportSessionThread, &gDataMgrThread, &gSearchSessionThread,
                           &gSearchResultThread})
        *w = nullptr;
    plat::Gui::ProcessPending();
    results.reset();
    search.reset();
    data.reset();
    fakes.clear();
    gMainWndw = nullptr;
    main.reset();
    plat::Gui::ProcessPending();
    plat::Prompter::Install(nullptr);
    plat::Gui::Uninstall();
}

} // namespace

// Apply in the Standard Search dialog and Search Start pressed right after
// it: the dialog's owner (the UI manager) sends the settings one blocking set
// at a time, while the toolbar's command runs on the GUI thread. The session
// is held until the first set has reached it and the Start has been issued,
// so a Start that went straight to the session would be served between the
// sets, with the standard search on but no standard chosen yet. The Start
// must run the search with everything Apply sent.
TEST(SearchOnQt, StartRightAfterApplyRunsWithTheAppliedSettings)
{
    plat::Gui::Install(&Backend());
    plat::probe::After(120000, [] { plat::Gui::Quit(99); });
    plat::ScriptedPrompter prompter(true);
    plat::Prompter::Install(&prompter);
    CKUIThread::SetReadyNoticeTarget(nullptr);
    lvtest::TempFolder dir;
    std::vector<double> tscStarts;
    const std::string recording = WriteGsmRecording(dir, tscStarts);

    auto main = std::make_unique<CKLVMainWndw>();
    gMainWndw = main.get();
    ASSERT_TRUE(main->CreateFrame());
    auto data = std::make_unique<CKLVDataMgrThread>(recording.c_str());
    auto ui = std::make_unique<CKLVUIMgrThread>();
    auto search = std::make_unique<CKLVSearchSessionThread>();
    auto results = std::make_unique<ResultRecorder>();
    std::vector<std::unique_ptr<FakeWorker>> fakes;
    for (CKUIThread** w :
         {&gPlaybackSessionThread, &gSpgmMgrThread, &gPlotMgrThread, &gViewSpgmMgrThread, &gExportSessionThread}) {
        fakes.push_back(std::make_unique<FakeWorker>("Fake"));
        *w = fakes.back().get();
        ASSERT_TRUE((*w)->StartThread());
    }
    gDataMgrThread = data.get();
    gUIMgrThread = ui.get();
    gSearchSessionThread = search.get();
    gSearchResultThread = results.get();
    ASSERT_TRUE(data->StartThread());
    ASSERT_TRUE(search->StartThread());
    ASSERT_TRUE(results->StartThread());
    ASSERT_TRUE(ui->StartThread());
    // The recording named on the command line, opened as at start-up.
    ASSERT_TRUE(data->PutMessage(MsgOpenStartupInput));
    data->WaitUntilServed();
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return ui->ReadyPosted(); }));
    const std::uint64_t frame = main->Handle();
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return plat::probe::IsVisible(frame); }));

    ASSERT_TRUE(main->SimulateCommand(res::ID_SEARCH_STANDARD_SEARCH));
    CKLVStandardSearchDlg* dlg = nullptr;
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        CKLVUIMgr* mgr = ui->GetUIMgr();
        dlg = mgr ? mgr->standardSearchDlg : nullptr;
        return dlg && plat::probe::IsVisible(dlg->Handle());
    }));
    const std::uint64_t ss = dlg->Handle();
    auto gsmChecked = [&] {
        int state = 0;
        ui->Thread().Call([&] { state = dlg->GetCheck(res::IDC_SS_GSM); });
        return state == 1;
    };
    if (!gsmChecked()) {
        ASSERT_TRUE(plat::probe::Click(ss, res::IDC_SS_GSM));
    }
    ASSERT_TRUE(plat::Gui::PumpUntil(gsmChecked));

    plat::Event gate;
    struct Open {
        plat::Event& e;
        ~Open() { e.Set(); }
    } open{gate};
    search->Thread().Post([&] { gate.Wait(); });
    ASSERT_TRUE(plat::probe::Click(ss, res::IDC_SS_APPLY));
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return search->Count() >= 1; }));
    ASSERT_TRUE(plat::probe::ClickTool(frame, *CKLVMainWndw::ToolTipText(res::ID_SEARCH_START)));
    // The toolbar's command is served on this thread before a later post.
    bool commandServed = false;
    plat::Gui::Post([&] { commandServed = true; });
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return commandServed; }));
    gate.Set();

    ASSERT_TRUE(plat::Gui::PumpUntil(
        [&] {
            return !prompter.Calls().empty() || (results->GetKept(SearchResultStandard).finished &&
                                                 search->GetSession() && search->GetSession()->IsDone());
        },
        100000));
    EXPECT_TRUE(prompter.Calls().empty()) << prompter.Calls().front().box.text;
    EXPECT_TRUE(results->GetKept(SearchResultStandard).finished);
    int types = 0;
    search->GetParam(types, static_cast<int>(SearchParam::StandardType), 0);
    EXPECT_EQ(types, 1);
    // The search that ran looked for GSM: each burst is found where its
    // training sequence begins (to a sample), and every result is GSM.
    const std::vector<StandardSearchResult> found = results->StandardResults();
    for (std::size_t b = 0; b < tscStarts.size(); ++b)
        EXPECT_TRUE(std::any_of(found.begin(), found.end(),
                                [&](const StandardSearchResult& r) {
                                    return std::fabs(r.correlationTime - tscStarts[b]) <= 1e-6 + 1e-9;
                                }))
            << "burst " << b;
    for (const StandardSearchResult& r : found)
        EXPECT_EQ(r.standard, StandardGSM) << r.correlationTime;

    ui->StopThread();
    results->StopThread();
    search->StopThread();
    data->StopThread();
    for (auto& f : fakes)
        f->StopThread();
    for (CKUIThread** w : {&gUIMgrThread, &gPlaybackSessionThread, &gSpgmMgrThread, &gPlotMgrThread,
                           &gViewSpgmMgrThread, &gExportSessionThread, &gDataMgrThread, &gSearchSessionThread,
                           &gSearchResultThread})
        *w = nullptr;
    plat::Gui::ProcessPending();
    ui.reset();
    results.reset();
    search.reset();
    data.reset();
    fakes.clear();
    gMainWndw = nullptr;
    main.reset();
    plat::Gui::ProcessPending();
    plat::Prompter::Install(nullptr);
    plat::Gui::Uninstall();
}
