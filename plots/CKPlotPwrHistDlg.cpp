/*
 * Fills a modal options dialog from a set of power histogram options and turns its controls back
 * into options when the user accepts. The shared base handles the two level exclusions and the
 * buttons, and two virtual hooks let the spectrum variant add a frequency band while the
 * time-domain variant supplies only its control ids. On accept everything is read into a working
 * copy first, and that copy replaces the public options only when each part has passed. A refused
 * entry travels as a thrown CKError to the accept handler, which reports it and leaves the dialog
 * open.
 */
#include "plots/CKPlotPwrHistDlg.h"

#include "framework/CKError.h"
#include "framework/CKNumberText.h"
#include "resources/LVDialogTemplates.h"
#include "resources/LVResourceIds.h"

#include <cmath>

namespace {

// The edit's whole text as one finite number, blanks around it allowed (a
// unit letter typed has already left the edit for its units button); "0,5"
// or "5abc" is none, as "abc" is.
template <typename T>
bool ReadNumber(const plat::Window& dlg, int id, T& value)
{
    // The size of T picks the parser, so a level is parsed directly as float and a frequency as
    // double.
    const std::string text = dlg.GetItemText(id);
    T v{};
    bool ok = false;
    if constexpr (sizeof(T) == sizeof(float))
        ok = CKNumberText::ParseFloat(text, v);
    else
        ok = CKNumberText::ParseDouble(text, v);
    // A parser may accept text that yields infinity or NaN, so finiteness is checked separately.
    // `value` is written only after both tests pass; on failure the caller's number is unchanged.
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

} // namespace

// Only the pointer `className` is kept, not the text, so it must outlive the dialog; both derived
// classes pass a string literal.
CKPlotPwrHistDlg::CKPlotPwrHistDlg(const plat::DialogTemplate& tpl, const CKPwrHistOptions& current,
                                   LevelIds ids, const char* className)
    : Dialog(tpl), values(current), ids_(ids), className_(className)
{
}

bool CKPlotPwrHistDlg::OnInitDialog()
{
    // The edits are filled before their change handlers exist: only typing
    // ticks a box.
    SetItemText(ids_.lessEdit, CKNumberText::FormatFixed(values.lessLevel, 2));
    SetItemText(ids_.greaterEdit, CKNumberText::FormatFixed(values.greaterLevel, 2));
    SetCheck(ids_.lessBox, values.excludeLess ? 1 : 0);
    SetCheck(ids_.greaterBox, values.excludeGreater ? 1 : 0);
    InitBand();
    Bind(ids_.lessEdit, plat::Notify::Changed, [this] { SetCheck(ids_.lessBox, 1); });
    Bind(ids_.greaterEdit, plat::Notify::Changed, [this] { SetCheck(ids_.greaterBox, 1); });
    Bind(ids_.accept, plat::Notify::Clicked, [this] { OnAcceptButton(); });
    Bind(ids_.cancel, plat::Notify::Clicked, [this] { EndDialog(kCancelled); });
    return true;
}

// Reads levels, then band, then closes. Enter arrives here too, through OnOK.
void CKPlotPwrHistDlg::OnAcceptButton()
{
    try {
        // Starting from the current values keeps whatever is not read below: an unticked box
        // leaves its old level in place, even if the edit holds nonsense.
        CKPwrHistOptions v = values;
        v.excludeLess = GetCheck(ids_.lessBox) == 1;
        if (v.excludeLess && !ReadNumber(*this, ids_.lessEdit, v.lessLevel))
            throw new CKError("Invalid power level to exclude less than.");
        v.excludeGreater = GetCheck(ids_.greaterBox) == 1;
        if (v.excludeGreater && !ReadNumber(*this, ids_.greaterEdit, v.greaterLevel))
            throw new CKError("Invalid power level to exclude greater than.");
        // May throw, so it has to come before `values` is assigned; otherwise a bad band would
        // leave new levels behind in a dialog that is still open.
        ReadBand(v);
        values = v;
        EndDialog(kAccepted);
    } catch (CKError* e) {
        // EndDialog was not reached on this path, so the user can correct the entry and accept
        // again.
        e->AddFunctionName((std::string(className_) + "::OnAcceptButton").c_str());
        e->ReportAndDelete();
    }
}

// ---------------------------------------------------------------------------

CKPlotTDPwrHistDlg::CKPlotTDPwrHistDlg(const CKPwrHistOptions& current)
    : CKPlotPwrHistDlg(res::TDPwrHistTemplate(), current,
                       {res::IDC_TDHIST_EXCLUDE_LESS, res::IDC_TDHIST_LESS_LEVEL, res::IDC_TDHIST_EXCLUDE_GREATER,
                        res::IDC_TDHIST_GREATER_LEVEL, res::IDC_TDHIST_ACCEPT, res::IDC_TDHIST_CANCEL},
                       "CKPlotTDPwrHistDlg")
{
}

// ---------------------------------------------------------------------------

CKPlotFDPwrHistDlg::CKPlotFDPwrHistDlg(const CKPwrHistOptions& current)
    : CKPlotPwrHistDlg(res::FDPwrHistTemplate(), current,
                       {res::IDC_FDHIST_EXCLUDE_LESS, res::IDC_FDHIST_LESS_LEVEL, res::IDC_FDHIST_EXCLUDE_GREATER,
                        res::IDC_FDHIST_GREATER_LEVEL, res::IDC_FDHIST_ACCEPT, res::IDC_FDHIST_CANCEL},
                       "CKPlotFDPwrHistDlg"),
      startUnits(std::make_unique<CKUnitsButton>(UnitsType::MHz)),
      stopUnits(std::make_unique<CKUnitsButton>(UnitsType::MHz))
{
}

CKPlotFDPwrHistDlg::~CKPlotFDPwrHistDlg()
{
    // The buttons let go of their controls first.
    startUnits.reset();
    stopUnits.reset();
}

// Shows the band in the units chosen for each frequency and ticks the radio that matches the two
// band flags. Start and stop have separate buttons, so they may be shown in different units.
void CKPlotFDPwrHistDlg::InitBand()
{
    startUnits->Attach(this, res::IDC_FDHIST_START_FREQ_UNITS);
    stopUnits->Attach(this, res::IDC_FDHIST_STOP_FREQ_UNITS);
    struct Edit {
        int id;
        CKUnitsButton* units;
        double value;
    };
    // The lambda copies `e`, because the list being looped over is gone by the time the user
    // types.
    for (const Edit& e : {Edit{res::IDC_FDHIST_START_FREQ, startUnits.get(), values.bandStart},
                          Edit{res::IDC_FDHIST_STOP_FREQ, stopUnits.get(), values.bandStop}}) {
        // The unit has to be selected before the text is built, since the factor comes from it:
        // 98500000 Hz with a factor of 1000000 is shown as "98.500".
        e.units->SelectUnitsForValue(e.value);
        SetItemText(e.id, CKNumberText::FormatFixed(e.value / e.units->GetUnitsFactor(), 3));
        Bind(e.id, plat::Notify::Changed,
             [this, e] { CKUnitsButton::CheckEditForUnits(e.units, this, e.id); });
    }
    CheckRadioButton(res::IDC_FDHIST_BAND_NONE, res::IDC_FDHIST_BAND_EXCLUDE,
                     !values.bandActive   ? res::IDC_FDHIST_BAND_NONE
                     : values.bandExclude ? res::IDC_FDHIST_BAND_EXCLUDE
                                          : res::IDC_FDHIST_BAND_INCLUDE);
}

// Fills the band part of the accept handler's working copy, or throws. A throw may leave `v` half
// changed, which does no harm because the caller then drops it.
void CKPlotFDPwrHistDlg::ReadBand(CKPwrHistOptions& v)
{
    const bool include = GetCheck(res::IDC_FDHIST_BAND_INCLUDE) == 1;
    const bool exclude = GetCheck(res::IDC_FDHIST_BAND_EXCLUDE) == 1;
    v.bandActive = include || exclude;
    // With no band the old limits and the old include or exclude choice stay in `v`, so they are
    // offered again next time.
    if (!v.bandActive)
        return;
    v.bandExclude = exclude;
    double start = 0.0, stop = 0.0;
    // The product is tested as well as the number: 1e305 is finite, but multiplied by a factor of
    // 1000000 it overflows to infinity.
    if (!ReadNumber(*this, res::IDC_FDHIST_START_FREQ, start) ||
        !std::isfinite(start * startUnits->GetUnitsFactor()))
        throw new CKError("Invalid start frequency.");
    if (!ReadNumber(*this, res::IDC_FDHIST_STOP_FREQ, stop) || !std::isfinite(stop * stopUnits->GetUnitsFactor()))
        throw new CKError("Invalid stop frequency.");
    // Both go to Hz before they are compared, as their units may differ: 900 kHz to 1 MHz is a
    // valid band although 1 is less than 900.
    start *= startUnits->GetUnitsFactor();
    stop *= stopUnits->GetUnitsFactor();
    // A band without width would fail every histogram it is used for.
    if (!(stop > start))
        throw new CKError("The stop frequency is less than or equal to the start frequency.");
    v.bandStart = start;
    v.bandStop = stop;
}
