#pragma once
// "Search Results": the carrier, waveform, standard and carrier-pruning
// results. The carrier kinds are read page by page from their working files
// in the instance's working folder, which the search session and the
// pruning write ("Carrier Search Results.bincarsrch", "Carrier Pruning
// Results.bincarsrch"); the waveform and standard results arrive as lists
// and are kept here. The user pages, sorts, saves, and selects a result to
// open its stretch of the recording in the view spectrogram.
//
// Owned by the search result thread, which hands it the requests of
// SearchResultType 1, 2, 3 and 5 (and any other type but 4 and 6). Get and
// set requests raise their errors to the sender; the message handlers
// (ResetResult, ShowResult, SortResult) raise them to the thread, which
// reports them; SaveResultToFile and the user's handlers report their own.

#include "search/CKLVResultListDlg.h"

#include <memory>

class CKCarrierSearchResultFile;
class CKGetSetData;
class CKStandardSearchResultList;
class CKWaveformSearchResultList;

class CKLVSearchResultDlg : public CKLVResultListDlg {
public:
    static constexpr int kTabStop = 62;
    static constexpr const char* kCarrierHeader = "Carrier Frequency\tBandwidth\tStart Time\tDuration\tPower";
    static constexpr const char* kWaveformHeader = "Shift Frequency\tStart Time\tConfidence (%)";
    static constexpr const char* kStandardHeader = "Carrier Frequency\tStart Time\tConfidence (%)\tStandard";

    CKLVSearchResultDlg();
    ~CKLVSearchResultDlg() override;

    // Search result thread. Set: 1 new results (a list of index 2 or 3,
    // copied), 2 the progress count, 3 the search RBW (> 0); get: 3.
    void SetParam(CKGetSetData* record);
    void GetParam(CKGetSetData* record);

    void SetSearchRBW(double rbw);
    double GetSearchRBW() const { return searchRBW; }
    // An empty page of the type, which becomes the kind shown; the
    // waveform and standard types also drop their results.
    void ResetResult(int type);
    // The page of the kind shown, rebuilt (types 1, 2, 3, 5).
    void ShowResult(int type);
    // The end of a search: waveform and standard results ordered by time.
    void SortResult(int type);
    // The results of the type into a result file, its form chosen by the
    // name's extension. Reports its errors.
    void SaveResultToFile(int type, const char* fileName);
    void DropResults() override;
    // The count of results found so far by the search of the kind shown.
    void SetProgressNumResults(int count, int type);
    // Appends copies of a waveform (2) or standard (3) list's records.
    void AddResult(const void* list, int type);

    // For the owner thread and tests: the results held.
    const CKWaveformSearchResultList* GetWaveformList() const { return waveformList.get(); }
    const CKStandardSearchResultList* GetStandardList() const { return standardList.get(); }
    bool IsSearchInProgress() const { return searchInProgress; }

protected:
    bool OnInitDialog() override;
    void MakeListBox() override;
    void ViewResult(int index) override;
    void OnResultSelected() override;

private:
    void OnResultTypeSelection();
    void OnSortButton();
    void OnSaveButton();
    void DoCarrierSearchSort(int key, bool ascending);
    void DoWaveformSearchSort(int key, bool ascending);
    void DoStandartSearchSort(int key, bool ascending);
    void DoCarrierPruningSearchSort(int key, bool ascending);
    // The page of the kind shown rebuilt, as the results of `type` stand
    // (nothing while the file of a listed carrier kind is missing).
    void ShowPage(int type);
    // "Search Type" and "Parameter" for the type.
    void SelectKind(int type);
    // The working file of a carrier kind (1 or 5); null otherwise, while it
    // is missing or while its records are not listed.
    const CKCarrierSearchResultFile* CarrierFile(int type) const;

    bool searchInProgress = false;
    double searchRBW = 1e6;
    std::unique_ptr<CKCarrierSearchResultFile> carrierFile;
    std::unique_ptr<CKWaveformSearchResultList> waveformList;
    std::unique_ptr<CKStandardSearchResultList> standardList;
    std::unique_ptr<CKCarrierSearchResultFile> pruningFile;
};
