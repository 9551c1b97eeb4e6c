/*
 * Runs the setup dialogs for the carrier, pulse, standard and waveform searches, plus the small
 * LTE dialog that the standard one opens. Each search dialog follows one path: the constructor
 * binds handlers, OnInitDialog makes the units buttons and default texts, OnShowWindow fills the
 * controls from the session, and OnApplyButton reads them back, sends them with Set and ends with
 * Applied(). Without a session, showing and applying do nothing. Filling an edit from code raises
 * the same change handler as typing does, so the fill order, or the filling flag in the standard
 * dialog, keeps the automatic boxes right. The waveform file name goes to the data manager thread
 * instead of the session.
 */
#include "search/CKLVSearchSetupDlgs.h"

#include "framework/CKError.h"
#include "framework/CKUIThread.h"
#include "framework/CKUnitsButton.h"
#include "platform/Prompter.h"
#include "recording/CKLVDataMgr.h"
#include "resources/LVResourceIds.h"
#include "resources/LVSearchDlgTemplates.h"

namespace {

using namespace res;
using P = SearchParam;

// Sets a flag for as long as it lives, whatever ends the scope.
class Filling {
public:
    // Holds a reference, so the flag must outlive this object; here it is a dialog member and the
    // object a local of one of its methods.
    explicit Filling(bool& flag) : flag_(flag) { flag_ = true; }
    // Writes false rather than the earlier value, so two of these on one flag must not overlap:
    // the inner one's end would clear it for the outer.
    ~Filling() { flag_ = false; }
    // A copy would clear the flag at its own end while the first object still needs it set.
    Filling(const Filling&) = delete;
    Filling& operator=(const Filling&) = delete;

private:
    bool& flag_;
};

} // namespace

// ---- Carrier Search ----

CKLVCarrierSearchDlg::CKLVCarrierSearchDlg() : CKLVSearchDlg(CarrierSearchTemplate(), "CKLVCarrierSearchDlg")
{
    // The handlers fetch the units buttons with get() when they run, not when they are bound: the
    // buttons do not exist until OnInitDialog makes them.
    Bind(IDC_CS_APPLY, plat::Notify::Clicked, [this] { OnApplyButton(); });
    Bind(IDC_CS_RBW, plat::Notify::Changed, [this] { OnRBWChange(); });
    // A click on the units button goes through the same handler as an edit of the number, so
    // changing only the unit also turns the automatic RBW off.
    Bind(IDC_CS_RBW_UNITS, plat::Notify::Clicked, [this] { OnRBWChange(); });
    Bind(IDC_CS_START, plat::Notify::Changed, [this] { OnTimeChange(startUnits.get(), IDC_CS_START); });
    Bind(IDC_CS_START_UNITS, plat::Notify::Clicked, [this] { OnTimeChange(startUnits.get(), IDC_CS_START); });
    Bind(IDC_CS_STOP, plat::Notify::Changed, [this] { OnTimeChange(stopUnits.get(), IDC_CS_STOP); });
    Bind(IDC_CS_STOP_UNITS, plat::Notify::Clicked, [this] { OnTimeChange(stopUnits.get(), IDC_CS_STOP); });
}

CKLVCarrierSearchDlg::~CKLVCarrierSearchDlg() = default;

bool CKLVCarrierSearchDlg::OnInitDialog()
{
    // The buttons come before any text is set: filling the start and stop edits below already runs
    // OnTimeChange, which hands these pointers on.
    rbwUnits = MakeUnits(IDC_CS_RBW_UNITS_FRAME, IDC_CS_RBW_UNITS, UnitsType::KHz);
    startUnits = MakeUnits(IDC_CS_START_UNITS_FRAME, IDC_CS_START_UNITS, UnitsType::Sec);
    stopUnits = MakeUnits(IDC_CS_STOP_UNITS_FRAME, IDC_CS_STOP_UNITS, UnitsType::Sec);
    CheckRadioButton(IDC_CS_POWER_LEVEL, IDC_CS_ABOVE_FLOOR, IDC_CS_POWER_LEVEL);
    SetItemText(IDC_CS_POWER_DBM, "0.0");
    SetItemText(IDC_CS_POWER_DB, "0.0");
    // The edits before the boxes: a changed edit clears its box.
    SetItemText(IDC_CS_START, "0");
    SetItemText(IDC_CS_STOP, "10");
    SetCheck(IDC_CS_AUTO_RBW, 1);
    SetCheck(IDC_CS_AUTO_TIME, 1);
    return true;
}

