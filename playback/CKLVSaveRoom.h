#pragma once
// Room on the disk for the files playback saves at intervals. A settings file
// (recalled by a remote client, say) can ask for a picture every few
// spectra: each save first makes sure that the folder's file system keeps a
// margin free after it, and saving stops once it would not.
//
// The free space is what an unprivileged writer may still use (statvfs's
// f_bavail), so the space kept back for the superuser never counts as room.
// Tests replace how it is told and the margin (both process-wide; set them
// before playback runs).

#include <cstdint>
#include <functional>
#include <string>

namespace CKLVSaveRoom {

// What periodic saving leaves free at least: 1 GiB.
constexpr uint64_t kFreeMargin = uint64_t{1} << 30;

struct Free {
    bool known = false;
    uint64_t bytes = 0; // when known
    std::string why;    // when not: the system's reason
};

// The free space of the file system that holds `folder` (the current folder
// when the text is empty).
Free FreeSpace(const std::string& folder);

// The margin in force (kFreeMargin unless a test set another).
uint64_t Margin();

// Whether a file of `bytes` fits into `folder` with the margin left free;
// false also when the free space cannot be told. `free` gets what was found.
bool HasRoom(const std::string& folder, uint64_t bytes, Free& free);

// "1 GiB", "512 MiB", "4096 bytes": the margin as the messages give it.
std::string FormatBytes(uint64_t bytes);

// Test hooks: how the free space is told (null: statvfs) and the margin.
using Query = std::function<Free(const std::string& folder)>;
void SetQuery(Query query);
void SetMargin(uint64_t bytes);

} // namespace CKLVSaveRoom
