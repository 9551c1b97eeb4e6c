#include "recording/CKLVTextFileDlg.h"

#include "framework/CKError.h"
#include "framework/CKNumberText.h"
#include "recording/CKHeaderBounds.h"
#include "resources/LVDialogTemplates.h"
#include "resources/LVResourceIds.h"

#include <cmath>

namespace {

int EntryOfFormat(int format)
{
    for (int i = 0; i < 4; ++i)
        if (CKLVTextFileDlg::kFormatOfEntry[i] == format)
            return i;
    return 0;
}

} // namespace

CKLVTextFileDlg::CKLVTextFileDlg() : Dialog(res::TextFileDlgTemplate())
{
    Bind(res::IDC_TEXT_APPLY, plat::Notify::Clicked, [this] { OnApplyButton(); });
    Bind(res::IDC_TEXT_DATA_FORMAT, plat::Notify::SelChanged, [this] { EnableRate(); });
    Bind(res::IDC_TEXT_SAMPLE_RATE, plat::Notify::Changed,
         [this] { CKUnitsButton::CheckEditForUnits(unitsButton.get(), this, res::IDC_TEXT_SAMPLE_RATE); });
}

CKLVTextFileDlg::~CKLVTextFileDlg()
{
    // The button lets go of its control first.
    unitsButton.reset();
}

bool CKLVTextFileDlg::OnInitDialog()
{
    for (const char* name : kFormatNames)
        AddString(res::IDC_TEXT_DATA_FORMAT, name);
    SetCurSel(res::IDC_TEXT_DATA_FORMAT, EntryOfFormat(dataFormat));
    EnableRate();
    // In the place of the hidden frame, in the template's units.
    for (const plat::ControlTemplate& c : Template().controls) {
        if (c.id != res::IDC_TEXT_RATE_UNITS_FRAME)
            continue;
        unitsButton = std::make_unique<CKUnitsButton>(UnitsType::MSps);
        unitsButton->Create(this, plat::Rect{c.x, c.y, c.x + c.cx, c.y + c.cy}, res::IDC_TEXT_RATE_UNITS);
    }
    return true;
}

void CKLVTextFileDlg::EnableRate()
{
    const int entry = GetCurSel(res::IDC_TEXT_DATA_FORMAT);
    const bool noTimeColumn = entry == 0 || entry == 1;
    EnableItem(res::IDC_TEXT_SAMPLE_RATE, noTimeColumn);
    EnableItem(res::IDC_TEXT_SAMPLE_RATE_LABEL, noTimeColumn);
}

void CKLVTextFileDlg::OnApplyButton()
{
    try {
        const int entry = GetCurSel(res::IDC_TEXT_DATA_FORMAT);
        const int format = kFormatOfEntry[entry >= 0 && entry < 4 ? entry : 0];
        sampleRate = 1.0;
        if (format == 1 || format == 3) {
            double value = 0.0;
            const double factor = unitsButton ? unitsButton->GetUnitsFactor() : 1.0;
            // The whole edit is the number (its unit letter left it as it was
            // typed); the bounds are every recording's rate: the reader
            // refuses the others, and the box here names the entry.
            if (!CKNumberText::ParseDouble(GetItemText(res::IDC_TEXT_SAMPLE_RATE), value) ||
                !CKHeaderBounds::IsSampleRate(value * factor))
                throw new CKError("Invalid sample rate. Please enter a valid sample rate.");
            sampleRate = value * factor;
        }
        dataFormat = format;
        EndDialog(1);
    } catch (CKError* e) {
        e->AddFunctionName("CKLVTextFileDlg::OnApplyButton");
        e->ReportAndDelete();
    }
}
