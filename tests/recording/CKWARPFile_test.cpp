// WARP pairs: names, headers decoded by java.beans.XMLDecoder and written by
// XMLEncoder, the fixture script's headers (decimation, start time, markers),
// the byte conversion both ways, partial reads and errors.

#include "recording/CKWARPFile.h"

#include "InteropTools.h"
#include "RecordingFixtures.h"
#include "common/ExpectError.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using lvtest::Fixture;
using lvtest::RaisesError;

// Callers pass temporary vectors, as in Block({{1.0f, 1.0f}}, 1.0), which are gone by the time the
// block is written, so the array has to hold its own copy of the samples.
std::unique_ptr<CKCArrayTD> Block(const std::vector<CKComplex>& samples, double rate)
{
    auto block = std::make_unique<CKCArrayTD>();
    block->Set(static_cast<int>(samples.size()), samples.data(), rate, 0.0);
    return block;
}

// ReadData needs the values from ReadHeader and the count from ReadNumDataPoints, so both run
// first. The name may be that of the header, that of the data file or the bare base name. A new
// CKWARPFile for each call means that no partial-read setting is carried from one read to the
// next.
std::unique_ptr<CKCArrayTD> ReadAll(const std::string& name, bool nullDC = false)
{
    CKWARPFile file;
    file.SetFileName(name.c_str());
    file.ReadHeader();
    file.ReadNumDataPoints();
    file.nullDCOffset = nullDC ? 1 : 0;
    return file.ReadData();
}

TEST(CKWARPFileTest, NamesAddressThePair)
{
    EXPECT_EQ(CKWARPFile::MakeHeaderFileName("/data/rec.wdf"), "/data/rec.whr");
    EXPECT_EQ(CKWARPFile::MakeDataFileName("/data/rec.whr"), "/data/rec.wdf");
    EXPECT_EQ(CKWARPFile::MakeBaseFileName("/data/rec"), "/data/rec");
    // Only the last extension goes: the dot in the folder run.v2 and the one inside rec.x both
    // stay.
    EXPECT_EQ(CKWARPFile::MakeBaseFileName("/data/run.v2/rec.x.whr"), "/data/run.v2/rec.x");
    // The folder is 502 characters long and the whole path 510, while each component stays at 250.
    // A short fixed-size path buffer would cut the result.
    std::string longFolder = "/" + std::string(250, 'f') + "/" + std::string(250, 'g');
    EXPECT_EQ(CKWARPFile::MakeDataFileName((longFolder + "/rec.whr").c_str()), longFolder + "/rec.wdf");
    // The extension is compared without regard to case, and IsWARPFile accepts either half of the
    // pair.
    EXPECT_TRUE(CKWARPFile::IsWARPFile("/d/REC.WHR"));
    EXPECT_TRUE(CKWARPFile::IsDataFile("/d/rec.Wdf"));
    EXPECT_FALSE(CKWARPFile::IsHeaderFile("/d/rec.wdf"));
    // The extension must belong to the last path component; a folder named x.whr does not make
    // rec.bin a WARP file.
    EXPECT_FALSE(CKWARPFile::IsWARPFile("/d/x.whr/rec.bin"));
    // The Is... query answers false for a null name, while the Make... functions and SetFileName
    // raise an error.
    EXPECT_FALSE(CKWARPFile::IsWARPFile(nullptr));
    EXPECT_TRUE(RaisesError([] { CKWARPFile::MakeHeaderFileName(nullptr); }, "Null pointer to file name."));
    CKWARPFile file;
    EXPECT_TRUE(RaisesError([&] { file.SetFileName(nullptr); }, "Null poiinter to file name.",
                            "CKWARPFile::SetFileName"));
}

