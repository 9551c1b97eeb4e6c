#include "framework/CKWorkingFolder.h"

#include "framework/CKError.h"
#include "platform/LockedFolder.h"
#include "platform/RegularFile.h"
#include "platform/Window.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <tuple>
#include <optional>
#include <utility>
#include <vector>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::mutex gLock;
std::string gFolder; // empty until made
// The open lock file of gFolder, its lock held; -1 when there is none (no
// folder, or a file system that has no locks).
int gLockFd = -1;
// The user action (plat::UserActionCount) during which a failure to make
// the folder was last raised with its box; none yet when empty. The
// program's start, or one command, asks for several working files at once:
// their failures are one, while the next thing the user does (a search the
// user starts, however soon) is told again.
std::optional<std::uint64_t> gFailureTold;

// Removes the folder at the end of the process (a normal exit).
struct RemoveAtExit {
    ~RemoveAtExit() { CKWorkingFolder::Remove(); }
};

// 0 when a folder may be made in `dir`, else why not (an errno value).
int ParentError(const fs::path& dir)
{
    struct stat st;
    if (dir.empty())
        return ENOENT;
    if (::stat(dir.c_str(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    return ::access(dir.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

constexpr char kPrefix[] = "lumivra-";
constexpr char kCannotMake[] = "Unable to create a working folder for temporary files.";
constexpr char kWhereToChoose[] =
    "The folder is made in $XDG_RUNTIME_DIR when it is set, else in $TMPDIR, else in /tmp: set TMPDIR to a "
    "folder you can write in and start the program again.";
// mkdtemp's part of the name: six letters or digits.
constexpr std::size_t kUniqueLength = 6;
// New folders tried in one parent when another start took each one for an
// old folder before its lock was held.
constexpr int kMakeAttempts = 4;

// Where a working folder is made, in the order tried.
std::vector<fs::path> Parents()
{
    std::vector<fs::path> parents;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        parents.emplace_back(runtime);
    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    if (!ec)
        parents.push_back(temp);
    parents.emplace_back("/tmp");
    // Each once: $TMPDIR is often /tmp itself.
    std::vector<fs::path> once;
    for (const fs::path& parent : parents)
        if (std::find(once.begin(), once.end(), parent) == once.end())
            once.push_back(parent);
    return once;
}

// The folder made and its lock file's descriptor (see plat::LockNewFolder).
// When none could be made, `why` lists each folder tried with the system's
// reason, one a line.
std::pair<std::string, int> MakeFolder(std::string& why)
{
    why.clear();
    for (const fs::path& parent : Parents()) {
        int error = ParentError(parent);
        if (error == 0) {
            const std::string pattern = (parent / (kPrefix + std::to_string(::getpid()) + "-XXXXXX")).string();
            if (auto made = plat::MakeLockedFolder(pattern, CKWorkingFolder::kLockFileName, kMakeAttempts);
                !made.first.empty())
                return made;
            error = errno;
        }
        why += "\n" + parent.string() + ": " + std::system_category().message(error);
    }
    return {{}, -1};
}

bool IsAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The process number of a name made by MakeFolder, or 0 when `name` is not
// exactly such a name.
pid_t PidOfFolderName(const char* name, std::size_t length)
{
    const std::size_t prefix = sizeof kPrefix - 1;
    if (length < prefix + 1 + 1 + kUniqueLength || std::memcmp(name, kPrefix, prefix) != 0)
        return 0;
    const std::size_t dash = length - kUniqueLength - 1;
    if (name[dash] != '-')
        return 0;
    for (std::size_t i = dash + 1; i < length; ++i)
        if (!IsAlnum(name[i]))
            return 0;
    // Digits only, no leading zero, no more than a pid_t holds.
    if (name[prefix] == '0' || dash - prefix > 10)
        return 0;
    long long pid = 0;
    for (std::size_t i = prefix; i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9')
            return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    return pid > 0 && pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
}

// Whether process `pid` may still run: only a process that does not exist
// counts as ended (one of another user's answers EPERM).
bool MayRun(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

} // namespace

std::string CKWorkingFolder::Get()
{
    static RemoveAtExit remover;
    std::lock_guard<std::mutex> hold(gLock);
    if (gFolder.empty()) {
        std::string why;
        std::tie(gFolder, gLockFd) = MakeFolder(why);
        if (gFolder.empty()) {
            const std::string text = std::string(kCannotMake) + why + "\n" + kWhereToChoose;
            auto* error = new CKError(text.c_str(), "CKWorkingFolder::Get");
            // The working files asked for by one action fail alike: one box
            // says so, and the others leave their callers to take their own
            // way without another.
            const std::uint64_t action = plat::UserActionCount();
            error->alreadyTold = gFailureTold == action;
            if (!error->alreadyTold)
                gFailureTold = action;
            throw error;
        }
        // Where a save written in place stages its bytes: the program's own
        // folder, which nobody else writes in.
        plat::FileReplacement::SetSpareFolder(gFolder);
    }
    return gFolder;
}

std::string CKWorkingFolder::File(const std::string& fileName)
{
    return Get() + "/" + fileName;
}

void CKWorkingFolder::Remove()
{
    std::lock_guard<std::mutex> hold(gLock);
    if (gFolder.empty())
        return;
    plat::FileReplacement::SetSpareFolder("");
    plat::RemoveFolder(gFolder);
    gFolder.clear();
    // Let go after the folder has gone, so nobody else removes it meanwhile.
    plat::ReleaseFolderLock(std::exchange(gLockFd, -1));
}

int CKWorkingFolder::RemoveStaleIn(const std::string& parent)
{
    // Held throughout: a folder this process makes meanwhile is not taken
    // for an old one of the same process number.
    std::lock_guard<std::mutex> hold(gLock);
    const std::string& own = gFolder;
    const pid_t self = ::getpid();
    return plat::RemoveUnlockedFolders(
        parent,
        [&](const char* name) {
            const pid_t pid = PidOfFolderName(name, std::strlen(name));
            if (pid == 0)
                return false;
            // This process's own folder, when it has made one, is in use.
            return pid == self ? own.empty() || (fs::path(parent) / name) != fs::path(own) : !MayRun(pid);
        },
        kLockFileName);
}

int CKWorkingFolder::ProcessOfFolderName(const std::string& name)
{
    return PidOfFolderName(name.data(), name.size());
}

int CKWorkingFolder::RemoveStale()
{
    int removed = 0;
    // Each folder once, however many of the names lead to it.
    std::set<std::pair<dev_t, ino_t>> seen;
    for (const fs::path& parent : Parents()) {
        struct stat st;
        if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !seen.insert({st.st_dev, st.st_ino}).second)
            continue;
        removed += RemoveStaleIn(parent.string());
    }
    return removed;
}
