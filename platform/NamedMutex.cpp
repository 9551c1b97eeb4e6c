#include "platform/NamedMutex.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace plat {

namespace {

std::mutex gDirectoryLock;
std::string gDirectory;

bool IsWritableFolder(const char* path)
{
    return ::access(path, W_OK | X_OK) == 0;
}

} // namespace

FileLock TryLockFile(int fd)
{
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return FileLock::Taken;
        if (errno != EINTR)
            return errno == EWOULDBLOCK ? FileLock::HeldElsewhere : FileLock::Failed;
    }
}

NamedMutex::NamedMutex(std::string name) : name_(std::move(name)) {}

NamedMutex::~NamedMutex()
{
    Unlock();
}

std::string NamedMutex::Directory()
{
    {
        std::lock_guard<std::mutex> hold(gDirectoryLock);
        if (!gDirectory.empty())
            return gDirectory;
    }
    return IsWritableFolder("/run/lock") ? "/run/lock" : "/tmp";
}

void NamedMutex::SetDirectory(const std::string& directory)
{
    std::lock_guard<std::mutex> hold(gDirectoryLock);
    gDirectory = directory;
}

std::string NamedMutex::Path() const
{
    return Directory() + "/" + name_ + ".lock";
}

NamedMutex::Result NamedMutex::TryLock()
{
    if (fd_ >= 0)
        return Result::Taken;
    const std::string path = Path();
    // Never through a link someone planted in the shared folder. A file that
    // another user made may be ours to read only: flock needs no more.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && errno == EACCES)
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        error_ = errno;
        return Result::Failed;
    }
    const FileLock lock = TryLockFile(fd);
    if (lock == FileLock::Taken) {
        fd_ = fd;
        return Result::Taken;
    }
    error_ = errno;
    ::close(fd);
    return lock == FileLock::HeldElsewhere ? Result::HeldElsewhere : Result::Failed;
}

void NamedMutex::Unlock()
{
    if (fd_ < 0)
        return;
    // The file stays: removing it could let two processes lock two different
    // files of the same name.
    ::close(std::exchange(fd_, -1));
}

} // namespace plat
