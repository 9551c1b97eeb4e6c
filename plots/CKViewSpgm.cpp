/*
 * Turns a stretch of complex samples into a spectrogram bitmap. A caller sets the bitmap size and
 * the input, then ComputeSpgm lends the samples to the CKTDSpgm engine and has it compute the
 * rows, and PlotData converts those rows to dBm and colours. The size set by SetBitmapSize drives
 * both steps, so a change of width needs a new ComputeSpgm before PlotData. Most methods add their
 * name to a CKError and pass it on to the caller.
 */
#include "plots/CKViewSpgm.h"

#include "framework/CKError.h"
#include "signal/CKArrayMath.h"
#include "signal/CKSignalAlloc.h"
#include "signal/CKSignalBuffer.h"

#include <climits>
#include <cmath>
#include <utility>

using cksignal::NewObject;

namespace {

// The floor of the dBm values a row is mapped from.
constexpr float kFloorDbm = -200.0f;

} // namespace

// The bitmap, colour map and engine are made here and used elsewhere without a null check; the
// input object is made only when samples first arrive.
CKViewSpgm::CKViewSpgm()
{
    try {
        bitmap.reset(NewObject<CKBitmap>());
        colorMap.reset(NewObject<CKColorMap>());
        colorMap->type = ColorMapRainbow;
        colorMap->CreateColorArray();
        tdSpgm.reset(NewObject<CKTDSpgm>());
        tdSpgm->shape = WindowShape::Gaussian430;
    } catch (CKError* e) {
        e->AddFunctionName("CKViewSpgm::CKViewSpgm");
        throw;
    }
}

CKViewSpgm::~CKViewSpgm()
{
    cksignal::FreeBuffer(dbmRow_);
}

void CKViewSpgm::SetBitmapSize(int freqPoints, int timePoints)
{
    try {
        // Checked before any member changes, so a rejected size leaves the former one in force.
        if (freqPoints <= 0 || timePoints <= 0 || freqPoints > kMaxPoints || timePoints > kMaxPoints)
            throw new CKError("Invalid size for the bitmap.");
        numFreqPoints = freqPoints;
        numTimePoints = timePoints;
        bitmap->SetSize(freqPoints, timePoints);
    } catch (CKError* e) {
        e->AddFunctionName("CKViewSpgm::SetBitmapSize");
        throw;
    }
}

void CKViewSpgm::SetInputData(const CKCArrayTD* array, double newSpan)
{
    try {
        if (!array)
            throw new CKError(ErrorCode::NullInputData);
        if (!input)
            input.reset(NewObject<CKCArrayTD>());
        input->Set(array);
        span = newSpan;
    } catch (CKError* e) {
        e->AddFunctionName("CKViewSpgm::SetInputData");
        throw;
    }
}

void CKViewSpgm::TakeInputData(std::unique_ptr<CKCArrayTD>& array, double newSpan)
{
    try {
        if (!array)
            throw new CKError(ErrorCode::NullInputData);
        if (!input)
            input.reset(NewObject<CKCArrayTD>());
        // The caller's pointer comes back with the object held before, or with a new one on the
        // first call, so it is not null afterwards.
        input.swap(array);
        span = newSpan;
    } catch (CKError* e) {
        e->AddFunctionName("CKViewSpgm::TakeInputData");
        throw;
    }
}

int CKViewSpgm::CalcTimeStepIncrement(int timePoints, double range, double sampleRate)
{
    try {
        if (timePoints <= 0)
            throw new CKError("Invalid number of display time points.");
        if (!(range > 0.0))
            throw new CKError("Invalid display time range.");
        if (!(sampleRate > 0.0))
            throw new CKError("Invalid data sample rate.");
        // A single row has no neighbour: any step will do.
        if (timePoints == 1)
            return 1;
        // The range is divided by the gaps between rows, and the step is then rounded up past it
        // so that the rows reach the end. For 101 rows over 1 s at 10000 Hz this is 100 samples
        // and a step of 101, and 100 steps span 10100 samples.
        const double samples = range * sampleRate / (timePoints - 1);
        // Catches huge, infinite and NaN values before the conversion to int; the margin below
        // INT_MAX leaves room for the 1 added next.
        if (!(samples < static_cast<double>(INT_MAX - 1)))
            return INT_MAX;
        const int step = static_cast<int>(samples) + 1;
        return step < 1 ? 1 : step;
    } catch (CKError* e) {
        e->AddFunctionName("CKViewSpgm::CalcTimeStepIncrement");
        throw;
    }
}

