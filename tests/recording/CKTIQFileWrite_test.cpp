// Writing tiq files: the header template read back by xmllint, ElementTree and
// numpy, appends that patch the count after the samples (one call each, or
// through an appender that keeps the file open), saturation, and the writers'
// errors.

#include "recording/CKTIQFile.h"

#include "InteropTools.h"
#include "common/ExpectError.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using lvtest::RaisesError;

// Loads the samples and rate, then sets the scaling, which is the size of one stored integer step.
// With a scaling of 0.25, a component of 2.0 is stored as 8.
void Fill(CKTIQFile& tiq, const std::vector<CKComplex>& samples, double rate, float scaling)
{
    tiq.Set(static_cast<int>(samples.size()), samples.data(), rate, 0.0);
    tiq.scaling = scaling;
}

// Point i is (i * step, -i * step), so a test can work out the expected value of a single point
// from its position alone. The opposite signs would show up swapped components. Ramp(3, 1.0f)
// gives 0, 1 and 2 with their negatives.
std::vector<CKComplex> Ramp(int n, float step)
{
    std::vector<CKComplex> samples;
    for (int i = 0; i < n; ++i)
        samples.emplace_back(static_cast<float>(i) * step, -static_cast<float>(i) * step);
    return samples;
}

// The lines of the header, without their CR LF.
std::vector<std::string> HeaderLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The header ends at its closing tag and binary samples follow it, where a CR LF pair could
    // turn up by chance. Searching past this position could return sample bytes as lines.
    std::size_t end = bytes.find("</DataFile>");
    while (start < end) {
        std::size_t crlf = bytes.find("\r\n", start);
        // The line holding the closing tag has no CR LF before the tag, so it is left out of the
        // result.
        if (crlf == std::string::npos || crlf > end)
            break;
        lines.push_back(bytes.substr(start, crlf - start));
        // Steps over both CR and LF. An empty header line is kept as an empty string, so an index
        // stays equal to the line's place in the file: index 5 is the sixth line, the one with the
        // count.
        start = crlf + 2;
    }
    return lines;
}

// `count` points from point `skip` on, read back by the tiq reader.
std::unique_ptr<CKTIQFile> ReadPoints(const std::string& name, int64_t skip, int32_t count)
{
    auto back = std::make_unique<CKTIQFile>();
    // The three switches together ask for a partial read whose skip and length are both given in
    // points. Skips count from zero, so a skip of 1499 reads the last of 1500 points.
    back->partialRead = back->skipByPoints = back->readByPoints = 1;
    back->skipPoints = skip;
    back->readPoints = count;
    back->ReadFromFile(name.c_str());
    return back;
}

// The offset is a field of nine digits in the first header line, and the 8 added is the length of
// the text searched for. It is the byte position of the first sample, and leading zeros do not
// affect the decimal parse. The bytes must hold a written header.
int64_t DataOffset(const std::string& bytes)
{
    return std::stoll(bytes.substr(bytes.find("offset=\"") + 8, 9));
}

