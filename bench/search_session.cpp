// The search session's steps at each kind's largest read: how long one step
// can take (the thread serves Stop and "Search:Done?" only between steps, so
// the worst step bounds how long they wait) and how much memory a search
// holds at its peak.
//
//   cmake -B build/rel -DCMAKE_BUILD_TYPE=Release -DLV_BUILD_BENCH=ON -DLV_BUILD_TESTS=OFF
//   cmake --build build/rel --target bench_search_session
//   build/rel/bench/bench_search_session --benchmark_counters_tabular=true
//
// Each benchmark runs one whole search (Execute step by step, as the thread
// does) over a recording of three reads and a half that a stand-in data
// manager makes up as it is read (its source pages are never touched, so
// the memory counted is the session's own and the request's array it fills):
//   Carrier: 1 MHz, RBW fs / 500 (the smallest the session suggests, so the
//            longest read), five tones of -10 dBm;
//   Pulse:   1 MHz, reads of 1,048,576 points, a pulse every 10,000 samples;
//   Standard: all four standards at 100 MHz (reads of 101 x 9,600 points),
//            one carrier;
//   Waveform: a 16,760-sample reference at the recording's rate: 1001 of
//            them, 16,776,760 points, the most one read may take;
//   GsmMinute: one minute of a GSM-like recording at 4 MS/s (a training
//            sequence every 577 microseconds, the eight in turn) searched
//            for GSM: 6,250 reads of 38,784 points, where the read of the
//            next block and the hand-off of each block's results to the
//            result thread matter most.
// Counter search_s is the whole search's time, all steps from the start to
// idle (for GsmMinute: seconds per minute of 4 MS/s recording).
// Counters: worst_step_ms (any step), worst_search_ms (the step that searches
// a block), worst_read_ms (the read step, the stand-in's filling included),
// steps, peak_MB (the process's peak resident memory during the search, its
// high-water mark reset before) and held_MB (what is resident at the end,
// above what was before the search).

#include <benchmark/benchmark.h>

#include "GsmSignals.h"
#include "framework/CKGetSetData.h"
#include "framework/CKUIThread.h"
#include "recording/CKFileInfo.h"
#include "recording/CKLVDataMgr.h"
#include "recording/DataReadRequest.h"
#include "search/CKLVSearchResultThread.h"
#include "search/CKLVSearchSession.h"
#include "search/CKStandardSearch.h"
#include "search/CKStandardType.h"
#include "vector/vlCore.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <sys/mman.h>

