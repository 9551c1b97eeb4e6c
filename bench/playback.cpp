// Playback: how close the playback thread comes to the spectrum engine alone,
// and how quickly it answers requests while it plays.
//
//   cmake -B build/rel -DCMAKE_BUILD_TYPE=Release -DLV_BUILD_BENCH=ON -DLV_BUILD_TESTS=OFF
//   cmake --build build/rel --target bench_playback && build/rel/bench/bench_playback
//
// The recording: a kiq pair of 10,000,000 samples at 10 MS/s (one second)
// written to a temporary folder and read through the real data manager
// thread. The settings are the automatic ones for it: RBW 10 kHz, so a block
// is 1.839 / 10 kHz x 10 MS/s = 1839 samples; 501 frequency points; the
// increment is the window's time resolution, 0.24 x 1839 / 10 MS/s, 441
// samples; (9,999,999 - 1839) / 441 + 1 = 22,672 blocks.
//
// - BM_SpectrumExecute (B0): CKLVSpectrum::Execute alone on one block at the
//   same settings; items are spectra.
// - BM_PlaybackRun (B1): whole forward runs of the playback thread with no
//   display thread; items are blocks. Each iteration first times as many
//   Executes as the run has blocks (B0, as above), then the run, so the two
//   share the machine's state. Counters: `vs_B0` (B1 blocks/s over B0
//   spectra/s, wall clock), `vs_B0_cpu` (the same in process CPU time, all
//   threads: the data manager's reads count against playback), `realtime`
//   (seconds of recording played per second), `blocks` (delivered in the
//   last run; `expected` beside it).
// - BM_PlaybackRunWithPlots, BM_PlaybackRunWithSpectrogram and
//   BM_PlaybackRunWithDisplays (B2): the runs of B1 with display threads on,
//   their windows on an off-screen Qt back-end drawing real pictures as they
//   do in the program: the plot manager's overview, current time domain and
//   current spectrum; the spectrogram manager's "3D Plots" frame with its
//   scrolling spectrogram and persistence spectrum, which take every
//   spectrum; or both (B2 proper). BM_PlaybackRunWithScrollingSpectrogram
//   is the spectrogram run with the persistence spectrum closed, as its
//   close box does: the scrolling spectrogram's share. Same counters, and with the plots the drawing time of a plot,
//   `draw_median_ms` and `draw_p99_ms`, over `draws` drawings. Each
//   iteration is a round of B0 and then the run, so `vs_B0_min` and
//   `vs_B0_median` give the spread of the rounds' own ratios.
//   `vs_B0_busiest` is the ratio over the CPU time of the run's busiest
//   thread (the playback thread) instead of the wall clock, and
//   `others_vs_busiest` the other threads' CPU time over it: on a machine
//   whose other work takes the two cores' time, the wall-clock ratio falls
//   towards vs_B0_cpu; with two free cores it approaches vs_B0_busiest as
//   long as the others fit on the second core (others_vs_busiest <= 1). The goal for
//   B2 is vs_B0 of at least 0.65 on two cores (taskset -c 0,1) with every
//   block delivered.
// - BM_RequestRoundTrip: waiting get and set requests to the playback
//   thread, idle and while it plays; counters `median_us`, `p99_us`.

#include <benchmark/benchmark.h>

#include "dsp/CKLVSpectrum.h"
#include "framework/CKUIThread.h"
#include "platform/Gui.h"
#include "platform/QtBackend.h"
#include "playback/CKLVPlaybackSessionThread.h"
#include "playback/CKLVPlotMgrThread.h"
#include "playback/CKLVScrollingSpgmWndw.h"
#include "playback/CKLVSpgmMgrThread.h"
#include "plots/CKPlotType.h"
#include "recording/CKKIQFile.h"
#include "recording/CKLVDataMgr.h"
#include "recording/CKLVDataMgrThread.h"
#include "vector/vlCore.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

