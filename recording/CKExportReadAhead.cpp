#include "recording/CKExportReadAhead.h"

#include "framework/CKError.h"
#include "framework/CKUIThread.h"
#include "recording/CKLVDataMgr.h"
#include "recording/DataReadRequest.h"
#include "signal/CKSignalAlloc.h"

#include <utility>

CKExportReadAhead::CKExportReadAhead() = default;

// The worker, last of the members, goes first: a read under way ends when the
// data manager answers it or stops serving.
CKExportReadAhead::~CKExportReadAhead() = default;

void CKExportReadAhead::Start(int64_t first, int32_t count)
{
    Cancel();
    if (!request_)
        request_.reset(cksignal::NewObject<DataReadRequest>());
    // No read is under way (Cancel waited), so the request is this object's.
    request_->ReadPointsFrom(first, count);
    first_ = first;
    count_ = count;
    started_ = true;
    worker_.Start([request = request_.get()] {
        CKUIThread::SetParam(request, static_cast<int>(DataMgrParam::ReadData));
    });
}

bool CKExportReadAhead::Holds(int64_t first, int32_t count) const
{
    return started_ && first_ == first && count_ == count;
}

void CKExportReadAhead::Take(std::unique_ptr<DataReadRequest>& into)
{
    if (!started_)
        throw new CKError("Coding error: no read ahead to take.", "CKExportReadAhead::Take");
    started_ = false;
    worker_.Finish();
    std::swap(into, request_);
}

void CKExportReadAhead::Cancel()
{
    worker_.Cancel();
    started_ = false;
}

void CKExportReadAhead::FreeSamples()
{
    Cancel();
    if (request_ && request_->data)
        request_->data->DeleteData();
}

int64_t CKExportReadAhead::HeldSamples() const
{
    if (worker_.Busy())
        return count_; // the most the read under way will leave here
    return request_ && request_->data ? request_->data->numPoints : 0;
}
