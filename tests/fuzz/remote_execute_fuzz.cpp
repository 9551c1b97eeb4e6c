// Remote commands carried out on the program's own threads. Once per process
// the program is brought up as it runs: a serving GUI thread on Qt's
// offscreen platform with the main window, and the real UI manager, data
// manager, playback session, search session and search result threads;
// reports go to the error log as while a client is connected. Each input is
// a client's text: it is cut into commands as the server cuts it, and each
// command runs through CKLVRemoteCommands::Execute on a thread that stands
// for the server's (under the server's kind of bound for every request)
// while the GUI thread serves.
//
// Everything happens in a private folder that is the current folder: the
// recordings a client may open are small ones written there at start, and a
// command that names a file anywhere else (a name with a '/') is not run,
// since the program rightly writes and reads where it is told. Findings
// beside crashes and sanitizer reports:
// - a command that does not return within kCommandLimitMs (a hang);
// - a reply that is not the protocol's: "1\n" or "0\n" for Search:Done?,
//   nothing for every other command and for every command that failed;
// - a thread that no longer answers a request after the input;
// - a file left in the folder that no command may have written: each one
//   must be a name a System:Save file command gave, with ".config", or a name
//   a SearchResult command gave, with the extension of its kind, or the error
//   log.
// After each input the playback and the search are stopped and the files the
// input wrote removed. libFuzzer's leak test of each input is off unless
// asked for (see AbsoluteArguments); the leak check at the end of a run stays.
// LV_FUZZ_TRACE=1 prints each command's outcome, the files written and the
// error log, for replaying a finding.

#include "FuzzSupport.h"

#include "app/CKLVMainWndw.h"
#include "app/CKLVUIMgrThread.h"
#include "framework/CKError.h"
#include "framework/CKRemoteSessionPrompter.h"
#include "framework/CKThreadQueue.h"
#include "framework/CKUIThread.h"
#include "platform/Event.h"
#include "platform/Gui.h"
#include "platform/Prompter.h"
#include "platform/QtBackend.h"
#include "playback/CKLVPlaybackSession.h"
#include "playback/CKLVPlaybackSessionThread.h"
#include "recording/CKKIQFile.h"
#include "recording/CKLVDataMgr.h"
#include "recording/CKLVDataMgrThread.h"
#include "remote/CKLVRemoteCommands.h"
#include "remote/CKRemoteCommand.h"
#include "search/CKLVSearchResultThread.h"
#include "search/CKLVSearchSession.h"
#include "search/CKLVSearchSessionThread.h"
#include "search/CKSearchResultType.h"

#include <atomic>
#include <chrono>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Every request of a command is bounded by this, as the server bounds them.
constexpr int kRequestLimitMs = 3000;
// A command that has not returned by then hangs: a recall waits for seven
// threads, each within the request bound.
constexpr int kCommandLimitMs = 15000;
// Commands carried out per input; the rest of a longer input is cut, and so
// are the commands of an input that has taken kInputBudgetMs already (a
// loaded machine must not turn a long input into libFuzzer's time-out).
constexpr int kMaxCommands = 32;
constexpr int kInputBudgetMs = 8000;
// After an input every thread must answer within this.
constexpr int kAnswerLimitMs = 10000;

const char* const kErrorLogName = "Lumivra error log.txt";

// The private folder, removed when a finding ends the run as well.
fs::path gFolder;

[[noreturn]] void Finding(const std::string& what)
{
    std::fprintf(stderr, "LV_FUZZ_CHECK failed: %s\n", what.c_str());
    std::error_code ignored;
    fs::remove_all(gFolder, ignored);
    std::abort();
}

// Boxes that ask something are answered as if closed; nothing is kept.
class ClosingPrompter final : public plat::Prompter {
public:
    plat::Answer MessageBox(const plat::MessageBoxRequest& request) override
    {
        return plat::ClosedAnswer(request.buttons);
    }
    std::optional<plat::FileChoice> ChooseFile(const plat::FileDialogRequest&) override { return std::nullopt; }
    std::optional<int> PopupMenu(const plat::PopupMenuRequest&) override { return std::nullopt; }
};

