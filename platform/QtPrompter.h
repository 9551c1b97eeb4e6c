#pragma once
// Message boxes, file dialogs, pop-up menus, the print dialog, the clipboard
// and document viewers, served by Qt on the GUI thread. A worker that
// asks waits alone; the GUI thread keeps serving while the dialog is up.
// Needs a QtBackend installed in Gui.

#include "platform/Prompter.h"

namespace plat {

class QtPrompter final : public Prompter {
public:
    Answer MessageBox(const MessageBoxRequest& request) override;
    std::optional<FileChoice> ChooseFile(const FileDialogRequest& request) override;
    std::optional<int> PopupMenu(const PopupMenuRequest& request) override;
    bool OpenDocument(const std::string& path, const std::string& folder) override;
    std::optional<PrintSetup> PrintDialog(const PrintDialogRequest& request) override;
    bool SetClipboard(const ClipboardContent& content) override;
    void Beep(Icon icon) override;
};

} // namespace plat
