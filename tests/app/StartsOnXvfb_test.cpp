// Every start with the same settings draws the same screen: the real
// program under Xvfb with openbox and the xcb back-end, started four times
// at once, each from a fresh folder of its own with the factory settings as
// its startup settings (the probe's "start" run in program/screens.cpp).
// Once each screen has stood still, the plot frames and the plot windows in
// them stand at the same places in every run, the pictures and point counts
// that follow their sizes are the same, and each frame's client area is the
// same picture, pixel for pixel. Screenshots in <build>/screenshots/starts-*
// once a run has passed.
#include "common/PictureDiff.h"
#include "common/RunFolder.h"
#include "common/XvfbRun.h"

#include "platform/testsupport/QtProbe.h"
#include "ProbedProgram.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int kStarts = 4;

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

    const lvtest::ProbeLines& first = runs[0];
    // Both frames and the five plots shown at start, each where it stands.
    for (const char* key : {"start frame 2d", "start frame 3d", "start pane spgm", "start pane pers",
                            "start pane overview", "start pane td", "start pane fd"})
        EXPECT_EQ(first.Numbers(key).size(), 4u) << key << "\n" << first.text;
    EXPECT_EQ(first.Numbers("start points").size(), 3u) << first.text;
    for (int i = 1; i < kStarts; ++i) {
        SCOPED_TRACE("start " + std::to_string(i + 1));
        EXPECT_EQ(runs[i].lines, first.lines) << "the first start:\n" << first.text << "\nthis one:\n" << runs[i].text;
        for (const char* frame : {"2d", "3d"}) {
            const std::string name = std::string("/start-frame-") + frame + ".png";
            const plat::Picture a = plat::probe::LoadPng(folders[0]->path + name);
            const plat::Picture b = plat::probe::LoadPng(folders[i]->path + name);
            ASSERT_GT(a.Width(), 100) << frame;
            EXPECT_EQ(lvtest::DifferingPixels(a, b), 0) << "the \"" << frame << "\" frame's picture";
        }
    }
}

} // namespace
