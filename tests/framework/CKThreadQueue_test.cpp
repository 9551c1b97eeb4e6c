#include "framework/CKError.h"
#include "framework/CKThreadQueue.h"
#include "platform/Gui.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Payload bookkeeping: every dispose call is recorded with where it happened.
struct Dropped {
    intptr_t param1;
    std::string where;
};
std::mutex gDroppedLock;
std::vector<Dropped> gDropped;

void RecordDrop(const CKQueueMessage& m, const char* where)
{
    std::lock_guard<std::mutex> hold(gDroppedLock);
    gDropped.push_back({m.param1, where});
}

std::vector<Dropped> TakeDropped()
{
    std::lock_guard<std::mutex> hold(gDroppedLock);
    std::vector<Dropped> out;
    out.swap(gDropped);
    return out;
}

// Takes every waiting message and returns their param1 values.
std::vector<intptr_t> Drain(CKThreadQueue& q)
{
    std::vector<intptr_t> out;
    CKQueueMessage m;
    while (q.RetrieveMessage(&m))
        out.push_back(m.param1);
    return out;
}

std::vector<intptr_t> Range(intptr_t from, intptr_t to)
{
    std::vector<intptr_t> v;
    for (intptr_t i = from; i < to; ++i)
        v.push_back(i);
    return v;
}

TEST(CKThreadQueueTest, MessageIdsAreOneNumberingForTheProgram)
{
    // Every thread and the remote commands rely on these numbers.
    const std::pair<ThreadMsg, int> ids[] = {
        {MsgQuit, 1},
        {MsgGetParam, 2},
        {MsgSetParam, 3},
        {MsgSetParamNoWait, 4},
        {MsgSaveSettings, 5},
        {MsgRecallSettings, 6},
        {MsgPreset, 7},
        {MsgResetForNewFile, 8},
        {MsgSessionStart, 9},
        {MsgSessionStop, 10},
        {MsgSessionPause, 11},
        {MsgSessionContinue, 12},
        {MsgPlotShowPlot, 13},
        {MsgPlotCreatePlot, 14},
        {MsgPlotDestroyPlot, 15},
        {MsgPlotDrawPlot, 16},
        {MsgPlotResetPlot, 17},
        {MsgPlotSaveToFile, 18},
        {MsgPlotRearrangePlots, 19},
        {MsgSetWindowPosition, 20},
        {MsgShowDialog, 21},
        {MsgRefreshDialog, 22},
        {MsgSearchResultReset, 23},
        {MsgSearchResultShowWindow, 24},
        {MsgSearchResultShowResult, 25},
        {MsgSearchResultSortResult, 26},
        {MsgSearchResultSaveResult, 27},
    };
    for (const auto& [id, number] : ids)
        EXPECT_EQ(static_cast<int>(id), number);
    // A message is three pointer-sized values apart from its id, so a pointer
    // travels whole in either parameter.
    CKQueueMessage m;
    static_assert(sizeof(m.param1) == sizeof(void*) && sizeof(m.param2) == sizeof(void*));
    EXPECT_EQ(m.id, 0);
    EXPECT_EQ(m.param1, 0);
    EXPECT_EQ(m.param2, 0);
}

TEST(CKThreadQueueTest, UseBeforeInitializeIsACodingError)
{
    CKThreadQueue q;
    try {
        q.PutMessage(MsgQuit);
        FAIL() << "no error";
    } catch (CKError* e) {
        EXPECT_STREQ(e->GetMessage(), "Coding error: Initialize() must be called first.");
        EXPECT_STREQ(e->GetCallStack(), "CKThreadQueue::PutMessage\n");
        delete e;
    }
    CKQueueMessage m;
    EXPECT_FALSE(q.RetrieveMessage(&m));
    EXPECT_FALSE(q.IsMessageInQueue(MsgQuit, true));
    EXPECT_EQ(q.MessageEvent(), nullptr);
    // What such a message carries is freed with the refusal (ASan watches),
    // as a no-wait request to a worker that has not started yet does.
    try {
        q.PutMessageNoWait(CKQueueMessage(MsgSetParamNoWait, reinterpret_cast<intptr_t>(new int(7)), 0,
                                          &CKQueueMessage::DeleteParam1<int>));
        FAIL() << "no error";
    } catch (CKError* e) {
        EXPECT_STREQ(e->GetMessage(), "Coding error: Initialize() must be called first.");
        delete e;
    }

    q.Initialize();
    try {
        q.RetrieveMessage(nullptr);
        FAIL() << "no error";
    } catch (CKError* e) {
        EXPECT_STREQ(e->GetMessage(), "Null pointer to input parameter.");
        EXPECT_STREQ(e->GetCallStack(), "CKThreadQueue::RetrieveMessage\n");
        delete e;
    }
}

