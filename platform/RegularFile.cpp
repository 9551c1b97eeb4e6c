#include "platform/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

// What a file of this status is, as far as opening it goes; None for a
// regular file.
FileRefusal KindOf(const struct stat& st)
{
    if (S_ISREG(st.st_mode))
        return FileRefusal::None;
    if (S_ISLNK(st.st_mode))
        return FileRefusal::SymbolicLink;
    if (S_ISDIR(st.st_mode))
        return FileRefusal::Folder;
    if (S_ISFIFO(st.st_mode))
        return FileRefusal::Pipe;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return FileRefusal::Device;
    if (S_ISSOCK(st.st_mode))
        return FileRefusal::Socket;
    return FileRefusal::NotRegular;
}

// What the name stands for now: the link itself for a write, what it leads
// to for a read. None when there is nothing by that name (or it cannot be
// looked at: open tells why then).
FileRefusal KindOfName(const std::string& path, bool write)
{
    struct stat st {};
    const int r = write ? ::lstat(path.c_str(), &st) : ::stat(path.c_str(), &st);
    return r == 0 ? KindOf(st) : FileRefusal::None;
}

bool TooLarge(const struct stat& st, int64_t maxBytes)
{
    return maxBytes >= 0 && static_cast<int64_t>(st.st_size) > maxBytes;
}

int Refuse(FileRefusal& out, FileRefusal why, int fd = -1, int error = 0)
{
    if (fd >= 0)
        ::close(fd);
    out = why;
    if (error != 0)
        errno = error;
    return -1;
}

} // namespace

int OpenRegularFile(const std::string& path, FileAccess access, FileRefusal& refusal, int64_t maxBytes)
{
    refusal = FileRefusal::None;
    if (path.empty())
        return Refuse(refusal, FileRefusal::CannotOpen, -1, ENOENT);
    const bool write = access != FileAccess::Read;
    const bool bounded = access == FileAccess::Read;

    // Refused before anything is opened: opening a device or a pipe may
    // itself wait or do something.
    {
        struct stat st {};
        const int r = write ? ::lstat(path.c_str(), &st) : ::stat(path.c_str(), &st);
        if (r == 0) {
            if (const FileRefusal kind = KindOf(st); kind != FileRefusal::None)
                return Refuse(refusal, kind);
            if (bounded && TooLarge(st, maxBytes))
                return Refuse(refusal, FileRefusal::TooLarge);
        }
    }

    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    switch (access) {
    case FileAccess::Read: flags |= O_RDONLY; break;
    case FileAccess::Update: flags |= O_RDWR | O_NOFOLLOW; break;
    case FileAccess::Write: flags |= O_WRONLY | O_CREAT | O_NOFOLLOW; break;
    case FileAccess::Append: flags |= O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW; break;
    }
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        // The name may have changed since it was looked at (a link put in
        // its place is ELOOP, a pipe without a reader ENXIO, a folder
        // EISDIR): say what it is now when it is no regular file.
        const int error = errno;
        const FileRefusal kind = KindOfName(path, write);
        return Refuse(refusal, kind != FileRefusal::None ? kind : FileRefusal::CannotOpen, -1, error);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return Refuse(refusal, FileRefusal::CannotOpen, fd, errno);
    if (const FileRefusal kind = KindOf(st); kind != FileRefusal::None)
        return Refuse(refusal, kind, fd);
    if (bounded && TooLarge(st, maxBytes))
        return Refuse(refusal, FileRefusal::TooLarge, fd);
    // A regular file: waiting or not makes no difference to it, but the
    // stream above it is an ordinary one.
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0)
        return Refuse(refusal, FileRefusal::CannotOpen, fd, errno);
    if (access == FileAccess::Write && ::ftruncate(fd, 0) != 0)
        return Refuse(refusal, FileRefusal::CannotOpen, fd, errno);
    return fd;
}

std::FILE* OpenRegularStream(const std::string& path, FileAccess access, FileRefusal& refusal, int64_t maxBytes)
{
    const int fd = OpenRegularFile(path, access, refusal, maxBytes);
    if (fd < 0)
        return nullptr;
    // fdopen never empties the file; OpenRegularFile did so for Write.
    const char* mode = access == FileAccess::Read     ? "rb"
                       : access == FileAccess::Update ? "r+b"
                       : access == FileAccess::Write  ? "wb"
                                                      : "ab";
    std::FILE* stream = ::fdopen(fd, mode);
    if (!stream) {
        const int error = errno;
        ::close(fd);
        refusal = FileRefusal::CannotOpen;
        errno = error;
    }
    return stream;
}

std::string RefusalReason(FileRefusal refusal, int64_t maxBytes)
{
    switch (refusal) {
    case FileRefusal::SymbolicLink: return "it is a symbolic link, and nothing is written through a link";
    case FileRefusal::Folder: return "it is a folder, not a file";
    case FileRefusal::Pipe: return "it is a pipe (FIFO), not a regular file";
    case FileRefusal::Device: return "it is a device, not a regular file";
    case FileRefusal::Socket: return "it is a socket, not a regular file";
    case FileRefusal::NotRegular: return "it is not a regular file";
    case FileRefusal::TooLarge: {
        constexpr int64_t kMiB = int64_t{1} << 20;
        if (maxBytes >= kMiB && maxBytes % kMiB == 0)
            return "it is larger than " + std::to_string(maxBytes / kMiB) + " MiB";
        if (maxBytes >= 0)
            return "it is larger than " + std::to_string(maxBytes) + " bytes";
        return "it is too large";
    }
    case FileRefusal::None:
    case FileRefusal::CannotOpen: break;
    }
    return std::string();
}

