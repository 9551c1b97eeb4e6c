/*
 * Decides whether a file can be written with a margin of the disk left free. HasRoom gets the free
 * space from FreeSpace, which asks the installed query or else statvfs, and weighs it against the
 * margin. The mutex guards the query and the margin is atomic, as both are shared by the whole
 * process.
 */
#include "playback/CKLVSaveRoom.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>
#include <sys/statvfs.h>
#include <utility>

namespace CKLVSaveRoom {

namespace {

std::mutex hookLock;
Query hookQuery;
std::atomic<uint64_t> margin{kFreeMargin};

Free StatFolder(const std::string& folder)
{
    Free out;
    struct statvfs st;
    if (::statvfs(folder.empty() ? "." : folder.c_str(), &st) != 0) {
        out.why = std::strerror(errno);
        return out;
    }
    const uint64_t blocks = st.f_bavail;
    // f_bavail counts in units of f_frsize; f_bsize stands in where that is zero.
    const uint64_t size = st.f_frsize ? st.f_frsize : st.f_bsize;
    out.known = true;
    // A file system whose free bytes overflow 64 bits has room enough.
    out.bytes = size != 0 && blocks > std::numeric_limits<uint64_t>::max() / size
                    ? std::numeric_limits<uint64_t>::max()
                    : blocks * size;
    return out;
}

} // namespace

Free FreeSpace(const std::string& folder)
{
    // The query is copied under the lock and called outside it, so it may itself call SetQuery
    // without a deadlock.
    Query query;
    {
        std::lock_guard<std::mutex> hold(hookLock);
        query = hookQuery;
    }
    return query ? query(folder) : StatFolder(folder);
}

uint64_t Margin()
{
    return margin.load();
}

bool HasRoom(const std::string& folder, uint64_t bytes, Free& free)
{
    free = FreeSpace(folder);
    if (!free.known)
        return false;
    // Comparing before subtracting keeps the unsigned difference from wrapping. With 3 GiB free
    // and a margin of 1 GiB, 2 GiB still fits and one byte more does not.
    const uint64_t keep = Margin();
    return free.bytes >= keep && free.bytes - keep >= bytes;
}

std::string FormatBytes(uint64_t bytes)
{
    // Only exact multiples get a larger unit, so nothing is rounded: 1.5 GiB gives "1536 MiB".
    constexpr uint64_t kMiB = uint64_t{1} << 20, kGiB = uint64_t{1} << 30;
    if (bytes >= kGiB && bytes % kGiB == 0)
        return std::to_string(bytes / kGiB) + " GiB";
    if (bytes >= kMiB && bytes % kMiB == 0)
        return std::to_string(bytes / kMiB) + " MiB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

void SetQuery(Query query)
{
    std::lock_guard<std::mutex> hold(hookLock);
    hookQuery = std::move(query);
}

void SetMargin(uint64_t bytes)
{
    margin.store(bytes);
}

} // namespace CKLVSaveRoom
