/*
 * Shows four kinds of search results a page at a time: two kinds are read from carrier working
 * files, two are held in memory as lists. Requests and user choices change kindShown,
 * firstVisible, the lists or the listed flags, and the page is then rebuilt by MakeListBox, which
 * counts the records, fits the page to the count and formats its lines. OnInitDialog makes the
 * lists and files, so it has to run before requests that touch them. Sorting reorders the stored
 * records themselves, and saving and opening a result work from the same records as the page.
 */
#include "search/CKLVSearchResultDlg.h"

#include "framework/CKGetSetData.h"
#include "framework/CKUnitFormat.h"
#include "playback/CKLVViewSpgmMgrWndw.h"
#include "recording/CKLVDataMgr.h"
#include "resources/LVResourceIds.h"
#include "search/CKCarrierSearchResultFile.h"
#include "search/CKResultText.h"
#include "search/CKSearchResultType.h"
#include "search/CKSearchWorkingFiles.h"
#include "search/CKStandardSearchResultList.h"
#include "search/CKStandardType.h"
#include "search/CKWaveformSearchResultList.h"

#include <algorithm>

using namespace res;

namespace {

// The "Search Type" items in order, by the kind each stands for.
constexpr int kKindOfItem[] = {SearchResultCarrier, SearchResultWaveform, SearchResultStandard,
                               SearchResultCarrierPruning};
// Must keep the order of kKindOfItem, because an item's position in the combo box is used as an
// index into that table. The count of four is also written out in ItemOfKind and
// OnResultTypeSelection.
constexpr const char* kTypeItems[] = {"Carrier", "Waveform", "Standard", "Carrier Pruning"};

// The names follow the column order of kCarrierHeader. The size of the list goes to GetSortKey,
// and the key that comes back goes to the file's Sort, so a name added here needs a key that Sort
// understands.
const std::vector<const char*> kCarrierParameters = {"Carrier Frequency", "Bandwidth", "Start time", "Duration",
                                                     "Power"};
const std::vector<const char*> kWaveformParameters = {"Shift Frequency", "Start Time", "Confidence (%)"};
const std::vector<const char*> kStandardParameters = {"Carrier Frequency", "Start time", "Confidence (%)",
                                                      "Standard"};

// Time columns show microseconds.
constexpr double kTimeResolution = 1e-6;

// The item position differs from the type value: carrier pruning is type 5 but item 3. Gives -1
// for a type without an item, which is how IsShownHere recognises the types that belong elsewhere.
int ItemOfKind(int kind)
{
    for (int i = 0; i < 4; ++i)
        if (kKindOfItem[i] == kind)
            return i;
    return -1;
}

bool IsCarrierKind(int type)
{
    return type == SearchResultCarrier || type == SearchResultCarrierPruning;
}

// Callers that index listed[] with a type from a request test it here first, so an unknown type
// raises an error before it is used as an index.
bool IsShownHere(int type)
{
    return ItemOfKind(type) >= 0;
}

const std::vector<const char*>& ParametersOf(int kind)
{
    // The default covers both carrier kinds, which share one set of columns. It also means that a
    // valid reference comes back for any value of kind.
    switch (kind) {
    case SearchResultWaveform: return kWaveformParameters;
    case SearchResultStandard: return kStandardParameters;
    default: return kCarrierParameters;
    }
}

std::string Confidence(float confidence)
{
    std::string text;
    cksearch::AppendFixed2(text, confidence);
    return text;
}

// Five fields and four tabs, in the order of kCarrierHeader. A column moved here has to move in
// the header and in kCarrierParameters too.
std::string CarrierLine(const CarrierSearchResult& r)
{
    return FormatFrequency(r.frequency) + "\t" + FormatFrequency(r.bandwidth) + "\t" +
           FormatTimeWithResolution(r.startTime, kTimeResolution) + "\t" + FormatTime(r.duration) + "\t" +
           FormatPower(r.power);
}

std::string WaveformLine(const WaveformSearchResult& r)
{
    return FormatFrequency(r.shiftFrequency) + "\t" + FormatTimeWithResolution(r.correlationTime, kTimeResolution) +
           "\t" + Confidence(r.confidence);
}

// The standard is stored as a code in the record and turned into its name here, for the last
// column.
std::string StandardLine(const StandardSearchResult& r)
{
    std::string name;
    GetStandardName(name, r.standard);
    return FormatFrequency(r.carrierFrequency) + "\t" +
           FormatTimeWithResolution(r.correlationTime, kTimeResolution) + "\t" + Confidence(r.confidence) + "\t" +
           name;
}

// The lines of records first .. first + count - 1 of a list.
template <class List, class Format>
std::vector<std::string> ListLines(const List& list, int first, int count, Format format)
{
    std::vector<std::string> lines;
    // The second test cuts the last page short: with 45 records, first 40 and count 20, the lines
    // are those of records 40 to 44. It also keeps the index given to GetItem below GetCount,
    // since the result is dereferenced unchecked.
    for (int i = first; i < first + count && i < list.GetCount(); ++i)
        lines.push_back(format(*list.GetItem(i)));
    return lines;
}

} // namespace

