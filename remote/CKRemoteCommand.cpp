#include "remote/CKRemoteCommand.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

constexpr std::string_view kTerminators = ";\n";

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

// A decimal number that fills the rest of the command (blanks around it
// allowed); false for anything else, so a malformed value changes nothing.
bool ReadSeconds(std::string_view rest, double& value)
{
    std::size_t i = 0;
    while (i < rest.size() && IsBlank(rest[i]))
        ++i;
    // One sign at most: from_chars reads a minus itself, so a plus before
    // it ("+-1") must not be skipped into a negative number.
    if (i < rest.size() && rest[i] == '+') {
        ++i;
        if (i < rest.size() && (rest[i] == '+' || rest[i] == '-'))
            return false;
    }
    const char* first = rest.data() + i;
    const char* last = rest.data() + rest.size();
    double parsed = 0.0;
    const auto [end, ec] = std::from_chars(first, last, parsed, std::chars_format::general);
    if (ec != std::errc() || end == first || !std::isfinite(parsed))
        return false;
    for (const char* p = end; p != last; ++p)
        if (!IsBlank(*p))
            return false;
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

// A byte that no file name may hold: it could end or bend the name the system
// opens (a NUL ends it there), so that a check made on the name as sent
// would not be a check of the file.
bool IsControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

// A field and the delimiter that ended it ('\0': the end of the command).
struct Field {
    std::string_view text;
    char delimiter = '\0';

    bool Last() const { return delimiter == '\0'; }
};

// The grammar is strict where the protocol leaves room for a mistyped
// command to do something: fields are separated by exactly one delimiter
// (an empty field is a field, not a gap to skip), and a command's last
// keyword is followed by its terminator and nothing else.
struct Parser {
    std::string raw; // without carriage returns: file names come from here
    std::string up;  // its upper-cased copy: keywords and numbers
    std::size_t end = 0; // where the command ends: its terminator, or the end of the text
    std::size_t pos = 0;
    CKRemoteCommand out;

    CKRemoteCommand Fail()
    {
        out = CKRemoteCommand();
        out.action = RemoteAction::Error;
        out.error = "Error parsing remote command: \"" + up + "\"";
        return out;
    }

    CKRemoteCommand Take(RemoteAction action)
    {
        out.action = action;
        return out;
    }

    // The field from `pos` to the next of `delimiters` or to the end of the
    // command; `pos` moves past its delimiter.
    Field Next(std::string_view delimiters)
    {
        const std::string_view body = std::string_view(up).substr(0, end);
        std::size_t stop = body.find_first_of(delimiters, pos);
        if (stop == std::string_view::npos)
            stop = end;
        Field field{body.substr(pos, stop - pos), stop < end ? body[stop] : '\0'};
        pos = stop < end ? stop + 1 : end;
        return field;
    }

    // The file name that fills the rest of the command: leading spaces
    // removed, trailing ones kept. No name, or one with a control character
    // in it, is no command.
    CKRemoteCommand TakeFile(RemoteAction action)
    {
        const std::string_view name = TrimLeadingSpaces(std::string_view(raw).substr(pos, end - pos));
        if (name.empty() || std::any_of(name.begin(), name.end(), IsControl))
            return Fail();
        out.fileName = std::string(name);
        return Take(action);
    }

    CKRemoteCommand TakeSeconds(RemoteAction action)
    {
        if (!ReadSeconds(std::string_view(up).substr(pos, end - pos), out.seconds))
            return Fail();
        return Take(action);
    }

    CKRemoteCommand Playback()
    {
        const Field what = Next(":=");
        const std::string_view keyword = TrimTrailingSpaces(what.text);
        static constexpr struct {
            std::string_view keyword;
            RemoteAction action;
        } kAlone[] = {
            {"PLAY", RemoteAction::PlaybackPlay},     {"STOP", RemoteAction::PlaybackStop},
            {"PAUSE", RemoteAction::PlaybackPause},   {"RESUME", RemoteAction::PlaybackResume},
            {"DOUBLE", RemoteAction::PlaybackDouble}, {"HALF", RemoteAction::PlaybackHalf},
        };
        for (const auto& k : kAlone)
            if (keyword == k.keyword)
                return what.Last() ? Take(k.action) : Fail();
        // The rest take a value after ":" or "=".
        if (what.Last())
            return Fail();
        if (keyword == "FILE")
            return TakeFile(RemoteAction::PlaybackFile);
        if (keyword == "START TIME")
            return TakeSeconds(RemoteAction::PlaybackStartTime);
        if (keyword == "STOP TIME")
            return TakeSeconds(RemoteAction::PlaybackStopTime);
        if (keyword == "TIMEOVERVIEW" && what.delimiter == ':') {
            const Field next = Next("=");
            if (TrimTrailingSpaces(next.text) == "PLAY" && next.Last())
                return Take(RemoteAction::PlaybackTimeOverviewPlay);
        }
        return Fail();
    }

    CKRemoteCommand System()
    {
        const Field what = Next("=");
        if (what.Last())
            return Fail();
        const std::string_view keyword = TrimTrailingSpaces(what.text);
        if (keyword == "RECALL FILE")
            return TakeFile(RemoteAction::SystemRecallFile);
        if (keyword == "SAVE FILE")
            return TakeFile(RemoteAction::SystemSaveFile);
        return Fail();
    }

    CKRemoteCommand Search()
    {
        const Field what = Next(":");
        if (!what.Last())
            return Fail();
        if (what.text == "START")
            return Take(RemoteAction::SearchStart);
        if (what.text == "STOP")
            return Take(RemoteAction::SearchStop);
        if (what.text == "DONE?")
            return Take(RemoteAction::SearchDone);
        return Fail();
    }

    CKRemoteCommand SearchResult()
    {
        const Field kind = Next(":");
        if (kind.Last() || !KindOf(kind.text, out.resultType))
            return Fail();
        const Field what = Next("=");
        if (what.Last() || TrimTrailingSpaces(what.text) != "SAVE FILE")
            return Fail();
        return TakeFile(RemoteAction::SearchResultSaveFile);
    }

    CKRemoteCommand Run()
    {
        end = std::min(up.find_first_of(kTerminators), up.size());
        if (TrimLeadingSpaces(std::string_view(up).substr(0, end)).empty())
            return Take(RemoteAction::None);
        const Field first = Next(":");
        if (first.text == "HELP") {
            // Help alone, or followed by a colon and nothing else.
            return first.Last() || pos == end ? Take(RemoteAction::Help) : Fail();
        }
        if (first.Last())
            return Fail();
        if (first.text == "REMOTE")
            return Next("").text == "CLOSE" ? Take(RemoteAction::RemoteClose) : Fail();
        if (first.text == "PLAYBACK")
            return Playback();
        if (first.text == "SYSTEM")
            return System();
        if (first.text == "SEARCH")
            return Search();
        if (first.text == "SEARCHRESULT")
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
