/*
 * Checks how pulse and carrier search results are kept on disk: the binary layout, the text form,
 * appending, paging, copying and sorting. Records go in through a result file object bound to a
 * name, and come back through the same object, as raw bytes, or through Python scripts that decode
 * the bytes on their own, so a mistake shared by the C++ writer and reader still shows. The state
 * is the file itself, with a version word and a record count in front of fixed-size records. Some
 * tests also set process-wide state, a file size limit or an allocation failure counter, and must
 * put it back before they read the file again.
 */
#include "SearchTestSupport.h"

#include "common/ExpectError.h"
#include "common/RunCommand.h"
#include "common/TempFolder.h"

#include "search/CKCarrierSearchResultFile.h"
#include "search/CKPulseSearchResultFile.h"
#include "signal/CKSignalAlloc.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using lvtest::RaisesError;
using lvtest::ReadWholeFile;
using lvtest::ShellQuote;
using lvtest::WriteWholeFile;
using searchtest::Carrier;
using searchtest::Pulse;
using searchtest::Python;

// Binding a name creates nothing on disk. A sort test below relies on this: it names a file that
// was never written and expects GetNumItems to raise.
template <typename File>
File Named(const std::string& name)
{
    File f;
    f.SetFileName(name);
    return f;
}

// List has to be named by the caller, while Record follows from the vector. The records keep the
// vector's order, which the layout and append tests compare against.
template <typename List, typename Record>
List ListOf(const std::vector<Record>& records)
{
    List list;
    for (const Record& r : records)
        list.AddItem(r);
    return list;
}

// Gives the start times in file order. The tests build records with distinct start times, so this
// sequence tells which records are present and where they ended up.
std::vector<double> Starts(const CKPulseSearchResultFile& f)
{
    std::vector<double> out;
    const int n = f.GetNumItems();
    if (n == 0)
        return out;
    // Both indices of GetList are inclusive, hence n - 1. With n = 0 that would ask for the range
    // 0 to -1, so an empty file returns earlier.
    auto list = f.GetList(0, n - 1);
    for (const auto& r : list->Items())
        out.push_back(r.startTime);
    return out;
}

// The "<" means little-endian without padding. The header is two 32-bit integers, version and
// count, and a record is 2 float32 plus 5 float64, 8 + 40 = 48 bytes, so record 1 starts at byte
// 56. The file length is printed too, so that stray bytes after the last record would show.
const char* const kDumpPulse = R"(
import struct, sys
d = open(sys.argv[1], 'rb').read()
v, n = struct.unpack_from('<ii', d, 0)
print(v, n, len(d))
for i in range(n):
    print(*struct.unpack_from('<ffddddd', d, 8 + 48 * i))
)";

// A carrier record is two single bytes, a 16-bit filler, one float32 and four float64: 1 + 1 + 2 +
// 4 + 32 = 40 bytes. The filler is printed as a number of its own, so the test also pins it to
// zero.
const char* const kDumpCarrier = R"(
import struct, sys
d = open(sys.argv[1], 'rb').read()
v, n = struct.unpack_from('<ii', d, 0)
print(v, n, len(d))
for i in range(n):
    print(*struct.unpack_from('<BBHfdddd', d, 8 + 40 * i))
)";

// These byte positions are a contract with programs that read the files without this library.
// Changing a field's type or order, or the struct's padding, breaks them even if writing and
// reading here still agree.
TEST(ResultFileLayoutTest, ResetAndRecordsSitWhereOutsideReadersLookForThem)
{
    lvtest::TempFolder dir;
    const std::string pulseName = dir.File("p.binpulsrch"), carrierName = dir.File("c.bincarsrch");
    auto pulse = Named<CKPulseSearchResultFile>(pulseName);
    auto carrier = Named<CKCarrierSearchResultFile>(carrierName);
    pulse.Reset();
    carrier.Reset();
    // The length 8 must be given, since a string built from the literal alone would end at its
    // first zero byte. A fresh pulse file carries version 1, a fresh carrier file version 2, both
    // with a count of 0.
    EXPECT_EQ(ReadWholeFile(pulseName), std::string("\x01\0\0\0\0\0\0\0", 8));
    EXPECT_EQ(ReadWholeFile(carrierName), std::string("\x02\0\0\0\0\0\0\0", 8));
    EXPECT_EQ(pulse.GetNumItems(), 0);
    // On a file without records a list request yields null and an item request an empty optional;
    // neither raises an error.
    EXPECT_EQ(pulse.GetList(0, 9), nullptr);
    EXPECT_FALSE(carrier.GetItem(0).has_value());

    // The powers are exact in binary, so Python prints the float32 values without rounding digits
    // and the text can be compared literally.
    PulseSearchResult p{-12.5f, -20.25f, 0.125, 2.5e-6, 1e-7, 3e-7, 0.01};
    pulse.WriteList(ListOf<CKPulseSearchResultList>(std::vector<PulseSearchResult>{p, Pulse(-1.0f, 2.0, 4.0)}));
    // The length is 8 + 2 * 48 = 104 bytes. The second line also shows what the Pulse helper fills
    // in for peak -1, start 2 and width 4: average -4, rise 0.4, fall 0.8 and PRI 1.
    EXPECT_EQ(Python(dir, kDumpPulse, ShellQuote(pulseName)),
              "1 2 104\n-12.5 -20.25 0.125 2.5e-06 1e-07 3e-07 0.01\n-1.0 -4.0 2.0 4.0 0.4 0.8 1.0\n");

    CarrierSearchResult c = Carrier(915e6, 0.25, -33.5f);
    CarrierSearchResult d = Carrier(-1e3, 1.0);
    // The second record has flag 1 and active 0, the reverse of the first, so two swapped byte
    // fields could not pass unnoticed.
    d.flag = 1;
    d.active = 0;
    carrier.WriteList(ListOf<CKCarrierSearchResultList>(std::vector<CarrierSearchResult>{c, d}));
    // The length is 8 + 2 * 40 = 88 bytes. In both lines the third number is the filler, which
    // must come out as 0.
    EXPECT_EQ(Python(dir, kDumpCarrier, ShellQuote(carrierName)),
              "2 2 88\n0 1 0 -33.5 915000000.0 1000.25 0.25 0.5\n1 0 0 -50.0 -1000.0 1001.0 1.0 0.5\n");
    const CarrierSearchResult back = *carrier.GetItem(1);
    EXPECT_EQ(back.flag, 1);
    EXPECT_EQ(back.active, 0);
    EXPECT_EQ(carrier.GetList(0, 1)->GetItem(0)->active, 1);
}

