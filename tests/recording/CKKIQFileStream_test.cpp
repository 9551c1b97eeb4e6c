// Streamed kiq writing, as the export drives it: header from the recording's
// information, blocks appended, the file closed and reopened between blocks.

#include "recording/CKKIQFile.h"

#include "RecordingFixtures.h"
#include "common/ExpectError.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

using lvtest::RaisesError;

// These values are the base that the tests vary one field at a time. With a scale factor of
// 1/65536 the product with 65536 is 1, so the expected integers can be read straight from the
// sample values.
CKFileInfo ExportInfo()
{
    CKFileInfo info;
    info.isIFile = 1;
    // The number of points has to be nonzero for a file to be created, but it does not fix the
    // length: the tests append far fewer samples, and the count read back follows what was
    // written.
    info.numPoints = 1000;
    info.sampleRate = 390625.0;
    info.centerFreq = 98.5e6;
    info.rbw = 1500.0;
    info.scaleFactor = 1.0f / 65536.0f; // stored integer = sample value
    return info;
}

// The bytes are copied as they lie, so the host has to store integers low byte first, as the file
// does. The file must be at least kHeaderSize long, because the subtraction is unsigned and would
// wrap.
std::vector<int16_t> StoredSamples(const std::string& file)
{
    std::string bytes = lvtest::ReadWholeFile(file);
    std::vector<int16_t> values((bytes.size() - CKKIQFile::kHeaderSize) / 2);
    std::memcpy(values.data(), bytes.data() + CKKIQFile::kHeaderSize, values.size() * 2);
    return values;
}

TEST(CKKIQFileStreamTest, BlocksAppendedAcrossReopensParseBackByteForByte)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    lvtest::TempFolder folder;
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    // The blocks cover rounding and limits. Halves go to the even neighbour, so 1.5 and 2.5 both
    // become 2. Values beyond the range stop at 32767 or -32767, never -32768, as -32767.6 shows.
    // NaN becomes 0, and infinities go to the limits.
    const std::vector<float> blocks[3] = {
        {0.0f, 1.0f, -1.0f, 1.5f, 2.5f, -2.5f},
        {40000.0f, -40000.0f, 32767.4f, -32767.6f},
        {nan, inf, -inf, 0.49f},
    };
    const std::string wanted = "0,1,-1,2,2,-2,32767,-32767,32767,-32767,0,32767,-32767,0";

    std::string streamed = folder.File("rec_Q.kiq");
    CKFileInfo info = ExportInfo();
    info.isIFile = 0;
    CKKIQFile writer;
    writer.CreateOutputFile(&info, streamed.c_str());
    writer.AppendToOutputFile(6, blocks[0].data(), info.scaleFactor);
    writer.CloseOutputFile();
    EXPECT_FALSE(writer.IsOutputFileOpen());
    for (int b = 1; b < 3; ++b) {
        // Reopening has to continue behind the existing samples and leave the header alone. If it
        // emptied the file, the script would not find the 14 values of the three blocks.
        writer.ReopenOutputFile(streamed.c_str());
        writer.AppendToOutputFile(static_cast<int>(blocks[b].size()), blocks[b].data(), info.scaleFactor);
        writer.CloseOutputFile();
    }
    std::string output;
    // The fixture script parses the file on its own, so a mistake shared by this class's writer
    // and reader would still be found. The span of 200 KHz is derived from the rate of 390625, and
    // the RBW of 1500 Hz is written as 2 KHz.
    int status = lvtest::RunFixtureScript(
        {"check-kiq", streamed, "kavro=Kavro TNR v2.1", "span=Span = 200 KHz",
         "center=Center Freq = 98.500000 MHz", "rbw=RBW = 2 KHz", "scf=SCF = 1.525879e-05",
         "format=File Format = 2", "msize=Marker Size = 26", "mcount=Marker Cnt = 0000", "protect=Protect = 0",
         "rate=Sample Rate = 390625", "samples=" + wanted},
        output);
    EXPECT_EQ(status, 0) << output;

    // One block of everything gives the same bytes.
    std::string single = folder.File("single.kiq");
    std::vector<float> all;
    for (const std::vector<float>& b : blocks)
        all.insert(all.end(), b.begin(), b.end());
    CKKIQFile other;
    other.CreateOutputFile(&info, single.c_str());
    other.AppendToOutputFile(static_cast<int>(all.size()), all.data(), info.scaleFactor);
    other.CloseOutputFile();
    // Comparing whole files includes the headers, so neither the number of blocks nor the closing
    // and reopening may leave a trace in the bytes.
    EXPECT_EQ(lvtest::ReadWholeFile(single), lvtest::ReadWholeFile(streamed));
}

