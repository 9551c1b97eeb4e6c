#include "framework/CKError.h"
#include "framework/CKWorkingFolder.h"

#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the length of a scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (old_.empty())
            ::unsetenv(name_);
        else
            ::setenv(name_, old_.c_str(), 1);
    }

private:
    const char* name_;
    std::string old_;
};

TEST(CKWorkingFolder, OnePrivateFolderPerInstanceRemovedWithItsFiles)
{
    CKWorkingFolder::Remove();
    const fs::path runtime = fs::temp_directory_path() / ("lv-runtime-" + std::to_string(::getpid()));
    fs::create_directories(runtime);
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.c_str());

    const std::string folder = CKWorkingFolder::Get();
    EXPECT_EQ(fs::path(folder).parent_path(), runtime) << "in the runtime folder when there is one";
    EXPECT_EQ(fs::path(folder).filename().string().rfind("lumivra-" + std::to_string(::getpid()) + "-", 0), 0u);
    EXPECT_EQ(CKWorkingFolder::Get(), folder) << "the same folder for the whole instance";
    struct stat st;
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "nobody else's";

    const std::string file = CKWorkingFolder::File("Carrier Search Results.bincarsrch");
    EXPECT_EQ(file, folder + "/Carrier Search Results.bincarsrch");
    std::ofstream(file) << "results";
    CKWorkingFolder::Remove();
    EXPECT_FALSE(fs::exists(folder)) << "removed with what it held";

    // A runtime folder that cannot be used: the temporary folder instead.
    ScopedEnv missing("XDG_RUNTIME_DIR", (runtime / "missing").c_str());
    const std::string second = CKWorkingFolder::Get();
    EXPECT_NE(second, folder);
    EXPECT_EQ(fs::path(second).parent_path(), fs::temp_directory_path());
    CKWorkingFolder::Remove();
    fs::remove_all(runtime);
}

// A process that has ended: a child that exits at once, reaped.
pid_t EndedProcess()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// A process that runs until the object goes.
class RunningProcess {
public:
    RunningProcess() : pid(::fork())
    {
        if (pid == 0) {
            ::pause();
            ::_exit(0);
        }
    }
    ~RunningProcess()
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    const pid_t pid;
};

void MakeFolderWithFile(const fs::path& folder)
{
    fs::create_directories(folder);
    std::ofstream(folder / "Carrier Search Results.bincarsrch") << "results";
}

TEST(CKWorkingFolder, ReadsAProcessNumberOnlyOutOfItsOwnFoldersNames)
{
    const struct {
        std::string name;
        int pid;
    } cases[] = {
        {"lumivra-4242-Ab12Cd", 4242},
        {"lumivra-1-000000", 1},
        {"lumivra-2147483647-zZ9aA0", 2147483647},
        {"lumivra-2147483648-Ab12Cd", 0}, // past what a process number holds
        {"lumivra-99999999999-Ab12Cd", 0},
        {"lumivra-0-Ab12Cd", 0},
        {"lumivra-042-Ab12Cd", 0},
        {"lumivra--Ab12Cd", 0},
        {"lumivra-42-Ab12C", 0},
        {"lumivra-42-Ab12Cde", 0},
        {"lumivra-42-Ab.2Cd", 0},
        {"lumivra-4x2-Ab12Cd", 0},
        {"lumivra-+42-Ab12Cd", 0},
        {"lumivra-42_Ab12Cd", 0},
        {"Lumivra-42-Ab12Cd", 0},
        {"lumivra-test-Ab12Cd", 0},
        {"lumivra-xvfb.Ab12Cd", 0},
        {std::string("lumivra-42-Ab\0" "2Cd", 17), 0},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CKWorkingFolder::ProcessOfFolderName(c.name), c.pid) << c.name;
}

