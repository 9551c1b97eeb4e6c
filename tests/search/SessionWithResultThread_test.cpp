// The search session thread and the search result thread together, as the
// program runs them: what a search leaves in the working files, the result
// dialogs and a saved file, however late the result thread serves what the
// session posted. The result thread is held inside one call while the
// session runs, so its lateness is certain, not a matter of luck.
#include "ResultDialogRig.h"
#include "SearchSessionRig.h"

#include "framework/CKError.h"
#include "platform/Event.h"
#include "resources/LVResourceIds.h"
#include "search/CKLVPulseSearchResultDlg.h"
#include "search/CKLVSearchResultDlg.h"
#include "search/CKLVSearchSessionThread.h"
#include "search/CKPulseSearchResultFile.h"
#include "search/CKSearchResultType.h"
#include "search/CKStandardSearchResultList.h"
#include "search/CKStandardType.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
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

} // namespace
