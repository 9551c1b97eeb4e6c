#include "dsp/CKTDSpgm.h"

#include "dsp/CKCZT.h"
#include "dsp/CKFFT.h"
#include "framework/CKError.h"
#include "framework/CKUnitFormat.h"
#include "signal/CKArrayMath.h"
#include "signal/CKNumeric.h"
#include "signal/CKSignalAlloc.h"
#include "signal/CKSignalBuffer.h"
#include "vector/vlTransform.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>

using cksignal::FreeBuffer;
using cksignal::NewObject;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The K of a grid of columns sampleRate / K apart for a power of two K (2 ..
// the FFT's largest) of at least the columns, wherever the first lies; 0 for
// any other grid.
int FftGridLength(double sampleRate, double firstFreq, double step, int cols)
{
    if (cols < 2 || !(step > 0.0))
        return 0;
    const double k = sampleRate / step;
    if (!(k >= 2.0 && k <= static_cast<double>(CKFFT::kMaxPoints)))
        return 0;
    const double kr = std::round(k);
    if (std::fabs(k - kr) > 1e-9 * kr)
        return 0;
    const int K = static_cast<int>(kr);
    if ((K & (K - 1)) != 0 || K < cols)
        return 0;
    if (!(std::fabs(firstFreq / step) < 1e15))
        return 0;
    return K;
}

// Of a first frequency on a grid of step `step`: the nearest bin and what is
// left over (at most half a step), 0 when it lies on the bin.
double OffBin(double firstFreq, double step, long long* bin)
{
    const double m = std::round(firstFreq / step);
    *bin = static_cast<long long>(m);
    const double rest = firstFreq - m * step;
    return std::fabs(rest) > 1e-6 * step ? rest : 0.0;
}
const char kNullInput[] = "Null pointer to input data.";
const char kBadCount[] = "Invalid number of input points.";
const char kBadRate[] = "Invalid input sample rate.";

// "<lead>\nMaximum value is 612.999 kHz": the limit in Hz, kHz or MHz.
CKError* LimitError(const char* lead, const char* limitWord, double limit)
{
    char text[128];
    if (limit < 1000.0)
        std::snprintf(text, sizeof text, "%s\n%s value is %.1lf Hz", lead, limitWord, limit);
    else if (limit < 1000000.0)
        std::snprintf(text, sizeof text, "%s\n%s value is %.3lf kHz", lead, limitWord,
                      limit / 1000.0);
    else
        std::snprintf(text, sizeof text, "%s\n%s value is %.3lf MHz", lead, limitWord,
                      limit / 1000000.0);
    return new CKError(text);
}

// The nearest of count cells on a grid from first by step, clamped. A single
// cell, a zero step or a value that is not a number give cell 0.
int NearestCell(double value, double first, double step, int count)
{
    if (count <= 1 || step == 0.0)
        return 0;
    const double position = (value - first) / step;
    if (std::isnan(position))
        return 0;
    int cell = RoundToInt(position); // saturates
    if (cell < 0)
        cell = 0;
    if (cell > count - 1)
        cell = count - 1;
    return cell;
}
} // namespace

CKTDSpgm::CKTDSpgm()
{
    try {
        window = NewObject<CKDSPWindow>();
    } catch (CKError* e) {
        e->AddFunctionName("CKTDSpgm::CKTDSpgm");
        throw;
    }
}

CKTDSpgm::~CKTDSpgm()
{
    delete window;
    ReleaseWork();
    FreeBuffer(input);
    FreeBuffer(output);
}

void CKTDSpgm::ReleaseOutput()
{
    FreeBuffer(output);
    output = nullptr;
    numRows = 0;
    numCols = 0;
}

void CKTDSpgm::ReleaseWork()
{
    chirpReady_ = false;
    for (CKComplex** p : {&chirpPre_, &chirpFilter_, &chirpPost_, &chirpIn_, &chirpSpec_}) {
        FreeBuffer(*p);
        *p = nullptr;
    }
    delete fft_;
    fft_ = nullptr;
    FreeBuffer(fold_);
    fold_ = nullptr;
    FreeBuffer(scaledWindow_);
    scaledWindow_ = nullptr;
    scaledLength_ = 0;
    scaledShift_ = 0.0;
    scaledRate_ = 0.0;
}

bool CKTDSpgm::MustStop() const
{
    return !keepRunning.load() || (progress && progress->IsAborted());
}

void CKTDSpgm::SetTimeStepIncrement(int n)
{
    if (n <= 0)
        throw new CKError("Invalid time step increment.", "CKTDSpgm::SetTimeStepIncrement");
    timeStepIncrement = n;
}

