#pragma once
// A worker that stands in for another thread in tests: it serves every
// message id and records what it served, in order: the message id and
// parameters, and for get and set requests the parameter id, index and
// value ("b:1", "i:4", "f:0.5", "d:0.05", "s:text", "p" for a pointer).
// Gets complete without a value, or with the text given for their id.

#include "framework/CKGetSetData.h"
#include "framework/CKUIThread.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace lvtest {

struct Served {
    int32_t id = 0;
    intptr_t param1 = 0; // the parameter id for a request
    intptr_t param2 = 0; // the index for a request
    std::string value;
    friend bool operator==(const Served&, const Served&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Served& s)
{
    return out << "{" << s.id << ", " << s.param1 << ", " << s.param2 << ", " << s.value << "}";
}

// The value of a get/set record as the recording shows it.
inline std::string ValueOf(const CKGetSetData& r)
{
    std::ostringstream out;
    switch (r.dataType) {
    case GetSetDataType::Bool: out << "b:" << (r.boolValue ? 1 : 0); break;
    case GetSetDataType::Int: out << "i:" << r.intValue; break;
    case GetSetDataType::Float: out << "f:" << r.floatValue; break;
    case GetSetDataType::Double: out << "d:" << r.doubleValue; break;
    case GetSetDataType::String: out << "s:" << r.stringValue; break;
    case GetSetDataType::Pointer: out << "p"; break;
    default: break;
    }
    return out.str();
}

class RecordingWorker : public CKUIThread {
public:
    // Parameter id of the request that only travels behind the others.
    static constexpr int kSyncId = -1000;

    explicit RecordingWorker(const char* name) : CKUIThread(name)
    {
        for (int32_t id = MsgSaveSettings; id <= MsgSearchResultSaveResult; ++id)
            HandleMessage(id, [this, id](intptr_t p1, intptr_t p2) { Record({id, p1, p2, ""}); });
    }
    ~RecordingWorker() override { StopThread(); }

    // What was served since the last call. Served messages only: call after
    // a request to the worker, or after Sync.
    std::vector<Served> Take()
    {
        std::lock_guard<std::mutex> hold(lock_);
        std::vector<Served> out;
        out.swap(served_);
        return out;
    }
    // Returns once what was put before has been served.
    void Sync() { SetParam(true, kSyncId, 0); }
    // Gets of `paramId` complete with this text.
    void AnswerText(int paramId, const std::string& text)
    {
        std::lock_guard<std::mutex> hold(lock_);
        texts_[paramId] = text;
    }

protected:
    void OnMsgGetParam(CKGetSetData& r) override
    {
        Record({MsgGetParam, r.paramType, r.index, ""});
        std::lock_guard<std::mutex> hold(lock_);
        auto it = texts_.find(r.paramType);
        if (it != texts_.end()) {
            r.dataType = GetSetDataType::String;
            r.stringValue = it->second;
        }
    }
    void OnMsgSetParam(CKGetSetData& r) override
    {
        if (r.paramType != kSyncId)
            Record({MsgSetParam, r.paramType, r.index, ValueOf(r)});
    }
    void Record(Served s)
    {
        std::lock_guard<std::mutex> hold(lock_);
        served_.push_back(std::move(s));
    }

private:
    std::mutex lock_;
    std::vector<Served> served_;
    std::map<int, std::string> texts_;
};

} // namespace lvtest
