// Agilent bin pairs: names, hand-made headers of the fixture script, the
// header writer byte for byte, data read back by numpy, sample conversion,
// partial reads and errors.

#include "recording/CKAgilentBinFile.h"

#include "InteropTools.h"
#include "RecordingFixtures.h"
#include "common/ExpectError.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using lvtest::Fixture;
using lvtest::RaisesError;

// Gives the raw integers of a data file, with no scaling and without the class under test, so a
// test can compare what was stored apart from how the reader turns it into samples. Re and im
// alternate: point i has its values at 2 * i and 2 * i + 1.
std::vector<int16_t> StoredValues(const std::string& file)
{
    std::string bytes = lvtest::ReadWholeFile(file);
    // The division drops an odd last byte: 5 bytes give 2 values. The copy below takes its length
    // from the values, so it stays within the bytes read.
    std::vector<int16_t> values(bytes.size() / 2);
    std::memcpy(values.data(), bytes.data(), values.size() * 2);
    return values;
}

// Builds the input for the writers. The caller owns the block and must keep it alive while a
// writer works with the plain pointer from get().
std::unique_ptr<CKCArrayTD> Block(const std::vector<CKComplex>& samples, double rate)
{
    auto block = std::make_unique<CKCArrayTD>();
    block->Set(static_cast<int>(samples.size()), samples.data(), rate, 0.0);
    return block;
}

