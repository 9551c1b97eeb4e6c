#include "app/CKLVApp.h"

#include "app/CKLVMainWndw.h"
#include "app/CKLVUIMgrThread.h"
#include "framework/CKAppState.h"
#include "framework/CKError.h"
#include "framework/CKRemoteSessionPrompter.h"
#include "framework/CKWorkingFolder.h"
#include "framework/CKUIThread.h"
#include "framework/CKVersion.h"
#include "platform/EndSignals.h"
#include "platform/Gui.h"
#include "platform/QtBackend.h"
#include "platform/QtPrompter.h"
#include "platform/Sleep.h"
#include "platform/Sys.h"
#include "playback/CKLVPlaybackSessionThread.h"
#include "playback/CKLVPlotMgrThread.h"
#include "playback/CKLVSpgmMgrThread.h"
#include "playback/CKLVViewSpgmMgrThread.h"
#include "recording/CKLVDataMgrThread.h"
#include "recording/CKLVExportSessionThread.h"
#include "remote/CKLVRemoteMgrThread.h"
#include "search/CKLVSearchResultThread.h"
#include "search/CKLVSearchSessionThread.h"
#include "vector/vlCore.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <new>
#include <optional>
#include <string>

namespace {

// The workers that ask the others for what they work on go first, each
// ended before the next is told: a client's commands (the remote manager's
// connection), the dialogs' Apply (the UI manager), and the three sessions,
// which read the data manager's samples and hand their blocks and spectra to
// the displays. Told after the data manager, a session in the middle of a
// run met a data manager that no longer served at its next read and raised
// a box (or a record in a client's error log) on the way out. Then the
// workers that only answer, the data manager first.
constexpr CKLVApp::Worker kShutDownOrder[CKLVApp::kWorkerCount] = {
    CKLVApp::RemoteMgr,     CKLVApp::UIMgr,   CKLVApp::PlaybackSession,
    CKLVApp::SearchSession, CKLVApp::ExportSession, CKLVApp::DataMgr,
    CKLVApp::PlotMgr,       CKLVApp::SpgmMgr, CKLVApp::ViewSpgmMgr,
    CKLVApp::SearchResult};
// How many of kShutDownOrder, from its start, ask the others.
constexpr int kRequesterCount = 5;

// GUI thread only: whether the GUI loop of Run serves, and whether a signal
// asked for the end before it did.
bool gLoopRunning = false;
bool gEndAsked = false;
// The prompts of the running Main, while it runs.
plat::QtPrompter* gShown = nullptr;
// GUI thread only: when the end that ShutDown began is to be over, set once
// it begins. Every wait of the end (for the prompts' calls to return, for
// the requesters, for all the workers once the loop is left) takes what is
// left of this one bound, however many prompts are open.
std::optional<std::chrono::steady_clock::time_point> gEndBy;
// The least the workers get to end in once the GUI loop is left.
constexpr int kLastJoinMs = 1000;

// Milliseconds left until `by`; 0 once it has passed.
int MsLeft(std::chrono::steady_clock::time_point by)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(by - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<long long>(0, left.count()));
}

// Puts `id`; a queue that never opened raises, which must not stop the
// others from being told. False when the message was not put.
bool Tell(CKUIThread* worker, int32_t id)
{
    if (!worker)
        return false;
    try {
        return worker->PutMessage(id);
    } catch (CKError* e) {
        delete e;
    } catch (const std::bad_alloc&) {
    }
    return false;
}

void TellToQuit(CKUIThread* worker)
{
    Tell(worker, MsgQuit);
}

// The remote manager quits once its client's command under way has
// finished: that command's save or recall is served by every worker, the
// remote manager among them, which a plain quit would stop first.
void EndClient(CKUIThread* remoteMgr)
{
    if (!Tell(remoteMgr, MsgEndClient))
        TellToQuit(remoteMgr);
}

// Tells the workers to quit, waiting for each requester to end until `by`,
// destroys the main window and ends the GUI loop with `exitCode`.
void EndWorkers(int exitCode, std::chrono::steady_clock::time_point by)
{
    // The end's one bound for all the requesters: one that does not end in
    // time (a box it waits on) does not hold up the exit; the others are
    // told anyway.
    for (int i = 0; i < CKLVApp::kWorkerCount; ++i) {
        CKUIThread* worker = CKLVApp::WorkerPointer(kShutDownOrder[i]);
        if (kShutDownOrder[i] == CKLVApp::RemoteMgr)
            EndClient(worker);
        else
            TellToQuit(worker);
        if (worker && i < kRequesterCount) {
            // Serves the GUI meanwhile: the worker may be showing a box.
            worker->WaitForExit(MsLeft(by));
        }
        plat::SleepMs(i + 1 < CKLVApp::kWorkerCount ? 100 : 500);
    }
    if (gMainWndw)
        gMainWndw->DestroyWindow();
    plat::Gui::Quit(exitCode);
}

} // namespace

