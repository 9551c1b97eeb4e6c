#include "platform/RegularFile.h"

#include "platform/InPlaceWrite.h"
#include "platform/SaveSteps.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/falloc.h>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <stdio.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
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

namespace steps {

namespace {
std::mutex gProbeLock;
std::shared_ptr<FileReplacement::Probe> gProbe;
} // namespace

int Ask(FileReplacement::Step step, const std::string& target, int fd)
{
    std::shared_ptr<FileReplacement::Probe> probe;
    {
        std::lock_guard<std::mutex> hold(gProbeLock);
        probe = gProbe;
    }
    return probe && *probe ? (*probe)(step, target, fd) : 0;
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
// alone: its writer may not have locked it yet. So is every one while the
// name itself is missing: a writer killed while it kept the old file under
// such a name, on a file system without hard links, left the user's only
// copy there.
void SweepLeftovers(int dirFd, const std::string& name)
{
    struct stat named {};
    if (::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
        return;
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


// The folders a save in place stages its bytes in, in the order tried.
std::mutex gSpareLock;
std::string gSpareFolder;

std::vector<std::string> SpareFolders()
{
    std::vector<std::string> folders;
    {
        std::lock_guard<std::mutex> hold(gSpareLock);
        if (!gSpareFolder.empty())
            folders.push_back(gSpareFolder);
    }
    if (const char* temp = std::getenv("TMPDIR"); temp && *temp)
        folders.emplace_back(temp);
    folders.emplace_back("/tmp");
    std::vector<std::string> once;
    for (const std::string& folder : folders)
        if (std::find(once.begin(), once.end(), folder) == once.end())
            once.push_back(folder);
    return once;
}

// The spare folders with the most room first (the order given among those
// with as much): a save in place stages its bytes where they fit best.
std::vector<std::string> SpareFoldersByRoom()
{
    std::vector<std::pair<std::string, unsigned long long>> rooms;
    for (const std::string& folder : SpareFolders()) {
        struct statvfs st {};
        const unsigned long long room = ::statvfs(folder.c_str(), &st) == 0
                                            ? static_cast<unsigned long long>(st.f_bavail) * st.f_frsize
                                            : 0;
        rooms.emplace_back(folder, room);
    }
    std::stable_sort(rooms.begin(), rooms.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<std::string> folders;
    for (auto& [folder, room] : rooms)
        folders.push_back(std::move(folder));
    return folders;
}

int MakeSpareFile(const std::string& target, std::string* where)
{
    int error = ENOENT;
    for (const std::string& folder : SpareFoldersByRoom()) {
        const int dir = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) {
            error = errno;
            continue;
        }
        int fd = -1;
        const int refused = Ask(FileReplacement::Step::Stage, target, dir);
        if (refused == 0)
            fd = ::openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        error = refused != 0 ? refused : errno;
        if (fd < 0 && (error == EOPNOTSUPP || error == EISDIR || error == EINVAL)) {
            for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
                const std::string name = HiddenName("lumivra-save");
                fd = ::openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
                if (fd >= 0)
                    ::unlinkat(dir, name.c_str(), 0);
                else if (errno != EEXIST)
                    break;
            }
            error = errno;
        }
        ::close(dir);
        if (fd >= 0) {
            if (where)
                *where = folder;
            return fd;
        }
    }
    if (where)
        where->clear();
    const int fd = ::memfd_create("lumivra-save", MFD_CLOEXEC);
    if (fd < 0)
        errno = error;
    return fd;
}

// All `bytes` read or written at `at`: `call(done, at)` moves what it can
// of the rest, from `done` bytes on, as pread and pwrite do.
template <typename Call>
bool WholeAt(std::size_t bytes, int64_t at, Call call)
{
    for (std::size_t done = 0; done < bytes;) {
        const ssize_t n = call(done, at + static_cast<int64_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO; // a file that shrank meanwhile, or a device that took nothing
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadAllAt(int fd, char* to, std::size_t bytes, int64_t at)
{
    return WholeAt(bytes, at, [&](std::size_t done, int64_t where) {
        return ::pread(fd, to + done, bytes - done, static_cast<off_t>(where));
    });
}

bool WriteAllAt(int fd, const char* from, std::size_t bytes, int64_t at)
{
    return WholeAt(bytes, at, [&](std::size_t done, int64_t where) {
        return ::pwrite(fd, from + done, bytes - done, static_cast<off_t>(where));
    });
}

// The system copies between the files where it can (copy_file_range: no
// bytes through this process); elsewhere (another file system, memory) they
// go through a buffer.
bool CopyRange(int from, int to, int64_t start, int64_t length, const std::string& target, const FileReplacement::Step* step)
{
    bool bySystem = true;
    std::unique_ptr<char[]> buffer;
    constexpr std::size_t kBuffer = std::size_t{64} << 10;
    for (int64_t at = start; at < start + length;) {
        const int64_t end = std::min(start + length, at + kPiece);
        if (step) {
            if (const int error = Ask(*step, target, to); error != 0) {
                errno = error;
                return false;
            }
        }
        const auto move = [&](std::size_t, int64_t where) -> ssize_t {
            const std::size_t want = static_cast<std::size_t>(end - where);
            if (bySystem) {
                loff_t in = where, out = where;
                const ssize_t n = ::copy_file_range(from, &in, to, &out, want, 0);
                if (n >= 0 || (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP &&
                               errno != EBADF))
                    return n;
                bySystem = false;
                errno = EINTR; // once more, through the buffer
                return -1;
            }
            if (!buffer)
                buffer.reset(new char[kBuffer]); // filled before it is read
            const ssize_t n = ::pread(from, buffer.get(), std::min(want, kBuffer), static_cast<off_t>(where));
            return n > 0 && !WriteAllAt(to, buffer.get(), static_cast<std::size_t>(n), where) ? -1 : n;
        };
        if (!WholeAt(static_cast<std::size_t>(end - at), at, move))
            return false;
        at = end;
    }
    return true;
}

// A descriptor of the regular file `name` in `dirFd`, for a lock on it
// only: opened for reading, or for writing where it may not be read;
// -1 when it is no regular file or cannot be opened.
int OpenToLock(int dirFd, const std::string& name)
{
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return -1;
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    int fd = ::openat(dirFd, name.c_str(), O_RDONLY | flags);
    if (fd < 0 && errno == EACCES)
        fd = ::openat(dirFd, name.c_str(), O_WRONLY | flags);
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        fd = -1;
    }
    return fd;
}

// Removes `name` from `dirFd` while it is still the file `fd` is: only the
// files a replacement made, and only while they are what it made.
void RemoveIfSame(int dirFd, const std::string& name, int fd)
{
    struct stat mine {}, there {};
    if (!name.empty() && fd >= 0 && ::fstat(fd, &mine) == 0 &&
        ::fstatat(dirFd, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(there, mine))
        ::unlinkat(dirFd, name.c_str(), 0);
}

// Whether the file system of `fd` is full, for this user or for anyone.
bool NoRoomLeft(int fd)
{
    struct statvfs st {};
    return ::fstatvfs(fd, &st) == 0 && (st.f_bavail == 0 || st.f_bfree == 0);
}

void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

std::string OwnFolder()
{
    std::lock_guard<std::mutex> hold(gSpareLock);
    return gSpareFolder;
}

} // namespace steps

using namespace steps;

namespace {

FileReplacement::Outcome ResultOf(InPlaceWrite::Result result)
{
    switch (result) {
    case InPlaceWrite::Result::Replaced: return FileReplacement::Outcome::Replaced;
    case InPlaceWrite::Result::Mixed: return FileReplacement::Outcome::Mixed;
    case InPlaceWrite::Result::Untouched: break;
    }
    return FileReplacement::Outcome::Untouched;
}

} // namespace

std::string FileReplacement::ShortOfRoom() const
{
    if (!inPlace_)
        return shortOfRoom_;
    if (!inPlaceWrite_.ShortFolder().empty())
        return inPlaceWrite_.ShortFolder();
    return fd_ >= 0 && !staging_.empty() && NoRoomLeft(fd_) ? staging_ : shortOfRoom_;
}

std::string FileReplacement::RoomWords(int error) const
{
    if (error != ENOSPC && error != EDQUOT)
        return std::string();
    const std::string folder = ShortOfRoom();
    return folder.empty() ? std::string() : " (on the disk of \"" + folder + "\")";
}

void FileReplacement::SetProbe(Probe probe)
{
    std::lock_guard<std::mutex> hold(gProbeLock);
    gProbe = probe ? std::make_shared<Probe>(std::move(probe)) : nullptr;
}

void FileReplacement::SetSpareFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> hold(gSpareLock);
    gSpareFolder = folder;
}

FileReplacement::~FileReplacement()
{
    Abandon();
}

bool FileReplacement::Begin(const std::string& path, FileRefusal& refusal)
{
    Abandon();
    outcome_ = Outcome::Untouched;
    shortOfRoom_.clear();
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
        hadOld_ = true;
        oldDev_ = old.st_dev;
        oldIno_ = old.st_ino;
    }

    dirFd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    dirSyncable_ = dirFd_ >= 0;
    // A folder this user may not read (mode 0300) opens only for its names;
    // it is synced through the file system instead (Finish).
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
    if (!inPlaceWrite_.Open(dirFd_, name_, target_, old)) {
        const int error = errno;
        const FileRefusal kind = error == EAGAIN ? FileRefusal::None : KindOfName(target_, true);
        return Refuse(refusal,
                      kind != FileRefusal::None ? kind
                      : error == ENAMETOOLONG   ? FileRefusal::NameTooLong
                                                : FileRefusal::CannotOpen,
                      -1, error) >= 0;
    }
    // The writers write the staging file, never the old one.
    fd_ = MakeSpareFile(target_, &staging_);
    if (fd_ < 0)
        return Refuse(refusal, FileRefusal::CannotOpen) >= 0;
    return true;
}

std::string FileReplacement::WriteName() const
{
    if (fd_ < 0)
        return std::string();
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
    return fd_ < 0 ? -1 : ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
}

bool FileReplacement::Append(const void* data, std::size_t bytes)
{
    std::lock_guard<std::mutex> hold(appendLock_);
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    return WriteAt(data, bytes);
}

bool FileReplacement::WriteAt(const void* data, std::size_t bytes)
{
    const int64_t end = length_ < 0 ? 0 : length_;
    const bool ok = WriteAllAt(fd_, static_cast<const char*>(data), bytes, end);
    if (ok)
        length_ = end + static_cast<int64_t>(bytes);
    return ok;
}

// Everything written is in the file and on the disk, and the new file has a
// name to be moved from (in place: the old file has room for the new
// content, and its old content is kept).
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
        // A write that failed before leaves only the stream's error flag
        // behind, not its cause; a full disk is by far the likeliest.
        if (std::ferror(stream_))
            errno = NoRoomLeft(fd_) ? ENOSPC : EIO;
        if (std::ferror(stream_) && inPlace_)
            inPlaceWrite_.NoteRoom(fd_, staging_);
        check(!std::ferror(stream_));
        check(std::fflush(stream_) == 0);
        check(std::fclose(stream_) == 0);
        stream_ = nullptr;
    }
    if (whole && inPlace_)
        check(inPlaceWrite_.Prepare(fd_));
    if (whole && !inPlace_)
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

// A name the system will not move a file onto (a file mounted there, as a
// container's configuration file is): written in place, from the new file,
// which goes at the end.
bool FileReplacement::MoveInPlace()
{
    struct stat old {};
    old.st_dev = oldDev_;
    old.st_ino = oldIno_;
    if (!hadOld_ || !inPlaceWrite_.Open(dirFd_, name_, target_, &old)) {
        const int error = hadOld_ ? errno : EBUSY;
        inPlaceWrite_.Close();
        errno = error;
        return false;
    }
    inPlace_ = true;
    return inPlaceWrite_.Prepare(fd_) && WriteInPlace();
}

// The new content over the old file; what the name holds after.
bool FileReplacement::WriteInPlace()
{
    const bool written = inPlaceWrite_.Write(fd_);
    const int error = errno;
    outcome_ = ResultOf(inPlaceWrite_.LastResult());
    placed_ = outcome_ != Outcome::Untouched;
    replacedOld_ = hadOld_;
    errno = error;
    return written;
}

// Locks the old file before it is kept under a name of the leftover form:
// a replacement of the same name meanwhile takes only files nobody holds.
// The lock is on the file, whatever its name becomes.
void FileReplacement::HoldKept()
{
    struct stat held {}, there {};
    const std::string& name = kept_.empty() ? name_ : kept_;
    if (keptLock_ >= 0 && ::fstat(keptLock_, &held) == 0 &&
        ::fstatat(dirFd_, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, there))
        return;
    CloseFd(keptLock_);
    keptLock_ = OpenToLock(dirFd_, name);
    if (keptLock_ >= 0)
        (void)::flock(keptLock_, LOCK_SH | LOCK_NB);
}

// The old file under a second name, to be put back from: a hard link, or
// where the file system has none, the old file itself renamed. False with
// the cause when neither could be made (ENOENT: there is no old file).
bool FileReplacement::KeepOld()
{
    int error = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string keep = HiddenName(name_);
        const int refused = Ask(Step::LinkOld, target_, dirFd_);
        if (refused == 0 && ::linkat(dirFd_, name_.c_str(), dirFd_, keep.c_str(), 0) == 0) {
            kept_ = std::move(keep);
            return true;
        }
        error = refused != 0 ? refused : errno;
        if (error != EEXIST)
            break;
    }
    if (error == ENOENT) {
        errno = error;
        return false;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string keep = HiddenName(name_);
        int moved = ::renameat2(dirFd_, name_.c_str(), dirFd_, keep.c_str(), RENAME_NOREPLACE);
        if (moved != 0 && errno == EINVAL) {
            // A file system without the flag: the random name was free a
            // moment ago.
            struct stat st {};
            if (::fstatat(dirFd_, keep.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                errno = EEXIST;
            else
                moved = ::renameat(dirFd_, name_.c_str(), dirFd_, keep.c_str());
        }
        if (moved == 0) {
            kept_ = std::move(keep);
            keptByRename_ = true;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    return false;
}

// The old file back under its name, where the move that followed KeepOld
// failed.
void FileReplacement::UndoKeep()
{
    if (kept_.empty())
        return;
    if (keptByRename_)
        ::renameat(dirFd_, kept_.c_str(), dirFd_, name_.c_str());
    else
        ::unlinkat(dirFd_, kept_.c_str(), 0);
    kept_.clear();
    keptByRename_ = false;
    CloseFd(keptLock_);
}

bool FileReplacement::Place(bool keepOld)
{
    if (inPlace_)
        return WriteInPlace();
    if (const int error = Ask(Step::Place, target_, fd_); error != 0) {
        errno = error;
        return error == EBUSY && MoveInPlace();
    }
    const auto placed = [&](bool overOld) {
        hidden_.clear();
        placed_ = true;
        replacedOld_ = overOld;
        outcome_ = Outcome::Replaced;
        return true;
    };
    if (keepOld) {
        HoldKept();
        // The two names swap: the old file stays under the hidden name until
        // Finish, to be put back.
        const int cannotSwap = Ask(Step::Exchange, target_, fd_);
        if (cannotSwap != 0)
            errno = cannotSwap;
        if (cannotSwap == 0 && ::renameat2(dirFd_, hidden_.c_str(), dirFd_, name_.c_str(), RENAME_EXCHANGE) == 0) {
            kept_ = hidden_;
            HoldKept();
            return placed(true);
        }
        int error = errno;
        // A file system that cannot swap: the old file gets a second name
        // to be put back from.
        if ((error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) && KeepOld()) {
            HoldKept();
        } else {
            if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP)
                error = errno;
            CloseFd(keptLock_);
            if (error == EBUSY)
                return MoveInPlace();
            if (error != ENOENT) {
                errno = error;
                return false;
            }
            // No old file: the new one may not take the place of one that
            // came meanwhile.
            if (::renameat2(dirFd_, hidden_.c_str(), dirFd_, name_.c_str(), RENAME_NOREPLACE) != 0 &&
                (errno != EINVAL || ::renameat(dirFd_, hidden_.c_str(), dirFd_, name_.c_str()) != 0))
                return false;
            return placed(false);
        }
    }
    if (::renameat(dirFd_, hidden_.c_str(), dirFd_, name_.c_str()) != 0) {
        const int error = errno;
        UndoKeep();
        if (error == EBUSY)
            return MoveInPlace();
        errno = error;
        return false;
    }
    return placed(hadOld_);
}

void FileReplacement::PutBack()
{
    if (!placed_)
        return;
    placed_ = false;
    if (inPlace_) {
        inPlaceWrite_.PutBack();
        outcome_ = ResultOf(inPlaceWrite_.LastResult());
        return;
    }
    if (!kept_.empty()) {
        if (::renameat(dirFd_, kept_.c_str(), dirFd_, name_.c_str()) == 0) {
            kept_.clear();
            keptByRename_ = false;
            outcome_ = Outcome::Untouched;
        }
        CloseFd(keptLock_);
    } else if (!replacedOld_) {
        // There was no old file: the one put there is this replacement's own.
        RemoveIfSame(dirFd_, name_, fd_);
        outcome_ = Outcome::Untouched;
    }
    // Else there was an old file and nothing to put it back from: the new
    // one stays, rather than no file at all.
}

bool FileReplacement::Finish()
{
    if (!kept_.empty())
        ::unlinkat(dirFd_, kept_.c_str(), 0);
    kept_.clear();
    keptByRename_ = false;
    CloseFd(keptLock_);
    placed_ = false;
    bool ok = true;
    int error = 0;
    // The new name itself on the disk: without it a power cut may leave the
    // old name with an empty file on some file systems. A folder this user
    // may not read cannot be synced by itself: its file system is, through
    // the file.
    const int file = inPlace_ ? inPlaceWrite_.Descriptor() : fd_;
    if (!Run(Step::SyncFolder, target_, dirFd_,
             [&] { return dirSyncable_ ? ::fsync(dirFd_) : ::syncfs(file); })) {
        // A folder some file systems cannot sync is no failed save.
        if (errno != EINVAL && errno != EROFS) {
            ok = false;
            error = errno;
        }
    }
    // The new file that could not be moved, where it was written in place.
    RemoveIfSame(dirFd_, hidden_, fd_);
    hidden_.clear();
    if (::close(std::exchange(fd_, -1)) != 0 && ok) {
        ok = false;
        error = errno;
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
    // The first failure is what is reported: putting back may fail too.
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
    // Told after the save has been given up, as the message is made then.
    if (std::string shortFolder = ShortOfRoom(); !shortFolder.empty())
        shortOfRoom_ = std::move(shortFolder);
    DropFile();
    if (dirFd_ >= 0)
        ::close(dirFd_);
    dirFd_ = -1;
    dirSyncable_ = false;
    target_.clear();
    folder_.clear();
    name_.clear();
    inPlace_ = false;
    hadOld_ = false;
    oldDev_ = 0;
    oldIno_ = 0;
}

void FileReplacement::DropFile()
{
    if (stream_)
        std::fclose(stream_);
    stream_ = nullptr;
    if (placed_)
        PutBack();
    inPlaceWrite_.Close();
    RemoveIfSame(dirFd_, hidden_, fd_);
    CloseFd(fd_);
    CloseFd(keptLock_);
    hidden_.clear();
    kept_.clear();
    staging_.clear();
    unnamed_ = placed_ = keptByRename_ = replacedOld_ = false;
    length_ = -1;
}

} // namespace plat
