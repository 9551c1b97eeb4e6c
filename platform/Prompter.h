#pragma once
// Everything modal goes through one Prompter: message boxes, the file open
// and save dialogs, and pop-up menus. The program installs the Qt prompter, which shows them on
// the GUI thread and blocks only the calling thread; tests install a
// ScriptedPrompter that answers from a queue and records every call.

#include "platform/Menu.h"

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace plat {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Icon { None, Information, Warning, Error, Question };
enum class Answer { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

struct MessageBoxRequest {
    std::string text;
    std::string caption;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    bool topmost = false;
};

struct FileDialogRequest {
    bool save = false;
    std::string defaultName;
    // Appended to a chosen name that has no extension; empty for none.
    std::string defaultExt;
    // Description and pattern pairs separated by '|', ending with "||", for
    // example "Text Files (*.txt)|*.txt||".
    std::string filter;
    bool overwritePrompt = false;
    bool pathMustExist = false;
    bool fileMustExist = false;
    // The filter shown first, counted from 1.
    int filterIndex = 1;
    // Where the dialog opens; empty for the current folder.
    std::string initialFolder;
};

struct FileChoice {
    std::string path;
    // The filter in use when the user chose, counted from 1.
    int filterIndex = 1;
    friend bool operator==(const FileChoice&, const FileChoice&) = default;
};

class Prompter {
public:
    virtual ~Prompter() = default;
    // The button pressed. Closing a box without a choice gives Cancel (or Ok
    // when that is the only button).
    virtual Answer MessageBox(const MessageBoxRequest& request) = 0;
    // The chosen file and filter, or nothing when the user cancelled.
    virtual std::optional<FileChoice> ChooseFile(const FileDialogRequest& request) = 0;
    // The chosen path only.
    std::optional<std::string> FileDialog(const FileDialogRequest& request);
    // The command of the chosen item, or nothing when the menu was dismissed.
    // Disabled items, separators and sub-menu titles cannot be chosen.
    virtual std::optional<int> PopupMenu(const PopupMenuRequest& request) = 0;
    // Hands a document to the desktop's viewer for it (the shell's "open"),
    // with `folder` as the working folder. False when nothing took it; the
    // viewer's own complaints are its business.
    virtual bool OpenDocument(const std::string& path, const std::string& folder) { return false; }

    // The installed prompter. Without one, every box answers as if closed and
    // every file dialog is cancelled.
    static Prompter& Current();
    // Not owned; null uninstalls.
    static void Install(Prompter* prompter);
};

// The filter turned into Qt's form: "Text Files (*.txt)" entries joined by ";;".
std::string ConvertFilter(const std::string& filter);

// The answer a box gets when it is closed without a choice.
Answer ClosedAnswer(Buttons buttons);

class ScriptedPrompter final : public Prompter {
public:
    struct Call {
        enum Kind { Box, OpenFile, SaveFile, Menu, Document } kind = Box;
        MessageBoxRequest box;
        FileDialogRequest file;
        PopupMenuRequest menu;
        Answer answer = Answer::Cancel;
        std::optional<std::string> chosenPath;
        int chosenFilter = 0;
        std::optional<int> chosenCommand;
        // Document: what was handed to the viewer, and its working folder.
        std::string document;
        std::string folder;
        std::thread::id thread;
    };

    // With `onGuiThread` the answers are given on the GUI thread, through
    // Gui::Call, exactly as the Qt prompter shows its dialogs, so tests see the
    // same blocking as the program.
    explicit ScriptedPrompter(bool onGuiThread = false) : onGuiThread_(onGuiThread) {}

    // Answers of the next boxes, in order; a box with no scripted answer is
    // closed without a choice.
    void PushAnswer(Answer answer);
    // Results of the next file dialogs, in order (nothing for Cancel); a dialog
    // with no scripted result is cancelled. A filter index of 0 keeps the
    // dialog's own.
    void PushPath(std::optional<std::string> path, int filterIndex = 0);
    // Choices of the next pop-up menus (nothing for a dismissed menu); a menu
    // with no scripted choice is dismissed. A choice the menu cannot give
    // (no such enabled item) dismisses it too.
    void PushMenuChoice(std::optional<int> command);

    std::vector<Call> Calls() const;
    std::size_t CallCount() const;

    Answer MessageBox(const MessageBoxRequest& request) override;
    std::optional<FileChoice> ChooseFile(const FileDialogRequest& request) override;
    std::optional<int> PopupMenu(const PopupMenuRequest& request) override;
    // Recorded; answers true (a viewer took it).
    bool OpenDocument(const std::string& path, const std::string& folder) override;

private:
    void Record(Call& call);
    void Serve(Call& call);

    bool onGuiThread_;
    mutable std::mutex lock_;
    std::deque<plat::Answer> answers_;
    std::deque<std::pair<std::optional<std::string>, int>> paths_;
    std::deque<std::optional<int>> menuChoices_;
    std::vector<Call> calls_;
};

} // namespace plat
