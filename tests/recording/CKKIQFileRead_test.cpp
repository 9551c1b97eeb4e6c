// Samples of kiq files made by the fixture script: the header status, whole
// and partial reads, files above 2 GiB.

#include "recording/CKKIQFile.h"

#include "RecordingFixtures.h"
#include "common/CountAllocations.h"
#include "common/ExpectError.h"
#include "common/TempFolder.h"
#include "signal/CKFileMarker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using lvtest::Fixture;
using lvtest::RaisesError;

// The value a stored integer reads as under a scale factor.
float Value(int stored, float scf)
{
    // This has to match the reader's arithmetic to the last bit, because most tests compare with
    // EXPECT_EQ. Multiplying by 65536 changes just the exponent, so the final product is the one
    // place where rounding occurs.
    return static_cast<float>(stored) * static_cast<float>(static_cast<double>(scf) * 65536.0);
}

// ReadFromFile reports one status even when several fields are missing, so the table fixes which
// finding is returned. Most findings are not failures: the samples are read all the same, with the
// missing values completed or set to their defaults.
TEST(CKKIQFileReadTest, HeaderStatusTable)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    struct Case {
        const char* file;
        KIQHeaderStatus status;
        double rate;
        double span;
        double centerFreq;
        int markers;
    };
    using S = KIQHeaderStatus;
    // Unusable marker records are reported as BadMarkers with a marker count of 0. GetFileInfo
    // differs on purpose-made files such as markers_513.kiq, where it gives the count as written,
    // 513.
    const Case cases[] = {
        {"complete.kiq", S::Complete, 3125000, 2e6, 2.4e9, 0},
        {"rate_from_span_200k.kiq", S::RateFromSpan, 390625, 200e3, 2.4e9, 0},
        {"rate_from_span_36m.kiq", S::RateFromSpan, 50e6, 36e6, 2.4e9, 0},
        {"rate_from_span_7m.kiq", S::RateFromSpan, 7e6, 7e6, 2.4e9, 0},
        {"span_from_rate_50m.kiq", S::SpanFromRate, 50e6, 40e6, 2.4e9, 0},
        {"rate_zero_span_20m.kiq", S::RateFromSpan, 25e6, 20e6, 2.4e9, 0},
        {"no_scf.kiq", S::NoScaleFactor, 3125000, 2e6, 2.4e9, 0},
        {"no_center.kiq", S::NoCenterFreq, 3125000, 2e6, 0.0, 0},
        {"no_scf_no_center.kiq", S::NoCenterFreq, 3125000, 2e6, 0.0, 0}, // the later finding wins
        {"markers_512.kiq", S::Complete, 3125000, 2e6, 2.4e9, 512},
        {"markers_513.kiq", S::BadMarkers, 3125000, 2e6, 2.4e9, 0},
        {"markers_size_24.kiq", S::BadMarkers, 3125000, 2e6, 2.4e9, 0},
        {"lower_case_mhz.kiq", S::Complete, 3125000, 2e6, 2.4e9, 0},
        {"rate_with_decimals.kiq", S::Complete, 190.73486328125, 100, 2.4e9, 0},
    };
    for (const Case& c : cases) {
        // A new reader for each row keeps values of the previous file from passing as results of
        // this one.
        CKKIQFile kiq;
        EXPECT_EQ(kiq.ReadFromFile(Fixture(c.file).c_str()), c.status) << c.file;
        EXPECT_EQ(kiq.sampleRate, c.rate) << c.file;
        EXPECT_EQ(kiq.span, c.span) << c.file;
        EXPECT_DOUBLE_EQ(kiq.centerFreq, c.centerFreq) << c.file;
        EXPECT_EQ(kiq.markerCount, c.markers) << c.file;
        EXPECT_EQ(kiq.headerLength, CKKIQFile::kHeaderSize) << c.file;
        EXPECT_GT(kiq.numPoints, 0) << c.file;
        EXPECT_EQ(kiq.endOfFile, 1) << c.file;
    }

    CKKIQFile none;
    // Without a rate and a span this method returns a status and reads no samples, whereas
    // GetFileInfo raises an error for the same file. Callers of ReadFromFile therefore have to
    // look at the status before they use data, which is null here.
    EXPECT_EQ(none.ReadFromFile(Fixture("no_rate_no_span.kiq").c_str()), S::NoRateNoSpan);
    EXPECT_EQ(none.numPoints, 0);
    EXPECT_EQ(none.data, nullptr);
    EXPECT_EQ(none.endOfFile, 0);
}

