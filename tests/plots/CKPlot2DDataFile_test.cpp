// The text export of the chart's data sets, read back by numpy.
#include "plots/CKPlot2D.h"

#include "PlotsTestSupport.h"
#include "common/CommaLocale.h"
#include "common/ExpectError.h"
#include "common/FailingWrite.h"
#include "common/FileSizeLimit.h"
#include "common/ShellHarness.h"
#include "common/TempFolder.h"
#include "framework/CKNumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>
#include <vector>

namespace {

// Reads the table with numpy.loadtxt (header skipped, tabs between columns)
// and prints each value with repr, a row per line.
const char kLoadTxt[] = R"(import sys, numpy
a = numpy.loadtxt(sys.argv[1], delimiter='\t', skiprows=1, ndmin=2)
print(a.shape[0], a.shape[1])
for row in a:
    print(' '.join(repr(float(v)) for v in row))
)";

// Runs kLoadTxt on the file and parses what it prints: first the row and column counts, then the
// values. Python's repr writes enough digits to give the same double back, so callers may compare
// for equality. Every scan goes on from where p stands, so the reading order must match the
// printing order.
std::vector<std::vector<double>> LoadWithNumpy(const std::string& path)
{
    std::string out;
    int status = lvtest::RunPython(kLoadTxt, "'" + path + "'", out);
    EXPECT_EQ(status, 0) << out;
    std::vector<std::vector<double>> rows;
    const char* p = out.c_str();
    int nRows = 0, nCols = 0;
    // Output that does not start with two integers holds no table; the empty result then fails the
    // caller's check of the row count.
    if (!CKNumberText::ScanInt(p, nRows) || !CKNumberText::ScanInt(p, nCols))
        return rows;
    for (int r = 0; r < nRows; ++r) {
        rows.emplace_back();
        for (int c = 0; c < nCols; ++c) {
            double v = 0;
            EXPECT_TRUE(CKNumberText::ScanDouble(p, v)) << out;
            rows.back().push_back(v);
        }
    }
    return rows;
}

// Returns the text without its newline. When there is none, find gives npos and the whole text
// comes back.
std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

// Two data sets of three points share one x array. Only the second has a label, so the header
// shows a column named by the axis title alone beside one with a label in front of it.
class CKPlot2DDataFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lvtest::EnsureFonts(); // the drawing's layout measures its labels
        plot.SetNumDatasets(2);
        plot.SetDatasetData(1, t.data(), re.data(), 3);
        plot.SetDatasetData(2, t.data(), im.data(), 3);
        plot.SetDatasetLabel(2, "Imaginary");
        plot.xAxisType = AxisTime;
        plot.yAxisType = AxisAmplitude;
        plot.SetClientRect({0, 0, 400, 300});
        plot.CalcPlotArea(); // the titles come with a drawing
    }

    lvtest::TempFolder folder;
    CKPlot2D plot;
    // 1.25e-7 needs the exponent form to survive the export, while 1e-7f below is too small for
    // six decimals and must come out as 0.000000.
    std::vector<double> t = {0.0, 1.25e-7, 0.5};
    std::vector<float> re = {0.25f, -1.5f, 1234.5f};
    std::vector<float> im = {-0.125f, 3.0f, 1e-7f};
};

TEST_F(CKPlot2DDataFileTest, HeaderAndValuesInBaseUnits)
{
    const std::string path = folder.File("data.txt");
    plot.SaveDataToFile(path.c_str());
    const std::string text = lvtest::ReadWholeFile(path);
    EXPECT_EQ(FirstLine(text), "Time \tAmplitude\tImaginary Amplitude");
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);
    // An x array of doubles is written in exponent form with twelve decimals, the float values in
    // fixed form with six.
    EXPECT_EQ(line, "0.000000000000E+00\t0.250000\t-0.125000");
    std::getline(lines, line);
    EXPECT_EQ(line, "1.250000000000E-07\t-1.500000\t3.000000");
    std::getline(lines, line);
    EXPECT_EQ(line, "5.000000000000E-01\t1234.500000\t0.000000");
    // The last row ends in a newline as well.
    EXPECT_EQ(text.back(), '\n');

    // The skip leaves the test here, so the text checks stand above it and run on machines without
    // numpy too.
    if (!lvtest::HavePythonNumpy())
        GTEST_SKIP() << "/usr/bin/python3 with numpy is needed to read the file back";
    auto rows = LoadWithNumpy(path);
    ASSERT_EQ(rows.size(), 3u);
    for (int j = 0; j < 3; ++j) {
        ASSERT_EQ(rows[j].size(), 3u);
        // Equality is right here: twelve decimals hold these three times exactly.
        EXPECT_EQ(rows[j][0], t[j]) << "time in seconds, not in the axis unit";
        // Half a unit of the sixth decimal, the most that rounding may take away; 1e-7f read back
        // as 0 is off by only 1e-7.
        EXPECT_NEAR(rows[j][1], re[j], 5e-7);
        EXPECT_NEAR(rows[j][2], im[j], 5e-7);
    }
}