// The folders of instances killed before they could remove their own: each
// of this user's folders named exactly as an instance names its own, whose
// process has ended, goes with what it holds; everything else stays, and no
// link is followed on the way.
TEST(CKWorkingFolder, RemovesTheFoldersKilledInstancesLeftAndNothingElse)
{
    CKWorkingFolder::Remove();
    lvtest::TempFolder parent, outside;
    const fs::path at(parent.path);
    ScopedEnv env("XDG_RUNTIME_DIR", parent.path.c_str());
    // This instance's own folder, in use.
    const std::string own = CKWorkingFolder::Get();
    ASSERT_EQ(fs::path(own).parent_path(), at);

    const RunningProcess running;
    ASSERT_GT(running.pid, 0);
    const std::string ended = std::to_string(EndedProcess());
    const std::string self = std::to_string(::getpid());

    // What links point at, outside: it must come through whole.
    MakeFolderWithFile(fs::path(outside.path) / "target");
    std::ofstream(outside.File("file.txt")) << "kept";

    // An ended instance's folder, with a folder in it, and links in both to
    // what lies outside.
    const fs::path stale = at / ("lumivra-" + ended + "-Ab12Cd");
    MakeFolderWithFile(stale);
    MakeFolderWithFile(stale / "sub");
    fs::create_directory_symlink(fs::path(outside.path) / "target", stale / "dir-link");
    fs::create_symlink(outside.File("file.txt"), stale / "sub" / "file-link");
    // A folder of an earlier process with this one's number: not ours now.
    const fs::path earlierSelf = at / ("lumivra-" + self + "-Zz9Yy8");
    MakeFolderWithFile(earlierSelf);

    const std::vector<std::string> kept = {
        "lumivra-" + std::to_string(running.pid) + "-Ab12Cd", // its process runs
        "lumivra-1-Ab12Cd",                                     // the first process, which always runs
        "lumivra-" + ended + "-Ab12C",                          // one letter short
        "lumivra-" + ended + "-Ab12Cde",                        // one letter long
        "lumivra-" + ended + "-Ab_2Cd",                         // not a letter or digit
        "lumivra-0" + ended + "-Ab12Cd",                        // a leading zero
        "lumivra-" + ended + "x-Ab12Cd",                        // not a number
        "lumivra--Ab12Cd",                                      // no number
        "lumivra-99999999999-Ab12Cd",                           // more than a process number holds
        "Lumivra-" + ended + "-Ab12Cd",                         // another prefix
        "lumivra-test-Ab12Cd",                                  // a test's folder
    };
    for (const std::string& name : kept)
        MakeFolderWithFile(at / name);
    // Named as ours, but a link to a folder and a plain file.
    const fs::path link = at / ("lumivra-" + ended + "-Lnk123");
    fs::create_directory_symlink(fs::path(outside.path) / "target", link);
    const fs::path file = at / ("lumivra-" + ended + "-File12");
    std::ofstream(file) << "not a folder";
    // Named as ours, but another user's.
    const fs::path foreign = at / ("lumivra-" + ended + "-Other1");
    const bool canGiveAway = ::geteuid() == 0;
    if (canGiveAway) {
        MakeFolderWithFile(foreign);
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    }

    EXPECT_EQ(CKWorkingFolder::RemoveStaleIn(parent.path), 2);
    EXPECT_FALSE(fs::exists(fs::symlink_status(stale)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(earlierSelf)));
    EXPECT_TRUE(fs::is_directory(own)) << "this instance's own folder is in use";
    for (const std::string& name : kept)
        EXPECT_TRUE(fs::exists(at / name / "Carrier Search Results.bincarsrch")) << name;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_regular_file(file));
    if (canGiveAway) {
        EXPECT_TRUE(fs::exists(foreign / "Carrier Search Results.bincarsrch"));
    }
    EXPECT_EQ(lvtest::ReadWholeFile(outside.File("file.txt")), "kept");
    EXPECT_EQ(lvtest::ReadWholeFile(outside.File("target/Carrier Search Results.bincarsrch")), "results");

    // Nothing left to remove the second time.
    EXPECT_EQ(CKWorkingFolder::RemoveStaleIn(parent.path), 0);
    CKWorkingFolder::Remove();
}

// A process number no process on this machine can have: past the largest
// the system hands out. An instance in another process namespace (a
// container sharing the temporary folder) or on another machine (a
// temporary folder on a network home) may have it all the same.
pid_t ForeignProcessNumber()
{
    long max = 0;
    std::ifstream("/proc/sys/kernel/pid_max") >> max;
    return static_cast<pid_t>((max > 0 ? max : 4194304) + 1);
}

