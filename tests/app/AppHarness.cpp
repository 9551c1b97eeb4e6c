/*
 * Runs the main window under a scripted GUI and prompter with fake worker threads, so that tests
 * can issue commands and compare the messages these put. Rig installs the backends, creates the
 * window and fills the global worker pointers; Command then drives the window. PostRecorder
 * watches the queues and turns messages into Posted values free of addresses, and helpers such as
 * SetReq and PositionMsg build expected values in the same form. The worker pointers, gMainWndw
 * and the put observer are global, so rigs, and likewise recorders, must not overlap in time.
 */
#include "AppHarness.h"
#include "plots/PlotsTestSupport.h"

#include "framework/CKAppState.h"
#include "framework/CKGeometry.h"
#include "framework/CKGetSetData.h"
#include "framework/CKSettingsMessage.h"
#include "framework/CKStatusBar.h"
#include "platform/Sys.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

namespace apptest {

namespace {

struct NamedPointer {
    const char* name;
    CKUIThread** pointer;
};

// The table holds the addresses of the global pointers, so a lookup sees the worker that is set at
// that moment. The names serve as receivers in Posted and as entries of Options::without, and Rig
// starts the workers in this order.
const NamedPointer kWorkers[] = {
    {"UIMgr", &gUIMgrThread},
    {"PlotMgr", &gPlotMgrThread},
    {"SpgmMgr", &gSpgmMgrThread},
    {"ViewSpgmMgr", &gViewSpgmMgrThread},
    {"DataMgr", &gDataMgrThread},
    {"Playback", &gPlaybackSessionThread},
    {"SearchSession", &gSearchSessionThread},
    {"Export", &gExportSessionThread},
    {"SearchResult", &gSearchResultThread},
    {"RemoteMgr", &gRemoteMgrThread},
};

// The prefix keeps types apart: an Int 1 gives "i:1" and a true Bool "b:1". A pointer is told only
// as the status bar or another, since an address differs from run to run. An unlisted type gives
// an empty text.
std::string ValueOf(const CKGetSetData& r)
{
    std::ostringstream out;
    switch (r.dataType) {
    case GetSetDataType::Bool: out << "b:" << (r.boolValue ? 1 : 0); break;
    case GetSetDataType::Int: out << "i:" << r.intValue; break;
    case GetSetDataType::Float: out << "f:" << r.floatValue; break;
    case GetSetDataType::Double: out << "d:" << r.doubleValue; break;
    case GetSetDataType::String: out << "s:" << r.stringValue; break;
    case GetSetDataType::Pointer:
        out << "p:"
            << (gMainWndw && r.pointerValue == gMainWndw->GetStatusBar() ? "statusbar" : "other");
        break;
    default: break;
    }
    return out.str();
}

} // namespace

std::ostream& operator<<(std::ostream& out, const Posted& p)
{
    return out << "{" << p.to << ", " << p.id << ", " << p.param1 << ", " << p.param2
               << (p.value.empty() ? "" : ", " + p.value) << "}";
}

std::string WorkerName(const CKThreadQueue* queue)
{
    for (const NamedPointer& w : kWorkers)
        if (*w.pointer && static_cast<const CKThreadQueue*>(*w.pointer) == queue)
            return w.name;
    // Reached when no slot points to the queue at this moment, for example before a worker's
    // pointer is set or after it is cleared.
    return "?";
}

std::vector<Posted> ByReceiver(std::vector<Posted> posted)
{
    // The sort must be stable: messages to one receiver keep the order they were put in, while the
    // interleaving between receivers drops out of the comparison. Expected lists need the same
    // sorting.
    std::stable_sort(posted.begin(), posted.end(), [](const Posted& a, const Posted& b) { return a.to < b.to; });
    return posted;
}

void ExpectEveryWorkerEnded()
{
    // EXPECT rather than ASSERT, so that one worker still running does not hide the others.
    for (const NamedPointer& w : kWorkers)
        if (*w.pointer)
            EXPECT_TRUE((*w.pointer)->WaitForExit(20000)) << w.name << " has not ended";
}

std::vector<Posted> EveryWorkersQuit()
{
    std::vector<Posted> quits;
    // The remote manager is asked to end its client instead; the MsgQuit it then puts to itself is
    // left out by PostRecorder. The result is already sorted by receiver.
    for (const NamedPointer& w : kWorkers)
        quits.push_back(Msg(w.name, std::string(w.name) == "RemoteMgr" ? MsgEndClient : MsgQuit));
    return ByReceiver(quits);
}

Posted Msg(const std::string& to, int32_t id, intptr_t param1, intptr_t param2)
{
    return Posted{to, id, param1, param2, ""};
}

Posted ShowDlg(int dialogType, int argument)
{
    return Msg("UIMgr", MsgShowDialog, dialogType, argument);
}

Posted SetReq(const std::string& to, int paramType, int index, const std::string& value)
{
    // In place of the request's address stand its type and index, as PostRecorder writes them;
    // value has the form of ValueOf, such as "i:3".
    return Posted{to, MsgSetParam, paramType, index, value};
}

Posted GetReq(const std::string& to, int paramType, int index)
{
    return Posted{to, MsgGetParam, paramType, index, ""};
}

Posted NoWaitReq(int paramType, int index, const std::string& value)
{
    return Posted{"Playback", MsgSetParamNoWait, paramType, index, value};
}

Posted SettingsMsg(const std::string& to, int32_t id, const std::string& file, intptr_t param2)
{
    // The file name moves to value and param1 is 0, matching what PostRecorder makes of a settings
    // message.
    return Posted{to, id, 0, param2, file};
}

Posted PositionMsg(const std::string& to, int left, int top, int right, int bottom)
{
    // PostRecorder builds its entry with this function too, so the recorded and the expected text
    // cannot differ in format.
    std::ostringstream rect;
    rect << "rect:" << left << "," << top << "," << right << "," << bottom;
    return Posted{to, MsgSetWindowPosition, 0, 0, rect.str()};
}

// ---- PostRecorder ----

PostRecorder::PostRecorder()
{
    // Whatever is needed behind param1 is copied out here, since the receiver may delete the
    // object, as FakeWorker does with the rectangle of a position message.
    CKThreadQueue::SetPutObserver([this](const CKThreadQueue& q, const CKQueueMessage& m) {
        // The remote manager's quit once its client has ended is its own.
        if (m.id == MsgQuit && q.IsOwnerThread())
            return;
        Posted p{WorkerName(&q), m.id, m.param1, m.param2, ""};
        switch (m.id) {
        case MsgGetParam:
        case MsgSetParam:
        case MsgSetParamNoWait:
            if (const auto* r = reinterpret_cast<const CKGetSetData*>(m.param1)) {
                if (r->paramType == -1)
                    return; // FakeWorker::Sync
                p.param1 = r->paramType;
                p.param2 = r->index;
                // A get request has no answer yet when it is put, so its value stays empty, as in
                // GetReq.
                p.value = m.id == MsgGetParam ? "" : ValueOf(*r);
            }
            break;
        case MsgSync:
            return; // a wait that changes nothing
        case MsgSaveSettings:
        case MsgRecallSettings:
        case MsgPreset:
            p.value = CKSettingsMessage::FileOf(m.param1);
            p.param1 = 0;
            break;
        case MsgSetWindowPosition:
            if (const auto* rect = reinterpret_cast<const CKRect*>(m.param1)) {
                p = PositionMsg(p.to, rect->left, rect->top, rect->right, rect->bottom);
            }
            break;
        default: break;
        }
        // Several threads put messages, so the list is locked; the decoding above works on locals
        // and needs no lock.
        std::lock_guard<std::mutex> hold(lock_);
        posted_.push_back(p);
    });
}

PostRecorder::~PostRecorder()
{
    // The observer holds this recorder's address and must be gone before the members are.
    CKThreadQueue::SetPutObserver(nullptr);
}

std::vector<Posted> PostRecorder::Take()
{
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<Posted> out;
    // The swap leaves the list empty, so the next Take returns just what was put since this one.
    out.swap(posted_);
    return out;
}

// ---- FakeWorker ----

FakeWorker::FakeWorker(const char* name) : CKUIThread(name)
{
    for (int32_t id = MsgSaveSettings; id <= MsgSearchResultSaveResult; ++id) {
        if (id == MsgSaveSettings || id == MsgRecallSettings || id == MsgPreset) {
            HandleMessage(id, [this, id](intptr_t p1, intptr_t) {
                // A test can hold the worker here, with the message taken but not yet served.
                if (settingsGate)
                    settingsGate->Wait();
                CKSettingsMessage::Serve(p1, [this] {
                    // The mark in CKAppState lets a test see that this worker took part in the
                    // settings message.
                    if (settingsKey)
                        CKAppState::SetValue(settingsKey, 1);
                });
                if (afterSettings)
                    afterSettings(id);
            });
        } else if (id == MsgSetWindowPosition) {
            // The message hands its rectangle over to the receiver, so the fake has to free it.
            HandleMessage(id, [](intptr_t p1, intptr_t) { delete reinterpret_cast<CKRect*>(p1); });
        } else {
            HandleMessage(id, [](intptr_t, intptr_t) {});
        }
    }
    // As the remote manager does once its client has ended.
    HandleMessage(MsgEndClient, [this](intptr_t, intptr_t) { PutMessage(MsgQuit); });
}

void FakeWorker::Sync()
{
    // Parameter -1: a request that only travels behind the others.
    SetParam(true, -1, 0);
}

void FakeWorker::OnMsgGetParam(CKGetSetData& r)
{
    // The wait has a limit, so a gate that nobody opens does not hold the worker for good.
    if (getGate)
        getGate->WaitFor(10000);
    if (r.paramType == 4) {
        r.dataType = GetSetDataType::Bool;
        // The flag is read with load() because a test may change it from its own thread while this
        // worker serves.
        r.boolValue = plotExists.load();
    } else if (r.paramType == 11) {
        r.dataType = GetSetDataType::Bool;
        r.boolValue = false;
    }
}

void FakeWorker::OnMsgSetParam(CKGetSetData&) {}

void FakeWorker::OnMsgSetParamNoWait(CKGetSetData&) {}

// ---- SettingsFilesLock ----

std::string SettingsFilesLock::StartupFile()
{
    return plat::Sys::ProgramFolder() + "/" + CKAppState::kStartupSettingsFileName;
}

std::string SettingsFilesLock::FactoryFile()
{
    return plat::Sys::ProgramFolder() + "/" + CKAppState::kFactorySettingsFileName;
}

void SettingsFilesLock::RemoveFiles()
{
    std::remove(StartupFile().c_str());
    std::remove(FactoryFile().c_str());
}

SettingsFilesLock::SettingsFilesLock()
{
    const std::string lockFile = plat::Sys::ProgramFolder() + "/.settings-files.lock";
    fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT, 0644);
    // The settings files have fixed names in the program folder, so test processes running side by
    // side would disturb one another. The exclusive lock blocks until the other holder is done,
    // and only then are leftovers removed.
    if (fd_ >= 0)
        ::flock(fd_, LOCK_EX);
    RemoveFiles();
}

