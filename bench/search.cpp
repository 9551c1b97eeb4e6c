// The standard-signal and waveform searches on one block, and the share of
// their time that the correlation takes, next to FFTW.
//
//   bench_search --benchmark_counters_tabular=true
//
// Standard/<bits>/<carriers>: one block of 5 ms at 30.72 MHz (153,600
// samples of noise) searched for GSM (1), EDGE (2), 802.11a/g (4), LTE
// (8, 1.4 MHz) or all four (15), at one carrier or nine steps; the references
// are kept between blocks, as the search session's adapter keeps its object.
// Waveform/<reference length>: a block at the waveform's rate, four times as
// long as the reference but at least 2^20 samples, single normalisation.
// "Msamples/s" counts input samples per second.
//
// GsmMinute: one minute of a GSM-like recording at 4 MS/s (a burst every
// 577 microseconds, each with one of the eight training sequences in noise)
// through the GSM search block by block, as the search session cuts it
// (reads of 101 x 384 points overlapping by 384), next to an FFTW
// overlap-save that correlates each block with the same eight 384-sample
// training sequences (FftwOverlapSave: each reference transformed and the
// block transformed again for each of them, the coefficients only). The two
// take turns over the whole minute in each of kGsmRounds rounds; the counters
// give seconds per minute of recording (the least and the median of the
// rounds) and the ratio FFTW time / search time (>= 1: the search is as fast
// as the bare correlation), least and median. It runs once, not repeated by
// the library; it takes a few minutes. LV_BENCH_ROUNDS sets the number of
// rounds (kGsmRounds). The _cpu_ counters are the same from the thread's
// processor time, which a busy machine disturbs less than the wall time.
//
// Correlate/<reference>/<block> is the correlation alone (CKCorrelate::Compute
// over every lag at which the reference lies inside the block: coefficients,
// magnitudes and peak), Fftw/<reference>/<block> the FFTW overlap-save of the
// same reference and block (coefficients only); the shapes are those of the
// searches above: GSM's 208-sample training sequence on the block decimated
// by 14 (10,971 samples), LTE's 2192-sample reference on the whole block, and
// the waveform search's three.

#include <benchmark/benchmark.h>

#include "BenchSignals.h"
#include "FftwOverlapSave.h"
#include "GsmSignals.h"
#include "dsp/CKCorrelate.h"
#include "search/CKLTEInfo.h"
#include "search/CKStandardSearch.h"
#include "search/CKWaveformSearch.h"
#include "signal/CKCArray.h"
#include "vector/vlCore.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <time.h>

