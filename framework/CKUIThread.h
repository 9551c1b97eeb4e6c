#pragma once
// The base of every worker thread: a UI thread (its own event loop for the
// windows it owns) that is also a CKThreadQueue. The loop's idle step serves
// the queue, one message per call, so the worker's windows stay responsive
// between messages. At its first idle step the worker posts its ready notice.
// A worker with nothing queued sleeps: every put wakes it, so an idle program
// costs no processor time.
//
// A worker supplies:
// - InitInstance (creates what it owns; false ends the thread) and
//   ExitInstance (runs on the thread after its loop);
// - OnMsgGetParam / OnMsgSetParam: fill or read the record, or raise; the base
//   attaches a raised error to the record and completes the request;
// - OnMsgSetParamNoWait, for a worker that accepts no-wait requests; the base
//   frees the record afterwards, whether the handler succeeded or not;
// - a handler per other message id (HandleMessage), called with param1/param2.
// MsgQuit ends the loop. When the loop ends (or never starts) the queue closes:
// waiting requests fail in their requesters and later posts fail at once.
//
// A subclass whose handlers use its own members calls StopThread() in its
// destructor, so the thread has ended before those members go.

#include "framework/CKGetSetData.h"
#include "framework/CKThreadQueue.h"
#include "platform/UiThread.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

class CKUIThread : public CKThreadQueue {
public:
    // `className` names the worker in error trails ("CKLVDataMgrThread"); null
    // for an anonymous worker, whose idle step adds no name.
    explicit CKUIThread(const char* className = nullptr);
    virtual ~CKUIThread();

    // Initialises the queue and starts the thread. False (the error is not
    // shown) when either fails, the queue then closed, or when the worker was
    // started before.
    bool StartThread();
    // Ends the loop (dropping what waits) and waits for the thread.
    void StopThread();
    // Waits for the thread to end after MsgQuit or a failed start.
    void WaitForExit();
    // The same with a bound: true when the thread has ended (or never ran)
    // within `timeoutMs`; false leaves a thread that still runs alone.
    bool WaitForExit(int timeoutMs);
    bool IsServing() const { return thread_.IsServing(); }
    bool ReadyPosted() const { return readyPosted_.load(); }
    const char* ClassName() const { return className_; }
    // The worker's event loop, for the windows it owns.
    plat::UiThread& Thread() { return thread_; }

    // The ready notice: a worker's first idle step posts `target(worker)` to
    // the GUI thread. The main window registers it; without a target (or a
    // GUI) the notice is dropped.
    using ReadyNoticeTarget = std::function<void(CKUIThread* worker)>;
    static void SetReadyNoticeTarget(ReadyNoticeTarget target);

    // ---- requests to this worker; they block until it has served them ----
    void SetParam(bool value, int paramType, int index);
    void SetParam(int value, int paramType, int index);
    void SetParam(float value, int paramType);
    void SetParam(int paramType, int index, double value);
    void SetParam(const char* text, int paramType, int index);
    void SetParam(void* object, int paramType, int index);
    // A set that hands the receiver an object to read, never to keep: the
    // record owns it, so that a requester that stops waiting (under a
    // CKRequestTimeLimit) leaves nothing behind that the receiver still reads.
    template <class T>
    void SetParam(std::unique_ptr<T> object, int paramType, int index)
    {
        SetOwned(paramType, index, [&](CKGetSetData& r) { r.GiveOwned(object.release(), GetSetDataType::Pointer); });
    }
    void SetParam(CKCSpectrumArray* array, int paramType, int index);
    void GetParam(bool& out, int paramType, int index);
    void GetParam(int& out, int paramType, int index);
    void GetParam(double& out, int paramType, int index);
    void GetParam(std::string& out, int paramType);
    // A get that hands over a new object which the requester owns and deletes.
    void GetParam(void*& out, int paramType, int index);
    // Waits until this worker has served every message put into its queue
    // before the call. Raises as a request does: when the worker does not
    // serve, or when the requester's CKRequestTimeLimit runs out.
    void WaitUntilServed();

