/*
 * Checks which outside tools are present and runs them through the shared command runner, where
 * exit status 0 counts as success. Arguments that vary pass through ShellQuote first, so a space
 * in a path does not split it. ReadBack hands the script's text to ParseFacts, and First then
 * picks a row out of the result.
 */
#include "InteropTools.h"


namespace lvtest {

bool HaveCommand(const std::string& program)
{
    std::string output;
    return RunCommand("command -v " + ShellQuote(program), output) == 0;
}

bool HavePythonModule(const std::string& module)
{
    std::string output;
    return RunCommand("/usr/bin/python3 -c " + ShellQuote("import " + module), output) == 0;
}

bool ReadBack(const std::vector<std::string>& arguments, Facts& facts, std::string& output)
{
    std::string command =
        "/usr/bin/python3 " + ShellQuote(std::string(LV_SOURCE_DIR) + "/tests/recording/fixtures/read_back.py");
    for (const std::string& a : arguments)
        command += " " + ShellQuote(a);
    if (RunCommand(command, output) != 0)
        return false;
    // Reached only on success, so a failed run leaves facts as the caller passed it.
    facts = ParseFacts(output);
    return true;
}

Facts ParseFacts(const std::string& text)
{
    Facts facts;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // A last line without a newline ended at text.size(), so start now lies past the end and
        // the loop stops.
        start = end + 1;
        std::vector<std::string> values;
        std::size_t from = 0;
        while (true) {
            std::size_t tab = line.find('\t', from);
            values.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
            if (tab == std::string::npos)
                break;
            from = tab + 1;
        }
        // A line of a, 5 and 7 leaves key "a" with the row {5, 7}. A repeated key adds another
        // row.
        std::string key = values.front();
        values.erase(values.begin());
        facts[key].push_back(values);
    }
    return facts;
}

bool CompileJavaTools(const std::string& folder, std::string& output)
{
    const std::string sources = std::string(LV_SOURCE_DIR) + "/tests/recording/fixtures/java/";
    return RunCommand("javac -d " + ShellQuote(folder) + " " + ShellQuote(sources + "warpMetadata.java") + " " +
                          ShellQuote(sources + "WarpHeaderTool.java"),
                      output) == 0;
}

std::vector<std::string> First(const Facts& facts, const std::string& key)
{
    auto it = facts.find(key);
    return it == facts.end() || it->second.empty() ? std::vector<std::string>() : it->second.front();
}

} // namespace lvtest
