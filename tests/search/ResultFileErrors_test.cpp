// Every error row of the pulse and carrier result files, and a corpus of
// truncated and crafted files that must be refused cleanly.

#include "SearchTestSupport.h"

#include "common/ExpectError.h"
#include "common/FailingWrite.h"
#include "common/FileSizeLimit.h"
#include "common/TempFolder.h"

#include "search/CKCarrierSearchResultFile.h"
#include "search/CKPulseSearchResultFile.h"
#include "search/CKStandardSearchResultList.h"
#include "search/CKWaveformSearchResultList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using lvtest::RaisesError;
using lvtest::ReadWholeFile;
using lvtest::WriteWholeFile;

// Writes four bytes of version and four of count in host order, and nothing more. The count may
// disagree with whatever the caller appends, which is how the negative, damaged and crafted files
// below are made.
std::string Header(int32_t version, int32_t count)
{
    std::string h(8, '\0');
    std::memcpy(h.data(), &version, 4);
    std::memcpy(h.data() + 4, &count, 4);
    return h;
}

// One folder of input files for one result file class, each bad file wrong in a single respect so
// that a row can expect one exact message. `dir` must stay the first member, because the paths
// after it are initialised from it.
template <typename File>
struct Fixture {
    using List = typename File::List;
    lvtest::TempFolder dir;
    std::string good = dir.File("good");
    std::string missing = dir.File("missing");
    // The folder `no` is never made, so creating a file here fails as well as opening one.
    std::string nodir = dir.File("no/x");
    std::string shortFile = dir.File("short");
    std::string foreign = dir.File("foreign");
    std::string negative = dir.File("negative");
    std::string damaged = dir.File("damaged");
    std::string tagless = dir.File("tagless.txt");
    std::string text = dir.File("two.txt"); // the two records as a saved text file
    List two;

    // `foreignVersion` must be a version that `File` does not read, and `recordBytes` the stored
    // size of one record. Neither is derived from `File`, so a change of layout has to be carried
    // to the callers.
    Fixture(int32_t foreignVersion, std::size_t recordBytes)
    {
        typename List::RecordType r;
        two.AddItem(r);
        two.AddItem(r);
        File f;
        // The order counts: `WriteList` fills `good`, and the text file is then exported from it.
        f.SetFileName(good);
        f.WriteList(two);
        f.WriteToTextFile(text.c_str());
        // Three bytes end inside the version field, so not even the first header value can be
        // read.
        WriteWholeFile(shortFile, std::string(3, '\1'));
        // A count of 0 agrees with the empty body, which leaves the version as the only reason to
        // refuse the file.
        WriteWholeFile(foreign, Header(foreignVersion, 0));
        WriteWholeFile(negative, Header(File::TraitsType::kVersion, -1));
        // The header claims three records and the body holds two. For pulses that is 8 + 96 = 104
        // bytes where 152 are needed, for carriers 88 where 128 are needed.
        WriteWholeFile(damaged, Header(File::TraitsType::kVersion, 3) + std::string(2 * recordBytes, '\0'));
        // The first line lacks a kind tag such as "pulsrch v1".
        WriteWholeFile(tagless, "results\nheader\n");
    }

    // Gives each row an object of its own, so nothing an earlier call left in one can reach the
    // next. Naming a file does not open it: the rows on `missing` expect their error from the call
    // that follows.
    File On(const std::string& name)
    {
        File f;
        f.SetFileName(name);
        return f;
    }
};

// One expected failure. `call` is run only when a test loops over its rows, not while the table is
// built; `message` and `method` are what the raised error must carry.
struct Row {
    std::function<void()> call;
    std::string message;
    std::string method;
};