std::optional<CKLVSearchDlg::TimeFields> CKLVCarrierSearchDlg::Times() const
{
    // The button pointers are borrowed, the dialog keeps ownership, and they are null until
    // OnInitDialog has run.
    return TimeFields{IDC_CS_START, IDC_CS_STOP, IDC_CS_AUTO_TIME, startUnits.get(), stopUnits.get(),
                      P::CarrierStartTime, P::CarrierStopTime, P::CarrierAutoTime};
}

void CKLVCarrierSearchDlg::OnShowWindow(bool show)
{
    // With no session there is nothing to read, so the controls keep the defaults of OnInitDialog
    // or whatever they last showed.
    if (!show || !Session())
        return;
    CenterWindow();
    Reported("OnShowWindow", [&] {
        // The session holds one flag for two radio buttons: true ticks the dBm level, false the
        // level above the floor. Both numbers are filled in below, whichever is in use.
        CheckRadioButton(IDC_CS_POWER_LEVEL, IDC_CS_ABOVE_FLOOR,
                         GetBool(P::CarrierUsePowerDbm) ? IDC_CS_POWER_LEVEL : IDC_CS_ABOVE_FLOOR);
        ShowFloat(IDC_CS_POWER_DBM, GetFloat(P::CarrierPowerDbm));
        ShowFloat(IDC_CS_POWER_DB, GetFloat(P::CarrierPowerOverFloor));
        ShowValue(IDC_CS_RBW, *rbwUnits, GetDouble(P::CarrierRBW));
        // Must follow the RBW edit. Filling that edit runs OnRBWChange, which clears this box, so
        // a stored true set any earlier would end up shown as unticked.
        SetCheck(IDC_CS_AUTO_RBW, GetBool(P::CarrierAutoRBW) ? 1 : 0);
        ShowValue(IDC_CS_START, *startUnits, GetDouble(P::CarrierStartTime));
        ShowValue(IDC_CS_STOP, *stopUnits, GetDouble(P::CarrierStopTime));
        // Last for the same reason: each of the two time edits clears this box as it is filled.
        SetCheck(IDC_CS_AUTO_TIME, GetBool(P::CarrierAutoTime) ? 1 : 0);
    });
}

// A value entered by hand replaces the automatic one, so the box is cleared before the edit is
// checked against its units.
void CKLVCarrierSearchDlg::OnRBWChange()
{
    SetCheck(IDC_CS_AUTO_RBW, 0);
    CKUnitsButton::CheckEditForUnits(rbwUnits.get(), this, IDC_CS_RBW);
}

// Shared by start and stop; the caller passes the button and the edit that belong together. Either
// one clears the single automatic box that covers both.
void CKLVCarrierSearchDlg::OnTimeChange(CKUnitsButton* button, int editId)
{
    SetCheck(IDC_CS_AUTO_TIME, 0);
    CKUnitsButton::CheckEditForUnits(button, this, editId);
}

void CKLVCarrierSearchDlg::OnApplyButton()
{
    if (!Session())
        return;
    Reported("OnApplyButton", [&] {
        Set(P::CarrierOn, true);
        Set(P::WaveformOn, false);
        Set(P::StandardOn, false);
        // The choice decides which edit is read: only the ticked level's number is parsed and
        // sent, so text left in the other edit does not matter and the session keeps its old value
        // for it.
        const bool usePower = GetCheck(IDC_CS_POWER_LEVEL) == 1;
        Set(P::CarrierUsePowerDbm, usePower);
        if (usePower)
            Set(P::CarrierPowerDbm, ReadFloat(IDC_CS_POWER_DBM, "Power level"));
        else
            Set(P::CarrierPowerOverFloor, ReadFloat(IDC_CS_POWER_DB, "Above floor"));
        // When ticked, the RBW edit is not read at all and the session's stored RBW stays as it
        // was.
        const bool autoRBW = GetCheck(IDC_CS_AUTO_RBW) == 1;
        Set(P::CarrierAutoRBW, autoRBW);
        if (!autoRBW)
            Set(P::CarrierRBW, ReadDouble(IDC_CS_RBW, rbwUnits.get(), "RBW"));
        const bool autoTime = GetCheck(IDC_CS_AUTO_TIME) == 1;
        Set(P::CarrierAutoTime, autoTime);
        if (!autoTime) {
            // Both times are read and compared before either is sent, so a pair that
            // StopAfterStart turns down changes neither stored time. The return then leaves the
            // lambda, and Applied() is not reached.
            const double start = ReadDouble(IDC_CS_START, startUnits.get(), "Start");
            const double stop = ReadDouble(IDC_CS_STOP, stopUnits.get(), "Stop");
            if (!StopAfterStart(start, stop))
                return;
            Set(P::CarrierStartTime, start);
            Set(P::CarrierStopTime, stop);
        }
        Applied();
    });
}

