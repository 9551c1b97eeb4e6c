// The playback session's hand-off of blocks and spectra to a display thread:
// every copy arrives once and in order without the sender waiting for it,
// the sender waits (bounded) only on a full ring, a receiver that stops
// serving frees the ring instead of holding the sender, a reset withdraws
// what is still queued, and a receiver's error comes back to the sender.
#include "framework/CKError.h"
#include "framework/CKUIThread.h"
#include "platform/Event.h"
#include "playback/CKLVDisplayFeed.h"
#include "signal/CKCArray.h"
#include "signal/CKCArrayFD.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using TDFeed = CKLVDisplayFeed<CKCArrayTD>;
using SpectrumFeed = CKLVDisplayFeed<CKCSpectrumArray>;

constexpr int kData = 1;
constexpr int kBadData = 7;

// A display thread that notes what it is handed (its own copy of the first
// sample, with the parameter id and plot), and that can be held in a
// handler as a display busy elsewhere is.
class Receiver : public CKUIThread {
public:
    Receiver() : CKUIThread("Receiver") {}
    ~Receiver() override
    {
        gate.Set();
        StopThread();
    }

    struct Got {
        int paramType;
        int plot;
        float first;
        int points;
        const void* array = nullptr;      // the copy it was handed
        std::vector<float> levels = {};   // what came with a spectrum, if anything
        bool hasLevels = false;
    };
    std::vector<Got> Received()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return got_;
    }

    plat::Event gate{true};

protected:
    void OnMsgSetParam(CKGetSetData& r) override
    {
        gate.Wait();
        if (r.paramType == kBadData)
            throw new CKError("The data do not suit the plot.");
        std::lock_guard<std::mutex> hold(lock_);
        if (r.dataType == GetSetDataType::TimeArray) {
            const auto* a = static_cast<const CKCArrayTD*>(r.pointerValue);
            got_.push_back({r.paramType, r.index, a->data[0].re, a->numPoints, a});
        } else {
            const auto* a = static_cast<const CKCSpectrumArray*>(r.pointerValue);
            Got g{r.paramType, r.index, a->data[0].re, a->numPoints, a};
            if (const float* levels = lvplayback::FedLevels(r)) {
                g.hasLevels = true;
                g.levels.assign(levels, levels + a->numPoints);
            }
            got_.push_back(std::move(g));
        }
    }

private:
    std::mutex lock_;
    std::vector<Got> got_;
};

CKCArrayTD Block(float first, int points = 16)
{
    std::vector<CKComplex> samples(static_cast<std::size_t>(points), CKComplex(0.0f, 0.0f));
    samples[0] = CKComplex(first, 0.0f);
    return CKCArrayTD(points, samples.data(), 1e6, 0.0);
}

std::string Text(CKError* e)
{
    std::string text = e->GetMessage() ? e->GetMessage() : "";
    delete e;
    return text;
}

TEST(DisplayFeedTest, EveryCopyArrivesOnceInOrderAndTheSenderReusesItsArray)
{
    Receiver display;
    ASSERT_TRUE(display.StartThread());
    TDFeed feed;
    const TDFeed::Target both[] = {{kData, 3}, {kData, 5}};
    CKCArrayTD block = Block(0.0f);
    // Three times the ring: copies are reused once served.
    const int n = 3 * TDFeed::RingLength(16);
    for (int i = 0; i < n; ++i) {
        while (!feed.WaitForRoom(50)) {
        }
        block.data[0] = CKComplex(static_cast<float>(i), 0.0f);
        feed.Send(&display, block, both, i % 3 == 0 ? 1 : 2);
        // The sender's array is its own again at once.
        block.data[0] = CKComplex(-1.0f, 0.0f);
    }
    ASSERT_TRUE(feed.WaitForAll(10000));
    const auto got = display.Received();
    std::vector<Receiver::Got> expected;
    for (int i = 0; i < n; ++i) {
        expected.push_back({kData, 3, static_cast<float>(i), 16});
        if (i % 3 != 0)
            expected.push_back({kData, 5, static_cast<float>(i), 16});
    }
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
        ASSERT_EQ(got[k].plot, expected[k].plot) << k;
        ASSERT_EQ(got[k].first, expected[k].first) << k;
        ASSERT_EQ(got[k].points, 16) << k;
    }
}