void CKViewSpgm::ComputeSpgm()
{
    try {
        if (!input || input->numPoints <= 0 || !input->data)
            return;
        const double rate = input->sampleRate;
        if (!(rate > 0.0))
            throw new CKError("Invalid input sample rate.");
        if (autoSpan) {
            // A span of 0 stands for the full sample rate: at 1 MHz the axis runs from -500 kHz to
            // 500 kHz, and the automatic rbw below becomes 10 kHz.
            const double s = span != 0.0 ? span : rate;
            freqMax = s / 2.0;
            freqMin = -s / 2.0;
        }
        if (autoRBW)
            rbw = rate / 100.0;
        tdSpgm->SetTimeStepIncrement(CalcTimeStepIncrement(numTimePoints, timeRange, rate));

        // The engine reads the held samples where they lie: a copy of a long
        // stretch would cost as much again in memory, and more in time than
        // the rows themselves. They go back to the model however it ends.
        CKTDSpgm& engine = *tdSpgm;
        engine.ClearInputData();
        std::swap(engine.input, input->data);
        std::swap(engine.numInputPoints, input->numPoints);
        // The destructor runs on a normal return and also when ComputeFromTD throws, before the
        // handler below is entered. Buffer and count must be swapped together, or one side would
        // hold a count that does not match its samples.
        struct GiveBack {
            CKTDSpgm& engine;
            CKCArrayTD& samples;
            ~GiveBack()
            {
                std::swap(engine.input, samples.data);
                std::swap(engine.numInputPoints, samples.numPoints);
            }
        } giveBack{engine, *input};
        engine.sampleRate = rate;
        // With the input start at 0, startTime counts from the first held sample and not from the
        // input's own startTime.
        engine.inputStartTime = 0.0;
        engine.maxRows = numTimePoints;
        engine.requestedStartTime = startTime;
        engine.numFreqPoints = numFreqPoints;
        engine.requestedStartFreq = freqMin;
        engine.requestedStopFreq = freqMax;
        engine.rbw = rbw;
        // Counted before the engine runs, so a computation that fails counts too.
        ++computeCount;
        engine.ComputeFromTD();
    } catch (CKError* e) {
        e->AddFunctionName("CKViewSpgm::ComputeSpgm");
        throw;
    }
}

void CKViewSpgm::PlotData()
{
    try {
        // Without a computed result the bitmap stays as it is, and no error is raised.
        if (!tdSpgm->isComputed)
            return;
        const CKTDSpgm& engine = *tdSpgm;
        if (engine.numRows <= 0)
            throw new CKError("Invalid number of time domain points.");
        if (engine.numCols <= 0)
            throw new CKError("Invalid number of frequency domain points.");
        if (!engine.output)
            throw new CKError("NULL pointer to output array.");
        // Every row below is read numFreqPoints long, so a width changed since the computation
        // would not fit the engine's rows.
        if (numFreqPoints != engine.numCols)
            throw new CKError("Bitmap width is not equal to the number of frequency points.");
        cksignal::MakeRoom(dbmRow_, static_cast<std::size_t>(numFreqPoints));
        // Bounded by the bitmap's own height as well, so no row outside it is written.
        const int rows = numTimePoints < bitmap->rows ? numTimePoints : bitmap->rows;
        for (int i = 0; i < rows; ++i) {
            if (i < engine.numRows) {
                // The floor keeps zero magnitudes from reaching the colour mapping as minus
                // infinity.
                CKArrayMath::LogMagdBm(engine.GetRowPointer(i), numFreqPoints, dbmRow_, kFloorDbm);
                bitmap->SetRow(i, dbmRow_, numFreqPoints, maxDbm, minDbm, colorMap.get());
            } else {
                // The stretch ended before this row: nothing to show.
                plat::Rgb* row = bitmap->GetRowPointer(i);
                for (int k = 0; k < numFreqPoints; ++k)
                    row[k] = colorMap->colors[0];
            }
        }
    } catch (CKError* e) {
        e->AddFunctionName("CKViewSpgm::PlotData");
        throw;
    }
}

// The input object itself is kept for the next samples; only its data is dropped.
void CKViewSpgm::FreeData()
{
    if (input)
        input->DeleteData();
    tdSpgm->ClearInputData();
}

// Interpolates over the range the engine reports, not the one requested. It divides by the number
// of cells, so a cell maps to its lower edge: with 100 columns from -500 to 500 kHz, column 50
// gives 0 and column 99 gives 490 kHz. A size not yet set counts as 1 to avoid dividing by zero.
void CKViewSpgm::CellToTimeFreq(int column, int row, double& time, double& freq) const
{
    const CKTDSpgm& e = *tdSpgm;
    const double rows = numTimePoints > 0 ? numTimePoints : 1;
    const double cols = numFreqPoints > 0 ? numFreqPoints : 1;
    time = e.firstRowTime + (e.lastRowTime - e.firstRowTime) * row / rows;
    freq = e.startFreq + (e.stopFreq - e.startFreq) * column / cols;
}