// Numbers that no recording has count as missing fields in both header
// readers: the table completes what it can, and what it cannot is refused
// with the readers' own findings.
TEST(CKKIQFileReadTest, AbsurdNumbersCountAsMissingFields)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    const std::vector<std::vector<std::string>> rates = lvtest::ExpectedFacts("absurd_rate");
    // The rows come from the fixture script. Without a lower bound on their number, an empty list
    // would skip the loop and the test would pass without checking anything.
    ASSERT_GE(rates.size(), 9u);
    for (const std::vector<std::string>& row : rates) {
        // The first column is the suffix that selects the fixture files, and the second is the
        // header text itself, used to label failures.
        const std::string& k = row.at(0);
        const std::string what = "\"" + row.at(1) + "\"";

        // One of the two missing: the table gives it from the other (2 MHz and
        // 3,125,000 Hz in the complete header).
        const std::pair<const char*, KIQHeaderStatus> completed[] = {
            {"absurd_rate_", KIQHeaderStatus::RateFromSpan},
            {"absurd_span_", KIQHeaderStatus::SpanFromRate},
        };
        CKFileInfo info;
        for (const auto& [prefix, status] : completed) {
            const std::string file = Fixture(prefix + k + ".kiq");
            CKKIQFile kiq;
            // The status has to name the value that was completed, not the one that was unreadable
            // in some other sense: a bad rate gives RateFromSpan, a bad span SpanFromRate. Both
            // ways lead back to the same pair of 3,125,000 Hz and 2 MHz.
            EXPECT_EQ(kiq.ReadFromFile(file.c_str()), status) << prefix << what;
            EXPECT_EQ(kiq.sampleRate, 3125000.0) << prefix << what;
            EXPECT_EQ(kiq.span, 2e6) << prefix << what;
            CKKIQFile::GetFileInfo(file.c_str(), &info);
            EXPECT_EQ(info.sampleRate, 3125000.0) << prefix << what;
            EXPECT_EQ(info.span, 2e6) << prefix << what;
        }

        const std::string both = Fixture("absurd_both_" + k + ".kiq");
        CKKIQFile none;
        // With both numbers refused, the two readers answer differently: ReadFromFile returns a
        // status with no samples, and GetFileInfo raises its error.
        EXPECT_EQ(none.ReadFromFile(both.c_str()), KIQHeaderStatus::NoRateNoSpan) << what;
        EXPECT_EQ(none.numPoints, 0) << what;
        EXPECT_TRUE(RaisesError([&] { CKKIQFile::GetFileInfo(both.c_str(), &info); },
                                "Error parsing for sample rate and span from the kiq file.",
                                "CKKIQFile::GetFileInfo"))
            << what;
    }

    const std::vector<std::vector<std::string>> values = lvtest::ExpectedFacts("absurd_value");
    ASSERT_GE(values.size(), 5u);
    for (const std::vector<std::string>& row : values) {
        const std::string& k = row.at(0);
        const std::string what = "\"" + row.at(1) + "\"";

        CKKIQFile scf;
        EXPECT_EQ(scf.ReadFromFile(Fixture("absurd_scf_" + k + ".kiq").c_str()), KIQHeaderStatus::NoScaleFactor)
            << what;
        EXPECT_EQ(scf.scaleFactor, CKKIQFile::kDefaultScaleFactor) << what;
        // The count is asserted before data[0] is read, since a reader without points may have a
        // null data pointer.
        ASSERT_EQ(scf.numPoints, 1) << what;
        EXPECT_FLOAT_EQ(scf.data[0], 1.0f) << what;
        CKFileInfo info;
        CKKIQFile::GetFileInfo(Fixture("absurd_scf_" + k + ".kiq").c_str(), &info);
        EXPECT_EQ(info.scaleFactor, CKKIQFile::kDefaultScaleFactor) << what;

        CKKIQFile center;
        // A refused centre frequency becomes 0.0 in both readers. Only ReadFromFile can tell it
        // from a real 0 by its status, because GetFileInfo fills in the value without one.
        EXPECT_EQ(center.ReadFromFile(Fixture("absurd_center_" + k + ".kiq").c_str()),
                  KIQHeaderStatus::NoCenterFreq)
            << what;
        EXPECT_EQ(center.centerFreq, 0.0) << what;
        CKKIQFile::GetFileInfo(Fixture("absurd_center_" + k + ".kiq").c_str(), &info);
        EXPECT_EQ(info.centerFreq, 0.0) << what;
    }
}

