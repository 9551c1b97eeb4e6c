#pragma once
// Opening a file that someone named (the user in a file dialog, a remote
// client, a settings file) for the program's own reading or writing of it.
// Any thread; no Qt.
//
// Only a regular file is ever opened:
// - A folder, a pipe (FIFO), a device or a socket is refused at once, before
//   it is opened, so a name such as /dev/zero or a FIFO nobody writes to
//   cannot make a reader wait or read for good. The name is opened without
//   waiting (O_NONBLOCK) and looked at again through the open descriptor
//   (fstat), so a file swapped for something else in between is refused too.
// - A write (Write, Append, Update) never follows a symbolic link in the
//   file's own name component (O_NOFOLLOW); links among the folders above it
//   are followed as usual. A read follows links: reading through one harms
//   nothing.
// - Write empties the file only after it has passed every check, so a
//   refused save leaves the file it would have replaced as it was.
// - A read may be bounded: a file larger than maxBytes is refused. The caller
//   still reads no further than the bound, as the file may grow meanwhile.
//
// A refusal is told by its kind; RefusalReason gives the words for a message.

#include "platform/InPlaceWrite.h"

#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

struct stat;

namespace plat {

enum class FileAccess {
    Read,   // an existing file, from its start ("rb")
    Update, // an existing file, read and written in place ("r+b")
    Write,  // created, or emptied once it has passed the checks ("wb")
    Append, // created, or written at its end ("ab")
};

enum class FileRefusal {
    None,         // opened
    CannotOpen,   // the system would not open it (no such file, no permission, ...)
    SymbolicLink, // a write to a name that is a symbolic link
    Folder,
    Pipe,
    Device,
    Socket,
    NotRegular,   // any other kind of file that is not a regular file
    TooLarge,     // a read of a file larger than its bound
    WriteProtected, // a replacement of a file this user may not write
    NameTooLong,  // a name longer than the file system allows
};

// A descriptor (close-on-exec) of the regular file `path`, or -1 with
// `refusal` telling why (errno is left as the failing call set it for
// CannotOpen). maxBytes below 0: no bound.
int OpenRegularFile(const std::string& path, FileAccess access, FileRefusal& refusal, int64_t maxBytes = -1);

// The same as a C stream (binary; Append writes at the end), or null.
std::FILE* OpenRegularStream(const std::string& path, FileAccess access, FileRefusal& refusal,
                             int64_t maxBytes = -1);

// Words for a refusal, to follow a message that names the file: "it is a
// device, not a regular file". maxBytes is the bound a TooLarge refusal was
// given. Empty for None and CannotOpen (the caller's own message says it).
std::string RefusalReason(FileRefusal refusal, int64_t maxBytes = -1);

} // namespace plat

