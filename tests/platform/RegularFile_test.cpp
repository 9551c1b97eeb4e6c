#include "platform/RegularFile.h"

#include "platform/LockedFolder.h"
#include "platform/Gui.h"

#include "common/FailingWrite.h"
#include "common/FileSizeLimit.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using plat::FileAccess;
using plat::FileRefusal;

const char* AccessName(FileAccess a)
{
    switch (a) {
    case FileAccess::Read: return "Read";
    case FileAccess::Update: return "Update";
    case FileAccess::Write: return "Write";
    case FileAccess::Append: return "Append";
    }
    return "?";
}

// One folder with a name of every kind beside a victim file that no write
// may change.
class RegularFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.path.empty());
        lvtest::WriteWholeFile(dir.File("victim.txt"), kVictim);
        lvtest::WriteWholeFile(dir.File("plain.config"), "Playback:RBW = 1000\n");
        std::filesystem::create_symlink(dir.File("victim.txt"), dir.File("link.config"));
        std::filesystem::create_symlink(dir.File("nowhere.txt"), dir.File("dangling.config"));
        std::filesystem::create_directory(dir.File("folder.config"));
        std::filesystem::create_symlink(dir.File("folder.config"), dir.File("folderlink.config"));
        ASSERT_EQ(::mkfifo(dir.File("pipe.config").c_str(), 0600), 0);
        socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(socketFd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string socketPath = dir.File("socket.config");
        ASSERT_LT(socketPath.size(), sizeof address.sun_path);
        socketPath.copy(address.sun_path, socketPath.size());
        ASSERT_EQ(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    void TearDown() override
    {
        if (socketFd >= 0)
            ::close(socketFd);
    }

    static constexpr const char* kVictim = "keep me\n";
    lvtest::TempFolder dir;
    int socketFd = -1;
};

TEST_F(RegularFileTest, OnlyARegularFileIsOpenedAndAWriteNeverGoesThroughALink)
{
    struct Case {
        const char* name; // in the folder, or a path from '/'
        FileAccess access;
        FileRefusal expected;
    };
    const Case cases[] = {
        // A regular file: every access.
        {"plain.config", FileAccess::Read, FileRefusal::None},
        {"plain.config", FileAccess::Update, FileRefusal::None},
        {"plain.config", FileAccess::Write, FileRefusal::None},
        {"plain.config", FileAccess::Append, FileRefusal::None},
        // A name not there: made by Write and Append only.
        {"new.config", FileAccess::Read, FileRefusal::CannotOpen},
        {"new.config", FileAccess::Update, FileRefusal::CannotOpen},
        {"new.config", FileAccess::Write, FileRefusal::None},
        {"new2.config", FileAccess::Append, FileRefusal::None},
        // A link to a regular file: read through, never written through.
        {"link.config", FileAccess::Read, FileRefusal::None},
        {"link.config", FileAccess::Update, FileRefusal::SymbolicLink},
        {"link.config", FileAccess::Write, FileRefusal::SymbolicLink},
        {"link.config", FileAccess::Append, FileRefusal::SymbolicLink},
        // A link to nothing: a write would create its target.
        {"dangling.config", FileAccess::Read, FileRefusal::CannotOpen},
        {"dangling.config", FileAccess::Write, FileRefusal::SymbolicLink},
        {"dangling.config", FileAccess::Append, FileRefusal::SymbolicLink},
        // A folder, straight or through a link.
        {"folder.config", FileAccess::Read, FileRefusal::Folder},
        {"folder.config", FileAccess::Write, FileRefusal::Folder},
        {"folder.config", FileAccess::Append, FileRefusal::Folder},
        {"folderlink.config", FileAccess::Read, FileRefusal::Folder},
        {"folderlink.config", FileAccess::Write, FileRefusal::SymbolicLink},
        // A pipe nobody writes to or reads from: refused at once, not waited on.
        {"pipe.config", FileAccess::Read, FileRefusal::Pipe},
        {"pipe.config", FileAccess::Update, FileRefusal::Pipe},
        {"pipe.config", FileAccess::Write, FileRefusal::Pipe},
        {"pipe.config", FileAccess::Append, FileRefusal::Pipe},
        {"socket.config", FileAccess::Read, FileRefusal::Socket},
        {"socket.config", FileAccess::Write, FileRefusal::Socket},
        // Devices: endless, empty or always full.
        {"/dev/zero", FileAccess::Read, FileRefusal::Device},
        {"/dev/null", FileAccess::Read, FileRefusal::Device},
        {"/dev/null", FileAccess::Write, FileRefusal::Device},
        {"/dev/full", FileAccess::Append, FileRefusal::Device},
        {"/dev/stdin", FileAccess::Read, FileRefusal::Pipe},
        // A folder above the name may be a link: only the last name counts.
        {"folderlink.config/inside.txt", FileAccess::Write, FileRefusal::None},
        {"folderlink.config/inside.txt", FileAccess::Read, FileRefusal::None},
        // No name at all.
        {"", FileAccess::Read, FileRefusal::CannotOpen},
    };
    for (const Case& c : cases) {
        const std::string path = c.name[0] == '/' ? std::string(c.name) : c.name[0] ? dir.File(c.name) : "";
        if (c.name[0] == '/' && !std::filesystem::exists(path))
            continue;
        // The standard input of a test run may be anything; only a pipe tells.
        if (std::string(c.name) == "/dev/stdin") {
            struct stat st {};
            if (::stat(path.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode))
                continue;
        }
        SCOPED_TRACE(std::string(c.name) + " " + AccessName(c.access));
        FileRefusal refusal = FileRefusal::CannotOpen;
        const int fd = plat::OpenRegularFile(path, c.access, refusal);
        EXPECT_EQ(refusal, c.expected);
        EXPECT_EQ(fd >= 0, c.expected == FileRefusal::None);
        if (fd >= 0) {
            struct stat st {};
            ASSERT_EQ(::fstat(fd, &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            // An ordinary descriptor: waiting, and closed at an exec.
            EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
            EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
            ::close(fd);
        }
        EXPECT_EQ(lvtest::ReadWholeFile(dir.File("victim.txt")), kVictim);
    }
    // Nothing was made through a link that leads nowhere.
    EXPECT_FALSE(std::filesystem::exists(dir.File("nowhere.txt")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.config")));
}

TEST_F(RegularFileTest, WriteEmptiesAppendAddsUpdateKeepsAndAReadMayBeBounded)
{
    auto stream = [](const std::string& path, FileAccess access, int64_t bound = -1) {
        FileRefusal refusal = FileRefusal::None;
        std::FILE* f = plat::OpenRegularStream(path, access, refusal, bound);
        EXPECT_EQ(f != nullptr, refusal == FileRefusal::None);
        return f;
    };
    const std::string path = dir.File("plain.config");
    const std::string before = lvtest::ReadWholeFile(path);

    std::FILE* f = stream(path, FileAccess::Append);
    ASSERT_NE(f, nullptr);
    std::fputs("Playback:Span = 2\n", f);
    std::fclose(f);
    EXPECT_EQ(lvtest::ReadWholeFile(path), before + "Playback:Span = 2\n");

    f = stream(path, FileAccess::Update);
    ASSERT_NE(f, nullptr);
    std::fputs("X", f);
    std::fclose(f);
    EXPECT_EQ(lvtest::ReadWholeFile(path), "X" + (before + "Playback:Span = 2\n").substr(1));

    const std::string whole = lvtest::ReadWholeFile(path);
    const auto size = static_cast<int64_t>(whole.size());
    f = stream(path, FileAccess::Read, size);
    ASSERT_NE(f, nullptr) << "a file as large as its bound";
    std::fclose(f);
    FileRefusal refusal = FileRefusal::None;
    EXPECT_EQ(plat::OpenRegularStream(path, FileAccess::Read, refusal, size - 1), nullptr);
    EXPECT_EQ(refusal, FileRefusal::TooLarge);
    // A write has no bound.
    f = stream(path, FileAccess::Append, 1);
    ASSERT_NE(f, nullptr);
    std::fclose(f);

    f = stream(path, FileAccess::Write);
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(lvtest::ReadWholeFile(path), "") << "emptied";
}

TEST(RegularFileReason, EachRefusalHasItsWords)
{
    struct Case {
        FileRefusal refusal;
        int64_t bound;
        const char* words;
    };
    const Case cases[] = {
        {FileRefusal::None, -1, ""},
        {FileRefusal::CannotOpen, -1, ""},
        {FileRefusal::SymbolicLink, -1, "it is a symbolic link, and nothing is written through a link"},
        {FileRefusal::Folder, -1, "it is a folder, not a file"},
        {FileRefusal::Pipe, -1, "it is a pipe (FIFO), not a regular file"},
        {FileRefusal::Device, -1, "it is a device, not a regular file"},
        {FileRefusal::Socket, -1, "it is a socket, not a regular file"},
        {FileRefusal::NotRegular, -1, "it is not a regular file"},
        {FileRefusal::WriteProtected, -1, "it is write-protected: you may not write to it"},
        {FileRefusal::NameTooLong, -1, "File name too long"},
        {FileRefusal::TooLarge, 16 << 20, "it is larger than 16 MiB"},
        {FileRefusal::TooLarge, 1000, "it is larger than 1000 bytes"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::RefusalReason(c.refusal, c.bound), c.words);
}

// What the folder holds besides the names given: a replacement leaves no new
// file behind, whether it was committed or given up.
std::vector<std::string> Others(const std::string& folder, const std::vector<std::string>& known)
{
    std::vector<std::string> others;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end())
            others.push_back(name);
    }
    return others;
}

struct stat StatOfName(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

bool Write(plat::FileReplacement& r, const std::string& text)
{
    std::FILE* f = r.Stream();
    return f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
}

mode_t DescriptorMode(int fd)
{
    struct stat st {};
    EXPECT_EQ(::fstat(fd, &st), 0);
    return st.st_mode & 07777;
}

// The replacements of this test, made through a file system without unnamed
// new files (named ones, locked while they live) or one with them.
class NamedOrUnnamed {
public:
    explicit NamedOrUnnamed(bool named)
    {
        if (named)
            plat::FileReplacement::SetProbe([](plat::FileReplacement::Step step, const std::string&, int) {
                return step == plat::FileReplacement::Step::CreateUnnamed ? EOPNOTSUPP : 0;
            });
    }
    ~NamedOrUnnamed() { plat::FileReplacement::SetProbe(nullptr); }
};

TEST(FileReplacementTest, TheOldFileStaysWholeUntilTheNewOneIsWholeAndKeepsItsPermissions)
{
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named new files" : "unnamed new files");
        NamedOrUnnamed kind(named);
        lvtest::TempFolder dir;
        const std::string path = dir.File("r2.config");
        for (const mode_t mode : {mode_t{0640}, mode_t{0604}, mode_t{0600}, mode_t{0755}}) {
            SCOPED_TRACE(mode);
            lvtest::WriteWholeFile(path, "old contents\n");
            ASSERT_EQ(::chmod(path.c_str(), mode), 0);
            plat::FileReplacement r;
            FileRefusal refusal = FileRefusal::CannotOpen;
            ASSERT_TRUE(r.Begin(path, refusal));
            EXPECT_EQ(refusal, FileRefusal::None);
            EXPECT_EQ(r.Target(), path);
            EXPECT_FALSE(r.InPlace());
            EXPECT_EQ(DescriptorMode(r.Descriptor()), mode) << "the new file has the old one's permissions from the start";
            ASSERT_TRUE(Write(r, "new contents, "));
            std::fflush(r.Stream());
            EXPECT_EQ(lvtest::ReadWholeFile(path), "old contents\n") << "nothing of the new file shows yet";
            EXPECT_EQ(Others(dir.path, {"r2.config"}).size(), named ? 1u : 0u);
            ASSERT_TRUE(Write(r, "whole\n"));
            ASSERT_TRUE(r.Commit());
            EXPECT_FALSE(r.IsActive());
            EXPECT_EQ(lvtest::ReadWholeFile(path), "new contents, whole\n");
            EXPECT_EQ(ModeOf(path), mode);
            EXPECT_TRUE(Others(dir.path, {"r2.config"}).empty());
        }

        // Without an old file: a new one, with the permissions a new file gets.
        const mode_t mask = ::umask(022);
        const std::string fresh = dir.File("fresh.txt");
        plat::FileReplacement r;
        FileRefusal refusal = FileRefusal::None;
        ASSERT_TRUE(r.Begin(fresh, refusal));
        ASSERT_TRUE(Write(r, "1 2 3\n"));
        ASSERT_TRUE(r.Commit());
        ::umask(mask);
        EXPECT_EQ(lvtest::ReadWholeFile(fresh), "1 2 3\n");
        EXPECT_EQ(ModeOf(fresh), mode_t{0644});
    }
}

TEST(FileReplacementTest, AWriteThatFailsOrIsGivenUpLeavesTheOldFileAsItWas)
{
    lvtest::TempFolder dir;
    const std::string path = dir.File("results.txt");
    const std::string old(10560, 'x');
    lvtest::WriteWholeFile(path, old);

    // The system refuses the new file: nothing is begun.
    {
        lvtest::NewFileBlocked blocked(path);
        plat::FileReplacement r;
        FileRefusal refusal = FileRefusal::None;
        EXPECT_FALSE(r.Begin(path, refusal));
        EXPECT_EQ(refusal, FileRefusal::CannotOpen);
        EXPECT_EQ(errno, ENOSPC);
        EXPECT_FALSE(r.IsActive());
        EXPECT_FALSE(r.Commit());
        EXPECT_EQ(lvtest::ReadWholeFile(path), old);
    }
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named new files" : "unnamed new files");
        NamedOrUnnamed kind(named);
        // The disk fills in the middle of the write: the commit fails and the
        // partial new file goes.
        {
            plat::FileReplacement r;
            FileRefusal refusal = FileRefusal::None;
            ASSERT_TRUE(r.Begin(path, refusal));
            lvtest::FileSizeLimit full(4096);
            ASSERT_TRUE(full.Set());
            Write(r, std::string(20000, 'y'));
            EXPECT_FALSE(r.Commit());
            EXPECT_EQ(lvtest::ReadWholeFile(path), old);
            EXPECT_TRUE(Others(dir.path, {"results.txt"}).empty());
        }
        // Given up, by Abandon or by its end.
        for (const bool explicitly : {true, false}) {
            {
                plat::FileReplacement r;
                FileRefusal refusal = FileRefusal::None;
                ASSERT_TRUE(r.Begin(path, refusal));
                ASSERT_TRUE(Write(r, "half"));
                if (explicitly)
                    r.Abandon();
            }
            EXPECT_EQ(lvtest::ReadWholeFile(path), old);
            EXPECT_TRUE(Others(dir.path, {"results.txt"}).empty());
        }
    }
    // Files under the names an earlier version of the program gave its new
    // files are nobody's to remove now.
    const std::vector<std::string> earlier = {".results.txt." + std::to_string(::getpid()) + ".new",
                                              ".results.txt." + std::to_string(::getpid()) + "-2.new"};
    for (const std::string& name : earlier)
        lvtest::WriteWholeFile(dir.File(name), "someone's");
    plat::FileReplacement r;
    FileRefusal refusal = FileRefusal::None;
    ASSERT_TRUE(r.Begin(path, refusal));
    ASSERT_TRUE(Write(r, "new"));
    ASSERT_TRUE(r.Commit());
    EXPECT_EQ(lvtest::ReadWholeFile(path), "new");
    for (const std::string& name : earlier)
        EXPECT_EQ(lvtest::ReadWholeFile(dir.File(name)), "someone's");
}

TEST_F(RegularFileTest, AReplacementChecksTheNameAsAWriteDoes)
{
    const std::pair<const char*, FileRefusal> cases[] = {
        {"link.config", FileRefusal::SymbolicLink},
        {"dangling.config", FileRefusal::SymbolicLink},
        {"folder.config", FileRefusal::Folder},
        {"pipe.config", FileRefusal::Pipe},
        {"socket.config", FileRefusal::Socket},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        plat::FileReplacement r;
        FileRefusal refusal = FileRefusal::None;
        EXPECT_FALSE(r.Begin(dir.File(name), refusal));
        EXPECT_EQ(refusal, expected);
    }
    EXPECT_EQ(lvtest::ReadWholeFile(dir.File("victim.txt")), kVictim);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.config")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("nowhere.txt")));
}

TEST(FileReplacementTest, TwoReplacementsOfOneFileAtOnceEachWriteAFileOfTheirOwnWhateverTheNameSaysOfIt)
{
    lvtest::TempFolder dir;
    const std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(dir.path);
    // One file by two names: the same folder, the same process.
    const std::pair<std::string, std::string> spellings[] = {
        {"same.config", "same.config"}, {"e.config", "./e.config"}, {dir.File("f.config"), "f.config"}};
    for (const bool named : {false, true}) {
        NamedOrUnnamed kind(named);
        for (const auto& [one, other] : spellings) {
            SCOPED_TRACE(one + " and " + other + (named ? ", named new files" : ", unnamed new files"));
            lvtest::WriteWholeFile(one, "old\n");
            plat::FileReplacement first, second;
            FileRefusal refusal = FileRefusal::None;
            ASSERT_TRUE(first.Begin(one, refusal));
            ASSERT_TRUE(second.Begin(other, refusal));
            ASSERT_TRUE(Write(first, "first\n"));
            ASSERT_TRUE(Write(second, "second, longer\n"));
            ASSERT_TRUE(first.Commit());
            EXPECT_EQ(lvtest::ReadWholeFile(one), "first\n");
            ASSERT_TRUE(second.Commit());
            EXPECT_EQ(lvtest::ReadWholeFile(one), "second, longer\n");
        }
    }
    std::filesystem::current_path(was);
    EXPECT_TRUE(Others(dir.path, {"same.config", "e.config", "f.config"}).empty());
}

// A file of the form the replacements give their named new files.
void Leave(const std::string& path, bool old)
{
    lvtest::WriteWholeFile(path, "left");
    if (old) {
        const timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
}

TEST(FileReplacementTest, NamedNewFilesOfWritersThatAreGoneAreRemovedAndNoOthers)
{
    lvtest::TempFolder dir;
    NamedOrUnnamed kind(true);
    const std::string path = dir.File("d.mat");
    lvtest::WriteWholeFile(path, "old");
    // Gone: its writer holds no lock on it, and it is an hour old.
    Leave(dir.File(".d.mat.Ab12Cd.new"), true);
    Leave(dir.File(".d.mat.zzzzzz.new"), true);
    // Kept: held by a writer that lives; only just made (its writer may not
    // have locked it yet); not of the form (another name, another length,
    // another letter); not a regular file.
    Leave(dir.File(".d.mat.Held01.new"), true);
    const int held = ::open(dir.File(".d.mat.Held01.new").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    Leave(dir.File(".d.mat.Fresh1.new"), false);
    const std::vector<std::string> others = {".d.mat.12345.new", ".d.mat.Ab12C.new", ".d.mat.Ab_2Cd.new",
                                             ".e.mat.Ab12Cd.new", "d.mat.Ab12Cd.new", ".d.mat.Ab12Cd.old"};
    for (const std::string& name : others)
        Leave(dir.File(name), true);
    std::filesystem::create_directory(dir.File(".d.mat.Folder.new"));
    std::filesystem::create_symlink(path, dir.File(".d.mat.Link01.new"));

    plat::FileReplacement r;
    FileRefusal refusal = FileRefusal::None;
    ASSERT_TRUE(r.Begin(path, refusal));
    ASSERT_TRUE(Write(r, "new"));
    ASSERT_TRUE(r.Commit());
    ::close(held);
    EXPECT_EQ(lvtest::ReadWholeFile(path), "new");
    std::vector<std::string> kept = {".d.mat.Held01.new", ".d.mat.Fresh1.new", ".d.mat.Folder.new", ".d.mat.Link01.new"};
    kept.insert(kept.end(), others.begin(), others.end());
    std::sort(kept.begin(), kept.end());
    std::vector<std::string> left = Others(dir.path, {"d.mat"});
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, kept);
}

// Two files replaced together, the second move made to fail: the old pair
// stays whole, and with no failure the new pair comes whole. On every file
// system: with swaps, without (the old file kept by a second link), and
// without hard links either (the old file itself renamed); with the first
// file new, replaced, or written in place. The old file kept to be put back
// has a name of the form the new files of killed writers have, and it is
// old: another save of the same name, begun meanwhile, must not take it for
// one of them.
TEST(FileReplacementTest, FilesReplacedTogetherAreAllNewOrAllOld)
{
    using Step = plat::FileReplacement::Step;
    enum class First { Replaced, New, InPlace };
    for (const bool canSwap : {true, false}) {
        for (const bool canLink : {true, false}) {
            if (canSwap && !canLink)
                continue;
            for (const bool named : {false, true}) {
                for (const First first : {First::Replaced, First::New, First::InPlace}) {
                    SCOPED_TRACE(std::string(canSwap ? "swapping names" : "without swaps") +
                                 (canLink ? "" : " and without hard links") +
                                 (named ? ", named new files" : ", unnamed new files") +
                                 (first == First::New ? ", no old data file"
                                  : first == First::InPlace ? ", the data file written in place"
                                                            : ""));
                    lvtest::TempFolder dir;
                    const std::string data = dir.File("x.dat"), header = dir.File("x.hdr");
                    const std::string link = dir.File("x.dat link");
                    if (first != First::New) {
                        lvtest::WriteWholeFile(data, "old data");
                        const timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
                        ASSERT_EQ(::utimensat(AT_FDCWD, data.c_str(), times, 0), 0);
                    }
                    if (first == First::InPlace)
                        ASSERT_EQ(::link(data.c_str(), link.c_str()), 0);
                    const ino_t dataIno = first == First::New ? 0 : StatOfName(data).st_ino;
                    lvtest::WriteWholeFile(header, "old header");
                    for (const bool fail : {true, false}) {
                        SCOPED_TRACE(fail ? "the header's move fails" : "nothing fails");
                        plat::FileReplacement::SetProbe([&](Step step, const std::string& target, int) {
                            if (step == Step::CreateUnnamed && named)
                                return EOPNOTSUPP;
                            if (step == Step::Exchange && !canSwap)
                                return EINVAL;
                            if (step == Step::LinkOld && !canLink)
                                return EPERM;
                            if (step == Step::Place && target == header) {
                                plat::FileReplacement other;
                                FileRefusal refusal = FileRefusal::None;
                                EXPECT_TRUE(other.Begin(data, refusal));
                                return fail ? EIO : 0;
                            }
                            return 0;
                        });
                        plat::FileReplacement d, h;
                        FileRefusal refusal = FileRefusal::None;
                        ASSERT_TRUE(d.Begin(data, refusal));
                        ASSERT_TRUE(h.Begin(header, refusal));
                        EXPECT_EQ(d.InPlace(), first == First::InPlace);
                        ASSERT_TRUE(Write(d, "new data"));
                        ASSERT_TRUE(Write(h, "new header"));
                        const bool whole = plat::FileReplacement::CommitTogether({&d, &h});
                        const int error = errno;
                        plat::FileReplacement::SetProbe(nullptr);
                        EXPECT_EQ(whole, !fail);
                        if (fail) {
                            EXPECT_EQ(error, EIO) << "the failed move's own cause: " << std::strerror(error);
                            EXPECT_EQ(std::filesystem::exists(data), first != First::New);
                            if (first != First::New)
                                EXPECT_EQ(lvtest::ReadWholeFile(data), "old data") << "the first put back";
                            EXPECT_EQ(lvtest::ReadWholeFile(header), "old header");
                            EXPECT_EQ(d.LastOutcome(), plat::FileReplacement::Outcome::Untouched);
                        } else {
                            EXPECT_EQ(lvtest::ReadWholeFile(data), "new data");
                            EXPECT_EQ(lvtest::ReadWholeFile(header), "new header");
                            EXPECT_EQ(d.LastOutcome(), plat::FileReplacement::Outcome::Replaced);
                        }
                        if (first == First::InPlace) {
                            EXPECT_EQ(StatOfName(data).st_ino, dataIno);
                            EXPECT_EQ(lvtest::ReadWholeFile(link), lvtest::ReadWholeFile(data));
                        }
                        std::vector<std::string> left = Others(dir.path, {"x.dat", "x.hdr", "x.dat link"});
                        EXPECT_TRUE(left.empty()) << left.front();
                    }
                }
            }
        }
    }
}

// Each commit syncs the new file, moves it, then syncs the folder; in place,
// it cuts the file to what was written and syncs it and the folder.
TEST(FileReplacementTest, ACommitSyncsTheFileBeforeItsMoveAndTheFolderAfter)
{
    using Step = plat::FileReplacement::Step;
    lvtest::TempFolder dir;
    const std::string path = dir.File("s.txt");
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "replaced");
        lvtest::WriteWholeFile(path, std::string(5000, 'o'));
        const std::string link = dir.File("second link");
        if (inPlace)
            ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
        std::vector<std::string> steps;
        plat::FileReplacement::SetProbe([&](Step step, const std::string&, int fd) {
            struct stat st {};
            ::fstat(fd, &st);
            const std::string ino = std::to_string(st.st_ino);
            if (step == Step::SyncFile)
                steps.push_back("SyncFile " + ino + " " + std::to_string(st.st_size));
            if (step == Step::Place)
                steps.push_back("Place");
            if (step == Step::SyncFolder)
                steps.push_back("SyncFolder " + ino);
            return 0;
        });
        plat::FileReplacement r;
        FileRefusal refusal = FileRefusal::None;
        ASSERT_TRUE(r.Begin(path, refusal));
        EXPECT_EQ(r.InPlace(), inPlace);
        ASSERT_TRUE(Write(r, "12345"));
        ASSERT_TRUE(r.Commit());
        plat::FileReplacement::SetProbe(nullptr);
        std::vector<std::string> expected = {"SyncFile " + std::to_string(StatOfName(path).st_ino) + " 5", "Place",
                                             "SyncFolder " + std::to_string(StatOfName(dir.path).st_ino)};
        if (inPlace)
            expected.erase(expected.begin() + 1);
        EXPECT_EQ(steps, expected);
        EXPECT_EQ(lvtest::ReadWholeFile(path), "12345");
        if (inPlace) {
            EXPECT_EQ(lvtest::ReadWholeFile(link), "12345");
            std::filesystem::remove(link);
        }
    }
}

TEST(FileReplacementTest, AnAttributeTheNewFileCannotHaveKeepsTheOldFileAndWritesItInPlace)
{
    using Step = plat::FileReplacement::Step;
    lvtest::TempFolder dir;
    const std::string path = dir.File("x.txt");
    const std::string value = "from the lab";
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "the attribute refused" : "the attribute given");
        lvtest::WriteWholeFile(path, "old contents\n");
        if (::setxattr(path.c_str(), "user.origin", value.data(), value.size(), 0) != 0)
            GTEST_SKIP() << "skipped: this file system has no user attributes (" << std::strerror(errno) << ")";
        const ino_t before = StatOfName(path).st_ino;
        plat::FileReplacement::SetProbe([&](Step step, const std::string&, int) {
            return refused && step == Step::KeepAttributes ? EPERM : 0;
        });
        plat::FileReplacement r;
        FileRefusal refusal = FileRefusal::None;
        ASSERT_TRUE(r.Begin(path, refusal));
        plat::FileReplacement::SetProbe(nullptr);
        EXPECT_EQ(r.InPlace(), refused);
        ASSERT_TRUE(Write(r, "new\n"));
        ASSERT_TRUE(r.Commit());
        EXPECT_EQ(lvtest::ReadWholeFile(path), "new\n");
        EXPECT_EQ(StatOfName(path).st_ino == before, refused);
        char got[64] = {};
        EXPECT_EQ(::getxattr(path.c_str(), "user.origin", got, sizeof got), static_cast<ssize_t>(value.size()));
        EXPECT_EQ(std::string(got), value);
        EXPECT_TRUE(Others(dir.path, {"x.txt"}).empty());
    }
}

