// Samples of kiq files made by the fixture script: the header status, whole
// and partial reads, files above 2 GiB.

#include "recording/CKKIQFile.h"

#include "RecordingFixtures.h"
#include "common/ExpectError.h"
#include "common/TempFolder.h"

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
    return static_cast<float>(stored) * static_cast<float>(static_cast<double>(scf) * 65536.0);
}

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
    ASSERT_GE(rates.size(), 9u);
    for (const std::vector<std::string>& row : rates) {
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
            EXPECT_EQ(kiq.ReadFromFile(file.c_str()), status) << prefix << what;
            EXPECT_EQ(kiq.sampleRate, 3125000.0) << prefix << what;
            EXPECT_EQ(kiq.span, 2e6) << prefix << what;
            CKKIQFile::GetFileInfo(file.c_str(), &info);
            EXPECT_EQ(info.sampleRate, 3125000.0) << prefix << what;
            EXPECT_EQ(info.span, 2e6) << prefix << what;
        }

        const std::string both = Fixture("absurd_both_" + k + ".kiq");
        CKKIQFile none;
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
        ASSERT_EQ(scf.numPoints, 1) << what;
        EXPECT_FLOAT_EQ(scf.data[0], 1.0f) << what;
        CKFileInfo info;
        CKKIQFile::GetFileInfo(Fixture("absurd_scf_" + k + ".kiq").c_str(), &info);
        EXPECT_EQ(info.scaleFactor, CKKIQFile::kDefaultScaleFactor) << what;

        CKKIQFile center;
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
    ASSERT_EQ(kiq.numPoints, static_cast<int>(stored.size()));
    for (int i = 0; i < kiq.numPoints; ++i)
        EXPECT_EQ(kiq.data[i], Value(std::stoi(stored[static_cast<std::size_t>(i)]), scf)) << i;
    EXPECT_EQ(kiq.scaleFactor, scf);
    EXPECT_EQ(kiq.startTime, 0.0);
    EXPECT_TRUE(kiq.timeOrigin.IsZero());

    // Without SCF the default makes a stored 32767 read as 1.0.
    CKKIQFile noScf;
    EXPECT_EQ(noScf.ReadFromFile(Fixture("no_scf_no_center.kiq").c_str()), KIQHeaderStatus::NoCenterFreq);
    EXPECT_EQ(noScf.scaleFactor, CKKIQFile::kDefaultScaleFactor);
    EXPECT_FLOAT_EQ(noScf.data[0], 1.0f);

    // A longer header: samples from its end, fields where they always are.
    CKKIQFile longer;
    EXPECT_EQ(longer.ReadFromFile(Fixture("long_header.kiq").c_str()), KIQHeaderStatus::Complete);
    EXPECT_EQ(longer.headerLength, 20000);
    ASSERT_EQ(longer.numPoints, 3);
    EXPECT_EQ(longer.data[0], Value(-32767, scf));
    EXPECT_EQ(longer.data[1], Value(32767, scf));
    EXPECT_EQ(longer.data[2], Value(3, scf));
    EXPECT_EQ(longer.markerCount, 1);

    // Scale factors up to the limit are used as they stand (those beyond it
    // count as missing: AbsurdNumbersCountAsMissingFields).
    for (const auto& [file, factor] : {std::pair{"scf_near_limit.kiq", 1.5e29f},
                                       std::pair{"scf_negative_near_limit.kiq", -1.5e29f}}) {
        CKKIQFile large;
        EXPECT_EQ(large.ReadFromFile(Fixture(file).c_str()), KIQHeaderStatus::Complete) << file;
        EXPECT_EQ(large.scaleFactor, factor) << file;
        ASSERT_EQ(large.numPoints, 2) << file;
        EXPECT_EQ(large.data[0], Value(32767, factor)) << file;
        EXPECT_EQ(large.data[1], Value(-32768, factor)) << file;
        EXPECT_TRUE(std::isfinite(large.data[1]) && std::fabs(large.data[1]) > 3e38f) << file;
    }
}

