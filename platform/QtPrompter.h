#pragma once
// Message boxes and file dialogs shown by Qt on the GUI thread. A worker that
// asks waits alone; the GUI thread keeps serving while the dialog is up.
// Needs a QtBackend installed in Gui.

#include "platform/Prompter.h"

namespace plat {

class QtPrompter final : public Prompter {
public:
    Answer MessageBox(const MessageBoxSpec& spec) override;
    std::optional<std::string> FileDialog(const FileDialogSpec& spec) override;
};

} // namespace plat
