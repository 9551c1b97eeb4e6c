// The search session's step machine on small recordings served by a stand-in
// data manager: the status traces of every kind of run, what reaches the
// result thread and the working files, the block reads, progress, stop,
// restart and errors.
#include "SearchFixtures.h"
#include "SearchSessionRig.h"

#include "common/ShellHarness.h"
#include "common/TempFolder.h"

#include "framework/CKAppState.h"
#include "framework/CKStatusBar.h"
#include "framework/CKUnitFormat.h"
#include "framework/CKWorkingFolder.h"
#include "platform/StatusPanes.h"
#include "recording/CKLVDataMgr.h"
#include "search/CKCarrierSearchResultFile.h"
#include "search/CKLTEInfo.h"
#include "search/CKLVSearchSession.h"
#include "search/CKStandardSearch.h"
#include "search/CKPulseSearchResultFile.h"
#include "search/CKSearchResultType.h"
#include "search/CKSearchWorkingFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace searchtest;
using P = SearchParam;
using Session = CKLVSearchSession;
using Reads = std::vector<std::pair<int64_t, int32_t>>;

// The reads of a run over [0, n): each starts `overlap` before the first
// point not read yet; the pulse search reads while points remain, the others
// while the next read can still hold their minimum block.
Reads ExpectedReads(int64_t n, int read, int overlap, int minimum, bool pulse)
{
    Reads out;
    // The first point not read yet. It moves to the end of each read, so a read has to be longer
    // than the overlap or the loop would stand still. With a read of 500,500, an overlap of 500
    // and 500,800 points, the reads are 500,500 points from 0 and 800 points from 500,000.
    int64_t current = 0;
    while (current < n) {
        const int64_t start = std::max<int64_t>(current - overlap, 0);
        const int64_t count = std::min<int64_t>(read, n - start);
        if (!pulse && count < minimum)
            break;
        out.emplace_back(start, static_cast<int32_t>(count));
        current = start + count;
    }
    return out;
}

class SearchSessionTest : public lvtest::ShellTest {
protected:
    // The bar has to be registered as the main one before a session runs, because the tests read
    // the search's progress and text from its pane.
    void SetUp() override
    {
        ShellTest::SetUp();
        bar.Create(nullptr);
        CKStatusBar::SetMain(&bar);
    }
    void TearDown() override
    {
        // The bar is a member of the fixture and goes with it, so the global pointer is cleared
        // first.
        CKStatusBar::SetMain(nullptr);
        ShellTest::TearDown();
    }
    std::string PaneText() const { return bar.GetPanes()->Text(CKStatusBar::TextPane(3)); }

    CKStatusBar bar;
    // Logs what the session sends as text lines. 23 resets a kind's results, 24 announces its
    // window, and the final message is 26 for the kinds 1 to 3 and 25 for the kinds 4 to 6. The
    // second number is the kind: 1 carrier, 2 waveform, 3 standard, 4 pulse, 5 carrier pruning, 6
    // pulse pruning.
    FakeResultThread results;
};

// A quiet recording with one strong pulse of `width` samples at `at`.
std::vector<CKComplex> PulseRecording(int64_t n, int64_t at, int width)
{
    std::vector<CKComplex> x = Noise(n, 1e-4f, 7);
    // The pulse replaces the noise instead of being added to it, so each of its samples has
    // exactly the amplitude 0.1. Nothing checks the range: at + width must not exceed n.
    for (int64_t i = at; i < at + width; ++i)
        x[static_cast<std::size_t>(i)] = CKComplex{0.1f, 0.0f};
    return x;
}

TEST_F(SearchSessionTest, PulseSearchReadsTheLastPartialBlockAndFindsAPulseThere)
{
    // One full block of 1,048,576 points and a rest of 451,424. The pulse at 1,400,000 lies in the
    // rest, so it is found only if the partial block is read and searched.
    constexpr int64_t n = 1500000;
    FakeDataMgr data(PulseRecording(n, 1400000, 1000), 1e6);
    Session s;
    OnlyPulse(s);
    s.Start();
    std::vector<int> progress;
    std::vector<uint32_t> trace;
    while (true) {
        trace.push_back(s.GetStatus());
        if (trace.back() == Session::kStatusProgress) {
            ASSERT_TRUE(s.Execute());
            // The pane is written by the progress step itself, so it is read after Execute; the
            // status that chose this branch was taken before it.
            progress.push_back(bar.GetLastPos(3));
            EXPECT_EQ(PaneText(), "Search progress");
            EXPECT_FALSE(s.IsDone());
            EXPECT_TRUE(CKSearchWorkingFiles::IsBusy(SearchResultPulse));
            continue;
        }
        if (!s.Execute())
            break;
    }
    // The top byte is the phase: 01 start, 02 set-up, 03 running, 04 finishing, 05 idle. In the
    // running phase 2 reads a block, 6 searches it for pulses, 7 delivers and shows progress, and
    // 8 decides whether another block follows. Compact folds the repeated round into brackets with
    // a count.
    EXPECT_EQ(Compact(trace), "01000000 02000002 02000006 02000007 [03000002 03000006 03000007 03000008]x2 "
                              "04000000 05000000");
    EXPECT_EQ(data.Reads(), (Reads{{0, 1048576}, {1048576, n - 1048576}}));
    // Whole-number percent of the recording: 1,048,576 * 100 / 1,500,000 is cut to 69, and the
    // second block brings it to 100.
    EXPECT_EQ(progress, (std::vector<int>{1048576 * 100 / n, 100}));
    EXPECT_EQ(results.Take(), (std::vector<std::string>{"23 4", "24 4 1", "NumResults 4 = 1", "25 4"}));
    EXPECT_TRUE(s.IsDone());
    EXPECT_FALSE(CKSearchWorkingFiles::IsBusy(SearchResultPulse));
    EXPECT_EQ(PaneText(), " ");
    EXPECT_EQ(bar.GetLastPos(3), 0);

    CKPulseSearchResultFile file;
    file.SetFileName(CKPulseSearchResultFile::MakeDefaultFileName(CKWorkingFolder::Get()));
    ASSERT_EQ(file.GetNumItems(), 1);
    const PulseSearchResult pulse = *file.GetItem(0);
    // At 1 MHz a sample lasts 1 us: the pulse begins at 1,400,000 / 1e6 = 1.4 s and its 1000
    // samples last 1 ms. The start may be off by one sample and the width by two.
    EXPECT_NEAR(pulse.startTime, 1.4, 1e-6);
    EXPECT_NEAR(pulse.width, 1e-3, 2e-6);
    EXPECT_NEAR(pulse.peakPower, -10.0f, 0.01f);
    // The automatic range is the whole recording.
    EXPECT_EQ(s.GetStopSample(), n);
    // The session writes the range it has chosen back into the time items, so the stop time is now
    // 1,500,000 / 1e6 = 1.5 s and no longer the default of 1 s.
    EXPECT_EQ(GetDouble(s, P::PulseStartTime), 0.0);
    EXPECT_EQ(GetDouble(s, P::PulseStopTime), 1.5);
    EXPECT_TRUE(Reported().empty());
}

