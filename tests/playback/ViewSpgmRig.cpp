/*
 * Takes the place of the program's data manager while an instance exists: the constructor puts
 * itself in gDataMgrThread and the destructor puts the earlier pointer back, so nested instances
 * have to go in reverse order of creation. A get is answered from the public fields; a set carries
 * a read request, which is logged, checked and then filled from samples. The mutex covers just the
 * log, so a test must not change samples or the rates while requests are being served.
 */
#include "ViewSpgmRig.h"

#include "framework/CKError.h"
#include "framework/CKGetSetData.h"
#include "recording/CKFileInfo.h"
#include "recording/CKLVDataMgr.h"
#include "recording/DataReadRequest.h"

#include <algorithm>
#include <cstdlib>

namespace lvtest {

FakeDataMgr::FakeDataMgr() : CKUIThread("FakeDataMgr"), saved_(gDataMgrThread)
{
    gDataMgrThread = this;
}

FakeDataMgr::~FakeDataMgr()
{
    // Stopped first, since a handler still running would use members about to be destroyed.
    StopThread();
    gDataMgrThread = saved_;
}

std::vector<FakeDataMgr::Read> FakeDataMgr::Reads()
{
    std::lock_guard<std::mutex> hold(lock_);
    return reads_;
}

void FakeDataMgr::OnMsgGetParam(CKGetSetData& r)
{
    switch (static_cast<DataMgrParam>(r.paramType)) {
    case DataMgrParam::FileReadable:
        r.dataType = GetSetDataType::Bool;
        r.boolValue = readable.load();
        return;
    case DataMgrParam::FileInfo: {
        // Handed out as a raw pointer that this class neither keeps nor frees.
        auto* info = new CKFileInfo;
        info->numPoints = static_cast<int64_t>(samples.size());
        info->sampleRate = sampleRate;
        info->span = span;
        info->centerFreq = centerFreq;
        info->timeOrigin.Set(5, 3, 2011, 9, 4, 7.25);
        r.pointerValue = info;
        r.dataType = GetSetDataType::FileInfo;
        return;
    }
    default:
        throw new CKError("Unknown parameter type.");
    }
}

void FakeDataMgr::OnMsgSetParam(CKGetSetData& r)
{
    if (static_cast<DataMgrParam>(r.paramType) != DataMgrParam::ReadData || r.dataType != GetSetDataType::ReadRequest)
        throw new CKError("Unknown parameter type.");
    auto* request = static_cast<DataReadRequest*>(r.pointerValue);
    {
        // Logged before the checks, so refused and failed reads appear in Reads() too.
        std::lock_guard<std::mutex> hold(lock_);
        reads_.push_back({request->skipPoints, request->readPoints});
    }
    if (!request->partialRead || !request->skipByPoints || !request->readByPoints || request->skipByTime ||
        request->readByTime)
        throw new CKError("Not a read by points.");
    const int limit = failReadsAbove.load();
    if (limit > 0 && request->readPoints > limit)
        throw new CKError(ErrorCode::AllocatingMemory);
    const int64_t n = static_cast<int64_t>(samples.size());
    if (request->skipPoints < 0 || request->skipPoints >= n || request->readPoints <= 0)
        throw new CKError("The number of skip points exceeds the number of points in the file.");
    // A read past the end is cut short: with 1000 samples, skip 900 and a request for 200 give 100
    // points, and endOfFile is set.
    const int count = static_cast<int>(std::min<int64_t>(request->readPoints, n - request->skipPoints));
    request->data->Set(count, samples.data() + request->skipPoints, sampleRate,
                       static_cast<double>(request->skipPoints) / sampleRate);
    request->data->freqOrigin = centerFreq;
    request->data->timeOrigin.Set(5, 3, 2011, 9, 4, 7.25);
    request->pointsInFile = n;
    request->sampleRate = sampleRate;
    request->centerFreq = centerFreq;
    request->endOfFile = request->skipPoints + count >= n;
}

} // namespace lvtest