namespace {

constexpr double kRate = 10e6;
constexpr int64_t kPoints = 10000000;
constexpr double kCentre = 2.4e9;
constexpr int kBlock = 1839;
constexpr int kIncrement = 441;
constexpr int64_t kExpectedBlocks = (kPoints - 1 - kBlock) / kIncrement + 1;

using Clock = std::chrono::steady_clock;

void WriteRaw(const std::string& name, const void* data, std::size_t bytes, bool append)
{
    std::FILE* f = std::fopen(name.c_str(), append ? "ab" : "wb");
    if (!f || std::fwrite(data, 1, bytes, f) != bytes || std::fclose(f) != 0)
        std::abort();
}

class Bench {
public:
    Bench()
    {
        vlSelectCpuVariant(); // as the program does at start-up
        folder = std::filesystem::temp_directory_path() / ("lumivra-bench-playback-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        // A tone 1 MHz above the centre with a little of everything else.
        std::vector<int16_t> samples(static_cast<std::size_t>(kPoints));
        for (bool iChannel : {true, false}) {
            for (int64_t n = 0; n < kPoints; ++n) {
                const double phase = 2 * M_PI * 1e6 * static_cast<double>(n) / kRate;
                const double v = iChannel ? std::cos(phase) : std::sin(phase);
                samples[static_cast<std::size_t>(n)] = static_cast<int16_t>(16000 * v + (n * 7919 % 201) - 100);
            }
            const std::string name = (folder / (iChannel ? "bench_I.kiq" : "bench_Q.kiq")).string();
            std::vector<uint8_t> header(CKKIQFile::kHeaderSize);
            CKKIQFile::ComposeHeader(header.data(), iChannel, kRate, kCentre, 10e3, 1.0f / (32767.0f * 65536.0f));
            WriteRaw(name, header.data(), header.size(), false);
            WriteRaw(name, samples.data(), samples.size() * 2, true);
        }
        data = std::make_unique<CKLVDataMgrThread>(nullptr);
        playback = std::make_unique<CKLVPlaybackSessionThread>();
        gDataMgrThread = data.get();
        gPlaybackSessionThread = playback.get();
        if (!data->StartThread() || !playback->StartThread())
            std::abort();
        // Setting the name tells the session, which derives its settings.
        const std::string input = (folder / "bench.kiq").string();
        data->SetParam(input.c_str(), static_cast<int>(DataMgrParam::InputFile), 0);
        Get(PlaybackParam::Status);
    }
    ~Bench()
    {
        StopDisplays();
        playback->StopThread();
        data->StopThread();
        gDataMgrThread = nullptr;
        gPlaybackSessionThread = nullptr;
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    int Get(PlaybackParam id)
    {
        int v = 0;
        playback->GetParam(v, static_cast<int>(id), 0);
        return v;
    }

    // Plays the whole file forward; the seconds it took.
    double Run()
    {
        const auto start = Clock::now();
        playback->PutMessage(MsgSessionStart, 1, 0);
        WaitIdle();
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    // Each look is a request the playback thread serves between its steps:
    // a few hundred a second would weigh on the run being timed. This thread
    // is the GUI thread: it serves the windows' requests meanwhile.
    void WaitIdle()
    {
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (spectrogram || plots)
                plat::Gui::ProcessPending();
        } while (MajorState(Get(PlaybackParam::Status)) != StatusIdle);
    }

    // The display threads from now on, with their windows on an off-screen
    // Qt back-end; false when one cannot start.
    bool StartDisplays(bool withPlots, bool withSpectrogram)
    {
        static int argc = 1;
        static char name[] = "bench_playback";
        static char* argv[] = {name, nullptr};
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static plat::QtBackend backend(argc, argv);
        plat::Gui::Install(&backend);
        if (withPlots && !plots) {
            plots = std::make_unique<CKLVPlotMgrThread>();
            if (!plots->StartThread() || !plots->Thread().Call([this] {
                    plots->GetPlotMgr()->onDrawn = [this](int, double seconds) {
                        std::lock_guard<std::mutex> hold(drawLock);
                        drawTimes.push_back(seconds);
                    };
                }))
                return false;
            gPlotMgrThread = plots.get();
        }
        if (withSpectrogram && !spectrogram) {
            spectrogram = std::make_unique<CKLVSpgmMgrThread>();
            gSpgmMgrThread = spectrogram.get();
            if (!spectrogram->StartThread())
                return false;
            bool exists = false;
            spectrogram->GetParam(exists, SpgmMgrParamPlotExists, PlotScrollingSpectrogram);
            if (!exists)
                return false;
        }
        // The spectrogram's picture sizes reach playback before the run.
        CKUIThread::SetParamNoWait(true, static_cast<int>(PlaybackParam::RefreshPointCounts), 0);
        Get(PlaybackParam::Status);
        return true;
    }
    // Back to no display thread: the point counts return to the automatic ones.
    void StopDisplays()
    {
        if (!spectrogram && !plots)
            return;
        if (plots) {
            gPlotMgrThread = nullptr;
            plots->StopThread();
            plots.reset();
        }
        if (spectrogram) {
            gSpgmMgrThread = nullptr;
            spectrogram->StopThread();
            spectrogram.reset();
        }
        plat::Gui::ProcessPending();
        CKUIThread::SetParamNoWait(true, static_cast<int>(PlaybackParam::RefreshPointCounts), 0);
        Get(PlaybackParam::Status);
    }
    // The drawing times of the plots since the last call, sorted.
    std::vector<double> TakeDrawTimes()
    {
        std::lock_guard<std::mutex> hold(drawLock);
        std::vector<double> times;
        times.swap(drawTimes);
        std::sort(times.begin(), times.end());
        return times;
    }
    // Rows the spectrogram has been given since its last reset: its
    // picture's rows once it is full.
    int SpectrogramRows()
    {
        bool exists = false;
        spectrogram->GetParam(exists, SpgmMgrParamPlotExists, PlotScrollingSpectrogram);
        const CKLVScrollingSpgmWndw* w = spectrogram->GetSpgmMgr()->GetScrollingSpgm();
        return w ? w->currentRow : 0;
    }

    CKLVPlaybackSession& Session() { return *playback->GetSession(); }

    std::unique_ptr<CKLVPlaybackSessionThread> playback;
    std::unique_ptr<CKLVSpgmMgrThread> spectrogram;
    std::unique_ptr<CKLVPlotMgrThread> plots;

private:
    std::mutex drawLock;
    std::vector<double> drawTimes;
    std::filesystem::path folder;
    std::unique_ptr<CKLVDataMgrThread> data;
};

Bench& TheBench()
{
    static Bench bench;
    return bench;
}

// The spectrum as the session sets it up for this recording, with one block
// of input.
struct B0 {
    explicit B0(const CKLVPlaybackSession& s)
    {
        spectrum.SetStartStop(s.numFreqPoints, s.startFreq, s.stopFreq, s.freqOrigin, s.referenceFreq);
        spectrum.SetRBW(s.rbw);
        spectrum.Setup();
        std::vector<CKComplex> samples(kBlock);
        for (int n = 0; n < kBlock; ++n)
            samples[n] =
                CKComplex(static_cast<float>(std::cos(0.628 * n)), static_cast<float>(std::sin(0.628 * n)));
        block = std::make_unique<CKCArrayTD>(kBlock, samples.data(), kRate, 0.0);
        spectrum.SetInput(block.get());
        spectrum.Execute();
    }
    void Execute()
    {
        spectrum.Execute();
        benchmark::DoNotOptimize(spectrum.output->data);
    }
    CKLVSpectrum spectrum;
    std::unique_ptr<CKCArrayTD> block;
};

bool AutomaticSettings(const CKLVPlaybackSession& s)
{
    return s.rbw == 10e3 && s.numFreqPoints == 501;
}

double CpuSeconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// Seconds on a processor of each thread of this process so far, by thread
// id (Linux: /proc/self/task/<id>/schedstat, in nanoseconds); empty
// elsewhere.
std::map<std::string, double> ThreadCpuSeconds()
{
    std::map<std::string, double> out;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::FILE* f = std::fopen((task.path() / "schedstat").c_str(), "r");
        if (!f)
            continue;
        unsigned long long ns = 0;
        if (std::fscanf(f, "%llu", &ns) == 1)
            out[task.path().filename().string()] = static_cast<double>(ns) * 1e-9;
        std::fclose(f);
    }
    return out;
}

// The busiest thread's seconds between two readings, and all threads'.
std::pair<double, double> BusiestAndAll(const std::map<std::string, double>& before,
                                        const std::map<std::string, double>& after)
{
    double busiest = 0.0, all = 0.0;
    for (const auto& [id, seconds] : after) {
        const auto was = before.find(id);
        const double used = seconds - (was == before.end() ? 0.0 : was->second);
        busiest = std::max(busiest, used);
        all += used;
    }
    return {busiest, all};
}

void BM_SpectrumExecute(benchmark::State& state)
{
    Bench& bench = TheBench();
    if (!AutomaticSettings(bench.Session()))
        state.SkipWithError("unexpected automatic settings");
    B0 b0(bench.Session());
    for (auto _ : state)
        b0.Execute();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpectrumExecute)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

constexpr int kPlots = 1;
constexpr int kSpectrogram = 2;
constexpr int kNoPersistence = 4;

void PlaybackRun(benchmark::State& state, int displays)
{
    Bench& bench = TheBench();
    const bool withSpectrogram = (displays & kSpectrogram) != 0;
    if (displays && !bench.StartDisplays((displays & kPlots) != 0, withSpectrogram))
        state.SkipWithError("a display thread did not start");
    if (withSpectrogram && (displays & kNoPersistence) != 0) {
        bench.spectrogram->PutMessage(MsgPlotDestroyPlot, PlotPersistenceSpectrum, 0);
        bool exists = true;
        bench.spectrogram->GetParam(exists, SpgmMgrParamPlotExists, PlotPersistenceSpectrum);
        if (exists)
            state.SkipWithError("the persistence spectrum did not close");
    }
    // The spectrogram's picture sizes the spectra: 501 points without it.
    if (!withSpectrogram && !AutomaticSettings(bench.Session()))
        state.SkipWithError("unexpected automatic settings");
    B0 b0(bench.Session());
    int64_t blocks = 0;
    double seconds = 0.0, cpu = 0.0, b0Seconds = 0.0, b0Cpu = 0.0;
    std::vector<double> rounds; // each round's own vs_B0
    bool shortRound = false;    // a round delivered other than every block
    double busiestCpu = 0.0, othersCpu = 0.0; // the runs' busiest thread, the rest
    for (auto _ : state) {
        state.PauseTiming();
        const auto start = Clock::now();
        const double cpuStart = CpuSeconds();
        for (int64_t k = 0; k < kExpectedBlocks; ++k)
            b0.Execute();
        const double b0Round = std::chrono::duration<double>(Clock::now() - start).count();
        b0Seconds += b0Round;
        b0Cpu += CpuSeconds() - cpuStart;
        state.ResumeTiming();
        const double runCpu = CpuSeconds();
        const auto threadsBefore = ThreadCpuSeconds();
        const double runSeconds = bench.Run();
        seconds += runSeconds;
        cpu += CpuSeconds() - runCpu;
        const auto [busiest, all] = BusiestAndAll(threadsBefore, ThreadCpuSeconds());
        busiestCpu += busiest;
        othersCpu += all - busiest;
        blocks += bench.Session().blockCount;
        shortRound = shortRound || bench.Session().blockCount != kExpectedBlocks;
        rounds.push_back((static_cast<double>(bench.Session().blockCount) / runSeconds) /
                         (static_cast<double>(kExpectedBlocks) / b0Round));
    }
    std::sort(rounds.begin(), rounds.end());
    state.SetItemsProcessed(blocks);
    const double b0Count = static_cast<double>(state.iterations() * kExpectedBlocks);
    state.counters["vs_B0"] = (static_cast<double>(blocks) / seconds) / (b0Count / b0Seconds);
    state.counters["vs_B0_cpu"] = (static_cast<double>(blocks) / cpu) / (b0Count / b0Cpu);
    if (busiestCpu > 0.0) {
        // What the ratio would be had the busiest thread (the playback
        // thread) a processor to itself: the bound two free cores give when
        // the other threads fit on the second (others_vs_busiest <= 1).
        state.counters["vs_B0_busiest"] = (static_cast<double>(blocks) / busiestCpu) / (b0Count / b0Cpu);
        state.counters["others_vs_busiest"] = othersCpu / busiestCpu;
    }
    if (!rounds.empty()) {
        state.counters["vs_B0_min"] = rounds.front();
        state.counters["vs_B0_median"] = rounds[rounds.size() / 2];
    }
    state.counters["realtime"] =
        static_cast<double>(state.iterations()) * static_cast<double>(kPoints - 1) / kRate / seconds;
    state.counters["blocks"] = static_cast<double>(bench.Session().blockCount);
    state.counters["expected"] = static_cast<double>(kExpectedBlocks);
    if (withSpectrogram) {
        state.counters["spgm_points"] = bench.Session().numFreqPoints;
        state.counters["spgm_rows"] = bench.SpectrogramRows();
    }
    if (displays & kPlots) {
        const std::vector<double> drawTimes = bench.TakeDrawTimes();
        if (!drawTimes.empty()) {
            state.counters["draws"] = static_cast<double>(drawTimes.size());
            state.counters["draw_median_ms"] = 1e3 * drawTimes[drawTimes.size() / 2];
            state.counters["draw_p99_ms"] = 1e3 * drawTimes[drawTimes.size() * 99 / 100];
        }
    }
    if (shortRound)
        state.SkipWithError("blocks delivered differ from the range and increment");
}

void BM_PlaybackRun(benchmark::State& state)
{
    PlaybackRun(state, 0);
}
BENCHMARK(BM_PlaybackRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_PlaybackRunWithPlots(benchmark::State& state)
{
    PlaybackRun(state, kPlots);
    TheBench().StopDisplays();
}
BENCHMARK(BM_PlaybackRunWithPlots)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PlaybackRunWithSpectrogram(benchmark::State& state)
{
    PlaybackRun(state, kSpectrogram);
    TheBench().StopDisplays();
}
BENCHMARK(BM_PlaybackRunWithSpectrogram)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PlaybackRunWithScrollingSpectrogram(benchmark::State& state)
{
    PlaybackRun(state, kSpectrogram | kNoPersistence);
    TheBench().StopDisplays();
}
BENCHMARK(BM_PlaybackRunWithScrollingSpectrogram)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PlaybackRunWithDisplays(benchmark::State& state)
{
    PlaybackRun(state, kPlots | kSpectrogram);
    TheBench().StopDisplays();
}
BENCHMARK(BM_PlaybackRunWithDisplays)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Round trips of waiting requests, alternately a get of the status and a set
// of the jump time; `playing` keeps a repeating run going meanwhile.
void BM_RequestRoundTrip(benchmark::State& state)
{
    Bench& bench = TheBench();
    const bool playing = state.range(0) != 0;
    CKUIThread& thread = *bench.playback;
    if (playing) {
        thread.SetParam(2, static_cast<int>(PlaybackParam::RepeatType), 0);
        thread.PutMessage(MsgSessionStart, 1, 0);
    }
    std::vector<double> us;
    us.reserve(1 << 20);
    int i = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (++i % 2) {
            int status = 0;
            thread.GetParam(status, static_cast<int>(PlaybackParam::Status), 0);
        } else {
            thread.SetParam(static_cast<int>(PlaybackParam::JumpTime), 0, 0.01);
        }
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    if (playing) {
        thread.PutMessage(MsgSessionStop, 0, 0);
        bench.WaitIdle();
        thread.SetParam(1, static_cast<int>(PlaybackParam::RepeatType), 0);
    }
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}
BENCHMARK(BM_RequestRoundTrip)->Arg(0)->Arg(1)->ArgNames({"playing"})->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace
