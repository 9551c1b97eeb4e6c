#include "dsp/CKTDSpgm.h"

#include "DspTestSupport.h"
#include "common/CountAllocations.h"
#include "framework/CKUnitFormat.h"
#include "vector/vlCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using dsptest::cd;
using dsptest::Raises;
using dsptest::ToCd;
using dsptest::Trail;

constexpr double kRate = 1e6;

// The RBW for which the Gaussian of alpha 3.46 needs exactly n samples at 1 MHz.
double RbwFor(double n)
{
    return 1.839 * kRate / n;
}

using dsptest::FakeSink;

struct Request {
    int numInput;
    double rbw;
    int increment;
    int maxRows;
    int freqPoints = 5;
    double requestedStart = -1.0;
    double inputStart = 0.0;
};

void Prepare(CKTDSpgm& s, const Request& u, const std::vector<CKComplex>& x)
{
    s.SetInputData(u.numInput, x.data(), kRate, u.inputStart);
    s.SetTimeStepIncrement(u.increment);
    s.maxRows = u.maxRows;
    s.numFreqPoints = u.freqPoints;
    s.requestedStartFreq = -2e4;
    s.requestedStopFreq = 2e4;
    s.requestedStartTime = u.requestedStart;
    s.rbw = u.rbw;
}

