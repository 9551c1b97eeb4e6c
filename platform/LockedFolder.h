#pragma once
// Folders that a process owns for as long as it holds the advisory lock
// (flock, see TryLockFile) of a file inside them, and their removal without
// ever following a link: the low-level half of a per-instance working folder.
// What a folder is called, where it is made and when one counts as left
// behind is the caller's to decide.

#include <functional>
#include <string>
#include <sys/stat.h>

namespace plat {

// What MakeLockedFolder and LockNewFolder answer for the lock when the file
// system has no locks: the folder is left without a lock file.
constexpr int kNoFolderLocks = -2;

// Takes the lock of the folder `folder` just made, in its file `lockFile`:
// the open lock file with its lock held, kNoFolderLocks when the file system
// has no locks, else -1.
//
// Until the lock is held, a start in another process namespace may take the
// new folder for one a killed instance left: it may take the lock first, or
// find no lock file yet and remove the folder. Either way the folder is not
// this instance's; the caller makes another. The descriptor is kept from
// the programs this process starts (O_CLOEXEC): a program that outlived
// this instance would keep its folder in use.
int LockNewFolder(const std::string& folder, const char* lockFile);

// Makes a new folder from `pattern` (ending in "XXXXXX", mkdtemp) and takes
// its lock, trying again up to `attempts` times when another start took the
// folder first. The folder and its lock (see LockNewFolder); an empty name
// when none could be made.
std::pair<std::string, int> MakeLockedFolder(const std::string& pattern, const char* lockFile, int attempts);

// Lets go of a lock LockNewFolder took. Unlocked explicitly: the lock goes
// even if a copy of the descriptor lives on in a forked process.
void ReleaseFolderLock(int lockFd);

// Removes the folder `path` with everything in it, links inside it as links;
// a link named `path` stays. Whether it went.
bool RemoveFolder(const std::string& path);

// Removes, in `parent`, each folder that `leftBehind` (given the entry's
// name) takes for one left behind, that this user owns, that is a folder and
// not a link to one, and whose lock file `lockFile` nobody holds, with
// everything in it. A folder without a lock file is removed as well, unless
// one appears while it is being removed (an instance has just made it and is
// taking its lock). Returns how many folders went; what cannot be removed
// stays quietly.
int RemoveUnlockedFolders(const std::string& parent, const std::function<bool(const char* name)>& leftBehind,
                          const char* lockFile);

} // namespace plat
