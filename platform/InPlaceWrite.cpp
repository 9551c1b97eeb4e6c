#include "platform/InPlaceWrite.h"

#include "platform/Gui.h"

#include "platform/SaveSteps.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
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
// A journal names at most this many holes: with its path (below PATH_MAX)
// it stays below kJournalMax.
constexpr std::size_t kJournalHoles = 128;
constexpr std::size_t kJournalMax = 16384;
// How far the new content has been written: a fixed width, so that it is
// moved on with one small write over the same bytes.
constexpr int kMarkDigits = 20;
constexpr char kMarkWord[] = "written ";
// The new content goes over the old in steps of this size, the mark moved on
// before each: a kill leaves at most this much of the room reserved taken
// above what was written. Small beside a piece, large beside the journal's
// write that moves the mark.
constexpr int64_t kMarkStep = 64 << 10;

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

// At most `most` ranges that cover `holes`: where there are more, the holes
// nearest each other are named as one range, the data between them with
// them. The sweep punches only the blocks of a range that read as zeros, so
// joined data loses at most the room of blocks that held only zeros; their
// bytes stay what they were.
std::vector<std::pair<int64_t, int64_t>> Coarsened(const std::vector<std::pair<int64_t, int64_t>>& holes,
                                                   std::size_t most)
{
    if (holes.size() <= most || most == 0)
        return holes;
    // The widest stretches of data between holes stay apart; the others are
    // joined over.
    std::vector<std::size_t> apart(holes.size() - 1);
    for (std::size_t k = 0; k < apart.size(); ++k)
        apart[k] = k + 1;
    const auto gap = [&](std::size_t k) { return holes[k].first - holes[k - 1].second; };
    std::stable_sort(apart.begin(), apart.end(), [&](std::size_t a, std::size_t b) { return gap(a) > gap(b); });
    apart.resize(most - 1);
    std::sort(apart.begin(), apart.end());
    std::vector<std::pair<int64_t, int64_t>> joined;
    std::size_t first = 0;
    for (std::size_t k = 0; k <= apart.size(); ++k) {
        const std::size_t next = k < apart.size() ? apart[k] : holes.size();
        joined.emplace_back(holes[first].first, holes[next - 1].second);
        first = next;
    }
    return joined;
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

// What a sweep needs should this process be killed with the room reserved,
// written before it is: the file, named as the system tells it (the folder
// may have been named relative to where the program started), its old and
// new lengths, the holes of the old file the reservation may fill, and how
// far the new content has been written (MarkWritten):
//
//   lumivra save in place
//   <dev> <ino>
//   <path>
//   length <old length> <new length>
//   hole <from> <to>          (as many as there are, at most kJournalHoles)
//   written <kMarkDigits digits>
bool InPlaceWrite::WriteJournal()
{
    const std::string folder = steps::OwnFolder();
    if (folder.empty())
        return true; // no folder of the program's own, and no sweep to read it
    char at[PATH_MAX] = {};
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(dirFd_)).c_str(), at, sizeof at - 1);
    const std::string path = n > 0 && at[0] == '/' ? std::string(at, static_cast<std::size_t>(n)) + "/" + name_
                                                    : target_;
    if (path.empty() || path[0] != '/' || path.find('\n') != std::string::npos || path.size() >= PATH_MAX)
        return true; // cannot be named: no sweep can find it, but nothing is lost either
    // The reservation reaches the new length rounded up to a whole block; a
    // piece more covers any block, and costs the sweep no more reading.
    const int64_t reach =
        newSize_ >= oldSize_ - kPiece ? oldSize_ : newSize_ + (kPiece - newSize_ % kPiece) % kPiece;
    std::vector<std::pair<int64_t, int64_t>> holes;
    if (holesKnown_)
        for (const auto& [from, to] : HolesOf(data_, oldSize_))
            if (from < reach)
                holes.emplace_back(from, std::min(to, reach));
    const auto number = [](int64_t value) { return std::to_string(static_cast<long long>(value)); };
    std::string text = kJournalHead + std::to_string(static_cast<unsigned long long>(dev_)) + " " +
                       std::to_string(static_cast<unsigned long long>(ino_)) + "\n" + path + "\nlength " +
                       number(oldSize_) + " " + number(newSize_) + "\n";
    for (const auto& [from, to] : Coarsened(holes, kJournalHoles))
        text += "hole " + number(from) + " " + number(to) + "\n";
    text += kMarkWord;
    const std::size_t mark = text.size();
    text += std::string(kMarkDigits, '0') + "\n";
    std::string pattern = folder + "/in-place-XXXXXX" + kJournalEnd;
    const int fd = ::mkostemps(pattern.data(), static_cast<int>(sizeof kJournalEnd - 1), O_CLOEXEC);
    if (fd < 0)
        return true; // a journal that cannot be written costs only the sweep
    if (!steps::WriteAllAt(fd, text.data(), text.size(), 0)) {
        ::unlink(pattern.c_str());
        ::close(fd);
        return true;
    }
    journal_ = pattern;
    journalFd_ = fd;
    markAt_ = static_cast<int64_t>(mark);
    return true;
}

