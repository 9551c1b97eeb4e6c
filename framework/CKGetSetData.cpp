#include "framework/CKGetSetData.h"

#include "framework/CKThreadQueue.h"
#include "platform/Gui.h"

std::mutex gGetSetLock;

CKGetSetData::~CKGetSetData()
{
    FreeOwned();
    delete error;
}

void CKGetSetData::FreeOwned()
{
    if (ownedDeleter_ && pointerValue)
        ownedDeleter_(pointerValue);
    ownedDeleter_ = nullptr;
    pointerValue = nullptr;
}

void CKGetSetData::WaitForDone()
{
    plat::Gui::Wait(doneEvent);
}

bool CKGetSetData::WaitForDone(int ms)
{
    if (doneEvent.WaitFor(ms))
        return true;
    // Complete sets the event under the lock, so the record is either done
    // now or will be freed by its receiver: never both, never neither.
    std::lock_guard<std::mutex> hold(gGetSetLock);
    if (doneEvent.IsSet())
        return true;
    abandoned = true;
    return false;
}

void CKGetSetData::SetError(CKError* newError)
{
    if (newError == error)
        return;
    delete error;
    error = newError;
}

bool CKGetSetData::IsAbandoned() const
{
    std::lock_guard<std::mutex> hold(gGetSetLock);
    return abandoned;
}

void CKGetSetData::Abandon()
{
    std::lock_guard<std::mutex> hold(gGetSetLock);
    abandoned = true;
}

void CKGetSetData::Complete(CKGetSetData* record)
{
    if (!record)
        return;
    bool wasAbandoned;
    {
        std::lock_guard<std::mutex> hold(gGetSetLock);
        wasAbandoned = record->abandoned;
        // Under the lock: a requester whose time runs out decides between
        // taking the record back and abandoning it under the same lock.
        if (!wasAbandoned)
            record->doneEvent.Set();
    }
    if (wasAbandoned)
        delete record;
}

void CKGetSetData::DisposeRequest(const CKQueueMessage& message, const char* where)
{
    auto* record = reinterpret_cast<CKGetSetData*>(message.param1);
    if (!record)
        return;
    try {
        record->SetError(new CKError(CKThreadQueue::kNotServingText, where));
    } catch (...) {
        // Out of memory for the error: still release the requester.
    }
    Complete(record);
}

void CKGetSetData::DisposeNoWait(const CKQueueMessage& message, const char*)
{
    delete reinterpret_cast<CKGetSetData*>(message.param1);
}
