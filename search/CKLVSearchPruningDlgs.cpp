/*
 * Drives two pruning dialogs with one set of handlers, the differences held in two static tables:
 * a Kind gives the session items, the file filter and ten rows, and a Row its layout, unit and
 * item ids. OnShowWindow fills the controls from the session through ShowRow; OnApplyButton sends
 * them back through ApplySearchChoice and then ApplyRow. The filled flag tells the dialog's own
 * filling from later changes, so that filling checks no row's box. The units buttons are made in
 * OnInitDialog, which has to run before a row is shown or applied.
 */
#include "search/CKLVSearchPruningDlgs.h"

#include "framework/CKError.h"
#include "framework/CKUnitsButton.h"
#include "platform/Prompter.h"
#include "resources/LVResourceIds.h"
#include "resources/LVSearchDlgTemplates.h"

namespace {

using namespace res;
using P = SearchParam;
using Row = CKLVSearchPruningDlg::Row;
using Kind = CKLVSearchPruningDlg::Kind;

// The item positions of a row's ids.
constexpr int kOn = 0;
// Positions 1 and 2 have two meanings, chosen by Row::range: ids[1] is the boundary type or the
// Inside flag, ids[2] the value or the minimum.
constexpr int kType = 1; // a threshold row
constexpr int kValue = 2;
constexpr int kInside = 1; // a range row
constexpr int kMin = 2;
constexpr int kMax = 3;

// A row's controls lie at fixed offsets, one stride per row: item 2 of row 3 is IDC_PRUNE_ROW + 3
// * kPruneRowStride + 2. The item is a kPrune... control offset, not one of the ids[] positions
// above.
int RowId(int row, int item)
{
    return IDC_PRUNE_ROW + row * kPruneRowStride + item;
}

// Static because the dialog keeps only a reference to its Kind. Threshold rows give three ids and
// leave the fourth zero, which is never read since kMax is used for range rows alone. The unit
// named in a power row has no effect: no button is made for it.
const Kind& CarrierKind()
{
    static const Kind kind{
        false,
        "CKLVCarrierSearchPruningDlg",
        CKLVCarrierSearchPruningDlg::kNoFile,
        "Carrier Search Files (*.carsrch, *.bincarsrch)|*.carsrch;*.bincarsrch||",
        P::CarrierPruningOn,
        P::CarrierPruningInputType,
        P::CarrierPruningInputFile,
        {{
            {false, false, UnitsType::KHz,
             {P::CarrierPruningFreqOn, P::CarrierPruningFreqBoundaryType, P::CarrierPruningFreqBoundaryValue}, 4},
            {true, false, UnitsType::KHz,
             {P::CarrierPruningFreqRangeOn, P::CarrierPruningFreqRangeInside, P::CarrierPruningFreqRangeMin,
              P::CarrierPruningFreqRangeMax}, 2},
            {false, false, UnitsType::KHz,
             {P::CarrierPruningBWOn, P::CarrierPruningBWBoundaryType, P::CarrierPruningBWBoundaryValue}, 2},
            {true, false, UnitsType::KHz,
             {P::CarrierPruningBWRangeOn, P::CarrierPruningBWRangeInside, P::CarrierPruningBWRangeMin,
              P::CarrierPruningBWRangeMax}, 2},
            {false, false, UnitsType::Sec,
             {P::CarrierPruningStartOn, P::CarrierPruningStartBoundaryType, P::CarrierPruningStartBoundaryValue}, 2},
            {true, false, UnitsType::Sec,
             {P::CarrierPruningStartRangeOn, P::CarrierPruningStartRangeInside, P::CarrierPruningStartRangeMin,
              P::CarrierPruningStartRangeMax}, 2},
            {false, false, UnitsType::Sec,
             {P::CarrierPruningDurationOn, P::CarrierPruningDurationBoundaryType,
              P::CarrierPruningDurationBoundaryValue}, 2},
            {true, false, UnitsType::Sec,
             {P::CarrierPruningDurationRangeOn, P::CarrierPruningDurationRangeInside,
              P::CarrierPruningDurationRangeMin, P::CarrierPruningDurationRangeMax}, 2},
            {false, true, UnitsType::Sec,
             {P::CarrierPruningPowerOn, P::CarrierPruningPowerBoundaryType, P::CarrierPruningPowerBoundaryValue}, 2},
            {true, true, UnitsType::Sec,
             {P::CarrierPruningPowerRangeOn, P::CarrierPruningPowerRangeInside, P::CarrierPruningPowerRangeMin,
              P::CarrierPruningPowerRangeMax}, 2},
        }},
    };
    return kind;
}

// Rows meet their controls by index alone, so moving an entry here would tie its items to another
// row's controls. The first row offers four boundary entries, the other threshold rows two.
const Kind& PulseKind()
{
    static const Kind kind{
        true,
        "CKLVPulseSearchPruningDlg",
        CKLVPulseSearchPruningDlg::kNoFile,
        "Pulse Search Files (*.pulsrch, *.binpulsrch)|*.pulsrch;*.binpulsrch||",
        P::PulsePruningOn,
        P::PulsePruningInputType,
        P::PulsePruningInputFile,
        {{
            {false, true, UnitsType::Sec,
             {P::PulsePruningPeakPowerOn, P::PulsePruningPeakPowerBoundaryType,
              P::PulsePruningPeakPowerBoundaryValue}, 4},
            {true, true, UnitsType::Sec,
             {P::PulsePruningPeakPowerRangeOn, P::PulsePruningPeakPowerRangeInside,
              P::PulsePruningPeakPowerRangeMin, P::PulsePruningPeakPowerRangeMax}, 2},
            {false, true, UnitsType::Sec,
             {P::PulsePruningAvgPowerOn, P::PulsePruningAvgPowerBoundaryType, P::PulsePruningAvgPowerBoundaryValue},
             2},
            {true, true, UnitsType::Sec,
             {P::PulsePruningAvgPowerRangeOn, P::PulsePruningAvgPowerRangeInside, P::PulsePruningAvgPowerRangeMin,
              P::PulsePruningAvgPowerRangeMax}, 2},
            {false, false, UnitsType::Sec,
             {P::PulsePruningStartOn, P::PulsePruningStartBoundaryType, P::PulsePruningStartBoundaryValue}, 2},
            {true, false, UnitsType::Sec,
             {P::PulsePruningStartRangeOn, P::PulsePruningStartRangeInside, P::PulsePruningStartRangeMin,
              P::PulsePruningStartRangeMax}, 2},
            {false, false, UnitsType::Sec,
             {P::PulsePruningWidthOn, P::PulsePruningWidthBoundaryType, P::PulsePruningWidthBoundaryValue}, 2},
            {true, false, UnitsType::Sec,
             {P::PulsePruningWidthRangeOn, P::PulsePruningWidthRangeInside, P::PulsePruningWidthRangeMin,
              P::PulsePruningWidthRangeMax}, 2},
            {false, false, UnitsType::Sec,
             {P::PulsePruningPRIOn, P::PulsePruningPRIBoundaryType, P::PulsePruningPRIBoundaryValue}, 2},
            {true, false, UnitsType::Sec,
             {P::PulsePruningPRIRangeOn, P::PulsePruningPRIRangeInside, P::PulsePruningPRIRangeMin,
              P::PulsePruningPRIRangeMax}, 2},
        }},
    };
    return kind;
}

bool Blank(const std::string& text)
{
    return text.find_first_not_of(" \t") == std::string::npos;
}

} // namespace

