#pragma once
// A buffered C stream for the recording readers and writers: closed on every
// way out of a scope (so an error never leaves a file open), 64-bit positions
// (recordings above 2 GB), and writes whose every step reports failure, so a
// full disk is noticed at the write, the flush or the close.

#include <cstddef>
#include <cstdint>
#include <cstdio>

class CKFileStream {
public:
    CKFileStream() = default;
    ~CKFileStream() { Discard(); }
    CKFileStream(const CKFileStream&) = delete;
    CKFileStream& operator=(const CKFileStream&) = delete;

    // fopen modes ("rb", "wb", "a+b", ...). An open stream is discarded first.
    bool Open(const char* fileName, const char* mode);
    bool IsOpen() const { return file_ != nullptr; }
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
    // the close succeeded. Closing a closed stream is true.
    bool Close();
    // Closes without looking at the result (error paths, readers).
    void Discard();

private:
    std::FILE* file_ = nullptr;
};