TEST(CKKIQFileStreamTest, ScaleFactorOfTheBlockAndSampleRatesWithDecimals)
{
    lvtest::TempFolder folder;
    std::string name = folder.File("rec.kiq");
    CKFileInfo info = ExportInfo();
    info.sampleRate = 190.73486328125; // a table rate that is not whole hertz
    info.scaleFactor = 2.0f / 65536.0f;
    CKKIQFile writer;
    writer.CreateOutputFile(&info, name.c_str());
    const float values[] = {2.0f, -4.0f, 3.0f, 1e9f};
    // With a factor of 2/65536 the stored integer is half the sample: 2 gives 1, -4 gives -2, 3
    // gives 1.5 and so 2, and 1e9 stops at 32767.
    writer.AppendToOutputFile(4, values, info.scaleFactor);
    writer.CloseOutputFile();
    EXPECT_EQ(StoredSamples(name), (std::vector<int16_t>{1, -2, 2, 32767})); // 1.5 to even

    CKFileInfo back;
    CKKIQFile::GetFileInfo(name.c_str(), &back);
    EXPECT_EQ(back.sampleRate, 190.73486328125);
    EXPECT_EQ(back.span, 100.0);
    // SCF is written with 7 significant digits.
    EXPECT_NEAR(back.scaleFactor, info.scaleFactor, info.scaleFactor * 1e-6);
    EXPECT_EQ(back.centerFreq, 98.5e6);
    // The header keeps the RBW in whole kilohertz here, so 1500 Hz comes back as 2000. The rate
    // above keeps its decimals and has to survive the round trip exactly.
    EXPECT_EQ(back.rbw, 2000.0);
    EXPECT_EQ(back.numPoints, 4);

    // SCF 0 (an all-zero text recording) stores zeros, which SCF 0 reads as.
    info.scaleFactor = 0.0f;
    // Creating over an existing name starts the file anew. The four old samples must be gone, or
    // eight would be found below. A factor of 0 also needs a path of its own, since samples cannot
    // be divided by it.
    writer.CreateOutputFile(&info, name.c_str());
    writer.AppendToOutputFile(4, values, 0.0f);
    writer.CloseOutputFile();
    EXPECT_EQ(StoredSamples(name), (std::vector<int16_t>{0, 0, 0, 0}));
}