void CKTDSpgm::SetInputData(int n, const CKComplex* data, double rate, double startTime)
{
    try {
        if (!data)
            throw new CKError(kNullInput);
        if (n <= 0)
            throw new CKError(kBadCount);
        if (!(rate > 0.0))
            throw new CKError(kBadRate);
        // Into the copy held when it fits (data may point into it).
        cksignal::CopyInto(input, numInputPoints, n, data);
        sampleRate = rate;
        inputStartTime = startTime;
    } catch (CKError* e) {
        e->AddFunctionName("CKTDSpgm::SetInputData");
        throw;
    }
}

void CKTDSpgm::ClearInputData()
{
    FreeBuffer(input);
    input = nullptr;
    numInputPoints = 0;
}

void CKTDSpgm::ComputeFromTD()
{
    isComputed = false;
    keepRunning.store(true);
    try {
        // 1. What the owner must have given.
        if (!input)
            throw new CKError(kNullInput);
        if (numInputPoints < 1)
            throw new CKError(kBadCount);
        if (!(sampleRate > 0.0))
            throw new CKError(kBadRate);
        if (!(rbw > 0.0))
            throw new CKError("The resolution bandwidth is <= 0.\nPlease set it to a positive value.");
        if (numFreqPoints < 1)
            throw new CKError(
                "The number of frequency points is <= 0.\nPlease set it to a positive value.");
        // Written directly by the owner, so checked here as well.
        if (maxRows < 1)
            throw new CKError(
                "The number of time points is <= 0.\nPlease set it to a positive value.");
        if (timeStepIncrement <= 0)
            throw new CKError("Invalid time step increment.");

        // 2. The RBWs that windows of 3 to all input samples give.
        double minTw = 0.0, maxTw = 0.0, minRBW = 0.0, maxRBW = 0.0;
        CKDSPWindow::CalcResLimits(sampleRate, numInputPoints, shape, &minTw, &maxTw, &minRBW,
                                   &maxRBW);
        if (rbw > maxRBW)
            throw LimitError("Resolution bandwidth too large.", "Maximum", maxRBW);
        if (rbw < minRBW)
            throw LimitError("Resolution bandwidth too small.", "Minimum", minRBW);

        // 3. Columns.
        const int cols = numFreqPoints;
        const double firstFreq = requestedStartFreq;
        const double lastFreq = requestedStopFreq;
        const double step = cols > 1 ? (lastFreq - firstFreq) / (cols - 1) : 0.0;

        // 4. An odd window, so that a centre sample exists.
        int L = CKDSPWindow::CalcNumSamples(sampleRate, rbw, shape);
        if (L <= 1)
            throw new CKError("Resolution bandwidth too large.");
        if (L % 2 == 0)
            L = (L == numInputPoints) ? L - 1 : L + 1;

        // 5. The first window, centred on the requested start time.
        // The centre index saturates, so a start far before or after the data
        // cannot overflow here.
        const int64_t centre = RoundToInt64((requestedStartTime - inputStartTime) * sampleRate);
        const int64_t s = centre > L / 2 ? centre - L / 2 : 0;
        if (s >= numInputPoints)
            throw new CKError("Start time beyond the end of the data.");
        if (numInputPoints - s < L)
            throw new CKError("Resolution bandwidth too small for the number of input data points.");
        const int start = static_cast<int>(s);

        // 6., 7. Window facts and rows.
        const double rbwOfL = CKDSPWindow::CalcResBW(sampleRate, L, shape);
        const double twOfL = CKDSPWindow::CalcResTW(sampleRate, L, shape);
        const int available = (numInputPoints - start - L) / timeStepIncrement + 1;
        const int rows = maxRows < available ? maxRows : available;

        windowLength = L;
        actualRBW = rbwOfL;
        timeResolution = twOfL;
        numCols = cols;
        startFreq = firstFreq;
        stopFreq = lastFreq;
        freqStep = step;
        numRows = rows;

        // 8. Row times.
        firstRowTime = start / sampleRate + inputStartTime + (L / 2) / sampleRate;
        lastRowTime = firstRowTime + static_cast<double>(rows - 1) * timeStepIncrement / sampleRate;
        rowTimeStep = rows > 1 ? (lastRowTime - firstRowTime) / (rows - 1) : 0.0;

        // 9. Progress.
        if (progress) {
            progress->SetProgressRange(100);
            progress->SetProgress(0);
        }

        // 10. Output. It stays from the computation before when it fits,
        // like the window and the transform below: on the same grid a
        // computation allocates nothing, where fresh memory would cost more
        // than the rows themselves.
        const std::size_t cells = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
        cksignal::MakeRoom(output, cells);

        // 11. Window.
        bool windowMade = false;
        if (!window->values || window->numPoints != L || window->shape != shape) {
            window->SetShape(shape);
            window->SetNumPoints(L);
            window->Make();
            windowMade = true;
        }
        windowCenterValue = window->values[L / 2];

        // 12. One transform for every row. On a grid sampleRate / K apart:
        // an FFT of K points, the window scaled by 1 / L (the chirp-Z
        // transform's scale), and turned down by the first column's offset
        // from the bins, once per grid. Otherwise the chirp-Z transform, the
        // window folded into its pre-chirp once per grid, so a row goes into
        // it straight from the input, with no copy and no pass of its own.
        const int K = FftGridLength(sampleRate, firstFreq, step, cols);
        int firstBin = 0;
        if (K > 0) {
            long long m = 0;
            const double shift = OffBin(firstFreq, step, &m);
            m %= K;
            firstBin = static_cast<int>(m < 0 ? m + K : m);
            if (!fft_)
                fft_ = NewObject<CKFFT>();
            cksignal::MakeRoom(fold_, static_cast<std::size_t>(K));
            if (windowMade || scaledLength_ != L || scaledShift_ != shift || scaledRate_ != sampleRate ||
                !scaledWindow_) {
                scaledLength_ = 0;
                cksignal::MakeRoom(scaledWindow_, static_cast<std::size_t>(L));
                // Off the bins by `shift` the window also turns the samples
                // down by it, exp(-j 2 pi shift n / sampleRate).
                const double w = -2.0 * kPi * shift / sampleRate;
                for (int n = 0; n < L; ++n) {
                    const double v = window->values[n] / static_cast<double>(L);
                    scaledWindow_[n].re = static_cast<float>(shift != 0.0 ? v * std::cos(w * n) : v);
                    scaledWindow_[n].im = static_cast<float>(shift != 0.0 ? v * std::sin(w * n) : 0.0);
                }
                scaledShift_ = shift;
                scaledRate_ = sampleRate;
                scaledLength_ = L;
            }
        } else {
            PrepareChirpRows(L, cols, firstFreq, step, windowMade);
        }

        // 13. Rows.
        int done = 0;
        while (done < rows) {
            const std::size_t from =
                static_cast<std::size_t>(start) + static_cast<std::size_t>(done) * timeStepIncrement;
            CKComplex* row = output + static_cast<std::size_t>(done) * cols;
            if (K > 0) {
                FftRow(input + from, L, K, firstBin, cols, row);
            } else {
                ChirpRow(input + from, row);
            }
            ++done;
            if (progress)
                progress->SetProgress(CalcPercentComplete(done, rows));
            if (MustStop())
                break;
        }
        // Rows an early stop left out read 0.
        for (int i = done; i < rows; ++i)
            CKArrayMath::ZeroFill(output + static_cast<std::size_t>(i) * cols, cols);

        // 14.
        if (progress)
            progress->ResetProgress();
        isComputed = true;
    } catch (CKError* e) {
        ReleaseOutput();
        ReleaseWork();
        if (progress)
            progress->ResetProgress();
        e->AddFunctionName("CKTDSpgm::ComputeFromTD");
        throw;
    }
}

