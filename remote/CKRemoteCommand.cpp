#include "remote/CKRemoteCommand.h"

#include <charconv>
#include <cmath>

namespace {

constexpr std::string_view kTerminators = ";\n";

bool IsTerminator(char c)
{
    return c == ';' || c == '\n';
}

// Upper case of the ASCII letters only, whatever the process locale, so the
// copy keeps the length and the positions of the text as received.
std::string ToUpper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string WithoutCarriageReturns(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\r')
            out += c;
    return out;
}

// The next field of `text` from `pos`: a leading run of delimiters is
// skipped, the field runs to the next delimiter, and `pos` moves past that
// delimiter (or to the end). Empty when nothing is left.
std::string_view NextField(std::string_view text, std::size_t& pos, std::string_view delimiters)
{
    const std::size_t begin = text.find_first_not_of(delimiters, pos);
    if (begin == std::string_view::npos) {
        pos = text.size();
        return {};
    }
    const std::size_t end = text.find_first_of(delimiters, begin);
    if (end == std::string_view::npos) {
        pos = text.size();
        return text.substr(begin);
    }
    pos = end + 1;
    return text.substr(begin, end - begin);
}

// Only the space character is trimmed: tabs count as text.
std::string_view TrimTrailingSpaces(std::string_view field)
{
    const std::size_t last = field.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view() : field.substr(0, last + 1);
}

std::string_view TrimLeadingSpaces(std::string_view field)
{
    const std::size_t first = field.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view() : field.substr(first);
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// A decimal number that fills the rest of the command (blanks around it and
// its terminator allowed); false for anything else, so a malformed value
// changes nothing.
bool ReadSeconds(std::string_view rest, double& value)
{
    std::size_t i = 0;
    while (i < rest.size() && IsBlank(rest[i]))
        ++i;
    if (i < rest.size() && rest[i] == '+')
        ++i;
    const char* first = rest.data() + i;
    const char* last = rest.data() + rest.size();
    double parsed = 0.0;
    const auto [end, ec] = std::from_chars(first, last, parsed, std::chars_format::general);
    if (ec != std::errc() || end == first || !std::isfinite(parsed))
        return false;
    for (const char* p = end; p != last; ++p) {
        if (IsTerminator(*p))
            break;
        if (!IsBlank(*p))
            return false;
    }
    value = parsed;
    return true;
}

bool KindOf(std::string_view keyword, SearchResultType& type)
{
    static constexpr struct {
        std::string_view keyword;
        SearchResultType type;
    } kKinds[] = {
        {"CARRIER", SearchResultCarrier},     {"WAVEFORM", SearchResultWaveform},
        {"STANDARD", SearchResultStandard},   {"PULSE", SearchResultPulse},
        {"CARRIERPRUNING", SearchResultCarrierPruning}, {"PULSEPRUNING", SearchResultPulsePruning},
    };
    for (const auto& k : kKinds) {
        if (k.keyword == keyword) {
            type = k.type;
            return true;
        }
    }
    return false;
}

struct Parser {
    std::string raw; // without carriage returns: file names come from here
    std::string up;  // its upper-cased copy: keywords and numbers
    std::size_t pos = 0;
    CKRemoteCommand out;

    CKRemoteCommand Fail()
    {
        out.action = RemoteAction::Error;
        out.error = "Error parsing remote command: \"" + up + "\"";
        return out;
    }

    CKRemoteCommand Take(RemoteAction action)
    {
        out.action = action;
        return out;
    }

    // The file name that follows: up to the terminator, leading spaces
    // removed, trailing ones kept. An empty name is no name.
    CKRemoteCommand TakeFile(RemoteAction action)
    {
        const std::string_view name = TrimLeadingSpaces(NextField(raw, pos, kTerminators));
        if (name.empty())
            return Fail();
        out.fileName = std::string(name);
        return Take(action);
    }

    CKRemoteCommand TakeSeconds(RemoteAction action)
    {
        if (!ReadSeconds(std::string_view(up).substr(pos), out.seconds))
            return Fail();
        return Take(action);
    }

    CKRemoteCommand Playback()
    {
        const std::string_view what = TrimTrailingSpaces(NextField(up, pos, ":;\n="));
        if (what == "PLAY")
            return Take(RemoteAction::PlaybackPlay);
        if (what == "STOP")
            return Take(RemoteAction::PlaybackStop);
        if (what == "PAUSE")
            return Take(RemoteAction::PlaybackPause);
        if (what == "RESUME")
            return Take(RemoteAction::PlaybackResume);
        if (what == "DOUBLE")
            return Take(RemoteAction::PlaybackDouble);
        if (what == "HALF")
            return Take(RemoteAction::PlaybackHalf);
        if (what == "FILE")
            return TakeFile(RemoteAction::PlaybackFile);
        if (what == "START TIME")
            return TakeSeconds(RemoteAction::PlaybackStartTime);
        if (what == "STOP TIME")
            return TakeSeconds(RemoteAction::PlaybackStopTime);
        if (what == "TIMEOVERVIEW") {
            if (TrimTrailingSpaces(NextField(up, pos, ";\n=")) == "PLAY")
                return Take(RemoteAction::PlaybackTimeOverviewPlay);
        }
        return Fail();
    }

    CKRemoteCommand System()
    {
        const std::string_view what = TrimTrailingSpaces(NextField(up, pos, "="));
        if (what == "RECALL FILE")
            return TakeFile(RemoteAction::SystemRecallFile);
        if (what == "SAVE FILE")
            return TakeFile(RemoteAction::SystemSaveFile);
        return Fail();
    }

    CKRemoteCommand Search()
    {
        const std::string_view what = NextField(up, pos, ":;\n");
        if (what == "START")
            return Take(RemoteAction::SearchStart);
        if (what == "STOP")
            return Take(RemoteAction::SearchStop);
        if (what == "DONE?")
            return Take(RemoteAction::SearchDone);
        return Fail();
    }

    CKRemoteCommand SearchResult()
    {
        if (!KindOf(NextField(up, pos, ":"), out.resultType))
            return Fail();
        if (TrimTrailingSpaces(NextField(up, pos, "=")) != "SAVE FILE")
            return Fail();
        return TakeFile(RemoteAction::SearchResultSaveFile);
    }

    CKRemoteCommand Run()
    {
        const std::size_t end = up.find_first_of(kTerminators);
        if (TrimLeadingSpaces(std::string_view(up).substr(0, end)).empty())
            return Take(RemoteAction::None);
        const std::string_view first = NextField(up, pos, ":;\n");
        if (first == "REMOTE")
            return NextField(up, pos, kTerminators) == "CLOSE" ? Take(RemoteAction::RemoteClose) : Fail();
        if (first == "HELP")
            return Take(RemoteAction::Help);
        if (first == "PLAYBACK")
            return Playback();
        if (first == "SYSTEM")
            return System();
        if (first == "SEARCH")
            return Search();
        if (first == "SEARCHRESULT")
            return SearchResult();
        return Fail();
    }
};

} // namespace

CKRemoteCommand ParseRemoteCommand(std::string_view command)
{
    Parser parser;
    parser.raw = WithoutCarriageReturns(command);
    parser.up = ToUpper(parser.raw);
    return parser.Run();
}

std::string RemoteParseErrorText(std::string_view command)
{
    return "Error parsing remote command: \"" + ToUpper(WithoutCarriageReturns(command)) + "\"";
}

const std::vector<std::string>& RemoteHelpLines()
{
    static const std::vector<std::string> lines = [] {
        static constexpr struct {
            const char* form;
            const char* description;
        } kCommands[] = {
            {"Remote:Close;", "Close connection"},
            {"Playback:File = <file name>;", "Set input file name"},
            {"Playback:Play;", "Start playback"},
            {"Playback:Stop;", "Stop playback"},
            {"Playback:Pause;", "Pause playback"},
            {"Playback:Resume;", "Resume playback after pause"},
            {"Playback:Double;", "Double the time step increment"},
            {"Playback:Half;", "Halve the time step increment"},
            {"Playback:Start time = <start time in seconds>;", "Set start time"},
            {"Playback:Stop time = <stop time in seconds>;", "Set stop time"},
            {"Playback:TimeOverview:Play;", "Start playback of the time overview"},
            {"System:Recall file = <file name>;", "Recall settings from a file"},
            {"System:Save file = <file name>;", "Save settings to a file"},
            {"Search:Start;", "Start a search"},
            {"Search:Stop;", "Stop the current search"},
            {"Search:Done?;", "Query if the current search is done"},
            {"SearchResult:Carrier:Save file = <file name>;", "Save the carrier search results to a file"},
            {"SearchResult:Waveform:Save file = <file name>;", "Save the waveform search results to a file"},
            {"SearchResult:Standard:Save file = <file name>;", "Save the standard search results to a file"},
            {"SearchResult:Pulse:Save file = <file name>;", "Save the pulse search results to a file"},
            {"SearchResult:CarrierPruning:Save file = <file name>;",
             "Save the pruned carrier search results to a file"},
            {"SearchResult:PulsePruning:Save file = <file name>;",
             "Save the pruned pulse search results to a file"},
        };
        std::vector<std::string> out = {
            "\r\nCommands are NOT case sensitive.\r\n",
            "Commands must be terminated with a ';' or a linefeed character.\r\n",
            "Commands:\r\n",
        };
        for (const auto& c : kCommands) {
            std::string line = c.form;
            line.resize(61, ' ');
            out.push_back(line + c.description + "\r\n");
        }
        out.push_back("\r\n");
        return out;
    }();
    return lines;
}

bool CKRemoteCommandBuffer::Append(std::string_view bytes, const Sink& sink)
{
    while (!bytes.empty()) {
        const std::size_t end = bytes.find_first_of(kTerminators);
        if (discarding_) {
            // The rest of an overlong command, already reported.
            if (end == std::string_view::npos)
                return true;
            discarding_ = false;
            bytes.remove_prefix(end + 1);
            continue;
        }
        if (end == std::string_view::npos) {
            pending_.append(bytes);
            if (pending_.size() > kMaxCommandBytes) {
                const std::string head = pending_.substr(0, kMaxCommandBytes);
                pending_.clear();
                discarding_ = true;
                return sink(Piece::Overflow, head);
            }
            return true;
        }
        pending_.append(bytes.substr(0, end + 1));
        bytes.remove_prefix(end + 1);
        std::string command;
        command.swap(pending_);
        const bool tooLong = command.size() > kMaxCommandBytes;
        if (tooLong)
            command.resize(kMaxCommandBytes);
        if (!sink(tooLong ? Piece::Overflow : Piece::Command, command))
            return false;
    }
    return true;
}

void CKRemoteCommandBuffer::Clear()
{
    pending_.clear();
    discarding_ = false;
}
