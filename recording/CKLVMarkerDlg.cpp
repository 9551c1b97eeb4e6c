/*
 * Shows the recording's markers in a list and turns up to two of them into playback times.
 * RefreshSettings fetches the list and drops earlier choices, a click on a marker row opens the
 * menu, and OnMarkerCommand stores a copy of the selected marker as start or stop. Nothing reaches
 * playback until OnApplyButton converts the sample indices to seconds and sends them to the
 * playback thread. Rows and markers are offset by the heading, so every lookup goes through
 * MarkerIndexOfRow.
 */
#include "recording/CKLVMarkerDlg.h"

#include "framework/CKBoundParamIds.h"
#include "framework/CKDialogType.h"
#include "framework/CKError.h"
#include "framework/CKUIThread.h"
#include "framework/CKUnitFormat.h"
#include "platform/Prompter.h"
#include "recording/CKFileInfo.h"
#include "recording/CKReported.h"
#include "resources/LVDialogTemplates.h"
#include "resources/LVResourceIds.h"
#include "signal/CKFileMarker.h"

#include <algorithm>
#include <optional>

namespace {

using namespace res;

CKUIThread& Playback()
{
    // A missing playback thread becomes an error that the calling handler's CKReported receives,
    // instead of a null dereference.
    if (!gPlaybackSessionThread)
        throw new CKError(CKThreadQueue::kNotServingText);
    return *gPlaybackSessionThread;
}

// One list line, its fields separated by tabs in the order of kHeading.
std::string Row(int number, const CKFileMarker& m)
{
    std::string sample = std::to_string(m.sampleIndex);
    InsertThousandsSeparators(sample);
    std::string date, time;
    // A date of all zeros means the marker has no time stamp, so the time is left blank too. The
    // tabs are still written, which keeps the columns in place.
    if (!(m.date.day == 0 && m.date.month == 0 && m.date.year == 0)) {
        date = m.date.Format();
        time = m.time.Format(9);
    }
    return std::to_string(number) + "\t" + sample + "\t" + date + "\t" + time;
}

} // namespace

CKLVMarkerDlg::CKLVMarkerDlg() : CKLVModelessDlg(MarkerDlgTemplate())
{
    Bind(IDC_MARKER_APPLY, plat::Notify::Clicked, [this] { OnApplyButton(); });
    Bind(IDC_MARKER_CANCEL, plat::Notify::Clicked, [this] { HideDialog(); });
    Bind(IDC_MARKER_LIST, plat::Notify::SelChanged, [this] { OnSelChange(); });
}

CKLVMarkerDlg::~CKLVMarkerDlg() = default;

bool CKLVMarkerDlg::OnInitDialog()
{
    SetItemText(IDC_MARKER_COUNT, "");
    SetTabStops(IDC_MARKER_LIST, {kTabStop});
    // Built once and reused by each pop-up; the ids are those OnMarkerCommand tells apart.
    popupMenu = {plat::MenuItem::Command(ID_MARKER_SET_PLAYBACK_START, "Set Playback Start"),
                 plat::MenuItem::Command(ID_MARKER_SET_PLAYBACK_STOP, "Set Playback Stop")};
    return true;
}

void CKLVMarkerDlg::OnShowWindow(bool show)
{
    if (!show)
        return;
    CenterWindow();
    // Each showing therefore starts with no start or stop chosen.
    RefreshSettings();
}

void CKLVMarkerDlg::RefreshSettings()
{
    // The old state goes before the request and outside CKReported. If the fetch fails, the dialog
    // is left empty and not with markers of an earlier recording.
    startMarker.reset();
    stopMarker.reset();
    ResetContent(IDC_MARKER_LIST);
    SetItemText(IDC_MARKER_COUNT, "");
    markerList.reset();
    CKReported("CKLVMarkerDlg::RefreshSettings", [&] {
        CKFileMarkerList* list = nullptr;
        CKUIThread::GetParam(list);
        // Takes ownership of the raw pointer at once, so the list is freed even if building a row
        // throws.
        std::unique_ptr<CKFileMarkerList> owned(list);
        if (owned && owned->count > 0) {
            SetItemText(IDC_MARKER_COUNT, std::to_string(owned->count));
            AddString(IDC_MARKER_LIST, kHeading);
            // The heading is row 0, so marker i lands in row i + 1 and carries that number.
            for (int i = 0; i < owned->count; ++i)
                AddString(IDC_MARKER_LIST, Row(i + 1, *owned->GetItem(i)));
        } else {
            // This text sits in row 0, which MarkerIndexOfRow rejects, so selecting it opens no
            // menu.
            AddString(IDC_MARKER_LIST, kNoneFound);
            SetItemText(IDC_MARKER_COUNT, "0");
        }
        // Stored last: if adding the rows fails midway, markerList stays null and the rows already
        // shown cannot be chosen.
        markerList = std::move(owned);
    });
}

