/*
 * Has a script make the recording tests' fixtures and reads back the facts it left in
 * expected.txt. The first call that needs the folder starts the making, and its outcome, a folder
 * or a reason, is kept for the rest of the process. Fixture and ExpectedFacts go through that same
 * state, so asking for a fact is enough to have the files made.
 */
#include "RecordingFixtures.h"

#include "InteropTools.h"
#include "common/ScriptFixtures.h"

#include <fstream>

namespace lvtest {

namespace {

std::string ScriptPath()
{
    return std::string(LV_SOURCE_DIR) + "/tests/recording/fixtures/make_fixtures.py";
}

using State = ScriptFixtureFolder;

State MakeFixtures()
{
    return MakeScriptFixtures(ScriptPath(), std::string(LV_BINARY_DIR) + "/tests/recording",
                              "expected.txt");
}

const State& Fixtures()
{
    // Initialised once, even when threads race to it; a failure that was stored with its reason is
    // therefore not tried again.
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
    // A file that cannot be opened reads as one without lines, so the caller gets no rows rather
    // than an error.
    std::ifstream in(Fixture("expected.txt"));
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> values;
        std::size_t start = 0;
        // Empty values are kept: "k", tab, "1", tab splits into "k", "1" and "", since the piece
        // after the last tab is pushed before the loop ends.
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
    std::string command = std::string(PythonPath()) + " " + ShellQuote(ScriptPath());
    for (const std::string& a : arguments)
        command += " " + ShellQuote(a);
    return RunCommand(command, output);
}

} // namespace lvtest