// A tone of amplitude 0.1 (-10 dBm) at 120 kHz in quiet noise.
std::vector<CKComplex> ToneRecording(int64_t n, double fs)
{
    std::vector<CKComplex> x = Noise(n, 1e-4f, 3);
    for (int64_t i = 0; i < n; ++i) {
        // The phase is computed from the index each time and not summed up, so rounding errors do
        // not build up over a long recording.
        const double phase = 2.0 * M_PI * 120e3 * static_cast<double>(i) / fs;
        x[static_cast<std::size_t>(i)].re += static_cast<float>(0.1 * std::cos(phase));
        x[static_cast<std::size_t>(i)].im += static_cast<float>(0.1 * std::sin(phase));
    }
    return x;
}

TEST_F(SearchSessionTest, CarrierSearchWritesItsResultsAndSortsThemAtTheEnd)
{
    constexpr int64_t n = 300000;
    FakeDataMgr data(ToneRecording(n, 1e6), 1e6);
    Session s;
    s.Start();
    const std::vector<uint32_t> trace = RunSteps(s);
    // The number of blocks is taken from the run because the read length is worked out during the
    // set-up. At least two are needed, or the repeated round in the trace would not be tested.
    const int blocks = static_cast<int>(data.Reads().size());
    ASSERT_GE(blocks, 2);
    EXPECT_EQ(Compact(trace), "01000000 02000002 02000003 02000007 [03000002 03000003 03000007 03000008]x" +
                                  std::to_string(blocks) + " 04000000 05000000");
    // The lengths are asked from the session after the run, since the set-up fills them in. The
    // check is therefore on how the reads follow from the lengths, not on the lengths themselves.
    EXPECT_EQ(data.Reads(), ExpectedReads(n, s.GetReadLength(), s.GetOverlap(), s.GetMinBlockLength(), false));
    EXPECT_EQ(GetDouble(s, P::CarrierRBW), 10000.0) << "automatic: fs / 100";

    std::vector<std::string> expected = {"23 1", "24 1 1"};
    for (int b = 0; b < blocks; ++b)
        expected.push_back("RBW = 10000");
    // The tone runs to the end: it ends with the final results.
    expected.push_back("NumResults 1 = 1");
    expected.push_back("26 1");
    EXPECT_EQ(results.Take(), expected);

    CKCarrierSearchResultFile file;
    file.SetFileName(CKLVDataMgr::MakeCarrierSearchTempFileName());
    ASSERT_EQ(file.GetNumItems(), 1);
    const CarrierSearchResult carrier = *file.GetItem(0);
    EXPECT_NEAR(carrier.frequency, 120e3, 2e3);
    EXPECT_NEAR(carrier.power, -10.0f, 1.0f);
    EXPECT_TRUE(Reported().empty());
}

TEST_F(SearchSessionTest, PruningAloneRunsOnAResultFile)
{
    lvtest::TempFolder dir;
    const std::string input = dir.File("old.bincarsrch");
    CKCarrierSearchResultFile source;
    source.SetFileName(input);
    CKCarrierSearchResultList list;
    // The four carriers differ in frequency alone, so only the frequency criterion can decide
    // which of them go.
    for (double f : {-3e5, -1e3, 2e3, 4e5})
        list.AddItem(CarrierSearchResult{0, 1, -20.0f, f, 1e3, 0.5, 1.0});
    source.WriteList(list);

    Session s;
    Set(s, P::CarrierOn, false);
    Set(s, P::CarrierPruningOn, true);
    Set(s, P::CarrierPruningInputType, 2);
    Set(s, P::CarrierPruningInputFile, input.c_str());
    // Carriers within 10 kHz of the centre go.
    Set(s, P::CarrierPruningFreqOn, true);
    // A criterion says what is removed, not what is kept. This type compares the absolute value:
    // 1e3 and 2e3 are at most 1e4, so -1e3 and 2e3 go, while -3e5 and 4e5 stay in their order.
    Set(s, P::CarrierPruningFreqBoundaryType, static_cast<int>(BoundaryAbsLessEqual));
    Set(s, P::CarrierPruningFreqBoundaryValue, 1e4);
    // No data manager: the pruning alone needs no recording.
    s.Start();
    const std::vector<uint32_t> trace = RunSteps(s);
    // With a file as its input the pruning takes a short way: no range, no block reads, and from
    // the result windows through its own set-up step to a single pruning step.
    EXPECT_EQ(Compact(trace), "01000000 02000007 02000009 03000009 04000000 05000000");
    EXPECT_EQ(results.Take(), (std::vector<std::string>{"23 5", "24 5 1", "25 5"}));
    CKCarrierSearchResultFile output;
    output.SetFileName(CKLVDataMgr::MakePruningTempFileName());
    ASSERT_EQ(output.GetNumItems(), 2);
    EXPECT_EQ(output.GetItem(0)->frequency, -3e5);
    EXPECT_EQ(output.GetItem(1)->frequency, 4e5);
    EXPECT_TRUE(Reported().empty());
    // 8 bytes in front and 40 for each of the four carriers make 168, the size before the run. A
    // pruning that wrote its two remaining carriers over its input would leave a shorter file.
    EXPECT_EQ(lvtest::ReadWholeFile(input).size(), 8u + 4 * 40) << "the input is only read";
}