    // ---- requests bound to one worker, whoever they are called on ----
    // To the plot manager: the array for a plot (parameter 1, index = plot id).
    static void SetParam(CKCArrayTD* array, int plotId);
    // To the data manager: a read filled in place (index 0).
    static void SetParam(DataReadRequest* request, int paramType);
    // The same read sent now and waited for later, so that a requester can
    // have its next reads queued while it works on the last: the data manager
    // then goes from one read to the next without waiting for the requester
    // to ask. Every read sent is waited for, by Wait or by the destructor.
    class SentRead {
    public:
        SentRead() = default;
        ~SentRead();
        SentRead(const SentRead&) = delete;
        SentRead& operator=(const SentRead&) = delete;
        // Sends a set of `request` (paramType, index 0) to the data manager;
        // never waits for it. Raises when no data manager serves; a read sent
        // before must have been waited for.
        void Send(DataReadRequest* request, int paramType);
        bool Sent() const { return record_ != nullptr; }
        // Waits until the data manager has served the read (serving GUI
        // requests meanwhile on the GUI thread) and raises its error.
        // Nothing to do when none was sent.
        void Wait();

    private:
        std::unique_ptr<CKGetSetData> record_;
    };
    // To the playback session, without waiting; it frees the record.
    static void SetParamNoWait(float value, int paramType);
    static void SetParamNoWait(int paramType, int index, double value);
    static void SetParamNoWait(bool value, int paramType, int index);
    static void SetParamNoWait(int zoomMode);
    // To the search session (index 0).
    static void GetParam(float& out, int paramType);
    // To the data manager; the requester owns and deletes the new object.
    static void GetParam(CKFileInfo*& out);
    static void GetParam(CKFileMarkerList*& out);

protected:
    // On the new thread, before its loop. False ends the thread; an error that
    // escapes is reported with "<class>::InitInstance" and ends it too.
    virtual bool InitInstance() { return true; }
    // On the thread, after its loop (also after a failed start).
    virtual void ExitInstance() {}

    virtual void OnMsgGetParam(CKGetSetData& record);
    virtual void OnMsgSetParam(CKGetSetData& record);
    virtual void OnMsgSetParamNoWait(CKGetSetData& record);

    using Handler = std::function<void(intptr_t param1, intptr_t param2)>;
    // Registers the handler of one message id (not MsgQuit or the get/set ids,
    // which the base serves). Call from the constructor.
    void HandleMessage(int32_t id, Handler handler);
    // Registers what runs on the thread each time it finds its queue empty:
    // work that waits for a quiet queue (a display's deferred drawing). It
    // returns when it wants to run again though no message comes: after that
    // many milliseconds, or never (a negative number); the thread sleeps
    // meanwhile. Its errors are reported as a message's are. Call from the
    // constructor. (A handler, not a virtual: the loop calls it while a
    // derived destructor may be under way.)
    void HandleQueueIdle(std::function<int()> handler);

    // "<class>::<method>" for error trails.
    std::string TrailName(const char* method) const;

private:
    void SetOwned(int paramType, int index, const std::function<void(CKGetSetData&)>& give);

    bool IdleStep();
    void Dispatch(const CKQueueMessage& message);
    void ServeRequest(const CKQueueMessage& message);
    void ServeNoWait(const CKQueueMessage& message);
    void PostReadyNotice();
    // Has the loop run its idle step again in `ms` milliseconds.
    void WakeIdleAfter(int ms);

    const char* className_;
    std::atomic<bool> started_{false};
    std::atomic<bool> readyPosted_{false};
    std::map<int32_t, Handler> handlers_;
    std::function<int()> onQueueIdle_;
    // When the quiet-queue handler's wake-up timer is due; the epoch for none.
    std::chrono::steady_clock::time_point idleWakeDue_{};
    plat::UiThread thread_;
};

// The ten workers, set by start-up before each starts and read by any thread
// without a lock. Null until then.
extern CKUIThread* gUIMgrThread;
extern CKUIThread* gPlotMgrThread;
extern CKUIThread* gSpgmMgrThread;
extern CKUIThread* gViewSpgmMgrThread;
extern CKUIThread* gDataMgrThread;
extern CKUIThread* gPlaybackSessionThread;
extern CKUIThread* gSearchSessionThread;
extern CKUIThread* gExportSessionThread;
extern CKUIThread* gSearchResultThread;
extern CKUIThread* gRemoteMgrThread;