namespace {

const int gLevel = [] {
    vlSelectCpuVariant();
    return vlActiveCpuVariant;
}();

// Reproducible noise of standard deviation about sigma per part.
CKComplex NoiseAt(int64_t i, float sigma)
{
    uint64_t h = static_cast<uint64_t>(i) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    const float a = static_cast<float>(h & 0xFFFF) / 65536.0f - 0.5f;
    const float b = static_cast<float>((h >> 16) & 0xFFFF) / 65536.0f - 0.5f;
    return CKComplex{a * sigma * 3.46f, b * sigma * 3.46f};
}

// A recording made up point by point as it is read.
class MadeUpRecording : public CKUIThread {
public:
    MadeUpRecording(int64_t n, double rate, std::function<CKComplex(int64_t)> signal, int referencePoints = 0)
        : CKUIThread("MadeUpRecording"), signal_(std::move(signal)), reference_(referencePoints)
    {
        info_.numPoints = n;
        info_.sampleRate = rate;
        info_.span = rate * 0.8;
        // Untouched anonymous pages read as zeros without becoming resident:
        // the arrays are sized from them and then filled in place.
        zeros_ = static_cast<const CKComplex*>(
            ::mmap(nullptr, kZeroBytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
        gDataMgrThread = this;
        StartThread();
    }
    ~MadeUpRecording() override
    {
        StopThread();
        gDataMgrThread = nullptr;
        ::munmap(const_cast<CKComplex*>(zeros_), kZeroBytes);
    }

protected:
    void OnMsgGetParam(CKGetSetData& r) override
    {
        r.pointerValue = new CKFileInfo(info_);
        r.dataType = GetSetDataType::FileInfo;
    }
    void OnMsgSetParam(CKGetSetData& r) override
    {
        auto* request = static_cast<DataReadRequest*>(r.pointerValue);
        const bool waveform = r.paramType == static_cast<int>(DataMgrParam::ReadWaveformData);
        const int64_t first = waveform ? 0 : request->skipPoints;
        const int count = waveform ? reference_
                                   : static_cast<int>(std::min<int64_t>(request->readPoints, info_.numPoints - first));
        CKCArrayTD& data = *request->data;
        if (data.numPoints != count)
            data.Set(count, zeros_, info_.sampleRate, 0.0);
        for (int i = 0; i < count; ++i)
            data.data[i] = waveform ? NoiseAt(-1 - i, 0.7f) : signal_(first + i);
        data.startTime = static_cast<double>(first) / info_.sampleRate;
        request->sampleRate = info_.sampleRate;
        request->pointsInFile = waveform ? reference_ : info_.numPoints;
    }

private:
    static constexpr std::size_t kZeroBytes = std::size_t{1} << 31;
    CKFileInfo info_;
    std::function<CKComplex(int64_t)> signal_;
    int reference_;
    const CKComplex* zeros_;
};

// The process's resident memory now and its high-water mark, in MB.
double StatusMB(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::string(field).size())) / 1024.0;
    return 0.0;
}

void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void Set(CKLVSearchSession& s, SearchParam id, const std::function<void(CKGetSetData&)>& fill)
{
    CKGetSetData r;
    r.paramType = static_cast<int>(id);
    fill(r);
    s.SetParam(&r);
}

void SetBool(CKLVSearchSession& s, SearchParam id, bool v)
{
    Set(s, id, [&](CKGetSetData& r) { r.boolValue = v; });
}

// One whole search, step by step, with the counters.
void RunSearch(benchmark::State& state, int64_t n, double rate, const std::function<CKComplex(int64_t)>& signal,
               int referencePoints, const std::function<void(CKLVSearchSession&)>& configure)
{
    CKLVSearchResultThread results;
    results.StartThread();
    gSearchResultThread = &results;
    MadeUpRecording recording(n, rate, signal, referencePoints);
    for (auto _ : state) {
        CKLVSearchSession session;
        configure(session);
        const double before = StatusMB("VmRSS:");
        ResetPeak();
        double worst = 0.0, worstSearch = 0.0, worstRead = 0.0;
        int steps = 0;
        const auto start = std::chrono::steady_clock::now();
        session.Start();
        while (true) {
            const uint32_t step = session.GetStatus();
            const auto t0 = std::chrono::steady_clock::now();
            const bool more = session.Execute();
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            ++steps;
            worst = std::max(worst, ms);
            if (step == CKLVSearchSession::kStatusReadBlock)
                worstRead = std::max(worstRead, ms);
            else if (step >= CKLVSearchSession::kStatusCarrierBlock && step <= CKLVSearchSession::kStatusPulseBlock)
                worstSearch = std::max(worstSearch, ms);
            if (!more)
                break;
        }
        state.counters["search_s"] =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["worst_step_ms"] = worst;
        state.counters["worst_search_ms"] = worstSearch;
        state.counters["worst_read_ms"] = worstRead;
        state.counters["steps"] = steps;
        state.counters["read_points"] = session.GetReadLength();
        state.counters["peak_MB"] = StatusMB("VmHWM:") - before;
        state.counters["held_MB"] = StatusMB("VmRSS:") - before;
        state.counters["level"] = gLevel;
    }
    gSearchResultThread = nullptr;
    results.StopThread();
}

void Carrier(benchmark::State& state)
{
    const double rate = 1e6;
    // Five tones of -10 dBm on bins of a 4096-point period, summed once.
    auto tones = std::make_shared<std::vector<CKComplex>>(4096);
    for (int i = 0; i < 4096; ++i)
        for (int bin : {-1270, -492, 20, 614, 1188}) {
            const double phase = 2.0 * M_PI * bin * i / 4096.0;
            (*tones)[static_cast<std::size_t>(i)].re += static_cast<float>(0.1 * std::cos(phase));
            (*tones)[static_cast<std::size_t>(i)].im += static_cast<float>(0.1 * std::sin(phase));
        }
    auto signal = [tones](int64_t i) {
        CKComplex z = NoiseAt(i, 1e-3f);
        const CKComplex t = (*tones)[static_cast<std::size_t>(i & 4095)];
        return CKComplex{z.re + t.re, z.im + t.im};
    };
    RunSearch(state, 4700000, rate, signal, 0, [rate](CKLVSearchSession& s) {
        SetBool(s, SearchParam::CarrierAutoRBW, false);
        Set(s, SearchParam::CarrierRBW, [rate](CKGetSetData& r) { r.doubleValue = rate / 500.0; });
    });
}

void Pulse(benchmark::State& state)
{
    auto signal = [](int64_t i) { return i % 10000 < 100 ? CKComplex{0.1f, 0.0f} : NoiseAt(i, 1e-4f); };
    RunSearch(state, 3 * 1048576 + 524288, 1e6, signal, 0, [](CKLVSearchSession& s) {
        SetBool(s, SearchParam::CarrierOn, false);
        SetBool(s, SearchParam::PulseOn, true);
    });
}

void Standard(benchmark::State& state)
{
    RunSearch(state, 3 * 969600 + 484800, 100e6, [](int64_t i) { return NoiseAt(i, 0.1f); }, 0,
              [](CKLVSearchSession& s) {
                  SetBool(s, SearchParam::StandardOn, true);
                  Set(s, SearchParam::StandardType, [](CKGetSetData& r) { r.intValue = kAllStandards; });
              });
}

void Waveform(benchmark::State& state)
{
    constexpr int e = 16760;
    // The reference (noise of its own) planted every 4,000,000 samples.
    auto signal = [](int64_t i) {
        const int64_t k = i % 4000000;
        CKComplex z = NoiseAt(i, 0.05f);
        if (k < e) {
            const CKComplex w = NoiseAt(-1 - k, 0.7f);
            z.re += w.re;
            z.im += w.im;
        }
        return z;
    };
    RunSearch(state, 3 * int64_t{16776760} + 8000000, 1e6, signal, e,
              [](CKLVSearchSession& s) { SetBool(s, SearchParam::WaveformOn, true); });
}

void GsmMinute(benchmark::State& state)
{
    constexpr double rate = 4e6;
    auto second = std::make_shared<const std::vector<CKComplex>>(benchsignals::GsmSecond(rate, 0));
    auto signal = [second](int64_t i) { return (*second)[static_cast<std::size_t>(i % 4000000)]; };
    RunSearch(state, static_cast<int64_t>(60 * rate), rate, signal, 0, [](CKLVSearchSession& s) {
        SetBool(s, SearchParam::StandardOn, true);
        Set(s, SearchParam::StandardType, [](CKGetSetData& r) { r.intValue = StandardGSM; });
    });
}

BENCHMARK(Carrier)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(Pulse)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(Standard)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(Waveform)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(GsmMinute)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
