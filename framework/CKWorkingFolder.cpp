#include "framework/CKWorkingFolder.h"

#include "framework/CKError.h"
#include "platform/NamedMutex.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <tuple>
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

// Removes the folder at the end of the process (a normal exit).
struct RemoveAtExit {
    ~RemoveAtExit() { CKWorkingFolder::Remove(); }
};

bool UsableParent(const fs::path& dir)
{
    std::error_code ec;
    return !dir.empty() && fs::is_directory(dir, ec) && ::access(dir.c_str(), W_OK | X_OK) == 0;
}

constexpr char kPrefix[] = "lumivra-";
// mkdtemp's part of the name: six letters or digits.
constexpr std::size_t kUniqueLength = 6;
// Deeper than a working folder ever is; a deeper tree is left where it is.
constexpr int kMaxDepth = 16;
// New folders tried in one parent when another start took each one for an
// old folder before its lock was held.
constexpr int kMakeAttempts = 4;
// What LockNewFolder answers when the file system has no locks.
constexpr int kNoLocks = -2;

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
    return parents;
}

// Takes the lock of the folder `folder` just made: the open lock file with
// its lock held, kNoLocks when the file system has no locks (the folder is
// left without a lock file, to be judged by its process number), else -1.
//
// Until the lock is held, a start in another process namespace may take the
// new folder for one a killed instance left: it may take the lock first, or
// find no lock file yet and remove the folder. Either way the folder is not
// this instance's; the caller makes another. The descriptor is kept from
// the programs this process starts (O_CLOEXEC): a program that outlived
// this instance would keep its folder in use.
int LockNewFolder(const std::string& folder)
{
    const std::string file = folder + "/" + CKWorkingFolder::kLockFileName;
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    if (const plat::FileLock lock = plat::TryLockFile(fd); lock != plat::FileLock::Taken) {
        if (lock == plat::FileLock::HeldElsewhere) {
            ::close(fd);
            return -1;
        }
        // No locks here (an NFS mount without its lock service): the folder
        // is judged as one an earlier version made.
        ::unlink(file.c_str());
        ::close(fd);
        return kNoLocks;
    }
    // Held, but still the file in the folder: another start may have taken
    // the lock, removed the folder and let go before this one was taken.
    struct stat held, named;
    if (::fstat(fd, &held) != 0 || ::lstat(file.c_str(), &named) != 0 || held.st_dev != named.st_dev ||
        held.st_ino != named.st_ino) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The folder made and its lock file's descriptor (see LockNewFolder).
std::pair<std::string, int> MakeFolder()
{
    for (const fs::path& parent : Parents()) {
        if (!UsableParent(parent))
            continue;
        for (int attempt = 0; attempt < kMakeAttempts; ++attempt) {
            std::string pattern = (parent / (kPrefix + std::to_string(::getpid()) + "-XXXXXX")).string();
            if (!::mkdtemp(pattern.data()))
                break;
            const int lockFd = LockNewFolder(pattern);
            if (lockFd >= 0 || lockFd == kNoLocks)
                return {pattern, lockFd};
            // Gone already, or being removed by whoever holds its lock.
            ::unlink((pattern + "/" + CKWorkingFolder::kLockFileName).c_str());
            ::rmdir(pattern.c_str());
        }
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

// What a folder an ended instance seems to have left says about its use.
enum class Claim {
    NoLockFile, // made by an earlier version: its process number alone tells
    Taken,      // its lock is now this process's: nobody uses it
    InUse,      // its lock is held, or it cannot be told
};

// Takes the lock of the folder `name` in `parentFd`, the directory
// `expected` the caller checked. With Taken, `lockFd` is the open lock file,
// to be closed once the folder has gone.
Claim ClaimFolder(int parentFd, const char* name, const struct stat& expected, int& lockFd)
{
    lockFd = -1;
    const int folderFd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0)
        return Claim::InUse;
    struct stat st;
    if (::fstat(folderFd, &st) != 0 || st.st_dev != expected.st_dev || st.st_ino != expected.st_ino) {
        ::close(folderFd);
        return Claim::InUse;
    }
    // Opened for reading and writing: a lock over NFS wants a file open
    // for writing. Not waiting on a pipe put under the name.
    const int fd =
        ::openat(folderFd, CKWorkingFolder::kLockFileName, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    const int openError = errno;
    ::close(folderFd);
    if (fd < 0)
        return openError == ENOENT ? Claim::NoLockFile : Claim::InUse;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || plat::TryLockFile(fd) != plat::FileLock::Taken) {
        ::close(fd);
        return Claim::InUse;
    }
    lockFd = fd;
    return Claim::Taken;
}

// Removes the directory `name` in the directory `parentFd` with everything in
// it, without following a link anywhere: the directory is opened as the
// entry it is (O_NOFOLLOW), and each entry in it is removed as what it is,
// a link as a link. `expected`, when given, is the directory the caller
// checked; anything else found under the name now is left alone. Unless
// `claimed` (the caller holds the folder's lock), a folder with a lock file
// is left too: an instance has just made it and is taking its lock.
bool RemoveTree(int parentFd, const char* name, const struct stat* expected, int depth, bool claimed = true)
{
    if (depth > kMaxDepth)
        return false;
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || (expected && (st.st_dev != expected->st_dev || st.st_ino != expected->st_ino))) {
        ::close(fd);
        return false;
    }
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    // Read whole first, removed after: the listing does not change under the
    // reading.
    std::vector<std::pair<std::string, bool>> entries;
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        struct stat entry;
        if (::fstatat(::dirfd(dir), e->d_name, &entry, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (depth == 0 && !claimed && std::strcmp(e->d_name, CKWorkingFolder::kLockFileName) == 0) {
            ::closedir(dir);
            return false;
        }
        entries.emplace_back(e->d_name, S_ISDIR(entry.st_mode));
    }
    for (const auto& [entry, isDir] : entries) {
        if (isDir)
            RemoveTree(::dirfd(dir), entry.c_str(), nullptr, depth + 1);
        else
            ::unlinkat(::dirfd(dir), entry.c_str(), 0);
    }
    ::closedir(dir);
    return ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0;
}

} // namespace

std::string CKWorkingFolder::Get()
{
    static RemoveAtExit remover;
    std::lock_guard<std::mutex> hold(gLock);
    if (gFolder.empty()) {
        std::tie(gFolder, gLockFd) = MakeFolder();
        if (gFolder.empty())
            throw new CKError("Unable to create a working folder for temporary files.", "CKWorkingFolder::Get");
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
    std::error_code ec;
    fs::remove_all(gFolder, ec);
    gFolder.clear();
    // Let go after the folder has gone, so nobody else removes it meanwhile.
    // Unlocked explicitly: the lock goes even if a copy of the descriptor
    // lives on in a forked process.
    if (gLockFd >= 0) {
        ::flock(gLockFd, LOCK_UN);
        ::close(gLockFd);
        gLockFd = -1;
    }
}

int CKWorkingFolder::RemoveStaleIn(const std::string& parent)
{
    // Held throughout: a folder this process makes meanwhile is not taken
    // for an old one of the same process number.
    std::lock_guard<std::mutex> hold(gLock);
    const std::string& own = gFolder;
    const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return 0;
    DIR* dir = ::fdopendir(parentFd);
    if (!dir) {
        ::close(parentFd);
        return 0;
    }
    std::vector<std::string> stale;
    const uid_t me = ::geteuid();
    const pid_t self = ::getpid();
    while (const dirent* e = ::readdir(dir)) {
        const pid_t pid = PidOfFolderName(e->d_name, std::strlen(e->d_name));
        if (pid == 0)
            continue;
        // This process's own folder, when it has made one, is in use.
        if (pid == self ? !own.empty() && (fs::path(parent) / e->d_name) == fs::path(own) : MayRun(pid))
            continue;
        stale.emplace_back(e->d_name);
    }
    int removed = 0;
    for (const std::string& name : stale) {
        // A folder, not a link to one, and this user's.
        struct stat st;
        if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != me)
            continue;
        // Its process number may belong to another namespace or machine:
        // only a lock nobody holds tells that nobody uses it.
        int lockFd = -1;
        const Claim claim = ClaimFolder(::dirfd(dir), name.c_str(), st, lockFd);
        if (claim != Claim::InUse && RemoveTree(::dirfd(dir), name.c_str(), &st, 0, claim == Claim::Taken))
            ++removed;
        if (lockFd >= 0)
            ::close(lockFd);
    }
    ::closedir(dir);
    return removed;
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
