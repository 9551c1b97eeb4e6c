#include "framework/CKUserMessage.h"

#include "framework/CKError.h"
#include "platform/Prompter.h"

void CKUserMessage::SetMessage(const char* newText)
{
    if (newText)
        text = newText;
}

void CKUserMessage::Show() const
{
    if (!text)
        return;
    if (!ReportsGoToErrorLog()) {
        plat::MessageBoxRequest box;
        box.text = *text;
        box.caption = "Information";
        box.buttons = plat::Buttons::Ok;
        box.icon = plat::Icon::Information;
        box.topmost = true;
        plat::Prompter::Current().MessageBox(box);
        return;
    }
    // As a name of its own, so the callers' names that follow stand on lines
    // of their own.
    throw new CKError(text->c_str(), "User Message");
}
