#pragma once
// Everything modal goes through one Prompter: message boxes, the file open
// and save dialogs, pop-up menus, the print dialog and the clipboard. The
// program installs the Qt prompter, which shows them on
// the GUI thread and blocks only the calling thread; tests install a
// ScriptedPrompter that answers from a queue and records every call.

#include "platform/Menu.h"

#include <cstdint>
#include <deque>
#include <memory>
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
    // The handle of the window the box speaks for: it opens centred over
    // that window. 0 for a box of no window, which opens centred on the
    // screen.
    std::uint64_t owner = 0;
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

// What the print dialog chose: a printer or a PDF file, and the paper.
struct PrintSetup {
    // The printer; empty for the default one. Ignored with an output file.
    std::string printerName;
    // Not empty: the pages go to this PDF file instead of a printer.
    std::string outputFile;
    // The paper, portrait, in millimetres (A4 by default).
    double paperWidthMm = 210.0;
    double paperHeightMm = 297.0;
    bool landscape = false;
    // Device pixels per inch.
    int resolution = 600;
    int copies = 1;
    friend bool operator==(const PrintSetup&, const PrintSetup&) = default;
};

struct PrintDialogRequest {
    // Whether the user may choose pages or print only the selection.
    bool pageNumbers = false;
    bool selection = false;
};

class Picture;

// What goes on the clipboard: a picture, and the same drawing as SVG where
// there is one (documents paste that as a scalable drawing).
struct ClipboardContent {
    std::shared_ptr<const Picture> picture;
    std::string svg;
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
    // The print dialog: the chosen printer and paper, or nothing when the user
    // cancelled.
    virtual std::optional<PrintSetup> PrintDialog(const PrintDialogRequest& request)
    {
        return std::nullopt;
    }
    // Replaces what the clipboard holds. False when it could not (no
    // clipboard, nothing to put there).
    virtual bool SetClipboard(const ClipboardContent& content) { return false; }
    // The warning sound of a box with `icon`, without a box; never waits.
    virtual void Beep(Icon icon) {}

    // The installed prompter. Without one, every box answers as if closed and
    // every file dialog is cancelled.
    static Prompter& Current();
    // Not owned; null uninstalls.
    static void Install(Prompter* prompter);
};

// The filter turned into Qt's form: "Text Files (*.txt)" entries joined by
// ";;". Each entry shows the patterns of its pattern part, separated by
// blanks, in place of any the description shows itself ("IQ Files
// (*.kiq;*.bin)|*.kiq;*.bin" becomes "IQ Files (*.kiq *.bin)"); "*.*" becomes
// "*", every file.
std::string ConvertFilter(const std::string& filter);

// The answer a box gets when it is closed without a choice.
Answer ClosedAnswer(Buttons buttons);

class ScriptedPrompter final : public Prompter {
public:
    struct Call {
        enum Kind { Box, OpenFile, SaveFile, Menu, Document, Print, Clipboard, Beep } kind = Box;
        MessageBoxRequest box;
        FileDialogRequest file;
        PopupMenuRequest menu;
        PrintDialogRequest print;
        std::optional<PrintSetup> chosenPrinter;
        ClipboardContent clipboard;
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
    // Answers of the next print dialogs (nothing for Cancel); a dialog with
    // no scripted answer is cancelled.
    void PushPrintSetup(std::optional<PrintSetup> setup);

    std::vector<Call> Calls() const;
    std::size_t CallCount() const;

    Answer MessageBox(const MessageBoxRequest& request) override;
    std::optional<FileChoice> ChooseFile(const FileDialogRequest& request) override;
    std::optional<int> PopupMenu(const PopupMenuRequest& request) override;
    // Recorded; answers true (a viewer took it).
    bool OpenDocument(const std::string& path, const std::string& folder) override;
    std::optional<PrintSetup> PrintDialog(const PrintDialogRequest& request) override;
    // Recorded; true when there was something to put there.
    bool SetClipboard(const ClipboardContent& content) override;
    // Recorded, with the icon in box.icon.
    void Beep(Icon icon) override;

private:
    void Record(Call& call);
    void Serve(Call& call);

    bool onGuiThread_;
    mutable std::mutex lock_;
    std::deque<plat::Answer> answers_;
    std::deque<std::pair<std::optional<std::string>, int>> paths_;
    std::deque<std::optional<int>> menuChoices_;
    std::deque<std::optional<PrintSetup>> printSetups_;
    std::vector<Call> calls_;
};

} // namespace plat