// ---- Pulse Search ----

CKLVPulseSearchDlg::CKLVPulseSearchDlg() : CKLVSearchDlg(PulseSearchTemplate(), "CKLVPulseSearchDlg")
{
    Bind(IDC_PS_APPLY, plat::Notify::Clicked, [this] { OnApplyButton(); });
    Bind(IDC_PS_START, plat::Notify::Changed, [this] { OnTimeChange(startUnits.get(), IDC_PS_START); });
    Bind(IDC_PS_START_UNITS, plat::Notify::Clicked, [this] { OnTimeChange(startUnits.get(), IDC_PS_START); });
    Bind(IDC_PS_STOP, plat::Notify::Changed, [this] { OnTimeChange(stopUnits.get(), IDC_PS_STOP); });
    Bind(IDC_PS_STOP_UNITS, plat::Notify::Clicked, [this] { OnTimeChange(stopUnits.get(), IDC_PS_STOP); });
}

CKLVPulseSearchDlg::~CKLVPulseSearchDlg() = default;

bool CKLVPulseSearchDlg::OnInitDialog()
{
    // Made before the texts below, whose change handlers already use these buttons.
    startUnits = MakeUnits(IDC_PS_START_UNITS_FRAME, IDC_PS_START_UNITS, UnitsType::Sec);
    stopUnits = MakeUnits(IDC_PS_STOP_UNITS_FRAME, IDC_PS_STOP_UNITS, UnitsType::Sec);
    SetItemText(IDC_PS_POWER, "0.0");
    SetItemText(IDC_PS_START, "0");
    SetItemText(IDC_PS_STOP, "10");
    // After the two time edits, since filling them clears this box through OnTimeChange.
    SetCheck(IDC_PS_AUTO_TIME, 1);
    return true;
}

std::optional<CKLVSearchDlg::TimeFields> CKLVPulseSearchDlg::Times() const
{
    // The same arrangement as in the carrier dialog, with the pulse controls and parameters; the
    // buttons are null before OnInitDialog.
    return TimeFields{IDC_PS_START, IDC_PS_STOP, IDC_PS_AUTO_TIME, startUnits.get(), stopUnits.get(),
                      P::PulseStartTime, P::PulseStopTime, P::PulseAutoTime};
}

void CKLVPulseSearchDlg::OnShowWindow(bool show)
{
    if (!show || !Session())
        return;
    CenterWindow();
    Reported("OnShowWindow", [&] {
        ShowFloat(IDC_PS_POWER, GetFloat(P::PulseThreshold));
        ShowValue(IDC_PS_START, *startUnits, GetDouble(P::PulseStartTime));
        ShowValue(IDC_PS_STOP, *stopUnits, GetDouble(P::PulseStopTime));
        // Set after the times, whose filling would otherwise leave it unticked even when the
        // session has automatic times on.
        SetCheck(IDC_PS_AUTO_TIME, GetBool(P::PulseAutoTime) ? 1 : 0);
    });
}

// Runs for typing, for a units click and for fills from code; the methods that fill the edits
// therefore set the box afterwards.
void CKLVPulseSearchDlg::OnTimeChange(CKUnitsButton* button, int editId)
{
    SetCheck(IDC_PS_AUTO_TIME, 0);
    CKUnitsButton::CheckEditForUnits(button, this, editId);
}