// Sets up the handlers and nothing more. The lists and files stay null until OnInitDialog, so an
// object whose window has not been created holds no results.
CKLVSearchResultDlg::CKLVSearchResultDlg() : CKLVResultListDlg("CKLVSearchResultDlg", kTabStop)
{
    Bind(IDC_RESULT_TYPE, plat::Notify::SelChanged, [this] { OnResultTypeSelection(); });
    Bind(IDC_RESULT_SORT, plat::Notify::Clicked, [this] { OnSortButton(); });
    Bind(IDC_RESULT_SAVE, plat::Notify::Clicked, [this] { OnSaveButton(); });
    // "Undo" does nothing in this dialog: the carrier files keep no copy.
}

CKLVSearchResultDlg::~CKLVSearchResultDlg() = default;

bool CKLVSearchResultDlg::OnInitDialog()
{
    CKLVResultListDlg::OnInitDialog();
    // Made ahead of the controls and the files, because most later methods use both lists without
    // testing for null.
    waveformList = std::make_unique<CKWaveformSearchResultList>();
    standardList = std::make_unique<CKStandardSearchResultList>();
    for (const char* item : kTypeItems)
        AddString(IDC_RESULT_TYPE, item);
    SetCurSel(IDC_RESULT_TYPE, 0);
    // Matches item 0, Carrier, which was selected just above.
    FillParameters(kCarrierParameters);
    // Both working files exist and are empty from here. A file that cannot
    // be made leaves its kind without results.
    auto makeFile = [this](std::unique_ptr<CKCarrierSearchResultFile>& file, std::string (*name)()) {
        // Each file gets its own Reported call, so trouble with one is reported apart from the
        // other. The inner catch drops the object whose name or reset failed before passing the
        // error on. The member is then null, and CarrierFile and its callers treat that as a kind
        // without a file.
        Reported("OnInitDialog", [&] {
            file = std::make_unique<CKCarrierSearchResultFile>();
            try {
                file->SetFileName(name());
                file->Reset();
            } catch (CKError*) {
                file.reset();
                throw;
            }
        });
    };
    makeFile(carrierFile, &CKLVDataMgr::MakeCarrierSearchTempFileName);
    makeFile(pruningFile, &CKLVDataMgr::MakePruningTempFileName);
    return true;
}

const CKCarrierSearchResultFile* CKLVSearchResultDlg::CarrierFile(int type) const
{
    // After DropResults the flags of the carrier kinds are off while the file objects remain.
    // Testing the flag here makes such a kind look empty to paging, sorting, viewing and saving
    // alike.
    if (!IsListed(type))
        return nullptr;
    if (type == SearchResultCarrier)
        return carrierFile.get();
    if (type == SearchResultCarrierPruning)
        return pruningFile.get();
    return nullptr;
}

// ---- requests ----

void CKLVSearchResultDlg::SetParam(CKGetSetData* record)
{
    Traced("SetParam", [&] {
        if (!record)
            throw new CKError("Null pointer to input data.");
        // For the first two parameters the record's index names the result type. The RBW belongs
        // to the whole dialog, so its index is not looked at.
        switch (record->paramType) {
        case SearchResultParamNewResults: AddResult(record->pointerValue, record->index); return;
        case SearchResultParamNumResults: SetProgressNumResults(record->intValue, record->index); return;
        case SearchResultParamSearchRBW: SetSearchRBW(record->doubleValue); return;
        default: throw new CKError("Unknown parameter type.");
        }
    });
}