// A version-1 carrier file as an older program wrote it, built from the
// layout by Python: no power, 8 bytes of other content before the four
// float64 fields.
TEST(ResultFileLayoutTest, VersionOneCarrierFilesReadConvertAndRefuseAppends)
{
    lvtest::TempFolder dir;
    const std::string v1 = dir.File("old.bincarsrch");
    // A version-1 record is 2 + 6 + 4 * 8 = 40 bytes, as long as a version-2 record, so the size
    // cannot tell the formats apart and the version word has to. The filler is 0xAA rather than
    // zero, so a reader that took bytes 4 to 7 for the power would return something other than
    // -200.
    Python(dir, R"(
import struct, sys
recs = [(7, 0, 100e6, 2e3, 0.5, 0.25), (3, 9, 101e6, 3e3, 1.5, 0.75)]
with open(sys.argv[1], 'wb') as f:
    f.write(struct.pack('<ii', 1, len(recs)))
    for flag, active, fr, bw, st, du in recs:
        f.write(bytes([flag, active]) + b'\xaa' * 6 + struct.pack('<dddd', fr, bw, st, du))
)",
           ShellQuote(v1));
    // Kept to show further down that the reads, the exports and the two refused calls left the old
    // file byte for byte as it was.
    const std::string original = ReadWholeFile(v1);
    auto file = Named<CKCarrierSearchResultFile>(v1);
    EXPECT_EQ(file.GetNumItems(), 2);
    const CarrierSearchResult r = *file.GetItem(1);
    // Version 1 stores no power, so -200 dBm is reported in its place. The flag and active bytes,
    // 3 and 9 in the file, both read back as 1.
    EXPECT_EQ(r.power, -200.0f);
    EXPECT_EQ(r.flag, 1);
    EXPECT_EQ(r.active, 1);
    EXPECT_EQ(r.frequency, 101e6);
    EXPECT_EQ(r.duration, 0.75);
    // Reading through a list takes the same conversion as reading a single item.
    EXPECT_EQ(file.GetList(0, 1)->GetItem(0)->power, -200.0f);

    const std::string text = dir.File("old.carsrch");
    file.WriteToTextFile(text.c_str());
    // The text is headed v2 and has a power column although its source is version 1: the export
    // writes the converted records.
    EXPECT_EQ(ReadWholeFile(text),
              "carsrch v2\nCarrier Frequency (Hz)\tBandwidth (Hz)\tStart Time (sec)\tDuration (sec)\tPower (dBm)\n"
              "1.000000e+08\t2.000000e+03\t5.000000e-01\t2.500000e-01\t-200.00\n"
              "1.010000e+08\t3.000000e+03\t1.500000e+00\t7.500000e-01\t-200.00\n");

    const std::string v2 = dir.File("new.bincarsrch");
    file.WriteToBinaryFile(v2.c_str());
    // Unlike GetItem, the binary conversion carries the two flag bytes over as they are, 7 0 and 3
    // 9, while the 0xAA filler becomes 0.
    EXPECT_EQ(Python(dir, kDumpCarrier, ShellQuote(v2)),
              "2 2 88\n7 0 0 -200.0 100000000.0 2000.0 0.5 0.25\n3 9 0 -200.0 101000000.0 3000.0 1.5 0.75\n");

    CKCarrierSearchResultList more;
    more.AddItem(Carrier(1, 1));
    // Appending would put version-2 records behind a version-1 header, where their power would no
    // longer be read, so the call is refused instead.
    EXPECT_TRUE(RaisesError([&] { file.AddList(&more); },
                            "Attempt to add to an older format of a carrier search results file.",
                            "CKCarrierSearchResultFile::AddList"));
    // The in-file sort exchanges records in place and does not convert, so it accepts no version-1
    // file.
    EXPECT_TRUE(RaisesError([&] { file.SortInFile(0, 0, nullptr); },
                            "File is not a correctly formatted carrier search results file.",
                            "CKCarrierSearchResultFile::SortInFile"));
    EXPECT_EQ(ReadWholeFile(v1), original);

    // Sorting in memory rewrites it in the current version.
    file.SortInMemory(0, 0);
    // The first word is now version 2. The sort was by key 0, the frequency, in descending order,
    // so the 101 MHz record comes first, and the append refused above now succeeds and gives 2 + 1
    // = 3 records.
    EXPECT_EQ(ReadWholeFile(v1).substr(0, 4), std::string("\x02\0\0\0", 4));
    EXPECT_EQ(file.GetItem(0)->frequency, 101e6);
    EXPECT_EQ(file.GetItem(0)->power, -200.0f);
    file.AddList(&more);
    EXPECT_EQ(file.GetNumItems(), 3);
}

