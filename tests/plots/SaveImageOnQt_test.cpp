// Save Image in the real Qt file dialog (offscreen), driven as the user
// drives it: the chosen type's extension is added to the name typed, and the
// question whether to replace a file, the file written and the box of a
// failure all name that one file. Both the name typed and the name written
// are there beforehand, so the bytes of each tell which one was replaced.
#include "plots/CKPersSpecWndw.h"
#include "plots/CKPlot2DWndw.h"

#include "PlotsTestSupport.h"
#include "common/TempFolder.h"
#include "platform/Gui.h"
#include "platform/QtBackend.h"
#include "platform/QtPrompter.h"
#include "platform/UiThread.h"
#include "platform/testsupport/QtFileDialogProbe.h"
#include "platform/testsupport/QtProbe.h"
#include "resources/LVResourceIds.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

plat::QtBackend& Backend()
{
    static int argc = 1;
    static char name[] = "test_plots";
    static char* argv[] = {name, nullptr};
    // Kept to the end of the process: a QApplication destroyed among the
    // static destructors can outlive Qt's own globals and crash there.
    static plat::QtBackend* backend = new plat::QtBackend(argc, argv);
    return *backend;
}

// What the user does in the prompts as they come, and what they asked.
struct User {
    std::string folder;
    int filter = 1;                  // the file type chosen in each file dialog
    std::deque<std::string> names;   // typed into each file dialog; none left: Cancel
    std::deque<std::string> answers; // the button pressed in each box
    std::vector<std::string> asked;  // each box's text, in order
    bool stop = false;
};

// Plays `user` in each file dialog and box on top, one after the other,
// until told to stop.
void Serve(const std::shared_ptr<User>& user)
{
    namespace probe = plat::probe;
    probe::PollUntil(
        20, [user] { return user->stop || probe::ShownBoxText() || probe::ShownFileDialog(); },
        [user] {
            if (user->stop)
                return;
            if (const std::optional<std::string> text = probe::ShownBoxText()) {
                user->asked.push_back(*text);
                const std::string answer = user->answers.empty() ? "Cancel" : user->answers.front();
                if (!user->answers.empty())
                    user->answers.pop_front();
                if (!probe::PressBoxButton(answer))
                    ADD_FAILURE() << "no button " << answer << " in the box " << *text;
                // Served again once that box is gone.
                probe::PollUntil(
                    20, [user, text] { return user->stop || probe::ShownBoxText() != text; }, [user] { Serve(user); });
                return;
            }
            if (user->names.empty()) {
                probe::FileDialogCancel();
            } else {
                probe::FileDialogGoTo(user->folder);
                EXPECT_TRUE(probe::FileDialogChooseFilter(user->filter));
                EXPECT_TRUE(probe::FileDialogEnter(user->names.front()));
                user->names.pop_front();
            }
            probe::PollUntil(
                20, [user] { return user->stop || !probe::ShownFileDialog(); }, [user] { Serve(user); });
        });
}

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class SaveImageOnQt : public ::testing::Test {
protected:
    void SetUp() override
    {
        lvtest::EnsureFonts();
        plat::Gui::Install(&Backend());
        plat::Prompter::Install(&prompter);
        ASSERT_TRUE(worker.Start({}));
        ASSERT_TRUE(worker.Call([&] {
            plot = std::make_unique<CKPlot2DWndw>();
            ASSERT_TRUE(plot->Create("Current Spectrum", {40, 40, 640, 445}, nullptr));
            plot->ShowWindow(true);
            persistence = std::make_unique<CKPersSpecWndw>();
            ASSERT_TRUE(persistence->Create({60, 60, 900, 360}));
            persistence->ShowWindow(true);
        }));
    }
    void TearDown() override
    {
        worker.Call([&] {
            plot.reset();
            persistence.reset();
        });
        worker.PostQuit();
        worker.Join();
        plat::Gui::ProcessPending();
        plat::Prompter::Install(nullptr);
        plat::Gui::Uninstall();
    }

    // Chooses Save Image of `window` (its context menu's `command`) and
    // plays `user` until the command is over; what the boxes asked.
    std::vector<std::string> SaveImage(plat::Window& window, int command, const std::shared_ptr<User>& user)
    {
        Serve(user);
        EXPECT_TRUE(window.SimulateCommand(command));
        // Over once the owner serves what comes after it.
        EXPECT_TRUE(plat::Gui::PumpUntil([&] { return user->names.empty() && user->answers.empty(); }, 60000));
        EXPECT_TRUE(worker.Call([] {}));
        user->stop = true;
        return user->asked;
    }

    plat::QtPrompter prompter;
    plat::UiThread worker;
    std::unique_ptr<CKPlot2DWndw> plot;
    std::unique_ptr<CKPersSpecWndw> persistence;
};

