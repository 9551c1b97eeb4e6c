// The text export writers: Agilent VSA text and tab-separated time/I/Q text,
// byte for byte, read back by numpy.loadtxt, weak signals kept, and the
// writers' errors.

#include "recording/CKAgilentVSATxtFile.h"
#include "recording/CKIQFile.h"

#include "InteropTools.h"
#include "common/ExpectError.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using lvtest::RaisesError;

// Splits at CR LF alone, so a bare LF stays inside its line and spoils the comparison. A CR LF at
// the very end adds no empty last element: a heading and 501 samples give 502 lines. Text left
// without its line end gets a marker that no wanted line holds, so a missing last CR LF shows as a
// difference.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start) + "(no CR LF)");
            break;
        }
        lines.push_back(text.substr(start, end - start));
        // Steps over both characters of the line end; with one, the next line would start with the
        // LF.
        start = end + 2;
    }
    return lines;
}

TEST(CKTextExportTest, VsaTextIsExactAndAppendsBlocks)
{
    lvtest::TempFolder folder;
    const std::string name = folder.File("vsa.txt");
    const std::vector<CKComplex> first = {{0.5f, -0.25f}, {1e-12f, -3.0e5f}};
    CKAgilentVSATxtFile vsa;
    // The step is the inverse of the rate: 1 / 1000 Hz gives the 1.000000e-003 of the XDelta line.
    vsa.Set(2, first.data(), 1000.0, 0.0);
    vsa.WriteToFile(name.c_str());
    const std::vector<CKComplex> second = {{0.0f, -0.0f}};
    vsa.Set(1, second.data(), 1000.0, 0.002);
    vsa.AppendToFile(name.c_str());
    EXPECT_EQ(lvtest::ReadWholeFile(name), "XDelta\t1.000000e-003\r\n"
                                           "Y\r\n"
                                           "5.000000e-001\t-2.500000e-001\r\n"
                                           "1.000000e-012\t-3.000000e+005\r\n"
                                           "0.000000e+000\t-0.000000e+000\r\n");

    // Appending to a file that is gone makes it anew, without the first lines.
    const std::string gone = folder.File("gone.txt");
    // The block set last is still held after the first append, so its one row is written again
    // here.
    vsa.AppendToFile(gone.c_str());
    EXPECT_EQ(lvtest::ReadWholeFile(gone), "0.000000e+000\t-0.000000e+000\r\n");
}

TEST(CKTextExportTest, TabTextIsExactAndRunsOnFromBlockToBlock)
{
    lvtest::TempFolder folder;
    const std::string name = folder.File("span.txt");
    // The span 2.0 s to 2.5 s at 1,000 Hz, exported in blocks of 200 points.
    std::vector<CKComplex> samples;
    // Both ends of the span count: 0.5 s at 1,000 Hz is 500 steps and so 501 samples.
    for (int i = 0; i < 501; ++i)
        samples.emplace_back(static_cast<float>(i) * 0.5f, -1e-9f * static_cast<float>(i));
    CKIQFile iq;
    for (int start = 0; start < 501; start += 200) {
        const int n = std::min(200, 501 - start);
        // The caller hands over the start time with each block: 2.0, 2.2 and 2.4 s for blocks of
        // 200, 200 and 101 points. Passing 2.0 throughout would start the time column anew at each
        // seam.
        const double startTime = 2.0 + static_cast<double>(start) / 1000.0;
        if (start == 0)
            iq.WriteToFile(samples.data(), n, 1000.0, startTime, name.c_str());
        else
            iq.AppendToFile(samples.data() + start, n, 1000.0, startTime, name.c_str());
    }
    EXPECT_EQ(iq.fileName, name);
    std::vector<std::string> lines = Lines(lvtest::ReadWholeFile(name));
    ASSERT_EQ(lines.size(), 502u);
    EXPECT_EQ(lines[0], "Time (sec)\tI\tQ");
    // Q of sample 0 is -1e-9 * 0, a negative zero, and its sign is printed.
    EXPECT_EQ(lines[1], "2.000000000E+000\t0.000000000E+000\t-0.000000000E+000");
    EXPECT_EQ(lines[2], "2.001000000E+000\t5.000000000E-001\t-9.999999717E-010");
    // Behind the heading, element 201 is sample 200, the first of the second block: 2.0 + 200 /
    // 1000 = 2.2 s and I = 200 * 0.5 = 100. A lost or repeated point at the seam would show here.
    EXPECT_EQ(lines[201], "2.200000000E+000\t1.000000000E+002\t-1.999999881E-007");
    EXPECT_EQ(lines[501], "2.500000000E+000\t2.500000000E+002\t-4.999999987E-007");

    // A signal near -170 dBm keeps its value instead of printing as 0.
    const std::vector<CKComplex> weak = {{3.162278e-10f, -1.5e-12f}};
    // Writing to the name used above replaces its 502 lines, so a heading and one sample remain.
    iq.WriteToFile(weak.data(), 1, 1e6, 0.0, name.c_str());
    lines = Lines(lvtest::ReadWholeFile(name));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "0.000000000E+000\t3.162277940E-010\t-1.499999994E-012");
}