// The count in the header decides what belongs to the file. An append must therefore write behind
// the last counted record, not behind the last byte.
TEST(ResultFileAppendTest, AppendsAfterTheRecordsAndOnlyThenRaisesTheCount)
{
    lvtest::TempFolder dir;
    const std::string name = dir.File("p.binpulsrch");
    auto file = Named<CKPulseSearchResultFile>(name);
    file.WriteList(ListOf<CKPulseSearchResultList>(std::vector<PulseSearchResult>{Pulse(-1, 0), Pulse(-2, 1)}));
    file.AddList(ListOf<CKPulseSearchResultList>(
        std::vector<PulseSearchResult>{Pulse(-3, 2), Pulse(-4, 3), Pulse(-5, 4)}));
    EXPECT_EQ(Starts(file), (std::vector<double>{0, 1, 2, 3, 4}));
    // Five records make 8 + 5 * 48 = 248 bytes: the second batch went directly behind the first,
    // with no second header.
    EXPECT_EQ(ReadWholeFile(name).size(), 8u + 5 * 48);

    const std::string before = ReadWholeFile(name);
    CKPulseSearchResultList empty;
    // An empty list is a valid argument and must not change a single byte.
    file.AddList(&empty);
    EXPECT_EQ(ReadWholeFile(name), before);

    // Trailing bytes after the last record are ignored and overwritten.
    WriteWholeFile(name, before + "junk");
    // The four extra bytes do not disturb the count, which comes from the header and not from the
    // file length.
    EXPECT_EQ(file.GetNumItems(), 5);
    // The sixth record starts at byte 248, where the junk lies. Had it been put at the end of the
    // file, it would be shifted by four bytes and its start time would not read as 5.
    file.AddList(ListOf<CKPulseSearchResultList>(std::vector<PulseSearchResult>{Pulse(-6, 5)}));
    EXPECT_EQ(Starts(file), (std::vector<double>{0, 1, 2, 3, 4, 5}));

    // A version word of 2 is not a pulse file of today; a count that claims
    // records the file lacks is damage. Neither is touched.
    for (const std::string& bad :
         {std::string("\x02\0\0\0\0\0\0\0", 8), std::string("\x01\0\0\0\x03\0\0\0", 8) + std::string(100, '\0')}) {
        // The second file claims 3 records, which need 144 bytes, but has 100 behind its header,
        // enough for two.
        WriteWholeFile(name, bad);
        // The two kinds of damage raise different messages, and the first byte tells which one to
        // expect.
        const bool versionTwo = bad[0] == 2;
        EXPECT_TRUE(RaisesError([&] { file.AddList(ListOf<CKPulseSearchResultList>(std::vector<PulseSearchResult>{Pulse(0, 0)})); },
                                versionTwo ? "Attempt to add to an older format of a pulse search results file."
                                           : "File is not a correctly formatted pulse search results file.",
                                "CKPulseSearchResultFile::AddList"));
        EXPECT_EQ(ReadWholeFile(name), bad);
    }
}

// While the file may not grow past a limit (as on a full disk), an append
// fails and the count still names only the records that are there.
TEST(ResultFileAppendTest, AnAppendThatCannotBeWrittenLeavesTheCountAsItWas)
{
    // The guarantee rests on the order of writing: records first, count last. If the count were
    // raised first, a failed append would leave it naming records that are not there.
    lvtest::TempFolder dir;
    const std::string name = dir.File("p.binpulsrch");
    auto file = Named<CKPulseSearchResultFile>(name);
    file.WriteList(ListOf<CKPulseSearchResultList>(std::vector<PulseSearchResult>{Pulse(-1, 0), Pulse(-2, 1)}));
    CKPulseSearchResultList many;
    // 5000 records are 240000 bytes, far beyond the limit set below, so the append cannot finish
    // however the writes are buffered.
    for (int i = 0; i < 5000; ++i)
        many.AddItem(Pulse(-3, 2 + i));

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. With the signal ignored, the write fails with EFBIG
    // instead, which the library can report as "File too large".
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // The limit leaves room for the header and 100 records, so the append may get part of its
    // records onto the disk before it fails. Only the soft limit is lowered, since an unprivileged
    // process could not raise the hard limit again.
    limited.rlim_cur = 8 + 48 * 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The outcome is kept in a variable and checked after the limit and the signal handler are
    // restored, so that a failure is reported under normal conditions.
    const bool raised = RaisesError([&] { file.AddList(many); },
                                    "Error writing to pulse search results file \"" + name + "\": File too large.",
                                    "CKPulseSearchResultFile::AddList");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(raised);
    // Whatever part of the new records reached the disk lies behind the count and is not seen by
    // readers.
    EXPECT_EQ(file.GetNumItems(), 2);
    EXPECT_EQ(Starts(file), (std::vector<double>{0, 1}));
}

TEST(ResultFileReadTest, ItemsAndPagesStopAtTheCount)
{
    lvtest::TempFolder dir;
    auto file = Named<CKPulseSearchResultFile>(dir.File("p.binpulsrch"));
    std::vector<PulseSearchResult> records;
    for (int i = 0; i < 5; ++i)
        records.push_back(Pulse(static_cast<float>(-i), i));
    file.WriteList(ListOf<CKPulseSearchResultList>(records));
    // Index 5 is one past the last of five records and gives an empty optional; a negative index,
    // at the end of this test, is an error.
    EXPECT_FALSE(file.GetItem(5).has_value());
    EXPECT_EQ(file.GetItem(4)->peakPower, -4.0f);
    // The range 2 to 100 is cut to the records that exist, 2, 3 and 4, hence a count of 3.
    auto page = file.GetList(2, 100);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->GetCount(), 3);
    EXPECT_EQ(page->GetItem(0)->startTime, 2.0);
    EXPECT_EQ(page->GetItem(2)->startTime, 4.0);
    EXPECT_EQ(file.GetList(5, 9), nullptr);
    // A last index close to the largest int must be cut to the count as well, without overflowing
    // on the way or asking for a huge buffer.
    EXPECT_EQ(file.GetList(4, std::numeric_limits<int>::max() - 1)->GetCount(), 1);

    auto missing = Named<CKPulseSearchResultFile>(dir.File("none.binpulsrch"));
    // The file does not exist, yet the error is about the index: the index is checked before the
    // file is opened.
    EXPECT_TRUE(RaisesError([&] { missing.GetItem(-1); }, "Invalid item index.", "CKPulseSearchResultFile::GetItem"));
}

