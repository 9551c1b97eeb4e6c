// Screenshots of the playback control sheet's three pages and of the Active
// Plots and Save Playback Files dialogs on a real X display under Xvfb. The
// test runs this program again inside xvfb-run with LV_PLAYBACK_DLG_SHOTS set;
// that run shows the dialogs over the real playback thread with a recording
// of 10 MHz at 100 MHz and saves the screen around each.

#include "PlaybackHarness.h"
#include "common/XvfbShots.h"

#include "platform/Gui.h"
#include "platform/Picture.h"
#include "platform/QtBackend.h"
#include "platform/testsupport/QtProbe.h"
#include "playback/CKLVDataViewDlg.h"
#include "playback/CKLVPlaybackPages.h"
#include "playback/CKLVSavePlaybackFilesDlg.h"
#include "resources/LVPlaybackDlgTemplates.h"

#include <chrono>
#include <cstdlib>
#include <fstream>

namespace {

// Waits for the window to be exposed, lets the GUI go on for a moment and then saves the picture.
// It pumps events itself, so it is called from the test's own thread and not through Owner::Run.
// False means that the window was not reported exposed or that the picture was not saved.
bool Grab(const plat::Window& window, const std::string& png)
{
    if (!plat::Gui::PumpUntil([&] { return plat::probe::IsExposed(window.Handle()); }))
        return false;
    // PumpUntil serves here as a timer: its condition turns true once 400 ms have passed, and
    // events are handled meanwhile, so the controls can paint. A plain sleep would leave those
    // paint events waiting.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    plat::Gui::PumpUntil([&] { return std::chrono::steady_clock::now() >= until; });
    return plat::probe::SaveWindow(window.Handle(), 8, png);
}

class Owner : public CKUIThread {
public:
    Owner() : CKUIThread("Owner") {}
    ~Owner() override { StopThread(); }
    // The functions handed over capture the test's locals by reference, so this relies on Call
    // having finished fn when it returns. A failed call is recorded by ASSERT_TRUE, which leaves
    // Run but not the test that called it.
    void Run(const std::function<void()>& fn) { ASSERT_TRUE(Thread().Call(fn)); }
    CKLVPlaybackPages* sheet = nullptr;
    CKLVDataViewDlg* plots = nullptr;
    CKLVSavePlaybackFilesDlg* files = nullptr;

protected:
    bool InitInstance() override
    {
        sheet = new CKLVPlaybackPages;
        plots = new CKLVDataViewDlg;
        files = new CKLVSavePlaybackFilesDlg;
        // The first Create that fails ends the chain and makes the start fail, so a true result
        // means that all three windows exist.
        return sheet->Create(nullptr) && plots->Create(nullptr) && files->Create(nullptr);
    }
    void ExitInstance() override
    {
        delete sheet;
        delete plots;
        delete files;
    }
};

class PlaybackDlgShots : public pbtest::PlaybackFixture {};

TEST_F(PlaybackDlgShots, Capture)
{
    const char* out = std::getenv("LV_PLAYBACK_DLG_SHOTS");
    if (!out)
        GTEST_SKIP() << "run by PlaybackDlgScreenshots under Xvfb";
    // Qt needs argc and argv to stay valid as long as its application object lives. The backend is
    // kept to the end of the process, so these cannot be ordinary locals.
    static int argc = 1;
    static char name[] = "test_playback";
    static char* argv[] = {name, nullptr};
    auto* backend = new plat::QtBackend(argc, argv); // kept to the end of the process
    plat::Gui::Install(backend);
    plat::ScriptedPrompter onGui(true);
    plat::Prompter::Install(&onGui);
    const std::string folder = out;
    // No span is given, so MakeInfo takes 80 % of 10 MHz. The limits are then 100 - 4 = 96 MHz and
    // 104 MHz, and 96.000000 is the start text that the outer test expects.
    data.info = pbtest::MakeInfo(2000000, 10e6, 100e6);
    data.samplesHeld = 2000000;
    StartAll(true);
    Post(MsgResetForNewFile, 0);
    // The reset must have been served before the dialogs ask for settings, or the pages could show
    // the values from before the recording.
    lvtest::SyncWith(playback);
    std::ofstream text(folder + "/playback_dialogs.txt", std::ios::binary);
    {
        // The inner scope ends the owner, and with it the dialogs, before the prompter and the GUI
        // are taken down below.
        Owner owner;
        ASSERT_TRUE(owner.StartThread());
        owner.Run([&] {
            owner.sheet->ShowWindow(true);
            owner.sheet->RefreshSettings();
            owner.sheet->BringToTop();
        });
        const char* pages[] = {"/playback_freq_page.png", "/playback_time_page.png", "/playback_scale_page.png"};
        for (int i = 0; i < 3; ++i) {
            owner.Run([&] { owner.sheet->SetActivePage(i); });
            ASSERT_TRUE(Grab(*owner.sheet, folder + pages[i]));
        }
        text << "start: " << plat::probe::ControlText(owner.sheet->Freq().Handle(), res::IDC_PBF_START) << "\n";
        owner.Run([&] {
            owner.sheet->ShowWindow(false);
            owner.plots->ShowWindow(true);
            owner.plots->BringToTop();
        });
        ASSERT_TRUE(Grab(*owner.plots, folder + "/active_plots.png"));
        owner.Run([&] {
            owner.plots->ShowWindow(false);
            owner.files->ShowWindow(true);
            owner.files->BringToTop();
        });
        ASSERT_TRUE(Grab(*owner.files, folder + "/save_playback_files.png"));
        text << "interval: " << plat::probe::ControlText(owner.files->Handle(), res::IDC_SPF_SPGM_INTERVAL) << "\n";
        owner.StopThread();
    }
    plat::Gui::ProcessPending();
    // The local prompter is about to go out of scope, so the fixture's own is put back first.
    plat::Prompter::Install(&prompter);
    plat::Gui::Uninstall();
}

TEST(PlaybackDlgScreenshots, PagesAndDialogsUnderXvfb)
{
    if (!lvtest::HaveXvfbRun())
        GTEST_SKIP() << "Xvfb is not installed";
    const lvtest::RunFolder folder("playback_dialogs");
    const std::string& dir = folder.path;
    const char* shots[] = {"/playback_freq_page.png", "/playback_time_page.png", "/playback_scale_page.png",
                           "/active_plots.png", "/save_playback_files.png"};
    // The child gets the folder through the environment variable, which is also what keeps Capture
    // from skipping itself. It runs that one test and leaves its pictures and text in the folder
    // for the checks below.
    ASSERT_TRUE(lvtest::RunSelfUnderXvfb("LV_PLAYBACK_DLG_SHOTS", dir, "PlaybackDlgShots.Capture", "1024x768x24",
                                         dir + "/playback_dialogs.log"))
        << "see " << dir << "/playback_dialogs.log";
    std::ifstream in(dir + "/playback_dialogs.txt", std::ios::binary);
    const std::string shown((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(shown, "start: 96.000000\ninterval: 1.000\n");
    for (const char* f : shots) {
        SCOPED_TRACE(f);
        const plat::Picture shot = plat::probe::LoadPng(dir + f);
        EXPECT_GT(shot.Width(), 200);
        EXPECT_GT(lvtest::Colours(shot), 20) << "text and controls, not a blank screen";
    }
}

} // namespace