TEST_F(SearchSessionTest, APruningOfTheSearchResultsReadsThemBeforeTheyAreSorted)
{
    FakeDataMgr data(ToneRecording(300000, 1e6), 1e6);
    Session s;
    Set(s, P::CarrierPruningOn, true);
    s.Start();
    // The pruning must find the file whole when it runs: the result thread
    // has not been told to sort it yet.
    std::vector<uint32_t> trace;
    while (true) {
        const uint32_t now = s.GetStatus();
        trace.push_back(now);
        if (now == Session::kStatusPruning) {
            // These checks stand before Execute, at the moment when the search is over but the
            // pruning has yet to read its file. The mark must still be set then, or a sort could
            // rewrite the file under the pruning.
            EXPECT_TRUE(CKSearchWorkingFiles::IsBusy(SearchResultCarrier));
            CKSearchWorkingFiles::Use sort(SearchResultCarrier);
            EXPECT_FALSE(sort.Granted()) << "a dialog's Sort is refused while the pruning will read the file";
        }
        if (!s.Execute())
            break;
    }
    const std::vector<std::string> got = results.Take();
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 4),
              (std::vector<std::string>{"23 1", "23 5", "24 1 1", "24 5 1"}));
    // The carrier sort is announced after the pruning step has run, and the message for the pruned
    // list comes last. In the other order the result thread might rewrite the file while it is
    // being read.
    EXPECT_EQ(std::vector<std::string>(got.end() - 2, got.end()), (std::vector<std::string>{"26 1", "25 5"}));
    EXPECT_NE(Compact(trace).find("03000008]x" + std::to_string(data.Reads().size()) + " 03000009 04000000 05000000"), std::string::npos) << Compact(trace);
    CKCarrierSearchResultFile pruned;
    pruned.SetFileName(CKLVDataMgr::MakePruningTempFileName());
    EXPECT_EQ(pruned.GetNumItems(), 1);
    for (int kind = 1; kind <= 6; ++kind)
        EXPECT_FALSE(CKSearchWorkingFiles::IsBusy(kind)) << kind;
}

TEST_F(SearchSessionTest, ASearchWaitsForADialogThatUsesItsFile)
{
    FakeDataMgr data(PulseRecording(2000, 100, 10), 1e6);
    Session s;
    OnlyPulse(s);
    s.Start();
    {
        // Holds the pulse file the way a dialog does while it sorts; the end of the block gives it
        // back. Until then each Execute tries the start step again, raises no error and leaves the
        // status as it was.
        CKSearchWorkingFiles::Use sort(SearchResultPulse);
        ASSERT_TRUE(sort.Granted());
        for (int i = 0; i < 4; ++i)
            s.Execute();
        EXPECT_EQ(s.GetStatus(), Session::kStatusStart) << "the start waits for the sort";
        EXPECT_TRUE(results.Take().empty()) << "nothing reset while the sort runs";
    }
    RunSteps(s);
    EXPECT_EQ(results.Take().back(), "25 4");
}

// Noise with a random reference of 500 samples planted at each position.
struct WaveformCase {
    std::vector<CKComplex> recording;
    std::vector<CKComplex> reference;
};

WaveformCase PlantReference(int64_t n, const std::vector<int64_t>& at)
{
    // The different seeds make the noise and the reference unrelated, so matches come from the
    // planted copies. Fixed seeds also give the same noise and reference on each call, which lets
    // a later call swap the recording and keep the reference.
    WaveformCase c{Noise(n, 0.05f, 11), Noise(500, 0.7071f, 12)};
    for (int64_t start : at)
        for (std::size_t i = 0; i < c.reference.size(); ++i) {
            // The reference is added to the noise sample by sample, and each start must leave room
            // for its 500 samples before the end.
            c.recording[static_cast<std::size_t>(start) + i].re += c.reference[i].re;
            c.recording[static_cast<std::size_t>(start) + i].im += c.reference[i].im;
        }
    return c;
}

TEST_F(SearchSessionTest, WaveformSearchReadsOneMoreBlockWhileTheOverlapMakesItLongEnough)
{
    // 1001 references and 300 points more: the last read starts an overlap
    // back and holds 800 points, enough for the reference at 500,250.
    constexpr int64_t n = 500500 + 300;
    WaveformCase c = PlantReference(n, {100000, 500250});
    FakeDataMgr data(c.recording, 1e6);
    data.waveform = c.reference;
    data.waveformRate = 1e6;
    Session s;
    Set(s, P::WaveformOn, true);
    s.Start();
    const std::vector<uint32_t> trace = RunSteps(s);
    EXPECT_EQ(Compact(trace), "01000000 02000001 02000002 02000004 02000007 [03000002 03000004 03000007 03000008]x2 "
                              "04000000 05000000");
    // The first read ends at 500,499, in the middle of the reference planted at 500,250 to
    // 500,749. The second starts 500 points back, at 500,000, and holds the whole of it.
    EXPECT_EQ(data.Reads(), (Reads{{0, 500500}, {500000, 800}}));
    // Each block sends just its own new matches, one here and one there, and not the running
    // total.
    EXPECT_EQ(results.Take(), (std::vector<std::string>{"23 2", "24 2 1", "NewResults 2 + 1", "NewResults 2 + 1",
                                                        "26 2"}));
    const std::vector<WaveformSearchResult> found = results.WaveformResults();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_NEAR(found[0].correlationTime, 0.1, 1e-6);
    EXPECT_NEAR(found[1].correlationTime, 0.50025, 1e-6);
    EXPECT_GT(found[1].confidence, 90.0f);
    EXPECT_TRUE(Reported().empty());
}

