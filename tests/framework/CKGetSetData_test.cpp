#include "FrameworkHarness.h"

#include "common/Sanitizers.h"
#include "platform/Sys.h"

#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <new>

// Stand-ins for the objects of later subsystems that travel by pointer.
class CKCArrayTD {
public:
    int tag = 9;
};
class CKCSpectrumArray {
public:
    int tag = 11;
};
// The two kinds a get answers with a new object count how many of them are
// alive, so a test sees whether one was left without an owner.
std::atomic<int> gLiveAnswers{0};
class CKFileInfo {
public:
    CKFileInfo() { ++gLiveAnswers; }
    ~CKFileInfo() { --gLiveAnswers; }
    int tag = 12;
};
class CKFileMarkerList {
public:
    CKFileMarkerList() { ++gLiveAnswers; }
    ~CKFileMarkerList() { --gLiveAnswers; }
    int tag = 13;
};
class DataReadRequest {
public:
    int tag = 14;
};

#if defined(LV_ADDRESS_SANITIZER) || defined(LV_THREAD_SANITIZER)
#define LV_SANITIZED_NEW 1
// Let the sanitizer's malloc report failure instead of aborting, so the C++
// library's operator new can call the new handler (see RuntimeNew).
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}
extern "C" const char* __tsan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif

namespace {

using fwtest::TestWorker;

class CKGetSetDataTest : public fwtest::GuiFixture {};

template <class Fn>
std::pair<std::string, std::string> Raised(Fn fn)
{
    try {
        fn();
    } catch (CKError* e) {
        std::pair<std::string, std::string> out(e->GetMessage() ? e->GetMessage() : "",
                                                e->GetCallStack() ? e->GetCallStack() : "");
        delete e;
        return out;
    }
    return {"(no error)", ""};
}

// What a receiver saw of one request.
struct Seen {
    GetSetDataType kind = GetSetDataType::None;
    int paramType = 0;
    int index = 0;
    bool b = false;
    int i = 0;
    float f = 0;
    double d = 0;
    void* p = nullptr;
    std::string s;
    std::thread::id thread;
};

std::function<void(CKGetSetData&)> Capture(Seen& seen)
{
    return [&seen](CKGetSetData& r) {
        seen.kind = r.dataType;
        seen.paramType = r.paramType;
        seen.index = r.index;
        seen.b = r.boolValue;
        seen.i = r.intValue;
        seen.f = r.floatValue;
        seen.d = r.doubleValue;
        seen.p = r.pointerValue;
        seen.s = r.stringValue;
        seen.thread = std::this_thread::get_id();
    };
}

TEST(CKGetSetDataKindsTest, KindsKeepTheirNumbersAndANewRecordIsEmpty)
{
    const std::pair<GetSetDataType, int> kinds[] = {
        {GetSetDataType::Bool, 1},          {GetSetDataType::Int, 2},
        {GetSetDataType::Float, 3},         {GetSetDataType::Double, 4},
        {GetSetDataType::String, 5},        {GetSetDataType::Pointer, 6},
        {GetSetDataType::TimeArray, 9},     {GetSetDataType::SpectrumArray, 11},
        {GetSetDataType::FileInfo, 12},     {GetSetDataType::FileMarkers, 13},
        {GetSetDataType::ReadRequest, 14},
    };
    for (const auto& [kind, number] : kinds)
        EXPECT_EQ(static_cast<int>(kind), number);

    CKGetSetData r;
    EXPECT_FALSE(r.IsAbandoned());
    EXPECT_EQ(static_cast<int>(r.dataType), 0);
    EXPECT_EQ(r.paramType, 0);
    EXPECT_EQ(r.index, 0);
    EXPECT_FALSE(r.boolValue);
    EXPECT_EQ(r.intValue, 0);
    EXPECT_EQ(r.floatValue, 0.0f);
    EXPECT_EQ(r.doubleValue, 0.0);
    EXPECT_EQ(r.pointerValue, nullptr);
    EXPECT_TRUE(r.stringValue.empty());
    EXPECT_FALSE(r.doneEvent.IsSet());
    EXPECT_EQ(r.error, nullptr);
}

TEST_F(CKGetSetDataTest, EverySetOverloadDeliversItsKindAndValue)
{
    Seen seen;
    TestWorker w, plotMgr("Plot"), dataMgr("Data");
    for (TestWorker* t : {&w, &plotMgr, &dataMgr}) {
        t->set = Capture(seen);
        ASSERT_TRUE(t->StartThread());
    }
    gPlotMgrThread = &plotMgr;
    gDataMgrThread = &dataMgr;
    CKCArrayTD td;
    CKCSpectrumArray spectrum;
    DataReadRequest read;
    int object = 0;

    struct Case {
        const char* name;
        std::function<void()> send;
        TestWorker* receiver;
        GetSetDataType kind;
        int paramType, index;
        std::function<bool(const Seen&)> value;
    };
    const Case cases[] = {
        {"bool", [&] { w.SetParam(true, 4, 2); }, &w, GetSetDataType::Bool, 4, 2,
         [](const Seen& s) { return s.b; }},
        {"int", [&] { w.SetParam(-17, 5, 1); }, &w, GetSetDataType::Int, 5, 1,
         [](const Seen& s) { return s.i == -17; }},
        {"float", [&] { w.SetParam(2.5f, 6); }, &w, GetSetDataType::Float, 6, 0,
         [](const Seen& s) { return s.f == 2.5f; }},
        {"double", [&] { w.SetParam(7, 3, 1e-9); }, &w, GetSetDataType::Double, 7, 3,
         [](const Seen& s) { return s.d == 1e-9; }},
        {"text", [&] { w.SetParam("C:/data/rec.kiq", 8, 0); }, &w, GetSetDataType::String, 8, 0,
         [](const Seen& s) { return s.s == "C:/data/rec.kiq"; }},
        {"pointer", [&] { w.SetParam(static_cast<void*>(&object), 2, 0); }, &w,
         GetSetDataType::Pointer, 2, 0, [&](const Seen& s) { return s.p == &object; }},
        {"spectrum", [&] { w.SetParam(&spectrum, 1, 4); }, &w, GetSetDataType::SpectrumArray, 1, 4,
         [&](const Seen& s) { return s.p == &spectrum; }},
        {"time array to the plot manager", [&] { w.SetParam(&td, 3); }, &plotMgr,
         GetSetDataType::TimeArray, 1, 3, [&](const Seen& s) { return s.p == &td; }},
        {"read request to the data manager", [&] { plotMgr.SetParam(&read, 16); }, &dataMgr,
         GetSetDataType::ReadRequest, 16, 0, [&](const Seen& s) { return s.p == &read; }},
    };
    for (const Case& c : cases) {
        seen = Seen();
        c.send();
        EXPECT_EQ(seen.kind, c.kind) << c.name;
        EXPECT_EQ(seen.paramType, c.paramType) << c.name;
        EXPECT_EQ(seen.index, c.index) << c.name;
        EXPECT_TRUE(c.value(seen)) << c.name;
        // Served by the receiver, on its own thread.
        bool onReceiver = false;
        c.receiver->Thread().Call([&] { onReceiver = seen.thread == std::this_thread::get_id(); });
        EXPECT_TRUE(onReceiver) << c.name;
    }
}

TEST_F(CKGetSetDataTest, EveryGetOverloadReturnsItsValueOrRaisesItsMismatch)
{
    // The receiver answers with `answerKind`; the right kind gives the value,
    // any other raises the overload's own text.
    GetSetDataType answerKind = GetSetDataType::None;
    Seen asked;
    CKFileInfo* info = nullptr;
    CKFileMarkerList* markers = nullptr;
    auto answer = [&](CKGetSetData& r) {
        Capture(asked)(r);
        r.dataType = answerKind;
        r.boolValue = true;
        r.intValue = 42;
        r.floatValue = 1.5f;
        r.doubleValue = 3.25;
        r.stringValue = "answer";
        r.pointerValue = answerKind == GetSetDataType::FileInfo
                             ? static_cast<void*>(info = new CKFileInfo)
                             : answerKind == GetSetDataType::FileMarkers
                                   ? static_cast<void*>(markers = new CKFileMarkerList)
                                   : nullptr;
    };
    TestWorker w, searchSession("Search"), dataMgr("Data");
    for (TestWorker* t : {&w, &searchSession, &dataMgr}) {
        t->get = answer;
        ASSERT_TRUE(t->StartThread());
    }
    gSearchSessionThread = &searchSession;
    gDataMgrThread = &dataMgr;

    struct Case {
        const char* name;
        GetSetDataType kind;
        std::function<bool()> getAndCheck; // true when the value arrived
        TestWorker* receiver;
        int paramType, index;
        const char* mismatch;
    };
    const Case cases[] = {
        {"bool", GetSetDataType::Bool, [&] { bool v = false; w.GetParam(v, 3, 1); return v; }, &w, 3, 1,
         "Returned data type was not boolean, which was expected."},
        {"int", GetSetDataType::Int, [&] { int v = 0; w.GetParam(v, 4, 2); return v == 42; }, &w, 4, 2,
         "Returned data type was not integer, which was expected."},
        {"float", GetSetDataType::Float,
         [&] { float v = 0; w.GetParam(v, 5); return v == 1.5f; }, &searchSession, 5, 0,
         "Returned data type was not float, which was expected."},
        {"double", GetSetDataType::Double,
         [&] { double v = 0; w.GetParam(v, 6, 1); return v == 3.25; }, &w, 6, 1,
         "Returned data type was not double, which was expected."},
        {"text", GetSetDataType::String,
         [&] { std::string v; w.GetParam(v, 7); return v == "answer"; }, &w, 7, 0,
         "Returned data type was not text, which was expected."},
        {"file info", GetSetDataType::FileInfo,
         [&] {
             CKFileInfo* v = nullptr;
             w.GetParam(v);
             bool ok = v == info && v->tag == 12;
             delete v;
             return ok;
         },
         &dataMgr, 7, 0, "Returned data type was not the expected type of pointer."},
        {"file markers", GetSetDataType::FileMarkers,
         [&] {
             CKFileMarkerList* v = nullptr;
             w.GetParam(v);
             bool ok = v == markers && v->tag == 13;
             delete v;
             return ok;
         },
         &dataMgr, 8, 0, "Returned data type was not the expected type of pointer."},
    };
    for (const Case& c : cases) {
        answerKind = c.kind;
        EXPECT_TRUE(c.getAndCheck()) << c.name;
        EXPECT_EQ(asked.paramType, c.paramType) << c.name;
        EXPECT_EQ(asked.index, c.index) << c.name;
        EXPECT_EQ(asked.kind, GetSetDataType::None) << c.name << ": a get sends no kind";
        bool onReceiver = false;
        c.receiver->Thread().Call([&] { onReceiver = asked.thread == std::this_thread::get_id(); });
        EXPECT_TRUE(onReceiver) << c.name;

        answerKind = GetSetDataType::None;
        auto err = Raised([&] { c.getAndCheck(); });
        EXPECT_EQ(err.first, c.mismatch) << c.name;
        EXPECT_EQ(err.second, "CKUIThread::GetParam\n") << c.name;
    }
}

TEST_F(CKGetSetDataTest, AnObjectHandedOverIsFreedUnlessTheRequesterTakesIt)
{
    // The receiver answers every get with a new object of `given`, handed
    // over to the record, and then fails when told to. Only a requester that
    // asked for that kind takes it; in every other outcome the record frees
    // it (the leak check would also report it at the end).
    GetSetDataType given = GetSetDataType::None;
    bool failAfter = false;
    auto answer = [&](CKGetSetData& r) {
        if (given == GetSetDataType::FileMarkers)
            r.GiveOwned(new CKFileMarkerList, given);
        else
            r.GiveOwned(new CKFileInfo, given);
        if (failAfter)
            throw new CKError("Unknown parameter type.");
    };
    TestWorker w, dataMgr("Data");
    for (TestWorker* t : {&w, &dataMgr}) {
        t->get = answer;
        ASSERT_TRUE(t->StartThread());
    }
    gDataMgrThread = &dataMgr;
    const char* const kPointerMismatch = "Returned data type was not the expected type of pointer.";

    struct Case {
        const char* name;
        GetSetDataType given;
        bool failAfter;
        // The get; what it took (to be freed by the test), or null.
        std::function<void*()> get;
        const char* raised; // null: no error
    };
    const Case cases[] = {
        {"file info asked and given", GetSetDataType::FileInfo, false,
         [&] { CKFileInfo* v = nullptr; w.GetParam(v); return static_cast<void*>(v); }, nullptr},
        {"markers asked and given", GetSetDataType::FileMarkers, false,
         [&] { CKFileMarkerList* v = nullptr; w.GetParam(v); return static_cast<void*>(v); }, nullptr},
        {"markers asked, file info given", GetSetDataType::FileInfo, false,
         [&] { CKFileMarkerList* v = nullptr; w.GetParam(v); return static_cast<void*>(v); }, kPointerMismatch},
        {"file info asked, markers given", GetSetDataType::FileMarkers, false,
         [&] { CKFileInfo* v = nullptr; w.GetParam(v); return static_cast<void*>(v); }, kPointerMismatch},
        {"object pointer asked, file info given", GetSetDataType::FileInfo, false,
         [&] { void* v = nullptr; w.GetParam(v, 3, 0); return v; }, kPointerMismatch},
        {"text asked, file info given", GetSetDataType::FileInfo, false,
         [&] { std::string v; w.GetParam(v, 3); return static_cast<void*>(nullptr); },
         "Returned data type was not text, which was expected."},
        {"the receiver fails after handing over", GetSetDataType::FileInfo, true,
         [&] { CKFileInfo* v = nullptr; w.GetParam(v); return static_cast<void*>(v); }, "Unknown parameter type."},
    };
    for (const Case& c : cases) {
        given = c.given;
        failAfter = c.failAfter;
        void* taken = nullptr;
        auto [message, stack] = Raised([&] { taken = c.get(); });
        EXPECT_EQ(message, c.raised ? c.raised : "(no error)") << c.name;
        if (c.raised) {
            EXPECT_EQ(taken, nullptr) << c.name;
            EXPECT_EQ(gLiveAnswers, 0) << c.name << ": freed with the record";
        } else {
            ASSERT_NE(taken, nullptr) << c.name;
            EXPECT_EQ(gLiveAnswers, 1) << c.name << ": the requester's now";
            if (c.given == GetSetDataType::FileMarkers)
                delete static_cast<CKFileMarkerList*>(taken);
            else
                delete static_cast<CKFileInfo*>(taken);
        }
        EXPECT_EQ(gLiveAnswers, 0) << c.name;
    }

    // Handing over twice keeps only the second object.
    {
        CKGetSetData r;
        r.GiveOwned(new CKFileInfo, GetSetDataType::FileInfo);
        r.GiveOwned(new CKFileMarkerList, GetSetDataType::FileMarkers);
        EXPECT_EQ(gLiveAnswers, 1);
        EXPECT_EQ(r.dataType, GetSetDataType::FileMarkers);
    }
    EXPECT_EQ(gLiveAnswers, 0);
}

TEST_F(CKGetSetDataTest, ReceiverErrorsReachTheRequesterWithTheWholeTrail)
{
    // An engine in the style of the program: it switches on the id and names
    // itself on the way out.
    auto engine = [](CKGetSetData& r) {
        try {
            if (r.paramType != 1)
                throw new CKError("Unknown parameter type.");
        } catch (CKError* e) {
            e->AddFunctionName("CKLVDataMgr::SetParam");
            throw;
        }
    };
    TestWorker w;
    w.set = engine;
    ASSERT_TRUE(w.StartThread());
    auto err = Raised([&] { w.SetParam(5, 99, 0); });
    EXPECT_EQ(err.first, "Unknown parameter type.");
    EXPECT_EQ(err.second, "CKLVDataMgr::SetParam\nCKUIThread::SetParam\n");

    // A receiver without get handling answers every id as unknown.
    err = Raised([&] {
        double d;
        w.GetParam(d, 1, 0);
    });
    EXPECT_EQ(err.first, "Unknown parameter type.");
    EXPECT_EQ(err.second, "TestWorker::OnMsgGetParam\nCKUIThread::GetParam\n");

    // A null record is the handler's own error, reported by the worker.
    const std::string details = fwtest::MakeTempDir() + "/null.txt";
    prompter.PushAnswer(plat::Answer::Ok);
    prompter.PushPath(details);
    w.PutMessage(MsgGetParam, 0, 0);
    w.Sync();
    EXPECT_NE(fwtest::ReadFile(details).find("Error: Null pointer to GetSet object.\nCall Stack: "
                                             "TestWorker::OnMsgGetParam\nTestWorker::OnIdle\n"),
              std::string::npos);
}

TEST_F(CKGetSetDataTest, BoundRequestsWithoutTheirThreadFail)
{
    TestWorker w;
    CKCArrayTD td;
    struct Case {
        const char* name;
        std::function<void()> send;
        const char* trail;
    };
    const Case cases[] = {
        {"time array", [&] { w.SetParam(&td, 2); }, "CKUIThread::SetParam\n"},
        {"no-wait", [&] { CKUIThread::SetParamNoWait(1.5f, 19); }, "CKUIThread::SetParamNoWait\n"},
        {"float get", [&] { float f; CKUIThread::GetParam(f, 1); }, "CKUIThread::GetParam\n"},
        {"file info", [&] { CKFileInfo* i; CKUIThread::GetParam(i); }, "CKUIThread::GetParam\n"},
    };
    for (const Case& c : cases) {
        auto err = Raised(c.send);
        EXPECT_EQ(err.first, CKThreadQueue::kNotServingText) << c.name;
        EXPECT_EQ(err.second, c.trail) << c.name;
    }
}

TEST_F(CKGetSetDataTest, NoWaitRecordsBelongToTheReceiver)
{
    // Every record below must be freed by the receiver side (ASan checks).
    Seen seen;
    plat::Event gate;
    std::vector<Seen> applied;
    TestWorker playback("CKLVPlaybackSessionThread");
    playback.Record(MsgSessionStart, [&](intptr_t, intptr_t) { gate.Wait(); });
    playback.noWait = [&](CKGetSetData& r) {
        Capture(seen)(r);
        applied.push_back(seen);
        if (r.paramType == 66)
            throw new CKError("Bad value.", "CKLVPlaybackSession::OnMsgSetParamNoWait");
    };
    ASSERT_TRUE(playback.StartThread());
    gPlaybackSessionThread = &playback;

    // The requester does not wait: all four go out while the receiver is held.
    playback.PutMessage(MsgSessionStart);
    CKUIThread::SetParamNoWait(0.5f, 19);
    CKUIThread::SetParamNoWait(30, 1, 2.5);
    CKUIThread::SetParamNoWait(true, 31, 0);
    CKUIThread::SetParamNoWait(3);
    CKUIThread::SetParamNoWait(false, 66, 0); // fails in the receiver: reported there
    EXPECT_TRUE(applied.empty());
    gate.Set();
    playback.Sync();
    ASSERT_EQ(applied.size(), 5u);
    EXPECT_EQ(applied[0].kind, GetSetDataType::Float);
    EXPECT_EQ(applied[0].f, 0.5f);
    EXPECT_EQ(applied[1].kind, GetSetDataType::Double);
    EXPECT_EQ(applied[1].d, 2.5);
    EXPECT_EQ(applied[1].paramType, 30);
    EXPECT_EQ(applied[1].index, 1);
    EXPECT_EQ(applied[2].kind, GetSetDataType::Bool);
    EXPECT_EQ(applied[3].kind, GetSetDataType::Int);
    EXPECT_EQ(applied[3].i, 3);
    EXPECT_EQ(applied[3].paramType, 51);
    EXPECT_EQ(applied[3].index, 1);
    ASSERT_EQ(prompter.CallCount(), 1u);
    EXPECT_EQ(prompter.Calls()[0].box.text.rfind("Bad value.", 0), 0u);

    // Queued behind a quit, or sent after it: freed all the same.
    gate.Reset();
    playback.PutMessage(MsgSessionStart);
    std::thread release([&] {
        while (!playback.IsMessageInQueue(MsgSetParamNoWait, false))
            std::this_thread::yield();
        gate.Set();
    });
    playback.PutMessage(MsgQuit);
    CKUIThread::SetParamNoWait(0.25f, 19);
    release.join();
    playback.WaitForExit();
    CKUIThread::SetParamNoWait(0.75f, 19);
    EXPECT_EQ(applied.size(), 5u);
}

TEST_F(CKGetSetDataTest, TextTravelsAsCopies)
{
    std::string receiverText = "first";
    TestWorker w;
    w.set = [&](CKGetSetData& r) { receiverText = r.stringValue; };
    w.get = [&](CKGetSetData& r) {
        r.dataType = GetSetDataType::String;
        r.stringValue = receiverText;
    };
    ASSERT_TRUE(w.StartThread());
    {
        // The requester may free its text right after the set.
        auto text = std::make_unique<char[]>(32);
        std::strcpy(text.get(), "C:/rec/one.tiq");
        w.SetParam(text.get(), 1, 0);
    }
    std::string got;
    w.GetParam(got, 1);
    EXPECT_EQ(got, "C:/rec/one.tiq");
    // The receiver changes its own text; the requester's copy stays.
    w.SetParam("changed", 1, 0);
    EXPECT_EQ(got, "C:/rec/one.tiq");
    std::string none;
    w.SetParam(static_cast<const char*>(nullptr), 1, 0);
    w.GetParam(none, 1);
    EXPECT_EQ(none, "");
}

TEST_F(CKGetSetDataTest, CompletingAnAbandonedRecordDeletesIt)
{
    auto* record = new CKGetSetData;
    record->SetError(new CKError("first"));
    record->SetError(new CKError("second")); // the first is freed
    EXPECT_STREQ(record->error->GetMessage(), "second");
    EXPECT_FALSE(record->IsAbandoned());
    record->Abandon();
    EXPECT_TRUE(record->IsAbandoned());
    CKGetSetData::Complete(record); // ASan reports the record if it stays

    CKGetSetData kept;
    CKGetSetData::Complete(&kept);
    EXPECT_TRUE(kept.doneEvent.IsSet());
}

TEST_F(CKGetSetDataTest, TheGuiThreadServesAPromptRaisedInTheMiddleOfItsRequest)
{
    // The prompter answers on the GUI thread, like the Qt one, while that
    // thread waits for the very request that raised the prompt.
    plat::ScriptedPrompter onGui(true);
    plat::Prompter::Install(&onGui);
    const std::string details = fwtest::MakeTempDir() + "/mid.txt";
    onGui.PushAnswer(plat::Answer::Ok);
    onGui.PushPath(details);
    int value = 0;
    TestWorker w;
    w.set = [&](CKGetSetData& r) {
        (new CKError("Half way.", "CKLVPlotMgr::SetParam"))->ReportAndDelete();
        value = r.intValue;
    };
    ASSERT_TRUE(w.StartThread());
    w.SetParam(12, 1, 0);
    EXPECT_EQ(value, 12);
    ASSERT_EQ(onGui.CallCount(), 2u);
    EXPECT_EQ(onGui.Calls()[0].thread, std::this_thread::get_id());
    EXPECT_NE(fwtest::ReadFile(details).find("Error: Half way.\nCall Stack: CKLVPlotMgr::SetParam\n"),
              std::string::npos);
}

// The C++ library's operator new. Under a sanitizer, the sanitizer's own
// operator new aborts on failure without calling the new handler; the
// library's, the one a normal build runs, calls it.
void* RuntimeNew(std::size_t size)
{
#if defined(LV_SANITIZED_NEW)
    static auto libraryNew = reinterpret_cast<void* (*)(std::size_t)>(
        dlsym(dlopen("libstdc++.so.6", RTLD_NOW | RTLD_NOLOAD), "_Znwm"));
    if (!libraryNew)
        return ::operator new(size);
    return libraryNew(size);
#else
    return ::operator new(size);
#endif
}

TEST_F(CKGetSetDataTest, TheAllocationHandlerThrowsStdBadAlloc)
{
    // A new-handler may throw std::bad_alloc (or a type derived from it) and
    // nothing else: the library's callers and the program's own catch blocks
    // for a failed allocation count on it.
    std::new_handler before = std::get_new_handler();
    plat::Sys::InstallAllocationFailureHandler(&OnAllocationFailure);
    static volatile std::size_t huge = std::size_t(1) << 62;
    bool caught = false;
    try {
        void* block = RuntimeNew(huge);
        ::operator delete(block);
    } catch (const std::bad_alloc&) {
        caught = true;
    } catch (...) {
    }
    std::set_new_handler(before);
    EXPECT_TRUE(caught);
}

TEST_F(CKGetSetDataTest, AnAllocationFailureOnAWorkerRaisesCodeOne)
{
    std::new_handler before = std::get_new_handler();
    plat::Sys::InstallAllocationFailureHandler(&OnAllocationFailure);
    // Volatile, so the compiler cannot drop or shrink the allocation.
    static volatile std::size_t huge = std::size_t(1) << 62;
    TestWorker w;
    w.get = [](CKGetSetData& r) {
        void* block = RuntimeNew(huge);
        // Not reached when the allocation fails as it must.
        static_cast<char*>(block)[0] = 1;
        ::operator delete(block);
        r.dataType = GetSetDataType::Int;
    };
    ASSERT_TRUE(w.StartThread());
    CKError* raised = nullptr;
    try {
        int v;
        w.GetParam(v, 1, 0);
    } catch (CKError* e) {
        raised = e;
    }
    std::set_new_handler(before);
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(raised->code, 1);
    EXPECT_STREQ(raised->GetMessage(), "Error allocating memory.");
    EXPECT_STREQ(raised->GetCallStack(), "CKUIThread::GetParam\n");
    delete raised;
}

} // namespace