// ---------------------------------------------------------------------------
// Saves written in place

using Step = plat::FileReplacement::Step;
using Outcome = plat::FileReplacement::Outcome;

// Bytes that differ from place to place, so that a piece written at the
// wrong offset, or left over from the other content, shows.
std::string Pattern(std::size_t size, char first)
{
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>(first + (i * 7 + i / 4093) % 23);
    return text;
}

// Whether the file holds `text`, read a piece at a time: the files here are
// large.
bool Holds(const std::string& path, const std::string& text)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char piece[1 << 16];
    std::size_t at = 0;
    bool same = true;
    for (std::size_t n; same && (n = std::fread(piece, 1, sizeof piece, f)) > 0; at += n)
        same = at + n <= text.size() && std::memcmp(piece, text.data() + at, n) == 0;
    std::fclose(f);
    return same && at == text.size();
}

ino_t InodeOf(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? st.st_ino : 0;
}

std::string Listing(const std::string& folder)
{
    std::vector<std::string> names = Others(folder, {});
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names)
        text += name + "\n";
    return text;
}

constexpr long kNobody = 65534;

// The calling thread as uid and gid 65534 where it is root's (the raw calls
// change the calling thread's credentials only): empty, or why it could not
// be.
std::string AsNobody()
{
    if (::geteuid() == 0 &&
        (::syscall(SYS_setgroups, 0, nullptr) != 0 || ::syscall(SYS_setresgid, kNobody, kNobody, kNobody) != 0 ||
         ::syscall(SYS_setresuid, kNobody, kNobody, kNobody) != 0))
        return std::string("skipped: cannot switch to uid 65534 (") + std::strerror(errno) + ")";
    return "";
}