// Checks one written file three ways: as XML through xmllint, as values through the Python reader,
// and through CKTIQFile itself. The outside tools guard against a writer and reader that share the
// same mistake.
TEST(CKTIQFileWriteTest, HeaderReadsBackWithXmllintElementTreeAndNumpy)
{
    LV_REQUIRE_TOOL(lvtest::HaveCommand("xmllint"), "xmllint (libxml2-utils, from scripts/deps)");
    LV_REQUIRE_TOOL(lvtest::HavePythonModule("numpy"), "numpy for /usr/bin/python3 (python3-numpy, from scripts/deps)");
    lvtest::TempFolder folder;
    // At a scaling of 1/65536 these cover exact quotients (0.5 becomes 32768), rounded ones (0.001
    // becomes 65.536, stored as 66), both signs and zero.
    const std::vector<CKComplex> samples = {{0.5f, -0.5f}, {1e-3f, 2e-3f}, {-1.0f, 1.0f}, {0.0f, 0.25f}};
    CKTIQFile tiq;
    Fill(tiq, samples, 12500000.0, 1.0f / 65536.0f);
    tiq.centerFreq = 2.4e9;
    std::string name = folder.File("written.tiq");
    tiq.WriteToFile(name.c_str());
    EXPECT_EQ(tiq.span, 10e6);

    std::string bytes = lvtest::ReadWholeFile(name);
    const int64_t offset = DataOffset(bytes);
    // The closing tag is 11 characters long, so the samples start right behind it with no line end
    // between. The offset stated in the header has to agree with that.
    ASSERT_EQ(static_cast<std::size_t>(offset), bytes.find("</DataFile>") + 11);
    // A sample is two 32-bit integers, 8 bytes, and nothing may follow the last one.
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(offset) + 8 * samples.size());
    // The header is cut out into its own file because the binary samples behind the closing tag
    // are not XML, and xmllint would reject the whole file.
    lvtest::WriteWholeFile(folder.File("header.xml"), bytes.substr(0, static_cast<std::size_t>(offset)));
    std::string output;
    EXPECT_EQ(lvtest::RunCommand("xmllint --noout " + lvtest::ShellQuote(folder.File("header.xml")), output), 0)
        << output;

    lvtest::Facts facts;
    ASSERT_TRUE(lvtest::ReadBack({"tiq", name}, facts, output)) << output;
    EXPECT_EQ(lvtest::First(facts, "offset"), std::vector<std::string>{std::to_string(offset)});
    EXPECT_EQ(lvtest::First(facts, "NumberSamples").at(0), "0000000004");
    // The exact value is 1.52587890625e-05. The header keeps six decimals and a three-digit
    // exponent, so a reader gets a slightly different scaling from the one used to store the
    // samples.
    EXPECT_EQ(lvtest::First(facts, "Scaling").at(0), "1.525879e-005");
    EXPECT_EQ(lvtest::First(facts, "SamplingFrequency"), (std::vector<std::string>{"12500000", "Hz"}));
    EXPECT_EQ(lvtest::First(facts, "Frequency"), (std::vector<std::string>{"2400000000", "Hz"}));
    EXPECT_EQ(lvtest::First(facts, "AcquisitionBandwidth"), (std::vector<std::string>{"40000000", "Hz"}));
    EXPECT_EQ(lvtest::First(facts, "HighResolutionMode").at(0), "true");
    EXPECT_EQ(lvtest::First(facts, "SamplesType").at(0), "IQ");
    EXPECT_EQ(lvtest::First(facts, "NumberFormat").at(0), "Int32");
    EXPECT_EQ(lvtest::First(facts, "setup.globalcenter").at(0), "2400000000.000000");
    EXPECT_EQ(lvtest::First(facts, "setup.globalrange").at(0), "10000000.000000");
    EXPECT_EQ(lvtest::First(facts, "setup.globalstepSize").at(0), "12500000.000000");
    EXPECT_EQ(lvtest::First(facts, "setup.anLenReq").at(0), "0.000000");
    EXPECT_EQ(lvtest::First(facts, "pairs"),
              (std::vector<std::string>{"32768,-32768", "66,131", "-65536,65536", "0,16384"}));

    // Lines of the template: no indentation, CR LF, the count in the sixth.
    std::vector<std::string> lines = HeaderLines(bytes);
    // Must hold before the indexing below, and shows that the whole template was written and not
    // just its first lines.
    ASSERT_GT(lines.size(), 500u);
    EXPECT_EQ(lines[0], "<DataFile offset=\"" + bytes.substr(bytes.find("offset=\"") + 8, 9) + "\" version=\"0.1\">");
    EXPECT_EQ(lines[5], "<NumberSamples>0000000004</NumberSamples>");
    for (const std::string& line : lines)
        EXPECT_TRUE(line.empty() || line[0] == '<') << line;

    // And our own reader, with the scaling as the header states it (six
    // decimals).
    CKTIQFile back;
    back.ReadFromFile(name.c_str());
    ASSERT_EQ(back.numPoints, 4);
    EXPECT_EQ(back.scaling, 1.525879e-05f);
    const int stored[4][2] = {{32768, -32768}, {66, 131}, {-65536, 65536}, {0, 16384}};
    // Rebuilds the expected float from the stored integer and the scaling as read back,
    // multiplying in double and rounding to float once. This lets the comparison below be exact; a
    // product taken in float could round differently.
    auto value = [&](int n) {
        return static_cast<float>(static_cast<double>(static_cast<float>(n)) * static_cast<double>(back.scaling));
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(back.data[i].re, value(stored[i][0])) << i;
        EXPECT_EQ(back.data[i].im, value(stored[i][1])) << i;
        // Against the original samples a tolerance is needed: rounding to an integer costs up to
        // half a step, about 7.6e-6 here, and the shortened scaling adds a little more. For 0.001
        // the result is 66 steps, about 0.001007.
        EXPECT_NEAR(back.data[i].re, samples[static_cast<std::size_t>(i)].re, 1e-5f) << i;
    }
    // The span written (the set-up block's "globalrange" above), not the
    // template's bandwidth of 40 MHz, which is wider than the rate.
    EXPECT_EQ(back.span, 10e6);
}

