// What each of the program's writers does to a file a user saves over, run as
// a user (uid 65534, as setpriv switches to) rather than as root, whose
// writes no mode stops: a file the user may not write is refused, a file the
// user may write is saved whole where a new file can take its place and in
// place where it cannot (or where a new file would change its owner, group,
// links or access list), and nothing the save did not make is removed, nor
// is anything of its own left behind, even when it is killed. A save in
// place that fails (a full disk, a disk that fails) leaves the old bytes and
// tells the user once, naming the file. The user runs a copy of the helper
// that it can reach wherever the build tree lies.
#include "common/OtherUser.h"
#include "common/RunCommand.h"
#include "common/SmallDisk.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr uid_t kUser = lvtest::kOtherUser;
constexpr uid_t kRoot = 0;

struct Writer {
    const char* name;
    const char* file; // what the user saves to
};

const Writer kWriters[] = {
    {"settings", "a.config"},    {"startup", "Lumivra Startup Settings.config"},
    {"results", "r.wavsrch"},    {"plotdata", "p.txt"},
    {"spgmdata", "s.persspec"},  {"picture", "i.bmp"},
    {"export", "e_I.kiq"},       {"kiq", "k_I.kiq"},
};

// The startup settings lie beside the program that saves them.
bool Startup(const Writer& w)
{
    return std::string(w.name) == "startup";
}

const char* const kHelperName = "lv_save_as_user";

std::string FolderOf(const std::string& path)
{
    return path.substr(0, path.rfind('/'));
}

struct stat StatOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

std::vector<std::string> Listed(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A folder for the cases, which the user may pass through, and in it a
// fresh save of each writer: what a save writes.
class SavesAsUserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string why = lvtest::WhyNotAsOtherUser(); !why.empty())
            GTEST_SKIP() << "skipped: the cases give files to other users and run the writers as uid 65534: " << why;
        std::string why;
        helper = programs.Copy(std::string(LV_BINARY_DIR) + "/app/" + kHelperName, why);
        ASSERT_FALSE(helper.empty()) << why;
        sanitizers = programs.SanitizerOptions(why);
        ASSERT_EQ(why, "");
        ASSERT_EQ(::chmod(base.path.c_str(), 0755), 0);
        ASSERT_EQ(lvtest::OtherUserFolder::Unreachable({helper, base.path}), "");
        for (const Writer& w : kWriters) {
            const std::string folder = Folder(std::string("fresh-") + w.name, kUser, 0755);
            std::string output;
            ASSERT_EQ(SaveAsUser(w, folder + "/" + w.file, output), 0) << w.name << ": " << output;
            written[w.name] = lvtest::ReadWholeFile(folder + "/" + w.file);
            ASSERT_FALSE(written[w.name].empty()) << w.name;
        }
    }

    // The helper in `folder`, for a save of the startup settings there: a
    // second name of this test's copy where the folder lies on the copy's
    // file system (the copy's mode and owner are the test's), else a copy.
    // Its path; empty, with a failure, when it cannot be put there.
    std::string PlaceHelperIn(const std::string& folder) const
    {
        const std::string beside = folder + "/" + kHelperName;
        if (::link(helper.c_str(), beside.c_str()) == 0)
            return beside;
        std::error_code ec;
        std::filesystem::copy_file(helper, beside, ec);
        if (!ec && ::chmod(beside.c_str(), 0755) != 0)
            ec.assign(errno, std::generic_category());
        EXPECT_FALSE(ec) << "cannot put the helper in " << folder << ": " << ec.message();
        return ec ? std::string() : beside;
    }

    // The writer run as the user, with `env` ("NAME=1 ...") in its
    // environment; its exit status, and what it printed in `output`. The
    // startup settings are saved by a helper beside them: one the test put
    // there, else one put there for this save alone, so that the folder
    // holds what it held before the save.
    // `wrap` (a command that runs the rest of its line) starts it.
    int SaveAsUser(const Writer& w, const std::string& path, std::string& output, const std::string& env = "",
                   const std::string& wrap = "") const
    {
        std::string program = helper;
        bool placed = false;
        if (Startup(w)) {
            program = FolderOf(path) + "/" + kHelperName;
            struct stat st {};
            if (::lstat(program.c_str(), &st) != 0) {
                program = PlaceHelperIn(FolderOf(path));
                placed = true;
            }
        }
        const int status = lvtest::RunCommand(wrap + lvtest::AsOtherUser() + "env " + sanitizers + env + " " +
                                                  lvtest::ShellQuote(program) + " " + w.name + " " +
                                                  lvtest::ShellQuote(path),
                                              output);
        if (placed)
            ::unlink(program.c_str());
        return status;
    }

    std::string Folder(const std::string& name, uid_t owner, mode_t mode)
    {
        const std::string folder = base.File(name);
        EXPECT_EQ(::mkdir(folder.c_str(), 0700), 0) << folder;
        EXPECT_EQ(::chown(folder.c_str(), owner, owner), 0);
        EXPECT_EQ(::chmod(folder.c_str(), mode), 0);
        return folder;
    }

    // Longer than any file a writer writes here: a save in place that did
    // not cut the file would leave its tail.
    const std::string old = std::string(300000, 'o');

    // A file's content as a failure shows it: the old content by name.
    std::string Content(const std::string& path) const { return Expected(lvtest::ReadWholeFile(path)); }
    std::string Expected(const std::string& text) const
    {
        if (text == old)
            return "(the old content)";
        // A long file by its size, a hash of all of it and its start.
        return text.size() <= 2000 ? text
                                   : std::to_string(text.size()) + " bytes, hash " +
                                         std::to_string(std::hash<std::string>{}(text)) + ": " + text.substr(0, 100);
    }
    lvtest::OtherUserFolder programs;
    std::string helper;
    std::string sanitizers; // as the helper may read them
    lvtest::TempFolder base;
    std::map<std::string, std::string> written;
};