void CKTDSpgm::FftRow(const CKComplex* x, int L, int K, int firstBin, int cols, CKComplex* row)
{
    CKComplex* b = fold_;
    const int head = L < K ? L : K;
    // exp(-j 2 pi m n / K) repeats every K samples: a window longer than the
    // transform folds onto its start.
    const CKComplex* w = scaledWindow_;
    if (vlMultiply_CF32(reinterpret_cast<const CF32*>(x), reinterpret_cast<const CF32*>(w),
                        reinterpret_cast<CF32*>(b), head) != VL_OK)
        throw new CKError("Error in vector math library routine.");
    if (head < K)
        CKArrayMath::ZeroFill(b + head, K - head);
    for (int n = K; n < L; ++n) {
        CKComplex& to = b[n & (K - 1)];
        to.re += x[n].re * w[n].re - x[n].im * w[n].im;
        to.im += x[n].re * w[n].im + x[n].im * w[n].re;
    }
    fft_->ComputeInPlace(b, K, FFTDirection::Forward);
    const int first = cols < K - firstBin ? cols : K - firstBin;
    CKArrayMath::CopyArray(b + firstBin, first, row);
    if (cols > first)
        CKArrayMath::CopyArray(b, cols - first, row + first);
}

void CKTDSpgm::PrepareChirpRows(int L, int cols, double firstFreq, double step, bool windowMade)
{
    if (chirpReady_ && !windowMade && chirpL_ == L && chirpCols_ == cols && chirpRate_ == sampleRate &&
        chirpFirst_ == firstFreq && chirpStep_ == step)
        return;
    chirpReady_ = false;
    // The chirp-Z transform from L samples 1 / sampleRate apart (from time
    // 0) to cols frequencies from firstFreq by step; its 1 / L goes into the
    // post-chirp, the inverse transform's 1 / P into the filter.
    const double dt = 1.0 / sampleRate;
    const double a = -dt * step;
    const double b = firstFreq * dt;
    const int P = CKFFT::NextPowerOf2(L + cols - 1);
    int order = 0;
    while ((1 << order) < P)
        ++order;
    chirpFft_.Prepare(order);
    cksignal::MakeRoom(chirpPre_, static_cast<std::size_t>(L));
    cksignal::MakeRoom(chirpFilter_, static_cast<std::size_t>(P));
    cksignal::MakeRoom(chirpPost_, static_cast<std::size_t>(cols));
    cksignal::MakeRoom(chirpIn_, static_cast<std::size_t>(P));
    cksignal::MakeRoom(chirpSpec_, static_cast<std::size_t>(P));
    MakePreChirp(a, b, L, chirpPre_);
    window->Apply(chirpPre_, L);
    CKCZT::ComputeVArray(chirpFilter_, a, L, cols, P);
    CKArrayMath::ArrayScalarMult(chirpFilter_, static_cast<float>(1.0 / P), P);
    MakePostChirp(a, 0.0, 0.0, static_cast<float>(1.0 / L), cols, chirpPost_);
    CKArrayMath::ZeroFill(chirpIn_ + L, P - L);
    chirpL_ = L;
    chirpCols_ = cols;
    chirpP_ = P;
    chirpRate_ = sampleRate;
    chirpFirst_ = firstFreq;
    chirpStep_ = step;
    chirpReady_ = true;
}

