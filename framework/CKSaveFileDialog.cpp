/*
 * Repeats file dialog, name completion, existence check and replace question until the user
 * cancels, picks a name with nothing to replace, or answers Yes. Nothing is written here; the
 * caller saves under the returned name.
 */
#include "framework/CKSaveFileDialog.h"

#include "platform/Window.h"

#include <sys/stat.h>

namespace {

bool PathExists(const std::string& path)
{
    struct stat st;
    // Any failure of stat counts as absent, and a directory of that name counts as present.
    return ::stat(path.c_str(), &st) == 0;
}

// "<a>", "<a> and <b>", "<a>, <b> and <c>".
std::string Listed(const std::vector<std::string>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

} // namespace

std::optional<std::string> ChooseSaveFile(
    plat::FileDialogRequest request, const std::function<std::string(const plat::FileChoice&)>& complete,
    const std::function<std::vector<std::string>(const std::string&)>& written)
{
    request.save = true;
    // `request` is this function's own copy, so neither this nor the changes for the next round
    // reach the caller.
    request.overwritePrompt = false;
    plat::Prompter& prompter = plat::Prompter::Current();
    for (;;) {
        std::optional<plat::FileChoice> chosen = prompter.ChooseFile(request);
        if (!chosen)
            return std::nullopt;
        std::string file = complete(*chosen);
        std::vector<std::string> there;
        // With `written` given, the final name itself is checked only if the list holds it; an
        // empty list means no question.
        for (const std::string& name : written ? written(file) : std::vector<std::string>{file})
            if (PathExists(name))
                there.push_back(name);
        if (there.empty())
            return file;
        plat::MessageBoxRequest box;
        box.text = there.size() == 1 ? there[0] + " already exists.\nDo you want to replace it?"
                                     : Listed(there) + " already exist.\nDo you want to replace them?";
        box.caption = "Save As";
        // Over the window whose command asked (a plot's Save Image...), as
        // the file dialog before it.
        box.owner = plat::ServedWindow();
        box.buttons = plat::Buttons::YesNo;
        box.icon = plat::Icon::Warning;
        if (prompter.MessageBox(box) == plat::Answer::Yes)
            return file;
        // Any answer but Yes leads here.
        request.defaultName = file;
        request.filterIndex = chosen->filterIndex;
    }
}