int CKLVMarkerDlg::MarkerIndexOfRow(int row) const
{
    // With 5 markers, rows 1 to 5 give 0 to 4; the heading, row 6 and a negative row for no
    // selection give -1. A result of 0 or more also guarantees that markerList is set.
    if (row <= 0 || !markerList || row > markerList->count)
        return -1;
    return row - 1;
}

void CKLVMarkerDlg::OnSelChange()
{
    const int row = GetCurSel(IDC_MARKER_LIST);
    if (MarkerIndexOfRow(row) < 0)
        return;
    // Near the selected row: the list's rows are about one line of the
    // dialog font high, and the first rows are in view.
    const plat::Rect list = GetItemRect(IDC_MARKER_LIST);
    const int rowHeight = ToPixels(0, 0, 0, 10).Height();
    // The middle of the selected row: with the list's top at 40 and rows 16 high, row 3 gives 40 +
    // 48 + 8 = 96. A row further down than the control is held at its bottom edge.
    plat::Point centre{list.left + list.Width() / 2,
                       std::min(list.bottom, list.top + rowHeight * row + rowHeight / 2)};
    plat::PopupMenuRequest request;
    request.items = popupMenu;
    request.at = ClientToScreen(centre);
    if (std::optional<int> command = plat::Prompter::Current().PopupMenu(request))
        OnMarkerCommand(*command);
}

void CKLVMarkerDlg::OnMenuCommand(int id)
{
    if (id == ID_MARKER_SET_PLAYBACK_START || id == ID_MARKER_SET_PLAYBACK_STOP)
        OnMarkerCommand(id);
    else
        CKLVModelessDlg::OnMenuCommand(id);
}

void CKLVMarkerDlg::OnMarkerCommand(int command)
{
    CKReported("CKLVMarkerDlg::OnMarkerCommand", [&] {
        const int index = MarkerIndexOfRow(GetCurSel(IDC_MARKER_LIST));
        if (index < 0)
            return;
        // The choice is a copy, so it does not point into markerList. Choosing again replaces the
        // earlier marker of the same kind.
        std::unique_ptr<CKFileMarker> copy(markerList->GetCopyOfItem(index));
        if (command == ID_MARKER_SET_PLAYBACK_START)
            startMarker = std::move(copy);
        else if (command == ID_MARKER_SET_PLAYBACK_STOP)
            stopMarker = std::move(copy);
    });
}

void CKLVMarkerDlg::OnApplyButton()
{
    CKReported("CKLVMarkerDlg::OnApplyButton", [&] {
        if (markerList && (startMarker || stopMarker)) {
            CKFileInfo* raw = nullptr;
            CKUIThread::GetParam(raw);
            std::unique_ptr<CKFileInfo> info(raw);
            // Written as a negated comparison so that a NaN rate is refused along with zero and
            // negative ones.
            if (!(info->sampleRate > 0.0))
                throw new CKError("Invalid sample rate.");
            // Seconds from the start of the recording: sample 3,000,000 at 1,000,000 per second is
            // 3.0. The 0.0 for a marker that was not chosen is not sent.
            const double startTime = startMarker ? static_cast<double>(startMarker->sampleIndex) / info->sampleRate : 0.0;
            const double stopTime = stopMarker ? static_cast<double>(stopMarker->sampleIndex) / info->sampleRate : 0.0;
            if (startMarker && stopMarker && startTime >= stopTime) {
                WarningBox("Stop time must be greater than start time.", kCaption);
                // Leaves before the choices are reset and the dialog hidden, so the user can pick
                // another marker.
                return;
            }
            if (startMarker) {
                // The automatic start is switched off before the explicit time is sent. An end the
                // user did not choose keeps both of its playback settings.
                Playback().SetParam(false, CKBoundParamId::kPlaybackAutoStartTime, 0);
                Playback().SetParam(CKBoundParamId::kPlaybackStartTime, 0, startTime);
            }
            if (stopMarker) {
                Playback().SetParam(false, CKBoundParamId::kPlaybackAutoStopTime, 0);
                Playback().SetParam(CKBoundParamId::kPlaybackStopTime, 0, stopTime);
            }
            if (startMarker && stopMarker && gUIMgrThread)
                gUIMgrThread->PutMessage(MsgRefreshDialog, static_cast<intptr_t>(DialogType::PlaybackControl), 0);
        }
        // Also reached when nothing was chosen: Apply then just hides the dialog.
        startMarker.reset();
        stopMarker.reset();
        HideDialog();
    });
}
