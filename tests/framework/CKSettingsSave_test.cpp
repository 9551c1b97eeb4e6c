#include "FrameworkHarness.h"

#include "common/FailingWrite.h"
#include "framework/CKAppState.h"
#include "framework/CKSettingsMessage.h"
#include "framework/CKSettingsSave.h"
#include "platform/Event.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace {

using fwtest::TestWorker;

class CKSettingsSaveTest : public fwtest::GuiFixture {
protected:
    void SetUp() override
    {
        fwtest::GuiFixture::SetUp();
        dir = fwtest::MakeTempDir();
        target = dir + "/r2.config";
        WriteOld();
    }

    void WriteOld()
    {
        std::FILE* f = std::fopen(target.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(kOld, f);
        std::fclose(f);
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    }

    // The names in the folder: no new file is ever left beside the target.
    std::vector<std::string> Listed() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        return names;
    }

    static constexpr const char* kOld = "Old:one = 1\nOld:two = 2\n";
    std::string dir;
    std::string target;
};

// A settings thread as an engine is: it appends its own key when it serves
// the save, after `gate` (when given) lets it; `fail` makes it raise instead.
void ServeSaves(TestWorker& w, const char* key, plat::Event* gate = nullptr, bool fail = false)
{
    w.On(MsgSaveSettings, [key, gate, fail](intptr_t p1, intptr_t) {
        if (gate)
            gate->Wait();
        CKSettingsMessage::Serve(p1, [key, fail] {
            if (fail)
                throw new CKError("engine failed");
            CKAppState::SetValue(key, 1);
        });
    });
}

std::string ModeOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? std::to_string(st.st_mode & 07777) : "none";
}

