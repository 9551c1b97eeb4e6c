// The search result dialogs when the recording changes, on the real program
// under Xvfb with a window manager and the xcb backend, as a user meets it
// (the probe in program/results.cpp): a carrier search ended by a new
// recording and by File > Preset, results of one recording with another
// open, and the Carrier Search dialog's Stop after a new recording. What is
// checked is what the Search Results dialog shows: its rows and its count.
// Screenshots go to <build>/screenshots/search_results_change once the run
// has passed.
#include "common/ProbeLog.h"
#include "common/RunFolder.h"
#include "common/TempFolder.h"
#include "common/XvfbRun.h"
#include "recording/CKKIQFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace
{

const std::string kBuild = LV_BINARY_DIR;
constexpr double kRate = 1e6;

int Shell(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A kiq pair <stem>_I.kiq, <stem>_Q.kiq written by the program's own kiq
// writer: `seconds` at 1 MS/s around 433.92 MHz, tone bursts at +100 kHz
// (5 ms on, 5 ms off) of amplitude 0.1, -10 dBm into 50 ohms, well above
// the carrier search's default -40 dBm: a hundred carriers a second.
// Returns the I file's name.
std::string WriteBursts(const std::string& stem, double seconds)
{
    const int n = static_cast<int>(std::lround(seconds * kRate));
    for (bool iChannel : {true, false}) {
        std::vector<float> v(static_cast<std::size_t>(n), 0.0f);
        for (int k = 0; k < n; ++k) {
            if ((k / 5000) % 2 != 0)
                continue;
            const double phase = 2 * M_PI * 1e5 * k / kRate;
            v[static_cast<std::size_t>(k)] = static_cast<float>(0.1 * (iChannel ? std::cos(phase) : std::sin(phase)));
        }
        CKKIQFile kiq;
        kiq.Set(n, v.data(), kRate, 0.0);
        kiq.isIFile = iChannel ? 1 : 0;
        kiq.centerFreq = 433.92e6;
        kiq.WriteToFile((stem + (iChannel ? "_I.kiq" : "_Q.kiq")).c_str());
    }
    return stem + "_I.kiq";
}

using lvtest::AllOf;
using lvtest::OneOf;

TEST(SearchResultsUnderXvfb, ASearchsResultsStayWithTheRecordingSearched)
{
    if (!lvtest::HaveXvfbRun())
        GTEST_SKIP() << "Xvfb is not installed";
    const lvtest::RunFolder folder("search_results_change");
    const std::string& dir = folder.path;
    // The long one is searched for long enough that it still runs when the
    // user, who watches the count, opens another recording or chooses
    // Preset: a search of it takes seconds even in an optimised build.
    const std::string longRecording = WriteBursts(dir + "/long", 40.0);
    const std::string midRecording = WriteBursts(dir + "/mid", 2.0);
    const std::string shortRecording = WriteBursts(dir + "/short", 0.3);

    const std::string output = dir + "/program.log";
    const int code = Shell("LUMIVRA_RESULTS='" + dir + "' LUMIVRA_RESULTS_LONG='" + longRecording +
                           "' LUMIVRA_RESULTS_MID='" + midRecording + "' LUMIVRA_RESULTS_SHORT='" + shortRecording +
                           "' LUMIVRA_QUIT_AFTER_MS=900000 QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 " +
                           lvtest::XvfbRun() + " -a --window-manager -s '-screen 0 1280x1024x24' '" + kBuild +
                           "/app/lumivra_probed' '" + longRecording + "' >'" + output + "' 2>&1");
    const std::string printed = lvtest::ReadWholeFile(output);
    EXPECT_EQ(code, 0) << printed;
    for (const char* report : {"ERROR: AddressSanitizer", "runtime error:", "WARNING: "})
        EXPECT_EQ(printed.find(report), std::string::npos) << printed;
    const std::string logText = lvtest::ReadWholeFile(dir + "/results.log");
    const lvtest::ProbeLog log = lvtest::ParseProbeLog(logText);
    EXPECT_TRUE(AllOf(log, "FAILED").empty()) << logText;
    ASSERT_EQ(AllOf(log, "done").size(), 1u) << logText;

    // A new recording opened while the search counted: the search ended
    // and the dialog lists none of the long recording's carriers, also when
    // shown again.
    EXPECT_EQ(OneOf(log, "new-running:"), "1") << "the search ran when the recording changed\n" << logText;
    for (const char* look : {"after-new", "new-show"}) {
        SCOPED_TRACE(look);
        EXPECT_EQ(OneOf(log, std::string(look) + "-rows:"), "None found") << logText;
        EXPECT_EQ(OneOf(log, std::string(look) + "-count:"), "0") << logText;
    }
    EXPECT_EQ(OneOf(log, "new-show-visible:"), "1") << logText;
    // The Carrier Search dialog offers the short recording's span:
    // 299,999 points after the first at 1 MS/s.
    EXPECT_EQ(OneOf(log, "carrier-stop:"), "299.999 msec") << logText;

    // The medium recording's carriers, listed once it was searched, are
    // gone from the dialog once the short one is open, and Save To File
    // writes none of them.
    const std::vector<std::string> mid = AllOf(log, "mid-searched-count:");
    ASSERT_EQ(mid.size(), 1u) << logText;
    const int carriers = std::atoi(mid[0].c_str());
    EXPECT_EQ(carriers, 200) << "a carrier in each burst: 2 s of 5 ms on, 5 ms off\n" << logText;
    for (const char* look : {"after-short-again", "short-again-show"}) {
        SCOPED_TRACE(look);
        EXPECT_EQ(OneOf(log, std::string(look) + "-rows:"), "None found") << logText;
        EXPECT_EQ(OneOf(log, std::string(look) + "-count:"), "0") << logText;
    }
    EXPECT_EQ(OneOf(log, "saved-after-short:"), "0") << logText;

    // Read back from the file saved, they are listed again; the latest,
    // clicked, is said to lie outside the short recording, with its time
    // and the recording's span.
    EXPECT_EQ(OneOf(log, "read-back-count:"), mid[0]) << logText;
    const std::string first = OneOf(log, "sorted-first:");
    const std::vector<std::string> columns = [&] {
        std::vector<std::string> out;
        std::istringstream in(first);
        for (std::string c; std::getline(in, c, '\t');)
            out.push_back(c);
        return out;
    }();
    ASSERT_EQ(columns.size(), 5u) << logText;
    // The last burst starts 1.99 s in, long after the short recording ends.
    EXPECT_EQ(columns[2].substr(0, 4), "1.98") << logText;
    // The boxes of these steps (the start-up may say that there is no
    // startup settings file): Save To File had nothing to save, and the
    // click on the latest carrier.
    std::vector<std::string> boxes;
    for (const std::string& box : AllOf(log, "box:"))
        if (box.rfind("CKLVMainWndw: Unable to find the startup settings file.", 0) != 0)
            boxes.push_back(box);
    ASSERT_EQ(boxes.size(), 2u) << logText;
    EXPECT_EQ(boxes[0].rfind("Processing Error: There are no search results.", 0), 0u) << logText;
    EXPECT_EQ(boxes[1], "Information: This result starts at " + columns[2] +
                            ", outside the recording that is open, which spans 0.0 sec to 299.999 msec. "
                            "It belongs to another recording.")
        << logText;

    // File > Preset while the search counted: the same as a new recording.
    EXPECT_EQ(OneOf(log, "preset-running:"), "1") << "the search ran when Preset was chosen\n" << logText;
    for (const char* look : {"after-preset", "preset-show"}) {
        SCOPED_TRACE(look);
        EXPECT_EQ(OneOf(log, std::string(look) + "-rows:"), "None found") << logText;
        EXPECT_EQ(OneOf(log, std::string(look) + "-count:"), "0") << logText;
    }
}

} // namespace
