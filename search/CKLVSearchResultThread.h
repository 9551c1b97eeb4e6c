#pragma once
// The search result thread: owner of the search result dialog and the pulse
// search result dialog with their result lists. It keeps no settings.
//
// Until the dialogs exist it takes in what the search session sends and
// keeps it, so nothing a search delivers is refused: the session's messages
// MsgSearchResultReset (23), MsgSearchResultShowWindow (24),
// MsgSearchResultShowResult (25) and MsgSearchResultSortResult (26) with the
// SearchResultType in param1, MsgSearchResultSaveResult (27, param2 a heap
// copy of a file name, freed here), and the set requests of SearchResultParam
// (the index the type): new waveform and standard results (copied), the
// number of records in the carrier or pulse working file, and the carrier
// search's RBW (also got). Each reset empties what was kept of its type.

#include "framework/CKUIThread.h"
#include "search/CKStandardSearchResultList.h"
#include "search/CKWaveformSearchResultList.h"

#include <mutex>

class CKLVSearchResultThread : public CKUIThread {
public:
    CKLVSearchResultThread();
    ~CKLVSearchResultThread() override;

    // Any thread: what was kept of a SearchResultType (1 to 6).
    struct Kept {
        int resets = 0;
        int numResults = 0;     // the last count set (carrier, pulse)
        int newResults = 0;     // records of the lists taken in (waveform, standard)
        bool shown = false;     // a show-window message with param2 non-zero came
        bool finished = false;  // the show-result or sort-result message came
    };
    Kept GetKept(int type) const;
    double GetSearchRBW() const;

protected:
    bool InitInstance() override;
    void OnMsgGetParam(CKGetSetData& record) override;
    void OnMsgSetParam(CKGetSetData& record) override;

private:
    void OnMessage(int32_t id, intptr_t type, intptr_t param2);
    Kept& KeptOf(intptr_t type);

    mutable std::mutex lock_;
    Kept kept_[7];
    double searchRBW_ = 1e6;
    CKWaveformSearchResultList waveformResults_;
    CKStandardSearchResultList standardResults_;
};