// Moved on before each piece of the new content is written, so that all that
// may hold new bytes lies below the mark, which the sweep leaves alone. Not
// synced: after a crash the mark may lag, and the sweep still changes no
// byte (it punches only zeros). A mark that cannot be moved takes the
// journal with it: the sweep then gives nothing back rather than the blocks
// of new data.
void InPlaceWrite::MarkWritten(int64_t end)
{
    if (journalFd_ < 0)
        return;
    char digits[kMarkDigits + 1] = {};
    std::snprintf(digits, sizeof digits, "%0*lld", kMarkDigits, static_cast<long long>(end));
    if (!steps::WriteAllAt(journalFd_, digits, kMarkDigits, markAt_))
        DropJournal();
}

void InPlaceWrite::DropJournal()
{
    if (!journal_.empty())
        ::unlink(journal_.c_str());
    journal_.clear();
    CloseFd(journalFd_);
    markAt_ = -1;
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
    state_ = State::Writing;
    // A piece at a time, each asked for first, in steps with the mark moved
    // on before each.
    bool written = true;
    for (int64_t at = 0; written && at < newSize_; at += kPiece) {
        written = Run(Step::WriteIn, target_, fd_, [] { return 0; });
        const int64_t end = std::min(newSize_, at + kPiece);
        for (int64_t from = at; written && from < end; from += kMarkStep) {
            const int64_t to = std::min(end, from + kMarkStep);
            MarkWritten(to);
            written = steps::CopyRange(staging, fd_, from, to - from, target_, nullptr);
        }
    }
    const auto cut = [&] { return ::ftruncate(fd_, static_cast<off_t>(newSize_)); };
    if (!written || !Run(Step::Cut, target_, fd_, cut) ||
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

namespace {

// What the journal of a save that is gone tells, each number checked.
struct DeadSave {
    dev_t dev = 0;
    ino_t ino = 0;
    std::string path;
    // Written by a version that named the file alone: only the cut.
    bool holesTold = false;
    int64_t oldSize = 0;
    int64_t newSize = 0;
    std::vector<std::pair<int64_t, int64_t>> holes;
    int64_t written = 0;
};

// A journal's lines (see WriteJournal), or false for anything else: another
// version's, a torn one, a file someone put there.
bool ReadJournal(const std::string& text, DeadSave& save)
{
    if (text.empty() || text.back() != '\n')
        return false;
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    // Whole numbers of at most 20 digits, up to `most`.
    const auto number = [](const std::string& digits, unsigned long long most, unsigned long long& value) {
        if (digits.empty() || digits.size() > 20)
            return false;
        value = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9' || value > (ULLONG_MAX - 9) / 10)
                return false;
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        return value <= most;
    };
    // "<word><a> <b>", or "<word><a>" where `b` is null.
    const auto numbers = [&](const std::string& line, const std::string& word, unsigned long long most,
                             unsigned long long& a, unsigned long long* b) {
        if (line.compare(0, word.size(), word) != 0)
            return false;
        const std::string rest = line.substr(word.size());
        const std::size_t space = rest.find(' ');
        if (!b)
            return space == std::string::npos && number(rest, most, a);
        return space != std::string::npos && number(rest.substr(0, space), most, a) &&
               number(rest.substr(space + 1), most, *b);
    };
    constexpr auto kMost = static_cast<unsigned long long>(INT64_MAX);
    unsigned long long a = 0, b = 0;
    if (lines.size() < 3 || lines[0] + "\n" != kJournalHead || !numbers(lines[1], "", ULLONG_MAX, a, &b))
        return false;
    save.dev = static_cast<dev_t>(a);
    save.ino = static_cast<ino_t>(b);
    if (static_cast<unsigned long long>(save.dev) != a || static_cast<unsigned long long>(save.ino) != b)
        return false;
    save.path = lines[2];
    if (save.path.empty() || save.path[0] != '/')
        return false;
    if (lines.size() == 3)
        return true;
    if (lines.size() < 5 || lines.size() > 5 + kJournalHoles || !numbers(lines[3], "length ", kMost, a, &b))
        return false;
    save.holesTold = true;
    save.oldSize = static_cast<int64_t>(a);
    save.newSize = static_cast<int64_t>(b);
    // Each hole inside the old file, after the one before it.
    int64_t after = 0;
    for (std::size_t k = 4; k + 1 < lines.size(); ++k) {
        if (!numbers(lines[k], "hole ", kMost, a, &b))
            return false;
        const auto from = static_cast<int64_t>(a), to = static_cast<int64_t>(b);
        if (from < after || to <= from || to > save.oldSize)
            return false;
        save.holes.emplace_back(from, to);
        after = to;
    }
    if (!numbers(lines.back(), kMarkWord, kMost, a, nullptr) || static_cast<int64_t>(a) > save.newSize)
        return false;
    save.written = static_cast<int64_t>(a);
    return true;
}

// Punches the whole blocks between `from` and `to` that read as zeros, each
// piece as soon as it is read: the room a dead save reserved there goes,
// and no byte changes. False where the file system punches no holes.
bool PunchZeros(int fd, int64_t from, int64_t to, int64_t block)
{
    const int64_t size = std::max<int64_t>(block, 64 << 10);
    std::unique_ptr<char[]> piece(new char[static_cast<std::size_t>(size)]);
    const auto zeros = [](const char* bytes, int64_t n) {
        return n == 0 || (bytes[0] == 0 && std::memcmp(bytes, bytes + 1, static_cast<std::size_t>(n - 1)) == 0);
    };
    const auto punch = [&](int64_t at, int64_t end) {
        return at >= end || ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, at, end - at) == 0 ||
               (errno != EOPNOTSUPP && errno != ENOSYS);
    };
    if (from > INT64_MAX - block)
        return true;
    // A block that holds bytes below `from` is not the reservation's alone.
    for (int64_t at = (from + block - 1) / block * block; at < to;) {
        const int64_t n = std::min(size, to - at);
        if (!steps::ReadAllAt(fd, piece.get(), static_cast<std::size_t>(n), at))
            return true; // shorter than its length said: left as it is
        int64_t run = 0; // where the zeros from here on began, within the piece
        for (int64_t k = 0; k < n; k += block) {
            const int64_t length = std::min(block, n - k);
            if (zeros(piece.get() + k, length))
                continue;
            if (!punch(at + run, at + k))
                return false;
            run = k + length;
        }
        if (!punch(at + run, at + n))
            return false;
        at += n;
    }
    return true;
}

// The room a dead save reserved in its file given back, decided on only
// under the file's lock: a save of the same file by another program that
// ended before it was taken has its content whole. Only the file the
// journal names, regular, and only while no save of it runs (the lock
// without waiting); nothing of it below the mark, where the save may have
// written; in the holes it may have filled only blocks of zeros; then the
// file cut to its own length, which frees what lies past it. No byte
// changes. A file this user may write but not read is only cut.
void GiveBackRoomOf(const DeadSave& save)
{
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    int fd = ::open(save.path.c_str(), O_RDWR | flags);
    const bool readable = fd >= 0;
    if (fd < 0 && errno == EACCES)
        fd = ::open(save.path.c_str(), O_WRONLY | flags);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == save.dev && st.st_ino == save.ino &&
        Ask(Step::Sweep, save.path, fd) == 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0) {
        const int64_t length = st.st_size;
        const int64_t block = st.st_blksize >= 512 && st.st_blksize <= kPiece &&
                                      (st.st_blksize & (st.st_blksize - 1)) == 0
                                  ? st.st_blksize
                                  : 4096;
        // Where the file system punches no holes, the cut is all there is.
        bool punching = readable && save.holesTold;
        for (const auto& [from, to] : save.holes) {
            const int64_t at = std::max(from, save.written), end = std::min(to, length);
            if (punching && at < end)
                punching = PunchZeros(fd, at, end, block);
        }
        (void)::ftruncate(fd, static_cast<off_t>(length));
    }
    ::close(fd); // lets go of the lock
}

} // namespace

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
        struct stat st {};
        std::string text;
        // Read whole, and no more than a journal ever is.
        if (::fstat(journal, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
            st.st_size < static_cast<off_t>(kJournalMax)) {
            text.resize(static_cast<std::size_t>(st.st_size));
            if (!steps::ReadAllAt(journal, text.data(), text.size(), 0))
                text.clear();
        }
        ::close(journal);
        DeadSave save;
        if (ReadJournal(text, save))
            GiveBackRoomOf(save);
    }
    ::closedir(dir);
}

} // namespace plat