// Runs `body` on a thread of its own, with a mount namespace of its own
// (what it mounts goes with it), or as uid and gid 65534 where this is root
// (AsNobody). The test is skipped, saying why, where that cannot be done or
// `body` says it cannot (a non-empty answer); call it last.
void OnThreadOfItsOwn(bool ownMounts, bool asNobody, const std::function<std::string()>& body)
{
    std::string why;
    std::thread thread([&] {
        if (ownMounts &&
            (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)) {
            why = std::string("skipped: no mount namespace of its own here (") + std::strerror(errno) + ")";
            return;
        }
        if (asNobody && !(why = AsNobody()).empty())
            return;
        why = body();
    });
    thread.join();
    if (!why.empty())
        GTEST_SKIP() << why;
}

// Why a save is written in place, each as the system makes it or as a probe
// standing in for the system does.
enum class Reason { FolderRefuses, HardLink, Attribute, LongName, Mounted };

const char* NameOf(Reason reason)
{
    switch (reason) {
    case Reason::FolderRefuses: return "a folder that forbids new files";
    case Reason::HardLink: return "a file with a second hard link";
    case Reason::Attribute: return "an attribute the new file cannot have";
    case Reason::LongName: return "a name too long for the hidden new name";
    case Reason::Mounted: return "a file mounted over the name (EBUSY at the move)";
    }
    return "?";
}

