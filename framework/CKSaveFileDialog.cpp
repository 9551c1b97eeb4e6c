#include "framework/CKSaveFileDialog.h"

#include <sys/stat.h>

namespace {

bool PathExists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace

std::optional<std::string> ChooseSaveFile(plat::FileDialogRequest request,
                                          const std::function<std::string(const plat::FileChoice&)>& complete)
{
    request.save = true;
    request.overwritePrompt = false;
    plat::Prompter& prompter = plat::Prompter::Current();
    for (;;) {
        std::optional<plat::FileChoice> chosen = prompter.ChooseFile(request);
        if (!chosen)
            return std::nullopt;
        std::string file = complete(*chosen);
        if (!PathExists(file))
            return file;
        plat::MessageBoxRequest box;
        box.text = file + " already exists.\nDo you want to replace it?";
        box.caption = "Save As";
        box.buttons = plat::Buttons::YesNo;
        box.icon = plat::Icon::Warning;
        if (prompter.MessageBox(box) == plat::Answer::Yes)
            return file;
        request.defaultName = file;
        request.filterIndex = chosen->filterIndex;
    }
}