TEST(CKTDSpgmTest, RowsWindowsAndTimes)
{
    struct Case {
        const char* name;
        Request setup;
        int windowLength;
        int firstStart; // first window's start sample
        int rows;
    };
    const Case cases[] = {
        {"rows limited by the data", {10000, RbwFor(1001), 100, 200}, 1001, 0, 90},
        {"rows limited by maxRows", {10000, RbwFor(1001), 100, 50}, 1001, 0, 50},
        {"odd length kept", {5000, 1000.0, 7, 1000}, 1839, 0, (5000 - 1839) / 7 + 1},
        {"even length grows", {5000, RbwFor(1839.8), 1, 3}, 1841, 0, 3},
        {"even length of all samples shrinks", {1840, RbwFor(1839.8), 1, 3}, 1839, 0, 2},
        {"centred on the start time", {10000, RbwFor(1001), 10, 4, 5, 0.002, 0.001}, 1001, 500, 4},
        {"start at the last window", {10000, RbwFor(1001), 10, 4, 5, 0.009499, 0.0}, 1001, 8999, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<CKComplex> x = dsptest::Noise(c.setup.numInput, 2u);
        CKTDSpgm s;
        Prepare(s, c.setup, x);
        s.ComputeFromTD();
        EXPECT_TRUE(s.isComputed);
        EXPECT_EQ(s.windowLength, c.windowLength);
        EXPECT_EQ(s.numRows, c.rows);
        EXPECT_EQ(s.numCols, 5);
        const int half = c.windowLength / 2;
        EXPECT_NEAR(s.firstRowTime, (c.firstStart + half) / kRate + c.setup.inputStart, 1e-12);
        EXPECT_NEAR(s.lastRowTime, s.firstRowTime + (c.rows - 1) * c.setup.increment / kRate, 1e-12);
        EXPECT_NEAR(s.rowTimeStep, c.rows > 1 ? c.setup.increment / kRate : 0.0, 1e-15);
        EXPECT_DOUBLE_EQ(s.freqStep, 1e4);
        EXPECT_DOUBLE_EQ(s.startFreq, -2e4);
        EXPECT_DOUBLE_EQ(s.stopFreq, 2e4);
        EXPECT_DOUBLE_EQ(s.actualRBW, 1.839 / (c.windowLength / kRate));
        EXPECT_DOUBLE_EQ(s.timeResolution, 0.24 * c.windowLength / kRate);
        EXPECT_EQ(s.windowCenterValue, s.window->values[half]);
        EXPECT_GT(s.windowCenterValue, 1.0f);
    }
}

// Every cell against the defining sum, evaluated directly in double.
TEST(CKTDSpgmTest, CellsAreWindowedSpectraOfTheirRows)
{
    const int n = 3000;
    const std::vector<CKComplex> x = dsptest::Noise(n, 21u);
    CKTDSpgm s;
    s.shape = WindowShape::Hamming;
    s.SetInputData(n, x.data(), kRate, 0.5);
    s.SetTimeStepIncrement(333);
    s.maxRows = 100;
    s.numFreqPoints = 7;
    s.requestedStartFreq = -3e5;
    s.requestedStopFreq = 1.2e5;
    s.requestedStartTime = 0.5 + 400 / kRate;
    s.rbw = 1.293 * kRate / 201;
    s.ComputeFromTD();
    ASSERT_EQ(s.windowLength, 201);
    const int first = 400 - 100;
    ASSERT_EQ(s.numRows, (n - first - 201) / 333 + 1);
    for (int i = 0; i < s.numRows; ++i) {
        std::vector<CKComplex> windowed(201);
        for (int k = 0; k < 201; ++k) {
            const CKComplex& z = x[first + i * 333 + k];
            windowed[k] = CKComplex(z.re * s.window->values[k], z.im * s.window->values[k]);
        }
        const std::vector<cd> want =
            dsptest::DirectTimeToFreq(windowed, 0.0, 1.0 / kRate, 7, s.startFreq, s.freqStep);
        EXPECT_LE(dsptest::MaxError(s.GetRowPointer(i), want), 1e-5 * dsptest::SumAbs(windowed) / 201) << i;
    }

    // Its own samples, or a part of them, can be handed in again.
    s.SetInputData(n - 10, s.input + 10, kRate, 0.0);
    EXPECT_EQ(s.numInputPoints, n - 10);
    EXPECT_EQ(s.input[0].re, x[10].re);
    EXPECT_EQ(s.input[n - 11].im, x[n - 1].im);

    // The rows survive the release of the input.
    s.ClearInputData();
    EXPECT_EQ(s.numInputPoints, 0);
    EXPECT_EQ(s.input, nullptr);
    EXPECT_NE(s.GetRowPointer(s.numRows - 1), nullptr);
}

TEST(CKTDSpgmTest, GridsOfFftBinsGiveTheSameCells)
{
    // Columns fs / K apart starting on a bin take one FFT of K points per
    // row: a window of 201 samples zero-padded to 256, or folded onto 128;
    // 100 columns from bin -40, so they wrap past the top bin of the FFT.
    const int n = 3000;
    const std::vector<CKComplex> x = dsptest::Noise(n, 22u);
    for (int K : {256, 128}) {
        SCOPED_TRACE(K);
        CKTDSpgm s;
        s.shape = WindowShape::Hamming;
        s.SetInputData(n, x.data(), kRate, 0.0);
        s.SetTimeStepIncrement(500);
        s.maxRows = 4;
        s.numFreqPoints = 100;
        const double bin = kRate / K;
        s.requestedStartFreq = -40 * bin;
        s.requestedStopFreq = 59 * bin;
        s.requestedStartTime = 0.0;
        s.rbw = 1.293 * kRate / 201;
        s.ComputeFromTD();
        ASSERT_EQ(s.windowLength, 201);
        ASSERT_NEAR(s.freqStep, bin, 1e-9 * bin);
        ASSERT_EQ(s.numRows, 4);
        for (int i = 0; i < s.numRows; ++i) {
            std::vector<CKComplex> windowed(201);
            for (int k = 0; k < 201; ++k) {
                const CKComplex& z = x[i * 500 + k];
                windowed[k] = CKComplex(z.re * s.window->values[k], z.im * s.window->values[k]);
            }
            const std::vector<cd> want =
                dsptest::DirectTimeToFreq(windowed, 0.0, 1.0 / kRate, 100, s.startFreq, s.freqStep);
            EXPECT_LE(dsptest::MaxError(s.GetRowPointer(i), want), 1e-5 * dsptest::SumAbs(windowed) / 201) << i;
        }
        // Off the bins (by half a bin, then by a third of one the other way)
        // the samples are turned down by the offset before the same FFT, and
        // agree too; and so does the grid on the bins again after them.
        for (double shift : {bin / 2, -5 * bin / 6, bin / 3}) {
            SCOPED_TRACE(shift);
            s.requestedStartFreq += shift;
            s.requestedStopFreq += shift;
            s.ComputeFromTD();
            for (int i = 0; i < s.numRows; ++i) {
                std::vector<CKComplex> windowed(201);
                for (int k = 0; k < 201; ++k) {
                    const CKComplex& z = x[i * 500 + k];
                    windowed[k] = CKComplex(z.re * s.window->values[k], z.im * s.window->values[k]);
                }
                const std::vector<cd> want =
                    dsptest::DirectTimeToFreq(windowed, 0.0, 1.0 / kRate, 100, s.startFreq, s.freqStep);
                EXPECT_LE(dsptest::MaxError(s.GetRowPointer(i), want), 1e-5 * dsptest::SumAbs(windowed) / 201)
                    << i;
            }
        }
    }
}

TEST(CKTDSpgmTest, ChirpZGridsGiveTheSameCells)
{
    // Steps that are no FFT's bin spacing take the chirp-Z transform: a
    // convolution of 256 points for 201 samples and 56 columns (201 + 56 - 1,
    // the shortest free of wrap-around), 512 for 100 columns, and the view's
    // own kind of grid from -fs/2 to +fs/2 with both edges.
    const int n = 3000;
    const std::vector<CKComplex> x = dsptest::Noise(n, 23u);
    struct Grid {
        int cols;
        double first, last;
    };
    const Grid grids[] = {{56, -3e5, 1.2e5}, {100, -4e5, 3.3e5}, {301, -kRate / 2, kRate / 2}};
    CKTDSpgm s; // kept from grid to grid
    for (const Grid& g : grids) {
        SCOPED_TRACE(g.cols);
        s.shape = WindowShape::Hamming;
        s.SetInputData(n, x.data(), kRate, 0.0);
        s.SetTimeStepIncrement(700);
        s.maxRows = 4;
        s.numFreqPoints = g.cols;
        s.requestedStartFreq = g.first;
        s.requestedStopFreq = g.last;
        s.requestedStartTime = 0.0;
        s.rbw = 1.293 * kRate / 201;
        s.ComputeFromTD();
        ASSERT_EQ(s.windowLength, 201);
        ASSERT_EQ(s.numRows, 4);
        for (int i = 0; i < s.numRows; ++i) {
            std::vector<CKComplex> windowed(201);
            for (int k = 0; k < 201; ++k) {
                const CKComplex& z = x[i * 700 + k];
                windowed[k] = CKComplex(z.re * s.window->values[k], z.im * s.window->values[k]);
            }
            const std::vector<cd> want =
                dsptest::DirectTimeToFreq(windowed, 0.0, 1.0 / kRate, g.cols, s.startFreq, s.freqStep);
            EXPECT_LE(dsptest::MaxError(s.GetRowPointer(i), want), 1e-5 * dsptest::SumAbs(windowed) / 201) << i;
        }
    }
}

TEST(CKTDSpgmTest, ProgressRunsToOneHundredThenResets)
{
    const std::vector<CKComplex> x = dsptest::Noise(10000, 3u);
    CKTDSpgm s;
    FakeSink sink;
    s.progress = &sink;
    Prepare(s, {10000, RbwFor(1001), 100, 200}, x);
    s.ComputeFromTD();
    ASSERT_EQ(s.numRows, 90);
    ASSERT_EQ(sink.events.size(), 2u + 90u + 1u);
    EXPECT_EQ(sink.events[0].kind, 'R');
    EXPECT_EQ(sink.events[0].value, 100);
    EXPECT_EQ(sink.events[1].kind, 'P');
    EXPECT_EQ(sink.events[1].value, 0);
    for (int i = 0; i < 90; ++i) {
        EXPECT_EQ(sink.events[2 + i].kind, 'P');
        EXPECT_EQ(sink.events[2 + i].value, CalcPercentComplete(i + 1, 90));
    }
    EXPECT_EQ(sink.events[91].value, 100);
    EXPECT_EQ(sink.events.back().kind, 'Z');

    // A failure resets the bar too.
    sink.events.clear();
    s.requestedStartTime = 1.0;
    EXPECT_TRUE(Raises([&] { s.ComputeFromTD(); }, 0, "Start time beyond the end of the data.",
                       Trail({"CKTDSpgm::ComputeFromTD"})));
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].kind, 'Z');
}

