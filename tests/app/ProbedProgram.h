#pragma once
// The probed program (program/) run under Xvfb by the tests that look at its
// screen: a folder of its own to run from, and a run of it whose probe
// writes "key: value" lines.
#include "common/TempFolder.h"
#include "common/XvfbRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>
#include <sys/wait.h>

namespace lvtest {

// A folder of its own for the probed program, with the factory settings
// beside it (Preset reads them) and, as its startup settings, the factory
// settings too: a start there is a start with the factory settings, whatever
// another test or a user left beside the built program.
struct ProgramHome {
    TempFolder dir;

    ProgramHome()
    {
        namespace fs = std::filesystem;
        const std::string build = LV_BINARY_DIR;
        std::error_code ec;
        fs::create_hard_link(build + "/app/lumivra_probed", dir.path + "/lumivra_probed", ec);
        if (ec)
            fs::copy_file(build + "/app/lumivra_probed", dir.path + "/lumivra_probed", ec);
        EXPECT_FALSE(ec) << ec.message();
        for (const char* name : {"Lumivra Factory Settings.config", "Lumivra Startup Settings.config"}) {
            fs::copy_file(build + "/app/Lumivra Factory Settings.config", dir.path + "/" + name,
                          fs::copy_options::overwrite_existing, ec);
            EXPECT_FALSE(ec) << ec.message();
        }
    }
};

// A window's place a probe writes as "<x> <y> <w> <h>" (screen pixels).
struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    bool known = false;
    friend bool operator==(const Box& a, const Box& b)
    {
        return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
    }
    friend std::ostream& operator<<(std::ostream& out, const Box& b)
    {
        return out << "(" << b.x << ", " << b.y << ") " << b.w << " x " << b.h;
    }
};

inline Box ReadBox(std::istream& in)
{
    Box b;
    in >> b.x >> b.y >> b.w >> b.h;
    b.known = !in.fail() && b.w > 0 && b.h > 0;
    return b;
}

inline Box ReadBox(const std::string& text)
{
    std::istringstream in(text);
    return ReadBox(in);
}

// A probe's log: each line by what stands before its first ": " (for
// "<look> differ: ..." that is "<look> differ"), the rest after it.
struct ProbeLines {
    std::string text;
    std::map<std::string, std::string> lines;

    std::string At(const std::string& key) const
    {
        const auto it = lines.find(key);
        return it == lines.end() ? std::string("(none)") : it->second;
    }
    std::vector<double> Numbers(const std::string& key) const
    {
        std::vector<double> numbers;
        std::istringstream in(At(key));
        for (double v; in >> v;)
            numbers.push_back(v);
        return numbers;
    }
};

// The probed program of `home` under Xvfb with openbox on a 1280x1024 screen,
// with the environment `variables` ("NAME='value' ...") and `arguments`, its
// output in "<folder>/program.log". It must end by itself, without a
// sanitizer's report, and its probe's log "<folder>/<logName>" must hold
// "done" and no "FAILED". Leak checks stay out: the X libraries keep their
// allocations to the end. The timed exit only ends a run that hangs.
inline ProbeLines RunProbedUnderXvfb(const ProgramHome& home, const std::string& folder, const std::string& variables,
                                     const std::string& arguments, const std::string& logName)
{
    const std::string command = variables +
                                " LUMIVRA_QUIT_AFTER_MS=400000 QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 " +
                                XvfbRun() + " -a --window-manager -s '-screen 0 1280x1024x24' '" + home.dir.path +
                                "/lumivra_probed' " + arguments + " >'" + folder + "/program.log' 2>&1";
    const int status = std::system(command.c_str());
    const std::string printed = ReadWholeFile(folder + "/program.log");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << printed;
    for (const char* report : {"ERROR: AddressSanitizer", "runtime error:", "WARNING: "})
        EXPECT_EQ(printed.find(report), std::string::npos) << printed;
    ProbeLines result;
    result.text = ReadWholeFile(folder + "/" + logName);
    std::istringstream in(result.text);
    for (std::string line; std::getline(in, line);) {
        const std::size_t colon = line.find(": ");
        if (colon != std::string::npos)
            result.lines[line.substr(0, colon)] = line.substr(colon + 2);
    }
    EXPECT_EQ(result.text.find("FAILED"), std::string::npos) << result.text;
    EXPECT_NE(result.text.find("\ndone\n"), std::string::npos) << result.text;
    return result;
}

} // namespace lvtest
