// The Frequency Settings page of the playback control sheet.

#include "playback/CKLVPlaybackPages.h"

#include "framework/CKError.h"
#include "framework/CKNumberText.h"
#include "framework/CKUIThread.h"
#include "playback/CKLVPlaybackPageText.h"
#include "playback/CKLVPlaybackRequests.h"
#include "resources/LVPlaybackDlgTemplates.h"

#include <algorithm>
#include <cmath>

using namespace res;
namespace req = CKLVPlaybackRequests;
using lvpages::ReadNumber;

namespace {

// The list index is one less than the record's repeatType: Single is 1, Continuous is 2.
const char* const kRepeatItems[] = {"Single", "Continuous"};
// Here the list index is the record's persistence value itself, 0 to 3.
const char* const kPersistenceItems[] = {"Infinite", "Slow Decay", "Medium Decay", "Fast Decay"};

// Hz, kHz, MHz or GHz by the range of `value`, with `unit` after it.
std::string ScaledText(double value, const char* const units[4])
{
    // The size alone picks the unit, so negative frequencies scale like positive ones. For
    // 2,500,000 the index is 2: the value is divided by 10^6 and 2.5 is formatted with 6 decimals,
    // which keeps single hertz.
    const double a = std::fabs(value);
    int i = a < 1e3 ? 0 : a < 1e6 ? 1 : a < 1e9 ? 2 : 3;
    return CKNumberText::FormatFixed(value / std::pow(10.0, 3 * i), 3 * i) + " " + units[i];
}

} // namespace

// These units give the first texts in OnInitDialog their meaning: a start of "-10.0" is -10 MHz,
// and a resolution bandwidth of "100.0" is 100 kHz.
CKLVPlaybackFreqDlg::CKLVPlaybackFreqDlg()
    : PropertyPage(PlaybackFreqTemplate()), startUnits(std::make_unique<CKUnitsButton>(UnitsType::MHz)),
      stopUnits(std::make_unique<CKUnitsButton>(UnitsType::MHz)),
      centerUnits(std::make_unique<CKUnitsButton>(UnitsType::MHz)),
      spanUnits(std::make_unique<CKUnitsButton>(UnitsType::MHz)),
      referenceUnits(std::make_unique<CKUnitsButton>(UnitsType::MHz)),
      rbwUnits(std::make_unique<CKUnitsButton>(UnitsType::KHz))
{
}

CKLVPlaybackFreqDlg::~CKLVPlaybackFreqDlg()
{
    // The buttons let go of their controls first.
    DestroyWindow();
}

