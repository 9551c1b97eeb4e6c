// Chirp-Z transform and spectrogram against the same computations on FFTW.
//
//  - CZT/<N>to<M>: one transform of N samples onto M frequencies with the
//    chirps prepared beforehand (CKCZT::Compute), 1839 -> 801 (the playback
//    spectrum at 1 kHz RBW, 1 MHz) and 65536 -> 1001; against a Bluestein
//    harness on FFTW (single precision, FFTW_MEASURE plans, the same power-of-two
//    length L >= N + M, the same pre-chirp / filter spectrum / post-chirp), with
//    and without FFTW's SIMD codelets ("NoSimd": the FFT here is still the
//    vector library's generic level).
//  - Spgm/500Rows: CKTDSpgm::ComputeFromTD of 500 rows, window 1839 (1 kHz at
//    1 MHz, Gaussian alpha 3.46), 801 columns, 1000 samples between rows,
//    including its window and chirp set-up; against the same rows (copy,
//    window, Bluestein on FFTW) with the FFTW plans and chirps prepared once.
//
// The counter "maxdiff" is the largest |Lumivra - FFTW| of a result, relative
// to the largest magnitude of the FFTW result.
//
// Run: build with -DLV_BUILD_BENCH=ON, then
//   bench/bench_dsp --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include "BenchSignals.h"
#include "dsp/CKCZT.h"
#include "dsp/CKDSPWindow.h"
#include "dsp/CKTDSpgm.h"
#include "vector/vlCore.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const int gLevel = [] {
    vlSelectCpuVariant();
    return vlActiveCpuVariant;
}();

constexpr double kRate = 1e6;

using benchsignals::Noise;

// The spectrum grid the playback uses: M points over 80 % of the rate,
// centred on 0 Hz.
struct Grid {
    int n, m;
    double dt, f0, df;
};

Grid SpectrumGrid(int n, int m)
{
    return {n, m, 1.0 / kRate, -0.4 * kRate, 0.8 * kRate / (m - 1)};
}

// Bluestein's method on FFTW: y[k] = q[k] * IFFT(FFT(x p) V)[k], with the chirps
// computed directly in double and stored as floats.
class FftwBluestein {
public:
    FftwBluestein(const Grid& g, unsigned flags) : n_(g.n), m_(g.m)
    {
        l_ = 1;
        while (l_ < n_ + m_)
            l_ *= 2;
        work_ = fftwf_alloc_complex(static_cast<size_t>(l_));
        filter_ = fftwf_alloc_complex(static_cast<size_t>(l_));
        forward_ = fftwf_plan_dft_1d(l_, work_, work_, FFTW_FORWARD, flags);
        backward_ = fftwf_plan_dft_1d(l_, work_, work_, FFTW_BACKWARD, flags);
        const double a = -g.dt * g.df, b = g.f0 * g.dt;
        auto chirp = [](double angle) {
            return std::complex<float>(static_cast<float>(std::cos(angle)),
                                       static_cast<float>(std::sin(angle)));
        };
        pre_.resize(static_cast<size_t>(n_));
        for (int i = 0; i < n_; ++i)
            pre_[i] = chirp(M_PI * (a * i * i - 2.0 * b * i));
        post_.resize(static_cast<size_t>(m_));
        // The 1/N of the transform and the 1/L of the unscaled inverse FFT.
        const float scale = static_cast<float>(1.0 / n_ / l_);
        for (int k = 0; k < m_; ++k)
            post_[k] = scale * chirp(M_PI * a * k * k);
        std::memset(filter_, 0, sizeof(fftwf_complex) * static_cast<size_t>(l_));
        auto* v = reinterpret_cast<std::complex<float>*>(filter_);
        for (int k = 0; k < m_; ++k)
            v[k] = chirp(-M_PI * a * k * k);
        for (int d = 1; d < n_; ++d)
            v[l_ - d] = chirp(-M_PI * a * d * d);
        fftwf_plan p = fftwf_plan_dft_1d(l_, filter_, filter_, FFTW_FORWARD, FFTW_ESTIMATE);
        fftwf_execute(p);
        fftwf_destroy_plan(p);
        out_.resize(static_cast<size_t>(m_));
    }
    ~FftwBluestein()
    {
        fftwf_destroy_plan(forward_);
        fftwf_destroy_plan(backward_);
        fftwf_free(work_);
        fftwf_free(filter_);
    }
    FftwBluestein(const FftwBluestein&) = delete;
    FftwBluestein& operator=(const FftwBluestein&) = delete;

    const std::complex<float>* Compute(const CKComplex* x)
    {
        auto* w = reinterpret_cast<std::complex<float>*>(work_);
        const auto* in = reinterpret_cast<const std::complex<float>*>(x);
        for (int i = 0; i < n_; ++i)
            w[i] = in[i] * pre_[i];
        std::fill(w + n_, w + l_, std::complex<float>());
        fftwf_execute(forward_);
        const auto* v = reinterpret_cast<const std::complex<float>*>(filter_);
        for (int i = 0; i < l_; ++i)
            w[i] *= v[i];
        fftwf_execute(backward_);
        for (int k = 0; k < m_; ++k)
            out_[k] = w[k] * post_[k];
        return out_.data();
    }

private:
    int n_, m_, l_;
    fftwf_complex* work_;
    fftwf_complex* filter_;
    fftwf_plan forward_, backward_;
    std::vector<std::complex<float>> pre_, post_, out_;
};

