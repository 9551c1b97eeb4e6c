// The user guide's pictures come from a tour of the real program under Xvfb
// and a window manager (program/tour.cpp, run by scripts/guide-shots): every
// window and dialog opened as a user opens it and pictured. This runs the
// tour on the demo recording, with the searches cut short, and checks that
// every picture the guide uses was written and shows something, so the tour
// keeps working as the program changes. The pictures stay in
// <build>/screenshots/tour once the run has passed.
#include "common/RunFolder.h"
#include "common/TempFolder.h"
#include "common/XvfbRun.h"
#include "platform/Picture.h"
#include "platform/testsupport/QtProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>
#include <sys/wait.h>

namespace
{

const std::string kBuild = LV_BINARY_DIR;

int Shell(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The pictures the guide's chapters show, and whether each is the whole
// screen (else a window with a little of the screen around it).
struct Shot {
    const char* name;
    bool wholeScreen;
};

constexpr Shot kShots[] = {
    {"main-window", true},
    {"input", false},
    {"markers", false},
    {"export", false},
    {"playback-control-1", false},
    {"playback-control-2", false},
    {"playback-control-3", false},
    {"active-plots", false},
    {"save-playback-files", false},
    {"plots", true}, // the frame maximised, as a user looks at its five plots
    {"plot-context-menu", false},
    {"histogram-options", false},
    {"spectrogram-frame", false},
    {"spectrogram-markers", false},
    {"persistence-marker", false},
    {"view-spectrogram", false},
    {"view-spectrogram-settings", false},
    {"carrier-setup", false},
    {"carrier-pruning", false},
    {"pulse-setup", false},
    {"pulse-pruning", false},
    {"standard-setup", false},
    {"lte-parameters", false},
    {"waveform-setup", false},
    {"carrier-results", false},
    {"pulse-results", false},
    {"standard-results", false},
    {"waveform-results", false},
    {"remote-connection", false},
    {"settings-save", false},
    {"error-box", false},
};

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;

// The share of the picture's pixels that its commonest colour takes, and
// how many colours it has.
void Colours(const plat::Picture& picture, double& commonest, std::size_t& count)
{
    std::unordered_map<uint32_t, long> seen;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            ++seen[picture.PixelAt(x, y) & 0xffffff];
    long most = 0;
    for (const auto& [colour, n] : seen)
        most = std::max(most, n);
    commonest = static_cast<double>(most) / (static_cast<double>(picture.Width()) * picture.Height());
    count = seen.size();
}

TEST(GuideTour, PicturesEveryWindowAndDialogUnderAWindowManager)
{
    if (!lvtest::HaveXvfbRun())
        GTEST_SKIP() << "Xvfb is not installed";
    const lvtest::RunFolder folder("tour");
    const std::string& shots = folder.path;
    const std::string output = shots + "/program.log";
    // Leak checks stay out: the X libraries keep their allocations to the
    // end. The timed exit only ends a tour that hangs between its steps
    // (each step waits a bounded time).
    const int code = Shell("LUMIVRA_TOUR='" + shots + "' LUMIVRA_TOUR_RECORDING='" + kBuild +
                           "/demo/lumivra-demo_I.kiq' LUMIVRA_TOUR_QUICK=1 LUMIVRA_QUIT_AFTER_MS=300000 "
                           "QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 " +
                           lvtest::XvfbRun() + " -a --window-manager -s '-screen 0 " +
                           std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24' '" + kBuild +
                           "/app/lumivra_probed' >'" + output + "' 2>&1");
    const std::string printed = lvtest::ReadWholeFile(output);
    const std::string log = lvtest::ReadWholeFile(shots + "/tour.log");
    EXPECT_EQ(code, 0) << printed;
    for (const char* report : {"ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer", "WARNING: "})
        EXPECT_EQ(printed.find(report), std::string::npos) << printed;

    // Every step went as a user's would, and the tour reached its end.
    std::vector<std::string> shotLines, boxes, rows, wheres;
    int done = 0;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        EXPECT_NE(line.rfind("FAILED", 0), 0u) << log;
        if (line.rfind("shot ", 0) == 0)
            shotLines.push_back(line.substr(5));
        else if (line.rfind("box: ", 0) == 0)
            boxes.push_back(line.substr(5));
        else if (line.rfind("where ", 0) == 0)
            wheres.push_back(line.substr(6));
        else if (line.find("-results rows: ") != std::string::npos)
            rows.push_back(line);
        done += line == "done";
    }
    EXPECT_EQ(done, 1) << log;
    // The box a build folder without startup settings raises, and the error
    // box the tour asks for, a file that is not a recording.
    EXPECT_EQ(boxes, (std::vector<std::string>{
                         "CKLVMainWndw: Unable to find the startup settings file.",
                         "Processing Error: Error reading from kiq file.  Would you like to write the error "
                         "details to a file?"}))
        << log;
    // Each results dialog was pictured with results listed.
    ASSERT_EQ(rows.size(), 4u) << log;
    for (const std::string& line : rows)
        EXPECT_GE(std::stoi(line.substr(line.rfind(' ') + 1)), 1) << line;

    // Every window pictured lies on the screen whole, its title bar too.
    EXPECT_GE(wheres.size(), 20u) << log;
    for (const std::string& where : wheres) {
        std::istringstream at(where.substr(where.find(':') + 1));
        int left = -1, top = -1, right = 0, bottom = 0;
        at >> left >> top >> right >> bottom;
        EXPECT_TRUE(left >= 0 && top >= 0 && right <= kScreenWidth && bottom <= kScreenHeight && left < right &&
                    top < bottom)
            << where;
    }

    std::vector<std::string> names;
    for (const Shot& shot : kShots) {
        names.push_back(shot.name);
        const plat::Picture picture = plat::probe::LoadPng(shots + "/" + shot.name + ".png");
        ASSERT_FALSE(picture.Width() == 0 || picture.Height() == 0) << shot.name;
        if (shot.wholeScreen) {
            EXPECT_EQ(picture.Width(), kScreenWidth) << shot.name;
            EXPECT_EQ(picture.Height(), kScreenHeight) << shot.name;
        } else {
            // A window with its frame: more than a title bar, less than the
            // screen.
            EXPECT_GE(picture.Width(), 150) << shot.name;
            EXPECT_GE(picture.Height(), 90) << shot.name;
            EXPECT_LT(picture.Width() * picture.Height(), kScreenWidth * kScreenHeight) << shot.name;
        }
        // Not blank: a window shows text, frames and controls in several
        // colours, with no single colour all over it.
        double commonest = 0;
        std::size_t colours = 0;
        Colours(picture, commonest, colours);
        EXPECT_LT(commonest, 0.95) << shot.name;
        EXPECT_GE(colours, 16u) << shot.name;
    }
    std::sort(names.begin(), names.end());
    std::sort(shotLines.begin(), shotLines.end());
    EXPECT_EQ(shotLines, names) << log;
}

} // namespace