TEST(CKAgilentBinFileTest, NamesAddressThePair)
{
    struct Case {
        const char* name;
        const char* base;
    };
    // A whole ".bin.txt" is cut as one ending, but otherwise only the last ending goes:
    // "rec.2.bin" keeps its ".2". A name without an ending is already the base, and an unknown
    // ending is cut like the known ones.
    const Case cases[] = {
        {"/data/rec.bin", "/data/rec"},
        {"/data/rec.bin.txt", "/data/rec"},
        {"/data/rec", "/data/rec"},
        {"/data/rec.anything", "/data/rec"},
        // Folders keep their points: only the last component is cut.
        {"/data/run.v2/rec.bin", "/data/run.v2/rec"},
        {"/x.bin.txt/rec", "/x.bin.txt/rec"},
        {"rec.2.bin", "rec.2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CKAgilentBinFile::MakeBaseFileName(c.name), c.base) << c.name;
        EXPECT_EQ(CKAgilentBinFile::MakeHeaderFileName(c.name), std::string(c.base) + ".bin.txt") << c.name;
        EXPECT_EQ(CKAgilentBinFile::MakeDataFileName(c.name), std::string(c.base) + ".bin") << c.name;
        // The name an object stores must be the same base that the static functions work out, or
        // its header and data paths would part from theirs.
        CKAgilentBinFile file;
        file.SetFileName(c.name);
        EXPECT_EQ(file.baseName, c.base) << c.name;
    }
    // Names beyond any fixed buffer.
    std::string longName = "/" + std::string(300, 'd') + "/" + std::string(200, 'n') + ".bin.txt";
    // The name has 1 + 300 + 1 + 200 + 8 = 510 characters. Nothing is opened here, so the limits
    // of the file system play no part.
    EXPECT_EQ(CKAgilentBinFile::MakeDataFileName(longName.c_str()),
              "/" + std::string(300, 'd') + "/" + std::string(200, 'n') + ".bin");
    // The endings are compared without regard to case, and only at the end of the whole path: the
    // folder "data.bin" does not make "rec.txt" a bin file. A null name is answered with false by
    // IsDataFile, while the functions that need a name raise an error.
    EXPECT_TRUE(CKAgilentBinFile::IsAgilentBinFile("/d/REC.BIN"));
    EXPECT_TRUE(CKAgilentBinFile::IsHeaderFile("/d/rec.Bin.Txt"));
    EXPECT_FALSE(CKAgilentBinFile::IsHeaderFile("/d/rec.bin"));
    EXPECT_FALSE(CKAgilentBinFile::IsAgilentBinFile("/d/data.bin/rec.txt"));
    EXPECT_FALSE(CKAgilentBinFile::IsDataFile(nullptr));
    EXPECT_TRUE(RaisesError([] { CKAgilentBinFile::MakeBaseFileName(nullptr); }, "Null pointer to file name."));
    CKAgilentBinFile file;
    EXPECT_TRUE(RaisesError([&] { file.SetFileName(nullptr); }, "Null poiinter to file name.",
                            "CKAgilentBinFile::SetFileName"));
}

// Each row is read in two ways that must agree: GetFileInfo, which fills the caller's structure,
// and ReadHeader followed by ReadNumDataPoints, which fill the object's own fields.
TEST(CKAgilentBinFileTest, HandMadeHeadersGiveFileInformation)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    struct Case {
        const char* name;
        double rate;
        double centerFreq;
        double span;
        float yScale;
        int64_t points;
    };
    // The rate is worked out from the rounded step, not written as 1.5e8: 1 / 6.666666667E-009 is
    // about 149999999.9925, and EXPECT_DOUBLE_EQ allows only 4 units in the last place.
    const double rate = 1.0 / 6.666666667E-009;
    // The first two rows name the same pair, once by each of its files. The rows wide_band,
    // equal_band and no_band expect the sample rate as the span, and no_band also expects a center
    // of 0.
    const Case cases[] = {
        {"agilent.bin.txt", rate, 1e9, 1.2e8, 3.051757813E-005f, 4},
        {"agilent.bin", rate, 1e9, 1.2e8, 3.051757813E-005f, 4},
        {"wide_band.bin", rate, 1e9, rate, 3.051757813E-005f, 2},
        {"equal_band.bin", rate, 1e9, rate, 3.051757813E-005f, 2},
        {"no_band.bin", rate, 0.0, rate, 3.051757813E-005f, 2},
        {"data_4001.bin", rate, 1e9, 1.2e8, 3.051757813E-005f, 1000},
        {"reordered.bin", 1000.0, 5.5, 1000.0, 1.0f, 2},
    };
    for (const Case& c : cases) {
        CKAgilentBinFile file;
        file.SetFileName(Fixture(c.name).c_str());
        CKFileInfo info;
        // A value set beforehand shows further down that GetFileInfo leaves rbw as the caller had
        // it, and does not reset it.
        info.rbw = 9.0;
        file.GetFileInfo(&info);
        EXPECT_EQ(info.isComplex, 1) << c.name;
        EXPECT_EQ(info.numPoints, c.points) << c.name;
        EXPECT_EQ(info.scaleFactor, c.yScale) << c.name;
        EXPECT_DOUBLE_EQ(info.sampleRate, c.rate) << c.name;
        EXPECT_DOUBLE_EQ(info.centerFreq, c.centerFreq) << c.name;
        // The span is the difference of two band limits. Near 1e9 neighbouring doubles lie about
        // 1.2e-7 apart, so a small absolute tolerance is used here.
        EXPECT_NEAR(info.span, c.span, 1e-6) << c.name;
        EXPECT_TRUE(info.timeOrigin.IsZero()) << c.name;
        EXPECT_EQ(info.rbw, 9.0) << c.name;
        // The object itself is not changed.
        EXPECT_EQ(file.sampleRate, 0.0) << c.name;

        // From here on the object itself is filled. ReadHeader sets the rate, the scale and the
        // time origin; the number of points takes the separate call below.
        file.ReadHeader();
        EXPECT_DOUBLE_EQ(file.sampleRate, c.rate) << c.name;
        EXPECT_EQ(file.yScale, c.yScale) << c.name;
        ASSERT_NE(file.timeOrigin, nullptr);
        EXPECT_TRUE(file.timeOrigin->IsZero());
        file.ReadNumDataPoints();
        EXPECT_EQ(file.numPoints, c.points) << c.name;
    }
    // A YScale written with a minus sign is negative, no scale factor: read
    // without its sign it would turn every sample over.
    CKAgilentBinFile signs;
    // The fixture is named without an ending, which addresses the same pair as either full name.
    signs.SetFileName(Fixture("signs").c_str());
    CKFileInfo info;
    EXPECT_TRUE(RaisesError([&] { signs.GetFileInfo(&info); },
                            "The parameter \"YScale\" in the Agilent bin file is invalid: it is no scale factor (a "
                            "finite number, not negative, that keeps every sample within 1e+14).",
                            "CKAgilentBinFile::GetFileInfo"));
}