TEST(CKTDSpgmTest, AStopLeavesLaterRowsZero)
{
    const std::vector<CKComplex> x = dsptest::Noise(10000, 4u);
    auto rowIsZero = [](const CKTDSpgm& s, int row) {
        const CKComplex* r = s.GetRowPointer(row);
        for (int k = 0; k < s.numCols; ++k)
            if (r[k].re != 0.0f || r[k].im != 0.0f)
                return false;
        return true;
    };
    auto checkStoppedAfter = [&](const CKTDSpgm& s, int lastRow) {
        EXPECT_TRUE(s.isComputed);
        EXPECT_EQ(s.numRows, 90);
        for (int i = 0; i < 90; ++i)
            EXPECT_EQ(rowIsZero(s, i), i > lastRow) << i;
    };

    // Abort through the sink, as the progress pop-up does, on an object
    // whose kept output holds a whole grid from before.
    {
        CKTDSpgm s;
        Prepare(s, {10000, RbwFor(1001), 100, 200}, x);
        s.ComputeFromTD();
        ASSERT_FALSE(rowIsZero(s, 89));
        FakeSink sink;
        int rowsDone = 0;
        sink.onProgress = [&](int) {
            if (++rowsDone == 1 + 5) // the initial 0, then five rows
                sink.RequestAbort();
        };
        s.progress = &sink;
        s.ComputeFromTD();
        checkStoppedAfter(s, 4);
        EXPECT_EQ(sink.events.back().kind, 'Z');
    }
    // A stop request from another thread, handed over while a row is done.
    {
        CKTDSpgm s;
        FakeSink sink;
        std::mutex m;
        std::condition_variable cv;
        bool stopped = false;
        int positions = 0;
        std::thread stopper;
        sink.onProgress = [&](int) {
            if (++positions != 1 + 3)
                return;
            stopper = std::thread([&] {
                s.RequestStop();
                std::lock_guard<std::mutex> lock(m);
                stopped = true;
                cv.notify_one();
            });
            std::unique_lock<std::mutex> lock(m);
            cv.wait(lock, [&] { return stopped; });
        };
        s.progress = &sink;
        Prepare(s, {10000, RbwFor(1001), 100, 200}, x);
        s.ComputeFromTD();
        stopper.join();
        checkStoppedAfter(s, 2);
    }
    // The run flag is re-armed by the next computation.
    {
        CKTDSpgm s;
        s.RequestStop();
        Prepare(s, {10000, RbwFor(1001), 100, 200}, x);
        s.ComputeFromTD();
        EXPECT_FALSE(rowIsZero(s, 89));
    }
}