// Whether `display` has been handed `count` copies within ten seconds.
bool Receives(Receiver& display, std::size_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (display.Received().size() < count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return display.Received().size() == count;
}

// Copies are held back, so that a display wakes once for several: they go
// when a batch is full, when the next copy comes after the oldest held one
// has waited kHoldMs, or when the sender flushes; never one at a time.
TEST(DisplayFeedTest, HeldCopiesGoAsAFullBatchAfterTheirHoldTimeOrOnAFlush)
{
    Receiver display;
    ASSERT_TRUE(display.StartThread());
    TDFeed feed;
    const TDFeed::Target one[] = {{kData, 3}};
    CKCArrayTD block = Block(0.0f);
    auto send = [&](int i) {
        block.data[0] = CKComplex(static_cast<float>(i), 0.0f);
        feed.Send(&display, block, one, 1);
    };

    // A lone copy stays with the sender, however long.
    send(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(4 * TDFeed::kHoldMs));
    EXPECT_TRUE(display.Received().empty());
    // The next one finds it held past its time: both go.
    send(1);
    EXPECT_TRUE(Receives(display, 2));

    // A full batch goes without a flush, at any pace: half the ring.
    const int batch = TDFeed::Batch(16);
    EXPECT_EQ(batch, TDFeed::kEntries / 2);
    const auto batchStart = std::chrono::steady_clock::now();
    for (int i = 2; i < 2 + batch; ++i)
        send(i);
    // Only sends quicker than the hold time show it: on a busy machine the
    // hold lets part of the batch go first, and the rest then waits for the
    // next send or a flush.
    if (std::chrono::steady_clock::now() - batchStart < std::chrono::milliseconds(TDFeed::kHoldMs))
        EXPECT_TRUE(Receives(display, 2 + batch));
    else
        feed.Flush();
    EXPECT_TRUE(Receives(display, 2 + batch));

    // What a flush finds held goes at once.
    send(100);
    feed.Flush();
    EXPECT_TRUE(Receives(display, 3 + batch));
    const auto got = display.Received();
    EXPECT_EQ(got.back().first, 100.0f);
    for (int i = 0; i < 2 + batch; ++i)
        ASSERT_EQ(got[static_cast<std::size_t>(i)].first, static_cast<float>(i)) << i;
    ASSERT_TRUE(feed.WaitForAll(10000));
}

TEST(DisplayFeedTest, ASpectrumKeepsItsAxisAndTimesAndNoTargetSendsNothing)
{
    Receiver display;
    ASSERT_TRUE(display.StartThread());
    SpectrumFeed feed;
    std::vector<CKComplex> bins(8, CKComplex(2.5f, 0.0f));
    CKCSpectrumArray spectrum;
    spectrum.Set(8, bins.data(), 100.0, 10.0);
    spectrum.blockCenterTime = 1.25;
    feed.Send(&display, spectrum, nullptr, 0);
    const SpectrumFeed::Target one[] = {{2, 9}};
    feed.Send(&display, spectrum, one, 1);
    ASSERT_TRUE(feed.WaitForAll(10000));
    const auto got = display.Received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].paramType, 2);
    EXPECT_EQ(got[0].plot, 9);
    EXPECT_EQ(got[0].first, 2.5f);
    EXPECT_EQ(got[0].points, 8);
}

TEST(DisplayFeedTest, AFullRingWaitsBoundedAndABusyDisplayCatchesUp)
{
    Receiver display;
    ASSERT_TRUE(display.StartThread());
    display.gate.Reset(); // busy in its first handler
    TDFeed feed;
    const TDFeed::Target one[] = {{kData, 3}};
    for (int i = 0; i < TDFeed::RingLength(16); ++i) {
        ASSERT_TRUE(feed.WaitForRoom(0)) << i;
        feed.Send(&display, Block(static_cast<float>(i)), one, 1);
    }
    // Full: the wait gives up after its bound, and so does the drain.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(feed.WaitForRoom(30));
    EXPECT_FALSE(feed.WaitForAll(30));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    display.gate.Set();
    ASSERT_TRUE(feed.WaitForAll(10000));
    EXPECT_EQ(display.Received().size(), static_cast<std::size_t>(TDFeed::RingLength(16)));
}