namespace plat {

// Writing a file whole or not at all. The bytes go to a new file beside the
// one named (same folder, so the move is a rename within one file system),
// and the new file takes the old one's place only when it is complete and on
// the disk (Commit: the new file is synced, moved, then the folder synced):
// a reader, or a crash, finds either the old file or the new one, never an
// empty or half-written one. A replacement that fails or is given up removes
// its new file and leaves the old one as it was.
//
// The name is checked as a Write checks it (a folder, pipe, device, socket or
// symbolic link is refused before anything is created), and a file this user
// may not write (its mode, or another user's file) is refused as
// WriteProtected: a replacement would otherwise go round its permissions.
// The new file gets the old one's permissions, owner and group at once;
// without an old file, those a new file gets.
//
// Where a new file cannot be made beside the old one (a folder this user may
// not write, a sticky folder, a name too long for the hidden new name), where
// a new file would change what the user set (an owner or group the new file
// cannot keep, a file with more than one hard link), or where the system will
// not move another file onto the name (a file mounted there: EBUSY at the
// move), the old file is written in place instead, as a text editor does: it
// keeps its inode, links, owner and attributes. The writers never write into
// it: they write a staging file without a name (in the spare folder, $TMPDIR
// or /tmp, whichever has the most room, see SetSpareFolder; else in memory),
// exactly as they would a new file. Commit then writes it over the old file
// (InPlaceWrite, which tells the steps and their undo): two saves in place
// of one file take turns; the room the new content needs is reserved in the
// old file itself, only the old bytes the new content goes over are kept
// (the data, not the holes, of a sparse file), and the new content goes over
// the old from its start, the file is cut to it and synced. When there is
// no room, the commit fails before the old file is touched; when the write,
// the cut or the sync fails, the kept bytes are written back
// and the old length restored. Only a kill or a crash during that write
// itself may leave the old file part old, part new; the room a killed save
// reserved and had not written (but for at most the 64 KiB it was writing)
// is given back at the next start, inside the file too. (A file this
// user may write but not read cannot be copied: only the room reserved keeps
// its write from failing halfway, and LastOutcome() tells when it did.)
// ShortOfRoom() names the other disk that was full. InPlace() tells, from
// Begin to the commit, which way is taken; a file mounted over the name is
// found only at the move.
//
// The new file has no name while it is written where the file system allows
// (O_TMPFILE): a killed writer leaves nothing behind. It gets a name just
// before it is moved, and elsewhere from the start: ".<name>.<random>.new",
// made so that no other replacement can take it (O_EXCL), and locked (flock)
// while its writer lives. A later replacement of the same name removes such
// files once they are unlocked and a minute old, and only while the name
// itself is there, so the new files of killed writers do not pile up; it
// removes no other file it did not make.
//
// Any thread; one object is used by one thread at a time, but for Append.
class FileReplacement {
public:
    FileReplacement() = default;
    // Gives up a replacement not committed.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // The folder for the staging files of saves written in place, the copies
    // of the old bytes they keep and their journals: the program's own
    // temporary folder, once it exists. Each file goes to the one of it,
    // $TMPDIR and /tmp whose disk has the most room; where no folder takes
    // a file, it is held in memory (memfd). Without it no journal is kept.
    // Any thread.
    static void SetSpareFolder(const std::string& folder);

    // Makes the new, empty file for `path` (in place: opens the old one and
    // makes the staging file). False with `refusal` (and errno for
    // CannotOpen) when it could not; an earlier replacement of this object is
    // given up first.
    bool Begin(const std::string& path, FileRefusal& refusal);
    bool IsActive() const { return fd_ >= 0; }
    bool InPlace() const { return inPlace_; }
    // The name being replaced; empty while not active.
    const std::string& Target() const { return target_; }
    // A name that opens the file being written again, for a writer that
    // opens it by name (an export's writers, from their threads): the open
    // descriptor's name under /proc/self/fd. In place it is the staging
    // file's: "wb" empties only that. Empty while not active.
    std::string WriteName() const;

    // The file being written (the new file, or in place the staging file),
    // owned here; -1 while not active.
    int Descriptor() const { return fd_; }
    // The same as a binary C stream at its start, owned here (made once);
    // null while not active.
    std::FILE* Stream();
    // Begin, then Stream: the file's stream, or null with `refusal`.
    std::FILE* BeginStream(const std::string& path, FileRefusal& refusal);
    // A descriptor of the file for the caller (an image writer), at its
    // start, which the caller closes before Commit; -1 when none can be made.
    int Release();
    // Writes `bytes` at the end of what was appended so far; any thread.
    bool Append(const void* data, std::size_t bytes);

    // Writes out what the stream holds and syncs the file; the new file takes
    // the old one's place and the folder is synced (in place: the content is
    // copied over the old file as told above). False (errno set) when any of
    // that failed; Outcome() then tells what the name holds.
    bool Commit();
    // Removes the new file (in place: the staging file); the old one stays
    // as it was.
    void Abandon();

    // What the name holds after the last Commit or CommitTogether of this
    // object (Untouched before one).
    enum class Outcome {
        Untouched, // the old file as it was, or still no file where there was none
        Replaced,  // the new content; after a failed commit, one whose folder (or
                   // file) could not be synced afterwards: a power cut may yet
                   // take it
        Mixed,     // in place, the write failed and the old content could not
                   // be put back (a file this user may not read, or a second
                   // failure): part old, part new
    };
    Outcome LastOutcome() const { return outcome_; }

    // In place, the folder on another disk than the file's whose disk was
    // found full: where the staging file lies, or where the old bytes were
    // to be kept. Empty otherwise (the file's own disk is told by the file's
    // name). For a message that names the disk that is short.
    std::string ShortOfRoom() const;
    // The words a message adds after the system's reason for `error` (a
    // full disk) to say which disk is short: " (on the disk of \"<folder>\")";
    // empty for another error, or where the file's own disk is the one.
    std::string RoomWords(int error) const;

