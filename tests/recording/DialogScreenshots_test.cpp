// Screenshots of the Input dialog with a kiq recording applied and of the
// Markers dialog of that recording, on a real X display under Xvfb. The test
// runs this program again inside xvfb-run with LV_DIALOG_SHOTS set; that run
// shows the dialogs, grabs the screen and writes what their widgets show.
#include "DataMgrRig.h"
#include "RecordingFixtures.h"
#include "common/XvfbShots.h"

#include "platform/Picture.h"
#include "platform/QtBackend.h"
#include "platform/testsupport/QtProbe.h"
#include "recording/CKLVInputDlg.h"
#include "recording/CKLVMarkerDlg.h"
#include "resources/LVResourceIds.h"

#include <chrono>
#include <cstdlib>
#include <set>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace res;

// Waits until the window's widget is on the screen and painted, then saves
// the screen around it.
bool Grab(const plat::Window& window, const std::string& png)
{
    if (!plat::Gui::PumpUntil([&] { return plat::probe::IsExposed(window.Handle()); }))
        return false;
    // Let the window manager and the paint settle.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    plat::Gui::PumpUntil([&] { return std::chrono::steady_clock::now() >= until; });
    return plat::probe::SaveWindow(window.Handle(), 8, png);
}

std::string EditText(const plat::Window& w, int id)
{
    return plat::probe::ControlText(w.Handle(), id);
}

TEST(DialogShots, Capture)
{
    const char* out = std::getenv("LV_DIALOG_SHOTS");
    if (!out)
        GTEST_SKIP() << "run by DialogScreenshots under Xvfb";
    LV_REQUIRE_RECORDING_FIXTURES();
    static int argc = 1;
    static char name[] = "test_recording";
    static char* argv[] = {name, nullptr};
    auto* backend = new plat::QtBackend(argc, argv); // kept to the end of the process
    plat::Gui::Install(backend);
    plat::ScriptedPrompter prompter(true);
    plat::Prompter::Install(&prompter);
    const std::string folder = out;
    std::ofstream text(folder + "/dialogs.txt", std::ios::binary);
    {
        lvtest::DataMgrRig rig;
        lvtest::DialogHost host;
        ASSERT_TRUE(host.StartThread());
        host.Run([] {});
        CKLVInputDlg& input = *host.input;
        CKLVMarkerDlg& markers = *host.markers;

        // The user browses for the I file of the pair and applies it.
        host.Run([&] { input.ShowWindow(true); });
        prompter.PushPath(lvtest::Fixture("dm/tone_I.kiq"));
        ASSERT_TRUE(input.SimulateClick(IDC_INPUT_BROWSE_FILE));
        host.Run([] {});
        ASSERT_TRUE(input.SimulateClick(IDC_INPUT_APPLY));
        host.Run([] {});
        ASSERT_TRUE(rig.Mgr().IsFileSelected());
        // Shown again, it shows the applied recording.
        host.Run([&] {
            input.ShowWindow(true);
            input.BringToTop();
        });
        ASSERT_TRUE(Grab(input, folder + "/input_dialog.png"));
        text << "input: " << EditText(input, IDC_INPUT_FILE_NAME) << " | " << EditText(input, IDC_INPUT_SAMPLE_RATE)
             << " | " << EditText(input, IDC_INPUT_TOTAL_TIME) << " | " << EditText(input, IDC_INPUT_NUM_POINTS)
             << " | " << EditText(input, IDC_INPUT_TIME_ORIGIN) << "\n";

        host.Run([&] {
            input.ShowWindow(false);
            markers.ShowWindow(true);
            markers.BringToTop();
        });
        ASSERT_TRUE(Grab(markers, folder + "/markers_dialog.png"));
        text << "markers: " << EditText(markers, IDC_MARKER_COUNT) << "\n";
        for (const std::string& row : plat::probe::ListItems(markers.Handle(), IDC_MARKER_LIST))
            text << "row: " << row << "\n";
        host.StopThread();
    }
    plat::Gui::ProcessPending();
    plat::Prompter::Install(nullptr);
    plat::Gui::Uninstall();
    EXPECT_TRUE(prompter.Calls().size() == 1u) << "the browse only: no box";
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(DialogScreenshots, InputAndMarkersUnderXvfb)
{
    if (!lvtest::HaveXvfbRun())
        GTEST_SKIP() << "Xvfb is not installed";
    LV_REQUIRE_RECORDING_FIXTURES();
    const lvtest::RunFolder folder("recording_dialogs");
    const std::string& dir = folder.path;
    ASSERT_TRUE(lvtest::RunSelfUnderXvfb("LV_DIALOG_SHOTS", dir, "DialogShots.Capture", "1024x768x24",
                                         dir + "/dialogs.log"))
        << "see " << dir << "/dialogs.log";

    const std::string shown = ReadText(dir + "/dialogs.txt");
    EXPECT_EQ(shown, "input: " + lvtest::Fixture("dm/tone_I.kiq") +
                         " | 3.125 | 640.000 | 2,000 | 05-Mar-2011 09:04:07.250125\n"
                         "markers: 3\n"
                         "row: Number\tSample\tDate\tTime\n"
                         "row: 1\t100\t05-Mar-2011\t09:04:07.250125000\n"
                         "row: 2\t50,000\t05-Mar-2011\t09:04:07.266125500\n"
                         "row: 3\t1,234,567\t05-Mar-2011\t09:04:07.645178000\n");
    for (const char* f : {"/input_dialog.png", "/markers_dialog.png"}) {
        SCOPED_TRACE(f);
        const plat::Picture shot = plat::probe::LoadPng(dir + f);
        ASSERT_GT(shot.Width(), 0);
        EXPECT_GT(shot.Width(), 300);
        EXPECT_GT(lvtest::Colours(shot), 20) << "text and controls, not a blank screen";
    }
}

} // namespace