// The bandwidth and board rate come in steps, 40 and 50 MHz or 110 and 150 MHz, while the high
// resolution flag depends on whether the span is above 2 MHz. The cases sit on both sides of each
// choice.
TEST(CKTIQFileWriteTest, BandwidthAndResolutionModeFollowTheRate)
{
    lvtest::TempFolder folder;
    struct Case {
        double rate;
        const char* bandwidth;
        const char* boardRate;
        const char* highResolution;
        double span;
    };
    const Case cases[] = {
        {25e6, "40000000", "50000000", "true", 20e6},
        {75e6, "110000000", "150000000", "true", 60e6},
        {390625.0, "40000000", "50000000", "false", 200e3},
        {3125000.0, "40000000", "50000000", "false", 2e6}, // exactly 2 MHz is not above it
    };
    for (const Case& c : cases) {
        CKTIQFile tiq;
        Fill(tiq, Ramp(3, 1.0f), c.rate, 1.0f);
        std::string name = folder.File("rate.tiq");
        tiq.WriteToFile(name.c_str());
        EXPECT_EQ(tiq.span, c.span) << c.rate;
        std::string bytes = lvtest::ReadWholeFile(name);
        auto has = [&](const std::string& text) { return bytes.find(text) != std::string::npos; };
        // Matching from the opening tag to the start of the closing one compares the whole value,
        // so a number with extra digits would not pass.
        EXPECT_TRUE(has(std::string("<AcquisitionBandwidth units=\"Hz\">") + c.bandwidth + "</")) << c.rate;
        EXPECT_TRUE(has(std::string("<MaxSpan units=\"Hz\">") + c.bandwidth + "</")) << c.rate;
        EXPECT_TRUE(has(std::string("<MaxBoardSamplingFrequency units=\"Hz\">") + c.boardRate + "</")) << c.rate;
        EXPECT_TRUE(has(std::string("<HighResolutionMode>") + c.highResolution + "</")) << c.rate;
    }

    CKTIQFile unsupported;
    Fill(unsupported, Ramp(3, 1.0f), 1e6, 1.0f);
    std::string name = folder.File("unsupported.tiq");
    EXPECT_TRUE(RaisesError([&] { unsupported.WriteToFile(name.c_str()); },
                            "The sample rate is not supported by tiq files.", "CKTIQFile::WriteToFile"));
    // An unsupported rate must leave no file behind, not even an empty one or a lone header.
    EXPECT_FALSE(std::filesystem::exists(name));
}

