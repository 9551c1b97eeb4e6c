// The time overview of the demo recording on the real program under Xvfb
// with a window manager and the real xcb back-end: the recording opened
// through File > Input File... and the overview started from the toolbar as
// a user clicks it (the probe in program/overview.cpp), its trace covers
// the whole time axis on the screen, and still does once the overview has
// a new size in its frame. Then a short recording played, zoomed and
// exported before the demo is opened: every display and dialog that shows a
// span shows the demo's. Screenshots in <build>/screenshots/overview and
// <build>/screenshots/overview-new once the run has passed.
#include "common/RunFolder.h"
#include "common/TempFolder.h"

#include "ToneRecording.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>
#include "common/XvfbRun.h"

namespace {

const std::string kBuild = LV_BINARY_DIR;

int Shell(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The probed program run under Xvfb on `recording` (and with `next`, when
// given, opened after it) until the probe ends, writing into the run's own
// `folder`; its log's lines by their first word ("drawn", "new", ...),
// each the rest of its line.
std::map<std::string, std::vector<std::string>> RunOverview(const std::string& folder, const std::string& recording,
                                                            const std::string& next)
{
    // Leak checks stay out: the X libraries keep their allocations to the
    // end. The timed exit only ends a run that hangs.
    const int code = Shell("LUMIVRA_OVERVIEW='" + folder + "' LUMIVRA_OVERVIEW_RECORDING='" + recording + "' " +
                           (next.empty() ? std::string() : "LUMIVRA_OVERVIEW_NEXT='" + next + "' ") +
                           "LUMIVRA_QUIT_AFTER_MS=300000 QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 " +
                           lvtest::XvfbRun() + " -a --window-manager -s '-screen 0 1280x1024x24' '" + kBuild +
                           "/app/lumivra_probed' >'" + folder + "/program.log' 2>&1");
    const std::string printed = lvtest::ReadWholeFile(folder + "/program.log");
    const std::string log = lvtest::ReadWholeFile(folder + "/overview.log");
    EXPECT_EQ(code, 0) << printed;
    for (const char* report : {"ERROR: AddressSanitizer", "runtime error:", "WARNING: "})
        EXPECT_EQ(printed.find(report), std::string::npos) << printed;
    EXPECT_EQ(log.find("FAILED"), std::string::npos) << log;
    EXPECT_NE(log.find("done"), std::string::npos) << log;
    std::map<std::string, std::vector<std::string>> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        const auto space = line.find(' ');
        if (space != std::string::npos)
            lines[line.substr(0, space)].push_back(line.substr(space + 1));
    }
    return lines;
}

// The numbers after `what` in the first of `lines` that begins with it.
std::vector<double> Numbers(const std::vector<std::string>& lines, const std::string& what)
{
    std::vector<double> numbers;
    for (const std::string& line : lines) {
        if (line.rfind(what, 0) != 0)
            continue;
        std::istringstream fields(line.substr(what.size()));
        for (double v; fields >> v;)
            numbers.push_back(v);
        break;
    }
    return numbers;
}

// For each look: the axis is `seconds` long, and every pixel column of the
// plot area shows the trace (no gap).
void ExpectWholeTrace(std::map<std::string, std::vector<std::string>>& lines, double seconds)
{
    for (const std::string look : {"drawn", "resized"}) {
        SCOPED_TRACE(look);
        const std::vector<double> span = Numbers(lines[look], "span:");
        const std::vector<double> columns = Numbers(lines[look], "columns:");
        ASSERT_EQ(span.size(), 2u);
        ASSERT_EQ(columns.size(), 2u);
        EXPECT_DOUBLE_EQ(span[0], 0.0);
        EXPECT_NEAR(span[1], seconds, 1e-6);
        EXPECT_GT(columns[1], 100);
        EXPECT_EQ(columns[0], columns[1]);
        EXPECT_TRUE(Numbers(lines[look], "gap:").empty());
    }
}

TEST(TimeOverview, CoversTheWholeDemoRecordingOnTheScreenUnderXvfb)
{
    if (!lvtest::HaveXvfbRun())
        GTEST_SKIP() << "Xvfb is not installed";
    const lvtest::RunFolder folder("overview");
    auto lines = RunOverview(folder.path, kBuild + "/demo/lumivra-demo_I.kiq", "");
    ExpectWholeTrace(lines, 1.0);
}

// A 20 ms tiq recording: its overview, Play, a zoom on the persistence spectrum
// and an export of all of it; then the 1 s demo is opened. Without anything
// started, the time overview's axis is the demo's second, the persistence
// spectrum's scale that of an Unzoom (-90 to 10 dBm) and the Export dialog
// offers the demo's whole span (0 to 999,999 / 1 MHz), "All time" ticked.
TEST(TimeOverview, ANewRecordingBringsItsOwnSpanToTheDisplaysAndTheExportDialogUnderXvfb)
{
    if (!lvtest::HaveXvfbRun())
        GTEST_SKIP() << "Xvfb is not installed";
    lvtest::TempFolder dir;
    const double rate = lvtest::kToneRate;
    const int n = lvtest::kToneSamples;
    const std::string shortRecording = dir.File("short.tiq");
    lvtest::WriteToneTiq(shortRecording);

    const lvtest::RunFolder folder("overview-new");
    auto lines = RunOverview(folder.path, shortRecording,
                             kBuild + "/demo/lumivra-demo_I.kiq");
    ExpectWholeTrace(lines, (n - 1) / rate);
    const std::vector<double> zoomed = Numbers(lines["zoomed:"], "");
    ASSERT_EQ(zoomed.size(), 2u) << "the zoom changed the scale";
    EXPECT_FALSE(zoomed[0] == -90.0 && zoomed[1] == 10.0);

    const std::vector<double> span = Numbers(lines["new"], "span:");
    ASSERT_EQ(span.size(), 2u);
    EXPECT_DOUBLE_EQ(span[0], 0.0);
    EXPECT_NEAR(span[1], 1.0, 1e-5) << "the demo's second, not the 20 ms before";
    const std::vector<double> levels = Numbers(lines["new"], "levels:");
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_DOUBLE_EQ(levels[0], -90.0) << "not the zoom's scale";
    EXPECT_DOUBLE_EQ(levels[1], 10.0);
    const std::vector<double> exported = Numbers(lines["new"], "export:");
    ASSERT_EQ(exported.size(), 3u);
    EXPECT_DOUBLE_EQ(exported[0], 0.0);
    EXPECT_NEAR(exported[1], 1.0, 1e-5) << "not the 19.999 ms of the last export";
    EXPECT_EQ(exported[2], 1.0) << "All time";
}

} // namespace
