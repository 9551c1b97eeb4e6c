#pragma once
// What the playback tests share: a data manager that serves a recording held
// in memory, display threads that count what the playback session hands them,
// and a fixture that puts them in the process-wide worker pointers.
//
// The in-memory recording's sample n is (n, 0) unless the test says
// otherwise, so a delivered block tells which samples it holds.

#include "common/ShellHarness.h"
#include "framework/CKUIThread.h"
#include "playback/CKLVPlaybackSessionThread.h"
#include "recording/CKFileInfo.h"
#include "signal/CKComplex.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace pbtest {

// A data manager serving FileInfo, ReadData, BaseFileName, InputFileType (an
// Agilent bin recording) and the two frequency-origin sets.
class FakeDataMgr : public CKUIThread {
public:
    FakeDataMgr() : CKUIThread("FakeDataMgr") {}
    ~FakeDataMgr() override { StopThread(); }

    // Set before the thread starts. `info` is what the file information says;
    // `samplesHeld` how many samples the reads can deliver (fewer: a recording
    // shorter than its information); `reportHeld` whether the reads report
    // that shorter length as the points in the file.
    std::optional<CKFileInfo> info;
    int64_t samplesHeld = 0;
    bool reportHeld = true;
    // When set, the sample at each index instead of (n, 0).
    std::function<CKComplex(int64_t)> sampleAt;

    struct Read {
        int64_t skip;
        int32_t count;
        int delivered;
    };
    std::vector<Read> Reads();
    std::vector<std::pair<int, double>> FreqOriginSets();

protected:
    void OnMsgGetParam(CKGetSetData& r) override;
    void OnMsgSetParam(CKGetSetData& r) override;

private:
    std::mutex lock_;
    std::vector<Read> reads_;
    std::vector<std::pair<int, double>> originSets_;
};

// A plot or spectrogram manager that copies and counts what it is handed
// (per parameter id and PlotType), records the other messages it gets, and
// then "draws" from its own queue, as the real managers do.
class CountingDisplay : public CKUIThread {
public:
    explicit CountingDisplay(const char* name);
    ~CountingDisplay() override { StopThread(); }

    struct Delivery {
        int id;
        int plot;
        double firstSample; // real part of the first sample
        int points;
        double startTime;   // a block's start time, or a spectrum's block start
        int progress;       // the status bar's slot-2 position at that moment
    };
    std::vector<Delivery> Deliveries();
    // Deliveries with this id and PlotType.
    std::vector<Delivery> Deliveries(int id, int plot);
    int CountOf(int id, int plot);
    // Messages other than get/set, in the order served: (id, param1).
    std::vector<std::pair<int, int>> Messages();
    int MessageCount(int id, int param1);
    // Set requests other than new data: (id, index).
    std::vector<std::pair<int, int>> Settings();
    // The last number (float or double) set for each parameter id.
    std::map<int, double> SettingValues();
    void Clear();

    // Set before the thread starts: what each draw does (after its copy was
    // completed), and the status bar whose progress each delivery notes.
    std::function<void()> onDraw;
    // What each hand-off of data does once it is noted, before its draw is
    // queued (the sender's request is still open meanwhile).
    std::function<void()> onData;
    CKStatusBar* statusBar = nullptr;
    std::atomic<int> draws{0};

protected:
    void OnMsgGetParam(CKGetSetData& r) override;
    void OnMsgSetParam(CKGetSetData& r) override;

private:
    std::mutex lock_;
    std::vector<Delivery> deliveries_;
    std::vector<std::pair<int, int>> messages_;
    std::vector<std::pair<int, int>> settings_;
    std::map<int, double> values_;
};

// A UI manager that only records the dialogs it is asked to refresh.
class RecordingUIMgr : public CKUIThread {
public:
    RecordingUIMgr();
    ~RecordingUIMgr() override { StopThread(); }
    std::vector<int> Refreshed();

private:
    std::mutex lock_;
    std::vector<int> refreshed_;
};

// File information of a complex recording of `points` samples at `rate` Hz.
CKFileInfo MakeInfo(int64_t points, double rate, double centre = 100e6, double span = 0);

// Runs a test with the fakes as the program's workers (each only when asked
// for) and the playback thread; restores the worker pointers afterwards.
class PlaybackFixture : public lvtest::ShellTest {
protected:
    void TearDown() override;

    // Starts the fakes that exist and the playback thread, in the program's
    // order; the display threads only when `withDisplays`. `dataMgr`, when
    // given, serves in place of the fake data manager (the caller starts it,
    // and it outlives the fixture's threads).
    void StartAll(bool withDisplays = true, CKUIThread* dataMgr = nullptr);
    CKLVPlaybackSession& Session() { return *playback.GetSession(); }

    // Requests through the playback thread.
    int Status();
    template <class T>
    void Set(PlaybackParam id, T value, int index = 0);
    void SetDouble(PlaybackParam id, double value, int index = 0);
    void Post(int32_t id, intptr_t p1 = 0, intptr_t p2 = 0) { playback.PutMessage(id, p1, p2); }

    // Waits (bounded) until `done` holds, checking between playback steps.
    bool WaitFor(const std::function<bool()>& done, std::chrono::seconds bound = std::chrono::seconds(120));
    // Waits until the session is idle; false on time-out.
    bool WaitForIdle();
    // Waits until a run has stopped at the end of a step without asking for
    // another (paused): the status stays at its end-of-step word, and no
    // block reaches the plot display, while the playback thread serves three
    // requests. (Needs the display threads.)
    bool WaitForPause();

    FakeDataMgr data;
    CountingDisplay plots{"CountingPlotMgr"};
    CountingDisplay spgm{"CountingSpgmMgr"};
    RecordingUIMgr ui;
    CKLVPlaybackSessionThread playback;

private:
    CKUIThread* saved_[5] = {};
    bool installed_ = false;
};

template <class T>
void PlaybackFixture::Set(PlaybackParam id, T value, int index)
{
    if constexpr (std::is_same_v<T, float>)
        playback.SetParam(value, static_cast<int>(id));
    else
        playback.SetParam(value, static_cast<int>(id), index);
}

} // namespace pbtest
