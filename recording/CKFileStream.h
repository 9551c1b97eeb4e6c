#pragma once
// A buffered C stream for the recording readers and writers: closed on every
// way out of a scope (so an error never leaves a file open), 64-bit positions
// (recordings above 2 GB), and writes whose every step reports failure, so a
// full disk is noticed at the write, the flush or the close.

#include "platform/RegularFile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

class CKFileStream {
public:
    CKFileStream() = default;
    ~CKFileStream() { Discard(); }
    CKFileStream(const CKFileStream&) = delete;
    CKFileStream& operator=(const CKFileStream&) = delete;

    // fopen modes ("rb", "wb", "a+b", ...). An open stream is discarded first.
    bool Open(const char* fileName, const char* mode);
    // For a file someone named that is read or written whole (result files):
    // only a regular file, never written through a symbolic link; see
    // platform/RegularFile.h. A Write is whole or not at all: the bytes go to
    // a new file beside it (plat::FileReplacement), which takes the named
    // file's place at a Close that succeeds; a Close that fails, a Discard or
    // the end of the stream removes it, and the named file stays as it was.
    // On false, why (when given) receives the words of a refusal, or the
    // system's reason when it would not open the file.
    bool OpenRegular(const char* fileName, plat::FileAccess access, std::string* why = nullptr);
    // A file of a recording, for reading: only a regular file (OpenRegular),
    // as a FIFO would hold the reader until someone writes to it and a
    // device such as /dev/zero never ends. When it cannot be opened, raises
    // `cannotOpen`, the reader's own message, followed by the file's name as
    // it was tried (a pair's partner is named by the name formed for it) and
    // why: what it is, or the system's reason.
    void OpenRecording(const std::string& fileName, const char* cannotOpen);
    // Those words: `cannotOpen` as it is, then on a line of its own the
    // file's name and why it was refused ("Error opening input
    // file.\n/tmp/a.tiq: it is a pipe (FIFO), not a regular file"); for
    // CannotOpen, the system's words for `error` (an errno value: "...: No
    // such file or directory"). Empty when there is nothing to add (None,
    // CannotOpen without an error, no name).
    static std::string RefusalText(const char* cannotOpen, const std::string& fileName,
                                   plat::FileRefusal refusal, int error = 0);
    bool IsOpen() const { return file_ != nullptr; }
    // The name the last Open or OpenRegular was given, also when it failed.
    const std::string& Name() const { return name_; }
    // Raises `message` naming the file and the system's reason for the last
    // call of this stream that failed (an open, a write, a flush, a seek,
    // the close): "Error writing to kiq file \"/a/r_I.kiq\": No space left
    // on device.". A writer raises it right after the call that failed.
    [[noreturn]] void RaiseFailure(std::string_view message) const;
    // The system's words for why that call failed ("No space left on device").
    std::string FailureWords() const;
    std::FILE* Get() const { return file_; }

    bool Seek(int64_t position);
    bool Tell(int64_t& position);
    // The size in bytes, found by seeking to the end; the position goes back
    // to where it was.
    bool Size(int64_t& size);
    // Exactly `bytes` bytes, or false.
    bool Read(void* destination, std::size_t bytes);
    // Up to `bytes` bytes; the count read.
    std::size_t ReadSome(void* destination, std::size_t bytes);
    // All `bytes` bytes, or false.
    bool Write(const void* source, std::size_t bytes);
    bool Flush();
    // Closes, reporting whether the last buffered bytes reached the file and
    // the close succeeded (for a Write of OpenRegular: and the new file took
    // the named one's place). Closing a closed stream is true.
    bool Close();
    // Closes without looking at the result (error paths, readers); a Write of
    // OpenRegular is given up.
    void Discard();

    // For writers that stream long runs into one file (up to two runs at
    // once, as a MAT file's parts). From now on a write of kLongWrite bytes
    // or more
    // - first makes sure the file's blocks are reserved at least half a step
    //   past it (a step at a time, the size unchanged; the close gives back
    //   what no write used): a write into reserved blocks costs the file
    //   system far less than one it allocates for as it goes;
    // - goes to the file in pieces that end on kPiece boundaries of the
    //   file: each piece then takes page cache memory of one modest size.
    //   Writes of 800 KB at any offset made one export in four up to three
    //   times slower on the machines measured; pieces like these did not.
    // Where the file system cannot reserve, the writes go on without.
    void StreamLongRuns(int64_t reserveStep);
    static constexpr std::size_t kLongWrite = std::size_t{1} << 16;
    static constexpr int64_t kPiece = int64_t{1} << 18;
    static constexpr int64_t kMaxReserveStep = int64_t{1} << 30;
    // The exports' step: about 80 of their blocks.
    static constexpr int64_t kExportReserveStep = int64_t{64} << 20;

private:
    struct Run {
        int64_t begin = 0;
        int64_t end = 0;
    };
    // Notes why a call failed (errno, or `error`) for RaiseFailure; false.
    bool Failed();
    bool Failed(int error);
    bool WriteLongRun(const char* source, std::size_t bytes);
    void Reserve(int64_t position, std::size_t bytes);
    void GiveBackReserved();

    std::FILE* file_ = nullptr;
    std::string name_;
    int lastError_ = 0;
    // A save in place that ran short of room: which disk (RoomWords).
    std::string roomWords_;
    // The named file a Write of OpenRegular replaces; file_ is its stream.
    std::unique_ptr<plat::FileReplacement> replacing_;
    bool longRuns_ = false;
    int64_t reserveStep_ = 0;
    // The reserved runs, the older replaced by a write outside both.
    std::array<Run, 2> reserved_{};
    std::size_t olderRun_ = 0;
    bool mayHoldReserved_ = false;
};
