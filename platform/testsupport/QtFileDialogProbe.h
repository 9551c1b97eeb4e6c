#pragma once
// For tests on a QtBackend: what the file dialog that is up shows, read from
// its widgets, and the user's moves in it. GUI thread only; nothing in the
// program calls it. A file dialog runs its own loop, so a test reaches it
// from a timer (probe::PollUntil) while the dialog is up.

#include <optional>
#include <string>
#include <vector>

namespace plat::probe {

struct FileDialogView {
    bool save = false;
    // The folder it lists, as an absolute path.
    std::string folder;
    // The entries of its file-type box as shown, and the chosen one (from 1;
    // 0 when the box is empty).
    std::vector<std::string> filters;
    int filterIndex = 0;
    // The names it lists in that folder, sorted; folders end in '/'. The
    // folder is read in the background, so the list fills in over a moment.
    std::vector<std::string> listed;
};

// The modal file dialog that is up; nothing when there is none.
std::optional<FileDialogView> ShownFileDialog();
// Goes to `folder` in it, as the user does; false without a dialog.
bool FileDialogGoTo(const std::string& folder);
// Chooses entry `index` (from 1) of its file-type box as the user does;
// false without a dialog or such an entry.
bool FileDialogChooseFilter(int index);
// Closes it as its Cancel button does; false without a dialog.
bool FileDialogCancel();
// Types `name` into its file name box, as the user does, and presses its
// Save (or Open) button; false without a dialog or such a box and button.
bool FileDialogEnter(const std::string& name);
// The text of the message box on top of the modal windows (one a file
// dialog asks, or the program's own); nothing when none is on top.
std::optional<std::string> ShownBoxText();
// Presses the button `text` (as it shows, without its mnemonic '&') of that
// message box, as the user does; false without a box or such a button.
bool PressBoxButton(const std::string& text);

} // namespace plat::probe
