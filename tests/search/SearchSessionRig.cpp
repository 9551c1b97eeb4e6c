/*
 * Lets a test drive a search session with both of its partner threads played by fakes. FakeDataMgr
 * answers file-information and read requests from vectors in memory, and FakeResultThread turns
 * what it is sent into log lines and copies of results. Each fake saves the global thread pointer
 * it replaces and puts it back when destroyed, so two fakes of one kind must go in reverse order
 * of creation. RunSteps calls Execute on the caller's thread, and Compact folds the resulting
 * trace into a short string.
 */
#include "SearchSessionRig.h"

#include "common/ShellHarness.h"
#include "framework/CKError.h"
#include "framework/CKGetSetData.h"
#include "recording/CKLVDataMgr.h"
#include "recording/DataReadRequest.h"
#include "search/CKSearchResultType.h"
#include "search/CKStandardSearchResultList.h"
#include "search/CKWaveformSearchResultList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <sstream>

namespace searchtest {

FakeDataMgr::FakeDataMgr(std::vector<CKComplex> samples, double sampleRate)
    : CKUIThread("FakeDataMgr"), recording(std::move(samples)), previous_(gDataMgrThread)
{
    // Counted from the member, since samples has already been moved from.
    info.numPoints = static_cast<int64_t>(recording.size());
    info.sampleRate = sampleRate;
    info.span = sampleRate * 0.8;
    info.centerFreq = 1e9;
    gDataMgrThread = this;
    // Started last, so that info and the global pointer are filled in before a handler can run.
    EXPECT_TRUE(StartThread());
}

FakeDataMgr::~FakeDataMgr()
{
    // The thread must end before the members do, because its handlers use info, recording and
    // reads_.
    StopThread();
    gDataMgrThread = previous_;
}

std::vector<std::pair<int64_t, int32_t>> FakeDataMgr::Reads() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return reads_;
}

void FakeDataMgr::OnMsgGetParam(CKGetSetData& record)
{
    if (record.paramType != static_cast<int>(DataMgrParam::FileInfo))
        throw new CKError("Unknown parameter type.");
    // The requester gets a heap copy to which the fake keeps no pointer, so freeing it is left to
    // the receiving side.
    auto* copy = new CKFileInfo(info);
    record.pointerValue = copy;
    record.dataType = GetSetDataType::FileInfo;
}

void FakeDataMgr::OnMsgSetParam(CKGetSetData& record)
{
    auto* request = static_cast<DataReadRequest*>(record.pointerValue);
    const double rate = info.sampleRate;
    if (record.paramType == static_cast<int>(DataMgrParam::ReadWaveformData)) {
        // A set error code wins over the check for an empty waveform.
        if (waveformErrorCode)
            throw new CKError(waveformErrorCode);
        if (waveform.empty())
            throw new CKError("No waveform input file selected.");
        // The whole waveform goes out in one answer, whatever skipPoints and readPoints say, hence
        // the end-of-file mark below.
        request->data->Set(static_cast<int>(waveform.size()), waveform.data(), waveformRate, 0.0);
        request->sampleRate = waveformRate;
        request->pointsInFile = static_cast<int64_t>(waveform.size());
        request->endOfFile = 1;
        return;
    }
    if (record.paramType != static_cast<int>(DataMgrParam::ReadData))
        throw new CKError("Unknown parameter type.");
    {
        // Noted ahead of the range check, so Reads() also lists reads that are then refused. The
        // lock ends with this block because beforeRead may wait, or call Reads(), which takes the
        // same non-recursive mutex.
        std::lock_guard<std::mutex> hold(lock_);
        reads_.emplace_back(request->skipPoints, request->readPoints);
    }
    if (beforeRead)
        beforeRead(request->skipPoints, request->readPoints);
    const int64_t n = static_cast<int64_t>(recording.size());
    // These tests also keep the pointer arithmetic below inside the vector. With an empty
    // recording n is 0 and every block read is refused.
    if (!request->partialRead || request->skipPoints < 0 || request->skipPoints >= n || request->readPoints <= 0)
        throw new CKError("Invalid number of points to read for partial file reading.");
    // With 1,000 points, a read of 200 from point 900 yields 100 points, starts at 900 / rate
    // seconds and sets endOfFile to 1.
    const int64_t count = std::min<int64_t>(request->readPoints, n - request->skipPoints);
    request->data->Set(static_cast<int>(count), recording.data() + request->skipPoints, rate,
                       static_cast<double>(request->skipPoints) / rate);
    request->data->freqOrigin = info.centerFreq;
    request->sampleRate = rate;
    request->centerFreq = info.centerFreq;
    request->pointsInFile = n;
    request->endOfFile = request->skipPoints + count == n ? 1 : 0;
}