double RelativeDiff(const CKComplex* a, const std::complex<float>* b, int n)
{
    double worst = 0.0, peak = 0.0;
    for (int i = 0; i < n; ++i) {
        const std::complex<double> x(a[i].re, a[i].im), y(b[i]);
        worst = std::max(worst, std::abs(x - y));
        peak = std::max(peak, std::abs(y));
    }
    return peak > 0.0 ? worst / peak : worst;
}

void CztLumivra(benchmark::State& state, int n, int m)
{
    const Grid g = SpectrumGrid(n, m);
    const std::vector<CKComplex> x = Noise(static_cast<size_t>(n), 1u);
    CKCZT czt;
    czt.SetTimeParameters(n, 0.0, g.dt);
    czt.SetFreqParameters(m, g.f0, g.df);
    czt.Initialize(CZTDirection::TimeToFreq);
    for (auto _ : state) {
        czt.Compute(x.data());
        benchmark::DoNotOptimize(czt.output);
        benchmark::ClobberMemory();
    }
    FftwBluestein peer(g, FFTW_MEASURE);
    state.counters["maxdiff"] = RelativeDiff(czt.output, peer.Compute(x.data()), m);
    state.counters["L"] = czt.fftLength;
}

void CztFftw(benchmark::State& state, int n, int m, unsigned flags)
{
    const Grid g = SpectrumGrid(n, m);
    const std::vector<CKComplex> x = Noise(static_cast<size_t>(n), 1u);
    FftwBluestein peer(g, flags);
    for (auto _ : state) {
        benchmark::DoNotOptimize(peer.Compute(x.data()));
        benchmark::ClobberMemory();
    }
}

constexpr int kRows = 500, kWindow = 1839, kCols = 801, kIncrement = 1000;
constexpr int kSpgmInput = kWindow + (kRows - 1) * kIncrement;

void SpgmLumivra(benchmark::State& state)
{
    const std::vector<CKComplex> x = Noise(kSpgmInput, 2u);
    CKTDSpgm s;
    s.SetInputData(kSpgmInput, x.data(), kRate, 0.0);
    s.SetTimeStepIncrement(kIncrement);
    s.maxRows = kRows;
    s.numFreqPoints = kCols;
    s.requestedStartFreq = -0.4 * kRate;
    s.requestedStopFreq = 0.4 * kRate;
    s.requestedStartTime = -1.0;
    s.rbw = 1000.0;
    for (auto _ : state) {
        s.ComputeFromTD();
        benchmark::DoNotOptimize(s.output);
    }
    if (s.numRows != kRows || s.windowLength != kWindow)
        state.SkipWithError("unexpected grid");
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(kRows) * state.iterations(),
                                                  benchmark::Counter::kIsRate);
}

void SpgmFftw(benchmark::State& state, unsigned flags)
{
    const std::vector<CKComplex> x = Noise(kSpgmInput, 2u);
    CKDSPWindow window;
    window.SetShape(WindowShape::Gaussian346);
    window.SetNumPoints(kWindow);
    window.Make();
    FftwBluestein peer(SpectrumGrid(kWindow, kCols), flags);
    std::vector<CKComplex> buffer(kWindow);
    std::vector<std::complex<float>> rows(static_cast<size_t>(kRows) * kCols);
    for (auto _ : state) {
        for (int r = 0; r < kRows; ++r) {
            const CKComplex* from = x.data() + static_cast<size_t>(r) * kIncrement;
            for (int i = 0; i < kWindow; ++i)
                buffer[i] = CKComplex(from[i].re * window.values[i], from[i].im * window.values[i]);
            const std::complex<float>* y = peer.Compute(buffer.data());
            std::copy(y, y + kCols, rows.begin() + static_cast<std::ptrdiff_t>(r) * kCols);
        }
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(kRows) * state.iterations(),
                                                  benchmark::Counter::kIsRate);
}

} // namespace

const bool kRegistered = [] {
    using benchmark::RegisterBenchmark;
    using benchmark::State;
    for (const auto& [n, m] : {std::pair{1839, 801}, std::pair{65536, 1001}}) {
        const std::string name = std::to_string(n) + "to" + std::to_string(m);
        RegisterBenchmark(("CZT/" + name + "/Lumivra").c_str(), [n = n, m = m](State& s) { CztLumivra(s, n, m); })
            ->Unit(benchmark::kMicrosecond);
        RegisterBenchmark(("CZT/" + name + "/FftwBluestein").c_str(),
                          [n = n, m = m](State& s) { CztFftw(s, n, m, FFTW_MEASURE); })
            ->Unit(benchmark::kMicrosecond);
        RegisterBenchmark(("CZT/" + name + "/FftwBluesteinNoSimd").c_str(),
                          [n = n, m = m](State& s) { CztFftw(s, n, m, FFTW_MEASURE | FFTW_NO_SIMD); })
            ->Unit(benchmark::kMicrosecond);
    }
    RegisterBenchmark("Spgm/500Rows/Lumivra", SpgmLumivra)->Unit(benchmark::kMillisecond);
    RegisterBenchmark("Spgm/500Rows/FftwBluestein", [](State& s) { SpgmFftw(s, FFTW_MEASURE); })
        ->Unit(benchmark::kMillisecond);
    RegisterBenchmark("Spgm/500Rows/FftwBluesteinNoSimd", [](State& s) { SpgmFftw(s, FFTW_MEASURE | FFTW_NO_SIMD); })
        ->Unit(benchmark::kMillisecond);
    return true;
}();
