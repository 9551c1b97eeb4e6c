#include "platform/RegularFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <set>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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
    case FileRefusal::WriteProtected: return "it is write-protected: you may not write to it";
    case FileRefusal::NameTooLong: return "File name too long";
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

std::mutex gProbeLock;
std::shared_ptr<FileReplacement::Probe> gProbe;

// 0 to go on, or the errno value the step fails with.
int Ask(FileReplacement::Step step, const std::string& target, int fd)
{
    std::shared_ptr<FileReplacement::Probe> probe;
    {
        std::lock_guard<std::mutex> hold(gProbeLock);
        probe = gProbe;
    }
    return probe && *probe ? (*probe)(step, target, fd) : 0;
}

// The step's own call, unless the probe fails it first.
template <typename Call>
bool Run(FileReplacement::Step step, const std::string& target, int fd, Call call)
{
    if (const int error = Ask(step, target, fd); error != 0) {
        errno = error;
        return false;
    }
    return call() == 0;
}

constexpr const char kHiddenEnd[] = ".new";
constexpr std::size_t kRandomLength = 6;

// ".<name>.<6 random letters and digits>.new", as mkostemp makes them.
std::string HiddenName(const std::string& name)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[kRandomLength] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // Only uniqueness matters here, not secrecy: O_EXCL tells a taken name.
        static std::atomic<unsigned> counter{0};
        unsigned seed = static_cast<unsigned>(::getpid()) * 2654435761u ^ static_cast<unsigned>(::time(nullptr)) ^
                        (counter.fetch_add(1) * 40503u);
        for (unsigned char& b : bytes) {
            seed = seed * 1103515245u + 12345u;
            b = static_cast<unsigned char>(seed >> 16);
        }
    }
    std::string hidden = "." + name + ".";
    for (unsigned char b : bytes)
        hidden += kAlphabet[b % (sizeof kAlphabet - 1)];
    return hidden + kHiddenEnd;
}

