// The export's write-behind thread: a job may wait behind the one running,
// jobs run in the order started, an error is raised once and stops the job
// waiting behind it, and a cancel drops the job that waits.

#include "common/ExpectError.h"

#include "framework/CKError.h"
#include "recording/CKExportWorker.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using lvtest::RaisesError;

// What the jobs did, in order, from whichever thread ran them.
class Log {
public:
    void Add(const std::string& what)
    {
        std::lock_guard<std::mutex> hold(lock_);
        entries_.push_back(what);
    }
    std::vector<std::string> Entries()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return entries_;
    }

private:
    std::mutex lock_;
    std::vector<std::string> entries_;
};

// A first job held running until its gate opens.
class HeldJob {
public:
    // Starts on `worker` a job that does `then` once the gate opens, and
    // returns once that job runs.
    void StartOn(CKExportWorker& worker, std::function<void()> then)
    {
        worker.Start([this, then = std::move(then)] {
            started_.set_value();
            released_.wait();
            then();
        });
        started_.get_future().wait();
    }
    void Open() { release_.set_value(); }

private:
    std::promise<void> started_, release_;
    std::shared_future<void> released_ = release_.get_future().share();
};

TEST(ExportWorker, AJobWaitsBehindTheOneRunningAndTheyRunInOrder)
{
    CKExportWorker worker;
    Log log;
    HeldJob held;
    held.StartOn(worker, [&] { log.Add("first"); });
    // The first job is held: a second Start that waited for it would never
    // return.
    worker.Start([&] { log.Add("second"); });
    EXPECT_TRUE(log.Entries().empty());
    held.Open();
    // The third waits until the second has left its place behind the first.
    worker.Start([&] { log.Add("third"); });
    worker.Finish();
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"first", "second", "third"}));
    // Nothing is left to raise, and the worker takes jobs again.
    worker.Finish();
    worker.Start([&] { log.Add("fourth"); });
    worker.Finish();
    EXPECT_EQ(log.Entries().size(), 4u);
}

TEST(ExportWorker, AFailedJobStopsTheOneBehindItAndItsErrorIsRaisedOnce)
{
    // Raised by the next Start (which then starts nothing) or by Finish.
    for (const bool byStart : {true, false}) {
        CKExportWorker worker;
        Log log;
        HeldJob held;
        held.StartOn(worker, [] { throw new CKError("Error writing to tiq file.", "Append"); });
        worker.Start([&] { log.Add("behind the failed one"); });
        held.Open();
        if (byStart) {
            // This Start waits until the job behind the failed one has left
            // its place (not run), then finds the error: it starts nothing.
            EXPECT_TRUE(RaisesError([&] { worker.Start([&] { log.Add("after the error"); }); },
                                    "Error writing to tiq file.", "Append"));
        } else {
            EXPECT_TRUE(RaisesError([&] { worker.Finish(); }, "Error writing to tiq file.", "Append"));
        }
        EXPECT_TRUE(log.Entries().empty()) << "a job behind a failed append would land in its place";
        worker.Finish(); // raised once only
        worker.Start([&] { log.Add("next export"); });
        worker.Finish();
        EXPECT_EQ(log.Entries(), std::vector<std::string>{"next export"});
    }
}

TEST(ExportWorker, ACancelDropsTheJobWaitingAndTheErrorOfTheOneRunning)
{
    CKExportWorker worker;
    Log log;
    HeldJob held;
    held.StartOn(worker, [] { throw new CKError("Error writing to tiq file."); });
    // The running job ends only once the waiting one is dropped: its
    // function goes, and with it what it holds.
    struct OpensTheGate {
        explicit OpensTheGate(HeldJob* h) : held(h) {}
        ~OpensTheGate() { held->Open(); }
        OpensTheGate(const OpensTheGate&) = delete;
        OpensTheGate& operator=(const OpensTheGate&) = delete;
        HeldJob* held;
    };
    auto opener = std::make_shared<OpensTheGate>(&held);
    worker.Start([&log, opener] { log.Add("waiting"); });
    opener.reset();
    worker.Cancel();
    EXPECT_TRUE(log.Entries().empty());
    worker.Finish(); // the error went with the cancel
    worker.Start([&] { log.Add("after"); });
    worker.Finish();
    EXPECT_EQ(log.Entries(), std::vector<std::string>{"after"});
}

} // namespace
