// A settings file recalled on the real program under Xvfb with a window
// manager and the xcb back-end, driven through the menu bar as a user drives
// it (the probe in program/recall.cpp): whatever came before the recall, a
// fresh start, File > Preset while a recording plays, or another recording,
// the time overview's axis and every value of Playback > Control... are the
// same. Screenshots in <build>/screenshots/recall-* once a run has passed.
#include "common/PictureDiff.h"
#include "common/RunFolder.h"
#include "common/TempFolder.h"
#include "common/XvfbRun.h"

#include "platform/testsupport/QtProbe.h"
#include "ProbedProgram.h"
#include "ToneRecording.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

const std::string kBuild = LV_BINARY_DIR;

// The probed program of `home` under Xvfb with openbox, the probe's run
// `run` recalling `settings`, writing into the run folder `folder`. No run
// meets a box.
lvtest::ProbeLines RunRecall(const lvtest::ProgramHome& home, const std::string& folder, const std::string& run,
                             const std::string& settings, const std::string& other)
{
    lvtest::ProbeLines result = lvtest::RunProbedUnderXvfb(
        home, folder,
        "LUMIVRA_RECALL='" + folder + "' LUMIVRA_RECALL_RUN=" + run + " LUMIVRA_RECALL_SETTINGS='" + settings +
            "' LUMIVRA_RECALL_RECORDING='" + kBuild + "/demo/lumivra-demo_I.kiq' LUMIVRA_RECALL_OTHER='" + other + "'",
        "", "recall.log");
    EXPECT_EQ(result.text.find("box: "), std::string::npos) << result.text;
    return result;
}

// The demo's settings saved, the demo played and File > Preset chosen while
// it plays, then the settings recalled; the same file recalled after a
// fresh start, and after a 20 ms recording was opened. Each shows the
// demo's second on the time overview's axis (0 to 1000 ms, on the screen
// and once the overview has a new size) and the same values on every page
// of Playback > Control..., among them the time increment of the demo's
// automatic RBW (2,166.667 Hz: 203.705 usec).
TEST(RecallUnderXvfb, ARecallShowsTheSameAxisAndPlaybackValuesWhateverCameBefore)
{
    if (!lvtest::HaveXvfbRun())
        GTEST_SKIP() << "Xvfb is not installed";
    lvtest::TempFolder dir;
    const std::string settings = dir.File("demo.config");
    const std::string shortRecording = dir.File("short.tiq");
    lvtest::WriteToneTiq(shortRecording);
    const lvtest::ProgramHome home;

    // The preset run saves the file that the others recall.
    std::map<std::string, lvtest::ProbeLines> runs;
    std::map<std::string, std::string> folders;
    std::vector<std::unique_ptr<lvtest::RunFolder>> kept;
    for (const std::string run : {"preset", "fresh", "other"}) {
        kept.push_back(std::make_unique<lvtest::RunFolder>("recall-" + run));
        folders[run] = kept.back()->path;
        runs[run] = RunRecall(home, folders[run], run, settings, shortRecording);
        if (run == "preset") {
            ASSERT_NE(lvtest::ReadWholeFile(settings).find("DataManager:Input file"), std::string::npos)
                << "the settings were not saved\n" << runs[run].text;
        }
    }

    // After a fresh start: the demo's second, 2,166,666 samples at 13/6 MHz.
    const lvtest::ProbeLines& fresh = runs["fresh"];
    const double seconds = 2166665 / (13e6 / 6);
    for (const std::string look : {"recalled", "resized"}) {
        SCOPED_TRACE(look);
        const std::vector<double> span = fresh.Numbers(look + " span");
        ASSERT_EQ(span.size(), 2u) << fresh.text;
        EXPECT_DOUBLE_EQ(span[0], 0.0);
        EXPECT_NEAR(span[1], seconds, 1e-6);
        EXPECT_EQ(fresh.At(look + " title"), "Time (msec)");
        const std::vector<double> labels = fresh.Numbers(look + " labels");
        ASSERT_GE(labels.size(), 3u) << fresh.text;
        EXPECT_DOUBLE_EQ(labels.front(), 0.0) << fresh.text;
        EXPECT_DOUBLE_EQ(labels.back(), 1000.0) << fresh.text;
    }
    // The Time Settings page: the increment the demo's automatic RBW gives,
    // automatic; start, stop and the overview's over the whole second.
    const std::map<std::string, std::string> time = {
        {"1281", "203.705"}, {"1237", "usec"},   {"1293 ticked", "1"}, {"1282", "0.000000"},
        {"1283", "999.999"}, {"1235", "msec"},   {"1287", "0.000000"}, {"1288", "999.999"},
        {"1241", "msec"},    {"1289 ticked", "1"}, {"1295 ticked", "1"}};
    for (const auto& [id, shown] : time)
        EXPECT_EQ(fresh.At("recalled time " + id), shown) << id << "\n" << fresh.text;

    // Whatever came before, the same lines and the same pictures.
    int compared = 0;
    for (const std::string run : {"preset", "other"}) {
        SCOPED_TRACE(run);
        const lvtest::ProbeLines& after = runs[run];
        for (const auto& [key, value] : fresh.lines) {
            if (key.rfind("recalled ", 0) != 0 && key.rfind("resized ", 0) != 0)
                continue;
            ++compared;
            EXPECT_EQ(after.At(key), value) << key << "\n" << after.text;
        }
        for (const std::string look : {"recalled", "resized"}) {
            const plat::Picture a = plat::probe::LoadPng(folders["fresh"] + "/" + look + "-overview.png");
            const plat::Picture b = plat::probe::LoadPng(folders[run] + "/" + look + "-overview.png");
            EXPECT_GT(a.Width() * a.Height(), 10000) << look;
            EXPECT_EQ(lvtest::DifferingPixels(a, b), 0) << "the overview " << look << " is drawn otherwise than after a start";
        }
    }
    EXPECT_GT(compared, 2 * 50) << "every page's values are compared";
}

} // namespace
