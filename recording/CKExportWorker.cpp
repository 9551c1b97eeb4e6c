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

void CKExportWorker::Wait()
{
    plat::Gui::Wait(idle_);
}

void CKExportWorker::Start(std::function<void()> job)
{
    Finish();
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            if (CKError* e = Caught(job))
                throw e;
            return;
        }
    }
    {
        std::lock_guard<std::mutex> hold(lock_);
        job_ = std::move(job);
        pending_ = true;
        idle_.Reset();
    }
    wake_.notify_one();
}

void CKExportWorker::Finish()
{
    Wait();
    std::lock_guard<std::mutex> hold(lock_);
    if (CKError* e = std::exchange(error_, nullptr))
        throw e;
}

void CKExportWorker::Cancel()
{
    Wait();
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
        hold.unlock();
        CKError* error = Caught(job);
        job = nullptr; // what the job holds goes before the export hears it is done
        hold.lock();
        delete std::exchange(error_, error);
        pending_ = false;
        idle_.Set();
    }
}
