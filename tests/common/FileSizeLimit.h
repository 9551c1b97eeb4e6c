#pragma once
// A full disk for one regular file: while the object lives, no file of this
// process may grow past `bytes` (RLIMIT_FSIZE), and a write that would is an
// error (EFBIG) instead of the signal that would end the process. For the
// tests of writers that must report a failed write; /dev/full does the same
// for writers that accept any file, but the program's savers refuse devices.
// Process-wide: use it only where no other thread of the test writes files.

#include <csignal>
#include <sys/resource.h>

namespace lvtest {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ok_ = ::getrlimit(RLIMIT_FSIZE, &before_) == 0;
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        if (ok_) {
            rlimit limit = before_;
            limit.rlim_cur = bytes;
            ok_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        }
    }
    ~FileSizeLimit()
    {
        if (ok_)
            ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // False when the limit could not be set (the test should not go on).
    bool Set() const { return ok_; }

private:
    rlimit before_{};
    void (*previous_)(int) = SIG_DFL;
    bool ok_ = false;
};

} // namespace lvtest
