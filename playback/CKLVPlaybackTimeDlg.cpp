// The Time Settings page of the playback control sheet.

#include "playback/CKLVPlaybackPages.h"

#include "framework/CKError.h"
#include "framework/CKNumberText.h"
#include "framework/CKUIThread.h"
#include "playback/CKLVPlaybackPageText.h"
#include "playback/CKLVPlaybackPeers.h"
#include "playback/CKLVPlaybackRequests.h"
#include "resources/LVPlaybackDlgTemplates.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

using namespace res;
namespace req = CKLVPlaybackRequests;
using lvpages::ReadNumber;

namespace {

// The width in %02d is a minimum: 7 becomes "07", while 123 stays "123". Sixteen bytes hold the
// longest 32-bit int with its sign and terminator.
std::string TwoDigits(int v)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", v);
    return buffer;
}

// "yyyy-mm-dd" or "hh:mm:ss": three whole numbers with `separator` between
// them, blanks around each, and nothing after the third ("11:22:33.5" is no
// time, where its leading digits would be 11:22:33).
bool ScanTriple(const std::string& text, char separator, int out[3])
{
    // The scan below works on a C string and would stop at an embedded NUL, so whatever follows
    // one would go unnoticed.
    if (text.find('\0') != std::string::npos)
        return false;
    const char* p = text.c_str();
    // The view points at the by-value parameter, which lives as long as the scan does.
    const std::string_view ends(&separator, 1);
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            while (CKNumberText::IsBlank(*p))
                ++p;
            // A match steps past the separator. At the end of the text the terminator fails the
            // comparison and the function returns before p is read again.
            if (*p++ != separator)
                return false;
        }
        // Ranges are not looked at here: "2024-13-40" scans to 2024, 13 and 40, and ReadTimeOrigin
        // judges them. On failure the numbers scanned so far stay in out.
        if (!CKNumberText::ScanWholeInt(p, out[i], i < 2 ? ends : std::string_view()))
            return false;
    }
    while (CKNumberText::IsBlank(*p))
        ++p;
    return *p == '\0';
}

} // namespace

// The unit buttons are made with the page, before its window exists, and are tied to their
// controls in OnInitDialog. Points in time start out in seconds, the increment, jump, width and
// spacing in microseconds.
CKLVPlaybackTimeDlg::CKLVPlaybackTimeDlg()
    : PropertyPage(PlaybackTimeTemplate()), startUnits(std::make_unique<CKUnitsButton>(UnitsType::Sec)),
      stopUnits(std::make_unique<CKUnitsButton>(UnitsType::Sec)),
      overviewStartUnits(std::make_unique<CKUnitsButton>(UnitsType::Sec)),
      overviewStopUnits(std::make_unique<CKUnitsButton>(UnitsType::Sec)),
      incrementUnits(std::make_unique<CKUnitsButton>(UnitsType::USec)),
      jumpUnits(std::make_unique<CKUnitsButton>(UnitsType::USec)),
      widthUnits(std::make_unique<CKUnitsButton>(UnitsType::USec)),
      spacingUnits(std::make_unique<CKUnitsButton>(UnitsType::USec))
{
}

// The window goes while the members still exist: handlers bound in OnInitDialog hold this page and
// raw pointers to its unit buttons, which are destroyed after this body.
CKLVPlaybackTimeDlg::~CKLVPlaybackTimeDlg()
{
    DestroyWindow();
}