// Allocations through the vector library's allocator (every sample buffer,
// the FFT plans) during a call.
int VectorAllocationsOf(const std::function<void()>& call)
{
    static int count = 0;
    count = 0;
    const vlAllocator saved = vlAllocatorTable;
    vlAllocatorTable.allocate = [](size_t bytes) {
        ++count;
        return std::malloc(bytes);
    };
    call();
    vlAllocatorTable = saved;
    return count;
}

// What the object keeps from one computation to the next (output, work
// buffer, window, transform) never shows: on the same grid nothing is
// allocated, and after any change the grid equals a new object's.
TEST(CKTDSpgmTest, KeptBuffersAndTransformsGiveAFreshObjectsGrid)
{
    const std::vector<CKComplex> x = dsptest::Noise(10000, 5u);
    struct Grid {
        const char* name;
        Request setup;
        double startFreq;
        int shape;
    };
    const Grid grids[] = {
        {"first", {10000, RbwFor(1001), 100, 50, 64}, -2e4, WindowShape::Gaussian346},
        {"more columns", {10000, RbwFor(1001), 100, 50, 100}, -2e4, WindowShape::Gaussian346},
        {"longer window", {10000, RbwFor(2001), 100, 50, 100}, -2e4, WindowShape::Gaussian346},
        {"other frequencies", {10000, RbwFor(2001), 100, 50, 100}, -3e4, WindowShape::Gaussian346},
        {"other shape", {10000, RbwFor(2001), 100, 50, 100}, -3e4, WindowShape::Hamming},
        {"few rows", {10000, RbwFor(1001), 300, 5, 64}, -2e4, WindowShape::Gaussian346},
        {"first again", {10000, RbwFor(1001), 100, 50, 64}, -2e4, WindowShape::Gaussian346},
    };
    const auto prepare = [&](CKTDSpgm& s, const Grid& g) {
        Prepare(s, g.setup, x);
        s.requestedStartFreq = g.startFreq;
        s.shape = g.shape;
    };
    CKTDSpgm kept;
    for (const Grid& g : grids) {
        SCOPED_TRACE(g.name);
        prepare(kept, g);
        kept.ComputeFromTD();
        CKTDSpgm fresh;
        prepare(fresh, g);
        fresh.ComputeFromTD();
        ASSERT_EQ(kept.numRows, fresh.numRows);
        ASSERT_EQ(kept.numCols, fresh.numCols);
        EXPECT_EQ(kept.windowLength, fresh.windowLength);
        EXPECT_EQ(kept.windowCenterValue, fresh.windowCenterValue);
        const std::size_t cells = static_cast<std::size_t>(kept.numRows) * kept.numCols;
        EXPECT_EQ(std::memcmp(kept.output, fresh.output, cells * sizeof(CKComplex)), 0);
    }

    // The same grid again: not one allocation, the same cells.
    const std::vector<CKComplex> before(kept.output,
                                        kept.output + static_cast<std::size_t>(kept.numRows) * kept.numCols);
    int vectorAllocations = 0;
    EXPECT_EQ(lvtest::AllocationsOf([&] { vectorAllocations = VectorAllocationsOf([&] { kept.ComputeFromTD(); }); }), 0);
    EXPECT_EQ(vectorAllocations, 0);
    EXPECT_EQ(std::memcmp(kept.output, before.data(), before.size() * sizeof(CKComplex)), 0);
}