TEST(CKThreadQueueTest, ThirtyFitAndTheThirtyFirstSenderWaitsForRoom)
{
    CKThreadQueue q;
    q.Initialize();
    for (intptr_t i = 0; i < 30; ++i)
        ASSERT_TRUE(q.PutMessage(MsgSessionContinue, i, 0));
    EXPECT_EQ(q.Count(), 30);

    std::atomic<bool> put{false};
    std::thread sender([&] {
        q.PutMessage(MsgSessionContinue, 30, 0);
        put = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(put.load()) << "the 31st message must wait, not overwrite or drop";
    EXPECT_EQ(q.Count(), 30);

    CKQueueMessage m;
    ASSERT_TRUE(q.RetrieveMessage(&m));
    EXPECT_EQ(m.param1, 0);
    sender.join();
    EXPECT_TRUE(put.load());
    EXPECT_EQ(Drain(q), Range(1, 31)) << "the late message comes after the others";
}

TEST(CKThreadQueueTest, FifoAcrossTheWrap)
{
    // Each case: how many to put and take first (moving the read index), then a
    // second batch that wraps past slot 29.
    struct Case {
        int firstPut, firstTake, secondPut;
    };
    const Case cases[] = {{30, 30, 30}, {25, 20, 20}, {29, 29, 2}, {10, 1, 21}, {30, 29, 29}};
    for (const Case& c : cases) {
        CKThreadQueue q;
        q.Initialize();
        intptr_t next = 0;
        for (int i = 0; i < c.firstPut; ++i)
            q.PutMessage(1, next++, 0);
        std::vector<intptr_t> got;
        CKQueueMessage m;
        for (int i = 0; i < c.firstTake; ++i) {
            ASSERT_TRUE(q.RetrieveMessage(&m));
            got.push_back(m.param1);
        }
        for (int i = 0; i < c.secondPut; ++i)
            q.PutMessage(1, next++, 0);
        for (intptr_t v : Drain(q))
            got.push_back(v);
        EXPECT_EQ(got, Range(0, next)) << c.firstPut << "/" << c.firstTake << "/" << c.secondPut;
    }
}

TEST(CKThreadQueueTest, RemovalFromAWrappedRingKeepsOrder)
{
    // 25 put, 20 taken, 20 more put: the 25 waiting messages (values 20..44)
    // occupy slots 20..29 and then 0..14. Remove one at several positions:
    // first, before the wrap, at slot 29, at slot 0, after the wrap, last.
    const intptr_t positions[] = {20, 24, 29, 30, 35, 44};
    for (intptr_t victim : positions) {
        CKThreadQueue q;
        q.Initialize();
        auto idOf = [victim](intptr_t i) { return i == victim ? MsgSessionContinue : MsgSessionStart; };
        for (intptr_t i = 0; i < 25; ++i)
            q.PutMessage(idOf(i), i, 0);
        CKQueueMessage m;
        for (int i = 0; i < 20; ++i)
            q.RetrieveMessage(&m);
        for (intptr_t i = 25; i < 45; ++i)
            q.PutMessage(idOf(i), i, 0);
        ASSERT_TRUE(q.IsMessageInQueue(MsgSessionContinue, false));
        EXPECT_EQ(q.Count(), 25) << "a look without remove takes nothing";
        ASSERT_TRUE(q.IsMessageInQueue(MsgSessionContinue, true));
        EXPECT_EQ(q.Count(), 24);
        EXPECT_FALSE(q.IsMessageInQueue(MsgSessionContinue, false));
        // The next put lands behind the last remaining message.
        q.PutMessage(MsgSessionStart, 100, 0);
        std::vector<intptr_t> expected;
        for (intptr_t i = 20; i < 45; ++i)
            if (i != victim)
                expected.push_back(i);
        expected.push_back(100);
        EXPECT_EQ(Drain(q), expected) << "victim " << victim;
    }

    CKThreadQueue q;
    q.Initialize();
    EXPECT_FALSE(q.IsMessageInQueue(MsgQuit, false)) << "empty queue";
    EXPECT_FALSE(q.IsMessageInQueue(MsgQuit, true));
    for (int i = 0; i < 3; ++i)
        q.PutMessage(MsgSessionContinue, i, 0);
    // Only the oldest match goes; a loop removes them all.
    ASSERT_TRUE(q.IsMessageInQueue(MsgSessionContinue, true));
    EXPECT_EQ(Drain(q), (std::vector<intptr_t>{1, 2}));
}

TEST(CKThreadQueueTest, ALookForAMatchSeesTheWrappedRingAndWhatWaitsBehindIt)
{
    // The ring wrapped (values 20..49 in it, slot 29 then 0) and 50..54
    // behind it: a match is found wherever it waits, and looking
    // takes nothing.
    auto marked = [](const CKQueueMessage& m) { return m.param2 == 1; };
    for (intptr_t victim : {20, 29, 30, 49, 52, -1}) {
        CKThreadQueue q;
        q.Initialize();
        auto put = [&](intptr_t i) { q.PutMessageNoWait(CKQueueMessage(MsgSessionStart, i, i == victim ? 1 : 0)); };
        for (intptr_t i = 0; i < 25; ++i)
            put(i);
        CKQueueMessage m;
        for (int i = 0; i < 20; ++i)
            q.RetrieveMessage(&m);
        for (intptr_t i = 25; i < 55; ++i)
            put(i);
        EXPECT_EQ(q.AnyMessageIf(marked), victim >= 0) << "victim " << victim;
        EXPECT_EQ(q.Count(), 35);
    }
}

TEST(CKThreadQueueTest, EventIsSetExactlyWhileMessagesWait)
{
    CKThreadQueue q;
    q.Initialize();
    const plat::Event* event = q.MessageEvent();
    ASSERT_NE(event, nullptr);
    enum Op { Put, Take, Remove, Reinit };
    struct Step {
        Op op;
        int countAfter;
    };
    const Step steps[] = {{Put, 1}, {Put, 2}, {Take, 1}, {Take, 0}, {Put, 1}, {Remove, 0},
                          {Put, 1}, {Put, 2}, {Reinit, 0}, {Put, 1}, {Take, 0}};
    int i = 0;
    for (const Step& s : steps) {
        CKQueueMessage m;
        switch (s.op) {
        case Put: q.PutMessage(MsgPreset); break;
        case Take: q.RetrieveMessage(&m); break;
        case Remove: q.IsMessageInQueue(MsgPreset, true); break;
        case Reinit: q.Initialize(); event = q.MessageEvent(); break;
        }
        EXPECT_EQ(q.Count(), s.countAfter) << "step " << i;
        EXPECT_EQ(event->IsSet(), s.countAfter > 0) << "step " << i;
        EXPECT_EQ(q.WaitForMessage(0), s.countAfter > 0) << "step " << i;
        ++i;
    }
}

TEST(CKThreadQueueTest, DroppedMessagesFreeTheirPayloads)
{
    TakeDropped();
    CKThreadQueue q;
    q.Initialize();
    q.PutMessage(CKQueueMessage(MsgSetWindowPosition, 1, 0, &RecordDrop));
    q.PutMessage(CKQueueMessage(MsgSetWindowPosition, 2, 0, &RecordDrop));
    q.PutMessage(MsgPreset); // carries nothing
    q.Initialize();
    EXPECT_EQ(q.Count(), 0);
    auto dropped = TakeDropped();
    ASSERT_EQ(dropped.size(), 2u);
    EXPECT_EQ(dropped[0].param1, 1);
    EXPECT_EQ(dropped[1].where, "CKThreadQueue::Initialize");

    q.PutMessage(CKQueueMessage(MsgSearchResultSaveResult, 3, 0, &RecordDrop));
    q.PutMessage(CKQueueMessage(MsgSearchResultSaveResult, 4, 0, &RecordDrop));
    ASSERT_TRUE(q.IsMessageInQueue(MsgSearchResultSaveResult, true));
    dropped = TakeDropped();
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].param1, 3);
    EXPECT_EQ(dropped[0].where, "CKThreadQueue::IsMessageInQueue");

    // What is still queued when the queue goes away is freed too.
    {
        CKThreadQueue gone;
        gone.Initialize();
        gone.PutMessage(CKQueueMessage(MsgSetWindowPosition, 5, 0, &RecordDrop));
    }
    dropped = TakeDropped();
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].param1, 5);

    // The helper for heap objects.
    q.Initialize();
    q.PutMessage(CKQueueMessage(MsgSearchResultSaveResult, 0,
                                reinterpret_cast<intptr_t>(new std::string("results.carsrch")),
                                &CKQueueMessage::DeleteParam2<std::string>));
    q.Close(); // ASan reports the string if it is not freed
}

