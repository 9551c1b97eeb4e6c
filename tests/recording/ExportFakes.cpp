/*
 * Answers data manager requests from plain fields and a signal function instead of a recording.
 * Get requests copy a field into the record; the one set request accepted, ReadData, is logged,
 * passed to the hook, planned by CKReadPlan and filled point by point. Only the log of reads is
 * locked, so a test sets the other fields before it sends requests.
 */
#include "ExportFakes.h"

#include "framework/CKError.h"
#include "framework/CKGetSetData.h"
#include "recording/CKLVDataMgr.h"
#include "recording/CKPartialRead.h"
#include "recording/DataReadRequest.h"

#include <vector>

namespace lvtest {

FakeDataMgr::FakeDataMgr(int64_t numPoints, double sampleRate, InputFileType inputType)
    : CKUIThread("FakeDataMgr"), type(inputType), previous_(gDataMgrThread)
{
    info.numPoints = numPoints;
    info.sampleRate = sampleRate;
    info.span = sampleRate;
    info.scaleFactor = 1.0f / 32767.0f / 65536.0f;
    // The default repeats every 1000 points: point 1500 gives 500/1024 = 0.48828125, which a float
    // holds exactly.
    signal = [](int64_t k) {
        const float v = static_cast<float>(k % 1000) / 1024.0f;
        return CKComplex{v, -v};
    };
    gDataMgrThread = this;
    StartThread();
}

FakeDataMgr::~FakeDataMgr()
{
    // The thread stops while this class's handlers and fields still exist. Since the earlier
    // pointer is then put back, nested fakes must be destroyed in reverse order of creation.
    StopThread();
    gDataMgrThread = previous_;
}

std::vector<std::pair<int64_t, int32_t>> FakeDataMgr::Reads() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return reads_;
}

void FakeDataMgr::ClearReads()
{
    std::lock_guard<std::mutex> hold(lock_);
    reads_.clear();
}

void FakeDataMgr::OnMsgGetParam(CKGetSetData& r)
{
    switch (static_cast<DataMgrParam>(r.paramType)) {
    case DataMgrParam::InputFileType:
        r.dataType = GetSetDataType::Int;
        r.intValue = static_cast<int>(type);
        return;
    case DataMgrParam::UseSeparateIQFiles:
        r.dataType = GetSetDataType::Bool;
        r.boolValue = separate;
        return;
    case DataMgrParam::InputIFile:
    case DataMgrParam::InputQFile:
    case DataMgrParam::InputFile:
        r.dataType = GetSetDataType::String;
        r.stringValue = r.paramType == static_cast<int>(DataMgrParam::InputIFile)   ? iName
                        : r.paramType == static_cast<int>(DataMgrParam::InputQFile) ? qName
                                                                                    : name;
        return;
    case DataMgrParam::FileInfo:
        r.dataType = GetSetDataType::FileInfo;
        // Each request gets its own heap copy, which the fake does not delete; the requester must.
        r.pointerValue = new CKFileInfo(info);
        return;
    case DataMgrParam::QFileScaleFactor:
        // For other input types this ends in the same error as an unknown parameter.
        if (type != InputFileType::KIQ)
            break;
        r.dataType = GetSetDataType::Double;
        r.doubleValue = qScaleFactor;
        return;
    default:
        break;
    }
    throw new CKError("Unknown parameter type.", "FakeDataMgr::GetParam");
}

void FakeDataMgr::OnMsgSetParam(CKGetSetData& r)
{
    if (r.paramType != static_cast<int>(DataMgrParam::ReadData) || r.dataType != GetSetDataType::ReadRequest)
        throw new CKError("Unknown parameter type.", "FakeDataMgr::SetParam");
    auto& request = *static_cast<DataReadRequest*>(r.pointerValue);
    {
        // Logs the request as sent, before it is checked or shortened. The lock ends with this
        // scope, so Reads() still works while beforeRead blocks.
        std::lock_guard<std::mutex> hold(lock_);
        reads_.emplace_back(request.skipPoints, request.readPoints);
    }
    if (beforeRead)
        beforeRead(request);
    request.CheckPartialRead();
    const CKReadPlan plan = CKReadPlan::Make(request, info.numPoints, info.sampleRate, CKSkipRounding::To64Bits);
    // With a limit of 200, a plan for 500 points returns 200. With nothing left to read, the array
    // is emptied and the request's file facts stay untouched.
    const int count = std::min(plan.count, maxPointsPerRead);
    if (count <= 0) {
        request.data->DeleteData();
        return;
    }
    std::vector<CKComplex> block(static_cast<std::size_t>(count));
    // The signal takes the index in the whole recording, so successive blocks join without a jump.
    for (int k = 0; k < count; ++k)
        block[static_cast<std::size_t>(k)] = signal(plan.firstPoint + k);
    request.data->Set(count, block.data(), info.sampleRate, plan.startTime);
    request.data->freqOrigin = info.centerFreq;
    request.data->timeOrigin = info.timeOrigin;
    request.pointsInFile = info.numPoints;
    request.sampleRate = info.sampleRate;
    request.centerFreq = info.centerFreq;
    request.timeOrigin = info.timeOrigin;
}

} // namespace lvtest
