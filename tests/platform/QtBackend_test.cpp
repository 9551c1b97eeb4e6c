// The real Qt wiring, on the offscreen platform.
#include "platform/Gui.h"
#include "platform/QtBackend.h"
#include "platform/QtPrompter.h"
#include "platform/Sleep.h"
#include "platform/UiThread.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <unistd.h>

namespace {

// One QApplication per process, kept until exit.
plat::QtBackend& Backend()
{
    static int argc = 1;
    static char name[] = "test_platform";
    static char* argv[] = {name, nullptr};
    static plat::QtBackend backend(argc, argv);
    return backend;
}

class QtBackendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::Gui::Install(&Backend());
        // A broken loop must fail the test, not hang it.
        QTimer::singleShot(20000, [] { plat::Gui::Quit(99); });
    }
    void TearDown() override { plat::Gui::Uninstall(); }
};

TEST_F(QtBackendTest, WorkerRequestsRunOnTheGuiThreadWhichKeepsRunningWhileTheWorkerSleeps)
{
    const std::thread::id guiThread = std::this_thread::get_id();
    std::atomic<bool> postedRanOnGui{false};
    std::atomic<bool> calledOnGui{false};
    std::atomic<bool> sleeping{false};
    std::atomic<int> ticksWhileSleeping{0};
    plat::Event ticked;

    QTimer timer;
    timer.setInterval(2);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (sleeping.load() && ++ticksWhileSleeping >= 5)
            ticked.Set();
    });
    timer.start();

    plat::UiThread worker;
    ASSERT_TRUE(worker.Start({}));
    worker.Post([&] {
        plat::Gui::Post([&] { postedRanOnGui = std::this_thread::get_id() == guiThread; });
        plat::Gui::Call([&] { calledOnGui = std::this_thread::get_id() == guiThread; });
        // A long handler: the worker sleeps until the GUI loop has ticked on.
        sleeping = true;
        while (!ticked.IsSet())
            plat::SleepMs(2);
        sleeping = false;
        plat::Gui::Quit(7);
    });
    EXPECT_EQ(plat::Gui::Run(), 7);
    EXPECT_TRUE(postedRanOnGui.load());
    EXPECT_TRUE(calledOnGui.load());
    EXPECT_GE(ticksWhileSleeping.load(), 5);
    worker.PostQuit();
    worker.Join();
}

TEST_F(QtBackendTest, PrompterShowsRealDialogsOnTheGuiThreadForAWorker)
{
    const std::string dir = ::testing::TempDir();
    // Never created: only chosen in the dialog.
    const std::string chosen = dir + "qt_prompter_choice_" + std::to_string(getpid()) + ".txt";
    const std::thread::id guiThread = std::this_thread::get_id();

    // Plays the user: answers whatever modal dialog is up.
    std::vector<std::string> seen;
    QTimer user;
    user.setInterval(5);
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || std::this_thread::get_id() != guiThread)
            return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen.push_back("box:" + box->windowTitle().toStdString() + ":" + box->text().toStdString());
            box->button(QMessageBox::Ok)->click();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            seen.push_back("file:" + dialog->nameFilters().join(";;").toStdString());
            dialog->selectFile(QString::fromStdString(chosen));
            static_cast<QDialog*>(dialog)->accept(); // public there, protected in QFileDialog
        }
    });
    user.start();

    plat::QtPrompter prompter;
    plat::Answer answer = plat::Answer::Cancel;
    std::optional<std::string> path;
    plat::UiThread worker;
    ASSERT_TRUE(worker.Start({}));
    worker.Post([&] {
        answer = prompter.MessageBox({"Something failed.", "Processing Error",
                                      plat::Buttons::OkCancel});
        plat::FileDialogSpec save;
        save.save = true;
        save.defaultName = "Error Message.txt";
        save.filter = "Text Files (*.txt)|*.txt||";
        save.overwritePrompt = true;
        path = prompter.FileDialog(save);
        plat::Gui::Quit(0);
    });
    EXPECT_EQ(plat::Gui::Run(), 0);
    worker.PostQuit();
    worker.Join();
    EXPECT_EQ(answer, plat::Answer::Ok);
    EXPECT_EQ(path, std::optional<std::string>(chosen));
    EXPECT_EQ(seen, (std::vector<std::string>{"box:Processing Error:Something failed.",
                                              "file:Text Files (*.txt)"}));
}

} // namespace