bool CKLVPlaybackFreqDlg::OnInitDialog()
{
    startUnits->Attach(this, IDC_PBF_START_UNITS);
    stopUnits->Attach(this, IDC_PBF_STOP_UNITS);
    centerUnits->Attach(this, IDC_PBF_CENTER_UNITS);
    spanUnits->Attach(this, IDC_PBF_SPAN_UNITS);
    referenceUnits->Attach(this, IDC_PBF_REFERENCE_UNITS);
    rbwUnits->Attach(this, IDC_PBF_RBW_UNITS);

    // The handlers come after the first texts, which are no user's edits.
    SetItemText(IDC_PBF_START, "-10.0");
    SetItemText(IDC_PBF_STOP, "10.0");
    SetItemText(IDC_PBF_REFERENCE, "0.0");
    SetItemText(IDC_PBF_CENTER, "0.0");
    SetItemText(IDC_PBF_SPAN, "20.0");
    SetItemText(IDC_PBF_FREQ_POINTS, "501");
    SetItemText(IDC_PBF_POWER_POINTS, "501");
    SetItemText(IDC_PBF_RBW, "100.0");
    for (int id : {IDC_PBF_AUTO_FREQ_POINTS, IDC_PBF_AUTO_POWER_POINTS, IDC_PBF_AUTO_LIMITS, IDC_PBF_AUTO_RBW})
        SetCheck(id, 1);
    SetCheck(IDC_PBF_AUTO_REFERENCE, 0);
    for (const char* item : kRepeatItems)
        AddString(IDC_PBF_REPEAT, item);
    SetCurSel(IDC_PBF_REPEAT, 1);
    CheckRadioButton(IDC_PBF_ABSOLUTE, IDC_PBF_RELATIVE, IDC_PBF_ABSOLUTE);
    // The page opens in absolute display, where EnableReference would also keep the reference
    // disabled.
    EnableItem(IDC_PBF_REFERENCE, false);
    EnableItem(IDC_PBF_REFERENCE_UNITS, false);
    for (const char* item : kPersistenceItems)
        AddString(IDC_PBF_PERSISTENCE, item);
    SetCurSel(IDC_PBF_PERSISTENCE, 0);

    // Typing a number switches its automatic choice off. Code that fills these edits must
    // therefore set the box after the text.
    Bind(IDC_PBF_FREQ_POINTS, plat::Notify::Changed, [this] { SetCheck(IDC_PBF_AUTO_FREQ_POINTS, 0); });
    Bind(IDC_PBF_POWER_POINTS, plat::Notify::Changed, [this] { SetCheck(IDC_PBF_AUTO_POWER_POINTS, 0); });
    auto rbwEdited = [this] {
        SetCheck(IDC_PBF_AUTO_RBW, 0);
        CKUnitsButton::CheckEditForUnits(rbwUnits.get(), this, IDC_PBF_RBW);
    };
    Bind(IDC_PBF_RBW, plat::Notify::Changed, rbwEdited);
    Bind(IDC_PBF_RBW_UNITS, plat::Notify::Clicked, rbwEdited);
    // Ties an edit to its units control, so that one loop can bind all five frequencies. The
    // button pointer is borrowed from the page's own members.
    struct Freq {
        int edit, units;
        CKUnitsButton* button;
        int which; // lastEdited, 0 for the reference
    };
    for (const Freq& f : {Freq{IDC_PBF_START, IDC_PBF_START_UNITS, startUnits.get(), 1},
                          Freq{IDC_PBF_STOP, IDC_PBF_STOP_UNITS, stopUnits.get(), 2},
                          Freq{IDC_PBF_CENTER, IDC_PBF_CENTER_UNITS, centerUnits.get(), 4},
                          Freq{IDC_PBF_SPAN, IDC_PBF_SPAN_UNITS, spanUnits.get(), 5},
                          Freq{IDC_PBF_REFERENCE, IDC_PBF_REFERENCE_UNITS, referenceUnits.get(), 0}}) {
        // The row is captured by value, since the table is gone by the time a handler runs.
        auto edited = [this, f] { OnFreqEdited(f.edit, f.button, f.which); };
        Bind(f.edit, plat::Notify::Changed, edited);
        Bind(f.units, plat::Notify::Clicked, edited);
    }
    Bind(IDC_PBF_AUTO_REFERENCE, plat::Notify::Clicked, [this] { EnableReference(); });
    Bind(IDC_PBF_AUTO_LIMITS, plat::Notify::Clicked, [this] { OnAutoLimitsClicked(); });
    Bind(IDC_PBF_ABSOLUTE, plat::Notify::Clicked, [this] { OnDisplayClicked(); });
    Bind(IDC_PBF_RELATIVE, plat::Notify::Clicked, [this] { OnDisplayClicked(); });
    return true;
}

bool CKLVPlaybackFreqDlg::IsAbsolute() const
{
    return GetCheck(IDC_PBF_ABSOLUTE) == 1;
}

void CKLVPlaybackFreqDlg::OnFreqEdited(int editId, CKUnitsButton* units, int which)
{
    // Typing a frequency and clicking its units both end the automatic limits.
    SetCheck(IDC_PBF_AUTO_LIMITS, 0);
    CKUnitsButton::CheckEditForUnits(units, this, editId);
    switch (editId) {
    case IDC_PBF_START: startEdited = true; break;
    case IDC_PBF_STOP: stopEdited = true; break;
    case IDC_PBF_CENTER: centerEdited = true; break;
    case IDC_PBF_SPAN: spanEdited = true; break;
    default: referenceEdited = true; break;
    }
    // The reference does not say which pair of limits was typed last, so it leaves lastEdited
    // alone.
    if (which != 0)
        lastEdited = which;
}

void CKLVPlaybackFreqDlg::EnableReference()
{
    // The reference can be typed only in relative display, and only while it is not automatic.
    const bool enable = !IsAbsolute() && GetCheck(IDC_PBF_AUTO_REFERENCE) != 1;
    EnableItem(IDC_PBF_REFERENCE, enable);
    EnableItem(IDC_PBF_REFERENCE_UNITS, enable);
}