// Follows the count and the data through two appends: 1000 + 500 points, then 2 more after stray
// bytes have been put at the end of the file.
TEST(CKTIQFileWriteTest, AppendWritesSamplesThenRaisesTheCount)
{
    lvtest::TempFolder folder;
    std::string name = folder.File("blocks.tiq");
    CKTIQFile first;
    Fill(first, Ramp(1000, 1.0f), 390625.0, 1.0f);
    first.WriteToFile(name.c_str());
    CKTIQFile second;
    Fill(second, Ramp(500, -2.0f), 390625.0, 1.0f);
    second.AppendToFile(name.c_str());

    std::string bytes = lvtest::ReadWholeFile(name);
    EXPECT_EQ(HeaderLines(bytes)[5], "<NumberSamples>0000001500</NumberSamples>");
    const int64_t offset = DataOffset(bytes);
    EXPECT_EQ(bytes.size(), static_cast<std::size_t>(offset) + 1500 * 8);

    // A skip of 100 points reads the pair 800 bytes after the offset.
    int32_t stored[2];
    // Copied with memcpy because the position in the string need not be aligned for an int32_t.
    std::memcpy(stored, bytes.data() + offset + 800, 8);
    {
        const auto back = ReadPoints(name, 100, 1);
        EXPECT_EQ(back->data[0].re, static_cast<float>(stored[0]));
        EXPECT_EQ(back->data[0].re, 100.0f);
    }
    {
        // Point 1499 is index 499 of the second block: 499 * -2 = -998. It is also the last
        // counted point, so the reader has to report the end of the file.
        const auto back = ReadPoints(name, 1000 + 499, 1);
        EXPECT_EQ(back->data[0].re, -998.0f);
        EXPECT_EQ(back->data[0].im, 998.0f);
        EXPECT_EQ(back->endOfFile, 1);
    }

    // Bytes beyond the counted samples (an append that failed part way) are
    // overwritten by the next append, so the count stays true.
    lvtest::WriteWholeFile(name, bytes + std::string(20, '\x7f'));
    // Two samples take 16 bytes, fewer than the 20 stray ones. The end of the data therefore has
    // to follow from the count, even if some stray bytes remain behind the last sample.
    CKTIQFile third;
    Fill(third, Ramp(2, 3.0f), 390625.0, 1.0f);
    third.AppendToFile(name.c_str());
    bytes = lvtest::ReadWholeFile(name);
    EXPECT_EQ(HeaderLines(bytes)[5], "<NumberSamples>0000001502</NumberSamples>");
    const auto back = ReadPoints(name, 1500, 2);
    ASSERT_EQ(back->numPoints, 2);
    EXPECT_EQ(back->data[1].re, 3.0f);
    EXPECT_EQ(back->data[1].im, -3.0f);
    EXPECT_EQ(back->endOfFile, 1);
}

// Appender and single-call appends are compared after every block, byte for byte, so they must
// agree on the count field as well as on the samples.
TEST(CKTIQFileWriteTest, AnAppenderWritesWhatAppendsOfTheSameBlocksWrite)
{
    // Blocks appended through one appender, the file open throughout, against
    // the same blocks appended one call each.
    lvtest::TempFolder folder;
    const std::string kept = folder.File("kept.tiq"), each = folder.File("each.tiq");
    const std::vector<std::vector<CKComplex>> blocks = {Ramp(700, 1.0f), Ramp(300, -2.0f), Ramp(5, 0.5f)};
    // Both files start from identical contents, so a later difference can come only from the way
    // the blocks were appended.
    for (const std::string& name : {kept, each}) {
        CKTIQFile first;
        Fill(first, Ramp(1000, 3.0f), 390625.0, 0.25f);
        first.WriteToFile(name.c_str());
    }
    CKTIQAppender appender(kept);
    int64_t counted = 1000;
    for (const auto& block : blocks) {
        CKTIQFile tiq;
        Fill(tiq, block, 390625.0, 0.25f);
        // StoreSamples fills a buffer supplied by the caller, which needs two integers per sample.
        std::vector<int32_t> stored(2 * block.size());
        tiq.StoreSamples(stored.data());
        appender.Append(stored.data(), static_cast<int64_t>(block.size()));
        // The same stored integers go to both files, which keeps the conversion from floats out of
        // the comparison.
        CKTIQFile::AppendStoredToFile(each.c_str(), stored.data(), static_cast<int64_t>(block.size()));
        counted += static_cast<int64_t>(block.size());
        // Each append is in the file, count and all, while it stays open.
        const std::string bytes = lvtest::ReadWholeFile(kept);
        // The file is read through a separate handle while the appender is still open, so Append
        // has to hand its bytes and the new count to the system before it returns. Data held back
        // in a buffer until Close would fail here.
        EXPECT_EQ(bytes, lvtest::ReadWholeFile(each)) << counted;
        EXPECT_EQ(bytes.size(), static_cast<std::size_t>(DataOffset(bytes) + 8 * counted));
    }
    appender.Close();
    const std::string bytes = lvtest::ReadWholeFile(kept);
    EXPECT_EQ(HeaderLines(bytes)[5], "<NumberSamples>0000002005</NumberSamples>");
    // The last sample: 4 x 0.5 and its negative, stored as 8 and -8 at the
    // scaling 0.25.
    const auto back = ReadPoints(kept, 2004, 1);
    ASSERT_EQ(back->numPoints, 1);
    EXPECT_EQ(back->data[0].re, 2.0f);
    EXPECT_EQ(back->data[0].im, -2.0f);
    EXPECT_EQ(back->endOfFile, 1);
}

