#include "platform/Prompter.h"

#include "platform/Gui.h"

#include <atomic>

namespace plat {

namespace {

class ClosedPrompter final : public Prompter {
public:
    Answer MessageBox(const MessageBoxSpec& spec) override { return ClosedAnswer(spec.buttons); }
    std::optional<std::string> FileDialog(const FileDialogSpec&) override { return std::nullopt; }
};

ClosedPrompter gClosedPrompter;
std::atomic<Prompter*> gPrompter{nullptr};

std::string Trim(const std::string& s)
{
    std::size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos)
        return std::string();
    std::size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

} // namespace

Prompter& Prompter::Current()
{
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
    default: return Answer::Cancel;
    }
}

std::string ConvertFilter(const std::string& filter)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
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
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string desc = Trim(parts[i]);
        std::string patterns = parts[i + 1];
        if (desc.empty())
            break; // the "||" that ends the list
        // Qt separates patterns with spaces, the filter form with ';'.
        for (char& c : patterns)
            if (c == ';')
                c = ' ';
        patterns = Trim(patterns);
        if (!out.empty())
            out += ";;";
        if (desc.find('(') != std::string::npos && desc.find(')') != std::string::npos)
            out += desc;
        else
            out += desc + " (" + patterns + ")";
    }
    return out;
}

void ScriptedPrompter::PushAnswer(Answer answer)
{
    std::lock_guard<std::mutex> hold(lock_);
    answers_.push_back(answer);
}

void ScriptedPrompter::PushPath(std::optional<std::string> path)
{
    std::lock_guard<std::mutex> hold(lock_);
    paths_.push_back(std::move(path));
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

void ScriptedPrompter::Record(Call& call)
{
    call.thread = std::this_thread::get_id();
    std::lock_guard<std::mutex> hold(lock_);
    if (call.kind == Call::Box) {
        if (answers_.empty()) {
            call.answer = ClosedAnswer(call.box.buttons);
        } else {
            call.answer = answers_.front();
            answers_.pop_front();
        }
    } else if (!paths_.empty()) {
        call.chosenPath = paths_.front();
        paths_.pop_front();
    }
    calls_.push_back(call);
}

Answer ScriptedPrompter::MessageBox(const MessageBoxSpec& spec)
{
    Call call;
    call.kind = Call::Box;
    call.box = spec;
    auto answer = [&] { Record(call); };
    if (!(onGuiThread_ && Gui::Call(answer)))
        answer();
    return call.answer;
}

std::optional<std::string> ScriptedPrompter::FileDialog(const FileDialogSpec& spec)
{
    Call call;
    call.kind = spec.save ? Call::SaveFile : Call::OpenFile;
    call.file = spec;
    auto answer = [&] { Record(call); };
    if (!(onGuiThread_ && Gui::Call(answer)))
        answer();
    return call.chosenPath;
}

} // namespace plat
