#pragma once
// What the two search result dialogs share ("Search Results" for carriers,
// waveforms, standards and carrier pruning; the pulse results): the
// "Search Results" template, a page of result lines under a header line that
// the dialog's own scroll bar moves through the results (the list never
// holds more than a page, so results that live in files are never read
// whole), the selection that opens the result's stretch of the recording in
// the view spectrogram, Save To File, and the window's behaviour (closing
// hides it; the first showing centres it on the main window; moved or sized
// over the main window's plot area it keeps within it vertically).
//
// Both belong to the search result thread; every handler runs there.
// Handlers report their own errors with "<dialog class>::<method>".

#include "framework/CKError.h"
#include "platform/Dialog.h"

#include <optional>
#include <string>
#include <vector>

class CKLVResultListDlg : public plat::Dialog {
public:
    static constexpr int kScrollMinimum = 1;
    static constexpr int kScrollMaximum = 1000;
    static constexpr const char* kNoneFound = "None found";
    static constexpr const char* kInProgress = "Search in progress ...";
    static constexpr const char* kNoResultsText = "There are no search results.";
    // Shown when Sort, Undo or Read meets a search that writes the results.
    static constexpr const char* kBusyText =
        "A search is writing these results now.\nTry again when it has finished.";

    ~CKLVResultListDlg() override;

    // ---- paging arithmetic (pure) ----
    // The scroll position that shows `first` of `count` results with `page`
    // lines to a page: nothing (the bar disabled) while every result fits.
    static std::optional<int> ScrollPosition(int first, int count, int page, int minimum = kScrollMinimum,
                                             int maximum = kScrollMaximum);
    // The first visible result a use of the scroll bar asks for, before it is
    // kept within 0 .. count - page.
    static int ScrollTarget(plat::ScrollCode code, int thumb, int first, int count, int page,
                            int minimum = kScrollMinimum, int maximum = kScrollMaximum);
    // The first visible result when a page is built: a first result too near
    // the end for the page moves back so the last page is full.
    static int FirstVisibleForPage(int first, int count, int page);

    // The results of every kind belonged to a recording that is no longer
    // open: none of them is listed, sorted, saved or viewed until a search
    // or a read of a result file brings a kind's results again. The page
    // shown says "None found".
    virtual void DropResults() = 0;
    // Whether a kind's results are listed (not dropped since they came).
    bool IsListed(int type) const { return type >= 0 && type < 7 && listed[type]; }

    // ---- state, for the owner thread ----
    int GetKindShown() const { return kindShown; }
    int GetFirstVisible() const { return firstVisible; }
    int GetPageLines() const { return pageLines; }
    int GetSelected() const { return selected; }
    int GetNumResults() const { return numResults; }
    int GetProgressCount() const { return progressCount; }

protected:
    // `className` names the dialog in error trails; `tabStop` is the list's
    // tab distance in dialog units.
    CKLVResultListDlg(const char* className, int tabStop);

    // The page of the kind shown: the count, then the header and the lines
    // from the first visible result (or the line that says there are none).
    virtual void MakeListBox() = 0;
    // Sends the stretch of result `index` of the kind shown to the view
    // spectrogram and shows it.
    virtual void ViewResult(int index) = 0;
    // The "Parameter" chooser is refilled when a result is selected.
    virtual void OnResultSelected() {}

    bool OnInitDialog() override;
    void OnShowWindow(bool show) override;
    void OnCancel() override;
    void OnClose() override;
    void OnVScroll(int id, plat::ScrollCode code, int position) override;
    plat::Rect AdjustPlacement(const plat::Rect& proposed) override;

    // The scroll bar for the first visible result: disabled while every
    // result fits, else enabled at its position.
    void SetScrollPosition();
    // The list shows the result lines: the header, then `lines`.
    void ShowLines(const std::string& header, const std::vector<std::string>& lines);
    // The list shows one line of text, and the count.
    void ShowCount(int count);
    void ShowSingleLine(const char* text);
    // A line of the list: at most 255 characters.
    static std::string Line(std::string text);

    // "Parameter": the items, the first selected.
    void FillParameters(const std::vector<const char*>& items);
    int GetSortKey(int itemCount) const;
    bool IsAscending() const;

    // The save dialog: `proposed` in a dialog with `filter` (its first
    // entry selected, the path must exist). A name that does not end in one
    // of `extensions` (in any case) gets the extension of the filter in use.
    // Nothing when cancelled.
    std::optional<std::string> ChooseSaveName(const std::string& proposed, const std::string& filter,
                                              const std::vector<std::string>& extensions);
    // Whether the name ends in `ext`, in any case. A name that only holds
    // it ("x.carsrch.sh") does not: results are written only to files of
    // their kind.
    static bool NameEndsWith(const std::string& name, const char* ext);
    // "<Kind> search results are saved only to a "<text>" or "<binary>"
    // file:\n "<name>"."; without `binary`, "... only to a "<text>" file...".
    static std::string UnknownExtensionText(const char* kind, const char* text, const char* binary,
                                            const std::string& name);
    // The input's base name from the data manager ("" without an input).
    static std::string InputBaseName();

    // Requests to the view-spectrogram manager, waiting for each.
    static void ViewSpgmSet(int paramId, int index, bool value);
    static void ViewSpgmSet(int paramId, int index, double value);
    // Shows the view spectrogram (without waiting).
    static void ShowViewSpgm();

    // Whether a result at `seconds` lies in the recording that is open; when
    // it does not, the user is told the time and the recording's span. With
    // no recording open there is nothing to tell: the view shows nothing.
    static bool InOpenRecording(double seconds);
    // The page emptied for a kind's results that went.
    void ShowNoneListed();

    // A warning box: the search holds the results.
    void TellBusy();
    // Runs `fn`; an error gets "<class>::<method>" and is reported.
    template <class Fn>
    void Reported(const char* method, Fn&& fn)
    {
        try {
            fn();
        } catch (CKError* e) {
            AddTrail(e, method);
            e->ReportAndDelete();
        }
    }
    // Runs `fn`; an error gets "<class>::<method>" and goes on up.
    template <class Fn>
    void Traced(const char* method, Fn&& fn)
    {
        try {
            fn();
        } catch (CKError* e) {
            AddTrail(e, method);
            throw;
        }
    }

    const char* className_;
    int tabStop_;
    bool firstShow = true;
    int progressCount = 0;
    int firstVisible = 0;
    int pageLines = 1;
    int selected = -1;
    int numResults = 0;
    int kindShown = 0;
    // By SearchResultType: the kind's results are listed. A working file
    // keeps the records of a recording closed since; they are not this
    // recording's.
    bool listed[7] = {true, true, true, true, true, true, true};

private:
    void OnResultListSelection();
    void AddTrail(CKError* e, const char* method) const;
};