TEST(CKTIQFileWriteTest, QuotientsBeyondInt32Saturate)
{
    lvtest::TempFolder folder;
    const float big = 3e9f;
    const std::vector<CKComplex> samples = {{big, -big}, {2.5f, -2.5f}, {std::nanf(""), 1.49f},
                                            {std::numeric_limits<float>::infinity(), -0.5f}};
    CKTIQFile tiq;
    Fill(tiq, samples, 25e6, 1.0f);
    std::string name = folder.File("saturated.tiq");
    tiq.WriteToFile(name.c_str());
    std::string bytes = lvtest::ReadWholeFile(name);
    std::vector<int32_t> stored(8);
    std::memcpy(stored.data(), bytes.data() + DataOffset(bytes), 32);
    // The smallest int32 is written as a subtraction because 2147483648 itself does not fit in an
    // int.
    EXPECT_EQ(stored, (std::vector<int32_t>{2147483647, -2147483647 - 1, 3, -3, 0, 1, 2147483647, -1}));
}

// Each case damages a good file of 4 points in one way. Both ways of appending must raise the same
// message and leave the bytes as they were, so the checks have to come before the first write.
TEST(CKTIQFileWriteTest, AppendRefusesFilesItCannotPatch)
{
    lvtest::TempFolder folder;
    std::string name = folder.File("base.tiq");
    CKTIQFile writer;
    Fill(writer, Ramp(4, 1.0f), 390625.0, 1.0f);
    writer.WriteToFile(name.c_str());
    const std::string original = lvtest::ReadWholeFile(name);
    // Swaps the ten characters behind the 15-character opening tag. A replacement of another
    // length also shifts everything after it, so the stated offset no longer points at the first
    // sample.
    auto withCount = [&](const std::string& count) {
        std::string bytes = original;
        std::size_t at = bytes.find("<NumberSamples>") + 15;
        bytes.replace(at, 10, count);
        return bytes;
    };
    auto withOffset = [&](const std::string& offset) {
        std::string bytes = original;
        bytes.replace(bytes.find("offset=\"") + 8, 9, offset);
        return bytes;
    };
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    };
    // The limits are reached by the 100 points appended below: 2147483600 + 100 is above
    // 2147483647, and 9223372036854775800 + 100 would overflow even 64 bits. With the largest
    // 64-bit offset, adding the size of the samples overflows too, so the checks must not rely on
    // a wrapped sum.
    const Case cases[] = {
        {"negative count", withCount("-000000001"), "Invalid number of points in tiq file before appending to it."},
        {"count near the limit", withCount("2147483600"), "The number of points is too large for a tiq file."},
        {"count near the 64-bit limit", withCount("9223372036854775800"),
         "The number of points is too large for a tiq file."},
        {"offset near the 64-bit limit", withOffset("9223372036854775807"),
         "Error reading from tiq file before appending to it."},
        {"fewer samples than counted", withCount("0000000009"), "Error reading from tiq file before appending to it."},
        {"count line not sixth", "\r\n" + original, "Error reading from tiq file before appending to it."},
        {"count of another width", withCount("12345678"), "Error reading from tiq file before appending to it."},
        {"no line ends", std::string(100, 'x'), "Error reading from tiq file before appending to it."},
    };
    for (const Case& c : cases) {
        lvtest::WriteWholeFile(name, c.bytes);
        CKTIQFile tiq;
        Fill(tiq, Ramp(100, 1.0f), 390625.0, 1.0f);
        EXPECT_TRUE(RaisesError([&] { tiq.AppendToFile(name.c_str()); }, c.message, "CKTIQFile::AppendToFile"))
            << c.what;
        EXPECT_EQ(lvtest::ReadWholeFile(name), c.bytes) << c.what << ": the file changed";
        // 200 integers are 100 samples, the same number as in the ramp above, so the count limits
        // are crossed in the same way.
        std::vector<int32_t> stored(200, 7);
        CKTIQAppender appender(name);
        EXPECT_TRUE(RaisesError([&] { appender.Append(stored.data(), 100); }, c.message, "CKTIQAppender::Append"))
            << c.what;
        // Closing after a refused append must neither raise an error nor write anything, which the
        // comparison below confirms.
        appender.Close();
        EXPECT_EQ(lvtest::ReadWholeFile(name), c.bytes) << c.what << ": the appender changed the file";
    }
}