TEST(CKKIQFileReadTest, SamplesAreScaledByTheHeadersScaleFactor)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    const float scf = 9.313510e-10f;
    std::vector<std::string> stored = lvtest::ExpectedFact("complete.samples");
    CKKIQFile kiq;
    kiq.ReadFromFile(Fixture("complete.kiq").c_str());
    // The count must match before the loop, which uses numPoints to index the script's list of
    // stored integers as well.
    ASSERT_EQ(kiq.numPoints, static_cast<int>(stored.size()));
    for (int i = 0; i < kiq.numPoints; ++i)
        EXPECT_EQ(kiq.data[i], Value(std::stoi(stored[static_cast<std::size_t>(i)]), scf)) << i;
    EXPECT_EQ(kiq.scaleFactor, scf);
    EXPECT_EQ(kiq.startTime, 0.0);
    EXPECT_TRUE(kiq.timeOrigin.IsZero());

    // Without SCF the default makes a stored 32767 read as 1.0.
    CKKIQFile noScf;
    // The status names the missing centre frequency and hides the missing scale factor, so the
    // default has to be checked on the field itself.
    EXPECT_EQ(noScf.ReadFromFile(Fixture("no_scf_no_center.kiq").c_str()), KIQHeaderStatus::NoCenterFreq);
    EXPECT_EQ(noScf.scaleFactor, CKKIQFile::kDefaultScaleFactor);
    EXPECT_FLOAT_EQ(noScf.data[0], 1.0f);

    // A longer header: samples from its end, fields where they always are.
    CKKIQFile longer;
    // The header length moves just the start of the samples. The marker count and the text fields
    // are still found at their usual offsets, which is why the status stays Complete and one
    // marker is reported.
    EXPECT_EQ(longer.ReadFromFile(Fixture("long_header.kiq").c_str()), KIQHeaderStatus::Complete);
    EXPECT_EQ(longer.headerLength, 20000);
    ASSERT_EQ(longer.numPoints, 3);
    EXPECT_EQ(longer.data[0], Value(-32767, scf));
    EXPECT_EQ(longer.data[1], Value(32767, scf));
    EXPECT_EQ(longer.data[2], Value(3, scf));
    EXPECT_EQ(longer.markerCount, 1);

    // Scale factors up to the limit are used as they stand (those beyond it
    // count as missing: AbsurdNumbersCountAsMissingFields); a negative one is
    // no scale factor, and the default is used.
    CKKIQFile negative;
    EXPECT_EQ(negative.ReadFromFile(Fixture("scf_negative_near_limit.kiq").c_str()), KIQHeaderStatus::NoScaleFactor);
    EXPECT_EQ(negative.scaleFactor, CKKIQFile::kDefaultScaleFactor);
    for (const auto& [file, factor] : {std::pair{"scf_near_limit.kiq", 4.6e4f}}) {
        CKKIQFile large;
        EXPECT_EQ(large.ReadFromFile(Fixture(file).c_str()), KIQHeaderStatus::Complete) << file;
        EXPECT_EQ(large.scaleFactor, factor) << file;
        ASSERT_EQ(large.numPoints, 2) << file;
        EXPECT_EQ(large.data[0], Value(32767, factor)) << file;
        EXPECT_EQ(large.data[1], Value(-32768, factor)) << file;
        // The most negative integer gives the largest magnitude: 32768 * 65536 * 4.6e4 is about
        // 9.88e13, just inside the bound of 1e14 tested here.
        EXPECT_TRUE(std::fabs(large.data[1]) > 9e13f && std::fabs(large.data[1]) <= 1e14f) << file;
    }
}