TEST(CKKIQFileStreamTest, Errors)
{
    lvtest::TempFolder folder;
    std::string name = folder.File("rec.kiq");
    CKFileInfo info = ExportInfo();
    const float values[] = {1.0f};
    CKKIQFile writer;

    // The steps below share one writer and depend on its state. An append that fails closes the
    // file, so each further append check needs a ReopenOutputFile before it.
    EXPECT_TRUE(RaisesError([&] { writer.AppendToOutputFile(1, values, 1.0f); }, "Null pointer to output file.",
                            "CKKIQFile::AppendToOutputFile"));
    writer.CreateOutputFile(&info, name.c_str());
    EXPECT_TRUE(RaisesError([&] { writer.AppendToOutputFile(1, nullptr, 1.0f); }, "Null pointer to data.",
                            "CKKIQFile::AppendToOutputFile"));
    EXPECT_FALSE(writer.IsOutputFileOpen()) << "an error closes the output file";
    writer.ReopenOutputFile(name.c_str());
    EXPECT_TRUE(RaisesError([&] { writer.AppendToOutputFile(0, values, 1.0f); }, "Invalid number of input points.",
                            "CKKIQFile::AppendToOutputFile"));
    EXPECT_FALSE(writer.IsOutputFileOpen());
    writer.CloseOutputFile(); // nothing open: nothing happens
    // After an error has closed the file, an append fails just as it does on a writer that was
    // never opened.
    EXPECT_TRUE(RaisesError([&] { writer.AppendToOutputFile(1, values, 1.0f); }, "Null pointer to output file."));
    // Integers already converted: the same checks.
    const int16_t stored[] = {7};
    EXPECT_TRUE(RaisesError([&] { writer.AppendStoredToOutputFile(1, stored); }, "Null pointer to output file.",
                            "CKKIQFile::AppendStoredToOutputFile"));
    writer.ReopenOutputFile(name.c_str());
    EXPECT_TRUE(RaisesError([&] { writer.AppendStoredToOutputFile(1, nullptr); }, "Null pointer to data."));
    EXPECT_FALSE(writer.IsOutputFileOpen());
    writer.ReopenOutputFile(name.c_str());
    EXPECT_TRUE(RaisesError([&] { writer.AppendStoredToOutputFile(0, stored); }, "Invalid number of input points."));
    EXPECT_FALSE(writer.IsOutputFileOpen());

    EXPECT_TRUE(RaisesError([&] { writer.CreateOutputFile(&info, nullptr); }, "Null pointer to output file name.",
                            "CKKIQFile::CreateOutputFile"));
    EXPECT_TRUE(RaisesError([&] { writer.CreateOutputFile(nullptr, name.c_str()); }, "Null pointer to file info.",
                            "CKKIQFile::CreateOutputFile"));
    EXPECT_TRUE(RaisesError([&] { writer.ReopenOutputFile(nullptr); }, "Null pointer to output file name.",
                            "CKKIQFile::ReopenOutputFile"));
    // The message carries the path and the system's own text for the failure, so opening by either
    // method has to pass both on.
    const std::string noFolder =
        "Error opening output file \"" + folder.File("no/such/folder.kiq") + "\": No such file or directory.";
    EXPECT_TRUE(RaisesError([&] { writer.ReopenOutputFile(folder.File("no/such/folder.kiq").c_str()); }, noFolder,
                            "CKKIQFile::ReopenOutputFile"));
    EXPECT_TRUE(RaisesError([&] { writer.CreateOutputFile(&info, folder.File("no/such/folder.kiq").c_str()); },
                            noFolder, "CKKIQFile::CreateOutputFile"));

    // Refused before any file is made.
    struct Refusal {
        const char* what;
        CKFileInfo info;
        const char* message;
    };
    // Each info starts from valid values and changes a single field, so the refusal can be traced
    // to that field.
    CKFileInfo empty = ExportInfo();
    empty.numPoints = 0;
    CKFileInfo negativeCentre = ExportInfo();
    negativeCentre.centerFreq = -2e6;
    CKFileInfo noRate = ExportInfo();
    noRate.sampleRate = 0.0;
    CKFileInfo badScf = ExportInfo();
    badScf.scaleFactor = std::numeric_limits<float>::infinity();
    const Refusal refusals[] = {
        {"no points", empty, "No data to write to file."},
        {"centre of -2 MHz", negativeCentre, "Value does not fit its field in the kiq file header."},
        {"rate 0", noRate, "Value does not fit its field in the kiq file header."},
        {"infinite SCF", badScf, "Value does not fit its field in the kiq file header."},
    };
    for (const Refusal& r : refusals) {
        std::string fresh = folder.File(std::string("refused ") + r.what + ".kiq");
        EXPECT_TRUE(RaisesError([&] { writer.CreateOutputFile(&r.info, fresh.c_str()); }, r.message,
                                "CKKIQFile::CreateOutputFile"))
            << r.what;
        // The checks have to come before the file is opened, because opening for writing would
        // already leave an empty file behind.
        EXPECT_FALSE(std::filesystem::exists(fresh)) << r.what;
        EXPECT_FALSE(writer.IsOutputFileOpen()) << r.what;
    }
}

TEST(CKKIQFileStreamTest, FullDiskRaisesTheWritersErrors)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this system";
    CKFileInfo info = ExportInfo();
    CKKIQFile writer;
    // /dev/full can be opened, but writing to it fails as on a full disk. For the error to appear
    // in this call, the header has to be pushed out to the device before CreateOutputFile returns.
    EXPECT_TRUE(RaisesError([&] { writer.CreateOutputFile(&info, "/dev/full"); },
                            "Error writing the header to kiq file \"/dev/full\": No space left on device.",
                            "CKKIQFile::CreateOutputFile"));
    EXPECT_FALSE(writer.IsOutputFileOpen());
    // 100,000 samples make 200,000 bytes, enough that part of the block should reach the device
    // during the write itself. The single sample further down covers the other way, where the
    // failure appears at the flush.
    std::vector<float> block(100000, 0.25f);
    writer.ReopenOutputFile("/dev/full");
    EXPECT_TRUE(RaisesError([&] { writer.AppendToOutputFile(static_cast<int>(block.size()), block.data(), 1e-6f); },
                            "Error writing to kiq file \"/dev/full\": No space left on device.",
                            "CKKIQFile::AppendToOutputFile"));
    EXPECT_FALSE(writer.IsOutputFileOpen());
    // A block small enough to stay in the stream's buffer fails at its flush.
    writer.ReopenOutputFile("/dev/full");
    EXPECT_TRUE(RaisesError([&] { writer.AppendToOutputFile(1, block.data(), 1e-6f); },
                            "Error writing to kiq file \"/dev/full\": No space left on device.",
                            "CKKIQFile::AppendToOutputFile"));
}

} // namespace
