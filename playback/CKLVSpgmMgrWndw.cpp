#include "playback/CKLVSpgmMgrWndw.h"

#include "plots/CKPlotType.h"

CKLVSpgmMgrWndw::CKLVSpgmMgrWndw() : CKLVFrameMgrWndw("CKLVSpgmMgrWndw", Plot3DFrame) {}
