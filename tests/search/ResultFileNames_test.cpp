// Result files named by a user or a remote client: read only when they are
// regular files, saved only as regular files and never through a symbolic
// link. A device that never ends, a pipe nobody writes to or a folder is
// refused at once with a message naming it; a refused save leaves whatever
// the name led to as it was.

#include "SearchTestSupport.h"

#include "common/ExpectError.h"
#include "common/FileSizeLimit.h"
#include "common/TempFolder.h"

#include "search/CKCarrierSearchResultFile.h"
#include "search/CKPulseSearchResultFile.h"
#include "search/CKStandardSearchResultList.h"
#include "search/CKWaveformSearchResultList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using lvtest::RaisesError;
using lvtest::ReadWholeFile;
using lvtest::WriteWholeFile;

// These four reasons are compared as whole text: a test puts one after the quoted path and closes
// it with a period, so a reworded reason in the search classes fails here.
constexpr const char* kLink = "it is a symbolic link, and nothing is written through a link";
constexpr const char* kPipe = "it is a pipe (FIFO), not a regular file";
constexpr const char* kFolder = "it is a folder, not a file";
constexpr const char* kDevice = "it is a device, not a regular file";

// A folder with names of every kind that is no regular file, beside a
// victim file that no save may change and the results to save.
class ResultFileNamesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body. Without it an empty folder path would let
        // the names below be made somewhere else on the disk.
        ASSERT_FALSE(dir.path.empty());
        WriteWholeFile(victim, "keep me\n");
        std::filesystem::create_symlink(victim, link);
        // The target is not created, so this link dangles. A save that opened it for writing would
        // create the target, and ExpectNothingWrittenThroughALink looks for exactly that file.
        std::filesystem::create_symlink(dir.File("made through a link"), dangling);
        // Nobody opens the other end of this pipe, so a plain blocking open of it would hang the
        // test instead of failing it.
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        std::filesystem::create_directory(folder);

        // The working file is named first, because WriteList puts its results there. One carrier
        // and one pulse are written, and the read test counts on finding that one item in each.
        carriers.SetFileName(dir.File("carrier working.bincarsrch"));
        CKCarrierSearchResultList c;
        c.AddItem(searchtest::Carrier(2.4e9, 0.5));
        carriers.WriteList(c);
        pulses.SetFileName(dir.File("pulse working.binpulsrch"));
        CKPulseSearchResultList p;
        p.AddItem(searchtest::Pulse(-10.0f, 0.25));
        pulses.WriteList(p);
        WaveformSearchResult w;
        w.correlationTime = 1.0;
        waveforms.AddItem(w);
        StandardSearchResult s;
        s.correlationTime = 2.0;
        s.standard = 1;
        standards.AddItem(s);
    }

    struct Name {
        std::string path;
        std::string why;
    };
    // What a save refuses.
    std::vector<Name> NoSaveNames() const
    {
        // Both links expect the same reason: the name itself is judged, whether or not its target
        // exists.
        std::vector<Name> names = {{link, kLink}, {dangling, kLink}, {pipe, kPipe}, {folder, kFolder}};
        // A write to this device would succeed and lose the results, so a refusal can only come
        // from looking at the kind of file. Systems without the device skip the case.
        if (std::filesystem::exists("/dev/null"))
            names.push_back({"/dev/null", kDevice});
        return names;
    }
    // What a read refuses.
    std::vector<Name> NoReadNames() const
    {
        // The links are absent here because a read follows them; the last test in this fixture
        // covers that.
        std::vector<Name> names = {{pipe, kPipe}, {folder, kFolder}};
        if (std::filesystem::exists("/dev/zero"))
            names.push_back({"/dev/zero", kDevice});
        return names;
    }
    void ExpectNothingWrittenThroughALink() const
    {
        // Unchanged text alone would not be enough: a save could also have replaced the link or
        // the pipe by a new regular file, so their kinds and the link's target are checked too.
        EXPECT_EQ(ReadWholeFile(victim), "keep me\n");
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(std::filesystem::read_symlink(link), victim);
        // The target is asked for by its own name, since exists() follows links and would answer
        // for the target anyway.
        EXPECT_FALSE(std::filesystem::exists(dir.File("made through a link")));
        EXPECT_TRUE(std::filesystem::is_fifo(pipe));
    }

    // Declared first because the initializers below call dir.File, and members are initialized in
    // declaration order. Destruction runs the other way, so the result files go before their
    // folder.
    lvtest::TempFolder dir;
    std::string victim = dir.File("victim.txt");
    std::string link = dir.File("link.carsrch");
    std::string dangling = dir.File("dangling.carsrch");
    std::string pipe = dir.File("pipe.carsrch");
    std::string folder = dir.File("folder.carsrch");
    CKCarrierSearchResultFile carriers;
    CKPulseSearchResultFile pulses;
    CKWaveformSearchResultList waveforms;
    CKStandardSearchResultList standards;
};

