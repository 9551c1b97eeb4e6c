/*
 * Lists the results of a pulse search and of its pruning page by page from two working files, and
 * lets the user sort, undo, save and view them. kindShown selects the file, and FileOf hands it
 * out just for a kind that is marked as listed. SetParam merely queues the news of new results;
 * ShowResult marks the kind, writes the undo copy and builds the page. Sort and Undo both go
 * through RewriteShownFile, which claims the working file, changes it and restarts the page at the
 * top.
 */
#include "search/CKLVPulseSearchResultDlg.h"

#include "framework/CKGetSetData.h"
#include "framework/CKThreadQueue.h"
#include "framework/CKUnitFormat.h"
#include "framework/CKWorkingFolder.h"
#include "playback/CKLVViewSpgmMgrWndw.h"
#include "resources/LVResourceIds.h"
#include "search/CKPulseSearchResultFile.h"
#include "search/CKSearchResultType.h"
#include "search/CKSearchWorkingFiles.h"

using namespace res;

namespace {

// Indexed by the combo box item, so its order has to match the strings added in OnInitDialog and
// the 0 and 1 passed to SetCurSel elsewhere.
constexpr int kKindOfItem[] = {SearchResultPulse, SearchResultPulsePruning};
// The order matches the columns of PulseLine, and the number of entries is the range given to
// GetSortKey.
const std::vector<const char*> kParameters = {"Peak power", "Average power", "Start time", "Width",
                                              "PRI",        "Rise Time",     "Fall Time"};

bool IsPulseKind(int type)
{
    return type == SearchResultPulse || type == SearchResultPulsePruning;
}

std::string PulseLine(const PulseSearchResult& r)
{
    return FormatPower(r.peakPower) + "\t" + FormatPower(r.averagePower) + "\t" +
           FormatTimeWithResolution(r.startTime, 1e-6) + "\t" + FormatTime(r.width) + "\t" + FormatTime(r.pri) +
           "\t" + FormatTime(r.riseTime) + "\t" + FormatTime(r.fallTime);
}

} // namespace

// ownQueue may be null; the dialog then still works, but SetParam refuses new results with the
// not-serving error.
CKLVPulseSearchResultDlg::CKLVPulseSearchResultDlg(CKThreadQueue* ownQueue)
    : CKLVResultListDlg("CKLVPulseSearchResultDlg", kTabStop), ownQueue_(ownQueue)
{
    Bind(IDC_RESULT_TYPE, plat::Notify::SelChanged, [this] { OnResultTypeSelection(); });
    Bind(IDC_RESULT_SORT, plat::Notify::Clicked, [this] { OnSortButton(); });
    Bind(IDC_RESULT_UNDO, plat::Notify::Clicked, [this] { OnUndoButton(); });
    Bind(IDC_RESULT_SAVE, plat::Notify::Clicked, [this] { OnSaveButton(); });
}

CKLVPulseSearchResultDlg::~CKLVPulseSearchResultDlg() = default;

std::string CKLVPulseSearchResultDlg::ResultFileName(int type)
{
    if (type == SearchResultPulse)
        return CKPulseSearchResultFile::MakeDefaultFileName(CKWorkingFolder::Get());
    if (type == SearchResultPulsePruning)
        return CKPulseSearchResultFile::MakePruningDefaultFileName(CKWorkingFolder::Get());
    return {};
}

// The undo copy has its own name beside the working file. ShowResult writes it and OnUndoButton
// reads it back; other kinds give an empty name.
std::string CKLVPulseSearchResultDlg::UndoFileName(int type)
{
    if (type == SearchResultPulse)
        return CKPulseSearchResultFile::MakeTempFileName(CKWorkingFolder::Get());
    if (type == SearchResultPulsePruning)
        return CKPulseSearchResultFile::MakePruningTempFileName(CKWorkingFolder::Get());
    return {};
}

bool CKLVPulseSearchResultDlg::OnInitDialog()
{
    CKLVResultListDlg::OnInitDialog();
    AddString(IDC_RESULT_TYPE, "Pulse");
    AddString(IDC_RESULT_TYPE, "Pulse Pruning");
    SetCurSel(IDC_RESULT_TYPE, 0);
    FillParameters(kParameters);
    // Both working files exist and hold no record from here. A file that
    // cannot be made leaves its kind without results.
    for (int type : kKindOfItem) {
        std::unique_ptr<CKPulseSearchResultFile>& file = type == SearchResultPulse ? pulseFile : pruningFile;
        Reported("OnInitDialog", [&] {
            auto made = std::make_unique<CKPulseSearchResultFile>();
            made->SetFileName(ResultFileName(type));
            made->Reset();
            // The member is set after naming and emptying have succeeded, so a failure leaves it
            // null, which the callers of FileOf take as no results.
            file = std::move(made);
        });
    }
    return true;
}

// Null has three causes: the kind is not listed, it is no pulse kind, or its file could not be
// made. Callers have to check for it.
const CKPulseSearchResultFile* CKLVPulseSearchResultDlg::FileOf(int type) const
{
    if (!IsListed(type))
        return nullptr;
    if (type == SearchResultPulse)
        return pulseFile.get();
    if (type == SearchResultPulsePruning)
        return pruningFile.get();
    return nullptr;
}