void CKLVSearchResultDlg::GetParam(CKGetSetData* record)
{
    Traced("GetParam", [&] {
        if (!record)
            throw new CKError("Null pointer to input data.");
        if (record->paramType != SearchResultParamSearchRBW)
            throw new CKError("Unknown parameter type.");
        // The type of the value is filled in along with the value, so the sender can tell which
        // field of the record holds the answer.
        record->dataType = GetSetDataType::Double;
        record->doubleValue = searchRBW;
    });
}

void CKLVSearchResultDlg::SetSearchRBW(double rbw)
{
    // Written as a negated comparison so that NaN is refused together with zero and negative
    // values. The old RBW stays in place when the error is raised.
    if (!(rbw > 0.0))
        throw new CKError("Invalid search RBW.", "CKLVSearchResultDlg::SetSearchRBW");
    searchRBW = rbw;
}

// ---- what the search session asks for ----

void CKLVSearchResultDlg::SelectKind(int type)
{
    // The combo box takes an item position, so the type goes through ItemOfKind first; type 5, for
    // example, selects item 3.
    SetCurSel(IDC_RESULT_TYPE, ItemOfKind(type));
    FillParameters(ParametersOf(type));
}

void CKLVSearchResultDlg::ResetResult(int type)
{
    Traced("ResetResult", [&] {
        if (!IsShownHere(type))
            throw new CKError("Invalid search result type.");
        // The position and the selection refer to records of the page being replaced, so they go
        // back to the start before the scroll bar is set and the kind changes.
        firstVisible = 0;
        selected = -1;
        numResults = 0;
        progressCount = 0;
        SetItemText(IDC_RESULT_COUNT, " ");
        ResetContent(IDC_RESULT_LIST);
        SetScrollPosition();
        kindShown = type;
        // Lets CarrierFile hand out the file of a carrier kind again after DropResults had hidden
        // it.
        listed[type] = true;
        SelectKind(type);
        // The carrier files are emptied by the ones who write them.
        if (type == SearchResultWaveform)
            waveformList->Clear();
        else if (type == SearchResultStandard)
            standardList->Clear();
    });
}

void CKLVSearchResultDlg::DropResults()
{
    // The carrier files are not touched: turning off the flags is enough to hide their records
    // until ResetResult or ShowResult turns them on again. The two lists have no such file behind
    // them and are cleared outright.
    listed[SearchResultCarrier] = listed[SearchResultCarrierPruning] = false;
    waveformList->Clear();
    standardList->Clear();
    searchInProgress = false;
    if (IsShownHere(kindShown))
        ShowNoneListed();
}

void CKLVSearchResultDlg::SetProgressNumResults(int count, int type)
{
    // Progress of a search whose kind is not on the page is dropped, so it cannot overwrite the
    // results the user is looking at.
    if (type != kindShown)
        return;
    // A negative count is shown as 0.
    progressCount = std::max(count, 0);
    ShowSingleLine(kInProgress);
    ShowCount(progressCount);
    SelectKind(type);
}

void CKLVSearchResultDlg::AddResult(const void* list, int type)
{
    Traced("AddResult", [&] {
        if (!list)
            throw new CKError("Null pointer to input data.");
        // The pointer has no type of its own: the type number alone decides the cast, so the
        // sender must pair them correctly. Carrier types end in the error, because their records
        // come through the working files and not as lists.
        if (type == SearchResultWaveform)
            waveformList->AddList(static_cast<const CKWaveformSearchResultList*>(list));
        else if (type == SearchResultStandard)
            standardList->AddList(static_cast<const CKStandardSearchResultList*>(list));
        else
            throw new CKError("Invalid search result type.");
        // Makes MakeListBox say that the search is still running when the list is empty so far.
        // Without it an empty first batch would read as a finished search that found nothing.
        // SortResult and DropResults clear it.
        searchInProgress = true;
        // The count of another kind is its own: only the page shown changes.
        if (type == kindShown)
            ShowResult(type);
    });
}

void CKLVSearchResultDlg::SortResult(int type)
{
    Traced("SortResult", [&] {
        // The flag is cleared before ShowResult rebuilds the page, so a search that ends with an
        // empty list changes from the progress text to the text for no results. Carrier types pass
        // through unsorted and just have the page rebuilt.
        if (type == SearchResultWaveform) {
            waveformList->SortByTime();
            searchInProgress = false;
        } else if (type == SearchResultStandard) {
            standardList->SortByTime();
            searchInProgress = false;
        } else if (!IsCarrierKind(type)) {
            throw new CKError("Invalid search result type.");
        }
        ShowResult(type);
    });
}