TEST_F(SearchSessionTest, TheNextBlockIsReadWhileTheCurrentOneIsSearched)
{
    // Once a block's search step has begun, the data manager is asked for
    // the next block without waiting for the next read step; that step then
    // takes it, so every block is still read exactly once, in order, and no
    // block past the last is read.
    constexpr int64_t n = 3 * 1048576 + 1000;
    FakeDataMgr data(PulseRecording(n, 2500000, 100), 1e6);
    Session s;
    OnlyPulse(s);
    s.Start();
    while (s.GetStatus() != Session::kStatusPulseBlock)
        ASSERT_TRUE(s.Execute());
    // One read at this point shows that fetching the next block does not begin with the read step;
    // it begins with the search step that comes next.
    ASSERT_EQ(data.Reads().size(), 1u);
    ASSERT_TRUE(s.Execute()); // the search of the first block
    // The read happens on the data manager's thread, so the test polls for it. The bound of 20
    // seconds turns a read that does not come into a failed check instead of a hang. No step runs
    // in between, so a second read can only be the one ahead.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (data.Reads().size() < 2 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(data.Reads(), (Reads{{0, 1048576}, {1048576, 1048576}}))
        << "the second block is read before its read step";
    RunSteps(s);
    // 3,146,728 points give three full reads and one of 1000 points. The minimum passed here plays
    // no part, as the pulse search also takes a short rest.
    EXPECT_EQ(data.Reads(), ExpectedReads(n, 1048576, 0, 1048576, true));
    EXPECT_EQ(results.Take(), (std::vector<std::string>{"23 4", "24 4 1", "NumResults 4 = 1", "25 4"}));
    EXPECT_TRUE(Reported().empty());
}

TEST_F(SearchSessionTest, ADataManagerThatStopsServingEndsTheSearchAtTheNextReadAfterTheBlockIsSearched)
{
    // The data manager quits after the first block has been read: the read
    // ahead is refused, the block is searched and its match delivered, and
    // the next read ends the search with the data manager's refusal.
    constexpr int64_t n = 500500 + 300;
    WaveformCase c = PlantReference(n, {100000, 500250});
    FakeDataMgr data(c.recording, 1e6);
    data.waveform = c.reference;
    data.waveformRate = 1e6;
    Session s;
    Set(s, P::WaveformOn, true);
    s.Start();
    while (s.GetStatus() != Session::kStatusWaveformBlock)
        ASSERT_TRUE(s.Execute());
    // The stop falls between the first read and the search of that block, so the request for the
    // block ahead is already refused, and that must not disturb the search of the block in hand.
    data.StopThread();
    std::string error;
    const std::vector<uint32_t> trace = RunSteps(s, &error);
    // The trace begins at the search step because the earlier steps were run above. The error in
    // the read step leads straight to idle, without the finishing word 04000000.
    EXPECT_EQ(Compact(trace), "03000004 03000007 03000008 [03000002 05000000]");
    EXPECT_EQ(error, CKThreadQueue::kNotServingText);
    // The final sort still goes out: the dialog lists what came, and says
    // no more that a search runs.
    EXPECT_EQ(results.Take(), (std::vector<std::string>{"23 2", "24 2 1", "NewResults 2 + 1", "26 2"}));
    EXPECT_TRUE(s.IsDone());
}

TEST_F(SearchSessionTest, ResultsReachTheResultThreadInOrderWithoutTheSessionWaitingForIt)
{
    // The result thread is held for the whole search: the session runs to
    // its end all the same, and once the thread serves again it finds the
    // reset, the window, each block's list and the final sort in that order,
    // with every match.
    constexpr int64_t n = 500500 + 300;
    WaveformCase c = PlantReference(n, {100000, 500250});
    FakeDataMgr data(c.recording, 1e6);
    data.waveform = c.reference;
    data.waveformRate = 1e6;
    Session s;
    Set(s, P::WaveformOn, true);
    // Hold comes before Start, so that even the first reset meets a thread that does not serve.
    results.Hold();
    s.Start();
    // The steps run on another thread, so a session that waited for the result thread would make
    // the timed wait fail instead of blocking the test before it can call Release.
    auto run = std::async(std::launch::async, [&] { return RunSteps(s); });
    const bool finished = run.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    EXPECT_TRUE(finished) << "the session waited for the held result thread";
    EXPECT_TRUE(s.IsDone());
    // The release has to come before run.wait. Should the session be waiting after all, it can
    // then go on, and the test ends with a failure and not a deadlock.
    results.Release();
    run.wait();
    EXPECT_EQ(results.Take(), (std::vector<std::string>{"23 2", "24 2 1", "NewResults 2 + 1", "NewResults 2 + 1",
                                                        "26 2"}));
    const std::vector<WaveformSearchResult> found = results.WaveformResults();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_NEAR(found[0].correlationTime, 0.1, 1e-6);
    EXPECT_NEAR(found[1].correlationTime, 0.50025, 1e-6);

    // A block without matches sends nothing after the first block.
    WaveformCase quiet = PlantReference(n, {100000});
    // Only the recording is replaced. The reference made with it has the same seed and equals the
    // one the data manager already serves. The same session is started again, which also shows
    // that a finished one can be used for another run.
    data.recording = quiet.recording;
    s.Start();
    RunSteps(s);
    EXPECT_EQ(results.Take(), (std::vector<std::string>{"23 2", "24 2 1", "NewResults 2 + 1", "26 2"}));
    EXPECT_TRUE(Reported().empty());
}