// A sender that fills the next copy itself (a block cut straight into it)
// hands out exactly what it wrote, and gets that copy again only once the
// display has done with it: never while a display still reads it.
TEST(DisplayFeedTest, AClaimedCopyGoesAsWrittenAndIsNotReusedWhileADisplayReadsIt)
{
    Receiver display;
    ASSERT_TRUE(display.StartThread());
    display.gate.Reset(); // busy in its first handler, the first copy in hand
    TDFeed feed;
    const TDFeed::Target one[] = {{kData, 3}};
    const CKCArrayTD model = Block(0.0f, 24);
    auto fill = [&](CKCArrayTD* into, int i) {
        into->Set(&model);
        into->data[0] = CKComplex(static_cast<float>(i), 0.0f);
    };

    // A claim that is not handed out, or handed to no target, leaves the copy free.
    CKCArrayTD* first = feed.Claim(24);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(feed.Claim(24), first);
    fill(first, -1);
    feed.SendClaimed(&display, one, 0);
    EXPECT_EQ(feed.Claim(24), first);

    std::vector<const CKCArrayTD*> inFlight;
    const int ring = TDFeed::RingLength(24);
    for (int i = 0; i < ring; ++i) {
        ASSERT_TRUE(feed.WaitForRoom(0)) << i;
        CKCArrayTD* into = feed.Claim(24);
        // None of the copies still on their way.
        ASSERT_EQ(std::find(inFlight.begin(), inFlight.end(), into), inFlight.end()) << i;
        inFlight.push_back(into);
        fill(into, i);
        feed.SendClaimed(&display, one, 1);
    }
    EXPECT_EQ(inFlight.front(), first);
    feed.Flush();
    // Every copy is on its way: the next claim waits until the display has
    // done with the oldest (its first, held in its handler).
    EXPECT_FALSE(feed.WaitForRoom(30));
    EXPECT_TRUE(display.Received().empty());
    display.gate.Set();
    CKCArrayTD* again = feed.Claim(24);
    EXPECT_EQ(again, first);
    ASSERT_GE(display.Received().size(), 1u);
    fill(again, ring);
    feed.SendClaimed(&display, one, 1);
    ASSERT_TRUE(feed.WaitForAll(10000));

    const auto got = display.Received();
    ASSERT_EQ(got.size(), static_cast<std::size_t>(ring + 1));
    for (int i = 0; i <= ring; ++i) {
        ASSERT_EQ(got[static_cast<std::size_t>(i)].first, static_cast<float>(i)) << i;
        ASSERT_EQ(got[static_cast<std::size_t>(i)].points, 24) << i;
    }
}

TEST(DisplayFeedTest, ADisplayThatStopsServingFreesTheRingAndRefusesMore)
{
    auto display = std::make_unique<Receiver>();
    ASSERT_TRUE(display->StartThread());
    display->gate.Reset();
    TDFeed feed;
    const TDFeed::Target one[] = {{kData, 3}};
    for (int i = 0; i < 10; ++i)
        feed.Send(display.get(), Block(static_cast<float>(i)), one, 1);
    feed.Flush();
    // The thread ends: what waits in its queue is dropped, which is no error.
    display->Thread().PostQuit();
    display->gate.Set();
    display->WaitForExit();
    EXPECT_TRUE(feed.WaitForAll(10000));
    try {
        feed.Send(display.get(), Block(1.0f), one, 1);
        feed.Flush();
        ADD_FAILURE() << "a stopped display took a copy";
    } catch (CKError* e) {
        EXPECT_EQ(Text(e), CKThreadQueue::kNotServingText);
    }
    EXPECT_TRUE(feed.WaitForRoom(0));
}

TEST(DisplayFeedTest, AResetWithdrawsTheQueuedCopiesAndNothingElse)
{
    Receiver display;
    ASSERT_TRUE(display.StartThread());
    display.gate.Reset();
    TDFeed feed;
    const TDFeed::Target one[] = {{kData, 3}};
    feed.Send(&display, Block(0.0f), one, 1);
    feed.Flush(); // taken, and held in the handler
    ASSERT_TRUE([&] {
        for (int i = 0; i < 500 && display.Count() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return display.Count() == 0;
    }());
    for (int i = 1; i < 6; ++i)
        feed.Send(&display, Block(static_cast<float>(i)), one, 1);
    EXPECT_EQ(display.Count(), 0) << "held back until the batch is full or flushed";
    feed.Flush();
    ASSERT_TRUE(display.PutMessage(MsgPlotDrawPlot, 3, 0));
    EXPECT_EQ(display.RemoveMessagesIf(&lvplayback::IsFeedMessage), 5);
    EXPECT_EQ(display.Count(), 1); // the other message stays
    display.gate.Set();
    ASSERT_TRUE(feed.WaitForAll(10000));
    const auto got = display.Received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, 0.0f);
}

TEST(DisplayFeedTest, ADisplaysErrorComesBackToTheSenderOnce)
{
    Receiver display;
    ASSERT_TRUE(display.StartThread());
    TDFeed feed;
    const TDFeed::Target bad[] = {{kBadData, 3}};
    feed.Send(&display, Block(1.0f), bad, 1);
    try {
        feed.WaitForAll(10000);
        ADD_FAILURE() << "the error was lost";
    } catch (CKError* e) {
        EXPECT_EQ(Text(e), "The data do not suit the plot.");
    }
    // The copy is free again; the error is not raised twice.
    EXPECT_TRUE(feed.WaitForAll(0));
}