// The text form, checked against Python's own formatting and parsing of the
// same records.
TEST(ResultFileTextTest, TextExportAndImportAreExactBothWays)
{
    lvtest::TempFolder dir;
    // A fixed seed gives the same records in every run, so a failure can be repeated.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> any(-1e3, 1e3);
    std::vector<PulseSearchResult> pulses;
    std::vector<CarrierSearchResult> carriers;
    for (int i = 0; i < 200; ++i) {
        PulseSearchResult p;
        p.peakPower = static_cast<float>(any(random));
        p.averagePower = static_cast<float>(any(random) / 7);
        // The scales differ widely, from start times up to a million down to rise times of a
        // billionth, with both signs and a plain zero, so that the exponent format meets large,
        // small, negative and zero values.
        p.startTime = any(random) * 1e3;
        p.width = std::fabs(any(random)) * 1e-9;
        p.riseTime = any(random) * 1e-12;
        p.fallTime = 0;
        p.pri = any(random);
        pulses.push_back(p);
        carriers.push_back(Carrier(any(random) * 1e6, any(random), static_cast<float>(any(random))));
    }
    const std::string pb = dir.File("p.binpulsrch"), pt = dir.File("p.pulsrch"), pb2 = dir.File("p2.binpulsrch"),
                      pt2 = dir.File("p2.pulsrch");
    const std::string cb = dir.File("c.bincarsrch"), ct = dir.File("c.carsrch"), cb2 = dir.File("c2.bincarsrch"),
                      ct2 = dir.File("c2.carsrch");
    auto pulse = Named<CKPulseSearchResultFile>(pb);
    auto carrier = Named<CKCarrierSearchResultFile>(cb);
    pulse.WriteList(ListOf<CKPulseSearchResultList>(pulses));
    carrier.WriteList(ListOf<CKCarrierSearchResultList>(carriers));
    pulse.WriteToTextFile(pt.c_str());
    carrier.WriteToTextFile(ct.c_str());
    auto pulse2 = Named<CKPulseSearchResultFile>(pb2);
    auto carrier2 = Named<CKCarrierSearchResultFile>(cb2);
    pulse2.ReadFromTextFile(pt.c_str());
    carrier2.ReadFromTextFile(ct.c_str());
    pulse2.WriteToTextFile(pt2.c_str());
    carrier2.WriteToTextFile(ct2.c_str());
    // The binary files may differ, because the text keeps two decimals of a power and six of the
    // other numbers. Once rounded, the values must survive another import and export unchanged, so
    // it is the two texts that are compared.
    EXPECT_EQ(ReadWholeFile(pt2), ReadWholeFile(pt));
    EXPECT_EQ(ReadWholeFile(ct2), ReadWholeFile(ct));
    EXPECT_TRUE(CKPulseSearchResultFile::IsValidFile(pt.c_str(), false));
    EXPECT_TRUE(CKCarrierSearchResultFile::IsValidFile(ct.c_str(), false));
    // The text has no flag column, so an import sets the flag to 1, although the Carrier helper
    // made the originals with 0.
    EXPECT_EQ(carrier2.GetItem(7)->flag, 1) << "records made from text";

    // Python writes the text from the binary records and reads the binary
    // records back from the text; both must agree with the files.
    const std::string check = R"(
import struct, sys
import numpy as np
def check(binary, text, rec, size, header, fmt, parse):
    d = open(binary, 'rb').read()
    v, n = struct.unpack_from('<ii', d, 0)
    lines = header + [fmt(struct.unpack_from(rec, d, 8 + size * i)) for i in range(n)]
    want = ''.join(l + '\n' for l in lines)
    got = open(text).read()
    assert got == want, (got[:300], want[:300])
    # Each text line parsed by Python equals the record imported from it.
    return [parse(l.split()) for l in got.splitlines()[2:]]
pulse = check(sys.argv[1], sys.argv[2], '<ffddddd', 48,
  ['pulsrch v1', 'Peak Power (dBm)\tAverage Power (dBm)\tStart Time (sec)\tDuration (sec)\tRise Time (sec)\tFall Time (sec)\tPRI (sec)'],
  lambda r: '%.2f\t%.2f\t%e\t%e\t%e\t%e\t%e' % r,
  lambda w: [np.float32(w[0]), np.float32(w[1])] + [float(x) for x in w[2:]])
d = open(sys.argv[3], 'rb').read()
for i, want in enumerate(pulse):
    got = struct.unpack_from('<ffddddd', d, 8 + 48 * i)
    assert [np.float32(got[0]), np.float32(got[1])] + list(got[2:]) == want, (i, got, want)
carrier = check(sys.argv[4], sys.argv[5], '<xxxxfdddd', 40,
  ['carsrch v2', 'Carrier Frequency (Hz)\tBandwidth (Hz)\tStart Time (sec)\tDuration (sec)\tPower (dBm)'],
  lambda r: '%e\t%e\t%e\t%e\t%.2f' % (r[1], r[2], r[3], r[4], r[0]),
  lambda w: [float(x) for x in w[:4]] + [np.float32(w[4])])
d = open(sys.argv[6], 'rb').read()
for i, want in enumerate(carrier):
    got = struct.unpack_from('<BBxxfdddd', d, 8 + 40 * i)
    assert got[0] == 1 and got[1] == 1
    assert list(got[3:]) + [np.float32(got[2])] == want, (i, got, want)
print('ok', len(pulse), len(carrier))
)";
    // The order of the arguments must match sys.argv in the script: binary, text and re-imported
    // binary for pulses, then the same for carriers. A failed assertion ends the script before it
    // prints the ok line, so the comparison fails here too.
    EXPECT_EQ(Python(dir, check,
                     ShellQuote(pb) + " " + ShellQuote(pt) + " " + ShellQuote(pb2) + " " + ShellQuote(cb) + " " +
                         ShellQuote(ct) + " " + ShellQuote(cb2)),
              "ok 200 200\n");
}