namespace {

// Not on the GUI thread, which never waits blindly and so has no time limit.
TEST(CKGetSetDataLimitTest, AnObjectHandedOverForAGetGivenUpIsFreedWithItsRecord)
{
    // A requester that stopped waiting leaves the record to the receiver,
    // which frees the object with it when it completes.
    plat::Event release;
    TestWorker dataMgr("Data");
    dataMgr.get = [&](CKGetSetData& r) {
        release.Wait();
        r.GiveOwned(new CKFileInfo, GetSetDataType::FileInfo);
    };
    ASSERT_TRUE(dataMgr.StartThread());
    gDataMgrThread = &dataMgr;
    {
        CKRequestTimeLimit limit(50);
        CKFileInfo* v = nullptr;
        EXPECT_EQ(Raised([&] { dataMgr.GetParam(v); }).first, CKThreadQueue::kNoAnswerText);
        EXPECT_EQ(v, nullptr);
    }
    release.Set();
    dataMgr.Sync();
    EXPECT_EQ(gLiveAnswers, 0) << "freed with the abandoned record";
    gDataMgrThread = nullptr;
}

TEST(CKGetSetDataLimitTest, UnderATimeLimitAStuckReceiverCostsOnlyTheLimit)
{
    plat::Event release;
    std::atomic<int> served{0};
    TestWorker w;
    w.set = [&](CKGetSetData& r) {
        release.Wait();
        r.intValue = 5; // the record is still the receiver's to touch
        ++served;
    };
    w.get = [&](CKGetSetData& r) {
        r.dataType = GetSetDataType::Int;
        r.intValue = 9;
    };
    ASSERT_TRUE(w.StartThread());
    {
        CKRequestTimeLimit limit(50);
        EXPECT_EQ(CKRequestTimeLimit::Current(), 50);
        auto [message, stack] = Raised([&] { w.SetParam(1, 2, 0); });
        EXPECT_EQ(message, CKThreadQueue::kNoAnswerText);
        EXPECT_EQ(stack, "CKUIThread::SetParam\n");

        // The ring fills behind the stuck request; a put that finds no room
        // gives up too, and frees what its message carries.
        for (int i = 0; i < CKThreadQueue::kCapacity; ++i)
            ASSERT_TRUE(w.PutMessage(MsgSessionContinue));
        static std::atomic<int> freed{0};
        freed = 0;
        auto* payload = new int(3);
        auto [putMessage, putStack] = Raised([&] {
            w.PutMessage(CKQueueMessage(MsgSessionStart, reinterpret_cast<intptr_t>(payload), 0,
                                        [](const CKQueueMessage& m, const char*) {
                                            delete reinterpret_cast<int*>(m.param1);
                                            ++freed;
                                        }));
        });
        EXPECT_EQ(putMessage, CKThreadQueue::kNoAnswerText);
        EXPECT_EQ(freed, 1);
    }
    EXPECT_EQ(CKRequestTimeLimit::Current(), 0) << "the scope ends with its object";
    // The receiver gets to the abandoned record later and frees it (the leak
    // check sees to that); later requests are answered as ever.
    release.Set();
    int value = 0;
    w.GetParam(value, 3, 0);
    EXPECT_EQ(value, 9);
    EXPECT_EQ(served, 1);
}

} // namespace
