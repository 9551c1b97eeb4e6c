// Reading tiq files made by the fixture script in the instruments' style: the
// header values with their units, samples whole and in part, files above
// 2 GiB, and the header's own errors.

#include "recording/CKTIQFile.h"

#include "RecordingFixtures.h"
#include "common/CountAllocations.h"
#include "common/ExpectError.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using lvtest::Fixture;
using lvtest::RaisesError;

// The same digits stand as the Scaling text in instrument.tiq, which InstrumentWith searches for
// further down, so a reader's parsed factor can be compared with this one exactly.
const float kScaling = 1.5258789062E-05f;

// The value a stored integer reads as.
float Value(int64_t stored, float scaling)
{
    // Two roundings, in this order: the integer goes to a float first, and the product is formed
    // in double before it becomes a float again. A stored 16777217 is therefore already 16777216
    // before it is scaled. The tests compare with EXPECT_EQ, so a helper that multiplied the
    // integer directly could differ in the last bit.
    return static_cast<float>(static_cast<double>(static_cast<float>(stored)) * static_cast<double>(scaling));
}

// Turns the fixture script's "re,im" items into integer pairs, the text before the comma first.
// std::stoll throws on text that starts with no number, so a malformed fact ends the test instead
// of giving a wrong expectation.
std::vector<std::pair<int64_t, int64_t>> Pairs(const std::vector<std::string>& items)
{
    std::vector<std::pair<int64_t, int64_t>> pairs;
    for (const std::string& item : items) {
        std::size_t comma = item.find(',');
        pairs.emplace_back(std::stoll(item.substr(0, comma)), std::stoll(item.substr(comma + 1)));
    }
    return pairs;
}

TEST(CKTIQFileReadTest, InstrumentHeaderGivesFileInformation)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    // Expected values are in hertz whatever unit the header uses: the rate of units_khz.tiq is
    // expected as 250e3.
    struct Case {
        const char* file;
        double rate;
        double centerFreq;
        double span;
    };
    // The span expected is the 10 MHz bandwidth where the rate reaches beyond it, as at 10.5e6 and
    // 12.5e6, and the rate itself where the rate is lower or the header gives no bandwidth. A
    // missing centre frequency reads as 0 and is no error.
    const Case cases[] = {
        {"instrument.tiq", 12.5e6, 2400.5e6, 10e6},
        {"units_mhz.tiq", 10.5e6, 2400.5e6, 10e6},
        // A bandwidth of 10 MHz is wider than these rates, which the kiq
        // span table does not list: the span is the rate.
        {"units_khz.tiq", 250e3, 2400.5e6, 250e3},
        {"units_none.tiq", 1e6, 2400.5e6, 1e6},
        {"no_band_no_freq.tiq", 12.5e6, 0.0, 12.5e6},
        {"plain_lf.tiq", 12.5e6, 2400.5e6, 10e6},
        // Values beyond character 1023 of a line, one across two pieces.
        {"one_line.tiq", 12.5e6, 2400.5e6, 10e6},
        {"late_scaling.tiq", 12.5e6, 2400.5e6, 10e6},
        // The sample type does not matter to the file information.
        {"int16_format.tiq", 12.5e6, 2400.5e6, 10e6},
    };
    for (const Case& c : cases) {
        CKFileInfo info;
        // Planted before the call, so that the checks at the end of the loop can tell a field left
        // alone from one that was overwritten.
        info.markerCount = 7;
        info.rbw = 3.0;
        CKTIQFile::GetFileInfo(&info, Fixture(c.file).c_str());
        EXPECT_EQ(info.isComplex, 1) << c.file;
        EXPECT_EQ(info.numPoints, 4) << c.file;
        EXPECT_DOUBLE_EQ(info.sampleRate, c.rate) << c.file;
        EXPECT_DOUBLE_EQ(info.centerFreq, c.centerFreq) << c.file;
        EXPECT_DOUBLE_EQ(info.span, c.span) << c.file;
        EXPECT_TRUE(info.timeOrigin.IsZero()) << c.file;
        // Fields the format does not know stay.
        EXPECT_EQ(info.markerCount, 7) << c.file;
        EXPECT_EQ(info.rbw, 3.0) << c.file;
    }
    // The table has no column for the scale factor, so the value placed late in its line is
    // checked here. It is 2, not the kScaling of the instrument file, so a factor cut off or
    // missed on the way would show.
    CKFileInfo late;
    CKTIQFile::GetFileInfo(&late, Fixture("late_scaling.tiq").c_str());
    EXPECT_EQ(late.scaleFactor, 2.0f);
}

