// Every start with the same settings draws the same screen: the real
// program under Xvfb with openbox and the xcb back-end, started five times
// at once, each from a fresh folder of its own with the factory settings as
// its startup settings (the probe's "start" run in program/screens.cpp).
// Once each screen has stood still, every start shows the frames at the same
// place, the same plot windows in them, the same pictures and point counts
// that follow their sizes, and the same frame pictures, pixel for pixel.
// (A window manager that gave the main window the screen's size after the
// workers were ready once had the frames follow the plot area from wherever
// the startup recall had put them by then: laid out in one start, as saved
// in another, one of each in a third, one over the other.) Screenshots in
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
    for (int i = 0; i < kStarts; ++i)
        EXPECT_EQ(runs[i].At("start shows the plots' pictures"), "1") << "start " << i + 1 << "\n" << runs[i].text;
    for (const FrameParts& frame : frames) {
        auto inside = [&](const lvtest::ProbeLines& run) {
            std::map<std::string, std::string> lines;
            for (const auto& [key, value] : run.lines)
                for (const std::string& prefix : frame.prefixes)
                    if (key.rfind(prefix, 0) == 0)
                        lines[key] = value;
            return lines;
        };
        const std::string name = std::string("/start-frame-") + frame.name + ".png";
        const plat::Picture first = plat::probe::LoadPng(folders[0]->path + name);
        ASSERT_GT(first.Width(), 100) << frame.name;
        for (int i = 1; i < kStarts; ++i) {
            SCOPED_TRACE("starts 1 and " + std::to_string(i + 1) + ", frame " + frame.name);
            EXPECT_EQ(inside(runs[i]), inside(runs[0])) << "one start:\n" << runs[0].text << "\nthe other:\n"
                                                        << runs[i].text;
            EXPECT_EQ(lvtest::DifferingPixels(first, plat::probe::LoadPng(folders[i]->path + name)), 0)
                << "the frame's picture";
        }
    }
}

} // namespace
