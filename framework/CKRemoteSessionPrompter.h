#pragma once
// Stands in front of the prompter that shows boxes and dialogs. While a
// remote client is connected, or for a client's command whose client has
// left since (ReportsGoToErrorLog), nobody may be at the screen to close a
// box, and a box would stall the thread that raised it, and with it every
// remote command that waits for that thread. So a box that
// asks nothing (an OK button alone: warnings and notices) is appended to the
// error log as an error record instead, with the box's caption and "Message
// Box" as call stack, and answered OK. Every other call goes to the inner
// prompter unchanged.
//
//     plat::QtPrompter shown;
//     CKRemoteSessionPrompter prompter(shown);
//     plat::Prompter::Install(&prompter);

#include "platform/Prompter.h"

class CKRemoteSessionPrompter final : public plat::Prompter {
public:
    // `inner` is not owned and must outlive this prompter.
    explicit CKRemoteSessionPrompter(plat::Prompter& inner) : inner_(inner) {}

    plat::Answer MessageBox(const plat::MessageBoxRequest& request) override;
    std::optional<plat::FileChoice> ChooseFile(const plat::FileDialogRequest& request) override
    {
        return inner_.ChooseFile(request);
    }
    std::optional<int> PopupMenu(const plat::PopupMenuRequest& request) override
    {
        return inner_.PopupMenu(request);
    }
    bool OpenDocument(const std::string& path, const std::string& folder) override
    {
        return inner_.OpenDocument(path, folder);
    }
    std::optional<plat::PrintSetup> PrintDialog(const plat::PrintDialogRequest& request) override
    {
        return inner_.PrintDialog(request);
    }
    bool SetClipboard(const plat::ClipboardContent& content) override { return inner_.SetClipboard(content); }
    void Beep(plat::Icon icon) override { inner_.Beep(icon); }

private:
    plat::Prompter& inner_;
};
