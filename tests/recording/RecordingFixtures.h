#pragma once
// The recording tests' fixtures: files written by the committed Python script
// tests/recording/fixtures/make_fixtures.py (struct, csv and numpy, from the
// published layouts) into the build folder, once per version of the script,
// and the script's byte-for-byte check of files that the program wrote.
//
// Debian's /usr/bin/python3 with numpy runs it (scripts/deps installs
// python3-numpy). Without it the tests that need the script skip with a
// message saying so.

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lvtest {

// The fixture folder; empty when it cannot be made (see FixturesMissingReason).
const std::string& RecordingFixtureFolder();
std::string FixturesMissingReason();

// A fixture's full name.
std::string Fixture(const std::string& name);

// The values of one line of expected.txt ("key<TAB>v1<TAB>v2..."); empty when
// the key is missing.
std::vector<std::string> ExpectedFact(const std::string& key);
// Every line whose key is `key`, for keys that repeat.
std::vector<std::vector<std::string>> ExpectedFacts(const std::string& key);

// Runs the script with the arguments; its exit status, with what it printed
// (stdout and stderr) in output.
int RunFixtureScript(const std::vector<std::string>& arguments, std::string& output);

// The words of a reader that found no file at `path`: its own message, then
// the name it tried and the system's reason for a name that is not there.
inline std::string NotThere(const std::string& cannotOpen, const std::string& path)
{
    return cannotOpen + "\n" + path + ": No such file or directory";
}

} // namespace lvtest

#define LV_REQUIRE_RECORDING_FIXTURES()                                                           \
    do {                                                                                          \
        if (::lvtest::RecordingFixtureFolder().empty())                                           \
            GTEST_SKIP() << ::lvtest::FixturesMissingReason();                                    \
    } while (0)
