#pragma once
// Fixture folders written by a committed Python script: the script runs once
// per version of itself (the folder's name carries a hash of the script),
// with `make <folder>`, under Debian's /usr/bin/python3 with numpy. Test
// processes running side by side share the folder: it is made under a
// scratch name and renamed, so none sees half a folder, and the folders of
// earlier versions of the script are removed.

#include "common/RunCommand.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace lvtest {

inline const char* PythonPath()
{
    return "/usr/bin/python3";
}

// The folder, or an empty folder with the reason it could not be made.
struct ScriptFixtureFolder {
    std::string folder;
    std::string reason;
};

// FNV-1a of a file's bytes, in hex.
inline std::string FileHash(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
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

// Makes (or finds) base/fixtures-<hash>, complete when it holds `marker`.
inline ScriptFixtureFolder MakeScriptFixtures(const std::string& script, const std::string& base,
                                              const std::string& marker)
{
    ScriptFixtureFolder state;
    std::string output;
    if (::access(PythonPath(), X_OK) != 0 ||
        RunCommand(std::string(PythonPath()) + " -c 'import numpy'", output) != 0) {
        state.reason = "the fixture script " + script +
                       " needs /usr/bin/python3 with numpy (Debian package python3-numpy, "
                       "installed by scripts/deps); skipped";
        return state;
    }
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(base) / ("fixtures-" + FileHash(script));
    std::error_code ec;
    if (fs::exists(folder / marker, ec)) {
        state.folder = folder.string();
        return state;
    }
    fs::create_directories(base, ec);
    const fs::path scratch = fs::path(base) / ("fixtures-scratch-" + std::to_string(::getpid()));
    fs::remove_all(scratch, ec);
    const int status = RunCommand(std::string(PythonPath()) + " " + ShellQuote(script) + " make " +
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
            const std::string name = e.path().filename().string();
            if (name.rfind("fixtures-", 0) == 0 && name.rfind("fixtures-scratch-", 0) != 0 &&
                e.path() != folder)
                fs::remove_all(e.path(), ec);
        }
    }
    if (!fs::exists(folder / marker, ec)) {
        state.reason = "the fixture folder " + folder.string() + " was not made";
        return state;
    }
    state.folder = folder.string();
    return state;
}

} // namespace lvtest
