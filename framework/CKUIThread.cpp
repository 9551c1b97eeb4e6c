#include "framework/CKUIThread.h"

#include "framework/CKBoundParamIds.h"
#include "framework/CKError.h"
#include "platform/Gui.h"

#include <mutex>
#include <new>
#include <optional>

CKUIThread* gUIMgrThread = nullptr;
CKUIThread* gPlotMgrThread = nullptr;
CKUIThread* gSpgmMgrThread = nullptr;
CKUIThread* gViewSpgmMgrThread = nullptr;
CKUIThread* gDataMgrThread = nullptr;
CKUIThread* gPlaybackSessionThread = nullptr;
CKUIThread* gSearchSessionThread = nullptr;
CKUIThread* gExportSessionThread = nullptr;
CKUIThread* gSearchResultThread = nullptr;
CKUIThread* gRemoteMgrThread = nullptr;

namespace {

std::mutex gReadyTargetLock;
CKUIThread::ReadyNoticeTarget gReadyTarget;

std::unique_ptr<CKGetSetData> NewRecord(int paramType, int index)
{
    auto record = std::make_unique<CKGetSetData>();
    record->paramType = paramType;
    record->index = index;
    return record;
}

// Puts a waiting request into the receiver's queue. A refused put has
// already completed the record with the error, which the wait raises.
void Post(CKUIThread* receiver, ThreadMsg id, CKGetSetData& record)
{
    if (!receiver)
        throw new CKError(CKThreadQueue::kNotServingText);
    if (receiver->IsOwnerThread())
        throw new CKError("Coding error: a thread must not wait for a request to itself.");
    receiver->PutMessage(CKQueueMessage(id, reinterpret_cast<intptr_t>(&record), 0, &CKGetSetData::DisposeRequest));
}

// Sends a waiting request and raises the receiver's error here, in the
// requester's thread. The record stays the requester's, unless a
// CKRequestTimeLimit runs out: then it goes to the receiver and `record` is
// left empty.
void Exchange(CKUIThread* receiver, ThreadMsg id, std::unique_ptr<CKGetSetData>& record)
{
    Post(receiver, id, *record);
    const int limit = CKRequestTimeLimit::Current();
    if (limit > 0 && !plat::Gui::IsGuiThread()) {
        if (!record->WaitForDone(limit)) {
            record.release();
            throw new CKError(CKThreadQueue::kNoAnswerText);
        }
    } else {
        record->WaitForDone();
    }
    if (record->error)
        throw record->error->Clone();
}

// Runs a set; `fill` stores the kind and the value.
template <class Fill>
void Set(CKUIThread* receiver, int paramType, int index, Fill fill)
{
    try {
        auto record = NewRecord(paramType, index);
        fill(*record);
        Exchange(receiver, MsgSetParam, record);
    } catch (CKError* e) {
        e->AddFunctionName("CKUIThread::SetParam");
        throw;
    }
}

// Runs a get and hands the completed record to `take` once its kind is the
// expected one. An object the receiver handed over stays the record's until
// `take` takes it, so a get of the wrong kind frees it with the record.
template <class Take>
void Get(CKUIThread* receiver, int paramType, int index, GetSetDataType expected,
         const char* mismatch, Take take)
{
    try {
        auto record = NewRecord(paramType, index);
        Exchange(receiver, MsgGetParam, record);
        if (record->dataType != expected)
            throw new CKError(mismatch);
        take(*record);
    } catch (CKError* e) {
        e->AddFunctionName("CKUIThread::GetParam");
        throw;
    }
}

template <class Fill>
void SetNoWait(int paramType, int index, Fill fill)
{
    try {
        CKUIThread* receiver = gPlaybackSessionThread;
        if (!receiver)
            throw new CKError(CKThreadQueue::kNotServingText);
        auto record = NewRecord(paramType, index);
        fill(*record);
        // From here the record is the receiver's; a refused put frees it too.
        // Never waits: the receiver may be waiting for this sender right now.
        receiver->PutMessageNoWait(CKQueueMessage(MsgSetParamNoWait,
                                            reinterpret_cast<intptr_t>(record.release()), 0,
                                            &CKGetSetData::DisposeNoWait));
    } catch (CKError* e) {
        e->AddFunctionName("CKUIThread::SetParamNoWait");
        throw;
    }
}

} // namespace

CKUIThread::CKUIThread(const char* className) : className_(className) {}

CKUIThread::~CKUIThread()
{
    StopThread();
}