TEST(CKAgilentBinFileTest, SamplesReadWholeAndInPart)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    // Eight integers are four points, in the stored order re, im, re, im.
    std::vector<std::string> values = lvtest::ExpectedFact("agilent.values");
    ASSERT_EQ(values.size(), 8u);
    const float yScale = 3.051757813E-005f;
    CKAgilentBinFile file;
    file.SetFileName(Fixture("agilent").c_str());
    file.ReadHeader();
    file.ReadNumDataPoints();
    std::unique_ptr<CKCArrayTD> whole = file.ReadData();
    ASSERT_EQ(whole->numPoints, 4);
    for (int i = 0; i < 4; ++i) {
        // Exact equality holds because both sides make the same single float product of integer
        // and scale. Scaling in double on one side could differ in the last bit.
        EXPECT_EQ(whole->data[i].re, static_cast<float>(std::stoi(values[2 * static_cast<std::size_t>(i)])) * yScale);
        EXPECT_EQ(whole->data[i].im,
                  static_cast<float>(std::stoi(values[2 * static_cast<std::size_t>(i) + 1])) * yScale);
    }
    EXPECT_EQ(whole->freqOrigin, 1e9);
    EXPECT_EQ(whole->startTime, 0.0);
    EXPECT_DOUBLE_EQ(whole->sampleRate, 1.0 / 6.666666667E-009);
    EXPECT_EQ(file.endOfFile, 1);

    // The header and the number of points stay valid in the object, so a part can be read without
    // calling ReadHeader again. Skipping 2 points and reading 1 gives the point with index 2,
    // whose start time is therefore 2 steps of XDelta.
    file.partialRead = 1;
    file.skipByPoints = 1;
    file.skipPoints = 2;
    file.readByPoints = 1;
    file.readPoints = 1;
    std::unique_ptr<CKCArrayTD> part = file.ReadData();
    ASSERT_EQ(part->numPoints, 1);
    // -32768 is the lowest int16, so this point also shows that the sign survives at the end of
    // the range.
    EXPECT_EQ(part->data[0].re, -32768.0f * yScale);
    EXPECT_EQ(part->data[0].im, 1234.0f * yScale);
    EXPECT_DOUBLE_EQ(part->startTime, 2.0 * 6.666666667E-009);
    // 2 skipped and 1 read make 3 of 4 points, so the end is not reached yet.
    EXPECT_EQ(file.endOfFile, 0);
    // Asking for more than is left is no error: after the 2 skipped points only 2 of the 4 remain,
    // so 50 is cut to 2 and the end is flagged.
    file.readPoints = 50;
    EXPECT_EQ(file.ReadData()->numPoints, 2);
    EXPECT_EQ(file.endOfFile, 1);
}

