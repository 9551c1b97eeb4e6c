// File information and markers of kiq files made by the fixture script.

#include "recording/CKKIQFile.h"
#include "recording/CKKIQPairReader.h"

#include "RecordingFixtures.h"
#include "common/ExpectError.h"
#include "common/TempFolder.h"
#include "signal/CKFileMarker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using lvtest::Fixture;
using lvtest::RaisesError;

// Under this factor a stored 32767 reads as about 2.0, since 32767 * 9.313510e-10 * 65536 is
// 2.0000. The table below compares it with EXPECT_EQ, so the literal has to round to the same
// float as the text in the fixtures' headers.
const float kScf2 = 9.313510e-10f;

// An error raised by GetFileInfo passes straight through to the caller. The check on
// no_rate_no_span.kiq relies on that when it wraps this helper in RaisesError.
CKFileInfo InfoOf(const std::string& name)
{
    CKFileInfo info;
    CKKIQFile::GetFileInfo(Fixture(name).c_str(), &info);
    return info;
}

// Each row is one fixture header with the values GetFileInfo has to report for it. A missing rate
// or span is completed from the other, while a missing centre frequency or RBW reads as 0 and a
// missing scale factor as the default. A file with no whole sample is still accepted, with 0
// points.
TEST(CKKIQFileInfoTest, HeaderValuesAndTheirCompletion)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    struct Case {
        const char* file;
        double rate;
        double span;
        double centerFreq;
        double rbw;
        float scf;
        int64_t points;
    };
    const float d = CKKIQFile::kDefaultScaleFactor;
    // Completing a rate from a span and a span from a rate are not inverse steps: a span of 36 MHz
    // gives a rate of 50 MHz, but a rate of 50 MHz gives a span of 40 MHz. A 7 MHz span gives a
    // rate equal to itself. A change to either direction needs its own rows here.
    const Case cases[] = {
        {"complete.kiq", 3125000, 2e6, 2.4e9, 10e3, kScf2, 8},
        {"rate_from_span_200k.kiq", 390625, 200e3, 2.4e9, 10e3, kScf2, 4},
        {"rate_from_span_36m.kiq", 50e6, 36e6, 2.4e9, 10e3, kScf2, 4},
        {"rate_from_span_7m.kiq", 7e6, 7e6, 2.4e9, 10e3, kScf2, 4},
        {"span_from_rate_50m.kiq", 50e6, 40e6, 2.4e9, 10e3, kScf2, 4},
        // A rate of 0 is no rate: the span table gives it, as for the samples.
        {"rate_zero_span_20m.kiq", 25e6, 20e6, 2.4e9, 10e3, kScf2, 4},
        {"no_scf.kiq", 3125000, 2e6, 2.4e9, 10e3, d, 4},
        {"no_center.kiq", 3125000, 2e6, 0.0, 10e3, kScf2, 4},
        {"no_rbw.kiq", 3125000, 2e6, 2.4e9, 0.0, kScf2, 4},
        {"lower_case_mhz.kiq", 3125000, 2e6, 2.4e9, 10e3, kScf2, 4},
        {"span_unit_hz.kiq", 3125000, 20000, 2.4e9, 10e3, kScf2, 4},
        {"span_no_unit.kiq", 3125000, 20000, 2.4e9, 10e3, kScf2, 4},
        {"center_frequency_key.kiq", 3125000, 2e6, 2.4e9, 10e3, kScf2, 4},
        {"top_bits_set.kiq", 3125000, 2e6, 2.4e9, 10e3, kScf2, 4},
        {"rate_with_decimals.kiq", 190.73486328125, 100, 2.4e9, 10e3, kScf2, 4},
        {"header_only.kiq", 3125000, 2e6, 2.4e9, 10e3, kScf2, 0},
        {"header_plus_one.kiq", 3125000, 2e6, 2.4e9, 10e3, kScf2, 0},
        {"long_header.kiq", 3125000, 2e6, 2.4e9, 10e3, kScf2, 3},
    };
    for (const Case& c : cases) {
        CKFileInfo info;
        // Both flags start out opposite to what a careless reader would leave. GetFileInfo has to
        // turn isComplex from 0 to 1 and leave isIFile at the 1 set here, because the caller owns
        // that field.
        info.isComplex = 0;
        info.isIFile = 1;
        CKKIQFile::GetFileInfo(Fixture(c.file).c_str(), &info);
        EXPECT_EQ(info.sampleRate, c.rate) << c.file;
        EXPECT_EQ(info.span, c.span) << c.file;
        // The centre frequency may differ by a few floating-point steps, while rate, span and RBW
        // have to match exactly.
        EXPECT_DOUBLE_EQ(info.centerFreq, c.centerFreq) << c.file;
        EXPECT_EQ(info.rbw, c.rbw) << c.file;
        EXPECT_EQ(info.scaleFactor, c.scf) << c.file;
        EXPECT_EQ(info.numPoints, c.points) << c.file;
        EXPECT_EQ(info.isComplex, 1) << c.file;
        EXPECT_EQ(info.isIFile, 1) << c.file << ": not a reader's field";
    }
    // With neither a rate nor a span there is nothing to complete from, so the call raises an
    // error instead of returning zeros.
    EXPECT_TRUE(RaisesError([] { InfoOf("no_rate_no_span.kiq"); },
                            "Error parsing for sample rate and span from the kiq file.", "CKKIQFile::GetFileInfo"));
}