TEST(CKTextExportTest, NumpyLoadtxtParsesBoth)
{
    LV_REQUIRE_TOOL(lvtest::HavePythonModule("numpy"), "numpy for /usr/bin/python3 (python3-numpy, from scripts/deps)");
    lvtest::TempFolder folder;
    std::vector<CKComplex> samples;
    for (int i = 0; i < 50; ++i)
        samples.emplace_back(std::cos(0.3f * static_cast<float>(i)) * 1e-7f, std::sin(0.3f * static_cast<float>(i)));
    CKAgilentVSATxtFile vsa;
    vsa.Set(50, samples.data(), 2.5e6, 0.0);
    vsa.WriteToFile(folder.File("vsa.txt").c_str());
    CKIQFile iq;
    iq.WriteToFile(samples.data(), 50, 2.5e6, 1.5, folder.File("tab.txt").c_str());

    lvtest::Facts facts;
    std::string output;
    // The VSA text opens with two lines that are no samples, XDelta and Y, and the tab text with
    // one heading; the 2 here and the 1 in the later call match these.
    ASSERT_TRUE(lvtest::ReadBack({"loadtxt", folder.File("vsa.txt"), "2"}, facts, output)) << output;
    EXPECT_EQ(lvtest::First(facts, "shape"), (std::vector<std::string>{"50", "2"}));
    ASSERT_EQ(facts["row"].size(), 50u);
    for (std::size_t i = 0; i < 50; ++i) {
        // Seven significant digits can be off by 5 parts in ten million, so the bound is relative:
        // 1e-6 of the value.
        EXPECT_NEAR(std::stod(facts["row"][i][0]), samples[i].re, std::fabs(samples[i].re) * 1e-6) << i;
        // Q of sample 0 is sin(0) = 0, which makes the relative bound zero too; the added 1e-12
        // leaves some room there.
        EXPECT_NEAR(std::stod(facts["row"][i][1]), samples[i].im, std::fabs(samples[i].im) * 1e-6 + 1e-12) << i;
    }

    ASSERT_TRUE(lvtest::ReadBack({"loadtxt", folder.File("tab.txt"), "1"}, facts, output)) << output;
    EXPECT_EQ(lvtest::First(facts, "shape"), (std::vector<std::string>{"50", "3"}));
    // The same facts object is filled a second time: 50 rows, not 100, show that those of the VSA
    // file are gone.
    ASSERT_EQ(facts["row"].size(), 50u);
    for (std::size_t i = 0; i < 50; ++i) {
        // One step at 2.5 MHz is 4e-7 s. Nine decimals print even the last time, 1.5 + 49 * 4e-7 =
        // 1.5000196, without rounding, so the comparison can be this tight.
        EXPECT_DOUBLE_EQ(std::stod(facts["row"][i][0]), 1.5 + static_cast<double>(i) * 4e-7) << i;
        // Ten significant digits give every float back.
        EXPECT_EQ(static_cast<float>(std::stod(facts["row"][i][1])), samples[i].re) << i;
        EXPECT_EQ(static_cast<float>(std::stod(facts["row"][i][2])), samples[i].im) << i;
    }
}