constexpr const char* kOldPng = "the user's own p.png, not an image";
constexpr const char* kOldBmp = "an older p.png.bmp, not an image";

std::string Question(const std::string& file)
{
    return file + " already exists.\nDo you want to replace it?";
}

// "BMP" chosen and "p.png" typed: the question names p.png.bmp, which Yes
// replaces; p.png stays as it was. No brings the dialog back, and the file
// stays too.
TEST_F(SaveImageOnQt, TheQuestionNamesTheFileWrittenWithItsAddedExtension)
{
    const struct {
        const char* what;
        int command;
    } windows[] = {{"2-D plot", res::ID_PLOT_SAVE_IMAGE}, {"persistence spectrum", res::ID_PERS_SAVE_IMAGE}};
    for (const auto& w : windows) {
        SCOPED_TRACE(w.what);
        plat::Window& window = w.command == res::ID_PLOT_SAVE_IMAGE ? static_cast<plat::Window&>(*plot)
                                                                    : static_cast<plat::Window&>(*persistence);
        for (const bool yes : {false, true}) {
            SCOPED_TRACE(yes ? "Yes" : "No");
            lvtest::TempFolder dir;
            const std::string typed = dir.File("p.png"), written = dir.File("p.png.bmp");
            lvtest::WriteWholeFile(typed, kOldPng);
            lvtest::WriteWholeFile(written, kOldBmp);
            auto user = std::make_shared<User>();
            user->folder = dir.path;
            user->names = {"p.png"};
            user->answers = {yes ? "Yes" : "No"};
            const std::vector<std::string> asked = SaveImage(window, w.command, user);
            ASSERT_FALSE(asked.empty()) << "nobody asked whether to replace a file";
            EXPECT_EQ(asked[0], Question(written));
            EXPECT_EQ(asked.size(), 1u) << asked.back();
            EXPECT_EQ(lvtest::ReadWholeFile(typed), kOldPng) << "the file typed, which nobody asked about";
            const std::string bmp = lvtest::ReadWholeFile(written);
            if (yes)
                EXPECT_EQ(bmp.substr(0, 2), "BM") << "the picture replaces the file asked about";
            else
                EXPECT_EQ(bmp, kOldBmp) << "No keeps the file asked about";
        }
    }
}

// A name that the folder holds a folder under: the question and the box of
// the failure name the same file, the one with the extension added.
TEST_F(SaveImageOnQt, AFailureNamesTheFileAskedAbout)
{
    lvtest::TempFolder dir;
    const std::string written = dir.File("q.png.bmp");
    ASSERT_EQ(::mkdir(written.c_str(), 0700), 0);
    lvtest::WriteWholeFile(dir.File("q.png"), kOldPng);
    auto user = std::make_shared<User>();
    user->folder = dir.path;
    user->names = {"q.png"};
    user->answers = {"Yes", "Cancel"};
    const std::vector<std::string> asked = SaveImage(*persistence, res::ID_PERS_SAVE_IMAGE, user);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], Question(written));
    EXPECT_NE(asked[1].find("The image could not be saved in \"" + written + "\""), std::string::npos) << asked[1];
    EXPECT_TRUE(IsFolder(written));
    EXPECT_EQ(lvtest::ReadWholeFile(dir.File("q.png")), kOldPng);
}

} // namespace
