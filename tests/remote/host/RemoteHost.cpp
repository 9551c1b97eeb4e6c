// A test host of the remote server: the real remote manager thread and TCP
// server with stand-ins for the threads its commands drive, in a process of
// its own, for clients written in other languages and for tests that need two
// processes. Error reports and boxes go to standard output; so does every
// line a stand-in writes down ("<thread>: <line>").
//
//     lumivra_remote_host --lock-dir <folder>
//
// It reads commands from standard input, one a line, and answers each with
// "ok" or "error: <message>" once it is done:
//     port <n>        set the manager's port (as the dialog does)
//     allow           allow connections          disallow
//     done 0|1        what the search session answers to Search:Done?
//     delay <ms>      how long the search session takes to answer
//     quit            end (so does the end of the input)
// The error log is written to the current folder.
#include "../FakeWorker.h"

#include "framework/CKError.h"
#include "framework/CKRemoteSessionPrompter.h"
#include "platform/NamedMutex.h"
#include "platform/Prompter.h"
#include "platform/Sys.h"
#include "remote/CKLVRemoteMgrThread.h"

#include <cstdio>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>

namespace {

std::mutex gOutputLock;

void Print(const std::string& line)
{
    std::lock_guard<std::mutex> hold(gOutputLock);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = '|';
    return text;
}

class PrintingPrompter final : public plat::Prompter {
public:
    plat::Answer MessageBox(const plat::MessageBoxRequest& r) override
    {
        Print("box: " + r.caption + ": " + OneLine(r.text));
        return plat::ClosedAnswer(r.buttons);
    }
    std::optional<plat::FileChoice> ChooseFile(const plat::FileDialogRequest&) override { return std::nullopt; }
    std::optional<int> PopupMenu(const plat::PopupMenuRequest&) override { return std::nullopt; }
};

} // namespace

int main(int argc, char** argv)
{
    std::string lockDir;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--lock-dir")
            lockDir = argv[i + 1];
    if (lockDir.empty()) {
        std::fprintf(stderr, "usage: %s --lock-dir <folder>\n", argv[0]);
        return 2;
    }
    plat::Sys::StartNetwork();
    InstallErrorReporting();
    plat::NamedMutex::SetDirectory(lockDir);
    PrintingPrompter shown;
    CKRemoteSessionPrompter prompter(shown);
    plat::Prompter::Install(&prompter);

    rtest::FakeWorker dataMgr("DataMgr"), playback("Playback"), search("SearchSession"), results("SearchResult"),
        uiMgr("UIMgr");
    dataMgr.describe = rtest::InputChoiceText;
    for (rtest::FakeWorker* w : {&dataMgr, &playback, &search, &results, &uiMgr}) {
        const std::string name = w->ClassName();
        w->echo = [name](const std::string& line) { Print(name + ": " + line); };
        w->StartThread();
    }
    gDataMgrThread = &dataMgr;
    gPlaybackSessionThread = &playback;
    gSearchSessionThread = &search;
    gSearchResultThread = &results;
    gUIMgrThread = &uiMgr;
    int code = 0;
    {
        CKLVRemoteMgrThread remote;
        remote.StartThread();
        gRemoteMgrThread = &remote;
        std::string line;
        while (std::getline(std::cin, line)) {
            std::istringstream in(line);
            std::string what;
            in >> what;
            if (what == "quit")
                break;
            try {
                int n = 0;
                if (what == "port" && in >> n)
                    remote.SetParam(n, static_cast<int>(RemoteMgrParam::TCPPortNumber), 0);
                else if (what == "allow" || what == "disallow")
                    remote.SetParam(what == "allow", static_cast<int>(RemoteMgrParam::AllowConnections), 0);
                else if (what == "done" && in >> n)
                    search.done = n != 0;
                else if (what == "delay" && in >> n)
                    search.getDelayMs = n;
                else
                    throw new CKError("Unknown command.");
                Print("ok");
            } catch (CKError* e) {
                Print("error: " + OneLine(e->GetMessage() ? e->GetMessage() : ""));
                delete e;
            }
        }
        remote.PutMessage(MsgQuit);
        if (!remote.WaitForExit(20000))
            code = 1;
        gRemoteMgrThread = nullptr;
    }
    for (rtest::FakeWorker* w : {&dataMgr, &playback, &search, &results, &uiMgr})
        w->StopThread();
    gDataMgrThread = gPlaybackSessionThread = gSearchSessionThread = gSearchResultThread = gUIMgrThread = nullptr;
    plat::Prompter::Install(nullptr);
    return code;
}
