/*
 * Runs the dialog that gathers an IQ export's settings and hands them to the export thread. Each
 * showing loads the controls from the session, or the two times from the spectrogram's markers,
 * and nothing goes back until Export is pressed. Times are seconds everywhere except in the edits,
 * where each is divided by the factor of its unit button; ShowTime and ReadTime are the two
 * directions of that conversion. Browse settles the output name and clears any overwriting with
 * the user, and Export then sends that stored name, the switches and the times before it posts the
 * start message.
 */
#include "recording/CKLVExportDlg.h"

#include "framework/CKBoundParamIds.h"
#include "framework/CKError.h"
#include "framework/CKNumberText.h"
#include "framework/CKUIThread.h"
#include "framework/CKUnitsButton.h"
#include "platform/Prompter.h"
#include "recording/CKLVExportSession.h"
#include "recording/CKReported.h"
#include "recording/InputFileType.h"
#include "resources/LVDialogTemplates.h"
#include "resources/LVResourceIds.h"

#include <cmath>
#include <filesystem>
#include <utility>

namespace {

using namespace res;

// The extension each Browse filter appends (index 1 to 7), empty for none.
constexpr const char* kFilterExtensions[] = {"", "", ".kiq", ".tiq", ".mat", ".wdf", ".bin", ".txt"};

int Param(ExportParam id)
{
    return static_cast<int>(id);
}

// The template rectangle of a control, for what is created in its place.
plat::Rect TemplateRect(const plat::DialogTemplate& tpl, int id)
{
    // Templates give a corner and a size while plat::Rect wants two corners: x 10 with cx 40
    // becomes left 10, right 50.
    for (const plat::ControlTemplate& c : tpl.controls)
        if (c.id == id)
            return plat::Rect{c.x, c.y, c.x + c.cx, c.y + c.cy};
    // An id the template lacks yields a default rectangle, not an error.
    return plat::Rect{};
}

} // namespace

CKLVExportDlg::CKLVExportDlg() : CKLVModelessDlg(ExportDlgTemplate())
{
    Bind(IDC_EXPORT_BROWSE, plat::Notify::Clicked, [this] { OnBrowseButton(); });
    Bind(IDC_EXPORT_EXPORT, plat::Notify::Clicked, [this] { OnExportButton(); });
    Bind(IDC_EXPORT_CANCEL, plat::Notify::Clicked, [this] { HideDialog(); });
    Bind(IDC_EXPORT_START_TIME, plat::Notify::Changed, [this] { OnStartTimeChange(); });
    // A new unit changes the time meant by the same digits, so a click on the unit button is
    // handled like typing in the edit.
    Bind(IDC_EXPORT_START_UNITS, plat::Notify::Clicked, [this] { OnStartTimeChange(); });
    Bind(IDC_EXPORT_STOP_TIME, plat::Notify::Changed, [this] { OnStopTimeChange(); });
    Bind(IDC_EXPORT_STOP_UNITS, plat::Notify::Clicked, [this] { OnStopTimeChange(); });
}

CKLVExportDlg::~CKLVExportDlg()
{
    // The buttons let go of their controls first.
    startUnitsButton.reset();
    stopUnitsButton.reset();
}

bool CKLVExportDlg::OnInitDialog()
{
    // Both buttons must exist before a time is shown or read: ShowSessionSettings and
    // OnExportButton dereference them without a test.
    startUnitsButton = std::make_unique<CKUnitsButton>(UnitsType::USec);
    stopUnitsButton = std::make_unique<CKUnitsButton>(UnitsType::USec);
    startUnitsButton->Create(this, TemplateRect(Template(), IDC_EXPORT_START_UNITS_FRAME), IDC_EXPORT_START_UNITS);
    stopUnitsButton->Create(this, TemplateRect(Template(), IDC_EXPORT_STOP_UNITS_FRAME), IDC_EXPORT_STOP_UNITS);
    startUnitsButton->SetUnitsType(UnitsType::MSec);
    stopUnitsButton->SetUnitsType(UnitsType::MSec);
    SetItemText(IDC_EXPORT_FILE_NAME, "");
    // The times first: a changed time unchecks "All time".
    SetItemText(IDC_EXPORT_START_TIME, "0.0");
    SetItemText(IDC_EXPORT_STOP_TIME, "0.0");
    SetCheck(IDC_EXPORT_AGILENT_FORMAT, 0);
    SetCheck(IDC_EXPORT_ALL_TIME, 1);
    return true;
}

