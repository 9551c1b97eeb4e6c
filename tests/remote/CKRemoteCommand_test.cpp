// The remote command protocol as text: the parser of one command (keywords,
// trimming, times, file names, the parse-error text), the framing of received
// bytes into commands, and the help text.
#include "remote/CKRemoteCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using A = RemoteAction;

struct Row {
    const char* text;
    RemoteAction action;
    std::string detail; // the file name, the seconds or the result type; "" for none
};

std::string Detail(const CKRemoteCommand& c)
{
    switch (c.action) {
    case A::PlaybackFile:
    case A::SystemRecallFile:
    case A::SystemSaveFile: return c.fileName;
    case A::SearchResultSaveFile: return std::to_string(c.resultType) + " " + c.fileName;
    case A::PlaybackStartTime:
    case A::PlaybackStopTime: {
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", c.seconds);
        return text;
    }
    case A::Error: return c.error;
    default: return "";
    }
}

TEST(RemoteCommandParser, CommandsAndTheirValues)
{
    const Row rows[] = {
        // Keywords in any case; a carriage return anywhere is removed.
        {"Remote:Close;", A::RemoteClose, ""},
        {"remote:close\r\n", A::RemoteClose, ""},
        {"Help;", A::Help, ""},
        {"help\n", A::Help, ""},
        {"HELP:;", A::Help, ""}, // Help followed by a colon, and nothing after it
        {"Playback:Play;", A::PlaybackPlay, ""},
        {"playback:play\r\n", A::PlaybackPlay, ""},
        {"Playback:Play ;", A::PlaybackPlay, ""}, // trailing spaces go after PLAYBACK
        {"Playback:Stop;", A::PlaybackStop, ""},
        {"Playback:Pause;", A::PlaybackPause, ""},
        {"Playback:Resume;", A::PlaybackResume, ""},
        {"Playback:Double;", A::PlaybackDouble, ""},
        {"Playback:Half;", A::PlaybackHalf, ""},
        {"Playback:TimeOverview:Play;", A::PlaybackTimeOverviewPlay, ""},
        {"playback:timeoverview:play \n", A::PlaybackTimeOverviewPlay, ""},
        {"Search:Start;", A::SearchStart, ""},
        {"Search:Stop;", A::SearchStop, ""},
        {"Search:Done?;", A::SearchDone, ""},
        {"search:done?\r\n", A::SearchDone, ""},
        // Times: a decimal number, blanks around it.
        {"Playback:Start time = 12.5;", A::PlaybackStartTime, "12.5"},
        {"Playback:Stop time=1e-3;", A::PlaybackStopTime, "0.001"},
        {"playback:start time:  +7 \t;", A::PlaybackStartTime, "7"},
        {"Playback:Start time = .25\n", A::PlaybackStartTime, "0.25"},
        {"Playback:Stop time = -2;", A::PlaybackStopTime, "-2"}, // the session refuses it
        // File names: as sent, leading spaces gone, trailing ones kept,
        // colons, backslashes and equals signs are text.
        {"Playback:File = C:\\Data\\My Rec.csv  ;", A::PlaybackFile, "C:\\Data\\My Rec.csv  "},
        {"playback:file=/tmp/a:b=c.csv\n", A::PlaybackFile, "/tmp/a:b=c.csv"},
        {"Playback:File:Rec.TIQ;", A::PlaybackFile, "Rec.TIQ"},
        {"System:Recall file = Settings A.config;", A::SystemRecallFile, "Settings A.config"},
        {"SYSTEM:SAVE FILE=x.config\r\n", A::SystemSaveFile, "x.config"},
        {"SearchResult:Carrier:Save file = out.carsrch;", A::SearchResultSaveFile, "1 out.carsrch"},
        {"SearchResult:Waveform:Save file = w;", A::SearchResultSaveFile, "2 w"},
        {"SearchResult:Standard:Save file = s;", A::SearchResultSaveFile, "3 s"},
        {"SearchResult:Pulse:Save file = p;", A::SearchResultSaveFile, "4 p"},
        {"SearchResult:CarrierPruning:Save file = cp;", A::SearchResultSaveFile, "5 cp"},
        {"searchresult:pulsepruning:save file=D:\\r.pulsrch\n", A::SearchResultSaveFile, "6 D:\\r.pulsrch"},
        // Nothing before the terminator: no command, nothing to report.
        {";", A::None, ""},
        {"   \n", A::None, ""},
        {"\r\n", A::None, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        const CKRemoteCommand c = ParseRemoteCommand(r.text);
        EXPECT_EQ(c.action, r.action) << c.error;
        EXPECT_EQ(Detail(c), r.detail);
    }
}

TEST(RemoteCommandParser, ParseErrorsNameTheUpperCasedCommand)
{
    const char* const bad[][2] = {
        {"foo;", "FOO;"},
        {"Remote:Close ;", "REMOTE:CLOSE ;"},        // nothing is trimmed after REMOTE
        {"Search:Start ;", "SEARCH:START ;"},        // nor after SEARCH
        {"Playback: Play;", "PLAYBACK: PLAY;"},      // leading spaces stay
        {" Help;", " HELP;"},                        // the first keyword is not trimmed
        {"Playback\tPlay;", "PLAYBACK\tPLAY;"},      // tabs are text
        {"Playback:Rewind;", "PLAYBACK:REWIND;"},
        {"Playback:TimeOverview:Stop;", "PLAYBACK:TIMEOVERVIEW:STOP;"},
        {"Playback:TimeOverview;", "PLAYBACK:TIMEOVERVIEW;"},
        {"Playback:TimeOverview:Play:x;", "PLAYBACK:TIMEOVERVIEW:PLAY:X;"},
        // Malformed times change nothing: no value, text, units, not finite.
        {"Playback:Start time;", "PLAYBACK:START TIME;"},
        {"Playback:Start time = ;", "PLAYBACK:START TIME = ;"},
        {"Playback:Start time = abc;", "PLAYBACK:START TIME = ABC;"},
        {"Playback:Stop time = 5 s;", "PLAYBACK:STOP TIME = 5 S;"},
        {"Playback:Stop time = 1.5.2;", "PLAYBACK:STOP TIME = 1.5.2;"},
        {"Playback:Start time = nan;", "PLAYBACK:START TIME = NAN;"},
        {"Playback:Start time = inf\n", "PLAYBACK:START TIME = INF\n"},
        {"Playback:Start time = 1e999;", "PLAYBACK:START TIME = 1E999;"},
        {"Playback:Start time = 0x10;", "PLAYBACK:START TIME = 0X10;"},
        {"Playback:Start time = --1;", "PLAYBACK:START TIME = --1;"},
        // File commands need a name.
        {"Playback:File = ;", "PLAYBACK:FILE = ;"},
        {"Playback:File;", "PLAYBACK:FILE;"},
        {"System:Recall file;", "SYSTEM:RECALL FILE;"},
        {"System:Save file =   \n", "SYSTEM:SAVE FILE =   \n"},
        {"System:Load file = a;", "SYSTEM:LOAD FILE = A;"},
        {"SearchResult:Carrier;", "SEARCHRESULT:CARRIER;"},
        {"SearchResult:Noise:Save file = x;", "SEARCHRESULT:NOISE:SAVE FILE = X;"},
        {"SearchResult:Carrier:Save = x;", "SEARCHRESULT:CARRIER:SAVE = X;"},
        {"SearchResult:Carrier:Save file =;", "SEARCHRESULT:CARRIER:SAVE FILE =;"},
        {"Search:Done;", "SEARCH:DONE;"},
        {"Remote:Open;", "REMOTE:OPEN;"},
        {"Remote\r;", "REMOTE;"},
        // Empty fields are not skipped over, and nothing may follow a
        // command's last keyword.
        {"Playback::Play;", "PLAYBACK::PLAY;"},
        {":Help;", ":HELP;"},
        {"Help:anything;", "HELP:ANYTHING;"},
        {"Help::;", "HELP::;"},
        {"Search:Start:junk;", "SEARCH:START:JUNK;"},
        {"Search::Stop;", "SEARCH::STOP;"},
        {"Search:Done?:;", "SEARCH:DONE?:;"},
        {"Playback:Play:junk;", "PLAYBACK:PLAY:JUNK;"},
        {"Playback:Stop = 1;", "PLAYBACK:STOP = 1;"},
        {"Playback:Pause:\n", "PLAYBACK:PAUSE:\n"},
        {"Playback:TimeOverview::Play;", "PLAYBACK:TIMEOVERVIEW::PLAY;"},
        {"Playback:TimeOverview:Play = 1;", "PLAYBACK:TIMEOVERVIEW:PLAY = 1;"},
        {"Playback::File = a.csv;", "PLAYBACK::FILE = A.CSV;"},
        {"Remote:;Close;", "REMOTE:;CLOSE;"},
        {"System:=Save file = a.config;", "SYSTEM:=SAVE FILE = A.CONFIG;"},
        {"SearchResult::Carrier:Save file = a.carsrch;", "SEARCHRESULT::CARRIER:SAVE FILE = A.CARSRCH;"},
        {"SearchResult:Carrier::Save file = a.carsrch;", "SEARCHRESULT:CARRIER::SAVE FILE = A.CARSRCH;"},
        {"SearchResult:Carrier:=Save file = a.carsrch;", "SEARCHRESULT:CARRIER:=SAVE FILE = A.CARSRCH;"},
        // One sign at most.
        {"Playback:Start time = +-1;", "PLAYBACK:START TIME = +-1;"},
        {"Playback:Stop time = -+1;", "PLAYBACK:STOP TIME = -+1;"},
        {"Playback:Start time = ++1;", "PLAYBACK:START TIME = ++1;"},
        {"Playback:Start time = + 1;", "PLAYBACK:START TIME = + 1;"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b[0]);
        const CKRemoteCommand c = ParseRemoteCommand(b[0]);
        EXPECT_EQ(c.action, A::Error);
        EXPECT_EQ(c.error, std::string("Error parsing remote command: \"") + b[1] + "\"");
        EXPECT_EQ(RemoteParseErrorText(b[0]), c.error);
    }
}

// A file name is opened exactly as it was sent: a control character in it
// (a NUL above all, which would end the name that is opened before the end
// whose extension was checked) makes the command a parse error, whichever
// command carries it and wherever in the name it stands.
TEST(RemoteCommandParser, AFileNameWithAControlCharacterIsAParseError)
{
    const char* const commands[] = {"Playback:File = ", "System:Recall file = ", "System:Save file = ",
                                    "SearchResult:Carrier:Save file = ", "SearchResult:PulsePruning:Save file = "};
    const std::string names[][2] = {{"/home/user/notes.txt", ".config"}, {"", "a.carsrch"}, {"b.pulsrch", ""}};
    std::vector<char> controls;
    for (int c = 0; c < 0x20; ++c)
        if (c != '\n' && c != '\r') // the terminator, and what is removed anyway
            controls.push_back(static_cast<char>(c));
    controls.push_back('\x7f');
    for (const char* command : commands) {
        for (const auto& name : names) {
            // The same command without the control character is taken.
            const std::string plain = command + name[0] + name[1] + ";";
            ASSERT_NE(ParseRemoteCommand(plain).action, A::Error) << plain;
            for (const char c : controls) {
                const std::string text = command + name[0] + std::string(1, c) + name[1] + ";";
                SCOPED_TRACE(testing::Message() << text << " with byte " << static_cast<int>(c));
                const CKRemoteCommand parsed = ParseRemoteCommand(text);
                EXPECT_EQ(parsed.action, A::Error);
                EXPECT_EQ(parsed.fileName, "");
                EXPECT_EQ(parsed.error, RemoteParseErrorText(text));
            }
        }
    }
    // Bytes above ASCII are names in other scripts, not control characters.
    EXPECT_EQ(ParseRemoteCommand("Playback:File = /data/\xc3\xa9t\xc3\xa9.csv;").fileName,
              "/data/\xc3\xa9t\xc3\xa9.csv");
}

TEST(RemoteCommandParser, BytesOfAnyValueAreParsedSafely)
{
    std::string text;
    for (int i = 0; i < 256; ++i)
        text += static_cast<char>(i);
    const CKRemoteCommand c = ParseRemoteCommand(text);
    EXPECT_EQ(c.action, A::Error);
    // Only ASCII letters change case; every byte is kept but the carriage return.
    std::string expected;
    for (int i = 0; i < 256; ++i)
        if (i != '\r')
            expected += static_cast<char>(i >= 'a' && i <= 'z' ? i - 32 : i);
    EXPECT_EQ(c.error, "Error parsing remote command: \"" + expected + "\"");
}

// The pieces a buffer hands out, as "C:<text>" or "O:<text>".
std::vector<std::string> Feed(CKRemoteCommandBuffer& buffer, const std::vector<std::string>& chunks)
{
    std::vector<std::string> out;
    for (const std::string& chunk : chunks)
        buffer.Append(chunk, [&](CKRemoteCommandBuffer::Piece piece, std::string_view text) {
            out.push_back((piece == CKRemoteCommandBuffer::Piece::Command ? "C:" : "O:") + std::string(text));
            return true;
        });
    return out;
}

TEST(RemoteCommandBuffer, EveryCompleteCommandRunsInOrderAndTheRestWaits)
{
    CKRemoteCommandBuffer buffer;
    EXPECT_EQ(Feed(buffer, {"Playback:Play;Search:Start;Sea"}),
              (std::vector<std::string>{"C:Playback:Play;", "C:Search:Start;"}));
    EXPECT_EQ(buffer.Pending(), "Sea");
    // Split anywhere before the terminator: handed out once, when it arrives.
    EXPECT_EQ(Feed(buffer, {"rch:Do", "ne?", ";\r\nhelp\n"}),
              (std::vector<std::string>{"C:Search:Done?;", "C:\r\n", "C:help\n"}));
    EXPECT_EQ(buffer.Pending(), "");
    buffer.Append("Playback:", [](auto, auto) { return true; });
    buffer.Clear();
    EXPECT_EQ(Feed(buffer, {"Help;"}), std::vector<std::string>{"C:Help;"});
}

TEST(RemoteCommandBuffer, AnOverlongCommandIsReportedOnceAndDroppedToItsTerminator)
{
    const std::size_t cap = CKRemoteCommandBuffer::kMaxCommandBytes;
    CKRemoteCommandBuffer buffer;
    // Exactly at the cap: still a command.
    const std::string atCap = std::string(cap - 1, 'A') + ";";
    EXPECT_EQ(Feed(buffer, {atCap}), std::vector<std::string>{"C:" + atCap});

    // Beyond it in pieces without a terminator: one overflow with the first
    // 4096 bytes; its tail up to the terminator is no command of its own.
    std::vector<std::string> chunks(5, std::string(1024, 'x'));
    chunks.push_back("tail;Help;");
    const auto out = Feed(buffer, chunks);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], "O:" + std::string(cap, 'x'));
    EXPECT_EQ(out[1], "C:Help;");
    EXPECT_LE(buffer.Pending().size(), cap);

    // Beyond it in one piece that holds its terminator.
    const auto one = Feed(buffer, {std::string(cap + 10, 'y') + ";Search:Stop;"});
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(one[0], "O:" + std::string(cap, 'y'));
    EXPECT_EQ(one[1], "C:Search:Stop;");
}

