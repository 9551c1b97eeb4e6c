#include "platform/InPlaceWrite.h"

#include "platform/Gui.h"

#include "platform/SaveSteps.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/falloc.h>
#include <memory>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace plat {

namespace {

using steps::Ask;
using steps::CloseFd;
using steps::kPiece;
using steps::Run;
using Step = FileReplacement::Step;

constexpr char kJournalHead[] = "lumivra save in place\n";
constexpr char kJournalEnd[] = ".journal";
constexpr std::size_t kJournalMax = 8192;

// The file's data between 0 and `end`, as ranges; false where the file
// system cannot tell data from holes (the whole range is data then).
bool DataOf(int fd, int64_t end, std::vector<std::pair<int64_t, int64_t>>& data)
{
    data.clear();
    for (int64_t at = 0; at < end;) {
        const off_t start = ::lseek(fd, static_cast<off_t>(at), SEEK_DATA);
        if (start < 0) {
            if (errno == ENXIO)
                return true; // only a hole from here on
            data.assign({{0, end}});
            return false;
        }
        if (start >= end)
            return true;
        off_t stop = ::lseek(fd, start, SEEK_HOLE);
        if (stop < 0) {
            data.assign({{0, end}});
            return false;
        }
        stop = std::min<off_t>(stop, static_cast<off_t>(end));
        data.emplace_back(start, stop);
        at = stop;
    }
    return true;
}

// The holes between the data ranges, up to `end`.
std::vector<std::pair<int64_t, int64_t>> HolesOf(const std::vector<std::pair<int64_t, int64_t>>& data, int64_t end)
{
    std::vector<std::pair<int64_t, int64_t>> holes;
    int64_t at = 0;
    for (const auto& [from, to] : data) {
        if (from > at)
            holes.emplace_back(at, from);
        at = to;
    }
    if (at < end)
        holes.emplace_back(at, end);
    return holes;
}

// A hole again where one was: punched, or where the file system cannot
// punch, written with zeros (the bytes as they were, the room not).
bool MakeHole(int fd, int64_t from, int64_t to)
{
    if (::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, from, to - from) == 0)
        return true;
    if (errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
    static const std::string zeros(64 << 10, '\0');
    for (int64_t at = from; at < to;) {
        const std::size_t n = static_cast<std::size_t>(std::min<int64_t>(to - at, zeros.size()));
        if (!steps::WriteAllAt(fd, zeros.data(), n, at))
            return false;
        at += static_cast<int64_t>(n);
    }
    return true;
}

} // namespace

bool InPlaceWrite::Open(int dirFd, const std::string& name, const std::string& target, const struct stat* old)
{
    Close();
    dirFd_ = dirFd;
    name_ = name;
    target_ = target;
    result_ = Result::Untouched;
    shortFolder_.clear();
    if (!old) {
        // Made only at Write, so that a save given up or killed leaves no
        // file behind; whether it can be made is told now.
        const int made = ::openat(dirFd_, name_.c_str(),
                                  O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
        if (made < 0)
            return false;
        steps::RemoveIfSame(dirFd_, name_, made);
        ::close(made);
        made_ = true;
        state_ = State::Opened;
        return true;
    }
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    fd_ = ::openat(dirFd_, name_.c_str(), O_RDWR | flags);
    readable_ = fd_ >= 0;
    if (fd_ < 0 && errno == EACCES)
        fd_ = ::openat(dirFd_, name_.c_str(), O_WRONLY | flags);
    struct stat st {};
    int error = fd_ < 0 || ::fstat(fd_, &st) != 0 ? errno
                : !S_ISREG(st.st_mode)             ? EINVAL
                // Swapped for another file since it was looked at: not the
                // file checked.
                : !steps::SameFile(st, *old) ? EAGAIN
                                             : 0;
    if (error == 0) {
        const int status = ::fcntl(fd_, F_GETFL);
        if (status < 0 || ::fcntl(fd_, F_SETFL, status & ~O_NONBLOCK) != 0)
            error = errno;
    }
    if (error != 0) {
        CloseFd(fd_);
        errno = error;
        return false;
    }
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    state_ = State::Opened;
    return true;
}

void InPlaceWrite::NoteRoom(int fd, const std::string& folder)
{
    // The file's own disk needs no naming: the message names the file.
    struct stat st {};
    const bool own = !made_ && ::fstat(fd, &st) == 0 && st.st_dev == dev_;
    if (shortFolder_.empty() && fd >= 0 && !own && steps::NoRoomLeft(fd))
        shortFolder_ = folder.empty() ? "." : folder;
}

// Saves of one file in place take turns.
bool InPlaceWrite::Lock()
{
    int error = 0;
    // True once the lock is taken or cannot be had at all.
    const auto settled = [&] {
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return error != EWOULDBLOCK;
        }
        error = 0;
        return true;
    };
    bool done = false;
    if (Gui::IsInstalled() && Gui::IsGuiThread()) {
        // The GUI thread goes on serving while the other save finishes:
        // that save may itself wait for something only the GUI gives.
        done = Gui::PumpUntil(settled, kLockWaitMs);
    } else {
        for (int waited = 0; !(done = settled()) && waited < kLockWaitMs; waited += 10) {
            const timespec pause{0, 10 * 1000 * 1000};
            ::nanosleep(&pause, nullptr);
        }
    }
    if (!done) {
        errno = EBUSY;
        return false;
    }
    if (error != 0) {
        errno = error;
        return error == ENOLCK || error == EOPNOTSUPP; // a file system without locks
    }
    state_ = State::Locked;
    return true;
}