void CKLVPulseSearchDlg::OnApplyButton()
{
    if (!Session())
        return;
    Reported("OnApplyButton", [&] {
        // Switches the other three searches off before its own on.
        Set(P::CarrierOn, false);
        Set(P::WaveformOn, false);
        Set(P::StandardOn, false);
        Set(P::PulseOn, true);
        Set(P::PulseThreshold, ReadFloat(IDC_PS_POWER, "Power Level"));
        const bool autoTime = GetCheck(IDC_PS_AUTO_TIME) == 1;
        Set(P::PulseAutoTime, autoTime);
        // With automatic times the edits are ignored and the stored start and stop are left alone;
        // otherwise both must pass StopAfterStart before either is sent.
        if (!autoTime) {
            const double start = ReadDouble(IDC_PS_START, startUnits.get(), "Start");
            const double stop = ReadDouble(IDC_PS_STOP, stopUnits.get(), "Stop");
            if (!StopAfterStart(start, stop))
                return;
            Set(P::PulseStartTime, start);
            Set(P::PulseStopTime, stop);
        }
        Applied();
    });
}

// ---- LTE Parameters ----

CKLVLTEParamsDlg::CKLVLTEParamsDlg() : plat::Dialog(LTEParamsTemplate())
{
    Bind(IDC_LTE_ACCEPT, plat::Notify::Clicked, [this] { OnAccept(); });
    // Leaves both type fields untouched; the opener also ignores them unless the result is IdOk.
    Bind(IDC_LTE_CANCEL, plat::Notify::Clicked, [this] { EndDialog(plat::IdCancel); });
}

// The opener sets bandwidthType and cyclicPrefixType before DoModal, and this turns them into
// selections. Types count from 1 and list entries from 0, so type 4 selects index 3, "10 MHz". The
// order of the strings is therefore part of the meaning: moving one changes the type it stands
// for.
bool CKLVLTEParamsDlg::OnInitDialog()
{
    for (const char* entry : {"1.4 MHz", "3 MHz", "5 MHz", "10 MHz", "15 MHz", "20 MHz"})
        AddString(IDC_LTE_BANDWIDTH, entry);
    for (const char* entry : {"Normal", "Extended"})
        AddString(IDC_LTE_CYCLIC_PREFIX, entry);
    // A type outside the list leaves it without a selection.
    if (bandwidthType >= 1 && bandwidthType <= 6)
        SetCurSel(IDC_LTE_BANDWIDTH, bandwidthType - 1);
    // The same shift by one: type 1 selects "Normal", type 2 "Extended".
    if (cyclicPrefixType >= 1 && cyclicPrefixType <= 2)
        SetCurSel(IDC_LTE_CYCLIC_PREFIX, cyclicPrefixType - 1);
    return true;
}

// The reverse of OnInitDialog: index 5, "20 MHz", becomes type 6. An index outside the list, as
// when nothing is selected, keeps the type the opener passed in, and the dialog still ends with
// IdOk.
void CKLVLTEParamsDlg::OnAccept()
{
    const int bandwidth = GetCurSel(IDC_LTE_BANDWIDTH);
    if (bandwidth >= 0 && bandwidth <= 5)
        bandwidthType = bandwidth + 1;
    const int prefix = GetCurSel(IDC_LTE_CYCLIC_PREFIX);
    if (prefix >= 0 && prefix <= 1)
        cyclicPrefixType = prefix + 1;
    EndDialog(plat::IdOk);
}

// ---- Standard Search ----

CKLVStandardSearchDlg::CKLVStandardSearchDlg() : CKLVSearchDlg(StandardSearchTemplate(), "CKLVStandardSearchDlg")
{
    Bind(IDC_SS_APPLY, plat::Notify::Clicked, [this] { OnApplyButton(); });
    Bind(IDC_SS_LTE_PARAMS, plat::Notify::Clicked, [this] { OnLTEParamsButton(); });
    Bind(IDC_SS_CARRIER_FREQ, plat::Notify::Changed,
         [this] { CKUnitsButton::CheckEditForUnits(carrierUnits.get(), this, IDC_SS_CARRIER_FREQ); });
    // One row for each edit with its units button and the handler both share. The button is named
    // by a pointer to member because the unique_ptr is still empty while the constructor runs; the
    // member is looked up when the event comes.
    const struct {
        int edit, button;
        std::unique_ptr<CKUnitsButton> CKLVStandardSearchDlg::*units;
        void (CKLVStandardSearchDlg::*handler)(CKUnitsButton*, int);
    } fields[] = {
        {IDC_SS_STEP_RANGE, IDC_SS_STEP_RANGE_UNITS, &CKLVStandardSearchDlg::rangeUnits,
         &CKLVStandardSearchDlg::OnStepChange},
        {IDC_SS_STEP_INCREMENT, IDC_SS_STEP_INCREMENT_UNITS, &CKLVStandardSearchDlg::incrementUnits,
         &CKLVStandardSearchDlg::OnStepChange},
        {IDC_SS_START, IDC_SS_START_UNITS, &CKLVStandardSearchDlg::startUnits, &CKLVStandardSearchDlg::OnTimeChange},
        {IDC_SS_STOP, IDC_SS_STOP_UNITS, &CKLVStandardSearchDlg::stopUnits, &CKLVStandardSearchDlg::OnTimeChange},
    };
    for (const auto& f : fields) {
        // Copied into locals so that the lambda can hold them by value: the table and the loop's
        // reference are gone once the constructor ends, long before an event arrives.
        const int edit = f.edit;
        auto units = f.units;
        auto handler = f.handler;
        // Picks the button and the handler out of this dialog at call time. For the start edit it
        // comes to OnTimeChange(startUnits.get(), IDC_SS_START).
        auto run = [this, edit, units, handler] { (this->*handler)((this->*units).get(), edit); };
        Bind(f.edit, plat::Notify::Changed, run);
        Bind(f.button, plat::Notify::Clicked, run);
    }
}