enum class Outcome { Replaced, InPlace, Refused };

struct Case {
    const char* what;
    uid_t folderOwner;
    mode_t folderMode;
    bool exists;
    uid_t fileOwner;
    gid_t fileGroup;
    mode_t fileMode;
    bool secondLink;
    std::size_t nameBytes; // 0: the writer's own name; else a name this long with its extension
    Outcome outcome;
    const char* words; // in the refusal
};

std::string NameOf(const Writer& w, std::size_t bytes)
{
    if (bytes == 0)
        return w.file;
    const std::string file = w.file;
    const std::string extension = file.substr(file.rfind('.'));
    return std::string(bytes - extension.size(), 'n') + extension;
}

// Each writer saving as the user, case by case: a folder and a file as the
// case has them, then what the save did to them. The cases go in several
// tests, each running the helper program once per case and writer.
class SavesAsUserCases : public SavesAsUserTest {
protected:
    void SaveInEachCase(std::span<const Case> cases)
    {
        int k = 0;
        for (const Case& c : cases) {
            for (const Writer& w : kWriters) {
                // The startup settings file has its one name.
                if (Startup(w) && c.nameBytes != 0)
                    continue;
                SCOPED_TRACE(std::string(w.name) + ": " + c.what);
                const std::string folder = Folder("case-" + std::to_string(k++), c.folderOwner, c.folderMode);
                const std::string path = folder + "/" + NameOf(w, c.nameBytes);
                const std::string link = folder + "/link";
                struct stat before {};
                if (c.exists) {
                    lvtest::WriteWholeFile(path, old);
                    ASSERT_EQ(::chown(path.c_str(), c.fileOwner, c.fileGroup), 0);
                    ASSERT_EQ(::chmod(path.c_str(), c.fileMode), 0);
                    if (c.secondLink)
                        ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
                    before = StatOf(path);
                }
                std::vector<std::string> names = Listed(folder);
                std::string output;
                const int status = SaveAsUser(w, path, output);

                if (c.outcome == Outcome::Refused) {
                    EXPECT_EQ(status, 1) << output;
                    EXPECT_NE(output.find(c.words), std::string::npos) << output;
                } else {
                    EXPECT_EQ(status, 0) << output;
                }
                if (!c.exists) {
                    if (c.outcome != Outcome::Refused) {
                        names.push_back(NameOf(w, c.nameBytes));
                        std::sort(names.begin(), names.end());
                        EXPECT_EQ(Content(path), Expected(written[w.name]));
                    }
                    EXPECT_EQ(Listed(folder), names) << "nothing but the file itself";
                    continue;
                }
                const struct stat after = StatOf(path);
                EXPECT_EQ(Content(path), Expected(c.outcome == Outcome::Refused ? old : written[w.name]));
                if (c.outcome == Outcome::Replaced)
                    EXPECT_NE(after.st_ino, before.st_ino) << "a new file took the old one's place";
                else
                    EXPECT_EQ(after.st_ino, before.st_ino) << "the old file itself";
                EXPECT_EQ(after.st_mode, before.st_mode);
                EXPECT_EQ(after.st_uid, before.st_uid);
                EXPECT_EQ(after.st_gid, before.st_gid);
                EXPECT_EQ(after.st_nlink, before.st_nlink);
                if (c.secondLink)
                    EXPECT_EQ(Content(link), Expected(written[w.name])) << "the other link sees the same file";
                EXPECT_EQ(Listed(folder), names) << "no new file left beside it";
            }
        }
    }
};

