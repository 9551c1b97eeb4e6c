#include "recording/CKLVModelessDlg.h"

#include "platform/Prompter.h"

void CKLVModelessDlg::OnCancel()
{
    HideDialog();
}

void CKLVModelessDlg::HideDialog()
{
    // The main window belongs to the GUI thread: it is asked, not touched.
    if (plat::Window* parent = GetParent())
        parent->RequestBringToTop();
    ShowWindow(false);
}

void CKLVModelessDlg::WarningBox(const std::string& text, const char* caption)
{
    plat::MessageBoxRequest box;
    box.text = text;
    box.caption = caption;
    box.buttons = plat::Buttons::Ok;
    box.icon = plat::Icon::Warning;
    box.topmost = true;
    plat::Prompter::Current().MessageBox(box);
}
