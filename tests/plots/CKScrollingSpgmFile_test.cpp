// The scrolling spectrogram's data files, through its window on a worker
// thread: a picture and its row times written and read back, the periodic
// name, and a recalled picture held against live spectra until the next run.
#include "PlotWindowHarness.h"
#include "common/TempFolder.h"
#include "plots/CKScrollingSpgmWndw.h"
#include "plots/CKSpgmDataFile.h"
#include "resources/LVResourceIds.h"
#include "signal/CKCArrayFD.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace {

// Fills s with bins 10 Hz apart from 1000 Hz, every one faint except the one at peak. The index is
// unchecked, so peak must lie in 0 to points - 1. The origin is 5 March 2024, 10:02:00, and centre
// counts seconds from it.
void Spectrum(CKCSpectrumArray& s, int points, int peak, double centre)
{
    std::vector<CKComplex> bins(static_cast<size_t>(points), CKComplex{0.001f, 0.0f});
    bins[static_cast<size_t>(peak)] = CKComplex{1.0f, 0.0f};
    s.Set(points, bins.data(), 1000.0, 10.0);
    s.freqOrigin = 1e6;
    s.blockCenterTime = centre;
    s.timeOrigin.Set(5, 3, 2024, 10, 2, 0.0);
}

class ScrollingSpgmFileTest : public lvtest::PlotWindowFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes up first, because OnOwner belongs to it and the windows are
        // created through it.
        PlotWindowFixture::SetUp();
        OnOwner([&] {
            for (auto& w : windows) {
                w = std::make_unique<CKScrollingSpgmWndw>();
                ASSERT_TRUE(w->Create({0, 0, 800, 500}));
            }
        });
    }
    void TearDown() override
    {
        // Windows are destroyed through OnOwner, as they were created, and before the base fixture
        // goes down.
        OnOwner([&] {
            for (auto& w : windows)
                w.reset();
        });
        PlotWindowFixture::TearDown();
    }
    // Copies points pixels from each row's own pointer into one flat vector, so two whole pictures
    // compare with a single EXPECT_EQ. The callers run it inside OnOwner.
    std::vector<plat::Rgb> Rows(CKScrollingSpgmWndw& w)
    {
        std::vector<plat::Rgb> out;
        for (int r = 0; r < w.rows; ++r) {
            const plat::Rgb* p = w.raster.GetRowPointer(r);
            out.insert(out.end(), p, p + w.points);
        }
        return out;
    }
    std::unique_ptr<CKScrollingSpgmWndw> windows[2];
};

TEST_F(ScrollingSpgmFileTest, APictureAndItsRowTimesComeBack)
{
    lvtest::TempFolder dir;
    const std::string path = dir.File("a.scrlspgm");
    OnOwner([&] {
        CKScrollingSpgmWndw& a = *windows[0];
        // Rows come first, then points: four rows of six bins, matching the six-bin spectra below.
        a.SetSize(4, 6);
        a.scaleMin = -60.0f;
        a.scaleMax = -5.0f;
        CKCSpectrumArray s;
        // Five spectra 0.5 s apart into four rows: the picture has scrolled.
        for (int i = 0; i < 5; ++i) {
            // Centres run from 13.0 to 15.0 s. The first spectrum scrolls out, leaving 13.5 to
            // 15.0, and the newest gives the 10_02_15 in the file name.
            Spectrum(s, 6, i % 6, 13.0 + 0.5 * i);
            a.AddASpectrum(&s);
        }
        a.WriteToFile(path.c_str());
        // No rootFileName has been set yet, so the name starts with the space that follows "rec"
        // further down.
        EXPECT_EQ(a.MakeSaveFileName(), " Spectrogram at T=2024_03_05_10_02_15.000000.scrlspgm")
            << "the newest row's date and time";

        CKScrollingSpgmWndw& b = *windows[1];
        b.ReadFromFile(path.c_str());
        EXPECT_EQ(b.rows, 4);
        EXPECT_EQ(b.points, 6);
        EXPECT_EQ(Rows(b), Rows(a));
        EXPECT_TRUE(b.hasData);
        EXPECT_TRUE(b.showingRecalledData);
        EXPECT_EQ(b.fileScaleMin, -60.0f);
        EXPECT_EQ(b.fileScaleMax, -5.0f);
        EXPECT_EQ(b.startFreq, 1000.0);
        // The last bin's frequency, not one step beyond it: 1000 + 5 * 10 = 1050.
        EXPECT_EQ(b.stopFreq, 1050.0);
        EXPECT_EQ(b.freqOrigin, 1e6);
        EXPECT_EQ(b.timeOrigin, a.timeOrigin);
        EXPECT_EQ(b.globalTimeOrigin.Format(), a.globalTimeOrigin.Format());
        for (int r = 0; r < 4; ++r)
            EXPECT_DOUBLE_EQ(b.rowTimes.GetValue(r), a.rowTimes.GetValue(r)) << r;

        // Live spectra wait for the next run.
        Spectrum(s, 6, 0, 20.0);
        b.AddASpectrum(&s);
        EXPECT_EQ(Rows(b), Rows(a));
        EXPECT_TRUE(b.HoldsRecalledPicture());
        // The flag is checked only after both the reset and the next spectrum, so this does not
        // pin down which of the two clears it.
        b.ResetPlot();
        b.AddASpectrum(&s);
        EXPECT_FALSE(b.showingRecalledData);

        // Periodic saving lands inside the chosen folder.
        a.saveFilesDirectory = dir.path;
        a.rootFileName = "rec";
        a.MakeFileNameAndWriteToFile();
        EXPECT_TRUE(std::filesystem::exists(dir.path + "/rec Spectrogram at T=2024_03_05_10_02_15.000000.scrlspgm"));
    });
}

TEST_F(ScrollingSpgmFileTest, SaveAndRecallFromTheMenu)
{
    lvtest::TempFolder dir;
    const std::string path = dir.File("m.scrlspgm");
    OnOwner([&] {
        CKCSpectrumArray s;
        Spectrum(s, 501, 100, 1.0);
        windows[0]->AddASpectrum(&s);
    });
    // The answer is queued before the command that opens the dialog, and Settle lets the work
    // finish before the file is looked for.
    prompter.PushPath(path);
    windows[0]->SimulateCommand(res::ID_SPGM_SAVE_DATA);
    Settle();
    ASSERT_TRUE(std::filesystem::exists(path));
    prompter.PushPath(path);
    windows[1]->SimulateCommand(res::ID_SPGM_RECALL_DATA);
    Settle();
    OnOwner([&] {
        EXPECT_TRUE(windows[1]->showingRecalledData);
        EXPECT_EQ(Rows(*windows[1]), Rows(*windows[0]));
    });
    bool defaultName = false;
    // One match among all recorded calls is enough, so this does not tell whether the save or the
    // recall dialog offered the name.
    for (const auto& c : prompter.Calls())
        defaultName = defaultName || c.file.defaultName == "Playback Spectrogram.scrlspgm";
    EXPECT_TRUE(defaultName);
}

} // namespace