// How the save fails, or not.
enum class Failure { None, Reserve, SaveOld, Write, Cut, Sync, WriteAndWriteBack, FullUnreserved, FullReserved };

const char* NameOf(Failure failure)
{
    switch (failure) {
    case Failure::None: return "nothing fails";
    case Failure::Reserve: return "no room to reserve";
    case Failure::SaveOld: return "no room for the copy of the old content";
    case Failure::Write: return "the write fails after its first MiB";
    case Failure::Cut: return "the cut fails";
    case Failure::Sync: return "the sync fails";
    case Failure::WriteAndWriteBack: return "the write fails, and so does the write back";
    case Failure::FullUnreserved: return "the disk fills, on a file system that cannot reserve";
    case Failure::FullReserved: return "the disk fills";
    }
    return "?";
}

// One save in place of an old file of `oldSize` bytes, in a folder of its
// own; what it must end with: the error of the first failure (0: saved) and
// what the name then holds.
struct InPlaceRow {
    Reason reason;
    std::size_t oldSize;
    Failure failure;
    int error;
    Outcome outcome;
};

// Kept in memory, and in a file of the spare folder.
constexpr std::size_t kOldSizes[] = {3600, (std::size_t{1} << 20) + 4099};
const std::string kSmallOld = Pattern(kOldSizes[0], 'a'), kLargeOld = Pattern(kOldSizes[1], 'a');

class InPlaceSaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(spare.path.empty());
        plat::FileReplacement::SetSpareFolder(spare.path);
    }
    void TearDown() override
    {
        plat::FileReplacement::SetProbe(nullptr);
        plat::FileReplacement::SetSpareFolder("");
    }

    // The save of `row`, in `folder` (empty, made by the caller), checked
    // from its start to its end.
    void Check(const InPlaceRow& row, const std::string& folder)
    {
        SCOPED_TRACE(std::string(NameOf(row.reason)) + ", " + std::to_string(row.oldSize) + " old bytes, " +
                     NameOf(row.failure));
        const std::string name = row.reason == Reason::LongName ? std::string(246, 'n') + ".cfg" : "a.config";
        const std::string path = folder + "/" + name;
        const std::string link = folder + "/a second link";
        const std::string& old = row.oldSize == kOldSizes[0] ? kSmallOld : kLargeOld;
        lvtest::WriteWholeFile(path, old);
        if (row.reason == Reason::HardLink)
            ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
        const ino_t oldIno = StatOfName(path).st_ino;
        const std::string listed = Listing(folder);
        int writes = 0;
        plat::FileReplacement::SetProbe([&](Step step, const std::string&, int fd) {
            if ((row.reason == Reason::FolderRefuses && step == Step::CreateNew) ||
                (row.reason == Reason::Attribute && step == Step::KeepAttributes))
                return EACCES;
            if (row.reason == Reason::Mounted && step == Step::Place)
                return EBUSY;
            switch (row.failure) {
            case Failure::Reserve: return step == Step::Reserve ? ENOSPC : 0;
            case Failure::SaveOld: return step == Step::SaveOld ? ENOSPC : 0;
            case Failure::Write: return step == Step::WriteIn && ++writes == 2 ? EIO : 0;
            case Failure::Cut: return step == Step::Cut ? EIO : 0;
            case Failure::Sync: return step == Step::SyncFile && InodeOf(fd) == oldIno ? EIO : 0;
            case Failure::WriteAndWriteBack:
                return (step == Step::WriteIn && ++writes == 2) ? EIO : step == Step::WriteBack ? EROFS : 0;
            case Failure::FullUnreserved: return step == Step::Reserve ? EOPNOTSUPP : 0;
            case Failure::None:
            case Failure::FullReserved: break;
            }
            return 0;
        });

        plat::FileReplacement r;
        FileRefusal refusal = FileRefusal::None;
        ASSERT_TRUE(r.Begin(path, refusal)) << std::strerror(errno);
        EXPECT_EQ(r.InPlace(), row.reason != Reason::Mounted);
        // An export's writer opens the file by its name with "wb": that
        // empties the file being written, never the old one.
        std::FILE* byName = std::fopen(r.WriteName().c_str(), "wb");
        ASSERT_NE(byName, nullptr);
        std::fclose(byName);
        // Two pieces of the copy, so that a write may fail after the first,
        // and larger than the old file and the room left on a full disk.
        static const std::string content = Pattern(3 * (std::size_t{1} << 19) + 8191, 'A');
        for (std::size_t at = 0; at < content.size(); at += 100000) {
            const std::size_t n = std::min<std::size_t>(100000, content.size() - at);
            // A new file on a full disk (where the move would be refused)
            // fails here; the commit tells it.
            if (std::fwrite(content.data() + at, 1, n, r.Stream()) != n)
                break;
        }
        std::fflush(r.Stream());
        EXPECT_TRUE(Holds(path, old)) << "the old file is not written before the commit";
        if (row.reason != Reason::Mounted)
            EXPECT_EQ(Listing(folder), listed) << "nor is anything made beside it";
        EXPECT_EQ(Listing(spare.path), "") << "the staging file has no name";

        const bool saved = r.Commit();
        const int error = saved ? 0 : errno;
        plat::FileReplacement::SetProbe(nullptr);
        EXPECT_EQ(saved, row.error == 0);
        EXPECT_EQ(error, row.error) << std::strerror(error);
        EXPECT_EQ(r.LastOutcome(), row.outcome);
        if (row.outcome == Outcome::Replaced)
            EXPECT_TRUE(Holds(path, content)) << "the new content";
        else if (row.outcome == Outcome::Untouched)
            EXPECT_TRUE(Holds(path, old)) << "the old content as it was";
        else
            EXPECT_TRUE(!Holds(path, old) && !Holds(path, content)) << "part old, part new";
        EXPECT_EQ(StatOfName(path).st_ino, oldIno) << "the same file";
        if (row.reason == Reason::HardLink)
            EXPECT_EQ(StatOfName(link).st_ino, oldIno) << "and so does its other name";
        EXPECT_EQ(Listing(folder), listed) << "nothing left beside it";
        EXPECT_EQ(Listing(spare.path), "") << "nor in the spare folder";
    }

    lvtest::TempFolder spare;
};

