/*
 * Turns the messages and parameter requests served by a worker's queue into lines of text, so that
 * a test can compare what arrived, and in which order, as plain strings. Handlers set up in the
 * constructor and the OnMsg overrides format the lines, and both hand them to Write, which passes
 * a line to echo and then appends it to a log guarded by a mutex. Take first sends a marker
 * through the same queue and then empties the log, so the lines of earlier messages are in its
 * result.
 */
#include "FakeWorker.h"

#include "framework/CKSettingsMessage.h"
#include "recording/CKLVDataMgr.h"

#include <charconv>
#include <chrono>
#include <memory>
#include <thread>

namespace rtest {

namespace {

// Reserved for the marker that Sync sends. OnMsgSetParam drops this id, so a real parameter with
// the same number would go unrecorded.
constexpr int kSyncId = -1000;

std::string Number(double value)
{
    // to_chars without a precision writes the shortest text that reads back as the same double,
    // whatever the locale: 2.0 gives "2". A float is widened first, so 0.1f gives
    // "0.10000000149011612".
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

} // namespace

std::string ValueText(const CKGetSetData& r)
{
    switch (r.dataType) {
    case GetSetDataType::Bool: return std::string("bool ") + (r.boolValue ? "1" : "0");
    case GetSetDataType::Int: return "int " + std::to_string(r.intValue);
    case GetSetDataType::Float: return "float " + Number(r.floatValue);
    case GetSetDataType::Double: return "double " + Number(r.doubleValue);
    case GetSetDataType::String: return "string " + r.stringValue;
    case GetSetDataType::Pointer: return r.pointerValue ? "pointer set" : "pointer null";
    default: return "kind " + std::to_string(static_cast<int>(r.dataType));
    }
}

std::string InputChoiceText(const CKGetSetData& r)
{
    // The cast below holds only for this parameter id with a pointer that is set; anything else
    // falls back to ValueText.
    if (r.paramType != static_cast<int>(DataMgrParam::OpenInputChoice) || r.dataType != GetSetDataType::Pointer ||
        !r.pointerValue)
        return ValueText(r);
    return "open " + static_cast<const CKInputChoice*>(r.pointerValue)->name;
}

FakeWorker::FakeWorker(const char* name) : CKUIThread(name)
{
    // Makes one handler per word. The word is kept as a bare pointer, which works because the
    // callers pass string literals.
    auto session = [this](const char* what) {
        return [this, what](intptr_t p1, intptr_t p2) {
            Write(std::string(what) + " " + std::to_string(p1) + " " + std::to_string(p2));
        };
    };
    HandleMessage(MsgSessionStart, session("start"));
    HandleMessage(MsgSessionStop, session("stop"));
    HandleMessage(MsgSessionPause, session("pause"));
    // The echo of a save runs as an engine's SaveSettings would: the store's
    // calls go to the file the save writes.
    HandleMessage(MsgSaveSettings, [this](intptr_t p1, intptr_t) {
        const std::string line = "save " + CKSettingsMessage::FileOf(p1);
        CKSettingsMessage::Serve(p1, [&] { Write(line); });
    });
    HandleMessage(MsgRecallSettings, [this](intptr_t p1, intptr_t) {
        Write("recall " + CKSettingsMessage::FileOf(p1));
        CKSettingsMessage::Serve(p1, [] {});
    });
    HandleMessage(MsgSearchResultSaveResult, [this](intptr_t p1, intptr_t p2) {
        // Takes ownership of the string behind p2 and frees it when the handler returns, so the
        // sender must have made it with new and must not delete it.
        std::unique_ptr<std::string> file(reinterpret_cast<std::string*>(p2));
        Write("result " + std::to_string(p1) + " " + (file ? *file : std::string("(null)")));
    });
    for (int32_t id : {MsgPreset, MsgResetForNewFile, MsgSessionContinue, MsgShowDialog, MsgRefreshDialog})
        HandleMessage(id, [this, id](intptr_t p1, intptr_t p2) {
            Write("msg " + std::to_string(id) + " " + std::to_string(p1) + " " + std::to_string(p2));
        });
}

void FakeWorker::Write(std::string line)
{
    // Runs before the lock is taken, so an echo that calls Log does not deadlock; it will not find
    // this line there yet.
    if (echo)
        echo(line);
    std::lock_guard<std::mutex> hold(lock_);
    log_.push_back(std::move(line));
}

std::vector<std::string> FakeWorker::Log() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return log_;
}

std::vector<std::string> FakeWorker::Take()
{
    // A worker that is not serving would not answer the marker, so its log is taken as it stands.
    if (IsServing())
        Sync();
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<std::string> out;
    out.swap(log_);
    return out;
}

void FakeWorker::Sync()
{
    SetParam(true, kSyncId, 0);
}

void FakeWorker::OnMsgGetParam(CKGetSetData& r)
{
    // The trial read behind an open: a recording whose header is whole.
    if (r.paramType == static_cast<int>(DataMgrParam::TestReadFile)) {
        r.dataType = GetSetDataType::Int;
        r.intValue = 0;
        return;
    }
    Write("get " + std::to_string(r.paramType));
    // The delay holds up this worker's whole queue. The "get" line is already written, so a test
    // can see that the request has begun.
    if (const int delay = getDelayMs.load(); delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    r.dataType = GetSetDataType::Bool;
    r.boolValue = done.load();
}

void FakeWorker::OnMsgSetParam(CKGetSetData& r)
{
    if (r.paramType == kSyncId)
        return;
    Write("set " + std::to_string(r.paramType) + " " + (describe ? describe(r) : ValueText(r)));
    // Comes after Write, so the line stays in the log even when onSet raises.
    if (onSet)
        onSet(r);
}

void FakeWorker::OnMsgSetParamNoWait(CKGetSetData& r)
{
    Write("nowait " + std::to_string(r.paramType) + " " + ValueText(r));
}

} // namespace rtest