void CKLVPlaybackFreqDlg::OnAutoLimitsClicked()
{
    // Clearing the box needs no work: the values shown stay as a starting point for typing.
    if (GetCheck(IDC_PBF_AUTO_LIMITS) != 1)
        return;
    try {
        // The file's automatic limits are what an Apply will use; they are
        // shown now, and the session changes nothing before the Apply.
        PlaybackCheck limits;
        limits.kind = PlaybackCheck::FileFreqLimits;
        limits = req::Check(limits);
        // In the reply, a is the span, b the center and c the reference, as in ValidateFreqs.
        span = limits.a;
        centerFreq = limits.b;
        // A reference typed by hand for relative display is kept.
        if (GetCheck(IDC_PBF_AUTO_REFERENCE) == 1 || IsAbsolute())
            referenceFreq = limits.c;
        EnableItem(IDC_PBF_CENTER, true);
        EnableItem(IDC_PBF_CENTER_UNITS, true);
        // Marks center and span as the pair in force. With 1 or 2 left here, ReadFreqEdits would
        // derive both again from start and stop.
        lastEdited = 4;
        ValidateFreqs();
    } catch (CKError* e) {
        e->AddFunctionName("CKLVPlaybackFreqDlg::OnAutoLimitsClicked");
        e->ReportAndDelete();
    }
    // ValidateFreqs rewrites the edits, and their handlers can clear this box, so it is ticked
    // again, also after an error.
    SetCheck(IDC_PBF_AUTO_LIMITS, 1);
}

void CKLVPlaybackFreqDlg::OnDisplayClicked()
{
    const bool autoReference = GetCheck(IDC_PBF_AUTO_REFERENCE) == 1;
    // Read before ValidateFreqs, whose new texts can clear the box through OnFreqEdited.
    const bool autoLimits = GetCheck(IDC_PBF_AUTO_LIMITS) == 1;
    record.absoluteFreq = IsAbsolute() ? 1 : 0;
    EnableReference();
    EnableItem(IDC_PBF_CENTER, true);
    EnableItem(IDC_PBF_CENTER_UNITS, true);
    lastEdited = 4;
    try {
        ValidateFreqs();
    } catch (CKError* e) {
        e->AddFunctionName("CKLVPlaybackFreqDlg::OnDisplayClicked");
        e->ReportAndDelete();
    }
    if (autoReference)
        SetCheck(IDC_PBF_AUTO_REFERENCE, 1);
    if (autoLimits)
        SetCheck(IDC_PBF_AUTO_LIMITS, 1);
}

void CKLVPlaybackFreqDlg::ReadFreqEdits()
{
    // In absolute display the reference edit shows 0, so it is not read and referenceFreq keeps
    // its value.
    const bool relative = !IsAbsolute();
    if (relative)
        referenceFreq = ReadNumber(*this, IDC_PBF_REFERENCE) * referenceUnits->GetUnitsFactor();
    startFreq = ReadNumber(*this, IDC_PBF_START) * startUnits->GetUnitsFactor();
    stopFreq = ReadNumber(*this, IDC_PBF_STOP) * stopUnits->GetUnitsFactor();
    centerFreq = ReadNumber(*this, IDC_PBF_CENTER) * centerUnits->GetUnitsFactor();
    span = ReadNumber(*this, IDC_PBF_SPAN) * spanUnits->GetUnitsFactor();
    // Relative edits are offsets. The reference goes through the session's check first, and the
    // value that comes back is added. With a reference of 100 MHz, a start of -10 and a stop of 10
    // become 90 and 110 MHz. The span is a width and is not shifted.
    if (relative) {
        PlaybackCheck ref;
        ref.kind = PlaybackCheck::RefFreq;
        ref.c = referenceFreq;
        referenceFreq = req::Check(ref).c;
        startFreq += referenceFreq;
        stopFreq += referenceFreq;
        centerFreq += referenceFreq;
    }
    // When start or stop was typed last, that pair decides: 90 and 110 MHz give a span of 20 and a
    // center of 100. Otherwise center and span stand, and ValidateFreqs replaces start and stop.
    if (lastEdited == 1 || lastEdited == 2) {
        span = stopFreq - startFreq;
        centerFreq = startFreq + span / 2;
    }
    // From here center and span describe the limits, so another read without new edits does not go
    // back to start and stop.
    lastEdited = 5;
}