// The ring holds as many copies as the 32 MiB budget allows at 8 bytes a
// sample, between 64 and 256: small arrays get the whole ring, the biggest
// that fit (65,536 samples, 512 KiB) 64 copies.
TEST(DisplayFeedTest, TheRingHoldsWhatTheBudgetAllowsForTheArraysSize)
{
    struct Case {
        int64_t points;
        int ring;
    };
    for (const Case c : {Case{1, 256}, Case{501, 256}, Case{1839, 256}, Case{16384, 256}, Case{16385, 255},
                         Case{20000, 209}, Case{32768, 128}, Case{65536, 64}}) {
        EXPECT_EQ(TDFeed::RingLength(c.points), c.ring) << c.points;
        EXPECT_EQ(TDFeed::Batch(c.points), c.ring / 2) << c.points;
        EXPECT_TRUE(TDFeed::Fits(c.points)) << c.points;
    }
    EXPECT_FALSE(TDFeed::Fits(65537));
}

// A copy of another size changes the ring's length only once every copy on
// its way is back; then the budget bounds the copies of the new size.
TEST(DisplayFeedTest, ANewSizeWaitsForTheCopiesOfTheOldAndKeepsToTheBudget)
{
    Receiver display;
    ASSERT_TRUE(display.StartThread());
    display.gate.Reset(); // busy in its first handler
    TDFeed feed;
    const TDFeed::Target one[] = {{kData, 3}};
    for (int i = 0; i < 3; ++i)
        feed.Send(&display, Block(static_cast<float>(i)), one, 1);
    feed.Flush();
    const int big = 65536;
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        feed.Send(&display, Block(3.0f, big), one, 1);
        sent = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(sent.load());
    display.gate.Set();
    sender.join();
    EXPECT_TRUE(sent.load());
    ASSERT_TRUE(feed.WaitForAll(10000));

    display.gate.Reset();
    const int ring = TDFeed::RingLength(big);
    for (int i = 0; i < ring; ++i) {
        ASSERT_TRUE(feed.WaitForRoom(0)) << i;
        feed.Send(&display, Block(static_cast<float>(4 + i), big), one, 1);
    }
    EXPECT_FALSE(feed.WaitForRoom(0));
    display.gate.Set();
    ASSERT_TRUE(feed.WaitForAll(10000));
    const auto got = display.Received();
    ASSERT_EQ(got.size(), static_cast<std::size_t>(4 + ring));
    for (int i = 0; i < 4 + ring; ++i) {
        ASSERT_EQ(got[static_cast<std::size_t>(i)].first, static_cast<float>(i)) << i;
        ASSERT_EQ(got[static_cast<std::size_t>(i)].points, i < 3 ? 16 : big) << i;
    }
}

TEST(DisplayFeedTest, ABlockTooBigForItsShareTravelsAsAWaitingRequest)
{
    Receiver display;
    ASSERT_TRUE(display.StartThread());
    TDFeed feed;
    const int big = static_cast<int>(TDFeed::kBudgetBytes / TDFeed::kMinEntries / sizeof(CKComplex)) + 1;
    CKCArrayTD block = Block(4.0f, big);
    EXPECT_FALSE(TDFeed::Fits(block));
    EXPECT_TRUE(TDFeed::Fits(Block(4.0f, big - 1)));
    const TDFeed::Target one[] = {{kData, 3}};
    feed.Send(&display, block, one, 1);
    // Served before Send returned.
    const auto got = display.Received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].points, big);
}

