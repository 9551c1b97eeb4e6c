#include "recording/CKExportWorker.h"

#include "framework/CKError.h"
#include "platform/Gui.h"

#include <exception>
#include <new>
#include <system_error>
#include <utility>

namespace {

// Whatever a job throws, as the one kind of error the export reports.
CKError* Caught(const std::function<void()>& job)
{
    try {
        job();
    } catch (CKError* e) {
        return e;
    } catch (const std::bad_alloc&) {
        return new CKError(ErrorCode::AllocatingMemory);
    } catch (const std::exception& e) {
        return new CKError(e.what());
    }
    return nullptr;
}

} // namespace

CKExportWorker::CKExportWorker() = default;

CKExportWorker::~CKExportWorker()
{
    Cancel();
    {
        std::lock_guard<std::mutex> hold(lock_);
        quit_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void CKExportWorker::Start(std::function<void()> job)
{
    plat::Gui::Wait(room_);
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (CKError* e = std::exchange(error_, nullptr))
            throw e;
    }
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            // No thread ever ran a job, so none is before this one.
            if (CKError* e = Caught(job))
                throw e;
            return;
        }
    }
    {
        std::lock_guard<std::mutex> hold(lock_);
        job_ = std::move(job);
        pending_ = true;
        room_.Reset();
        idle_.Reset();
    }
    wake_.notify_one();
}

void CKExportWorker::Finish()
{
    plat::Gui::Wait(idle_);
    std::lock_guard<std::mutex> hold(lock_);
    if (CKError* e = std::exchange(error_, nullptr))
        throw e;
}

void CKExportWorker::Cancel()
{
    std::function<void()> dropped;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (pending_) {
            dropped = std::move(job_);
            job_ = nullptr;
            pending_ = false;
            room_.Set();
            if (!busy_)
                idle_.Set();
        }
    }
    dropped = nullptr; // what it holds goes now, not after the wait
    plat::Gui::Wait(idle_);
    std::lock_guard<std::mutex> hold(lock_);
    delete std::exchange(error_, nullptr);
}

void CKExportWorker::Run()
{
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        wake_.wait(hold, [&] { return quit_ || pending_; });
        if (quit_)
            return;
        std::function<void()> job = std::move(job_);
        job_ = nullptr;
        pending_ = false;
        room_.Set();
        // After a failed append the next one would land in its place.
        const bool run = error_ == nullptr;
        busy_ = true;
        hold.unlock();
        CKError* error = run ? Caught(job) : nullptr;
        job = nullptr; // what the job holds goes before the export hears it is done
        hold.lock();
        if (error)
            delete std::exchange(error_, error);
        busy_ = false;
        if (!pending_)
            idle_.Set();
    }
}