CKLVSearchPruningDlg::CKLVSearchPruningDlg(const Kind& kind)
    : CKLVSearchDlg(PruningTemplate(kind.pulse), kind.className), kind_(kind)
{
    Bind(IDC_PRUNE_APPLY, plat::Notify::Clicked, [this] { OnApplyButton(); });
    Bind(IDC_PRUNE_BROWSE, plat::Notify::Clicked, [this] { OnBrowseButton(); });
    // An edit and its units button lead to the same handler, so a new unit checks the row's box
    // just as a new number does. Threshold rows have no maximum and bind one such pair.
    for (int row = 0; row < 10; ++row) {
        for (int item : {kPruneValue, kPruneMax}) {
            if (item == kPruneMax && !kind_.rows[row].range)
                continue;
            const int units = item == kPruneValue ? kPruneValueUnits : kPruneMaxUnits;
            Bind(RowId(row, item), plat::Notify::Changed, [this, row, item] { OnValueChange(row, item); });
            Bind(RowId(row, units), plat::Notify::Clicked, [this, row, item] { OnValueChange(row, item); });
        }
    }
}

CKLVSearchPruningDlg::~CKLVSearchPruningDlg() = default;

CKUnitsButton* CKLVSearchPruningDlg::GetUnits(int row, bool max) const
{
    // Null also comes back for a row outside 0 to 9, for the maximum of a threshold row, and for
    // any button before OnInitDialog has made it.
    if (row < 0 || row >= 10)
        return nullptr;
    return (max ? maxUnits : valueUnits)[row].get();
}