// Makes the rows that both kinds share, with `k` as the word for the kind in the messages and
// `cls` as the class name in front of the method. The calls hold `x` by reference, so the fixture
// must outlive the rows. The rows also share its files and run in order: a refused call that
// damaged `good`, or created `missing`, would upset the rows after it.
template <typename File>
std::vector<Row> CommonRows(Fixture<File>& x, const std::string& k, const std::string& cls)
{
    // Each file named and why: here every one is missing, or in a folder that is.
    auto q = [](const std::string& name) { return "\n \"" + name + "\": No such file or directory."; };
    // The methods do not agree on one wording. `GetNumItems` and `GetItem` say "search file",
    // while `GetList`, the sort and the exports say "search results file", and each row pins the
    // one its method uses.
    const std::string formatFile = "File is not a correctly formatted " + k + " search file.";
    const std::string formatResults = "File is not a correctly formatted " + k + " search results file.";
    const std::string readBinary = "Error reading from binary " + k + " search results file.";
    // On Linux `/dev/full` can be opened, but a write to it reports a full disk, so these rows get
    // past creation and fail at the write.
    const std::string full = " \"/dev/full\": No space left on device.";
    const std::string tooLarge = " \"" + x.dir.File("full") + "\": File too large.";
    // The file chosen for a row also fixes the order of checks. `GetItem(-1)` on `missing` must
    // complain about the index, so the index is tested before the file is opened. `GetList(0,
    // INT_MAX)` asks for one result more than an int can count and has a message of its own.
    // Importing `tagless` into `/dev/full` must report the bad format, not a failed write.
    return {
        {[&] { File().SetFileName(nullptr); }, "Null pointer to file name string.", cls + "::SetFileName"},
        {[&] { File().GetNumItems(); }, "Invalid file name for " + k + " search results file.", cls + "::GetNumItems"},
        {[&] { File().GetFileName(); }, "Invalid file name for " + k + " search results file.", cls + "::GetFileName"},
        {[&] { x.On(x.good).WriteToTextFile(nullptr); }, "Invalid file name for " + k + " search results file.",
         cls + "::WriteToTextFile"},
        // Files that cannot be created.
        {[&] { x.On(x.nodir).Reset(); }, "Error creating " + k + " search file" + q(x.nodir), cls + "::Reset"},
        {[&] { x.On(x.nodir).WriteList(x.two); }, "Error creating " + k + " search file" + q(x.nodir),
         cls + "::WriteList"},
        {[&] { x.On(x.good).WriteToTextFile(x.nodir.c_str()); }, "Error creating " + k + " search file" + q(x.nodir),
         cls + "::WriteToTextFile"},
        {[&] { x.On(x.good).WriteToBinaryFile(x.nodir.c_str()); }, "Error creating " + k + " search file" + q(x.nodir),
         cls + "::WriteToBinaryFile"},
        // Files that cannot be opened.
        {[&] { x.On(x.missing).GetNumItems(); }, "Error opening " + k + " search result file" + q(x.missing),
         cls + "::GetNumItems"},
        {[&] { x.On(x.missing).GetItem(0); }, "Error opening " + k + " search file" + q(x.missing), cls + "::GetItem"},
        {[&] { x.On(x.missing).GetList(0, 1); }, "Error opening " + k + " search file" + q(x.missing),
         cls + "::GetList"},
        {[&] { File::IsValidFile(x.missing.c_str(), true); }, "Error opening " + k + " search file" + q(x.missing),
         cls + "::IsValidFile"},
        {[&] { x.On(x.missing).WriteToTextFile(x.good.c_str()); },
         "Error opening " + k + " search file" + q(x.missing), cls + "::WriteToTextFile"},
        {[&] { x.On(x.missing).SortInFile(0, 1, nullptr); }, "Error opening " + k + " search file" + q(x.missing),
         cls + "::SortInFile"},
        {[&] { x.On(x.missing).WriteToBinaryFile(x.good.c_str()); },
         "Error opening " + k + " search file" + q(x.missing), cls + "::WriteToBinaryFile"},
        // Indices.
        {[&] { x.On(x.missing).GetItem(-1); }, "Invalid item index.", cls + "::GetItem"},
        {[&] { x.On(x.good).GetList(-1, 3); },
         "Invalid start or stop index when read from " + k + " search results file.", cls + "::GetList"},
        {[&] { x.On(x.good).GetList(3, 2); },
         "Invalid start or stop index when read from " + k + " search results file.", cls + "::GetList"},
        {[&] { x.On(x.good).GetList(0, std::numeric_limits<int>::max()); },
         "Invalid number of results to read from " + k + " search results file.", cls + "::GetList"},
        // Headers that cannot be read.
        {[&] { x.On(x.shortFile).GetNumItems(); }, readBinary, cls + "::GetNumItems"},
        {[&] { x.On(x.shortFile).GetItem(0); }, readBinary, cls + "::GetItem"},
        {[&] { x.On(x.shortFile).GetList(0, 0); }, readBinary, cls + "::GetList"},
        {[&] { x.On(x.shortFile).WriteToTextFile(x.dir.File("t1").c_str()); }, readBinary,
         cls + "::WriteToTextFile"},
        {[&] { x.On(x.shortFile).WriteToBinaryFile(x.dir.File("b1").c_str()); }, readBinary,
         cls + "::WriteToBinaryFile"},
        {[&] { x.On(x.shortFile).SortInFile(0, 1, nullptr); }, readBinary, cls + "::SortInFile"},
        // Versions this kind does not read.
        {[&] { x.On(x.foreign).GetNumItems(); }, formatFile, cls + "::GetNumItems"},
        {[&] { x.On(x.foreign).GetItem(0); }, formatFile, cls + "::GetItem"},
        {[&] { x.On(x.foreign).GetList(0, 0); }, formatResults, cls + "::GetList"},
        {[&] { x.On(x.foreign).WriteToTextFile(x.dir.File("t2").c_str()); }, formatResults,
         cls + "::WriteToTextFile"},
        {[&] { x.On(x.foreign).WriteToBinaryFile(x.dir.File("b2").c_str()); }, formatResults,
         cls + "::WriteToBinaryFile"},
        {[&] { x.On(x.foreign).SortInFile(0, 1, nullptr); }, formatResults, cls + "::SortInFile"},
        // Negative counts.
        {[&] { x.On(x.negative).GetItem(0); }, "No valid data found in " + k + " search file.", cls + "::GetItem"},
        {[&] { x.On(x.negative).GetList(0, 0); }, "No valid data found in " + k + " search file.",
         cls + "::GetList"},
        {[&] { x.On(x.negative).WriteToTextFile(x.dir.File("t3").c_str()); },
         "No valid data found in " + k + " search results file.", cls + "::WriteToTextFile"},
        {[&] { x.On(x.negative).WriteToBinaryFile(x.dir.File("b3").c_str()); },
         "No valid data found in " + k + " search results file.", cls + "::WriteToBinaryFile"},
        {[&] { x.On(x.negative).SortInFile(0, 1, nullptr); }, "No valid data found in " + k + " search results file.",
         cls + "::SortInFile"},
        // Counts that claim records the file does not hold: refused as damage.
        {[&] { x.On(x.negative).GetNumItems(); }, formatFile, cls + "::GetNumItems"},
        {[&] { x.On(x.damaged).GetNumItems(); }, formatFile, cls + "::GetNumItems"},
        {[&] { x.On(x.damaged).GetItem(2); }, formatFile, cls + "::GetItem"},
        {[&] { x.On(x.damaged).GetList(0, 2); }, formatResults, cls + "::GetList"},
        {[&] { x.On(x.damaged).WriteToTextFile(x.dir.File("t4").c_str()); }, formatResults,
         cls + "::WriteToTextFile"},
        {[&] { x.On(x.damaged).SortInFile(0, 1, nullptr); }, formatResults, cls + "::SortInFile"},
        {[&] { x.On(x.damaged).AddList(x.two); }, formatResults, cls + "::AddList"},
        // A full disk.
        {[&] { x.On("/dev/full").Reset(); }, "Error writing to " + k + " search file" + full, cls + "::Reset"},
        {[&] { x.On("/dev/full").WriteList(x.two); }, "Error writing to " + k + " search results file" + full,
         cls + "::WriteList"},
        {[&] { x.On("/dev/full").ReadFromTextFile(x.tagless.c_str()); }, formatResults, cls + "::ReadFromTextFile"},
        // A save goes only to a regular file: its full disk is one that lets
        // the file grow no further.
        {[&] {
             // The limit object needs a name to live through the save below; an unnamed one would
             // be gone at its semicolon. With no bytes allowed the new file can still be created,
             // so the expected message is about writing and not about creating.
             lvtest::FileSizeLimit none(0);
             x.On(x.good).WriteToBinaryFile(x.dir.File("full").c_str());
         },
         "Error writing to " + k + " search results file" + tooLarge, cls + "::WriteToBinaryFile"},
        {[&] {
             lvtest::FileSizeLimit none(0);
             x.On(x.good).WriteToTextFile(x.dir.File("full").c_str());
         },
         "Error writing to " + k + " search results file" + tooLarge, cls + "::WriteToTextFile"},
        // Lists.
        {[&] { x.On(x.good).WriteList(nullptr); }, "Null pointer to " + k + " search results list.",
         cls + "::WriteList"},
        {[&] { x.On(x.good).AddList(nullptr); }, "Null pointer to " + k + " search results list.", cls + "::AddList"},
        {[&] { x.On(x.missing).AddList(x.two); },
         "Error opening " + k + " search results file for adding" + q(x.missing), cls + "::AddList"},
        {[&] { x.On(x.shortFile).AddList(x.two); }, "Error reading from " + k + " search results file.",
         cls + "::AddList"},
        // Text import.
        {[&] { x.On(x.dir.File("b5")).ReadFromTextFile(x.missing.c_str()); },
         "Error opening text " + k + " search results file" + q(x.missing), cls + "::ReadFromTextFile"},
        {[&] { x.On(x.nodir).ReadFromTextFile(x.text.c_str()); },
         "Error creating binary " + k + " search results file" + q(x.nodir), cls + "::ReadFromTextFile"},
        {[&] { x.On(x.dir.File("b6")).ReadFromTextFile(x.tagless.c_str()); }, formatResults,
         cls + "::ReadFromTextFile"},
        {[&] { x.On(x.dir.File("b7")).ReadFromTextFile(nullptr); },
         "Invalid file name for " + k + " search results file.", cls + "::ReadFromTextFile"},
        // Copies onto themselves.
        {[&] { x.On(x.good).WriteToBinaryFile(x.good.c_str()); },
         "The " + k + " search results output file name is the same as the temporary working file.",
         cls + "::WriteToBinaryFile"},
        {[&] { File::IsValidFile(nullptr, false); }, "Null pointer to file name.", cls + "::IsValidFile"},
    };
}

