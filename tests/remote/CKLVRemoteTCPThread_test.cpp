// The TCP command server with real sockets and a client on this machine,
// driving stand-ins of the threads that its commands reach.
#include "RemoteRig.h"

#include "common/FailingWrite.h"

#include "framework/CKAppState.h"
#include "framework/CKMainWndwLink.h"
#include "framework/CKSettingsMessage.h"
#include "recording/CKLVDataMgr.h"
#include "framework/CKSettingsSave.h"
#include "platform/Event.h"
#include "recording/CKLVDataMgrThread.h"
#include "recording/InputFileType.h"
#include "remote/CKLVRemoteCommands.h"
#include "remote/CKLVRemoteTCPThread.h"

#include <atomic>
#include <memory>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>

namespace {

using rtest::Client;
using Lines = std::vector<std::string>;

const std::string kGreeting = "Welcome to Lumivra\r\n";

std::string HelpText()
{
    std::string all;
    for (const std::string& line : RemoteHelpLines())
        all += line;
    return all;
}

class ServerTest : public rtest::RemoteTest {
protected:
    void SetUp() override
    {
        RemoteTest::SetUp();
        server.port = 0;
        server.acceptConnections = true;
        server.acceptRequested = true;
        ASSERT_TRUE(server.Start());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (server.ListeningPort() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_NE(server.ListeningPort(), 0);
    }
    void TearDown() override
    {
        server.Quit();
        EXPECT_TRUE(server.WaitForExit(10000));
        CKLVRemoteTCPThread::SetRequestTimeLimit(0);
        CKLVRemoteTCPThread::SetReplyTimeLimit(0);
        RemoteTest::TearDown();
    }

    // A client that has been greeted.
    void Greeted(Client& c)
    {
        ASSERT_TRUE(c.Connect(server.ListeningPort()));
        ASSERT_EQ(c.Read(kGreeting.size()), kGreeting);
    }
    // Returns once the commands sent before have been carried out (the
    // server answers one command at a time, in order), with what the search
    // session stand-in served before this call's own question.
    Lines Settle(Client& c)
    {
        c.Send("Search:Done?;");
        EXPECT_EQ(c.Read(2), "1\n");
        Lines served = search.Take();
        EXPECT_FALSE(served.empty());
        if (!served.empty()) {
            EXPECT_EQ(served.back(), "get 2");
            served.pop_back();
        }
        return served;
    }

    CKLVRemoteTCPThread server;
};

TEST_F(ServerTest, CommandsReachTheThreadsThatOwnTheWork)
{
    Client c;
    Greeted(c);
    EXPECT_TRUE(gRemoteClientConnected) << "reports go to the error log now";
    // Every complete command in one packet runs, in order, in any case and
    // with either terminator.
    c.Send("Playback:File = C:\\Data\\My Rec.csv  ;Playback:Play;playback:double\r\nPlayback:Half;"
           "Playback:Start time = 2.5;Playback:Stop time=7\nPlayback:Pause;Playback:Resume;"
           "Playback:Stop;Playback:TimeOverview:Play;Search:Stop;"
           "SearchResult:CarrierPruning:Save file = D:\\r 1.carsrch;"
           "SearchResult:Pulse:Save file = p.pulsrch;");
    EXPECT_EQ(Settle(c), Lines{"stop 0 0"});
    EXPECT_EQ(dataMgr.Take(), (Lines{"set 28 open C:\\Data\\My Rec.csv  "}));
    EXPECT_EQ(playback.Take(), (Lines{"start 1 0", "nowait 19 float 2", "nowait 19 float 0.5",
                                      "set 35 bool 0", "set 36 double 2.5", "set 37 bool 0",
                                      "set 38 double 7", "pause 1 0", "pause 0 0", "stop 0 0",
                                      "start 3 0"}));
    EXPECT_EQ(results.Take(), (Lines{"result 5 D:\\r 1.carsrch", "result 4 p.pulsrch"}));

    search.done = false;
    c.Send("search:done?\r\n");
    EXPECT_EQ(c.Read(2), "0\n");
    c.Send("Help;");
    EXPECT_EQ(c.Read(HelpText().size()), HelpText());
    EXPECT_EQ(ErrorLog(), "") << "nothing went wrong";
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ServerTest, APlaybackAClientStartsGetsTheMainWindowsStatusBarFirst)
{
    // A stand-in status bar: only passed on, never used.
    alignas(8) static char bar[8];
    CKMainWndwLink::Link link;
    link.statusBar = [] { return reinterpret_cast<CKStatusBar*>(bar); };
    CKMainWndwLink::Install(std::move(link));
    Client c;
    Greeted(c);
    c.Send("Playback:Play;Playback:TimeOverview:Play;Playback:Stop;");
    Settle(c);
    CKMainWndwLink::Install({});
    EXPECT_EQ(playback.Take(),
              (Lines{"set 2 pointer set", "start 1 0", "set 2 pointer set", "start 3 0", "stop 0 0"}));
    EXPECT_EQ(ErrorLog(), "");
}

TEST_F(ServerTest, ACommandSplitAnywhereRunsOnceItsTerminatorArrives)
{
    Client c;
    Greeted(c);
    for (const char* piece : {"Sea", "rch:Do", "ne?", ";"}) {
        c.Send(piece);
        // Separate packets; the answer comes only with the last one.
        EXPECT_EQ(c.ReadFor(piece[0] == ';' ? 0 : 60), "");
    }
    EXPECT_EQ(c.Read(2), "1\n");
    EXPECT_EQ(search.Take(), Lines{"get 2"});
}

TEST_F(ServerTest, NoByteIsLostAcrossReceiveWindows)
{
    Client c;
    Greeted(c);
    // 3,200 bytes in one go: several 1,024-byte receives, commands cut across
    // their edges.
    std::string many;
    for (int i = 0; i < 200; ++i)
        many += "Playback:Double;";
    c.Send(many);
    Settle(c);
    const Lines got = playback.Take();
    EXPECT_EQ(got.size(), 200u);
    EXPECT_EQ(got, Lines(200, "nowait 19 float 2"));
}

TEST_F(ServerTest, ParseErrorsAndFailuresGoToTheErrorLogAndChangeNothing)
{
    Client c;
    Greeted(c);
    c.Send("foo;Playback:Start time = abc;Playback:Start time;Search:Start ;");
    Settle(c);
    const std::string log = ErrorLog();
    for (const char* text :
         {"Error: Error parsing remote command: \"FOO;\"\nCall Stack: CKLVRemoteTCPThread::HandleMessage\n",
          "Error: Error parsing remote command: \"PLAYBACK:START TIME = ABC;\"\n",
          "Error: Error parsing remote command: \"PLAYBACK:START TIME;\"\n",
          "Error: Error parsing remote command: \"SEARCH:START ;\"\n"})
        EXPECT_NE(log.find(text), std::string::npos) << text << "\nin\n" << log;
    EXPECT_TRUE(playback.Take().empty()) << "a malformed time clears no automatic flag";
    EXPECT_TRUE(Boxes().empty()) << "no box while a client is connected";

    // A receiver's refusal is logged with the path it took; the automatic
    // flag went before, as the session is asked for one, then the other.
    playback.onSet = [](CKGetSetData& r) {
        if (r.paramType == 36 && r.doubleValue < 0)
            throw new CKError("Invalid start time.");
    };
    c.Send("Playback:Start time = -1;");
    Settle(c);
    EXPECT_EQ(playback.Take(), (Lines{"set 35 bool 0", "set 36 double -1"}));
    EXPECT_TRUE(WaitForLog("Error: Invalid start time.\nCall Stack: CKUIThread::SetParam\n"
                           "CKLVRemoteTCPThread::HandleMessage\n"))
        << ErrorLog();
}

TEST_F(ServerTest, AnOverlongCommandIsLoggedAndTheNextOneRuns)
{
    Client c;
    Greeted(c);
    c.Send(std::string(5000, 'q') + "more;Help;");
    EXPECT_EQ(c.Read(HelpText().size()), HelpText());
    const std::string log = ErrorLog();
    EXPECT_NE(log.find("Error: Error parsing remote command: \"" + std::string(4096, 'Q') + "\"\n"),
              std::string::npos);
    EXPECT_EQ(log.find("MORE;"), std::string::npos) << "its tail is no command of its own";
}

TEST_F(ServerTest, CommandsSentWithThePeersCloseRunAndTheNextClientIsGreeted)
{
    Client first;
    Greeted(first);
    first.Send("Playback:Play;Search:Done?;");
    first.ShutdownSending();
    // The commands run; the answer still reaches the half-closed peer, then
    // the server closes.
    std::string before;
    EXPECT_TRUE(first.ReadUntilClosed(before));
    EXPECT_EQ(before, "1\n");
    EXPECT_EQ(playback.Take(), Lines{"start 1 0"});

    // A client that goes before its reply is sent harms nothing.
    Client rude;
    Greeted(rude);
    search.getDelayMs = 200;
    rude.Send("Search:Done?;");
    rude.Close();

    Client next;
    Greeted(next);
    Settle(next);
}

TEST_F(ServerTest, OneClientAtATimeTheSecondIsGreetedAfterTheFirstLeaves)
{
    Client first;
    Greeted(first);
    Client second;
    ASSERT_TRUE(second.Connect(server.ListeningPort())) << "it waits in the backlog";
    first.Send("Search:Done?;");
    EXPECT_EQ(first.Read(2), "1\n");
    EXPECT_EQ(second.ReadFor(300), "") << "not greeted while the first is served";

    first.Send("Remote:Close;Playback:Play;");
    std::string before;
    EXPECT_TRUE(first.ReadUntilClosed(before));
    EXPECT_EQ(before, "Closing connection\r\n");
    EXPECT_EQ(second.Read(kGreeting.size()), kGreeting);
    Settle(second);
    EXPECT_TRUE(playback.Take().empty()) << "nothing after Remote:Close runs";
}

TEST_F(ServerTest, DisallowingClosesTheClientAndTheListeningSocket)
{
    Client c;
    Greeted(c);
    const int port = server.ListeningPort();
    server.acceptConnections = false;
    server.Wake();
    std::string before;
    EXPECT_TRUE(c.ReadUntilClosed(before));
    EXPECT_EQ(before, "");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((gRemoteClientConnected || server.ListeningPort() != 0) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_FALSE(gRemoteClientConnected);
    EXPECT_FALSE(server.clientConnected);
    EXPECT_FALSE(rtest::Listens(port));
}


// Connections disallowed and allowed again on the same port before the
// thread's next pass (a settings recall does both at once): the client the
// reset drops goes, the one already queued on the listening socket is
// greeted rather than reset with the socket.
TEST_F(ServerTest, AQuickDisallowAndAllowKeepsTheQueuedClient)
{
    Client first;
    Greeted(first);
    server.port = server.ListeningPort();
    Client second;
    ASSERT_TRUE(second.Connect(server.ListeningPort())) << "it waits in the backlog";
    server.resetRequested = true;
    server.acceptRequested = true;
    server.Wake();
    std::string before;
    EXPECT_TRUE(first.ReadUntilClosed(before));
    EXPECT_EQ(second.Read(kGreeting.size()), kGreeting);
    Settle(second);
}
TEST_F(ServerTest, AStuckReceiverCostsABoundedWaitNotTheServer)
{
    CKLVRemoteTCPThread::SetRequestTimeLimit(100);
    search.getDelayMs = 1000;
    Client c;
    Greeted(c);
    c.Send("Search:Done?;Help;");
    EXPECT_EQ(c.Read(HelpText().size()), HelpText()) << "served on after the wait gave up";
    EXPECT_TRUE(WaitForLog("Error: The receiving thread did not answer in time.\n"
                           "Call Stack: CKUIThread::GetParam\nCKLVRemoteTCPThread::HandleMessage\n"))
        << ErrorLog();
    // The abandoned request is freed by the receiver when it gets to it.
    EXPECT_EQ(search.Take(), Lines{"get 2"});
}

// A reply goes out whole. A client that reads late, within the bound, gets
// every byte of every reply; one that takes nothing is dropped once the
// bound has passed, the log says so, and the next client is served.
TEST_F(ServerTest, AReplyArrivesWholeOrTheClientThatDoesNotTakeItIsDropped)
{
    CKLVRemoteTCPThread::SetReplyTimeLimit(3000);
    // More than the sockets' buffers between the two hold (some 4 MB on
    // this system's loopback), so that the server has to wait for room.
    const int count = 3000;
    std::string commands;
    for (int i = 0; i < count; ++i)
        commands += "Help;";
    std::string all;
    for (int i = 0; i < count; ++i)
        all += HelpText();
    {
        Client late;
        Greeted(late);
        late.Send(commands);
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        const std::string got = late.Read(all.size(), 60000);
        EXPECT_EQ(got.size(), all.size());
        EXPECT_TRUE(got == all) << "no byte lost, none out of place";
        EXPECT_EQ(ErrorLog(), "");
    }

    CKLVRemoteTCPThread::SetReplyTimeLimit(300);
    Client stuck;
    Greeted(stuck);
    stuck.Send(commands);
    EXPECT_TRUE(WaitForLog("Error: The remote client did not take its reply within 0.3 s: its connection is "
                           "closed.\nCall Stack: CKLVRemoteTCPThread::Send\n",
                           30000))
        << ErrorLog();
    EXPECT_TRUE(Boxes().empty()) << "told to the log while the client still counted as connected";
    Client next;
    Greeted(next);
    Settle(next);
    // The one dropped finds its connection closed (reset, as commands of
    // its own were left unread, which may discard what it had not read).
    std::string before;
    EXPECT_TRUE(stuck.ReadUntilClosed(before, 30000));
    EXPECT_LT(before.size(), all.size());
}

// A text recording is read with the column layout chosen in the Input
// dialog; without one, the data manager refuses a client's choice of it,
// which is told in the client's terms what it needs, and the input stays as
// it was. The header of an Agilent pair ends in .bin.txt, yet it is no text
// recording: it needs no layout.
TEST_F(ServerTest, ATextRecordingNeedsAColumnLayoutChosenBeforehand)
{
    rtest::FakeWorker noLayout("FakeDataMgr");
    noLayout.describe = rtest::InputChoiceText;
    // The data manager's refusal while no layout has been chosen.
    noLayout.onSet = [](CKGetSetData& r) {
        const auto* choice = static_cast<const CKInputChoice*>(r.pointerValue);
        if (choice && InputFileTypeOfName(choice->name.c_str()) == InputFileType::Text)
            throw new CKError((std::string(CKLVDataMgr::kCannotLoadText) + CKLVDataMgr::kTextLayoutText +
                               "\nFile: " + choice->name)
                                  .c_str());
    };
    ASSERT_TRUE(noLayout.StartThread());
    gDataMgrThread = &noLayout;
    Client c;
    Greeted(c);
    c.Send("Playback:File = /data/rec.csv;Playback:File = /data/Rec.TXT;Playback:File = /data/rec.bin;"
           "Playback:File = /data/Rec.Bin.Txt;");
    Settle(c);
    EXPECT_EQ(noLayout.Take(), (Lines{"set 28 open /data/rec.csv", "set 28 open /data/Rec.TXT",
                                      "set 28 open /data/rec.bin", "set 28 open /data/Rec.Bin.Txt"}));
    const std::string log = ErrorLog();
    // Each refused, naming its file (the log writes the line break as "\\n").
    for (const char* name : {"/data/rec.csv", "/data/Rec.TXT"}) {
        const std::string refusal = "Error: A text or CSV recording needs its column layout from File > Input File... "
                                    "before a remote client can select it.\\nFile: " +
                                    std::string(name) + "\nCall Stack: CKLVRemoteTCPThread::HandleMessage\n";
        EXPECT_NE(log.find(refusal), std::string::npos) << log;
    }
    EXPECT_EQ(log.find("Programming error"), std::string::npos);
    gDataMgrThread = &dataMgr;
    noLayout.StopThread();
}

TEST_F(ServerTest, WarningBoxesOfReceiversGoToTheLogWhileAClientIsConnected)
{
    dataMgr.onSet = [](CKGetSetData& r) {
        if (r.paramType == static_cast<int>(DataMgrParam::OpenInputChoice)) {
            plat::MessageBoxRequest box;
            box.text = "Unsupported file type.";
            box.caption = "CKLVDataMgr";
            box.icon = plat::Icon::Warning;
            plat::Prompter::Current().MessageBox(box);
        }
    };
    Client c;
    Greeted(c);
    c.Send("Playback:File = x.zzz;");
    Settle(c);
    EXPECT_TRUE(WaitForLog("Error: Unsupported file type.\nCall Stack: CKLVDataMgr\nMessage Box\n")) << ErrorLog();
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ServerTest, SettingsFilesTravelWithTheirCommands)
{
    Client c;
    Greeted(c);
    const std::string saved = dir.File("remote settings.config");
    const std::string victim = dir.File("notes.txt");
    lvtest::WriteWholeFile(saved, "old line\n");
    lvtest::WriteWholeFile(victim, "keep me\n");
    lvtest::WriteWholeFile(dir.File("other.config"), "Playback:RBW = 1000\n");
    c.Send("System:Save file = " + saved + ";System:Save file = " + victim + ";System:Recall file = " +
           dir.File("other.config") + ";");
    // A NUL would end the name that is opened before the ".config" that was
    // checked: no name, no save.
    c.Send("System:Save file = " + victim + std::string(1, '\0') + ".config;");
    Settle(c);
    // The save and the recall go to the settings threads themselves, never
    // through the user-interface manager.
    EXPECT_EQ(uiMgr.Take(), Lines{});
    for (rtest::FakeWorker* w : {&dataMgr, &playback})
        EXPECT_EQ(w->Take(), (Lines{"save " + saved, "recall " + dir.File("other.config")})) << w->ClassName();
    EXPECT_EQ(lvtest::ReadWholeFile(saved), "") << "replaced by the lines the threads wrote: none here";
    EXPECT_EQ(lvtest::ReadWholeFile(victim), "keep me\n") << "only .config files are written";
    EXPECT_TRUE(WaitForLog("Error: Settings can only be saved to a file whose name ends in \".config\".\n"));
    EXPECT_TRUE(WaitForLog("Error: Error parsing remote command: \"SYSTEM:SAVE FILE = "));
    EXPECT_NE(ErrorLog().find("NOTES.TXT\\x00.CONFIG;\"\n"), std::string::npos) << ErrorLog();
    EXPECT_EQ(CKAppState::GetFileName(), dir.File("other.config"));
}

// The playback stand-in saves its one setting as an engine does, after
// `delayMs`.
void SavesSlowly(rtest::FakeWorker& playback, const std::atomic<int>& delayMs)
{
    playback.echo = [&delayMs](const std::string& line) {
        if (line.rfind("save ", 0) != 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs.load()));
        CKAppState::SetValue("Playback:RBW", 1000);
    };
}

TEST_F(ServerTest, ACommandRightBehindASaveFindsTheSettingsWritten)
{
    // The settings threads append their lines when they serve the save; the
    // playback stand-in here takes its time. A recall of the same file, or a
    // client reading it, right behind the save must find every line there.
    const std::string file = dir.File("saved.config");
    std::atomic<int> delayMs{300};
    SavesSlowly(playback, delayMs);
    Client c;
    Greeted(c);
    c.Send("System:Save file = " + file + ";");
    Settle(c);
    EXPECT_EQ(lvtest::ReadWholeFile(file), "Playback:RBW = 1000\n");
    EXPECT_EQ(ErrorLog(), "");
}

// A save never waits for the user-interface manager, which a file dialog the
// user holds open keeps from its queue, and never empties the file it
// replaces: a settings thread that does not answer within the limit leaves
// it as it was, whenever it gets to the save, and the log says so.
TEST_F(ServerTest, ASaveIsWholeOrNotAtAllAndNeverWaitsForTheUserInterfaceManager)
{
    const std::string file = dir.File("r2.config");
    lvtest::WriteWholeFile(file, "Old:line = 1\n");
    // Shared with the manager's thread, which may still be waking from it
    // when the test has returned.
    auto dialogClosed = std::make_shared<plat::Event>();
    struct Closing {
        std::shared_ptr<plat::Event> dialog;
        ~Closing() { dialog->Set(); }
    } closing{dialogClosed};
    uiMgr.echo = [dialogClosed](const std::string& line) {
        if (line.rfind("msg 21", 0) == 0)
            dialogClosed->Wait();
    };
    ASSERT_TRUE(uiMgr.PutMessage(MsgShowDialog, 13, 0));
    std::atomic<int> delayMs{0};
    SavesSlowly(playback, delayMs);
    Client c;
    Greeted(c);
    c.Send("System:Save file = " + file + ";");
    Settle(c);
    EXPECT_EQ(lvtest::ReadWholeFile(file), "Playback:RBW = 1000\n");
    EXPECT_EQ(ErrorLog(), "");

    lvtest::WriteWholeFile(file, "Old:line = 1\n");
    // A limit the other stand-ins answer within even on a busy machine.
    CKLVRemoteTCPThread::SetRequestTimeLimit(1000);
    delayMs = 3000;
    c.Send("System:Save file = " + file + ";");
    Settle(c);
    EXPECT_TRUE(WaitForLog("Error: The settings were not saved to \"" + file + "\": " +
                           CKSettingsSave::kNoAnswerText + "\n"))
        << ErrorLog();
    playback.Sync();
    EXPECT_EQ(lvtest::ReadWholeFile(file), "Old:line = 1\n");
    const std::string hidden = "." + std::filesystem::path(file).filename().string() + ".";
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(file).parent_path()))
        EXPECT_NE(entry.path().filename().string().rfind(hidden, 0), 0u) << entry.path() << ": a new file left";
    CKLVRemoteTCPThread::SetRequestTimeLimit(0);
}

