#pragma once
// Running a program as another user (uid 65534, the one setpriv switches to)
// from a test that runs as root. That user cannot reach into a clone that
// lies in a private folder (a home of mode 0700 or 0750, the default of many
// installs): a program in the build tree is "Permission denied" to it, and
// so is everything the program would read or write there. So a test runs a
// copy of the program, and of whatever the program needs, from a folder of
// its own under the temporary folder that every user may pass through.

#include "common/RunCommand.h"
#include "common/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace lvtest {

constexpr uid_t kOtherUser = 65534;

// The words that run a command as that user, with none of root's groups.
inline std::string AsOtherUser()
{
    return "setpriv --reuid=65534 --regid=65534 --clear-groups ";
}

// Why this process cannot start anything as that user; empty when it can.
// Only root switches users, and a container may forbid even root to. Whether
// that user then reaches what it is to run is no question for this: a test
// that cannot give it a program it reaches has failed (OtherUserFolder).
inline std::string WhyNotAsOtherUser()
{
    if (::geteuid() != 0)
        return "only root can start a program as uid 65534, and the tests run as uid " +
               std::to_string(::geteuid());
    std::string output;
    if (RunCommand(AsOtherUser() + "/bin/true", output) != 0)
        return "setpriv cannot switch to uid 65534 here: " + output;
    return "";
}

// The first folder on the way to `path` that other users may not pass
// through (no search bit for others); empty when there is none.
inline std::string ClosedFolderAbove(const std::string& path)
{
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::string closed;
    for (; !folder.empty(); folder = folder.parent_path()) {
        struct stat st {};
        if (::stat(folder.c_str(), &st) == 0 && !(st.st_mode & S_IXOTH))
            closed = folder.string();
        if (folder == folder.root_path())
            break;
    }
    return closed;
}

// A folder of the test's own under the temporary folder, which the other
// user may pass through and read (0755), removed with all it holds when the
// object ends. Its files are copies, never links: a hard link keeps the
// build tree's mode and owner, which the other user may not be given, and
// is made on one file system only.
class OtherUserFolder {
public:
    OtherUserFolder() { ::chmod(folder_.path.c_str(), 0755); }
    OtherUserFolder(const OtherUserFolder&) = delete;
    OtherUserFolder& operator=(const OtherUserFolder&) = delete;

    const std::string& Path() const { return folder_.path; }

    // A copy of `source` named `name` (the source's own name when empty),
    // root's: mode 0755 when the source is a program, else 0644. Its path;
    // empty, with `why`, when it could not be made.
    std::string Copy(const std::string& source, std::string& why, const std::string& name = "") const
    {
        const std::string copy =
            folder_.path + "/" + (name.empty() ? std::filesystem::path(source).filename().string() : name);
        std::error_code ec;
        std::filesystem::copy_file(source, copy, std::filesystem::copy_options::overwrite_existing, ec);
        struct stat st {};
        if (!ec && ::stat(source.c_str(), &st) != 0)
            ec.assign(errno, std::generic_category());
        if (!ec && ::chmod(copy.c_str(), (st.st_mode & S_IXUSR) ? 0755 : 0644) != 0)
            ec.assign(errno, std::generic_category());
        if (ec) {
            why = "cannot copy " + source + " to " + copy + ": " + ec.message();
            return {};
        }
        return copy;
    }

    // The sanitizers' options of this process for the user's programs:
    // "NAME='value' ..." for `env`, each suppressions file they name (kept
    // in the build tree's source, which the user may not reach: the run
    // would die reading it) replaced by a copy in this folder. Empty when
    // no option names a file; with `why` when a copy could not be made.
    std::string SanitizerOptions(std::string& why) const
    {
        std::string words;
        for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
            const char* set = std::getenv(name);
            if (!set)
                continue;
            const std::string options = set;
            const std::string key = "suppressions=";
            std::string value;
            bool named = false;
            std::size_t at = 0;
            while (at <= options.size()) {
                std::size_t end = options.find(':', at);
                if (end == std::string::npos)
                    end = options.size();
                std::string option = options.substr(at, end - at);
                if (option.rfind(key, 0) == 0) {
                    const std::string copy =
                        Copy(option.substr(key.size()), why, std::string(name) + ".suppressions");
                    if (copy.empty())
                        return {};
                    option = key + copy;
                    named = true;
                }
                value += (at == 0 ? "" : ":") + option;
                at = end + 1;
            }
            if (named)
                words += std::string(name) + "=" + ShellQuote(value) + " ";
        }
        return words;
    }

    // A folder in it that the other user owns (to write in, as its home).
    std::string UserFolder(const std::string& name) const
    {
        const std::string folder = folder_.path + "/" + name;
        if (::mkdir(folder.c_str(), 0755) != 0 || ::chown(folder.c_str(), kOtherUser, kOtherUser) != 0)
            return {};
        return folder;
    }

    // What of `paths` the other user cannot read (nor run, for a program):
    // a line for each, with the folder that keeps it out where one does;
    // empty when it reaches them all. Asked as that user, since only the
    // system knows for sure (access lists, mount options).
    static std::string Unreachable(const std::vector<std::string>& paths)
    {
        // Each path comes with what the user must do with it: read it, and
        // pass through it (a folder) or run it (a program). Those it cannot
        // are echoed.
        std::string command = AsOtherUser() +
                              "sh -c 'while [ $# -gt 1 ]; do [ -r \"$2\" ] && { [ $1 = r ] || [ -x \"$2\" ]; } "
                              "|| echo \"$2\"; shift 2; done' sh";
        for (const std::string& p : paths) {
            struct stat st {};
            const bool run = ::stat(p.c_str(), &st) == 0 && (st.st_mode & S_IXUSR);
            command += std::string(run ? " x " : " r ") + ShellQuote(p);
        }
        std::string output;
        if (RunCommand(command, output) != 0)
            return "the check as uid 65534 did not run: " + output;
        std::string report;
        std::size_t at = 0;
        for (std::size_t end; (end = output.find('\n', at)) != std::string::npos; at = end + 1) {
            const std::string path = output.substr(at, end - at);
            const std::string closed = ClosedFolderAbove(path);
            report += "uid 65534 cannot reach " + path +
                      (closed.empty() ? "" : " (the folder " + closed + " is closed to other users)") + "\n";
        }
        return report;
    }

private:
    TempFolder folder_;
};

} // namespace lvtest
