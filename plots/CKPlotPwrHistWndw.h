#pragma once
// The power histogram windows: how the power of the playback's samples is
// distributed, as a probability density in dBm drawn as bars. The time-domain
// window (CKPlotTDPwrHistWndw) counts the samples of the current block, the
// spectrum window (CKPlotFDPwrHistWndw) the bins of the current spectrum,
// optionally only those inside or outside a frequency band. Each shows the
// instantaneous density of the last block or the running average over the
// blocks since the last reset, optionally with the instantaneous max hold
// behind it; levels at or below / at or above a threshold can be left out
// (the rest rescaled to 100 percent). Bins run from -200 to 50 dBm with the
// engine's barWidth.
//
// Every block counts once, when it is handed over (SetData): the
// instantaneous density is built there and joins the max hold and the
// average. DrawPlot only renders, so the plot manager may skip drawings while
// blocks come faster than they can be drawn without losing a block from the
// average or the max hold, and a redraw (a scheme, an option) never counts a
// block twice. Both windows live in the plot manager's thread.

#include "plots/CKPlot2DWndw.h"
#include "signal/CKCArray.h"
#include "signal/CKCArrayFD.h"
#include "signal/CKDateTime.h"
#include "signal/CKFArrayPwrHist.h"
#include "signal/CKSignalBuffer.h"

#include <cstdint>
#include <memory>

enum PdfType : int32_t {
    PdfInstantaneous = 0,
    PdfAverage = 1,
};

class CKPlotPwrHistWndw : public CKPlot2DWndw {
public:
    static constexpr float kFirstBin = -200.0f; // dBm, centre of the first bin
    static constexpr float kLastBin = 50.0f;
    // The bar widths a density can have: from 25,001 bins down to 2.
    static constexpr double kMinBarWidth = 0.01;
    static constexpr double kMaxBarWidth = 250.0;

    bool maxHold = false;        // also draw the max-hold density
    bool excludeLess = false;    // leave out levels at or below lessLevel
    bool excludeGreater = false; // leave out levels at or above greaterLevel
    int32_t averageCount = 0;    // blocks in the running average
    float lessLevel = 0.0f;      // dBm
    float greaterLevel = 0.0f;   // dBm
    PdfType pdfType = PdfInstantaneous;
    // The time of the last block's centre; of the first and the last block
    // in the average.
    CKDateTime instantaneousTime, averageStartTime, averageStopTime;
    std::unique_ptr<CKFArrayPwrHist> instantaneousHist, averageHist, maxHoldHist;

    // Renders the density of pdfType (and the max hold) as bars; nothing
    // without data. Errors are passed on ("<class>::DrawPlot").
    void DrawPlot();
    // For the plot manager's settings: the type and the ticks of its items
    // (0 or 1). No redraw, no reset.
    void SetPdfType(int type);
    // For the plot manager's settings: the flag and the tick of its item.
    void SetMaxHold(bool on);
    // Every bin of the max hold and the average becomes 0, averageCount 0:
    // the next block starts them again.
    void ResetAccumulation();
    // The fixed-width text table of the density of pdfType (and the max
    // hold). "Null pointer to file name.", "No data currently available for
    // saving to a file.", "Error creating output file \"<name>\": <why>.",
    // "Error writing to output file \"<name>\": <why>."; passed on with
    // "<class>::SaveDataToFile".
    void SaveDataToFile(const char* fileName) override;

protected:
    // `firstMenuId`: the id of "Instantaneous PDF"; the other three follow.
    CKPlotPwrHistWndw(int firstMenuId, const char* className);

    // A redraw renders the density held.
    void DrawData() override { DrawPlot(); }

    bool OnCreate() override;
    void OnMenuCommand(int id) override;
    // The bin width changed: the max hold and the average start again from
    // the stored block. A width outside kMinBarWidth..kMaxBarWidth is
    // refused (reported) and the last width kept: too narrow a bar would
    // make every block allocate millions of bins, too wide one leaves fewer
    // than two and fails every block.
    void Recompute() override;

    // The instantaneous density of the stored data before the exclusions
    // (the caller owns it); null without data.
    virtual CKFArrayPwrHist* MakeDensity() const = 0;
    // The date and time of the stored block's centre.
    virtual CKDateTime BlockTime() const = 0;
    // Runs the options dialog; true when it was accepted and the settings
    // were taken over.
    virtual bool RunOptionsDialog() = 0;

    // A new block was stored: its density replaces the instantaneous one and
    // joins the max hold (when on) and the average (when shown).
    void CountBlock();
    // "<class>::<method>" for the call stack.
    std::string Where(const char* method) const;

private:
    // The stored block's density with the exclusions; false without data.
    bool UpdateInstantaneous();
    void FoldMaxHold();
    void FoldAverage();
    void TickItems();
    void OnPdfCommand(PdfType type);
    void OnMaxHoldCommand();
    void OnExcludeCommand();

    int firstMenuId_;
    const char* className_;
    double lastBarWidth_ = 5.0; // the width the densities were last built with
    cksignal::ReusedBuffer<float> powers_;
};

// The density of the current time-domain block's samples.
class CKPlotTDPwrHistWndw : public CKPlotPwrHistWndw {
public:
    CKPlotTDPwrHistWndw();

    std::unique_ptr<CKCArrayTD> data; // copy of the last block

    // Keeps a copy of the block (reusing the last copy's buffer) and counts
    // it. "Null pointer to input data.", "Invalid number of input points.";
    // passed on with "CKPlotTDPwrHistWndw::SetData". No drawing.
    void SetData(const CKCArrayTD* block);

protected:
    CKFArrayPwrHist* MakeDensity() const override;
    CKDateTime BlockTime() const override;
    bool RunOptionsDialog() override;
};

// The density of the current spectrum's bins, optionally restricted to a
// frequency band or to what lies outside it.
class CKPlotFDPwrHistWndw : public CKPlotPwrHistWndw {
public:
    CKPlotFDPwrHistWndw();

    bool bandActive = false;  // restrict by the band
    bool bandExclude = false; // false: only the band counts; true: the band is left out
    double bandStart = 0.0;   // Hz
    double bandStop = 0.0;    // Hz
    std::unique_ptr<CKCSpectrumArray> data; // copy of the last spectrum

    // As the time-domain window's, for a spectrum
    // ("CKPlotFDPwrHistWndw::SetData").
    void SetData(const CKCSpectrumArray* spectrum);

protected:
    CKFArrayPwrHist* MakeDensity() const override;
    CKDateTime BlockTime() const override;
    bool RunOptionsDialog() override;
};