TEST_F(CKSettingsSaveTest, TheFileStaysWholeUntilEveryThreadHasWrittenThenHoldsAllTheirLines)
{
    plat::Event gate;
    TestWorker a("A"), b("B");
    ServeSaves(a, "A:key");
    ServeSaves(b, "B:key", &gate);
    ASSERT_TRUE(a.StartThread());
    ASSERT_TRUE(b.StartThread());

    CKSettingsSave save(target);
    save.Post({&a, nullptr, &b});
    a.Sync();
    // One thread has written, the other not yet: the file is the old one.
    EXPECT_EQ(fwtest::ReadFile(target), kOld);
    gate.Set();
    save.Wait(0);
    const std::string text = fwtest::ReadFile(target);
    EXPECT_NE(text.find("A:key = 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("B:key = 1\n"), std::string::npos) << text;
    EXPECT_EQ(text.size(), std::string("A:key = 1\nB:key = 1\n").size()) << text;
    EXPECT_EQ(ModeOf(target), std::to_string(0640));
    EXPECT_EQ(Listed(), std::vector<std::string>{"r2.config"});

    // Nobody needs to wait: the last thread replaces it.
    {
        CKSettingsSave again(target);
        again.Post({&b});
    }
    b.Sync();
    EXPECT_EQ(fwtest::ReadFile(target), "B:key = 1\n");
    EXPECT_EQ(Listed(), std::vector<std::string>{"r2.config"});
}

TEST_F(CKSettingsSaveTest, AThreadThatFailsOrDoesNotServeOrAnswerLeavesTheOldFileAsItWas)
{
    plat::Event gate;
    TestWorker good("Good"), failing("Failing"), closed("Closed"), late("Late");
    ServeSaves(good, "Good:key");
    ServeSaves(failing, "Failing:key", nullptr, true);
    ServeSaves(late, "Late:key", &gate);
    ASSERT_TRUE(good.StartThread());
    ASSERT_TRUE(failing.StartThread());
    ASSERT_TRUE(late.StartThread());
    closed.Close();
    const std::string notSaved = "The settings were not saved to \"" + target + "\": ";

    struct Case {
        const char* what;
        std::vector<CKUIThread*> receivers;
        int timeoutMs;
        std::string error;
    };
    const Case cases[] = {
        {"a thread raises", {&good, &failing}, 0, notSaved + "engine failed, and the file is left as it was."},
        {"a queue refuses it", {&good, &closed}, 0, notSaved + CKSettingsSave::kNotSavedText},
        {"a thread does not answer in time", {&good, &late}, 100, notSaved + CKSettingsSave::kNoAnswerText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gate.Reset();
        CKSettingsSave save(target);
        save.Post(c.receivers);
        try {
            save.Wait(c.timeoutMs);
            ADD_FAILURE() << "the save must fail";
        } catch (CKError* e) {
            EXPECT_STREQ(e->GetMessage(), c.error.c_str());
            EXPECT_NE(std::string(e->GetCallStack()).find("CKSettingsSave::Wait"), std::string::npos);
            delete e;
        }
        // The late thread gets to it after all: it changes nothing.
        gate.Set();
        late.Sync();
        good.Sync();
        failing.Sync();
        EXPECT_EQ(fwtest::ReadFile(target), kOld);
        EXPECT_EQ(ModeOf(target), std::to_string(0640));
        EXPECT_EQ(Listed(), std::vector<std::string>{"r2.config"});
    }

    // The new file cannot be made: nothing is begun.
    lvtest::NewFileBlocked blocked(target);
    try {
        CKSettingsSave save(target);
        ADD_FAILURE() << "the save must be refused";
    } catch (CKError* e) {
        // The system's reason follows the file the user chose.
        EXPECT_EQ(std::string(e->GetMessage()),
                  "Error opening state file \"" + target + "\": " + std::strerror(ENOSPC) + ".");
        delete e;
    }
    EXPECT_EQ(fwtest::ReadFile(target), kOld);
}

// A save that nobody waits for (File > Save Settings...), whose threads all
// fail: one box, naming the file the user chose and why, never the save's
// hidden new file; each thread's own error is in the details the box offers
// to write, and none of them shows a box of its own.
TEST_F(CKSettingsSaveTest, ThreadsThatFailGiveOneBoxNamingTheFileChosen)
{
    plat::Event gate;
    TestWorker a("A"), b("B"), c("C");
    ServeSaves(a, "A:a key long enough to pass the limit");
    ServeSaves(b, "B:a key long enough to pass the limit");
    ServeSaves(c, "C:key", &gate);
    for (TestWorker* w : {&a, &b, &c})
        ASSERT_TRUE(w->StartThread());
    const std::string details = dir + "/details.txt";
    prompter.PushAnswer(plat::Answer::Ok);
    prompter.PushPath(details);
    {
        // Their lines pass the size limit: the writes of two threads fail,
        // as on a full disk.
        lvtest::FileSizeLimit limit(8);
        ASSERT_TRUE(limit.Set());
        {
            CKSettingsSave save(target);
            save.Post({&a, &b, &c});
        }
        a.Sync();
        b.Sync();
    }
    EXPECT_EQ(prompter.CallCount(), 0u) << "the failed threads show nothing";
    // The last thread ends the save, and tells it.
    gate.Set();
    c.Sync();
    const auto calls = prompter.Calls();
    ASSERT_EQ(calls.size(), 2u) << "one box, then the dialog for its details";
    EXPECT_EQ(calls[0].box.caption, "Processing Error");
    EXPECT_EQ(calls[0].box.text, "The settings were not saved to \"" + target + "\": Error writing to state file \"" +
                                     target +
                                     "\": File too large, and the file is left as it was.\n\nWould you like to "
                                     "write the error details to a file?");
    // Each thread's error under it, naming the file chosen too.
    const std::string written = fwtest::ReadFile(details);
    const std::string threadError =
        "Error writing to state file \"" + target + "\": File too large.\nCKAppState::SetValue\n";
    std::size_t threads = 0;
    for (std::size_t at = written.find(threadError); at != std::string::npos; at = written.find(threadError, at + 1))
        ++threads;
    EXPECT_EQ(threads, 2u) << written;
    EXPECT_NE(written.find("Call Stack: CKSettingsSave::Release\n"), std::string::npos) << written;
    EXPECT_EQ(written.find(".new"), std::string::npos) << written;
    EXPECT_EQ(fwtest::ReadFile(target), kOld);
    std::vector<std::string> names = Listed();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"details.txt", "r2.config"}));
}