SettingsFilesLock::~SettingsFilesLock()
{
    // Removed while the lock is still held; after the unlock the files could belong to the next
    // holder. The lock file itself stays, so that later processes lock the same one.
    RemoveFiles();
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
}

std::string DataMgrSettings(const std::string& inputFile)
{
    // Only the "Input file" line varies; the other eight are fixed. The name goes between the
    // quotes as it is, without escaping.
    return "DataManager:Use separate IQ files = 0\n"
           "DataManager:Input I file = \"\"\n"
           "DataManager:Input Q file = \"\"\n"
           "DataManager:Input file = \"" + inputFile + "\"\n"
           "DataManager:Waveform file = \"\"\n"
           "DataManager:Use file time origin = 1\n"
           "DataManager:Use file freq origin = 1\n"
           "DataManager:WARP null dc offset = 0\n"
           "DataManager:Keep setting on new file = 0\n";
}

int CountBoxes(const plat::ScriptedPrompter& prompter, const std::string& text)
{
    int n = 0;
    for (const auto& call : prompter.Calls())
        if (call.kind == plat::ScriptedPrompter::Call::Box && call.box.text == text)
            ++n;
    return n;
}

// ---- Rig ----

Rig::Rig(const Options& options, const std::string& commandLine)
{
    // The plot windows measure and draw text with the platform's fonts.
    lvtest::EnsureFonts();
    // Backend and prompter are installed before the window is created, so that its creation
    // already runs against them.
    plat::Gui::Install(&backend);
    plat::Prompter::Install(&prompter);
    CKUIThread::SetReadyNoticeTarget(nullptr);
    if (options.recordSleeps)
        sleeps = std::make_unique<plat::SleepRecorder>();
    main = std::make_unique<CKLVMainWndw>();
    gMainWndw = main.get();
    EXPECT_TRUE(main->CreateFrame());
    // The snapshot, then the view it makes.
    plat::Gui::ProcessPending();
    plat::Gui::ProcessPending();

    auto left_out = [&](const std::string& name) {
        for (const std::string& w : options.without)
            if (w == name)
                return true;
        return false;
    };
    if (!left_out("DataMgr")) {
        // Before any worker pointer is set, so that opening the input tells
        // nobody.
        data = std::make_unique<CKLVDataMgrThread>(commandLine.empty() ? nullptr : commandLine.c_str());
        if (!options.inputFile.empty())
            data->GetDataMgr()->SetFileName(options.inputFile.c_str(), false);
    }
    for (const NamedPointer& w : kWorkers) {
        if (left_out(w.name))
            continue;
        // The data manager is the one real worker here; the others are fakes.
        if (std::string(w.name) == "DataMgr") {
            *w.pointer = data.get();
        } else {
            // The fakes are held by unique_ptr, so the address stored in the global pointer stays
            // valid when the vector grows.
            fakes.emplace_back(w.name, std::make_unique<FakeWorker>(w.name));
            *w.pointer = fakes.back().second.get();
        }
        EXPECT_TRUE((*w.pointer)->StartThread());
    }
}