TEST(CKKIQFileInfoTest, TimeOriginFromTheFirstUsableMarker)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    CKFileInfo info = InfoOf("markers_512.kiq");
    EXPECT_EQ(info.markerCount, 512);
    // January and February of 2011 have 31 + 28 = 59 days, so day 64 is 64 - 59 = 5 March.
    EXPECT_EQ(info.timeOrigin.date.day, 5); // day 64 of 2011
    EXPECT_EQ(info.timeOrigin.date.month, 3);
    EXPECT_EQ(info.timeOrigin.date.year, 2011);
    EXPECT_EQ(info.timeOrigin.time.hour, 9);
    EXPECT_EQ(info.timeOrigin.time.minute, 4);
    // The seconds join four fields of the record: 7 s + 250 ms + 125 us + 500 ns = 7.2501255. The
    // tolerance of 1e-9 is one nanosecond, the finest unit a record stores.
    EXPECT_NEAR(info.timeOrigin.time.seconds, 7.2501255, 1e-9);
    EXPECT_EQ(InfoOf("long_header.kiq").timeOrigin.date.year, 2011);

    // 513 records, or records of another size: counted as written, no time.
    info = InfoOf("markers_513.kiq");
    EXPECT_EQ(info.markerCount, 513);
    EXPECT_TRUE(info.timeOrigin.IsZero());
    info = InfoOf("markers_size_24.kiq");
    EXPECT_EQ(info.markerCount, 1);
    EXPECT_TRUE(info.timeOrigin.IsZero());
    EXPECT_TRUE(InfoOf("complete.kiq").timeOrigin.IsZero());
}