int CKLVPlaybackFreqDlg::ValidateFreqs()
{
    PlaybackCheck check;
    check.kind = PlaybackCheck::FreqLimits;
    check.a = span;
    check.b = centerFreq;
    check.c = referenceFreq;
    check.absoluteFreq = IsAbsolute() ? 1 : 0;
    check.autoReference = GetCheck(IDC_PBF_AUTO_REFERENCE) == 1;
    // The session may hand back other values than it was sent. They are taken over and shown
    // whatever the result, and a nonzero result adds a beep and goes to the caller.
    check = req::Check(check);
    span = check.a;
    centerFreq = check.b;
    referenceFreq = check.c;
    // Start and stop are derived again, so that the four values agree: center 100 and span 20 give
    // 90 and 110.
    startFreq = centerFreq - span / 2;
    stopFreq = centerFreq + span / 2;
    UpdateFreqEdits();
    if (check.result != 0)
        req::Beep();
    return check.result;
}

void CKLVPlaybackFreqDlg::ShowFreq(int editId, CKUnitsButton& units, double value)
{
    // The unit is chosen first, because both the factor and the number of decimals depend on it.
    units.SelectUnitsForValue(value);
    const double factor = units.GetUnitsFactor();
    // One decimal for each power of ten in the factor: MHz is 10^6, so 6 decimals, down to 1 Hz.
    // Rounding matters, as a logarithm a hair under 6 would be cut to 5.
    const int decimals = static_cast<int>(std::lround(std::log10(factor)));
    SetItemText(editId, CKNumberText::FormatFixed(value / factor, decimals));
}

void CKLVPlaybackFreqDlg::UpdateFreqEdits()
{
    // The fields hold absolute frequencies, and only the texts are shifted. A center of 100 MHz
    // with a reference of 98 MHz shows as 100 in absolute and 2 in relative display.
    const double shift = IsAbsolute() ? 0.0 : referenceFreq;
    ShowFreq(IDC_PBF_START, *startUnits, startFreq - shift);
    ShowFreq(IDC_PBF_STOP, *stopUnits, stopFreq - shift);
    ShowFreq(IDC_PBF_SPAN, *spanUnits, span);
    // Written after start and stop, so that if the change handlers run, lastEdited ends at the
    // center and not at one of the limits.
    ShowFreq(IDC_PBF_CENTER, *centerUnits, centerFreq - shift);
    ShowFreq(IDC_PBF_REFERENCE, *referenceUnits, IsAbsolute() ? 0.0 : referenceFreq);
    // Must come last: the texts set above can raise these flags through OnFreqEdited, and
    // ApplyButton would take them for typing.
    spanEdited = referenceEdited = centerEdited = startEdited = stopEdited = false;
}

void CKLVPlaybackFreqDlg::RefreshSettings()
{
    if (!IsCreated() || !req::Available())
        return;
    try {
        // The whole record is kept, so that an Apply starts from the session's values and replaces
        // only what this page sets.
        record = req::GetFreqSettings();
        startFreq = record.startFreq;
        stopFreq = record.stopFreq;
        // The limits being played: a real-sample recording plays 0 to half
        // its span, so the session's span is not their width.
        span = stopFreq - startFreq;
        referenceFreq = record.referenceFreq;
        // Limits of 0 and 10 MHz give a span of 10 and a center of 5.
        centerFreq = startFreq + span / 2;
        static const char* const rateUnits[4] = {"sps", "ksps", "Msps", "Gsps"};
        static const char* const freqUnits[4] = {"Hz", "kHz", "MHz", "GHz"};
        SetItemText(IDC_PBF_SAMPLE_RATE, ScaledText(record.sampleRate, rateUnits));
        SetItemText(IDC_PBF_FREQ_ORIGIN, ScaledText(record.freqOrigin, freqUnits));
        // The display radios first: the edits show the limits the way the
        // session's record says.
        CheckRadioButton(IDC_PBF_ABSOLUTE, IDC_PBF_RELATIVE, record.absoluteFreq == 1 ? IDC_PBF_ABSOLUTE : IDC_PBF_RELATIVE);
        SetCheck(IDC_PBF_AUTO_REFERENCE, record.autoReferenceFreq ? 1 : 0);
        EnableItem(IDC_PBF_CENTER, true);
        EnableItem(IDC_PBF_CENTER_UNITS, true);
        lastEdited = 4;
        // Without a recording there are no limits to test the values against.
        if (record.usableBandwidth > 0.0)
            ValidateFreqs();
        else
            UpdateFreqEdits();
        EnableReference();
        // Set only now, since filling the frequency edits above can clear the box. The point
        // counts and the bandwidth below keep the same order, text first and box second.
        SetCheck(IDC_PBF_AUTO_LIMITS, record.autoFreqLimits ? 1 : 0);
        SetItemText(IDC_PBF_FREQ_POINTS, std::to_string(record.numFreqPoints));
        SetCheck(IDC_PBF_AUTO_FREQ_POINTS, record.autoNumFreqPoints ? 1 : 0);
        SetItemText(IDC_PBF_POWER_POINTS, std::to_string(record.numPowerPoints));
        SetCheck(IDC_PBF_AUTO_POWER_POINTS, record.autoNumPowerPoints ? 1 : 0);
        rbwUnits->SelectUnitsForValue(record.rbw);
        // The session's value is divided by the factor of the unit just selected: 100,000 Hz shown
        // in kHz reads 100.
        SetItemText(IDC_PBF_RBW, CKNumberText::FormatFixed(record.rbw / rbwUnits->GetUnitsFactor(), 3));
        SetCheck(IDC_PBF_AUTO_RBW, record.autoRBW ? 1 : 0);
        // Another repeat type leaves the list as it was.
        if (record.repeatType == 1 || record.repeatType == 2)
            SetCurSel(IDC_PBF_REPEAT, record.repeatType - 1);
        // The persistence as the session holds it, so that an Apply keeps a
        // recalled choice.
        if (record.persistence >= 0 && record.persistence < 4)
            SetCurSel(IDC_PBF_PERSISTENCE, record.persistence);
    } catch (CKError* e) {
        e->AddFunctionName("CKLVPlaybackFreqDlg::RefreshSettings");
        e->ReportAndDelete();
    }
}