namespace {

// The new files this process is writing: two replacements of one name at once
// (two saves of one settings file) each get a new file of their own.
std::mutex gNewNamesLock;
std::set<std::string> gNewNames;

std::string ReserveNewName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string stem = folder + "." + name + "." + std::to_string(::getpid());
    std::lock_guard<std::mutex> hold(gNewNamesLock);
    for (int k = 1;; ++k) {
        std::string candidate = stem + (k > 1 ? "-" + std::to_string(k) : std::string()) + ".new";
        if (gNewNames.insert(candidate).second)
            return candidate;
    }
}

void FreeNewName(const std::string& name)
{
    std::lock_guard<std::mutex> hold(gNewNamesLock);
    gNewNames.erase(name);
}

} // namespace

FileReplacement::~FileReplacement()
{
    Abandon();
}

bool FileReplacement::Begin(const std::string& path, FileRefusal& refusal)
{
    Abandon();
    refusal = FileRefusal::None;
    if (path.empty() || path.back() == '/')
        return Refuse(refusal, FileRefusal::CannotOpen, -1, path.empty() ? ENOENT : EISDIR) >= 0;
    struct stat old {};
    const bool hadOld = ::lstat(path.c_str(), &old) == 0;
    if (hadOld) {
        if (const FileRefusal kind = KindOf(old); kind != FileRefusal::None)
            return Refuse(refusal, kind) >= 0;
    }
    std::string newName = ReserveNewName(path);
    // A regular file under the new name is what an ended process of the same
    // id left; anything else is not the program's to remove.
    struct stat there {};
    if (::lstat(newName.c_str(), &there) == 0) {
        if (!S_ISREG(there.st_mode) || ::unlink(newName.c_str()) != 0) {
            FreeNewName(newName);
            return Refuse(refusal, FileRefusal::CannotOpen, -1, EEXIST) >= 0;
        }
    }
    const int fd = ::open(newName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        const int error = errno;
        FreeNewName(newName);
        return Refuse(refusal, FileRefusal::CannotOpen, -1, error) >= 0;
    }
    if (hadOld) {
        // The owner first: a change of owner may clear the set-id bits that
        // the mode then gives back. A user who may not give the file away
        // keeps it as a file of their own.
        [[maybe_unused]] const int owned = ::fchown(fd, old.st_uid, old.st_gid);
        if (::fchmod(fd, old.st_mode & 07777) != 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(newName.c_str());
            FreeNewName(newName);
            return Refuse(refusal, FileRefusal::CannotOpen, -1, error) >= 0;
        }
    }
    target_ = path;
    newName_ = std::move(newName);
    fd_ = fd;
    return true;
}

std::FILE* FileReplacement::Stream()
{
    if (!stream_ && fd_ >= 0) {
        stream_ = ::fdopen(fd_, "wb");
        if (stream_)
            fd_ = -1;
    }
    return stream_;
}

std::FILE* FileReplacement::BeginStream(const std::string& path, FileRefusal& refusal)
{
    if (!Begin(path, refusal))
        return nullptr;
    if (std::FILE* stream = Stream())
        return stream;
    const int error = errno;
    Abandon();
    refusal = FileRefusal::CannotOpen;
    errno = error;
    return nullptr;
}

int FileReplacement::Release()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

bool FileReplacement::Commit()
{
    if (newName_.empty()) {
        errno = EBADF;
        return false;
    }
    bool whole = true;
    int error = 0;
    const auto check = [&](bool ok) {
        if (!ok && whole) {
            whole = false;
            error = errno;
        }
    };
    if (stream_) {
        // A write that failed before (a full disk) leaves only the stream's
        // error flag behind.
        if (std::ferror(stream_))
            errno = EIO;
        check(!std::ferror(stream_));
        check(std::fflush(stream_) == 0);
        check(::fsync(::fileno(stream_)) == 0);
        check(std::fclose(stream_) == 0);
        stream_ = nullptr;
    } else if (fd_ >= 0) {
        check(::fsync(fd_) == 0);
        check(::close(fd_) == 0);
        fd_ = -1;
    }
    if (whole)
        check(::rename(newName_.c_str(), target_.c_str()) == 0);
    if (!whole) {
        Abandon();
        errno = error;
        return false;
    }
    FreeNewName(newName_);
    newName_.clear();
    target_.clear();
    return true;
}

void FileReplacement::Abandon()
{
    if (stream_)
        std::fclose(stream_);
    else if (fd_ >= 0)
        ::close(fd_);
    stream_ = nullptr;
    fd_ = -1;
    if (!newName_.empty()) {
        ::unlink(newName_.c_str());
        FreeNewName(newName_);
    }
    newName_.clear();
    target_.clear();
}

} // namespace plat