// The file's own name where the system tells it (the folder may have been
// named relative to where the program started), for the journal.
bool InPlaceWrite::WriteJournal()
{
    const std::string folder = steps::OwnFolder();
    if (folder.empty())
        return true; // no folder of the program's own, and no sweep to read it
    char at[PATH_MAX] = {};
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(dirFd_)).c_str(), at, sizeof at - 1);
    const std::string path = n > 0 && at[0] == '/' ? std::string(at, static_cast<std::size_t>(n)) + "/" + name_
                                                    : target_;
    if (path.empty() || path[0] != '/' || path.find('\n') != std::string::npos)
        return true; // cannot be named: no sweep can find it, but nothing is lost either
    std::string pattern = folder + "/in-place-XXXXXX" + kJournalEnd;
    const int fd = ::mkostemps(pattern.data(), static_cast<int>(sizeof kJournalEnd - 1), O_CLOEXEC);
    if (fd < 0)
        return true; // a journal that cannot be written costs only the sweep
    const std::string text =
        kJournalHead + std::to_string(static_cast<unsigned long long>(dev_)) + " " +
        std::to_string(static_cast<unsigned long long>(ino_)) + "\n" + path + "\n";
    if (steps::WriteAllAt(fd, text.data(), text.size(), 0))
        journal_ = pattern;
    else
        ::unlink(pattern.c_str());
    ::close(fd);
    return true;
}

void InPlaceWrite::DropJournal()
{
    if (!journal_.empty())
        ::unlink(journal_.c_str());
    journal_.clear();
}

// The room for the new content, so that the write cannot run out of it
// halfway. A file system that cannot reserve (EOPNOTSUPP) goes on
// unreserved: the kept bytes still put the old content back.
bool InPlaceWrite::Reserve()
{
    holesKnown_ = DataOf(fd_, oldSize_, data_);
    (void)WriteJournal();
    state_ = State::Reserved;
    if (newSize_ == 0)
        return true;
    const int refused = Ask(Step::Reserve, target_, fd_);
    if (refused == 0 && ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, newSize_) == 0)
        return true;
    if (refused != 0)
        errno = refused;
    // A full disk of the file's own is told by the file's name.
    return errno == EOPNOTSUPP || errno == ENOSYS;
}

