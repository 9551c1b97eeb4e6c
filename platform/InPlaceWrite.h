#pragma once
// Writing a file's new content over its old content, in the same file (its
// inode, links, owner and attributes stay): what a save does where a new
// file cannot take the old one's place (see FileReplacement). Inside
// platform only; one object is used by one thread at a time.
//
// The writers never write the old file: they write a staging file without a
// name (FileReplacement). Its content goes over the old one only at the
// commit, in these steps, each undone as told when a later one fails:
//
//   Opened       the old file is open (or, where there is none, its name is
//                known to be free; the file is made at Write).
//   Locked       an exclusive lock (flock) on the old file, held to the end:
//                two saves of one file in place take turns, so that the put
//                back of one that fails never goes over the content of one
//                that finished meanwhile. Another save waits for it (at most
//                kLockWait), then fails with EBUSY.
//   Reserved     a journal in the program's own folder (SetSpareFolder)
//                names the file, its old and new lengths and the holes of
//                the old file the reservation may fill; then the room the
//                new content needs is reserved in the file itself
//                (fallocate, size kept), so that the write cannot run out
//                of room halfway. Undo: the holes of a sparse old file that
//                the reservation filled are punched again and the file is
//                cut to its old length, which gives back the room reserved
//                past its end; then the journal goes. A process killed at
//                any step from here on leaves its journal: the next start's
//                sweep of the working folders of instances that are gone
//                (GiveBackRoomOfDeadSaves) gives back the room reserved that
//                the save had not written, inside the file and past its
//                end, without changing a byte.
//   Kept         the old bytes the new content will go over or cut away,
//                and only those: the old file's data, its holes left out
//                (SEEK_DATA/SEEK_HOLE). They go to a file without a name,
//                sparse as the old one: in memory up to 1 MiB, else in the
//                spare folder whose disk has the most room.
//   Written      the new content over the old, the file cut to it, then
//                synced; the journal goes. Before each 64 KiB of the new
//                content is written, the journal's mark is moved past it:
//                all that may hold new bytes lies below the mark, which the
//                sweep leaves alone. Undo (the write, the cut or the sync
//                failed; or another file of an export could not take its
//                place): the kept bytes go back, the holes that were there
//                are punched again, the file is cut to its old length and
//                synced. When the old bytes cannot be put back (none kept: a
//                file this user may write but not read; or a second
//                failure), the file is part old, part new, and Result()
//                says so.
//
// A save that runs short of room on a disk other than the file's own says
// which: ShortFolder() names the folder whose file system is full (the
// staging folder, or the one the old bytes were to be kept in). The file's
// own disk is told by the file's name.

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

struct stat;

namespace plat {

class InPlaceWrite {
public:
    enum class Result { Untouched, Replaced, Mixed };

    InPlaceWrite() = default;
    ~InPlaceWrite() { Close(); }
    InPlaceWrite(const InPlaceWrite&) = delete;
    InPlaceWrite& operator=(const InPlaceWrite&) = delete;

    // Opens the file `name` of the folder `dirFd` (which stays the caller's)
    // that was `old` when it was looked at, for reading too where this user
    // may; without `old`, tells whether the file can be made. False with
    // errno (EAGAIN: the name is now another file).
    bool Open(int dirFd, const std::string& name, const std::string& target, const struct stat* old);
    bool IsOpen() const { return state_ != State::Closed; }

    // Locked, Reserved and Kept for the content of `staging`: nothing of the
    // old file is changed for good. False with errno (all undone).
    bool Prepare(int staging);
    // Written; false with errno when it failed (undone as far as it can be:
    // see Result()).
    bool Write(int staging);
    // The old content back after a Write that succeeded. Result() tells.
    void PutBack();
    // Ends the write: what is not written is undone, the lock let go.
    void Close();

    Result LastResult() const { return result_; }
    // The file written (the old file, or the one made); -1 before.
    int Descriptor() const { return fd_; }
    // The folder, not on the file's own disk, whose disk was found full
    // when the last step failed; empty when none was.
    const std::string& ShortFolder() const { return shortFolder_; }
    // Marks `folder` as the one short of room when the disk of `fd` is full.
    void NoteRoom(int fd, const std::string& folder);

    // How long a save waits for another save in place of the same file.
    static constexpr int kLockWaitMs = 30000;

private:
    enum class State {
        Closed,    // nothing open
        Opened,    // the old file open, or its name free
        Locked,    // the lock held
        Reserved,  // room reserved in the old file, journal written
        Kept,      // the old bytes to be overwritten kept
        Writing,   // new bytes going over the old ones
        Written,   // the new content in the file and on the disk
    };
    bool Lock();
    bool WriteJournal();
    void MarkWritten(int64_t end);
    void DropJournal();
    bool Reserve();
    bool Keep();
    bool WriteNew(int staging);
    void Undo();
    bool WriteBack();
    void GiveBackRoom();

    State state_ = State::Closed;
    Result result_ = Result::Untouched;
    std::string target_;
    std::string name_;
    int dirFd_ = -1;           // the caller's
    int fd_ = -1;              // the old file (or the one made)
    bool readable_ = false;
    bool made_ = false;        // no old file: this write makes it
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    int64_t oldSize_ = 0;
    int64_t newSize_ = 0;
    // The old file's data (all of it goes over or is cut away): [at, end)
    // each.
    std::vector<std::pair<int64_t, int64_t>> data_;
    bool holesKnown_ = false;  // data_ tells holes apart (else it is one range)
    int keptFd_ = -1;          // the kept bytes, at their own offsets
    bool kept_ = false;
    std::string journal_;      // its path while it is there
    int journalFd_ = -1;       // ... open, for the mark
    int64_t markAt_ = -1;      // where the mark's digits lie in it
    std::string shortFolder_;
};

// Gives back the room that saves in place of a process that is gone left
// reserved in their files, as their journals in that process's own folder
// `name` of `parentFd` name them. Before the folder is removed. A journal is
// read as untrusted: one that is not what a save writes, each number in its
// range, is passed over. Each file is the one a journal names (its device
// and inode, a regular file), and is looked at only under its lock, taken
// without waiting (a save of it that runs keeps it as it is): the blocks of
// the holes the journal names, above its mark, that read as zeros are
// punched, then the file is cut to its own length, which frees what was
// reserved past its end. No byte changes: another program may have written
// the file since. Where the file cannot be read or holes cannot be punched,
// the cut is all. A journal names at most 128 holes: where the reservation
// may have filled more, the holes nearest each other are named as one range
// with the data between them, of which only blocks of zeros may lose their
// room (their bytes stay zeros).
void GiveBackRoomOfDeadSaves(int parentFd, const std::string& name);

} // namespace plat