// Defaulted here, where the include makes CKUnitsButton a complete type, which a unique_ptr needs
// in order to delete it.
CKLVStandardSearchDlg::~CKLVStandardSearchDlg() = default;

bool CKLVStandardSearchDlg::OnInitDialog()
{
    // Without the flag, the "0.0" put into the step edits below would run OnStepChange and tick
    // the stepping box, which nothing here would clear again.
    Filling fill(filling);
    carrierUnits = MakeUnits(IDC_SS_CARRIER_FREQ_UNITS_FRAME, IDC_SS_CARRIER_FREQ_UNITS, UnitsType::MHz);
    rangeUnits = MakeUnits(IDC_SS_STEP_RANGE_UNITS_FRAME, IDC_SS_STEP_RANGE_UNITS, UnitsType::MHz);
    incrementUnits = MakeUnits(IDC_SS_STEP_INCREMENT_UNITS_FRAME, IDC_SS_STEP_INCREMENT_UNITS, UnitsType::KHz);
    startUnits = MakeUnits(IDC_SS_START_UNITS_FRAME, IDC_SS_START_UNITS, UnitsType::MSec);
    stopUnits = MakeUnits(IDC_SS_STOP_UNITS_FRAME, IDC_SS_STOP_UNITS, UnitsType::MSec);
    SetItemText(IDC_SS_CONFIDENCE, "90.0");
    for (int edit : {IDC_SS_CARRIER_FREQ, IDC_SS_STEP_RANGE, IDC_SS_STEP_INCREMENT, IDC_SS_START, IDC_SS_STOP})
        SetItemText(edit, "0.0");
    SetCheck(IDC_SS_AUTO_TIME, 1);
    return true;
}

std::optional<CKLVSearchDlg::TimeFields> CKLVStandardSearchDlg::Times() const
{
    // These buttons are made with MSec, whereas the carrier and pulse dialogs make theirs with
    // Sec.
    return TimeFields{IDC_SS_START, IDC_SS_STOP, IDC_SS_AUTO_TIME, startUnits.get(), stopUnits.get(),
                      P::StandardStartTime, P::StandardStopTime, P::StandardAutoTime};
}

