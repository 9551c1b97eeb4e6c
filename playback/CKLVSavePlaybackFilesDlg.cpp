/*
 * Carries a save flag and an interval for each of two pictures, plus one folder, between the
 * playback session and the dialog's controls. Creation wires the controls once, each showing fills
 * them from the session, and Apply checks the folder, sends the values and reads the intervals
 * back. An interval in the session is the number in the edit times the factor of the units button
 * beside it. The handlers wired at creation do nothing until a showing has filled the controls.
 */
#include "playback/CKLVSavePlaybackFilesDlg.h"

#include "framework/CKError.h"
#include "framework/CKFileUtils.h"
#include "framework/CKNumberText.h"
#include "framework/CKUIThread.h"
#include "platform/Prompter.h"
#include "playback/CKLVPlaybackPageText.h"
#include "playback/CKLVPlaybackRequests.h"
#include "playback/CKLVPlaybackSession.h"
#include "resources/LVPlaybackDlgTemplates.h"

#include <filesystem>
#include <system_error>

using namespace res;

namespace {

int Id(PlaybackParam p)
{
    return static_cast<int>(p);
}

} // namespace

CKLVSavePlaybackFilesDlg::CKLVSavePlaybackFilesDlg()
    : CKLVModelessDlg(SavePlaybackFilesTemplate()), spgmUnits(std::make_unique<CKUnitsButton>(UnitsType::Sec)),
      persUnits(std::make_unique<CKUnitsButton>(UnitsType::Sec))
{
}

CKLVSavePlaybackFilesDlg::~CKLVSavePlaybackFilesDlg()
{
    // The window goes while the units buttons attached to it still exist, as members are destroyed
    // only after this body.
    DestroyWindow();
}

bool CKLVSavePlaybackFilesDlg::OnInitDialog()
{
    folder.clear();
    SetItemText(IDC_SPF_DIRECTORY, "");
    SetCheck(IDC_SPF_SPGM, 0);
    SetCheck(IDC_SPF_PERS, 0);
    SetItemText(IDC_SPF_SPGM_INTERVAL, "0.0");
    SetItemText(IDC_SPF_PERS_INTERVAL, "0.0");
    spgmUnits->Attach(this, IDC_SPF_SPGM_UNITS);
    persUnits->Attach(this, IDC_SPF_PERS_UNITS);
    struct Interval {
        int box, edit, units;
        CKUnitsButton* button;
    };
    // Both rows share one handler: typing an interval or clicking its units ticks the row's box,
    // so a box meant to stay clear has to be cleared last.
    for (const Interval& i : {Interval{IDC_SPF_SPGM, IDC_SPF_SPGM_INTERVAL, IDC_SPF_SPGM_UNITS, spgmUnits.get()},
                              Interval{IDC_SPF_PERS, IDC_SPF_PERS_INTERVAL, IDC_SPF_PERS_UNITS, persUnits.get()}}) {
        // The row is captured by value because the list it comes from ends with the loop.
        auto edited = [this, i] {
            if (!initialized)
                return;
            SetCheck(i.box, 1);
            CKUnitsButton::CheckEditForUnits(i.button, this, i.edit);
        };
        Bind(i.edit, plat::Notify::Changed, edited);
        Bind(i.units, plat::Notify::Clicked, edited);
    }
    Bind(IDC_SPF_BROWSE, plat::Notify::Clicked, [this] { OnBrowse(); });
    Bind(IDC_SPF_APPLY, plat::Notify::Clicked, [this] { OnApplyButton(); });
    return true;
}

// The unit is picked first because the text is scaled by the factor of the unit then selected.
// With three decimals the text can be off by half a thousandth of that unit, which Apply allows
// for.
void CKLVSavePlaybackFilesDlg::ShowInterval(int editId, CKUnitsButton& units, double value)
{
    units.SelectUnitsForValue(value);
    SetItemText(editId, CKNumberText::FormatFixed(value / units.GetUnitsFactor(), 3));
}