// Ties the unit buttons to the window, fills in placeholder values and then binds the handlers
// that turn an automatic setting off once its value is edited. RefreshSettings later replaces the
// placeholders.
bool CKLVPlaybackTimeDlg::OnInitDialog()
{
    // One time on the page: its edit, the control and object for its unit, and the check box that
    // an edit clears.
    struct Time {
        int edit, units;
        CKUnitsButton* button;
        int autoId;
    };
    // Check boxes are shared: playback and overview start clear the same one, as do the two stops,
    // and width and spacing both clear "all samples". A new time needs just a row here to be
    // attached and bound.
    const Time times[] = {
        {IDC_PBT_START, IDC_PBT_START_UNITS, startUnits.get(), IDC_PBT_AUTO_START},
        {IDC_PBT_STOP, IDC_PBT_STOP_UNITS, stopUnits.get(), IDC_PBT_AUTO_STOP},
        {IDC_PBT_OVERVIEW_START, IDC_PBT_OVERVIEW_START_UNITS, overviewStartUnits.get(), IDC_PBT_AUTO_START},
        {IDC_PBT_OVERVIEW_STOP, IDC_PBT_OVERVIEW_STOP_UNITS, overviewStopUnits.get(), IDC_PBT_AUTO_STOP},
        {IDC_PBT_INCREMENT, IDC_PBT_INCREMENT_UNITS, incrementUnits.get(), IDC_PBT_AUTO_INCREMENT},
        {IDC_PBT_JUMP, IDC_PBT_JUMP_UNITS, jumpUnits.get(), IDC_PBT_AUTO_JUMP},
        {IDC_PBT_WIDTH, IDC_PBT_WIDTH_UNITS, widthUnits.get(), IDC_PBT_ALL_SAMPLES},
        {IDC_PBT_SPACING, IDC_PBT_SPACING_UNITS, spacingUnits.get(), IDC_PBT_ALL_SAMPLES},
    };
    for (const Time& t : times)
        t.button->Attach(this, t.units);

    // The placeholders are written before the Bind calls below, so setting them cannot run the
    // handlers that clear the automatic boxes.
    SetItemText(IDC_PBT_TIME_POINTS, "501");
    SetItemText(IDC_PBT_START, "0");
    SetItemText(IDC_PBT_STOP, "10");
    SetItemText(IDC_PBT_INCREMENT, "1.0");
    SetItemText(IDC_PBT_JUMP, "1.0");
    for (int id : {IDC_PBT_AUTO_TIME_POINTS, IDC_PBT_AUTO_START, IDC_PBT_AUTO_STOP, IDC_PBT_AUTO_INCREMENT,
                   IDC_PBT_AUTO_JUMP, IDC_PBT_ALL_SAMPLES, IDC_PBT_APPLY_TO_OVERVIEW})
        SetCheck(id, 1);
    SetItemText(IDC_PBT_DATE, "1970-01-01");
    SetItemText(IDC_PBT_TIME, "00:00:00");
    SetItemText(IDC_PBT_MSEC, "000.000");
    CheckRadioButton(IDC_PBT_FILE_ORIGIN, IDC_PBT_THIS_ORIGIN, IDC_PBT_FILE_ORIGIN);
    CheckRadioButton(IDC_PBT_ABSOLUTE, IDC_PBT_RELATIVE, IDC_PBT_RELATIVE);

    Bind(IDC_PBT_TIME_POINTS, plat::Notify::Changed, [this] { SetCheck(IDC_PBT_AUTO_TIME_POINTS, 0); });
    for (const Time& t : times) {
        // The row is captured by value because the array is local to this function and the handler
        // outlives it. A click on the unit counts as an edit too, since the same number in another
        // unit is another time.
        auto edited = [this, t] {
            SetCheck(t.autoId, 0);
            CKUnitsButton::CheckEditForUnits(t.button, this, t.edit);
        };
        Bind(t.edit, plat::Notify::Changed, edited);
        Bind(t.units, plat::Notify::Clicked, edited);
    }
    // Typing a date, time or millisecond value implies an own origin, so the choice moves away
    // from the file's.
    for (int id : {IDC_PBT_DATE, IDC_PBT_TIME, IDC_PBT_MSEC})
        Bind(id, plat::Notify::Changed,
             [this] { CheckRadioButton(IDC_PBT_FILE_ORIGIN, IDC_PBT_THIS_ORIGIN, IDC_PBT_THIS_ORIGIN); });
    // The session's values come when the sheet is first shown: at start-up
    // the playback thread may not serve yet.
    return true;
}