TEST_F(ResultFileNamesTest, ASaveNeverWritesThroughALinkNorIntoAnythingButARegularFile)
{
    for (const Name& n : NoSaveNames()) {
        SCOPED_TRACE(n.path);
        const char* p = n.path.c_str();
        // Builds the full message for one kind of result, for example: Error creating pulse search
        // file, a new line, then the quoted path, a colon, the reason and a period.
        auto created = [&](const char* kind) {
            return std::string("Error creating ") + kind + " search file\n \"" + n.path + "\": " + n.why + ".";
        };
        EXPECT_TRUE(RaisesError([&] { carriers.WriteToTextFile(p); }, created("carrier"),
                                "CKCarrierSearchResultFile::WriteToTextFile"));
        EXPECT_TRUE(RaisesError([&] { carriers.WriteToBinaryFile(p); }, created("carrier"),
                                "CKCarrierSearchResultFile::WriteToBinaryFile"));
        EXPECT_TRUE(RaisesError([&] { pulses.WriteToTextFile(p); }, created("pulse"),
                                "CKPulseSearchResultFile::WriteToTextFile"));
        EXPECT_TRUE(RaisesError([&] { pulses.WriteToBinaryFile(p); }, created("pulse"),
                                "CKPulseSearchResultFile::WriteToBinaryFile"));
        EXPECT_TRUE(RaisesError([&] { waveforms.WriteToFile(p); }, created("waveform"),
                                "CKWaveformSearchResultList::WriteToFile"));
        EXPECT_TRUE(RaisesError([&] { standards.WriteToFile(p); }, created("standard"),
                                "CKStandardSearchResultList::WriteToFile"));
        // Checked inside the loop, so that the trace names the path whose saves did the damage.
        ExpectNothingWrittenThroughALink();
    }

    // A regular file of the same folder is saved as ever, and a link among
    // the folders above the name is followed.
    const std::string linkedFolder = dir.File("linked folder");
    // Here the link is a folder on the way to the file, not the last part of the name. Reading the
    // result back through dir.path shows that it landed in the real folder.
    std::filesystem::create_directory_symlink(dir.path, linkedFolder);
    carriers.WriteToTextFile((linkedFolder + "/saved.carsrch").c_str());
    // rfind with position 0 matches only at the start: it gives 0 when the file begins with the
    // header line and npos otherwise.
    EXPECT_EQ(ReadWholeFile(dir.File("saved.carsrch")).rfind("carsrch v2\n", 0), 0u);
    waveforms.WriteToFile(dir.File("saved.wavsrch").c_str());
    EXPECT_TRUE(CKWaveformSearchResultList::IsValidFile(dir.File("saved.wavsrch").c_str()));
}

TEST_F(ResultFileNamesTest, ARefusedOrFailedSaveLeavesTheFileItWouldHaveReplaced)
{
    // A save whose results cannot be read empties nothing.
    const std::string kept = dir.File("kept.carsrch");
    // The file holds text before the save, so a save that emptied its target before reading the
    // results would show in the last check.
    WriteWholeFile(kept, "keep me too\n");
    CKCarrierSearchResultFile damaged;
    damaged.SetFileName(dir.File("damaged.bincarsrch"));
    // The length is given because the literal holds zero bytes; built from the pointer alone, the
    // string would end before the first of them.
    WriteWholeFile(damaged.GetFileName(), std::string("\x02\0\0\0\x05\0\0\0", 8));
    EXPECT_TRUE(RaisesError([&] { damaged.WriteToTextFile(kept.c_str()); },
                            "File is not a correctly formatted carrier search results file.",
                            "CKCarrierSearchResultFile::WriteToTextFile"));
    EXPECT_TRUE(RaisesError([&] { damaged.WriteToBinaryFile(kept.c_str()); },
                            "File is not a correctly formatted carrier search results file.",
                            "CKCarrierSearchResultFile::WriteToBinaryFile"));
    EXPECT_EQ(ReadWholeFile(kept), "keep me too\n");
}