void CKTDSpgm::ChirpRow(const CKComplex* x, CKComplex* row)
{
    // The forward transform reads chirpIn_ without overwriting it, so its
    // zeros from L on stay from row to row.
    const auto cf = [](const CKComplex* p) { return reinterpret_cast<const CF32*>(p); };
    if (vlMultiply_CF32(cf(x), cf(chirpPre_), reinterpret_cast<CF32*>(chirpIn_), chirpL_) != VL_OK)
        throw new CKError("Error in vector math library routine.");
    chirpFft_.Forward(chirpIn_, chirpSpec_);
    CKArrayMath::ArrayMult(chirpFilter_, chirpP_, chirpSpec_);
    chirpFft_.Inverse(chirpSpec_, chirpSpec_);
    if (vlMultiply_CF32(cf(chirpSpec_), cf(chirpPost_), reinterpret_cast<CF32*>(row), chirpCols_) != VL_OK)
        throw new CKError("Error in vector math library routine.");
}

CKComplex* CKTDSpgm::GetRowPointer(int row) const
{
    if (!output)
        throw new CKError("Null pointer to internal data array.", "CKTDSpgm::GetRowPointer");
    if (row < 0 || row >= numRows)
        throw new CKError("Invalid row index.", "CKTDSpgm::GetRowPointer");
    return output + static_cast<std::size_t>(row) * numCols;
}

void CKTDSpgm::GetValue(double time, double freq, double* cellTime, CKComplex* value,
                        double* cellFreq) const
{
    try {
        if (cellTime)
            *cellTime = 0.0;
        if (value)
            *value = CKComplex();
        if (cellFreq)
            *cellFreq = 0.0;
        if (!output)
            throw new CKError("NULL pointer to output array.");
        if (numRows <= 0)
            throw new CKError("Invalid number of time domain points.");
        if (numCols <= 0)
            throw new CKError("Invalid number of frequency domain points.");
        const int row = NearestCell(time, firstRowTime, rowTimeStep, numRows);
        const int col = NearestCell(freq, startFreq, freqStep, numCols);
        if (cellTime)
            *cellTime = row * rowTimeStep + firstRowTime;
        if (value)
            *value = output[static_cast<std::size_t>(row) * numCols + col];
        if (cellFreq)
            *cellFreq = col * freqStep + startFreq;
    } catch (CKError* e) {
        e->AddFunctionName("CKTDSpgm::GetValue");
        throw;
    }
}
