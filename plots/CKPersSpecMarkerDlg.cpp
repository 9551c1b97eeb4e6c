#include "plots/CKPersSpecMarkerDlg.h"

#include "framework/CKError.h"
#include "framework/CKNumberText.h"
#include "resources/LVDialogTemplates.h"
#include "resources/LVResourceIds.h"

#include <cmath>

namespace {

plat::Rect TemplateRect(const plat::DialogTemplate& tpl, int id)
{
    for (const plat::ControlTemplate& c : tpl.controls)
        if (c.id == id)
            return plat::Rect{c.x, c.y, c.x + c.cx, c.y + c.cy};
    return plat::Rect{};
}

} // namespace

CKPersSpecMarkerDlg::CKPersSpecMarkerDlg(bool on, double freq)
    : Dialog(res::PersSpecMarkerTemplate()), on(on), freq(freq)
{
}

CKPersSpecMarkerDlg::~CKPersSpecMarkerDlg()
{
    // The button lets go of its control first.
    units_.reset();
}

bool CKPersSpecMarkerDlg::OnInitDialog()
{
    units_ = std::make_unique<CKUnitsButton>(UnitsType::MHz);
    units_->Create(this, TemplateRect(Template(), res::IDC_PERS_MARKER_UNITS_FRAME),
                   res::IDC_PERS_MARKER_UNITS);
    units_->SelectUnitsForValue(freq);
    // The edit is filled before its change handler exists: only typing ticks
    // the box.
    SetItemText(res::IDC_PERS_MARKER_FREQ, CKNumberText::FormatFixed(freq / units_->GetUnitsFactor(), 3));
    SetCheck(res::IDC_PERS_MARKER_ON, on ? 1 : 0);
    Bind(res::IDC_PERS_MARKER_FREQ, plat::Notify::Changed, [this] {
        SetCheck(res::IDC_PERS_MARKER_ON, 1);
        CKUnitsButton::CheckEditForUnits(units_.get(), this, res::IDC_PERS_MARKER_FREQ);
    });
    Bind(res::IDC_PERS_MARKER_ACCEPT, plat::Notify::Clicked, [this] { Accept(); });
    Bind(res::IDC_PERS_MARKER_CANCEL, plat::Notify::Clicked, [this] { EndDialog(kCancelled); });
    return true;
}

void CKPersSpecMarkerDlg::OnOK()
{
    Accept();
}

void CKPersSpecMarkerDlg::OnCancel()
{
    EndDialog(kCancelled);
}

void CKPersSpecMarkerDlg::Accept()
{
    try {
        on = GetCheck(res::IDC_PERS_MARKER_ON) == 1;
        if (on) {
            // The whole edit (its unit letter left it as it was typed): a
            // text that is no number keeps the frequency, "0,5" as "abc".
            double v = 0.0;
            if (CKNumberText::ParseDouble(GetItemText(res::IDC_PERS_MARKER_FREQ), v) &&
                std::isfinite(v * units_->GetUnitsFactor()))
                freq = v * units_->GetUnitsFactor();
        }
        EndDialog(kAccepted);
    } catch (CKError* e) {
        e->AddFunctionName("CKPersSpecMarkerDlg::OnAcceptButton");
        e->ReportAndDelete();
    }
}
