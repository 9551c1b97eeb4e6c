/*
 * Shows a set of view-spectrogram settings for editing and hands back a checked set. On opening,
 * the units buttons are attached to their controls, the edits are filled from `values` in units
 * that suit the numbers, and the change handlers are bound last. Accept reads the edits into a
 * working copy, converts them to base units by the buttons' factors, and replaces `values` once
 * nothing has been refused. Refusals travel as heap CKErrors to the handler in OnAcceptButton,
 * which reports them while the dialog stays open.
 */
#include "playback/CKLVViewSpgmSettingsDlg.h"

#include "framework/CKError.h"
#include "framework/CKNumberText.h"
#include "plots/CKViewSpgm.h"
#include "resources/LVDialogTemplates.h"
#include "resources/LVResourceIds.h"

#include <cmath>

namespace {

// Raises a heap CKError that the catch in OnAcceptButton reports and deletes. As it never returns,
// the code after a check may rely on the value having passed.
[[noreturn]] void Refuse(const char* text)
{
    throw new CKError(text);
}

// The edit's whole text as one finite number, blanks around it allowed (a
// unit letter typed has already left the edit for its units button); "0,5"
// or "5abc" is none, as "abc" is.
bool ReadDouble(const plat::Window& dlg, int id, double& value)
{
    double v = 0.0;
    if (!CKNumberText::ParseDouble(dlg.GetItemText(id), v) || !std::isfinite(v))
        return false;
    // Written after both tests, so a refused text leaves the caller's number as it was.
    value = v;
    return true;
}

bool ReadFloat(const plat::Window& dlg, int id, float& value)
{
    float v = 0.0f;
    if (!CKNumberText::ParseFloat(dlg.GetItemText(id), v) || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool ReadInt(const plat::Window& dlg, int id, int& value)
{
    // The parser gets the caller's variable itself, so pass a field of a scratch copy, as
    // OnAcceptButton does, and don't rely on its content after a false.
    return CKNumberText::ParseInt(dlg.GetItemText(id), value);
}

} // namespace

// `values` is a copy: the caller's settings stay as they are until it takes the result back.
CKLVViewSpgmSettingsDlg::CKLVViewSpgmSettingsDlg(const CKViewSpgmSettings& current)
    : Dialog(res::ViewSpgmSettingsTemplate()), values(current),
      startFreqUnits(std::make_unique<CKUnitsButton>(UnitsType::MHz)),
      stopFreqUnits(std::make_unique<CKUnitsButton>(UnitsType::MHz)),
      rbwUnits(std::make_unique<CKUnitsButton>(UnitsType::KHz)),
      timeStartUnits(std::make_unique<CKUnitsButton>(UnitsType::MSec)),
      timeRangeUnits(std::make_unique<CKUnitsButton>(UnitsType::MSec)),
      paddingUnits(std::make_unique<CKUnitsButton>(UnitsType::MSec))
{
}

CKLVViewSpgmSettingsDlg::~CKLVViewSpgmSettingsDlg()
{
    // The buttons let go of their controls first.
    startFreqUnits.reset();
    stopFreqUnits.reset();
    rbwUnits.reset();
    timeStartUnits.reset();
    timeRangeUnits.reset();
    paddingUnits.reset();
}

int CKLVViewSpgmSettingsDlg::TimeStartDecimals(double unitsFactor)
{
    // Counts the places from the unit down to a microsecond: seconds give log10(1 / 1e-6) = 6,
    // msec 3, and usec 0, which the next line raises to 3. The added 0.01 keeps the cast from
    // cutting a logarithm of 5.9999999 down to 5.
    const int d = static_cast<int>(std::log10(unitsFactor / 1e-6) + 0.01);
    return d < 3 ? 3 : d;
}

void CKLVViewSpgmSettingsDlg::Fill(int editId, CKUnitsButton& units, double value)
{
    // The unit has to be selected before its factor is read: 10000 Hz shown in kHz is 10000 /
    // 1000, written "10.000".
    units.SelectUnitsForValue(value);
    SetItemText(editId, CKNumberText::FormatFixed(value / units.GetUnitsFactor(), 3));
}

bool CKLVViewSpgmSettingsDlg::OnInitDialog()
{
    // Holds a reference, so the loop attaches the dialog's own buttons and their ownership stays
    // with the members.
    struct Button {
        CKUnitsButton& units;
        int id;
    };
    for (const Button& b : {Button{*startFreqUnits, res::IDC_VSPGM_START_FREQ_UNITS},
                            Button{*stopFreqUnits, res::IDC_VSPGM_STOP_FREQ_UNITS},
                            Button{*rbwUnits, res::IDC_VSPGM_RBW_UNITS},
                            Button{*timeStartUnits, res::IDC_VSPGM_TIME_START_UNITS},
                            Button{*timeRangeUnits, res::IDC_VSPGM_TIME_RANGE_UNITS},
                            Button{*paddingUnits, res::IDC_VSPGM_PADDING_UNITS}})
        b.units.Attach(this, b.id);

    // The edits are filled before their change handlers exist: only typing
    // clears the automatic choices.
    Fill(res::IDC_VSPGM_START_FREQ, *startFreqUnits, values.startFreq);
    Fill(res::IDC_VSPGM_STOP_FREQ, *stopFreqUnits, values.stopFreq);
    Fill(res::IDC_VSPGM_RBW, *rbwUnits, values.rbw);
    Fill(res::IDC_VSPGM_TIME_RANGE, *timeRangeUnits, values.timeRange);
    Fill(res::IDC_VSPGM_PADDING, *paddingUnits, values.padding);
    // Not done through Fill, whose 3 decimals would lose the microseconds of a start shown in
    // seconds: 1.234567 s would open as "1.235", and Accept would read that back.
    timeStartUnits->SelectUnitsForValue(values.timeStart);
    const double startFactor = timeStartUnits->GetUnitsFactor();
    SetItemText(res::IDC_VSPGM_TIME_START,
                CKNumberText::FormatFixed(values.timeStart / startFactor, TimeStartDecimals(startFactor)));
    SetItemText(res::IDC_VSPGM_FREQ_POINTS, std::to_string(values.freqPoints));
    SetItemText(res::IDC_VSPGM_TIME_POINTS, std::to_string(values.timePoints));
    SetItemText(res::IDC_VSPGM_POWER_MIN, CKNumberText::FormatFixed(values.powerMin, 2));
    SetItemText(res::IDC_VSPGM_POWER_MAX, CKNumberText::FormatFixed(values.powerMax, 2));
    SetCheck(res::IDC_VSPGM_AUTO_FREQ, values.autoFreq ? 1 : 0);
    SetCheck(res::IDC_VSPGM_AUTO_RBW, values.autoRBW ? 1 : 0);

    // Makes the change handler of one edit. The handler outlives this call, so it captures the ids
    // and the button pointer by value; the pointer holds as long as the dialog keeps the same
    // button. kNoId marks an edit without an automatic choice to clear.
    auto typed = [this](int editId, CKUnitsButton* units, int autoId) {
        return [this, editId, units, autoId] {
            if (autoId != plat::kNoId)
                SetCheck(autoId, 0);
            CKUnitsButton::CheckEditForUnits(units, this, editId);
        };
    };
    // Bound to the frequency and RBW units alone, as the time values have no automatic choice.
    auto unitChosen = [this](int autoId) { return [this, autoId] { SetCheck(autoId, 0); }; };
    Bind(res::IDC_VSPGM_START_FREQ, plat::Notify::Changed,
         typed(res::IDC_VSPGM_START_FREQ, startFreqUnits.get(), res::IDC_VSPGM_AUTO_FREQ));
    Bind(res::IDC_VSPGM_STOP_FREQ, plat::Notify::Changed,
         typed(res::IDC_VSPGM_STOP_FREQ, stopFreqUnits.get(), res::IDC_VSPGM_AUTO_FREQ));
    Bind(res::IDC_VSPGM_RBW, plat::Notify::Changed, typed(res::IDC_VSPGM_RBW, rbwUnits.get(), res::IDC_VSPGM_AUTO_RBW));
    Bind(res::IDC_VSPGM_TIME_START, plat::Notify::Changed,
         typed(res::IDC_VSPGM_TIME_START, timeStartUnits.get(), plat::kNoId));
    Bind(res::IDC_VSPGM_TIME_RANGE, plat::Notify::Changed,
         typed(res::IDC_VSPGM_TIME_RANGE, timeRangeUnits.get(), plat::kNoId));
    Bind(res::IDC_VSPGM_PADDING, plat::Notify::Changed,
         typed(res::IDC_VSPGM_PADDING, paddingUnits.get(), plat::kNoId));
    Bind(res::IDC_VSPGM_START_FREQ_UNITS, plat::Notify::Clicked, unitChosen(res::IDC_VSPGM_AUTO_FREQ));
    Bind(res::IDC_VSPGM_STOP_FREQ_UNITS, plat::Notify::Clicked, unitChosen(res::IDC_VSPGM_AUTO_FREQ));
    Bind(res::IDC_VSPGM_RBW_UNITS, plat::Notify::Clicked, unitChosen(res::IDC_VSPGM_AUTO_RBW));
    Bind(res::IDC_VSPGM_ACCEPT, plat::Notify::Clicked, [this] { OnAcceptButton(); });
    Bind(res::IDC_VSPGM_CANCEL, plat::Notify::Clicked, [this] { EndDialog(kCancelled); });
    return true;
}

void CKLVViewSpgmSettingsDlg::OnAcceptButton()
{
    try {
        // Work goes on in a copy, so a refusal halfway leaves `values` untouched. Fields that are
        // not read below keep what the dialog was opened with.
        CKViewSpgmSettings v = values;
        // With the box checked the two frequency edits are not read, so even unreadable text in
        // them does not stop Accept.
        v.autoFreq = GetCheck(res::IDC_VSPGM_AUTO_FREQ) == 1;
        if (!v.autoFreq) {
            if (!ReadDouble(*this, res::IDC_VSPGM_START_FREQ, v.startFreq))
                Refuse("Invalid start frequency.");
            if (!ReadDouble(*this, res::IDC_VSPGM_STOP_FREQ, v.stopFreq))
                Refuse("Invalid stop frequency.");
            // Scaled before the comparison because the two edits may use different units: 900 kHz
            // to 1 MHz is valid (9e5 < 1e6) although 900 is greater than 1.
            v.startFreq *= startFreqUnits->GetUnitsFactor();
            v.stopFreq *= stopFreqUnits->GetUnitsFactor();
            if (v.stopFreq <= v.startFreq)
                Refuse("The stop frequency is less than or equal to the start frequency.");
        }
        if (!ReadInt(*this, res::IDC_VSPGM_FREQ_POINTS, v.freqPoints) || v.freqPoints <= 0 ||
            v.freqPoints > CKViewSpgm::kMaxPoints)
            Refuse("Invalid number of frequency points.");
        v.autoRBW = GetCheck(res::IDC_VSPGM_AUTO_RBW) == 1;
        if (!v.autoRBW) {
            // The test looks at the value in Hz but leaves v.rbw unscaled; the line after the
            // check scales it, once.
            if (!ReadDouble(*this, res::IDC_VSPGM_RBW, v.rbw) || !(v.rbw * rbwUnits->GetUnitsFactor() > 0.0))
                Refuse("Invalid resolution bandwidth value.");
            v.rbw *= rbwUnits->GetUnitsFactor();
        }
        if (!ReadDouble(*this, res::IDC_VSPGM_TIME_START, v.timeStart))
            Refuse("Invalid time start.");
        if (!ReadDouble(*this, res::IDC_VSPGM_TIME_RANGE, v.timeRange))
            Refuse("Invalid time range.");
        if (!ReadDouble(*this, res::IDC_VSPGM_PADDING, v.padding))
            Refuse("Invalid padding time.");
        // Each time is multiplied once by its own button's factor: 250 in msec is stored as 0.25
        // s.
        v.timeStart *= timeStartUnits->GetUnitsFactor();
        v.timeRange *= timeRangeUnits->GetUnitsFactor();
        v.padding *= paddingUnits->GetUnitsFactor();
        if (!ReadInt(*this, res::IDC_VSPGM_TIME_POINTS, v.timePoints) || v.timePoints <= 0 ||
            v.timePoints > CKViewSpgm::kMaxPoints)
            Refuse("Invalid number of time points.");
        // Both limits are read before they are compared, and equal limits are refused too. An
        // unreadable limit gets the same message.
        if (!ReadFloat(*this, res::IDC_VSPGM_POWER_MIN, v.powerMin) ||
            !ReadFloat(*this, res::IDC_VSPGM_POWER_MAX, v.powerMax) || !(v.powerMin < v.powerMax))
            Refuse("The power scale minimum must be less than its maximum.");
        // Reached when no check has thrown; the caller reads `values` after kAccepted, so they are
        // stored before the dialog ends.
        values = v;
        EndDialog(kAccepted);
    } catch (CKError* e) {
        e->AddFunctionName("CKLVViewSpgmSettingsDlg::OnAcceptButton");
        // The error ends here and is not rethrown. EndDialog was skipped by the throw, so the user
        // can correct the entry.
        e->ReportAndDelete();
    }
}