TEST(CKAgilentBinFileTest, HeaderLinesAreExactAndReadBack)
{
    lvtest::TempFolder folder;
    CKAgilentBinFile writer;
    writer.SetFileName(folder.File("rec.bin").c_str());
    writer.sampleRate = 1.5e8;
    writer.centerFreq = 1e9;
    writer.span = 1.2e8;
    writer.yScale = 1.0f;
    CKDateTime origin;
    // A time other than zero is given on purpose: the text below has no line for it, and the
    // reader must come back with a zero origin.
    origin.Set(5, 3, 2011, 9, 4, 7.25);
    writer.SetTimeOrigin(&origin);
    writer.WriteHeader();
    // The text is compared byte for byte, with a tab after each name and CR LF after each value.
    // XDelta is 1 / 1.5e8 with nine decimals, and the band limits are the center plus and minus
    // half the span: 1e9 + 6e7 and 1e9 - 6e7.
    EXPECT_EQ(lvtest::ReadWholeFile(folder.File("rec.bin.txt")),
              "InputZoom\tTRUE\r\n"
              "InputCenter\t1000000000.0\r\n"
              "XStart\t0.0\r\n"
              "XDelta\t6.666666667E-009\r\n"
              "XDomain\t2\r\n"
              "XUnit\tSec\r\n"
              "FreqValidMax\t1060000000.0\r\n"
              "FreqValidMin\t940000000.0\r\n"
              "YScale\t1.000000E+000\r\n");

    lvtest::WriteWholeFile(folder.File("rec.bin"), "");
    CKAgilentBinFile reader;
    reader.SetFileName(folder.File("rec").c_str());
    reader.ReadHeader();
    // XDelta keeps ten significant digits, so the rate comes back as about 149999999.9925: 0.0075
    // off, well within the 0.15 allowed. Span and center can be compared exactly, since both
    // limits are whole numbers that a double holds exactly.
    EXPECT_NEAR(reader.sampleRate, 1.5e8, 1.5e8 * 1e-9);
    EXPECT_EQ(reader.span, 1.2e8);
    EXPECT_EQ(reader.centerFreq, 1e9);
    EXPECT_EQ(reader.yScale, 1.0f);
    EXPECT_TRUE(reader.timeOrigin->IsZero()); // the format keeps no time

    // Without a span the band is the sample rate.
    writer.span = 0.0;
    writer.centerFreq = 0.0;
    writer.sampleRate = 1000.0;
    writer.WriteHeader();
    std::string text = lvtest::ReadWholeFile(folder.File("rec.bin.txt"));
    // The step is 1 / 1000 and the limits are 0 + 500 and 0 - 500. Searching across the line ends,
    // up to the next name, shows that nothing follows the numbers.
    EXPECT_NE(text.find("XDelta\t1.000000000E-003\r\nXDomain"), std::string::npos) << text;
    EXPECT_NE(text.find("FreqValidMax\t500.0\r\nFreqValidMin\t-500.0\r\n"), std::string::npos) << text;
}

TEST(CKAgilentBinFileTest, BlocksAreLimitedRoundedAndReadByNumpy)
{
    LV_REQUIRE_TOOL(lvtest::HavePythonModule("numpy"), "numpy for /usr/bin/python3 (python3-numpy, from scripts/deps)");
    lvtest::TempFolder folder;
    CKAgilentBinFile writer;
    writer.SetFileName(folder.File("blocks").c_str());
    writer.yScale = 1.0f;
    // With a scale of 1 the samples are the integers before rounding. 40000 and -40000 are limited
    // to 32767 and -32767, not to -32768. Halves go to the even neighbour: 1.5 and 2.5 both give
    // 2, and -0.5 gives 0. NaN is stored as 0.
    auto first = Block({{40000.0f, -40000.0f}, {1.5f, 2.5f}, {-0.5f, std::nanf("")}}, 1e6);
    writer.WriteData(first.get());
    // A second object, which knows only the name and a scale, appends to the first one's file.
    // Samples are divided by the scale: 1.0 / 0.5 is 2, and -1.25 / 0.5 is -2.5, which goes to the
    // even -2.
    CKAgilentBinFile later;
    later.SetFileName(folder.File("blocks.bin").c_str());
    later.yScale = 0.5f;
    auto second = Block({{1.0f, -1.25f}}, 1e6);
    later.AppendData(second.get());
    // An empty block is accepted and adds nothing, so the eight values below stay the whole file.
    CKCArrayTD empty;
    later.AppendData(&empty);

    const std::vector<int16_t> wanted = {32767, -32767, 2, 2, 0, 0, 2, -2};
    EXPECT_EQ(StoredValues(folder.File("blocks.bin")), wanted);
    lvtest::Facts facts;
    std::string output;
    ASSERT_TRUE(lvtest::ReadBack({"agilent-bin", folder.File("blocks.bin")}, facts, output)) << output;
    EXPECT_EQ(lvtest::First(facts, "values"),
              (std::vector<std::string>{"32767", "-32767", "2", "2", "0", "0", "2", "-2"}));

    // Many blocks: what numpy reads is what our reader reads.
    CKAgilentBinFile big;
    big.SetFileName(folder.File("big").c_str());
    // A power of two keeps the scaling exact in float. The largest sample, about 30, becomes 30 *
    // 1024 = 30720, which is below 32767, so no sample is limited and the tolerance below holds.
    big.yScale = 1.0f / 1024.0f;
    big.sampleRate = 2e6;
    big.WriteHeader();
    std::vector<CKComplex> samples;
    for (int i = 0; i < 200000; ++i)
        samples.emplace_back(std::sin(0.001f * static_cast<float>(i)) * 30.0f, std::cos(0.002f * static_cast<float>(i)));
    auto all = Block(samples, 2e6);
    big.WriteData(all.get());
    CKAgilentBinFile reader;
    reader.SetFileName(folder.File("big.bin.txt").c_str());
    reader.ReadHeader();
    reader.ReadNumDataPoints();
    std::unique_ptr<CKCArrayTD> back = reader.ReadData();
    ASSERT_EQ(back->numPoints, 200000);
    std::vector<int16_t> stored = StoredValues(folder.File("big.bin"));
    // A stride of 997 checks 201 points spread over the whole run instead of all 200000.
    for (int i = 0; i < back->numPoints; i += 997) {
        // The real part is checked against the stored integer, exactly, which tests the reader
        // alone. The imaginary part is checked against the sample first given, which takes in the
        // writer as well: rounding may move it by half a step of 1 / 1024.
        EXPECT_EQ(back->data[i].re, static_cast<float>(stored[2 * static_cast<std::size_t>(i)]) / 1024.0f) << i;
        EXPECT_NEAR(back->data[i].im, samples[static_cast<std::size_t>(i)].im, 0.5f / 1024.0f) << i;
    }
}