TEST(CKKIQFileReadTest, PartialReadsBySkipAndCount)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    const float scf = 9.313510e-10f;
    const int stored[] = {0, 32767, -32767, 16384, -1, 100, 8192, -8192};
    struct Case {
        int64_t skip;
        int32_t count;
        double skipTime;  // used when not negative
        int32_t first;
        int32_t n;
        bool end;
    };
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
        EXPECT_DOUBLE_EQ(kiq.startTime, c.first / 3125000.0);
        EXPECT_EQ(kiq.endOfFile, c.end ? 1 : 0) << c.skip;
    }
}

TEST(CKKIQFileReadTest, ReadsBeyondTwoGibibytes)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    std::vector<std::string> planted = lvtest::ExpectedFact("sparse_big.planted");
    ASSERT_EQ(planted.size(), 4u);
    const int64_t index = std::stoll(planted[0]);
    ASSERT_GT(CKKIQFile::kHeaderSize + 2 * index, int64_t{1} << 31);
    CKKIQFile kiq;
    kiq.partialRead = 1;
    kiq.skipByPoints = 1;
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
        const char* message;
    };
    std::string shortHeader = lvtest::ReadWholeFile(Fixture("long_header.kiq"));
    shortHeader.resize(18000);
    lvtest::WriteWholeFile(folder.File("short.kiq"), shortHeader);
    // A header that ends inside the text area or before the marker area.
    std::string inFields = lvtest::ReadWholeFile(Fixture("complete.kiq"));
    inFields.replace(0, 2, std::string("\x64\x00", 2)); // 100
    lvtest::WriteWholeFile(folder.File("in_fields.kiq"), inFields);
    std::string beforeMarkers = inFields;
    beforeMarkers.replace(0, 2, std::string("\xff\x0b", 2)); // 3071
    lvtest::WriteWholeFile(folder.File("before_markers.kiq"), beforeMarkers);
    const Case cases[] = {
        {"header alone", Fixture("header_only.kiq"), -1, 0, "Invalid number of input points."},
        {"half a sample", Fixture("header_plus_one.kiq"), -1, 0, "Invalid number of input points."},
        {"count of 0", Fixture("complete.kiq"), 0, 0, "Invalid number of input points."},
        {"skip at the end", Fixture("complete.kiq"), 8, 1,
         "The number of skip points exceeds the number of points in the file."},
        {"file shorter than its header", folder.File("short.kiq"), -1, 0, "Error reading header from kiq file."},
        {"header length inside the fields", folder.File("in_fields.kiq"), -1, 0, "Invalid header length in kiq file."},
        {"header length before the markers", folder.File("before_markers.kiq"), -1, 0,
         "Invalid header length in kiq file."},
        {"no file", folder.File("missing.kiq"), -1, 0, "Error opening input file."},
        // The options are checked before the file is looked for.
        {"negative skip", folder.File("missing.kiq"), -5, 1,
         "Invalid number of points to skip for partial file reading."},
    };
    for (const Case& c : cases) {
        CKKIQFile kiq;
        if (c.skip != -1) {
            kiq.partialRead = 1;
            kiq.skipByPoints = 1;
            kiq.skipPoints = c.skip;
            kiq.readByPoints = 1;
            kiq.readPoints = c.count;
        }
        EXPECT_TRUE(RaisesError([&] { kiq.ReadFromFile(c.file.c_str()); }, c.message, "CKKIQFile::ReadFromFile"))
            << c.what;
        EXPECT_EQ(kiq.endOfFile, 0) << c.what;
    }
    CKKIQFile kiq;
    EXPECT_TRUE(RaisesError([&] { kiq.ReadFromFile(nullptr); }, "Null pointer to input file name.",
                            "CKKIQFile::ReadFromFile"));
}

} // namespace