TEST(CKTDSpgmTest, GetValueFindsTheNearestCell)
{
    const std::vector<CKComplex> x = dsptest::Noise(10000, 5u);
    CKTDSpgm s;
    Prepare(s, {10000, RbwFor(1001), 100, 200}, x);
    s.ComputeFromTD();
    double t = -1, f = -1;
    CKComplex v;
    // Row 3 at first + 3 steps, column 2 at 0 Hz; a little off still rounds there.
    s.GetValue(s.firstRowTime + 3.4 * s.rowTimeStep, 4e3, &t, &v, &f);
    EXPECT_DOUBLE_EQ(t, s.firstRowTime + 3 * s.rowTimeStep);
    EXPECT_DOUBLE_EQ(f, 0.0);
    EXPECT_EQ(v.re, s.GetRowPointer(3)[2].re);
    // Halves away from zero (2.5 columns from the first).
    s.GetValue(s.firstRowTime + 3.51 * s.rowTimeStep, 5e3, &t, &v, &f);
    EXPECT_DOUBLE_EQ(t, s.firstRowTime + 4 * s.rowTimeStep);
    EXPECT_DOUBLE_EQ(f, 1e4);
    // Beyond the grid: the last row and column; before it: the first.
    s.GetValue(100.0, 1e9, &t, &v, &f);
    EXPECT_DOUBLE_EQ(t, s.lastRowTime);
    EXPECT_DOUBLE_EQ(f, 2e4);
    EXPECT_EQ(v.im, s.GetRowPointer(89)[4].im);
    s.GetValue(-100.0, -1e9, &t, &v, &f);
    EXPECT_DOUBLE_EQ(t, s.firstRowTime);
    EXPECT_DOUBLE_EQ(f, -2e4);
    // Values that are not numbers land on the first cell.
    s.GetValue(std::nan(""), std::nan(""), &t, &v, &f);
    EXPECT_DOUBLE_EQ(t, s.firstRowTime);
    EXPECT_DOUBLE_EQ(f, -2e4);
}