void CKLVStandardSearchDlg::OnShowWindow(bool show)
{
    if (!show || !Session())
        return;
    CenterWindow();
    Reported("OnShowWindow", [&] {
        // Needed because the stepping box is set before the step edits are filled: with stepping
        // stored as off, filling the range would tick the box again. The flag drops when the
        // lambda ends, also by an exception.
        Filling fill(filling);
        ShowFloat(IDC_SS_CONFIDENCE, GetFloat(P::StandardConfidence));
        ShowValue(IDC_SS_CARRIER_FREQ, *carrierUnits, GetDouble(P::StandardCarrierFreq));
        SetCheck(IDC_SS_STEP_ON, GetBool(P::StandardStepOn) ? 1 : 0);
        ShowValue(IDC_SS_STEP_RANGE, *rangeUnits, GetDouble(P::StandardStepRange));
        ShowValue(IDC_SS_STEP_INCREMENT, *incrementUnits, GetDouble(P::StandardStepIncrement));
        // One bit for each standard, so several can be ticked together: a stored 5 is 1 + 4 and
        // ticks GSM and 802.11a/g. OnApplyButton builds the number from the same bits, so the two
        // must change together.
        const int types = GetInt(P::StandardType);
        SetCheck(IDC_SS_GSM, types & 1 ? 1 : 0);
        SetCheck(IDC_SS_EDGE, types & 2 ? 1 : 0);
        SetCheck(IDC_SS_80211AG, types & 4 ? 1 : 0);
        SetCheck(IDC_SS_LTE, types & 8 ? 1 : 0);
        ShowValue(IDC_SS_START, *startUnits, GetDouble(P::StandardStartTime));
        ShowValue(IDC_SS_STOP, *stopUnits, GetDouble(P::StandardStopTime));
        SetCheck(IDC_SS_AUTO_TIME, GetBool(P::StandardAutoTime) ? 1 : 0);
        // The LTE values have no controls in this dialog. They are kept in members, from which the
        // LTE dialog starts and which Apply sends back.
        lteBandwidthType = GetInt(P::LTEBandwidthType);
        lteCyclicPrefixType = GetInt(P::LTECyclicPrefixType);
        lteModulationType = GetInt(P::LTEModulationType);
    });
}

void CKLVStandardSearchDlg::OnStepChange(CKUnitsButton* button, int editId)
{
    // Only a change made by the user should turn stepping on; fills from code are ignored, units
    // check included.
    if (filling)
        return;
    SetCheck(IDC_SS_STEP_ON, 1);
    CKUnitsButton::CheckEditForUnits(button, this, editId);
}

void CKLVStandardSearchDlg::OnTimeChange(CKUnitsButton* button, int editId)
{
    // The same guard for the automatic time box, so its place in the fill order does not matter in
    // this dialog.
    if (filling)
        return;
    SetCheck(IDC_SS_AUTO_TIME, 0);
    CKUnitsButton::CheckEditForUnits(button, this, editId);
}

// Opens the LTE dialog on copies of the two types and takes them back only after IdOk, so a cancel
// changes neither the members nor the session.
void CKLVStandardSearchDlg::OnLTEParamsButton()
{
    Reported("OnLTEParamsButton", [&] {
        CKLVLTEParamsDlg dlg;
        dlg.bandwidthType = lteBandwidthType;
        dlg.cyclicPrefixType = lteCyclicPrefixType;
        // Points at a local object, so it must be null again before this scope is left; hence the
        // reset both on the normal path and in the catch, which then passes the error on.
        lteDlg = &dlg;
        int result = -1;
        try {
            result = dlg.DoModal(this);
        } catch (...) {
            lteDlg = nullptr;
            throw;
        }
        lteDlg = nullptr;
        if (result != plat::IdOk)
            return;
        lteBandwidthType = dlg.bandwidthType;
        lteCyclicPrefixType = dlg.cyclicPrefixType;
        // The choice is the session's from here, whether or not LTE is
        // ticked at Apply: the next showing reads it back from there.
        if (Session()) {
            // Guarded because the LTE dialog can be opened without a session; the choice then
            // stays in the members until Apply.
            Set(P::LTEBandwidthType, lteBandwidthType);
            Set(P::LTECyclicPrefixType, lteCyclicPrefixType);
        }
    });
}

