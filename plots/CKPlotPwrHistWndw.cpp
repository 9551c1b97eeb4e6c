/*
 * Turns each block of samples or spectrum into a histogram of power levels and shows it as bars,
 * alone or averaged over blocks, with an optional per-bin maximum beside it. A derived window
 * stores the block and calls CountBlock, which asks that window for a fresh density, applies the
 * level exclusions and then folds the result into the accumulations that are switched on. Storing
 * a block does not draw; DrawPlot is a separate step that works from the densities held. Menu
 * commands change the mode or the options and restart or keep the accumulations accordingly.
 * Saving writes the same densities as a text table.
 */
#include "plots/CKPlotPwrHistWndw.h"

#include "framework/CKError.h"
#include "framework/CKFileFailure.h"
#include "framework/CKNumberText.h"
#include "plots/CKPlotPwrHistDlg.h"
#include "platform/RegularFile.h"
#include "resources/LVResourceIds.h"
#include "signal/CKArrayMath.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

namespace {

const char kNoData[] = "No data currently available for saving to a file.";

// printf's "%<width>s" of a text.
std::string Pad(const std::string& text, std::size_t width)
{
    // Text that is already wide enough comes back whole, so a long number widens its column
    // instead of losing digits.
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// "%<width>.<decimals>f" with '.' whatever the locale.
std::string Fixed(double value, int decimals, std::size_t width)
{
    return Pad(CKNumberText::FormatFixed(value, decimals), width);
}

// A time with a date as date and time; a bare offset as a time of day.
std::string TimeText(const CKDateTime& t)
{
    return t.IsZero() ? t.time.Format(6) : t.Format();
}

} // namespace

// The menu uses four consecutive ids from `firstMenuId`: instantaneous, average, max hold and
// exclude. The resource ids must keep that order.
CKPlotPwrHistWndw::CKPlotPwrHistWndw(int firstMenuId, const char* className)
    : firstMenuId_(firstMenuId), className_(className)
{
}

std::string CKPlotPwrHistWndw::Where(const char* method) const
{
    return std::string(className_) + "::" + method;
}

bool CKPlotPwrHistWndw::OnCreate()
{
    contextMenu.push_back(plat::MenuItem::Separator());
    contextMenu.push_back(plat::MenuItem::Command(firstMenuId_, "Instantaneous PDF"));
    contextMenu.push_back(plat::MenuItem::Command(firstMenuId_ + 1, "Average PDF"));
    contextMenu.push_back(plat::MenuItem::Separator());
    contextMenu.push_back(plat::MenuItem::Command(firstMenuId_ + 2, "Instantaneous PDF Max Hold"));
    contextMenu.push_back(plat::MenuItem::Command(firstMenuId_ + 3, "Exclude..."));
    TickItems();
    // Bars from the start, so Axes Limits offers the bar width before data.
    for (int i = 0; i < kMaxDatasets; ++i) {
        drawLines[i] = false;
        drawBars[i] = true;
    }
    xAxisType = AxisPowerDbm;
    yAxisType = AxisProbability;
    return true;
}

// Must follow each change of pdfType or maxHold, since the ticks are not derived from them
// anywhere else.
void CKPlotPwrHistWndw::TickItems()
{
    plat::CheckMenuItem(contextMenu, firstMenuId_, pdfType == PdfInstantaneous);
    plat::CheckMenuItem(contextMenu, firstMenuId_ + 1, pdfType == PdfAverage);
    plat::CheckMenuItem(contextMenu, firstMenuId_ + 2, maxHold);
}

// Changes the mode and ticks only: no redraw, and unlike the menu command no restart of the
// average. A value outside the two types is stored but leaves the ticks alone.
void CKPlotPwrHistWndw::SetPdfType(int type)
{
    pdfType = static_cast<PdfType>(type);
    if (type == PdfInstantaneous || type == PdfAverage)
        TickItems();
}

// Sets the flag without clearing or folding anything; the next counted block is the first to join
// the max hold.
void CKPlotPwrHistWndw::SetMaxHold(bool on)
{
    maxHold = on;
    TickItems();
}

// ---------------------------------------------------------------------------
// Densities

bool CKPlotPwrHistWndw::UpdateInstantaneous()
{
    // MakeDensity hands over a new object, which this pointer owns. When there is no data it
    // returns null, and the previous density, its time and its bar width all stay.
    std::unique_ptr<CKFArrayPwrHist> h(MakeDensity());
    if (!h)
        return false;
    // The exclusions work on the new density before it is published, so the average and the max
    // hold are fed with the filtered one.
    if (excludeLess)
        h->ExcludeLessThan(lessLevel);
    if (excludeGreater)
        h->ExcludeGreaterThan(greaterLevel);
    instantaneousHist = std::move(h);
    instantaneousTime = BlockTime();
    // Remembers a width known to have produced a density; Recompute falls back to it when the user
    // enters one out of range.
    lastBarWidth_ = barWidth;
    return true;
}

// Keeps the largest value seen in each bin: densities of 2, 5 and then 4, 1 give 4, 5. Needs an
// instantaneous density.
void CKPlotPwrHistWndw::FoldMaxHold()
{
    const CKFArrayPwrHist& in = *instantaneousHist;
    // Bins can only be compared one to one, so a different bin count replaces the held maximum
    // with the current density.
    if (!maxHoldHist || maxHoldHist->numPoints != in.numPoints) {
        if (!maxHoldHist)
            maxHoldHist = std::make_unique<CKFArrayPwrHist>();
        maxHoldHist->Set(in.numPoints, in.data, kFirstBin, static_cast<float>(barWidth));
        return;
    }
    // The held array is both an input and the output, so the maximum is updated in place.
    CKArrayMath::FindMaxPtByPt(in.data, maxHoldHist->data, in.numPoints, maxHoldHist->data);
}

// Keeps a running mean without storing the earlier densities. Needs an instantaneous density, and
// each call counts as one more block.
void CKPlotPwrHistWndw::FoldAverage()
{
    const CKFArrayPwrHist& in = *instantaneousHist;
    // A density of another bin count cannot join the average: it starts again.
    if (!averageHist || averageHist->numPoints != in.numPoints)
        averageCount = 0;
    ++averageCount;
    // The first density is copied whole, so whatever the average held before, zeros or an older
    // run, has no effect. It also sets the bin width and the start time.
    if (averageCount == 1) {
        if (!averageHist)
            averageHist = std::make_unique<CKFArrayPwrHist>();
        averageHist->Set(in.numPoints, in.data, in.startBin, in.binWidth);
        averageStartTime = instantaneousTime;
    } else {
        // The old mean is weighted (k-1)/k and the new density 1/k. A bin with 10, 20 and 60 goes
        // 10, then 10/2 + 20/2 = 15, then 15*2/3 + 60/3 = 30, the plain mean.
        const float k = static_cast<float>(averageCount);
        const float keep = (k - 1.0f) / k;
        const float add = 1.0f / k;
        float* avg = averageHist->data;
        for (int i = 0; i < in.numPoints; ++i)
            avg[i] = avg[i] * keep + in.data[i] * add;
    }
    averageStopTime = instantaneousTime;
}

// Counts the stored block once. The density comes first because both folds read it, and without a
// new one neither may run, or the previous block would count twice. An accumulation that is
// switched off does not collect in the background.
void CKPlotPwrHistWndw::CountBlock()
{
    if (!UpdateInstantaneous())
        return;
    if (maxHold)
        FoldMaxHold();
    if (pdfType == PdfAverage)
        FoldAverage();
}

// The arrays are zeroed but kept. For the average it is the zero count that matters, as the next
// fold then copies; the max hold has no count, and its zeros simply give way to the next density.
void CKPlotPwrHistWndw::ResetAccumulation()
{
    for (CKFArrayPwrHist* h : {maxHoldHist.get(), averageHist.get()})
        if (h && h->numPoints > 0)
            CKArrayMath::ZeroFill(h->data, h->numPoints);
    averageCount = 0;
}

// Rebuilds everything from the stored block alone, as after a change of bar width: earlier blocks
// are not kept, so the average and the max hold start again from this one.
void CKPlotPwrHistWndw::Recompute()
{
    try {
        // Written as a negation so that a NaN width is refused too.
        if (!(barWidth >= kMinBarWidth && barWidth <= kMaxBarWidth)) {
            // The width goes back before the redraw, because DrawPlot computes the bar positions
            // from it and the densities still have the old one. The throw comes last and is
            // reported by the handler below.
            barWidth = lastBarWidth_;
            DrawPlot();
            throw new CKError("The bar width of a power histogram must lie between 0.01 and 250 dBm.");
        }
        ResetAccumulation();
        CountBlock();
        DrawPlot();
    } catch (CKError* e) {
        e->AddFunctionName(Where("Recompute").c_str());
        e->ReportAndDelete();
    }
}

// ---------------------------------------------------------------------------
// Drawing

void CKPlotPwrHistWndw::DrawPlot()
{
    // Before the first density there is nothing to draw; menu commands may still call this.
    if (!instantaneousHist)
        return;
    try {
        for (int i = 0; i < kMaxDatasets; ++i) {
            drawLines[i] = false;
            drawSymbols[i] = false;
            drawBars[i] = true;
        }
        ClearLabels();
        legendOn = true;
        // The flag alone is not enough: max hold can be switched on before any block has created
        // its array.
        const bool withMaxHold = maxHold && maxHoldHist;
        SetNumDatasets(withMaxHold ? 2 : 1);
        // In average mode no average may exist yet, for instance after SetPdfType; the
        // instantaneous density then stands in for it.
        const CKFArrayPwrHist* shown = pdfType == PdfAverage ? averageHist.get() : instantaneousHist.get();
        if (!shown)
            shown = instantaneousHist.get();
        // The bin powers of the densities drawn (all share the bin width).
        const int n = std::max(shown->numPoints, withMaxHold ? maxHoldHist->numPoints : 0);
        // One array of bin powers serves both data sets, so it is sized for the longer one. With a
        // bar width of 0.5, bin 4 lies 2 dB above kFirstBin.
        float* x = powers_.Room(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            x[i] = static_cast<float>(kFirstBin + i * barWidth);
        if (withMaxHold) {
            SetDatasetData(1, x, maxHoldHist->data, maxHoldHist->numPoints);
            SetDatasetLabel(1, "Instantaneous Max Hold");
            SetDatasetColor(PlotRed, 1);
        }
        // Data sets are numbered from 1 here, while the draw flags above are indexed from 0. The
        // density moves to set 2 when the max hold occupies set 1.
        const int set = withMaxHold ? 2 : 1;
        SetDatasetData(set, x, shown->data, shown->numPoints);
        SetDatasetLabel(set, pdfType == PdfAverage ? "Average" : "Instantaneous");
        SetDatasetColor(screenScheme ? PlotYellow : PlotBlue, set);
        xAxisType = AxisPowerDbm;
        yAxisType = AxisProbability;
        // Every picture is fresh: no bars of an earlier block stay, whatever
        // the x limits.
        PlotNewData(DrawMode::Fresh);
    } catch (CKError* e) {
        // The bare throw passes the same error object on, so the outer handler that reports it
        // also deletes it.
        e->AddFunctionName(Where("DrawPlot").c_str());
        throw;
    }
}

// ---------------------------------------------------------------------------
// Menu

void CKPlotPwrHistWndw::OnMenuCommand(int id)
{
    // Ids outside this window's four go to the base class. Errors end here, as a menu command has
    // no caller to hand them to.
    try {
        if (id == firstMenuId_)
            OnPdfCommand(PdfInstantaneous);
        else if (id == firstMenuId_ + 1)
            OnPdfCommand(PdfAverage);
        else if (id == firstMenuId_ + 2)
            OnMaxHoldCommand();
        else if (id == firstMenuId_ + 3)
            OnExcludeCommand();
        else {
            CKPlot2DWndw::OnMenuCommand(id);
            // With the max hold the base leaves the colours of the two data
            // sets alone; the density's colour follows the scheme.
            if ((id == res::ID_PLOT_SCREEN_COLORS || id == res::ID_PLOT_PAPER_COLORS) && hasData)
                DrawPlot();
        }
    } catch (CKError* e) {
        e->AddFunctionName(Where("OnMenuCommand").c_str());
        e->ReportAndDelete();
    }
}

// Choosing the mode already active does nothing, so it does not restart a running average.
// Changing to average always begins a new one, even if an earlier average is still held.
void CKPlotPwrHistWndw::OnPdfCommand(PdfType type)
{
    if (pdfType == type)
        return;
    pdfType = type;
    TickItems();
    if (type == PdfAverage) {
        if (averageHist && averageHist->numPoints > 0)
            CKArrayMath::ZeroFill(averageHist->data, averageHist->numPoints);
        averageCount = 0;
        // The block on show starts the average.
        if (instantaneousHist)
            FoldAverage();
    }
    DrawPlot();
}

// Clears the held maximum in both directions, so switching off and on again is the way to drop old
// peaks.
void CKPlotPwrHistWndw::OnMaxHoldCommand()
{
    maxHold = !maxHold;
    TickItems();
    if (maxHoldHist && maxHoldHist->numPoints > 0)
        CKArrayMath::ZeroFill(maxHoldHist->data, maxHoldHist->numPoints);
    // The block on show starts the max hold.
    if (maxHold && instantaneousHist)
        FoldMaxHold();
    DrawPlot();
}

// Takes the new options only if the dialog was accepted. UpdateInstantaneous is called rather than
// CountBlock because the block has already been counted; folding it again would give it double
// weight in the average.
void CKPlotPwrHistWndw::OnExcludeCommand()
{
    if (!RunOptionsDialog())
        return;
    // The block on show takes the new options; what the average and the max
    // hold hold already stays as it was counted.
    UpdateInstantaneous();
    DrawPlot();
}

// ---------------------------------------------------------------------------
// Save Data

void CKPlotPwrHistWndw::SaveDataToFile(const char* fileName)
{
    // Builds the whole table in memory before the file is touched, so a missing density or a
    // formatting error cannot affect an existing file.
    try {
        if (!fileName)
            throw new CKError("Null pointer to file name.");
        // An average with a count of zero is refused although its array may exist, because after a
        // reset that array holds only zeros.
        const CKFArrayPwrHist* shown =
            pdfType == PdfAverage ? (averageCount > 0 ? averageHist.get() : nullptr) : instantaneousHist.get();
        // Each row prints both columns from one index, so the max hold must have as many bins as
        // the density shown.
        if (!shown || shown->numPoints <= 0 || (maxHold && (!maxHoldHist || maxHoldHist->numPoints != shown->numPoints)))
            throw new CKError(kNoData);
        const int n = shown->numPoints;
        std::string text = "Bin width = " + CKNumberText::FormatFixed(shown->binWidth, 2) + " dBm\n";
        if (pdfType == PdfAverage)
            text += "Averaging start time = " + TimeText(averageStartTime) + "\nAveraging stop time = " +
                    TimeText(averageStopTime) + "\n";
        else
            text += "Instantaneous time = " + TimeText(instantaneousTime) + "\n";
        // The column widths must match those of the rows below: 11 for the power, 11 or 17 for the
        // density, 26 for the max hold.
        text += Pad("Power (dBm)", 11);
        text += pdfType == PdfAverage ? Pad("Average %", 11) : Pad("Instantaneous %", 17);
        if (maxHold)
            text += Pad("Instantaneous Max Hold %", 26);
        text += "\n";
        for (int i = 0; i < n; ++i) {
            // The power comes from the density's own start and width, not from barWidth, which may
            // have changed since. With a start of -100 and a width of 0.5, row 3 reads -98.50.
            text += Fixed(shown->startBin + static_cast<double>(i) * shown->binWidth, 2, 11);
            text += Fixed(shown->data[i], 3, pdfType == PdfAverage ? 11 : 17);
            if (maxHold)
                text += Fixed(maxHoldHist->data[i], 3, 26);
            text += "\n";
        }
        // Only as a regular file, never through a symbolic link, and whole
        // or not at all: a failed write leaves the file as it was.
        plat::FileRefusal refusal = plat::FileRefusal::None;
        plat::FileReplacement out;
        std::FILE* f = out.BeginStream(fileName, refusal);
        if (!f) {
            // Saved at once, since building the message could overwrite errno.
            const int error = errno;
            throw new CKError(
                CKFileFailure::Named("Error creating output file.", fileName, CKFileFailure::Why(refusal, error))
                    .c_str());
        }
        // A short write skips Commit, so the new content does not replace the old file.
        if (std::fwrite(text.data(), 1, text.size(), f) != text.size() || !out.Commit())
            throw new CKError(CKFileFailure::NamedForErrno("Error writing to output file.", fileName).c_str());
    } catch (CKError* e) {
        e->AddFunctionName(Where("SaveDataToFile").c_str());
        throw;
    }
}

// ---------------------------------------------------------------------------
// The time-domain window

CKPlotTDPwrHistWndw::CKPlotTDPwrHistWndw()
    : CKPlotPwrHistWndw(res::ID_PLOT_TD_HIST_INSTANTANEOUS, "CKPlotTDPwrHistWndw")
{
}

// Checks the block, stores it in the window's own array, which is reused from block to block, and
// counts it. Drawing is left to the caller.
void CKPlotTDPwrHistWndw::SetData(const CKCArrayTD* block)
{
    try {
        if (!block)
            throw new CKError("Null pointer to input data.");
        if (block->numPoints <= 0 || !block->data)
            throw new CKError("Invalid number of input points.");
        if (!data)
            data = std::make_unique<CKCArrayTD>();
        data->Set(block);
        CountBlock();
    } catch (CKError* e) {
        e->AddFunctionName("CKPlotTDPwrHistWndw::SetData");
        throw;
    }
}

// The caller owns the result. Null means no block has been stored yet.
CKFArrayPwrHist* CKPlotTDPwrHistWndw::MakeDensity() const
{
    if (!data || data->numPoints <= 0)
        return nullptr;
    return data->MakePowerHistogram(kFirstBin, kLastBin, static_cast<float>(barWidth));
}

// The middle of the block: half its length is added to its start. 1000 points at 1000 samples per
// second from 2 s give 2 + 1000/2000 = 2.5 s after the time origin. Needs stored data, which
// UpdateInstantaneous ensures by asking for the density first.
CKDateTime CKPlotTDPwrHistWndw::BlockTime() const
{
    CKDateTime t = data->GetTimeOrigin();
    t.AddSeconds(data->startTime + data->numPoints / (2.0 * data->sampleRate));
    t.Normalize();
    return t;
}

// Passes the level options through the dialog and back. The band fields keep their defaults, as
// this window has no band.
bool CKPlotTDPwrHistWndw::RunOptionsDialog()
{
    CKPwrHistOptions o;
    o.excludeLess = excludeLess;
    o.lessLevel = lessLevel;
    o.excludeGreater = excludeGreater;
    o.greaterLevel = greaterLevel;
    CKPlotTDPwrHistDlg dlg(o);
    if (RunDialog(dlg) != CKPlotPwrHistDlg::kAccepted)
        return false;
    excludeLess = dlg.values.excludeLess;
    lessLevel = dlg.values.lessLevel;
    excludeGreater = dlg.values.excludeGreater;
    greaterLevel = dlg.values.greaterLevel;
    return true;
}

// ---------------------------------------------------------------------------
// The spectrum window

CKPlotFDPwrHistWndw::CKPlotFDPwrHistWndw()
    : CKPlotPwrHistWndw(res::ID_PLOT_FD_HIST_INSTANTANEOUS, "CKPlotFDPwrHistWndw")
{
}

void CKPlotFDPwrHistWndw::SetData(const CKCSpectrumArray* spectrum)
{
    try {
        if (!spectrum)
            throw new CKError("Null pointer to input data.");
        if (spectrum->numPoints <= 0 || !spectrum->data)
            throw new CKError("Invalid number of input points.");
        if (!data)
            data = std::make_unique<CKCSpectrumArray>();
        // Set is given the points and the frequency axis; the origins and block times are assigned
        // one by one below. BlockTime depends on blockCenterTime, so leaving it out would date the
        // density wrongly.
        data->Set(spectrum->numPoints, spectrum->data, spectrum->startFreq, spectrum->freqStep);
        data->freqOrigin = spectrum->freqOrigin;
        data->referenceFreq = spectrum->referenceFreq;
        data->blockStartTime = spectrum->blockStartTime;
        data->blockCenterTime = spectrum->blockCenterTime;
        data->blockHalfDuration = spectrum->blockHalfDuration;
        data->timeOrigin = spectrum->timeOrigin;
        CountBlock();
    } catch (CKError* e) {
        e->AddFunctionName("CKPlotFDPwrHistWndw::SetData");
        throw;
    }
}

// The band limits count only while bandActive is set. Otherwise they are merely remembered and the
// whole spectrum enters the histogram.
CKFArrayPwrHist* CKPlotFDPwrHistWndw::MakeDensity() const
{
    if (!data || data->numPoints <= 0)
        return nullptr;
    const float width = static_cast<float>(barWidth);
    if (bandActive)
        return data->MakePowerHistogramExclude(kFirstBin, kLastBin, width, bandExclude, bandStart, bandStop);
    return data->MakePowerHistogram(kFirstBin, kLastBin, width);
}

// The spectrum carries the centre time of its block, so nothing has to be worked out from a point
// count here.
CKDateTime CKPlotFDPwrHistWndw::BlockTime() const
{
    CKDateTime t = data->GetTimeOrigin();
    t.AddSeconds(data->blockCenterTime);
    t.Normalize();
    return t;
}

bool CKPlotFDPwrHistWndw::RunOptionsDialog()
{
    // The order must follow the fields of CKPwrHistOptions: two swapped flags would still compile.
    CKPwrHistOptions o{excludeLess, lessLevel, excludeGreater, greaterLevel,
                       bandActive,  bandExclude, bandStart,    bandStop};
    CKPlotFDPwrHistDlg dlg(o);
    if (RunDialog(dlg) != CKPlotPwrHistDlg::kAccepted)
        return false;
    // Reached only after an accept, so a cancelled dialog leaves each option of the window as it
    // was.
    const CKPwrHistOptions& v = dlg.values;
    excludeLess = v.excludeLess;
    lessLevel = v.lessLevel;
    excludeGreater = v.excludeGreater;
    greaterLevel = v.greaterLevel;
    bandActive = v.bandActive;
    bandExclude = v.bandExclude;
    bandStart = v.bandStart;
    bandStop = v.bandStop;
    return true;
}