// Whether this process can take the lock of `file` now, through an open of
// its own (a lock another open holds, even in this process, refuses it).
bool CanLock(const std::string& file)
{
    const int fd = ::open(file.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return taken;
}

// Another process that holds the lock of each of `files` (made when
// missing) until the object goes, as another instance holds its folder's.
class LockHolder {
public:
    explicit LockHolder(const std::vector<std::string>& files)
    {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            char answer = 'y';
            for (const std::string& file : files) {
                const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
                if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
                    answer = 'n';
            }
            (void)!::write(ready[1], &answer, 1);
            char c;
            (void)!::read(release[0], &c, 1); // until the other end closes
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char answer = 'n';
        holds = pid > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
    }
    ~LockHolder() { End(); }
    // Ends the process, and with it its locks.
    void End()
    {
        if (release_ >= 0)
            ::close(release_);
        release_ = -1;
        if (pid > 0)
            ::waitpid(pid, nullptr, 0);
        pid = -1;
    }

    pid_t pid = -1;
    bool holds = false;

private:
    int release_ = -1;
};

// What a program started from this process has open, as `ls -l` of its
// descriptors shows their targets.
std::string DescriptorsOfAStartedProgram()
{
    int out[2];
    if (::pipe(out) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const char* argv[] = {"/bin/ls", "-l", "/proc/self/fd/", nullptr};
    pid_t pid = -1;
    const int started =
        ::posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string listing;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        listing.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    if (started == 0)
        ::waitpid(pid, nullptr, 0);
    return listing;
}

// The instance's folder carries a file whose lock it holds while the folder
// is its own, and lets go of when the folder goes; a program it starts does
// not get the lock along.
TEST(CKWorkingFolder, HoldsTheLockOfItsFolderWhileTheFolderIsItsOwn)
{
    CKWorkingFolder::Remove();
    lvtest::TempFolder runtime;
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.path.c_str());

    const std::string folder = CKWorkingFolder::Get();
    const std::string lockFile = folder + "/" + CKWorkingFolder::kLockFileName;
    struct stat st;
    ASSERT_EQ(::lstat(lockFile.c_str(), &st), 0) << "no lock file in " << folder;
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(CanLock(lockFile)) << "the instance holds its folder's lock";
    EXPECT_FALSE(CanLock(lockFile)) << "and still holds it after another open was closed";

    const std::string listing = DescriptorsOfAStartedProgram();
    ASSERT_NE(listing.find("1 -> pipe:"), std::string::npos) << "no listing: " << listing;
    EXPECT_EQ(listing.find(CKWorkingFolder::kLockFileName), std::string::npos)
        << "a started program holds the lock too:\n" << listing;

    // Opened before the folder goes: the lock is free once it has gone.
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    CKWorkingFolder::Remove();
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << "the lock outlives the folder: " << std::strerror(errno);
    ::close(fd);

    // A new folder, locked anew.
    const std::string second = CKWorkingFolder::Get();
    EXPECT_NE(second, folder);
    EXPECT_FALSE(CanLock(second + "/" + CKWorkingFolder::kLockFileName));
    CKWorkingFolder::Remove();
}

// A folder whose lock another process holds is in use, whatever process
// number its name carries: one no process here has, or this process's own
// (the same number in another namespace). Once that process has ended, the
// folder goes; a folder without a lock file goes by its process number as
// it always did.
TEST(CKWorkingFolder, KeepsAFolderWhoseLockAnotherProcessHolds)
{
    CKWorkingFolder::Remove();
    lvtest::TempFolder parent;
    const fs::path at(parent.path);
    const std::string foreign = std::to_string(ForeignProcessNumber());
    ASSERT_EQ(::kill(ForeignProcessNumber(), 0), -1);
    ASSERT_EQ(errno, ESRCH) << "the process number is one no process here has";

    const fs::path lockedForeign = at / ("lumivra-" + foreign + "-Ab12Cd");
    const fs::path lockedSelf = at / ("lumivra-" + std::to_string(::getpid()) + "-Zz9Yy8");
    const fs::path oldStyle = at / ("lumivra-" + foreign + "-Old123");
    const fs::path unlocked = at / ("lumivra-" + foreign + "-Free12");
    for (const fs::path& folder : {lockedForeign, lockedSelf, oldStyle, unlocked})
        MakeFolderWithFile(folder);
    std::ofstream(unlocked / CKWorkingFolder::kLockFileName).flush(); // left by a killed instance

    LockHolder holder({(lockedForeign / CKWorkingFolder::kLockFileName).string(),
                       (lockedSelf / CKWorkingFolder::kLockFileName).string()});
    ASSERT_TRUE(holder.holds);

    EXPECT_EQ(CKWorkingFolder::RemoveStaleIn(parent.path), 2);
    EXPECT_FALSE(fs::exists(fs::symlink_status(oldStyle))) << "no lock file: its process has ended";
    EXPECT_FALSE(fs::exists(fs::symlink_status(unlocked))) << "a lock nobody holds";
    for (const fs::path& folder : {lockedForeign, lockedSelf}) {
        EXPECT_TRUE(fs::exists(folder / "Carrier Search Results.bincarsrch")) << folder;
        EXPECT_TRUE(fs::exists(folder / CKWorkingFolder::kLockFileName)) << folder;
    }

    holder.End();
    EXPECT_EQ(CKWorkingFolder::RemoveStaleIn(parent.path), 2);
    EXPECT_FALSE(fs::exists(fs::symlink_status(lockedForeign))) << "its process has ended";
    EXPECT_FALSE(fs::exists(fs::symlink_status(lockedSelf))) << "its process has ended";
}

} // namespace
