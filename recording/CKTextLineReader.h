#pragma once
// Lines of a text recording, read through a large buffer with the file
// position of each line's end, so that the text reader can note where blocks
// of lines begin and seek back to them.
//
// A line ends at '\n' (which is not part of it; a '\r' before it stays and is
// passed over by the number parser like any blank). Next hands out only the
// first kMaxLineChars characters of a line: the rest of an overlong line is
// passed over, so a file without line ends cannot make the reader hold more
// than its buffer, and no piece of a long line is ever taken for a line of
// its own. NextPiece instead hands lines out in pieces, for headers whose
// values may stand anywhere in a line. Use one or the other on a reader.
//
// The buffer is raw memory: only the bytes read from the file are ever looked
// at, so it is neither cleared nor needs to be. An owner that scans again and
// again (the text recording reader, once per scan and read) keeps one
// CKTextLineBuffer and hands it to each line reader, so a pass costs no fresh
// memory.

#include "recording/CKFileStream.h"

#include <cstdint>
#include <string_view>
#include <vector>

class CKTextLineBuffer {
public:
    CKTextLineBuffer() = default;
    ~CKTextLineBuffer();
    CKTextLineBuffer(const CKTextLineBuffer&) = delete;
    CKTextLineBuffer& operator=(const CKTextLineBuffer&) = delete;

    // Room for at least `bytes`; the first `keep` bytes stay when it grows.
    // Raises CKError code 1 when the memory cannot be had.
    void Reserve(std::size_t bytes, std::size_t keep = 0);
    char* Data() const { return data_; }
    std::size_t Size() const { return size_; }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
};

class CKTextLineReader {
public:
    static constexpr std::size_t kMaxLineChars = 1023;
    static constexpr std::size_t kDefaultBufferBytes = 1 << 20;

    // Reads from the stream's current position, which is `position`, through
    // a buffer of its own.
    CKTextLineReader(CKFileStream& file, int64_t position, std::size_t bufferBytes = kDefaultBufferBytes);
    // The same through the caller's buffer, at the size the caller gave it
    // (at least 64 bytes); it must outlive the reader.
    CKTextLineReader(CKFileStream& file, int64_t position, CKTextLineBuffer& buffer);

    // The next line, valid until the next call; false at the end of the file
    // (or on a read error, see Failed) with nothing left.
    bool Next(std::string_view& line);

    // The next piece of a line: it ends at the line's end (the '\n' passed
    // over), just before the next `breakBefore` after its first character, or
    // after kMaxLineChars characters, whichever comes first. With '<' every
    // XML tag comes with its text and nothing else, wherever it stands in a
    // line. False at the end of the file.
    bool NextPiece(std::string_view& piece, char breakBefore);

    // The file position just after the last line or piece handed out (after
    // a line's '\n').
    int64_t Position() const { return position_; }
    bool Failed() const { return failed_; }

private:
    bool Refill();
    // Moves the unread bytes to the front and reads until `bytes` are there
    // or the file ends.
    void FillAtLeast(std::size_t bytes);

    CKFileStream& file_;
    CKTextLineBuffer own_;
    CKTextLineBuffer& buffer_;
    std::size_t begin_ = 0; // first unread byte in buffer_
    std::size_t end_ = 0;   // one past the last valid byte
    bool eof_ = false;
    bool failed_ = false;
    int64_t position_;
    std::vector<char> long_; // a line that runs across a refill; most lines never do, so it grows only then
};
