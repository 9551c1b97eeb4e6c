// The 2-D chart on a 600 x 400 picture, for a 1001-point trace and for a
// 4,194,304-point chunk (the longest chunk the time-domain plots draw at
// once):
// - WindowRedraw: what a plot window does for new data (PlotNewData): a
//   fresh picture with background, frame, grid, tick labels and titles (kept
//   from the last drawing while they stay the same), the trace, and the
//   picture handed to the view;
// - EngineRedraw: the engine's whole drawing, everything drawn anew
//   (DrawAll and PlotData, as for image copies and print pages);
// - DataOnly: the engine's data pass alone;
// - the peer, QPainterPolyline: a plain QPainter polyline of the same
//   points, projected beforehand, on the same picture (through
//   plat::Painter::DrawPolyline, which hands the points to
//   QPainter::drawPolyline without copying).
// And the time overview, which takes every read of a time-overview run into
// its envelope and draws all of them:
// - OverviewTakeRead: one read of 262,144 samples (a read with automatic
//   samples) taken in (SetData), the time the playback session waits for;
// - OverviewDraw: a drawing of an overview that holds a second read in 16
//   such reads.
//
//   cmake -B build/rel -DCMAKE_BUILD_TYPE=Release -DLV_BUILD_BENCH=ON -DLV_BUILD_TESTS=OFF
//   cmake --build build/rel --target bench_plots && build/rel/bench/bench_plots
//
// Times are wall-clock (UseRealTime), milliseconds per picture.

#include <benchmark/benchmark.h>

#include "plots/CKPlot2D.h"
#include "plots/CKPlot2DWndw.h"
#include "plots/CKPlotCTDWndw.h"
#include "signal/CKCArray.h"
#include "platform/Painter.h"
#include "platform/Picture.h"
#include "platform/QtBackend.h"
#include "vector/vlCore.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 600, kHeight = 400;

// Text needs the platform's application object (off screen).
void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "bench_plots";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<plat::QtBackend> backend = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        vlSelectCpuVariant(); // as the program does at start-up
        return std::make_unique<plat::QtBackend>(argc, argv);
    }();
}

// A trace of n points as the time-domain plots hold it: times as doubles, a
// noisy tone as floats, over a fixed window of limits.
struct Trace {
    std::vector<double> t;
    std::vector<float> y;
    explicit Trace(int n) : t(n), y(n)
    {
        unsigned seed = 1;
        for (int k = 0; k < n; ++k) {
            seed = seed * 1103515245u + 12345u;
            t[k] = k / 1e6;
            y[k] = static_cast<float>(0.7 * std::sin(2 * M_PI * 1e3 * t[k]) +
                                      0.2 * (((seed >> 8) & 0xffff) / 65535.0 - 0.5));
        }
    }
};

struct Chart {
    CKPlot2D plot;
    plat::Picture picture{kWidth, kHeight};
    explicit Chart(const Trace& trace)
    {
        EnsureApplication();
        plot.SetClientRect({0, 0, kWidth, kHeight});
        plot.xAxisType = AxisTime;
        plot.yAxisType = AxisAmplitude;
        plot.SetDatasetData(1, trace.t.data(), trace.y.data(), static_cast<int>(trace.t.size()));
        plat::Painter dc(picture);
        plot.DrawAll(dc); // limits, scales and the plot rectangle
    }
};

const Trace& TraceOf(int n)
{
    static const Trace small(1001);
    static const Trace chunk(4194304);
    return n == 1001 ? small : chunk;
}

void WindowRedraw(benchmark::State& state)
{
    EnsureApplication();
    const Trace& trace = TraceOf(static_cast<int>(state.range(0)));
    CKPlot2DWndw window;
    window.Create("bench", {0, 0, kWidth, kHeight});
    window.xAxisType = AxisTime;
    window.yAxisType = AxisAmplitude;
    window.SetDatasetData(1, trace.t.data(), trace.y.data(), static_cast<int>(trace.t.size()));
    window.PlotNewData();
    for (auto _ : state)
        window.PlotNewData();
    benchmark::DoNotOptimize(window.Picture()->PixelAt(300, 200));
}