// Covers null names, paths that cannot be opened and bad scalings. The scalings come last because
// they alter the shared object, which must be valid for the earlier checks.
TEST(CKTIQFileWriteTest, Errors)
{
    lvtest::TempFolder folder;
    CKTIQFile tiq;
    Fill(tiq, Ramp(2, 1.0f), 390625.0, 1.0f);
    EXPECT_TRUE(RaisesError([&] { tiq.WriteToFile(nullptr); }, "Null pointer to output file name.",
                            "CKTIQFile::WriteToFile"));
    EXPECT_TRUE(RaisesError([&] { tiq.WriteHeaderToFile(nullptr); }, "Null pointer to output file name.",
                            "CKTIQFile::WriteHeaderToFile"));
    EXPECT_TRUE(RaisesError([&] { tiq.AppendToFile(nullptr); }, "Null pointer to file name for appending.",
                            "CKTIQFile::AppendToFile"));
    // Starts with the quote that closes the file name in the message, so the expected texts are
    // built as prefix, name and this ending.
    const std::string noFile = "\": No such file or directory.";
    const std::string missingName = folder.File("missing.tiq");
    EXPECT_TRUE(RaisesError([&] { tiq.WriteToFile(folder.File("no/folder.tiq").c_str()); },
                            "Error opening output file \"" + folder.File("no/folder.tiq") + noFile,
                            "CKTIQFile::WriteToFile"));
    EXPECT_TRUE(RaisesError([&] { tiq.AppendToFile(missingName.c_str()); },
                            "Error opening output file \"" + missingName + noFile, "CKTIQFile::AppendToFile"));
    // Constructing an appender for a missing file raises nothing; the failure to open is reported
    // by the first Append. Neither way of appending creates the file.
    CKTIQAppender missing(missingName);
    const int32_t stored[4] = {};
    EXPECT_TRUE(RaisesError([&] { missing.Append(stored, 2); }, "Error opening output file \"" + missingName + noFile,
                            "CKTIQAppender::Append"));
    missing.Close(); // nothing was opened: nothing to report
    // A negative scaling would flip every sample read back.
    for (float scaling : {-1.0f, std::numeric_limits<float>::infinity(), std::nanf("")}) {
        // NaN compares false with everything, so a plain test for values at or below zero would
        // let it through; infinity passes such a test as well.
        tiq.scaling = scaling;
        std::string name = folder.File("scaling.tiq");
        EXPECT_TRUE(RaisesError([&] { tiq.WriteToFile(name.c_str()); }, "Invalid scaling for a tiq file.",
                                "CKTIQFile::WriteToFile"))
            << scaling;
        EXPECT_FALSE(std::filesystem::exists(name));
    }
}

// On Linux, writes to /dev/full fail with "No space left on device", which exercises the write
// errors without filling a real disk.
TEST(CKTIQFileWriteTest, FullDiskRaisesTheWritersErrors)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this system";
    CKTIQFile tiq;
    Fill(tiq, Ramp(100000, 1.0f), 390625.0, 1.0f);
    const std::string full = "Error writing to tiq file \"/dev/full\": No space left on device.";
    EXPECT_TRUE(RaisesError([&] { tiq.WriteToFile("/dev/full"); }, full, "CKTIQFile::WriteToFile"));
    // The header alone is a much smaller write than the 800,000 bytes of samples, and its failure
    // has to be reported just the same.
    EXPECT_TRUE(RaisesError([&] { tiq.WriteHeaderToFile("/dev/full"); }, full, "CKTIQFile::WriteHeaderToFile"));
    // Reads of the device give zeros: no header to patch.
    EXPECT_TRUE(RaisesError([&] { tiq.AppendToFile("/dev/full"); },
                            "Error reading from tiq file before appending to it.", "CKTIQFile::AppendToFile"));
    // Append reads the header before it writes, so the error raised here is the one for reading,
    // not the one for a full disk.
    CKTIQAppender appender("/dev/full");
    const int32_t stored[2] = {};
    EXPECT_TRUE(RaisesError([&] { appender.Append(stored, 1); }, "Error reading from tiq file before appending to it.",
                            "CKTIQAppender::Append"));
}

} // namespace
