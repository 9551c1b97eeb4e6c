/*
 * Checks how the two spectrogram data files, persistence and scrolling, are written and read back.
 * Both are a text header closed by a "Data" line, followed by rows x points words of four bytes
 * each. A test fills a header struct, hands it to a writer with a callback that supplies each row,
 * and reads the file back through one callback for the header and one for the rows. Hand-altered
 * copies of the same bytes test what the reader refuses. The sample headers are shared, and many
 * cases search for their printed numbers, so their values, those search strings and the body sizes
 * must change together.
 */
#include "plots/CKSpgmDataFile.h"

#include "PlotsTestSupport.h"
#include "common/ExpectError.h"
#include "common/FailingWrite.h"
#include "common/ShellHarness.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

// These two texts stand for bad contents. Failures to open or create a file are expected with a
// longer message that holds the path and the reason.
const char kPersFormat[] = "File is not a correctly formatted persistence spectrum file.";
const char kScrlFormat[] = "File is not a correctly formatted scrolling spectrogram file.";

// The standard fixes the output of std::mt19937, so one seed gives the same words on each run and
// a failure can be repeated.
std::vector<plat::Rgb> RandomWords(std::size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::vector<plat::Rgb> w(n);
    // The mask clears the top byte and keeps the low 24 bits: 0xAB123456 becomes 0x00123456.
    for (auto& v : w)
        v = gen() & 0x00ffffffu;
    return w;
}

// Binary mode keeps "\n" and "\r\n" as they are given. Opening truncates an earlier file, so a
// loop can reuse one path, and the temporary stream closes at the end of the statement, before a
// reader opens the file.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// With 7 points and 5 rows the body is 7 * 5 * 4 = 140 bytes, the size that tests which build a
// file by hand append to this header's text.
CKPersSpecFileHeader PersHeader()
{
    CKPersSpecFileHeader h;
    h.freqOrigin = 1e9;
    h.startFreq = -5e5;
    h.stopFreq = 5e5;
    h.points = 7;
    h.timeOrigin.Set(5, 3, 2024, 10, 1, 75.25); // normalised to 10:02:15.25
    h.powerMin = -90.0f;
    h.powerMax = 10.0f;
    h.rows = 5;
    return h;
}

// With 6 points and 4 rows the body is 6 * 4 * 4 = 96 bytes. The values print without loss in six
// decimals, which lets the round trip compare them with plain equality.
CKScrlSpgmFileHeader ScrlHeader()
{
    CKScrlSpgmFileHeader h;
    h.freqOrigin = 2.4e9;
    // The header text shows these two as they stand, 2.399500e+009 and 2.400500e+009, on the
    // RelFreq line; freqOrigin is not subtracted from them.
    h.startFreq = 2.3995e9;
    h.stopFreq = 2.4005e9;
    h.points = 6;
    h.globalTimeOrigin.Set(31, 12, 2023, 23, 59, 59.5);
    h.plotTimeOrigin = 1.5;
    h.relTimeFirst = 0.0;
    h.relTimeLast = 0.25;
    h.rows = 4;
    h.powerMin = -75.0f;
    h.powerMax = 0.0f;
    return h;
}

// The whole text is compared, so the padding and the three-digit exponents count too. Set takes
// day, month, year, while the file holds year, month, day. The row count ends the Power line in
// the persistence kind but the RelTime line in the scrolling kind.
TEST(CKSpgmDataFileTest, HeadersAreTheDocumentedLines)
{
    EXPECT_EQ(CKSpgmDataFile::HeaderText(PersHeader()),
              "persspec v1\n"
              "FreqOrigin 1.000000e+009\n"
              "RelFreq -5.000000e+005 5.000000e+005 7\n"
              "TimeOrigin 2024  3  5 10  2 1.525000e+001\n"
              "Power -9.000000e+001 1.000000e+001 5\n"
              "Data\n");
    EXPECT_EQ(CKSpgmDataFile::HeaderText(ScrlHeader()),
              "scrlspgm v1\n"
              "FreqOrigin 2.400000e+009\n"
              "RelFreq 2.399500e+009 2.400500e+009 6\n"
              "GlobalTimeOrigin 2023 12 31 23 59 5.950000e+001\n"
              "PlotTimeOrigin 1.500000e+000\n"
              "RelTime 0.000000e+000 2.500000e-001 4\n"
              "Power -7.500000e+001 0.000000e+000\n"
              "Data\n");
}