TEST(CKTIQFileReadTest, SamplesAreScaledPairsAfterTheOffset)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    // The expected integers come from the fixture script's facts and not from a second parse of
    // the file, so a wrong sample offset in the reader cannot cancel out.
    const auto pairs = Pairs(lvtest::ExpectedFact("instrument.tiq.pairs"));
    ASSERT_EQ(pairs.size(), 4u);
    // Three layouts of the header around the same four points: each must lead to the same samples
    // and the same times.
    for (const char* file : {"instrument.tiq", "plain_lf.tiq", "one_line.tiq"}) {
        CKTIQFile tiq;
        tiq.ReadFromFile(Fixture(file).c_str());
        ASSERT_EQ(tiq.numPoints, 4) << file;
        EXPECT_EQ(tiq.scaling, kScaling) << file;
        EXPECT_EQ(tiq.pointsInFile, 4) << file;
        EXPECT_DOUBLE_EQ(tiq.sampleRate, 12.5e6) << file;
        EXPECT_DOUBLE_EQ(tiq.centerFreq, 2400.5e6) << file;
        EXPECT_EQ(tiq.startTime, 0.0) << file;
        EXPECT_EQ(tiq.endOfFile, 1) << file;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(tiq.data[i].re, Value(pairs[static_cast<std::size_t>(i)].first, kScaling)) << file << i;
            EXPECT_EQ(tiq.data[i].im, Value(pairs[static_cast<std::size_t>(i)].second, kScaling)) << file << i;
        }
    }

    // Partial: points 1 and 2, by points and by time.
    CKTIQFile part;
    // With partialRead set, a skip and a count choose the samples. Skipping 1 of 4 points and
    // reading 2 gives points 1 and 2, starts at 1/12.5e6 s = 80 ns, and leaves point 3 unread, so
    // endOfFile stays 0.
    part.partialRead = 1;
    part.skipByPoints = 1;
    part.skipPoints = 1;
    part.readByPoints = 1;
    part.readPoints = 2;
    part.ReadFromFile(Fixture("instrument.tiq").c_str());
    ASSERT_EQ(part.numPoints, 2);
    EXPECT_EQ(part.data[0].re, Value(pairs[1].first, kScaling));
    EXPECT_EQ(part.data[1].im, Value(pairs[2].second, kScaling));
    EXPECT_DOUBLE_EQ(part.startTime, 1.0 / 12.5e6);
    EXPECT_EQ(part.endOfFile, 0);

    // skipByPoints is still 1 here with skipPoints at 1, so this also fixes which request wins:
    // 240 ns at 12.5e6 is point 3, and one point is left. Skipping by points would have given
    // three. The 100 points asked for are cut to what the file has, which is no error and sets
    // endOfFile.
    part.skipByTime = 1;
    part.skipTime = 3.0 / 12.5e6;
    part.readPoints = 100;
    part.ReadFromFile(Fixture("instrument.tiq").c_str());
    ASSERT_EQ(part.numPoints, 1);
    EXPECT_EQ(part.data[0].re, Value(pairs[3].first, kScaling));
    EXPECT_EQ(part.endOfFile, 1);
}