void CKLVStandardSearchDlg::OnApplyButton()
{
    if (!Session())
        return;
    Reported("OnApplyButton", [&] {
        Set(P::StandardOn, true);
        Set(P::WaveformOn, false);
        Set(P::CarrierOn, false);
        Set(P::StandardConfidence, ReadFloat(IDC_SS_CONFIDENCE, "Confidence Limit"));
        Set(P::StandardCarrierFreq, ReadDouble(IDC_SS_CARRIER_FREQ, carrierUnits.get(), "Carrier Frequency"));
        // The range and increment are read only while stepping is on; otherwise the session keeps
        // its old ones.
        const bool stepping = GetCheck(IDC_SS_STEP_ON) == 1;
        Set(P::StandardStepOn, stepping);
        if (stepping) {
            Set(P::StandardStepRange, ReadDouble(IDC_SS_STEP_RANGE, rangeUnits.get(), "Frequency range"));
            Set(P::StandardStepIncrement,
                ReadDouble(IDC_SS_STEP_INCREMENT, incrementUnits.get(), "Frequency increment"));
        }
        // Adds up the bits that OnShowWindow takes apart: GSM and LTE ticked give 1 | 8 = 9.
        int types = 0;
        types |= GetCheck(IDC_SS_GSM) == 1 ? 1 : 0;
        types |= GetCheck(IDC_SS_EDGE) == 1 ? 2 : 0;
        types |= GetCheck(IDC_SS_80211AG) == 1 ? 4 : 0;
        types |= GetCheck(IDC_SS_LTE) == 1 ? 8 : 0;
        // A search needs at least one standard. The error is thrown as a pointer, so a handler has
        // to catch CKError*.
        if (types == 0)
            throw new CKError(kNoStandard);
        Set(P::StandardType, types);
        // Tests the LTE bit alone: 9 & 8 is 8, so the types are sent, while 5 & 8 is 0 and they
        // are not.
        if (types & 8) {
            // The session's copy, which an LTE search builds its reference
            // from; the session refuses a bad type.
            Set(P::LTEBandwidthType, lteBandwidthType);
            // No dialog here edits the modulation type; this returns the value OnShowWindow read.
            Set(P::LTEModulationType, lteModulationType);
            Set(P::LTECyclicPrefixType, lteCyclicPrefixType);
        }
        const bool autoTime = GetCheck(IDC_SS_AUTO_TIME) == 1;
        Set(P::StandardAutoTime, autoTime);
        if (!autoTime) {
            const double start = ReadDouble(IDC_SS_START, startUnits.get(), "Start");
            const double stop = ReadDouble(IDC_SS_STOP, stopUnits.get(), "Stop");
            // On false the lambda ends before the times are sent and before Applied().
            if (!StopAfterStart(start, stop))
                return;
            Set(P::StandardStartTime, start);
            Set(P::StandardStopTime, stop);
        }
        Applied();
    });
}

// ---- Waveform Search ----

CKLVWaveformSearchDlg::CKLVWaveformSearchDlg() : CKLVSearchDlg(WaveformSearchTemplate(), "CKLVWaveformSearchDlg")
{
    Bind(IDC_WS_APPLY, plat::Notify::Clicked, [this] { OnApplyButton(); });
    Bind(IDC_WS_BROWSE, plat::Notify::Clicked, [this] { OnBrowseButton(); });
    Bind(IDC_WS_FREQ_SHIFT, plat::Notify::Changed,
         [this] { CKUnitsButton::CheckEditForUnits(shiftUnits.get(), this, IDC_WS_FREQ_SHIFT); });
    Bind(IDC_WS_START, plat::Notify::Changed, [this] { OnTimeChange(startUnits.get(), IDC_WS_START); });
    Bind(IDC_WS_START_UNITS, plat::Notify::Clicked, [this] { OnTimeChange(startUnits.get(), IDC_WS_START); });
    Bind(IDC_WS_STOP, plat::Notify::Changed, [this] { OnTimeChange(stopUnits.get(), IDC_WS_STOP); });
    Bind(IDC_WS_STOP_UNITS, plat::Notify::Clicked, [this] { OnTimeChange(stopUnits.get(), IDC_WS_STOP); });
}

CKLVWaveformSearchDlg::~CKLVWaveformSearchDlg() = default;

bool CKLVWaveformSearchDlg::OnInitDialog()
{
    // Made ahead of the texts, because filling the edits runs handlers that pass these buttons on.
    shiftUnits = MakeUnits(IDC_WS_FREQ_SHIFT_UNITS_FRAME, IDC_WS_FREQ_SHIFT_UNITS, UnitsType::MHz);
    startUnits = MakeUnits(IDC_WS_START_UNITS_FRAME, IDC_WS_START_UNITS, UnitsType::MSec);
    stopUnits = MakeUnits(IDC_WS_STOP_UNITS_FRAME, IDC_WS_STOP_UNITS, UnitsType::MSec);
    SetItemText(IDC_WS_CONFIDENCE, "90.0");
    for (int edit : {IDC_WS_FREQ_SHIFT, IDC_WS_START, IDC_WS_STOP})
        SetItemText(edit, "0.0");
    // Follows the loop above, whose start and stop fills clear this box.
    SetCheck(IDC_WS_AUTO_TIME, 1);
    return true;
}

std::optional<CKLVSearchDlg::TimeFields> CKLVWaveformSearchDlg::Times() const
{
    return TimeFields{IDC_WS_START, IDC_WS_STOP, IDC_WS_AUTO_TIME, startUnits.get(), stopUnits.get(),
                      P::WaveformStartTime, P::WaveformStopTime, P::WaveformAutoTime};
}