TEST_F(SavesAsUserCases, EachWriterReplacesTheUsersOwnFileAndRefusesWriteProtectedOnes)
{
    const Case cases[] = {
        {"the user's own file in the user's folder", kUser, 0755, true, kUser, kUser, 0640, false, 0,
         Outcome::Replaced, ""},
        {"the user's own file, mode 0444", kUser, 0755, true, kUser, kUser, 0444, false, 0, Outcome::Refused,
         "write-protected"},
        {"another user's file, mode 0600, in the user's folder", kUser, 0755, true, kRoot, kRoot, 0600, false, 0,
         Outcome::Refused, "write-protected"},
        {"a name of 256 bytes", kUser, 0755, false, kUser, kUser, 0, false, 256, Outcome::Refused,
         "File name too long"},
    };
    SaveInEachCase(cases);
}

// A new file cannot take the old one's place where the folder or the old
// file's owner forbids it: the save writes in place.
TEST_F(SavesAsUserCases, EachWriterWritesInPlaceWhereTheFolderOrTheOwnerKeepsANewFileOut)
{
    const Case cases[] = {
        {"the user's own file in a folder the user may not write", kRoot, 0755, true, kUser, kUser, 0644, false, 0,
         Outcome::InPlace, ""},
        {"another user's 0666 file in a folder the user may not write", kRoot, 0755, true, kRoot, kRoot, 0666,
         false, 0, Outcome::InPlace, ""},
        {"another user's 0666 file in a sticky folder", kRoot, 01777, true, kRoot, kRoot, 0666, false, 0,
         Outcome::InPlace, ""},
        {"another user's 0666 file in the user's folder: its owner stays", kUser, 0755, true, kRoot, kRoot, 0666,
         false, 0, Outcome::InPlace, ""},
    };
    SaveInEachCase(cases);
}

// A new file would lose the old one's group or its other link, or its hidden
// name would not fit: the save writes in place.
TEST_F(SavesAsUserCases, EachWriterWritesInPlaceWhereANewFileWouldLoseTheGroupALinkOrTheName)
{
    const Case cases[] = {
        {"the user's file of a group the user is not in", kUser, 0755, true, kUser, kRoot, 0664, false, 0,
         Outcome::InPlace, ""},
        {"the user's file with a second hard link", kUser, 0755, true, kUser, kUser, 0644, true, 0,
         Outcome::InPlace, ""},
        {"a name of 250 bytes, whose hidden new name would not fit", kUser, 0755, true, kUser, kUser, 0644, false,
         250, Outcome::InPlace, ""},
        {"a new file with a name of 250 bytes", kUser, 0755, false, kUser, kUser, 0, false, 250, Outcome::InPlace,
         ""},
    };
    SaveInEachCase(cases);
}

