#include "FrameworkHarness.h"

#include "framework/CKRemoteSessionPrompter.h"
#include "framework/CKUserMessage.h"
#include "platform/Picture.h"
#include "platform/Unhandled.h"

#include "common/FileSizeLimit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class CKErrorReportTest : public fwtest::GuiFixture {
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        dir = fwtest::MakeTempDir();
        ASSERT_FALSE(dir.empty());
    }
    std::string dir;
};

const char* const kQuestion = "\n\nWould you like to write the error details to a file?";

TEST_F(CKErrorReportTest, OkAndAPathWriteTheRecord)
{
    struct Case {
        const char* message;
        const char* stack;
        const char* boxText;
        const char* afterTime;
    };
    const Case cases[] = {
        {"Unknown parameter type.", "CKLVDataMgr::SetParam\nCKUIThread::SetParam\n",
         "Unknown parameter type.",
         "Error: Unknown parameter type.\nCall Stack: CKLVDataMgr::SetParam\nCKUIThread::SetParam\n\n\n\n"},
        {nullptr, nullptr, "An unspecified error occurred.",
         "Error: None specified\nCall Stack: None specified\n\n\n"},
        {"Invalid start time.", nullptr, "Invalid start time.",
         "Error: Invalid start time.\nCall Stack: None specified\n\n\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = dir + "/report" + std::to_string(n++) + ".txt";
        prompter.PushAnswer(plat::Answer::Ok);
        prompter.PushPath(path);
        auto* e = new CKError(c.message);
        e->SetCallStack(c.stack);
        e->ReportAndDelete();

        const std::string text = fwtest::ReadFile(path);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(text, m, std::regex(R"(Time: \d\d-\d\d-\d{4} \d\d:\d\d\n([\s\S]*))")))
            << text;
        EXPECT_EQ(m[1].str(), c.afterTime);
    }
    auto calls = prompter.Calls();
    ASSERT_EQ(calls.size(), 6u);
    for (int i = 0; i < 3; ++i) {
        const auto& box = calls[2 * i];
        EXPECT_EQ(box.kind, plat::ScriptedPrompter::Call::Box);
        EXPECT_EQ(box.box.text, std::string(cases[i].boxText) + kQuestion);
        EXPECT_EQ(box.box.caption, "Processing Error");
        EXPECT_EQ(box.box.buttons, plat::Buttons::OkCancel);
        const auto& save = calls[2 * i + 1];
        EXPECT_EQ(save.kind, plat::ScriptedPrompter::Call::SaveFile);
        EXPECT_EQ(save.file.defaultName, "Error Message.txt");
        EXPECT_EQ(save.file.defaultExt, "");
        EXPECT_EQ(save.file.filter, "Text Files (*.txt)|*.txt||");
        EXPECT_TRUE(save.file.overwritePrompt);
        EXPECT_TRUE(save.file.pathMustExist);
    }
}

TEST_F(CKErrorReportTest, ReportCaughtTurnsAFailedAllocationIntoCodeOne)
{
    const std::string path = dir + "/allocation.txt";
    prompter.PushAnswer(plat::Answer::Ok);
    prompter.PushPath(path);
    try {
        throw std::bad_alloc();
    } catch (...) {
        ReportCaught(std::current_exception(), "CKLVMainWndw::DoMenuFilePreset");
    }
    const std::string text = fwtest::ReadFile(path);
    EXPECT_NE(text.find("\nError: Error allocating memory.\nCall Stack: CKLVMainWndw::DoMenuFilePreset\n\n\n\n"),
              std::string::npos)
        << text;
    auto calls = prompter.Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].box.text, std::string("Error allocating memory.") + kQuestion);

    // An error of the program's own keeps its code and gains the name.
    prompter.PushAnswer(plat::Answer::Ok);
    prompter.PushPath(path);
    try {
        throw new CKError("Invalid start time.", "CKDateTime::Set");
    } catch (...) {
        ReportCaught(std::current_exception(), "CKLVInputDlg::OnApplyButton");
    }
    EXPECT_NE(fwtest::ReadFile(path).find("Error: Invalid start time.\nCall Stack: CKDateTime::Set\n"
                                          "CKLVInputDlg::OnApplyButton\n"),
              std::string::npos);
}