// One row has a time step of 0, one column a frequency step of 0; any time or
// frequency then reads that row or column.
TEST(CKTDSpgmTest, SingleRowOrColumnCellReads)
{
    const std::vector<CKComplex> x = dsptest::Noise(1100, 6u);
    CKTDSpgm s;
    Prepare(s, {1100, RbwFor(1001), 100, 200, 1}, x);
    s.ComputeFromTD();
    ASSERT_EQ(s.numRows, 1);
    ASSERT_EQ(s.numCols, 1);
    EXPECT_EQ(s.rowTimeStep, 0.0);
    EXPECT_EQ(s.freqStep, 0.0);
    for (double time : {-1e300, 0.0, s.firstRowTime, 7.0, 1e300, double(INFINITY), -double(INFINITY)}) {
        double t = -1, f = -1;
        CKComplex v;
        s.GetValue(time, time, &t, &v, &f);
        EXPECT_EQ(t, s.firstRowTime);
        EXPECT_EQ(f, -2e4);
        EXPECT_EQ(v.re, s.output[0].re);
    }
    // Start and stop frequency equal with several columns: a zero step too.
    s.numFreqPoints = 3;
    s.requestedStopFreq = s.requestedStartFreq;
    s.ComputeFromTD();
    double f = -1;
    s.GetValue(0.0, 5.0, nullptr, nullptr, &f);
    EXPECT_EQ(f, -2e4);
}

TEST(CKTDSpgmTest, LimitMessages)
{
    struct Case {
        double rate;
        double rbwFactor; // of the limit
        const char* text;
    };
    // Maximum 612,999.4 Hz (3 samples, shape 6) reads in kHz; 999.94 Hz in Hz;
    // 6.13 MHz in MHz. Minimum for 5000 samples.
    const double rateK = 612999.4 * 3 / 1.839, rateH = 999.94 * 3 / 1.839;
    const Case cases[] = {
        {rateK, 1.01, "Resolution bandwidth too large.\nMaximum value is 612.999 kHz"},
        {rateH, 1.01, "Resolution bandwidth too large.\nMaximum value is 999.9 Hz"},
        {1e7, 1.01, "Resolution bandwidth too large.\nMaximum value is 6.130 MHz"},
        {1e6, 0.99 * 3 / 5000, "Resolution bandwidth too small.\nMinimum value is 367.8 Hz"},
        {1e8, 0.99 * 3 / 5000, "Resolution bandwidth too small.\nMinimum value is 36.780 kHz"},
        {1e10, 0.99 * 3 / 5000, "Resolution bandwidth too small.\nMinimum value is 3.678 MHz"},
    };
    const std::vector<CKComplex> x = dsptest::Noise(5000, 7u);
    for (const Case& c : cases) {
        CKTDSpgm s;
        s.SetInputData(5000, x.data(), c.rate, 0.0);
        s.maxRows = 10;
        s.numFreqPoints = 3;
        s.rbw = c.rbwFactor * 1.839 * c.rate / 3;
        EXPECT_TRUE(Raises([&] { s.ComputeFromTD(); }, 0, c.text, Trail({"CKTDSpgm::ComputeFromTD"})));
    }
    // An RBW far below any window reports the minimum, without overflow.
    CKTDSpgm s;
    s.SetInputData(5000, x.data(), 1e6, 0.0);
    s.maxRows = 10;
    s.numFreqPoints = 3;
    s.rbw = 1e-300;
    EXPECT_TRUE(Raises([&] { s.ComputeFromTD(); }, 0, "Resolution bandwidth too small.\nMinimum value is 367.8 Hz",
                       Trail({"CKTDSpgm::ComputeFromTD"})));
}

