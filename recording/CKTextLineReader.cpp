/*
 * Hands out text as views into one buffer, which is refilled from the file when its unread bytes,
 * from begin_ to end_, run out. Next copies a line to long_ only when it runs across a refill,
 * while NextPiece first gathers enough bytes to have its piece in one run. Both move position_ by
 * the bytes consumed, including those they do not hand out. A short read ends the reading for
 * good.
 */
#include "recording/CKTextLineReader.h"

#include "signal/CKSignalAlloc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

CKTextLineBuffer::~CKTextLineBuffer()
{
    cksignal::FreeBuffer(data_);
}

void CKTextLineBuffer::Reserve(std::size_t bytes, std::size_t keep)
{
    if (bytes <= size_)
        return;
    // The old block is freed only after the new one is there and filled, so a failed allocation
    // leaves the buffer as it was.
    char* grown = cksignal::AllocBuffer<char>(bytes);
    if (keep > 0)
        std::memcpy(grown, data_, std::min(keep, size_));
    cksignal::FreeBuffer(data_);
    data_ = grown;
    size_ = bytes;
}

CKTextLineReader::CKTextLineReader(CKFileStream& file, int64_t position, std::size_t bufferBytes)
    : file_(file), buffer_(own_), position_(position)
{
    own_.Reserve(std::max<std::size_t>(bufferBytes, 64));
}

CKTextLineReader::CKTextLineReader(CKFileStream& file, int64_t position, CKTextLineBuffer& buffer)
    : file_(file), buffer_(buffer), position_(position)
{
    buffer_.Reserve(64);
}

bool CKTextLineReader::Refill()
{
    if (eof_)
        return false;
    begin_ = 0;
    end_ = file_.ReadSome(buffer_.Data(), buffer_.Size());
    // A short read means the end of the file or an error. Either way no further read is tried, and
    // the bytes that did arrive are still handed out.
    if (end_ < buffer_.Size()) {
        eof_ = true;
        if (file_.Get() && std::ferror(file_.Get()))
            failed_ = true;
    }
    return end_ > 0;
}

bool CKTextLineReader::Next(std::string_view& line)
{
    bool spans = false; // part of the line is in long_
    std::size_t taken = 0; // bytes of the line consumed so far
    long_.clear();
    while (true) {
        if (begin_ == end_ && !Refill()) {
            if (!spans)
                return false;
            // The last line of a file without a final line end.
            position_ += static_cast<int64_t>(taken);
            line = std::string_view(long_.data(), long_.size());
            return true;
        }
        const char* start = buffer_.Data() + begin_;
        std::size_t available = end_ - begin_;
        const char* newline = static_cast<const char*>(std::memchr(start, '\n', available));
        std::size_t length = newline ? static_cast<std::size_t>(newline - start) : available;
        if (newline && !spans) {
            // The common case: the whole line lies in the buffer.
            begin_ += length + 1;
            position_ += static_cast<int64_t>(length + 1);
            line = std::string_view(start, std::min(length, kMaxLineChars));
            return true;
        }
        // long_ never outgrows 1023 characters, while taken counts all that pass. A 1500-character
        // line split after 1000 stores 1000, then 23 of the other 500, and moves the position by
        // 1501 with its line end.
        std::size_t room = kMaxLineChars - long_.size();
        long_.insert(long_.end(), start, start + std::min(length, room));
        spans = true;
        taken += length;
        begin_ += length;
        if (newline) {
            ++begin_;
            ++taken;
            position_ += static_cast<int64_t>(taken);
            line = std::string_view(long_.data(), long_.size());
            return true;
        }
    }
}

void CKTextLineReader::FillAtLeast(std::size_t bytes)
{
    if (eof_ || end_ - begin_ >= bytes)
        return;
    std::memmove(buffer_.Data(), buffer_.Data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    // Growing replaces the block, so Reserve is told to keep the end_ unread bytes just shifted to
    // the front.
    buffer_.Reserve(bytes, end_);
    while (end_ < bytes && !eof_) {
        const std::size_t wanted = buffer_.Size() - end_;
        const std::size_t got = file_.ReadSome(buffer_.Data() + end_, wanted);
        end_ += got;
        if (got < wanted) {
            eof_ = true;
            if (file_.Get() && std::ferror(file_.Get()))
                failed_ = true;
        }
    }
}

bool CKTextLineReader::NextPiece(std::string_view& piece, char breakBefore)
{
    // A whole piece and the character after it, in one run of the buffer.
    FillAtLeast(kMaxLineChars + 1);
    if (begin_ == end_)
        return false;
    const char* start = buffer_.Data() + begin_;
    // One character beyond the limit is looked at so that a line of exactly 1023 characters takes
    // its line end along; otherwise an empty piece would follow.
    const std::size_t look = std::min(end_ - begin_, kMaxLineChars + 1);
    std::size_t length = 0;
    bool lineEnd = false;
    for (; length < look; ++length) {
        if (start[length] == '\n') {
            lineEnd = true;
            break;
        }
        // A break character in first place opens the piece instead of ending it, or the reader
        // would stand still.
        if (start[length] == breakBefore && length > 0)
            break;
    }
    length = std::min(length, kMaxLineChars);
    const std::size_t consumed = length + (lineEnd ? 1 : 0);
    begin_ += consumed;
    position_ += static_cast<int64_t>(consumed);
    piece = std::string_view(start, length);
    return true;
}
