#include "platform/LockedFolder.h"

#include "platform/InPlaceWrite.h"

#include "platform/NamedMutex.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace plat {

namespace {

// Deeper than a working folder ever is; a deeper tree is left where it is.
constexpr int kMaxDepth = 16;

// What a folder an ended instance seems to have left says about its use.
enum class Claim {
    NoLockFile, // made by an earlier version: its process number alone tells
    Taken,      // its lock is now this process's: nobody uses it
    InUse,      // its lock is held, or it cannot be told
};

// Takes the lock of the folder `name` in `parentFd`, the directory
// `expected` the caller checked. With Taken, `lockFd` is the open lock file,
// to be closed once the folder has gone.
Claim ClaimFolder(int parentFd, const char* name, const struct stat& expected, const char* lockFile, int& lockFd)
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
    const int fd = ::openat(folderFd, lockFile, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    const int openError = errno;
    ::close(folderFd);
    if (fd < 0)
        return openError == ENOENT ? Claim::NoLockFile : Claim::InUse;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || TryLockFile(fd) != FileLock::Taken) {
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
// checked; anything else found under the name now is left alone. With
// `keepIfHas`, a folder holding a file of that name is left too: an instance
// has just made it and is taking its lock.
bool RemoveTree(int parentFd, const char* name, const struct stat* expected, int depth,
                const char* keepIfHas = nullptr)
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
        if (depth == 0 && keepIfHas && std::strcmp(e->d_name, keepIfHas) == 0) {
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

int LockNewFolder(const std::string& folder, const char* lockFile)
{
    const std::string file = folder + "/" + lockFile;
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    if (const FileLock lock = TryLockFile(fd); lock != FileLock::Taken) {
        if (lock == FileLock::HeldElsewhere) {
            ::close(fd);
            return -1;
        }
        // No locks here (an NFS mount without its lock service): the folder
        // is judged as one an earlier version made.
        ::unlink(file.c_str());
        ::close(fd);
        return kNoFolderLocks;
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

std::pair<std::string, int> MakeLockedFolder(const std::string& pattern, const char* lockFile, int attempts)
{
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::string folder = pattern;
        if (!::mkdtemp(folder.data()))
            break;
        const int lockFd = LockNewFolder(folder, lockFile);
        if (lockFd >= 0 || lockFd == kNoFolderLocks)
            return {folder, lockFd};
        // Gone already, or being removed by whoever holds its lock.
        ::unlink((folder + "/" + lockFile).c_str());
        ::rmdir(folder.c_str());
    }
    return {{}, -1};
}

void ReleaseFolderLock(int lockFd)
{
    if (lockFd < 0)
        return;
    ::flock(lockFd, LOCK_UN);
    ::close(lockFd);
}

bool RemoveFolder(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return false;
    const bool removed = RemoveTree(parentFd, name.c_str(), nullptr, 0);
    ::close(parentFd);
    return removed;
}

int RemoveUnlockedFolders(const std::string& parent, const std::function<bool(const char* name)>& leftBehind,
                          const char* lockFile)
{
    const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return 0;
    DIR* dir = ::fdopendir(parentFd);
    if (!dir) {
        ::close(parentFd);
        return 0;
    }
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(dir))
        if (leftBehind(e->d_name))
            stale.emplace_back(e->d_name);
    const uid_t me = ::geteuid();
    int removed = 0;
    for (const std::string& name : stale) {
        // A folder, not a link to one, and this user's.
        struct stat st;
        if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != me)
            continue;
        // Its owner may live in another namespace or on another machine:
        // only a lock nobody holds tells that nobody uses it.
        int lockFd = -1;
        const Claim claim = ClaimFolder(::dirfd(dir), name.c_str(), st, lockFile, lockFd);
        // A save in place of the process that is gone may have left room
        // reserved in a file: its journal in the folder tells which.
        if (claim != Claim::InUse)
            GiveBackRoomOfDeadSaves(::dirfd(dir), name);
        if (claim != Claim::InUse &&
            RemoveTree(::dirfd(dir), name.c_str(), &st, 0, claim == Claim::Taken ? nullptr : lockFile))
            ++removed;
        if (lockFd >= 0)
            ::close(lockFd);
    }
    ::closedir(dir);
    return removed;
}

} // namespace plat