TEST(RemoteCommandBuffer, ASinkThatStopsDropsTheRest)
{
    CKRemoteCommandBuffer buffer;
    std::vector<std::string> seen;
    const bool went = buffer.Append("Remote:Close;Playback:Play;Pla", [&](auto, std::string_view text) {
        seen.emplace_back(text);
        return false;
    });
    EXPECT_FALSE(went);
    EXPECT_EQ(seen, std::vector<std::string>{"Remote:Close;"});
}

TEST(RemoteHelp, TheHelpTextByteForByte)
{
    std::string all;
    for (const std::string& line : RemoteHelpLines())
        all += line;
    EXPECT_EQ(RemoteHelpLines().size(), 26u) << "each line is sent on its own";
    EXPECT_EQ(all,
              "\r\nCommands are NOT case sensitive.\r\n"
              "Commands must be terminated with a ';' or a linefeed character.\r\n"
              "Commands:\r\n"
              "Remote:Close;                                                Close connection\r\n"
              "Playback:File = <file name>;                                 Set input file name\r\n"
              "Playback:Play;                                               Start playback\r\n"
              "Playback:Stop;                                               Stop playback\r\n"
              "Playback:Pause;                                              Pause playback\r\n"
              "Playback:Resume;                                             Resume playback after pause\r\n"
              "Playback:Double;                                             Double the time step increment\r\n"
              "Playback:Half;                                               Halve the time step increment\r\n"
              "Playback:Start time = <start time in seconds>;               Set start time\r\n"
              "Playback:Stop time = <stop time in seconds>;                 Set stop time\r\n"
              "Playback:TimeOverview:Play;                                  Start playback of the time overview\r\n"
              "System:Recall file = <file name>;                            Recall settings from a file\r\n"
              "System:Save file = <file name>;                              Save settings to a file\r\n"
              "Search:Start;                                                Start a search\r\n"
              "Search:Stop;                                                 Stop the current search\r\n"
              "Search:Done?;                                                Query if the current search is done\r\n"
              "SearchResult:Carrier:Save file = <file name>;                Save the carrier search results to a file\r\n"
              "SearchResult:Waveform:Save file = <file name>;               Save the waveform search results to a file\r\n"
              "SearchResult:Standard:Save file = <file name>;               Save the standard search results to a file\r\n"
              "SearchResult:Pulse:Save file = <file name>;                  Save the pulse search results to a file\r\n"
              "SearchResult:CarrierPruning:Save file = <file name>;         Save the pruned carrier search results to a file\r\n"
              "SearchResult:PulsePruning:Save file = <file name>;           Save the pruned pulse search results to a file\r\n"
              "\r\n");
}

} // namespace