TEST_F(CKErrorReportTest, AnExistingFileHoldsOnlyTheNewRecord)
{
    const std::string path = dir + "/again.txt";
    for (const char* text : {"first", "second"}) {
        prompter.PushAnswer(plat::Answer::Ok);
        prompter.PushPath(path);
        (new CKError(text))->ReportAndDelete();
    }
    const std::string text = fwtest::ReadFile(path);
    EXPECT_EQ(text.find("first"), std::string::npos);
    EXPECT_NE(text.find("Error: second\n"), std::string::npos);
}

TEST_F(CKErrorReportTest, CancelAnywhereWritesNothing)
{
    const std::string path = dir + "/never.txt";
    // Cancel in the box: no dialog at all.
    prompter.PushAnswer(plat::Answer::Cancel);
    (new CKError("boom"))->ReportAndDelete();
    EXPECT_EQ(prompter.CallCount(), 1u);
    // OK, then Cancel in the dialog; the path queued after it stays unused.
    prompter.PushAnswer(plat::Answer::Ok);
    prompter.PushPath(std::nullopt);
    prompter.PushPath(path);
    (new CKError("boom"))->ReportAndDelete();
    EXPECT_EQ(prompter.CallCount(), 3u);
    EXPECT_FALSE(fwtest::FileExists(path));
}

TEST_F(CKErrorReportTest, AFileThatCannotBeWrittenIsReported)
{
    const std::string path = dir + "/no such folder/details.txt";
    prompter.PushAnswer(plat::Answer::Ok);
    prompter.PushPath(path);
    (new CKError("boom"))->ReportAndDelete();
    auto calls = prompter.Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].box.text,
              "The error details could not be written to the file \"" + path + "\": No such file or directory.");
    EXPECT_EQ(calls[2].box.caption, "Processing Error");
    EXPECT_EQ(calls[2].box.buttons, plat::Buttons::Ok);
    EXPECT_EQ(calls[2].box.icon, plat::Icon::Warning);
}

// Runs `fn` with `dir` as the current folder.
template <class Fn>
void InFolder(const std::string& dir, Fn fn)
{
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    fn();
    ASSERT_EQ(chdir(before), 0);
}

// What `fn` writes to the standard error (the descriptor, as the program's
// own writes go to it), which is given back afterwards. Through a pipe, which
// no file size limit stops.
template <class Fn>
std::string StandardErrorOf(Fn fn)
{
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    std::fflush(stderr);
    const int saved = ::dup(2);
    ::dup2(ends[1], 2);
    ::close(ends[1]);
    fn();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(ends[0]);
    return text;
}

// The records in a log's (or the standard error's) text: each "Error:" line
// with its call stack.
std::vector<std::string> Records(const std::string& text)
{
    std::regex record(R"(Time: [^\n]*\nError: ([^\n]*)\nCall Stack: ([\s\S]*?)\n\n\n)");
    std::vector<std::string> out;
    for (std::sregex_iterator it(text.begin(), text.end(), record), end; it != end; ++it)
        out.push_back((*it)[1].str() + " | " + (*it)[2].str());
    return out;
}

TEST_F(CKErrorReportTest, WithARemoteClientReportsGoToTheLogSilently)
{
    InFolder(dir, [&] {
        gRemoteClientConnected = true;
        // No log name yet: the record goes to the standard error, not lost.
        const std::string printed = StandardErrorOf([] { (new CKError("lost"))->ReportAndDelete(); });
        EXPECT_EQ(Records(printed), std::vector<std::string>{"lost | None specified"}) << printed;
        EXPECT_FALSE(fwtest::FileExists("Lumivra error log.txt"));

        ASSERT_TRUE(CKError::EnableErrorLog());
        EXPECT_EQ(CKError::GetErrorLogFileName(), "Lumivra error log.txt");
        (new CKError("one", "A::B"))->ReportAndDelete();
        // Reported from a worker too.
        fwtest::TestWorker w;
        w.On(MsgPreset, [](intptr_t, intptr_t) { throw new CKError("two"); });
        ASSERT_TRUE(w.StartThread());
        w.PutMessage(MsgPreset);
        w.Sync();
        const std::string log = fwtest::ReadFile("Lumivra error log.txt");
        std::regex record(R"(Time: [^\n]*\nError: ([^\n]*)\nCall Stack: )");
        std::vector<std::string> errors;
        for (std::sregex_iterator it(log.begin(), log.end(), record), end; it != end; ++it)
            errors.push_back((*it)[1].str());
        EXPECT_EQ(errors, (std::vector<std::string>{"one", "two"}));
        EXPECT_NE(log.find("Call Stack: A::B\n\n\n\n"), std::string::npos);
        EXPECT_NE(log.find("Call Stack: TestWorker::OnIdle\n"), std::string::npos);
        EXPECT_EQ(prompter.CallCount(), 0u);
    });
}

