#pragma once
// The one application object. Start-up brings up the process services, shows
// the main window maximised, makes the ten workers (and sets every
// process-wide worker pointer) and then starts them one after another, with a
// pause after each. Shut-down (File > Exit, closing the window, or SIGTERM
// or SIGINT from outside) tells every worker to quit, 100 ms apart, waits
// 500 ms more, destroys the main window and ends the GUI loop; the workers
// that send requests (remote manager, UI manager, the sessions) are told
// first and each has ended before the next is told, so no request of theirs
// meets a worker that has stopped serving. After the loop
// the exit step releases what start-up acquired, and each worker is joined,
// with a bound, before its object is deleted; the working folder goes last.
// Start-up removes the working folders that killed instances left behind.
//
//     CKLVApp app;
//     int code = app.Run();   // InitInstance, the GUI loop, ExitInstance

#include <functional>
#include <string>

class CKUIThread;

class CKLVApp {
public:
    // The workers in creation order.
    enum Worker {
        UIMgr,
        PlotMgr,
        SpgmMgr,
        ViewSpgmMgr,
        DataMgr,
        PlaybackSession,
        SearchSession,
        ExportSession,
        SearchResult,
        RemoteMgr,
        kWorkerCount
    };
    // The pause after starting each worker, in milliseconds.
    static constexpr int kStartPauses[kWorkerCount] = {100, 200, 200, 200, 100, 100, 100, 100, 100, 100};
    // How long the exit waits for each worker thread to end.
    static constexpr int kJoinTimeoutMs = 5000;

    CKLVApp() = default;
    // Releases the workers and the main window (ReleaseWorkers).
    virtual ~CKLVApp();
    CKLVApp(const CKLVApp&) = delete;
    CKLVApp& operator=(const CKLVApp&) = delete;

    // The program's entry: the GUI on Qt, the prompts through Qt, then an
    // application object's Run; returns the process's exit code. `beforeRun`,
    // when given, runs on the GUI thread once the GUI is up, before start-up
    // (the test build of the program arms its probes there).
    static int Main(int argc, char** argv, const std::function<void()>& beforeRun = {});

    // GUI thread: start-up, the GUI loop when it succeeded, then the exit
    // step. The process's exit code: the loop's, or 1 when start-up failed.
    int Run();

    // GUI thread. True once all ten workers are created and started; false
    // ends the program. The pointers are all set before the first worker
    // runs and stay so while any runs: no worker sees one change. A worker
    // that cannot be made fails start-up before any worker runs.
    bool InitInstance();
    // GUI thread, from the main window's Exit command and close box; the GUI
    // loop ends with `exitCode`. Every prompt closes; the workers are told
    // at once, or, when the GUI thread serves a worker's prompt lower on its
    // stack, once it has left it.
    static void ShutDown(int exitCode = 0);
    // GUI thread, for SIGTERM and SIGINT: ShutDown, as File > Exit does; a
    // signal that comes while the program is still starting ends it as soon
    // as its GUI loop runs.
    static void EndOnSignal();
    // The program's one option, alone on its command line: save the
    // settings of a fresh start as the factory settings and end
    // (CKLVMainWndw::SaveFactorySettingsInstead).
    static constexpr const char* kSaveFactorySettingsOption = "--save-factory-settings";
    // GUI thread, after the loop (also after a failed start): clears the
    // remote-session flag, frees the error-log name, ends networking.
    // Returns `exitCode`.
    int ExitInstance(int exitCode);
    // GUI thread: tells any worker still serving to quit and joins every
    // worker within the bound; once all have ended, deletes them, data
    // manager first, and clears their pointers, then deletes the main window.
    // While any worker still runs, nothing is deleted or cleared (that worker
    // may still reach the others and the main window). Safe to call again.
    void ReleaseWorkers(int joinTimeoutMs = kJoinTimeoutMs);

    // The process-wide pointer of a worker.
    static CKUIThread*& WorkerPointer(Worker worker);

protected:
    // Makes the worker object, not yet started. The data manager gets the
    // command line (empty for none) as its first input file.
    virtual CKUIThread* MakeWorker(Worker worker, const std::string& commandLine);
    // Starts a worker made before; its result is not tested (a worker that
    // did not start has its queue closed: messages to it are refused).
    virtual void StartWorker(Worker worker);
};
