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

#include <cstdint>
#include <cstdio>
#include <string>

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
// and the new file takes the old one's place only when it is complete
// (Commit): a reader, or a crash, finds either the old file or the new one,
// never an empty or half-written one. A replacement that fails or is given
// up removes its new file and leaves the old one as it was.
//
// The name is checked as a Write checks it (a folder, pipe, device, socket or
// symbolic link is refused before anything is created). The new file gets
// the old one's permissions (and owner, where the system allows) at once;
// without an old file, those a new file gets.
//
// The new file is ".<name>.<process id>.new" (".<name>.<process id>-2.new",
// ... while this process replaces the same name more than once at a time). A
// regular file left under that name by an ended process of the same id is
// taken over; anything else there refuses the replacement (CannotOpen,
// errno EEXIST).
//
// Any thread; one object is used by one thread at a time.
class FileReplacement {
public:
    FileReplacement() = default;
    // Gives up a replacement not committed.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Creates the new, empty file for `path`. False with `refusal` (and errno
    // for CannotOpen) when it could not; an earlier replacement of this
    // object is given up first.
    bool Begin(const std::string& path, FileRefusal& refusal);
    bool IsActive() const { return !newName_.empty(); }
    // The name being replaced, and the new file's name (for a writer that
    // opens it again by name); both empty while not active.
    const std::string& Target() const { return target_; }
    const std::string& NewName() const { return newName_; }

    // The new file's descriptor, owned here; -1 while not active, or once
    // Stream or Release has taken it.
    int Descriptor() const { return fd_; }
    // The new file as a binary C stream, owned here (made once); null while
    // not active.
    std::FILE* Stream();
    // Begin, then Stream: the new file's stream, or null with `refusal`.
    std::FILE* BeginStream(const std::string& path, FileRefusal& refusal);
    // Hands the descriptor to the caller, who closes it before Commit.
    int Release();

    // Writes out what the stream holds, closes the new file and moves it
    // over the old one. False (errno set) when any of that failed: the new
    // file is then removed and the old one stays.
    bool Commit();
    // Removes the new file; the old one stays as it was.
    void Abandon();

private:
    std::string target_;
    std::string newName_;
    int fd_ = -1;
    std::FILE* stream_ = nullptr;
};

} // namespace plat