bool IsHiddenNameOf(const std::string& entry, const std::string& name)
{
    const std::string head = "." + name + ".";
    const std::size_t end = sizeof kHiddenEnd - 1;
    if (entry.size() != head.size() + kRandomLength + end || entry.compare(0, head.size(), head) != 0 ||
        entry.compare(entry.size() - end, end, kHiddenEnd) != 0)
        return false;
    for (std::size_t i = head.size(); i < head.size() + kRandomLength; ++i) {
        const char c = entry[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// The new files of `name` that writers which are gone left behind: each
// writer holds a lock on its new file for as long as it lives, so a file
// nobody holds is no longer anyone's. A file younger than a minute is left
// alone: its writer may not have locked it yet.
void SweepLeftovers(int dirFd, const std::string& name)
{
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return;
    }
    const time_t before = ::time(nullptr) - 60;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string entryName = entry->d_name;
        if (!IsHiddenNameOf(entryName, name))
            continue;
        struct stat there {};
        if (::fstatat(dirFd, entryName.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(there.st_mode) ||
            there.st_mtime > before)
            continue;
        const int fd = ::openat(dirFd, entryName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat held {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && held.st_ino == there.st_ino &&
            held.st_dev == there.st_dev)
            ::unlinkat(dirFd, entryName.c_str(), 0);
        ::close(fd);
    }
    ::closedir(dir);
}

std::string ProcName(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// Whether the descriptor can be reached by its name under /proc, which an
// unnamed file needs to be linked in.
bool HasProcName(int fd)
{
    struct stat st {};
    return ::stat(ProcName(fd).c_str(), &st) == 0;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether a new file could not be made for a reason of the folder's (its
// permissions, a sticky folder, a read-only mount), where the old file may
// still be written.
bool FolderRefuses(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

// A list or a value whose size the first call tells; it may grow before
// the second. The kernel bounds both (64 KiB).
template <typename Call>
bool ReadSized(Call call, std::string& into)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = call(nullptr, 0);
        if (size < 0)
            return false;
        into.resize(static_cast<std::size_t>(size));
        const ssize_t got = size == 0 ? 0 : call(into.data(), into.size());
        if (got >= 0) {
            into.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
    errno = ERANGE;
    return false;
}

std::set<std::string> NamesIn(const std::string& list)
{
    std::set<std::string> names;
    for (std::size_t at = 0; at < list.size();) {
        const std::size_t end = std::min(list.find('\0', at), list.size());
        if (end > at)
            names.insert(list.substr(at, end - at));
        at = end + 1;
    }
    return names;
}

// Gives the new file the old one's extended attributes (its access control
// list among them: "setfacl" stores it there) and takes away those the old
// one has not, such as the access list that a folder's default list gives
// every new file. False where one cannot be given or taken: the new file
// would not be the file the user set up, and the old one is written in place.
// Attributes the user cannot see (trusted.*) the user could not keep either.
bool KeepAttributes(int dirFd, const std::string& name, const std::string& path, const struct stat& old, int to)
{
    const int oldFd = ::openat(dirFd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (oldFd < 0)
        return false;
    struct stat st {};
    bool kept = ::fstat(oldFd, &st) == 0 && SameFile(st, old);
    // The file opened, by its name under /proc; without /proc, by its path,
    // whose last part the calls below do not follow.
    const bool byProc = HasProcName(oldFd);
    const std::string from = byProc ? ProcName(oldFd) : path;
    const auto list = [&](char* b, std::size_t n) {
        return byProc ? ::listxattr(from.c_str(), b, n) : ::llistxattr(from.c_str(), b, n);
    };
    const auto get = [&](const char* attribute, char* b, std::size_t n) {
        return byProc ? ::getxattr(from.c_str(), attribute, b, n) : ::lgetxattr(from.c_str(), attribute, b, n);
    };
    std::string names;
    if (kept && !ReadSized(list, names))
        kept = errno == ENOTSUP; // a file system without them: nothing to keep
    const std::set<std::string> oldNames = NamesIn(names);
    std::string newList;
    if (kept && !ReadSized([&](char* b, std::size_t n) { return ::flistxattr(to, b, n); }, newList))
        kept = errno == ENOTSUP && oldNames.empty();
    std::string value;
    std::string newValue;
    for (auto it = oldNames.begin(); kept && it != oldNames.end(); ++it) {
        const char* attribute = it->c_str();
        if (!ReadSized([&](char* b, std::size_t n) { return get(attribute, b, n); }, value)) {
            kept = errno == ENODATA; // taken away since it was listed
            continue;
        }
        if (ReadSized([&](char* b, std::size_t n) { return ::fgetxattr(to, attribute, b, n); }, newValue) &&
            newValue == value)
            continue;
        kept = ::fsetxattr(to, attribute, value.data(), value.size(), 0) == 0;
    }
    for (const std::string& attribute : NamesIn(newList)) {
        if (kept && oldNames.count(attribute) == 0)
            kept = ::fremovexattr(to, attribute.c_str()) == 0 || errno == ENODATA;
    }
    ::close(oldFd);
    return kept;
}

} // namespace

void FileReplacement::SetProbe(Probe probe)
{
    std::lock_guard<std::mutex> hold(gProbeLock);
    gProbe = probe ? std::make_shared<Probe>(std::move(probe)) : nullptr;
}

FileReplacement::~FileReplacement()
{
    Abandon();
}

bool FileReplacement::Begin(const std::string& path, FileRefusal& refusal)
{
    Abandon();
    refusal = FileRefusal::None;
    const auto refuse = [&](FileRefusal why, int error = 0) {
        const int saved = error != 0 ? error : errno;
        Abandon();
        Refuse(refusal, why, -1, saved);
        return false;
    };
    if (path.empty() || path.back() == '/')
        return refuse(FileRefusal::CannotOpen, path.empty() ? ENOENT : EISDIR);
    const std::size_t slash = path.rfind('/');
    folder_ = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    name_ = slash == std::string::npos ? path : path.substr(slash + 1);
    target_ = path;

    struct stat old {};
    bool hadOld = ::lstat(path.c_str(), &old) == 0;
    if (!hadOld && errno == ENAMETOOLONG)
        return refuse(FileRefusal::NameTooLong);
    if (hadOld) {
        if (const FileRefusal kind = KindOf(old); kind != FileRefusal::None)
            return refuse(kind);
        // With the effective ids, as the open would be checked: root, whom
        // the mode does not stop, replaces it as before.
        if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
            if (errno == EACCES)
                return refuse(FileRefusal::WriteProtected);
            if (errno != EROFS)
                return refuse(FileRefusal::CannotOpen);
        }
    }

    dirFd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    dirSyncable_ = dirFd_ >= 0;
    if (dirFd_ < 0)
        dirFd_ = ::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirFd_ < 0)
        return refuse(errno == ENAMETOOLONG ? FileRefusal::NameTooLong : FileRefusal::CannotOpen);

    // The hidden name must fit where the name itself does.
    long nameMax = ::fpathconf(dirFd_, _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = NAME_MAX;
    const bool hiddenFits = name_.size() + 2 + kRandomLength + (sizeof kHiddenEnd - 1) <= static_cast<std::size_t>(nameMax);
    bool inPlace = !hiddenFits || (hadOld && old.st_nlink > 1);
    if (!inPlace && !BeginNewFile(hadOld ? &old : nullptr, inPlace, refusal)) {
        const int error = errno;
        Abandon();
        errno = error;
        return false;
    }
    if (inPlace && !BeginInPlace(hadOld ? &old : nullptr, refusal)) {
        const int error = errno;
        Abandon();
        errno = error;
        return false;
    }
    return true;
}

bool FileReplacement::MakeNewFile(int& error)
{
    if (const int fail = Ask(Step::CreateNew, target_, dirFd_); fail != 0) {
        error = fail;
        return false;
    }
    // What killed writers left: an unnamed new file gets a name just before
    // it is moved, and a writer killed between the two leaves it.
    SweepLeftovers(dirFd_, name_);
#ifdef O_TMPFILE
    const int unnamed = Ask(Step::CreateUnnamed, target_, dirFd_);
    if (unnamed != 0)
        errno = unnamed;
    fd_ = unnamed != 0 ? -1 : ::openat(dirFd_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd_ >= 0 && HasProcName(fd_)) {
        unnamed_ = true;
        // Held for as long as it lives, named or not: see SweepLeftovers.
        (void)::flock(fd_, LOCK_EX | LOCK_NB);
        return true;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
        error = errno;
        return false;
    }
#endif
    // A file system without unnamed files: a named one, locked while it lives.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string hidden = HiddenName(name_);
        fd_ = ::openat(dirFd_, hidden.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd_ >= 0) {
            hidden_ = std::move(hidden);
            (void)::flock(fd_, LOCK_EX | LOCK_NB);
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    error = errno;
    return false;
}

bool FileReplacement::BeginNewFile(const struct stat* old, bool& inPlace, FileRefusal& refusal)
{
    int error = 0;
    if (!MakeNewFile(error)) {
        if (old && FolderRefuses(error)) {
            inPlace = true;
            return true;
        }
        return Refuse(refusal, error == ENAMETOOLONG ? FileRefusal::NameTooLong : FileRefusal::CannotOpen, -1,
                      error) >= 0;
    }
    if (!old)
        return true;
    struct stat made {};
    if (::fstat(fd_, &made) != 0)
        return Refuse(refusal, FileRefusal::CannotOpen) >= 0;
    // The owner, then the attributes, then the mode: a change of owner, and
    // an access list as it is given, may clear the set-id bits that the mode
    // gives back. An owner, a group or an attribute the new file cannot have
    // would change what the user set: the old file is written in place then.
    if (((made.st_uid != old->st_uid || made.st_gid != old->st_gid) && ::fchown(fd_, old->st_uid, old->st_gid) != 0) ||
        Ask(Step::KeepAttributes, target_, fd_) != 0 || !KeepAttributes(dirFd_, name_, target_, *old, fd_)) {
        DropFile();
        inPlace = true;
        return true;
    }
    if (::fchmod(fd_, old->st_mode & 07777) != 0)
        return Refuse(refusal, FileRefusal::CannotOpen) >= 0;
    return true;
}

bool FileReplacement::BeginInPlace(const struct stat* old, FileRefusal& refusal)
{
    // What Abandon may have cleared on the way here.
    if (dirFd_ < 0)
        return Refuse(refusal, FileRefusal::CannotOpen, -1, EBADF) >= 0;
    inPlace_ = true;
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    if (old) {
        fd_ = ::openat(dirFd_, name_.c_str(), O_RDWR | flags);
        if (fd_ < 0 && errno == EACCES)
            fd_ = ::openat(dirFd_, name_.c_str(), O_WRONLY | flags);
    } else {
        fd_ = ::openat(dirFd_, name_.c_str(), O_RDWR | O_CREAT | O_EXCL | flags, 0666);
        createdTarget_ = fd_ >= 0;
    }
    if (fd_ < 0) {
        const int error = errno;
        const FileRefusal kind = KindOfName(target_, true);
        return Refuse(refusal,
                      kind != FileRefusal::None       ? kind
                      : error == ENAMETOOLONG ? FileRefusal::NameTooLong
                                              : FileRefusal::CannotOpen,
                      -1, error) >= 0;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        return Refuse(refusal, FileRefusal::CannotOpen) >= 0;
    if (const FileRefusal kind = KindOf(st); kind != FileRefusal::None)
        return Refuse(refusal, kind) >= 0;
    // Swapped for another file since it was looked at: not the file checked.
    if (old && !SameFile(st, *old))
        return Refuse(refusal, FileRefusal::CannotOpen, -1, EAGAIN) >= 0;
    const int status = ::fcntl(fd_, F_GETFL);
    if (status < 0 || ::fcntl(fd_, F_SETFL, status & ~O_NONBLOCK) != 0)
        return Refuse(refusal, FileRefusal::CannotOpen) >= 0;
    return true;
}

std::string FileReplacement::WriteName() const
{
    if (fd_ < 0)
        return std::string();
    byName_ = true;
    return ProcName(fd_);
}

std::FILE* FileReplacement::Stream()
{
    if (!stream_ && fd_ >= 0) {
        const int copy = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
        if (copy < 0)
            return nullptr;
        stream_ = ::fdopen(copy, "wb");
        if (!stream_)
            ::close(copy);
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
    // A copy shares the file's position: what the writer wrote up to is
    // what the file holds, for a commit in place.
    return fd_ < 0 ? -1 : ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
}

bool FileReplacement::Append(const void* data, std::size_t bytes)
{
    std::lock_guard<std::mutex> hold(appendLock_);
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    if (inPlace_) {
        // Held until Commit: the old file stays whole until then, and a save
        // given up leaves it untouched.
        held_.append(static_cast<const char*>(data), bytes);
        return true;
    }
    return WriteAt(data, bytes);
}

bool FileReplacement::WriteAt(const void* data, std::size_t bytes)
{
    const char* at = static_cast<const char*>(data);
    int64_t end = length_ < 0 ? 0 : length_;
    while (bytes > 0) {
        const ssize_t n = ::pwrite(fd_, at, bytes, static_cast<off_t>(end));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            length_ = end;
            if (n == 0)
                errno = EIO;
            return false;
        }
        at += n;
        bytes -= static_cast<std::size_t>(n);
        end += n;
    }
    length_ = end;
    return true;
}

// Everything written is in the file and on the disk, and the new file has a
// name to be moved from.
bool FileReplacement::Prepare()
{
    if (fd_ < 0) {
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
        const off_t end = ::ftello(stream_);
        if (end >= 0 && end > length_)
            length_ = end;
        check(std::fclose(stream_) == 0);
        stream_ = nullptr;
    } else if (!byName_) {
        // A copy handed out shares the position it ended at; Append keeps
        // its own end.
        const off_t end = ::lseek(fd_, 0, SEEK_CUR);
        length_ = std::max<int64_t>({length_, end, 0});
    }
    if (whole && !held_.empty()) {
        check(WriteAt(held_.data(), held_.size()));
        held_.clear();
    }
    // In place, what the old file held past the new content goes; a file
    // opened again by name was cut by its writer.
    if (whole && inPlace_ && length_ >= 0)
        check(::ftruncate(fd_, static_cast<off_t>(length_)) == 0);
    if (whole)
        check(Run(Step::SyncFile, target_, fd_, [&] { return ::fsync(fd_); }));
    if (whole && unnamed_) {
        // Linked in under a name of its own first: linkat cannot replace.
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string hidden = HiddenName(name_);
            if (::linkat(AT_FDCWD, ProcName(fd_).c_str(), dirFd_, hidden.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                hidden_ = std::move(hidden);
                unnamed_ = false;
                break;
            }
            if (errno != EEXIST)
                break;
        }
        check(!unnamed_);
    }
    if (!whole)
        errno = error;
    return whole;
}

bool FileReplacement::Place(bool keepOld)
{
    if (inPlace_)
        return true;
    if (const int error = Ask(Step::Place, target_, fd_); error != 0) {
        errno = error;
        return false;
    }
    if (keepOld) {
        // The two names swap: the old file stays under the hidden name until
        // Finish, to be put back.
        const int cannotSwap = Ask(Step::Exchange, target_, fd_);
        if (cannotSwap != 0)
            errno = cannotSwap;
        if (cannotSwap == 0 && ::renameat2(dirFd_, hidden_.c_str(), dirFd_, name_.c_str(), RENAME_EXCHANGE) == 0) {
            kept_ = hidden_;
            hidden_.clear();
            placed_ = true;
            return true;
        }
        if (errno == ENOENT) {
            // No old file: the new one may not take the place of one that
            // came meanwhile.
            if (::renameat2(dirFd_, hidden_.c_str(), dirFd_, name_.c_str(), RENAME_NOREPLACE) != 0 &&
                (errno != EINVAL || ::renameat(dirFd_, hidden_.c_str(), dirFd_, name_.c_str()) != 0))
                return false;
            hidden_.clear();
            placed_ = true;
            return true;
        }
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return false;
        // A file system that cannot swap: the old file gets a second name
        // to be put back from.
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string keep = HiddenName(name_);
            if (::linkat(dirFd_, name_.c_str(), dirFd_, keep.c_str(), 0) == 0) {
                kept_ = std::move(keep);
                break;
            }
            if (errno != EEXIST)
                break;
        }
    }
    if (::renameat(dirFd_, hidden_.c_str(), dirFd_, name_.c_str()) != 0) {
        const int error = errno;
        if (!kept_.empty())
            ::unlinkat(dirFd_, kept_.c_str(), 0);
        kept_.clear();
        errno = error;
        return false;
    }
    hidden_.clear();
    placed_ = true;
    return true;
}

void FileReplacement::PutBack()
{
    if (!placed_)
        return;
    if (!kept_.empty()) {
        if (::renameat(dirFd_, kept_.c_str(), dirFd_, name_.c_str()) == 0)
            kept_.clear();
    } else {
        // There was no old file: the one put there is this replacement's own.
        struct stat there {}, mine {};
        if (::fstatat(dirFd_, name_.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd_, &mine) == 0 &&
            SameFile(there, mine))
            ::unlinkat(dirFd_, name_.c_str(), 0);
    }
    placed_ = false;
}

bool FileReplacement::Finish()
{
    if (!kept_.empty())
        ::unlinkat(dirFd_, kept_.c_str(), 0);
    kept_.clear();
    placed_ = false;
    createdTarget_ = false;
    bool ok = ::close(fd_) == 0;
    fd_ = -1;
    int error = ok ? 0 : errno;
    // The new name itself on the disk: without it a power cut may leave the
    // old name with an empty file on some file systems.
    if (dirSyncable_ && !Run(Step::SyncFolder, target_, dirFd_, [&] { return ::fsync(dirFd_); }) && ok) {
        // A folder some file systems cannot sync is no failed save.
        if (errno != EINVAL && errno != EROFS) {
            ok = false;
            error = errno;
        }
    }
    Abandon();
    if (!ok)
        errno = error;
    return ok;
}

bool FileReplacement::Commit()
{
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    if (!Prepare() || !Place(false)) {
        const int error = errno;
        Abandon();
        errno = error;
        return false;
    }
    return Finish();
}

bool FileReplacement::CommitTogether(const std::vector<FileReplacement*>& files)
{
    const auto giveUp = [&](std::size_t placed) {
        const int error = errno;
        for (std::size_t k = placed; k-- > 0;)
            files[k]->PutBack();
        for (FileReplacement* f : files)
            f->Abandon();
        errno = error;
        return false;
    };
    for (FileReplacement* f : files)
        if (!f->Prepare())
            return giveUp(0);
    for (std::size_t k = 0; k < files.size(); ++k)
        if (!files[k]->Place(true))
            return giveUp(k);
    bool ok = true;
    int error = 0;
    for (FileReplacement* f : files) {
        if (!f->Finish() && ok) {
            ok = false;
            error = errno;
        }
    }
    if (!ok)
        errno = error;
    return ok;
}

void FileReplacement::Abandon()
{
    DropFile();
    if (dirFd_ >= 0)
        ::close(dirFd_);
    dirFd_ = -1;
    dirSyncable_ = false;
    target_.clear();
    folder_.clear();
    name_.clear();
    inPlace_ = false;
}

void FileReplacement::DropFile()
{
    if (stream_)
        std::fclose(stream_);
    stream_ = nullptr;
    if (placed_)
        PutBack();
    if (fd_ >= 0) {
        struct stat mine {};
        const bool known = ::fstat(fd_, &mine) == 0;
        // Only the files this replacement made, and only while they are
        // still what it made.
        for (const std::string* made : {&hidden_, createdTarget_ ? &name_ : nullptr}) {
            struct stat there {};
            if (made && !made->empty() && known &&
                ::fstatat(dirFd_, made->c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(there, mine))
                ::unlinkat(dirFd_, made->c_str(), 0);
        }
        ::close(fd_);
    }
    fd_ = -1;
    hidden_.clear();
    kept_.clear();
    createdTarget_ = unnamed_ = placed_ = byName_ = false;
    length_ = -1;
    held_.clear();
}

} // namespace plat