// A save whose threads are all through before its poster waits, or lets it
// go: its failure is still told once, by the waiter when there is one (the
// last thread, through before the wait began, tells nothing), else where the
// save ends.
TEST_F(CKSettingsSaveTest, ASaveWhoseThreadsAreThroughBeforeTheWaitIsToldOnce)
{
    TestWorker failing("Failing");
    ServeSaves(failing, "Failing:key", nullptr, true);
    ASSERT_TRUE(failing.StartThread());
    const std::string error =
        "The settings were not saved to \"" + target + "\": engine failed, and the file is left as it was.";
    {
        CKSettingsSave save(target);
        save.Post({&failing});
        failing.Sync();
        try {
            save.Wait(1000);
            ADD_FAILURE() << "the save must fail";
        } catch (CKError* e) {
            EXPECT_EQ(e->GetMessage(), error);
            delete e;
        }
    }
    EXPECT_EQ(prompter.CallCount(), 0u) << "the waiter alone tells it";

    // Nobody waits: told once, where the save ends.
    {
        CKSettingsSave save(target);
        save.Post({&failing});
        failing.Sync();
    }
    failing.Sync();
    const auto calls = prompter.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].box.text, error + "\n\nWould you like to write the error details to a file?");
    EXPECT_EQ(fwtest::ReadFile(target), kOld);
    EXPECT_EQ(Listed(), std::vector<std::string>{"r2.config"});
}

// The replacement's own failure, where the lines reached it whole: the
// error says what the file now holds. Written in place (a second hard link),
// a write that fails leaves the old lines, put back; a sync of the folder
// that fails after the move leaves the new ones, which a power cut may yet
// take.
TEST_F(CKSettingsSaveTest, AReplacementThatFailsSaysWhatTheFileHolds)
{
    using Step = plat::FileReplacement::Step;
    TestWorker a("A");
    ServeSaves(a, "A:key");
    ASSERT_TRUE(a.StartThread());
    const std::string link = dir + "/second link";
    const std::string notSaved = "The settings were not saved to \"" + target + "\": ";
    struct Case {
        const char* what;
        bool inPlace;
        std::vector<std::pair<Step, int>> failures;
        std::string error;
        const char* holds; // what the file holds after: null where that is not told
    };
    const Case cases[] = {
        {"no room to write in place", true, {{Step::Reserve, ENOSPC}},
         notSaved + std::strerror(ENOSPC) + ", and the file is left as it was.", kOld},
        {"the write in place fails", true, {{Step::WriteIn, EIO}},
         notSaved + std::strerror(EIO) + ", and the file is left as it was.", kOld},
        {"the write in place fails, and so does the write back", true, {{Step::WriteIn, EIO}, {Step::WriteBack, EIO}},
         notSaved + std::strerror(EIO) + ", and the file may be partly written.", nullptr},
        {"the folder's sync fails after the move", false, {{Step::SyncFolder, EIO}},
         "The settings are in \"" + target + "\", but may not survive a power cut: " + std::strerror(EIO) + ".",
         "A:key = 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteOld();
        if (c.inPlace)
            ASSERT_EQ(::link(target.c_str(), link.c_str()), 0);
        struct stat before {};
        ASSERT_EQ(::stat(target.c_str(), &before), 0);
        plat::FileReplacement::SetProbe([&c](Step step, const std::string&, int) {
            for (const auto& [failing, error] : c.failures)
                if (step == failing)
                    return error;
            return 0;
        });
        CKSettingsSave save(target);
        save.Post({&a});
        try {
            save.Wait(0);
            ADD_FAILURE() << "the save must fail";
        } catch (CKError* e) {
            EXPECT_EQ(std::string(e->GetMessage()), c.error);
            delete e;
        }
        plat::FileReplacement::SetProbe(nullptr);
        const std::string text = fwtest::ReadFile(target);
        if (c.holds)
            EXPECT_EQ(text, c.holds);
        struct stat after {};
        ASSERT_EQ(::stat(target.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino == before.st_ino, c.inPlace);
        if (c.inPlace) {
            EXPECT_EQ(fwtest::ReadFile(link), text);
            ASSERT_EQ(::unlink(link.c_str()), 0);
        }
        EXPECT_EQ(Listed(), std::vector<std::string>{"r2.config"});
    }
}

} // namespace