CKUIThread*& CKLVApp::WorkerPointer(Worker worker)
{
    switch (worker) {
    case UIMgr: return gUIMgrThread;
    case PlotMgr: return gPlotMgrThread;
    case SpgmMgr: return gSpgmMgrThread;
    case ViewSpgmMgr: return gViewSpgmMgrThread;
    case DataMgr: return gDataMgrThread;
    case PlaybackSession: return gPlaybackSessionThread;
    case SearchSession: return gSearchSessionThread;
    case ExportSession: return gExportSessionThread;
    case SearchResult: return gSearchResultThread;
    case RemoteMgr:
    default: return gRemoteMgrThread;
    }
}

CKUIThread* CKLVApp::MakeWorker(Worker worker, const std::string& commandLine)
{
    switch (worker) {
    case UIMgr: return new CKLVUIMgrThread;
    case PlotMgr: return new CKLVPlotMgrThread;
    case SpgmMgr: return new CKLVSpgmMgrThread;
    case ViewSpgmMgr: return new CKLVViewSpgmMgrThread(gMainWndw);
    case DataMgr: return new CKLVDataMgrThread(commandLine.empty() ? nullptr : commandLine.c_str());
    case PlaybackSession: return new CKLVPlaybackSessionThread;
    case SearchSession: return new CKLVSearchSessionThread;
    case ExportSession: return new CKLVExportSessionThread;
    case SearchResult: return new CKLVSearchResultThread(gMainWndw);
    case RemoteMgr: return new CKLVRemoteMgrThread;
    default: return nullptr;
    }
}

int CKLVApp::Main(int argc, char** argv, const std::function<void()>& beforeRun)
{
    // Asked how to start it, it says so instead of taking the option for a
    // recording; no window opens. A recording named like an option can be
    // given as "./--help".
    if (argc == 2 && argv && argv[1]) {
        const std::string option = argv[1];
        const char* program = argv[0] ? argv[0] : CKVersion::GetProgramFileName();
        if (option == "-h" || option == "--help") {
            std::printf("usage: %s [recording]\n"
                        "Shows the recording named (kiq, .tiq, .wdf or Agilent .bin), else the input of the\n"
                        "startup settings. %s --version prints the version.\n",
                        program, program);
            return 0;
        }
        if (option == "--version") {
            CKVersion version;
            version.Initialize();
            std::printf("%s %s\n", version.GetProductName().c_str(), version.GetVersion().c_str());
            return 0;
        }
    }
    // The factory-settings run names no recording.
    const bool factory = argc == 2 && argv && argv[1] && std::string(argv[1]) == kSaveFactorySettingsOption;
    plat::Sys::SetArguments(factory ? 1 : argc, argv);
    if (factory)
        CKLVMainWndw::SaveFactorySettingsInstead();
    plat::QtBackend backend(argc, argv);
    plat::Gui::Install(&backend);
    plat::QtPrompter shown;
    // Boxes that ask nothing go to the error log while a remote client is
    // connected.
    CKRemoteSessionPrompter prompter(shown);
    plat::Prompter::Install(&prompter);
    InstallErrorReporting();
    if (beforeRun)
        beforeRun();

    int code;
    {
        // A killed program would leave its working files behind: SIGTERM and
        // SIGINT end it in order instead. A signal that came after an earlier
        // run's loop had ended is not this run's.
        // Nobody may be at the screen to answer what is open then: every
        // box, dialog and menu closes, the workers' too, and so does any
        // raised while the workers end.
        gEndAsked = false;
        gShown = &shown;
        plat::EndSignals ending([&shown] {
            shown.EndPrompts();
            EndOnSignal();
        });
        // The workers are joined and deleted when the application object
        // goes, while the GUI still serves them.
        CKLVApp app;
        code = app.Run();
        gShown = nullptr;
    }

    plat::Prompter::Install(nullptr);
    plat::Gui::Uninstall();
    return code;
}

CKLVApp::~CKLVApp()
{
    // After an end the workers are waited for within what is left of its
    // bound, and a moment more for those that a prompt nothing closed held
    // to the bound and that end as soon as the loop is left; after a failed
    // start, within a bound of their own.
    ReleaseWorkers(gEndBy ? std::max(MsLeft(*gEndBy), kLastJoinMs) : kJoinTimeoutMs);
    gEndBy.reset();
}

int CKLVApp::Run()
{
    int code = 1;
    if (InitInstance()) {
        gLoopRunning = true;
        // A signal served while start-up pumped: the end comes first.
        if (gEndAsked)
            plat::Gui::Post([] { ShutDown(); });
        code = plat::Gui::Run();
        gLoopRunning = false;
    } else if (gMainWndw) {
        gMainWndw->DestroyWindow();
    }
    return ExitInstance(code);
}

