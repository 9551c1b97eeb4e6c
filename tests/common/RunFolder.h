#pragma once
// Tests that leave logs and pictures for a person to read (window tests on
// the real program, dialogs grabbed under Xvfb) write each run into a folder
// of its own under the build tree's screenshots/, so that two runs of the
// suite in one tree, or a rerun beside a running one, never remove or
// overwrite each other's files. A run that passed takes the place of the
// folder's stable name, screenshots/<name>, in one step; a run that failed
// stays where it was written and is named in each failure.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lvtest {

// The build tree's screenshot folder, made when missing.
inline std::string ScreenshotFolder()
{
    const std::string dir = std::string(LV_BINARY_DIR) + "/screenshots";
    ::mkdir(dir.c_str(), 0755);
    return dir;
}

// A new, empty folder of this run's own, <build>/screenshots/<name>.run-XXXXXX;
// empty when none can be made.
inline std::string MakeRunFolder(const std::string& name)
{
    std::string pattern = ScreenshotFolder() + "/" + name + ".run-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return {};
    ::chmod(pattern.c_str(), 0755); // mkdtemp's 0700 would hide the pictures from others on the machine
    return pattern;
}

// Puts `runFolder` in the place of <build>/screenshots/<name>: whoever looks
// there sees an earlier run's files or this one's, never a mix and never
// none. The earlier run's files go. True when done.
inline bool PublishRunFolder(const std::string& runFolder, const std::string& name)
{
    const std::string stable = ScreenshotFolder() + "/" + name;
    std::error_code ignored;
    // Another run may publish between two of these steps; a few tries settle it.
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (::renameat2(AT_FDCWD, runFolder.c_str(), AT_FDCWD, stable.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno == EEXIST) {
            // One swap: the run folder then holds the earlier files.
            if (::renameat2(AT_FDCWD, runFolder.c_str(), AT_FDCWD, stable.c_str(), RENAME_EXCHANGE) == 0) {
                std::filesystem::remove_all(runFolder, ignored);
                return true;
            }
            if (errno == ENOENT)
                continue; // the stable folder went between the two calls
        }
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        // A file system without an atomic swap: the earlier folder is moved
        // aside first, and the stable name is missing for that moment.
        const std::string aside = MakeRunFolder(name + ".old");
        const bool asideDone =
            !aside.empty() && (::rename(stable.c_str(), (aside + "/" + name).c_str()) == 0 || errno == ENOENT);
        if (!asideDone || ::rename(runFolder.c_str(), stable.c_str()) != 0) {
            std::filesystem::remove_all(aside, ignored);
            return false;
        }
        std::filesystem::remove_all(aside, ignored);
        return true;
    }
    return false;
}

// A run folder for the test that makes it (MakeRunFolder): while it lives,
// every failure of the test names it; when it ends, a test with no failure
// publishes it (PublishRunFolder), and a failed one leaves it to be read.
class RunFolder {
public:
    explicit RunFolder(const std::string& name)
        : path(MakeRunFolder(name)), name_(name),
          trace_(__FILE__, __LINE__, "this run's log and pictures are kept in " + path)
    {
        if (path.empty())
            ADD_FAILURE() << "cannot make a folder for " << name << " under " << ScreenshotFolder();
    }
    ~RunFolder()
    {
        if (path.empty() || ::testing::Test::HasFailure())
            return;
        if (!PublishRunFolder(path, name_))
            ADD_FAILURE() << "cannot put " << path << " in the place of " << ScreenshotFolder() << "/" << name_;
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    std::string File(const std::string& file) const { return path + "/" + file; }

    const std::string path;

private:
    const std::string name_;
    ::testing::ScopedTrace trace_;
};

} // namespace lvtest
