#pragma once
// Message boxes, file dialogs, pop-up menus, the print dialog, the clipboard
// and document viewers, served by Qt on the GUI thread. A worker that
// asks waits alone; the GUI thread keeps serving while the dialog is up.
// A box opens centred over its owner's window; a file or print dialog over
// the window whose event the asking thread serves (ServedWindow: a plot's
// own menu command opens it over the plot).
// Needs a QtBackend installed in Gui.

#include "platform/Prompter.h"

#include <memory>

class QObject;

namespace plat {

class QtPrompter final : public Prompter {
public:
    QtPrompter();
    ~QtPrompter() override;
    QtPrompter(const QtPrompter&) = delete;
    QtPrompter& operator=(const QtPrompter&) = delete;

    Answer MessageBox(const MessageBoxRequest& request) override;
    std::optional<FileChoice> ChooseFile(const FileDialogRequest& request) override;
    std::optional<int> PopupMenu(const PopupMenuRequest& request) override;
    bool OpenDocument(const std::string& path, const std::string& folder) override;
    std::optional<PrintSetup> PrintDialog(const PrintDialogRequest& request) override;
    bool SetClipboard(const ClipboardContent& content) override;
    void Beep(Icon icon) override;

    // GUI thread, when the program ends with nobody at the screen to answer
    // (a signal from outside, or the user has chosen the end): every message
    // box, file or print dialog and menu open now closes as if cancelled, on
    // whichever thread asked for it, and so does each one that opens from
    // then on, as soon as it is shown; a box's text goes to the standard
    // error. No thread then waits on a prompt while the program ends.
    void EndPrompts();

private:
    std::unique_ptr<QObject> closer_;
};

} // namespace plat