TEST(CKWARPFileTest, HeaderIsExactAndJavaDecodesIt)
{
    lvtest::TempFolder folder;
    // A name that XML must escape.
    const std::string base = folder.File("r&d <1> 'a\"b'");
    CKWARPFile writer;
    writer.SetFileName((base + ".whr").c_str());
    // The header stores the rate as a whole number in a long element, so 1000000.4 is written as
    // 1000000.
    writer.sampleRate = 1000000.4;
    writer.scaleFactor = 1.0f;
    CKDateTime origin;
    // The fields go in as day, month, year, hour, minute, second. startTime has whole seconds
    // only, and the fraction is dropped and not rounded: 9.75 s gives 09, so the text is
    // 20231231140709.
    origin.Set(31, 12, 2023, 14, 7, 9.75);
    writer.SetTimeOrigin(&origin);
    writer.WriteHeader();
    const std::string text = lvtest::ReadWholeFile(base + ".whr");
    // The comparison is byte for byte, so it also fixes the CRLF line ends, the property order and
    // the three-digit exponent of the scale factor. captureFileName holds the data file's name
    // without its folder, with the five XML special characters escaped.
    EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                    "<java version=\"1.7.0\" class=\"java.beans.XMLDecoder\">\r\n"
                    "<object class=\"warpMetadata\">\r\n"
                    "<void property=\"captureFileName\">\r\n"
                    "<string>r&amp;d &lt;1&gt; &apos;a&quot;b&apos;.wdf</string>\r\n"
                    "</void>\r\n"
                    "<void property=\"sampleRate\">\r\n<long>1000000</long>\r\n</void>\r\n"
                    "<void property=\"decimation\">\r\n<int>1</int>\r\n</void>\r\n"
                    "<void property=\"scaleFactor\">\r\n<float>1.000000e+000</float>\r\n</void>\r\n"
                    "<void property=\"startTime\">\r\n<string>20231231140709</string>\r\n</void>\r\n"
                    "</object>\r\n</java>\r\n");

    // Without a time origin, or with an all-zero one, no startTime.
    CKWARPFile plain;
    plain.SetFileName(folder.File("plain").c_str());
    plain.sampleRate = 2.5e6;
    plain.scaleFactor = 0.5f;
    plain.WriteHeader();
    EXPECT_EQ(lvtest::ReadWholeFile(folder.File("plain.whr")).find("startTime"), std::string::npos);
    CKDateTime zero;
    // The second WriteHeader replaces the first file. An origin that is set but all zero counts as
    // no origin, so the property is left out and no made-up date is written.
    plain.SetTimeOrigin(&zero);
    plain.WriteHeader();
    EXPECT_EQ(lvtest::ReadWholeFile(folder.File("plain.whr")).find("startTime"), std::string::npos);

    // The exact text is checked before this point, so that part does not depend on a JDK being
    // installed.
    LV_REQUIRE_TOOL(lvtest::HaveCommand("javac") && lvtest::HaveCommand("java"),
                    "javac and java (default-jdk-headless, from scripts/deps)");
    std::string output;
    ASSERT_TRUE(lvtest::CompileJavaTools(folder.path, output)) << output;
    // The classes were compiled into the temporary folder, hence the class path. The quoting
    // matters for the header name, which contains spaces, an ampersand, angle brackets and both
    // kinds of quote.
    ASSERT_EQ(lvtest::RunCommand("java -cp " + lvtest::ShellQuote(folder.path) + " WarpHeaderTool decode " +
                                     lvtest::ShellQuote(base + ".whr"),
                                 output),
              0)
        << output;
    lvtest::Facts facts = lvtest::ParseFacts(output);
    EXPECT_EQ(lvtest::First(facts, "class").at(0), "warpMetadata");
    // The decoder gives back the unescaped name, which shows that the escaping in the header is
    // undone exactly.
    EXPECT_EQ(lvtest::First(facts, "captureFileName").at(0), "r&d <1> 'a\"b'.wdf");
    EXPECT_EQ(lvtest::First(facts, "sampleRate").at(0), "1000000");
    EXPECT_EQ(lvtest::First(facts, "decimation").at(0), "1");
    EXPECT_EQ(lvtest::First(facts, "scaleFactor").at(0), "1.0");
    EXPECT_EQ(lvtest::First(facts, "startTime").at(0), "20231231140709");
    // WriteHeader writes no markers property, so the decoded object has none.
    EXPECT_EQ(lvtest::First(facts, "markers").at(0), "null");
}