bool CKLVApp::InitInstance()
{
    // Every failed allocation of the process, in any thread, raises the
    // error type with code 1.
    plat::Sys::InstallAllocationFailureHandler(&OnAllocationFailure);
    // Before any worker exists: the selection needs no lock.
    vlSelectCpuVariant();
    if (!plat::Sys::StartNetwork())
        return false;
    try {
        CKAppState::Initialize();
    } catch (...) {
        ReportCaught(std::current_exception(), "CKLVApp::InitInstance");
        return false;
    }
    // What instances killed before they could end in order left behind.
    CKWorkingFolder::RemoveStale();

    // The main window exists before any worker: every worker's ready notice
    // goes to it.
    try {
        gMainWndw = new CKLVMainWndw;
    } catch (CKError* e) {
        delete e;
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!gMainWndw->CreateFrame())
        return false;
    gMainWndw->ShowMaximized();
    // Shown now, as the desktop shows a window at once: the snapshot goes to
    // the GUI, which creates the view. Otherwise the window would first
    // appear behind the ready notices, above the startup settings box.
    plat::Gui::ProcessPending();
    plat::Gui::ProcessPending();
    CKUIThread::SetReadyNoticeTarget([](CKUIThread* worker) {
        if (gMainWndw)
            gMainWndw->OnThreadReady(worker);
    });

    // Every worker is made, and its pointer set, before the first one runs:
    // the workers read the pointers without a lock, so none may be written
    // while a worker runs. A message to a worker not started yet is refused
    // with the queue's not-initialised error.
    const std::string commandLine = plat::Sys::CommandLine();
    for (int i = 0; i < kWorkerCount; ++i) {
        const Worker which = static_cast<Worker>(i);
        CKUIThread* worker = nullptr;
        try {
            worker = MakeWorker(which, commandLine);
        } catch (CKError* e) {
            delete e;
        } catch (const std::bad_alloc&) {
        }
        if (!worker)
            return false;
        WorkerPointer(which) = worker;
    }
    for (int i = 0; i < kWorkerCount; ++i) {
        StartWorker(static_cast<Worker>(i));
        plat::SleepMs(kStartPauses[i]);
    }
    return true;
}

void CKLVApp::StartWorker(Worker worker)
{
    WorkerPointer(worker)->StartThread();
}

void CKLVApp::EndOnSignal()
{
    if (gLoopRunning)
        ShutDown();
    else
        gEndAsked = true;
}

void CKLVApp::ShutDown(int exitCode)
{
    // Once per main window: a second Exit or close changes nothing.
    if (gMainWndw && !gMainWndw->BeginShutDown())
        return;
    // The user asked for the end: a box a worker raises on its way out (the
    // recording named on the command line that cannot be read, say) would
    // hold the exit until someone answered it, after the user had left.
    // What it says goes to the standard error instead.
    if (gShown)
        gShown->EndPrompts();
    // A signal or a command that comes while a worker's prompt is up is
    // served inside the prompt's loop, and the prompt, closed just now,
    // returns to its worker only once this thread has left that loop. The
    // workers are told and waited for after that: waited for inside it, the
    // wait would hold up what it waits for, the worker that raised the box
    // and every requester waiting for that worker's answer (the playback
    // session, reset for a new recording, asks the data manager for its
    // header while the data manager warns about it).
    // The bound is the end's, once: run by it inside a prompt's loop that
    // nothing closed, the workers' end waits for nobody any more.
    const auto by = std::chrono::steady_clock::now() + std::chrono::milliseconds(kJoinTimeoutMs);
    gEndBy = by;
    plat::Gui::WhenNoCallRuns([exitCode, by] { EndWorkers(exitCode, by); }, kJoinTimeoutMs);
}

int CKLVApp::ExitInstance(int exitCode)
{
    gRemoteClientConnected = false;
    CKError::ReleaseErrorLog();
    plat::Sys::StopNetwork();
    return exitCode;
}

void CKLVApp::ReleaseWorkers(int joinTimeoutMs)
{
    CKUIThread::SetReadyNoticeTarget(nullptr);
    // After a failed start-up the workers started so far still run.
    for (Worker w : kShutDownOrder)
        if (CKUIThread* worker = WorkerPointer(w); worker && worker->IsServing())
            TellToQuit(worker);

    // One bound for all: a stuck worker does not multiply the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(joinTimeoutMs);
    bool allEnded = true;
    for (Worker w : kShutDownOrder) {
        CKUIThread* worker = WorkerPointer(w);
        if (!worker)
            continue;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (!worker->WaitForExit(static_cast<int>(std::max<long long>(0, left.count())))) {
            std::fprintf(stderr, "%s did not end in time; its memory is left to the system.\n",
                         worker->ClassName());
            allEnded = false;
        }
    }
    // The workers read each other's pointers and the main window without a
    // lock: nothing goes while one of them still runs.
    if (!allEnded)
        return;
    // A worker's windows that went as it ended left their screen parts to
    // the GUI thread; the last of them may have come after the wait's last
    // look, and the toolkit drops whatever is still queued when it goes.
    plat::Gui::ProcessPending();
    for (Worker w : kShutDownOrder) {
        CKUIThread*& worker = WorkerPointer(w);
        delete worker;
        worker = nullptr;
    }
    // Nobody works with the instance's working files any more.
    CKWorkingFolder::Remove();
    delete gMainWndw;
    gMainWndw = nullptr;
}