// The server's thread: runs one job at a time while the GUI thread serves,
// watched: a job that has not returned within its limit is a hang, reported
// from the watching thread (the GUI thread may be the one that is stuck).
class ServerThread {
public:
    ServerThread() : thread_([this] { Loop(); }), watch_([this] { Watch(); }) {}
    ~ServerThread()
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            quit_ = true;
        }
        wake_.notify_all();
        thread_.join();
        watch_.join();
    }

    // GUI thread: runs `job` there and serves the GUI until it has returned.
    void Run(std::function<void()> job, int limitMs, const std::string& what)
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            job_ = std::move(job);
            done_ = false;
            what_ = what;
            deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        }
        wake_.notify_all();
        // The loop sleeps until an event comes; the job's end posts one.
        plat::Gui::RunUntil([this] { return done_.load(); });
    }

private:
    void Loop()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> hold(lock_);
                wake_.wait(hold, [this] { return quit_ || job_; });
                if (quit_)
                    return;
                job = std::move(job_);
                job_ = nullptr;
            }
            job();
            {
                std::lock_guard<std::mutex> hold(lock_);
                done_ = true;
            }
            wake_.notify_all();
            plat::Gui::Post([] {});
        }
    }

    void Watch()
    {
        std::unique_lock<std::mutex> hold(lock_);
        while (!quit_) {
            wake_.wait_for(hold, std::chrono::milliseconds(200));
            if (!done_ && std::chrono::steady_clock::now() > deadline_)
                Finding("did not return in time: " + what_);
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::function<void()> job_;
    std::atomic<bool> done_{true};
    std::string what_;
    std::chrono::steady_clock::time_point deadline_;
    bool quit_ = false;
    std::thread thread_;
    std::thread watch_;
};

// A small kiq pair: a tone at a tenth of the rate over a little noise, so
// that playback has a spectrum and a carrier search something to find.
void WriteKiqPair(const std::string& stem, int points, double sampleRate)
{
    std::vector<float> re(static_cast<std::size_t>(points)), im(static_cast<std::size_t>(points));
    uint32_t noise = 12345;
    auto next = [&] {
        noise = noise * 1664525u + 1013904223u;
        return (static_cast<float>(noise >> 8) / 16777216.0f - 0.5f) * 0.002f;
    };
    for (int k = 0; k < points; ++k) {
        re[static_cast<std::size_t>(k)] = static_cast<float>(0.3 * std::cos(0.2 * M_PI * k)) + next();
        im[static_cast<std::size_t>(k)] = static_cast<float>(0.3 * std::sin(0.2 * M_PI * k)) + next();
    }
    for (int channel = 0; channel < 2; ++channel) {
        CKKIQFile f;
        f.Set(points, channel == 0 ? re.data() : im.data(), sampleRate, 0.0);
        f.isIFile = channel == 0 ? 1 : 0;
        f.centerFreq = 100e6;
        f.WriteToFile((stem + (channel == 0 ? "_I.kiq" : "_Q.kiq")).c_str());
    }
}

class Program {
public:
    Program()
    {
        // The private folder, current for the rest of the process.
        std::string pattern = (fs::temp_directory_path() / "lv-remote-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()) || ::chdir(pattern.c_str()) != 0)
            Finding("cannot make the private folder");
        folder_ = pattern;
        gFolder = folder_;

        lvfuzz::Attempt([] {
            WriteKiqPair("rec", 16384, 1e6);
            WriteKiqPair("short", 100, 1e6);
        });
        {
            std::ofstream("tone.csv") << "0.1,0.2\n0.3,0.4\n0.5,0.6\n";
            std::ofstream("notes.dat") << "not a recording\n";
        }
        for (const auto& entry : fs::directory_iterator(folder_))
            fixtures_.insert(entry.path().filename().string());
        if (!fixtures_.count("rec_I.kiq") || !fixtures_.count("short_Q.kiq"))
            Finding("cannot write the recordings");

        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/lumivra-no-session-bus", 1);
        static int argc = 1;
        static char name[] = "fuzz_remote_execute";
        static char* argv[] = {name, nullptr};
        // Kept to the end of the process: a QApplication destroyed among the
        // static destructors can outlive Qt's own globals.
        static plat::QtBackend* backend = new plat::QtBackend(argc, argv);
        plat::Gui::Install(backend);
        plat::Prompter::Install(&prompter_);
        InstallErrorReporting();
        // As while a client is connected: reports go to the error log.
        gRemoteClientConnected = true;
        CKError::EnableErrorLog();
        // No startup recall: the settings files beside the program are not
        // this run's.
        CKUIThread::SetReadyNoticeTarget(nullptr);

        main_ = std::make_unique<CKLVMainWndw>();
        gMainWndw = main_.get();
        if (!main_->CreateFrame())
            Finding("cannot create the main window");
        plat::Gui::ProcessPending();
        plat::Gui::ProcessPending();

        // In the program's order of creation.
        Add(&gUIMgrThread, std::make_unique<CKLVUIMgrThread>());
        Add(&gDataMgrThread, std::make_unique<CKLVDataMgrThread>(nullptr));
        Add(&gPlaybackSessionThread, std::make_unique<CKLVPlaybackSessionThread>());
        Add(&gSearchSessionThread, std::make_unique<CKLVSearchSessionThread>());
        Add(&gSearchResultThread, std::make_unique<CKLVSearchResultThread>(main_.get()));
        for (auto& worker : workers_)
            if (!worker->StartThread())
                Finding("a worker does not start");
        server_ = std::make_unique<ServerThread>();
    }

    // At exit: the threads end while the GUI still serves them, then the
    // window and the folder go.
    ~Program()
    {
        server_.reset();
        for (auto it = workers_.rbegin(); it != workers_.rend(); ++it)
            (*it)->PutMessage(MsgQuit);
        for (auto it = workers_.rbegin(); it != workers_.rend(); ++it)
            while (!(*it)->WaitForExit(1))
                plat::Gui::ProcessPending();
        for (CKUIThread** slot : slots_)
            *slot = nullptr;
        plat::Gui::ProcessPending();
        workers_.clear();
        gMainWndw = nullptr;
        main_.reset();
        plat::Gui::ProcessPending();
        gRemoteClientConnected = false;
        plat::Prompter::Install(nullptr);
        plat::Gui::Uninstall();
        std::error_code ignored;
        fs::current_path(fs::temp_directory_path(), ignored);
        fs::remove_all(folder_, ignored);
    }

    void RunInput(const uint8_t* data, std::size_t size)
    {
        CKError::EnableErrorLog();
        std::vector<CKRemoteCommand> commands;
        CKRemoteCommandBuffer buffer;
        buffer.Append(std::string_view(reinterpret_cast<const char*>(data), size),
                      [&](CKRemoteCommandBuffer::Piece piece, std::string_view text) {
                          if (piece == CKRemoteCommandBuffer::Piece::Command)
                              commands.push_back(ParseRemoteCommand(text));
                          return commands.size() < kMaxCommands;
                      });

        // What each name the input gave may become: the extensions of the
        // commands that named it.
        std::map<std::string, std::set<std::string>> mayWrite;
        const auto budget = std::chrono::steady_clock::now() + std::chrono::milliseconds(kInputBudgetMs);
        for (const CKRemoteCommand& command : commands) {
            if (std::chrono::steady_clock::now() > budget)
                break;
            if (!Runs(command))
                continue;
            if (command.action == RemoteAction::SystemSaveFile)
                mayWrite[command.fileName].insert(".config");
            else if (command.action == RemoteAction::SearchResultSaveFile)
                for (const char* extension : ExtensionsOf(command.resultType))
                    mayWrite[command.fileName].insert(extension);
            Execute(command);
        }

        // Calm again for the next input.
        for (RemoteAction stop : {RemoteAction::PlaybackStop, RemoteAction::SearchStop}) {
            CKRemoteCommand command;
            command.action = stop;
            Execute(command);
        }
        CheckAnswers();
        CheckFiles(mayWrite);
    }

private:
    template <class T>
    void Add(CKUIThread** slot, std::unique_ptr<T> thread)
    {
        *slot = thread.get();
        slots_.push_back(slot);
        workers_.push_back(std::move(thread));
    }

    // A command the harness lets run: the ones with a file name only when it
    // names a file of the private folder.
    static bool Runs(const CKRemoteCommand& command)
    {
        switch (command.action) {
        case RemoteAction::None:
        case RemoteAction::RemoteClose:
        case RemoteAction::Help:
            return false; // the server's own
        case RemoteAction::PlaybackFile:
        case RemoteAction::SystemRecallFile:
        case RemoteAction::SystemSaveFile:
        case RemoteAction::SearchResultSaveFile:
            return command.fileName.find('/') == std::string::npos && command.fileName != "..";
        default:
            return true;
        }
    }

    static std::vector<const char*> ExtensionsOf(SearchResultType type)
    {
        switch (type) {
        case SearchResultCarrier:
        case SearchResultCarrierPruning: return {".carsrch", ".bincarsrch"};
        case SearchResultPulse:
        case SearchResultPulsePruning: return {".pulsrch", ".binpulsrch"};
        case SearchResultWaveform: return {".wavsrch"};
        case SearchResultStandard: return {".stdsrch"};
        default: return {};
        }
    }

    void Execute(const CKRemoteCommand& command)
    {
        std::string reply;
        bool failed = false;
        const auto began = std::chrono::steady_clock::now();
        server_->Run(
            [&] {
                try {
                    CKRequestTimeLimit limit(kRequestLimitMs);
                    reply = CKLVRemoteCommands::Execute(command);
                } catch (CKError* e) {
                    failed = true;
                    if (trace_)
                        std::fprintf(stderr, "  refused: %s\n", e->GetMessage() ? e->GetMessage() : "");
                    e->AddFunctionName("CKLVRemoteTCPThread::HandleMessage");
                    e->ReportAndDelete();
                }
            },
            kCommandLimitMs, "a remote command (action " + std::to_string(static_cast<int>(command.action)) +
                                  ", file \"" + command.fileName + "\")");
        if (trace_)
            std::fprintf(stderr, "action %d \"%s\": %s (%.1f ms)\n", static_cast<int>(command.action),
                         command.fileName.c_str(), failed ? "failed" : ("reply \"" + reply + "\"").c_str(),
                         std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
        if (command.action == RemoteAction::SearchDone && !failed) {
            if (reply != "1\n" && reply != "0\n")
                Finding("Search:Done? replied \"" + reply + "\"");
        } else if (!reply.empty()) {
            Finding("a command that replies nothing replied \"" + reply + "\" (action " +
                    std::to_string(static_cast<int>(command.action)) + ")");
        }
    }

    // Every thread still answers a request; what the input asked of them
    // is done by then.
    void CheckAnswers()
    {
        std::string stuck;
        server_->Run(
            [&] {
                CKRequestTimeLimit limit(kAnswerLimitMs);
                auto ask = [&](const char* who, const std::function<void()>& request) {
                    try {
                        request();
                    } catch (CKError* e) {
                        // A refusal is an answer; no answer is not.
                        const std::string message = e->GetMessage() ? e->GetMessage() : "";
                        delete e;
                        if (message == CKThreadQueue::kNoAnswerText || message == CKThreadQueue::kNotServingText)
                            stuck += std::string(who) + ": " + message + " ";
                    }
                };
                // The UI manager first: a save it passes on is then queued at
                // the settings threads, and written once they have answered.
                ask("UI manager", [] { gUIMgrThread->WaitUntilServed(); });
                ask("data manager", [] {
                    bool separate = false;
                    gDataMgrThread->GetParam(separate, static_cast<int>(DataMgrParam::UseSeparateIQFiles), 0);
                });
                ask("playback", [] {
                    int status = 0;
                    gPlaybackSessionThread->GetParam(status, static_cast<int>(PlaybackParam::Status), 0);
                });
                ask("search session", [] {
                    bool done = false;
                    gSearchSessionThread->GetParam(done, static_cast<int>(SearchParam::Done), 0);
                });
                ask("search result", [] {
                    int count = 0;
                    gSearchResultThread->GetParam(count, SearchResultParamNumResults, SearchResultCarrier);
                });
            },
            kCommandLimitMs + kAnswerLimitMs, "the requests after the input");
        if (!stuck.empty())
            Finding("a thread no longer answers: " + stuck);
    }

    // Only what the input's commands may have written is in the folder; it
    // is removed for the next input.
    void CheckFiles(const std::map<std::string, std::set<std::string>>& mayWrite)
    {
        std::vector<fs::path> written;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            const std::string name = entry.path().filename().string();
            if (fixtures_.count(name))
                continue;
            written.push_back(entry.path());
            if (trace_) {
                std::fprintf(stderr, "written: %s\n", name.c_str());
                if (name == kErrorLogName) {
                    std::ifstream log(entry.path());
                    std::fprintf(stderr, "%s", std::string(std::istreambuf_iterator<char>(log), {}).c_str());
                }
            }
            if (name == kErrorLogName)
                continue;
            const auto named = mayWrite.find(name);
            const std::string extension = entry.path().extension().string();
            // Result files are known by their extension in any letter case;
            // settings files only by ".config" itself.
            std::string lower = extension;
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const bool allowed = named != mayWrite.end() &&
                                 (named->second.count(extension) || (lower != ".config" && named->second.count(lower)));
            if (!entry.is_regular_file() || !allowed)
                Finding("a file no command may write: \"" + name + "\"");
        }
        for (const fs::path& file : written) {
            std::error_code ignored;
            fs::remove_all(file, ignored);
        }
        // A fixture a command changed would change every later input.
        for (const std::string& name : fixtures_)
            if (!fs::is_regular_file(folder_ / name))
                Finding("a recording of the folder went: \"" + name + "\"");
    }

    fs::path folder_;
    std::set<std::string> fixtures_;
    ClosingPrompter shown_;
    CKRemoteSessionPrompter prompter_{shown_};
    std::unique_ptr<CKLVMainWndw> main_;
    std::vector<CKUIThread**> slots_;
    std::vector<std::unique_ptr<CKUIThread>> workers_;
    std::unique_ptr<ServerThread> server_;
    // LV_FUZZ_TRACE set: each command, its outcome and the files written go
    // to stderr (for replaying a finding).
    const bool trace_ = std::getenv("LV_FUZZ_TRACE") != nullptr;
};

Program* gProgram = nullptr;

void EndProgram()
{
    delete gProgram;
    gProgram = nullptr;
}

// libFuzzer reads its arguments after LLVMFuzzerInitialize, and the process
// works in its private folder from then on: the corpus folders and the files
// the flags name are made absolute first. The per-input leak test is off
// unless chosen (below).
void AbsoluteArguments(int* argc, char*** argv)
{
    static std::vector<std::string> texts;
    static std::vector<char*> pointers;
    const char* const pathFlags[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict=", "-features_dir=",
                                     "-merge_control_file="};
    bool leaksChosen = false;
    for (int k = 0; k < *argc; ++k) {
        std::string text = (*argv)[k];
        leaksChosen = leaksChosen || text.rfind("-detect_leaks=", 0) == 0;
        if (k == 0) {
            // libFuzzer insists on its own program name.
        } else if (!text.empty() && text[0] != '-') {
            text = fs::absolute(text).string();
        } else {
            for (const char* flag : pathFlags) {
                const std::string prefix = flag;
                // An artifact prefix keeps its trailing '/' or name stem.
                if (text.rfind(prefix, 0) == 0 && text.size() > prefix.size())
                    text = prefix + fs::absolute(text.substr(prefix.size())).string();
            }
        }
        texts.push_back(text);
    }
    // The threads allocate and free between inputs as well, so libFuzzer's
    // test of each input (as many frees as allocations) never holds: every
    // input would run twice and then have the whole heap scanned. Leaks are
    // still found by the leak check when the run ends.
    if (!leaksChosen)
        texts.insert(texts.begin() + 1, "-detect_leaks=0");
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    *argc = static_cast<int>(texts.size());
    *argv = pointers.data();
}

} // namespace

// What fontconfig keeps for the life of the process by design (as
// scripts/lsan.supp says, which the fuzz runs do not read): it is built
// without frame pointers, so the leak checker sees none of its functions.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    AbsoluteArguments(argc, argv);
    gProgram = new Program;
    // Before the leak check at exit, while the GUI serves the threads' ends.
    std::atexit(&EndProgram);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    gProgram->RunInput(data, size);
    return 0;
}