TEST(ResultFileTextTest, ImportSkipsLinesThatDoNotParse)
{
    lvtest::TempFolder dir;
    auto pulse = Named<CKPulseSearchResultFile>(dir.File("p.binpulsrch"));
    auto carrier = Named<CKCarrierSearchResultFile>(dir.File("c.bincarsrch"));
    const std::string text = dir.File("t.pulsrch");
    // Of the three lines the first is plain, the second is one number short, and the third mixes
    // blanks and tabs and ends in extra text and a carriage return. The first and third become
    // records.
    WriteWholeFile(text, "pulsrch v1\nheader\n1 2 3 4 5 6 7\n1 2 3 4 5 6\n  -1.5\t-2 3e0 4 5 6 7 extra\r\n");
    pulse.ReadFromTextFile(text.c_str());
    ASSERT_EQ(pulse.GetNumItems(), 2);
    EXPECT_EQ(pulse.GetItem(1)->peakPower, -1.5f);
    EXPECT_EQ(pulse.GetItem(1)->pri, 7.0);
    // Import and validation differ on purpose here: the import skips the short line and keeps the
    // rest, while one such line makes IsValidFile reject the whole file.
    EXPECT_FALSE(CKPulseSearchResultFile::IsValidFile(text.c_str(), false));

    // Lines as the program's Windows builds wrote them: CR LF line ends and
    // three-digit exponents.
    WriteWholeFile(text, "pulsrch v1\r\nheader\r\n-1.50\t-2.00\t1.000000e+000\t2.500000e-006\t0.000000e+000\t"
                         "0.000000e+000\t1.000000e-003\r\n");
    EXPECT_TRUE(CKPulseSearchResultFile::IsValidFile(text.c_str(), false));
    pulse.ReadFromTextFile(text.c_str());
    ASSERT_EQ(pulse.GetNumItems(), 1);
    EXPECT_EQ(pulse.GetItem(0)->width, 2.5e-6);
    EXPECT_EQ(pulse.GetItem(0)->pri, 1e-3);

    WriteWholeFile(text, "pulsrch v1\nheader\n");
    // The two heading lines without any record are a valid file, but an empty line where a record
    // should be is not.
    EXPECT_TRUE(CKPulseSearchResultFile::IsValidFile(text.c_str(), false));
    WriteWholeFile(text, "pulsrch v1\nheader\n1 2 3 4 5 6 7\n\n");
    EXPECT_FALSE(CKPulseSearchResultFile::IsValidFile(text.c_str(), false)) << "an empty line";
    WriteWholeFile(text, "");
    pulse.ReadFromTextFile(text.c_str());
    // Importing an empty text replaces the record from the previous import, leaving none, and
    // raises no error, although the same text is not valid.
    EXPECT_EQ(pulse.GetNumItems(), 0);
    EXPECT_FALSE(CKPulseSearchResultFile::IsValidFile(text.c_str(), false));

    // Version-1 carrier text has no power; a version-2 line needs five numbers.
    const std::string ctext = dir.File("t.carsrch");
    // The second line carries a fifth number, -10. Under the v1 heading it is not read as a power,
    // so both records get -200.
    WriteWholeFile(ctext, "carsrch v1\nheader\n1e6 2e3 0.5 0.25\n2e6 3e3 1.5 0.75 -10\n");
    carrier.ReadFromTextFile(ctext.c_str());
    // The working file is written as version 2 with 2 records, whatever the version of the
    // imported text.
    EXPECT_EQ(ReadWholeFile(dir.File("c.bincarsrch")).substr(0, 8), std::string("\x02\0\0\0\x02\0\0\0", 8));
    EXPECT_EQ(carrier.GetItem(0)->power, -200.0f);
    EXPECT_EQ(carrier.GetItem(1)->power, -200.0f);
    EXPECT_EQ(carrier.GetItem(1)->frequency, 2e6);
    EXPECT_TRUE(CKCarrierSearchResultFile::IsValidFile(ctext.c_str(), false));
    WriteWholeFile(ctext, "carsrch v2\nheader\n1e6 2e3 0.5 0.25\n2e6 3e3 1.5 0.75 -10\n");
    carrier.ReadFromTextFile(ctext.c_str());
    // With the heading changed to v2, the same four-number line is no longer a record, and the -10
    // of the other line is now its power.
    ASSERT_EQ(carrier.GetNumItems(), 1);
    EXPECT_EQ(carrier.GetItem(0)->power, -10.0f);
    EXPECT_FALSE(CKCarrierSearchResultFile::IsValidFile(ctext.c_str(), false));
}

