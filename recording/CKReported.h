#pragma once
// Runs a handler that no caller waits for (a dialog's button, its showing) and
// reports what it raised, with the handler's name added; the handler ends
// there and the dialog goes on.
//
//     void CKLVInputDlg::OnApplyButton()
//     {
//         CKReported("CKLVInputDlg::OnApplyButton", [&] { ApplyChoice(); });
//     }

#include "framework/CKError.h"

#include <utility>

template <typename Body>
void CKReported(const char* method, Body&& body)
{
    try {
        std::forward<Body>(body)();
    } catch (CKError* e) {
        e->AddFunctionName(method);
        e->ReportAndDelete();
    }
}