std::string CKLVExportDlg::WithFilterExtension(const std::string& name, int filterIndex)
{
    // This range keeps the index inside the eight-entry table, whose entry 0 only fills the place
    // below the first filter.
    if (filterIndex < 1 || filterIndex > 7)
        return name;
    const std::string ext = kFilterExtensions[filterIndex];
    // The export session picks the format by the ending of the file name; a
    // name that already ends in the filter's extension, or names the other
    // file of the filter's pair (".whr", ".bin.txt"), is written as it is.
    if (ext.empty() || CKRecordingName::LastComponentEndsWith(name.c_str(), ext) ||
        (!CKRecordingName::PairEnding(name).empty() &&
         CKLVExportSession::FormatOfName(name) == CKLVExportSession::FormatOfName(ext)))
        return name;
    // A different known ending is kept and added to: "run.mat" under filter 3 becomes
    // "run.mat.tiq", which is then exported as TIQ.
    return name + ext;
}

void CKLVExportDlg::OnShowWindow(bool show)
{
    CKUIThread* exporter = gExportSessionThread;
    if (!show || !exporter)
        return;
    CenterWindow();
    // Reloading at each showing replaces switches and times edited earlier but not exported. The
    // chosen file name is not reloaded and stays from the last Browse.
    ShowSessionSettings("CKLVExportDlg::OnShowWindow");
}

void CKLVExportDlg::RefreshSettings()
{
    // The markers' span was the last recording's.
    useMarkerTimes = false;
    ShowSessionSettings("CKLVExportDlg::RefreshSettings");
}

void CKLVExportDlg::ShowSessionSettings(const char* where)
{
    CKUIThread* exporter = gExportSessionThread;
    if (!exporter)
        return;
    CKReported(where, [&] {
        bool agilent = false;
        exporter->GetParam(agilent, Param(ExportParam::AgilentFormat), 0);
        SetCheck(IDC_EXPORT_AGILENT_FORMAT, agilent ? 1 : 0);
        double start = 0.0, stop = 0.0;
        const bool markers = useMarkerTimes && MarkerTimes(start, stop);
        if (!markers) {
            // A marker request that failed halfway may have filled only one of the two times, so
            // both are fetched again here.
            exporter->GetParam(start, Param(ExportParam::StartTime), 0);
            exporter->GetParam(stop, Param(ExportParam::StopTime), 0);
        }
        // Nothing makes the first marker the earlier one, and Export refuses a start that is not
        // before the stop.
        if (stop < start)
            std::swap(start, stop);
        ShowTime(IDC_EXPORT_START_TIME, *startUnitsButton, start);
        ShowTime(IDC_EXPORT_STOP_TIME, *stopUnitsButton, stop);
        // Must stay below the two ShowTime calls, because the change handlers they set off clear
        // this box. A span taken from markers never counts as all time, whatever the session says.
        bool allTime = false;
        exporter->GetParam(allTime, Param(ExportParam::AllTime), 0);
        SetCheck(IDC_EXPORT_ALL_TIME, !markers && allTime ? 1 : 0);
    });
}

bool CKLVExportDlg::MarkerTimes(double& start, double& stop) const
{
    // When the markers cannot be had the dialog offers the session's times
    // instead; the user, who asked for the markers' span, is told why.
    CKUIThread* spectrogram = gSpgmMgrThread;
    if (!spectrogram)
        return false;
    try {
        spectrogram->GetParam(start, CKBoundParamId::kSpgmMgrMarkerTime, 0);
        spectrogram->GetParam(stop, CKBoundParamId::kSpgmMgrMarkerTime, 1);
    } catch (CKError* e) {
        e->AddFunctionName("CKLVExportDlg::MarkerTimes");
        e->ReportAndDelete();
        return false;
    }
    // A marker time that is not finite also falls back to the session's times, but without a
    // message.
    return std::isfinite(start) && std::isfinite(stop);
}

void CKLVExportDlg::ShowTime(int editId, CKUnitsButton& button, double seconds)
{
    // The unit has to be picked first, since both the decimals and the factor depend on it. With
    // milliseconds selected, 0.0025 s is divided by 0.001 and shown as 2.5, with the decimals the
    // button gives for a resolution of 1 ns.
    button.SelectUnitsForValue(seconds);
    const int decimals = button.GetNumDecimals(1e-9);
    SetItemText(editId, CKNumberText::FormatFixed(seconds / button.GetUnitsFactor(), decimals));
}

double CKLVExportDlg::ReadTime(int editId, const CKUnitsButton& button, const char* invalid) const
{
    // A unit letter has left the edit as it was typed: what stays must be one
    // number, or "0,5" would export from 0.
    double value = 0.0;
    // The product is tested, so the value in seconds is known to be finite too. A negative number
    // passes here and is refused by the session's own setters.
    if (!CKNumberText::ParseDouble(GetItemText(editId), value) || !std::isfinite(value * button.GetUnitsFactor()))
        throw new CKError(invalid);
    return value * button.GetUnitsFactor();
}