// Shows a point in time, picking a unit that suits it. ReadTime is the reverse and relies on the
// unit left selected here.
void CKLVPlaybackTimeDlg::ShowTime(int editId, CKUnitsButton& units, double value)
{
    // Zero reads the same in any unit: the one shown stays.
    if (value != 0.0)
        units.SelectUnitsForValue(value);
    const double factor = units.GetUnitsFactor();
    // Larger units get more decimals so that small steps stay visible: a factor of 1 gives 6, 1e-3
    // gives 3, and 1e-6 would give 0 but is raised to 3. The 0.01 keeps a logarithm that lands
    // just below a whole number, such as 5.9999999, from being truncated to 5.
    const int decimals = std::max(3, static_cast<int>(std::trunc(std::log10(factor / 1e-6) + 0.01)));
    SetItemText(editId, CKNumberText::FormatFixed(value / factor, decimals));
}

// Unlike ShowTime, this picks the unit for zero as well and keeps three decimals whatever the
// unit: 0.0000025 at a factor of 1e-6 reads "2.500".
void CKLVPlaybackTimeDlg::ShowDuration(int editId, CKUnitsButton& units, double value)
{
    units.SelectUnitsForValue(value);
    SetItemText(editId, CKNumberText::FormatFixed(value / units.GetUnitsFactor(), 3));
}

// Scales the typed number by the unit selected now, so 2.5 at a factor of 1e-3 gives 0.0025. The
// result need not be finite; ApplyButton filters that for the increment and the jump.
double CKLVPlaybackTimeDlg::ReadTime(int editId, const CKUnitsButton& units) const
{
    return ReadNumber(*this, editId) * units.GetUnitsFactor();
}

// Just tells the user; the caller still has to return false to stop the apply.
void CKLVPlaybackTimeDlg::Refuse(const std::string& text)
{
    req::WarningBox(text, kCaption);
}

