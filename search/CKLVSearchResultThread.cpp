/*
 * Receives search result requests on its own thread and passes each to one of two dialogs, chosen
 * by the result type the request carries. InitInstance makes both dialogs and ExitInstance
 * destroys them, and the handlers in between use the pointers without testing them. Errors from
 * most requests pass through WithTrail, which adds the handler's name and lets them go on to the
 * caller. Saving is different: the dialogs are called directly, and the file name arrives as a
 * heap string that is taken over here.
 */
#include "search/CKLVSearchResultThread.h"

#include "framework/CKError.h"
#include "framework/CKGetSetData.h"
#include "search/CKLVPulseSearchResultDlg.h"
#include "search/CKLVSearchResultDlg.h"
#include "search/CKSearchResultType.h"

#include <memory>
#include <new>
#include <string>

namespace {

bool ForPulseDialog(intptr_t type)
{
    return type == SearchResultPulse || type == SearchResultPulsePruning;
}

// Takes the pointer by reference so that the member itself becomes null, which makes a second call
// do nothing. The window is destroyed while its object still exists, and the object is deleted
// after that.
template <class Dlg>
void DestroyDialog(Dlg*& dialog)
{
    if (!dialog)
        return;
    dialog->DestroyWindow();
    delete dialog;
    dialog = nullptr;
}

} // namespace

// Records the parent window and sets up the message handlers. The dialogs are left to
// InitInstance, so that they are created on this thread.
CKLVSearchResultThread::CKLVSearchResultThread(plat::Window* mainWindow)
    : CKUIThread("CKLVSearchResultThread"), mainWindow_(mainWindow)
{
    HandleMessage(MsgSearchResultReset, [this](intptr_t p1, intptr_t) { OnMsgSearchResultReset(p1); });
    HandleMessage(MsgSearchResultShowWindow,
                  [this](intptr_t p1, intptr_t p2) { OnMsgSearchResultShowWindow(p1, p2); });
    HandleMessage(MsgSearchResultShowResult, [this](intptr_t p1, intptr_t) { OnMsgSearchResultShowResult(p1); });
    HandleMessage(MsgSearchResultSortResult, [this](intptr_t p1, intptr_t) { OnMsgSearchResultSortResult(p1); });
    HandleMessage(MsgSearchResultSaveResult,
                  [this](intptr_t p1, intptr_t p2) { OnMsgSearchResultSaveResult(p1, p2); });
}

CKLVSearchResultThread::~CKLVSearchResultThread()
{
    // The thread ends (and destroys the dialogs) before the handlers go.
    StopThread();
}

template <class Fn>
void CKLVSearchResultThread::WithTrail(const char* method, Fn&& fn)
{
    // The same error object is passed on with its trail extended; it is not deleted here, so
    // whoever catches it last has to deal with it.
    try {
        fn();
    } catch (CKError* e) {
        e->AddFunctionName(TrailName(method).c_str());
        throw;
    }
}

bool CKLVSearchResultThread::InitInstance()
{
    // Either dialog missing: the thread does not start. An error raised here
    // is reported by the base with this method's name.
    resultDlg = new (std::nothrow) CKLVSearchResultDlg;
    pulseDlg = new (std::nothrow) CKLVPulseSearchResultDlg(this);
    // The allocations above give null instead of throwing std::bad_alloc, and this turns a null
    // into the CKError that the framework can report.
    if (!resultDlg || !pulseDlg)
        throw new CKError(ErrorCode::AllocatingMemory);
    // The pulse dialog's window is not attempted when the first Create fails, and the thread then
    // does not start.
    return resultDlg->Create(mainWindow_) && pulseDlg->Create(mainWindow_);
}

void CKLVSearchResultThread::ExitInstance()
{
    // The dialogs are this thread's windows: they go on this thread.
    DestroyDialog(resultDlg);
    DestroyDialog(pulseDlg);
}

void CKLVSearchResultThread::OnMsgGetParam(CKGetSetData& record)
{
    WithTrail("OnMsgGetParam", [&] {
        if (ForPulseDialog(record.index))
            pulseDlg->GetParam(&record);
        else
            resultDlg->GetParam(&record);
    });
}

void CKLVSearchResultThread::SetOnDialog(const char* method, CKGetSetData& record)
{
    // The method name is a parameter so that the trail shows whether the failing set was a waiting
    // one or not, although both take the same path.
    WithTrail(method, [&] {
        if (ForPulseDialog(record.index))
            pulseDlg->SetParam(&record);
        else
            resultDlg->SetParam(&record);
    });
}

void CKLVSearchResultThread::OnMsgSetParam(CKGetSetData& record)
{
    SetOnDialog("OnMsgSetParam", record);
}

void CKLVSearchResultThread::OnMsgSetParamNoWait(CKGetSetData& record)
{
    // No one waits for the answer: an error is this thread's to report.
    SetOnDialog("OnMsgSetParamNoWait", record);
}

void CKLVSearchResultThread::OnMsgSearchResultReset(intptr_t type)
{
    WithTrail("OnMsgSearchResultReset", [&] {
        // Tested before the routing, because this value stands for both dialogs and would
        // otherwise go to the "Search Results" dialog as a single kind.
        if (type == SearchResultAllKinds) {
            resultDlg->DropResults();
            pulseDlg->DropResults();
            return;
        }
        if (ForPulseDialog(type))
            pulseDlg->ResetResult(static_cast<int>(type));
        else
            resultDlg->ResetResult(static_cast<int>(type));
    });
}

void CKLVSearchResultThread::OnMsgSearchResultShowWindow(intptr_t type, intptr_t show)
{
    // The cast gives the conditional expression one common type, since neither dialog class
    // converts to the other.
    plat::Dialog* dialog = ForPulseDialog(type) ? static_cast<plat::Dialog*>(pulseDlg) : resultDlg;
    if (show) {
        dialog->ShowWindow(true);
        dialog->BringToTop();
    } else {
        dialog->ShowWindow(false);
    }
}

void CKLVSearchResultThread::OnMsgSearchResultShowResult(intptr_t type)
{
    WithTrail("OnMsgSearchResultShowResult", [&] {
        if (ForPulseDialog(type))
            pulseDlg->ShowResult(static_cast<int>(type));
        else
            resultDlg->ShowResult(static_cast<int>(type));
    });
}

void CKLVSearchResultThread::OnMsgSearchResultSortResult(intptr_t type)
{
    // The pulse results are sorted by the user only.
    if (ForPulseDialog(type))
        return;
    // Types that neither dialog knows also come this way and are refused by SortResult with an
    // error.
    WithTrail("OnMsgSearchResultSortResult", [&] { resultDlg->SortResult(static_cast<int>(type)); });
}

void CKLVSearchResultThread::OnMsgSearchResultSaveResult(intptr_t type, intptr_t fileName)
{
    // The name is this thread's now, whatever happens to the save.
    std::unique_ptr<std::string> name(reinterpret_cast<std::string*>(fileName));
    // Points into the string held by name, so it is valid until this method returns and the save
    // has to be finished by then. A null is passed on as it is; the "Search Results" dialog
    // answers it with an error that it reports itself.
    const char* text = name ? name->c_str() : nullptr;
    if (ForPulseDialog(type))
        pulseDlg->SaveResultToFile(static_cast<int>(type), text);
    else
        resultDlg->SaveResultToFile(static_cast<int>(type), text);
}