TEST(ResultFileErrorTest, EveryPulseFileErrorRow)
{
    // Version 2 is foreign to pulse files, though carrier files use it. A pulse record takes 48
    // bytes: two floats and five doubles, 8 + 40.
    Fixture<CKPulseSearchResultFile> x(2, 48);
    std::vector<Row> rows = CommonRows(x, "pulse", "CKPulseSearchResultFile");
    const std::string cls = "CKPulseSearchResultFile";
    // Each file named and why: here every one is missing, or in a folder that is.
    auto q = [](const std::string& name) { return "\n \"" + name + "\": No such file or directory."; };
    // Only the pulse class has its binary import tested here. `AddList` calls a version it cannot
    // append to an older format even when the number is higher, as the 2 in `foreign` is.
    const std::vector<Row> own = {
        {[&] { x.On(x.foreign).AddList(x.two); },
         "Attempt to add to an older format of a pulse search results file.", cls + "::AddList"},
        {[&] { x.On(x.nodir).ReadFromBinaryFile(x.good.c_str()); }, "Error creating pulse search file" + q(x.nodir),
         cls + "::ReadFromBinaryFile"},
        {[&] { x.On(x.dir.File("c1")).ReadFromBinaryFile(x.missing.c_str()); },
         "Error opening pulse search file" + q(x.missing), cls + "::ReadFromBinaryFile"},
        {[&] { x.On(x.dir.File("c2")).ReadFromBinaryFile(x.shortFile.c_str()); },
         "Error reading from binary pulse search results file.", cls + "::ReadFromBinaryFile"},
        {[&] { x.On(x.dir.File("c3")).ReadFromBinaryFile(x.foreign.c_str()); },
         "File is not a correctly formatted pulse search results file.", cls + "::ReadFromBinaryFile"},
        {[&] { x.On(x.dir.File("c4")).ReadFromBinaryFile(x.negative.c_str()); },
         "No valid data found in pulse search results file.", cls + "::ReadFromBinaryFile"},
        {[&] { x.On("/dev/full").ReadFromBinaryFile(x.good.c_str()); },
         "Error writing to pulse search results file \"/dev/full\": No space left on device.",
         cls + "::ReadFromBinaryFile"},
        {[&] { x.On(x.good).ReadFromBinaryFile(x.good.c_str()); },
         "The pulse search results input file name is the same as the temporary working file.",
         cls + "::ReadFromBinaryFile"},
    };
    // The added rows run after the shared ones, on the same fixture files.
    rows.insert(rows.end(), own.begin(), own.end());
    // `EXPECT_TRUE` lets the remaining rows run after one fails, and the printed message and
    // method tell which row it was.
    for (const Row& row : rows)
        EXPECT_TRUE(RaisesError(row.call, row.message, row.method)) << row.message << " / " << row.method;
}