TEST(CKAgilentBinFileTest, Errors)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    lvtest::TempFolder folder;
    CKAgilentBinFile unnamed;
    CKFileInfo info;
    auto block = Block({{1.0f, 1.0f}}, 1.0);
    // Scale and rate are set so that the missing name is the only thing the calls below can object
    // to.
    unnamed.yScale = 1.0f;
    unnamed.sampleRate = 1.0;
    struct Case {
        std::function<void()> call;
        const char* method;
    };
    const Case unnamedCases[] = {
        {[&] { unnamed.GetFileInfo(&info); }, "GetFileInfo"},
        {[&] { unnamed.ReadHeader(); }, "ReadHeader"},
        {[&] { unnamed.ReadNumDataPoints(); }, "ReadNumDataPoints"},
        {[&] { unnamed.ReadData(); }, "ReadData"},
        {[&] { unnamed.WriteHeader(); }, "WriteHeader"},
        {[&] { unnamed.WriteData(block.get()); }, "WriteData"},
        {[&] { unnamed.AppendData(block.get()); }, "AppendData"},
    };
    // The method's name appears twice in what is expected, in the message and on the call stack,
    // so both are built from the one entry in the table.
    for (const Case& c : unnamedCases) {
        EXPECT_TRUE(RaisesError(c.call,
                                std::string("Programming error: file name must be set before calling ") + c.method +
                                    "().",
                                std::string("CKAgilentBinFile::") + c.method))
            << c.method;
    }

    CKAgilentBinFile file;
    // This object has neither name nor header, and the missing header is reported first. The
    // unnamed object above had its rate and scale set, and so got as far as the check of the name.
    EXPECT_TRUE(RaisesError([&] { file.ReadData(); },
                            "Programming error: ReadHeader() must be called before calling ReadData() for Agilent "
                            "bin data files.",
                            "CKAgilentBinFile::ReadData"));
    // An XDelta of 0 gives no sample rate: the header is refused.
    file.SetFileName(Fixture("zero_xdelta").c_str());
    EXPECT_TRUE(RaisesError([&] { file.ReadHeader(); },
                            "The parameter \"XDelta\" in the Agilent bin file is invalid: it gives no sample rate "
                            "above 0 Hz and up to 1e+12 Hz."));
    // A refused header must not leave the object looking as if it had been read: ReadData still
    // asks for ReadHeader.
    EXPECT_TRUE(RaisesError([&] { file.ReadData(); },
                            "Programming error: ReadHeader() must be called before calling ReadData() for Agilent "
                            "bin data files."));
    // Both ways of reading the header must raise the same message. Only the method on the call
    // stack differs.
    const std::pair<const char*, std::string> headers[] = {
        {"no_xdelta", "The parameter \"XDelta\" was not found in the Agilent bin file."},
        {"no_yscale", "The parameter \"YScale\" was not found in the Agilent bin file."},
        {"missing", lvtest::NotThere("Error opening Agilent bin header file.", Fixture("missing") + ".bin.txt")},
    };
    for (const auto& [name, message] : headers) {
        CKAgilentBinFile bad;
        bad.SetFileName(Fixture(name).c_str());
        EXPECT_TRUE(RaisesError([&] { bad.GetFileInfo(&info); }, message, "CKAgilentBinFile::GetFileInfo")) << name;
        EXPECT_TRUE(RaisesError([&] { bad.ReadHeader(); }, message, "CKAgilentBinFile::ReadHeader")) << name;
    }
    // The object still names the pair whose header is refused, yet the null pointer is what is
    // reported: it is checked before the header is read.
    EXPECT_TRUE(RaisesError([&] { file.GetFileInfo(nullptr); }, "Null pointer to file info."));

    // A header without its data file; a data file shorter than asked.
    lvtest::WriteWholeFile(folder.File("lone.bin.txt"), lvtest::ReadWholeFile(Fixture("agilent.bin.txt")));
    CKAgilentBinFile lone;
    lone.SetFileName(folder.File("lone").c_str());
    const std::string noData = lvtest::NotThere("Error opening Agilent bin data file.", folder.File("lone.bin"));
    // GetFileInfo needs both files, since it also reports the number of points. ReadHeader below
    // succeeds with the header alone.
    EXPECT_TRUE(RaisesError([&] { lone.GetFileInfo(&info); }, noData));
    lone.ReadHeader();
    // The count is set by hand in place of ReadNumDataPoints, which lets the object expect more
    // than the data file holds.
    lone.numPoints = 10;
    EXPECT_TRUE(RaisesError([&] { lone.ReadData(); }, noData));
    // 8 bytes are 2 points of 4 bytes, while 10 are expected. Unlike a partial read that asks past
    // the known count, this is an error and not a shorter block.
    lvtest::WriteWholeFile(folder.File("lone.bin"), std::string(8, '\0'));
    EXPECT_TRUE(RaisesError([&] { lone.ReadData(); }, "Error reading data from Agilent bin data file.",
                            "CKAgilentBinFile::ReadData"));

    CKAgilentBinFile writer;
    writer.SetFileName(folder.File("out").c_str());
    // The scale is not set yet either, so this also shows that the null pointer is reported before
    // the missing scale.
    EXPECT_TRUE(RaisesError([&] { writer.WriteData(nullptr); }, "Null pointer to input data."));
    EXPECT_TRUE(RaisesError([&] { writer.WriteData(block.get()); },
                            "Programming error: Scale factor must be set before calling WriteData() for Agilent bin "
                            "data files."));
    EXPECT_TRUE(RaisesError([&] { writer.AppendData(block.get()); },
                            "Programming error: Scale factor must be set before calling AppendData() for Agilent "
                            "bin data files."));
    // The checks come before the file is opened: a refused call leaves no empty file behind, and
    // would not cut an existing one. The same holds for the header below.
    EXPECT_FALSE(std::filesystem::exists(folder.File("out.bin")));
    EXPECT_TRUE(RaisesError([&] { writer.WriteHeader(); }, "Invalid sample rate.", "CKAgilentBinFile::WriteHeader"));
    EXPECT_FALSE(std::filesystem::exists(folder.File("out.bin.txt")));
    writer.yScale = 1.0f;
    writer.sampleRate = 1.0;
    // Scale and rate are valid now, so the calls reach the opening of the file. The folder does
    // not exist and is not created for the caller; each of the three calls has its own message
    // with the full path and the system's reason.
    writer.SetFileName(folder.File("no/folder/out").c_str());
    const std::string missing = ": No such file or directory.";
    EXPECT_TRUE(RaisesError([&] { writer.WriteHeader(); }, "Error creating Agilent bin header file \"" +
                                                                folder.File("no/folder/out.bin.txt") + "\"" + missing));
    EXPECT_TRUE(RaisesError([&] { writer.WriteData(block.get()); },
                            "Error creating Agilent bin data file \"" + folder.File("no/folder/out.bin") + "\"" +
                                missing));
    EXPECT_TRUE(RaisesError([&] { writer.AppendData(block.get()); },
                            "Error opening Agilent bin data file for appending \"" + folder.File("no/folder/out.bin") +
                                "\"" + missing));
}