TEST(CKWARPFileTest, HeaderWrittenByJavaReadsBack)
{
    LV_REQUIRE_TOOL(lvtest::HaveCommand("javac") && lvtest::HaveCommand("java"),
                    "javac and java (default-jdk-headless, from scripts/deps)");
    lvtest::TempFolder folder;
    std::string output;
    ASSERT_TRUE(lvtest::CompileJavaTools(folder.path, output)) << output;
    const std::string header = folder.File("encoded.whr");
    ASSERT_EQ(lvtest::RunCommand("java -cp " + lvtest::ShellQuote(folder.path) + " WarpHeaderTool encode " +
                                     lvtest::ShellQuote(header),
                                 output),
              0)
        << output;
    // One byte is one sample, centred on 0x80: these three are 0, one step up and one step down.
    // The encoder tool makes only the header, so the data file is written here.
    lvtest::WriteWholeFile(folder.File("encoded.wdf"), std::string("\x80\x81\x7f", 3));

    CKWARPFile file;
    file.SetFileName(header.c_str());
    CKFileInfo info;
    // GetFileInfo must leave the resolution bandwidth alone, since a WARP header does not give
    // one. The 4.0 set here has to be there afterwards.
    info.rbw = 4.0;
    file.GetFileInfo(&info);
    EXPECT_EQ(info.isComplex, 0);
    // The count comes from the size of the data file, three bytes; GetFileInfo needs no earlier
    // ReadHeader or ReadNumDataPoints.
    EXPECT_EQ(info.numPoints, 3);
    EXPECT_EQ(info.sampleRate, 250000.0);
    EXPECT_EQ(info.span, 250000.0);
    EXPECT_EQ(info.centerFreq, 0.0);
    EXPECT_EQ(info.scaleFactor, 2.0f);
    EXPECT_EQ(info.rbw, 4.0);
    EXPECT_EQ(info.timeOrigin.Format(), "31-Dec-2023 23:59:58.000000");

    file.ReadMarkers();
    // These two checks stop the test, because the lines after them go through the pointer and
    // index the first three items.
    ASSERT_NE(file.markers, nullptr);
    ASSERT_EQ(file.markers->count, 3);
    EXPECT_EQ(file.markers->items[0], 512);
    EXPECT_EQ(file.markers->items[1], 1024);
    EXPECT_EQ(file.markers->items[2], 8192);

    std::unique_ptr<CKCArrayTD> samples = ReadAll(header);
    ASSERT_EQ(samples->numPoints, 3);
    // Byte 0x81 is one step above the middle: (129 - 128) * 0.002 * scale 2.0 = 0.004.
    EXPECT_EQ(samples->data[1].re, 0.004f);
    EXPECT_EQ(samples->sampleRate, 250000.0);
}

