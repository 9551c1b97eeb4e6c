// The real Qt wiring, on the offscreen platform.
#include "common/TempFolder.h"
#include "platform/FrameWindow.h"
#include "platform/Gui.h"
#include "platform/QtBackend.h"
#include "platform/QtPrompter.h"
#include "platform/QtWidgets.h"
#include "platform/Window.h"
#include "platform/Sleep.h"
#include "platform/UiThread.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <unistd.h>

namespace {

// One QApplication per process, kept until exit.
plat::QtBackend& Backend()
{
    static int argc = 1;
    static char name[] = "test_platform";
    static char* argv[] = {name, nullptr};
    // Kept to the end of the process: a QApplication destroyed among the
    // static destructors can outlive Qt's own globals and crash there.
    static plat::QtBackend* backend = new plat::QtBackend(argc, argv);
    return *backend;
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

// Plays the user: every few milliseconds, the modal dialog that is up (if
// any) is handed to `answer` on the GUI thread.
class User {
public:
    explicit User(std::function<void(QWidget*)> answer) : answer_(std::move(answer))
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget())
                answer_(modal);
        });
        timer_.start();
    }

private:
    std::function<void(QWidget*)> answer_;
    QTimer timer_;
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

    // Answers whatever modal dialog is up.
    std::vector<std::string> seen;
    User user([&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen.push_back("box:" + box->windowTitle().toStdString() + ":" + box->text().toStdString());
            box->button(QMessageBox::Ok)->click();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            seen.push_back("file:" + dialog->nameFilters().join(";;").toStdString());
            dialog->selectFile(QString::fromStdString(chosen));
            static_cast<QDialog*>(dialog)->accept(); // public there, protected in QFileDialog
        }
    });

    plat::QtPrompter prompter;
    plat::Answer answer = plat::Answer::Cancel;
    std::optional<std::string> path;
    plat::UiThread worker;
    ASSERT_TRUE(worker.Start({}));
    worker.Post([&] {
        answer = prompter.MessageBox({"Something failed.", "Processing Error",
                                      plat::Buttons::OkCancel});
        plat::FileDialogRequest save;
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

TEST_F(QtBackendTest, ABoxOpensCentredOverTheWindowItSpeaksFor)
{
    // A frame with a window in its child area, as the plot frames hold
    // theirs: a box for the frame, one for the window inside it and one of
    // no window, each asked for by a worker.
    plat::FrameWindow frame;
    ASSERT_TRUE(frame.Create("Owner", {40, 60, 560, 460}, plat::wstyle::ChildArea | plat::wstyle::Visible));
    plat::Window child;
    ASSERT_TRUE(child.Create("Inside", {230, 150, 510, 330}, plat::wstyle::Child | plat::wstyle::Visible, &frame));
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        QWidget* top = plat::QtViewWidget(frame.Handle());
        QWidget* inside = plat::QtViewWidget(child.Handle());
        return top && top->isVisible() && inside && inside->isVisible();
    }));
    auto centreOf = [](const QWidget* w) {
        return w->isWindow() ? plat::FrameOnScreen(*w).center()
                             : QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).center();
    };
    std::vector<std::pair<std::string, QPoint>> seen;
    // Looked at a little after it shows, as a user does: under a window
    // manager the frame comes a moment after the box.
    int ticks = 0;
    User user([&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (!box->isVisible() || ++ticks < 10)
                return;
            ticks = 0;
            seen.push_back({box->text().toStdString(), plat::FrameOnScreen(*box).center()});
            box->button(QMessageBox::Ok)->click();
        }
    });
    plat::QtPrompter prompter;
    plat::UiThread worker;
    ASSERT_TRUE(worker.Start({}));
    worker.Post([&] {
        prompter.MessageBox({"frame", "Box", plat::Buttons::Ok, plat::Icon::Warning, false, frame.Handle()});
        prompter.MessageBox({"inside", "Box", plat::Buttons::Ok, plat::Icon::Warning, false, child.Handle()});
        prompter.MessageBox({"none", "Box", plat::Buttons::Ok});
        plat::Gui::Quit(0);
    });
    EXPECT_EQ(plat::Gui::Run(), 0);
    worker.PostQuit();
    worker.Join();
    ASSERT_EQ(seen.size(), 3u);
    const QPoint screen = QGuiApplication::primaryScreen()->availableGeometry().center();
    const QPoint want[] = {centreOf(plat::QtViewWidget(frame.Handle())), centreOf(plat::QtViewWidget(child.Handle())),
                           screen};
    for (int i = 0; i < 3; ++i) {
        // Within a few pixels: halves round either way, and the box settles
        // its size as it shows.
        EXPECT_LE((seen[i].second - want[i]).manhattanLength(), 6)
            << seen[i].first << " at " << seen[i].second.x() << "," << seen[i].second.y() << ", wanted "
            << want[i].x() << "," << want[i].y();
    }
    // Three places far enough apart to tell them.
    EXPECT_GT((want[0] - want[1]).manhattanLength(), 40);
    EXPECT_GT((want[0] - want[2]).manhattanLength(), 40);
    EXPECT_GT((want[1] - want[2]).manhattanLength(), 40);
    child.DestroyWindow();
    frame.DestroyWindow();
    plat::Gui::ProcessPending();
}

