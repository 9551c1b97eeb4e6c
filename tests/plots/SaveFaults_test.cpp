// What the user reads when a save of the plots fails for a real reason: Save
// Data... of a plot, and the scrolling spectrogram's and persistence
// spectrum's data files (by menu and the periodic saves). Into a folder the
// user may not write (tried as uid 65534: root writes anywhere) each names
// the file and the system's reason; on a full disk (a small tmpfs filled to
// its last block) the write fails naming the file and why, and leaves no
// file of its own behind.
#include "PlotsTestSupport.h"
#include "plots/CKPlot2D.h"
#include "plots/CKSpgmDataFile.h"

#include "common/FileFaults.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class PlotSaveFaultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lvtest::EnsureFonts(); // the titles come with a drawing
        plot.SetNumDatasets(1);
        plot.SetDatasetData(1, t.data(), y.data(), 3);
        plot.SetClientRect({0, 0, 400, 300});
        plot.CalcPlotArea();
    }

    std::vector<lvtest::FaultWriter> Writers()
    {
        static const plat::Rgb row[8] = {};
        auto rows = [](int) { return row; };
        auto scrolling = [rows](const std::string& path) {
            CKScrlSpgmFileHeader h;
            h.points = 8;
            h.rows = 4;
            h.relTimeLast = 0.5;
            CKSpgmDataFile::WriteScrolling(path.c_str(), h, rows);
        };
        auto persistence = [rows](const std::string& path) {
            CKPersSpecFileHeader h;
            h.points = 8;
            h.rows = 4;
            CKSpgmDataFile::WritePersistence(path.c_str(), h, rows);
        };
        return {
            {"Save Data...", "tone.txt",
             lvtest::Raising([this](const std::string& path) { plot.SaveDataToFile(path.c_str()); }),
             "Error creating output file \"", "Error writing to output file \""},
            {"spectrogram data", "run.scrlspgm", lvtest::Raising(scrolling),
             "Error creating scrolling spectrogram data file\n \"",
             "Error writing scrolling spectrogram data to file \""},
            {"persistence data", "run.persspec", lvtest::Raising(persistence),
             "Error creating persistence spectrum data file\n \"",
             "Error writing persistence spectrum data to file \""},
        };
    }

    lvtest::TempFolder dir;
    CKPlot2D plot;
    std::vector<double> t = {0.0, 1.0, 2.0};
    std::vector<float> y = {0.5f, -0.5f, 0.25f};
};

TEST_F(PlotSaveFaultTest, AFolderTheUserMayNotWriteIsNamedWithItsReason)
{
    lvtest::ExpectEachNamesAFolderTheUserMayNotWrite(dir.path, Writers());
}

TEST_F(PlotSaveFaultTest, AFullDiskIsNamedWithItsReasonAndLeavesNothing)
{
    lvtest::ExpectEachNamesAFullDisk(dir.path, Writers());
}

} // namespace
