#pragma once
// The remote command protocol as plain text functions, apart from sockets and
// threads: framing of the received bytes into commands, the parser of one
// command, and the help text.
//
// A command is text ended by ";" or a line feed. Keywords are read from an
// upper-cased copy, so they are not case sensitive; file names keep the case
// they were sent in. Carriage returns are removed everywhere.
//
//     Remote:Close;                   Search:Start;   Search:Stop;   Search:Done?;
//     Help;
//     Playback:File = <file name>;    Playback:Play;  Playback:Stop; Playback:Pause;
//     Playback:Resume;  Playback:Double;  Playback:Half;  Playback:TimeOverview:Play;
//     Playback:Start time = <seconds>;    Playback:Stop time = <seconds>;
//     System:Recall file = <file name>;   System:Save file = <file name>;
//     SearchResult:<kind>:Save file = <file name>;
//         (kind: Carrier, Waveform, Standard, Pulse, CarrierPruning, PulsePruning)
//
// Fields are separated by exactly one delimiter, and nothing but trailing
// spaces (where the protocol trims them) may follow a command's last keyword:
// "Playback::Play;", "Search:Start:junk;", ":Help;", "Help:anything;" and a
// time of "+-1" are parse errors. A file name runs to the terminator; one that
// holds a control character (a NUL above all, which would end the name that
// is opened before the end that was checked) is a parse error too.
//
// Everything here is a pure function of its input: the text comes from the
// network and may be anything.

#include "search/CKSearchResultType.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum class RemoteAction {
    None,  // an empty command (nothing but spaces before its terminator): ignored
    Error, // not a command; CKRemoteCommand::error says so
    RemoteClose,
    Help,
    PlaybackFile,
    PlaybackPlay,
    PlaybackStop,
    PlaybackPause,
    PlaybackResume,
    PlaybackDouble,
    PlaybackHalf,
    PlaybackStartTime,
    PlaybackStopTime,
    PlaybackTimeOverviewPlay,
    SystemRecallFile,
    SystemSaveFile,
    SearchStart,
    SearchStop,
    SearchDone,
    SearchResultSaveFile,
};

struct CKRemoteCommand {
    RemoteAction action = RemoteAction::None;
    // File commands: the name as sent, leading spaces removed; never empty,
    // never with a control character.
    std::string fileName;
    // Start and stop time: seconds, finite.
    double seconds = 0.0;
    // SearchResult commands.
    SearchResultType resultType = SearchResultCarrier;
    // Error: "Error parsing remote command: \"<command>\"", the command
    // upper-cased and without carriage returns.
    std::string error;
};

// Parses one command: the text up to and including its terminator (a
// missing terminator is read as if it were there).
CKRemoteCommand ParseRemoteCommand(std::string_view command);

// The parse-error text of a command.
std::string RemoteParseErrorText(std::string_view command);

// The help text, one element per line as it is sent.
const std::vector<std::string>& RemoteHelpLines();

// Collects received bytes and cuts them into commands. Every complete
// command is handed out, in order, as soon as its terminator has arrived;
// the text after the last terminator waits for more bytes. A command may not
// grow beyond kMaxCommandBytes: when the text waiting for its terminator
// does, it is handed out as an overflow (to be reported) and dropped,
// together with the rest of that command up to its terminator, which is
// therefore never taken for a command of its own.
class CKRemoteCommandBuffer {
public:
    static constexpr std::size_t kMaxCommandBytes = 4096;

    enum class Piece { Command, Overflow };
    // `text`: a whole command with its terminator, or the start of an
    // overlong one. Returns false to stop: the bytes not yet cut are dropped
    // (the connection is going away).
    using Sink = std::function<bool(Piece piece, std::string_view text)>;

    // Adds `bytes` and hands out what they complete. False when `sink` stopped.
    bool Append(std::string_view bytes, const Sink& sink);
    void Clear();
    // The text waiting for its terminator.
    const std::string& Pending() const { return pending_; }

private:
    std::string pending_;
    // Inside an overlong command: bytes are dropped up to its terminator.
    bool discarding_ = false;
};
