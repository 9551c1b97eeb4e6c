/*
 * Forwards read progress to the status bar, using last_ both to drop repeated values and, at -1,
 * to mark that nothing needs resetting.
 */
#include "recording/CKReadProgress.h"

#include "framework/CKStatusBar.h"

void CKReadProgress::Start()
{
    last_ = 0;
    if (statusBar_) {
        statusBar_->SetProgressRange(StatusBarSlot::Reading, 100);
        statusBar_->ResetProgress(StatusBarSlot::Reading);
    }
}

void CKReadProgress::Show(int percent)
{
    if (percent == last_)
        return;
    last_ = percent;
    if (statusBar_)
        statusBar_->SetProgress(StatusBarSlot::Reading, percent);
}

void CKReadProgress::Reset()
{
    // Makes the destructor's call harmless after an explicit Reset.
    if (last_ < 0)
        return;
    last_ = -1;
    if (statusBar_)
        statusBar_->ResetProgress(StatusBarSlot::Reading);
}
