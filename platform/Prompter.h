#pragma once
// Everything modal goes through one Prompter: message boxes and the file open
// and save dialogs. The program installs the Qt prompter, which shows them on
// the GUI thread and blocks only the calling thread; tests install a
// ScriptedPrompter that answers from a queue and records every call.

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

struct MessageBoxSpec {
    std::string text;
    std::string caption;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    bool topmost = false;
};

struct FileDialogSpec {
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
};

class Prompter {
public:
    virtual ~Prompter() = default;
    // The button pressed. Closing a box without a choice gives Cancel (or Ok
    // when that is the only button).
    virtual Answer MessageBox(const MessageBoxSpec& spec) = 0;
    // The chosen path, or nothing when the user cancelled.
    virtual std::optional<std::string> FileDialog(const FileDialogSpec& spec) = 0;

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
        enum Kind { Box, OpenFile, SaveFile } kind = Box;
        MessageBoxSpec box;
        FileDialogSpec file;
        Answer answer = Answer::Cancel;
        std::optional<std::string> chosenPath;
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
    // with no scripted result is cancelled.
    void PushPath(std::optional<std::string> path);

    std::vector<Call> Calls() const;
    std::size_t CallCount() const;

    Answer MessageBox(const MessageBoxSpec& spec) override;
    std::optional<std::string> FileDialog(const FileDialogSpec& spec) override;

private:
    void Record(Call& call);

    bool onGuiThread_;
    mutable std::mutex lock_;
    std::deque<Answer> answers_;
    std::deque<std::optional<std::string>> paths_;
    std::vector<Call> calls_;
};

} // namespace plat