TEST(CKWARPFileTest, FixtureHeaders)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    struct Case {
        const char* name;
        double rate;
        float scale;
        const char* origin; // empty: all zero
    };
    // warp_dec4 reports a quarter of the 1 MHz that the others give, while warp_dec0 and
    // warp_decneg keep the full rate. Of the start time cases only warp_start_ok yields a date;
    // the other three are not errors, they just leave the origin all zero.
    const Case cases[] = {
        {"warp_dec4", 250000.0, 2.0f, ""},
        {"warp_dec0", 1e6, 1.0f, ""},
        {"warp_decneg", 1e6, 1.0f, ""},
        {"warp_start_ok", 1e6, 1.0f, "31-Dec-2023 23:59:58.000000"},
        {"warp_start_13", 1e6, 1.0f, ""},
        {"warp_start_15", 1e6, 1.0f, ""},
        {"warp_start_month13", 1e6, 1.0f, ""},
    };
    for (const Case& c : cases) {
        CKWARPFile file;
        // The name given is that of the data file; the header is found through the pair.
        file.SetFileName(Fixture(std::string(c.name) + ".wdf").c_str());
        CKFileInfo info;
        file.GetFileInfo(&info);
        EXPECT_EQ(info.sampleRate, c.rate) << c.name;
        EXPECT_EQ(info.span, c.rate) << c.name;
        EXPECT_EQ(info.centerFreq, 0.0) << c.name;
        EXPECT_EQ(info.isComplex, 0) << c.name;
        EXPECT_EQ(info.numPoints, 4) << c.name;
        EXPECT_EQ(info.scaleFactor, c.scale) << c.name;
        if (*c.origin) {
            EXPECT_EQ(info.timeOrigin.Format(), c.origin) << c.name;
        } else {
            EXPECT_TRUE(info.timeOrigin.IsZero()) << c.name;
        }
        // GetFileInfo filled the caller's struct; ReadHeader has to put the same values into the
        // file object itself.
        file.ReadHeader();
        EXPECT_EQ(file.sampleRate, c.rate) << c.name;
        EXPECT_EQ(file.span, c.rate) << c.name;
        // The origin object exists after ReadHeader even when the header gave no usable start
        // time, so a reader tests its value and not the pointer.
        ASSERT_NE(file.timeOrigin, nullptr) << c.name;
    }

    struct Markers {
        const char* name;
        std::vector<int64_t> indexes;
    };
    // Reading stops at the first index that is missing or does not fit, and what was read before
    // it is kept. The list object exists even when it ends up empty, as for warp_markers_big.
    const Markers markerCases[] = {
        {"warp_markers", {512, 1024, 8192}},
        {"warp_markers_gap", {512}},     // the element for index 1 is missing
        {"warp_markers_big", {}},        // the first index would not fit 64 bits
    };
    for (const Markers& m : markerCases) {
        CKWARPFile file;
        file.SetFileName(Fixture(m.name).c_str());
        file.ReadMarkers();
        ASSERT_NE(file.markers, nullptr) << m.name;
        ASSERT_EQ(file.markers->count, static_cast<int>(m.indexes.size())) << m.name;
        for (std::size_t i = 0; i < m.indexes.size(); ++i)
            EXPECT_EQ(file.markers->items[i], m.indexes[i]) << m.name << i;
    }
    // A header without markers keeps an earlier list.
    CKWARPFile file;
    file.SetFileName(Fixture("warp_markers").c_str());
    file.ReadMarkers();
    // The same object is pointed at another pair, and neither SetFileName nor ReadMarkers clears
    // the three markers it already has.
    file.SetFileName(Fixture("warp_dec4").c_str());
    file.ReadMarkers();
    ASSERT_NE(file.markers, nullptr);
    EXPECT_EQ(file.markers->count, 3);
}