namespace {

// Random streams built from pieces of commands, cut at random places: every
// command is handed out whole and once, none beyond the cap, the waiting text
// never beyond it, and the parser takes each without fault.
TEST(RemoteCommandBuffer, RandomStreamsCutAnywhere)
{
    const std::string pieces[] = {"Playback:", "Play", "Search:", "Done?", ";", "\n", "\r", " ", "=", ":",
                                  "File = C:\\a b.csv", "Start time = 1e3", "SearchResult:Carrier:Save file",
                                  "Help", "\t", "\xff", std::string(1, '\0'), "x"};
    std::mt19937 random(20260612);
    for (int round = 0; round < 300; ++round) {
        std::string stream;
        const int count = 1 + static_cast<int>(random() % 400);
        for (int i = 0; i < count; ++i)
            stream += random() % 50 == 0 ? std::string(random() % 5000, 'z') : pieces[random() % std::size(pieces)];
        CKRemoteCommandBuffer buffer;
        std::string commands;
        bool overflowed = false;
        for (std::size_t at = 0; at < stream.size();) {
            const std::size_t n = std::min<std::size_t>(stream.size() - at, 1 + random() % 1500);
            buffer.Append(std::string_view(stream).substr(at, n),
                          [&](CKRemoteCommandBuffer::Piece piece, std::string_view text) {
                              EXPECT_LE(text.size(), CKRemoteCommandBuffer::kMaxCommandBytes);
                              if (piece == CKRemoteCommandBuffer::Piece::Command) {
                                  EXPECT_TRUE(text.back() == ';' || text.back() == '\n');
                                  EXPECT_EQ(text.find_first_of(";\n"), text.size() - 1);
                                  const CKRemoteCommand c = ParseRemoteCommand(text);
                                  EXPECT_TRUE(c.action != RemoteAction::Error || !c.error.empty());
                                  commands += text;
                              }
                              overflowed = overflowed || piece == CKRemoteCommandBuffer::Piece::Overflow;
                              return true;
                          });
            EXPECT_LE(buffer.Pending().size(), CKRemoteCommandBuffer::kMaxCommandBytes);
            at += n;
        }
        // Without overlong commands, the commands and the waiting rest are
        // the stream itself: no byte lost, none doubled.
        if (!overflowed)
            EXPECT_EQ(commands + buffer.Pending(), stream);
    }
}

} // namespace
