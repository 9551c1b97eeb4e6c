// The tool that writes the demo recording, run as a user runs it: an option
// it does not know, or the wrong number of arguments, gives the usage line
// and writes nothing (an option is never taken for the stem of two files);
// -h and --help give the usage alone.
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <sys/wait.h>

namespace {

const std::string kTool = std::string(LV_BINARY_DIR) + "/app/lv_make_demo_recording";

TEST(DemoRecordingTool, AnOptionItDoesNotKnowGivesTheUsageAndWritesNothing)
{
    ASSERT_TRUE(std::filesystem::exists(kTool)) << kTool;
    struct Case {
        std::string args; // as the shell gets them
        int code;
        bool usageOnStdout;     // else on the standard error
        const char* complaint;  // on the standard error too, when not null
    };
    const Case cases[] = {
        {"--help", 0, true, nullptr},
        {"-h", 0, true, nullptr},
        {"--frobnicate", 2, false, "unknown option --frobnicate"},
        {"-x", 2, false, "unknown option -x"},
        {"-", 2, false, "unknown option -"},
        {"", 2, false, nullptr},
        {"''", 2, false, nullptr},
        {"a b", 2, false, nullptr},
        {"--help extra", 2, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        lvtest::TempFolder work, out;
        // Leaks at exit are no one's concern in a sanitized tool (as when the
        // build runs it).
        const std::string command = "cd '" + work.path + "' && ASAN_OPTIONS=detect_leaks=0 '" + kTool + "' " +
                                    c.args + " >'" + out.File("stdout") + "' 2>'" + out.File("stderr") + "'";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.code);
        const std::string printed = lvtest::ReadWholeFile(out.File("stdout"));
        const std::string errors = lvtest::ReadWholeFile(out.File("stderr"));
        const std::string& usage = c.usageOnStdout ? printed : errors;
        EXPECT_NE(usage.find("usage: "), std::string::npos) << usage;
        EXPECT_NE(usage.find(" <stem>\n"), std::string::npos) << usage;
        EXPECT_NE(usage.find("<stem>_I.kiq and <stem>_Q.kiq"), std::string::npos) << usage;
        if (c.usageOnStdout) {
            EXPECT_EQ(errors, "");
        } else {
            EXPECT_EQ(printed, "");
        }
        if (c.complaint) {
            EXPECT_NE(errors.find(c.complaint), std::string::npos) << errors;
        }
        std::vector<std::string> written;
        for (const auto& entry : std::filesystem::directory_iterator(work.path))
            written.push_back(entry.path().filename().string());
        EXPECT_TRUE(written.empty()) << written.front();
    }
}

} // namespace