void EngineRedraw(benchmark::State& state)
{
    Chart chart(TraceOf(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        plat::Painter dc(chart.picture);
        chart.plot.DrawAll(dc);
        chart.plot.PlotData(dc);
    }
    benchmark::DoNotOptimize(chart.picture.PixelAt(300, 200));
}

void DataOnly(benchmark::State& state)
{
    Chart chart(TraceOf(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        plat::Painter dc(chart.picture);
        chart.plot.PlotData(dc);
    }
    benchmark::DoNotOptimize(chart.picture.PixelAt(300, 200));
}

// The peer: the same points, projected once outside the timing, drawn as
// one polyline.
void QPainterPolyline(benchmark::State& state)
{
    const Trace& trace = TraceOf(static_cast<int>(state.range(0)));
    Chart chart(trace);
    const CKPlot2D& p = chart.plot;
    std::vector<plat::Point> points(trace.t.size());
    for (std::size_t k = 0; k < points.size(); ++k)
        points[k] = {static_cast<int>(std::lround(p.plotRect.left + (trace.t[k] - p.xMin) * p.xScale)),
                     static_cast<int>(std::lround(p.plotRect.bottom - (trace.y[k] - p.yMin) * p.yScale))};
    for (auto _ : state) {
        plat::Painter dc(chart.picture);
        dc.SetPen(GetRGBColor(PlotYellow), 1);
        dc.DrawPolyline(points.data(), static_cast<int>(points.size()));
    }
    benchmark::DoNotOptimize(chart.picture.PixelAt(300, 200));
}

// Read k of 16 covering one second at 4 MS/s: a noisy tone.
const CKCArrayTD& OverviewRead(int k)
{
    static std::vector<std::unique_ptr<CKCArrayTD>> reads = [] {
        std::vector<std::unique_ptr<CKCArrayTD>> r;
        unsigned seed = 1;
        for (int read = 0; read < 16; ++read) {
            std::vector<CKComplex> z(262144);
            for (std::size_t i = 0; i < z.size(); ++i) {
                seed = seed * 1103515245u + 12345u;
                const double t = (read * 262144.0 + i) / 4194304.0;
                const float noise = static_cast<float>(0.01 * (((seed >> 8) & 0xffff) / 65535.0 - 0.5));
                z[i] = {static_cast<float>(0.1 * std::cos(2 * M_PI * 1e5 * t)) + noise,
                        static_cast<float>(0.1 * std::sin(2 * M_PI * 1e5 * t))};
            }
            r.push_back(std::make_unique<CKCArrayTD>(262144, z.data(), 4194304.0, read * 262144.0 / 4194304.0));
        }
        return r;
    }();
    return *reads[static_cast<std::size_t>(k % 16)];
}

std::unique_ptr<CKPlotCTDWndw> MakeOverview()
{
    EnsureApplication();
    auto overview = std::make_unique<CKPlotCTDWndw>(true);
    overview->Create("bench", {0, 0, kWidth, kHeight});
    overview->autoscaleYOn = false;
    overview->SetXLimits(0.0, 1.0);
    overview->SetYLimits(-90.0, 10.0);
    return overview;
}

void OverviewTakeRead(benchmark::State& state)
{
    auto overview = MakeOverview();
    int k = 0;
    for (auto _ : state)
        overview->SetData(&OverviewRead(k++));
    benchmark::DoNotOptimize(overview->data->numPoints);
}

void OverviewDraw(benchmark::State& state)
{
    auto overview = MakeOverview();
    for (int k = 0; k < 16; ++k)
        overview->SetData(&OverviewRead(k));
    for (auto _ : state)
        overview->DrawPlot();
    benchmark::DoNotOptimize(overview->Picture()->PixelAt(300, 200));
}

} // namespace

BENCHMARK(OverviewTakeRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OverviewDraw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WindowRedraw)->Arg(1001)->Arg(4194304)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EngineRedraw)->Arg(1001)->Arg(4194304)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DataOnly)->Arg(1001)->Arg(4194304)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(QPainterPolyline)->Arg(1001)->Arg(4194304)->Unit(benchmark::kMillisecond)->UseRealTime();