void CKLVSavePlaybackFilesDlg::OnShowWindow(bool show)
{
    CKUIThread* playback = gPlaybackSessionThread;
    if (!show || !playback)
        return;
    try {
        initialized = false;
        CenterWindow();
        std::string name;
        playback->GetParam(name, Id(PlaybackParam::SaveDirectoryName));
        SetItemText(IDC_SPF_DIRECTORY, name);
        bool on = false;
        double interval = 0.0;
        playback->GetParam(on, Id(PlaybackParam::SaveScrlSpgm), 0);
        SetCheck(IDC_SPF_SPGM, on ? 1 : 0);
        playback->GetParam(interval, Id(PlaybackParam::ScrlSpgmSaveInterval), 0);
        ShowInterval(IDC_SPF_SPGM_INTERVAL, *spgmUnits, interval);
        playback->GetParam(on, Id(PlaybackParam::SavePersSpec), 0);
        SetCheck(IDC_SPF_PERS, on ? 1 : 0);
        playback->GetParam(interval, Id(PlaybackParam::PersSpecSaveInterval), 0);
        ShowInterval(IDC_SPF_PERS_INTERVAL, *persUnits, interval);
        initialized = true;
    } catch (CKError* e) {
        e->AddFunctionName("CKLVSavePlaybackFilesDlg::OnShowWindow");
        e->ReportAndDelete();
    }
}

void CKLVSavePlaybackFilesDlg::OnBrowse()
{
    try {
        // A file-saving dialog serves to pick a folder: the name is a filler and only the path is
        // kept. The choice reaches the session with Apply.
        plat::FileDialogRequest request;
        request.save = true;
        request.defaultName = kBrowseName;
        request.pathMustExist = true;
        std::optional<std::string> chosen = plat::Prompter::Current().FileDialog(request);
        if (!chosen)
            return;
        std::string path;
        if (CKFileUtils::GetPath(chosen->c_str(), path))
            SetItemText(IDC_SPF_DIRECTORY, path);
    } catch (CKError* e) {
        e->AddFunctionName("CKLVSavePlaybackFilesDlg::OnBrowse");
        e->ReportAndDelete();
    }
}

void CKLVSavePlaybackFilesDlg::OnApplyButton()
{
    CKUIThread* playback = gPlaybackSessionThread;
    if (!playback)
        return;
    try {
        const bool saveSpgm = GetCheck(IDC_SPF_SPGM) == 1;
        const bool savePers = GetCheck(IDC_SPF_PERS) == 1;
        folder = GetItemText(IDC_SPF_DIRECTORY);
        std::error_code ec;
        // The error_code overload gives false for a path that cannot be examined; the throwing one
        // would raise an exception that the CKError* handler below does not catch.
        const bool isFolder = !folder.empty() && std::filesystem::is_directory(folder, ec);
        // Checked before anything is sent: the session would take a folder
        // it cannot write into and fail only at the first save.
        if ((saveSpgm || savePers) && !isFolder) {
            CKLVPlaybackRequests::WarningBox("Please enter a directory.", kCaption);
            return;
        }
        bool raised = false;
        struct Kind {
            bool save;
            int edit;
            CKUnitsButton& units;
            PlaybackParam interval, flag;
        };
        for (const Kind& k :
             {Kind{saveSpgm, IDC_SPF_SPGM_INTERVAL, *spgmUnits, PlaybackParam::ScrlSpgmSaveInterval,
                   PlaybackParam::SaveScrlSpgm},
              Kind{savePers, IDC_SPF_PERS_INTERVAL, *persUnits, PlaybackParam::PersSpecSaveInterval,
                   PlaybackParam::SavePersSpec}}) {
            // A cleared box switches its saving off and sends no interval, whatever the edit
            // holds.
            if (!k.save) {
                playback->SetParam(false, Id(k.flag), 0);
                continue;
            }
            const double factor = k.units.GetUnitsFactor();
            const double v = lvpages::ReadNumber(*this, k.edit) * factor;
            // The interval goes before the flag, so that saving is not switched on with the old
            // interval.
            playback->SetParam(Id(k.interval), 0, v);
            playback->SetParam(true, Id(k.flag), 0);
            double d = 0.0;
            playback->GetParam(d, Id(k.interval), 0);
            // The slack is half of the last decimal shown. With a factor of 1, 0.1 typed and
            // 0.2503 read back, 0.2503 exceeds 0.1005 and the edit gets 0.250. The next Apply
            // sends 0.25, and 0.2503 read back is within 0.2505, so the dialog closes instead of
            // beeping again.
            if (d > v + 0.0005 * factor) {
                ShowInterval(k.edit, k.units, d);
                raised = true;
            }
        }
        // Without a box ticked there is nothing to save into a folder.
        if (isFolder)
            playback->SetParam(folder.c_str(), Id(PlaybackParam::SaveDirectoryName), 0);
        if (raised) {
            CKLVPlaybackRequests::Beep();
            return;
        }
        HideDialog();
    } catch (CKError* e) {
        e->AddFunctionName("CKLVSavePlaybackFilesDlg::OnApplyButton");
        e->ReportAndDelete();
    }
}
