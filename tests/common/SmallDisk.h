#pragma once
// A small file system of a test's own (tmpfs) that the test fills, for
// saves that meet a full disk. Mounting needs root (and a system that lets
// it); a test without one skips, saying why.

#include "common/RunCommand.h"

#include <gtest/gtest.h>

#include <string>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace lvtest {

// A small file system of its own (tmpfs), root's and mode 0755, so that a
// user's file in it is written in place; unmounted when the object ends.
// Empty `path`, with `why`, where no file system can be mounted here.
struct SmallDisk {
    std::string path;
    std::string why;
    SmallDisk(const std::string& at, std::size_t bytes)
    {
        ::mkdir(at.c_str(), 0755);
        std::string output;
        if (RunCommand("mount -t tmpfs -o size=" + std::to_string(bytes) + ",mode=0755,uid=0,gid=0 lumivra-test " +
                           ShellQuote(at),
                       output) == 0)
            path = at;
        else
            why = output;
    }
    ~SmallDisk()
    {
        if (!path.empty())
            ::umount2(path.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Takes every byte that is left into `file`, root's.
    void Fill(const std::string& file) const
    {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << file;
        const std::string block(65536, 'f');
        for (std::size_t chunk = block.size(); chunk > 0; chunk /= 2)
            while (::write(fd, block.data(), chunk) == static_cast<ssize_t>(chunk)) {
            }
        ::close(fd);
        struct statvfs room {};
        ASSERT_EQ(::statvfs(path.c_str(), &room), 0);
        ASSERT_EQ(room.f_bavail, 0u) << "the disk is full";
    }
};

} // namespace lvtest