// One reader used chunk after chunk, as playback reads: pieces joined without
// a seam, a chunk that fits read into the buffer of the one before, a failed
// read leaving no samples.
TEST(CKTIQFileReadTest, OneReaderReadsChunkAfterChunk)
{
    lvtest::TempFolder folder;
    // 98309 points, so the length is no multiple of 32768 and a read of the whole file ends in a
    // short remainder.
    constexpr int kPoints = 3 * 32768 + 5;
    // Multiples of a scaling that the header's text holds exactly are stored
    // and read back exactly.
    const float scaling = 1.0f / 1024.0f;
    // Stored integers run from -10005 to 10005, with the imaginary part 1000 steps ahead of the
    // real one: point 0 is -10005 and -9005, each over 1024. The real parts repeat after 20011
    // points, which does not divide 32768 or the chunk starts, so samples taken from a place
    // shifted by one of those differ from the expected ones.
    const auto value = [&](int i, int part) { return static_cast<float>((i * 37 + part * 1000) % 20011 - 10005) * scaling; };
    std::vector<CKComplex> samples;
    for (int i = 0; i < kPoints; ++i)
        samples.emplace_back(value(i, 0), value(i, 1));
    const std::string name = folder.File("long.tiq");
    {
        CKTIQFile writer;
        writer.Set(kPoints, samples.data(), 3125000.0, 0.0);
        writer.scaling = scaling;
        writer.WriteToFile(name.c_str());
    }
    // The count is compared before any sample is touched, so a read that came back short or empty
    // gives false and the loop does not index past its buffer.
    const auto holds = [&](const CKTIQFile& tiq, int first, int count) {
        if (tiq.numPoints != count)
            return false;
        for (int i = 0; i < count; ++i)
            if (tiq.data[i].re != value(first + i, 0) || tiq.data[i].im != value(first + i, 1))
                return false;
        return true;
    };

    // This one reader serves the rest of the test. The whole read comes first on purpose: it
    // leaves a buffer for 98309 points, which the first chunk's allocation count depends on.
    CKTIQFile tiq;
    tiq.ReadFromFile(name.c_str());
    EXPECT_TRUE(holds(tiq, 0, kPoints));
    struct Chunk {
        int skip;
        int count;
        int allocations; // sample buffers, raw pieces and the header scan's line buffer
    };
    // 40000 is below half of 98309, so the first chunk takes a new sample buffer. The second has
    // the same size and the last one, 28309 points, is more than half of 40000, so both stay in
    // that buffer and need one allocation less. Reordering the rows or changing the sizes changes
    // the counts.
    const Chunk chunks[] = {
        {0, 40000, 3},     // less than half the whole file: a buffer of its own
        {40000, 40000, 2}, // only the raw piece
        {70000, kPoints - 70000, 2},
    };
    tiq.partialRead = 1;
    tiq.skipByPoints = 1;
    tiq.readByPoints = 1;
    // The count stays at 40000 for all three chunks. The last starts at 70000 and gets the 28309
    // points that remain, which is why endOfFile is expected after the loop.
    tiq.readPoints = 40000;
    for (const Chunk& c : chunks) {
        tiq.skipPoints = c.skip;
        // The number of allocations is compared exactly, so a change to how the reader buffers its
        // header or samples has to be matched in the table.
        EXPECT_EQ(lvtest::AllocationsOf([&] { tiq.ReadFromFile(name.c_str()); }), c.allocations) << c.skip;
        EXPECT_TRUE(holds(tiq, c.skip, c.count)) << c.skip;
    }
    EXPECT_EQ(tiq.endOfFile, 1);

    // A skip equal to the number of points is already refused; the largest skip that reads
    // something is kPoints - 1.
    tiq.skipPoints = kPoints;
    EXPECT_TRUE(RaisesError([&] { tiq.ReadFromFile(name.c_str()); },
                            "The number of skip points exceeds the number of points in the file.",
                            "CKTIQFile::ReadFromFile"));
    // Back to a valid skip, so that the next error can come from the shortened file and not from
    // the request.
    tiq.skipPoints = 0;
    // The header still counts 98309 points of two int32 values, 786472 bytes, while the whole file
    // is now 20000 bytes long.
    lvtest::WriteWholeFile(name, lvtest::ReadWholeFile(name).substr(0, 20000)); // samples cut off
    EXPECT_TRUE(RaisesError([&] { tiq.ReadFromFile(name.c_str()); },
                            "The parameter \"NumberSamples\" in the tiq file is invalid: it counts more samples "
                            "than the file holds.",
                            "CKTIQFile::ReadFromFile"));
    // The reader held samples of the chunk before; after the failed read neither their count nor
    // their buffer may remain, or a caller could take old samples for new ones.
    EXPECT_EQ(tiq.numPoints, 0);
    EXPECT_EQ(tiq.data, nullptr);
}

