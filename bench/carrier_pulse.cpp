// The carrier and pulse searches on one block, next to the least that their
// work can cost.
//
//   bench_carrier_pulse --benchmark_counters_tabular=true
//
// Carrier/<fs/RBW>/<tones>: one block of the search's read length at 1 MHz
// (noise with 0 or 5 tones 30 dB above the absolute threshold), searched
// again and again as the session feeds blocks (ring, running carriers and
// work arrays kept).
// TransformsOnly/<fs/RBW>: the search's own windowed transforms and squared
// magnitudes alone (the vector library's FFT), without the rest.
// FftwCarrier/<fs/RBW>: the same sequence of windowed, zero-padded transforms
// and squared magnitudes over the same block with FFTW (FFTW_MEASURE plan,
// out of place, the padding written once): the transforms alone, without the
// averaging, smoothing and tracking. "Msamples/s" counts input samples.
//
// CarrierStream/seconds:60: the carrier search over a minute of a 4 MS/s
// recording with carriers that come and go (CarrierStream.h), block by block
// as the search session feeds it, beside FFTW doing the same windowed,
// zero-padded transforms and squared magnitudes over the same blocks
// (FftwCarrier's loop) and beside the search's own transforms and squared
// magnitudes alone (TransformsOnly's loop). The three take turns in rounds,
// each round starting with the next one, so that each ratio compares them
// under the same load of a shared machine. "vs_fftw_min", "vs_fftw_median"
// and "vs_fftw_max": the FFTW time over the carrier search's time per round
// (1 would be as fast as FFTW's transforms alone); "transforms_vs_fftw_median":
// the same for the search's transforms alone, as far as the search could get
// with no other work at all; "s_per_min": the carrier search's seconds per
// minute of recording (median).
// LV_BENCH_ROUNDS sets the number of rounds (5).
//
// Pulse/<pulses>: a block of 1,048,576 samples of noise with 0, 1000 or
// 10,000 rectangular pulses; Threshold: a plain loop of |x|^2 against the
// threshold, counting the samples above it, over the same block.

#include <benchmark/benchmark.h>

#include <fftw3.h>

#include "BenchSignals.h"
#include "CarrierStream.h"
#include "dsp/CKDSPWindow.h"
#include "search/CKCarrierSearch.h"
#include "search/CKPulseSearch.h"
#include "search/CKWindowedSpectrum.h"
#include "vector/vlCore.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <complex>
#include <cstring>
#include <vector>