// The comparisons are exact, also for the floating-point fields. That works because the sample
// values need no more than the seven significant digits a header number carries; a sample such as
// 1.23456789e9 would come back changed.
TEST(CKSpgmDataFileTest, RoundTripsGiveTheSameRowsAndValues)
{
    lvtest::TempFolder dir;
    {
        const CKPersSpecFileHeader h = PersHeader();
        const auto words = RandomWords(std::size_t(h.points) * h.rows, 1);
        const std::string path = dir.File("a.persspec");
        // Rows lie one after another in a single vector, so row r starts at word r * points; row 2
        // of 7 points starts at word 14.
        CKSpgmDataFile::WritePersistence(path.c_str(), h, [&](int r) { return &words[r * h.points]; });
        const std::string bytes = lvtest::ReadWholeFile(path);
        // The body is 35 words, thus 140 bytes after the header text.
        EXPECT_EQ(bytes.size(), CKSpgmDataFile::HeaderText(h).size() + words.size() * 4)
            << "nothing after the last row";
        CKPersSpecFileHeader got;
        std::vector<plat::Rgb> rows;
        int headers = 0;
        CKSpgmDataFile::ReadPersistence(
            path.c_str(), [&](const CKPersSpecFileHeader& g) { got = g; ++headers; },
            [&](int r, const plat::Rgb* w, int n) {
                // Checked before the row is appended: at row 3 the vector must already hold 3 * 7
                // = 21 words. A row that is skipped, repeated, out of order or of another width
                // fails here.
                EXPECT_EQ(r * h.points, static_cast<int>(rows.size()));
                // The words are copied at once, so the test needs the pointer only while the
                // callback runs.
                rows.insert(rows.end(), w, w + n);
            });
        EXPECT_EQ(headers, 1);
        EXPECT_EQ(rows, words);
        EXPECT_EQ(got.freqOrigin, h.freqOrigin);
        EXPECT_EQ(got.startFreq, h.startFreq);
        EXPECT_EQ(got.stopFreq, h.stopFreq);
        EXPECT_EQ(got.points, h.points);
        EXPECT_EQ(got.rows, h.rows);
        EXPECT_EQ(got.powerMin, h.powerMin);
        EXPECT_EQ(got.powerMax, h.powerMax);
        EXPECT_EQ(got.timeOrigin.Format(), "05-Mar-2024 10:02:15.250000");

        // numpy reads the rows as little-endian words after the "Data" line.
        if (lvtest::HavePythonNumpy()) {
            std::string out;
            // "Data\n" is five bytes long, so i is the offset of the first body byte.
            // np.frombuffer raises an error if the rest is not a whole number of four-byte words;
            // the count and the first and last word are then compared with what was written.
            ASSERT_EQ(lvtest::RunPython(
                          "import sys, numpy as np\n"
                          "b = open(sys.argv[1], 'rb').read()\n"
                          "i = b.index(b'Data\\n') + 5\n"
                          "w = np.frombuffer(b[i:], dtype='<u4')\n"
                          "print(len(w), int(w[0]), int(w[-1]))\n",
                          path, out),
                      0);
            EXPECT_EQ(out, std::to_string(words.size()) + " " + std::to_string(words.front()) +
                               " " + std::to_string(words.back()) + "\n");
        }
    }
    {
        // The scrolling kind goes the same way with a width of 6 and a height of 4, so that a
        // mix-up of the two kinds' sizes would show.
        const CKScrlSpgmFileHeader h = ScrlHeader();
        const auto words = RandomWords(std::size_t(h.points) * h.rows, 2);
        const std::string path = dir.File("b.scrlspgm");
        CKSpgmDataFile::WriteScrolling(path.c_str(), h, [&](int r) { return &words[r * h.points]; });
        CKScrlSpgmFileHeader got;
        std::vector<plat::Rgb> rows;
        CKSpgmDataFile::ReadScrolling(
            path.c_str(), [&](const CKScrlSpgmFileHeader& g) { got = g; },
            [&](int, const plat::Rgb* w, int n) { rows.insert(rows.end(), w, w + n); });
        EXPECT_EQ(rows, words);
        EXPECT_EQ(got.freqOrigin, h.freqOrigin);
        EXPECT_EQ(got.startFreq, h.startFreq);
        EXPECT_EQ(got.stopFreq, h.stopFreq);
        EXPECT_EQ(got.points, h.points);
        EXPECT_EQ(got.plotTimeOrigin, h.plotTimeOrigin);
        EXPECT_EQ(got.relTimeFirst, h.relTimeFirst);
        EXPECT_EQ(got.relTimeLast, h.relTimeLast);
        EXPECT_EQ(got.rows, h.rows);
        EXPECT_EQ(got.powerMin, h.powerMin);
        EXPECT_EQ(got.powerMax, h.powerMax);
        EXPECT_EQ(got.globalTimeOrigin.Format(), "31-Dec-2023 23:59:59.500000");
    }
}