// ---- requests ----

void CKLVPulseSearchResultDlg::SetParam(CKGetSetData* record)
{
    Traced("SetParam", [&] {
        if (!record)
            throw new CKError("Null pointer to input data.");
        switch (record->paramType) {
        case SearchResultParamNewResults:
            // The sender is released before the file is read and shown.
            if (!ownQueue_ || !ownQueue_->PutMessage(MsgSearchResultShowResult, record->index, 0))
                throw new CKError(CKThreadQueue::kNotServingText);
            return;
        case SearchResultParamNumResults: SetProgressNumResults(record->intValue, record->index); return;
        default: throw new CKError("Unknown parameter type.");
        }
    });
}

void CKLVPulseSearchResultDlg::GetParam(CKGetSetData* record)
{
    Traced("GetParam", [&] {
        if (!record)
            throw new CKError("Null pointer to input data.");
    });
}

void CKLVPulseSearchResultDlg::SetProgressNumResults(int count, int type)
{
    // A negative count shows as 0. Just the count and the combo box follow the progress; kindShown
    // and the list stay as they are until the results are shown.
    progressCount = std::max(count, 0);
    ShowCount(progressCount);
    if (IsPulseKind(type))
        SetCurSel(IDC_RESULT_TYPE, type == SearchResultPulse ? 0 : 1);
}

void CKLVPulseSearchResultDlg::ResetResult(int type)
{
    Traced("ResetResult", [&] {
        if (!IsPulseKind(type))
            throw new CKError("Invalid search result type.");
        firstVisible = 0;
        selected = -1;
        numResults = 0;
        progressCount = 0;
        SetItemText(IDC_RESULT_COUNT, " ");
        ResetContent(IDC_RESULT_LIST);
        SetScrollPosition();
        // The file is emptied by the one who writes it (the search session
        // at its start): a reset served late, after the search has appended
        // its first pulses, must not take them away.
        kindShown = 0;
        // FileOf gives out listed kinds only, so this lets the user pick the kind in the combo box
        // again before ShowResult arrives.
        listed[type] = true;
    });
}

void CKLVPulseSearchResultDlg::ShowResult(int type)
{
    Traced("ShowResult", [&] {
        if (!IsPulseKind(type))
            throw new CKError("Invalid search result type.");
        // A search or a read has just written the kind's file.
        listed[type] = true;
        // listed has to be set before this call, or FileOf would return null for a first result.
        // Null now means that the file could not be made.
        const CKPulseSearchResultFile* file = FileOf(type);
        if (!file)
            return;
        // MakeListBox takes the kind from this member, so it is set first.
        kindShown = type;
        SetCurSel(IDC_RESULT_TYPE, type == SearchResultPulse ? 0 : 1);
        // What Undo goes back to.
        file->WriteToBinaryFile(UndoFileName(type).c_str());
        MakeListBox();
        SetScrollPosition();
    });
}

// ---- the page ----

void CKLVPulseSearchResultDlg::DropResults()
{
    // The files keep their records; clearing the marks alone stops FileOf from handing them out.
    listed[SearchResultPulse] = listed[SearchResultPulsePruning] = false;
    // The count a pulse search showed goes too, whatever kind is chosen.
    ShowNoneListed();
}

void CKLVPulseSearchResultDlg::MakeListBox()
{
    const CKPulseSearchResultFile* file = FileOf(kindShown);
    // A pulse kind that is not listed replaces the old page by the none-listed state. Without a
    // kind or a file the page is left untouched.
    if (IsPulseKind(kindShown) && !IsListed(kindShown)) {
        ShowNoneListed();
        return;
    }
    if (!file)
        return;
    Traced("MakeListBox", [&] {
        numResults = file->GetNumItems();
        ShowCount(numResults);
        if (numResults == 0) {
            ShowSingleLine(kNoneFound);
            return;
        }
        // The count may have shrunk since the last page, so the first row is fitted to it before
        // the rows are read.
        firstVisible = FirstVisibleForPage(firstVisible, numResults, pageLines);
        std::vector<std::string> lines;
        // Both ends of the range are included: row 20 with 10 lines reads 20 to 29. Without a list
        // the page shows just the header.
        if (auto list = file->GetList(firstVisible, firstVisible + pageLines - 1))
            for (int i = 0; i < list->GetCount(); ++i)
                lines.push_back(Line(PulseLine(*list->GetItem(i))));
        ShowLines(kHeader, lines);
    });
}

void CKLVPulseSearchResultDlg::RestartPage()
{
    // Row numbers refer to the file's order, so position and selection lose their meaning once the
    // file has been rewritten.
    firstVisible = 0;
    selected = -1;
    numResults = 0;
    MakeListBox();
    SetScrollPosition();
}

void CKLVPulseSearchResultDlg::OnResultTypeSelection()
{
    Reported("OnResultTypeSelection", [&] {
        const int item = GetCurSel(IDC_RESULT_TYPE);
        // Choosing the kind already shown keeps its page and selection. After ResetResult
        // kindShown is 0, so either item counts as a change.
        if (item < 0 || item >= 2 || kKindOfItem[item] == kindShown)
            return;
        kindShown = kKindOfItem[item];
        selected = -1;
        MakeListBox();
        SetScrollPosition();
    });
}