// Any positive header length is read: the samples begin at it, the fields
// stay at their offsets, and fields beyond a header that ends inside the text
// area are absent.
TEST(CKKIQFileReadTest, ShortHeadersAreReadFromTheirLength)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    const float scf = 9.313510e-10f;
    struct Case {
        const char* file;
        int headerLength;
        KIQHeaderStatus status;
    };
    // 100: the sample-rate field lies beyond the header, so the span table
    // gives the rate (2 MHz: 3,125,000 Hz).
    const Case cases[] = {
        {"header_100.kiq", 100, KIQHeaderStatus::RateFromSpan},
        {"header_3071.kiq", 3071, KIQHeaderStatus::Complete},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CKKIQFile kiq;
        // Centre frequency, span and scale factor are read correctly even from the 100-byte
        // header, so the status differs between the rows for the rate alone.
        EXPECT_EQ(kiq.ReadFromFile(Fixture(c.file).c_str()), c.status);
        EXPECT_EQ(kiq.headerLength, c.headerLength);
        EXPECT_EQ(kiq.sampleRate, 3125000.0);
        EXPECT_EQ(kiq.span, 2e6);
        EXPECT_DOUBLE_EQ(kiq.centerFreq, 2.4e9);
        EXPECT_EQ(kiq.scaleFactor, scf);
        // pointsInFile counts the samples behind the header and numPoints those that were read.
        // They agree here because the whole file is read.
        EXPECT_EQ(kiq.pointsInFile, 4);
        ASSERT_EQ(kiq.numPoints, 4);
        EXPECT_EQ(kiq.data[0], Value(-32767, scf));
        EXPECT_EQ(kiq.data[1], Value(32767, scf));
        EXPECT_EQ(kiq.data[2], Value(3, scf));
        EXPECT_EQ(kiq.data[3], 0.0f);
        EXPECT_EQ(kiq.endOfFile, 1);

        CKFileInfo info;
        CKKIQFile::GetFileInfo(Fixture(c.file).c_str(), &info);
        EXPECT_EQ(info.sampleRate, 3125000.0);
        EXPECT_EQ(info.span, 2e6);
        EXPECT_DOUBLE_EQ(info.centerFreq, 2.4e9);
        EXPECT_EQ(info.rbw, 10e3);
        EXPECT_EQ(info.scaleFactor, scf);
        EXPECT_EQ(info.numPoints, 4);
        CKKIQMarkerList list;
        // The marker fields may lie beyond such a header. That counts as no markers, so the call
        // returns an empty list and raises no error.
        CKKIQFile::GetFileMarkers(Fixture(c.file).c_str(), &list);
        EXPECT_EQ(list.count, 0);
    }

    // A header of one byte holds no field at all.
    CKKIQFile none;
    EXPECT_EQ(none.ReadFromFile(Fixture("header_1.kiq").c_str()), KIQHeaderStatus::NoRateNoSpan);
    EXPECT_EQ(none.numPoints, 0);
    CKFileInfo info;
    EXPECT_TRUE(RaisesError([&] { CKKIQFile::GetFileInfo(Fixture("header_1.kiq").c_str(), &info); },
                            "Error parsing for sample rate and span from the kiq file.", "CKKIQFile::GetFileInfo"));
    CKKIQMarkerList list;
    // Listing markers does not depend on a sample rate, so this succeeds on a file that
    // GetFileInfo has just refused.
    CKKIQFile::GetFileMarkers(Fixture("header_1.kiq").c_str(), &list);
    EXPECT_EQ(list.count, 0);
}

