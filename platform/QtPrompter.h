#pragma once
// Message boxes, file dialogs and pop-up menus shown by Qt on the GUI thread. A worker that
// asks waits alone; the GUI thread keeps serving while the dialog is up.
// Needs a QtBackend installed in Gui.

#include "platform/Prompter.h"

namespace plat {

class QtPrompter final : public Prompter {
public:
    Answer MessageBox(const MessageBoxSpec& spec) override;
    std::optional<FileChoice> ChooseFile(const FileDialogSpec& spec) override;
    std::optional<int> PopupMenu(const PopupMenuSpec& spec) override;
};

} // namespace plat