std::string CKUIThread::TrailName(const char* method) const
{
    return std::string(className_ ? className_ : "CKUIThread") + "::" + method;
}

bool CKUIThread::StartThread()
{
    static std::once_flag reportingInstalled;
    std::call_once(reportingInstalled, &InstallErrorReporting);
    // A second start must leave the running worker and its queue alone.
    if (started_.exchange(true))
        return false;
    try {
        Initialize();
    } catch (CKError* e) {
        delete e;
        Close();
        return false;
    } catch (const std::bad_alloc&) {
        Close();
        return false;
    }
    SetWakeTarget(&thread_);
    plat::UiThread::Hooks hooks;
    hooks.initInstance = [this] {
        SetOwnerThread(std::this_thread::get_id());
        try {
            return InitInstance();
        } catch (...) {
            ReportCaught(std::current_exception(), TrailName("InitInstance").c_str());
            return false;
        }
    };
    hooks.onIdle = [this](long) { return IdleStep(); };
    hooks.exitInstance = [this] {
        // First, so nobody waits on a queue that will not be served.
        Close();
        ExitInstance();
    };
    hooks.onException = [](std::exception_ptr error) {
        ErrorFromException(error)->ReportAndDelete();
    };
    if (!thread_.Start(std::move(hooks))) {
        Close();
        return false;
    }
    return true;
}

void CKUIThread::StopThread()
{
    thread_.PostQuit();
    thread_.Join();
}

void CKUIThread::WaitForExit()
{
    thread_.Join();
}

bool CKUIThread::WaitForExit(int timeoutMs)
{
    return thread_.JoinFor(timeoutMs);
}

void CKUIThread::SetReadyNoticeTarget(ReadyNoticeTarget target)
{
    std::lock_guard<std::mutex> hold(gReadyTargetLock);
    gReadyTarget = std::move(target);
}

void CKUIThread::PostReadyNotice()
{
    ReadyNoticeTarget target;
    {
        std::lock_guard<std::mutex> hold(gReadyTargetLock);
        target = gReadyTarget;
    }
    if (target)
        plat::Gui::Post([target, this] { target(this); });
}

void CKUIThread::HandleMessage(int32_t id, Handler handler)
{
    if (id >= MsgQuit && id <= MsgSetParamNoWait)
        return;
    handlers_[id] = std::move(handler);
}

void CKUIThread::HandleQueueIdle(std::function<int()> handler)
{
    onQueueIdle_ = std::move(handler);
}

bool CKUIThread::IdleStep()
{
    if (!readyPosted_.load()) {
        // The flag goes up only once the notice is on its way, so whoever sees
        // it set can serve the GUI and find the notice there.
        PostReadyNotice();
        readyPosted_ = true;
    }
    // True while there may be more to do; false lets the loop sleep until a
    // put wakes it (or the quiet-queue handler's timer, or a window event).
    bool more = false;
    // A client's message is served, and its failure reported, as the
    // client's, whether the client is still connected or not.
    std::optional<CKClientCommandScope> fromClient;
    try {
        CKQueueMessage message;
        if (RetrieveMessage(&message)) {
            more = true;
            fromClient.emplace(message.fromClient);
            Dispatch(message);
        } else if (onQueueIdle_) {
            const int againMs = onQueueIdle_();
            if (againMs == 0)
                more = true;
            else if (againMs > 0)
                WakeIdleAfter(againMs);
        }
    } catch (...) {
        CKError* error = ErrorFromException(std::current_exception());
        if (className_)
            error->AddFunctionName(TrailName("OnIdle").c_str());
        error->ReportAndDelete();
    }
    return more;
}

void CKUIThread::WakeIdleAfter(int ms)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point due = Clock::now() + std::chrono::milliseconds(ms);
    // One timer at a time: an earlier one still to come wakes the thread in
    // time, and the handler then asks again.
    if (idleWakeDue_ > Clock::now() && idleWakeDue_ <= due)
        return;
    // An empty event: serving it ends the sleep, and the idle step follows.
    if (thread_.PostAfter(ms, [] {}))
        idleWakeDue_ = due;
}

void CKUIThread::Dispatch(const CKQueueMessage& message)
{
    switch (message.id) {
    case MsgQuit:
        thread_.PostQuit(0);
        return;
    case MsgGetParam:
    case MsgSetParam:
    case MsgSync:
        ServeRequest(message);
        return;
    case MsgSetParamNoWait:
        ServeNoWait(message);
        return;
    default:
        break;
    }
    auto it = handlers_.find(message.id);
    if (it == handlers_.end()) {
        message.Dispose("CKUIThread::OnIdle");
        throw new CKError("Unhandled message in thread queue.");
    }
    it->second(message.param1, message.param2);
}

