#include "playback/CKLVSpgmMgrWndw.h"

#include "plots/CKPlotType.h"

CKLVSpgmMgrWndw::CKLVSpgmMgrWndw() : CKLVFrameMgrWndw("CKLVSpgmMgrWndw", Plot3DFrame) {}

bool CKLVSpgmMgrWndw::Create(CKThreadQueue&)
{
    return CreateFrame("3D Plots", kFrameRect);
}
