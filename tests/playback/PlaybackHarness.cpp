/*
 * Fakes and a fixture that let the real playback thread run against a recording held in memory.
 * The playback thread asks the data manager for file information and samples, then hands blocks
 * and spectra to the display threads, which copy them, note them and queue a draw to themselves.
 * Logs are written on the fakes' threads and read from the test's thread, so each log has its lock
 * and is returned as a copy. The fixture puts the fakes into the process-wide worker pointers,
 * starts the playback thread last and stops it first, because it makes requests to the others.
 */
#include "PlaybackHarness.h"

#include "framework/CKStatusBar.h"
#include "playback/CKLVActivePlots.h"
#include "plots/CKPlotType.h"
#include "recording/CKLVDataMgr.h"
#include "recording/CKPartialRead.h"
#include "recording/DataReadRequest.h"
#include "signal/CKCArrayFD.h"

#include <algorithm>
#include <thread>

namespace pbtest {

namespace {
constexpr int kSyncParam = -1000; // lvtest::SyncWith
} // namespace

// Describes a complex recording. A span of zero or less stands for 80 % of the rate, so 10 MHz
// gives 8 MHz.
CKFileInfo MakeInfo(int64_t points, double rate, double centre, double span)
{
    CKFileInfo info;
    info.isComplex = 1;
    info.numPoints = points;
    info.sampleRate = rate;
    info.centerFreq = centre;
    info.span = span > 0 ? span : rate * 0.8;
    info.timeOrigin.Set(1, 2, 2024, 10, 20, 30.0);
    return info;
}

// ---- data manager ----

std::vector<FakeDataMgr::Read> FakeDataMgr::Reads()
{
    std::lock_guard<std::mutex> hold(lock_);
    return reads_;
}

std::vector<std::pair<int, double>> FakeDataMgr::FreqOriginSets()
{
    std::lock_guard<std::mutex> hold(lock_);
    return originSets_;
}

void FakeDataMgr::OnMsgGetParam(CKGetSetData& r)
{
    switch (static_cast<DataMgrParam>(r.paramType)) {
    case DataMgrParam::FileInfo:
        // Without information no record comes back, as with no input file.
        if (info) {
            // A new copy is made for this request and no pointer to it is kept here, so whoever
            // asked has to delete it.
            r.pointerValue = new CKFileInfo(*info);
            r.dataType = GetSetDataType::FileInfo;
        }
        return;
    case DataMgrParam::BaseFileName:
        r.stringValue = "tone";
        r.dataType = GetSetDataType::String;
        return;
    case DataMgrParam::InputFileType:
        r.intValue = static_cast<int>(InputFileType::AgilentBin);
        r.dataType = GetSetDataType::Int;
        return;
    // The error is thrown as a pointer, so a handler has to catch CKError* and not a reference.
    default: throw new CKError("Unknown parameter type.");
    }
}

void FakeDataMgr::OnMsgSetParam(CKGetSetData& r)
{
    if (r.paramType == kSyncParam)
        return;
    switch (static_cast<DataMgrParam>(r.paramType)) {
    case DataMgrParam::ReadData: {
        if (r.dataType != GetSetDataType::ReadRequest || !info)
            throw new CKError("Unknown parameter type.");
        // A read arrives as a set request that points at the caller's own DataReadRequest. It is
        // filled in place, so the caller must keep it alive until the request has been served.
        auto* request = static_cast<DataReadRequest*>(r.pointerValue);
        request->CheckPartialRead();
        // With reportHeld the read admits the shorter length; without it the read still claims the
        // length in the file information, although fewer samples can come back.
        const int64_t points = reportHeld ? samplesHeld : info->numPoints;
        const CKReadPlan plan = CKReadPlan::Make(*request, points, info->sampleRate, CKSkipRounding::To64Bits);
        // Limits the read to what is held, in 64 bits before narrowing. With 1000 samples held, a
        // plan for 500 from sample 900 delivers 100, and one from sample 1200 gives -200, which
        // becomes 0.
        const int n = static_cast<int>(std::clamp<int64_t>(samplesHeld - plan.firstPoint, 0, plan.count));
        if (n > 0) {
            std::vector<CKComplex> samples(n);
            // A float holds whole numbers exactly up to 16,777,216, so in longer recordings the
            // default sample (n, 0) no longer tells neighbouring samples apart.
            for (int i = 0; i < n; ++i)
                samples[i] = sampleAt ? sampleAt(plan.firstPoint + i) : CKComplex{static_cast<float>(plan.firstPoint + i), 0.0f};
            request->data->Set(n, samples.data(), info->sampleRate, plan.startTime);
        } else {
            // An empty read clears the array, so samples of an earlier read cannot be taken for
            // new ones. The origins and the end mark below are still filled in.
            request->data->DeleteData();
        }
        request->data->freqOrigin = info->centerFreq;
        request->data->timeOrigin = info->timeOrigin;
        request->pointsInFile = points;
        request->sampleRate = info->sampleRate;
        request->centerFreq = info->centerFreq;
        request->timeOrigin = info->timeOrigin;
        request->endOfFile = plan.reachesEnd ? 1 : 0;
        // The lock covers just the log. Both the count asked for and the count delivered are
        // noted, so a test can see a read that came up short.
        std::lock_guard<std::mutex> hold(lock_);
        reads_.push_back({request->skipPoints, request->readPoints, n});
        return;
    }
    case DataMgrParam::UseFileFreqOrigin: {
        std::lock_guard<std::mutex> hold(lock_);
        // The flag is stored as 1 or 0, so that flags and frequencies share one list and keep the
        // order in which they arrived.
        originSets_.push_back({r.paramType, r.boolValue ? 1.0 : 0.0});
        return;
    }
    case DataMgrParam::UserFreqOrigin: {
        std::lock_guard<std::mutex> hold(lock_);
        originSets_.push_back({r.paramType, r.doubleValue});
        return;
    }
    default: throw new CKError("Unknown parameter type.");
    }
}

// ---- display threads ----

CountingDisplay::CountingDisplay(const char* name) : CKUIThread(name)
{
    // One handler serves all of these messages. It captures id by value, because the loop variable
    // is gone by the time a message arrives.
    for (int32_t id : {MsgResetForNewFile, MsgPlotShowPlot, MsgPlotCreatePlot, MsgPlotDestroyPlot,
                       MsgPlotResetPlot, MsgPlotSaveToFile, MsgPlotRearrangePlots})
        HandleMessage(id, [this, id](intptr_t p1, intptr_t) {
            std::lock_guard<std::mutex> hold(lock_);
            messages_.push_back({id, static_cast<int>(p1)});
        });
    HandleMessage(MsgPlotDrawPlot, [this](intptr_t, intptr_t) {
        ++draws;
        if (onDraw)
            onDraw();
    });
}

void CountingDisplay::OnMsgGetParam(CKGetSetData& r)
{
    // No plot of these managers is active, so none suggests a size.
    if (r.paramType == 4) {
        r.boolValue = false;
        r.dataType = GetSetDataType::Bool;
        return;
    }
    throw new CKError("Unknown parameter type.");
}

void CountingDisplay::OnMsgSetParam(CKGetSetData& r)
{
    if (r.paramType == kSyncParam)
        return;
    const bool isData = r.dataType == GetSetDataType::TimeArray || r.dataType == GetSetDataType::SpectrumArray;
    if (!isData) {
        std::lock_guard<std::mutex> hold(lock_);
        settings_.push_back({r.paramType, r.index});
        // The map is keyed by parameter id alone, so a later value for another index replaces the
        // earlier one. The id and index of both remain in settings_.
        if (r.dataType == GetSetDataType::Float || r.dataType == GetSetDataType::Double)
            values_[r.paramType] = r.dataType == GetSetDataType::Float ? r.floatValue : r.doubleValue;
        return;
    }
    // A copy, as a display makes one, so the sender may reuse its arrays.
    Delivery d{r.paramType, r.index, 0.0, 0, 0.0, statusBar ? statusBar->GetLastPos(2) : -1};
    if (r.dataType == GetSetDataType::TimeArray) {
        std::unique_ptr<CKCArrayTD> copy(static_cast<CKCArrayTD*>(r.pointerValue)->MakeCopy());
        d.points = copy->numPoints;
        // An empty block is marked with -1, a value that no sample of the default recording has,
        // since its real parts start at 0. Spectra leave this field at 0.
        d.firstSample = copy->numPoints > 0 ? copy->data[0].re : -1.0;
        d.startTime = copy->startTime;
    } else {
        std::unique_ptr<CKCSpectrumArray> copy(static_cast<CKCSpectrumArray*>(r.pointerValue)->MakeCopy());
        d.points = copy->numPoints;
        d.startTime = copy->blockStartTime;
    }
    {
        std::lock_guard<std::mutex> hold(lock_);
        deliveries_.push_back(d);
    }
    // The lock has been released by now, so onData may call Deliveries() or CountOf(); with the
    // lock still held, those would deadlock on the same mutex.
    if (onData)
        onData();
    // Drawn later, from this thread's own queue: the sender waits for the copy only.
    PutMessage(MsgPlotDrawPlot, r.index, 0);
}

std::vector<CountingDisplay::Delivery> CountingDisplay::Deliveries()
{
    std::lock_guard<std::mutex> hold(lock_);
    return deliveries_;
}

std::vector<CountingDisplay::Delivery> CountingDisplay::Deliveries(int id, int plot)
{
    std::vector<Delivery> out;
    for (const Delivery& d : Deliveries())
        if (d.id == id && d.plot == plot)
            out.push_back(d);
    return out;
}

int CountingDisplay::CountOf(int id, int plot)
{
    return static_cast<int>(Deliveries(id, plot).size());
}

std::vector<std::pair<int, int>> CountingDisplay::Messages()
{
    std::lock_guard<std::mutex> hold(lock_);
    return messages_;
}

int CountingDisplay::MessageCount(int id, int param1)
{
    auto all = Messages();
    return static_cast<int>(std::count(all.begin(), all.end(), std::pair<int, int>{id, param1}));
}

std::vector<std::pair<int, int>> CountingDisplay::Settings()
{
    std::lock_guard<std::mutex> hold(lock_);
    return settings_;
}

std::map<int, double> CountingDisplay::SettingValues()
{
    std::lock_guard<std::mutex> hold(lock_);
    return values_;
}

// Empties the four logs under one lock, so that a delivery from the display's thread falls wholly
// before or wholly after the clearing. The draws counter runs on.
void CountingDisplay::Clear()
{
    std::lock_guard<std::mutex> hold(lock_);
    deliveries_.clear();
    messages_.clear();
    settings_.clear();
    values_.clear();
}

RecordingUIMgr::RecordingUIMgr() : CKUIThread("RecordingUIMgr")
{
    HandleMessage(MsgRefreshDialog, [this](intptr_t type, intptr_t) {
        std::lock_guard<std::mutex> hold(lock_);
        refreshed_.push_back(static_cast<int>(type));
    });
}

std::vector<int> RecordingUIMgr::Refreshed()
{
    std::lock_guard<std::mutex> hold(lock_);
    return refreshed_;
}

// ---- fixture ----

void PlaybackFixture::StartAll(bool withDisplays, CKUIThread* dataMgr)
{
    CKUIThread** slots[] = {&gUIMgrThread, &gPlotMgrThread, &gSpgmMgrThread, &gDataMgrThread,
                            &gPlaybackSessionThread};
    for (int i = 0; i < 5; ++i)
        saved_[i] = *slots[i];
    // Set once the old pointers are saved and before the first ASSERT. If a thread fails to start
    // and StartAll returns early, TearDown still restores the pointers.
    installed_ = true;
    gUIMgrThread = &ui;
    gPlotMgrThread = withDisplays ? &plots : nullptr;
    gSpgmMgrThread = withDisplays ? &spgm : nullptr;
    gDataMgrThread = dataMgr ? dataMgr : &data;
    gPlaybackSessionThread = &playback;
    ASSERT_TRUE(ui.StartThread());
    if (withDisplays) {
        ASSERT_TRUE(plots.StartThread());
        ASSERT_TRUE(spgm.StartThread());
        // Active as the real managers' plots are when they start; the
        // histograms and the persistence spectrum have no windows.
        for (int plot : {PlotTimeOverview, PlotCurrentTimeDomain, PlotCurrentSpectrum, PlotScrollingSpectrogram})
            CKLVActivePlots::Publish(plot, true);
    }
    if (dataMgr)
        ASSERT_TRUE(dataMgr->StartThread());
    else
        ASSERT_TRUE(data.StartThread());
    // Started after the workers it makes requests to, with the worker pointers already in place.
    // The sync then returns once the thread has served a request.
    ASSERT_TRUE(playback.StartThread());
    lvtest::SyncWith(playback);
}

void PlaybackFixture::TearDown()
{
    // The playback thread first: it may be waiting for one of the others.
    playback.StopThread();
    // The list names its type because the elements are pointers to different classes, from which
    // no common type can be deduced. A data manager passed to StartAll is not stopped here; it
    // belongs to the caller.
    for (CKUIThread* w : std::initializer_list<CKUIThread*>{&plots, &spgm, &data, &ui})
        w->StopThread();
    CKLVActivePlots::Withdraw({PlotTimeOverview, PlotCurrentTimeDomain, PlotCurrentSpectrum, PlotTDPowerHistogram,
                               PlotFDPowerHistogram, PlotScrollingSpectrogram, PlotPersistenceSpectrum});
    // A test that did not call StartAll has nothing saved, and restoring would then overwrite the
    // process-wide pointers with nulls.
    if (installed_) {
        CKUIThread** slots[] = {&gUIMgrThread, &gPlotMgrThread, &gSpgmMgrThread, &gDataMgrThread,
                                &gPlaybackSessionThread};
        for (int i = 0; i < 5; ++i)
            *slots[i] = saved_[i];
    }
    lvtest::ShellTest::TearDown();
}

int PlaybackFixture::Status()
{
    int status = 0;
    playback.GetParam(status, static_cast<int>(PlaybackParam::Status), 0);
    return status;
}

void PlaybackFixture::SetDouble(PlaybackParam id, double value, int index)
{
    playback.SetParam(static_cast<int>(id), index, value);
}

// Looks at the condition first and at the clock afterwards, so a condition that already holds
// succeeds even with a bound of zero. The clock is read between checks, so a slow condition can
// overrun the bound by its own length.
bool PlaybackFixture::WaitFor(const std::function<bool()>& done, std::chrono::seconds bound)
{
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool PlaybackFixture::WaitForIdle()
{
    return WaitFor([&] { return MajorState(Status()) == StatusIdle; });
}

bool PlaybackFixture::WaitForPause()
{
    // A running loop runs at least one step between two of these requests,
    // and from the end of a step it cannot come back there without handing
    // the displays a new block; a paused one stays there.
    return WaitFor([&] {
        // The count is taken before the three status requests and compared after them. A block
        // delivered in between shows that the loop is still running, even if all three answers
        // were the end-of-step word.
        const size_t delivered = plots.Deliveries().size();
        for (int i = 0; i < 3; ++i)
            if (Status() != CKLVPlaybackSession::kStepEnd)
                return false;
        return plots.Deliveries().size() == delivered;
    });
}

} // namespace pbtest