TEST_F(QtBackendTest, ABoxOutlivesTheWindowItSpeaksFor)
{
    // The program closes a window (its exit) while a box for that window is
    // still up on a worker: the box stays and still answers.
    plat::FrameWindow frame;
    ASSERT_TRUE(frame.Create("Closing", {40, 60, 560, 460}, plat::wstyle::Visible));
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        QWidget* top = plat::QtViewWidget(frame.Handle());
        return top && top->isVisible();
    }));
    bool closed = false;
    std::vector<std::string> seen;
    User user([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box || !box->isVisible())
            return;
        if (!closed) {
            closed = true;
            frame.DestroyWindow();
            return;
        }
        seen.push_back(box->text().toStdString());
        box->button(QMessageBox::Yes)->click();
    });
    plat::QtPrompter prompter;
    plat::Answer answer = plat::Answer::Cancel;
    plat::UiThread worker;
    ASSERT_TRUE(worker.Start({}));
    worker.Post([&] {
        answer = prompter.MessageBox({"Still here?", "Box", plat::Buttons::YesNo, plat::Icon::Question, false,
                                      frame.Handle()});
        plat::Gui::Quit(0);
    });
    EXPECT_EQ(plat::Gui::Run(), 0);
    worker.PostQuit();
    worker.Join();
    EXPECT_TRUE(closed);
    EXPECT_EQ(seen, std::vector<std::string>{"Still here?"});
    EXPECT_EQ(answer, plat::Answer::Yes);
}

TEST_F(QtBackendTest, FileDialogsKeepTheirFilterSuffixAndExistenceRules)
{
    lvtest::TempFolder dir;
    lvtest::WriteWholeFile(dir.File("kept.config"), "x\n");
    lvtest::WriteWholeFile(dir.File("old.config"), "x\n");
    const std::string filter = "Settings Files (*.config)|*.config|All Files (*.*)|*.*||";

    // The open dialog is first given a file that is not there, then one that
    // is; the save dialog a name without its suffix.
    std::vector<std::string> seen;
    int dialogsSeen = 0;
    User user([&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen.push_back("box:" + box->text().toStdString());
            if (QAbstractButton* yes = box->button(QMessageBox::Yes))
                yes->click();
            else
                box->button(QMessageBox::Ok)->click();
            return;
        }
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog)
            return;
        const char* pick = nullptr;
        switch (dialogsSeen++) {
        case 0:
            seen.push_back("open:" + dialog->selectedNameFilter().toStdString() + ":" +
                           dialog->directory().absolutePath().toStdString());
            pick = "missing.config";
            break;
        case 1: pick = "kept.config"; break;
        default:
            seen.push_back("save:" + dialog->selectedNameFilter().toStdString());
            pick = "old";
            break;
        }
        // As typed into the name field, so the dialog's own rules apply.
        if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
            name->setText(QString::fromUtf8(pick));
        else
            dialog->selectFile(QString::fromStdString(dir.File(pick)));
        // Queued: the dialog may answer with a box of its own, whose loop
        // must not run inside this timer's slot (a timer does not fire again
        // while its slot runs).
        QMetaObject::invokeMethod(dialog, [dialog] { static_cast<QDialog*>(dialog)->accept(); },
                                  Qt::QueuedConnection);
    });

    plat::QtPrompter prompter;
    std::optional<plat::FileChoice> opened, saved;
    plat::UiThread worker;
    ASSERT_TRUE(worker.Start({}));
    worker.Post([&] {
        plat::FileDialogRequest open;
        open.filter = filter;
        open.filterIndex = 2;
        open.pathMustExist = true;
        open.fileMustExist = true;
        open.initialFolder = dir.path;
        opened = prompter.ChooseFile(open);
        plat::FileDialogRequest save;
        save.save = true;
        save.filter = filter;
        save.defaultExt = ".config";
        save.overwritePrompt = true;
        save.initialFolder = dir.path;
        saved = prompter.ChooseFile(save);
        plat::Gui::Quit(0);
    });
    EXPECT_EQ(plat::Gui::Run(), 0);
    worker.PostQuit();
    worker.Join();

    // The open dialog starts on the second filter in its folder, refuses the
    // missing file, and reports the filter in use.
    EXPECT_EQ(opened, (plat::FileChoice{dir.File("kept.config"), 2}));
    // The suffix is added before the overwrite question, so it names the
    // file that is replaced.
    EXPECT_EQ(saved, (plat::FileChoice{dir.File("old.config"), 1}));
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], "open:All Files (*):" + dir.path);
    EXPECT_NE(seen[1].find("missing.config"), std::string::npos) << seen[1];
    EXPECT_EQ(seen[2], "save:Settings Files (*.config)");
    EXPECT_EQ(seen[3], "box:old.config already exists.\nDo you want to replace it?");
}

} // namespace
