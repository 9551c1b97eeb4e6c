/*
 * Forwards a computation's progress calls to a status-bar slot or to a pop-up made on demand. The
 * pop-up sink holds one window from SetProgressRange until ResetProgress or its own destruction,
 * and a later range call opens a new one. In between, its reports also carry the pop-up's abort
 * state into the inherited flag that the computation polls.
 */
#include "dsp/CKProgressSinks.h"

#include "framework/CKProgressPopup.h"

#include <algorithm>
#include <utility>

// ---------------------------------------------------------------- status bar

CKStatusBarProgressSink::CKStatusBarProgressSink(CKStatusBar* statusBar, StatusBarSlot slot)
    : statusBar_(statusBar), slot_(slot)
{
}

void CKStatusBarProgressSink::SetProgressRange(int maximum)
{
    if (statusBar_)
        statusBar_->SetProgressRange(slot_, maximum);
}

void CKStatusBarProgressSink::SetProgress(int position)
{
    if (statusBar_)
        statusBar_->SetProgress(slot_, position);
}

void CKStatusBarProgressSink::ResetProgress()
{
    if (statusBar_)
        statusBar_->ResetProgress(slot_);
}

// -------------------------------------------------------------------- pop-up

CKPopupProgressSink::CKPopupProgressSink(std::string message, plat::Window* parent)
    : message_(std::move(message)), parent_(parent)
{
}

CKPopupProgressSink::~CKPopupProgressSink()
{
    Close();
}

void CKPopupProgressSink::SetProgressRange(int maximum)
{
    // A second range call without a reset in between keeps the open pop-up and only changes its
    // range.
    if (!popup_) {
        popup_ = new CKProgressPopup;
        popup_->Create(parent_);
        popup_->SetDisplayMessage(message_.c_str());
    }
    popup_->SetProgressRange(std::max(maximum, 1));
    popup_->Show();
}

void CKPopupProgressSink::SetProgress(int position)
{
    if (!popup_)
        return;
    // Without a window the position is dropped, but the abort state is still read below.
    if (CKProgressWnd* window = popup_->GetWindow())
        window->SetProgress(position);
    TakeAbort();
}

void CKPopupProgressSink::ResetProgress()
{
    Close();
}

void CKPopupProgressSink::TakeAbort()
{
    // The flag is only set here, so an abort outlives the pop-up until ClearAbort.
    if (popup_ && popup_->IsAborted())
        RequestAbort();
}

void CKPopupProgressSink::Close()
{
    if (!popup_)
        return;
    // Must come before popup_ is emptied, because TakeAbort reads through it.
    TakeAbort();
    // The pop-up goes away by itself once closed; it must not be touched again.
    CKProgressPopup* popup = std::exchange(popup_, nullptr);
    popup->Close();
}