TEST(CKTIQFileReadTest, SparseFileAbove2GiBReadsAtALargeSkip)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    std::vector<std::string> planted = lvtest::ExpectedFact("sparse_big.tiq.planted");
    // The fact holds the index of the first planted point and then three "re,im" pairs, which
    // makes four items.
    ASSERT_EQ(planted.size(), 4u);
    const int64_t index = std::stoll(planted[0]);
    const auto values = Pairs({planted.begin() + 1, planted.end()});
    CKTIQFile tiq;
    tiq.partialRead = 1;
    tiq.skipByPoints = 1;
    // Starting one point early puts a point of the hole at data[0] and the planted ones at data[1]
    // to data[3], so a position off by one shows on either side.
    tiq.skipPoints = index - 1;
    tiq.readByPoints = 1;
    tiq.readPoints = 5;
    tiq.ReadFromFile(Fixture("sparse_big.tiq").c_str());
    ASSERT_EQ(tiq.numPoints, 5);
    EXPECT_EQ(tiq.pointsInFile, std::stoll(lvtest::ExpectedFact("sparse_big.tiq.points").at(0)));
    EXPECT_EQ(tiq.data[0].re, 0.0f); // a hole of the sparse file
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tiq.data[i + 1].re, Value(values[static_cast<std::size_t>(i)].first, kScaling)) << i;
        EXPECT_EQ(tiq.data[i + 1].im, Value(values[static_cast<std::size_t>(i)].second, kScaling)) << i;
    }
    // The fixture's rate is 1e6, so the start time is the skipped points in microseconds.
    EXPECT_DOUBLE_EQ(tiq.startTime, static_cast<double>(index - 1) / 1e6);

    // The last point of the file.
    tiq.skipPoints = tiq.pointsInFile - 1;
    tiq.ReadFromFile(Fixture("sparse_big.tiq").c_str());
    EXPECT_EQ(tiq.numPoints, 1);
    EXPECT_EQ(tiq.endOfFile, 1);
}

