#include "RecordingFixtures.h"

#include "InteropTools.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unistd.h>

namespace lvtest {

namespace {

const char* const kPython = "/usr/bin/python3";

std::string ScriptPath()
{
    return std::string(LV_SOURCE_DIR) + "/tests/recording/fixtures/make_fixtures.py";
}

// FNV-1a of the script, so that a changed script makes a fresh folder.
std::string ScriptHash()
{
    std::ifstream in(ScriptPath(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : text.str()) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

struct State {
    std::string folder;
    std::string reason;
};

State MakeFixtures()
{
    State state;
    std::string output;
    if (::access(kPython, X_OK) != 0 ||
        RunCommand(std::string(kPython) + " -c 'import numpy'", output) != 0) {
        state.reason = "the fixture script needs /usr/bin/python3 with numpy (Debian package "
                       "python3-numpy, installed by scripts/deps); recording fixture tests skipped";
        return state;
    }
    namespace fs = std::filesystem;
    fs::path base = fs::path(LV_BINARY_DIR) / "tests" / "recording";
    fs::path folder = base / ("fixtures-" + ScriptHash());
    std::error_code ec;
    if (fs::exists(folder / "expected.txt", ec)) {
        state.folder = folder.string();
        return state;
    }
    fs::create_directories(base, ec);
    // Made under a name of its own and renamed, so that test processes running
    // side by side never see half a folder.
    fs::path scratch = base / ("fixtures-scratch-" + std::to_string(::getpid()));
    fs::remove_all(scratch, ec);
    int status = RunCommand(std::string(kPython) + " " + ShellQuote(ScriptPath()) + " make " +
                                ShellQuote(scratch.string()),
                            output);
    if (status != 0) {
        fs::remove_all(scratch, ec);
        state.reason = "the fixture script failed: " + output;
        return state;
    }
    fs::rename(scratch, folder, ec);
    if (ec) {
        fs::remove_all(scratch, ec); // another process was first
    } else {
        // Folders of earlier versions of the script are of no further use.
        for (const fs::directory_entry& e : fs::directory_iterator(base, ec)) {
            std::string name = e.path().filename().string();
            if (name.rfind("fixtures-", 0) == 0 && name.rfind("fixtures-scratch-", 0) != 0 && e.path() != folder)
                fs::remove_all(e.path(), ec);
        }
    }
    if (!fs::exists(folder / "expected.txt", ec)) {
        state.reason = "the fixture folder " + folder.string() + " was not made";
        return state;
    }
    state.folder = folder.string();
    return state;
}

const State& Fixtures()
{
    static const State state = MakeFixtures();
    return state;
}

} // namespace

const std::string& RecordingFixtureFolder()
{
    return Fixtures().folder;
}

std::string FixturesMissingReason()
{
    return Fixtures().reason;
}

std::string Fixture(const std::string& name)
{
    return RecordingFixtureFolder() + "/" + name;
}

std::vector<std::vector<std::string>> ExpectedFacts(const std::string& key)
{
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(Fixture("expected.txt"));
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> values;
        std::size_t start = 0;
        while (true) {
            std::size_t tab = line.find('\t', start);
            values.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        if (!values.empty() && values[0] == key) {
            values.erase(values.begin());
            rows.push_back(values);
        }
    }
    return rows;
}

std::vector<std::string> ExpectedFact(const std::string& key)
{
    std::vector<std::vector<std::string>> rows = ExpectedFacts(key);
    return rows.empty() ? std::vector<std::string>() : rows.front();
}

int RunFixtureScript(const std::vector<std::string>& arguments, std::string& output)
{
    std::string command = std::string(kPython) + " " + ShellQuote(ScriptPath());
    for (const std::string& a : arguments)
        command += " " + ShellQuote(a);
    return RunCommand(command, output);
}

} // namespace lvtest
