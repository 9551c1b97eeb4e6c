#include "platform/RegularFile.h"

#include "common/FailingWrite.h"
#include "common/FileSizeLimit.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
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
// stays whole, and with no failure the new pair comes whole.
TEST(FileReplacementTest, FilesReplacedTogetherAreAllNewOrAllOld)
{
    using Step = plat::FileReplacement::Step;
    for (const bool canSwap : {true, false}) {
        for (const bool named : {false, true}) {
            for (const bool firstIsNew : {false, true}) {
                SCOPED_TRACE(std::string(canSwap ? "swapping names" : "without swaps") +
                             (named ? ", named new files" : ", unnamed new files") +
                             (firstIsNew ? ", no old data file" : ""));
                lvtest::TempFolder dir;
                const std::string data = dir.File("x.dat"), header = dir.File("x.hdr");
                if (!firstIsNew)
                    lvtest::WriteWholeFile(data, "old data");
                lvtest::WriteWholeFile(header, "old header");
                for (const bool fail : {true, false}) {
                    int places = 0;
                    plat::FileReplacement::SetProbe([&](Step step, const std::string&, int) {
                        if (step == Step::CreateUnnamed && named)
                            return EOPNOTSUPP;
                        if (step == Step::Exchange && !canSwap)
                            return EINVAL;
                        if (step == Step::Place && ++places == 2 && fail)
                            return EIO;
                        return 0;
                    });
                    plat::FileReplacement d, h;
                    FileRefusal refusal = FileRefusal::None;
                    ASSERT_TRUE(d.Begin(data, refusal));
                    ASSERT_TRUE(h.Begin(header, refusal));
                    ASSERT_TRUE(Write(d, "new data"));
                    ASSERT_TRUE(Write(h, "new header"));
                    const bool whole = plat::FileReplacement::CommitTogether({&d, &h});
                    plat::FileReplacement::SetProbe(nullptr);
                    EXPECT_EQ(whole, !fail);
                    EXPECT_EQ(places, 2);
                    if (fail) {
                        EXPECT_EQ(errno, EIO);
                        EXPECT_EQ(std::filesystem::exists(data), !firstIsNew);
                        if (!firstIsNew)
                            EXPECT_EQ(lvtest::ReadWholeFile(data), "old data") << "the first put back";
                        EXPECT_EQ(lvtest::ReadWholeFile(header), "old header");
                    } else {
                        EXPECT_EQ(lvtest::ReadWholeFile(data), "new data");
                        EXPECT_EQ(lvtest::ReadWholeFile(header), "new header");
                    }
                    std::vector<std::string> left = Others(dir.path, {"x.dat", "x.hdr"});
                    EXPECT_TRUE(left.empty()) << left.front();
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

} // namespace