FakeResultThread::FakeResultThread() : CKUIThread("FakeResultThread"), previous_(gSearchResultThread)
{
    for (int32_t id : {MsgSearchResultReset, MsgSearchResultShowWindow, MsgSearchResultShowResult,
                       MsgSearchResultSortResult}) {
        // The id is captured by value because the handler outlives the loop variable. The wait
        // comes before the note, so a held message is missing from the log until Release.
        HandleMessage(id, [this, id](intptr_t type, intptr_t p2) {
            WaitWhileHeld();
            Note(std::to_string(id) + " " + std::to_string(type) +
                 (id == MsgSearchResultShowWindow ? " " + std::to_string(p2) : ""));
        });
    }
    gSearchResultThread = this;
    EXPECT_TRUE(StartThread());
}

FakeResultThread::~FakeResultThread()
{
    StopThread();
    gSearchResultThread = previous_;
}

void FakeResultThread::Note(const std::string& line)
{
    std::lock_guard<std::mutex> hold(lock_);
    log_.push_back(line);
}

std::vector<std::string> FakeResultThread::Take()
{
    // What was posted before has been served once a request has been.
    lvtest::SyncWith(*this);
    // Locked only after the sync: the handlers need this mutex to log, so syncing while holding it
    // would deadlock. The swap empties the log but leaves the collected results alone.
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<std::string> out;
    out.swap(log_);
    return out;
}

std::vector<WaveformSearchResult> FakeResultThread::WaveformResults() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return waveform_;
}

std::vector<StandardSearchResult> FakeResultThread::StandardResults() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return standard_;
}

// Needs a Release before the fake is destroyed, since a waiting handler goes on only once held_ is
// false.
void FakeResultThread::Hold()
{
    std::lock_guard<std::mutex> hold(lock_);
    held_ = true;
}

void FakeResultThread::Release()
{
    {
        // Changed under the lock so that a handler between testing held_ and falling asleep cannot
        // miss the notification.
        std::lock_guard<std::mutex> hold(lock_);
        held_ = false;
    }
    released_.notify_all();
}

void FakeResultThread::WaitWhileHeld()
{
    std::unique_lock<std::mutex> hold(lock_);
    released_.wait(hold, [this] { return !held_; });
}

void FakeResultThread::OnMsgSetParamNoWait(CKGetSetData& record)
{
    OnMsgSetParam(record);
}

void FakeResultThread::OnMsgSetParam(CKGetSetData& record)
{
    WaitWhileHeld();
    switch (record.paramType) {
    case SearchResultParamNewResults: {
        int count = 0;
        std::lock_guard<std::mutex> hold(lock_);
        // Any index other than SearchResultWaveform is taken to carry a standard result list.
        // Items are appended, so the copies build up over several lists.
        if (record.index == SearchResultWaveform) {
            const auto* list = static_cast<const CKWaveformSearchResultList*>(record.pointerValue);
            count = list->GetCount();
            waveform_.insert(waveform_.end(), list->GetItems(), list->GetItems() + count);
        } else {
            const auto* list = static_cast<const CKStandardSearchResultList*>(record.pointerValue);
            count = list->GetCount();
            standard_.insert(standard_.end(), list->GetItems(), list->GetItems() + count);
        }
        // Pushed directly, because Note would lock the mutex already held here.
        log_.push_back("NewResults " + std::to_string(record.index) + " + " + std::to_string(count));
        return;
    }
    case SearchResultParamNumResults:
        Note("NumResults " + std::to_string(record.index) + " = " + std::to_string(record.intValue));
        return;
    case SearchResultParamSearchRBW: {
        char text[64];
        std::snprintf(text, sizeof text, "RBW = %g", record.doubleValue);
        Note(text);
        return;
    }
    default: throw new CKError("Unknown parameter type.");
    }
}

// The status is noted before each call, so two steps that return true and a third that returns
// false give three entries. A step that throws adds one more, the status after the error. *error
// is written only then, so a caller's earlier text survives a run without one.
std::vector<uint32_t> RunSteps(CKLVSearchSession& session, std::string* error, int maxSteps)
{
    std::vector<uint32_t> trace;
    for (int i = 0; i < maxSteps; ++i) {
        trace.push_back(session.GetStatus());
        try {
            if (!session.Execute())
                return trace;
        } catch (CKError* e) {
            if (error)
                *error = e->GetMessage() ? e->GetMessage() : "";
            // CKError is thrown by pointer, so the catcher frees it, after the message has been
            // copied.
            delete e;
            trace.push_back(session.GetStatus());
            return trace;
        }
    }
    // This marks the test as failed without stopping it, and the caller still gets the trace.
    ADD_FAILURE() << "the session did not go idle within " << maxSteps << " steps";
    return trace;
}