TEST_F(SearchSessionTest, StandardSearchFindsEveryBurstOfARecordingLongerThanOneRead)
{
    LV_REQUIRE_SEARCH_FIXTURES();
    const Scenario sc = Scenarios().at("gsm_target");
    const std::vector<CKComplex> one = ReadC64("gsm_target.c64");
    ASSERT_EQ(static_cast<int>(one.size()), sc.count);
    constexpr int copies = 5;
    std::vector<CKComplex> recording;
    for (int k = 0; k < copies; ++k)
        recording.insert(recording.end(), one.begin(), one.end());
    FakeDataMgr data(recording, sc.rate);
    Session s;
    Set(s, P::StandardOn, true);
    Set(s, P::StandardType, static_cast<int>(StandardGSM));
    Set(s, P::StandardStepOn, true);
    Set(s, P::StandardStepRange, 250e3);
    Set(s, P::StandardStepIncrement, 250e3);
    s.Start();
    const std::vector<uint32_t> trace = RunSteps(s);
    const Reads reads = data.Reads();
    EXPECT_EQ(reads, ExpectedReads(static_cast<int64_t>(recording.size()), s.GetReadLength(), s.GetOverlap(),
                                   s.GetMinBlockLength(), false));
    // Two reads are the point of the five copies: bursts must be found on both sides of the join
    // between reads.
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(s.GetReadLength(), 101 * s.GetOverlap());
    EXPECT_EQ(Compact(trace), "01000000 02000002 02000005 02000007 [03000002 03000005 03000007 03000008]x2 "
                              "04000000 05000000");
    const std::vector<std::string> got = results.Take();
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0], "23 3");
    EXPECT_EQ(got[1], "24 3 1");
    EXPECT_EQ(got[4], "26 3");

    // Each burst of each copy is found, at its time in the recording and at
    // the carrier step nearest to it; nothing else is.
    const double blockRate = sc.rate / CKStandardSearch::DecimationFactor(sc.rate, 1625000.0 / 6.0 * 8.0);
    const std::vector<StandardSearchResult> found = results.StandardResults();
    // A result belongs to a burst when its time is within one sample at the decimated rate and its
    // carrier is the nearest multiple of 250 kHz. An offset of 130 kHz, for example, is 0.52
    // steps, rounds to 1 and is expected at 250 kHz. Copy k shifts the time by k recording
    // lengths.
    auto matches = [&](const StandardSearchResult& r, int k, const Plant& p) {
        const double t = p.time + k * static_cast<double>(sc.count) / sc.rate;
        return r.standard == StandardGSM && r.confidence >= 90.0f &&
               std::fabs(r.correlationTime - t) <= 1.0 / blockRate + 1e-9 &&
               std::fabs(r.carrierFrequency - std::round(p.offset / 250e3) * 250e3) < 1.0;
    };
    for (int k = 0; k < copies; ++k)
        for (const Plant& p : sc.plants)
            EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const auto& r) { return matches(r, k, p); }))
                << "copy " << k << ", burst at " << p.time;
    // The reverse check: each result must belong to some planted burst, which catches false
    // matches that the loop above would not see.
    for (const StandardSearchResult& r : found) {
        bool planted = false;
        for (int k = 0; k < copies; ++k)
            for (const Plant& p : sc.plants)
                planted = planted || matches(r, k, p);
        EXPECT_TRUE(planted) << "stray result at " << r.correlationTime << " s, " << r.carrierFrequency << " Hz";
    }
    EXPECT_TRUE(Reported().empty());
}

TEST_F(SearchSessionTest, TheLteParametersReachTheSearchAtItsSetUp)
{
    FakeDataMgr data(Noise(100000, 0.1f, 5), 30.72e6);
    Session s;
    Set(s, P::StandardOn, true);
    Set(s, P::StandardType, static_cast<int>(StandardLTE));
    // The three values differ from the defaults 3, 1 and 2, so they can be told from a session
    // that passes on what it started with.
    Set(s, P::LTEBandwidthType, 1);
    Set(s, P::LTECyclicPrefixType, 2);
    Set(s, P::LTEModulationType, 4);
    // The LTE parameters are static members shared by the whole program. They are reset before the
    // run so that the values seen come from this session, and again at the end so that later tests
    // do not inherit them.
    searchtest::ResetLteInfo();
    s.Start();
    while (s.GetStatus() != Session::kStatusResultWindows)
        ASSERT_TRUE(s.Execute());
    EXPECT_EQ(CKLTEInfo::bandwidthType, 1);
    EXPECT_EQ(CKLTEInfo::cpType, 2);
    EXPECT_EQ(CKLTEInfo::modulationType, 4);
    EXPECT_EQ(s.GetMinBlockLength(), 2560); // the extended prefix's DMRS symbol: 512 + 2048 points
    searchtest::ResetLteInfo();
}

