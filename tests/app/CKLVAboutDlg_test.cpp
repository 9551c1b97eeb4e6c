#include "app/CKLVAboutDlg.h"
#include "common/XvfbShots.h"
#include "framework/CKVersion.h"
#include "platform/Gui.h"
#include "platform/Picture.h"
#include "platform/QtBackend.h"
#include "platform/testsupport/QtProbe.h"
#include "resources/LVResourceIds.h"

#include "lv_version.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Records what the box showed, then presses OK as the user would.
class ShownAbout : public CKLVAboutDlg {
public:
    std::string versionLine;
    std::shared_ptr<const plat::Picture> icon;
    int opened = 0;
    // Runs once the box is up (GUI thread); the default presses OK.
    std::function<void(ShownAbout&)> whenShown = [](ShownAbout& d) {
        d.SimulateDialogCommand(plat::IdOk);
    };

protected:
    bool OnInitDialog() override
    {
        bool focus = CKLVAboutDlg::OnInitDialog();
        ++opened;
        versionLine = GetItemText(res::IDC_ABOUT_VERSION);
        icon = BuildSnapshot().controls[0].picture;
        plat::Gui::Post([this] { whenShown(*this); });
        return focus;
    }
};

std::string Expected()
{
    return "Lumivra\nVersion " + CKVersion::CutVersion(LV_VERSION_STRING) + " (beta)";
}

TEST(CKLVAboutDlgTest, ShowsProductAndVersionEachTimeItOpens)
{
    plat::TestBackend backend;
    plat::Gui::Install(&backend);
    ShownAbout about;
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(about.DoModal(), plat::IdOk);
        EXPECT_EQ(about.opened, i) << "the version is read on every opening";
        EXPECT_EQ(about.versionLine, Expected());
    }
    EXPECT_EQ(about.GetWindowText(), "About Lumivra");
    ASSERT_TRUE(about.icon);
    EXPECT_EQ(about.icon->Width(), 32);
    // The icon is drawn: its middle is the tile's colour, not the background.
    EXPECT_NE(about.icon->PixelAt(16, 4), about.icon->PixelAt(0, 0));
    plat::Gui::ProcessPending();
    plat::Gui::Uninstall();
}

TEST(CKLVAboutDlgTest, VersionLineFormat)
{
    CKVersion v;
    v.Initialize();
    EXPECT_EQ(CKLVAboutDlg::FormatVersionLine(v), Expected());
}

// ---- the screenshot under Xvfb ----

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Run inside Xvfb by the test below: shows the About box on the real X
// display, grabs the screen once the box is exposed, and writes the picture
// and the text the real label shows.
TEST(AboutBoxShot, Capture)
{
    const char* out = std::getenv("LV_ABOUT_SHOT");
    if (!out)
        GTEST_SKIP() << "run by AboutBoxScreenshot under Xvfb";
    static int argc = 1;
    static char name[] = "test_app";
    static char* argv[] = {name, nullptr};
    auto* backend = new plat::QtBackend(argc, argv); // kept to the end of the process
    plat::Gui::Install(backend);
    ShownAbout about;
    std::string label;
    bool grabbed = false;
    about.whenShown = [&](ShownAbout& d) {
        // Polls until the window is on the screen and painted, then grabs.
        plat::probe::PollUntil(
            20, [&d] { return plat::probe::IsExposed(d.Handle()); },
            [&] {
                grabbed = plat::probe::SaveWindow(d.Handle(), 10, out);
                label = plat::probe::ControlText(d.Handle(), res::IDC_ABOUT_VERSION);
                d.SimulateDialogCommand(plat::IdOk);
            });
    };
    EXPECT_EQ(about.DoModal(), plat::IdOk);
    EXPECT_TRUE(grabbed);
    std::ofstream(std::string(out) + ".txt", std::ios::binary) << label;
    plat::Gui::Uninstall();
}

TEST(AboutBoxScreenshot, ShowsProductAndVersionUnderXvfb)
{
    if (!lvtest::HaveXvfbRun())
        GTEST_SKIP() << "Xvfb is not installed";
    const lvtest::RunFolder folder("about_box");
    const std::string png = folder.File("about_box.png");
    ASSERT_TRUE(lvtest::RunSelfUnderXvfb("LV_ABOUT_SHOT", png, "AboutBoxShot.Capture", "1024x768x24",
                                         folder.File("about_box.log")))
        << "see " << folder.File("about_box.log");
    EXPECT_EQ(ReadText(png + ".txt"), Expected());
    const plat::Picture shot = plat::probe::LoadPng(png);
    ASSERT_FALSE(shot.IsNull());
    // The box is there: many colours (text, icon, picture), not a blank screen.
    EXPECT_GT(shot.Width(), 250);
    EXPECT_GT(lvtest::Colours(shot), 20);
}

} // namespace