constexpr Reason kReasons[] = {Reason::FolderRefuses, Reason::HardLink, Reason::Attribute, Reason::LongName,
                               Reason::Mounted};

TEST_F(InPlaceSaveTest, ASaveInPlaceThatFailsLeavesTheOldFileAsItWas)
{
    const std::pair<Failure, int> failures[] = {
        {Failure::None, 0},          {Failure::Reserve, ENOSPC}, {Failure::SaveOld, ENOSPC},
        {Failure::Write, EIO},       {Failure::Cut, EIO},        {Failure::Sync, EIO},
        {Failure::WriteAndWriteBack, EIO},
    };
    lvtest::TempFolder dir;
    int k = 0;
    for (const Reason reason : kReasons) {
        for (const std::size_t oldSize : kOldSizes) {
            for (const auto& [failure, error] : failures) {
                const Outcome outcome = failure == Failure::None                ? Outcome::Replaced
                                        : failure == Failure::WriteAndWriteBack ? Outcome::Mixed
                                                                                : Outcome::Untouched;
                const std::string folder = dir.File(std::to_string(k++));
                ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
                Check({reason, oldSize, failure, error, outcome}, folder);
            }
        }
    }
}

// A full disk, for real: a small tmpfs whose room ends in the middle of the
// new content, mounted where only this test sees it.
TEST_F(InPlaceSaveTest, ASaveInPlaceOnAFullDiskLeavesTheOldFileAsItWas)
{
    lvtest::TempFolder dir;
    OnThreadOfItsOwn(true, false, [&]() -> std::string {
        int k = 0;
        for (const Reason reason : kReasons) {
            for (const std::size_t oldSize : kOldSizes) {
                for (const Failure failure : {Failure::FullUnreserved, Failure::FullReserved}) {
                    const std::string folder = dir.File(std::to_string(k++));
                    if (::mkdir(folder.c_str(), 0700) != 0)
                        return std::string("mkdir: ") + std::strerror(errno);
                    // Room for the old file and 64 KiB more: the new content
                    // is 1.5 MiB.
                    const std::string size = "size=" + std::to_string(oldSize / 4096 * 4 + 4 + 64) + "k";
                    if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, size.c_str()) != 0)
                        return std::string("skipped: cannot mount a tmpfs here (") + std::strerror(errno) + ")";
                    Check({reason, oldSize, failure, ENOSPC, Outcome::Untouched}, folder);
                    ::umount2(folder.c_str(), MNT_DETACH);
                }
            }
        }
        return "";
    });
}

// The writers' bytes go to a file nobody else can open and nothing of which
// stays: unnamed in the spare folder, made and removed at once where that
// folder has no unnamed files, and in memory where no folder takes it.
TEST_F(InPlaceSaveTest, TheStagingFileHasNoNameWhereverItIs)
{
    lvtest::TempFolder dir;
    const std::string path = dir.File("a.config"), link = dir.File("link");
    for (const int refused : {0, EOPNOTSUPP, EACCES}) {
        SCOPED_TRACE(refused == 0 ? "unnamed" : refused == EOPNOTSUPP ? "made and removed" : "in memory");
        lvtest::WriteWholeFile(path, "old");
        ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
        plat::FileReplacement::SetProbe([&](Step step, const std::string&, int) {
            return step == Step::Stage ? refused : 0;
        });
        plat::FileReplacement r;
        FileRefusal refusal = FileRefusal::None;
        ASSERT_TRUE(r.Begin(path, refusal));
        ASSERT_TRUE(Write(r, "new"));
        std::fflush(r.Stream());
        char where[PATH_MAX] = {};
        ASSERT_GT(::readlink(("/proc/self/fd/" + std::to_string(r.Descriptor())).c_str(), where, sizeof where - 1), 0);
        const std::string staging = where;
        EXPECT_EQ(staging.rfind(refused == EACCES ? "/memfd:" : spare.path + "/", 0), 0u) << staging;
        EXPECT_NE(staging.find("(deleted)"), std::string::npos) << staging;
        EXPECT_EQ(Listing(spare.path), "");
        EXPECT_EQ(lvtest::ReadWholeFile(path), "old");
        ASSERT_TRUE(r.Commit());
        EXPECT_EQ(lvtest::ReadWholeFile(link), "new");
        EXPECT_EQ(Listing(dir.path), "a.config\nlink\n");
        ASSERT_EQ(::unlink(link.c_str()), 0);
    }
}

// A commit whose move (or write in place) succeeded but whose folder
// could not be synced afterwards does not say it left the old file: the new
// content is there, though a power cut may yet take it.
TEST(FileReplacementTest, AFolderSyncThatFailsAfterTheMoveTellsThatTheNewFileIsThere)
{
    lvtest::TempFolder dir;
    const std::string path = dir.File("s.config"), link = dir.File("link");
    for (const bool inPlace : {false, true}) {
        for (const bool together : {false, true}) {
            SCOPED_TRACE(std::string(inPlace ? "in place" : "replaced") + (together ? ", with others" : ""));
            lvtest::WriteWholeFile(path, "old");
            if (inPlace)
                ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
            plat::FileReplacement::SetProbe([](Step step, const std::string&, int) {
                return step == Step::SyncFolder ? EIO : 0;
            });
            plat::FileReplacement r;
            FileRefusal refusal = FileRefusal::None;
            ASSERT_TRUE(r.Begin(path, refusal));
            ASSERT_TRUE(Write(r, "new"));
            EXPECT_FALSE(together ? plat::FileReplacement::CommitTogether({&r}) : r.Commit());
            EXPECT_EQ(errno, EIO);
            plat::FileReplacement::SetProbe(nullptr);
            EXPECT_EQ(r.LastOutcome(), Outcome::Replaced);
            EXPECT_EQ(lvtest::ReadWholeFile(path), "new");
            EXPECT_EQ(Listing(dir.path), inPlace ? "link\ns.config\n" : "s.config\n");
            ::unlink(link.c_str());
        }
    }
}

// A file mounted over the name (a container's configuration file): the
// system refuses to move another file there (EBUSY), and the file is
// written in place instead.
TEST(FileReplacementTest, AFileMountedOverTheNameIsWrittenInPlace)
{
    lvtest::TempFolder dir;
    const std::string source = dir.File("source.config"), path = dir.File("a.config");
    const std::string other = dir.File("a.hdr");
    OnThreadOfItsOwn(true, false, [&]() -> std::string {
        lvtest::WriteWholeFile(source, "old");
        lvtest::WriteWholeFile(path, "");
        if (::mount(source.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return std::string("skipped: cannot mount a file here (") + std::strerror(errno) + ")";
        const ino_t ino = StatOfName(source).st_ino;
        for (const bool named : {false, true}) {
            for (const bool together : {false, true}) {
                SCOPED_TRACE(std::string(named ? "named new files" : "unnamed new files") +
                             (together ? ", with another file" : ""));
                NamedOrUnnamed kind(named);
                lvtest::WriteWholeFile(other, "old other");
                const std::string content = std::string(named ? "named" : "unnamed") + (together ? " pair" : "");
                plat::FileReplacement r, o;
                FileRefusal refusal = FileRefusal::None;
                EXPECT_TRUE(r.Begin(path, refusal));
                EXPECT_TRUE(o.Begin(other, refusal));
                EXPECT_TRUE(Write(r, content));
                EXPECT_TRUE(Write(o, "new other"));
                EXPECT_TRUE(together ? plat::FileReplacement::CommitTogether({&o, &r}) : r.Commit())
                    << std::strerror(errno);
                o.Abandon();
                EXPECT_EQ(lvtest::ReadWholeFile(path), content);
                EXPECT_EQ(lvtest::ReadWholeFile(source), content);
                EXPECT_EQ(StatOfName(path).st_ino, ino);
                EXPECT_EQ(lvtest::ReadWholeFile(other), together ? "new other" : "old other");
                EXPECT_EQ(Listing(dir.path), "a.config\na.hdr\nsource.config\n");
            }
        }
        ::umount2(path.c_str(), MNT_DETACH);
        return "";
    });
}

// A folder this user may write but not read (mode 0300) cannot be opened
// to be synced: its file system is synced instead, and the step is there to
// fail like any other.
TEST(FileReplacementTest, AFolderThisUserMayNotReadIsSyncedAllTheSame)
{
    lvtest::TempFolder base;
    ASSERT_EQ(::chmod(base.path.c_str(), 0755), 0);
    const std::string folder = base.File("write only");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string path = folder + "/x.txt";
    lvtest::WriteWholeFile(path, "old");
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chmod(folder.c_str(), 0300), 0);
    const ino_t folderIno = StatOfName(folder).st_ino;
    OnThreadOfItsOwn(false, true, [&]() -> std::string {
        if (const int readable = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); readable >= 0) {
            ::close(readable);
            return "skipped: this user reads a folder of mode 0300";
        }
        for (const bool fail : {false, true}) {
            SCOPED_TRACE(fail ? "the sync fails" : "the sync succeeds");
            std::vector<std::string> steps;
            plat::FileReplacement::SetProbe([&](Step step, const std::string&, int fd) {
                if (step != Step::SyncFolder)
                    return 0;
                steps.push_back("SyncFolder " + std::to_string(InodeOf(fd)));
                return fail ? EIO : 0;
            });
            plat::FileReplacement r;
            FileRefusal refusal = FileRefusal::None;
            EXPECT_TRUE(r.Begin(path, refusal));
            EXPECT_FALSE(r.InPlace());
            EXPECT_TRUE(Write(r, fail ? "second" : "first"));
            EXPECT_EQ(r.Commit(), !fail);
            plat::FileReplacement::SetProbe(nullptr);
            EXPECT_EQ(steps, std::vector<std::string>{"SyncFolder " + std::to_string(folderIno)});
            EXPECT_EQ(r.LastOutcome(), Outcome::Replaced);
            EXPECT_EQ(lvtest::ReadWholeFile(path), fail ? "second" : "first");
        }
        return "";
    });
    ::chmod(folder.c_str(), 0700);
    EXPECT_EQ(Listing(folder), "x.txt\n");
}