TEST(CKTIQFileReadTest, Errors)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    lvtest::TempFolder folder;
    struct Case {
        const char* file;
        // Whether GetFileInfo fails with the same message. It does not look at the sample type or
        // the number format, so files with those fields wrong or absent still give their
        // information.
        bool infoFails;
        const char* message;
    };
    const Case cases[] = {
        {"int16_format.tiq", false, "Unsupported type in the \"NumberFormat\" field of the tiq file."},
        {"real_type.tiq", false, "Unsupported type in the \"SamplesType\" field of the tiq file."},
        {"no_Scaling.tiq", true, "The parameter \"Scaling\" was not found in the tiq file."},
        {"no_NumberSamples.tiq", true, "The parameter \"NumberSamples\" was not found in the tiq file."},
        {"no_SamplingFrequency.tiq", true, "The parameter \"SamplingFrequency\" was not found in the tiq file."},
        {"no_SamplesType.tiq", false, "The parameter \"SamplesType\" was not found in the tiq file."},
        {"no_NumberFormat.tiq", false, "The parameter \"NumberFormat\" was not found in the tiq file."},
        {"short_data.tiq", true,
         "The parameter \"NumberSamples\" in the tiq file is invalid: it counts more samples than the file holds."},
    };
    for (const Case& c : cases) {
        CKTIQFile tiq;
        EXPECT_TRUE(RaisesError([&] { tiq.ReadFromFile(Fixture(c.file).c_str()); }, c.message,
                                "CKTIQFile::ReadFromFile"))
            << c.file;
        // A refused header must leave the reader empty too, not just raise the error.
        EXPECT_EQ(tiq.numPoints, 0) << c.file;
        CKFileInfo info;
        if (c.infoFails) {
            EXPECT_TRUE(RaisesError([&] { CKTIQFile::GetFileInfo(&info, Fixture(c.file).c_str()); }, c.message,
                                    "CKTIQFile::GetFileInfo"))
                << c.file;
        } else {
            // Called bare: an exception here fails the test, which is the check.
            CKTIQFile::GetFileInfo(&info, Fixture(c.file).c_str());
        }
    }

    // A header cut short: the scan runs out of lines.
    std::string header = lvtest::ReadWholeFile(Fixture("instrument.tiq")).substr(0, 300);
    lvtest::WriteWholeFile(folder.File("cut.tiq"), header);
    CKFileInfo info;
    EXPECT_TRUE(RaisesError([&] { CKTIQFile::GetFileInfo(&info, folder.File("cut.tiq").c_str()); },
                            "Error reading from tiq file.", "CKTIQFile::GetFileInfo"));

    CKTIQFile tiq;
    EXPECT_TRUE(RaisesError([&] { tiq.ReadFromFile(nullptr); }, "Null pointer to input file name."));
    EXPECT_TRUE(RaisesError([&] { tiq.ReadFromFile(folder.File("none.tiq").c_str()); },
                            lvtest::NotThere("Error opening input file.", folder.File("none.tiq")),
                            "CKTIQFile::ReadFromFile"));
    EXPECT_TRUE(RaisesError([&] { CKTIQFile::GetFileInfo(nullptr, Fixture("instrument.tiq").c_str()); },
                            "Null pointer to file info."));
    EXPECT_TRUE(RaisesError([&] { CKTIQFile::GetFileInfo(&info, nullptr); }, "Null pointer to input file name."));
    // The request is checked before the file is opened.
    tiq.partialRead = 1;
    // The file does not exist, yet the error expected is about the missing skip setting; an open
    // attempted first would have given the message of the case above.
    EXPECT_TRUE(RaisesError([&] { tiq.ReadFromFile(folder.File("none.tiq").c_str()); },
                            "Programming error: Either the skip points or skip time must be set."));
    tiq.skipByPoints = 1;
    // The file has points 0 to 3, so 4 is the smallest skip that is refused.
    tiq.skipPoints = 4;
    tiq.readByPoints = 1;
    tiq.readPoints = 1;
    EXPECT_TRUE(RaisesError([&] { tiq.ReadFromFile(Fixture("instrument.tiq").c_str()); },
                            "The number of skip points exceeds the number of points in the file."));
    EXPECT_EQ(tiq.endOfFile, 0);
}

// instrument.tiq with one header text replaced.
std::string InstrumentWith(const std::string& from, const std::string& to)
{
    // Replaces the first place where the text occurs. EXPECT is used because ASSERT cannot stand
    // in a function that returns a value; when the text is absent the test is marked failed and
    // the bytes come back unchanged. A replacement of another length moves the samples, so the
    // header's offset no longer points at them.
    std::string bytes = lvtest::ReadWholeFile(Fixture("instrument.tiq"));
    const std::size_t at = bytes.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? bytes : bytes.replace(at, from.size(), to);
}

