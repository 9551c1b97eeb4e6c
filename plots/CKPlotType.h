#pragma once
// The plot ids shared by playback, the plot manager and the spectrogram
// manager: frames, single plots, and the "all" and "any" selectors.

enum PlotType : int {
    Plot2DFrame = 1,
    PlotTimeOverview = 2,
    PlotCurrentTimeDomain = 3,
    PlotCurrentSpectrum = 4,
    PlotTDPowerHistogram = 5,
    PlotFDPowerHistogram = 6,
    Plot3DFrame = 7,
    PlotScrollingSpectrogram = 8,
    PlotPersistenceSpectrum = 9,
    PlotAll = 10,
    PlotAny = 11,
};