// What getfacl and getfattr, tools of their own, show of a file's access
// list and of the attributes a user may set on it.
std::string AccessListAndAttributes(const std::string& path)
{
    const std::string quoted = lvtest::ShellQuote(path);
    std::string output;
    EXPECT_EQ(lvtest::RunCommand("getfacl --omit-header --numeric " + quoted + " && getfattr --absolute-names -d " +
                                     quoted,
                                 output),
              0)
        << output;
    return output;
}

void RunAsRoot(const std::string& command)
{
    std::string output;
    EXPECT_EQ(lvtest::RunCommand(command, output), 0) << command << ": " << output;
}

TEST_F(SavesAsUserTest, EachWriterKeepsTheAccessListAndAttributesTheUserGaveTheFile)
{
    struct AttributeCase {
        const char* what;
        const char* onFile;   // setfacl/setfattr on the old file, "%s" for its name
        const char* onFolder; // on the folder, once the old file is there
    };
    const AttributeCase cases[] = {
        {"an access list that lets other users and groups in, and an attribute of the user's",
         "setfacl -m u:4242:rw,g:4343:r %s && setfattr -n user.origin -v 'from the lab' %s", ""},
        {"a folder whose default access list the old file does not have", "",
         "setfacl -d -m u:4242:rwx,o::r %s"},
        {"both", "setfacl -m u:4242:r %s", "setfacl -d -m u:4343:rw %s"},
    };
    const auto command = [](const char* pattern, const std::string& path) {
        std::string text = pattern;
        for (std::size_t at; (at = text.find("%s")) != std::string::npos;)
            text.replace(at, 2, lvtest::ShellQuote(path));
        return text;
    };
    {
        const std::string probe = base.File("acl probe");
        lvtest::WriteWholeFile(probe, "");
        std::string output;
        if (lvtest::RunCommand(command("setfacl -m u:4242:r %s && setfattr -n user.probe -v 1 %s", probe), output) != 0)
            GTEST_SKIP() << "skipped: no access lists or user attributes here: " << output;
        std::filesystem::remove(probe);
    }
    int k = 0;
    for (const AttributeCase& c : cases) {
        for (const Writer& w : kWriters) {
            SCOPED_TRACE(std::string(w.name) + ": " + c.what);
            const std::string folder = Folder("attributes-" + std::to_string(k++), kUser, 0755);
            const std::string path = folder + "/" + w.file;
            lvtest::WriteWholeFile(path, old);
            ASSERT_EQ(::chown(path.c_str(), kUser, kUser), 0);
            ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
            if (*c.onFile)
                RunAsRoot(command(c.onFile, path));
            if (*c.onFolder)
                RunAsRoot(command(c.onFolder, folder));
            const struct stat before = StatOf(path);
            const std::string kept = AccessListAndAttributes(path);
            std::string output;
            ASSERT_EQ(SaveAsUser(w, path, output), 0) << output;

            const struct stat after = StatOf(path);
            EXPECT_NE(after.st_ino, before.st_ino) << "a new file took the old one's place";
            EXPECT_EQ(Content(path), Expected(written[w.name]));
            EXPECT_EQ(AccessListAndAttributes(path), kept);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_uid, before.st_uid);
            EXPECT_EQ(after.st_gid, before.st_gid);
            EXPECT_EQ(Listed(folder), std::vector<std::string>{w.file}) << "no new file left beside it";
        }
    }
}

