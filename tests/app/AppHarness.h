#pragma once
// Shared by the application tests.
//
// - PostRecorder: every message put into any worker queue, in order, named by
//   receiver. Get and set requests show their parameter id, index and value
//   instead of the record's address; settings broadcasts show the file they
//   carry; window rectangles show their corners.
// - FakeWorker: a worker that serves every message id without doing anything
//   (it frees what the messages carry) and answers the plot managers'
//   plot-exists requests as told.
// - Rig: a headless GUI (the test thread), a scripted prompter, the main
//   window and the ten workers: the real data manager thread (the input-file
//   test reads it) and fakes for the others.
// - SettingsFilesLock: the startup and factory settings files live beside the
//   test program, so test processes running in parallel take turns with them.
// - QtWorkers: the worker slots of a test on the real Qt widgets, some with
//   real threads, some with fakes, all ended and emptied in one place.

#include "app/CKLVMainWndw.h"
#include "framework/CKUIThread.h"
#include "platform/Gui.h"
#include "platform/Prompter.h"
#include "platform/Sleep.h"
#include "recording/CKLVDataMgrThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace apptest {

struct Posted {
    std::string to;
    int32_t id = 0;
    intptr_t param1 = 0;
    intptr_t param2 = 0;
    // "b:1", "i:-1", "f:0.5", "p:statusbar" for get/set records (empty for a
    // get); the file of a settings message; "rect:l,t,r,b" for a position.
    std::string value;
    friend bool operator==(const Posted&, const Posted&) = default;
};
std::ostream& operator<<(std::ostream& out, const Posted& p);

// The receivers' names: the process-wide worker pointers.
std::string WorkerName(const CKThreadQueue* queue);

// Builders for expected sequences.
Posted Msg(const std::string& to, int32_t id, intptr_t param1 = 0, intptr_t param2 = 0);
Posted ShowDlg(int dialogType, int argument = 0);
Posted SetReq(const std::string& to, int paramType, int index, const std::string& value);
Posted GetReq(const std::string& to, int paramType, int index);
Posted NoWaitReq(int paramType, int index, const std::string& value);
// param2: 0, or CKSettingsMessage::kRecallAtStartup for the recall the main
// window makes by itself.
Posted SettingsMsg(const std::string& to, int32_t id, const std::string& file, intptr_t param2 = 0);
Posted PositionMsg(const std::string& to, int left, int top, int right, int bottom);
// `posted` ordered by receiver, each receiver's own in the order they came.
std::vector<Posted> ByReceiver(std::vector<Posted> posted);
// MsgQuit to each of the ten workers (MsgEndClient to the remote manager,
// which then quits by itself), ordered by receiver: what a shut-down
// puts, in the order the application chooses (the application's tests check
// what that order achieves, not the order).
std::vector<Posted> EveryWorkersQuit();

class PostRecorder {
public:
    PostRecorder();
    ~PostRecorder();
    PostRecorder(const PostRecorder&) = delete;
    PostRecorder& operator=(const PostRecorder&) = delete;

    // What was recorded since the last call.
    std::vector<Posted> Take();

private:
    std::mutex lock_;
    std::vector<Posted> posted_;
};

class FakeWorker : public CKUIThread {
public:
    explicit FakeWorker(const char* name);
    ~FakeWorker() override { StopThread(); }

    // Answers of the plot-exists get request (parameter 4).
    std::atomic<bool> plotExists{false};
    // A stand-in data manager has no recording: its file-readable request
    // (parameter 11) answers false.
    // When set, the worker blocks in its settings handlers until it is.
    plat::Event* settingsGate = nullptr;
    // When set, the worker holds its get requests (at most 10 s) until it is.
    plat::Event* getGate = nullptr;
    // When set, a settings message appends "<key> = 1" to the file it carries.
    const char* settingsKey = nullptr;
    // When set, runs for each settings message (its id) once it has been
    // served (as playback sends the displays its scales after a recall).
    std::function<void(int32_t)> afterSettings;
    // Returns once the messages put before it have been served.
    void Sync();

protected:
    void OnMsgGetParam(CKGetSetData& record) override;
    void OnMsgSetParam(CKGetSetData& record) override;
    void OnMsgSetParamNoWait(CKGetSetData& record) override;
};

// The workers of a test on the real Qt widgets, which owns them. Destroyed
// before the main window: the real threads stop (the last added first), then
// the fakes; every slot used is emptied and the GUI's pending events are
// served before any thread is deleted.
class QtWorkers {
public:
    QtWorkers() = default;
    QtWorkers(const QtWorkers&) = delete;
    QtWorkers& operator=(const QtWorkers&) = delete;
    ~QtWorkers();

    // FakeWorkers placed in these slots and started; false when one does
    // not start.
    bool Fake(std::initializer_list<CKUIThread**> slots);
    // A real thread placed in its slot, started by Start.
    template <class T>
    T* Add(CKUIThread** slot, std::unique_ptr<T> thread)
    {
        T* raw = thread.get();
        *slot = raw;
        slots_.push_back(slot);
        real_.push_back(std::move(thread));
        return raw;
    }
    // The real threads, in the order added; false when one does not start.
    bool Start();

private:
    std::vector<CKUIThread**> slots_;
    std::vector<std::unique_ptr<CKUIThread>> real_;
    std::vector<std::unique_ptr<FakeWorker>> fakes_;
};

// Exclusive use of the settings files beside the test program; they are
// removed when it is taken and when it is released.
class SettingsFilesLock {
public:
    SettingsFilesLock();
    ~SettingsFilesLock();
    SettingsFilesLock(const SettingsFilesLock&) = delete;
    SettingsFilesLock& operator=(const SettingsFilesLock&) = delete;

    static std::string StartupFile();
    static std::string FactoryFile();
    static void RemoveFiles();

private:
    int fd_ = -1;
};

// The nine lines the data manager saves with its defaults and this input.
std::string DataMgrSettings(const std::string& inputFile);

// The boxes shown so far with this text.
int CountBoxes(const plat::ScriptedPrompter& prompter, const std::string& text);

// Every worker that is set has ended its thread, or does so within a bound
// that only a worker that does not end runs into.
void ExpectEveryWorkerEnded();

class Rig {
public:
    struct Options {
        // The data manager's input file, open before any worker runs (nobody
        // is told of it); empty for none.
        std::string inputFile;
        // Workers left out (their pointers stay null).
        std::vector<std::string> without;
        // Installs a sleep recorder for the shut-down pauses.
        bool recordSleeps = true;
    };

    // `commandLine`: the recording named on the command line, waiting in the
    // data manager to be opened; empty for none.
    explicit Rig(const Options& options, const std::string& commandLine = "");
    ~Rig();
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // Runs a menu or toolbar command as the view would post it, and serves
    // the GUI until it has been handled.
    void Command(int id);
    // The fake with this name (not the data manager), or null.
    FakeWorker* Fake(const std::string& name);
    // Waits until every worker (the data manager too) has served what was
    // put before.
    void SyncAll();

    plat::TestBackend backend;
    plat::ScriptedPrompter prompter;
    std::unique_ptr<plat::SleepRecorder> sleeps;
    PostRecorder posts;
    std::unique_ptr<CKLVMainWndw> main;
    std::unique_ptr<CKLVDataMgrThread> data;
    std::vector<std::pair<std::string, std::unique_ptr<FakeWorker>>> fakes;
};

} // namespace apptest