void CKUIThread::ServeRequest(const CKQueueMessage& message)
{
    const bool isGet = message.id == MsgGetParam;
    auto* record = reinterpret_cast<CKGetSetData*>(message.param1);
    if (!record)
        throw new CKError("Null pointer to GetSet object.",
                          TrailName(isGet ? "OnMsgGetParam" : "OnMsgSetParam").c_str());
    // The receiver's error travels back in the record; it is raised again in
    // the requester, not here.
    try {
        if (isGet)
            OnMsgGetParam(*record);
        else if (message.id == MsgSetParam)
            OnMsgSetParam(*record);
        // A MsgSync answers by being reached.
    } catch (...) {
        record->SetError(ErrorFromException(std::current_exception()));
    }
    CKGetSetData::Complete(record);
}

void CKUIThread::ServeNoWait(const CKQueueMessage& message)
{
    std::unique_ptr<CKGetSetData> record(reinterpret_cast<CKGetSetData*>(message.param1));
    if (!record)
        throw new CKError("Null pointer to GetSet object.",
                          TrailName("OnMsgSetParamNoWait").c_str());
    OnMsgSetParamNoWait(*record);
}

void CKUIThread::OnMsgGetParam(CKGetSetData&)
{
    throw new CKError("Unknown parameter type.", TrailName("OnMsgGetParam").c_str());
}

void CKUIThread::OnMsgSetParam(CKGetSetData&)
{
    throw new CKError("Unknown parameter type.", TrailName("OnMsgSetParam").c_str());
}

void CKUIThread::OnMsgSetParamNoWait(CKGetSetData&)
{
    throw new CKError("Unhandled message in thread queue.");
}

// ---- requester side ----

void CKUIThread::SetParam(bool value, int paramType, int index)
{
    Set(this, paramType, index, [&](CKGetSetData& r) {
        r.dataType = GetSetDataType::Bool;
        r.boolValue = value;
    });
}

void CKUIThread::SetParam(int value, int paramType, int index)
{
    Set(this, paramType, index, [&](CKGetSetData& r) {
        r.dataType = GetSetDataType::Int;
        r.intValue = value;
    });
}

void CKUIThread::SetParam(float value, int paramType)
{
    Set(this, paramType, 0, [&](CKGetSetData& r) {
        r.dataType = GetSetDataType::Float;
        r.floatValue = value;
    });
}

void CKUIThread::SetParam(int paramType, int index, double value)
{
    Set(this, paramType, index, [&](CKGetSetData& r) {
        r.dataType = GetSetDataType::Double;
        r.doubleValue = value;
    });
}

void CKUIThread::SetParam(const char* text, int paramType, int index)
{
    Set(this, paramType, index, [&](CKGetSetData& r) {
        r.dataType = GetSetDataType::String;
        if (text)
            r.stringValue = text;
    });
}

void CKUIThread::SetParam(void* object, int paramType, int index)
{
    Set(this, paramType, index, [&](CKGetSetData& r) {
        r.dataType = GetSetDataType::Pointer;
        r.pointerValue = object;
    });
}

void CKUIThread::SetOwned(int paramType, int index, const std::function<void(CKGetSetData&)>& give)
{
    Set(this, paramType, index, give);
}

void CKUIThread::SetParam(CKCSpectrumArray* array, int paramType, int index)
{
    Set(this, paramType, index, [&](CKGetSetData& r) {
        r.dataType = GetSetDataType::SpectrumArray;
        r.pointerValue = array;
    });
}

void CKUIThread::WaitUntilServed()
{
    try {
        auto record = NewRecord(0, 0);
        Exchange(this, MsgSync, record);
    } catch (CKError* e) {
        e->AddFunctionName("CKUIThread::WaitUntilServed");
        throw;
    }
}

void CKUIThread::SetParam(CKCArrayTD* array, int plotId)
{
    Set(gPlotMgrThread, CKBoundParamId::kPlotMgrNewData, plotId, [&](CKGetSetData& r) {
        r.dataType = GetSetDataType::TimeArray;
        r.pointerValue = array;
    });
}

