// The search session thread and the search result thread together, as the
// program runs them: what a search leaves in the working files, the result
// dialogs and a saved file, however late the result thread serves what the
// session posted. The result thread is held inside one call while the
// session runs, so its lateness is certain, not a matter of luck.
#include "ResultDialogRig.h"
#include "SearchSessionRig.h"

#include "framework/CKError.h"
#include "framework/CKSettingsMessage.h"
#include "platform/Event.h"
#include "resources/LVResourceIds.h"
#include "search/CKLVPulseSearchResultDlg.h"
#include "search/CKLVSearchResultDlg.h"
#include "search/CKLVSearchSessionThread.h"
#include "search/CKPulseSearchResultFile.h"
#include "search/CKSearchResultType.h"
#include "search/CKStandardSearchResultList.h"
#include "search/CKStandardType.h"
#include "search/CKWaveformSearchResultList.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

using namespace searchtest;
using namespace res;
using P = SearchParam;

constexpr int kWaitMs = 60000;

template <typename Done>
bool WaitUntil(Done done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

constexpr int64_t kBlock = 1048576; // points of one pulse-search block
constexpr double kRate = 1e6;

// 22 pulses of 50 points, one every 100,000 points from point 1000: eleven
// in the first block, ten in the second, one in the third, none across a
// block boundary.
std::vector<int64_t> PulseStarts()
{
    std::vector<int64_t> starts;
    for (int64_t k = 0; k < 22; ++k)
        starts.push_back(1000 + k * 100000);
    return starts;
}

std::vector<CKComplex> PulseRecording()
{
    std::vector<CKComplex> x = Noise(3 * kBlock, 1e-4f, 5);
    for (int64_t at : PulseStarts())
        for (int64_t i = at; i < at + 50; ++i)
            x[static_cast<std::size_t>(i)] = CKComplex{0.1f, 0.0f};
    return x;
}

PulseSearchResult Pulse(float peak, double start)
{
    PulseSearchResult r;
    r.peakPower = peak;
    r.averagePower = peak - 1.0f;
    r.startTime = start;
    r.width = 2e-6;
    r.pri = 1e-3;
    return r;
}

class SessionWithResultThreadTest : public lvtest::ResultDialogTest {
protected:
    void SetUp() override
    {
        ResultDialogTest::SetUp();
        ASSERT_TRUE(search.StartThread());
    }
    void TearDown() override
    {
        FreeResults();
        search.StopThread();
        recording.reset();
        ResultDialogTest::TearDown();
    }

    // Keeps the result thread inside one call, serving nothing, until
    // FreeResults.
    void HoldResults()
    {
        gate.Reset();
        held = false;
        holder = std::thread([this] { results->Thread().Call([this] {
                                          held = true;
                                          gate.Wait();
                                      }); });
        ASSERT_TRUE(WaitUntil([&] { return held.load(); }));
    }
    void FreeResults()
    {
        gate.Set();
        if (holder.joinable())
            holder.join();
    }
    bool Done()
    {
        bool done = false;
        search.GetParam(done, static_cast<int>(P::Done), 0);
        return done;
    }
    // Starts a search through the queue and waits until it has ended.
    void RunSearch()
    {
        ASSERT_TRUE(search.PutMessage(MsgSessionStart, 0, 0));
        ASSERT_TRUE(WaitUntil([&] { return Done(); }));
    }
    void Use(std::vector<CKComplex> samples, double rate)
    {
        recording.reset();
        recording = std::make_unique<FakeDataMgr>(std::move(samples), rate);
    }
    int64_t FileSize(int type)
    {
        std::error_code ec;
        const auto size = std::filesystem::file_size(CKLVPulseSearchResultDlg::ResultFileName(type), ec);
        return ec ? -1 : static_cast<int64_t>(size);
    }
    void Save(int type, const std::string& name)
    {
        Put(MsgSearchResultSaveResult, type, reinterpret_cast<intptr_t>(new std::string(name)));
    }

    CKLVSearchSessionThread search;
    std::unique_ptr<FakeDataMgr> recording;
    plat::Event gate;
    std::atomic<bool> held{false};
    std::thread holder;
};

TEST_F(SessionWithResultThreadTest, APulseSearchKeepsEveryPulseWhenTheResultThreadServesItsResetLate)
{
    Use(PulseRecording(), kRate);
    search.SetParam(false, static_cast<int>(P::CarrierOn), 0);
    search.SetParam(true, static_cast<int>(P::PulseOn), 0);
    const int64_t empty = FileSize(SearchResultPulse);
    ASSERT_GE(empty, 0);

    // The result thread is busy (a sort, a box) when the search starts: the
    // session's reset waits in its queue while the first block's pulses are
    // appended, and the session itself then waits to give it their count.
    HoldResults();
    ASSERT_TRUE(search.PutMessage(MsgSessionStart, 0, 0));
    ASSERT_TRUE(WaitUntil([&] { return FileSize(SearchResultPulse) > empty; })) << "the first block's pulses";
    FreeResults();
    ASSERT_TRUE(WaitUntil([&] { return Done(); }));
    Sync();

    const std::vector<PulseSearchResult> found = lvtest::ReadPulseResults(SearchResultPulse);
    const std::vector<int64_t> starts = PulseStarts();
    ASSERT_EQ(found.size(), starts.size());
    for (std::size_t i = 0; i < found.size(); ++i)
        EXPECT_NEAR(found[i].startTime, static_cast<double>(starts[i]) / kRate, 2e-6) << "pulse " << i;
    EXPECT_EQ(Count(PulseDlg()), "22");
    EXPECT_GE(Lines(PulseDlg()).size(), 2u) << "the pulses are shown";
    EXPECT_TRUE(Reported().empty());
}

TEST_F(SessionWithResultThreadTest, APulsePruningAloneKeepsItsOutputWhenTheResultThreadServesItsResetLate)
{
    Use(Noise(1000, 1e-4f, 1), kRate);
    const std::vector<PulseSearchResult> input = {Pulse(-10, 1e-3), Pulse(-20, 2e-3), Pulse(-30, 3e-3)};
    const std::string in = dir.File("input.binpulsrch");
    lvtest::WriteFile(in, lvtest::PulseBinary(input));
    search.SetParam(true, static_cast<int>(P::PulsePruningOn), 0);
    search.SetParam(2, static_cast<int>(P::PulsePruningInputType), 0);
    search.SetParam(in.c_str(), static_cast<int>(P::PulsePruningInputFile), 0);
    for (P off : {P::CarrierOn, P::WaveformOn, P::StandardOn, P::PulseOn})
        ASSERT_FALSE([&] {
            bool on = true;
            search.GetParam(on, static_cast<int>(off), 0);
            return on;
        }());

    // The pruning runs to its end while its reset still waits.
    HoldResults();
    RunSearch();
    FreeResults();
    Sync();

    EXPECT_EQ(lvtest::ReadPulseResults(SearchResultPulsePruning).size(), input.size()) << "no criterion is on";
    EXPECT_EQ(Count(PulseDlg()), "3");
    EXPECT_EQ(Lines(PulseDlg()).size(), 4u) << "the header and three pulses, not \"None found\"";
    EXPECT_EQ(Selected(PulseDlg(), IDC_RESULT_TYPE), "Pulse Pruning");
    EXPECT_TRUE(Reported().empty());
}

// A search whose set-up fails leaves none of the results of its kind, in the
// files, the lists and the dialogs, so a remote client that asks for a save
// after "Search:Done?" answered 1 gets no old file but a logged "There are no
// search results.".
TEST_F(SessionWithResultThreadTest, AFailedSearchLeavesNoResultsOfItsKindToShowOrSave)
{
    // A standard search's last results, as a search (or a read file) leaves
    // them in the result thread.
    auto standardResults = [&] {
        CKStandardSearchResultList list;
        StandardSearchResult r;
        r.carrierFrequency = 915e6;
        r.correlationTime = 0.25;
        r.confidence = 97.0f;
        r.standard = StandardGSM;
        list.AddItem(r);
        Put(MsgSearchResultReset, SearchResultStandard);
        results->SetParam(static_cast<void*>(&list), SearchResultParamNewResults, SearchResultStandard);
        Put(MsgSearchResultSortResult, SearchResultStandard);
        ASSERT_EQ(Lines(Dlg()).size(), 2u);
    };
    // A carrier search's last results, in its working file.
    auto carrierResults = [&] {
        CarrierSearchResult r;
        r.frequency = 1e5;
        r.bandwidth = 1e4;
        r.startTime = 0.1;
        r.duration = 0.2;
        r.power = -20.0f;
        lvtest::WriteCarrierResults(SearchResultCarrier, {r, r});
        Put(MsgSearchResultReset, SearchResultCarrier);
        Put(MsgSearchResultSortResult, SearchResultCarrier);
        ASSERT_EQ(Lines(Dlg()).size(), 3u);
    };
    // A pulse search that ran.
    auto pulseResults = [&] {
        Use(PulseRecording(), kRate);
        search.SetParam(true, static_cast<int>(P::PulseOn), 0);
        search.SetParam(true, static_cast<int>(P::PulseAutoTime), 0);
        RunSearch();
        Sync();
        ASSERT_EQ(lvtest::ReadPulseResults(SearchResultPulse).size(), 22u);
    };

    const struct Case {
        const char* name;
        std::function<void()> before;
        std::function<void()> failingSetup; // configures a search that fails
        int type;
        std::string saveName;
        std::string error;
    } cases[] = {
        {"standard: too few points", standardResults,
         [&] {
             Use(Noise(100, 0.1f, 3), 20e6);
             search.SetParam(true, static_cast<int>(P::StandardOn), 0);
             search.SetParam(static_cast<int>(StandardGSM), static_cast<int>(P::StandardType), 0);
         },
         SearchResultStandard, "standard.stdsrch", "Not enough points in the input file for the selected search."},
        {"carrier: start after the end", carrierResults,
         [&] {
             Use(Noise(100000, 0.1f, 4), kRate);
             search.SetParam(true, static_cast<int>(P::CarrierOn), 0);
             search.SetParam(false, static_cast<int>(P::CarrierAutoTime), 0);
             search.SetParam(static_cast<int>(P::CarrierStartTime), 0, 5.0);
             search.SetParam(static_cast<int>(P::CarrierStopTime), 0, 6.0);
         },
         SearchResultCarrier, "carrier.carsrch",
         "The search start time is later than the end of the file.\nPlease enter a valid start time."},
        {"pulse: start after the end", pulseResults,
         [&] {
             search.SetParam(true, static_cast<int>(P::PulseOn), 0);
             search.SetParam(false, static_cast<int>(P::PulseAutoTime), 0);
             search.SetParam(static_cast<int>(P::PulseStartTime), 0, 5.0);
             search.SetParam(static_cast<int>(P::PulseStopTime), 0, 6.0);
         },
         SearchResultPulse, "pulse.pulsrch",
         "The search start time is later than the end of the file.\nPlease enter a valid start time."},
    };
    const std::string log = CKError::GetErrorLogFileName().empty() ? "Lumivra error log.txt" : "";
    ASSERT_FALSE(log.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t boxes = Reported().size();
        c.before();
        c.failingSetup();
        RunSearch();
        Sync();
        ASSERT_EQ(Reported().size(), boxes + 1);
        ASSERT_EQ(Reported().back(), c.error);

        std::remove(log.c_str());
        CKError::EnableErrorLog();
        gRemoteClientConnected = true;
        const std::string saved = dir.File(c.saveName);
        Save(c.type, saved);
        gRemoteClientConnected = false;
        CKError::ReleaseErrorLog();
        EXPECT_FALSE(std::filesystem::exists(saved)) << "no old results saved as new ones";
        EXPECT_NE(lvtest::ReadWholeFile(log).find("Error: There are no search results."), std::string::npos);
        EXPECT_EQ(Reported().size(), boxes + 1) << "no box while a client is connected";
        std::remove(log.c_str());

        if (c.type == SearchResultPulse) {
            EXPECT_TRUE(lvtest::ReadPulseResults(SearchResultPulse).empty());
        } else {
            if (c.type == SearchResultCarrier) {
                EXPECT_TRUE(lvtest::ReadCarrierResults(SearchResultCarrier).empty());
            }
            // The dialog shows the kind with nothing in it once it looks again.
            Put(MsgSearchResultShowResult, c.type);
            EXPECT_EQ(Lines(Dlg()), std::vector<std::string>{"None found"});
        }
        // The locally pressed Save says the same in a box.
        Save(c.type, saved);
        EXPECT_EQ(Reported().back(), "There are no search results.");
        EXPECT_FALSE(std::filesystem::exists(saved));
    }
}

// Tone bursts at +100 kHz, 5 ms on and 5 ms off, over `seconds` at 1 MS/s:
// a carrier of -10 dBm (0.1 into 50 ohms) in each burst, above the carrier
// search's default -40 dBm.
std::vector<CKComplex> Bursts(double seconds)
{
    const int64_t n = static_cast<int64_t>(seconds * kRate);
    std::vector<CKComplex> x = Noise(n, 1e-4f, 9);
    for (int64_t i = 0; i < n; ++i) {
        if ((i / 5000) % 2 != 0)
            continue;
        const double phase = 2.0 * M_PI * 1e5 * static_cast<double>(i) / kRate;
        x[static_cast<std::size_t>(i)] = CKComplex{static_cast<float>(0.1 * std::cos(phase)),
                                                   static_cast<float>(0.1 * std::sin(phase))};
    }
    return x;
}

// A carrier search ended while it runs, by each thing that ends one: the
// dialog that showed "Search in progress ..." never goes on saying so. A
// new recording and Preset take the results away from the dialogs (the
// working file keeps them on disk); a recall of settings and a failed read
// list what was found, as Stop does.
TEST_F(SessionWithResultThreadTest, ASearchEndedByAnyCauseLeavesNoDialogSayingThatItRuns)
{
    const std::string settings = dir.File("settings.config");
    lvtest::WriteFile(settings, "Search:Pulse:Threshold power dBm = -40\n");
    const struct Case {
        const char* name;
        std::function<void()> end; // while the second block's read is held
        bool failRead;             // the held read fails when it is let go
        bool listed;               // the results found so far stay listed
        std::string report;
    } cases[] = {
        {"a new recording", [&] { ASSERT_TRUE(search.PutMessage(MsgResetForNewFile, 0, 0)); }, false, false, ""},
        {"Preset", [&] { ASSERT_TRUE(CKSettingsMessage::Post(&search, MsgPreset, settings)); }, false, false, ""},
        {"Recall Settings", [&] { ASSERT_TRUE(CKSettingsMessage::Post(&search, MsgRecallSettings, settings)); },
         false, true, ""},
        {"a read that fails", [] {}, true, true, "Error reading the data file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Use(Bursts(0.2), kRate);
        plat::Event readGate;
        std::atomic<bool> holding{true};
        const bool failRead = c.failRead;
        recording->beforeRead = [&readGate, &holding, failRead](int64_t first, int32_t) {
            if (first == 0 || !holding.exchange(false))
                return;
            readGate.Wait();
            if (failRead)
                throw new CKError("Error reading the data file.");
        };
        search.SetParam(true, static_cast<int>(P::CarrierOn), 0);
        search.SetParam(true, static_cast<int>(P::CarrierAutoTime), 0);
        // The widest RBW without advice (a 25th of the rate): blocks of about
        // 60 ms, over three in the recording, each searched in a few seconds
        // under the thread sanitizer.
        search.SetParam(false, static_cast<int>(P::CarrierAutoRBW), 0);
        search.SetParam(static_cast<int>(P::CarrierRBW), 0, kRate / 25.0);
        const std::size_t reportsBefore = Reported().size();
        ASSERT_TRUE(search.PutMessage(MsgSessionStart, 0, 0));
        // The first block's carriers are counted while the second is read.
        ASSERT_TRUE(WaitUntil([&] {
            Sync();
            return Lines(Dlg()) == std::vector<std::string>{"Search in progress ..."} && Count(Dlg()) != "0";
        })) << (Lines(Dlg()).empty() ? "" : Lines(Dlg())[0]);
        // Asked of the session itself: its thread waits for the read.
        ASSERT_FALSE(search.GetSession()->IsDone());
        c.end();
        readGate.Set();
        ASSERT_TRUE(WaitUntil([&] { return Done(); }));
        Sync();

        const std::vector<CarrierSearchResult> onDisk = lvtest::ReadCarrierResults(SearchResultCarrier);
        ASSERT_FALSE(onDisk.empty()) << "the working file keeps what was found";
        const std::vector<std::string> lines = Lines(Dlg());
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines[0], "Search in progress ...");
        if (c.listed) {
            EXPECT_EQ(Count(Dlg()), std::to_string(onDisk.size()));
            EXPECT_EQ(lines.size(), std::min<std::size_t>(onDisk.size(), Dlg().GetPageLines()) + 1);
        } else {
            EXPECT_EQ(lines, std::vector<std::string>{"None found"});
            EXPECT_EQ(Count(Dlg()), "0");
            // Not saved as this recording's, and no more listed once the
            // user looks again.
            const std::string saved = dir.File("carriers.carsrch");
            Save(SearchResultCarrier, saved);
            EXPECT_FALSE(std::filesystem::exists(saved));
            EXPECT_EQ(Reported().back(), "There are no search results.");
            ASSERT_TRUE(Dlg().SimulateSelect(IDC_RESULT_TYPE, 3));
            ASSERT_TRUE(Dlg().SimulateSelect(IDC_RESULT_TYPE, 0));
            Sync();
            EXPECT_EQ(Lines(Dlg()), std::vector<std::string>{"None found"});
            EXPECT_EQ(lvtest::ReadCarrierResults(SearchResultCarrier).size(), onDisk.size());
        }
        if (!c.report.empty()) {
            ASSERT_EQ(Reported().size(), reportsBefore + 1);
            EXPECT_EQ(Reported().back(), c.report);
        } else if (c.listed) {
            EXPECT_EQ(Reported().size(), reportsBefore);
        }
        recording->beforeRead = nullptr;
    }
}

// Results of every kind leave the dialogs with their recording, and come
// back when a file of them is read.
TEST_F(SessionWithResultThreadTest, ANewRecordingTakesEveryKindOfResultAwayFromTheDialogs)
{
    Use(Noise(1000, 1e-4f, 2), kRate);
    CarrierSearchResult carrier;
    carrier.frequency = 1e5;
    carrier.bandwidth = 1e4;
    carrier.startTime = 0.0001;
    carrier.duration = 0.0002;
    carrier.power = -20.0f;
    lvtest::WriteCarrierResults(SearchResultCarrier, {carrier});
    lvtest::WriteCarrierResults(SearchResultCarrierPruning, {carrier, carrier});
    Put(MsgSearchResultShowResult, SearchResultCarrierPruning);
    Put(MsgSearchResultShowResult, SearchResultCarrier);
    CKWaveformSearchResultList matches;
    matches.AddItem(WaveformSearchResult{80.0f, 0.0, 0.0005});
    Put(MsgSearchResultReset, SearchResultWaveform);
    results->SetParam(static_cast<void*>(&matches), SearchResultParamNewResults, SearchResultWaveform);
    Put(MsgSearchResultSortResult, SearchResultWaveform);
    lvtest::WritePulseResults(SearchResultPulse, {Pulse(-10, 1e-4)});
    Put(MsgSearchResultShowResult, SearchResultPulse);
    ASSERT_EQ(Lines(Dlg()).size(), 2u);
    ASSERT_EQ(Lines(PulseDlg()).size(), 2u);

    ASSERT_TRUE(search.PutMessage(MsgResetForNewFile, 1, 0));
    lvtest::SyncWith(search);
    Sync();
    EXPECT_EQ(Lines(Dlg()), std::vector<std::string>{"None found"}) << "the waveform match";
    EXPECT_EQ(Lines(PulseDlg()), std::vector<std::string>{"None found"});
    EXPECT_EQ(Count(PulseDlg()), "0");
    for (int item = 0; item < 4; ++item) {
        SCOPED_TRACE(item);
        ASSERT_TRUE(Dlg().SimulateSelect(IDC_RESULT_TYPE, item));
        Sync();
        EXPECT_EQ(Lines(Dlg()), std::vector<std::string>{"None found"});
        EXPECT_EQ(Count(Dlg()), "0");
    }
    ASSERT_TRUE(PulseDlg().SimulateSelect(IDC_RESULT_TYPE, 0));
    Sync();
    EXPECT_EQ(Lines(PulseDlg()), std::vector<std::string>{"None found"});
    for (const auto& [type, name] : std::vector<std::pair<int, std::string>>{{SearchResultPulse, "p.pulsrch"},
                                                                             {SearchResultWaveform, "w.wavsrch"},
                                                                             {SearchResultCarrierPruning, "c.carsrch"}}) {
        Save(type, dir.File(name));
        EXPECT_FALSE(std::filesystem::exists(dir.File(name))) << name;
    }

    // A file read back shows its results again.
    Put(MsgSearchResultShowResult, SearchResultCarrier);
    ASSERT_TRUE(Dlg().SimulateSelect(IDC_RESULT_TYPE, 0));
    Sync();
    EXPECT_EQ(Lines(Dlg()).size(), 2u);
    EXPECT_EQ(Count(Dlg()), "1");
    EXPECT_EQ(Reported(), std::vector<std::string>(3, "There are no search results."));
}

// A result read back from a file that lies outside the recording open: the
// user is told its time and the recording's span, and the view spectrogram
// is not asked for it; one inside opens there as before.
TEST_F(SessionWithResultThreadTest, AResultOutsideTheOpenRecordingNamesItsTimeAndTheRecordingsSpan)
{
    Use(Noise(300000, 1e-4f, 3), kRate); // 0.3 s
    CarrierSearchResult early;
    early.frequency = 1e5;
    early.bandwidth = 1e4;
    early.startTime = 0.125;
    early.duration = 0.01;
    early.power = -20.0f;
    CarrierSearchResult late = early;
    late.startTime = 7.998984;
    Put(MsgSearchResultReset, SearchResultCarrier);
    lvtest::WriteCarrierResults(SearchResultCarrier, {early, late});
    Put(MsgSearchResultShowResult, SearchResultCarrier);
    ASSERT_EQ(Lines(Dlg()).size(), 3u);
    ViewSpgm();

    SelectLine(Dlg(), 2);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "Information: This result starts at 7.998984 sec, outside the recording that is open, "
                          "which spans 0.0 sec to 299.999 msec.\nIt belongs to another recording.");
    EXPECT_TRUE(ViewSpgm().empty());
    SelectLine(Dlg(), 1);
    const std::vector<lvtest::Served> asked = ViewSpgm();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().id, MsgPlotShowPlot);
    EXPECT_EQ(Boxes().size(), 1u) << "no box for a result inside";
}

} // namespace