// A file of the form the saves give their new files, held by a process
// that still writes it (its lock) or not.
struct PendingNewFile {
    std::string path;
    int fd = -1;
    PendingNewFile(const std::string& folder, const std::string& name, const char* random, bool held, bool old)
        : path(folder + "/." + name + "." + random + ".new")
    {
        lvtest::WriteWholeFile(path, "another save's new file");
        EXPECT_EQ(::chown(path.c_str(), kUser, kUser), 0);
        if (old) {
            const timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
            EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        }
        if (held) {
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        }
    }
    ~PendingNewFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

TEST_F(SavesAsUserTest, EachWriterLeavesNothingWhenKilledAndRemovesOnlyTheNewFilesOfWritersThatAreGone)
{
    int k = 0;
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        const auto folderWithOld = [&](const std::string& path) {
            lvtest::WriteWholeFile(path, old);
            EXPECT_EQ(::chown(path.c_str(), kUser, kUser), 0);
        };

        // Killed with its new file written, before it takes the old one's
        // place: an unnamed new file goes with the process.
        {
            const std::string folder = Folder("kill-" + std::to_string(k++), kUser, 0755);
            const std::string path = folder + "/" + w.file;
            folderWithOld(path);
            std::string output;
            EXPECT_NE(SaveAsUser(w, path, output, "LV_SAVER_KILL=1"), 0) << output;
            EXPECT_EQ(Content(path), Expected(old));
            EXPECT_EQ(Listed(folder), std::vector<std::string>{w.file}) << "nothing left of the killed save";
        }

        // Where the file system has no unnamed files: the killed save's new
        // file stays until a later save of the same name finds it unheld and
        // old; a new file that another save holds, or that is only just
        // made, is not the later save's to remove.
        {
            const std::string folder = Folder("named-" + std::to_string(k++), kUser, 0755);
            const std::string path = folder + "/" + w.file;
            folderWithOld(path);
            std::string output;
            EXPECT_NE(SaveAsUser(w, path, output, "LV_SAVER_NAMED=1 LV_SAVER_KILL=1"), 0) << output;
            EXPECT_EQ(Content(path), Expected(old));
            std::vector<std::string> left = Listed(folder);
            ASSERT_EQ(left.size(), 2u);
            const std::string killed = folder + "/" + left[0];
            EXPECT_EQ(Content(killed), Expected(written[w.name])) << "the killed save's new file, whole";
            const timespec times[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
            EXPECT_EQ(::utimensat(AT_FDCWD, killed.c_str(), times, 0), 0);

            const PendingNewFile held(folder, w.file, "Held01", true, true);
            const PendingNewFile fresh(folder, w.file, "Fresh1", false, false);
            EXPECT_EQ(SaveAsUser(w, path, output, "LV_SAVER_NAMED=1"), 0) << output;
            EXPECT_EQ(Content(path), Expected(written[w.name]));
            std::vector<std::string> expected = {"." + std::string(w.file) + ".Fresh1.new",
                                                 "." + std::string(w.file) + ".Held01.new", w.file};
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(Listed(folder), expected) << "the killed save's file went, the others stay";
        }
    }
}

// The lines of the helper's trace, without "saved".
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        if (text.compare(at, end - at, "saved") != 0)
            lines.push_back(text.substr(at, end - at));
    return lines;
}

TEST_F(SavesAsUserTest, EachWriterSyncsTheFileBeforeItTakesThePlaceAndTheFolderAfter)
{
    int k = 0;
    for (const bool inPlace : {false, true}) {
        for (const Writer& w : kWriters) {
            SCOPED_TRACE(std::string(w.name) + (inPlace ? ", in place" : ", replaced"));
            // In place: a folder the user may not write.
            const std::string folder = Folder("sync-" + std::to_string(k++), inPlace ? kRoot : kUser, 0755);
            const std::string path = folder + "/" + w.file;
            lvtest::WriteWholeFile(path, old);
            ASSERT_EQ(::chown(path.c_str(), kUser, kUser), 0);
            std::string output;
            ASSERT_EQ(SaveAsUser(w, path, output, "LV_SAVER_TRACE=1"), 0) << output;
            const std::string file = std::to_string(StatOf(path).st_ino);
            const std::string dir = std::to_string(StatOf(folder).st_ino);
            std::vector<std::string> expected = {"SyncFile " + file, "Place", "SyncFolder " + dir};
            if (inPlace)
                expected.erase(expected.begin() + 1);
            EXPECT_EQ(Lines(output), expected) << output;
            EXPECT_EQ(Content(path), Expected(written[w.name]));
        }
    }
}