TEST(CKKIQFileReadTest, PartialReadsBySkipAndCount)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    const float scf = 9.313510e-10f;
    // These are the integers stored in complete.kiq. The rows below index into them, so they have
    // to change together with the fixture.
    const int stored[] = {0, 32767, -32767, 16384, -1, 100, 8192, -8192};
    struct Case {
        int64_t skip;
        int32_t count;
        double skipTime;  // used when not negative
        int32_t first;
        int32_t n;
        bool end;
    };
    // A count that runs past the end is cut: skipping 5 of 8 points and asking for 100 gives 3. A
    // read that stops exactly at the last sample also sets endOfFile, as skip 7 with count 1
    // shows.
    const Case cases[] = {
        {2, 3, -1, 2, 3, false},
        {5, 100, -1, 5, 3, true},
        {7, 1, -1, 7, 1, true},
        {0, 8, -1, 0, 8, true},
        {0, 2, 3.2e-7, 1, 2, false}, // 1 point at 3.125 MHz, rounded from 1.0
    };
    for (const Case& c : cases) {
        CKKIQFile kiq;
        kiq.partialRead = 1;
        kiq.readByPoints = 1;
        kiq.readPoints = c.count;
        // The reader takes its options from flags, so just one kind of skip is switched on for a
        // row. In the row by time, 3.2e-7 s * 3,125,000 Hz gives 1 point to skip.
        if (c.skipTime >= 0) {
            kiq.skipByTime = 1;
            kiq.skipTime = c.skipTime;
        } else {
            kiq.skipByPoints = 1;
            kiq.skipPoints = c.skip;
        }
        kiq.ReadFromFile(Fixture("complete.kiq").c_str());
        ASSERT_EQ(kiq.numPoints, c.n) << c.skip;
        for (int i = 0; i < c.n; ++i)
            EXPECT_EQ(kiq.data[i], Value(stored[c.first + i], scf)) << c.skip << " " << i;
        // startTime follows the point actually reached, not the time asked for: a first point of 5
        // gives 5 / 3,125,000 = 1.6e-6 s.
        EXPECT_DOUBLE_EQ(kiq.startTime, c.first / 3125000.0);
        EXPECT_EQ(kiq.endOfFile, c.end ? 1 : 0) << c.skip;
    }
}