TEST(CKTDSpgmTest, Rejects)
{
    const std::string compute = Trail({"CKTDSpgm::ComputeFromTD"});
    const std::vector<CKComplex> x = dsptest::Noise(10000, 8u);
    CKTDSpgm s;
    EXPECT_EQ(s.timeStepIncrement, 1);
    EXPECT_EQ(s.shape, WindowShape::Gaussian346);
    EXPECT_TRUE(s.keepRunning.load());
    EXPECT_TRUE(Raises([&] { s.SetTimeStepIncrement(0); }, 0, "Invalid time step increment.",
                       Trail({"CKTDSpgm::SetTimeStepIncrement"})));
    EXPECT_EQ(s.timeStepIncrement, 1);
    const std::string set = Trail({"CKTDSpgm::SetInputData"});
    EXPECT_TRUE(Raises([&] { s.SetInputData(5, nullptr, 1.0, 0.0); }, 0, "Null pointer to input data.", set));
    EXPECT_TRUE(Raises([&] { s.SetInputData(0, x.data(), 1.0, 0.0); }, 0, "Invalid number of input points.", set));
    EXPECT_TRUE(Raises([&] { s.SetInputData(5, x.data(), 0.0, 0.0); }, 0, "Invalid input sample rate.", set));
    EXPECT_TRUE(Raises([&] { s.GetRowPointer(0); }, 0, "Null pointer to internal data array.",
                       Trail({"CKTDSpgm::GetRowPointer"})));
    double t = 5, f = 5;
    CKComplex v(1, 1);
    EXPECT_TRUE(Raises([&] { s.GetValue(0, 0, &t, &v, &f); }, 0, "NULL pointer to output array.",
                       Trail({"CKTDSpgm::GetValue"})));
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(f, 0.0);
    EXPECT_EQ(v.re, 0.0f);

    EXPECT_TRUE(Raises([&] { s.ComputeFromTD(); }, 0, "Null pointer to input data.", compute));
    Prepare(s, {10000, 0.0, 100, 200}, x);
    EXPECT_TRUE(Raises([&] { s.ComputeFromTD(); }, 0,
                       "The resolution bandwidth is <= 0.\nPlease set it to a positive value.", compute));
    s.rbw = RbwFor(1001);
    s.numFreqPoints = 0;
    EXPECT_TRUE(Raises([&] { s.ComputeFromTD(); }, 0,
                       "The number of frequency points is <= 0.\nPlease set it to a positive value.", compute));
    s.numFreqPoints = 5;
    s.maxRows = 0;
    EXPECT_TRUE(Raises([&] { s.ComputeFromTD(); }, 0,
                       "The number of time points is <= 0.\nPlease set it to a positive value.", compute));
    s.maxRows = 200;
    s.timeStepIncrement = 0;
    EXPECT_TRUE(Raises([&] { s.ComputeFromTD(); }, 0, "Invalid time step increment.", compute));
    s.timeStepIncrement = 100;

    // A computed grid is released by any later failure.
    s.ComputeFromTD();
    EXPECT_EQ(s.numRows, 90);
    EXPECT_TRUE(Raises([&] { s.GetRowPointer(90); }, 0, "Invalid row index.", Trail({"CKTDSpgm::GetRowPointer"})));
    EXPECT_TRUE(Raises([&] { s.GetRowPointer(-1); }, 0, "Invalid row index.", Trail({"CKTDSpgm::GetRowPointer"})));
    s.requestedStartTime = 9999.6e-6; // centred on the end: half a window left
    EXPECT_TRUE(Raises([&] { s.ComputeFromTD(); }, 0,
                       "Resolution bandwidth too small for the number of input data points.", compute));
    EXPECT_FALSE(s.isComputed);
    EXPECT_EQ(s.output, nullptr);
    EXPECT_TRUE(Raises([&] { s.GetRowPointer(0); }, 0, "Null pointer to internal data array.",
                       Trail({"CKTDSpgm::GetRowPointer"})));
    s.requestedStartTime = 1e300; // far beyond: saturates, no overflow
    EXPECT_TRUE(Raises([&] { s.ComputeFromTD(); }, 0, "Start time beyond the end of the data.", compute));
    s.requestedStartTime = -1e300;
    s.ComputeFromTD();
    EXPECT_NEAR(s.firstRowTime, 500 / kRate, 1e-12);

    s.sampleRate = 0.0;
    EXPECT_TRUE(Raises([&] { s.ComputeFromTD(); }, 0, "Invalid input sample rate.", compute));
    s.ClearInputData();
    EXPECT_TRUE(Raises([&] { s.ComputeFromTD(); }, 0, "Null pointer to input data.", compute));
}

} // namespace