void CKLVPulseSearchResultDlg::ViewResult(int index)
{
    const CKPulseSearchResultFile* file = FileOf(kindShown);
    std::optional<PulseSearchResult> r = file ? file->GetItem(index) : std::nullopt;
    // An index without a record, or a kind without a file, ends here instead of moving the view.
    if (!r)
        throw new CKError("Null pointer to search result item.");
    const double t = r->startTime;
    const double w = r->width;
    // The results can belong to times the open recording does not hold; the view is then left
    // alone.
    if (!InOpenRecording(t))
        return;
    // The range leaves 5 % of the width on each side: a pulse of 100 us gets 110 us with a padding
    // of 5 us. Markers 1 and 2 stand at its start and end.
    ViewSpgmSet(ViewSpgmParamTimeRange, 0, 1.1 * w);
    ViewSpgmSet(ViewSpgmParamPaddingTime, 0, 0.05 * w);
    ViewSpgmSet(ViewSpgmParamMarkerOn, 1, true);
    ViewSpgmSet(ViewSpgmParamMarkerTime, 1, t);
    ViewSpgmSet(ViewSpgmParamMarkerOn, 2, true);
    ViewSpgmSet(ViewSpgmParamMarkerTime, 2, t + w);
    ViewSpgmSet(ViewSpgmParamTimeStart, 0, t);
    ShowViewSpgm();
}

// ---- sort, undo and save ----

void CKLVPulseSearchResultDlg::RewriteShownFile(const char* method,
                                                const std::function<void(const CKPulseSearchResultFile&)>& rewrite)
{
    Reported(method, [&] {
        const CKPulseSearchResultFile* file = FileOf(kindShown);
        if (!file)
            return;
        // The claim lasts until this block ends, so it covers the rewrite and the reading of the
        // new page. When it is refused, the file stays unchanged.
        CKSearchWorkingFiles::Use use(kindShown);
        if (!use.Granted()) {
            TellBusy();
            return;
        }
        rewrite(*file);
        // Reached only when the rewrite did not throw.
        RestartPage();
    });
}

void CKLVPulseSearchResultDlg::OnSortButton()
{
    RewriteShownFile("OnSortButton", [&](const CKPulseSearchResultFile& file) {
        // GetSortKey gives a position among the parameters, which kSortKeys translates into the
        // key the file sorts by.
        const int key = kSortKeys[GetSortKey(static_cast<int>(kParameters.size()))];
        file.Sort(key, IsAscending() ? 1 : 0, this);
    });
}

void CKLVPulseSearchResultDlg::OnUndoButton()
{
    RewriteShownFile("OnUndoButton", [&](const CKPulseSearchResultFile& file) {
        // Sorting does not renew the undo copy, so one Undo after several sorts goes straight back
        // to the order ShowResult found.
        file.ReadFromBinaryFile(UndoFileName(kindShown).c_str());
    });
}

void CKLVPulseSearchResultDlg::OnSaveButton()
{
    Reported("OnSaveButton", [&] {
        if (!IsPulseKind(kindShown))
            return;
        const std::string base = InputBaseName();
        const std::string proposed = base.empty() ? "Pulse Search Results.pulsrch" : base + ".pulsrch";
        std::optional<std::string> name = ChooseSaveName(
            proposed,
            "Pulse Search Text Files (*.pulsrch)|*.pulsrch|Pulse Search Binary Files (*.binpulsrch)|*.binpulsrch||",
            {".pulsrch", ".binpulsrch"});
        // No name means that the user cancelled, and nothing is written.
        if (name)
            SaveResultToFile(kindShown, name->c_str());
    });
}

void CKLVPulseSearchResultDlg::SaveResultToFile(int type, const char* fileName)
{
    Reported("SaveResultToFile", [&] {
        if (!IsPulseKind(type))
            throw new CKError("Unknown search result type.");
        if (!fileName)
            throw new CKError("Null pointer to file name.");
        // The dialog always gives a name that ends in a known extension; a
        // name from a remote command that does not is refused before
        // anything else, so it cannot pass for saved either.
        const bool text = NameEndsWith(fileName, ".pulsrch");
        // The two endings cannot be confused: in .binpulsrch the letter n, not a dot, stands
        // before pulsrch, so such a name fails the text test and is written as binary.
        if (!text && !NameEndsWith(fileName, ".binpulsrch"))
            throw new CKError(UnknownExtensionText("Pulse", ".pulsrch", ".binpulsrch", fileName).c_str());
        const CKPulseSearchResultFile* file = FileOf(type);
        // A missing file and an empty one are refused alike, before the target file is touched.
        if (!file || file->GetNumItems() == 0)
            // Said, so that a remote client does not take an old file for
            // the results it asked to save.
            throw new CKError(kNoResultsText);
        if (text)
            file->WriteToTextFile(fileName);
        else
            file->WriteToBinaryFile(fileName);
    });
}
