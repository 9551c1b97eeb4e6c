/*
 * Shows a time range as text and asks whether to play all of it. The caller sets startTime and
 * stopTime before the dialog opens, as OnInitDialog formats them once. Accepting and cancelling
 * both raise the plot's frame before the dialog ends.
 */
#include "plots/CKTdInputDlg.h"

#include "framework/CKNumberText.h"
#include "resources/LVDialogTemplates.h"
#include "resources/LVResourceIds.h"

std::string FormatTimeText(double seconds)
{
    struct Unit {
        double below;
        double scale;
        const char* text;
    };
    // In ascending order, because the first limit above the time wins: 2.5e-6 is not below 1e-6
    // but is below 1e-3, and gives "2.500 usecs".
    static const Unit kUnits[] = {
        {1e-9, 1e12, " psecs"}, {1e-6, 1e9, " nsecs"}, {1e-3, 1e6, " usecs"}, {1.0, 1e3, " msecs"}};
    // Zero, negative times and times under a picosecond skip the table and are shown in seconds,
    // as are times of a second or more.
    if (seconds >= 1e-12) {
        for (const Unit& u : kUnits)
            if (seconds < u.below)
                return CKNumberText::FormatFixed(seconds * u.scale, 3) + u.text;
    }
    return CKNumberText::FormatFixed(seconds, 3) + " secs";
}

CKTdInputDlg::CKTdInputDlg(plat::Window* parent)
    : Dialog(res::TdInputTemplate()), parent_(parent)
{
}

bool CKTdInputDlg::OnInitDialog()
{
    SetItemText(res::IDC_TD_START_TIME, FormatTimeText(startTime));
    SetItemText(res::IDC_TD_STOP_TIME, FormatTimeText(stopTime));
    SetCheck(res::IDC_TD_PLAY_ALL, 1);
    playAll = true;
    Bind(res::IDC_TD_ACCEPT, plat::Notify::Clicked, [this] { Accept(); });
    Bind(res::IDC_TD_CANCEL, plat::Notify::Clicked, [this] { OnCancel(); });
    return true;
}

void CKTdInputDlg::RaiseHolder()
{
    // The frame that holds the plot comes to the front, so the overview
    // shows.
    plat::Window* top = parent_;
    // Up to the frame; the main window that owns the frame is not ours.
    while (top && top->GetParent() && top->GetParent()->GetOwner().IsCurrent())
        top = top->GetParent();
    if (top && top->GetOwner().IsCurrent())
        top->BringToTop();
}

void CKTdInputDlg::Accept()
{
    // playAll was set together with the check box, so it only ever needs clearing here.
    if (GetCheck(res::IDC_TD_PLAY_ALL) != 1)
        playAll = false;
    RaiseHolder();
    EndDialog(kAccepted);
}

void CKTdInputDlg::OnOK()
{
    Accept();
}

void CKTdInputDlg::OnCancel()
{
    RaiseHolder();
    EndDialog(kCancelled);
}
