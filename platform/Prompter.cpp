/*
 * Answers the program's dialogs through one process-wide Prompter, and converts '|' separated file
 * filters to Qt's form. Until a prompter is installed, a closed one replies as if the user had
 * dismissed each dialog. ScriptedPrompter takes its replies from queues filled in advance: each
 * request becomes a Call that Serve hands to Record, on the GUI thread if asked, and Record fills
 * in the reply and logs the call. One lock guards the queues and the log.
 */
#include "platform/Prompter.h"

#include "platform/Gui.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace plat {

namespace {

class ClosedPrompter final : public Prompter {
public:
    Answer MessageBox(const MessageBoxRequest& request) override { return ClosedAnswer(request.buttons); }
    std::optional<FileChoice> ChooseFile(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<int> PopupMenu(const PopupMenuRequest&) override { return std::nullopt; }
};

ClosedPrompter gClosedPrompter;
// Not owned: whoever installs a prompter must keep it alive while it can still be used.
std::atomic<Prompter*> gPrompter{nullptr};

std::string Trim(const std::string& s)
{
    std::size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos)
        return std::string();
    std::size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

// The patterns of a filter entry: separated by ';' (and blanks, which no
// pattern can hold for Qt), each once.
std::vector<std::string> SplitPatterns(const std::string& text)
{
    std::vector<std::string> out;
    std::string pattern;
    // The added ';' flushes the last pattern. "*.txt; *.*;*.txt" gives "*.txt" and "*", the repeat
    // being dropped.
    for (char c : text + ';') {
        if (c == ';' || c == ' ' || c == '\t') {
            // "*.*" means every file where these filters come from; to Qt it
            // means only names with a point.
            if (pattern == "*.*")
                pattern = "*";
            if (!pattern.empty() && std::find(out.begin(), out.end(), pattern) == out.end())
                out.push_back(pattern);
            pattern.clear();
        } else {
            pattern += c;
        }
    }
    return out;
}

// The description without the patterns it shows itself: a last parenthesised
// group that holds a wildcard.
std::string DescriptionLabel(const std::string& desc)
{
    // "IQ Files (*.kiq;*.tiq)" becomes "IQ Files", while "Data (raw)" stays whole because its
    // group holds no '*'. A description that is only such a group becomes empty.
    if (desc.empty() || desc.back() != ')')
        return desc;
    const std::size_t open = desc.rfind('(');
    if (open == std::string::npos || desc.find('*', open) == std::string::npos)
        return desc;
    return Trim(desc.substr(0, open));
}

} // namespace

std::optional<std::string> Prompter::FileDialog(const FileDialogRequest& request)
{
    std::optional<FileChoice> choice = ChooseFile(request);
    if (!choice)
        return std::nullopt;
    return choice->path;
}

Prompter& Prompter::Current()
{
    // Loaded once, so the test and the returned reference use the same pointer even if Install
    // runs meanwhile.
    Prompter* p = gPrompter.load();
    return p ? *p : gClosedPrompter;
}

void Prompter::Install(Prompter* prompter)
{
    gPrompter.store(prompter);
}

Answer ClosedAnswer(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok: return Answer::Ok;
    case Buttons::YesNo: return Answer::No;
    // Every other button set counts as cancelled.
    default: return Answer::Cancel;
    }
}

std::string ConvertFilter(const std::string& filter)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The <= lets a trailing '|' yield a last empty part. "Text|*.txt||" splits into "Text",
    // "*.txt" and two empty parts, and the result is "Text (*.txt)".
    while (start <= filter.size()) {
        std::size_t bar = filter.find('|', start);
        if (bar == std::string::npos) {
            parts.push_back(filter.substr(start));
            break;
        }
        parts.push_back(filter.substr(start, bar - start));
        start = bar + 1;
    }
    std::string out;
    // Parts go in pairs of description and patterns; a last description without patterns is left
    // out.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string desc = Trim(parts[i]);
        if (desc.empty())
            break; // the "||" that ends the list
        // Qt takes the patterns from the description's last parentheses and
        // splits them at blanks only, so a description that shows its own
        // patterns ("IQ Files (*.kiq;*.tiq)", "(*.carsrch, *.bincarsrch)")
        // would reach it as one pattern that matches nothing. The pattern
        // part is what filters; the description shows exactly that.
        std::string patterns;
        for (const std::string& pattern : SplitPatterns(parts[i + 1])) {
            if (!patterns.empty())
                patterns += ' ';
            patterns += pattern;
        }
        // An entry without usable patterns shows every file rather than none.
        if (patterns.empty())
            patterns = "*";
        if (!out.empty())
            out += ";;";
        const std::string label = DescriptionLabel(desc);
        out += (label.empty() ? "" : label + " ") + "(" + patterns + ")";
    }
    return out;
}

void ScriptedPrompter::PushAnswer(Answer answer)
{
    std::lock_guard<std::mutex> hold(lock_);
    answers_.push_back(answer);
}

