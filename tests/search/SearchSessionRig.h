#pragma once
// For the search session's tests: stand-ins for the two threads the session
// talks to, registered as gDataMgrThread and gSearchResultThread while they
// live, and a driver that runs the session's steps on the test thread.
//
// - FakeDataMgr serves the file information, block reads and the waveform
//   read from samples held in memory, as the data manager does (a read stops
//   at the end of the recording), and records every read.
// - FakeResultThread records what reaches the result thread, in the order it
//   was served: "23 1" (reset of type 1), "24 1 1", "25 4", "26 1",
//   "NumResults 1 = 5", "RBW = 1000", "NewResults 2 + 3" (a list of three
//   records), whether the set waited for it or not. It keeps copies of the
//   waveform and standard results. It can be held, so that what the session
//   sends it waits in its queue.

#include "framework/CKUIThread.h"
#include "recording/CKFileInfo.h"
#include "search/CKLVSearchSession.h"
#include "search/CKSearchResults.h"
#include "signal/CKComplex.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace searchtest {

class FakeDataMgr : public CKUIThread {
public:
    // Starts the thread with a recording of these samples at this rate.
    FakeDataMgr(std::vector<CKComplex> samples, double sampleRate);
    ~FakeDataMgr() override;

    // Set before a search asks (they are read on the fake's thread).
    CKFileInfo info;
    std::vector<CKComplex> recording;
    std::vector<CKComplex> waveform; // empty: "No waveform input file selected."
    double waveformRate = 0.0;
    // Runs on the fake's thread before a block read is served; it may raise.
    std::function<void(int64_t first, int32_t count)> beforeRead;
    // A waveform read fails with this error code when not 0.
    int waveformErrorCode = 0;

    // (first point, count asked) of every block read.
    std::vector<std::pair<int64_t, int32_t>> Reads() const;

protected:
    void OnMsgGetParam(CKGetSetData& record) override;
    void OnMsgSetParam(CKGetSetData& record) override;

private:
    mutable std::mutex lock_;
    std::vector<std::pair<int64_t, int32_t>> reads_;
    CKUIThread* previous_;
};

class FakeResultThread : public CKUIThread {
public:
    FakeResultThread();
    ~FakeResultThread() override;

    // What was served since the last call, once what was posted before the
    // call has been served.
    std::vector<std::string> Take();
    std::vector<WaveformSearchResult> WaveformResults() const;
    std::vector<StandardSearchResult> StandardResults() const;

    // While held, the thread's handlers wait for Release (the session's sets
    // that do not wait pile up in its queue meanwhile).
    void Hold();
    void Release();

protected:
    void OnMsgSetParam(CKGetSetData& record) override;
    // The session's sets that do not wait: logged as the waiting ones.
    void OnMsgSetParamNoWait(CKGetSetData& record) override;

private:
    void Note(const std::string& line);
    void WaitWhileHeld();

    mutable std::mutex lock_;
    std::vector<std::string> log_;
    std::vector<WaveformSearchResult> waveform_;
    std::vector<StandardSearchResult> standard_;
    CKUIThread* previous_;
    std::condition_variable released_;
    bool held_ = false;
};

// Runs Execute on the test thread until the session is idle (at most
// maxSteps calls); returns the status before each call and the last one.
// An error raised by a step ends the run; its message goes to *error.
std::vector<uint32_t> RunSteps(CKLVSearchSession& session, std::string* error = nullptr, int maxSteps = 100000);

// The trace without its repeats of the per-block steps: each run of the block
// loop (read, search, progress, end test) is written once, and loops of the
// same shape are counted: {start, ..., read, carrier, progress, end test
// x3, finishing, idle}.
std::string Compact(const std::vector<uint32_t>& trace);

// Set requests to the session on the test thread.
void Set(CKLVSearchSession& s, SearchParam id, bool value);
void Set(CKLVSearchSession& s, SearchParam id, int value);
void Set(CKLVSearchSession& s, SearchParam id, float value);
void Set(CKLVSearchSession& s, SearchParam id, double value);
void Set(CKLVSearchSession& s, SearchParam id, const char* value);
bool GetBool(CKLVSearchSession& s, SearchParam id);
int GetInt(CKLVSearchSession& s, SearchParam id);
float GetFloat(CKLVSearchSession& s, SearchParam id);
double GetDouble(CKLVSearchSession& s, SearchParam id);
std::string GetString(CKLVSearchSession& s, SearchParam id);

// Turns on one kind as the dialogs do (the others off by the side effects).
void OnlyPulse(CKLVSearchSession& s);

// White Gaussian noise of the given standard deviation per part.
std::vector<CKComplex> Noise(int64_t n, float sigma, unsigned seed);

} // namespace searchtest