// A time within a nanosecond below the next minute counts as that minute;
// what the file holds is the time of day in range, which reads back (the
// reader refuses negative seconds).
TEST(CKSpgmDataFileTest, ATimeJustBelowTheNextMinuteIsWrittenAsThatMinuteAndReadsBack)
{
    lvtest::TempFolder dir;
    // This lies 1e-11 s below 60, and six decimals would round it up to 6.000000e+001, a second
    // that is out of range. With 31 December 2023, 23:59, the carry has to run through minute,
    // hour, day, month and year.
    const double justBelow = 59.99999999999;
    CKPersSpecFileHeader pers = PersHeader();
    pers.timeOrigin.Set(31, 12, 2023, 23, 59, justBelow);
    CKScrlSpgmFileHeader scrl = ScrlHeader();
    scrl.globalTimeOrigin.Set(31, 12, 2023, 23, 59, justBelow);
    const std::string persText = CKSpgmDataFile::HeaderText(pers);
    const std::string scrlText = CKSpgmDataFile::HeaderText(scrl);
    // The leading newline pins the keyword to the start of its line.
    EXPECT_NE(persText.find("\nTimeOrigin 2024  1  1  0  0 0.000000e+000\n"), std::string::npos) << persText;
    EXPECT_NE(scrlText.find("\nGlobalTimeOrigin 2024  1  1  0  0 0.000000e+000\n"), std::string::npos) << scrlText;

    // These 35 words also serve the scrolling file below, which takes 4 rows of 6 and so reads no
    // further than word 23.
    const auto words = RandomWords(std::size_t(pers.points) * pers.rows, 3);
    const std::string persPath = dir.File("c.persspec");
    CKSpgmDataFile::WritePersistence(persPath.c_str(), pers, [&](int r) { return &words[r * pers.points]; });
    CKPersSpecFileHeader persGot;
    EXPECT_NO_THROW(CKSpgmDataFile::ReadPersistence(
        persPath.c_str(), [&](const CKPersSpecFileHeader& g) { persGot = g; }, [](int, const plat::Rgb*, int) {}));
    EXPECT_EQ(persGot.timeOrigin.Format(), "01-Jan-2024 00:00:00.000000");

    const std::string scrlPath = dir.File("c.scrlspgm");
    CKSpgmDataFile::WriteScrolling(scrlPath.c_str(), scrl, [&](int r) { return &words[r * scrl.points]; });
    CKScrlSpgmFileHeader scrlGot;
    EXPECT_NO_THROW(CKSpgmDataFile::ReadScrolling(
        scrlPath.c_str(), [&](const CKScrlSpgmFileHeader& g) { scrlGot = g; }, [](int, const plat::Rgb*, int) {}));
    EXPECT_EQ(scrlGot.globalTimeOrigin.Format(), "01-Jan-2024 00:00:00.000000");
}

