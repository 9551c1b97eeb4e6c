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