Rig::~Rig()
{
    // Workers first: nothing may reach the window while it goes.
    for (auto& [name, fake] : fakes)
        fake->StopThread();
    if (data)
        data->StopThread();
    // Events the workers left behind are delivered while the window and the worker objects still
    // exist.
    plat::Gui::ProcessPending();
    // The global pointers are cleared before the objects are freed, so that WorkerName and the
    // window find null rather than a dead worker.
    for (const NamedPointer& w : kWorkers)
        *w.pointer = nullptr;
    fakes.clear();
    data.reset();
    gMainWndw = nullptr;
    main.reset();
    // Runs what the window's destruction queued, while the backend is still installed.
    plat::Gui::ProcessPending();
    sleeps.reset();
    plat::Prompter::Install(nullptr);
    plat::Gui::Uninstall();
}

void Rig::Command(int id)
{
    // A failed ASSERT leaves just this method; the calling test goes on unless it checks for the
    // failure.
    ASSERT_TRUE(main->SimulateCommand(id));
    // The command's event runs here; a command that waits serves the GUI
    // meanwhile, so everything it asked for is done when this returns.
    plat::Gui::ProcessPending();
    // What it passed on through the UI manager's events (Search Start and
    // Stop) has been put by the time the UI manager has served them.
    if (gUIMgrThread && gUIMgrThread->IsServing())
        gUIMgrThread->Thread().Call([] {});
}