void CKLVSearchResultDlg::ShowResult(int type)
{
    Traced("ShowResult", [&] {
        // Tested before listed[type] is written. The rebuild then draws kindShown, so a request
        // for another kind marks that kind as listed without switching the page to it.
        if (!IsShownHere(type))
            throw new CKError("Invalid search result type.");
        // A search or a read has just written the kind's file.
        listed[type] = true;
        ShowPage(type);
    });
}

void CKLVSearchResultDlg::ShowPage(int type)
{
    // CarrierFile gives null both for a missing file and for an unlisted kind, and IsListed tells
    // the two apart. With the file missing the page stays as it was; an unlisted kind goes on and
    // gets the text for no results.
    if (IsCarrierKind(type) && !CarrierFile(type) && IsListed(type))
        return;
    MakeListBox();
    // Comes after MakeListBox, which has just brought numResults and firstVisible up to date for
    // the scroll bar.
    SetScrollPosition();
}

// ---- the page ----

void CKLVSearchResultDlg::MakeListBox()
{
    if (!IsShownHere(kindShown))
        return;
    Traced("MakeListBox", [&] {
        // A null file counts as 0 records and leaves through the branch for an empty page. That is
        // why the call to GetList further down can use the pointer without another test.
        const CKCarrierSearchResultFile* file = CarrierFile(kindShown);
        if (IsCarrierKind(kindShown))
            numResults = file ? file->GetNumItems() : 0;
        else if (kindShown == SearchResultWaveform)
            numResults = waveformList->GetCount();
        else
            numResults = standardList->GetCount();
        ShowCount(numResults);
        if (numResults == 0) {
            // The progress text is kept for the two list kinds, as searchInProgress is set just by
            // lists arriving in AddResult.
            const bool listKind = !IsCarrierKind(kindShown);
            ShowSingleLine(listKind && searchInProgress ? kInProgress : kNoneFound);
            return;
        }
        // The count may have changed since firstVisible was set, for instance by a switch to a
        // kind with fewer records, so the start of the page is worked out anew before any record
        // is read.
        firstVisible = FirstVisibleForPage(firstVisible, numResults, pageLines);
        std::vector<std::string> lines;
        const char* header = kCarrierHeader;
        if (IsCarrierKind(kindShown)) {
            // The last index is inclusive: from record 40 with 20 lines a page, records 40 to 59
            // are asked for. The list that comes back starts with the first of them, so ListLines
            // counts from 0 here, whereas the in-memory lists below are indexed from firstVisible.
            if (auto list = file->GetList(firstVisible, firstVisible + pageLines - 1))
                lines = ListLines(*list, 0, pageLines, CarrierLine);
        } else if (kindShown == SearchResultWaveform) {
            header = kWaveformHeader;
            lines = ListLines(*waveformList, firstVisible, pageLines, WaveformLine);
        } else {
            header = kStandardHeader;
            lines = ListLines(*standardList, firstVisible, pageLines, StandardLine);
        }
        for (std::string& line : lines)
            line = Line(std::move(line));
        ShowLines(header, lines);
    });
}

void CKLVSearchResultDlg::OnResultTypeSelection()
{
    Reported("OnResultTypeSelection", [&] {
        const int item = GetCurSel(IDC_RESULT_TYPE);
        // Keeps an empty selection, or a position past the table, from indexing kKindOfItem.
        if (item < 0 || item >= 4)
            return;
        const int kind = kKindOfItem[item];
        FillParameters(ParametersOf(kind));
        // Choosing the kind already shown refills the parameters but keeps the page and the
        // selected record.
        if (kind == kindShown)
            return;
        kindShown = kind;
        // The selected index counted records of the previous kind and would point to an unrelated
        // record of the new one.
        selected = -1;
        ShowPage(kind);
    });
}

// ---- selection ----

void CKLVSearchResultDlg::OnResultSelected()
{
    FillParameters(ParametersOf(kindShown));
}