// One reader used chunk after chunk, as playback reads: a read longer than
// the reader's pieces joins them without a seam, a chunk that fits goes into
// the buffer of the one before without a new allocation, and a failed read
// leaves no samples.
TEST(CKKIQFileReadTest, OneReaderReadsChunkAfterChunk)
{
    lvtest::TempFolder folder;
    const float scf = 9.313510e-10f;
    // This is 786,437 points. The 5 extra points keep the length from being a multiple of a power
    // of two, so the last piece of the read is a short one.
    constexpr int kPoints = 3 * (1 << 18) + 5;
    // The values run through -32767 to 32767 and repeat after 65535 points, not after a power of
    // two. A piece of 2^18 points that was repeated or misplaced would thus show. The product
    // needs 64 bits, as 786,436 * 7919 is about 6.2e9.
    const auto stored = [](int i) { return static_cast<int16_t>(static_cast<int64_t>(i) * 7919 % 65535 - 32767); };
    std::vector<uint8_t> header(CKKIQFile::kHeaderSize);
    CKKIQFile::ComposeHeader(header.data(), true, 3125000.0, 0.0, 0.0, scf);
    std::string bytes(header.begin(), header.end());
    for (int i = 0; i < kPoints; ++i) {
        const auto u = static_cast<uint16_t>(stored(i));
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    const std::string name = folder.File("long.kiq");
    lvtest::WriteWholeFile(name, bytes);
    const auto holds = [&](const CKKIQFile& kiq, int first, int count) {
        // The count is compared first, so the loop does not read past the buffer, or through a
        // null pointer, when a read came out short.
        if (kiq.numPoints != count)
            return false;
        for (int i = 0; i < count; ++i)
            if (kiq.data[i] != Value(stored(first + i), scf))
                return false;
        return true;
    };

    // Reading the whole file first leaves a large buffer in this reader. The allocation counts of
    // the chunks below depend on it, so the order of these steps matters.
    CKKIQFile kiq;
    EXPECT_EQ(kiq.ReadFromFile(name.c_str()), KIQHeaderStatus::Complete);
    EXPECT_TRUE(holds(kiq, 0, kPoints));

    struct Chunk {
        int skip;
        int count; // read
        int allocations;
    };
    // A buffer is kept when at least about half of it is used. The first chunk takes 300,000 of
    // 786,437 points and gets a new one. The last takes the remaining 186,437, more than half of
    // 300,000, and stays in place.
    const Chunk chunks[] = {
        {0, 300000, 1},      // less than half the whole file: a buffer of its own
        {300000, 300000, 0}, // the same size again
        {600000, kPoints - 600000, 0}, // cut at the end, more than half of it in use
    };
    // The options stay set from one read to the next, so the loop changes just skipPoints, as
    // playback would when it moves forward.
    kiq.partialRead = 1;
    kiq.skipByPoints = 1;
    kiq.readByPoints = 1;
    kiq.readPoints = 300000;
    for (const Chunk& c : chunks) {
        kiq.skipPoints = c.skip;
        EXPECT_EQ(lvtest::AllocationsOf([&] { kiq.ReadFromFile(name.c_str()); }), c.allocations) << c.skip;
        EXPECT_TRUE(holds(kiq, c.skip, c.count)) << c.skip;
        EXPECT_DOUBLE_EQ(kiq.startTime, c.skip / 3125000.0);
    }
    EXPECT_EQ(kiq.endOfFile, 1);

    // Skipping as many points as the file holds is already an error, since no point would be left
    // to read. The samples of the preceding chunk must be gone afterwards, so a caller cannot take
    // them for new ones.
    kiq.skipPoints = kPoints;
    EXPECT_TRUE(RaisesError([&] { kiq.ReadFromFile(name.c_str()); },
                            "The number of skip points exceeds the number of points in the file.",
                            "CKKIQFile::ReadFromFile"));
    EXPECT_EQ(kiq.numPoints, 0);
    EXPECT_EQ(kiq.data, nullptr);
}

TEST(CKKIQFileReadTest, ReadsBeyondTwoGibibytes)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    std::vector<std::string> planted = lvtest::ExpectedFact("sparse_big.planted");
    ASSERT_EQ(planted.size(), 4u);
    const int64_t index = std::stoll(planted[0]);
    // This makes sure that the planted samples really lie beyond 2^31 bytes. If the fixture became
    // smaller, the test would otherwise pass without reaching the offsets it is about.
    ASSERT_GT(CKKIQFile::kHeaderSize + 2 * index, int64_t{1} << 31);
    CKKIQFile kiq;
    kiq.partialRead = 1;
    kiq.skipByPoints = 1;
    // Starting one sample early and reading five puts a zero on each side of the three planted
    // values. An offset wrong by one sample therefore shows at either end.
    kiq.skipPoints = index - 1;
    kiq.readByPoints = 1;
    kiq.readPoints = 5;
    EXPECT_EQ(kiq.ReadFromFile(Fixture("sparse_big.kiq").c_str()), KIQHeaderStatus::Complete);
    ASSERT_EQ(kiq.numPoints, 5);
    EXPECT_EQ(kiq.data[0], 0.0f); // a hole of the sparse file
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(kiq.data[i + 1], Value(std::stoi(planted[static_cast<std::size_t>(i + 1)]), kiq.scaleFactor));
    EXPECT_EQ(kiq.data[4], 0.0f);
    EXPECT_DOUBLE_EQ(kiq.startTime, static_cast<double>(index - 1) / 1e6);

    // The same place by time.
    CKKIQFile byTime;
    byTime.partialRead = 1;
    byTime.skipByTime = 1;
    // At this file's rate of 1 MHz a point lasts 1e-6 s, so index / 1e6 seconds leads to the same
    // sample and 3e-6 s gives three points. The third is the planted 32767.
    byTime.skipTime = static_cast<double>(index) / 1e6;
    byTime.readByTime = 1;
    byTime.readTime = 3e-6;
    byTime.ReadFromFile(Fixture("sparse_big.kiq").c_str());
    ASSERT_EQ(byTime.numPoints, 3);
    EXPECT_EQ(byTime.data[2], Value(32767, kiq.scaleFactor));
    EXPECT_EQ(byTime.pointsInFile, std::stoll(lvtest::ExpectedFact("sparse_big.points").at(0)));
}