TEST(ResultFileErrorTest, EveryCarrierFileErrorRow)
{
    // Carrier files are read in versions 1 and 2, so the foreign one has to be 3. A record takes
    // 40 bytes: four single bytes, one float and four doubles, 4 + 4 + 32.
    Fixture<CKCarrierSearchResultFile> x(3, 40);
    std::vector<Row> rows = CommonRows(x, "carrier", "CKCarrierSearchResultFile");
    const std::string cls = "CKCarrierSearchResultFile";
    // Version 1 is read, but neither takes appended records nor sorts in the file.
    const std::string old = x.dir.File("old");
    // With a count of 0 the header agrees with the empty body, so the refusals below can come only
    // from the version.
    WriteWholeFile(old, Header(1, 0));
    const std::vector<Row> own = {
        {[&] { x.On(old).AddList(x.two); }, "Attempt to add to an older format of a carrier search results file.",
         cls + "::AddList"},
        {[&] { x.On(old).SortInFile(0, 1, nullptr); },
         "File is not a correctly formatted carrier search results file.", cls + "::SortInFile"},
        {[&] { x.On(x.foreign).AddList(x.two); },
         "Attempt to add to an older format of a carrier search results file.", cls + "::AddList"},
    };
    rows.insert(rows.end(), own.begin(), own.end());
    for (const Row& row : rows)
        EXPECT_TRUE(RaisesError(row.call, row.message, row.method)) << row.message << " / " << row.method;
}