void CKLVExportDlg::OnStartTimeChange()
{
    SetCheck(IDC_EXPORT_ALL_TIME, 0);
    CKUnitsButton::CheckEditForUnits(startUnitsButton.get(), this, IDC_EXPORT_START_TIME);
}

void CKLVExportDlg::OnStopTimeChange()
{
    SetCheck(IDC_EXPORT_ALL_TIME, 0);
    CKUnitsButton::CheckEditForUnits(stopUnitsButton.get(), this, IDC_EXPORT_STOP_TIME);
}

bool CKLVExportDlg::MayReplace(const std::vector<std::string>& files) const
{
    std::vector<std::string> existing;
    for (const std::string& f : files) {
        std::error_code ec;
        // The error_code overload does not throw for a path that cannot be examined; such a file
        // counts as absent and raises no question.
        if (std::filesystem::exists(f, ec))
            existing.push_back(f);
    }
    if (existing.empty())
        return true;
    plat::MessageBoxRequest box;
    for (const std::string& f : existing)
        box.text += f + "\n";
    box.text += existing.size() == 1 ? "already exists.\nDo you want to replace it?"
                                     : "already exist.\nDo you want to replace them?";
    box.caption = "Confirm Save As";
    box.buttons = plat::Buttons::YesNo;
    box.icon = plat::Icon::Warning;
    // Only an explicit Yes allows replacing; any other answer sends Browse back to the file
    // chooser.
    return plat::Prompter::Current().MessageBox(box) == plat::Answer::Yes;
}

void CKLVExportDlg::OnBrowseButton()
{
    CKReported("CKLVExportDlg::OnBrowseButton", [&] {
        plat::FileDialogRequest request;
        request.save = true;
        request.filter = kFilter;
        request.filterIndex = 1;
        request.pathMustExist = true;
        // The dialog's own question would be about the name before the
        // filter's extension is added, and about one file of a pair: the
        // question below is about every file the export will write.
        request.overwritePrompt = false;
        plat::Prompter& prompter = plat::Prompter::Current();
        // Repeats until a name is accepted or the chooser is cancelled. A declined name is offered
        // again with its filter, and cancelling leaves the earlier choice untouched.
        for (;;) {
            std::optional<plat::FileChoice> chosen = prompter.ChooseFile(request);
            if (!chosen)
                return;
            const std::string name = WithFilterExtension(chosen->path, chosen->filterIndex);
            if (!MayReplace(CKLVExportSession::OutputFileNames(name))) {
                request.defaultName = name;
                request.filterIndex = chosen->filterIndex;
                continue;
            }
            outputFileName = name;
            SetItemText(IDC_EXPORT_FILE_NAME, name);
            return;
        }
    });
}

void CKLVExportDlg::OnExportButton()
{
    CKUIThread* exporter = gExportSessionThread;
    if (!exporter)
        return;
    CKReported("CKLVExportDlg::OnExportButton", [&] {
        if (outputFileName.empty())
            throw new CKError(kNoOutputFile);
        // The session marks its settings changed even for an unchanged name, so an export still
        // being set up or running begins again from its first step.
        exporter->SetParam(outputFileName.c_str(), Param(ExportParam::FileName), 0);
        exporter->SetParam(GetCheck(IDC_EXPORT_AGILENT_FORMAT) == 1, Param(ExportParam::AgilentFormat), 0);
        const bool allTime = GetCheck(IDC_EXPORT_ALL_TIME) == 1;
        exporter->SetParam(allTime, Param(ExportParam::AllTime), 0);
        // With all time set the edits are not read, so their text cannot stop the export. The
        // session works out the span itself: 1001 points at 1000 Hz run from 0 to 1.0 s.
        if (!allTime) {
            const double start = ReadTime(IDC_EXPORT_START_TIME, *startUnitsButton,
                                          "The start time is not a number. Please enter a valid start time.");
            const double stop = ReadTime(IDC_EXPORT_STOP_TIME, *stopUnitsButton,
                                         "The stop time is not a number. Please enter a valid stop time.");
            // Equal times are refused as well. Returning here skips HideDialog, which leaves the
            // entries on screen to be corrected.
            if (!(start < stop)) {
                WarningBox(kStopNotAfterStart, kCaption);
                return;
            }
            exporter->SetParam(Param(ExportParam::StartTime), 0, start);
            exporter->SetParam(Param(ExportParam::StopTime), 0, stop);
        }
        // Posted after the settings so that the start finds them in place. An error raised above
        // or by the post itself skips the hiding, and the dialog stays open.
        exporter->PutMessage(MsgSessionStart, 0, 0);
        HideDialog();
    });
}
