/*
 * Wraps a C FILE so that it is closed on scope exit and the reason for a failure can be raised
 * later. Each open first discards the previous stream; Failed notes the error number, and
 * RaiseFailure turns that note into the thrown error. When replacing_ is set it owns the stream
 * and ends it by Commit or Abandon, otherwise fclose does. Long writes may reserve blocks ahead of
 * the data, and these are cut off again while the descriptor is still open.
 */
#include "recording/CKFileStream.h"

#include "framework/CKError.h"
#include "framework/CKFileFailure.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#ifdef __linux__
#include <fcntl.h>
#include <linux/falloc.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

// Seek casts an int64_t to off_t, and a 32-bit off_t would cut large positions without an error.
static_assert(sizeof(off_t) == 8, "recordings above 2 GB need 64-bit file positions");

bool CKFileStream::Open(const char* fileName, const char* mode)
{
    Discard();
    // Long-run mode belongs to one open file, so a writer has to ask for it again after each open.
    StreamLongRuns(0);
    name_ = fileName ? fileName : "";
    if (!fileName || !mode)
        return Failed(EINVAL);
    file_ = std::fopen(fileName, mode);
    return file_ != nullptr || Failed();
}

bool CKFileStream::OpenRegular(const char* fileName, plat::FileAccess access, std::string* why)
{
    Discard();
    roomWords_.clear();
    StreamLongRuns(0);
    if (why)
        why->clear();
    name_ = fileName ? fileName : "";
    if (!fileName)
        return Failed(EINVAL);
    plat::FileRefusal refusal = plat::FileRefusal::None;
    if (access == plat::FileAccess::Write) {
        auto replacing = std::make_unique<plat::FileReplacement>();
        // Kept only once it has delivered a stream: a set replacing_ tells Close and Discard that
        // the stream is not theirs to fclose.
        if ((file_ = replacing->BeginStream(fileName, refusal)))
            replacing_ = std::move(replacing);
    } else {
        file_ = plat::OpenRegularStream(fileName, access, refusal);
    }
    if (file_)
        return true;
    Failed();
    if (why)
        *why = CKFileFailure::Why(refusal, lastError_);
    return false;
}

// Fetches the room words at once, because Close drops replacing_ before the caller gets to
// RaiseFailure. Returning false lets a call end in an or with Failed.
bool CKFileStream::Failed(int error)
{
    lastError_ = error;
    if (replacing_)
        roomWords_ = replacing_->RoomWords(error);
    return false;
}

// Has to follow the failed call directly, before another library call can change errno.
bool CKFileStream::Failed()
{
    return Failed(errno);
}

// Throws a pointer, so a handler has to catch CKError*.
void CKFileStream::RaiseFailure(std::string_view message) const
{
    throw new CKError(CKFileFailure::Named(message, name_, FailureWords()).c_str());
}

std::string CKFileStream::FailureWords() const
{
    // A save in place may run short of room on a disk other than the
    // file's own (where it stages the new content): the user is told which.
    return CKFileFailure::SystemWords(lastError_) + roomWords_;
}

void CKFileStream::OpenRecording(const std::string& fileName, const char* cannotOpen)
{
    Discard();
    StreamLongRuns(0);
    plat::FileRefusal refusal = plat::FileRefusal::None;
    file_ = plat::OpenRegularStream(fileName, plat::FileAccess::Read, refusal);
    if (file_)
        return;
    // Copied first, as building the strings below may change errno.
    const int error = errno;
    const std::string words = RefusalText(cannotOpen, fileName, refusal, error);
    throw new CKError(words.empty() ? cannotOpen : words.c_str());
}

std::string CKFileStream::RefusalText(const char* cannotOpen, const std::string& fileName, plat::FileRefusal refusal,
                                      int error)
{
    std::string why = plat::RefusalReason(refusal);
    if (why.empty() && refusal == plat::FileRefusal::CannotOpen && error != 0) {
        char buffer[256];
        // The GNU form returns the text, which may or may not be in the buffer.
        const char* text = ::strerror_r(error, buffer, sizeof buffer);
        why = text ? text : "";
    }
    if (why.empty() || fileName.empty())
        return std::string();
    return std::string(cannotOpen ? cannotOpen : "Error opening input file.") + "\n" + fileName + ": " + why;
}

bool CKFileStream::Seek(int64_t position)
{
    if (!file_ || position < 0)
        return Failed(EINVAL);
    return ::fseeko(file_, static_cast<off_t>(position), SEEK_SET) == 0 || Failed();
}

bool CKFileStream::Tell(int64_t& position)
{
    if (!file_)
        return Failed(EBADF);
    off_t here = ::ftello(file_);
    if (here < 0)
        return Failed();
    position = static_cast<int64_t>(here);
    return true;
}

// The size is stored only after the old position is restored; on failure the caller's variable is
// untouched, but the stream may be left at its end.
bool CKFileStream::Size(int64_t& size)
{
    if (!file_)
        return Failed(EBADF);
    off_t here = ::ftello(file_);
    if (here < 0 || ::fseeko(file_, 0, SEEK_END) != 0)
        return Failed();
    off_t end = ::ftello(file_);
    if (end < 0 || ::fseeko(file_, here, SEEK_SET) != 0)
        return Failed();
    size = static_cast<int64_t>(end);
    return true;
}

// A short read returns false although the position has moved on, and it leaves lastError_ as it
// was. Zero bytes succeed on an open stream, even with a null destination.
bool CKFileStream::Read(void* destination, std::size_t bytes)
{
    if (!file_ || (!destination && bytes > 0))
        return false;
    return bytes == 0 || std::fread(destination, 1, bytes, file_) == bytes;
}

