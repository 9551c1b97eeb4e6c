/*
 * Hands fuzz input to readers as files or text and sorts the expected CKError from other endings.
 * The first scratch write creates the folder, which later writes reuse, and a repeated name
 * overwrites the earlier file.
 */
#include "FuzzSupport.h"

#include "framework/CKError.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace lvfuzz {

namespace {

namespace fs = std::filesystem;

struct ScratchFolder {
    fs::path path;
    ScratchFolder()
    {
        fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        // The process id keeps fuzzers running side by side out of each other's files.
        path = base / ("lv-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(path);
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

const fs::path& Folder()
{
    static ScratchFolder folder;
    return folder.path;
}

} // namespace

std::string WriteScratchFile(const std::string& name, const uint8_t* data, std::size_t size)
{
    const std::string file = (Folder() / name).string();
    // Plain descriptors: a stream's buffer would be fresh memory for every
    // input, which a sanitized run pays for in page faults.
    bool written = false;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        std::size_t done = 0;
        // A write may be partial: if 4 of 10 bytes go out, the next call sends 6 from data + 4.
        // With size 0 the loop is skipped and an empty file counts as written.
        while (done < size) {
            const ssize_t n = ::write(fd, data + done, size - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        written = ::close(fd) == 0 && done == size;
    }
    if (!written) {
        std::fprintf(stderr, "cannot write the scratch file %s\n", file.c_str());
        std::abort();
    }
    return file;
}

bool Attempt(const std::function<void()>& call)
{
    try {
        call();
        return true;
    } catch (CKError* e) {
        // The error is thrown as a pointer, so the catcher must free it or each rejected input
        // would leak.
        delete e;
        return false;
    }
}

std::string AsText(const uint8_t* data, std::size_t size)
{
    // Passing the size keeps zero bytes inside the input.
    return std::string(reinterpret_cast<const char*>(data), size);
}

} // namespace lvfuzz