std::string Compact(const std::vector<uint32_t>& trace)
{
    std::vector<std::string> items;
    for (std::size_t i = 0; i < trace.size();) {
        char hex[16];
        if (trace[i] == CKLVSearchSession::kStatusReadBlock) {
            // One pass of the block loop: up to and including the end test.
            std::string group;
            std::size_t j = i;
            for (; j < trace.size(); ++j) {
                std::snprintf(hex, sizeof hex, "%08x", trace[j]);
                group += (group.empty() ? "" : " ") + std::string(hex);
                if (trace[j] == CKLVSearchSession::kStatusEndTest)
                    break;
            }
            items.push_back("[" + group + "]");
            // If the trace stops before an end test, j equals trace.size() and the unfinished
            // group is still written. The index then passes the end, which the loop condition
            // allows for.
            i = j + 1;
            continue;
        }
        std::snprintf(hex, sizeof hex, "%08x", trace[i]);
        items.push_back(hex);
        ++i;
    }
    std::ostringstream out;
    for (std::size_t i = 0; i < items.size();) {
        std::size_t j = i + 1;
        // Only bracketed groups are counted together: three equal ones become "[...]x3", while a
        // plain status that repeats is written out each time.
        while (j < items.size() && items[j] == items[i] && items[i][0] == '[')
            ++j;
        out << (i ? " " : "") << items[i];
        if (j - i > 1)
            out << "x" << (j - i);
        i = j;
    }
    return out.str();
}

namespace {

// Returns its argument so that the caller can fill the value slot in the same statement.
CKGetSetData& Record(CKGetSetData& r, SearchParam id)
{
    r.paramType = static_cast<int>(id);
    return r;
}

} // namespace

void Set(CKLVSearchSession& s, SearchParam id, bool value)
{
    CKGetSetData r;
    Record(r, id).boolValue = value;
    r.dataType = GetSetDataType::Bool;
    s.SetParam(&r);
}

void Set(CKLVSearchSession& s, SearchParam id, int value)
{
    CKGetSetData r;
    Record(r, id).intValue = value;
    r.dataType = GetSetDataType::Int;
    s.SetParam(&r);
}

void Set(CKLVSearchSession& s, SearchParam id, float value)
{
    CKGetSetData r;
    Record(r, id).floatValue = value;
    r.dataType = GetSetDataType::Float;
    s.SetParam(&r);
}

void Set(CKLVSearchSession& s, SearchParam id, double value)
{
    CKGetSetData r;
    Record(r, id).doubleValue = value;
    r.dataType = GetSetDataType::Double;
    s.SetParam(&r);
}

// Without this overload a string literal would convert to bool and pick that version.
void Set(CKLVSearchSession& s, SearchParam id, const char* value)
{
    CKGetSetData r;
    Record(r, id);
    // For null, dataType and stringValue stay as the record's constructor left them.
    if (value) {
        r.stringValue = value;
        r.dataType = GetSetDataType::String;
    }
    s.SetParam(&r);
}

namespace {

// The member pointer selects the slot and fixes T. A wrong kind fails the test but does not end
// it, so the slot's value is returned even then.
template <typename T>
T Get(CKLVSearchSession& s, SearchParam id, GetSetDataType kind, T CKGetSetData::*slot)
{
    CKGetSetData r;
    Record(r, id);
    s.GetParam(&r);
    EXPECT_EQ(r.dataType, kind) << "id " << static_cast<int>(id);
    return r.*slot;
}

} // namespace

bool GetBool(CKLVSearchSession& s, SearchParam id)
{
    return Get(s, id, GetSetDataType::Bool, &CKGetSetData::boolValue);
}

int GetInt(CKLVSearchSession& s, SearchParam id)
{
    return Get(s, id, GetSetDataType::Int, &CKGetSetData::intValue);
}

float GetFloat(CKLVSearchSession& s, SearchParam id)
{
    return Get(s, id, GetSetDataType::Float, &CKGetSetData::floatValue);
}

double GetDouble(CKLVSearchSession& s, SearchParam id)
{
    return Get(s, id, GetSetDataType::Double, &CKGetSetData::doubleValue);
}

std::string GetString(CKLVSearchSession& s, SearchParam id)
{
    return Get(s, id, GetSetDataType::String, &CKGetSetData::stringValue);
}

// The pulse search is switched on after the other three are off; PulsePruningOn is not touched.
void OnlyPulse(CKLVSearchSession& s)
{
    Set(s, SearchParam::CarrierOn, false);
    Set(s, SearchParam::WaveformOn, false);
    Set(s, SearchParam::StandardOn, false);
    Set(s, SearchParam::PulseOn, true);
}

std::vector<CKComplex> Noise(int64_t n, float sigma, unsigned seed)
{
    // A fixed seed repeats the same samples from run to run, though another standard library may
    // draw different normal values.
    std::mt19937 gen(seed);
    std::normal_distribution<float> g(0.0f, sigma);
    std::vector<CKComplex> x(static_cast<std::size_t>(n));
    for (auto& v : x)
        v = CKComplex{g(gen), g(gen)};
    return x;
}

} // namespace searchtest
