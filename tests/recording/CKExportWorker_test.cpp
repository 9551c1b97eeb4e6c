// The export's write-behind thread: a job may wait behind the one running,
// jobs run in the order started, an error is raised once and stops the job
// waiting behind it, and a cancel drops the job that waits.

#include "common/ExpectError.h"

#include "framework/CKError.h"
#include "recording/CKExportWorker.h"

#include <gtest/gtest.h>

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

TEST(ExportWorker, AJobWaitsBehindTheOneRunningAndTheyRunInOrder)
{
    CKExportWorker worker;
    Log log;
    std::promise<void> started, release;
    std::shared_future<void> released = release.get_future().share();
    worker.Start([&] {
        started.set_value();
        released.wait();
        log.Add("first");
    });
    started.get_future().wait();
    // The first job is held: a second Start that waited for it would never
    // return.
    worker.Start([&] { log.Add("second"); });
    EXPECT_TRUE(log.Entries().empty());
    release.set_value();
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
        std::promise<void> started, release;
        std::shared_future<void> released = release.get_future().share();
        worker.Start([&] {
            started.set_value();
            released.wait();
            throw new CKError("Error writing to tiq file.", "Append");
        });
        started.get_future().wait();
        worker.Start([&] { log.Add("behind the failed one"); });
        release.set_value();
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
    std::promise<void> started, release;
    std::shared_future<void> released = release.get_future().share();
    worker.Start([&] {
        started.set_value();
        released.wait();
        throw new CKError("Error writing to tiq file.");
    });
    started.get_future().wait();
    // The running job ends only once the waiting one is dropped: its
    // function goes, and with it what it holds.
    struct OpensTheGate {
        explicit OpensTheGate(std::promise<void>* g) : gate(g) {}
        ~OpensTheGate() { gate->set_value(); }
        OpensTheGate(const OpensTheGate&) = delete;
        OpensTheGate& operator=(const OpensTheGate&) = delete;
        std::promise<void>* gate;
    };
    auto opener = std::make_shared<OpensTheGate>(&release);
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
