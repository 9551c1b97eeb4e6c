#pragma once
// The search result thread: owner of the "Search Results" dialog and the
// pulse results dialog with the results they hold. Every request carries a
// SearchResultType (parameter 1 of a message, the index of a get or set):
// pulse (4) and pulse pruning (6) go to the pulse dialog, all others to the
// "Search Results" dialog, which refuses what it does not know.
//
// Messages: MsgSearchResultReset (23; of SearchResultAllKinds: both dialogs
// let go of every result they list), MsgSearchResultShowWindow (24,
// parameter 2 non-zero shows the dialog and brings it to the top, zero hides
// it), MsgSearchResultShowResult (25), MsgSearchResultSortResult (26,
// nothing for the pulse types), MsgSearchResultSaveResult (27, parameter 2 a
// heap std::string with the file name, which the thread deletes). Get and
// set requests: SearchResultParam. The search session's sets come without
// waiting (MsgSetParamNoWait, served as the waiting ones are); a list of new
// results they carry is a copy that the record owns and frees. It keeps no
// settings.

#include "framework/CKUIThread.h"

class CKLVPulseSearchResultDlg;
class CKLVSearchResultDlg;
namespace plat {
class Window;
}

class CKLVSearchResultThread : public CKUIThread {
public:
    // `mainWindow`: the dialogs' parent (may be null).
    explicit CKLVSearchResultThread(plat::Window* mainWindow = nullptr);
    ~CKLVSearchResultThread() override;

    // The dialogs; null until the thread has made them. Their state belongs
    // to this thread.
    CKLVSearchResultDlg* GetResultDlg() const { return resultDlg; }
    CKLVPulseSearchResultDlg* GetPulseResultDlg() const { return pulseDlg; }

protected:
    bool InitInstance() override;
    void ExitInstance() override;
    void OnMsgGetParam(CKGetSetData& record) override;
    void OnMsgSetParam(CKGetSetData& record) override;
    void OnMsgSetParamNoWait(CKGetSetData& record) override;

private:
    void OnMsgSearchResultReset(intptr_t type);
    void OnMsgSearchResultShowWindow(intptr_t type, intptr_t show);
    void OnMsgSearchResultShowResult(intptr_t type);
    void OnMsgSearchResultSortResult(intptr_t type);
    void OnMsgSearchResultSaveResult(intptr_t type, intptr_t fileName);
    // The set request goes to the dialog that holds its kind of result.
    void SetOnDialog(const char* method, CKGetSetData& record);
    // Runs `fn`; an error gets "CKLVSearchResultThread::<method>".
    template <class Fn>
    void WithTrail(const char* method, Fn&& fn);

    plat::Window* mainWindow_;
    CKLVSearchResultDlg* resultDlg = nullptr;
    CKLVPulseSearchResultDlg* pulseDlg = nullptr;
};