// Float x values take the six-decimal form of the y columns, and neither writing nor reading may
// follow the locale's decimal comma.
TEST_F(CKPlot2DDataFileTest, FloatXAndTheDecimalPointUnderACommaLocale)
{
    // Set up before the save and alive to the end of the test, so both SaveDataToFile and the
    // scanning in LoadWithNumpy run after it.
    lvtest::CommaLocale comma;
    if (!comma.Available())
        GTEST_SKIP() << "no locale with a decimal comma";
    std::vector<float> x = {-2.5f, 0.75f, 1e6f};
    plot.SetDatasetData(1, x.data(), re.data(), 3);
    plot.SetDatasetData(2, x.data(), im.data(), 3);
    const std::string path = folder.File("comma.txt");
    plot.SaveDataToFile(path.c_str());
    const std::string text = lvtest::ReadWholeFile(path);
    // Columns are parted by tabs, so a comma could only come from a number.
    EXPECT_EQ(text.find(','), std::string::npos);
    EXPECT_NE(text.find("\n-2.500000\t0.250000\t-0.125000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n1000000.000000\t"), std::string::npos) << text;
    if (!lvtest::HavePythonNumpy())
        GTEST_SKIP() << "/usr/bin/python3 with numpy is needed to read the file back";
    auto rows = LoadWithNumpy(path);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2][0], 1e6);
}

// Each step mends the fault before it and adds the next one, so that exactly the expected check
// answers. All of them use the same path, and the one look at the folder afterwards covers every
// refusal.
TEST_F(CKPlot2DDataFileTest, ChecksComeBeforeTheFileIsMade)
{
    const std::string path = folder.File("never.txt");
    const char* method = "CKPlot2D::SaveDataToFile";
    std::vector<float> longer = {1, 2, 3, 4};
    // Four points against the three of data set 1.
    plot.SetDatasetData(2, longer.data(), longer.data(), 4);
    EXPECT_TRUE(lvtest::RaisesError(
        [&] { plot.SaveDataToFile(path.c_str()); },
        "Attempt to write a file with differing number of points in the data sets.", method));
    // The same array with a count of three makes the sets agree again, which lets the save get as
    // far as the colour.
    plot.SetDatasetData(2, longer.data(), longer.data(), 3);
    // The setter takes a value outside the colours; the save is what refuses it.
    plot.SetDatasetColor(static_cast<PlotColor>(7), 2);
    EXPECT_TRUE(lvtest::RaisesError([&] { plot.SaveDataToFile(path.c_str()); },
                                    "Invalid color for plotting data.", method));
    plot.SetDatasetColor(PlotGreen, 2);
    // The third data set was never given data, hence the null x pointer.
    plot.SetNumDatasets(3);
    EXPECT_TRUE(lvtest::RaisesError([&] { plot.SaveDataToFile(path.c_str()); },
                                    "Null pointer to x data.", method));
    // Written straight into the member. The third set still has no data, so this also shows that
    // the count is checked before the pointers.
    plot.numDatasets = 9;
    EXPECT_TRUE(lvtest::RaisesError([&] { plot.SaveDataToFile(path.c_str()); },
                                    "Invalid number of data sets.", method));
    // The count is still 9 here: the file name is checked before it.
    EXPECT_TRUE(lvtest::RaisesError([&] { plot.SaveDataToFile(nullptr); },
                                    "Null pointer to file name.", method));
    EXPECT_FALSE(std::filesystem::exists(path));

    // With a valid count the checks pass, and the failure comes from creating the file in a folder
    // that does not exist.
    plot.numDatasets = 2;
    EXPECT_TRUE(lvtest::RaisesError([&] { plot.SaveDataToFile(folder.File("no/such/dir.txt").c_str()); },
                                    "Error creating output file \"" + folder.File("no/such/dir.txt") +
                                        "\": No such file or directory.",
                                    method));
}

