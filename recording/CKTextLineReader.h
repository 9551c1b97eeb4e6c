#pragma once
// Lines of a text recording, read through a large buffer with the file
// position of each line's end, so that the text reader can note where blocks
// of lines begin and seek back to them.
//
// A line ends at '\n' (which is not part of it; a '\r' before it stays and is
// passed over by the number parser like any blank). Only the first
// kMaxLineChars characters of a line are handed out: the rest of an overlong
// line is passed over, so a file without line ends cannot make the reader
// hold more than its buffer, and no piece of a long line is ever taken for a
// line of its own.

#include "recording/CKFileStream.h"

#include <cstdint>
#include <string_view>
#include <vector>

class CKTextLineReader {
public:
    static constexpr std::size_t kMaxLineChars = 1023;

    // Reads from the stream's current position, which is `position`.
    CKTextLineReader(CKFileStream& file, int64_t position, std::size_t bufferBytes = 1 << 20);

    // The next line, valid until the next call; false at the end of the file
    // (or on a read error, see Failed) with nothing left.
    bool Next(std::string_view& line);

    // The file position just after the last line handed out (after its '\n').
    int64_t Position() const { return position_; }
    bool Failed() const { return failed_; }

private:
    bool Refill();

    CKFileStream& file_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0; // first unread byte in buffer_
    std::size_t end_ = 0;   // one past the last valid byte
    bool eof_ = false;
    bool failed_ = false;
    int64_t position_;
    std::vector<char> long_; // a line that runs across a refill
};