    // The replacements of several files, whole or not at all together (an
    // export's pair), in the order given: each new file takes its place, and
    // when one cannot, those already in place are put back (a file written
    // in place from the copy of its old content), so that the old files
    // stay, all of them, or the new ones come, all of them. Where the file
    // system cannot swap two names at once (renameat2 RENAME_EXCHANGE), the
    // old file is first kept under a second name: a hard link, or where the
    // file system has none, the old file itself renamed. The old file kept
    // is locked (flock) while it is, so that a replacement of the same name
    // meanwhile does not take it for a leftover. False (errno set, the
    // first failure's): every replacement is given up; each one's Outcome()
    // tells what its name holds.
    static bool CommitTogether(const std::vector<FileReplacement*>& files);

    // For the tests: each step of every replacement asks `probe` first, with
    // the step, the target and the descriptor the step acts on (the file, or
    // the folder for the creation steps, Stage, LinkOld and SyncFolder); a
    // probe that answers an errno value makes the step fail as the system
    // would (EOPNOTSUPP for CreateUnnamed: a file system without unnamed
    // files; EINVAL for Exchange: one that cannot swap two names; EPERM for
    // LinkOld: one without hard links; EBUSY for Place: a name the system
    // will not move a file onto; any for KeepAttributes: an attribute of the
    // old file the new one cannot have; EOPNOTSUPP for Stage: a folder
    // without unnamed files, another value: a folder that takes no staging
    // file; EOPNOTSUPP for Reserve: a file system that cannot reserve).
    // In place: Reserve, SaveOld (the copy of the old bytes kept), WriteIn
    // (asked before each MiB of the new content written over the old),
    // Cut, SyncFile and WriteBack (the kept bytes written back) act on the
    // old file. Sweep: a start's sweep of the folder of a process that is
    // gone, on the file a journal of its saves in place names, once it has
    // checked the file and before it takes the file's lock (an error skips
    // the file). Null: no probe.
    enum class Step {
        CreateNew,
        CreateUnnamed,
        SyncFile,
        Exchange,
        Place,
        SyncFolder,
        KeepAttributes,
        Stage,
        Reserve,
        SaveOld,
        WriteIn,
        Cut,
        WriteBack,
        LinkOld,
        Sweep,
    };
    using Probe = std::function<int(Step step, const std::string& target, int fd)>;
    static void SetProbe(Probe probe);

private:
    bool BeginNewFile(const struct stat* old, bool& inPlace, FileRefusal& refusal);
    bool BeginInPlace(const struct stat* old, FileRefusal& refusal);
    bool MakeNewFile(int& error);
    bool Prepare();
    bool Place(bool keepOld);
    bool KeepOld();
    void UndoKeep();
    void HoldKept();
    bool MoveInPlace();
    bool WriteInPlace();
    void PutBack();
    bool Finish();
    void DropFile();
    bool WriteAt(const void* data, std::size_t bytes);

    std::string target_;
    std::string folder_; // the target's folder, for messages
    std::string name_;   // the target's name in its folder
    int dirFd_ = -1;
    bool dirSyncable_ = false;
    int fd_ = -1;                // the new file, or in place the staging file
    std::FILE* stream_ = nullptr;
    bool inPlace_ = false;
    bool hadOld_ = false;        // there was a file under the name at Begin
    dev_t oldDev_ = 0;           // ... this one
    ino_t oldIno_ = 0;
    bool unnamed_ = false;       // O_TMPFILE, not yet linked
    std::string hidden_;         // the new file's name in the folder, while it has one
    std::string kept_;           // the old file's name while it can be put back
    bool keptByRename_ = false;  // kept_ is the old file's only name
    int keptLock_ = -1;          // holds a lock on the old file while it is kept
    bool replacedOld_ = false;   // Place put the new file where an old one was
    bool placed_ = false;
    int64_t length_ = -1;        // what was written, where known
    std::mutex appendLock_;
    Outcome outcome_ = Outcome::Untouched;
    // In place: the old file, written over at the commit, and the folder the
    // staging file lies in (empty: in memory).
    InPlaceWrite inPlaceWrite_;
    std::string staging_;
    std::string shortOfRoom_; // ShortOfRoom() of a save given up
};

} // namespace plat
