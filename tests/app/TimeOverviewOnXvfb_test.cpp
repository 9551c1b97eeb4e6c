// The time overview of the demo recording on the real program under Xvfb
// with a window manager and the real xcb back-end: the recording opened
// through File > Input File... and the overview started from the toolbar as
// a user clicks it (the probe in program/overview.cpp), its trace covers
// the whole time axis on the screen, and still does once the overview has
// a new size in its frame. Screenshots in <build>/screenshots/overview.
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>

namespace {

const std::string kBuild = LV_BINARY_DIR;

int Shell(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TimeOverview, CoversTheWholeDemoRecordingOnTheScreenUnderXvfb)
{
    if (Shell("command -v xvfb-run >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed";
    const std::string folder = kBuild + "/screenshots/overview";
    Shell("rm -rf '" + folder + "' && mkdir -p '" + folder + "'");
    // Leak checks stay out: the X libraries keep their allocations to the
    // end. The timed exit only ends a run that hangs.
    const int code = Shell("LUMIVRA_OVERVIEW='" + folder + "' LUMIVRA_OVERVIEW_RECORDING='" + kBuild +
                           "/demo/lumivra-demo_I.kiq' LUMIVRA_QUIT_AFTER_MS=300000 QT_QPA_PLATFORM=xcb "
                           "ASAN_OPTIONS=detect_leaks=0 xvfb-run -a --window-manager -s '-screen 0 1280x1024x24' '" +
                           kBuild + "/app/lumivra_probed' >'" + folder + "/program.log' 2>&1");
    const std::string printed = lvtest::ReadWholeFile(folder + "/program.log");
    const std::string log = lvtest::ReadWholeFile(folder + "/overview.log");
    EXPECT_EQ(code, 0) << printed;
    for (const char* report : {"ERROR: AddressSanitizer", "runtime error:", "WARNING: "})
        EXPECT_EQ(printed.find(report), std::string::npos) << printed;
    EXPECT_EQ(log.find("FAILED"), std::string::npos) << log;
    ASSERT_NE(log.find("done"), std::string::npos) << log;

    // For each look: the axis is the recording's second, and every pixel
    // column of the plot area shows the trace (no gap).
    std::map<std::string, std::vector<std::string>> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        const auto space = line.find(' ');
        if (space != std::string::npos)
            lines[line.substr(0, space)].push_back(line.substr(space + 1));
    }
    for (const std::string look : {"drawn", "resized"}) {
        SCOPED_TRACE(look);
        int traced = -1, of = -1;
        double x0 = -1, x1 = -1;
        int gaps = 0;
        for (const std::string& line : lines[look]) {
            std::istringstream fields(line);
            std::string what;
            fields >> what;
            if (what == "span:")
                fields >> x0 >> x1;
            else if (what == "columns:")
                fields >> traced >> of;
            else if (what == "gap:")
                ++gaps;
        }
        EXPECT_DOUBLE_EQ(x0, 0.0) << log;
        EXPECT_NEAR(x1, 1.0, 1e-6) << log;
        EXPECT_GT(of, 100) << log;
        EXPECT_EQ(traced, of) << log;
        EXPECT_EQ(gaps, 0) << log;
    }
}

} // namespace
