#pragma once
// The pulse results: one line per pulse of the last pulse search (type 4)
// or pulse pruning (type 6), read page by page from its working file in the
// instance's working folder ("Pulse Search Results.binpulsrch", "Pulse
// Pruning Results.binpulsrch"). Each showing of a kind's results makes a
// working copy of its file ("... temp file.binpulsrch"), so that "Undo"
// takes back every sort made since.
//
// Owned by the search result thread, which hands it the requests of types
// 4 and 6. During a pulse search the list stays empty while the count runs;
// the pulses appear when the search ends (ShowResult).

#include "search/CKLVResultListDlg.h"

#include <functional>
#include <memory>
#include <string>

class CKGetSetData;
class CKPulseSearchResultFile;
class CKThreadQueue;

class CKLVPulseSearchResultDlg : public CKLVResultListDlg {
public:
    static constexpr int kTabStop = 55;
    static constexpr const char* kHeader = "Peak Power\tAvg Power\tStart Time\tWidth\tPRI\tRise Time\tFall Time";
    // The sort key of each "Parameter" item: the field's place in the pulse
    // record.
    static constexpr int kSortKeys[] = {0, 1, 2, 3, 6, 4, 5};

    // `ownQueue`: the queue of the thread that owns the dialog, where it
    // asks itself to show new results.
    explicit CKLVPulseSearchResultDlg(CKThreadQueue* ownQueue);
    ~CKLVPulseSearchResultDlg() override;

    // Search result thread. Set: 1 new results (the results are shown once
    // the sender has been released), 2 the progress count. A get completes
    // without a value.
    void SetParam(CKGetSetData* record);
    void GetParam(CKGetSetData* record);

    // The page emptied and the type's working file emptied; no kind shown.
    void ResetResult(int type);
    // The type's results become the kind shown, their file copied to the
    // working copy that Undo goes back to.
    void ShowResult(int type);
    void SaveResultToFile(int type, const char* fileName);
    void SetProgressNumResults(int count, int type);
    void DropResults() override;

    // The working file of a kind, and its working copy; "" for other types.
    static std::string ResultFileName(int type);
    static std::string UndoFileName(int type);

protected:
    bool OnInitDialog() override;
    void MakeListBox() override;
    void ViewResult(int index) override;

private:
    void OnResultTypeSelection();
    void OnSortButton();
    void OnUndoButton();
    void OnSaveButton();
    const CKPulseSearchResultFile* FileOf(int type) const;
    // The page from its first result, after the file changed order.
    void RestartPage();
    // Sort and Undo: `rewrite` runs on the shown kind's file unless a search
    // holds it, then the first page is shown again.
    void RewriteShownFile(const char* method, const std::function<void(const CKPulseSearchResultFile&)>& rewrite);

    CKThreadQueue* ownQueue_;
    std::unique_ptr<CKPulseSearchResultFile> pulseFile;
    std::unique_ptr<CKPulseSearchResultFile> pruningFile;
};