// A text file that is refused leaves the working file it was to replace as
// it was: the results read before stay listed and readable.
template <typename File>
void RefusedTextKeepsTheWorkingFile(int32_t foreignVersion, std::size_t recordBytes, const std::string& kind,
                                    const std::string& otherKindsTag)
{
    Fixture<File> x(foreignVersion, recordBytes);
    const std::string working = x.dir.File("working");
    // The same object is used to the end, so a refusal has to leave its own state usable as well
    // as the file on disk.
    File f = x.On(working);
    f.WriteList(x.two);
    const std::string before = ReadWholeFile(working);
    const std::string wrongKind = x.dir.File("wrong kind.txt");
    // The third line carries the seven numbers that a pulse line needs, so for pulses the fault
    // lies in the tag and not in the data.
    WriteWholeFile(wrongKind, otherKindsTag + "\nheader\n1 2 3 4 5 6 7\n");
    for (const std::string& refused : {x.tagless, wrongKind}) {
        SCOPED_TRACE(refused);
        EXPECT_TRUE(RaisesError([&] { f.ReadFromTextFile(refused.c_str()); },
                                "File is not a correctly formatted " + kind + " search results file."));
        // The bytes are compared first, then the records are read through `f`, since an intact
        // file would not help if the object no longer answered for it.
        EXPECT_EQ(ReadWholeFile(working), before);
        EXPECT_EQ(f.GetNumItems(), 2);
        EXPECT_TRUE(f.GetItem(1).has_value());
    }
    // A well-formed one replaces them.
    f.ReadFromTextFile(x.text.c_str());
    EXPECT_EQ(f.GetNumItems(), 2);
}