// The old bytes the new content goes over: only data, at their own offsets.
bool InPlaceWrite::Keep()
{
    // A file this user may write but not read (mode 0200) cannot be copied:
    // only the reservation stands between it and a write that fails halfway.
    // Refusing it instead would refuse a save the user may make.
    if (!readable_)
        return true;
    if (const int refused = Ask(Step::SaveOld, target_, fd_); refused != 0) {
        errno = refused;
        return false;
    }
    int64_t bytes = 0;
    for (const auto& [from, to] : data_)
        bytes += to - from;
    std::string folder;
    keptFd_ = bytes <= kPiece ? ::memfd_create("lumivra-kept", MFD_CLOEXEC) : -1;
    if (keptFd_ < 0)
        keptFd_ = steps::MakeSpareFile(target_, &folder);
    if (keptFd_ < 0)
        return false;
    for (const auto& [from, to] : data_) {
        if (!steps::CopyRange(fd_, keptFd_, from, to - from, target_, nullptr)) {
            const int error = errno;
            if (error == ENOSPC || error == EDQUOT)
                NoteRoom(keptFd_, folder);
            CloseFd(keptFd_);
            errno = error;
            return false;
        }
    }
    kept_ = true;
    state_ = State::Kept;
    return true;
}

bool InPlaceWrite::Prepare(int staging)
{
    struct stat st {};
    if (::fstat(staging, &st) != 0)
        return false;
    newSize_ = st.st_size;
    if (made_)
        return true; // no old content to keep
    if (!Lock())
        return false;
    // Measured under the lock: the content a save that came first left.
    if (::fstat(fd_, &st) != 0)
        return false;
    oldSize_ = st.st_size;
    if (!Reserve() || !Keep()) {
        const int error = errno;
        Undo();
        errno = error;
        return false;
    }
    return true;
}

// No old file (a name too long for a new file beside it): made now, and
// removed again when its content cannot be written whole.
bool InPlaceWrite::WriteNew(int staging)
{
    fd_ = ::openat(dirFd_, name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd_ < 0)
        return false;
    static constexpr Step kWriteIn = Step::WriteIn;
    if (!steps::CopyRange(staging, fd_, 0, newSize_, target_, &kWriteIn) ||
        !Run(Step::SyncFile, target_, fd_, [&] { return ::fsync(fd_); })) {
        const int error = errno;
        steps::RemoveIfSame(dirFd_, name_, fd_);
        CloseFd(fd_);
        errno = error;
        return false;
    }
    state_ = State::Written;
    result_ = Result::Replaced;
    return true;
}

// The new content over the old, from its start, cut to its length and on
// the disk; when any of that fails, the kept bytes go back.
bool InPlaceWrite::Write(int staging)
{
    if (made_)
        return WriteNew(staging);
    static constexpr Step kWriteIn = Step::WriteIn;
    state_ = State::Writing;
    const auto cut = [&] { return ::ftruncate(fd_, static_cast<off_t>(newSize_)); };
    if (!steps::CopyRange(staging, fd_, 0, newSize_, target_, &kWriteIn) || !Run(Step::Cut, target_, fd_, cut) ||
        !Run(Step::SyncFile, target_, fd_, [&] { return ::fsync(fd_); })) {
        const int error = errno;
        Undo();
        errno = error;
        return false;
    }
    state_ = State::Written;
    result_ = Result::Replaced;
    DropJournal();
    return true;
}

// The kept bytes back where they were, the holes again where they were, and
// the file cut to its old length (which gives back the room reserved past
// it). False when the old content could not be put back whole.
bool InPlaceWrite::WriteBack()
{
    bool ok = kept_ && Run(Step::WriteBack, target_, fd_, [] { return 0; });
    for (std::size_t k = 0; ok && k < data_.size(); ++k)
        ok = steps::CopyRange(keptFd_, fd_, data_[k].first, data_[k].second - data_[k].first, target_, nullptr);
    if (ok && holesKnown_)
        for (const auto& [from, to] : HolesOf(data_, oldSize_))
            ok = ok && (from >= newSize_ || MakeHole(fd_, from, to));
    // The old length whatever came before: a file part old, part new is not
    // made longer than it was.
    ok = ::ftruncate(fd_, static_cast<off_t>(oldSize_)) == 0 && ok;
    // What a reader finds is the old content from here on; a sync that
    // fails now cannot be helped.
    (void)::fsync(fd_);
    return ok;
}

// The room reserved given back: the holes it filled punched again, and the
// file cut to its own length, which frees what lies past it.
void InPlaceWrite::GiveBackRoom()
{
    if (holesKnown_)
        for (const auto& [from, to] : HolesOf(data_, oldSize_))
            if (from < newSize_)
                (void)::fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, from, to - from);
    (void)::ftruncate(fd_, static_cast<off_t>(oldSize_));
}