FakeWorker* Rig::Fake(const std::string& name)
{
    for (auto& [n, fake] : fakes)
        if (n == name)
            return fake.get();
    return nullptr;
}

void Rig::SyncAll()
{
    for (auto& [name, fake] : fakes)
        fake->Sync();
    if (data) {
        // A request with an id nobody knows travels behind the others; its
        // error is of no interest.
        try {
            data->SetParam(true, -1, 0);
        } catch (CKError* e) {
            // Errors are heap objects, so the one who swallows them must delete them.
            delete e;
        }
    }
}

// ---- QtWorkers ----

bool QtWorkers::Fake(std::initializer_list<CKUIThread**> slots)
{
    for (CKUIThread** slot : slots) {
        fakes_.push_back(std::make_unique<FakeWorker>("Fake"));
        *slot = fakes_.back().get();
        // Noted before the start, so that the destructor clears the slot even when the thread
        // fails to start.
        slots_.push_back(slot);
        if (!fakes_.back()->StartThread())
            return false;
    }
    return true;
}

bool QtWorkers::Start()
{
    for (auto& thread : real_)
        if (!thread->StartThread())
            return false;
    return true;
}

QtWorkers::~QtWorkers()
{
    // The real workers stop first, in reverse order of their list, while the fakes can still
    // answer requests they make on the way out.
    for (auto it = real_.rbegin(); it != real_.rend(); ++it)
        (*it)->StopThread();
    for (auto& fake : fakes_)
        fake->StopThread();
    for (CKUIThread** slot : slots_)
        *slot = nullptr;
    // Pending events run before the thread objects are destroyed, as they may still refer to them.
    plat::Gui::ProcessPending();
    real_.clear();
    fakes_.clear();
}

} // namespace apptest