// Each persistence case spoils one good file and expects the format error with neither callback
// called. A caller can therefore change its own state in the header callback without having to
// undo it for a file of this sort.
TEST(CKSpgmDataFileTest, CraftedAndTruncatedHeadersAreRejectedBeforeAnyRow)
{
    lvtest::TempFolder dir;
    const std::string good = CKSpgmDataFile::HeaderText(PersHeader()) + std::string(7 * 5 * 4, '\x11');
    // Replaces the first match only. If the text is not found, find gives npos and
    // std::string::replace throws std::out_of_range, so a case that no longer matches the header
    // fails instead of testing an unchanged file.
    auto replaceIn = [](std::string s, const std::string& from, const std::string& to) {
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    auto replace = [&](const std::string& from, const std::string& to) {
        return replaceIn(good, from, to);
    };
    // Some counts are chosen for integer arithmetic. 4294967303 is 2^32 + 7 and would become the
    // correct 7 if cut to 32 bits. 2147483647 fits an int, but not once multiplied by 5 rows.
    // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits. Six rows need 168 bytes where the body
    // has 140, and the file one byte short has 139.
    const struct { const char* what; std::string bytes; } cases[] = {
        {"empty", ""},
        {"another kind", replace("persspec v1", "scrlspgm v1")},
        {"RelFreq with two numbers", replace("5.000000e+005 7", "5.000000e+005")},
        {"ends before Data", good.substr(0, good.find("Data"))},
        {"no Data line", replace("Data\n", "Dat\n")},
        {"keyword not at the start", replace("Power -9", "  Power -9")},
        {"zero rows", replace("+001 5\n", "+001 0\n")},
        {"negative rows", replace("+001 5\n", "+001 -5\n")},
        {"zero points", replace("+005 7\n", "+005 0\n")},
        {"points beyond int", replace("+005 7\n", "+005 4294967303\n")},
        {"huge points", replace("+005 7\n", "+005 2147483647\n")},
        {"rows x points beyond the limit",
         replaceIn(replace("+005 7\n", "+005 65536\n"), "+001 5\n", "+001 65536\n")},
        {"rows beyond the file", replace("+001 5\n", "+001 6\n")},
        {"one byte short", good.substr(0, good.size() - 1)},
        {"frequency not a number", replace("1.000000e+009", "nan")},
        {"frequency out of range", replace("1.000000e+009", "1e999")},
        {"power infinite", replace("-9.000000e+001", "-inf")},
        {"month 13", replace("2024  3", "2024 13")},
        {"day 30 of February", replace("2024  3  5", "2024  2 30")},
        {"hour 24", replace(" 10  2 ", " 24  2 ")},
        {"negative seconds", replace("1.525000e+001", "-1.0")},
        {"a line too long", replace("FreqOrigin ", "FreqOrigin " + std::string(1100, ' '))},
    };
    const std::string path = dir.File("bad.persspec");
    for (const auto& c : cases) {
        WriteBytes(path, c.bytes);
        // Shared by both callbacks. It has to stay false for the cut bodies as well, which means
        // the file's length is checked against the header before the header is handed out.
        bool touched = false;
        EXPECT_TRUE(lvtest::RaisesError(
            [&] {
                CKSpgmDataFile::ReadPersistence(
                    path.c_str(), [&](const CKPersSpecFileHeader&) { touched = true; },
                    [&](int, const plat::Rgb*, int) { touched = true; });
            },
            kPersFormat))
            << c.what;
        EXPECT_FALSE(touched) << c.what;
    }
    // The scrolling kind: the same checks, one of its own lines short.
    const std::string scrl = CKSpgmDataFile::HeaderText(ScrlHeader()) + std::string(6 * 4 * 4, '\0');
    // The variants are a body short by one word, 92 bytes of 96; a header that ends before its
    // RelTime line; and a RelTime line whose 15 replaced characters lose the row count.
    for (const std::string& bytes :
         {scrl.substr(0, scrl.size() - 4), scrl.substr(0, scrl.find("RelTime")),
          std::string(scrl).replace(scrl.find("2.500000e-001 4"), 15, "2.500000e-001")}) {
        WriteBytes(path, bytes);
        EXPECT_TRUE(lvtest::RaisesError(
            [&] {
                CKSpgmDataFile::ReadScrolling(path.c_str(), [](const CKScrlSpgmFileHeader&) {},
                                              [](int, const plat::Rgb*, int) {});
            },
            kScrlFormat));
    }
    EXPECT_TRUE(lvtest::RaisesError(
        [&] {
            CKSpgmDataFile::ReadPersistence(dir.File("none.persspec").c_str(),
                                            [](const CKPersSpecFileHeader&) {},
                                            [](int, const plat::Rgb*, int) {});
        },
        "Error opening persistence spectrum data file\n \"" + dir.File("none.persspec") +
            "\": No such file or directory."));
    EXPECT_TRUE(lvtest::RaisesError(
        [&] {
            // The null row does no harm here because creating the file fails before row data is
            // needed.
            CKSpgmDataFile::WriteScrolling(dir.File("no/such/folder.scrlspgm").c_str(), ScrlHeader(),
                                           [](int) { return nullptr; });
        },
        "Error creating scrolling spectrogram data file\n \"" + dir.File("no/such/folder.scrlspgm") +
            "\": No such file or directory."));
    // A deep path is named whole.
    const std::string deep = dir.File(std::string(150, 'd') + "/" + std::string(150, 'e') + "/none.persspec");
    EXPECT_TRUE(lvtest::RaisesError(
        [&] {
            CKSpgmDataFile::ReadPersistence(deep.c_str(), [](const CKPersSpecFileHeader&) {},
                                            [](int, const plat::Rgb*, int) {});
        },
        "Error opening persistence spectrum data file\n \"" + deep + "\": No such file or directory."));
}

// A header number is read whole: one that runs on into anything but a blank
// or the line's end (a decimal comma, "0x", a second point, a unit glued to
// it) makes the file a format error, where its leading digits were taken.
// After a blank, words are passed over, and a Windows CR LF ends a line.
TEST(CKSpgmDataFileTest, HeaderNumbersAreReadWhole)
{
    lvtest::TempFolder dir;
    auto replaceIn = [](std::string s, const std::string& from, const std::string& to) {
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    auto crlf = [](std::string s) {
        // The search goes on two characters later, past the inserted "\r\n". One character later
        // it would find the same "\n" again and never end.
        for (std::size_t at = s.find('\n'); at != std::string::npos; at = s.find('\n', at + 2))
            s.replace(at, 1, "\r\n");
        return s;
    };
    const std::string pers = CKSpgmDataFile::HeaderText(PersHeader());
    auto replace = [&](const std::string& from, const std::string& to) { return replaceIn(pers, from, to); };
    // Several refused numbers begin with the right value: "7x0" and "7.5" start with 7, "5,0" with
    // 5. A reader that stopped at the first odd character would find a body of fitting size, so
    // only a check of the whole number can refuse them. The accepted variants keep the same
    // values, for instance "-90" and "+1e1" for -90 and 10, so one set of expectations serves
    // them.
    const struct {
        const char* what;
        std::string header;
        bool reads;
    } cases[] = {
        {"frequency with a decimal comma", replace("1.000000e+009", "1,000000e+009"), false},
        {"frequency in hexadecimal", replace("1.000000e+009", "0x10"), false},
        {"start frequency with two points", replace("-5.000000e+005", "-5.0.5"), false},
        {"stop frequency with its unit", replace("5.000000e+005 7", "5.000000e+005Hz 7"), false},
        {"points with a fraction", replace("+005 7\n", "+005 7.5\n"), false},
        {"points with a letter glued", replace("+005 7\n", "+005 7x0\n"), false},
        {"rows with a decimal comma", replace("+001 5\n", "+001 5,0\n"), false},
        {"minute with a fraction", replace(" 10  2 ", " 10  2.5 "), false},
        {"seconds with its unit", replace("1.525000e+001", "1.525000e+001s"), false},
        {"power with its unit", replace("-9.000000e+001", "-9.000000e+001dBm"), false},
        {"power with an exponent cut", replace("1.000000e+001 5", "1e 5"), false},
        {"as written", pers, true},
        {"Windows line ends", crlf(pers), true},
        {"a word after the rows", replace("+001 5\n", "+001 5 levels\n"), true},
        {"tabs and signs", replace("Power -9.000000e+001 1.000000e+001", "Power\t-90\t+1e1\t"), true},
    };
    const std::string path = dir.File("x.persspec");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The body is added after the line ends were changed, so the CR LF case alters the header
        // alone.
        WriteBytes(path, c.header + std::string(7 * 5 * 4, '\x11'));
        // Used in both directions: called directly, its expectations check the values; under
        // RaisesError the read has to throw before they are reached.
        auto read = [&] {
            CKPersSpecFileHeader got;
            int rows = 0;
            CKSpgmDataFile::ReadPersistence(
                path.c_str(), [&](const CKPersSpecFileHeader& h) { got = h; },
                [&](int, const plat::Rgb*, int) { ++rows; });
            EXPECT_EQ(rows, 5);
            EXPECT_EQ(got.freqOrigin, 1e9);
            EXPECT_EQ(got.startFreq, -5e5);
            EXPECT_EQ(got.stopFreq, 5e5);
            EXPECT_EQ(got.points, 7);
            EXPECT_EQ(got.powerMin, -90.0f);
            EXPECT_EQ(got.powerMax, 10.0f);
            EXPECT_EQ(got.rows, 5);
            EXPECT_EQ(got.timeOrigin.Format(), "05-Mar-2024 10:02:15.250000");
        };
        if (c.reads)
            read();
        else
            EXPECT_TRUE(lvtest::RaisesError(read, kPersFormat));
    }

    // The scrolling kind's own lines.
    const std::string scrl = CKSpgmDataFile::HeaderText(ScrlHeader());
    // "4.0" is refused although it equals 4, since a count has to be written as an integer. In
    // "0x12" the digits before the letter would give month 0.
    const struct {
        const char* what;
        std::string header;
        bool reads;
    } scrolling[] = {
        {"plot time origin with a decimal comma", replaceIn(scrl, "1.500000e+000", "1,500000e+000"), false},
        {"rows with a fraction", replaceIn(scrl, "2.500000e-001 4", "2.500000e-001 4.0"), false},
        {"last time with two points", replaceIn(scrl, "2.500000e-001 4", "2.500000e-001.5 4"), false},
        {"power with its unit", replaceIn(scrl, "Power -7.500000e+001", "Power -7.500000e+001dBm"), false},
        {"month in hexadecimal", replaceIn(scrl, "2023 12 31", "2023 0x12 31"), false},
        {"as written", scrl, true},
        {"Windows line ends", crlf(scrl), true},
    };
    const std::string scrlPath = dir.File("x.scrlspgm");
    for (const auto& c : scrolling) {
        SCOPED_TRACE(c.what);
        WriteBytes(scrlPath, c.header + std::string(6 * 4 * 4, '\0'));
        auto read = [&] {
            CKScrlSpgmFileHeader got;
            CKSpgmDataFile::ReadScrolling(
                scrlPath.c_str(), [&](const CKScrlSpgmFileHeader& h) { got = h; }, [](int, const plat::Rgb*, int) {});
            EXPECT_EQ(got.plotTimeOrigin, 1.5);
            EXPECT_EQ(got.relTimeLast, 0.25);
            EXPECT_EQ(got.rows, 4);
            EXPECT_EQ(got.powerMin, -75.0f);
            EXPECT_EQ(got.globalTimeOrigin.Format(), "31-Dec-2023 23:59:59.500000");
        };
        if (c.reads)
            read();
        else
            EXPECT_TRUE(lvtest::RaisesError(read, kScrlFormat));
    }
}

// The files are saved (also periodically, under names a recalled settings
// file makes) and read by names someone gave: only a regular file is read or
// written, a save never goes through a symbolic link, and a device that
// never ends or a pipe nobody writes to is refused at once.
TEST(CKSpgmDataFileTest, OnlyRegularFilesAreReadOrWrittenNeverThroughALink)
{
    lvtest::TempFolder dir;
    const std::string victim = dir.File("victim.txt");
    WriteBytes(victim, "keep me\n");
    const std::string link = dir.File("link.scrlspgm");
    // This link leads to an existing file, which a write through the link would overwrite.
    std::filesystem::create_symlink(victim, link);
    const std::string dangling = dir.File("dangling.persspec");
    // The target does not exist. Opening the link to create a file would make the target, and its
    // absence is checked after the saves.
    std::filesystem::create_symlink(dir.File("made through a link"), dangling);
    const std::string pipe = dir.File("pipe.persspec");
    // Nothing opens the other end of this pipe, so an ordinary blocking open would hang the test
    // instead of failing it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string folder = dir.File("folder.persspec");
    std::filesystem::create_directory(folder);
    const std::string linkWhy = "it is a symbolic link, and nothing is written through a link";
    const std::string pipeWhy = "it is a pipe (FIFO), not a regular file";
    const std::string folderWhy = "it is a folder, not a file";
    const std::string deviceWhy = "it is a device, not a regular file";

    // Each path goes with the reason its message must give. Both writers are tried on each,
    // whatever the extension says, and the device is added only where it exists.
    std::vector<std::pair<std::string, std::string>> noSave = {
        {link, linkWhy}, {dangling, linkWhy}, {pipe, pipeWhy}, {folder, folderWhy}};
    if (std::filesystem::exists("/dev/null"))
        noSave.push_back({"/dev/null", deviceWhy});
    const std::vector<plat::Rgb> scrlRows = RandomWords(6 * 4, 1);
    const std::vector<plat::Rgb> persRows = RandomWords(7 * 5, 2);
    for (const auto& entry : noSave) {
        const std::string& path = entry.first;
        const std::string& why = entry.second;
        SCOPED_TRACE(path);
        EXPECT_TRUE(lvtest::RaisesError(
            [&] {
                CKSpgmDataFile::WriteScrolling(path.c_str(), ScrlHeader(),
                                               [&](int r) { return scrlRows.data() + r * 6; });
            },
            "Error creating scrolling spectrogram data file\n \"" + path + "\": " + why + "."));
        EXPECT_TRUE(lvtest::RaisesError(
            [&] {
                CKSpgmDataFile::WritePersistence(path.c_str(), PersHeader(),
                                                 [&](int r) { return persRows.data() + r * 7; });
            },
            "Error creating persistence spectrum data file\n \"" + path + "\": " + why + "."));
    }
    std::ifstream in(victim, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me\n");
    // A save that renamed a new file over the link would leave the victim untouched but turn the
    // link into a regular file, which this line would catch.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_FALSE(std::filesystem::exists(dir.File("made through a link")));

    // The links are absent here because reading may follow them. /dev/zero never reaches an end,
    // so it has to be refused before its contents are read.
    std::vector<std::pair<std::string, std::string>> noRead = {{pipe, pipeWhy}, {folder, folderWhy}};
    if (std::filesystem::exists("/dev/zero"))
        noRead.push_back({"/dev/zero", deviceWhy});
    for (const auto& entry : noRead) {
        const std::string& path = entry.first;
        const std::string& why = entry.second;
        SCOPED_TRACE(path);
        bool touched = false;
        EXPECT_TRUE(lvtest::RaisesError(
            [&] {
                CKSpgmDataFile::ReadScrolling(
                    path.c_str(), [&](const CKScrlSpgmFileHeader&) { touched = true; },
                    [&](int, const plat::Rgb*, int) { touched = true; });
            },
            "Error opening scrolling spectrogram data file\n \"" + path + "\": " + why + "."));
        EXPECT_TRUE(lvtest::RaisesError(
            [&] {
                CKSpgmDataFile::ReadPersistence(
                    path.c_str(), [&](const CKPersSpecFileHeader&) { touched = true; },
                    [&](int, const plat::Rgb*, int) { touched = true; });
            },
            "Error opening persistence spectrum data file\n \"" + path + "\": " + why + "."));
        EXPECT_FALSE(touched);
    }

    // A read follows a link to a regular file.
    const std::string saved = dir.File("saved.persspec");
    CKSpgmDataFile::WritePersistence(saved.c_str(), PersHeader(), [&](int r) { return persRows.data() + r * 7; });
    const std::string toSaved = dir.File("to saved.persspec");
    std::filesystem::create_symlink(saved, toSaved);
    int rows = 0;
    CKSpgmDataFile::ReadPersistence(toSaved.c_str(), [](const CKPersSpecFileHeader&) {},
                                    [&](int, const plat::Rgb*, int) { ++rows; });
    EXPECT_EQ(rows, 5);
}

// A save that fails, before its first byte (the new file beside it cannot be
// made) or in the middle (the disk is full), leaves the file it would have
// replaced whole: a periodic save never leaves half a spectrogram behind.
TEST(CKSpgmDataFileTest, ASaveThatFailsLeavesTheFileItWouldReplace)
{
    lvtest::TempFolder dir;
    const std::vector<plat::Rgb> scrlRows = RandomWords(6 * 4, 1);
    const std::vector<plat::Rgb> persRows = RandomWords(7 * 5, 2);
    const std::string scrolling = dir.File("saved.scrlspgm"), persistence = dir.File("saved.persspec");
    const auto writeScrolling = [&] {
        CKSpgmDataFile::WriteScrolling(scrolling.c_str(), ScrlHeader(), [&](int r) { return scrlRows.data() + r * 6; });
    };
    const auto writePersistence = [&] {
        CKSpgmDataFile::WritePersistence(persistence.c_str(), PersHeader(),
                                         [&](int r) { return persRows.data() + r * 7; });
    };
    const std::pair<std::string, std::function<void()>> saves[] = {{scrolling, writeScrolling},
                                                                   {persistence, writePersistence}};
    // The first save makes the file that later attempts would replace, and its bytes are kept as
    // the reference.
    for (const auto& [path, save] : saves) {
        save();
        const std::string whole = lvtest::ReadWholeFile(path);
        // The names are captured through initialisers because C++17 does not let a lambda capture
        // structured bindings directly.
        lvtest::WithEachFailingWrite(path, 100, [&, &path = path, &save = save](const std::string& how) {
            // The repeated save would write the same bytes that are already there, so equal
            // contents alone do not show that it failed; the error must be seen as well.
            EXPECT_FALSE(lvtest::Raised(save).first.empty()) << path << ", " << how;
            EXPECT_EQ(lvtest::ReadWholeFile(path), whole) << path << ", " << how;
        });
    }
    // Only the two saved files may remain, so a failed save must also remove the new file it began
    // beside the old one. The names are sorted because directory_iterator gives no fixed order.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"saved.persspec", "saved.scrlspgm"}));
}

TEST(CKSpgmDataFileTest, PeriodicNamesCarryTheTimeStampPaddedWithZeros)
{
    // Every field of the stamp has its full width in zeros: no blank in a
    // name, and one recording's names sort in time order.
    struct Case {
        // The numbers stand in the order Set takes them, day before month before year, and may be
        // out of range, such as 61.5 seconds.
        CKSpgmFileKind kind;
        const char* directory;
        const char* root;
        int day, month, year, hour, minute;
        double seconds;
        const char* name;
    };
    // The directory gets a slash only if it is not empty and has none at its end. An empty root
    // leaves the name starting with the blank before "Persistence". With day, month and year all 0
    // the date is left out and the stamp starts at the hour.
    const Case cases[] = {
        {CKSpgmFileKind::Scrolling, "/data/saves", "run7", 5, 3, 2024, 10, 2, 15.25,
         "/data/saves/run7 Spectrogram at T=2024_03_05_10_02_15.250000.scrlspgm"},
        {CKSpgmFileKind::Persistence, "/data/", "", 5, 3, 2024, 10, 2, 15.25,
         "/data/ Persistence Spectrum at T=2024_03_05_10_02_15.250000.persspec"},
        // Normalised first: 9:59:61.5 is 10:00:01.5.
        {CKSpgmFileKind::Persistence, "", "x", 0, 0, 0, 9, 59, 61.5,
         "x Persistence Spectrum at T=10_00_01.500000.persspec"},
        // A recording without a date, 69.424 ms in.
        {CKSpgmFileKind::Scrolling, "", "demo", 0, 0, 0, 0, 0, 0.069424,
         "demo Spectrogram at T=00_00_00.069424.scrlspgm"},
        {CKSpgmFileKind::Scrolling, "", "old", 31, 12, 999, 23, 59, 59.5,
         "old Spectrogram at T=0999_12_31_23_59_59.500000.scrlspgm"},
        // Within a nanosecond below the next minute: that minute, no sign.
        {CKSpgmFileKind::Scrolling, "", "eve", 31, 12, 2023, 23, 59, 59.99999999999,
         "eve Spectrogram at T=2024_01_01_00_00_00.000000.scrlspgm"},
    };
    for (const Case& c : cases) {
        CKDateTime t;
        t.Set(c.day, c.month, c.year, c.hour, c.minute, c.seconds);
        EXPECT_EQ(CKSpgmDataFile::SaveFileName(c.kind, c.directory, c.root, t), c.name);
    }
    std::vector<std::string> names;
    // The times rise across the points where a field gains a digit or carries. Without zeros "9.5"
    // would sort after "10.5"; 60.5 becomes 00_01_00.500000 and 600.5 becomes 00_10_00.500000, so
    // the order of the text stays the order of time.
    for (double seconds : {0.5, 9.5, 10.5, 59.5, 60.5, 600.5}) {
        CKDateTime t;
        t.Set(0, 0, 0, 0, 0, seconds);
        names.push_back(CKSpgmDataFile::SaveFileName(CKSpgmFileKind::Scrolling, "", "r", t));
    }
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

} // namespace
