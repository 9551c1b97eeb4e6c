#pragma once
// A machine-wide lock with a name, held by at most one process at a time: a
// lock file "<directory>/<name>.lock" held with flock(). The system releases
// it when the holder closes it or ends, however it ends, so a crashed holder
// never blocks the next one. Two holders in one process exclude each other
// too (each opens the file afresh).
//
// The directory is the machine's shared lock directory (/run/lock, else
// /tmp), the same for every user, so one name serves everyone logged on.
// Tests point it elsewhere.

#include <string>

namespace plat {

enum class FileLock {
    Taken,         // the caller holds the lock now
    HeldElsewhere, // another open file description holds it
    Failed,        // the file system cannot lock it (errno says why)
};

// Takes the exclusive advisory lock (flock) of the open file `fd` without
// waiting; a signal that interrupts it does not count as an answer. The lock
// goes with the last descriptor of the open file, however the process ends.
FileLock TryLockFile(int fd);

class NamedMutex {
public:
    enum class Result {
        Taken,         // this object holds the lock now
        HeldElsewhere, // another holder has it
        Failed,        // the lock file cannot be opened or locked (Error())
    };

    explicit NamedMutex(std::string name);
    // Releases the lock if held.
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Takes the lock without waiting. Taken again when this object holds it.
    Result TryLock();
    void Unlock();
    bool IsHeld() const { return fd_ >= 0; }
    int Error() const { return error_; }
    // The lock file of this name.
    std::string Path() const;

    // The directory of the lock files. An empty `directory` restores the
    // machine's own; any thread, before locks are taken.
    static std::string Directory();
    static void SetDirectory(const std::string& directory);

private:
    std::string name_;
    int fd_ = -1;
    int error_ = 0;
};

} // namespace plat