void CKLVWaveformSearchDlg::OnShowWindow(bool show)
{
    if (!show || !Session())
        return;
    CenterWindow();
    Reported("OnShowWindow", [&] {
        ShowFloat(IDC_WS_CONFIDENCE, GetFloat(P::WaveformConfidence));
        ShowValue(IDC_WS_FREQ_SHIFT, *shiftUnits, GetDouble(P::WaveformCarrierFreq));
        // The file name lives with the data manager, not the session. If that thread is absent,
        // the name is skipped and the other controls are still filled.
        if (CKUIThread* data = gDataMgrThread) {
            std::string name;
            data->GetParam(name, static_cast<int>(DataMgrParam::WaveformFile));
            // An empty answer does not erase a file that was chosen with Browse but not applied
            // yet.
            if (!name.empty()) {
                waveformFileName = name;
                SetItemText(IDC_WS_FILE_NAME, name);
            }
        }
        ShowValue(IDC_WS_START, *startUnits, GetDouble(P::WaveformStartTime));
        ShowValue(IDC_WS_STOP, *stopUnits, GetDouble(P::WaveformStopTime));
        // After both times, as filling them unticks it.
        SetCheck(IDC_WS_AUTO_TIME, GetBool(P::WaveformAutoTime) ? 1 : 0);
        SetCheck(IDC_WS_RIGOROUS, GetBool(P::WaveformRigorousNorm) ? 1 : 0);
    });
}

void CKLVWaveformSearchDlg::OnTimeChange(CKUnitsButton* button, int editId)
{
    SetCheck(IDC_WS_AUTO_TIME, 0);
    CKUnitsButton::CheckEditForUnits(button, this, editId);
}

// Only remembers and shows the path; the data manager gets it at Apply. A cancelled file dialog
// returns no value and keeps the earlier choice.
void CKLVWaveformSearchDlg::OnBrowseButton()
{
    Reported("OnBrowseButton", [&] {
        plat::FileDialogRequest request;
        request.filter = kFilter;
        request.filterIndex = 1;
        request.pathMustExist = true;
        request.fileMustExist = true;
        std::optional<std::string> chosen = plat::Prompter::Current().FileDialog(request);
        if (!chosen)
            return;
        waveformFileName = *chosen;
        SetItemText(IDC_WS_FILE_NAME, waveformFileName);
    });
}

void CKLVWaveformSearchDlg::OnApplyButton()
{
    // Apply needs both the data manager, for the file, and the session, for the rest; if either is
    // absent nothing is sent.
    CKUIThread* data = gDataMgrThread;
    if (!data || !Session())
        return;
    Reported("OnApplyButton", [&] {
        // Checked before the first Set, so that without a file no setting changes and the search
        // mode stays as it was.
        if (waveformFileName.empty())
            throw new CKError(kNoFile);
        Set(P::WaveformOn, true);
        Set(P::CarrierOn, false);
        Set(P::StandardOn, false);
        Set(P::WaveformConfidence, ReadFloat(IDC_WS_CONFIDENCE, "Confidence Limit"));
        Set(P::WaveformCarrierFreq, ReadDouble(IDC_WS_FREQ_SHIFT, shiftUnits.get(), "Frequency shift"));
        // Sends the remembered name, not the text of the control, so waveformFileName and the
        // shown name have to be updated together, as Browse and OnShowWindow do.
        data->SetParam(waveformFileName.c_str(), static_cast<int>(DataMgrParam::WaveformFile), 0);
        const bool autoTime = GetCheck(IDC_WS_AUTO_TIME) == 1;
        Set(P::WaveformAutoTime, autoTime);
        if (!autoTime) {
            const double start = ReadDouble(IDC_WS_START, startUnits.get(), "Start");
            const double stop = ReadDouble(IDC_WS_STOP, stopUnits.get(), "Stop");
            if (!StopAfterStart(start, stop))
                return;
            Set(P::WaveformStartTime, start);
            Set(P::WaveformStopTime, stop);
        }
        // Comes after the time check, so a rejected start and stop also leaves this setting
        // unsent.
        Set(P::WaveformRigorousNorm, GetCheck(IDC_WS_RIGOROUS) == 1);
        Applied();
    });
}