TEST(CKKIQFileReadTest, Errors)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    lvtest::TempFolder folder;
    struct Case {
        const char* what;
        std::string file;
        int64_t skip;   // partial read when not negative
        int32_t count;
        std::string message;
    };
    std::string shortHeader = lvtest::ReadWholeFile(Fixture("long_header.kiq"));
    // The header gives its own length as 20000 bytes, so a file cut to 18000 ends inside the
    // header.
    shortHeader.resize(18000);
    lvtest::WriteWholeFile(folder.File("short.kiq"), shortHeader);
    // Header lengths of 0 and below.
    std::string zero = lvtest::ReadWholeFile(Fixture("complete.kiq"));
    zero.replace(0, 2, std::string(2, '\0'));
    lvtest::WriteWholeFile(folder.File("zero.kiq"), zero);
    std::string negative = zero;
    // The explicit length of 2 is needed because the first byte is zero and would end a plain C
    // string. Low byte first, 00 80 is 0x8000, which is -32768 as a signed number.
    negative.replace(0, 2, std::string("\x00\x80", 2)); // -32768
    lvtest::WriteWholeFile(folder.File("negative.kiq"), negative);
    // The files with no whole sample are refused here, although GetFileInfo reports them with 0
    // points. A single byte behind the header is not enough, since a sample takes two.
    const Case cases[] = {
        {"header alone", Fixture("header_only.kiq"), -1, 0, "Invalid number of input points."},
        {"half a sample", Fixture("header_plus_one.kiq"), -1, 0, "Invalid number of input points."},
        {"count of 0", Fixture("complete.kiq"), 0, 0, "Invalid number of input points."},
        {"skip at the end", Fixture("complete.kiq"), 8, 1,
         "The number of skip points exceeds the number of points in the file."},
        {"file shorter than its header", folder.File("short.kiq"), -1, 0, "Error reading header from kiq file."},
        {"header length 0", folder.File("zero.kiq"), -1, 0, "Invalid header length in kiq file."},
        {"negative header length", folder.File("negative.kiq"), -1, 0, "Invalid header length in kiq file."},
        {"no file", folder.File("missing.kiq"), -1, 0,
         lvtest::NotThere("Error opening input file.", folder.File("missing.kiq"))},
        // The options are checked before the file is looked for.
        {"negative skip", folder.File("missing.kiq"), -5, 1,
         "Invalid number of points to skip for partial file reading."},
    };
    for (const Case& c : cases) {
        CKKIQFile kiq;
        // Just -1 stands for reading the whole file. The row with -5 must pass this test, so that
        // its negative skip reaches the reader's own check.
        if (c.skip != -1) {
            kiq.partialRead = 1;
            kiq.skipByPoints = 1;
            kiq.skipPoints = c.skip;
            kiq.readByPoints = 1;
            kiq.readPoints = c.count;
        }
        EXPECT_TRUE(RaisesError([&] { kiq.ReadFromFile(c.file.c_str()); }, c.message, "CKKIQFile::ReadFromFile"))
            << c.what;
        // endOfFile must stay 0 after an error, or a loop that reads until the end would take a
        // failed read for a finished one.
        EXPECT_EQ(kiq.endOfFile, 0) << c.what;
    }
    CKKIQFile kiq;
    EXPECT_TRUE(RaisesError([&] { kiq.ReadFromFile(nullptr); }, "Null pointer to input file name.",
                            "CKKIQFile::ReadFromFile"));
}

} // namespace