std::size_t CKFileStream::ReadSome(void* destination, std::size_t bytes)
{
    if (!file_ || !destination || bytes == 0)
        return 0;
    return std::fread(destination, 1, bytes, file_);
}

bool CKFileStream::Write(const void* source, std::size_t bytes)
{
    if (!file_ || (!source && bytes > 0))
        return Failed(EINVAL);
    if (longRuns_ && bytes >= kLongWrite)
        return WriteLongRun(static_cast<const char*>(source), bytes) || Failed();
    return bytes == 0 || std::fwrite(source, 1, bytes, file_) == bytes || Failed();
}

bool CKFileStream::Flush()
{
    if (!file_)
        return Failed(EBADF);
    // A stream in error was told why by the write that failed.
    return (std::fflush(file_) == 0 || Failed()) && !std::ferror(file_);
}

bool CKFileStream::Close()
{
    if (!file_)
        return true;
    // Flush also returns false for an error left by an earlier write, so a file with a lost piece
    // is abandoned even when the last bytes go out well.
    bool ok = Flush();
    GiveBackReserved();
    if (replacing_) {
        // Only a whole file takes the named one's place.
        if (ok)
            ok = replacing_->Commit() || Failed();
        else
            replacing_->Abandon();
        replacing_.reset();
    } else {
        // fclose stands first in the expression so that the stream is closed even after a failed
        // flush.
        ok = (std::fclose(file_) == 0 || Failed()) && ok;
    }
    file_ = nullptr;
    return ok;
}

void CKFileStream::Discard()
{
    if (file_) {
        GiveBackReserved();
        if (replacing_)
            replacing_->Abandon(); // closes the stream too
        else
            std::fclose(file_);
        replacing_.reset();
        file_ = nullptr;
    }
}

// Forgets the runs but not mayHoldReserved_, so blocks reserved under an earlier step are still
// given back at the close. A step of zero or less turns the mode off.
void CKFileStream::StreamLongRuns(int64_t reserveStep)
{
    longRuns_ = reserveStep > 0;
    reserveStep_ = std::clamp<int64_t>(reserveStep, 0, kMaxReserveStep);
    reserved_ = {};
    olderRun_ = 0;
}

bool CKFileStream::WriteLongRun(const char* source, std::size_t bytes)
{
    int64_t position = 0;
    // Far below the largest position, so the ends below cannot overflow.
    constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 4;
    if (!Tell(position) || position > kLimit || bytes > static_cast<std::size_t>(kLimit))
        return std::fwrite(source, 1, bytes, file_) == bytes;
    if (reserveStep_ > 0)
        Reserve(position, bytes);
    // Only the first piece is shortened to reach a boundary. For 800000 bytes at position 200000
    // the pieces are 62144, 262144, 262144 and 213568 bytes, ending at 262144, 524288, 786432 and
    // 1000000.
    while (bytes > 0) {
        const std::size_t n = static_cast<std::size_t>(
            std::min<int64_t>(static_cast<int64_t>(bytes), kPiece - position % kPiece));
        if (std::fwrite(source, 1, n, file_) != n)
            return false;
        source += n;
        position += static_cast<int64_t>(n);
        bytes -= n;
    }
    return true;
}

// Keeps one reservation for each of two places being written. With a 64 MiB step, 800000 bytes at
// 0 reserve up to 67908864; writes that follow on return early until one ends beyond 34354432, and
// that one extends the run to a full step past its own end.
void CKFileStream::Reserve(int64_t position, std::size_t bytes)
{
#ifdef __linux__
    const int64_t end = position + static_cast<int64_t>(bytes);
    std::size_t chosen = olderRun_;
    bool extend = false;
    for (std::size_t i = 0; i < reserved_.size(); ++i) {
        const Run& r = reserved_[i];
        // Half a step ahead is enough: the reservation moves on in steps.
        if (r.begin <= position && end + reserveStep_ / 2 <= r.end)
            return;
        // An unused run has equal ends and is passed over. A write starting exactly at a run's end
        // still continues it.
        if (r.end > r.begin && r.begin <= position && position <= r.end) {
            chosen = i;
            extend = true;
        }
    }
    Run* run = &reserved_[chosen];
    // An empty run at the position makes the reservation below start there.
    if (!extend)
        *run = {position, position};
    // Age goes by the last reservation, not the last write: the run just reserved is spared when a
    // write outside both needs a slot.
    olderRun_ = 1 - chosen;
    const int64_t to = end + reserveStep_;
    // Set before the call, so that whatever a failing reservation may have taken is given back
    // too.
    mayHoldReserved_ = true;
    // KEEP_SIZE leaves the file's size at what was written, which GiveBackReserved needs to find
    // where the unused blocks begin.
    if (::fallocate(::fileno(file_), FALLOC_FL_KEEP_SIZE, run->end, to - run->end) != 0) {
        // Not a file system that reserves, or not room for the whole step:
        // the writes allocate as they go.
        reserveStep_ = 0;
        return;
    }
    run->end = to;
#else
    (void)position;
    (void)bytes;
    reserveStep_ = 0;
#endif
}

void CKFileStream::GiveBackReserved()
{
    if (!mayHoldReserved_)
        return;
    mayHoldReserved_ = false;
    // Buffered bytes must count in the size read below, or the blocks reserved for them would be
    // freed just before they are written.
    std::fflush(file_);
    // A truncation to the size the file has frees every block past it.
    struct stat st {};
    const int fd = ::fileno(file_);
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        (void)::ftruncate(fd, st.st_size);
}