namespace {

// The vector library's level for this processor, as the program selects it at
// start-up.
const int gLevel = [] {
    vlSelectCpuVariant();
    return vlActiveCpuVariant;
}();

constexpr double kRate = 30.72e6;
constexpr int kBlock = 153600;

void SetSamplesCounter(benchmark::State& state, double samples)
{
    state.counters["Msamples/s"] =
        benchmark::Counter(samples * 1e-6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void Standard(benchmark::State& state)
{
    CKLTEInfo::Initialize(1, 2, 1);
    const std::vector<CKComplex> x = benchsignals::Noise(kBlock, 1);
    const CKCArrayTD block(kBlock, x.data(), kRate, 0.0);
    CKStandardSearch s;
    s.standards = static_cast<uint8_t>(state.range(0));
    s.confidenceLimit = 90.0f;
    s.carrierStepping = state.range(1) > 1;
    s.carrierRange = 1e6;
    s.carrierIncrement = 250e3;
    s.SetInput(&block);
    s.Search(); // the references are made once
    for (auto _ : state) {
        s.SetInput(&block);
        s.Search();
        benchmark::DoNotOptimize(s.results);
    }
    SetSamplesCounter(state, kBlock);
    state.counters["level"] = gLevel;
}

void Waveform(benchmark::State& state)
{
    const int nw = static_cast<int>(state.range(0));
    const int n = 4 * nw > (1 << 20) ? 4 * nw : (1 << 20);
    const std::vector<CKComplex> w = benchsignals::Noise(static_cast<size_t>(nw), 2);
    const std::vector<CKComplex> x = benchsignals::Noise(static_cast<size_t>(n), 3);
    const CKCArrayTD ref(nw, w.data(), 1e6, 0.0);
    const CKCArrayTD block(n, x.data(), 1e6, 0.0);
    CKWaveformSearch s;
    s.SetWaveform(&ref);
    s.confidenceLimit = 90.0f;
    for (auto _ : state) {
        s.SetInput(&block);
        s.Search();
        benchmark::DoNotOptimize(s.results);
    }
    SetSamplesCounter(state, n);
}

// A reference and a block of the lengths the benchmark's arguments name.
struct CorrelationInputs {
    int nr, n;
    std::vector<CKComplex> r, x;
    explicit CorrelationInputs(const benchmark::State& state)
        : nr(static_cast<int>(state.range(0))), n(static_cast<int>(state.range(1))),
          r(benchsignals::Noise(static_cast<size_t>(nr), 4)), x(benchsignals::Noise(static_cast<size_t>(n), 5))
    {
    }
};

void Correlate(benchmark::State& state)
{
    const CorrelationInputs in(state);
    CKCorrelate c;
    for (auto _ : state) {
        c.Compute(in.nr, in.r.data(), in.x.data(), in.n);
        benchmark::DoNotOptimize(c.coefficients);
    }
    SetSamplesCounter(state, in.n);
}

void Fftw(benchmark::State& state)
{
    const CorrelationInputs in(state);
    const int lags = in.n - in.nr + 1;
    std::vector<CF32> dst(static_cast<size_t>(lags));
    FftwOverlapSave ols(in.nr);
    for (auto _ : state) {
        ols.Run(reinterpret_cast<const CF32*>(in.r.data()), reinterpret_cast<const CF32*>(in.x.data()), in.n,
                dst.data(), lags);
        benchmark::DoNotOptimize(dst.data());
    }
    SetSamplesCounter(state, in.n);
}

void CorrelationShapes(benchmark::internal::Benchmark* b)
{
    b->Args({208, 10971})->Args({2192, kBlock})->Args({1000, 1 << 20})->Args({16000, 1 << 20})->Args(
        {1000000, 4000000});
}

constexpr double kGsmRate = 4e6;
constexpr int kGsmRounds = 5;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

void GsmMinute(benchmark::State& state)
{
    const std::vector<std::vector<CKComplex>> refs = benchsignals::GsmTrainingSequencesAt(kGsmRate);
    const int refLen = static_cast<int>(refs[0].size());
    // The session's blocks: n = 9.6e-5 s at the rate, reads of 101 n from n
    // before the first point not read.
    const int overlap = static_cast<int>(std::lround(9.6e-5 * kGsmRate));
    const int read = 101 * overlap;
    const std::vector<CKComplex> second = benchsignals::GsmSecond(kGsmRate, read);
    const int64_t total = static_cast<int64_t>(60.0 * kGsmRate);
    const int64_t period = static_cast<int64_t>(kGsmRate);

    CKStandardSearch search;
    search.standards = StandardGSM;
    search.confidenceLimit = 90.0f;
    FftwOverlapSave ols(refLen);
    std::vector<CF32> dst(static_cast<std::size_t>(read));

    auto eachBlock = [&](const std::function<void(const CKComplex*, int, double)>& body) {
        int64_t current = 0;
        while (current < total) {
            const int64_t start = std::max<int64_t>(current - overlap, 0);
            const int count = static_cast<int>(std::min<int64_t>(read, total - start));
            if (count < overlap)
                break;
            body(second.data() + start % period, count, static_cast<double>(start) / kGsmRate);
            current = start + count;
        }
    };
    int64_t found = 0;
    auto runSearch = [&] {
        eachBlock([&](const CKComplex* x, int n, double t0) {
            const CKCArrayTD block(n, x, kGsmRate, t0);
            search.SetInput(&block);
            search.Search();
            found += search.results ? search.results->GetCount() : 0;
        });
    };
    auto runFftw = [&] {
        eachBlock([&](const CKComplex* x, int n, double) {
            const int lags = n - refLen + 1;
            for (const auto& r : refs)
                ols.Run(reinterpret_cast<const CF32*>(r.data()), reinterpret_cast<const CF32*>(x), n, dst.data(),
                        lags);
            benchmark::DoNotOptimize(dst.data());
        });
    };
    // Wall time, and the thread's processor time beside it: on a shared
    // machine the wall time also counts the time the thread waited for the
    // core.
    double cpu = 0.0;
    auto threadSeconds = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
    };
    auto seconds = [&](const std::function<void()>& f) {
        const double c0 = threadSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpu = threadSeconds() - c0;
        return wall;
    };
    const char* roundsText = std::getenv("LV_BENCH_ROUNDS");
    const int rounds = std::max(roundsText ? std::atoi(roundsText) : kGsmRounds, 1);
    runSearch(); // the references and plans are made once, as in a search
    for (auto _ : state) {
        std::vector<double> ours, fftw, ratio, oursCpu, fftwCpu, ratioCpu;
        for (int round = 0; round < rounds; ++round) {
            found = 0;
            ours.push_back(seconds(runSearch));
            oursCpu.push_back(cpu);
            fftw.push_back(seconds(runFftw));
            fftwCpu.push_back(cpu);
            ratio.push_back(fftw.back() / ours.back());
            ratioCpu.push_back(fftwCpu.back() / oursCpu.back());
            std::printf("GsmMinute round %d: search %.2f s, FFTW %.2f s per minute of 4 MS/s, ratio %.2f; processor "
                        "time %.2f s and %.2f s, ratio %.2f\n",
                        round + 1, ours.back(), fftw.back(), ratio.back(), oursCpu.back(), fftwCpu.back(),
                        ratioCpu.back());
        }
        state.counters["search_s_per_min_min"] = *std::min_element(ours.begin(), ours.end());
        state.counters["search_s_per_min_median"] = Median(ours);
        state.counters["fftw_s_per_min_min"] = *std::min_element(fftw.begin(), fftw.end());
        state.counters["fftw_s_per_min_median"] = Median(fftw);
        state.counters["ratio_min"] = *std::min_element(ratio.begin(), ratio.end());
        state.counters["ratio_median"] = Median(ratio);
        state.counters["search_cpu_s_per_min_min"] = *std::min_element(oursCpu.begin(), oursCpu.end());
        state.counters["search_cpu_s_per_min_median"] = Median(oursCpu);
        state.counters["ratio_cpu_median"] = Median(ratioCpu);
        state.counters["results_per_min"] = static_cast<double>(found);
        state.counters["level"] = gLevel;
    }
}

} // namespace

BENCHMARK(GsmMinute)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(Standard)
    ->ArgsProduct({{1, 2, 4, 8, 15}, {1, 9}})
    ->ArgNames({"bits", "carriers"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Waveform)->Arg(1000)->Arg(16000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(Correlate)->Apply(CorrelationShapes)->Unit(benchmark::kMillisecond);
BENCHMARK(Fftw)->Apply(CorrelationShapes)->Unit(benchmark::kMillisecond);