// A file this user may write but not read (mode 0200), in a folder that
// forbids new files: its old content cannot be kept, so only the room
// reserved for the new one protects it. No room fails before it is touched;
// a write that fails after all leaves it part old, part new, and says so.
TEST_F(InPlaceSaveTest, AFileThisUserMayWriteButNotReadIsWrittenInPlaceWithItsRoomReserved)
{
    lvtest::TempFolder base;
    ASSERT_EQ(::chmod(base.path.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(spare.path.c_str(), 0777), 0);
    const std::string folder = base.File("closed");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string path = folder + "/w.config";
    const std::string old = Pattern(5000, 'a');
    const std::string content = Pattern((std::size_t{1} << 20) + 5000, 'A');
    lvtest::WriteWholeFile(path, old);
    if (::geteuid() == 0)
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    const ino_t ino = StatOfName(path).st_ino;
    const std::tuple<Step, int, Outcome> rows[] = {
        {Step::Reserve, ENOSPC, Outcome::Untouched},
        {Step::WriteIn, EIO, Outcome::Mixed},
        {Step::SyncFolder, 0, Outcome::Replaced},
    };
    OnThreadOfItsOwn(false, true, [&]() -> std::string {
        if (const int readable = ::open(path.c_str(), O_RDONLY | O_CLOEXEC); readable >= 0) {
            ::close(readable);
            return "skipped: this user reads a file of mode 0200";
        }
        for (const auto& [step, error, outcome] : rows) {
            SCOPED_TRACE(error == 0 ? "nothing fails" : std::strerror(error));
            int writes = 0;
            plat::FileReplacement::SetProbe([&, step = step, error = error](Step asked, const std::string&, int) {
                return asked == step && (step != Step::WriteIn || ++writes == 2) ? error : 0;
            });
            plat::FileReplacement r;
            FileRefusal refusal = FileRefusal::None;
            EXPECT_TRUE(r.Begin(path, refusal)) << std::strerror(errno);
            EXPECT_TRUE(r.InPlace());
            EXPECT_TRUE(Write(r, content));
            EXPECT_EQ(r.Commit(), error == 0);
            EXPECT_EQ(error == 0 ? 0 : errno, error);
            plat::FileReplacement::SetProbe(nullptr);
            EXPECT_EQ(r.LastOutcome(), outcome);
        }
        return "";
    });
    ::chmod(folder.c_str(), 0755);
    ::chmod(path.c_str(), 0600);
    EXPECT_EQ(StatOfName(path).st_ino, ino);
    EXPECT_TRUE(Holds(path, content)) << "the last save, which nothing failed";
    EXPECT_EQ(Listing(folder), "w.config\n");
    EXPECT_EQ(Listing(spare.path), "");
}

// Two saves in place of one file at once take turns: the one that fails puts
// the old bytes back before the other writes, never over what the other
// wrote and reported done.
TEST_F(InPlaceSaveTest, TwoSavesInPlaceOfOneFileTakeTurnsAndASaveReportedDoneStaysDone)
{
    lvtest::TempFolder dir;
    const std::string path = dir.File("a.config"), link = dir.File("link");
    lvtest::WriteWholeFile(path, "the old content");
    ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
    plat::FileReplacement first, second;
    FileRefusal refusal = FileRefusal::None;
    ASSERT_TRUE(first.Begin(path, refusal));
    ASSERT_TRUE(second.Begin(path, refusal));
    ASSERT_TRUE(first.InPlace() && second.InPlace());
    ASSERT_TRUE(Write(first, "the first save's content"));
    ASSERT_TRUE(Write(second, "the second save's content"));
    const std::thread::id main = std::this_thread::get_id();
    std::atomic<bool> started{false}, secondDone{false};
    bool secondSaved = false;
    std::thread other;
    plat::FileReplacement::SetProbe([&](Step step, const std::string&, int) {
        if (step != Step::WriteIn || std::this_thread::get_id() != main || started.exchange(true))
            return 0;
        // The first save is about to write over the old bytes: the second
        // commits now, with all the time it needs to finish before the
        // first one fails.
        other = std::thread([&] {
            secondSaved = second.Commit();
            secondDone = true;
        });
        for (int waited = 0; waited < 1000 && !secondDone; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return EIO;
    });
    EXPECT_FALSE(first.Commit());
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(first.LastOutcome(), Outcome::Untouched);
    ASSERT_TRUE(other.joinable());
    other.join();
    plat::FileReplacement::SetProbe(nullptr);
    EXPECT_TRUE(secondSaved);
    EXPECT_EQ(second.LastOutcome(), Outcome::Replaced);
    EXPECT_EQ(lvtest::ReadWholeFile(path), "the second save's content") << "the save reported done";
    EXPECT_EQ(Listing(dir.path), "a.config\nlink\n");
}

// A save in place on the GUI thread that waits for another save of the
// same file goes on serving the GUI meanwhile: here the other save goes on
// only once the GUI has served a request, as a save whose prompt or report
// goes through the GUI would. A GUI thread that only slept would wait out
// its bound and fail with EBUSY.
TEST_F(InPlaceSaveTest, ASaveInPlaceOnTheGuiThreadServesItWhileItWaitsItsTurn)
{
    lvtest::TempFolder dir;
    const std::string path = dir.File("a.config"), link = dir.File("link");
    lvtest::WriteWholeFile(path, "the old content");
    ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
    plat::TestBackend backend;
    plat::Gui::Install(&backend);
    plat::FileReplacement first, second;
    FileRefusal refusal = FileRefusal::None;
    ASSERT_TRUE(first.Begin(path, refusal));
    ASSERT_TRUE(second.Begin(path, refusal));
    ASSERT_TRUE(first.InPlace() && second.InPlace());
    ASSERT_TRUE(Write(first, "the worker's content"));
    ASSERT_TRUE(Write(second, "the GUI's content"));
    const std::thread::id main = std::this_thread::get_id();
    std::atomic<bool> holding{false}, served{false};
    plat::FileReplacement::SetProbe([&](Step step, const std::string&, int) {
        if (step != Step::WriteIn || std::this_thread::get_id() == main || holding.exchange(true))
            return 0;
        // The worker holds the file until the GUI has served its request.
        plat::Gui::Post([&] { served = true; });
        for (int waited = 0; waited < 60000 && !served; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return 0;
    });
    bool firstSaved = false;
    std::thread worker([&] { firstSaved = first.Commit(); });
    while (!holding)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto started = std::chrono::steady_clock::now();
    const bool secondSaved = second.Commit();
    const int error = errno;
    worker.join();
    plat::FileReplacement::SetProbe(nullptr);
    plat::Gui::Uninstall();
    EXPECT_TRUE(served);
    EXPECT_TRUE(firstSaved);
    EXPECT_TRUE(secondSaved) << std::strerror(error) << " after "
                             << std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count()
                             << " s";
    EXPECT_EQ(lvtest::ReadWholeFile(path), "the GUI's content") << "the save that finished last";
}

// A sparse old file (64 MiB long, three blocks of data) on a disk far
// smaller than its length: only its data, and only as far as the new
// content goes over it, is kept and put back; its holes stay holes.
TEST_F(InPlaceSaveTest, ASaveInPlaceOfASparseFilePutsBackOnlyWhatItOverwrote)
{
    lvtest::TempFolder dir;
    constexpr off_t kLength = off_t{64} << 20;
    const off_t blocks[] = {0, 512 << 10, off_t{40} << 20};
    const std::string data = Pattern(4096, 'd');
    const std::string content = Pattern(3 * (std::size_t{1} << 19) + 8191, 'N');
    const std::pair<Failure, Outcome> rows[] = {
        {Failure::Write, Outcome::Untouched},
        {Failure::Cut, Outcome::Untouched},
        {Failure::None, Outcome::Replaced},
    };
    OnThreadOfItsOwn(true, false, [&]() -> std::string {
        if (::mount("tmpfs", dir.path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4m") != 0)
            return std::string("skipped: cannot mount a tmpfs here (") + std::strerror(errno) + ")";
        const std::string path = dir.File("sparse.img"), link = dir.File("link");
        for (const auto& [failure, outcome] : rows) {
            SCOPED_TRACE(NameOf(failure));
            {
                const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                EXPECT_GE(fd, 0);
                EXPECT_EQ(::ftruncate(fd, kLength), 0);
                for (const off_t at : blocks)
                    EXPECT_EQ(::pwrite(fd, data.data(), data.size(), at), static_cast<ssize_t>(data.size()));
                ::close(fd);
            }
            ::unlink(link.c_str());
            EXPECT_EQ(::link(path.c_str(), link.c_str()), 0);
            const blkcnt_t before = StatOfName(path).st_blocks;
            int writes = 0;
            plat::FileReplacement::SetProbe([&, failure = failure](Step step, const std::string&, int) {
                if (failure == Failure::Write)
                    return step == Step::WriteIn && ++writes == 2 ? EIO : 0;
                return failure == Failure::Cut && step == Step::Cut ? EIO : 0;
            });
            plat::FileReplacement r;
            FileRefusal refusal = FileRefusal::None;
            EXPECT_TRUE(r.Begin(path, refusal));
            EXPECT_TRUE(r.InPlace());
            EXPECT_TRUE(Write(r, content));
            EXPECT_EQ(r.Commit(), outcome == Outcome::Replaced) << std::strerror(errno);
            plat::FileReplacement::SetProbe(nullptr);
            EXPECT_EQ(r.LastOutcome(), outcome);
            const struct stat after = StatOfName(path);
            if (outcome == Outcome::Replaced) {
                EXPECT_TRUE(Holds(path, content));
                continue;
            }
            EXPECT_EQ(after.st_size, kLength);
            EXPECT_EQ(after.st_blocks, before) << "the holes are holes again";
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            std::string got(data.size(), '\0');
            for (const off_t at : blocks) {
                EXPECT_EQ(::pread(fd, got.data(), got.size(), at), static_cast<ssize_t>(got.size()));
                EXPECT_EQ(got, data) << "the data at " << at;
                EXPECT_EQ(::pread(fd, got.data(), got.size(), at + 4096), static_cast<ssize_t>(got.size()));
                EXPECT_EQ(got, std::string(got.size(), '\0')) << "the hole after " << at;
            }
            ::close(fd);
        }
        ::umount2(dir.path.c_str(), MNT_DETACH);
        return "";
    });
}

// A save in place killed once it has reserved the room for its new content
// past the old file's end: the room stays taken (du sees it, ls does not)
// until the next start sweeps the folder of the instance that is gone,
// which gives it back without changing a byte.
TEST(FileReplacementTest, RoomAKilledSaveInPlaceReservedIsGivenBackByTheSweep)
{
    lvtest::TempFolder parent;
    const std::string work = parent.File("work"), path = parent.File("a.bin"), link = parent.File("link");
    ASSERT_EQ(::mkdir(work.c_str(), 0700), 0);
    const std::string old = Pattern(100 << 10, 'o');
    lvtest::WriteWholeFile(path, old);
    ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        plat::FileReplacement::SetSpareFolder(work);
        plat::FileReplacement::SetProbe([](Step step, const std::string&, int) {
            if (step == Step::WriteIn)
                ::_exit(9); // killed before a byte of the old file is written
            return 0;
        });
        plat::FileReplacement r;
        FileRefusal refusal = FileRefusal::None;
        if (!r.Begin(path, refusal) || !r.InPlace() || !Write(r, std::string(20 << 20, 'n')))
            ::_exit(1);
        r.Commit();
        ::_exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9) << status;
    struct stat st = StatOfName(path);
    EXPECT_EQ(st.st_size, static_cast<off_t>(old.size()));
    if (st.st_blocks * 512 < (20 << 20))
        GTEST_SKIP() << "skipped: this file system reserves no room (" << st.st_blocks << " blocks)";
    EXPECT_EQ(plat::RemoveUnlockedFolders(parent.path, [](const char* name) { return std::string(name) == "work"; },
                                          "lock"),
              1);
    st = StatOfName(path);
    EXPECT_LT(st.st_blocks * 512, 1 << 20) << "the room reserved is given back";
    EXPECT_EQ(st.st_size, static_cast<off_t>(old.size()));
    EXPECT_TRUE(Holds(path, old));
    EXPECT_EQ(Listing(parent.path), "a.bin\nlink\n");
}

// Saves `content` over `path` in place, in a process of its own whose own
// folder is `work`, killed (it exits with 9) the `nth` time it is about to
// take `step` on that file: how the process ended (its exit status, -1 for
// a signal).
int SaveKilledAt(const std::string& path, const std::string& work, const std::string& content, Step step, int nth)
{
    const ino_t ino = StatOfName(path).st_ino;
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        plat::FileReplacement::SetSpareFolder(work);
        int asked = 0;
        plat::FileReplacement::SetProbe([&](Step s, const std::string&, int fd) {
            if (s == step && InodeOf(fd) == ino && ++asked == nth)
                ::_exit(9);
            return 0;
        });
        plat::FileReplacement r;
        FileRefusal refusal = FileRefusal::None;
        if (!r.Begin(path, refusal) || !r.InPlace() || !Write(r, content))
            ::_exit(1);
        r.Commit();
        ::_exit(2);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A save in place of a sparse file killed at any step: the user's own
// r.carsrch, 4 MiB long with 110 bytes of data at its end after a hole, in
// a folder the user may not write, on a small tmpfs. The room reserved for
// the new content filled the hole; the sweep gives back every block of it
// that the save had not written yet, changes no byte, and leaves the blocks
// the save wrote (a run of zeros among them) where they are, and those of
// another program that wrote there after the kill. The same for a file with
// more holes where the new content goes than a journal names.
TEST(FileReplacementTest, RoomAKilledSaveInPlaceReservedInsideASparseFileIsGivenBackByTheSweep)
{
    constexpr std::size_t kPage = 4096, kMiB = std::size_t{1} << 20;
    constexpr std::size_t kLength = 4 * kMiB, kTail = 110, kPages = kLength / kPage;
    const std::string tail = Pattern(kTail, 't'), page = Pattern(kPage, 'd');
    // Two pieces and a part, with a run of zeros in the first piece.
    std::string content = Pattern(kMiB + kMiB / 2 + 1000, 'N');
    std::fill_n(content.begin() + 256 * 1024, 64 * 1024, '\0');
    struct Row {
        const char* when;
        Step step;
        int nth;
        std::size_t written; // the new bytes over the old ones
        bool cut;            // the file cut to the new content's length
        bool other;          // another program writes into the room reserved before the sweep
        bool manyHoles;      // a page of data at every other page of the first 2.5 MiB too
    };
    const Row rows[] = {
        {"after the reservation", Step::SaveOld, 1, 0, false, false, false},
        {"with the old bytes kept, another program writing there after", Step::WriteIn, 1, 0, false, true, false},
        {"in the middle of the write", Step::WriteIn, 2, kMiB, false, false, false},
        {"with the new content written, before the cut", Step::Cut, 1, content.size(), false, false, false},
        {"before the sync", Step::SyncFile, 1, content.size(), true, false, false},
        {"after the reservation, in a file of 320 holes", Step::SaveOld, 1, 0, false, false, true},
        {"in the middle of the write, in a file of 320 holes, another program writing there after", Step::WriteIn,
         2, kMiB, false, true, true},
    };
    // What the other program writes: inside a page of the room reserved
    // and not written, short of its ends.
    const std::size_t otherAt = kMiB + 300 * 1024 + 100;
    const std::string otherBytes = Pattern(200, 'p');
    lvtest::TempFolder dir;
    OnThreadOfItsOwn(true, false, [&]() -> std::string {
        const std::string size = "size=8m,mode=0755,uid=" + std::to_string(kNobody) + ",gid=" + std::to_string(kNobody);
        if (::mount("tmpfs", dir.path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, size.c_str()) != 0)
            return std::string("skipped: cannot mount a tmpfs here (") + std::strerror(errno) + ")";
        const std::string closed = dir.File("closed"), path = closed + "/r.carsrch", work = dir.File("work");
        EXPECT_EQ(::mkdir(closed.c_str(), 0755), 0);
        lvtest::WriteWholeFile(path, "");
        if (::geteuid() == 0) {
            EXPECT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
        }
        EXPECT_EQ(::chmod(closed.c_str(), 0555), 0);
        if (std::string why = AsNobody(); !why.empty()) {
            ::umount2(dir.path.c_str(), MNT_DETACH);
            return why;
        }
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string("killed ") + row.when);
            // The file's bytes, and its pages that take room on the disk.
            std::string expected(kLength, '\0');
            std::vector<bool> taken(kPages, false);
            expected.replace(kLength - kTail, kTail, tail);
            taken.back() = true;
            for (std::size_t k = 0; row.manyHoles && k < 640; k += 2) {
                expected.replace(k * kPage, kPage, page);
                taken[k] = true;
            }
            {
                const int fd = ::open(path.c_str(), O_RDWR | O_TRUNC | O_CLOEXEC);
                EXPECT_GE(fd, 0) << std::strerror(errno);
                EXPECT_EQ(::ftruncate(fd, kLength), 0);
                for (std::size_t k = 0; k < kPages; ++k) {
                    if (taken[k]) {
                        EXPECT_EQ(::pwrite(fd, expected.data() + k * kPage, kPage, k * kPage),
                                  static_cast<ssize_t>(kPage));
                    }
                }
                ::close(fd);
            }
            const auto room = [&] {
                return static_cast<blkcnt_t>(std::count(taken.begin(), taken.end(), true) * kPage);
            };
            const struct stat before = StatOfName(path);
            EXPECT_EQ(before.st_blocks * 512, room()) << "the pages of data";
            EXPECT_EQ(::mkdir(work.c_str(), 0700), 0);

            EXPECT_EQ(SaveKilledAt(path, work, content, row.step, row.nth), 9);
            const blkcnt_t killed = StatOfName(path).st_blocks * 512;
            // What the reservation took that the save did not write: a
            // kill that left it leaves it taken.
            std::size_t reserved = 0;
            for (std::size_t k = (row.written + kPage - 1) / kPage; k * kPage < content.size(); ++k)
                reserved += taken[k] ? 0 : kPage;
            expected.replace(0, row.written, content, 0, row.written);
            std::fill_n(taken.begin(), (row.written + kPage - 1) / kPage, true);
            if (row.cut) {
                expected.resize(content.size());
                std::fill(taken.begin() + (content.size() + kPage - 1) / kPage, taken.end(), false);
            }
            EXPECT_GE(killed, room() + static_cast<blkcnt_t>(reserved) - static_cast<blkcnt_t>(2 * kPage))
                << "the room reserved is taken";
            if (row.other) {
                const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
                EXPECT_EQ(::pwrite(fd, otherBytes.data(), otherBytes.size(), otherAt),
                          static_cast<ssize_t>(otherBytes.size()));
                ::close(fd);
                expected.replace(otherAt, otherBytes.size(), otherBytes);
                taken[otherAt / kPage] = true;
            }

            const auto leftBehind = [](const char* name) { return std::string(name) == "work"; };
            EXPECT_EQ(plat::RemoveUnlockedFolders(dir.path, leftBehind, "lock"), 1);
            const struct stat after = StatOfName(path);
            EXPECT_NEAR(static_cast<double>(after.st_blocks * 512), static_cast<double>(room()), 2.0 * kPage)
                << "on the disk after the sweep, with " << killed << " bytes taken after the kill";
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_TRUE(Holds(path, expected)) << "no byte changed by the sweep";
            EXPECT_EQ(Listing(dir.path), "closed\n") << "the journal went with the folder";
            EXPECT_EQ(Listing(closed), "r.carsrch\n");
        }
        return "";
    });
}

// A save in place of the same file by another program that ends while the
// sweep looks at a dead save's file: the sweep decides on what it finds
// under the file's lock, never on what it found before, and the save that
// ended stays whole.
TEST(FileReplacementTest, TheSweepDecidesUnderTheFilesLockAndASaveThatEndedMeanwhileStaysWhole)
{
    lvtest::TempFolder parent;
    const std::string work = parent.File("work"), path = parent.File("a.bin"), link = parent.File("link");
    ASSERT_EQ(::mkdir(work.c_str(), 0700), 0);
    lvtest::WriteWholeFile(path, Pattern(100 << 10, 'o'));
    ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
    ASSERT_EQ(SaveKilledAt(path, work, Pattern(2 << 20, 'n'), Step::SaveOld, 1), 9);
    const std::string other = Pattern(300 << 10, 'x');
    int sweeps = 0;
    bool saved = false;
    plat::FileReplacement::SetProbe([&](Step step, const std::string&, int) {
        if (step != Step::Sweep || sweeps++ > 0)
            return 0;
        plat::FileReplacement r;
        FileRefusal refusal = FileRefusal::None;
        saved = r.Begin(path, refusal) && r.InPlace() && Write(r, other) && r.Commit();
        return 0;
    });
    EXPECT_EQ(plat::RemoveUnlockedFolders(parent.path, [](const char* name) { return std::string(name) == "work"; },
                                          "lock"),
              1);
    plat::FileReplacement::SetProbe(nullptr);
    EXPECT_EQ(sweeps, 1) << "the sweep looked at the file once";
    EXPECT_TRUE(saved);
    EXPECT_TRUE(Holds(path, other)) << "the save that ended while the sweep looked, whole";
    EXPECT_EQ(Listing(parent.path), "a.bin\nlink\n");
}

// A journal is read as what it is: a file in a folder, whatever it holds.
// The sweep gives back the room a journal names only where every line of it
// is one a save writes, each number in its range: 1 MiB of room reserved
// and unwritten, which a lax reading of each journal here would give back.
TEST(FileReplacementTest, TheSweepGivesBackNothingOnAJournalNoSaveWrites)
{
    lvtest::TempFolder parent;
    const std::string work = parent.File("work"), path = parent.File("a.bin");
    constexpr off_t kMiB = off_t{1} << 20;
    std::string manyHoles;
    for (int k = 0; k < 129; ++k)
        manyHoles += "hole " + std::to_string(k * 4096) + " " + std::to_string((k + 1) * 4096) + "\n";
    const std::string mark = "written 00000000000000000000\n";
    struct Row {
        const char* what;
        std::string room; // the lines after the file's name
        bool inode;       // the journal names the file's own inode
        bool givenBack;
    };
    const Row rows[] = {
        {"a save's journal", "length 1048576 1048576\nhole 0 1048576\n" + mark, true, true},
        {"one that names the file alone", "", true, false},
        {"another inode", "length 1048576 1048576\nhole 0 1048576\n" + mark, false, false},
        {"a hole past the old length", "length 524288 1048576\nhole 0 1048576\n" + mark, true, false},
        {"holes that overlap", "length 1048576 1048576\nhole 0 524288\nhole 262144 1048576\n" + mark, true, false},
        {"more holes than a save names", "length 1048576 1048576\n" + manyHoles + mark, true, false},
        {"a length past 2^64", "length 18446744073710600192 1048576\nhole 0 1048576\n" + mark, true, false},
        {"no mark", "length 1048576 1048576\nhole 0 1048576\n", true, false},
        {"a line after the mark", "length 1048576 1048576\nhole 0 1048576\n" + mark + "hole 0 1048576\n", true,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, kMiB), 0);
        const bool reserves = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, kMiB) == 0;
        struct stat st {};
        ::fstat(fd, &st);
        ::close(fd);
        if (!reserves || st.st_blocks * 512 < kMiB)
            GTEST_SKIP() << "skipped: this file system reserves no room";
        ASSERT_EQ(::mkdir(work.c_str(), 0700), 0);
        const std::string text = "lumivra save in place\n" + std::to_string(st.st_dev) + " " +
                                 std::to_string(row.inode ? st.st_ino : st.st_ino + 1) + "\n" + path + "\n" + row.room;
        lvtest::WriteWholeFile(work + "/in-place-abcdef.journal", text);
        EXPECT_EQ(plat::RemoveUnlockedFolders(parent.path, [](const char* name) { return std::string(name) == "work"; },
                                              "lock"),
                  1);
        st = StatOfName(path);
        if (row.givenBack) {
            EXPECT_LT(st.st_blocks * 512, 64 << 10) << "given back";
        } else {
            EXPECT_GE(st.st_blocks * 512, kMiB) << "left as it was";
        }
        EXPECT_EQ(st.st_size, kMiB);
    }
}

// The new content of a save in place is staged where it fits: a spare
// folder too small for it is passed over for one with room; where no folder
// has room, the save fails, the old file stays, and the save names the
// folder whose disk is full, not the file's own.
TEST_F(InPlaceSaveTest, ASaveInPlaceStagesItsBytesWhereTheyFitAndNamesTheDiskThatIsShort)
{
    lvtest::TempFolder dir;
    const std::string content = Pattern(400000, 'R');
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string savedTmpdir = tmpdir ? tmpdir : "";
    OnThreadOfItsOwn(true, false, [&]() -> std::string {
        // The test's folders are reached through a descriptor: /tmp is
        // mounted over, 300 KiB.
        const int dirFd = ::open(dir.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const std::string folder = "/proc/self/fd/" + std::to_string(dirFd);
        if (::mount("tmpfs", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "size=300k") != 0)
            return std::string("skipped: cannot mount a tmpfs here (") + std::strerror(errno) + ")";
        plat::FileReplacement::SetSpareFolder("/tmp");
        const std::string path = folder + "/r.carsrch", link = folder + "/link";
        lvtest::WriteWholeFile(path, "old results");
        EXPECT_EQ(::link(path.c_str(), link.c_str()), 0);
        for (const bool roomElsewhere : {true, false}) {
            SCOPED_TRACE(roomElsewhere ? "room in $TMPDIR" : "no room anywhere");
            if (roomElsewhere)
                ::setenv("TMPDIR", folder.c_str(), 1);
            else
                ::unsetenv("TMPDIR");
            plat::FileReplacement r;
            FileRefusal refusal = FileRefusal::None;
            EXPECT_TRUE(r.Begin(path, refusal));
            EXPECT_TRUE(r.InPlace());
            for (std::size_t at = 0; at < content.size(); at += 65536)
                if (!Write(r, content.substr(at, 65536)))
                    break;
            const bool saved = r.Commit();
            const int error = saved ? 0 : errno;
            EXPECT_EQ(saved, roomElsewhere) << std::strerror(error);
            // The second save fails: the file keeps what the first wrote.
            EXPECT_TRUE(Holds(path, content));
            if (!roomElsewhere) {
                EXPECT_EQ(error, ENOSPC) << std::strerror(error);
                EXPECT_EQ(r.ShortOfRoom(), "/tmp");
                EXPECT_EQ(r.RoomWords(error), " (on the disk of \"/tmp\")");
                EXPECT_EQ(r.RoomWords(EIO), "") << "only a full disk is named";
            }
        }
        if (!savedTmpdir.empty())
            ::setenv("TMPDIR", savedTmpdir.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        ::umount2("/tmp", MNT_DETACH);
        ::close(dirFd);
        return "";
    });
}

} // namespace