void CKLVSearchResultDlg::ViewResult(int index)
{
    double start = 0.0;
    if (IsCarrierKind(kindShown)) {
        const CKCarrierSearchResultFile* file = CarrierFile(kindShown);
        // A missing file and an index without a record both end as an empty optional, so one test
        // covers the two.
        std::optional<CarrierSearchResult> r = file ? file->GetItem(index) : std::nullopt;
        if (!r)
            throw new CKError("Null pointer to search result item.");
        const double d = r->duration;
        start = r->startTime;
        // Leaves before the first ViewSpgmSet, so a result outside the open recording does not
        // disturb the markers or the range of the view.
        if (!InOpenRecording(start))
            return;
        ViewSpgmSet(ViewSpgmParamMarkerOn, 1, true);
        ViewSpgmSet(ViewSpgmParamMarkerTime, 1, start);
        ViewSpgmSet(ViewSpgmParamMarkerOn, 2, true);
        ViewSpgmSet(ViewSpgmParamMarkerTime, 2, start + d);
        // The range is a tenth longer than the signal and the padding is half of that extra. For a
        // duration of 2 ms the markers stand 2 ms apart, the range is 2.2 ms and the padding 0.1
        // ms.
        ViewSpgmSet(ViewSpgmParamTimeRange, 0, 1.1 * d);
        ViewSpgmSet(ViewSpgmParamPaddingTime, 0, 0.05 * d);
    } else {
        // Here any kind that is neither carrier nor waveform is taken as standard.
        const int count = kindShown == SearchResultWaveform ? waveformList->GetCount() : standardList->GetCount();
        if (count == 0)
            throw new CKError(kNoResultsText);
        if (index < 0 || index >= count)
            throw new CKError("Null pointer to search result item.");
        // The index was tested against the count of this same list, so the item can be
        // dereferenced directly.
        start = kindShown == SearchResultWaveform ? waveformList->GetItem(index)->correlationTime
                                                  : standardList->GetItem(index)->correlationTime;
        if (!InOpenRecording(start))
            return;
        // A match is a moment: one marker, and the range and padding stay.
        ViewSpgmSet(ViewSpgmParamMarkerOn, 1, true);
        ViewSpgmSet(ViewSpgmParamMarkerTime, 1, start);
        ViewSpgmSet(ViewSpgmParamMarkerOn, 2, false);
    }
    // The start time last: it sets the view spectrogram to work.
    ViewSpgmSet(ViewSpgmParamTimeStart, 0, start);
    ShowViewSpgm();
}

// ---- sort and save ----

void CKLVSearchResultDlg::OnSortButton()
{
    Reported("OnSortButton", [&] {
        if (!IsShownHere(kindShown))
            return;
        // The number of parameter names of the kind is passed along, since the kinds have five,
        // three and four columns to sort by.
        const int key = GetSortKey(static_cast<int>(ParametersOf(kindShown).size()));
        const bool ascending = IsAscending();
        // IsShownHere has let just four kinds through, so the default can stand for carrier
        // pruning.
        switch (kindShown) {
        case SearchResultCarrier: DoCarrierSearchSort(key, ascending); break;
        case SearchResultWaveform: DoWaveformSearchSort(key, ascending); break;
        case SearchResultStandard: DoStandartSearchSort(key, ascending); break;
        default: DoCarrierPruningSearchSort(key, ascending); break;
        }
        // After a sort the old positions hold other records, so the selection is dropped and the
        // page starts from the top. This also happens when the carrier sort was turned away as
        // busy.
        firstVisible = 0;
        selected = -1;
        MakeListBox();
        SetScrollPosition();
    });
}

void CKLVSearchResultDlg::DoCarrierSearchSort(int key, bool ascending)
{
    // Claims the working files of this kind, which the search also writes. The object stays in
    // scope until the method returns, so the claim covers the whole sort; if it is not granted the
    // user is told and the file is left alone.
    CKSearchWorkingFiles::Use use(SearchResultCarrier);
    if (!use.Granted()) {
        TellBusy();
        return;
    }
    if (const CKCarrierSearchResultFile* file = CarrierFile(SearchResultCarrier))
        file->Sort(key, ascending ? 1 : 0, this);
}

void CKLVSearchResultDlg::DoCarrierPruningSearchSort(int key, bool ascending)
{
    // The claim names the pruning kind, and so must the CarrierFile call below: the two carrier
    // kinds have separate files and separate claims.
    CKSearchWorkingFiles::Use use(SearchResultCarrierPruning);
    if (!use.Granted()) {
        TellBusy();
        return;
    }
    if (const CKCarrierSearchResultFile* file = CarrierFile(SearchResultCarrierPruning))
        file->Sort(key, ascending ? 1 : 0, this);
}