void ScriptedPrompter::PushPath(std::optional<std::string> path, int filterIndex)
{
    // Replies are used in the order they were pushed. A path of nullopt stands for a cancelled
    // file dialog.
    std::lock_guard<std::mutex> hold(lock_);
    paths_.emplace_back(std::move(path), filterIndex);
}

void ScriptedPrompter::PushMenuChoice(std::optional<int> command)
{
    std::lock_guard<std::mutex> hold(lock_);
    menuChoices_.push_back(command);
}

void ScriptedPrompter::PushPrintSetup(std::optional<PrintSetup> setup)
{
    std::lock_guard<std::mutex> hold(lock_);
    printSetups_.push_back(std::move(setup));
}

std::vector<ScriptedPrompter::Call> ScriptedPrompter::Calls() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return calls_;
}

std::size_t ScriptedPrompter::CallCount() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return calls_.size();
}

// Picks the reply and logs the call under one lock, so concurrent requests cannot take the same
// reply. Kinds without a queue, such as Clipboard, Beep and Document, are only logged.
void ScriptedPrompter::Record(Call& call)
{
    // Taken here rather than in the callers, so it names the thread that really served the call.
    call.thread = std::this_thread::get_id();
    std::lock_guard<std::mutex> hold(lock_);
    if (call.kind == Call::Box) {
        // With nothing queued, a message box gets the answer of a closed one.
        if (answers_.empty()) {
            call.answer = ClosedAnswer(call.box.buttons);
        } else {
            call.answer = answers_.front();
            answers_.pop_front();
        }
    } else if (call.kind == Call::Menu) {
        if (!menuChoices_.empty()) {
            // The choice is used up even when the menu lacks the command or has it disabled;
            // chosenCommand is then left unset, since a user could not pick it either.
            std::optional<int> choice = menuChoices_.front();
            menuChoices_.pop_front();
            const MenuItem* item = choice ? FindMenuItem(call.menu.items, *choice) : nullptr;
            if (item && item->enabled)
                call.chosenCommand = choice;
        }
    } else if (call.kind == Call::Print) {
        if (!printSetups_.empty()) {
            call.chosenPrinter = printSetups_.front();
            printSetups_.pop_front();
        }
    } else if ((call.kind == Call::OpenFile || call.kind == Call::SaveFile) && !paths_.empty()) {
        call.chosenPath = paths_.front().first;
        call.chosenFilter = paths_.front().second;
        // A pushed index of 0 or less means the filter the request preselected: 0 with a request
        // index of 2 returns 2.
        if (call.chosenFilter <= 0)
            call.chosenFilter = call.file.filterIndex;
        paths_.pop_front();
    }
    // Logged last, so the copy in the log includes the reply.
    calls_.push_back(call);
}

void ScriptedPrompter::Serve(Call& call)
{
    auto answer = [&] { Record(call); };
    // When Gui::Call returns false, the calling thread answers instead. The lambda refers to the
    // caller's local `call`, so Gui::Call must have finished it before returning true, and must
    // not run it after returning false.
    if (!(onGuiThread_ && Gui::Call(answer)))
        answer();
}

Answer ScriptedPrompter::MessageBox(const MessageBoxRequest& request)
{
    Call call;
    call.kind = Call::Box;
    call.box = request;
    Serve(call);
    return call.answer;
}

std::optional<FileChoice> ScriptedPrompter::ChooseFile(const FileDialogRequest& request)
{
    Call call;
    call.kind = request.save ? Call::SaveFile : Call::OpenFile;
    call.file = request;
    Serve(call);
    if (!call.chosenPath)
        return std::nullopt;
    return FileChoice{*call.chosenPath, call.chosenFilter};
}

std::optional<int> ScriptedPrompter::PopupMenu(const PopupMenuRequest& request)
{
    Call call;
    call.kind = Call::Menu;
    call.menu = request;
    Serve(call);
    return call.chosenCommand;
}

std::optional<PrintSetup> ScriptedPrompter::PrintDialog(const PrintDialogRequest& request)
{
    Call call;
    call.kind = Call::Print;
    call.print = request;
    Serve(call);
    return call.chosenPrinter;
}

bool ScriptedPrompter::SetClipboard(const ClipboardContent& content)
{
    Call call;
    call.kind = Call::Clipboard;
    call.clipboard = content;
    Serve(call);
    // The request is logged either way; the result only tells whether there was a picture or SVG
    // text to place.
    return content.picture || !content.svg.empty();
}

void ScriptedPrompter::Beep(Icon icon)
{
    Call call;
    call.kind = Call::Beep;
    call.box.icon = icon;
    // Goes straight to Record, so a beep is logged on the calling thread even when onGuiThread_ is
    // set.
    Record(call);
}

bool ScriptedPrompter::OpenDocument(const std::string& path, const std::string& folder)
{
    Call call;
    call.kind = Call::Document;
    call.document = path;
    call.folder = folder;
    Serve(call);
    // Nothing is opened; the path and folder are only logged, and the call reports success.
    return true;
}

} // namespace plat