TEST(CKThreadQueueTest, AClosedQueueRefusesAtOnce)
{
    TakeDropped();
    CKThreadQueue q;
    q.Initialize();
    for (intptr_t i = 0; i < 30; ++i)
        q.PutMessage(CKQueueMessage(MsgPreset, i, 0, &RecordDrop));
    // A sender waiting for room is released by the close.
    std::atomic<int> result{-1};
    std::thread sender([&] { result = q.PutMessage(CKQueueMessage(MsgPreset, 30, 0, &RecordDrop)); });
    while (q.Count() < 30)
        std::this_thread::yield();
    q.Close();
    sender.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_TRUE(q.IsClosed());
    EXPECT_EQ(q.Count(), 0);
    EXPECT_FALSE(q.MessageEvent()->IsSet());
    EXPECT_EQ(TakeDropped().size(), 31u);

    // Far more posts than the ring holds: none of them waits.
    for (intptr_t i = 0; i < 40; ++i)
        EXPECT_FALSE(q.PutMessage(CKQueueMessage(MsgPreset, i, 0, &RecordDrop)));
    auto dropped = TakeDropped();
    ASSERT_EQ(dropped.size(), 40u);
    EXPECT_EQ(dropped[0].where, "CKThreadQueue::PutMessage");

    // A queue that never started is closed the same way.
    CKThreadQueue never;
    never.Close();
    EXPECT_FALSE(never.PutMessage(MsgQuit));
    q.Initialize();
    EXPECT_FALSE(q.IsClosed());
    EXPECT_TRUE(q.PutMessage(MsgQuit));
}