// What a client sends ends up in the log (a parse error quotes its command):
// bytes outside printable ASCII are written escaped, so the log is plain
// text and a record cannot pass itself off as several. The call stack keeps
// the line feeds that end its names.
TEST_F(CKErrorReportTest, TheErrorLogHoldsOnlyPrintableTextAndLineFeeds)
{
    InFolder(dir, [&] {
        gRemoteClientConnected = true;
        ASSERT_TRUE(CKError::EnableErrorLog());
        const std::string cases[][2] = {
            {"plain text: A-Z a-z 0-9 ~!", "plain text: A-Z a-z 0-9 ~!"},
            {std::string("nul\0here", 8), "nul\\x00here"},
            {"tab\tcr\rlf\nend", "tab\\tcr\\rlf\\nend"},
            {"\x1b[2J\x01\x7f", "\\x1B[2J\\x01\\x7F"},
            {"caf\xc3\xa9 \xff", "caf\\xC3\\xA9 \\xFF"},
            {"back\\slash \\x41", "back\\\\slash \\\\x41"},
            {"Error: forged\n\nTime: 01-01-2000 00:00", "Error: forged\\n\\nTime: 01-01-2000 00:00"},
        };
        for (const auto& c : cases) {
            CKError* e = new CKError(static_cast<const char*>(nullptr));
            e->message = c[0];
            e->AddFunctionName("A::B");
            e->AddFunctionName("C\x01::D");
            e->ReportAndDelete();
        }
        const std::string log = fwtest::ReadFile("Lumivra error log.txt");
        std::string expected;
        for (const auto& c : cases)
            expected += "\nError: " + c[1] + "\nCall Stack: A::B\nC\\x01::D\n\n\n";
        // Each record's time line, which starts a line (the forged one does not).
        std::regex time("\nTime: [^\n]*");
        EXPECT_EQ(std::regex_replace("\n" + log, time, ""), expected + "\n");
        for (const char byte : log)
            EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte < 0x7f)) << static_cast<int>(byte);
    });
}

// A client that sends nothing but malformed commands would fill the disk:
// the log stops at 10 MiB with one line that says so, and the next program
// start begins a new one.
TEST_F(CKErrorReportTest, TheErrorLogStopsAt10MiBAndTheNextStartBeginsANewOne)
{
    InFolder(dir, [&] {
        const std::size_t limit = 10 * 1024 * 1024;
        const std::string full =
            "The error log is full (10 MiB): nothing more is written to it until the program starts again.\n";
        // Left by earlier runs, 5,000 bytes short of the limit.
        const std::string earlier(limit - 5000, 'x');
        {
            std::FILE* f = std::fopen("Lumivra error log.txt", "wb");
            ASSERT_NE(f, nullptr);
            ASSERT_EQ(std::fwrite(earlier.data(), 1, earlier.size(), f), earlier.size());
            std::fclose(f);
        }
        gRemoteClientConnected = true;
        ASSERT_TRUE(CKError::EnableErrorLog());
        // Records of 1,051 bytes: four fit.
        for (int i = 0; i < 4; ++i)
            (new CKError(std::string(1000, static_cast<char>('a' + i)).c_str(), "A::B"))->ReportAndDelete();
        std::string log = fwtest::ReadFile("Lumivra error log.txt");
        EXPECT_EQ(log.rfind(earlier, 0), 0u) << "appended to what was there";
        EXPECT_NE(log.find("Error: " + std::string(1000, 'd') + "\n"), std::string::npos);
        EXPECT_EQ(log.find(full), std::string::npos);
        // Small ones fill the 796 bytes left.
        for (int i = 0; i < 30; ++i)
            (new CKError("one more", "A::B"))->ReportAndDelete();
        log = fwtest::ReadFile("Lumivra error log.txt");
        EXPECT_LE(log.size(), limit);
        ASSERT_GE(log.size(), full.size());
        EXPECT_EQ(log.substr(log.size() - full.size()), full);
        EXPECT_EQ(log.find(full), log.size() - full.size()) << "said once";
        EXPECT_NE(log.find("Error: one more\n"), std::string::npos);
        EXPECT_GT(log.size() + 60, limit) << "full means no room for another record";

        // Full to the last byte, the notice still fits.
        CKError::ReleaseErrorLog();
        const std::string brim(limit - full.size(), 'y');
        {
            std::FILE* f = std::fopen("Lumivra error log.txt", "wb");
            ASSERT_EQ(std::fwrite(brim.data(), 1, brim.size(), f), brim.size());
            std::fclose(f);
        }
        ASSERT_TRUE(CKError::EnableErrorLog());
        (new CKError("too much"))->ReportAndDelete();
        EXPECT_EQ(fwtest::ReadFile("Lumivra error log.txt"), brim + full);

        // The next start (a new log name): the full log makes way for a new one.
        CKError::ReleaseErrorLog();
        ASSERT_TRUE(CKError::EnableErrorLog());
        (new CKError("after the start", "E::F"))->ReportAndDelete();
        log = fwtest::ReadFile("Lumivra error log.txt");
        EXPECT_EQ(log.rfind("Time: ", 0), 0u) << log.substr(0, 100);
        EXPECT_NE(log.find("Error: after the start\nCall Stack: E::F\n\n\n\n"), std::string::npos);
        EXPECT_LT(log.size(), 200u);
    });
}

