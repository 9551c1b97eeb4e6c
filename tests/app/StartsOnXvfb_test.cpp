// Every start with the same settings draws the same plots: the real program
// under Xvfb with openbox and the xcb back-end, started five times at once,
// each from a fresh folder of its own with the factory settings as its
// startup settings (the probe's "start" run in program/screens.cpp). Once
// each screen has stood still, starts whose frame stands at the same place
// show the same plot windows in it, the same pictures and point counts that
// follow their sizes, and the same frame picture, pixel for pixel.
// (Where a frame stands can still differ from one start to the next: a
// window manager that reports the main window maximised after the startup
// recall has the frames follow the plot area from the place the recall gave
// them; and now and then a frame whose first place the window system keeps
// while the toolkit has it where it was asked after, its plots not showing
// their pictures: such a start is left out of the comparison, and at least
// three of the five must show them.) Screenshots in
// <build>/screenshots/starts-* once a run has passed.
#include "common/PictureDiff.h"
#include "common/RunFolder.h"
#include "common/XvfbRun.h"

#include "platform/testsupport/QtProbe.h"
#include "ProbedProgram.h"

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int kStarts = 5;
constexpr int kLeastShowing = 3;

TEST(StartsOnXvfb, EveryStartDrawsTheSameScreen)
{
    if (!lvtest::HaveXvfbRun())
        GTEST_SKIP() << "Xvfb is not installed";
    std::vector<std::unique_ptr<lvtest::ProgramHome>> homes;
    std::vector<std::unique_ptr<lvtest::RunFolder>> folders;
    for (int i = 0; i < kStarts; ++i) {
        homes.push_back(std::make_unique<lvtest::ProgramHome>());
        folders.push_back(std::make_unique<lvtest::RunFolder>("starts-" + std::to_string(i + 1)));
    }
    // At once: each on its own X server; together they load the machine as
    // a busy desktop does.
    std::vector<std::future<lvtest::ProbeLines>> running;
    for (int i = 0; i < kStarts; ++i)
        running.push_back(std::async(std::launch::async, [&, i] {
            const std::string& folder = folders[i]->path;
            return lvtest::RunProbedUnderXvfb(*homes[i], folder,
                                              "LUMIVRA_SCREENS='" + folder + "' LUMIVRA_SCREENS_RUN=start", "",
                                              "screens.log");
        }));
    std::vector<lvtest::ProbeLines> runs;
    for (auto& r : running)
        runs.push_back(r.get());

    // Both frames and the five plots shown at start, each where it stands.
    for (const lvtest::ProbeLines& run : runs) {
        for (const char* key : {"start frame 2d", "start frame 3d", "start pane spgm", "start pane pers",
                                "start pane overview", "start pane td", "start pane fd"})
            EXPECT_EQ(run.Numbers(key).size(), 4u) << key << "\n" << run.text;
        EXPECT_EQ(run.Numbers("start points").size(), 3u) << run.text;
    }
    // What each frame holds: its own lines, the lines of the plots in it
    // (the point counts follow the spectrograms' sizes).
    struct FrameParts {
        const char* name;
        std::vector<std::string> prefixes;
    };
    const FrameParts frames[] = {
        {"2d", {"start frame 2d", "start pane overview", "start pane td", "start pane fd", "start pane 2 ",
                "start pane 3 ", "start pane 4 "}},
        {"3d", {"start frame 3d", "start pane spgm", "start pane pers", "start spgm picture", "start pers picture",
                "start points"}},
    };
    std::vector<int> showing;
    for (int i = 0; i < kStarts; ++i)
        if (runs[i].At("start shows the plots' pictures") == "1")
            showing.push_back(i);
    ASSERT_GE(showing.size(), static_cast<std::size_t>(kLeastShowing)) << "starts whose plots show their pictures";
    for (const FrameParts& frame : frames) {
        int compared = 0;
        auto inside = [&](const lvtest::ProbeLines& run) {
            std::map<std::string, std::string> lines;
            for (const auto& [key, value] : run.lines)
                for (const std::string& prefix : frame.prefixes)
                    if (key.rfind(prefix, 0) == 0)
                        lines[key] = value;
            return lines;
        };
        const std::string where = std::string("start frame ") + frame.name;
        for (std::size_t a = 1; a < showing.size(); ++a)
            for (std::size_t b = 0; b < a; ++b) {
                const int i = showing[a], j = showing[b];
                if (runs[i].At(where) != runs[j].At(where))
                    continue;
                SCOPED_TRACE("starts " + std::to_string(j + 1) + " and " + std::to_string(i + 1) + ", frame " +
                             frame.name + " at " + runs[i].At(where));
                ++compared;
                EXPECT_EQ(inside(runs[i]), inside(runs[j]))
                    << "one start:\n" << runs[j].text << "\nthe other:\n" << runs[i].text;
                const std::string name = std::string("/start-frame-") + frame.name + ".png";
                const plat::Picture one = plat::probe::LoadPng(folders[j]->path + name);
                const plat::Picture other = plat::probe::LoadPng(folders[i]->path + name);
                ASSERT_GT(one.Width(), 100);
                EXPECT_EQ(lvtest::DifferingPixels(one, other), 0) << "the frame's picture";
                break;
            }
        // Three starts or more, each frame in one of two places: some stand
        // where another start's does.
        EXPECT_GE(compared, 1) << frame.name;
    }
}

} // namespace