// Loads the session's settings into record and shows them. It does nothing until the window exists
// and requests can be served.
void CKLVPlaybackTimeDlg::RefreshSettings()
{
    if (!IsCreated() || !req::Available())
        return;
    try {
        // This copy is also what ApplyButton edits and sends back, so a field it does not read
        // from the page goes back as fetched here.
        record = req::GetTimeSettings();
        const CKDateTime& origin = record.timeOrigin;
        // The seconds carry the milliseconds as their fraction: 12.345 is split into 12 for the
        // time edit and 345.000 for the millisecond edit.
        const double whole = std::floor(origin.time.seconds);
        const double msec = (origin.time.seconds - whole) * 1000.0;
        // A part out of range is replaced on its own, leaving the others: day 0 of month 5 in 2020
        // shows as 2020-05-01, and a year outside 1970 to 3000 shows as 1970.
        const int day = origin.date.day >= 1 && origin.date.day <= 31 ? origin.date.day : 1;
        const int month = origin.date.month >= 1 && origin.date.month <= 12 ? origin.date.month : 1;
        const int year = origin.date.year >= 1970 && origin.date.year <= 3000 ? origin.date.year : 1970;
        SetItemText(IDC_PBT_DATE, std::to_string(year) + "-" + TwoDigits(month) + "-" + TwoDigits(day));
        SetItemText(IDC_PBT_TIME, TwoDigits(origin.time.hour) + ":" + TwoDigits(origin.time.minute) + ":" +
                                      TwoDigits(static_cast<int>(whole)));
        SetItemText(IDC_PBT_MSEC, CKNumberText::FormatFixed(msec, 3));
        // Set after the three edits above, whose change handler selects the own origin; the
        // session's choice has to be the last word.
        CheckRadioButton(IDC_PBT_FILE_ORIGIN, IDC_PBT_THIS_ORIGIN,
                         record.useFileTimeOrigin ? IDC_PBT_FILE_ORIGIN : IDC_PBT_THIS_ORIGIN);
        SetItemText(IDC_PBT_TIME_POINTS, std::to_string(record.numTimePoints));
        SetCheck(IDC_PBT_AUTO_TIME_POINTS, record.autoNumTimePoints ? 1 : 0);
        CheckRadioButton(IDC_PBT_ABSOLUTE, IDC_PBT_RELATIVE, record.absoluteTime ? IDC_PBT_ABSOLUTE : IDC_PBT_RELATIVE);
        ShowTime(IDC_PBT_START, *startUnits, record.startTime);
        ShowTime(IDC_PBT_OVERVIEW_START, *overviewStartUnits, record.overviewStartTime);
        ShowTime(IDC_PBT_STOP, *stopUnits, record.stopTime);
        ShowTime(IDC_PBT_OVERVIEW_STOP, *overviewStopUnits, record.overviewStopTime);
        // The automatic boxes follow the edits that can clear them, here and in the groups below.
        // Writing a box first would let a change notification from its edit undo it.
        SetCheck(IDC_PBT_AUTO_START, record.autoStartTime ? 1 : 0);
        SetCheck(IDC_PBT_APPLY_TO_OVERVIEW, record.applyToOverviewTimes ? 1 : 0);
        SetCheck(IDC_PBT_AUTO_STOP, record.autoStopTime ? 1 : 0);
        ShowDuration(IDC_PBT_INCREMENT, *incrementUnits, record.timeIncrement);
        ShowDuration(IDC_PBT_JUMP, *jumpUnits, record.jumpTime);
        SetCheck(IDC_PBT_AUTO_INCREMENT, record.autoTimeIncrement ? 1 : 0);
        SetCheck(IDC_PBT_AUTO_JUMP, record.autoJumpTime ? 1 : 0);
        ShowDuration(IDC_PBT_WIDTH, *widthUnits, record.overviewSampleWidth);
        ShowDuration(IDC_PBT_SPACING, *spacingUnits, record.overviewSampleSpacing);
        SetCheck(IDC_PBT_ALL_SAMPLES, record.overviewAutoSamples ? 1 : 0);
    } catch (CKError* e) {
        e->AddFunctionName("CKLVPlaybackTimeDlg::RefreshSettings");
        e->ReportAndDelete();
    }
}

// Reads the typed origin into record. On false the user has been told, the focus is on a field to
// correct, and record.timeOrigin is unchanged.
bool CKLVPlaybackTimeDlg::ReadTimeOrigin()
{
    const double msec = ReadNumber(*this, IDC_PBT_MSEC);
    // A NaN gets past this comparison and is caught by msec >= 0.0 below, ending in the general
    // message.
    if (msec >= 1000.0) {
        Refuse(lvplayback::FormatFixed(
            "time origin milliseconds component (%.3f) must be less than 1000 milliseconds.", {msec}));
        SetFocus(IDC_PBT_MSEC);
        return false;
    }
    int date[3] = {}, time[3] = {};
    // The order matters: the numbers are tested once both texts have scanned, and the month is
    // known to be 1 to 12 before DaysInMonth is asked about it.
    const bool valid = msec >= 0.0 && ScanTriple(GetItemText(IDC_PBT_DATE), '-', date) &&
                       ScanTriple(GetItemText(IDC_PBT_TIME), ':', time) && date[1] >= 1 && date[1] <= 12 &&
                       date[2] >= 1 && date[2] <= CKDate::DaysInMonth(date[1], date[0]) && time[0] >= 0 &&
                       time[0] <= 23 && time[1] >= 0 && time[1] <= 59 && time[2] >= 0 && time[2] <= 59;
    if (!valid) {
        // A typed date or time that is none (the desktop's pickers could not
        // hold one).
        Refuse("The time origin is not a valid date (yyyy-mm-dd) and time (hh:mm:ss).");
        SetFocus(IDC_PBT_DATE);
        return false;
    }
    // A year before 1971 stores a default-constructed origin, and the time typed with it is not
    // used. Otherwise the milliseconds rejoin the seconds as a fraction: 12 and 345 give 12.345.
    if (date[0] < 1971)
        record.timeOrigin = CKDateTime();
    else
        record.timeOrigin.Set(date[2], date[1], date[0], time[0], time[1], time[2] + msec / 1000.0);
    return true;
}

