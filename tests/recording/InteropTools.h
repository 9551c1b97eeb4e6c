#pragma once
// Running the tools no one here wrote that read the program's files back:
// Debian's /usr/bin/python3 with numpy, scipy and ElementTree (through
// tests/recording/fixtures/read_back.py), xmllint, javac and java, Octave.
// scripts/deps installs all of them but Octave; a test whose tool is missing
// skips with a message naming the package.

#include "common/RunCommand.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace lvtest {

// True when the program is on PATH.
bool HaveCommand(const std::string& program);
// True when /usr/bin/python3 imports the module.
bool HavePythonModule(const std::string& module);

// Lines "key<TAB>v1<TAB>v2..." under their keys.
using Facts = std::map<std::string, std::vector<std::vector<std::string>>>;
Facts ParseFacts(const std::string& text);

// Runs read_back.py with the arguments and parses what it printed. False (with the script's output in
// output) when it failed.
bool ReadBack(const std::vector<std::string>& arguments, Facts& facts, std::string& output);

// Compiles the Java tools of tests/recording/fixtures/java into the folder.
// False (with javac's output in output) when it failed.
bool CompileJavaTools(const std::string& folder, std::string& output);

// The first line of a key, empty when there is none.
std::vector<std::string> First(const Facts& facts, const std::string& key);

} // namespace lvtest

#define LV_REQUIRE_TOOL(available, what)                                                          \
    do {                                                                                          \
        if (!(available))                                                                         \
            GTEST_SKIP() << what << " is not installed; skipped";                                \
    } while (0)