TEST(ResultFileErrorTest, ARefusedTextFileLeavesTheResultsThatWereRead)
{
    // Each kind is given the tag of the other, which is a real tag but the wrong one for the class
    // under test.
    RefusedTextKeepsTheWorkingFile<CKPulseSearchResultFile>(2, 48, "pulse", "carsrch v2");
    RefusedTextKeepsTheWorkingFile<CKCarrierSearchResultFile>(3, 40, "carrier", "pulsrch v1");
}

// A save of results that fails, before its first byte (the new file beside
// it cannot be made) or in the middle (the disk is full), leaves the file it
// would have replaced as it was, and nothing beside it.
bool RaisesAnyError(const std::function<void()>& call)
{
    // A `CKError` is thrown as a pointer, so the handler owns it and has to delete it. Anything
    // else that is thrown passes through and fails the test.
    try {
        call();
    } catch (CKError* e) {
        delete e;
        return true;
    }
    return false;
}

// Each entry of `saves` writes to the path it is given. It must be able to succeed when nothing
// hinders it, because the last step of every round runs it without a forced failure.
void FailedSavesKeepTheOldFile(const lvtest::TempFolder& dir,
                               const std::vector<std::function<void(const std::string&)>>& saves)
{
    const std::string target = dir.File("saved results");
    // The order in which a directory is iterated is unspecified, so the names are sorted to make
    // two listings comparable.
    auto listed = [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    for (std::size_t k = 0; k < saves.size(); ++k) {
        // Written anew for every save, because the round before ended with a successful one that
        // replaced the old content.
        WriteWholeFile(target, "old results\n");
        // Taken after the target exists, so the target belongs to both listings and only a stray
        // file can make them differ.
        const std::vector<std::string> before = listed();
        lvtest::WithEachFailingWrite(target, 0, [&](const std::string& how) {
            SCOPED_TRACE("save " + std::to_string(k) + ", " + how);
            // Any `CKError` will do here: the saves come from different classes with different
            // messages, and the exact texts are the business of the row tests.
            EXPECT_TRUE(RaisesAnyError([&] { saves[k](target); }));
            EXPECT_EQ(ReadWholeFile(target), "old results\n");
        });
        // Compared after all the failures, so a partial file left by any of them shows up as an
        // extra name.
        EXPECT_EQ(listed(), before);
        // And one that succeeds replaces it.
        saves[k](target);
        // This also rules out a save that fails by itself, which would otherwise pass the checks
        // above.
        EXPECT_NE(ReadWholeFile(target), "old results\n");
    }
}

TEST(ResultFileErrorTest, ASaveThatFailsLeavesTheFileItWouldReplace)
{
    Fixture<CKPulseSearchResultFile> pulses(2, 48);
    FailedSavesKeepTheOldFile(pulses.dir, {
        [&](const std::string& t) { pulses.On(pulses.good).WriteToTextFile(t.c_str()); },
        [&](const std::string& t) { pulses.On(pulses.good).WriteToBinaryFile(t.c_str()); },
    });
    Fixture<CKCarrierSearchResultFile> carriers(3, 40);
    // The standard and waveform lists are saved straight from memory, so they need no fixture of
    // their own and borrow the carriers' folder.
    CKStandardSearchResultList standard;
    standard.AddItem(StandardSearchResult());
    CKWaveformSearchResultList waveform;
    waveform.AddItem(WaveformSearchResult());
    FailedSavesKeepTheOldFile(carriers.dir, {
        [&](const std::string& t) { carriers.On(carriers.good).WriteToTextFile(t.c_str()); },
        [&](const std::string& t) { carriers.On(carriers.good).WriteToBinaryFile(t.c_str()); },
        [&](const std::string& t) { standard.WriteToFile(t.c_str()); },
        [&](const std::string& t) { waveform.WriteToFile(t.c_str()); },
    });
}

// Runs every operation on a file; each must return or raise a CKError.
template <typename File>
void TryEverything(const std::string& name, const lvtest::TempFolder& dir)
{
    // Results are not looked at, only how a call ends. A crash or an exception of another type is
    // not caught here and fails the test.
    auto attempt = [](const std::function<void()>& call) {
        try {
            call();
        } catch (CKError* e) {
            delete e;
        }
    };
    File f;
    f.SetFileName(name);
    typename File::List one;
    one.AddItem(typename File::List::RecordType());
    attempt([&] { f.GetNumItems(); });
    attempt([&] { f.GetItem(0); });
    // At 48 bytes a record this index lies 51539607552 bytes into the file, more than a 32-bit
    // offset can hold.
    attempt([&] { f.GetItem(1 << 30); });
    // From 0 to INT_MAX - 1 is exactly INT_MAX results, the largest count an int can hold and one
    // below the request that the error rows expect to be refused for its number.
    attempt([&] { f.GetList(0, std::numeric_limits<int>::max() - 1); });
    attempt([&] { f.WriteToTextFile(dir.File("out.txt").c_str()); });
    attempt([&] { f.WriteToBinaryFile(dir.File("out.bin").c_str()); });
    attempt([&] { File::IsValidFile(name.c_str(), true); });
    attempt([&] { File::IsValidFile(name.c_str(), false); });
    attempt([&] { f.SortInMemory(2, 1); });
    attempt([&] { f.SortInFile(2, 0, nullptr); });
    // Kept behind the reading calls, because an append that succeeds changes the file they
    // examine.
    attempt([&] { f.AddList(one); });
    // The import writes to the working file of its object, so it gets a second one; through `f` it
    // would be replacing the very file it reads.
    File g;
    g.SetFileName(dir.File("imported"));
    attempt([&] { g.ReadFromTextFile(name.c_str()); });
}

TEST(ResultFileCorpusTest, TruncatedAndCraftedBinaryFilesAreRefusedCleanly)
{
    lvtest::TempFolder dir;
    const std::string source = dir.File("source"), name = dir.File("crafted");
    CKPulseSearchResultFile pulse;
    pulse.SetFileName(source);
    CKPulseSearchResultList three;
    for (int i = 0; i < 3; ++i)
        three.AddItem(searchtest::Pulse(-1, i));
    pulse.WriteList(three);
    // Three records make 8 + 3 * 48 = 152 bytes. The loop below therefore tries lengths 0 to 151
    // and stops short of the intact file.
    const std::string whole = ReadWholeFile(source);
    // Every truncation: a header that cannot be read, or a count the file
    // cannot hold.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        WriteWholeFile(name, whole.substr(0, length));
        CKPulseSearchResultFile f;
        f.SetFileName(name);
        // Lengths 0 to 7 cut the header itself. From 8 on the header is whole and claims three
        // records, but at most 143 of the 144 bytes they need are there.
        EXPECT_TRUE(RaisesError([&] { f.GetNumItems(); },
                                length < 8 ? "Error reading from binary pulse search results file."
                                           : "File is not a correctly formatted pulse search file."))
            << length;
        // A file that opens but is malformed gives false, even with `true` as the second argument;
        // the error rows show the same argument raising for a file that is missing.
        EXPECT_FALSE(CKPulseSearchResultFile::IsValidFile(name.c_str(), true)) << length;
        // Comes last in the round because it may alter the file; the next round writes it again.
        TryEverything<CKPulseSearchResultFile>(name, dir);
    }
    // Crafted headers, and random bytes after good ones.
    std::mt19937 random(3);
    // A count of 1 << 26 at 48 bytes a record comes to 3221225472 bytes, past the range of a
    // signed 32-bit size, with only 4096 bytes behind the header. The last entry has 120 bytes,
    // which is exactly three carrier records, so for carriers the size is right and the doubles
    // read as NaN.
    std::vector<std::string> crafted = {
        Header(1, std::numeric_limits<int32_t>::max()), Header(1, std::numeric_limits<int32_t>::min()),
        Header(2, std::numeric_limits<int32_t>::max()), Header(-1, 3) + whole.substr(8),
        Header(1, 1 << 26) + std::string(4096, '\xff'), Header(2, 3) + std::string(120, '\xff')};
    for (int i = 0; i < 40; ++i) {
        // Versions alternate between 1 and 2, counts run from 0 to 4, and the body grows by 13
        // bytes a step. Some files are thus too short for their count (i = 3: three records, 39
        // bytes) and others too long (i = 39: four records, 507 bytes).
        std::string bytes = Header(1 + i % 2, i % 5);
        for (int j = 0; j < i * 13; ++j)
            bytes += static_cast<char>(random());
        crafted.push_back(bytes);
    }
    for (const std::string& bytes : crafted) {
        WriteWholeFile(name, bytes);
        TryEverything<CKPulseSearchResultFile>(name, dir);
        // Written again because the sorts and the append of the pulse round may have changed the
        // file.
        WriteWholeFile(name, bytes);
        TryEverything<CKCarrierSearchResultFile>(name, dir);
    }
}

