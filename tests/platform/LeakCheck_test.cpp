// The leak checker sees leaks made in code that Qt calls back: the
// suppressions of scripts/lsan.supp name what a third-party library keeps by
// design, never a whole Qt library, whose frames stand in the stack of every
// event handler.

#include "common/RunCommand.h"
#include "common/Sanitizers.h"
#include "platform/Gui.h"
#include "platform/QtBackend.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <climits>
#include <string>
#include <unistd.h>

namespace {

char* volatile gLastBlock = nullptr;

// Loses a block: nothing points to it once the next one is made.
[[gnu::noinline]] void PlantedLeakInAQtCallback()
{
    for (int i = 0; i < 4; ++i) {
        gLastBlock = new char[4096];
        gLastBlock[0] = 1;
    }
    gLastBlock = nullptr;
}

// Run only by the test below, in a process of its own: a QTimer callback on
// the Qt event loop loses blocks.
TEST(LeakCheckTest, DISABLED_PlantedLeakRunsInAQtCallback)
{
    static int argc = 1;
    static char name[] = "test_platform";
    static char* argv[] = {name, nullptr};
    plat::QtBackend backend(argc, argv);
    plat::Gui::Install(&backend);
    QTimer::singleShot(0, [] {
        PlantedLeakInAQtCallback();
        plat::Gui::Quit(0);
    });
    EXPECT_EQ(plat::Gui::Run(), 0);
    plat::Gui::Uninstall();
}

TEST(LeakCheckTest, APlantedLeakInAQtCallbackIsReported)
{
#if !defined(LV_ADDRESS_SANITIZER)
    GTEST_SKIP() << "the leak checker comes with the AddressSanitizer build";
#else
    char self[PATH_MAX] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string command =
        "QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=" +
        lvtest::ShellQuote(std::string(LV_SOURCE_DIR) + "/scripts/lsan.supp") + " " + lvtest::ShellQuote(self) +
        " --gtest_also_run_disabled_tests --gtest_filter=LeakCheckTest.DISABLED_PlantedLeakRunsInAQtCallback";
    std::string output;
    EXPECT_NE(lvtest::RunCommand(command, output), 0) << output;
    EXPECT_NE(output.find("[       OK ] LeakCheckTest.DISABLED_PlantedLeakRunsInAQtCallback"), std::string::npos)
        << output;
    EXPECT_NE(output.find("ERROR: LeakSanitizer: detected memory leaks"), std::string::npos) << output;
    // The report names the planting function, called from Qt's event loop
    // (gcc's symbolizer gives its bare name, clang's its namespace too).
    std::size_t planted = output.find("in PlantedLeakInAQtCallback");
    if (planted == std::string::npos)
        planted = output.find("in (anonymous namespace)::PlantedLeakInAQtCallback");
    ASSERT_NE(planted, std::string::npos) << output;
    EXPECT_NE(output.find("libQt6Core.so", planted), std::string::npos) << output;
#endif
}

} // namespace
