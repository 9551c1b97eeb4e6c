#pragma once
// Writes of the program's that fail, for the tests that a failed write leaves
// the old file as it was. Every file the program writes whole goes first to a
// new file beside it (plat::FileReplacement): a new file the system refuses
// stops the write before a byte is written, and a file size limit
// (FileSizeLimit.h) stops it in the middle, as a full disk would.

#include "common/FileSizeLimit.h"
#include "platform/RegularFile.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace lvtest {

// The system refuses the new file of `path`, as a full disk would (ENOSPC),
// for as long as the object lives: the save fails before a byte is written.
class NewFileBlocked {
public:
    explicit NewFileBlocked(const std::string& path)
    {
        plat::FileReplacement::SetProbe([path](plat::FileReplacement::Step step, const std::string& target, int) {
            return step == plat::FileReplacement::Step::CreateNew && target == path ? ENOSPC : 0;
        });
    }
    ~NewFileBlocked() { plat::FileReplacement::SetProbe(nullptr); }
    NewFileBlocked(const NewFileBlocked&) = delete;
    NewFileBlocked& operator=(const NewFileBlocked&) = delete;
};

// Runs `write` twice: once with the new file of `path` blocked, once with
// the disk full past `fullAt` bytes; `how` tells which. What it checks of
// the files, it checks while the failure lasts (the block ends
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