namespace {

const int gLevel = [] {
    vlSelectCpuVariant();
    return vlActiveCpuVariant;
}();

constexpr double kRate = 1e6;

void SetSamplesCounter(benchmark::State& state, double samples)
{
    state.counters["Msamples/s"] =
        benchmark::Counter(samples * 1e-6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["level"] = gLevel;
}

// The carrier search's geometry for fs / divisor.
struct Geometry {
    int g, hop, m, read;
    explicit Geometry(int divisor)
    {
        CKCarrierSearch s;
        int overlap = 0;
        int minimum = 0;
        s.CalcInputNumPoints(kRate, kRate / divisor, &overlap, &minimum, &read);
        g = minimum;
        const double tw = CKDSPWindow::CalcResTW(kRate, g, WindowShape::Gaussian346);
        hop = static_cast<int>(tw * 0.5 * kRate + 0.5);
        m = 1;
        while (m < 3 * g)
            m *= 2;
    }
};

std::vector<CKComplex> CarrierBlock(int n, int tones = 5)
{
    std::vector<CKComplex> x = benchsignals::Noise(static_cast<size_t>(n), 7);
    for (CKComplex& z : x) {
        z.re *= 1e-3f;
        z.im *= 1e-3f;
    }
    const double frequencies[] = {-310e3, -120e3, 5e3, 150e3, 290e3};
    for (int i = 0; i < n; ++i)
        for (int t = 0; t < tones; ++t) {
            const std::complex<double> z = std::polar(0.1, 2.0 * M_PI * frequencies[t] * i / kRate);
            x[static_cast<size_t>(i)].re += static_cast<float>(z.real());
            x[static_cast<size_t>(i)].im += static_cast<float>(z.imag());
        }
    return x;
}

void Carrier(benchmark::State& state)
{
    const Geometry geo(static_cast<int>(state.range(0)));
    const std::vector<CKComplex> x = CarrierBlock(geo.read, static_cast<int>(state.range(1)));
    CKCarrierSearch s;
    s.minFrequency = -400e3;
    s.maxFrequency = 400e3;
    s.thresholdLevel = -40.0f;
    s.FreeWorkBuffers();
    auto search = [&] {
        s.input = x.data();
        s.numInputPoints = geo.read;
        s.sampleRate = kRate;
        s.inputStartTime = 0.0;
        s.resolutionBW = kRate / static_cast<double>(state.range(0));
        s.Search();
    };
    search(); // arrays and plan made once, as for the first block of a search
    for (auto _ : state) {
        search();
        benchmark::DoNotOptimize(s.results);
    }
    SetSamplesCounter(state, geo.read);
    state.counters["carriers"] = s.runningCarriers ? s.runningCarriers->GetCount() : 0;
}

void FftwCarrier(benchmark::State& state)
{
    const Geometry geo(static_cast<int>(state.range(0)));
    const std::vector<CKComplex> x = CarrierBlock(geo.read);
    CKDSPWindow window;
    window.SetShape(WindowShape::Gaussian346);
    window.SetNumPoints(geo.g);
    window.Make();
    std::vector<float> w(window.values, window.values + geo.g);
    for (float& v : w)
        v *= 1.0f / static_cast<float>(geo.g);
    fftwf_complex* in = fftwf_alloc_complex(static_cast<size_t>(geo.m));
    fftwf_complex* out = fftwf_alloc_complex(static_cast<size_t>(geo.m));
    std::vector<float> power(static_cast<size_t>(geo.m));
    fftwf_plan plan = fftwf_plan_dft_1d(geo.m, in, out, FFTW_FORWARD, FFTW_MEASURE);
    std::memset(in, 0, sizeof(fftwf_complex) * static_cast<size_t>(geo.m));
    const int positions = (geo.read - geo.g) / geo.hop + 1;
    for (auto _ : state) {
        for (int i = 0; i < positions; ++i) {
            const CKComplex* seg = x.data() + static_cast<size_t>(i) * static_cast<size_t>(geo.hop);
            for (int k = 0; k < geo.g; ++k) {
                in[k][0] = seg[k].re * w[static_cast<size_t>(k)];
                in[k][1] = seg[k].im * w[static_cast<size_t>(k)];
            }
            fftwf_execute(plan);
            for (int k = 0; k < geo.m; ++k)
                power[static_cast<size_t>(k)] = out[k][0] * out[k][0] + out[k][1] * out[k][1];
            benchmark::DoNotOptimize(power.data());
        }
    }
    SetSamplesCounter(state, geo.read);
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
}

void TransformsOnly(benchmark::State& state)
{
    const Geometry geo(static_cast<int>(state.range(0)));
    const std::vector<CKComplex> x = CarrierBlock(geo.read);
    CKWindowedSpectrum ws;
    ws.Setup(geo.g, WindowShape::Gaussian346, geo.m);
    std::vector<float> power(static_cast<size_t>(geo.m));
    const int positions = (geo.read - geo.g) / geo.hop + 1;
    for (auto _ : state) {
        for (int i = 0; i < positions; ++i) {
            ws.Transform(x.data() + static_cast<size_t>(i) * static_cast<size_t>(geo.hop));
            CKWindowedSpectrum::PowerAscending(ws.Bins(), geo.m, power.data());
            benchmark::DoNotOptimize(power.data());
        }
    }
    SetSamplesCounter(state, geo.read);
}

// FFTW's windowed transforms and squared magnitudes for a window of g
// samples zero-padded to m, positions hop apart: FftwCarrier's loop, made
// once for a stream of blocks.
class FftwTransforms {
public:
    FftwTransforms(int g, int m, int hop) : g_(g), m_(m), hop_(hop), power_(static_cast<size_t>(m))
    {
        CKDSPWindow window;
        window.SetShape(WindowShape::Gaussian346);
        window.SetNumPoints(g);
        window.Make();
        w_.assign(window.values, window.values + g);
        for (float& v : w_)
            v *= 1.0f / static_cast<float>(g);
        in_ = fftwf_alloc_complex(static_cast<size_t>(m));
        out_ = fftwf_alloc_complex(static_cast<size_t>(m));
        plan_ = fftwf_plan_dft_1d(m, in_, out_, FFTW_FORWARD, FFTW_MEASURE);
        std::memset(in_, 0, sizeof(fftwf_complex) * static_cast<size_t>(m));
    }
    ~FftwTransforms()
    {
        fftwf_destroy_plan(plan_);
        fftwf_free(in_);
        fftwf_free(out_);
    }
    FftwTransforms(const FftwTransforms&) = delete;
    FftwTransforms& operator=(const FftwTransforms&) = delete;

    void Block(const CKComplex* x, int n)
    {
        const int positions = (n - g_) / hop_ + 1;
        for (int i = 0; i < positions; ++i) {
            const CKComplex* seg = x + static_cast<size_t>(i) * static_cast<size_t>(hop_);
            for (int k = 0; k < g_; ++k) {
                in_[k][0] = seg[k].re * w_[static_cast<size_t>(k)];
                in_[k][1] = seg[k].im * w_[static_cast<size_t>(k)];
            }
            fftwf_execute(plan_);
            for (int k = 0; k < m_; ++k)
                power_[static_cast<size_t>(k)] = out_[k][0] * out_[k][0] + out_[k][1] * out_[k][1];
            benchmark::DoNotOptimize(power_.data());
        }
    }

private:
    int g_, m_, hop_;
    std::vector<float> w_;
    std::vector<float> power_;
    fftwf_complex* in_ = nullptr;
    fftwf_complex* out_ = nullptr;
    fftwf_plan plan_ = nullptr;
};

void CarrierStream(benchmark::State& state)
{
    using benchsignals::CarrierStream;
    using Clock = std::chrono::steady_clock;
    const double fs = CarrierStream::kRate;
    const int64_t total = static_cast<int64_t>(state.range(0) * fs);
    const char* roundsText = std::getenv("LV_BENCH_ROUNDS");
    const int rounds = std::max(roundsText ? std::atoi(roundsText) : 5, 1);
    static const CarrierStream stream;

    // The session's default carrier search: RBW fs/100, -40 dBm, the band
    // of the recording.
    const double rbw = fs / 100.0;
    CKCarrierSearch s;
    s.minFrequency = -0.49 * fs;
    s.maxFrequency = 0.49 * fs;
    s.thresholdLevel = -40.0f;
    int overlap = 0;
    int minimum = 0;
    int read = 0;
    s.CalcInputNumPoints(fs, rbw, &overlap, &minimum, &read);
    const int g = minimum;
    const int hop = static_cast<int>(CKDSPWindow::CalcResTW(fs, g, WindowShape::Gaussian346) * 0.5 * fs + 0.5);
    int m = 1;
    while (m < 3 * g)
        m *= 2;
    FftwTransforms fftw(g, m, hop);
    std::vector<CKComplex> block(static_cast<size_t>(read));

    int found = 0;
    const auto carrierRound = [&] {
        s.FreeWorkBuffers();
        found = 0;
        CarrierStream::Blocks(total, overlap, minimum, read, [&](int64_t first, int count) {
            stream.Read(first, count, block.data());
            s.input = block.data();
            s.numInputPoints = count;
            s.sampleRate = fs;
            s.inputStartTime = static_cast<double>(first) / fs;
            s.resolutionBW = rbw;
            s.Search();
            found += s.results->GetCount();
        });
        s.ProcessFinalResults();
        found += s.results->GetCount();
    };
    // The search's own windowed transforms and squared magnitudes alone
    // (TransformsOnly's loop): what the search cannot go below at this
    // instruction-set level.
    CKWindowedSpectrum ws;
    ws.Setup(g, WindowShape::Gaussian346, m);
    std::vector<float> power(static_cast<size_t>(m));
    const auto transformsRound = [&] {
        CarrierStream::Blocks(total, overlap, minimum, read, [&](int64_t first, int count) {
            stream.Read(first, count, block.data());
            const int positions = (count - g) / hop + 1;
            for (int i = 0; i < positions; ++i) {
                ws.Transform(block.data() + static_cast<size_t>(i) * static_cast<size_t>(hop));
                CKWindowedSpectrum::PowerAscending(ws.Bins(), m, power.data());
                benchmark::DoNotOptimize(power.data());
            }
        });
    };
    const auto fftwRound = [&] {
        CarrierStream::Blocks(total, overlap, minimum, read, [&](int64_t first, int count) {
            stream.Read(first, count, block.data());
            fftw.Block(block.data(), count);
        });
    };
    const auto timed = [](auto&& work) {
        const auto t0 = Clock::now();
        work();
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };

    std::vector<double> carrierTimes;
    std::vector<double> ratios;
    std::vector<double> transformRatios;
    for (auto _ : state) {
        for (int r = 0; r < rounds; ++r) {
            // The three take turns, each round starting with the next one.
            double t[3] = {};
            for (int j = 0; j < 3; ++j) {
                const int which = (r + j) % 3;
                t[which] = which == 0   ? timed(carrierRound)
                           : which == 1 ? timed(fftwRound)
                                        : timed(transformsRound);
            }
            const double tc = t[0];
            const double tf = t[1];
            const double tt = t[2];
            carrierTimes.push_back(tc);
            ratios.push_back(tf / tc);
            transformRatios.push_back(tf / tt);
            std::fprintf(stderr,
                         "round %d: carrier %.2f s, fftw %.2f s, transforms alone %.2f s; vs_fftw %.3f, "
                         "transforms_vs_fftw %.3f\n",
                         r + 1, tc, tf, tt, tf / tc, tf / tt);
        }
        double sum = 0.0;
        for (double t : carrierTimes)
            sum += t;
        state.SetIterationTime(sum);
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const size_t h = v.size() / 2;
        return v.size() % 2 ? v[h] : 0.5 * (v[h - 1] + v[h]);
    };
    state.counters["vs_fftw_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["vs_fftw_median"] = median(ratios);
    state.counters["vs_fftw_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["transforms_vs_fftw_median"] = median(transformRatios);
    state.counters["s_per_min"] = median(carrierTimes) * 60.0 / static_cast<double>(state.range(0));
    state.counters["rounds"] = rounds;
    state.counters["carriers"] = found;
    state.counters["level"] = gLevel;
}

constexpr int kPulseBlock = 1048576;

// Noise at -70 dBm with `count` pulses of 100 samples at -10 dBm, evenly spaced.
std::vector<CKComplex> PulseBlock(int count)
{
    std::vector<CKComplex> x = benchsignals::Noise(kPulseBlock, 8);
    for (CKComplex& z : x) {
        z.re *= 1e-4f;
        z.im *= 1e-4f;
    }
    if (count > 0) {
        const int spacing = kPulseBlock / count;
        for (int p = 0; p < count; ++p)
            for (int k = 0; k < 100; ++k)
                x[static_cast<size_t>(p * spacing + 50 + k)] = CKComplex(0.1f, 0.0f);
    }
    return x;
}

void Pulse(benchmark::State& state)
{
    const std::vector<CKComplex> x = PulseBlock(static_cast<int>(state.range(0)));
    CKPulseSearch s;
    s.threshold = -40.0f;
    int found = 0;
    for (auto _ : state) {
        s.input = x.data();
        s.numInputPoints = kPulseBlock;
        s.sampleRate = 10e6;
        s.inputStartTime = 0.0;
        s.Search();
        found = s.results->GetCount();
        benchmark::DoNotOptimize(s.results);
    }
    SetSamplesCounter(state, kPulseBlock);
    state.counters["pulses"] = found;
}

void Threshold(benchmark::State& state)
{
    const std::vector<CKComplex> x = PulseBlock(static_cast<int>(state.range(0)));
    const float threshold = static_cast<float>(std::pow(10.0, (-40.0 - 30.0) / 10.0));
    for (auto _ : state) {
        int above = 0;
        for (const CKComplex& z : x)
            above += (z.re * z.re + z.im * z.im) * 0.01f > threshold;
        benchmark::DoNotOptimize(above);
    }
    SetSamplesCounter(state, kPulseBlock);
}

} // namespace

BENCHMARK(Carrier)->ArgsProduct({{100, 1000}, {0, 5}})->ArgNames({"fs/RBW", "tones"})->Unit(benchmark::kMillisecond);
BENCHMARK(FftwCarrier)->Arg(100)->Arg(1000)->ArgName("fs/RBW")->Unit(benchmark::kMillisecond);
BENCHMARK(CarrierStream)->Arg(60)->ArgName("seconds")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(Pulse)->Arg(0)->Arg(1000)->Arg(10000)->ArgName("pulses")->Unit(benchmark::kMillisecond);
BENCHMARK(Threshold)->Arg(0)->Arg(1000)->Arg(10000)->ArgName("pulses")->Unit(benchmark::kMillisecond);
BENCHMARK(TransformsOnly)->Arg(100)->Arg(1000)->ArgName("fs/RBW")->Unit(benchmark::kMillisecond);
