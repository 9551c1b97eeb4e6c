#pragma once
// The file-save dialog for a name that is completed after the user chose it
// (an extension added). The dialog's own overwrite question would be asked
// about the name before completion, so the question is asked here instead,
// about the final name, whenever that file exists: "<name> already
// exists.\nDo you want to replace it?" (Yes and No, caption "Save As"). No
// opens the dialog again with the final name proposed. A save that writes
// other files than the final name (a pair of files made from it) names
// those that exist instead: "<a> and <b> already exist.\nDo you want to
// replace them?".
//
// On the caller's thread; the dialog and the box go through the installed
// prompter.

#include "platform/Prompter.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The final name, or nothing when the user cancelled. `complete` turns the
// choice (path and the filter in use) into the final name; `written`, when
// given, gives the files a save under the final name writes.
std::optional<std::string> ChooseSaveFile(
    plat::FileDialogRequest request, const std::function<std::string(const plat::FileChoice&)>& complete,
    const std::function<std::vector<std::string>(const std::string&)>& written = {});