// The lines of the helper's output: each an error the user is told.
std::vector<std::string> Errors(const std::string& output)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = output.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(output.substr(at, end - at));
    if (at < output.size())
        lines.push_back(output.substr(at));
    return lines;
}

// A save that has to write the old file in place (a folder the user may not
// write) and fails there: on a disk that fills during the write, or with
// room for it and a write that fails all the same. The user's old bytes
// stay as they were, in the same file, nothing of the save is left beside
// it, and the user is told once, with the file's name.
TEST_F(SavesAsUserTest, EachWriterThatFailsInPlaceLeavesTheOldBytesAndTellsOnceNamingTheFile)
{
    // Text the size of a small settings file, smaller than every writer's
    // new content: a file system's block that holds the old bytes cannot
    // hold the new ones.
    std::string old;
    while (old.size() < 3600)
        old += "Playback:old key " + std::to_string(old.size()) + " = old value\n";
    struct FailureCase {
        const char* what;
        bool full;       // the disk has no room left
        const char* env; // for the helper
    };
    const FailureCase cases[] = {
        {"a disk that fills during the write", true, ""},
        // Room for all of it, and the disk fails as the new content goes
        // over the old, as the file is cut to it, or as it is synced.
        {"room on the disk, and the write over the old file fails", false, "LV_SAVER_FAIL=WriteIn"},
        {"room on the disk, and cutting the file fails", false, "LV_SAVER_FAIL=Cut"},
        {"room on the disk, and the file's sync fails", false, "LV_SAVER_FAIL=SyncFile"},
    };
    int k = 0;
    for (const FailureCase& c : cases) {
        for (const Writer& w : kWriters) {
            SCOPED_TRACE(std::string(w.name) + ": " + c.what);
            ASSERT_GT(written[w.name].size(), old.size() + 4096) << "the new content needs more room than the old";
            // Room for the helper beside the startup settings, and for what
            // the case's save takes.
            const std::size_t room = (Startup(w) ? std::filesystem::file_size(helper) : 0) + (1 << 20);
            lvtest::SmallDisk disk(base.File("disk-" + std::to_string(k++)), room);
            if (disk.path.empty())
                GTEST_SKIP() << "skipped: no small file system can be mounted here: " << disk.why;
            const std::string path = disk.path + "/" + w.file;
            if (Startup(w))
                ASSERT_FALSE(PlaceHelperIn(disk.path).empty());
            lvtest::WriteWholeFile(path, old);
            ASSERT_EQ(::chown(path.c_str(), kUser, kUser), 0);
            ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
            if (c.full)
                disk.Fill(disk.path + "/filler");
            const struct stat before = StatOf(path);
            const std::vector<std::string> names = Listed(disk.path);

            std::string output;
            EXPECT_EQ(SaveAsUser(w, path, output, c.env), 1) << output;
            const std::vector<std::string> errors = Errors(output);
            EXPECT_EQ(errors.size(), 1u) << "told once: " << output;
            EXPECT_NE(output.find(path), std::string::npos) << "names the file: " << output;
            const struct stat after = StatOf(path);
            const auto shown = [&](const std::string& text) { return text == old ? "(the old bytes)" : Expected(text); };
            EXPECT_EQ(shown(lvtest::ReadWholeFile(path)), shown(old));
            EXPECT_EQ(after.st_ino, before.st_ino) << "the old file itself";
            EXPECT_EQ(after.st_size, before.st_size);
            EXPECT_EQ(after.st_uid, before.st_uid);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(Listed(disk.path), names) << "nothing of the save left beside it";
        }
    }
}