TEST_F(ServerTest, ASearchStartsOnlyWithAnInputSelected)
{
    Client c;
    Greeted(c);
    c.Send("Search:Start;");
    EXPECT_EQ(Settle(c), Lines{});
    EXPECT_TRUE(WaitForLog("Error: No input file selected.\n")) << ErrorLog();

    CKLVDataMgrThread withInput(nullptr);
    withInput.GetDataMgr()->SetFileName("recording.csv", false);
    gDataMgrThread = &withInput;
    // The search session has the reset for that input served first.
    EXPECT_EQ(Settle(c), Lines{"msg 8 0 0"});
    c.Send("Search:Start;");
    EXPECT_EQ(Settle(c), Lines{"start 0 0"});
    gDataMgrThread = &dataMgr;
}

TEST_F(ServerTest, ASearchStartedRightBehindARecallComesAfterTheRecallAndItsNewInput)
{
    // The recall goes to the data manager, which tells the sessions of the
    // input it recalls by a reset of its own, and once it has served it to
    // the search session; the user-interface manager is not asked.
    // A short Agilent recording: its header beside it, 64 zero samples.
    const std::string recording = dir.File("recording.bin");
    const std::string settings = dir.File("with input.config");
    lvtest::WriteWholeFile(recording + ".txt",
                           "InputZoom\tTRUE\r\nInputCenter\t0.0\r\nXStart\t0.0\r\nXDelta\t1.0e-06\r\n"
                           "XDomain\t2\r\nXUnit\tSec\r\nFreqValidMax\t500000.0\r\n"
                           "FreqValidMin\t-500000.0\r\nYScale\t3.0517578e-05\r\n");
    lvtest::WriteWholeFile(recording, std::string(64 * 4, '\0'));
    lvtest::WriteWholeFile(settings, "DataManager:Input file = \"" + recording + "\"\n");
    CKLVDataMgrThread data(nullptr);
    ASSERT_TRUE(data.StartThread());
    gDataMgrThread = &data;

    Client c;
    Greeted(c);
    c.Send("System:Recall file = " + settings + ";Search:Start;");
    EXPECT_EQ(Settle(c), (Lines{"msg 8 1 0", "recall " + settings, "start 0 0"})) << ErrorLog();
    EXPECT_TRUE(CKLVDataMgrThread::IsFileSelected(&data));
    EXPECT_EQ(ErrorLog(), "");
    EXPECT_EQ(uiMgr.Take(), Lines{});

    gDataMgrThread = &dataMgr;
    data.StopThread();
}

} // namespace