TEST(CKThreadQueueTest, TheOwnerNeverWaitsForItsOwnQueue)
{
    CKThreadQueue q;
    q.Initialize();
    q.SetOwnerThread(std::this_thread::get_id());
    for (intptr_t i = 0; i < 40; ++i)
        ASSERT_TRUE(q.PutMessage(MsgSessionContinue, i, 0));
    EXPECT_EQ(q.Count(), 40);
    // Messages past the ring are still found and removed in order.
    ASSERT_TRUE(q.IsMessageInQueue(MsgSessionContinue, false));
    q.PutMessage(MsgSessionStart, 40, 0);
    ASSERT_TRUE(q.IsMessageInQueue(MsgSessionStart, true));

    // Another sender still waits while the ring is full, and lands behind the
    // owner's messages.
    std::atomic<bool> put{false};
    std::thread other([&] {
        q.PutMessage(MsgPreset, 99, 0);
        put = true;
    });
    std::vector<intptr_t> got;
    CKQueueMessage m;
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(q.RetrieveMessage(&m));
        got.push_back(m.param1);
    }
    EXPECT_FALSE(put.load()) << "the ring stays full until the owner's messages are in";
    ASSERT_TRUE(q.RetrieveMessage(&m)); // the first free slot
    got.push_back(m.param1);
    other.join();
    EXPECT_TRUE(put.load());
    for (intptr_t v : Drain(q))
        got.push_back(v);
    std::vector<intptr_t> expected = Range(0, 40);
    expected.push_back(99);
    EXPECT_EQ(got, expected);
}

