#include "recording/CKLVDataMgrThread.h"

#include "framework/CKError.h"
#include "framework/CKThreadQueue.h"
#include "recording/CKFileInfo.h"

#include <cmath>
#include <memory>

CKLVDataMgrThread::CKLVDataMgrThread(const char* startupInput)
    : CKEngineThread("CKLVDataMgrThread", new CKLVDataMgr(startupInput))
{
    HandleMessage(MsgOpenStartupInput, [this](intptr_t, intptr_t) {
        WithTrail("OnMsgOpenStartupInput", [this] { GetDataMgr()->OpenStartupInput(); });
    });
}

bool CKLVDataMgrThread::HasStartupInput(CKUIThread* thread)
{
    auto* dataThread = dynamic_cast<CKLVDataMgrThread*>(thread);
    return dataThread && dataThread->GetDataMgr() && dataThread->GetDataMgr()->HasStartupInput();
}

bool CKLVDataMgrThread::IsFileSelected(CKUIThread* thread)
{
    auto* dataThread = dynamic_cast<CKLVDataMgrThread*>(thread);
    return dataThread && dataThread->GetDataMgr() && dataThread->GetDataMgr()->IsFileSelected();
}

std::optional<double> CKLVDataMgrThread::OpenRecordingEnd()
{
    const bool noInput = dynamic_cast<CKLVDataMgrThread*>(gDataMgrThread) && !IsFileSelected(gDataMgrThread);
    if (!gDataMgrThread || noInput)
        return std::nullopt;
    CKFileInfo* info = nullptr;
    try {
        CKUIThread::GetParam(info);
    } catch (CKError* e) {
        // The playback session, told of the same recording, reports it.
        delete e;
    }
    const std::unique_ptr<CKFileInfo> owned(info);
    if (!info || info->numPoints <= 0 || !(info->sampleRate > 0.0) || !std::isfinite(info->sampleRate))
        return std::nullopt;
    return static_cast<double>(info->numPoints - 1) / info->sampleRate;
}

bool CKLVDataMgrThread::PostOpenStartupInput(CKUIThread* thread)
{
    if (!HasStartupInput(thread))
        return false;
    try {
        // Sent from the GUI thread too, which never waits for room in a
        // queue: past a full ring it waits behind it.
        return thread->PutMessageNoWait(CKQueueMessage(MsgOpenStartupInput));
    } catch (CKError* e) {
        // A queue that never opened: nobody will open it.
        delete e;
        return false;
    }
}

CKUIThread& CKLVDataMgrThread::Receiver()
{
    if (!gDataMgrThread)
        throw new CKError(CKThreadQueue::kNotServingText);
    return *gDataMgrThread;
}