// The log's name in the current folder may have been put there by anyone:
// a link to another file, a pipe, a folder. The log is written only into a
// regular file of that name, never through a link, and a pipe nobody reads
// cannot hold the reporting thread.
TEST_F(CKErrorReportTest, TheErrorLogIsWrittenOnlyIntoARegularFileNeverThroughALink)
{
    InFolder(dir, [&] {
        const std::string victim = dir + "/victim.txt";
        {
            std::FILE* f = std::fopen(victim.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fputs("keep me\n", f);
            std::fclose(f);
        }
        struct Case {
            const char* what;
            std::function<void()> plant;
        };
        const Case cases[] = {
            {"a link to a file", [&] { ASSERT_EQ(::symlink(victim.c_str(), "Lumivra error log.txt"), 0); }},
            {"a link to nothing", [&] { ASSERT_EQ(::symlink("made through a link.txt", "Lumivra error log.txt"), 0); }},
            {"a pipe", [] { ASSERT_EQ(::mkfifo("Lumivra error log.txt", 0600), 0); }},
            {"a folder", [] { ASSERT_EQ(::mkdir("Lumivra error log.txt", 0700), 0); }},
        };
        gRemoteClientConnected = true;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            c.plant();
            // A start, as at a client's connection, then reports.
            CKError::ReleaseErrorLog();
            ASSERT_TRUE(CKError::EnableErrorLog());
            (new CKError("one", "A::B"))->ReportAndDelete();
            (new CKError("two", "A::B"))->ReportAndDelete();
            EXPECT_EQ(prompter.CallCount(), 0u);
            std::error_code ec;
            std::filesystem::remove("Lumivra error log.txt", ec);
        }
        EXPECT_EQ(fwtest::ReadFile(victim), "keep me\n");
        EXPECT_FALSE(fwtest::FileExists("made through a link.txt"));

        // A regular file again: written as ever.
        CKError::ReleaseErrorLog();
        ASSERT_TRUE(CKError::EnableErrorLog());
        (new CKError("three", "A::B"))->ReportAndDelete();
        EXPECT_NE(fwtest::ReadFile("Lumivra error log.txt").find("Error: three\n"), std::string::npos);
    });
}