bool CKLVPlaybackFreqDlg::ApplyButton()
{
    // A page whose window was not made holds no edits, so it does not hold up the Apply.
    if (!IsCreated())
        return true;
    try {
        if (!req::Available() || !gDataMgrThread)
            return false;
        record.absoluteFreq = IsAbsolute() ? 1 : 0;
        record.autoReferenceFreq = GetCheck(IDC_PBF_AUTO_REFERENCE) == 1;
        record.autoFreqLimits = GetCheck(IDC_PBF_AUTO_LIMITS) == 1;
        // With automatic limits the edits are not read, and the record keeps the start, stop,
        // reference and span it had.
        if (!record.autoFreqLimits) {
            // Which edits were typed, before the corrected values are shown.
            const int focus = spanEdited ? IDC_PBF_SPAN
                              : centerEdited ? IDC_PBF_CENTER
                              : startEdited  ? IDC_PBF_START
                                             : IDC_PBF_STOP;
            ReadFreqEdits();
            // A nonzero result stops the Apply before anything is sent. The edits already show the
            // values that came back, so the user can look at them and apply again.
            if (ValidateFreqs() != 0) {
                // Of several typed edits, the span goes before the center and the center before
                // the start. The stop gets the focus when none of these was typed.
                SetFocus(focus);
                return false;
            }
            // These are absolute frequencies in either display, since ReadFreqEdits has added the
            // reference.
            record.startFreq = startFreq;
            record.stopFreq = stopFreq;
            record.referenceFreq = referenceFreq;
            record.span = span;
        }
        record.autoNumFreqPoints = GetCheck(IDC_PBF_AUTO_FREQ_POINTS) == 1;
        if (!record.autoNumFreqPoints)
            record.numFreqPoints = lvpages::ReadInt(*this, IDC_PBF_FREQ_POINTS, record.numFreqPoints);
        record.autoNumPowerPoints = GetCheck(IDC_PBF_AUTO_POWER_POINTS) == 1;
        if (!record.autoNumPowerPoints)
            record.numPowerPoints = lvpages::ReadInt(*this, IDC_PBF_POWER_POINTS, record.numPowerPoints);
        record.autoRBW = GetCheck(IDC_PBF_AUTO_RBW) == 1;
        if (!record.autoRBW)
            record.rbw = ReadNumber(*this, IDC_PBF_RBW) * rbwUnits->GetUnitsFactor();
        // The reverse of RefreshSettings: index 0 becomes 1, and anything else, no selection
        // included, becomes 2.
        record.repeatType = GetCurSel(IDC_PBF_REPEAT) == 0 ? 1 : 2;
        // A negative index, as for a list without a selection, becomes 0, the first entry.
        record.persistence = std::max(GetCurSel(IDC_PBF_PERSISTENCE), 0);
        // The settings go out in one piece at the very end, so an error on the way here leaves the
        // session's settings as they were, though `record` may already have changed.
        req::Set(record);
        return true;
    } catch (CKError* e) {
        e->AddFunctionName("CKLVPlaybackFreqDlg::ApplyButton");
        e->ReportAndDelete();
        return false;
    }
}