TEST(CKThreadQueueTest, ANoWaitPutNeverWaitsForRoom)
{
    // A sender whose receiver may be waiting for it (a display thread that
    // sends the playback session a no-wait request while the session waits
    // for the display) must not wait for room.
    CKThreadQueue q;
    q.Initialize();
    for (intptr_t i = 0; i < 30; ++i)
        ASSERT_TRUE(q.PutMessage(MsgSessionContinue, i, 0));
    for (intptr_t i = 30; i < 45; ++i)
        ASSERT_TRUE(q.PutMessageNoWait(CKQueueMessage(MsgSetParamNoWait, i, 0)));
    EXPECT_EQ(q.Count(), 45);

    // An ordinary sender still waits for room and lands behind them.
    std::atomic<bool> put{false};
    std::thread other([&] {
        q.PutMessage(MsgPreset, 99, 0);
        put = true;
    });
    std::vector<intptr_t> got;
    CKQueueMessage m;
    for (int i = 0; i < 15; ++i) {
        ASSERT_TRUE(q.RetrieveMessage(&m));
        got.push_back(m.param1);
    }
    EXPECT_FALSE(put.load()) << "the ring stays full until the no-wait messages are in";
    ASSERT_TRUE(q.RetrieveMessage(&m));
    got.push_back(m.param1);
    other.join();
    for (intptr_t v : Drain(q))
        got.push_back(v);
    std::vector<intptr_t> expected = Range(0, 45);
    expected.push_back(99);
    EXPECT_EQ(got, expected);

    // A closed queue refuses them too, freeing what they carry.
    q.Close();
    EXPECT_FALSE(q.PutMessageNoWait(CKQueueMessage(MsgSetParamNoWait, 1, 0)));
}

TEST(CKThreadQueueTest, ABatchGoesInOrderAsItsMessagesWouldOneByOne)
{
    // 10 queued, then a batch of 35: 20 fill the ring, 15 wait behind it, in
    // order, and nobody waits for room; one more message lands behind them.
    TakeDropped();
    CKThreadQueue q;
    q.Initialize();
    for (intptr_t i = 0; i < 10; ++i)
        ASSERT_TRUE(q.PutMessage(MsgPreset, i, 0));
    std::vector<CKQueueMessage> batch;
    for (intptr_t i = 10; i < 45; ++i)
        batch.emplace_back(MsgSetParam, i, 0, &RecordDrop);
    EXPECT_TRUE(q.PutMessagesNoWait(batch.data(), static_cast<int>(batch.size())));
    EXPECT_TRUE(q.PutMessagesNoWait(batch.data(), 0)) << "an empty batch puts nothing";
    EXPECT_EQ(q.Count(), 45);
    EXPECT_TRUE(q.MessageEvent()->IsSet());
    ASSERT_TRUE(q.PutMessageNoWait(CKQueueMessage(MsgPreset, 45, 0)));
    EXPECT_EQ(Drain(q), Range(0, 46));
    EXPECT_FALSE(q.MessageEvent()->IsSet());

    // Into an empty queue the event goes up, and a waiting owner wakes.
    std::atomic<bool> woke{false};
    std::thread owner([&] { woke = q.WaitForMessage(10000); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(q.PutMessagesNoWait(batch.data(), 3));
    owner.join();
    EXPECT_TRUE(woke.load());
    EXPECT_EQ(Drain(q), Range(10, 13));
    EXPECT_TRUE(TakeDropped().empty());

    // A closed queue refuses the whole batch and frees every payload.
    q.Close();
    EXPECT_FALSE(q.PutMessagesNoWait(batch.data(), 5));
    const auto dropped = TakeDropped();
    ASSERT_EQ(dropped.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(dropped[i].param1, 10 + i);
        EXPECT_EQ(dropped[i].where, "CKThreadQueue::PutMessage");
    }
}

TEST(CKThreadQueueTest, TheGuiThreadServesWhileItWaitsForRoom)
{
    plat::TestBackend backend;
    plat::Gui::Install(&backend);
    CKThreadQueue q;
    q.Initialize();
    for (intptr_t i = 0; i < 30; ++i)
        q.PutMessage(MsgPreset, i, 0);
    // The worker needs the GUI before it takes its next message.
    std::thread worker([&] {
        q.SetOwnerThread(std::this_thread::get_id());
        EXPECT_TRUE(plat::Gui::Call([] {}));
        CKQueueMessage m;
        q.RetrieveMessage(&m);
    });
    EXPECT_TRUE(q.PutMessage(MsgPreset, 30, 0));
    worker.join();
    EXPECT_EQ(Drain(q), Range(1, 31));
    plat::Gui::Uninstall();
}

} // namespace

namespace {

TEST(CKThreadQueueTest, PutObserverSeesEveryOfferedMessageInOrder)
{
    CKThreadQueue a, b;
    a.Initialize();
    b.Initialize();
    struct Seen {
        const CKThreadQueue* queue;
        int32_t id;
        intptr_t param1;
    };
    std::vector<Seen> seen;
    CKThreadQueue::SetPutObserver([&](const CKThreadQueue& q, const CKQueueMessage& m) {
        seen.push_back({&q, m.id, m.param1});
    });
    a.PutMessage(MsgSessionStart, 1, 0);
    b.PutMessage(MsgSessionStop, 2, 0);
    a.PutMessage(MsgSessionPause, 3, 0);
    CKThreadQueue::SetPutObserver(nullptr);
    a.PutMessage(MsgQuit);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].queue, &a);
    EXPECT_EQ(seen[0].id, MsgSessionStart);
    EXPECT_EQ(seen[1].queue, &b);
    EXPECT_EQ(seen[1].param1, 2);
    EXPECT_EQ(seen[2].id, MsgSessionPause);
    EXPECT_EQ(a.Count(), 3) << "observing changes nothing in the queue";
}