// The first marker's moment is the time origin only when it is a moment of
// the calendar; fields out of range (a file's bytes may say anything) leave
// the origin unknown, as a header without usable markers does. The pair
// reader gives the same origin.
TEST(CKKIQFileInfoTest, AMarkerMomentOutsideTheCalendarLeavesTheTimeOriginUnknown)
{
    struct MomentCase {
        const char* what;
        // These eight values follow the order in which they are stored in the marker record, so
        // the byte loop below can write them one after another.
        int16_t yearSince2000, dayOfYear, hour, minute, second, millisecond, microsecond, nanosecond;
        // The origin kept (day, month, year, seconds), or 0 for none.
        int day, month, year;
        double seconds;
    };
    // Most rejected rows break one field and keep the others valid, so a range check that is
    // dropped shows up by name. Two rows go by the sum instead: 59 s + 1000 ms makes 60 s, and 0 s
    // - 1 ms is negative. Year 0 is written as -2000 because the field counts from 2000. Day 366
    // is accepted for 2024, a leap year.
    const MomentCase cases[] = {
        {"5 March 2011, 09:04:07.2501255", 11, 64, 9, 4, 7, 250, 125, 500, 5, 3, 2011, 7.2501255},
        {"the last instant of a leap year", 24, 366, 23, 59, 59, 999, 999, 999, 31, 12, 2024, 59.999999999},
        {"day 0 of the year", 20, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0.0},
        {"a negative day of the year", 20, -5, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0.0},
        {"year 0", -2000, 10, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0.0},
        {"hour 24", 20, 10, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0.0},
        {"a negative hour", 20, 10, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0.0},
        {"minute 60", 20, 10, 12, 60, 0, 0, 0, 0, 0, 0, 0, 0.0},
        {"second 60", 20, 10, 12, 0, 60, 0, 0, 0, 0, 0, 0, 0.0},
        {"a second past 60 by its milliseconds", 20, 10, 12, 0, 59, 1000, 0, 0, 0, 0, 0, 0.0},
        {"a negative time of the minute", 20, 10, 12, 0, 0, -1, 0, 0, 0, 0, 0, 0.0},
    };
    lvtest::TempFolder dir;
    const std::string name = dir.File("moment_I.kiq");
    for (const MomentCase& c : cases) {
        SCOPED_TRACE(c.what);
        const float samples[4] = {0.1f, 0.2f, 0.3f, 0.4f};
        {
            // The inner scope ends the writer's life before the file is read back and patched. The
            // same name serves each row, so every pass starts from a newly written file.
            CKKIQFile writer;
            writer.Set(4, samples, 1e6, 0.0);
            writer.WriteToFile(name.c_str());
        }
        std::string bytes = lvtest::ReadWholeFile(name);
        // The loop below writes 26 bytes by index from kMarkerAreaStart, so the file must reach
        // past them. A shorter file stops the test here instead of writing outside the string.
        ASSERT_GT(bytes.size(), static_cast<std::size_t>(CKKIQFile::kMarkerAreaStart + 26));
        const std::string count = "Marker Cnt = 0001";
        // The replaced stretch is exactly as long as the new text, so nothing behind it moves and
        // the marker area and samples keep their offsets.
        bytes.replace(CKKIQFile::kFieldMarkerCount, count.size(), count);
        // Five leading zeros and the eight moment fields make 13 values of two bytes, which is the
        // 26 bytes of one record.
        const int16_t fields[] = {0, 0, 0, 0, 0, c.yearSince2000, c.dayOfYear, c.hour, c.minute, c.second,
                                  c.millisecond, c.microsecond, c.nanosecond};
        for (std::size_t k = 0; k < 13; ++k) {
            // The value goes through uint16_t so that negative fields split into plain bytes, low
            // byte first. For example -5 becomes 0xFFFB and is stored as FB, then FF.
            const auto v = static_cast<uint16_t>(fields[k]);
            bytes[CKKIQFile::kMarkerAreaStart + 2 * k] = static_cast<char>(v & 0xff);
            bytes[CKKIQFile::kMarkerAreaStart + 2 * k + 1] = static_cast<char>(v >> 8);
        }
        lvtest::WriteWholeFile(name, bytes);

        CKFileInfo info;
        CKKIQFile::GetFileInfo(name.c_str(), &info);
        EXPECT_EQ(info.markerCount, 1);
        CKKIQPairReader pair;
        const CKDateTime fromPair = pair.FileTimeOrigin(name);
        // A year of 0 in the row stands for no origin. No accepted row can have it, since year 0
        // itself is among the rejected moments.
        if (c.year != 0) {
            EXPECT_EQ(info.timeOrigin.date.day, c.day);
            EXPECT_EQ(info.timeOrigin.date.month, c.month);
            EXPECT_EQ(info.timeOrigin.date.year, c.year);
            EXPECT_EQ(info.timeOrigin.time.hour, c.hour);
            EXPECT_EQ(info.timeOrigin.time.minute, c.minute);
            EXPECT_NEAR(info.timeOrigin.time.seconds, c.seconds, 1e-9);
        } else {
            EXPECT_TRUE(info.timeOrigin.IsZero()) << info.timeOrigin.Format();
            // The time fields are checked apart from IsZero, because many rejected rows carry a
            // valid hour of 12. A reader that copied fields before it refused the moment would
            // leave that hour behind.
            EXPECT_EQ(info.timeOrigin.time.hour, 0);
            EXPECT_EQ(info.timeOrigin.time.minute, 0);
            EXPECT_EQ(info.timeOrigin.time.seconds, 0.0);
        }
        EXPECT_EQ(fromPair.Format(), info.timeOrigin.Format());
    }
}

