#pragma once
// "Markers": lists the markers stored in the current recording (own kiq
// files and WARP files carry them) and lets the user make one the start or
// the stop of playback through the list's pop-up menu.
//
// The UI manager thread creates it, modeless, owned by the main window; it
// shows it for File > Markers... and has it refresh its list while it is
// visible (after a new recording is selected). All handlers run on that
// thread. The marker list and the choices are the dialog's own copies.

#include "recording/CKLVModelessDlg.h"

#include <memory>
#include <vector>

class CKFileMarker;
class CKFileMarkerList;

class CKLVMarkerDlg : public CKLVModelessDlg {
public:
    static constexpr const char* kCaption = "CKLVMarkerDlg";
    static constexpr const char* kHeading = "Number\tSample\tDate\tTime";
    static constexpr const char* kNoneFound = "None found";
    // The one tab stop of the list, in dialog units.
    static constexpr int kTabStop = 70;

    CKLVMarkerDlg();
    ~CKLVMarkerDlg() override;

    // Handlers (UI manager thread); each reports its own errors.
    // Discards the choices and fills the list with the markers of the input.
    void RefreshSettings();
    // Sets the playback start and stop from the chosen markers and hides the
    // dialog; a stop not after the start is refused with a warning.
    void OnApplyButton();
    // The list's selection changed: the pop-up menu on a marker row.
    void OnSelChange();
    // A pop-up menu command: the selected marker becomes the start (36101)
    // or the stop (36102).
    void OnMarkerCommand(int command);

    // UI manager thread: what the dialog holds now; null when nothing.
    const CKFileMarkerList* GetMarkerList() const { return markerList.get(); }
    const CKFileMarker* GetStartMarker() const { return startMarker.get(); }
    const CKFileMarker* GetStopMarker() const { return stopMarker.get(); }
    const std::vector<plat::MenuItem>& GetPopupMenu() const { return popupMenu; }

protected:
    bool OnInitDialog() override;
    void OnShowWindow(bool show) override;
    void OnOK() override { OnApplyButton(); }
    void OnMenuCommand(int id) override;

private:
    // The marker of list row `row` (row 0 is the heading), or -1.
    int MarkerIndexOfRow(int row) const;

    std::unique_ptr<CKFileMarkerList> markerList;
    std::unique_ptr<CKFileMarker> startMarker;
    std::unique_ptr<CKFileMarker> stopMarker;
    std::vector<plat::MenuItem> popupMenu;
};
