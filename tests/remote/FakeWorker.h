#pragma once
// A stand-in for a thread that remote commands drive: a real worker with a
// real queue that writes down, as text, every message and request it serves.
// Used by the remote tests and by the test host of the remote server.

#include "framework/CKUIThread.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace rtest {

// Writes down what it serves, one line each:
//   "start 1 0", "stop 0 0", "pause 1 0"     MsgSessionStart, Stop, Pause (param1 param2)
//   "save <file>", "recall <file>"           MsgSaveSettings, MsgRecallSettings
//   "result <type> <file>"                   MsgSearchResultSaveResult
//   "set <id> bool 1", "set <id> string x",  set requests (int, float, double alike;
//   "set <id> pointer set"                   a pointer only as set or null, or
//                                            as `describe` has it)
//   "get <id>"                               get requests (answered with `done`)
//   "nowait <id> float 2"                    no-wait sets
//   "msg <id> <param1> <param2>"             any other message
class FakeWorker : public CKUIThread {
public:
    explicit FakeWorker(const char* name);
    ~FakeWorker() override { StopThread(); }

    std::vector<std::string> Log() const;
    // Takes the log, leaving it empty, once every message put into the queue
    // before the call has been served.
    std::vector<std::string> Take();
    // Returns once the messages put before it have been served.
    void Sync();

    // The answer to get requests (bool).
    std::atomic<bool> done{true};
    // What a set request carries, written instead of ValueText's words (set
    // before the thread starts).
    std::function<std::string(const CKGetSetData&)> describe;
    // How long each get request takes to serve.
    std::atomic<int> getDelayMs{0};
    // Runs on this worker for each set request after it is written down; it
    // may raise.
    std::function<void(CKGetSetData&)> onSet;
    // Also gets each line as it is written (set before the thread starts).
    std::function<void(const std::string&)> echo;

protected:
    void OnMsgGetParam(CKGetSetData& record) override;
    void OnMsgSetParam(CKGetSetData& record) override;
    void OnMsgSetParamNoWait(CKGetSetData& record) override;

private:
    void Write(std::string line);

    mutable std::mutex lock_;
    std::vector<std::string> log_;
};

// What a get/set record carries, as "<kind> <value>".
std::string ValueText(const CKGetSetData& record);
// For the data manager's stand-in: an input choice (DataMgrParam::
// OpenInputChoice) as "open <name>", anything else as ValueText.
std::string InputChoiceText(const CKGetSetData& record);

} // namespace rtest