// A record the log cannot take leaves its trace all the same: whole on the
// standard error, after one line that names the log and says why it is not
// written, whether the log cannot be opened (its folder is gone, or its name
// taken by a folder) or the disk takes none of the record.
TEST_F(CKErrorReportTest, ARecordTheLogCannotTakeGoesWholeToTheStandardError)
{
    const std::string gone = dir + "/gone";
    struct Case {
        const char* what;
        std::string folder;
        std::function<void()> plant;
        std::string why;
        bool full = false;
    };
    const Case cases[] = {
        {"the current folder is gone", gone, [&] { ASSERT_EQ(::rmdir(gone.c_str()), 0); },
         std::strerror(ENOENT)},
        {"a folder by the log's name", dir, [] { ASSERT_EQ(::mkdir("Lumivra error log.txt", 0700), 0); },
         "it is a folder, not a file"},
        {"the disk is full", dir, nullptr, std::strerror(EFBIG), true},
    };
    gRemoteClientConnected = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::create_directories(c.folder);
        InFolder(c.folder, [&] {
            if (c.plant)
                c.plant();
            CKError::ReleaseErrorLog();
            ASSERT_TRUE(CKError::EnableErrorLog());
            const std::string printed = StandardErrorOf([&] {
                std::optional<lvtest::FileSizeLimit> limit;
                if (c.full) {
                    limit.emplace(16);
                    ASSERT_TRUE(limit->Set());
                }
                (new CKError("one\nline", "A::B"))->ReportAndDelete();
                (new CKError("two", "C::D"))->ReportAndDelete();
            });
            EXPECT_EQ(printed.rfind("The error log \"Lumivra error log.txt\" is not written: " + c.why + ".\n", 0),
                      0u)
                << printed;
            EXPECT_EQ(Records(printed), (std::vector<std::string>{"one\\nline | A::B", "two | C::D"}))
                << printed;
            EXPECT_EQ(prompter.CallCount(), 0u);
            if (c.full)
                EXPECT_EQ(fwtest::ReadFile("Lumivra error log.txt"), "") << "no part of a record";
            std::error_code ec;
            std::filesystem::remove_all("Lumivra error log.txt", ec);
        });
    }
}

// A client's command whose failure comes after the client has left (a save
// it had the result thread make): the failure is still the client's, on the
// thread the command reached too. It goes to the log, never to a box that
// would hold that thread, and every later client's command behind it, until
// someone at the screen closes it. Work of no client's shows its box as
// ever.
TEST_F(CKErrorReportTest, AClientsCommandReportsToTheLogAfterTheClientHasLeft)
{
    InFolder(dir, [&] {
        ASSERT_TRUE(CKError::EnableErrorLog());
        gRemoteClientConnected = false;
        CKRemoteSessionPrompter front(prompter);
        plat::Prompter::Install(&front);
        fwtest::TestWorker w;
        w.On(MsgPreset, [](intptr_t, intptr_t) { throw new CKError("the save failed"); });
        w.On(MsgPlotShowPlot, [](intptr_t, intptr_t) {
            plat::MessageBoxRequest warning{"A warning.", "CKLVDataMgr", plat::Buttons::Ok, plat::Icon::Warning,
                                            true};
            plat::Prompter::Current().MessageBox(warning);
        });
        w.On(MsgPlotDrawPlot, [](intptr_t, intptr_t) { CKUserMessage("Some advice.").Show(); });
        ASSERT_TRUE(w.StartThread());
        {
            CKClientCommandScope fromClient(true);
            EXPECT_TRUE(ReportsGoToErrorLog());
            (new CKError("parse error", "CKLVRemoteTCPThread::HandleMessage"))->ReportAndDelete();
            for (int32_t id : {MsgPreset, MsgPlotShowPlot, MsgPlotDrawPlot})
                w.PutMessage(id);
            {
                CKClientCommandScope notFromClient(false);
                EXPECT_FALSE(ReportsGoToErrorLog());
            }
            EXPECT_TRUE(ReportsGoToErrorLog());
        }
        w.Sync();
        EXPECT_EQ(prompter.CallCount(), 0u) << "no box for a client's command";
        EXPECT_EQ(Records(fwtest::ReadFile("Lumivra error log.txt")),
                  (std::vector<std::string>{"parse error | CKLVRemoteTCPThread::HandleMessage",
                                            "the save failed | TestWorker::OnIdle",
                                            "A warning. | CKLVDataMgr\nMessage Box",
                                            "Some advice. | User Message\nTestWorker::OnIdle"}));

        // The same put by no client: boxes.
        EXPECT_FALSE(ReportsGoToErrorLog());
        prompter.PushAnswer(plat::Answer::Cancel);
        w.PutMessage(MsgPreset);
        w.Sync();
        ASSERT_EQ(prompter.CallCount(), 1u);
        EXPECT_EQ(prompter.Calls()[0].box.caption, "Processing Error");
        w.StopThread();
        plat::Prompter::Install(&prompter);
    });
}

