#pragma once
// What the probes share: the program's parts as its threads made them, and a
// prompter that writes every box down and closes it, as a user reads and
// closes it, and answers a file dialog with the file it was given.
#include "app/CKLVUIMgrThread.h"
#include "platform/Prompter.h"
#include "playback/CKLVPlotMgrThread.h"
#include "playback/CKLVSpgmMgrThread.h"

#include <functional>
#include <optional>
#include <string>

inline CKLVUIMgr* ProbedUi()
{
    auto* ui = dynamic_cast<CKLVUIMgrThread*>(gUIMgrThread);
    return ui ? ui->GetUIMgr() : nullptr;
}

inline CKLVPlotMgrWndw* ProbedPlotMgr()
{
    auto* plots = dynamic_cast<CKLVPlotMgrThread*>(gPlotMgrThread);
    return plots ? plots->GetPlotMgr() : nullptr;
}

inline CKLVSpgmMgrWndw* ProbedSpgmMgr()
{
    auto* spgm = dynamic_cast<CKLVSpgmMgrThread*>(gSpgmMgrThread);
    return spgm ? spgm->GetSpgmMgr() : nullptr;
}

// Boxes go to `write` ("box: <caption>: <text>", on one line) and are
// closed; the next file dialog is answered with `recording` (once), or
// cancelled with "box: unexpected file dialog" written.
class BoxWriter final : public plat::Prompter
{
public:
    explicit BoxWriter(std::function<void(const std::string&)> write) : write_(std::move(write)) {}

    std::string recording;

    plat::Answer MessageBox(const plat::MessageBoxRequest& request) override
    {
        std::string text = request.text;
        for (char& c : text)
            c = c == '\n' ? ' ' : c;
        write_("box: " + request.caption + ": " + text);
        return plat::ClosedAnswer(request.buttons);
    }
    std::optional<plat::FileChoice> ChooseFile(const plat::FileDialogRequest& request) override
    {
        if (recording.empty()) {
            write_("box: unexpected file dialog");
            return std::nullopt;
        }
        plat::FileChoice choice{recording, request.filterIndex};
        recording.clear();
        return choice;
    }
    std::optional<int> PopupMenu(const plat::PopupMenuRequest&) override { return std::nullopt; }
    bool OpenDocument(const std::string&, const std::string&) override { return false; }

private:
    std::function<void(const std::string&)> write_;
};