void CKLVSearchResultDlg::DoWaveformSearchSort(int key, bool ascending)
{
    // No claim on working files is needed, because this list lives in the dialog's own memory.
    waveformList->Sort(key, ascending ? 1 : 0);
}

void CKLVSearchResultDlg::DoStandartSearchSort(int key, bool ascending)
{
    standardList->Sort(key, ascending ? 1 : 0);
}

void CKLVSearchResultDlg::OnSaveButton()
{
    Reported("OnSaveButton", [&] {
        struct SaveForm {
            const char* extension;
            const char* defaultName;
            const char* filter;
            std::vector<std::string> extensions;
        };
        // Descriptions and patterns alternate between the bars, and a double bar ends the list.
        // The order of the two patterns is the same as in the extensions given with this filter.
        static const char* kCarrierFilter =
            "Carrier Search Text Files (*.carsrch)|*.carsrch|Carrier Search Binary Files (*.bincarsrch)|*.bincarsrch||";
        SaveForm form;
        switch (kindShown) {
        case SearchResultCarrier:
            form = {".carsrch", "Carrier Search Results.carsrch", kCarrierFilter, {".carsrch", ".bincarsrch"}};
            break;
        case SearchResultWaveform:
            form = {".wavsrch", "Waveform Search Results.wavsrch", "Waveform Search Files (*.wavsrch)|*.wavsrch||",
                    {".wavsrch"}};
            break;
        case SearchResultStandard:
            form = {".stdsrch", "Standard Search Results.stdsrch", "Standard Search Files (*.stdsrch)|*.stdsrch||",
                    {".stdsrch"}};
            break;
        case SearchResultCarrierPruning:
            form = {".carsrch", "Pruning Results.carsrch", kCarrierFilter, {".carsrch", ".bincarsrch"}};
            break;
        default: return;
        }
        const std::string base = InputBaseName();
        // With a base name of "capture" and waveform results the proposal is "capture.wavsrch";
        // without a base name it is "Waveform Search Results.wavsrch".
        const std::string proposed = base.empty() ? form.defaultName : base + form.extension;
        // An empty optional means that no name was chosen, and nothing is written.
        if (std::optional<std::string> name = ChooseSaveName(proposed, form.filter, form.extensions))
            SaveResultToFile(kindShown, name->c_str());
    });
}

void CKLVSearchResultDlg::SaveResultToFile(int type, const char* fileName)
{
    Reported("SaveResultToFile", [&] {
        if (!IsShownHere(type))
            throw new CKError("Unknown search result type.");
        if (!fileName)
            throw new CKError("Null pointer to file name.");
        // The dialog always gives a name that ends in a known extension; a
        // name from a remote command that does not is refused before
        // anything else, so it cannot pass for saved either.
        if (IsCarrierKind(type)) {
            // The leading dot keeps the two forms apart: "a.bincarsrch" ends in "carsrch" but not
            // in ".carsrch", so text is false and the second test accepts it as binary.
            const bool text = NameEndsWith(fileName, ".carsrch");
            if (!text && !NameEndsWith(fileName, ".bincarsrch"))
                throw new CKError(UnknownExtensionText("Carrier", ".carsrch", ".bincarsrch", fileName).c_str());
            const CKCarrierSearchResultFile* file = CarrierFile(type);
            if (!file || file->GetNumItems() == 0)
                // Said, so that a remote client does not take an old file
                // for the results it asked to save.
                throw new CKError(kNoResultsText);
            if (text)
                file->WriteToTextFile(fileName);
            else
                file->WriteToBinaryFile(fileName);
            return;
        }
        if (type == SearchResultWaveform) {
            if (!NameEndsWith(fileName, ".wavsrch"))
                throw new CKError(UnknownExtensionText("Waveform", ".wavsrch", nullptr, fileName).c_str());
            // A list that has not been made yet counts as one without records, so a save that
            // comes early gets the same message.
            if (!waveformList || waveformList->GetCount() == 0)
                throw new CKError(kNoResultsText);
            waveformList->WriteToFile(fileName);
            return;
        }
        if (!NameEndsWith(fileName, ".stdsrch"))
            throw new CKError(UnknownExtensionText("Standard", ".stdsrch", nullptr, fileName).c_str());
        if (!standardList || standardList->GetCount() == 0)
            throw new CKError(kNoResultsText);
        standardList->WriteToFile(fileName);
    });
}
