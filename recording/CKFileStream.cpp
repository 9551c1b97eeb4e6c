#include "recording/CKFileStream.h"

#include <sys/types.h>

static_assert(sizeof(off_t) == 8, "recordings above 2 GB need 64-bit file positions");

bool CKFileStream::Open(const char* fileName, const char* mode)
{
    Discard();
    if (!fileName || !mode)
        return false;
    file_ = std::fopen(fileName, mode);
    return file_ != nullptr;
}

bool CKFileStream::Seek(int64_t position)
{
    return file_ && position >= 0 && ::fseeko(file_, static_cast<off_t>(position), SEEK_SET) == 0;
}

bool CKFileStream::Tell(int64_t& position)
{
    if (!file_)
        return false;
    off_t here = ::ftello(file_);
    if (here < 0)
        return false;
    position = static_cast<int64_t>(here);
    return true;
}

bool CKFileStream::Size(int64_t& size)
{
    if (!file_)
        return false;
    off_t here = ::ftello(file_);
    if (here < 0 || ::fseeko(file_, 0, SEEK_END) != 0)
        return false;
    off_t end = ::ftello(file_);
    if (end < 0 || ::fseeko(file_, here, SEEK_SET) != 0)
        return false;
    size = static_cast<int64_t>(end);
    return true;
}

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
        return false;
    return bytes == 0 || std::fwrite(source, 1, bytes, file_) == bytes;
}

bool CKFileStream::Flush()
{
    return file_ && std::fflush(file_) == 0 && !std::ferror(file_);
}

bool CKFileStream::Close()
{
    if (!file_)
        return true;
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    return ok;
}

void CKFileStream::Discard()
{
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
}