TEST_F(CKPlot2DDataFileTest, AFullDeviceIsReported)
{
    // The data go only to a regular file: its disk is full when the file
    // may grow no further.
    const std::string path = folder.File("full.txt");
    // A limit of zero bytes still lets an empty file be created, so the error comes from writing,
    // not from creating.
    lvtest::FileSizeLimit none(0);
    ASSERT_TRUE(none.Set());
    EXPECT_TRUE(lvtest::RaisesError([&] { plot.SaveDataToFile(path.c_str()); },
                                    "Error writing to output file \"" + path + "\": File too large.",
                                    "CKPlot2D::SaveDataToFile"));
}

TEST_F(CKPlot2DDataFileTest, ASaveThatFailsLeavesTheFileItWouldReplace)
{
    const std::string path = folder.File("data.txt");
    plot.SaveDataToFile(path.c_str());
    const std::string whole = lvtest::ReadWholeFile(path);
    lvtest::WithEachFailingWrite(path, 0, [&](const std::string& how) {
        // Raised gives the error text first; an empty one would mean that the failed write went
        // unnoticed.
        EXPECT_FALSE(lvtest::Raised([&] { plot.SaveDataToFile(path.c_str()); }).first.empty()) << how;
        EXPECT_EQ(lvtest::ReadWholeFile(path), whole) << how;
    });
    // The default-made iterator is the end, so this counts the entries: the old file alone, with
    // no partial one left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path), {}), 1);
}

TEST_F(CKPlot2DDataFileTest, DataAreNeverWrittenThroughALinkNorIntoADevice)
{
    const std::string victim = folder.File("victim.txt");
    {
        // The inner scope closes the stream, which puts the bytes on disk before the link is
        // tried.
        std::ofstream out(victim);
        out << "keep me\n";
    }
    const std::string link = folder.File("link.txt");
    std::filesystem::create_symlink(victim, link);
    std::vector<std::pair<std::string, std::string>> names = {
        {link, "it is a symbolic link, and nothing is written through a link"}};
    // Not every system has this device, so its case is added only where it exists.
    if (std::filesystem::exists("/dev/full"))
        names.push_back({"/dev/full", "it is a device, not a regular file"});
    for (const auto& name : names) {
        const std::string& path = name.first;
        EXPECT_TRUE(lvtest::RaisesError([&] { plot.SaveDataToFile(path.c_str()); },
                                        "Error creating output file \"" + path + "\": " + name.second + ".",
                                        "CKPlot2D::SaveDataToFile"));
    }
    EXPECT_EQ(lvtest::ReadWholeFile(victim), "keep me\n");
    // The link must stay a link: putting a new regular file in its place would spare the victim
    // but still be wrong.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}

TEST(CKPlot2DDataFileNoDataTest, NothingIsWrittenWithoutData)
{
    lvtest::TempFolder folder;
    CKPlot2D plot;
    const std::string path = folder.File("empty.txt");
    plot.SaveDataToFile(path.c_str());
    // Even a null name raises nothing here, unlike in ChecksComeBeforeTheFileIsMade: without data
    // the save returns before it looks at the name.
    plot.SaveDataToFile(nullptr);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(CKPlot2DDataFileNoDataTest, ABareTableBeforeAnyDrawing)
{
    // Without a drawing there are no titles yet; the header holds labels only.
    lvtest::TempFolder folder;
    CKPlot2D plot;
    float x[2] = {0, 1}, y[2] = {2, 3};
    plot.SetDatasetData(1, x, y, 2);
    plot.SetDatasetLabel(1, "Average");
    const std::string path = folder.File("bare.txt");
    plot.SaveDataToFile(path.c_str());
    // The header is an empty x title, a tab, then the label, a space and an empty y title. The x
    // values are floats and so get six decimals.
    EXPECT_EQ(lvtest::ReadWholeFile(path), "\tAverage \n0.000000\t2.000000\n1.000000\t3.000000\n");
}

} // namespace
