/*
 * Checks how file-dialog filters are rewritten for Qt, and what boxes, file dialogs and documents
 * get back with no prompter installed or with a scripted one. The installed prompter is shared
 * state: tests that install a scripted one keep it on their own stack, ask through
 * Prompter::Current() and install null before it goes out of scope. The last test installs the
 * headless back-end instead and calls its prompter directly from a worker thread, since there the
 * answer has to come from the GUI thread.
 */
#include "platform/Gui.h"
#include "platform/Prompter.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(PrompterTest, FilterConversion)
{
    struct Case {
        const char* filter;
        const char* qt;
    };
    // The pattern part decides, not the description: "Old (*.dat)|*.kiq; *.tiq ;;*.kiq||" loses
    // its *.dat, the blanks, the empty entry and the second *.kiq, which leaves "Old (*.kiq
    // *.tiq)". The closing "||" may be missing, and an entry without patterns gets "*".
    const Case cases[] = {
        {"Text Files (*.txt)|*.txt||", "Text Files (*.txt)"},
        // "*.*" is every file, also one without a point.
        {"Settings Files (*.config)|*.config|All Files (*.*)|*.*||",
         "Settings Files (*.config);;All Files (*)"},
        {"Images|*.bmp;*.png||", "Images (*.bmp *.png)"},
        {"Data (*.csv)|*.csv", "Data (*.csv)"},
        // Patterns shown in the description reach Qt separated by blanks,
        // the ones the pattern part holds.
        {"IQ Files (*.kiq;*.tiq;*.bin)|*.kiq;*.tiq;*.bin|All Files (*.*)|*.*||",
         "IQ Files (*.kiq *.tiq *.bin);;All Files (*)"},
        {"Carrier Search Files (*.carsrch, *.bincarsrch)|*.carsrch;*.bincarsrch||",
         "Carrier Search Files (*.carsrch *.bincarsrch)"},
        {"Old (*.dat)|*.kiq; *.tiq ;;*.kiq||", "Old (*.kiq *.tiq)"},
        // Parentheses without a wildcard belong to the description.
        {"Text (tab separated)|*.txt||", "Text (tab separated) (*.txt)"},
        {"(*.txt)|*.txt||", "(*.txt)"},
        {"Anything||", "Anything (*)"},
        {"", ""},
        {"||", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::ConvertFilter(c.filter), c.qt) << c.filter;
}

TEST(PrompterTest, WithoutAPrompterBoxesCloseAndDialogsCancel)
{
    plat::Prompter::Install(nullptr);
    // Current() gives a usable object even after null was installed, so callers need no check.
    plat::Prompter& p = plat::Prompter::Current();
    // The answer depends on the buttons offered: Cancel or No where there is one, Ok where it is
    // the only button.
    EXPECT_EQ(p.MessageBox({"t", "c", plat::Buttons::OkCancel}), plat::Answer::Cancel);
    EXPECT_EQ(p.MessageBox({"t", "c", plat::Buttons::Ok}), plat::Answer::Ok);
    EXPECT_EQ(p.MessageBox({"t", "c", plat::Buttons::YesNo}), plat::Answer::No);
    EXPECT_FALSE(p.FileDialog({}).has_value());
}

TEST(PrompterTest, ScriptedAnswersInOrderAndRecordsEveryCall)
{
    plat::ScriptedPrompter sp;
    plat::Prompter::Install(&sp);
    // Answers and paths queue separately: boxes and file dialogs alternate below, yet Ok and Yes
    // go to the first two boxes, the path and the nullopt to the first two dialogs.
    sp.PushAnswer(plat::Answer::Ok);
    sp.PushAnswer(plat::Answer::Yes);
    sp.PushPath(std::string("/tmp/a.txt"));
    // An empty optional plays a user who cancels the dialog.
    sp.PushPath(std::nullopt);

    plat::Prompter& p = plat::Prompter::Current();
    EXPECT_EQ(p.MessageBox({"one", "Cap", plat::Buttons::OkCancel, plat::Icon::Warning, true}),
              plat::Answer::Ok);
    plat::FileDialogRequest save;
    save.save = true;
    save.defaultName = "Error Message.txt";
    save.filter = "Text Files (*.txt)|*.txt||";
    save.overwritePrompt = true;
    EXPECT_EQ(p.FileDialog(save), std::optional<std::string>("/tmp/a.txt"));
    EXPECT_EQ(p.MessageBox({"two", "Cap", plat::Buttons::YesNo}), plat::Answer::Yes);
    EXPECT_EQ(p.FileDialog({}), std::nullopt);
    // Nothing scripted left: the box is closed, the dialog cancelled.
    EXPECT_EQ(p.MessageBox({"three", "Cap", plat::Buttons::OkCancel}), plat::Answer::Cancel);
    EXPECT_EQ(p.FileDialog(save), std::nullopt);

    auto calls = sp.Calls();
    // Three boxes and three dialogs: the two calls that found nothing scripted are recorded as
    // well.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0].kind, plat::ScriptedPrompter::Call::Box);
    EXPECT_EQ(calls[0].box.text, "one");
    EXPECT_EQ(calls[0].box.caption, "Cap");
    EXPECT_EQ(calls[0].box.buttons, plat::Buttons::OkCancel);
    EXPECT_EQ(calls[0].box.icon, plat::Icon::Warning);
    EXPECT_TRUE(calls[0].box.topmost);
    EXPECT_EQ(calls[1].kind, plat::ScriptedPrompter::Call::SaveFile);
    EXPECT_EQ(calls[1].file.defaultName, "Error Message.txt");
    EXPECT_EQ(calls[1].file.filter, "Text Files (*.txt)|*.txt||");
    EXPECT_TRUE(calls[1].file.overwritePrompt);
    EXPECT_EQ(calls[1].chosenPath, std::optional<std::string>("/tmp/a.txt"));
    // The default request leaves save unset, so this call counts as opening a file, unlike
    // calls[1].
    EXPECT_EQ(calls[3].kind, plat::ScriptedPrompter::Call::OpenFile);
    EXPECT_EQ(calls[4].answer, plat::Answer::Cancel);
    for (const auto& c : calls)
        EXPECT_EQ(c.thread, std::this_thread::get_id());
    plat::Prompter::Install(nullptr);
}

TEST(PrompterTest, DocumentsAreRecordedWithoutTakingScriptedPaths)
{
    plat::ScriptedPrompter sp;
    plat::Prompter::Install(&sp);
    sp.PushPath(std::string("/tmp/chosen.config"));
    plat::Prompter& p = plat::Prompter::Current();
    EXPECT_TRUE(p.OpenDocument("/opt/lv/920-LUMIVRA.pdf", "/opt/lv"));
    // The scripted path is still there after OpenDocument, so opening a document used up nothing.
    EXPECT_EQ(p.FileDialog({}), std::optional<std::string>("/tmp/chosen.config"));
    auto calls = sp.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, plat::ScriptedPrompter::Call::Document);
    EXPECT_EQ(calls[0].document, "/opt/lv/920-LUMIVRA.pdf");
    EXPECT_EQ(calls[0].folder, "/opt/lv");
    plat::Prompter::Install(nullptr);
    // Without a prompter nothing opens.
    EXPECT_FALSE(plat::Prompter::Current().OpenDocument("/opt/lv/920-LUMIVRA.pdf", "/opt/lv"));
}

TEST(PrompterTest, ScriptedOnGuiThreadBlocksOnlyTheAskingThread)
{
    plat::TestBackend backend;
    plat::Gui::Install(&backend);
    // With true, a call from another thread is answered on the GUI thread, here the test's own.
    plat::ScriptedPrompter sp(true);
    sp.PushAnswer(plat::Answer::Yes);
    // Set after got is written, so the pump below ends only once the answer is in.
    std::atomic<bool> answered{false};
    plat::Answer got = plat::Answer::Cancel;
    std::thread worker([&] {
        got = sp.MessageBox({"q", "c", plat::Buttons::YesNo});
        answered = true;
    });
    // Pumping has to come before the join: the worker waits for this thread to answer, so joining
    // first would block both for good.
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return answered.load(); }));
    worker.join();
    EXPECT_EQ(got, plat::Answer::Yes);
    ASSERT_EQ(sp.CallCount(), 1u);
    EXPECT_EQ(sp.Calls()[0].thread, std::this_thread::get_id()) << "answered on the GUI thread";
    plat::Gui::Uninstall();
}

} // namespace