// The command that runs the rest of its line in a mount namespace of its
// own whose /tmp is `disk`, the folders `keep` (of the real /tmp) bound
// where they were; empty where no namespace can be made here.
std::string WithTmpOn(const lvtest::SmallDisk& disk, const std::vector<std::string>& keep, std::string& why)
{
    if (lvtest::RunCommand("unshare --mount --propagation private true", why) != 0)
        return "";
    std::string folders;
    int n = 0;
    for (const std::string& folder : keep) {
        if (folder.rfind("/tmp/", 0) != 0)
            continue;
        std::error_code ec;
        std::filesystem::create_directories(disk.path + folder.substr(4), ec);
        folders += " " + lvtest::ShellQuote(folder);
        ++n;
    }
    const std::string script = "set -e; disk=$1; n=$2; shift 2; while [ $n -gt 0 ]; do "
                               "mount --bind \"$1\" \"$disk${1#/tmp}\"; shift; n=$((n - 1)); done; "
                               "mount --rbind \"$disk\" /tmp; exec \"$@\"";
    return "unshare --mount --propagation private sh -c " + lvtest::ShellQuote(script) + " sh " +
           lvtest::ShellQuote(disk.path) + " " + std::to_string(n) + folders + " ";
}

// A save that has to write the old file in place (a folder the user may
// not write), on a disk with room, while $TMPDIR is a small disk that is
// full: the new content is staged in /tmp, which has room, and the save is
// written. Where /tmp is that disk too, the old bytes stay and the user is
// told once, with the file's name and the disk that is short, not the
// file's own.
TEST_F(SavesAsUserTest, EachWriterInPlaceStagesWhereThereIsRoomAndNamesTheDiskThatIsShort)
{
    lvtest::SmallDisk disk(base.File("small-tmp"), 64 << 10);
    if (disk.path.empty())
        GTEST_SKIP() << "skipped: no small file system can be mounted here: " << disk.why;
    std::string why;
    const std::string wrap = WithTmpOn(disk, {programs.Path(), base.path}, why);
    if (wrap.empty())
        GTEST_SKIP() << "skipped: no mount namespace of its own here: " << why;
    ASSERT_EQ(::chmod(disk.path.c_str(), 01777), 0);
    disk.Fill(disk.path + "/filler");
    int k = 0;
    for (const bool room : {true, false}) {
        for (const Writer& w : kWriters) {
            SCOPED_TRACE(std::string(w.name) + (room ? ": /tmp has room" : ": no temporary folder has room"));
            const std::string folder = Folder("short-" + std::to_string(k++), kRoot, 0755);
            const std::string path = folder + "/" + w.file;
            lvtest::WriteWholeFile(path, old);
            ASSERT_EQ(::chown(path.c_str(), kUser, kUser), 0);
            const struct stat before = StatOf(path);
            std::string output;
            const int status =
                SaveAsUser(w, path, output, "TMPDIR=" + (room ? disk.path : std::string("/tmp")), room ? "" : wrap);
            EXPECT_EQ(StatOf(path).st_ino, before.st_ino) << "the old file itself";
            if (room) {
                EXPECT_EQ(status, 0) << output;
                EXPECT_EQ(Content(path), Expected(written[w.name]));
                continue;
            }
            EXPECT_EQ(status, 1) << output;
            const std::vector<std::string> errors = Errors(output);
            EXPECT_EQ(errors.size(), 1u) << "told once: " << output;
            EXPECT_NE(output.find(path), std::string::npos) << "names the file: " << output;
            EXPECT_NE(output.find("No space left on device (on the disk of \"/tmp\")"), std::string::npos)
                << "names the disk that is short: " << output;
            EXPECT_EQ(Content(path), "(the old content)");
        }
    }
}

} // namespace