TEST_F(SearchSessionTest, BadSetUpsEndTheSearchWithOneMessage)
{
    struct Case {
        const char* message;
        std::function<void(Session&, FakeDataMgr&)> arrange;
    };
    const Case cases[] = {
        {"No search type selected.\nTo select a search type, open one of the search dialogs and press Apply.",
         [](Session& s, FakeDataMgr&) { Set(s, P::CarrierOn, false); }},
        {"No search type selected.\nTo select a search type, open one of the search dialogs and press Apply.",
         [](Session& s, FakeDataMgr&) {
             Set(s, P::CarrierOn, false);
             // The pruning's input is by default the current search's results, and no search is on
             // that would make any, so this is refused in the same words as no kind at all.
             Set(s, P::CarrierPruningOn, true);
         }},
        {"No valid communications standard selected.", [](Session& s, FakeDataMgr&) { Set(s, P::StandardOn, true); }},
        {"Invalid carrier stepping increment.",
         [](Session& s, FakeDataMgr&) {
             Set(s, P::StandardOn, true);
             Set(s, P::StandardType, 1);
             Set(s, P::StandardStepOn, true);
             Set(s, P::StandardStepIncrement, 0.0);
         }},
        {"Invalid carrier stepping increment.",
         [](Session& s, FakeDataMgr&) {
             // A carrier step that would never end: 0.5 Hz (below the
             // setting's resolution) and 1 Hz at a carrier where a double
             // cannot tell the two apart.
             Set(s, P::StandardOn, true);
             Set(s, P::StandardType, 1);
             Set(s, P::StandardStepOn, true);
             Set(s, P::StandardStepIncrement, 0.5);
         }},
        {"Invalid carrier stepping increment.",
         [](Session& s, FakeDataMgr&) {
             Set(s, P::StandardOn, true);
             Set(s, P::StandardType, 1);
             Set(s, P::StandardStepOn, true);
             // Near 1e17 neighbouring doubles are 16 apart, so adding 1 Hz gives the same number
             // back and a loop over the carriers would stand still.
             Set(s, P::StandardCarrierFreq, 1e17);
             Set(s, P::StandardStepIncrement, 1.0);
         }},
        {"Invalid carrier stepping range.",
         [](Session& s, FakeDataMgr&) {
             Set(s, P::StandardOn, true);
             Set(s, P::StandardType, 1);
             // The recording runs at 1 MHz, so carriers can lie up to 500 kHz from the centre; the
             // range of 600 kHz set next goes past that.
             Set(s, P::StandardStepOn, true);
             Set(s, P::StandardStepRange, 6e5); // above half the rate
         }},
        {"The sample rate of the input file is too low for the selected standards.",
         [](Session& s, FakeDataMgr& d) {
             d.info.sampleRate = 1000.0; // 8 us is no sample at all
             Set(s, P::StandardOn, true);
             Set(s, P::StandardType, static_cast<int>(Standard80211ag));
         }},
        {"The waveform file is too short for the sample rate of the input file.",
         [](Session& s, FakeDataMgr& d) {
             d.waveform = Noise(10, 1.0f, 1);
             // Ten samples at 1 GHz last 10 ns, which is a hundredth of a sample at the
             // recording's 1 MHz.
             d.waveformRate = 1e9;
             Set(s, P::WaveformOn, true);
         }},
        {"The waveform file for waveform searching is too large.\nPlease reduce the size of the waveform file.",
         [](Session& s, FakeDataMgr& d) {
             // 10,000,000 recording samples: one reference per read, which
             // would never get past its overlap.
             d.waveform = Noise(1000, 1.0f, 1);
             // 1000 samples at 1 kHz last one second, which is 10,000,000 samples at the
             // recording's 10 MHz. The 12,000,000 points claimed below keep the recording longer
             // than the reference, so the complaint is about the size of the waveform and not
             // about too few points.
             d.waveformRate = 1e3;
             d.info.sampleRate = 1e7;
             d.info.numPoints = 12000000;
             Set(s, P::WaveformOn, true);
         }},
        {"Not enough points in the input file for the selected search.",
         [](Session& s, FakeDataMgr& d) {
             d.waveform = Noise(2000, 1.0f, 1);
             d.waveformRate = 1e6;
             Set(s, P::WaveformOn, true);
         }},
        {"Not enough points in the input file for the selected search RBW.\nPlease increase the search RBW.",
         [](Session& s, FakeDataMgr&) {
             Set(s, P::CarrierAutoRBW, false);
             Set(s, P::CarrierRBW, 1000.0);
         }},
        {"The search start time is not earlier than the search stop time.\nPlease enter a stop time later than "
         "the start time.",
         [](Session& s, FakeDataMgr&) {
             OnlyPulse(s);
             // The automatic range has to be off, or the times entered next would be replaced by
             // the whole recording. Equal times are refused as well: the start must be earlier
             // than the stop.
             Set(s, P::PulseAutoTime, false);
             Set(s, P::PulseStartTime, 0.0005);
             Set(s, P::PulseStopTime, 0.0005);
         }},
        {"The search start time is later than the end of the file.\nPlease enter a valid start time.",
         [](Session& s, FakeDataMgr&) {
             OnlyPulse(s);
             Set(s, P::PulseAutoTime, false);
             // 1000 points at 1 MHz end after 1 ms, so 0.5 s lies past the end. The stop time is
             // still 1 s, which keeps the check of start against stop from answering first.
             Set(s, P::PulseStartTime, 0.5);
         }},
        {"Invalid resolution bandwidth.",
         [](Session& s, FakeDataMgr&) {
             lvtest::TempFolder dir;
             // A set refuses an RBW of zero, so it is brought in by a recall, which stores what it
             // reads. This covers the check made when the search is set up.
             lvtest::WriteWholeFile(dir.File("bad.config"), "Search:Carrier:Auto RBW = 0\nSearch:Carrier:RBW = 0\n");
             CKAppState::ScopedFile file(dir.File("bad.config"));
             s.RecallSettings();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        FakeDataMgr data(Noise(1000, 0.1f, 2), 1e6);
        Session s;
        c.arrange(s, data);
        s.Start();
        std::string error;
        const std::vector<uint32_t> trace = RunSteps(s, &error);
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(trace.back(), Session::kStatusIdle);
        EXPECT_TRUE(GetBool(s, P::Done));
        // The mistakes are found during the set-up. Had one come up later, blocks would have been
        // read for a search that cannot run.
        EXPECT_TRUE(data.Reads().empty()) << "no block was read";
        EXPECT_EQ(PaneText(), " ");
        for (int kind = 1; kind <= 6; ++kind)
            EXPECT_FALSE(CKSearchWorkingFiles::IsBusy(kind));
    }
}

TEST_F(SearchSessionTest, TimesAreRoundedToSamplesAndAShortRangeGivesNoBlock)
{
    FakeDataMgr data(Noise(10000, 1e-4f, 4), 1e6);
    Session s;
    OnlyPulse(s);
    Set(s, P::PulseAutoTime, false);
    Set(s, P::PulseStartTime, 0.0012345678);
    Set(s, P::PulseStopTime, 0.0050000004);
    s.Start();
    RunSteps(s);
    // 0.0012345678 s is 1234.5678 samples and rounds up to 1235; 0.0050000004 s is 5000.0004 and
    // rounds down to 5000. The one read then holds 5000 - 1235 = 3765 points.
    EXPECT_EQ(s.GetStartSample(), 1235);
    EXPECT_EQ(s.GetStopSample(), 5000);
    // The pulse search takes a range shorter than its block as one block.
    EXPECT_EQ(data.Reads(), (Reads{{1235, 3765}}));

    // The waveform search needs its minimum block: nothing is read.
    FakeDataMgr waveformData(Noise(10000, 1e-4f, 4), 1e6);
    waveformData.waveform = Noise(800, 1.0f, 9);
    waveformData.waveformRate = 1e6;
    Session w;
    Set(w, P::WaveformOn, true);
    Set(w, P::WaveformAutoTime, false);
    Set(w, P::WaveformStartTime, 0.0);
    // 0.0007 s is 700 samples, fewer than the 800 of the reference. The read step therefore goes
    // straight to the end test and the run finishes normally, with an empty window and no error.
    Set(w, P::WaveformStopTime, 0.0007);
    // Take also empties the log, so the lines of the pulse run are not counted with those of the
    // waveform run.
    results.Take();
    w.Start();
    EXPECT_EQ(Compact(RunSteps(w)), "01000000 02000001 02000002 02000004 02000007 [03000002 03000008] 04000000 "
                                    "05000000");
    EXPECT_TRUE(waveformData.Reads().empty());
    EXPECT_EQ(results.Take(), (std::vector<std::string>{"23 2", "24 2 1", "26 2"}));
}

TEST_F(SearchSessionTest, StopDeliversTheFinalResultsAndSkipsThePruning)
{
    FakeDataMgr data(PulseRecording(3000000, 100, 100), 1e6);
    Session s;
    OnlyPulse(s);
    Set(s, P::PulsePruningOn, true);
    s.Start();
    // Stops after the first block has been searched but before its results are sent, which is
    // where a careless stop would lose them.
    while (s.GetStatus() != Session::kStatusProgress)
        ASSERT_TRUE(s.Execute());
    s.RequestStop();
    const std::vector<uint32_t> trace = RunSteps(s);
    EXPECT_EQ(Compact(trace), "03000007 03000008 04000000 05000000") << "the block's results go out first";
    // The block after it was read ahead while it was searched; the stop
    // drops it.
    EXPECT_EQ(data.Reads(), (Reads{{0, 1048576}, {1048576, 1048576}}));
    EXPECT_EQ(results.Take(), (std::vector<std::string>{"23 4", "23 6", "24 4 1", "24 6 1", "NumResults 4 = 1",
                                                        "25 4"}))
        << "no pulse pruning result";

    // A stop during the set-up takes effect at the first running step; one
    // before the start step is dropped by it.
    Session t;
    OnlyPulse(t);
    // This request comes before Start and is dropped by the start step, so a stop left from an
    // earlier run cannot end a new one. The request made further down, after that step, is kept
    // through the set-up until the first read step.
    t.RequestStop();
    t.Start();
    t.Execute();
    EXPECT_EQ(t.GetStatus(), Session::kStatusRange) << "the early stop was dropped";
    t.RequestStop();
    EXPECT_EQ(Compact(RunSteps(t)), "02000002 02000006 02000007 [03000002 03000008] 04000000 05000000");
    EXPECT_EQ(data.Reads().size(), 2u) << "no read after the stop";
}

TEST_F(SearchSessionTest, AStopBeforeThePruningSkipsItAndDeliversTheFinalMessageOnce)
{
    FakeDataMgr data(PulseRecording(200000, 100, 100), 1e6);
    Session s;
    OnlyPulse(s);
    Set(s, P::PulsePruningOn, true);
    s.Start();
    while (s.GetStatus() != Session::kStatusPruning)
        ASSERT_TRUE(s.Execute());
    s.RequestStop();
    // The pruning word is still in the trace, but that step does no pruning: it goes back to the
    // end test, which leads to finishing. The final pulse message must not be sent a second time
    // on this way round.
    EXPECT_EQ(Compact(RunSteps(s)), "03000009 03000008 04000000 05000000");
    const std::vector<std::string> got = results.Take();
    EXPECT_EQ(std::count(got.begin(), got.end(), "25 4"), 1);
    EXPECT_EQ(std::count(got.begin(), got.end(), "25 6"), 0);
    EXPECT_FALSE(CKSearchWorkingFiles::IsBusy(SearchResultPulse));
}

TEST_F(SearchSessionTest, AFileShorterThanItsInformationEndsTheSearch)
{
    // The file holds 600,000 points but says 1,200,000: once the reads get
    // nothing new the search ends instead of reading the same points again.
    WaveformCase c = PlantReference(600000, {100000});
    FakeDataMgr data(c.recording, 1e6);
    // Changed after the data manager was built, so the information promises twice as many points
    // as the recording holds.
    data.info.numPoints = 1200000;
    data.waveform = c.reference;
    data.waveformRate = 1e6;
    Session s;
    Set(s, P::WaveformOn, true);
    s.Start();
    std::string error;
    // The limit of 1000 steps makes a search that reads the same points for ever fail the test
    // instead of hanging it.
    RunSteps(s, &error, 1000);
    EXPECT_EQ(error, "");
    // The second read gets the 100,000 points from 500,000 to the real end at 600,000. The third
    // starts an overlap back at 599,500 and gets 500 points that were all seen before, so nothing
    // is new and the search ends. The list shows the lengths asked for, not those received.
    EXPECT_EQ(data.Reads(), (Reads{{0, 500500}, {500000, 500500}, {599500, 500500}}));
    EXPECT_EQ(results.Take().back(), "26 2");
}

TEST_F(SearchSessionTest, AStatusWordThatNamesNoStepEndsTheSearch)
{
    Session s;
    // The set takes this word because it has a low part, although no step goes by it. The first
    // Execute raises the error, and the session must come out of it idle and not try the word
    // again.
    Set(s, P::Status, 0x00000005);
    std::string error;
    RunSteps(s, &error);
    EXPECT_EQ(error, "Invalid session status.");
    EXPECT_TRUE(s.IsDone());
}

TEST_F(SearchSessionTest, AChangedSettingStartsTheSearchAgain)
{
    FakeDataMgr data(PulseRecording(3000000, 1500000, 100), 1e6);
    Session s;
    OnlyPulse(s);
    s.Start();
    while (s.GetStatus() != Session::kStatusEndTest)
        ASSERT_TRUE(s.Execute());
    // A change within the tolerance goes unnoticed; a real one restarts.
    Set(s, P::PulseThreshold, -40.005f);
    // From the end test the session goes on to the next read, which shows that 0.005 dB was too
    // little to count. The next step, after a change of 10 dB, goes back to the start instead of
    // reading.
    ASSERT_TRUE(s.Execute());
    EXPECT_EQ(s.GetStatus(), Session::kStatusReadBlock);
    Set(s, P::PulseThreshold, -30.0f);
    ASSERT_TRUE(s.Execute());
    EXPECT_EQ(s.GetStatus(), Session::kStatusStart);
    RunSteps(s);
    // The second block, read ahead while the first was searched, is dropped
    // by the restart, which reads from the start again.
    EXPECT_EQ(data.Reads(),
              (Reads{{0, 1048576}, {1048576, 1048576}, {0, 1048576}, {1048576, 1048576}, {2097152, 902848}}));
    const std::vector<std::string> got = results.Take();
    EXPECT_EQ(std::count(got.begin(), got.end(), "23 4"), 2);
    EXPECT_EQ(std::count(got.begin(), got.end(), "24 4 1"), 2);
    EXPECT_EQ(got.back(), "25 4");
}

TEST_F(SearchSessionTest, AnErrorLeavesTheSessionIdleWithWhatWasDelivered)
{
    FakeDataMgr data(PulseRecording(3000000, 1000, 100), 1e6);
    // Lets the read at 0 through and fails those after it. The block ahead is fetched while the
    // first is being searched, so the failure can come early; it is held back until the read step,
    // after the first block's pulse has been delivered.
    data.beforeRead = [](int64_t first, int32_t) {
        if (first > 0)
            throw new CKError("Error reading the data file.");
    };
    Session s;
    OnlyPulse(s);
    s.Start();
    std::string error;
    const std::vector<uint32_t> trace = RunSteps(s, &error);
    EXPECT_EQ(error, "Error reading the data file.");
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(trace[trace.size() - 2], Session::kStatusReadBlock);
    EXPECT_EQ(trace.back(), Session::kStatusIdle);
    EXPECT_TRUE(s.IsDone());
    EXPECT_EQ(PaneText(), " ");
    EXPECT_EQ(bar.GetLastPos(3), 0);
    EXPECT_FALSE(CKSearchWorkingFiles::IsBusy(SearchResultPulse));
    EXPECT_EQ(results.Take(), (std::vector<std::string>{"23 4", "24 4 1", "NumResults 4 = 1", "25 4"}))
        << "the final show, of what was delivered";
}

TEST_F(SearchSessionTest, RbwAdviceIsShownOrLoggedAndTheSearchGoesOn)
{
    FakeDataMgr data(ToneRecording(50000, 1e6), 1e6);
    // 40 kHz is the sample rate of 1 MHz divided by 25. The text is built with FormatFrequency, as
    // the session's own message is expected to be, so the test does not fix how a frequency is
    // written.
    const std::string advice = "The RBW value of " + FormatFrequency(50e3) +
                               " is larger\nthan the suggested maximum value of " + FormatFrequency(40e3) +
                               ".\nThis could lead to an excessive number of results.";
    // The name is filled in only when no error log is in use; otherwise the assertion below ends
    // the test before it could delete a log that belongs to something else.
    const std::string log = CKError::GetErrorLogFileName().empty() ? "Lumivra error log.txt" : "";
    ASSERT_FALSE(log.empty());
    std::remove(log.c_str());
    for (bool remote : {false, true}) {
        SCOPED_TRACE(remote ? "remote client" : "local user");
        if (remote) {
            CKError::EnableErrorLog();
            gRemoteClientConnected = true;
        }
        Session s;
        Set(s, P::CarrierAutoRBW, false);
        Set(s, P::CarrierRBW, 50e3); // above fs / 25
        const std::size_t before = prompter.CallCount();
        std::string error;
        s.Start();
        RunSteps(s, &error);
        // The flag is global, so it is cleared right after the run and before any check that can
        // leave the test early.
        gRemoteClientConnected = false;
        EXPECT_EQ(error, "");
        EXPECT_EQ(results.Take().back(), "26 1") << "the search ran to its end";
        if (!remote) {
            ASSERT_EQ(prompter.CallCount(), before + 1);
            EXPECT_EQ(prompter.Calls().back().box.text, advice);
            EXPECT_EQ(prompter.Calls().back().box.caption, "Information");
        } else {
            EXPECT_EQ(prompter.CallCount(), before) << "no box while a client is connected";
            // The log writes a message on one line, its line feeds as "\n".
            std::string logged;
            for (const char c : advice)
                logged += c == '\n' ? std::string("\\n") : std::string(1, c);
            EXPECT_NE(lvtest::ReadWholeFile(log).find("Error: " + logged + "\nCall Stack: "), std::string::npos);
        }
    }
    // The log is released before its file is removed, since some platforms do not delete a file
    // that is still open.
    CKError::ReleaseErrorLog();
    std::remove(log.c_str());
}

TEST_F(SearchSessionTest, AWaveformTooLargeForMemoryEndsTheSearchQuietly)
{
    FakeDataMgr data(Noise(1000, 0.1f, 2), 1e6);
    data.waveformErrorCode = 1;
    Session s;
    Set(s, P::WaveformOn, true);
    s.Start();
    // The waveform step leads straight to finishing. No block is read and RunSteps meets no error:
    // the user learns of it from one message box, after which the session is idle as after any
    // other run.
    EXPECT_EQ(Compact(RunSteps(s)), "01000000 02000001 04000000 05000000");
    ASSERT_EQ(prompter.CallCount(), 1u);
    EXPECT_EQ(prompter.Calls()[0].box.text, "Error allocating memory while reading the waveform file.\nThis is "
                                            "probably due to the waveform file being too large.");
    EXPECT_EQ(results.Take(), std::vector<std::string>{"23 2"}) << "the last waveform results are gone all the same";
}

} // namespace