TEST(ResultFileCorpusTest, CraftedTextFilesAreReadCleanly)
{
    lvtest::TempFolder dir;
    const std::string name = dir.File("crafted.txt");
    // The line has 13 characters of numbers, 5000 blanks and then "8 9", so the last two numbers
    // lie far beyond what is read of a line.
    std::string longLine = "1 2 3 4 5 6 7";
    longLine += std::string(5000, ' ') + "8 9";
    std::mt19937 random(9);
    // The long-line text must stay first, as the end of the test picks it by index. The `s` suffix
    // keeps the zero bytes inside a text; a plain literal would end at the first of them. Among
    // the numbers, 1e999 is too large for a double and 1e-320 is below its normal range.
    std::vector<std::string> texts = {
        "pulsrch v1\nh\n" + longLine + "\n" + longLine,
        "carsrch v2\nh\n" + std::string(3000, '1') + "\n1 2 3 4 5",
        "wavsrch v1\nh\n1 2 3",
        "stdsrch v1\nh\n1 2 3 GSM\0LTE\n"s,
        "pulsrch v1\n\0\0\0\n1\0 2 3 4 5 6 7\n"s,
        "carsrch v1" + std::string(2000, 'x') + "\nh\n1e999 1 1 1\nnan inf -inf 1e-320\n",
        "pulsrch v1",
        "\n\n\n",
        std::string(1 << 16, '\n'),
    };
    for (int i = 0; i < 30; ++i) {
        std::string bytes = (i % 2 ? "pulsrch v1\n" : "stdsrch v1\n");
        // The characters run from 10 to 105, that is from the line feed to 'i', so line breaks
        // turn up at random among digits, blanks and letters.
        for (int j = 0; j < 50 * i; ++j)
            bytes += static_cast<char>(random() % 96 + 10);
        texts.push_back(bytes);
    }
    for (const std::string& text : texts) {
        WriteWholeFile(name, text);
        TryEverything<CKPulseSearchResultFile>(name, dir);
        TryEverything<CKCarrierSearchResultFile>(name, dir);
        // The unary plus turns each lambda into a plain function pointer. Without it the four
        // would have four different types, and the braced list could not be looped over.
        for (auto read : {+[](const char* n) { CKWaveformSearchResultList().ReadFromFile(n); },
                          +[](const char* n) { CKStandardSearchResultList().ReadFromFile(n); },
                          +[](const char* n) { CKWaveformSearchResultList::IsValidFile(n); },
                          +[](const char* n) { CKStandardSearchResultList::IsValidFile(n); }}) {
            // The list classes are held to the same rule as `TryEverything`: return, or raise a
            // `CKError`, which is deleted here.
            try {
                read(name.c_str());
            } catch (CKError* e) {
                delete e;
            }
        }
    }
    // Only the first 1023 characters of a line count: the numbers after the
    // long run of blanks are not read as a line of their own.
    WriteWholeFile(name, texts[0]);
    CKPulseSearchResultFile f;
    f.SetFileName(dir.File("long"));
    f.ReadFromTextFile(name.c_str());
    // The second long line has no line feed at its end and still counts as a record.
    EXPECT_EQ(f.GetNumItems(), 2);
    // Index 1 is the second line, so the skipped remainder of the first has not shifted what
    // follows. Its seventh number is the `pri`, the last one before the blanks.
    EXPECT_EQ(f.GetItem(1)->pri, 7.0);
}

} // namespace