TEST(CKAgilentBinFileTest, YScaleThatWouldMakeInfiniteSamplesIsRefused)
{
    lvtest::TempFolder folder;
    // The bytes are little-endian: 00 80 is -32768 and ff 7f is 32767. The length 4 has to be
    // given, because the string starts with a zero byte and would otherwise be taken as empty.
    const std::string base = folder.File("scaled");
    // One point: the int16 values of the largest size, -32768 and 32767.
    lvtest::WriteWholeFile(base + ".bin", std::string("\x00\x80\xff\x7f", 4));
    // The second value is chosen close to the float limit: 1.1E+034 * 32768 is about 3.6e38, just
    // above the largest float of about 3.4e38. Its negative must be refused as well.
    for (const char* yScale : {"3.0E+038", "1.1E+034", "-1.1E+034"}) {
        lvtest::WriteWholeFile(base + ".bin.txt", std::string("XDelta\t1.0E-006\r\nYScale\t") + yScale + "\r\n");
        const char* message = "The parameter \"YScale\" in the Agilent bin file is invalid: it is no scale factor "
                              "(a finite number, not negative, that keeps every sample within 1e+14).";
        CKAgilentBinFile bin;
        bin.SetFileName(base.c_str());
        CKFileInfo info;
        EXPECT_TRUE(RaisesError([&] { bin.GetFileInfo(&info); }, message, "CKAgilentBinFile::GetFileInfo")) << yScale;
        EXPECT_TRUE(RaisesError([&] { bin.ReadHeader(); }, message, "CKAgilentBinFile::ReadHeader")) << yScale;
    }

    // A large YScale within the bound (-32768 at 9.8e13): both integers
    // read as they are.
    lvtest::WriteWholeFile(base + ".bin.txt", "XDelta\t1.0E-006\r\nYScale\t3.0E+009\r\n");
    CKAgilentBinFile bin;
    bin.SetFileName(base.c_str());
    // XDelta and YScale are enough for a header: the lines for center and band are missing here,
    // and the read succeeds.
    bin.ReadHeader();
    bin.ReadNumDataPoints();
    EXPECT_EQ(bin.yScale, 3e9f);
    std::unique_ptr<CKCArrayTD> samples = bin.ReadData();
    ASSERT_EQ(samples->numPoints, 1);
    EXPECT_EQ(samples->data[0].re, -32768.0f * 3e9f);
    EXPECT_EQ(samples->data[0].im, 32767.0f * 3e9f);
    EXPECT_TRUE(std::isfinite(samples->data[0].re));
}