// Puts one time to the session's check. If it is not accepted, the reply's value replaces the
// caller's and is shown, and false ends the apply, so the user sees the replacement before
// applying again.
bool CKLVPlaybackTimeDlg::CheckTime(PlaybackCheck::Kind kind, double& value, int editId, CKUnitsButton& units)
{
    PlaybackCheck check;
    check.kind = kind;
    check.a = value;
    check = req::Check(check);
    if (check.result == 0)
        return true;
    value = check.a;
    ShowTime(editId, units, value);
    return false;
}

// Reads the page into record, checks it step by step and sends it at the very end, so a refusal on
// the way sends nothing. Record itself keeps what was read up to then. A page without a window has
// nothing to apply and counts as success.
bool CKLVPlaybackTimeDlg::ApplyButton()
{
    if (!IsCreated())
        return true;
    try {
        if (!req::Available() || !gDataMgrThread)
            return false;
        record.useFileTimeOrigin = GetCheck(IDC_PBT_FILE_ORIGIN) == 1;
        if (!record.useFileTimeOrigin && !ReadTimeOrigin())
            return false;
        record.autoNumTimePoints = GetCheck(IDC_PBT_AUTO_TIME_POINTS) == 1;
        if (!record.autoNumTimePoints)
            record.numTimePoints = lvpages::ReadInt(*this, IDC_PBT_TIME_POINTS, record.numTimePoints);
        record.autoStartTime = GetCheck(IDC_PBT_AUTO_START) == 1;
        record.applyToOverviewTimes = GetCheck(IDC_PBT_APPLY_TO_OVERVIEW) == 1;
        // With the automatic start on, both start times in record stay as they are and the edits
        // are not read.
        if (!record.autoStartTime) {
            record.startTime = ReadTime(IDC_PBT_START, *startUnits);
            if (!CheckTime(PlaybackCheck::StartTime, record.startTime, IDC_PBT_START, *startUnits))
                return false;
            // The checked start is written into the overview edit before that edit is read, so a
            // copied and a typed overview start take the same path through ReadTime and CheckTime.
            if (record.applyToOverviewTimes)
                ShowTime(IDC_PBT_OVERVIEW_START, *overviewStartUnits, record.startTime);
            record.overviewStartTime = ReadTime(IDC_PBT_OVERVIEW_START, *overviewStartUnits);
            if (!CheckTime(PlaybackCheck::OverviewStartTime, record.overviewStartTime, IDC_PBT_OVERVIEW_START,
                           *overviewStartUnits))
                return false;
        }
        record.autoStopTime = GetCheck(IDC_PBT_AUTO_STOP) == 1;
        if (!record.autoStopTime) {
            record.stopTime = ReadTime(IDC_PBT_STOP, *stopUnits);
            if (!CheckTime(PlaybackCheck::StopTime, record.stopTime, IDC_PBT_STOP, *stopUnits))
                return false;
            if (record.applyToOverviewTimes)
                ShowTime(IDC_PBT_OVERVIEW_STOP, *overviewStopUnits, record.stopTime);
            record.overviewStopTime = ReadTime(IDC_PBT_OVERVIEW_STOP, *overviewStopUnits);
            if (!CheckTime(PlaybackCheck::OverviewStopTime, record.overviewStopTime, IDC_PBT_OVERVIEW_STOP,
                           *overviewStopUnits))
                return false;
        }
        // With one side automatic the comparison still runs, using the time record already holds
        // for that side. It is skipped when both are automatic.
        if (!(record.autoStartTime && record.autoStopTime)) {
            // Equal times are refused too: start 5 and stop 5 leave nothing to play.
            if (record.startTime >= record.stopTime) {
                Refuse(lvplayback::FormatFixed("Playback stop time (%3.9f) cannot be less than or equal to playback "
                                               "start time(%3.9f).",
                                               {record.stopTime, record.startTime}));
                return false;
            }
            if (record.overviewStartTime >= record.overviewStopTime) {
                Refuse(lvplayback::FormatFixed("Overview stop time (%3.9f) cannot be less than or equal to overview "
                                               "start time(%3.9f).",
                                               {record.overviewStopTime, record.overviewStartTime}));
                return false;
            }
            // The check takes start and stop in a and b, and its reply brings the minimum duration
            // in c, which the message quotes.
            PlaybackCheck duration;
            duration.kind = PlaybackCheck::PlayDuration;
            duration.a = record.startTime;
            duration.b = record.stopTime;
            duration = req::Check(duration);
            if (duration.result != 0) {
                Refuse(lvplayback::FormatFixed(
                    "Play time duration (%3.9f) is less than the minimum play time duration(%3.9f). Please set new "
                    "start and stop times or increase the RBW value.",
                    {record.stopTime - record.startTime, duration.c}));
                return false;
            }
            // The reply is reused as the request for the overview: just the two times are
            // replaced.
            duration.a = record.overviewStartTime;
            duration.b = record.overviewStopTime;
            duration = req::Check(duration);
            if (duration.result != 0) {
                Refuse(lvplayback::FormatFixed(
                    "Overview play time duration (%3.9f) is less than the minimum overview play time "
                    "duration(%3.9f). Please set new overview start and stop times or increase the RBW value..",
                    {record.overviewStopTime - record.overviewStartTime, duration.c}));
                return false;
            }
        }
        record.autoTimeIncrement = GetCheck(IDC_PBT_AUTO_INCREMENT) == 1;
        // A value that is no number leaves the session's.
        auto keepNumber = [](double& field, double v) {
            // Neither NaN nor an infinity gets through, so the field keeps its previous number and
            // the apply goes on.
            if (std::isfinite(v))
                field = v;
        };
        if (!record.autoTimeIncrement)
            keepNumber(record.timeIncrement, ReadTime(IDC_PBT_INCREMENT, *incrementUnits));
        record.absoluteTime = GetCheck(IDC_PBT_ABSOLUTE) == 1;
        record.autoJumpTime = GetCheck(IDC_PBT_AUTO_JUMP) == 1;
        if (!record.autoJumpTime)
            keepNumber(record.jumpTime, ReadTime(IDC_PBT_JUMP, *jumpUnits));
        record.overviewAutoSamples = GetCheck(IDC_PBT_ALL_SAMPLES) == 1;
        // The width and spacing are checked even with "all samples" ticked. Unlike the time checks
        // this one does not stop the apply: the values it returns are taken over and sent.
        PlaybackCheck samples;
        samples.kind = PlaybackCheck::OverviewSamples;
        samples.a = ReadTime(IDC_PBT_WIDTH, *widthUnits);
        samples.b = ReadTime(IDC_PBT_SPACING, *spacingUnits);
        samples = req::Check(samples);
        record.overviewSampleWidth = samples.a;
        record.overviewSampleSpacing = samples.b;
        // The edits show what goes to the session when the check replaced a
        // value or could not test them.
        if (samples.result != 0 || !samples.warnings.empty()) {
            ShowDuration(IDC_PBT_WIDTH, *widthUnits, record.overviewSampleWidth);
            ShowDuration(IDC_PBT_SPACING, *spacingUnits, record.overviewSampleSpacing);
            // Restores the box after the two edits above, whose change handler clears it.
            SetCheck(IDC_PBT_ALL_SAMPLES, record.overviewAutoSamples ? 1 : 0);
        }
        req::Set(record);
        return true;
    } catch (CKError* e) {
        // An error from a request ends here: it is reported and freed, and false tells the caller
        // that the apply did not complete.
        e->AddFunctionName("CKLVPlaybackTimeDlg::ApplyButton");
        e->ReportAndDelete();
        return false;
    }
}