TEST(CKTIQFileReadTest, HeaderNumbersBeyondTheirRangeAreRefused)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    lvtest::TempFolder folder;
    const std::string offset = lvtest::ExpectedFact("instrument.tiq.offset").at(0);
    // The header writes the offset with nine digits, so the fact is padded to match: 400 would
    // become 000000400. The fact must have at most nine digits, because the subtraction is
    // unsigned.
    const std::string offsetField = "offset=\"" + std::string(9 - offset.size(), '0') + offset;
    struct Case {
        const char* what;
        std::string bytes;
        // Points to skip in a partial read; -1 asks for the whole file.
        int64_t skip;
        const char* message;
        bool infoFails;
    };
    const char* const kCountBeyond =
        "The parameter \"NumberSamples\" in the tiq file is invalid: it counts more samples than the file holds.";
    const char* const kScalingInvalid = "The parameter \"Scaling\" in the tiq file is invalid: it is no scale "
                                        "factor (a finite number, not negative, that keeps every sample within "
                                        "1e+14).";
    // The numbers sit where plain arithmetic breaks. A point takes 8 bytes, so a skip of 2^61
    // points is 2^64 bytes, which wraps to 0 in 64 bits and would look like no skip at all. The
    // scaling 1.6e29 times 2^31 is about 3.44e38, just over the largest float of about 3.40e38.
    const Case cases[] = {
        // The offset plus the skipped bytes is beyond any 64-bit position.
        {"largest offset, skip 1", InstrumentWith(offsetField, "offset=\"9223372036854775807"), 1,
         "Error reading from tiq file.", false},
        {"largest offset, whole", InstrumentWith(offsetField, "offset=\"9223372036854775807"), -1,
         "Error reading from tiq file.", false},
        {"offset beyond the file", InstrumentWith(offsetField, "offset=\"000100000"), 1,
         "Error reading from tiq file.", false},
        // A count beyond the data after the offset.
        {"huge count and skip", InstrumentWith(">4<", ">9223372036854775807<"), int64_t(1) << 61,
         kCountBeyond, true},
        {"largest count and skip", InstrumentWith(">4<", ">9223372036854775807<"), INT64_MAX - 1,
         kCountBeyond, true},
        // A finite scaling whose product with the largest int32 is not.
        {"scaling 3e38", InstrumentWith("1.5258789062E-05", "3e38"), 1, kScalingInvalid, true},
        {"scaling 1.6e29", InstrumentWith("1.5258789062E-05", "1.6e29"), -1, kScalingInvalid, true},
    };
    const std::string name = folder.File("tampered.tiq");
    for (const Case& c : cases) {
        lvtest::WriteWholeFile(name, c.bytes);
        CKTIQFile tiq;
        // For a whole read this turns the request off, so the -1 stored in skipPoints below is not
        // used as a position.
        tiq.partialRead = c.skip >= 0 ? 1 : 0;
        tiq.skipByPoints = 1;
        tiq.skipPoints = c.skip;
        tiq.readByPoints = 1;
        tiq.readPoints = 2;
        EXPECT_TRUE(RaisesError([&] { tiq.ReadFromFile(name.c_str()); }, c.message, "CKTIQFile::ReadFromFile"))
            << c.what;
        EXPECT_EQ(tiq.numPoints, 0) << c.what;
        CKFileInfo info;
        // Rows with a bad offset make no claim about GetFileInfo; their errors are expected from
        // reading samples.
        if (c.infoFails) {
            EXPECT_TRUE(RaisesError([&] { CKTIQFile::GetFileInfo(&info, name.c_str()); }, c.message,
                                    "CKTIQFile::GetFileInfo"))
                << c.what;
        }
    }

    // A large scaling within the bound (the largest int32 at 9.7e13) reads
    // every integer as it is; beyond it, the scaling is refused.
    const auto pairs = Pairs(lvtest::ExpectedFact("instrument.tiq.pairs"));
    // The new text has 16 characters like the one it replaces, so the samples stay at the header's
    // offset. The factor 4.5e4 lies just under the limit: 1e14 over 2^31 is about 46566.
    lvtest::WriteWholeFile(name, InstrumentWith("1.5258789062E-05", "4.500000000E+004"));
    CKTIQFile large;
    large.ReadFromFile(name.c_str());
    ASSERT_EQ(large.numPoints, 4);
    EXPECT_EQ(large.scaling, 4.5e4f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(large.data[i].re, Value(pairs[static_cast<std::size_t>(i)].first, 4.5e4f)) << i;
        EXPECT_TRUE(std::isfinite(large.data[i].re) && std::isfinite(large.data[i].im)) << i;
    }
}

TEST(CKTIQFileReadTest, NameTest)
{
    // The ending is matched without regard to case and at the end of the whole path, so a folder
    // named x.tiq does not make rec.bin a tiq file. A null name is answered with false and raises
    // no error.
    EXPECT_TRUE(CKTIQFile::IsTIQFile("/data/rec.TiQ"));
    EXPECT_FALSE(CKTIQFile::IsTIQFile("/data/x.tiq/rec.bin"));
    EXPECT_FALSE(CKTIQFile::IsTIQFile(nullptr));
}

} // namespace
