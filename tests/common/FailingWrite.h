#pragma once
// Writes of the program's that fail, for the tests that a failed write leaves
// the old file as it was. Every file the program writes whole goes first to a
// new file beside it (plat::FileReplacement): a folder under that new file's
// name stops the write before a byte is written, and a file size limit
// (FileSizeLimit.h) stops it in the middle, as a full disk would.

#include "common/FileSizeLimit.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unistd.h>

namespace lvtest {

// The name of the new file that this process writes in place of `path`
// (its first one, when it replaces `path` once at a time).
inline std::string NewFileNameFor(const std::string& path)
{
    const std::filesystem::path p(path);
    return (p.parent_path() / ("." + p.filename().string() + "." + std::to_string(::getpid()) + ".new")).string();
}

// A folder where the new file of `path` would go, for as long as it lives.
class NewFileBlocked {
public:
    explicit NewFileBlocked(const std::string& path) : folder_(NewFileNameFor(path))
    {
        std::filesystem::create_directory(folder_);
    }
    ~NewFileBlocked()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    NewFileBlocked(const NewFileBlocked&) = delete;
    NewFileBlocked& operator=(const NewFileBlocked&) = delete;

private:
    std::string folder_;
};

// Runs `write` twice: once with the new file of `path` blocked, once with
// the disk full past `fullAt` bytes; `how` tells which. What it checks of
// the files, it checks while the failure lasts (the blocking folder goes
// afterwards).
inline void WithEachFailingWrite(const std::string& path, rlim_t fullAt,
                                 const std::function<void(const std::string& how)>& write)
{
    for (const bool full : {false, true}) {
        std::optional<NewFileBlocked> blocked;
        std::optional<FileSizeLimit> limit;
        if (full)
            limit.emplace(fullAt);
        else
            blocked.emplace(path);
        write(full ? "the disk full" : "the new file blocked");
    }
}

} // namespace lvtest