bool CKLVSearchPruningDlg::OnInitDialog()
{
    // Setting the edit texts below can raise the change notification bound in the constructor;
    // while the flag is false OnValueChange ignores it.
    filled = false;
    for (int row = 0; row < 10; ++row) {
        const Row& r = kind_.rows[row];
        if (!r.power) {
            valueUnits[row] = MakeUnits(RowId(row, kPruneValueFrame), RowId(row, kPruneValueUnits), r.units);
            if (r.range)
                maxUnits[row] = MakeUnits(RowId(row, kPruneMaxFrame), RowId(row, kPruneMaxUnits), r.units);
        }
        const int list = RowId(row, kPruneList);
        if (r.range) {
            AddString(list, "Inside");
            AddString(list, "Outside");
        } else {
            // List position plus 1 is the boundary type exchanged with the session, so the entries
            // must keep their order: type 3 is "Abs() <=".
            static const char* const entries[] = {"<=", ">=", "Abs() <=", "Abs() >="};
            for (int e = 0; e < r.listEntries; ++e)
                AddString(list, entries[e]);
        }
        SetCurSel(list, 0);
        SetItemText(RowId(row, kPruneValue), "0.0");
        if (r.range)
            SetItemText(RowId(row, kPruneMax), "0.0");
        SetCheck(RowId(row, kPruneCheck), 0);
    }
    for (int radio : {IDC_PRUNE_OFF, IDC_PRUNE_AFTER_SEARCH, IDC_PRUNE_FROM_FILE})
        SetCheck(radio, 0);
    return true;
}

void CKLVSearchPruningDlg::OnShowWindow(bool show)
{
    if (!show || !Session())
        return;
    CenterWindow();
    filled = false;
    Reported("OnShowWindow", [&] {
        int radio = 0;
        if (!GetBool(kind_.pruningOn)) {
            radio = IDC_PRUNE_OFF;
        } else {
            const int type = GetInt(kind_.inputType);
            if (type == 1) {
                radio = IDC_PRUNE_AFTER_SEARCH;
            } else if (type == 2) {
                radio = IDC_PRUNE_FROM_FILE;
                SetItemText(IDC_PRUNE_FILE_NAME, GetText(kind_.inputFile));
            }
        }
        // Another input type selects nothing.
        CheckRadioButton(IDC_PRUNE_OFF, IDC_PRUNE_FROM_FILE, radio);
        for (int row = 0; row < 10; ++row)
            ShowRow(row);
    });
    // Set outside Reported, so it also becomes true when a failed get has cut the filling short;
    // otherwise later typing would not check the boxes.
    filled = true;
}

void CKLVSearchPruningDlg::ShowRow(int row)
{
    const Row& r = kind_.rows[row];
    SetCheck(RowId(row, kPruneCheck), GetBool(r.ids[kOn]) ? 1 : 0);
    const int list = RowId(row, kPruneList);
    // Power items are floats shown as they are with two decimals, the others doubles shown in a
    // suitable unit; the types must match those ApplyRow sends. For a power row units is null and
    // is not touched.
    auto show = [&](int edit, SearchParam id, CKUnitsButton* units) {
        if (r.power)
            ShowFloat(edit, GetFloat(id), 2);
        else
            ShowValue(edit, *units, GetDouble(id));
    };
    if (r.range) {
        // Inside is at position 0 and Outside at 1, so true selects 0; ApplyRow turns position 0
        // back into true.
        SetCurSel(list, GetBool(r.ids[kInside]) ? 0 : 1);
        show(RowId(row, kPruneValue), r.ids[kMin], valueUnits[row].get());
        show(RowId(row, kPruneMax), r.ids[kMax], maxUnits[row].get());
    } else {
        const int type = GetInt(r.ids[kType]);
        // A type without an entry leaves the selection as it was.
        if (type >= 1 && type <= r.listEntries)
            SetCurSel(list, type - 1);
        show(RowId(row, kPruneValue), r.ids[kValue], valueUnits[row].get());
    }
}

void CKLVSearchPruningDlg::OnValueChange(int row, int item)
{
    if (!filled)
        return;
    SetCheck(RowId(row, kPruneCheck), 1);
    CKUnitsButton* units = (item == kPruneMax ? maxUnits : valueUnits)[row].get();
    CKUnitsButton::CheckEditForUnits(units, this, RowId(row, item));
}