// A number of a result line is read whole: one that runs on into anything
// but a blank or the line's end (a decimal comma, "0x", a second point, a
// unit glued to it) makes the line no record, as any line that does not
// parse, where its leading digits used to be taken (-40,50 dBm as -40, 1.2.3
// as 1.2 and 0.3, which also moved the later columns along).
TEST(ResultFileTextTest, ANumberThatIsNotWholeMakesItsLineNoRecord)
{
    lvtest::TempFolder dir;
    // This valid line goes in front of the line under test, so an import that rejects the second
    // line must still deliver the first.
    const std::string carrierGood = "1.000000e+06\t2.000000e+03\t1.000000e-01\t5.000000e-01\t-40.00";
    const std::string pulseGood = "-10.00\t-13.00\t1.000000e-03\t2.000000e-06\t1.000000e-07\t1.000000e-07\t"
                                  "5.000000e-03";
    struct Case {
        const char* what;
        bool pulse;
        const char* tag;
        std::string line;
        bool record;
        double last; // the line's last number (power or PRI), when it is a record
    };
    const Case cases[] = {
        {"carrier power with a decimal comma", false, "carsrch v2", "2e6\t3e3\t0.5\t0.25\t-40,50", false, 0},
        {"carrier power in hexadecimal", false, "carsrch v2", "2e6\t3e3\t0.5\t0.25\t0x10", false, 0},
        {"carrier power with its unit", false, "carsrch v2", "2e6\t3e3\t0.5\t0.25\t-40.00dBm", false, 0},
        {"carrier power with an exponent cut", false, "carsrch v2", "2e6\t3e3\t0.5\t0.25\t-4e", false, 0},
        {"carrier start with two points", false, "carsrch v2", "2e6 3e3 1.2.3 0.5 -40", false, 0},
        {"carrier bandwidth with a decimal comma", false, "carsrch v2", "2e6 3,5 0.5 0.25 -40", false, 0},
        {"version-1 duration with letters", false, "carsrch v1", "2e6 3e3 0.5 0.25abc", false, 0},
        {"pulse PRI with a decimal comma", true, "pulsrch v1", "-10 -13 1e-3 2e-6 1e-7 1e-7 2,5", false, 0},
        {"pulse PRI with its unit", true, "pulsrch v1", "-10 -13 1e-3 2e-6 1e-7 1e-7 2.5e-3s", false, 0},
        {"pulse width with two points", true, "pulsrch v1", "-10 -13 1e-3 2.0.6 1e-7 1e-7 5e-3", false, 0},
        {"pulse peak power in hexadecimal", true, "pulsrch v1", "0x10 -13 1e-3 2e-6 1e-7 1e-7 5e-3", false, 0},
        // Their neighbours that read: text apart from the last number, Windows
        // line ends, three-digit exponents and signs.
        {"carrier with a note after the power", false, "carsrch v2", "2e6\t3e3\t0.5\t0.25\t-40.5 dBm", true, -40.5},
        {"version-1 carrier with a fifth number", false, "carsrch v1", "2e6 3e3 0.5 0.25 -10,5", true, -200},
        {"carrier as Windows builds wrote it", false, "carsrch v2",
         "2.000000e+006\t3.000000e+003\t5.000000e-001\t2.500000e-001\t+3.25\r", true, 3.25},
        {"pulse as Windows builds wrote it", true, "pulsrch v1",
         "-1.50\t-2.00\t1.000000e+000\t2.500000e-006\t0.000000e+000\t0.000000e+000\t1.000000e-003\r", true,
         1e-3},
        {"pulse with a note after the PRI", true, "pulsrch v1", "-10 -13 1e-3 2e-6 1e-7 1e-7 .5 s", true, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = dir.File(c.pulse ? "t.pulsrch" : "t.carsrch");
        // The file is a tag, a heading, the valid line and the case's line. The import therefore
        // gives 2 records if the case's line parses and 1 if it does not.
        WriteWholeFile(text, std::string(c.tag) + "\nheader\n" + (c.pulse ? pulseGood : carrierGood) + "\n" +
                                 c.line + "\n");
        if (c.pulse) {
            // With a valid line before it, the verdict on the whole file depends on the case's
            // line alone.
            EXPECT_EQ(CKPulseSearchResultFile::IsValidFile(text.c_str(), false), c.record);
            auto pulse = Named<CKPulseSearchResultFile>(dir.File("p.binpulsrch"));
            pulse.ReadFromTextFile(text.c_str());
            ASSERT_EQ(pulse.GetNumItems(), c.record ? 2 : 1);
            EXPECT_EQ(pulse.GetItem(0)->pri, 5e-3);
            if (c.record) {
                EXPECT_EQ(pulse.GetItem(1)->pri, c.last);
            }
        } else {
            EXPECT_EQ(CKCarrierSearchResultFile::IsValidFile(text.c_str(), false), c.record);
            auto carrier = Named<CKCarrierSearchResultFile>(dir.File("c.bincarsrch"));
            carrier.ReadFromTextFile(text.c_str());
            ASSERT_EQ(carrier.GetNumItems(), c.record ? 2 : 1);
            EXPECT_EQ(carrier.GetItem(0)->frequency, 1e6);
            if (c.record) {
                EXPECT_EQ(carrier.GetItem(1)->frequency, 2e6);
                // The power is stored as float32, so the expected double is narrowed before an
                // exact comparison. For the version-1 case that is -200: its fifth field "-10,5"
                // is malformed, but it comes after the four numbers that are read.
                EXPECT_EQ(carrier.GetItem(1)->power, static_cast<float>(c.last));
            }
        }
    }
}

TEST(ResultFileCopyTest, CopiesRefuseTheirOwnFileHoweverItIsNamed)
{
    lvtest::TempFolder dir;
    const std::string name = dir.File("work.binpulsrch");
    auto file = Named<CKPulseSearchResultFile>(name);
    file.WriteList(ListOf<CKPulseSearchResultList>(std::vector<PulseSearchResult>{Pulse(-1, 1), Pulse(-2, 2)}));
    const std::string before = ReadWholeFile(name);
    // A hard link is a second name for the same file data. No comparison or tidying of path
    // strings could reveal that, so the check has to identify the files themselves.
    std::filesystem::create_hard_link(name, dir.File("link.binpulsrch"));
    const std::string output = "The pulse search results output file name is the same as the temporary working file.";
    const std::string input = "The pulse search results input file name is the same as the temporary working file.";
    // The three spellings are the identical name, a path with an extra "./" and the hard link. A
    // copy that truncated its target first would destroy its own source under any of them, so all
    // four copy calls must refuse before they open it for writing.
    for (const std::string& same : {name, dir.path + "/./work.binpulsrch", dir.File("link.binpulsrch")}) {
        EXPECT_TRUE(RaisesError([&] { file.WriteToBinaryFile(same.c_str()); }, output,
                                "CKPulseSearchResultFile::WriteToBinaryFile"));
        EXPECT_TRUE(RaisesError([&] { file.ReadFromBinaryFile(same.c_str()); }, input,
                                "CKPulseSearchResultFile::ReadFromBinaryFile"));
        EXPECT_TRUE(RaisesError([&] { file.WriteToTextFile(same.c_str()); }, output,
                                "CKPulseSearchResultFile::WriteToTextFile"));
        EXPECT_TRUE(RaisesError([&] { file.ReadFromTextFile(same.c_str()); }, input,
                                "CKPulseSearchResultFile::ReadFromTextFile"));
    }
    EXPECT_EQ(ReadWholeFile(name), before);

    // Names are compared as files, not as letters: another case is another file.
    const std::string other = dir.File("WORK.binpulsrch");
    // This holds on a file system that tells upper and lower case apart; elsewhere both names
    // would mean one file.
    file.WriteToBinaryFile(other.c_str());
    EXPECT_EQ(ReadWholeFile(other), before);
    // Built by hand with a count of 1 and the 48 bytes of the first record. Reading it replaces
    // the two records of the working file, so the single start time 1 remains.
    WriteWholeFile(other, std::string("\x01\0\0\0\x01\0\0\0", 8) + ReadWholeFile(name).substr(8, 48));
    file.ReadFromBinaryFile(other.c_str());
    EXPECT_EQ(Starts(file), (std::vector<double>{1}));

    auto carrier = Named<CKCarrierSearchResultFile>(dir.File("c.bincarsrch"));
    carrier.Reset();
    EXPECT_TRUE(RaisesError([&] { carrier.WriteToBinaryFile(dir.File("./c.bincarsrch").c_str()); },
                            "The carrier search results output file name is the same as the temporary working file.",
                            "CKCarrierSearchResultFile::WriteToBinaryFile"));
}

// The fields in the order of the documented sort keys.
double KeyField(const PulseSearchResult& r, int key)
{
    // Key 0 is the peak power and key 6 the PRI. The two float powers widen to double without
    // loss, and the key must lie within the array, since it is not checked.
    const double fields[] = {r.peakPower, r.averagePower, r.startTime, r.width, r.riseTime, r.fallTime, r.pri};
    return fields[key];
}

double KeyField(const CarrierSearchResult& r, int key)
{
    // For carriers the power is key 4, the last, although it precedes the frequency in the binary
    // record.
    const double fields[] = {r.frequency, r.bandwidth, r.startTime, r.duration, r.power};
    return fields[key];
}

// Sorts the same records in memory and in the file for each key and direction and requires
// identical bytes. The bytes alone would also agree if both sorts were wrong in the same way, so
// the order is checked against KeyField too.
template <typename File, typename Record>
void ExpectInFileSortMatchesMemory(const std::vector<Record>& records, int keys)
{
    lvtest::TempFolder dir;
    using List = typename File::List;
    auto memory = Named<File>(dir.File("m"));
    auto disk = Named<File>(dir.File("d"));
    for (int key = 0; key < keys; ++key) {
        for (unsigned char ascending : {1, 0}) {
            // Both files are written afresh in each round, so that the two sorts start from the
            // same unsorted order and not from the previous key's result.
            memory.WriteList(ListOf<List>(records));
            disk.WriteList(ListOf<List>(records));
            memory.SortInMemory(key, ascending);
            disk.SortInFile(key, ascending, nullptr);
            EXPECT_EQ(ReadWholeFile(dir.File("d")), ReadWholeFile(dir.File("m")))
                << "key " << key << " ascending " << int(ascending);
            // And the order is the key's order.
            auto list = memory.GetList(0, memory.GetNumItems() - 1);
            for (int i = 0; i + 1 < list->GetCount(); ++i) {
                const double a = KeyField(*list->GetItem(i), key), b = KeyField(*list->GetItem(i + 1), key);
                // Equal neighbours are allowed in either direction, hence <= and >= rather than
                // strict comparisons.
                ASSERT_TRUE(ascending ? a <= b : a >= b) << "key " << key << " at " << i;
            }
        }
    }
}

TEST(ResultFileSortTest, TheInFileSortGivesTheInMemoryOrder)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<double> any(-1e3, 1e3);
    std::vector<PulseSearchResult> pulses;
    std::vector<CarrierSearchResult> carriers;
    // More records than one piece of the in-file sort holds.
    for (int i = 0; i < 1300; ++i) {
        PulseSearchResult p;
        p.peakPower = static_cast<float>(any(random));
        p.averagePower = static_cast<float>(any(random));
        p.startTime = any(random);
        p.width = any(random);
        p.riseTime = any(random);
        p.fallTime = any(random);
        p.pri = any(random);
        pulses.push_back(p);
        if (i < 300)
            carriers.push_back(Carrier(any(random), any(random), static_cast<float>(any(random))));
    }
    // The number of keys must match the fields KeyField knows for the type: 7 for pulses, 5 for
    // carriers.
    ExpectInFileSortMatchesMemory<CKPulseSearchResultFile>(pulses, 7);
    ExpectInFileSortMatchesMemory<CKCarrierSearchResultFile>(carriers, 5);
}