// One copy serves displays on two threads: each gets its own requests in
// order, both read the same copy, and the sender does not write that copy
// again while either display still has it.
TEST(DisplayFeedTest, OneCopyServesDisplaysOnTwoThreadsAndWaitsForBoth)
{
    Receiver plots;
    Receiver frame;
    ASSERT_TRUE(plots.StartThread());
    ASSERT_TRUE(frame.StartThread());
    frame.gate.Reset(); // busy in its first handler
    TDFeed feed;
    const TDFeed::Target targets[] = {{kData, 3, &plots}, {kData, 4, &frame}, {kData, 5, &frame}};
    const int ring = TDFeed::RingLength(16);
    for (int i = 0; i < ring; ++i) {
        ASSERT_TRUE(feed.WaitForRoom(0)) << i;
        feed.Send(nullptr, Block(static_cast<float>(i)), targets, 3);
    }
    feed.Flush();
    // The plots take every copy; the frame holds the first.
    ASSERT_TRUE(Receives(plots, static_cast<std::size_t>(ring)));
    EXPECT_FALSE(feed.WaitForRoom(30)) << "a copy was freed while a display still had it";
    EXPECT_TRUE(frame.Received().empty());
    frame.gate.Set();
    ASSERT_TRUE(feed.WaitForAll(10000));

    const auto p = plots.Received();
    const auto f = frame.Received();
    ASSERT_EQ(p.size(), static_cast<std::size_t>(ring));
    ASSERT_EQ(f.size(), static_cast<std::size_t>(2 * ring));
    for (int i = 0; i < ring; ++i) {
        const auto& a = p[static_cast<std::size_t>(i)];
        const auto& b = f[static_cast<std::size_t>(2 * i)];
        const auto& c = f[static_cast<std::size_t>(2 * i + 1)];
        ASSERT_EQ(a.plot, 3) << i;
        ASSERT_EQ(b.plot, 4) << i;
        ASSERT_EQ(c.plot, 5) << i;
        ASSERT_EQ(a.first, static_cast<float>(i)) << i;
        ASSERT_EQ(b.first, static_cast<float>(i)) << i;
        ASSERT_EQ(c.first, static_cast<float>(i)) << i;
        // One copy for all three.
        ASSERT_EQ(a.array, b.array) << i;
        ASSERT_EQ(b.array, c.array) << i;
    }
    // A target with no receiver of its own goes to the one the hand-off
    // names; with neither, nothing goes.
    const TDFeed::Target unnamed[] = {{kData, 7}};
    feed.Send(nullptr, Block(1.0f), unnamed, 1);
    feed.Send(&plots, Block(2.0f), unnamed, 1);
    ASSERT_TRUE(feed.WaitForAll(10000));
    ASSERT_EQ(plots.Received().size(), static_cast<std::size_t>(ring + 1));
    EXPECT_EQ(plots.Received().back().first, 2.0f);
}

// A spectrum's levels go with it to the displays that ask for them: dBm of
// each point's peak voltage over 50 ohms, 20 log10 |v| + 10 (1 V: 10 dBm),
// kept above -200 dBm by adding that floor's voltage, 10^(-210/20) V, first
// (so 0 V reads -200 and 1e-12 V -199.7296); the other displays, and
// requests from anyone but a feed, get none.
TEST(DisplayFeedTest, ASpectrumsLevelsGoOnlyToTheDisplaysThatAskForThem)
{
    Receiver display;
    ASSERT_TRUE(display.StartThread());
    SpectrumFeed feed;
    const std::vector<CKComplex> bins = {CKComplex(1.0f, 0.0f), CKComplex(0.1f, 0.0f), CKComplex(3.0f, 4.0f),
                                         CKComplex(0.0f, -0.01f), CKComplex(0.0f, 0.0f), CKComplex(1e-12f, 0.0f)};
    const std::vector<float> dbm = {10.0f, -10.0f, 23.9794f, -30.0f, -200.0f, -199.7296f};
    CKCSpectrumArray spectrum;
    spectrum.Set(static_cast<int>(bins.size()), bins.data(), 100.0, 10.0);
    const SpectrumFeed::Target targets[] = {{2, 9}, {3, 10, nullptr, true}, {4, 11, nullptr, true}};
    feed.Send(&display, spectrum, targets, 3);
    // The next hand-off reuses no copy that is still out, and one without
    // any display asking carries no levels.
    spectrum.data[0] = CKComplex(10.0f, 0.0f);
    feed.Send(&display, spectrum, targets, 1);
    ASSERT_TRUE(feed.WaitForAll(10000));
    // Anyone else's request: a plain spectrum, no levels.
    display.SetParam(&spectrum, 5, 12);

    const auto got = display.Received();
    ASSERT_EQ(got.size(), 5u);
    EXPECT_FALSE(got[0].hasLevels);
    for (std::size_t k : {std::size_t{1}, std::size_t{2}}) {
        ASSERT_TRUE(got[k].hasLevels) << k;
        ASSERT_EQ(got[k].levels.size(), dbm.size());
        for (std::size_t i = 0; i < dbm.size(); ++i)
            EXPECT_NEAR(got[k].levels[i], dbm[i], 1e-3) << k << " " << i;
    }
    EXPECT_EQ(got[3].first, 10.0f);
    EXPECT_FALSE(got[3].hasLevels);
    EXPECT_EQ(got[4].plot, 12);
    EXPECT_FALSE(got[4].hasLevels);
}

} // namespace
