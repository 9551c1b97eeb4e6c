/*
 * Runs a real data manager thread against six receiver threads, all published through the global
 * thread pointers, and records what passes between them. A put observer sees messages as they are
 * queued and logs file resets and data manager requests under one lock; tests drain those logs
 * through the accessors. The dialog host adds a UI thread that owns the three dialogs, and the
 * fixture ties it all to a GUI backend. Order matters throughout: pointers and observer are in
 * place before threads start, and are cleared only after they stop.
 */
#include "DataMgrRig.h"

#include "framework/CKGetSetData.h"
#include "recording/CKFileInfo.h"
#include "common/ShellHarness.h"
#include "recording/CKLVExportDlg.h"
#include "recording/CKLVExportSession.h"
#include "recording/CKLVExportSessionThread.h"
#include "recording/CKLVInputDlg.h"
#include "recording/CKLVMarkerDlg.h"
#include "signal/CKFileMarker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <sstream>
#include <thread>
#include <utility>

namespace lvtest {

namespace {

const char* NameOf(const CKThreadQueue& queue)
{
    struct Named {
        const char* name;
        CKUIThread* const* pointer;
    };
    // The table holds the addresses of the global pointers and not their values, so it can be
    // built once and still follow each new rig.
    static const Named kNamed[] = {
        {"Playback", &gPlaybackSessionThread}, {"SearchSession", &gSearchSessionThread},
        {"SpgmMgr", &gSpgmMgrThread},          {"PlotMgr", &gPlotMgrThread},
        {"ViewSpgmMgr", &gViewSpgmMgrThread},  {"Export", &gExportSessionThread},
        {"UIMgr", &gUIMgrThread},              {"DataMgr", &gDataMgrThread},
    };
    for (const Named& n : kNamed)
        if (*n.pointer && static_cast<const CKThreadQueue*>(*n.pointer) == &queue)
            return n.name;
    return "?";
}

// A pointer request as the recording shows it: "p", or for an input choice
// "c:" and what it names with its keep flag ("-" for the one in force), text
// layout and rate (and the WARP DC switch when it gives one).
std::string PointerValueOf(const CKGetSetData& r)
{
    // A pointer request carries an untyped address; the parameter type alone tells what it points
    // to, so nothing else is looked into.
    if (r.paramType != static_cast<int>(DataMgrParam::OpenInputChoice) || !r.pointerValue)
        return "p";
    const auto& c = *static_cast<const CKInputChoice*>(r.pointerValue);
    std::ostringstream out;
    out << "c:" << (c.separate ? c.iName + " + " + c.qName : c.name) << " keep "
        << (c.keepSettings ? std::to_string(*c.keepSettings) : std::string("-")) << " layout "
        << c.textFormat << " rate " << c.textSampleRate;
    if (c.warpNullDCOffset)
        out << " dc " << *c.warpNullDCOffset;
    return out.str();
}

} // namespace

// Starts the export and polls its status about once a millisecond, up to waitMs times. Running out
// of time records a failure but still returns, so the caller goes on.
void ExportWholeInput(CKLVExportSessionThread& exporter, const std::string& name, bool agilent, int waitMs)
{
    exporter.SetParam(name.c_str(), static_cast<int>(ExportParam::FileName), 0);
    exporter.SetParam(agilent, static_cast<int>(ExportParam::AgilentFormat), 0);
    exporter.SetParam(true, static_cast<int>(ExportParam::AllTime), 0);
    exporter.PutMessage(MsgSessionStart);
    int status = 0;
    for (int i = 0; i < waitMs; ++i) {
        exporter.GetParam(status, static_cast<int>(ExportParam::Status), 0);
        if (status == CKLVExportSession::kStatusIdle)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(status, CKLVExportSession::kStatusIdle) << name;
    SyncWith(exporter);
}

// ---- DataMgrRig ----

DataMgrRig::DataMgrRig(const char* inputFile) : data(inputFile)
{
    gDataMgrThread = &data;
    gPlaybackSessionThread = &playback;
    gSearchSessionThread = &searchSession;
    gSpgmMgrThread = &spgmMgr;
    gPlotMgrThread = &plotMgr;
    gViewSpgmMgrThread = &viewSpgmMgr;
    gExportSessionThread = &exporter;
    // The observer may be entered from several threads at once, so logs and hook are touched only
    // under lock_.
    CKThreadQueue::SetPutObserver([this](const CKThreadQueue& q, const CKQueueMessage& m) {
        std::shared_ptr<std::function<void(int)>> hook;
        int paramType = 0;
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (m.id == MsgResetForNewFile) {
                broadcasts_.push_back(std::string(NameOf(q)) + ":" + std::to_string(m.param1));
                // Counts resets that were queued while the data manager had no input selected yet.
                if (!data.GetDataMgr() || !data.GetDataMgr()->IsFileSelected())
                    ++broadcastsBeforeTheInput_;
            } else if (&q == static_cast<const CKThreadQueue*>(&data) &&
                       (m.id == MsgGetParam || m.id == MsgSetParam)) {
                // The message parameter carries the address of the request. Requests without one,
                // or with a negative type, are neither logged nor passed to the hook.
                const auto* r = reinterpret_cast<const CKGetSetData*>(m.param1);
                if (!r || r->paramType < 0)
                    return;
                std::string text = (m.id == MsgGetParam ? "get " : "set ") + std::to_string(r->paramType);
                if (m.id == MsgSetParam)
                    text += " " + (r->dataType == GetSetDataType::Pointer ? PointerValueOf(*r) : ValueOf(*r));
                requests_.push_back(text);
                // The hook is copied here and called after the lock is released. It may then call
                // Requests() or replace itself without a deadlock, and the shared pointer keeps it
                // alive while it runs.
                hook = beforeRequest_;
                paramType = r->paramType;
            }
        }
        if (hook && *hook)
            (*hook)(paramType);
    });
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow.
    for (CKUIThread* w : {static_cast<CKUIThread*>(&data), static_cast<CKUIThread*>(&playback),
                          static_cast<CKUIThread*>(&searchSession), static_cast<CKUIThread*>(&spgmMgr),
                          static_cast<CKUIThread*>(&plotMgr), static_cast<CKUIThread*>(&viewSpgmMgr),
                          static_cast<CKUIThread*>(&exporter)})
        EXPECT_TRUE(w->StartThread());
}

DataMgrRig::~DataMgrRig()
{
    // The data thread stops first, while the receivers still run, so whatever it still sends finds
    // a live queue. The observer uses this object and the global pointers, so it goes once the
    // threads have stopped, and the pointers go last.
    data.StopThread();
    for (RecordingWorker* w : {&playback, &searchSession, &spgmMgr, &plotMgr, &viewSpgmMgr, &exporter})
        w->StopThread();
    CKThreadQueue::SetPutObserver(nullptr);
    for (CKUIThread** p : {&gDataMgrThread, &gPlaybackSessionThread, &gSearchSessionThread, &gSpgmMgrThread,
                           &gPlotMgrThread, &gViewSpgmMgrThread, &gExportSessionThread})
        *p = nullptr;
}

// Hands over the log and leaves it empty, so each call returns what was recorded since the
// previous one.
std::vector<std::string> DataMgrRig::Broadcasts()
{
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<std::string> out;
    out.swap(broadcasts_);
    return out;
}

int DataMgrRig::BroadcastsBeforeTheInput()
{
    std::lock_guard<std::mutex> hold(lock_);
    return std::exchange(broadcastsBeforeTheInput_, 0);
}

std::vector<std::string> DataMgrRig::Requests()
{
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<std::string> out;
    out.swap(requests_);
    return out;
}

void DataMgrRig::BeforeEachRequest(std::function<void(int paramType)> hook)
{
    std::lock_guard<std::mutex> hold(lock_);
    // An empty function is stored as null, which turns the hook off. A request already past the
    // lock may still run the old one.
    beforeRequest_ = hook ? std::make_shared<std::function<void(int)>>(std::move(hook)) : nullptr;
}

void DataMgrRig::SyncReceivers()
{
    for (RecordingWorker* w : {&playback, &searchSession, &spgmMgr, &plotMgr, &viewSpgmMgr, &exporter})
        w->Sync();
}

void DataMgrRig::Set(DataMgrParam id, bool value) { data.SetParam(value, static_cast<int>(id), 0); }
void DataMgrRig::Set(DataMgrParam id, int value) { data.SetParam(value, static_cast<int>(id), 0); }
// The overload for doubles takes the value last, unlike the others.
void DataMgrRig::Set(DataMgrParam id, double value) { data.SetParam(static_cast<int>(id), 0, value); }
// Pass a std::string and not a bare literal: among these four overloads a char pointer converts to
// bool first.
void DataMgrRig::Set(DataMgrParam id, const std::string& value)
{
    data.SetParam(value.c_str(), static_cast<int>(id), 0);
}

bool DataMgrRig::GetBool(DataMgrParam id)
{
    bool v = false;
    data.GetParam(v, static_cast<int>(id), 0);
    return v;
}

int DataMgrRig::GetInt(DataMgrParam id)
{
    int v = 0;
    data.GetParam(v, static_cast<int>(id), 0);
    return v;
}

double DataMgrRig::GetDouble(DataMgrParam id)
{
    double v = 0;
    data.GetParam(v, static_cast<int>(id), 0);
    return v;
}

std::string DataMgrRig::GetText(DataMgrParam id)
{
    std::string v;
    data.GetParam(v, static_cast<int>(id));
    return v;
}

std::unique_ptr<CKFileInfo> DataMgrRig::FileInfo()
{
    // The pointer stays null if nothing is filled in; otherwise the caller owns the object.
    CKFileInfo* info = nullptr;
    CKUIThread::GetParam(info);
    return std::unique_ptr<CKFileInfo>(info);
}

std::unique_ptr<CKFileMarkerList> DataMgrRig::Markers()
{
    CKFileMarkerList* list = nullptr;
    CKUIThread::GetParam(list);
    return std::unique_ptr<CKFileMarkerList>(list);
}

// Puts two separate set requests, the mode before the name, whereas Open makes its choice in a
// single request.
void DataMgrRig::SelectFile(const std::string& name)
{
    Set(DataMgrParam::UseSeparateIQFiles, false);
    Set(DataMgrParam::InputFile, name);
}

void DataMgrRig::SelectPair(const std::string& iName, const std::string& qName)
{
    Set(DataMgrParam::UseSeparateIQFiles, true);
    Set(DataMgrParam::InputIFile, iName);
    Set(DataMgrParam::InputQFile, qName);
}

void DataMgrRig::Open(CKInputChoice& choice)
{
    // The cast to void* selects the pointer form of SetParam. The choice goes by address, and the
    // overloads below pass a local one, so it must not be used after SetParam returns.
    data.SetParam(static_cast<void*>(&choice), static_cast<int>(DataMgrParam::OpenInputChoice), 0);
}

void DataMgrRig::Open(const std::string& name)
{
    CKInputChoice choice;
    choice.name = name;
    Open(choice);
}

void DataMgrRig::OpenPair(const std::string& iName, const std::string& qName)
{
    CKInputChoice choice;
    choice.separate = true;
    choice.iName = iName;
    choice.qName = qName;
    Open(choice);
}

// ---- DialogHost ----

DialogHost::DialogHost(plat::Window* parent) : RecordingWorker("UIMgr"), parent_(parent)
{
    gUIMgrThread = this;
}

DialogHost::~DialogHost()
{
    // The thread is stopped here and not in the base destructor, while ExitInstance still resolves
    // to this class and can delete the dialogs.
    StopThread();
    gUIMgrThread = nullptr;
}

bool DialogHost::InitInstance()
{
    input = new CKLVInputDlg;
    markers = new CKLVMarkerDlg;
    exportDlg = new CKLVExportDlg;
    // Creation stops at the first failure, but all three objects exist by then and ExitInstance
    // can delete them.
    return input->Create(parent_) && markers->Create(parent_) && exportDlg->Create(parent_);
}

void DialogHost::ExitInstance()
{
    for (plat::Dialog* d : {static_cast<plat::Dialog*>(input), static_cast<plat::Dialog*>(markers),
                            static_cast<plat::Dialog*>(exportDlg)}) {
        if (d)
            d->DestroyWindow();
        delete d;
    }
    // Cleared pointers make a second pass harmless.
    input = nullptr;
    markers = nullptr;
    exportDlg = nullptr;
}

void DialogHost::Run(const std::function<void()>& fn)
{
    // A failed assertion returns from Run only; the test itself carries on.
    ASSERT_TRUE(Thread().Call(fn));
}

// ---- DialogTest ----

void DialogTest::SetUp()
{
    ShellTest::SetUp();
    plat::Gui::Install(&backend);
    frame.Create("Lumivra", plat::Rect{0, 0, 1000, 800}, plat::wstyle::Visible);
    rig = std::make_unique<DataMgrRig>();
    host = std::make_unique<DialogHost>(&frame);
    ASSERT_TRUE(host->StartThread());
    // An empty call is served by the host thread only after InitInstance, so the dialogs exist
    // when the test body starts.
    host->Run([] {});
}

void DialogTest::TearDown()
{
    // Goes in reverse of SetUp: the dialogs are children of the frame and talk to the rig, so the
    // host must end before both.
    host.reset();
    rig.reset();
    frame.DestroyWindow();
    plat::Gui::ProcessPending();
    plat::Gui::Uninstall();
    ShellTest::TearDown();
}

std::vector<std::string> DialogTest::Boxes() const
{
    std::vector<std::string> out;
    for (const auto& c : prompter.Calls())
        if (c.kind == plat::ScriptedPrompter::Call::Box)
            out.push_back(c.box.caption + ": " + c.box.text);
    return out;
}

std::vector<std::string> DialogTest::Sets()
{
    std::vector<std::string> out;
    // Requests() empties the log, so the get entries that are dropped here are lost to later
    // calls.
    for (const std::string& r : rig->Requests())
        if (r.rfind("set ", 0) == 0)
            out.push_back(r);
    return out;
}

} // namespace lvtest