TEST_F(ResultFileNamesTest, AFullDiskIsAFailedWriteNotAShortFile)
{
    const std::string full = dir.File("full");
    // Set only after SetUp has written the working files, which the limit would have stopped too.
    // Creating an empty file still works under a limit of zero, so the failure expected is one of
    // writing, not of creating. The limit belongs to this object and should not outlive the test.
    lvtest::FileSizeLimit none(0);
    ASSERT_TRUE(none.Set());
    // Each names the file and why.
    const std::string why = " \"" + full + "\": File too large.";
    EXPECT_TRUE(RaisesError([&] { carriers.WriteToTextFile(full.c_str()); },
                            "Error writing to carrier search results file" + why,
                            "CKCarrierSearchResultFile::WriteToTextFile"));
    EXPECT_TRUE(RaisesError([&] { pulses.WriteToBinaryFile(full.c_str()); },
                            "Error writing to pulse search results file" + why,
                            "CKPulseSearchResultFile::WriteToBinaryFile"));
    EXPECT_TRUE(RaisesError([&] { standards.WriteToFile(full.c_str()); }, "Error writing to standard search file" + why,
                            "CKStandardSearchResultList::WriteToFile"));
}

TEST_F(ResultFileNamesTest, AReadIsRefusedAtOnceForADeviceAPipeOrAFolderNamingIt)
{
    for (const Name& n : NoReadNames()) {
        SCOPED_TRACE(n.path);
        const char* p = n.path.c_str();
        // The common wording of a refused read. The text import of carriers words its message
        // differently, so it is spelled out in full below.
        auto opening = [&](const std::string& what) {
            return "Error opening " + what + " search file\n \"" + n.path + "\": " + n.why + ".";
        };
        // A name of the wrong kind raises an error here rather than returning false, and it does
        // so for both values of the flag.
        EXPECT_TRUE(RaisesError([&] { CKCarrierSearchResultFile::IsValidFile(p, true); }, opening("carrier"),
                                "CKCarrierSearchResultFile::IsValidFile"));
        EXPECT_TRUE(RaisesError([&] { CKCarrierSearchResultFile::IsValidFile(p, false); }, opening("carrier"),
                                "CKCarrierSearchResultFile::IsValidFile"));
        EXPECT_TRUE(RaisesError([&] { CKPulseSearchResultFile::IsValidFile(p, false); }, opening("pulse"),
                                "CKPulseSearchResultFile::IsValidFile"));
        EXPECT_TRUE(RaisesError([&] { CKWaveformSearchResultList::IsValidFile(p); }, opening("waveform"),
                                "CKWaveformSearchResultList::IsValidFile"));
        EXPECT_TRUE(RaisesError([&] { standards.ReadFromFile(p); }, opening("standard"),
                                "CKStandardSearchResultList::ReadFromFile"));
        // SetUp put one item into this list, so a count of zero shows that the refused read leaves
        // the list empty rather than with its old results.
        EXPECT_EQ(standards.GetCount(), 0);
        EXPECT_TRUE(RaisesError([&] { pulses.ReadFromBinaryFile(p); }, opening("pulse"),
                                "CKPulseSearchResultFile::ReadFromBinaryFile"));
        EXPECT_TRUE(RaisesError([&] { carriers.ReadFromTextFile(p); },
                                "Error opening text carrier search results file\n \"" + n.path + "\": " + n.why + ".",
                                "CKCarrierSearchResultFile::ReadFromTextFile"));
    }
    // The working files were left as they were.
    EXPECT_EQ(carriers.GetNumItems(), 1);
    // Both counts are still the one item from SetUp, so a refused import did not empty the working
    // file it would have filled.
    EXPECT_EQ(pulses.GetNumItems(), 1);
}

TEST_F(ResultFileNamesTest, AReadFollowsALinkToARegularFile)
{
    const std::string saved = dir.File("saved.carsrch");
    carriers.WriteToTextFile(saved.c_str());
    // remove() takes away the link and not the victim it leads to. It has to go first, since
    // create_symlink fails when the name exists.
    std::filesystem::remove(link);
    std::filesystem::create_symlink(saved, link);
    EXPECT_TRUE(CKCarrierSearchResultFile::IsValidFile(link.c_str(), false));
    // A second object with its own working file, so that the one item counted can only have come
    // through the link.
    CKCarrierSearchResultFile back;
    back.SetFileName(dir.File("back.bincarsrch"));
    back.ReadFromTextFile(link.c_str());
    EXPECT_EQ(back.GetNumItems(), 1);
}

} // namespace
