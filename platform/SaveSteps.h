#pragma once
// The steps a save is made of, shared by the replacement through a new file
// (RegularFile.cpp) and the write in place (InPlaceWrite.cpp): the tests'
// probe asked before each step, the files without a name that hold bytes
// only this process needs, and whole reads, writes and copies at an offset.
// Inside platform only.

#include "platform/RegularFile.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

struct stat;

namespace plat::steps {

using Step = FileReplacement::Step;

// 0 to go on, or the errno value the step fails with (the tests' probe).
int Ask(Step step, const std::string& target, int fd);

// The step's own call, unless the probe fails it first.
template <typename Call>
bool Run(Step step, const std::string& target, int fd, Call call)
{
    if (const int error = Ask(step, target, fd); error != 0) {
        errno = error;
        return false;
    }
    return call() == 0;
}

constexpr int64_t kPiece = int64_t{1} << 20;

// A file without a name, for bytes that are only this process's business:
// in the spare folder whose disk has the most room, as an unnamed file or
// else as one made and removed at once, and where no folder takes one, in
// memory. Nobody else can open it, and whatever ends the process, nothing of
// it stays. `folder` (when given) is told the folder it lies in (empty: in
// memory); -1 with errno when none could be made.
int MakeSpareFile(const std::string& target, std::string* folder = nullptr);

// The folder the program set for its own files (SetSpareFolder); empty
// while none is set.
std::string OwnFolder();

bool ReadAllAt(int fd, char* to, std::size_t bytes, int64_t at);
bool WriteAllAt(int fd, const char* from, std::size_t bytes, int64_t at);

// Copies the `length` bytes of `from` at `at` over the same bytes of `to`,
// a piece at a time, each piece asking `step` first when there is one.
bool CopyRange(int from, int to, int64_t at, int64_t length, const std::string& target, const Step* step);

// Whether the file system of `fd` is full, for this user or for anyone.
bool NoRoomLeft(int fd);

bool SameFile(const struct stat& a, const struct stat& b);
void CloseFd(int& fd);
// Removes `name` from `dirFd` while it is still the file `fd` is.
void RemoveIfSame(int dirFd, const std::string& name, int fd);
// ".<name>.<6 random letters and digits>.new".
std::string HiddenName(const std::string& name);

} // namespace plat::steps