// What the refusal observer and the messages' dispose saw, in order.
std::vector<std::string> gRefusalLog;

void LogDispose(const CKQueueMessage& m, const char* where)
{
    gRefusalLog.push_back("freed " + std::to_string(m.param1) + " in " + where);
}

// A closed queue refuses what waited in it and whatever comes after: the
// refusal observer sees each message before what it carries is freed, and
// sees nothing of an open queue.
TEST(CKThreadQueueTest, RefusalObserverSeesWhatAClosedQueueRefusesBeforeItIsFreed)
{
    gRefusalLog.clear();
    CKThreadQueue closing, open;
    closing.Initialize();
    open.Initialize();
    CKThreadQueue::SetRefusalObserver([&](const CKThreadQueue& q, const CKQueueMessage& m) {
        gRefusalLog.push_back(std::string(&q == &closing ? "closing" : "open") + " refused " +
                              std::to_string(m.param1));
    });
    EXPECT_TRUE(closing.PutMessage(CKQueueMessage(MsgSetParam, 1, 0, &LogDispose)));
    EXPECT_TRUE(closing.PutMessage(CKQueueMessage(MsgSessionStop, 2, 0, &LogDispose)));
    EXPECT_TRUE(open.PutMessage(CKQueueMessage(MsgGetParam, 9, 0, &LogDispose)));
    closing.Close();
    EXPECT_FALSE(closing.PutMessage(CKQueueMessage(MsgGetParam, 3, 0, &LogDispose)));
    const CKQueueMessage batch[] = {CKQueueMessage(MsgSetParamNoWait, 4, 0, &LogDispose),
                                    CKQueueMessage(MsgSessionContinue, 5, 0, &LogDispose)};
    EXPECT_FALSE(closing.PutMessagesNoWait(batch, 2));
    CKThreadQueue::SetRefusalObserver(nullptr);
    EXPECT_FALSE(closing.PutMessage(CKQueueMessage(MsgQuit, 6, 0, &LogDispose)));
    EXPECT_EQ(gRefusalLog, (std::vector<std::string>{
                               "closing refused 1", "closing refused 2", "freed 1 in CKThreadQueue::Close",
                               "freed 2 in CKThreadQueue::Close", "closing refused 3",
                               "freed 3 in CKThreadQueue::PutMessage", "closing refused 4", "closing refused 5",
                               "freed 4 in CKThreadQueue::PutMessage", "freed 5 in CKThreadQueue::PutMessage",
                               "freed 6 in CKThreadQueue::PutMessage"}));
    EXPECT_EQ(open.Count(), 1);
}

} // namespace
