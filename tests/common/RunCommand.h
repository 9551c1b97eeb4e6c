#pragma once
// Running outside tools (python3, xmllint, java, objdump, nm) from a test.

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace lvtest {

// The command through /bin/sh: its exit status (-1 when it could not start or
// did not exit), with its standard output and standard error in output, so a
// failing tool's message shows in the test's report.
inline int RunCommand(const std::string& command, std::string& output)
{
    output.clear();
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What a command wrote ("" when it cannot be started).
inline std::string OutputOf(const std::string& command)
{
    std::string output;
    RunCommand(command, output);
    return output;
}

// One shell word holding the text exactly.
inline std::string ShellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

} // namespace lvtest
