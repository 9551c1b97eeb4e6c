#include "recording/CKExportReadAhead.h"

#include "framework/CKError.h"
#include "framework/CKUIThread.h"
#include "platform/Gui.h"
#include "recording/CKLVDataMgr.h"
#include "recording/DataReadRequest.h"
#include "signal/CKSignalAlloc.h"

#include <exception>
#include <new>
#include <system_error>
#include <utility>

CKExportReadAhead::CKExportReadAhead() = default;

CKExportReadAhead::~CKExportReadAhead()
{
    // A read under way ends when the data manager answers it or stops
    // serving; the thread then waits for work and ends at once.
    Cancel();
    {
        std::lock_guard<std::mutex> hold(lock_);
        quit_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void CKExportReadAhead::Start(int64_t first, int32_t count)
{
    Cancel();
    if (!request_)
        request_.reset(cksignal::NewObject<DataReadRequest>());
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            return;
        }
    }
    // No read is under way (Cancel waited), so the request is this thread's.
    request_->ReadPointsFrom(first, count);
    {
        std::lock_guard<std::mutex> hold(lock_);
        first_ = first;
        count_ = count;
        started_ = true;
        pending_ = true;
        idle_.Reset();
    }
    wake_.notify_one();
}

bool CKExportReadAhead::Holds(int64_t first, int32_t count) const
{
    std::lock_guard<std::mutex> hold(lock_);
    return started_ && first_ == first && count_ == count;
}

void CKExportReadAhead::Take(std::unique_ptr<DataReadRequest>& into)
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!started_)
            throw new CKError("Coding error: no read ahead to take.", "CKExportReadAhead::Take");
    }
    plat::Gui::Wait(idle_);
    std::lock_guard<std::mutex> hold(lock_);
    started_ = false;
    if (CKError* e = std::exchange(error_, nullptr))
        throw e;
    std::swap(into, request_);
}

void CKExportReadAhead::Cancel()
{
    plat::Gui::Wait(idle_);
    std::lock_guard<std::mutex> hold(lock_);
    started_ = false;
    delete std::exchange(error_, nullptr);
}

void CKExportReadAhead::FreeSamples()
{
    Cancel();
    if (request_ && request_->data)
        request_->data->DeleteData();
}

int64_t CKExportReadAhead::HeldSamples() const
{
    std::lock_guard<std::mutex> hold(lock_);
    if (pending_)
        return count_; // the most the read under way will leave here
    return request_ && request_->data ? request_->data->numPoints : 0;
}

void CKExportReadAhead::Run()
{
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        wake_.wait(hold, [&] { return quit_ || pending_; });
        if (quit_)
            return;
        DataReadRequest* request = request_.get();
        hold.unlock();
        CKError* error = nullptr;
        try {
            CKUIThread::SetParam(request, static_cast<int>(DataMgrParam::ReadData));
        } catch (CKError* e) {
            error = e;
        } catch (const std::bad_alloc&) {
            error = new CKError(ErrorCode::AllocatingMemory);
        } catch (const std::exception& e) {
            error = new CKError(e.what());
        }
        hold.lock();
        delete std::exchange(error_, error);
        pending_ = false;
        idle_.Set();
    }
}
