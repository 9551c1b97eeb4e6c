#include "playback/CKLVPlotMgrWndw.h"

#include "plots/CKPlotType.h"

CKLVPlotMgrWndw::CKLVPlotMgrWndw()
    : CKLVFrameMgrWndw("CKLVPlotMgrWndw", Plot2DFrame, PlotTimeOverview, PlotFDPowerHistogram)
{
}