void InPlaceWrite::Undo()
{
    switch (state_) {
    case State::Reserved:
    case State::Kept:
        GiveBackRoom();
        result_ = Result::Untouched;
        break;
    case State::Writing:
    case State::Written:
        result_ = WriteBack() ? Result::Untouched : Result::Mixed;
        break;
    case State::Closed:
    case State::Opened:
    case State::Locked:
        break;
    }
    if (state_ != State::Closed && state_ != State::Opened)
        state_ = State::Locked;
    DropJournal();
}

void InPlaceWrite::PutBack()
{
    if (made_) {
        if (state_ == State::Written) {
            steps::RemoveIfSame(dirFd_, name_, fd_);
            result_ = Result::Untouched;
            state_ = State::Opened;
        }
        return;
    }
    if (state_ == State::Written)
        Undo();
}

void InPlaceWrite::Close()
{
    if (state_ != State::Written)
        Undo();
    DropJournal();
    CloseFd(keptFd_);
    CloseFd(fd_); // lets go of the lock
    state_ = State::Closed;
    data_.clear();
    holesKnown_ = kept_ = made_ = readable_ = false;
    oldSize_ = newSize_ = 0;
    dev_ = 0;
    ino_ = 0;
    dirFd_ = -1;
}

void GiveBackRoomOfDeadSaves(int parentFd, const std::string& name)
{
    const int folderFd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0)
        return;
    DIR* dir = ::fdopendir(folderFd);
    if (!dir) {
        ::close(folderFd);
        return;
    }
    const std::size_t endLength = sizeof kJournalEnd - 1;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string file = entry->d_name;
        if (file.size() <= endLength || file.compare(file.size() - endLength, endLength, kJournalEnd) != 0)
            continue;
        const int journal = ::openat(::dirfd(dir), file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (journal < 0)
            continue;
        std::string text(kJournalMax, '\0');
        const ssize_t n = ::read(journal, text.data(), text.size());
        ::close(journal);
        if (n <= 0 || static_cast<std::size_t>(n) >= kJournalMax)
            continue;
        text.resize(static_cast<std::size_t>(n));
        // "<head><dev> <ino>\n<path>\n", each checked before it is used.
        const std::size_t head = sizeof kJournalHead - 1;
        if (text.compare(0, head, kJournalHead) != 0 || text.back() != '\n')
            continue;
        const std::size_t line = text.find('\n', head);
        const std::size_t space = text.find(' ', head);
        if (line == std::string::npos || space == std::string::npos || space > line)
            continue;
        const auto number = [&](std::size_t from, std::size_t to, unsigned long long& value) {
            if (to <= from || to - from > 20)
                return false;
            value = 0;
            for (std::size_t i = from; i < to; ++i) {
                if (text[i] < '0' || text[i] > '9' || value > (ULLONG_MAX - 9) / 10)
                    return false;
                value = value * 10 + static_cast<unsigned>(text[i] - '0');
            }
            return true;
        };
        unsigned long long dev = 0, ino = 0;
        if (!number(head, space, dev) || !number(space + 1, line, ino))
            continue;
        const std::string path = text.substr(line + 1, text.size() - line - 2);
        if (path.empty() || path[0] != '/' || path.find('\n') != std::string::npos)
            continue;
        const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
        int fd = ::open(path.c_str(), O_RDWR | flags);
        if (fd < 0 && errno == EACCES)
            fd = ::open(path.c_str(), O_WRONLY | flags);
        if (fd < 0)
            continue;
        struct stat st {};
        // Only the file the journal names, and only while no save of it
        // runs: cut to its own length, which changes none of its bytes. The
        // length is read under the lock: a save of the file by another
        // program that ended before it was taken keeps its new end.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == static_cast<dev_t>(dev) &&
            st.st_ino == static_cast<ino_t>(ino) && Ask(Step::Sweep, path, fd) == 0 &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0)
            (void)::ftruncate(fd, st.st_size);
        ::close(fd);
    }
    ::closedir(dir);
}

} // namespace plat