TEST(CKTextExportTest, Errors)
{
    lvtest::TempFolder folder;
    CKAgilentVSATxtFile empty;
    // Without a call to Set there are no points. The refusal has to come before the file is
    // opened, or an empty file would stay behind.
    EXPECT_TRUE(RaisesError([&] { empty.WriteToFile(folder.File("e.txt").c_str()); },
                            "Invalid number of points to write to an Agilent VSA txt file.",
                            "CKAgilentVSATxtFile::WriteToFile"));
    EXPECT_FALSE(std::filesystem::exists(folder.File("e.txt")));
    // The object still has no points, so this message also shows that the name is checked before
    // the count.
    EXPECT_TRUE(RaisesError([&] { empty.WriteToFile(nullptr); }, "Null pointer to output file name."));
    EXPECT_TRUE(RaisesError([&] { empty.AppendToFile(nullptr); }, "Null pointer to file name for appending.",
                            "CKAgilentVSATxtFile::AppendToFile"));
    const CKComplex one(1.0f, 1.0f);
    CKAgilentVSATxtFile vsa;
    vsa.Set(1, &one, 1.0, 0.0);
    // The folder "no" does not exist. Appending makes a missing file but not a missing folder, so
    // both calls fail at opening with the same text.
    const std::string noFolder =
        "Error opening output file \"" + folder.File("no/folder.txt") + "\": No such file or directory.";
    EXPECT_TRUE(RaisesError([&] { vsa.WriteToFile(folder.File("no/folder.txt").c_str()); }, noFolder));
    EXPECT_TRUE(RaisesError([&] { vsa.AppendToFile(folder.File("no/folder.txt").c_str()); }, noFolder));

    CKIQFile iq;
    const std::string name = folder.File("iq.txt");
    EXPECT_TRUE(RaisesError([&] { iq.SetFileName(nullptr); }, "Null pointer to file name.", "CKIQFile::SetFileName"));
    EXPECT_TRUE(RaisesError([&] { iq.WriteToFile(&one, 1, 1.0, 0.0, nullptr); }, "Null pointer to file name.",
                            "CKIQFile::WriteToFile"));
    EXPECT_TRUE(RaisesError([&] { iq.WriteToFile(nullptr, 1, 1.0, 0.0, name.c_str()); }, "Null pointer to data."));
    EXPECT_TRUE(RaisesError([&] { iq.AppendToFile(&one, 0, 1.0, 0.0, name.c_str()); },
                            "Invalid number of input points.", "CKIQFile::AppendToFile"));
    EXPECT_TRUE(RaisesError([&] { iq.WriteToFile(&one, 1, 0.0, 0.0, name.c_str()); }, "Invalid sample rate."));
    // The three refused calls given this name checked their data, count and rate before opening
    // it, so no file was made.
    EXPECT_FALSE(std::filesystem::exists(name));
    EXPECT_TRUE(RaisesError([&] { iq.WriteToFile(&one, 1, 1.0, 0.0, folder.File("no/folder.txt").c_str()); },
                            noFolder));
}

TEST(CKTextExportTest, FullDiskRaisesTheWritersErrors)
{
    // On Linux this device opens like a file and refuses writes with "No space left on device",
    // which stands for a full disk without filling one.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this system";
    std::vector<CKComplex> samples(50000, CKComplex(0.5f, -0.5f));
    // One row is short enough to wait in a stream buffer, so its failure may come out only at a
    // flush or close; 50,000 rows of 30 bytes, 1.5 MB, overrun a usual buffer while still being
    // written.
    for (int n : {1, 50000}) {
        CKAgilentVSATxtFile vsa;
        vsa.Set(n, samples.data(), 1e6, 0.0);
        const std::string full = " \"/dev/full\": No space left on device.";
        EXPECT_TRUE(RaisesError([&] { vsa.WriteToFile("/dev/full"); }, "Error writing to Agilent VSA txt file" + full,
                                "CKAgilentVSATxtFile::WriteToFile"))
            << n;
        // Appending has its own wording, "writing value to", unlike the write above.
        EXPECT_TRUE(RaisesError([&] { vsa.AppendToFile("/dev/full"); },
                                "Error writing value to Agilent VSA txt file" + full,
                                "CKAgilentVSATxtFile::AppendToFile"))
            << n;
        CKIQFile iq;
        EXPECT_TRUE(RaisesError([&] { iq.WriteToFile(samples.data(), n, 1e6, 0.0, "/dev/full"); },
                                "Error writing to tab text file" + full, "CKIQFile::WriteToFile"))
            << n;
        // The tab writer uses the same words for writing and appending, so the method name is what
        // tells the two errors apart.
        EXPECT_TRUE(RaisesError([&] { iq.AppendToFile(samples.data(), n, 1e6, 0.0, "/dev/full"); },
                                "Error writing to tab text file" + full, "CKIQFile::AppendToFile"))
            << n;
    }
}

} // namespace