TEST(ResultFileSortTest, SortFallsBackToTheFileWhenMemoryRunsOut)
{
    lvtest::TempFolder dir;
    auto file = Named<CKPulseSearchResultFile>(dir.File("p.binpulsrch"));
    file.WriteList(ListOf<CKPulseSearchResultList>(
        std::vector<PulseSearchResult>{Pulse(-1, 3), Pulse(-2, 1), Pulse(-3, 2), Pulse(-4, 0)}));
    // The in-memory sort fails at its first allocation; the file still ends up sorted.
    cksignal::gFailAllocationAfter = 1;
    // Key 2 is the start time and 1 means ascending. Sort tries memory first and, when that
    // allocation fails, turns to the in-file sort.
    file.Sort(2, 1, nullptr);
    cksignal::gFailAllocationAfter = 0;
    // The failure counter is set back to 0 first, because reading the list here needs memory too.
    EXPECT_EQ(Starts(file), (std::vector<double>{0, 1, 2, 3}));
    // Failing a later allocation hits the sort at a later step, and the records must come out
    // complete and in order wherever it is interrupted. The file is rewritten before the counter
    // is set, so writing does not use the counter up.
    for (int failAt = 1; failAt <= 4; ++failAt) {
        file.WriteList(ListOf<CKPulseSearchResultList>(
            std::vector<PulseSearchResult>{Pulse(-1, 3), Pulse(-2, 1), Pulse(-3, 2), Pulse(-4, 0)}));
        cksignal::gFailAllocationAfter = failAt;
        file.Sort(2, 0, nullptr);
        cksignal::gFailAllocationAfter = 0;
        EXPECT_EQ(Starts(file), (std::vector<double>{3, 2, 1, 0})) << failAt;
    }
    // Other errors are raised with Sort on the call stack.
    auto missing = Named<CKPulseSearchResultFile>(dir.File("none"));
    auto [message, stack] = std::pair<std::string, std::string>();
    try {
        // A missing file is no shortage of memory, so Sort passes the error on instead of trying
        // the other method.
        missing.Sort(0, 1, nullptr);
    } catch (CKError* e) {
        // The error is thrown as a pointer and the catcher owns it, so it is deleted once the call
        // stack has been copied.
        stack = e->GetCallStack();
        delete e;
    }
    // The innermost call comes first. SortInFile does not appear, which shows that the fallback
    // was not taken; had nothing been thrown, the stack would be empty and the check would fail.
    EXPECT_EQ(stack, "CKPulseSearchResultFile::GetNumItems\nCKPulseSearchResultFile::SortInMemory\n"
                     "CKPulseSearchResultFile::Sort\n");
}