TEST_F(CKErrorReportTest, DetailsAreNotWrittenThroughALinkAndTheBoxSaysWhy)
{
    const std::string victim = dir + "/victim.txt";
    {
        std::FILE* f = std::fopen(victim.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("keep me\n", f);
        std::fclose(f);
    }
    const std::string link = dir + "/details.txt";
    ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
    prompter.PushAnswer(plat::Answer::Ok);
    prompter.PushPath(link);
    (new CKError("boom"))->ReportAndDelete();
    auto calls = prompter.Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].box.text, "The error details could not be written to the file \"" + link +
                                     "\": it is a symbolic link, and nothing is written through a link.");
    EXPECT_EQ(fwtest::ReadFile(victim), "keep me\n");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_FALSE(CKError("boom").WriteToFile(link.c_str(), true));
    EXPECT_EQ(fwtest::ReadFile(victim), "keep me\n");
}

TEST_F(CKErrorReportTest, WithARemoteClientBoxesThatAskNothingGoToTheLog)
{
    InFolder(dir, [&] {
        CKRemoteSessionPrompter front(prompter);
        plat::MessageBoxRequest warning{"Unsupported file type.", "CKLVDataMgr", plat::Buttons::Ok,
                                        plat::Icon::Warning, true};
        plat::MessageBoxRequest question{"Replace it?", "Save As", plat::Buttons::YesNo, plat::Icon::Warning,
                                         false};
        // Without a client every box is shown.
        prompter.PushAnswer(plat::Answer::Ok);
        EXPECT_EQ(front.MessageBox(warning), plat::Answer::Ok);
        EXPECT_EQ(prompter.CallCount(), 1u);

        gRemoteClientConnected = true;
        ASSERT_TRUE(CKError::EnableErrorLog());
        EXPECT_EQ(front.MessageBox(warning), plat::Answer::Ok);
        EXPECT_EQ(prompter.CallCount(), 1u) << "logged, not shown";
        EXPECT_NE(fwtest::ReadFile("Lumivra error log.txt")
                      .find("Error: Unsupported file type.\nCall Stack: CKLVDataMgr\nMessage Box\n"),
                  std::string::npos);
        // A box that asks something still needs someone at the screen.
        prompter.PushAnswer(plat::Answer::Yes);
        EXPECT_EQ(front.MessageBox(question), plat::Answer::Yes);
        EXPECT_EQ(prompter.CallCount(), 2u);
    });
}

// A box logged for a client goes through the log's one writer: its text,
// which may hold whatever a recalled file or a client put there, comes out
// escaped, and once the log is full not a byte more is written.
TEST_F(CKErrorReportTest, BoxesLoggedForAClientAreEscapedAndStayWithinTheLogsLimit)
{
    InFolder(dir, [&] {
        CKRemoteSessionPrompter front(prompter);
        gRemoteClientConnected = true;
        ASSERT_TRUE(CKError::EnableErrorLog());
        plat::MessageBoxRequest warning{"No such file or directory.\nInput file name: /d/a\x1b[31m\rb\x07 \xc3\xa9.kiq",
                                        "CKLVDataMgr", plat::Buttons::Ok, plat::Icon::Warning, true};
        EXPECT_EQ(front.MessageBox(warning), plat::Answer::Ok);
        const std::string log = fwtest::ReadFile("Lumivra error log.txt");
        EXPECT_NE(log.find("Error: No such file or directory.\\nInput file name: /d/a\\x1B[31m\\rb\\x07 "
                           "\\xC3\\xA9.kiq\nCall Stack: CKLVDataMgr\nMessage Box\n\n\n"),
                  std::string::npos)
            << log;
        for (const char c : log)
            EXPECT_TRUE((c >= 0x20 && c < 0x7f) || c == '\n') << "byte " << int(static_cast<unsigned char>(c));

        // Filled by boxes alone: it stops with the notice and grows no more.
        warning.text.assign(100000, 'x');
        for (int i = 0; i < 120; ++i)
            front.MessageBox(warning);
        const std::string full = fwtest::ReadFile("Lumivra error log.txt");
        EXPECT_LE(full.size(), 10u * 1024 * 1024);
        const std::string notice =
            "The error log is full (10 MiB): nothing more is written to it until the program starts again.\n";
        ASSERT_GE(full.size(), notice.size());
        EXPECT_EQ(full.substr(full.size() - notice.size()), notice);
        for (int i = 0; i < 20; ++i)
            front.MessageBox(warning);
        EXPECT_EQ(fwtest::ReadFile("Lumivra error log.txt").size(), full.size());
        EXPECT_EQ(prompter.CallCount(), 0u) << "nothing shown";
        gRemoteClientConnected = false;
        CKError::ReleaseErrorLog();
    });
}

