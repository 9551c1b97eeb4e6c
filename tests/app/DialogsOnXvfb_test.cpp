// The program's modeless dialogs on a desktop with a window manager (Xvfb
// with openbox, the real xcb back-end), opened from the menu bar and closed
// as a user does, again and again (the probe in program/dialogs.cpp): each
// comes back where it stood, to the pixel, as the X server has the window
// manager's frame; the first time centred on the main window with that
// frame counted once; and once the user has dragged it by its title bar, it
// comes back where the user left it. Screenshots go to
// <build>/screenshots/dialogs once the run has passed.
#include "common/RunFolder.h"
#include "common/TempFolder.h"
#include "common/XvfbRun.h"
#include "ProbedProgram.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

namespace
{

const std::string kBuild = LV_BINARY_DIR;

using lvtest::Box;
using lvtest::ReadBox;

TEST(DialogsOnXvfb, ReopenWhereTheyStood)
{
    if (!lvtest::HaveXvfbRun())
        GTEST_SKIP() << "Xvfb is not installed";
    const std::string demo = kBuild + "/demo/lumivra-demo.kiq";
    struct stat st;
    ASSERT_EQ(::stat((kBuild + "/demo/lumivra-demo_I.kiq").c_str(), &st), 0);
    const lvtest::RunFolder folder("dialogs");
    const std::string output = folder.File("program.log");
    // Leak checks stay out: the X libraries keep their allocations to the
    // end. The timed exit only ends a run that hangs.
    const int status = std::system(("LUMIVRA_DIALOGS='" + folder.path +
                                    "' LUMIVRA_QUIT_AFTER_MS=300000 QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 " +
                                    lvtest::XvfbRun() + " -a --window-manager -s '-screen 0 1280x1024x24' '" + kBuild +
                                    "/app/lumivra_probed' '" + demo + "' >'" + output + "' 2>&1")
                                       .c_str());
    const std::string printed = lvtest::ReadWholeFile(output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << printed;
    for (const char* report : {"ERROR: AddressSanitizer", "runtime error:", "WARNING: "})
        EXPECT_EQ(printed.find(report), std::string::npos) << printed;

    const std::string logText = lvtest::ReadWholeFile(folder.File("dialogs.log"));
    Box main;
    std::map<std::string, std::map<int, Box>> opened;
    std::map<std::string, Box> dragged;
    std::map<std::string, std::pair<int, int>> dragBy;
    bool done = false;
    std::istringstream lines(logText);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.find("FAILED"), std::string::npos) << line;
        std::istringstream in(line);
        std::string first, second;
        in >> first;
        if (first == "done") {
            done = true;
        } else if (first == "main:") {
            main = ReadBox(in);
        } else if (in >> second; second == "opened") {
            int n = 0;
            std::string colon;
            in >> n >> colon;
            opened[first][n] = ReadBox(in);
        } else if (second == "dragged:") {
            in >> dragBy[first].first >> dragBy[first].second;
            dragged[first] = ReadBox(in);
        }
    }
    ASSERT_TRUE(done) << logText;
    ASSERT_TRUE(main.known) << logText;

    for (const char* name : {"input", "export", "carrier", "control"}) {
        SCOPED_TRACE(name);
        const std::map<int, Box>& at = opened[name];
        ASSERT_EQ(at.size(), 6u) << logText;
        const Box first = at.at(1);
        ASSERT_TRUE(first.known) << logText;
        // First placed centred on the main window: the dialog's frame, as the
        // window manager draws it, in the middle of the main window's.
        EXPECT_LE(std::abs(2 * first.x + first.w - (2 * main.x + main.w)), 1)
            << first << " on " << main << "\n" << logText;
        EXPECT_LE(std::abs(2 * first.y + first.h - (2 * main.y + main.h)), 1)
            << first << " on " << main << "\n" << logText;
        // Opened again, it stands where it stood, to the pixel.
        for (int n = 2; n <= 4; ++n)
            EXPECT_EQ(at.at(n), first) << "opening " << n << "\n" << logText;
        // Dragged by its title bar, the window manager moved its frame by
        // the pointer's way; opened again, it stands where the user left it.
        const Box moved = dragged[name];
        ASSERT_TRUE(moved.known) << logText;
        EXPECT_EQ(moved, (Box{first.x + dragBy[name].first, first.y + dragBy[name].second, first.w, first.h, true}))
            << logText;
        for (int n = 5; n <= 6; ++n)
            EXPECT_EQ(at.at(n), moved) << "opening " << n << " after the drag\n" << logText;
    }
}

} // namespace
