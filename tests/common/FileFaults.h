#pragma once
// Real faults for the tests of the program's writers, where a stand-in (a
// file size limit, /dev/full) is not what the user meets: a folder the user
// may not write, tried as a user (uid 65534), since root writes into any
// folder whatever its mode; and a disk that is full, a small tmpfs filled to
// its last block.
//
// AsUser runs the save in a child process (fork) that switches to uid and gid
// 65534 with no other groups, as setpriv --reuid=65534 --regid=65534
// --clear-groups does; the child only runs the save and hands back its
// error's message. FullDisk mounts the tmpfs (root only). Each says why it
// cannot be had, and the tests then skip.

#include "framework/CKError.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lvtest {

constexpr uid_t kFaultUser = 65534;

// The message of the CKError that `call` raises; "" when it raises none.
inline std::string ErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (CKError* raw) {
        std::unique_ptr<CKError> e(raw);
        return e->GetMessage() ? e->GetMessage() : "(null)";
    }
    return std::string();
}

// What `save` returns, run as uid 65534 in a child process that must first be
// able to pass through `reach` (the folder the cases lie in). Empty, with
// `why`, when that cannot be (not root, or a folder above `reach` the user
// may not pass).
inline std::optional<std::string> AsUser(const std::string& reach, const std::function<std::string()>& save,
                                         std::string& why)
{
    if (::geteuid() != 0) {
        why = "not root: no switch to uid 65534";
        return std::nullopt;
    }
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        why = std::string("no pipe: ") + std::strerror(errno);
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        why = std::string("no fork: ") + std::strerror(errno);
        ::close(ends[0]);
        ::close(ends[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(ends[0]);
        std::string out;
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kFaultUser, kFaultUser, kFaultUser) != 0 ||
            ::setresuid(kFaultUser, kFaultUser, kFaultUser) != 0)
            out = std::string("\x01no switch to uid 65534: ") + std::strerror(errno);
        else if (::access(reach.c_str(), X_OK) != 0)
            out = "\x01uid 65534 cannot pass through " + reach + ": " + std::strerror(errno);
        else
            out = save();
        const char* p = out.data();
        std::size_t left = out.size();
        while (left > 0) {
            const ssize_t n = ::write(ends[1], p, left);
            if (n <= 0)
                break;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(ends[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(ends[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        why = "the child ended abnormally";
        return std::nullopt;
    }
    if (!out.empty() && out.front() == '\x01') {
        why = out.substr(1);
        return std::nullopt;
    }
    return out;
}

// A folder made here, root's, mode 0755: uid 65534 may read it and pass
// through it, not make a file in it.
inline std::string FolderTheUserMayNotWrite(const std::string& path)
{
    std::filesystem::create_directories(path);
    EXPECT_EQ(::chown(path.c_str(), 0, 0), 0) << path;
    EXPECT_EQ(::chmod(path.c_str(), 0755), 0) << path;
    return path;
}

// A tmpfs of `bytes` mounted on `folder` (made here) while the object lives.
class FullDisk {
public:
    FullDisk(std::string folder, std::size_t bytes) : folder_(std::move(folder))
    {
        std::filesystem::create_directories(folder_);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
        if (::mount("lumivra-full", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
            mounted_ = true;
        else
            why_ = std::string("no tmpfs could be mounted (") + std::strerror(errno) + ")";
    }
    ~FullDisk()
    {
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Why() const { return why_; }
    std::string File(const std::string& name) const { return folder_ + "/" + name; }

    // A file takes every block that is left.
    void Fill() const
    {
        const int fd = ::open(File(".filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        const std::vector<char> block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        for (std::size_t n = 512; n > 0; n /= 2)
            while (::write(fd, block.data(), n) > 0) {
            }
        ::close(fd);
    }

private:
    std::string folder_;
    bool mounted_ = false;
    std::string why_;
};

// One writer of a table of faults: `save` writes `file` at the path given
// and returns the message the user reads ("" when it saved); the messages a
// refusal and a failed write begin with, up to the file's quoted name.
struct FaultWriter {
    std::string what;
    std::string file;
    std::function<std::string(const std::string& path)> save;
    std::string cannotCreate;
    std::string cannotWrite;
};

// A save that raises its failure: its message, "" when it saved.
inline std::function<std::string(const std::string&)> Raising(std::function<void(const std::string&)> save)
{
    return [save = std::move(save)](const std::string& path) { return ErrorOf([&] { save(path); }); };
}

// The names in a folder, hidden ones too.
inline std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each writer into a folder of `base` that the user may not write: its
// message names the file and the system's reason, and no file is made. As
// root the writers run as uid 65534 in a folder of root's (mode 0755, `base`
// made passable); as any other user, in the user's own folder of mode 0555.
// Skips when the switch to uid 65534 cannot be made.
inline void ExpectEachNamesAFolderTheUserMayNotWrite(const std::string& base, const std::vector<FaultWriter>& writers)
{
    const bool root = ::geteuid() == 0;
    const std::string locked = base + "/locked";
    if (root) {
        ASSERT_EQ(::chmod(base.c_str(), 0755), 0);
        FolderTheUserMayNotWrite(locked);
    } else {
        std::filesystem::create_directories(locked);
        ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    }
    for (const FaultWriter& w : writers) {
        SCOPED_TRACE(w.what);
        const std::string path = locked + "/" + w.file;
        std::string why;
        const std::optional<std::string> message =
            root ? AsUser(base, [&] { return w.save(path); }, why) : std::optional<std::string>(w.save(path));
        if (!message)
            GTEST_SKIP() << why;
        EXPECT_EQ(*message, w.cannotCreate + path + "\": Permission denied.");
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    // Removable again with the rest.
    ::chmod(locked.c_str(), 0755);
}

// Each writer onto a full disk (a tmpfs of `bytes` in `base`, filled): its
// message names the file and the system's reason, and, for the writers that
// replace a file whole, nothing of the save is left there. Skips when no
// tmpfs can be mounted.
enum class Leaves { Nothing, TheFileBegun };
inline void ExpectEachNamesAFullDisk(const std::string& base, const std::vector<FaultWriter>& writers,
                                     Leaves leaves = Leaves::Nothing, std::size_t bytes = 64 * 1024)
{
    FullDisk disk(base + "/disk", bytes);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Why();
    disk.Fill();
    for (const FaultWriter& w : writers) {
        SCOPED_TRACE(w.what);
        const std::string path = disk.File(w.file);
        EXPECT_EQ(w.save(path), w.cannotWrite + path + "\": No space left on device.");
        if (leaves == Leaves::Nothing)
            EXPECT_EQ(NamesIn(disk.File("")), std::vector<std::string>{".filler"});
    }
}

} // namespace lvtest