// The program always speaks through the front: with or without a client,
// printing, the clipboard and the warning sound reach the screen.
TEST_F(CKErrorReportTest, TheRemoteFrontPassesPrintingTheClipboardAndTheSoundOn)
{
    CKRemoteSessionPrompter front(prompter);
    for (const bool client : {false, true}) {
        SCOPED_TRACE(client ? "client connected" : "no client");
        gRemoteClientConnected = client;
        const std::size_t before = prompter.CallCount();
        plat::PrintSetup chosen;
        chosen.printerName = "office";
        prompter.PushPrintSetup(chosen);
        const std::optional<plat::PrintSetup> setup = front.PrintDialog({});
        ASSERT_TRUE(setup.has_value());
        EXPECT_EQ(setup->printerName, "office");
        auto picture = std::make_shared<const plat::Picture>(4, 3);
        EXPECT_TRUE(front.SetClipboard({picture, "<svg/>"}));
        front.Beep(plat::Icon::Error);
        const auto calls = prompter.Calls();
        ASSERT_EQ(calls.size(), before + 3);
        EXPECT_EQ(calls[before].kind, plat::ScriptedPrompter::Call::Print);
        EXPECT_EQ(calls[before + 1].kind, plat::ScriptedPrompter::Call::Clipboard);
        EXPECT_EQ(calls[before + 1].clipboard.svg, "<svg/>");
        EXPECT_EQ(calls[before + 2].kind, plat::ScriptedPrompter::Call::Beep);
        EXPECT_EQ(calls[before + 2].box.icon, plat::Icon::Error);
    }
    gRemoteClientConnected = false;
}

TEST_F(CKErrorReportTest, UserMessagesShowABoxOrRaiseForARemoteClient)
{
    CKUserMessage empty;
    empty.Show();
    EXPECT_EQ(prompter.CallCount(), 0u);

    CKUserMessage advice("The RBW is outside the suggested range.");
    advice.SetMessage(nullptr);
    advice.Show();
    auto calls = prompter.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].box.text, "The RBW is outside the suggested range.");
    EXPECT_EQ(calls[0].box.caption, "Information");
    EXPECT_EQ(calls[0].box.buttons, plat::Buttons::Ok);
    EXPECT_EQ(calls[0].box.icon, plat::Icon::Information);
    EXPECT_TRUE(calls[0].box.topmost);

    gRemoteClientConnected = true;
    try {
        advice.Show();
        FAIL() << "no error";
    } catch (CKError* e) {
        EXPECT_EQ(e->code, 0);
        EXPECT_STREQ(e->GetMessage(), "The RBW is outside the suggested range.");
        e->AddFunctionName("CKLVSearchSession::Start");
        EXPECT_STREQ(e->GetCallStack(), "User Message\nCKLVSearchSession::Start\n");
        delete e;
    }
    EXPECT_EQ(prompter.CallCount(), 1u);
}

TEST_F(CKErrorReportTest, WhatEscapesToTheLastResortIsReported)
{
    InstallErrorReporting();
    plat::HandleUnhandled(std::make_exception_ptr(new CKError("escaped")));
    plat::HandleUnhandled(std::make_exception_ptr(std::runtime_error("std error")));
    plat::HandleUnhandled(std::make_exception_ptr(17));
    auto calls = prompter.Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].box.text, std::string("escaped") + kQuestion);
    EXPECT_EQ(calls[1].box.text, std::string("std error") + kQuestion);
    EXPECT_EQ(calls[2].box.text, std::string("Unknown error.") + kQuestion);
    plat::SetUnhandledHandler(nullptr);
}

} // namespace