TEST(CKKIQFileInfoTest, AboveTwoGigabytes)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    // The expected count comes from the fixture script's facts and is parsed as 64 bits. With two
    // bytes a sample, byte positions in this file pass 2^31, so they do not fit a 32-bit offset.
    EXPECT_EQ(InfoOf("sparse_big.kiq").numPoints, std::stoll(lvtest::ExpectedFact("sparse_big.points").at(0)));
}

TEST(CKKIQFileInfoTest, MarkersInFileOrderWithTheirSamples)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    CKKIQMarkerList list;
    CKKIQMarker stale;
    // The list is not empty when it is passed in. The count of 512 below therefore also shows that
    // GetFileMarkers replaces the old contents instead of adding to them.
    list.AddItem(&stale);
    CKKIQFile::GetFileMarkers(Fixture("markers_512.kiq").c_str(), &list);
    ASSERT_EQ(list.count, 512);
    const CKKIQMarker* first = list.GetItem(0);
    EXPECT_EQ(first->offsetInBlock, 100);
    EXPECT_EQ(first->blockIndex, 3);
    EXPECT_EQ(first->year, 2011);
    EXPECT_EQ(first->dayOfYear, 64);
    EXPECT_EQ(first->millisecond, 250);
    EXPECT_EQ(first->nanosecond, 500);
    CKFileMarkerList markers;
    markers.AddList(&list);
    ASSERT_EQ(markers.count, 512);
    // A block counts 4088 samples, so marker 2 is expected at 4088 * 2 + 2 = 8178. The loop starts
    // at 1 because the first marker breaks this pattern: it lies at offset 100 of block 3.
    for (int i = 1; i < 512; ++i)
        ASSERT_EQ(markers.GetItem(i)->sampleIndex, 4088LL * i + i) << i;

    CKKIQFile::GetFileMarkers(Fixture("marker_block3.kiq").c_str(), &list);
    ASSERT_EQ(list.count, 1);
    CKFileMarkerList one;
    one.AddList(&list);
    EXPECT_EQ(one.GetItem(0)->sampleIndex, std::stoll(lvtest::ExpectedFact("marker_block3.sample").at(0)));
    // The fixed number stands beside the script's fact so that a change in the script's own
    // arithmetic is noticed too. It equals 3 * 4088 + 108.
    EXPECT_EQ(one.GetItem(0)->sampleIndex, 12372);

    // A file without markers is no error, but it still has to empty the list, which holds one
    // marker from the call before.
    CKKIQFile::GetFileMarkers(Fixture("complete.kiq").c_str(), &list);
    EXPECT_EQ(list.count, 0);
}