TEST(CKWARPFileTest, BytesConvertBothWays)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    std::unique_ptr<CKCArrayTD> bytes = ReadAll(Fixture("warp_bytes"));
    ASSERT_EQ(bytes->numPoints, 3);
    // At scale 1 the range is not symmetric: byte 0 is (0 - 128) * 0.002 = -0.256, byte 128 is 0,
    // and byte 255 is (255 - 128) * 0.002 = 0.254.
    EXPECT_EQ(bytes->data[0].re, -0.256f);
    EXPECT_EQ(bytes->data[1].re, 0.0f);
    EXPECT_EQ(bytes->data[2].re, 0.254f);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(bytes->data[i].im, 0.0f);
    EXPECT_EQ(bytes->freqOrigin, 0.0);

    std::unique_ptr<CKCArrayTD> dc = ReadAll(Fixture("warp_dc"), true);
    ASSERT_EQ(dc->numPoints, 4);
    // Three equal samples and one that is 0.008 higher have a mean 0.002 above the three. Removing
    // it leaves -0.002 three times and 0.006 once, which add up to 0.
    const float wanted[] = {-0.002f, -0.002f, -0.002f, 0.006f};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(dc->data[i].re, wanted[i], 1e-9f) << i;

    // The largest scale factor (the byte 255 at 9.9e13): removing the mean
    // of 300 equal samples leaves 0, to the float's resolution.
    lvtest::TempFolder folder;
    // This header has just the two required properties, no XML declaration or enclosing object,
    // and bare LF line ends. The reader has to accept that.
    lvtest::WriteWholeFile(folder.File("huge.whr"), "<void property=\"sampleRate\">\n<long>1000</long>\n</void>\n"
                                                    "<void property=\"scaleFactor\">\n<float>1.9e14</float>\n</void>\n");
    lvtest::WriteWholeFile(folder.File("huge.wdf"), std::string(300, '\xff'));
    std::unique_ptr<CKCArrayTD> huge = ReadAll(folder.File("huge.whr"), true);
    ASSERT_EQ(huge->numPoints, 300);
    // Each sample is 127 * 0.002 * 1.9e14, about 4.8e13. Floats of that size are 2^22, about
    // 4.2e6, apart, so the limit of 2e7 allows fewer than five such steps of rounding.
    for (int i = 0; i < 300; ++i)
        ASSERT_LE(std::fabs(huge->data[i].re), 2e7f) << i;

    CKWARPFile writer;
    writer.SetFileName(folder.File("back").c_str());
    writer.scaleFactor = 1.0f;
    writer.sampleRate = 1e6;
    writer.WriteHeader();
    // Divided by the 0.002 step and moved up by 128, these give the bytes 0x00, 0x80 and 0xff. The
    // imaginary part of 5.0 has no place in the file.
    auto first = Block({{-0.256f, 5.0f}, {0.0f, 5.0f}, {0.254f, 5.0f}}, 1e6);
    writer.WriteData(first.get());
    // A second object appends with just a name and a scale factor set; it neither reads the header
    // nor writes it again.
    CKWARPFile later;
    later.SetFileName(folder.File("back.wdf").c_str());
    later.scaleFactor = 1.0f;
    // 1.0 is 500 steps and is held at 255, and -1.0 is held at 0. 0.001 is half a step and goes to
    // 0, byte 0x80; 0.003 is one and a half and goes to 2, byte 0x82. A NaN is stored as the
    // middle value, 0x80.
    auto second = Block({{1.0f, 0.0f}, {-1.0f, 0.0f}, {0.001f, 0.0f}, {0.003f, 0.0f}, {std::nanf(""), 0.0f}}, 1e6);
    later.AppendData(second.get());
    // The length is given explicitly because the expected bytes contain zeros, the first one
    // included; without it the string would end at once.
    EXPECT_EQ(lvtest::ReadWholeFile(folder.File("back.wdf")),
              std::string("\x00\x80\xff\xff\x00\x80\x82\x80", 8)); // 0.5 and 1.5 steps: ties to even

    // The Q channel does not survive.
    std::unique_ptr<CKCArrayTD> back = ReadAll(folder.File("back.whr"));
    // The header was written before the append and holds no count, so all 3 + 5 samples are found
    // through the file size.
    ASSERT_EQ(back->numPoints, 8);
    EXPECT_EQ(back->data[0].re, -0.256f);
    EXPECT_EQ(back->data[0].im, 0.0f);
    EXPECT_EQ(back->data[2].re, 0.254f);
}

TEST(CKWARPFileTest, PartialReads)
{
    lvtest::TempFolder folder;
    std::string data;
    // Sample i holds byte i, so a value read back tells which position it came from.
    for (int i = 0; i < 256; ++i)
        data += static_cast<char>(i);
    lvtest::WriteWholeFile(folder.File("p.wdf"), data);
    CKWARPFile writer;
    writer.SetFileName(folder.File("p").c_str());
    writer.sampleRate = 1000.0;
    writer.scaleFactor = 1.0f;
    // Writing the header must not touch the data file that is already there; the count of 256
    // below depends on it.
    writer.WriteHeader();

    CKWARPFile file;
    file.SetFileName(folder.File("p.whr").c_str());
    file.ReadHeader();
    file.ReadNumDataPoints();
    EXPECT_EQ(file.numPoints, 256);
    // The skip and length settings count only with partialRead on. At 1000 Hz, skipping 0.2 s
    // means 200 points, so the first byte read is 200, or 0.144, and the block starts at 0.2 s.
    // Points 200 to 202 leave more to come, so endOfFile stays 0.
    file.partialRead = 1;
    file.skipByTime = 1;
    file.skipTime = 0.2;
    file.readByPoints = 1;
    file.readPoints = 3;
    std::unique_ptr<CKCArrayTD> part = file.ReadData();
    ASSERT_EQ(part->numPoints, 3);
    EXPECT_EQ(part->data[0].re, static_cast<float>(200 - 128) * 0.002f);
    EXPECT_DOUBLE_EQ(part->startTime, 0.2);
    EXPECT_EQ(file.endOfFile, 0);
    // readByPoints is still on, and the time takes precedence over it: 1.0 s asks for 1000 points.
    // Each read starts again from the skip position and not where the last one ended, so 256 - 200
    // = 56 points are left. Asking for too much shortens the block and sets endOfFile; it is not
    // an error.
    file.readByTime = 1;
    file.readTime = 1.0;
    EXPECT_EQ(file.ReadData()->numPoints, 56);
    EXPECT_EQ(file.endOfFile, 1);
}