void CKUIThread::SetParam(DataReadRequest* request, int paramType)
{
    Set(gDataMgrThread, paramType, 0, [&](CKGetSetData& r) {
        r.dataType = GetSetDataType::ReadRequest;
        r.pointerValue = request;
    });
}

CKUIThread::SentRead::~SentRead()
{
    if (record_)
        record_->WaitForDone();
}

void CKUIThread::SentRead::Send(DataReadRequest* request, int paramType)
{
    try {
        if (record_)
            throw new CKError("Coding error: a read was sent before and not waited for.");
        auto record = NewRecord(paramType, 0);
        record->dataType = GetSetDataType::ReadRequest;
        record->pointerValue = request;
        Post(gDataMgrThread, MsgSetParam, *record);
        record_ = std::move(record);
    } catch (CKError* e) {
        e->AddFunctionName("CKUIThread::SentRead::Send");
        throw;
    }
}

void CKUIThread::SentRead::Wait()
{
    if (!record_)
        return;
    record_->WaitForDone();
    const std::unique_ptr<CKGetSetData> record = std::move(record_);
    if (record->error) {
        CKError* e = record->error->Clone();
        e->AddFunctionName("CKUIThread::SetParam");
        throw e;
    }
}

void CKUIThread::SetParamNoWait(float value, int paramType)
{
    SetNoWait(paramType, 0, [&](CKGetSetData& r) {
        r.dataType = GetSetDataType::Float;
        r.floatValue = value;
    });
}

void CKUIThread::SetParamNoWait(int paramType, int index, double value)
{
    SetNoWait(paramType, index, [&](CKGetSetData& r) {
        r.dataType = GetSetDataType::Double;
        r.doubleValue = value;
    });
}

void CKUIThread::SetParamNoWait(bool value, int paramType, int index)
{
    SetNoWait(paramType, index, [&](CKGetSetData& r) {
        r.dataType = GetSetDataType::Bool;
        r.boolValue = value;
    });
}

void CKUIThread::SetParamNoWait(int zoomMode)
{
    SetNoWait(CKBoundParamId::kPlaybackZoomMode, 1, [&](CKGetSetData& r) {
        r.dataType = GetSetDataType::Int;
        r.intValue = zoomMode;
    });
}

void CKUIThread::GetParam(bool& out, int paramType, int index)
{
    Get(this, paramType, index, GetSetDataType::Bool,
        "Returned data type was not boolean, which was expected.",
        [&](const CKGetSetData& r) { out = r.boolValue; });
}

void CKUIThread::GetParam(int& out, int paramType, int index)
{
    Get(this, paramType, index, GetSetDataType::Int,
        "Returned data type was not integer, which was expected.",
        [&](const CKGetSetData& r) { out = r.intValue; });
}

void CKUIThread::GetParam(double& out, int paramType, int index)
{
    Get(this, paramType, index, GetSetDataType::Double,
        "Returned data type was not double, which was expected.",
        [&](const CKGetSetData& r) { out = r.doubleValue; });
}

void CKUIThread::GetParam(std::string& out, int paramType)
{
    Get(this, paramType, 0, GetSetDataType::String,
        "Returned data type was not text, which was expected.",
        [&](const CKGetSetData& r) { out = r.stringValue; });
}

void CKUIThread::GetParam(void*& out, int paramType, int index)
{
    Get(this, paramType, index, GetSetDataType::Pointer,
        "Returned data type was not the expected type of pointer.",
        [&](CKGetSetData& r) { out = r.TakePointer(); });
}

void CKUIThread::GetParam(float& out, int paramType)
{
    Get(gSearchSessionThread, paramType, 0, GetSetDataType::Float,
        "Returned data type was not float, which was expected.",
        [&](const CKGetSetData& r) { out = r.floatValue; });
}

void CKUIThread::GetParam(CKFileInfo*& out)
{
    Get(gDataMgrThread, CKBoundParamId::kDataMgrFileInfo, 0, GetSetDataType::FileInfo,
        "Returned data type was not the expected type of pointer.",
        [&](CKGetSetData& r) { out = static_cast<CKFileInfo*>(r.TakePointer()); });
}

void CKUIThread::GetParam(CKFileMarkerList*& out)
{
    Get(gDataMgrThread, CKBoundParamId::kDataMgrFileMarkers, 0, GetSetDataType::FileMarkers,
        "Returned data type was not the expected type of pointer.",
        [&](CKGetSetData& r) { out = static_cast<CKFileMarkerList*>(r.TakePointer()); });
}
