#pragma once
// The current spectrum of the playback (a CKCArrayFD) in five views: log
// magnitude, phase, unwrapped phase (against frequency), imaginary against
// real, and real and imaginary against frequency; the log-magnitude view can
// add a max-hold trace. The frequency axis is absolute or relative to the
// spectrum's reference frequency (optionally centred on zero). A zoom with
// the mouse narrows the frequency range the playback analyses and replays
// the recording, so the next spectra cover the zoomed span.
//
// The max hold takes in every spectrum the window is given, whether or not
// it is drawn: the plot manager may skip drawings while blocks arrive faster
// than they can be drawn, but no maximum is lost. It lives in the plot
// manager's thread like the other 2-D plots.

#include "plots/CKPlotComplexWndw.h"
#include "signal/CKCArrayFD.h"
#include "signal/CKSignalBuffer.h"

#include <memory>

class CKPlotCFDWndw : public CKPlotComplexWndw {
public:
    CKPlotCFDWndw();

    bool maxHold = false;                      // view 0 also draws the max-hold trace
    std::unique_ptr<CKCArrayFD> data;          // the window's copy of the last spectrum
    std::unique_ptr<CKFArrayFD> maxHoldTrace;  // running maximum of the log magnitudes

    // Keeps a copy of the spectrum (reusing the buffer of the last copy),
    // takes its frequency origin and reference, picks the frequency axis and
    // shows them in the notation; with max hold on in view 0 the spectrum
    // joins the trace. "Null pointer to input data.", "Invalid number of
    // input points.". No drawing.
    void SetData(const CKCArrayFD* spectrum);
    // Draws the current view. Errors are passed on
    // ("CKPlotCFDWndw::DrawPlot").
    void DrawPlot() override;
    // Discards the max-hold trace.
    void ResetMaxHold() { maxHoldTrace.reset(); }
    // Relative-frequency labels from minus to plus half the span; a change
    // is drawn at once.
    virtual void SetCenterRelativeFreq(bool on);

    // Engine and base operations.
    void AutoscaleY() override;

protected:
    bool OnCreate() override;
    void OnMenuCommand(int id) override;
    void ApplyYLimits(double min, double max) override;
    bool ApplyZoomRectangle(int x, int y) override;

private:
    void OnViewCommand(PlotViewType view);
    void OnMaxHold();
    // The magnitudes of the stored spectrum in the current unit, into y1_.
    void ComputeMagnitudes();
    // The magnitudes in y1_ join the trace: a trace of another length (or
    // none) starts again from them.
    void AccumulateMaxHold();
    void SendFdLimits();

    cksignal::ReusedBuffer<double> freqs_, traceFreqs_;
    cksignal::ReusedBuffer<float> x_, y1_, y2_;
};