TEST(CKAgilentBinFileTest, FullDiskRaisesTheWritersErrors)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this system";
    lvtest::TempFolder folder;
    // Linux lets /dev/full be opened but fails each write with "no space left". Through the links
    // the pair's usual names lead there, so opening succeeds and the errors below are those of
    // writing, not of creating.
    std::filesystem::create_symlink("/dev/full", folder.File("full.bin.txt"));
    std::filesystem::create_symlink("/dev/full", folder.File("full.bin"));
    CKAgilentBinFile writer;
    writer.SetFileName(folder.File("full").c_str());
    writer.sampleRate = 1e6;
    writer.yScale = 1.0f;
    // 100000 points are 400000 bytes of data, whereas the header is a few short lines that a
    // buffered stream may hold back until it is flushed. The error must come out in both cases.
    std::vector<CKComplex> samples(100000, CKComplex(1.0f, -1.0f));
    auto block = Block(samples, 1e6);
    const std::string full = ": No space left on device.";
    EXPECT_TRUE(RaisesError([&] { writer.WriteHeader(); },
                            "Error writing to Agilent bin header file \"" + folder.File("full.bin.txt") + "\"" + full));
    EXPECT_TRUE(RaisesError([&] { writer.WriteData(block.get()); },
                            "Error writing data to Agilent bin data file \"" + folder.File("full.bin") + "\"" + full));
    EXPECT_TRUE(RaisesError([&] { writer.AppendData(block.get()); },
                            "Error appending data to Agilent bin data file \"" + folder.File("full.bin") + "\"" +
                                full));
}

} // namespace