void CKLVSearchPruningDlg::OnBrowseButton()
{
    Reported("OnBrowseButton", [&] {
        plat::FileDialogRequest request;
        request.filter = kind_.filter;
        request.filterIndex = 1;
        request.pathMustExist = true;
        request.fileMustExist = true;
        std::optional<std::string> chosen = plat::Prompter::Current().FileDialog(request);
        if (!chosen)
            return;
        // Choosing a file also switches to pruning from a file, even if Off was selected; a
        // cancelled choice has already returned and changed neither.
        CheckRadioButton(IDC_PRUNE_OFF, IDC_PRUNE_FROM_FILE, IDC_PRUNE_FROM_FILE);
        SetItemText(IDC_PRUNE_FILE_NAME, *chosen);
    });
}

// Sets proceed to false only when a file is wanted but none is named, and the caller then sends no
// rows. Off, or no radio button selected, leaves it true, so the rows are still sent.
void CKLVSearchPruningDlg::ApplySearchChoice(bool& proceed)
{
    proceed = true;
    if (GetCheck(IDC_PRUNE_OFF) == 1) {
        Set(kind_.pruningOn, false);
        return;
    }
    const bool afterSearch = GetCheck(IDC_PRUNE_AFTER_SEARCH) == 1;
    const bool fromFile = GetCheck(IDC_PRUNE_FROM_FILE) == 1;
    if (!afterSearch && !fromFile)
        return;
    const std::string file = GetItemText(IDC_PRUNE_FILE_NAME);
    // Tested before the first set, so a missing name leaves the session as it was.
    if (fromFile && Blank(file)) {
        WarningBox(kind_.noFileText, kind_.className);
        proceed = false;
        return;
    }
    // After the next search, that search runs first; on a file, no search.
    if (kind_.pulse) {
        Set(P::CarrierOn, false);
        Set(P::StandardOn, false);
        Set(P::WaveformOn, false);
        Set(P::PulseOn, afterSearch);
    } else {
        Set(P::CarrierOn, afterSearch);
        Set(P::StandardOn, false);
        Set(P::WaveformOn, false);
    }
    Set(kind_.pruningOn, true);
    Set(kind_.inputType, afterSearch ? 1 : 2);
    if (fromFile)
        Set(kind_.inputFile, file);
}

void CKLVSearchPruningDlg::ApplyRow(int row)
{
    const Row& r = kind_.rows[row];
    const bool on = GetCheck(RowId(row, kPruneCheck)) == 1;
    // An unchecked row sends nothing after this flag and its edits are not parsed, so bad text in
    // it does not stop Apply.
    Set(r.ids[kOn], on);
    if (!on)
        return;
    const int list = RowId(row, kPruneList);
    // The edit is read before its Set is made, so a bad number throws with that item unchanged;
    // the row's flag and list choice, and what the rows above sent, stay in the session.
    auto send = [&](int edit, SearchParam id, CKUnitsButton* units, const char* field) {
        if (r.power)
            Set(id, ReadFloat(edit, field));
        else
            Set(id, ReadDouble(edit, units, field));
    };
    // The check box's own caption names the field in error messages, with " Min" or " Max" added
    // for a range row. The temporary strings joined below live until the send call ends, which
    // covers their use as the field name.
    const std::string caption = GetItemText(RowId(row, kPruneCheck));
    if (r.range) {
        Set(r.ids[kInside], GetCurSel(list) == 0);
        send(RowId(row, kPruneValue), r.ids[kMin], valueUnits[row].get(), (caption + " Min").c_str());
        send(RowId(row, kPruneMax), r.ids[kMax], maxUnits[row].get(), (caption + " Max").c_str());
    } else {
        Set(r.ids[kType], GetCurSel(list) + 1); // no selection (-1) gives 0
        send(RowId(row, kPruneValue), r.ids[kValue], valueUnits[row].get(), caption.c_str());
    }
}

void CKLVSearchPruningDlg::OnApplyButton()
{
    if (!Session())
        return;
    Reported("OnApplyButton", [&] {
        bool proceed = true;
        ApplySearchChoice(proceed);
        if (!proceed)
            return;
        for (int row = 0; row < 10; ++row)
            ApplyRow(row);
        // Reached only when no set or read above has thrown; an error goes to Reported instead and
        // leaves the dialog open with its texts.
        Applied();
    });
}

// The two dialogs differ only in the table handed over; its pulse flag picks the template and the
// branch taken in ApplySearchChoice.
CKLVCarrierSearchPruningDlg::CKLVCarrierSearchPruningDlg() : CKLVSearchPruningDlg(CarrierKind()) {}

CKLVPulseSearchPruningDlg::CKLVPulseSearchPruningDlg() : CKLVSearchPruningDlg(PulseKind()) {}