TEST(CKKIQFileInfoTest, MarkerErrors)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    CKKIQMarkerList list;
    // GetFileInfo accepts both of these files and just leaves the time origin unknown.
    // GetFileMarkers has to refuse them, and the list must stay empty afterwards.
    EXPECT_TRUE(RaisesError([&] { CKKIQFile::GetFileMarkers(Fixture("markers_513.kiq").c_str(), &list); },
                            "Invalid number of markers in kiq file.", "CKKIQFile::GetFileMarkers"));
    EXPECT_TRUE(RaisesError([&] { CKKIQFile::GetFileMarkers(Fixture("markers_size_24.kiq").c_str(), &list); },
                            "Invalid marker size in kiq file.", "CKKIQFile::GetFileMarkers"));
    EXPECT_EQ(list.count, 0);
    EXPECT_TRUE(RaisesError([&] { CKKIQFile::GetFileMarkers(nullptr, &list); }, "Null pointer to input file name.",
                            "CKKIQFile::GetFileMarkers"));
    EXPECT_TRUE(RaisesError([&] { CKKIQFile::GetFileMarkers(Fixture("complete.kiq").c_str(), nullptr); },
                            "Null pointer to marker list.", "CKKIQFile::GetFileMarkers"));
}

// A copy of a fixture with some bytes changed, or cut short.
std::string Variant(const lvtest::TempFolder& folder, const std::string& fixture, std::size_t offset,
                    const std::string& bytes, std::size_t keep = std::string::npos)
{
    std::string data = lvtest::ReadWholeFile(Fixture(fixture));
    // Replacing as many bytes as are put in keeps the file's length and the later offsets. An
    // empty string changes nothing, which is how the row that only shortens the file uses it.
    data.replace(offset, bytes.size(), bytes);
    if (keep != std::string::npos)
        data.resize(keep);
    // The counter outlives the call, so each variant gets a file of its own. The case table needs
    // that, because its files are all made before the first one is read.
    static int made = 0;
    std::string name = folder.File("variant" + std::to_string(++made) + ".kiq");
    lvtest::WriteWholeFile(name, data);
    return name;
}

TEST(CKKIQFileInfoTest, FileErrors)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    lvtest::TempFolder folder;
    CKFileInfo info;
    struct Case {
        std::string file;
        std::string message;
    };
    const std::string negative("\xff\xff", 2);
    // The header length is a signed 16-bit number with its low byte first: 20 4e is 0x4E20 =
    // 20000, and the ff ff above is -1.
    const std::string longer("\x20\x4e", 2); // 20000 in a file of 16392 bytes
    // Marker records that the file does not hold: 1 record, header length
    // 3072, file of 3080 bytes.
    std::string noRecords = lvtest::ReadWholeFile(Fixture("marker_block3.kiq"));
    // The bytes 00 0c give 0x0C00 = 3072. Cut to 3080 bytes, the file has 8 bytes behind its
    // header, fewer than the 26 of one marker record.
    noRecords[0] = '\x00';
    noRecords[1] = '\x0c';
    noRecords.resize(3080);
    lvtest::WriteWholeFile(folder.File("no_records.kiq"), noRecords);
    const Case cases[] = {
        {folder.File("missing.kiq"), lvtest::NotThere("Error opening input file.", folder.File("missing.kiq"))},
        {Variant(folder, "complete.kiq", 0, "", 1), "Error reading from kiq file."},
        {Variant(folder, "complete.kiq", 0, negative), "Invalid header length in kiq file."},
        {Variant(folder, "complete.kiq", 0, std::string(2, '\0')), "Invalid header length in kiq file."},
        {Variant(folder, "complete.kiq", 0, longer), "Error reading from kiq file."},
        {folder.File("no_records.kiq"), "Error reading markers from kiq file."},
    };
    for (const Case& c : cases) {
        // One info object serves every row, so nothing is asserted about its contents after an
        // error. Callers should not count on them either.
        EXPECT_TRUE(RaisesError([&] { CKKIQFile::GetFileInfo(c.file.c_str(), &info); }, c.message,
                                "CKKIQFile::GetFileInfo"))
            << c.message;
    }
    EXPECT_TRUE(RaisesError([&] { CKKIQFile::GetFileInfo(nullptr, &info); }, "Null pointer to input file name."));
    EXPECT_TRUE(RaisesError([&] { CKKIQFile::GetFileInfo(Fixture("complete.kiq").c_str(), nullptr); },
                            "Null pointer to file info."));
}

} // namespace