// A block of a playback chunk's size (written past the cache) holds the same
// values as any other, and a read into an array that holds one keeps its
// buffer, with or without the mean removed.
TEST(CKWARPFileTest, ABigBlockReadsIntoTheArraysOwnBuffer)
{
    lvtest::TempFolder folder;
    constexpr int kPoints = 1 << 23; // 64 MiB of complex samples
    std::string data(kPoints, '\0');
    double sum = 0.0;
    for (int i = 0; i < kPoints; ++i) {
        // The values go up by 7 from one sample to the next, and by one more at each 4096-byte
        // boundary. Data that lands 4096 samples off is therefore wrong by a step and does not
        // pass as a repeat of the same pattern.
        data[static_cast<std::size_t>(i)] = static_cast<char>((i * 7 + i / 4096) & 0xff);
        // The sum is kept in double, as a float total would lose precision over eight million
        // terms. Each run of 4096 holds every byte value 16 times, so the mean is (127.5 - 128) *
        // 0.002 = -0.001, far enough from 0 to show whether it was removed.
        sum += static_cast<float>(((i * 7 + i / 4096) & 0xff) - 128) * 0.002f;
    }
    lvtest::WriteWholeFile(folder.File("big.wdf"), data);
    CKWARPFile writer;
    writer.SetFileName(folder.File("big").c_str());
    writer.sampleRate = 1e6;
    writer.scaleFactor = 1.0f;
    writer.WriteHeader();

    CKWARPFile file;
    file.SetFileName(folder.File("big.whr").c_str());
    file.ReadHeader();
    file.ReadNumDataPoints();
    CKCArrayTD block;
    // The array is empty here, so this first read has to allocate. The reads in the loop have the
    // same size and must find that buffer good enough.
    file.ReadData(block);
    ASSERT_EQ(block.numPoints, kPoints);
    const CKComplex* buffer = block.data;
    const float mean = static_cast<float>(sum / kPoints);
    for (bool nullDC : {false, true}) {
        SCOPED_TRACE(nullDC ? "mean removed" : "as stored");
        file.nullDCOffset = nullDC ? 1 : 0;
        file.ReadData(block);
        // Callers may hold on to the data pointer between reads of equal size, so it must not
        // move.
        EXPECT_EQ(block.data, buffer);
        ASSERT_EQ(block.numPoints, kPoints);
        // Mismatches are counted and checked once, since an expectation for each of eight million
        // samples would be slow and could flood the log.
        int wrong = 0;
        for (int i = 0; i < kPoints; ++i) {
            // The cast to uint8_t comes first because char may be signed: byte 0xff would
            // otherwise count as -1 and not as 255.
            const float stored = static_cast<float>(static_cast<uint8_t>(data[static_cast<std::size_t>(i)]) - 128) * 0.002f;
            const float wanted = nullDC ? stored - mean : stored;
            // The tolerance covers rounding in the mean; it is still 2000 times smaller than one
            // step of 0.002.
            wrong += std::fabs(block.data[i].re - wanted) > 1e-6f || block.data[i].im != 0.0f;
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(file.endOfFile, 1);
    }

    // A block below that size, from an odd place, through the cache.
    file.nullDCOffset = 0;
    file.partialRead = 1;
    file.skipByPoints = 1;
    file.skipPoints = 12345;
    file.readByPoints = 1;
    file.readPoints = 100003;
    CKCArrayTD part;
    file.ReadData(part);
    ASSERT_EQ(part.numPoints, 100003);
    int wrong = 0;
    for (int i = 0; i < part.numPoints; ++i) {
        const auto b = static_cast<uint8_t>(data[static_cast<std::size_t>(12345 + i)]);
        // Nothing is subtracted here, so the values must match exactly, without a tolerance.
        wrong += part.data[i].re != static_cast<float>(b - 128) * 0.002f || part.data[i].im != 0.0f;
    }
    EXPECT_EQ(wrong, 0);
}

TEST(CKWARPFileTest, Errors)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    lvtest::TempFolder folder;
    CKWARPFile unnamed;
    CKFileInfo info;
    auto block = Block({{1.0f, 1.0f}}, 1.0);
    // A fresh object with neither name nor header values gets the ReadHeader() message from
    // ReadData, as checked further down. With these two set, the missing name is the one thing
    // left to complain about.
    unnamed.scaleFactor = 1.0f;
    unnamed.sampleRate = 1.0;
    struct Case {
        std::function<void()> call;
        const char* named; // the text names this operation
        const char* method;
    };
    // ReadHeader and ReadMarkers report the missing name with GetFileInfo in the text, but with
    // their own name as the raising method. The two columns keep these apart.
    const Case cases[] = {
        {[&] { unnamed.GetFileInfo(&info); }, "GetFileInfo", "GetFileInfo"},
        {[&] { unnamed.ReadHeader(); }, "GetFileInfo", "ReadHeader"},
        {[&] { unnamed.ReadMarkers(); }, "GetFileInfo", "ReadMarkers"},
        {[&] { unnamed.ReadNumDataPoints(); }, "ReadNumDataPoints", "ReadNumDataPoints"},
        {[&] { unnamed.ReadData(); }, "ReadData", "ReadData"},
        {[&] { unnamed.WriteHeader(); }, "WriteHeader", "WriteHeader"},
        {[&] { unnamed.WriteData(block.get()); }, "WriteData", "WriteData"},
        {[&] { unnamed.AppendData(block.get()); }, "AppendData", "AppendData"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(RaisesError(c.call,
                                std::string("Programming error: file name must be set before calling ") + c.named +
                                    "().",
                                std::string("CKWARPFile::") + c.method))
            << c.method;
    }

    const std::pair<const char*, std::string> headers[] = {
        {"warp_no_rate", "The sample rate was not found in the WARP header file."},
        {"warp_no_scale", "The scale factor was not found in the WARP header file."},
        {"missing", lvtest::NotThere("Error opening input file.", Fixture("missing") + ".whr")},
    };
    // Both ways of reading a header must give the same text, each under its own method name.
    for (const auto& [name, message] : headers) {
        CKWARPFile bad;
        bad.SetFileName(Fixture(name).c_str());
        EXPECT_TRUE(RaisesError([&] { bad.GetFileInfo(&info); }, message, "CKWARPFile::GetFileInfo")) << name;
        EXPECT_TRUE(RaisesError([&] { bad.ReadHeader(); }, message, "CKWARPFile::ReadHeader")) << name;
    }
    CKWARPFile file;
    EXPECT_TRUE(RaisesError([&] { file.ReadData(); },
                            "Programming error: ReadHeader() must be called before calling ReadData() for WARP data "
                            "files.",
                            "CKWARPFile::ReadData"));
    EXPECT_TRUE(RaisesError([&] { file.GetFileInfo(nullptr); }, "Null pointer to file info."));

    // Only the header is copied, so this pair has no data file yet.
    lvtest::WriteWholeFile(folder.File("lone.whr"), lvtest::ReadWholeFile(Fixture("warp_dec0.whr")));
    CKWARPFile lone;
    lone.SetFileName(folder.File("lone").c_str());
    const std::string noData = lvtest::NotThere("Error opening WARP data file.", folder.File("lone.wdf"));
    // GetFileInfo needs the data file too, for the number of points; ReadHeader on the next line
    // does not.
    EXPECT_TRUE(RaisesError([&] { lone.GetFileInfo(&info); }, noData));
    lone.ReadHeader();
    // The count is set by hand because ReadNumDataPoints would need the data file. It also makes
    // the read below come up short: 10 points are expected and the file written there has 3 bytes,
    // which is an error and not a shorter block.
    lone.numPoints = 10;
    EXPECT_TRUE(RaisesError([&] { lone.ReadData(); }, noData));
    lvtest::WriteWholeFile(folder.File("lone.wdf"), "abc");
    EXPECT_TRUE(RaisesError([&] { lone.ReadData(); }, "Error reading data from WARP data file.",
                            "CKWARPFile::ReadData"));

    CKWARPFile writer;
    writer.SetFileName(folder.File("out").c_str());
    // The scale factor is not set yet either, so this also shows that the null check comes first.
    EXPECT_TRUE(RaisesError([&] { writer.WriteData(nullptr); }, "Null pointer to input data."));
    EXPECT_TRUE(RaisesError([&] { writer.WriteData(block.get()); },
                            "Programming error: Scale factor must be set before calling WriteData() for WARP data "
                            "files."));
    EXPECT_TRUE(RaisesError([&] { writer.AppendData(block.get()); },
                            "Programming error: Scale factor must be set before calling AppendData() for WARP data "
                            "files."));
    writer.sampleRate = 0.4; // rounds to 0 Hz: the header would not read back
    EXPECT_TRUE(RaisesError([&] { writer.WriteHeader(); }, "Invalid sample rate.", "CKWARPFile::WriteHeader"));
    // The rate is checked before the file is created, so a refused header leaves nothing behind.
    EXPECT_FALSE(std::filesystem::exists(folder.File("out.whr")));
    writer.sampleRate = 1.0;
    writer.scaleFactor = 1.0f;
    // SetFileName does not look at the disk. Rate and scale are valid by now, so the folder that
    // does not exist is what makes each writer fail when it opens its file.
    writer.SetFileName(folder.File("no/folder/out").c_str());
    const std::string missing = "\": No such file or directory.";
    EXPECT_TRUE(RaisesError([&] { writer.WriteHeader(); },
                            "Error creating WARP header file \"" + folder.File("no/folder/out.whr") + missing));
    EXPECT_TRUE(RaisesError([&] { writer.WriteData(block.get()); },
                            "Error creating WARP data file \"" + folder.File("no/folder/out.wdf") + missing));
    EXPECT_TRUE(RaisesError([&] { writer.AppendData(block.get()); },
                            "Error opening WARP data file for appending \"" + folder.File("no/folder/out.wdf") +
                                missing));
}

TEST(CKWARPFileTest, FullDiskRaisesTheWritersErrors)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this system";
    lvtest::TempFolder folder;
    // /dev/full can be opened, but writing to it fails with "No space left on device". The links
    // carry the two extensions because the writer makes both names from the base name.
    std::filesystem::create_symlink("/dev/full", folder.File("full.whr"));
    std::filesystem::create_symlink("/dev/full", folder.File("full.wdf"));
    CKWARPFile writer;
    writer.SetFileName(folder.File("full").c_str());
    writer.sampleRate = 1e6;
    writer.scaleFactor = 1.0f;
    // The data comes to 100000 bytes and the header to a few hundred, so both a long and a short
    // write meet the full device.
    std::vector<CKComplex> samples(100000, CKComplex(0.1f, 0.0f));
    auto block = Block(samples, 1e6);
    const std::string full = "\": No space left on device.";
    // Opening succeeds here, so the text must speak of writing and not of creating the file.
    EXPECT_TRUE(RaisesError([&] { writer.WriteHeader(); },
                            "Error writing to WARP header file \"" + folder.File("full.whr") + full));
    EXPECT_TRUE(RaisesError([&] { writer.WriteData(block.get()); },
                            "Error writing data to WARP data file \"" + folder.File("full.wdf") + full));
    EXPECT_TRUE(RaisesError([&] { writer.AppendData(block.get()); },
                            "Error writing data to WARP data file \"" + folder.File("full.wdf") + full));
}

} // namespace
