/*
 * Lets the user choose which playback plots exist, holding no plot state of its own beyond the
 * ticks. One table drives both directions: showing the dialog reads each plot's state from its
 * manager into a box, and applying turns each box back into a request to that same manager.
 */
#include "playback/CKLVDataViewDlg.h"

#include "framework/CKError.h"
#include "framework/CKThreadQueue.h"
#include "framework/CKUIThread.h"
#include "playback/CKLVPlotMgrWndw.h"
#include "playback/CKLVSpgmMgrWndw.h"
#include "plots/CKPlotType.h"
#include "resources/LVPlaybackDlgTemplates.h"

using namespace res;

// Row order matters: rows 0 to 4 go to the plot manager, 5 and 6 to the spectrogram manager, so a
// row moved across kPlotMgrBoxes would ask the wrong thread.
const CKLVDataViewDlg::Box CKLVDataViewDlg::kBoxes[7] = {
    {IDC_AP_TIME_OVERVIEW, PlotTimeOverview},    {IDC_AP_CURRENT_TD, PlotCurrentTimeDomain},
    {IDC_AP_CURRENT_FD, PlotCurrentSpectrum},    {IDC_AP_TD_HISTOGRAM, PlotTDPowerHistogram},
    {IDC_AP_FD_HISTOGRAM, PlotFDPowerHistogram}, {IDC_AP_SPECTROGRAM, PlotScrollingSpectrogram},
    {IDC_AP_PERSISTENCE, PlotPersistenceSpectrum},
};

CKLVDataViewDlg::CKLVDataViewDlg() : CKLVModelessDlg(ActivePlotsTemplate()) {}

bool CKLVDataViewDlg::OnInitDialog()
{
    Bind(IDC_AP_APPLY, plat::Notify::Clicked, [this] { OnApplyButton(); });
    return true;
}

void CKLVDataViewDlg::OnShowWindow(bool show)
{
    if (!show || !gPlotMgrThread)
        return;
    try {
        CenterWindow();
        for (int i = 0; i < 7; ++i) {
            CKUIThread* mgr = i < kPlotMgrBoxes ? gPlotMgrThread : gSpgmMgrThread;
            // Without a spectrogram manager, boxes 5 and 6 keep their earlier ticks.
            if (!mgr)
                continue;
            const int id = i < kPlotMgrBoxes ? static_cast<int>(PlotMgrParamPlotExists)
                                             : static_cast<int>(SpgmMgrParamPlotExists);
            bool active = false;
            mgr->GetParam(active, id, kBoxes[i].plot);
            SetCheck(kBoxes[i].id, active ? 1 : 0);
        }
    } catch (CKError* e) {
        e->AddFunctionName("CKLVDataViewDlg::OnShowWindow");
        e->ReportAndDelete();
    }
}

void CKLVDataViewDlg::OnApplyButton()
{
    if (!gPlotMgrThread)
        return;
    try {
        for (int i = 0; i < 7; ++i) {
            CKUIThread* mgr = i < kPlotMgrBoxes ? gPlotMgrThread : gSpgmMgrThread;
            if (!mgr)
                continue;
            // Every box is posted, changed or not, so an already active plot gets another Create.
            const int32_t message = GetCheck(kBoxes[i].id) == 1 ? MsgPlotCreatePlot : MsgPlotDestroyPlot;
            // A manager busy with a block must not hold this thread up.
            if (!mgr->PutMessageNoWait(CKQueueMessage(message, kBoxes[i].plot)))
                throw new CKError("The plot managers are not running.");
        }
        // Reached only when no put was refused; after a refusal the dialog stays open, and
        // requests already posted are not taken back.
        HideDialog();
    } catch (CKError* e) {
        e->AddFunctionName("CKLVDataViewDlg::OnApplyButton");
        e->ReportAndDelete();
    }
}