TEST(ResultFileSortTest, NaNKeysNeverExchangeAndShortFilesStayAsTheyAre)
{
    lvtest::TempFolder dir;
    const std::string name = dir.File("p.binpulsrch");
    auto file = Named<CKPulseSearchResultFile>(name);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    file.WriteList(ListOf<CKPulseSearchResultList>(
        std::vector<PulseSearchResult>{Pulse(-1, 3), Pulse(-2, nan), Pulse(-3, 1)}));
    // Comparisons with NaN are false, so neither neighbour changes places with it. For 3, NaN, 1
    // the result is the input order, even though 3 and 1 alone would be exchanged.
    file.SortInFile(2, 1, nullptr);
    const std::vector<double> got = Starts(file);
    EXPECT_EQ(got[0], 3.0);
    // NaN is not equal to itself, so the vector cannot be compared as a whole and this element
    // needs its own test.
    EXPECT_TRUE(std::isnan(got[1]));
    EXPECT_EQ(got[2], 1.0);

    file.WriteList(ListOf<CKPulseSearchResultList>(std::vector<PulseSearchResult>{Pulse(-1, 3)}));
    const std::string one = ReadWholeFile(name);
    file.SortInFile(2, 1, nullptr);
    // One record is already in order, so both sorts must leave the bytes alone, and an unknown key
    // raises no error here.
    file.SortInMemory(2, 1);
    file.Sort(9, 1, nullptr); // no such key
    EXPECT_EQ(ReadWholeFile(name), one);
}

TEST(ResultFileNameTest, WorkingFilesLieInTheGivenFolder)
{
    // The folder may be given with or without a trailing slash; the second call has one, and the
    // result must not contain two. The temporary and the default names differ, so both files can
    // lie in one folder.
    EXPECT_EQ(CKPulseSearchResultFile::MakeDefaultFileName("/w/x"), "/w/x/Pulse Search Results.binpulsrch");
    EXPECT_EQ(CKPulseSearchResultFile::MakeTempFileName("/w/x/"), "/w/x/Pulse Search Results temp file.binpulsrch");
    EXPECT_EQ(CKPulseSearchResultFile::MakePruningDefaultFileName("/w"), "/w/Pulse Pruning Results.binpulsrch");
    EXPECT_EQ(CKPulseSearchResultFile::MakePruningTempFileName("/w"),
              "/w/Pulse Pruning Results temp file.binpulsrch");
}

} // namespace
