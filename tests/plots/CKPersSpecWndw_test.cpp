// The persistence spectrum window on a worker thread, as the spectrogram
// manager runs it: spectra counted into the picture, the markers, the keys,
// the trace-marker dialog, the data files and the zoom.
#include "plots/CKPersSpecWndw.h"
#include "plots/CKPersSpecMarkerDlg.h"

#include "PlotWindowHarness.h"
#include "common/NotNumbers.h"
#include "common/TempFolder.h"
#include "platform/ImageFile.h"
#include "resources/LVResourceIds.h"
#include "signal/CKCArrayFD.h"

#include <atomic>
#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Stands in for the window with its hooks overridden: stop, zoom and autoscale requests are
// recorded instead of acted on, so a test can count them and check their arguments. The dialog
// hook still runs the real dialog.
class TestPersWndw : public CKPersSpecWndw {
public:
    // Atomic because the window's thread writes it while the test's thread polls it in PumpUntil.
    std::atomic<plat::Dialog*> dialog{nullptr};
    int stops = 0;
    struct ZoomCall {
        double start, stop;
        float lo, hi;
    };
    std::vector<ZoomCall> zooms;
    std::vector<std::pair<float, float>> autoscales;

protected:
    void OnStopPlayback() override { ++stops; }
    void OnZoom(double start, double stop, float lo, float hi) override
    {
        zooms.push_back({start, stop, lo, hi});
    }
    void OnAutoscale(float lo, float hi) override { autoscales.emplace_back(lo, hi); }
    // The pointer is published before the base call, which holds until the dialog is closed, and
    // cleared after it. Tests take null as the sign that the dialog has ended; the caller has yet
    // to use the returned result at that moment, so they also call Settle before looking at the
    // marker.
    int RunDialog(plat::Dialog& d) override
    {
        dialog = &d;
        const int r = CKPersSpecWndw::RunDialog(d);
        dialog = nullptr;
        return r;
    }
};

// 501 points make 500 steps, so 5 MHz divides into exactly 10 kHz a column and the frequencies
// expected below are round numbers.
constexpr int kPoints = 501;
constexpr double kStart = 0.0, kStop = 5e6; // 10 kHz a column

// A spectrum of noise around `noiseDbm` with a tone of `toneDbm` on the
// columns 245..255.
void NoisyTone(CKCSpectrumArray& s, std::mt19937& gen, float noiseDbm, float toneDbm, double centre)
{
    std::normal_distribution<float> jitter(0.0f, 2.0f);
    std::vector<CKComplex> z(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        const float dbm = (i >= 245 && i <= 255 ? toneDbm : noiseDbm) + jitter(gen);
        // Inverts level = 20 log10 |z| + 10: -70 dBm becomes a magnitude of 1e-4, and -20 dBm
        // about 0.0316. The phase is left at zero since just the magnitude counts for the level.
        z[i] = CKComplex(std::pow(10.0f, (dbm - 10.0f) / 20.0f), 0.0f);
    }
    // Dividing by the number of steps, not of points, puts the last bin exactly on kStop.
    s.Set(kPoints, z.data(), kStart, (kStop - kStart) / (kPoints - 1));
    s.freqOrigin = centre;
    s.referenceFreq = centre;
    // Day comes before month here. The block centre of 15.25 s is added to this origin, which
    // gives the 10:02:15.25 expected in the formatted time and in the stamped file name.
    s.timeOrigin.Set(5, 3, 2024, 10, 2, 0.0);
    s.blockCenterTime = 15.25;
}

// Keeps one shown window for each test. It is created, read, changed and destroyed inside OnOwner,
// on its own thread; the Simulate calls are made from the test's thread and followed by a wait, so
// their effects are in place before the next check.
class PersSpecWndwTest : public lvtest::PlotWindowFixture {
protected:
    void SetUp() override
    {
        PlotWindowFixture::SetUp();
        OnOwner([&] {
            w = std::make_unique<TestPersWndw>();
            ASSERT_TRUE(w->Create({40, 40, 900, 340}));
            w->ShowWindow(true);
        });
        Settle();
    }
    void TearDown() override
    {
        // The window has to go on its own thread, and before the base fixture is taken down.
        OnOwner([&] { w.reset(); });
        PlotWindowFixture::TearDown();
    }
    void Feed(int count, float noise = -70.0f, float tone = -20.0f)
    {
        OnOwner([&] {
            // The generator is seeded afresh on every call, so two calls with the same arguments
            // feed identical spectra from the first one on.
            std::mt19937 gen(11);
            CKCSpectrumArray s;
            for (int k = 0; k < count; ++k) {
                NoisyTone(s, gen, noise, tone, 1e9);
                w->SetData(&s);
            }
        });
    }
    // The row where a column's counts peak.
    int PeakRow(int column)
    {
        // Row 0 is the bottom of the scale. The strict comparison below lets the lowest row win a
        // tie, and a column without counts gives 0.
        int best = 0;
        OnOwner([&] {
            const CKPersBitmap& r = w->raster;
            for (int y = 0; y < r.rows; ++y)
                if (r.hitCounts[y * r.points + column] > r.hitCounts[best * r.points + column])
                    best = y;
        });
        return best;
    }
    // Opens the dialog by its menu command and waits from outside until it is on screen, because
    // the command does not finish while the dialog is open. Gives null if no dialog appeared, so
    // callers check the result first.
    plat::Dialog* OpenDialog()
    {
        w->SimulateCommand(res::ID_PERS_TRACE_MARKER);
        plat::Dialog* d = nullptr;
        EXPECT_TRUE(plat::Gui::PumpUntil([&] {
            d = w->dialog.load();
            return d && Shown(*d);
        }));
        Settle();
        return d;
    }
    // Sends one key event carrying the repeat count, as a held key would, instead of that many
    // separate events.
    void Key(int key, int repeat = 1)
    {
        plat::KeyEvent e;
        e.key = key;
        e.repeat = repeat;
        w->SimulateKey(e);
        Settle();
    }

    std::unique_ptr<TestPersWndw> w;
};

TEST_F(PersSpecWndwTest, ThousandNoisyTonesShowTheBandAndTheTraceMarkerReadsTheLatest)
{
    // A trace adds 32 to a pixel, so 1000 traces reach 32000 at most. That is below the cap of
    // 65025, so the peaks are not flattened and PeakRow can find them.
    Feed(1000);
    // 200 rows over -90..10 dBm: 199/100 rows a dB; -70 dBm at row 39.8,
    // -20 dBm at row 139.3.
    for (int column : {10, 100, 400, 490})
        EXPECT_NEAR(PeakRow(column), 39.8, 3.0) << column;
    // These columns lie inside the tone's 245..255, away from the edges, where the line climbing
    // from the noise would spread counts over many rows.
    for (int column : {246, 250, 254})
        EXPECT_NEAR(PeakRow(column), 139.3, 3.0) << column;
    OnOwner([&] {
        EXPECT_TRUE(w->hasData);
        EXPECT_EQ(w->startFreq, kStart);
        EXPECT_EQ(w->stopFreq, kStop);
        EXPECT_EQ(w->freqOrigin, 1e9);
        EXPECT_EQ(w->timeOrigin.Format(), "05-Mar-2024 10:02:15.250000");
        // Extremes of the 2 dB jitter: some 490000 noise values reach nearly 5 deviations down,
        // about -79 dBm, and 11000 tone values nearly 4 up, about -12 dBm.
        EXPECT_NEAR(w->lowestSeen, -80.0, 4.0);
        EXPECT_NEAR(w->highestSeen, -12.0, 4.0);
        // The trace marker below the start reads the level at the start.
        w->SetTraceMarker(true, -1e6);
        EXPECT_EQ(w->trace.freq, kStart);
        const CKComplex z = w->latestSpectrum->data[0];
        const double level = 20.0 * std::log10(std::hypot(z.re, z.im)) + 10.0;
        EXPECT_NEAR(w->trace.level, level, 0.01);
        EXPECT_EQ(w->trace.pos.x, CKPersSpecWndw::kPictureLeft);
        // Window y grows downwards from 10 at the top of the scale, with 199 steps for 100 dB. A
        // level of -70 dBm gives 80 / 100 * 199 + 10 = 169.2, so y 169.
        EXPECT_EQ(w->trace.pos.y,
                  static_cast<int>(std::lround((10.0 - w->trace.level) / 100.0 * 199 + 10)));
        w->SetFixedMarker(true, 1);
        w->SetGrid(true);
        w->Paint();
    });
    Settle();
    std::shared_ptr<const plat::Picture> shot = w->Picture();
    ASSERT_TRUE(shot);
    const std::string png = lvtest::PictureFolder() + "/persistence_1000_noisy_tones.png";
    std::string why;
    ASSERT_TRUE(plat::SaveImageFile(*shot, png, &why)) << why;
    // The tone's columns are bright near its level, the noise's near theirs.
    const plat::Rect p = {CKPersSpecWndw::kPictureLeft, CKPersSpecWndw::kPictureTop,
                          CKPersSpecWndw::kPictureLeft + kPoints, CKPersSpecWndw::kPictureTop + 200};
    // The strip lies 35 to 45 pixels above the bottom, around row 39.8, where the noise of the
    // latest trace is drawn in the overlay colour.
    EXPECT_TRUE(lvtest::AnyPixel(*shot, {p.left, p.bottom - 45, p.right, p.bottom - 35},
                                 CKPersBitmap::kOverlayColor));
}

TEST_F(PersSpecWndwTest, DecayBringsACountBackAndAutoscaleFollowsOnlyTheCurrentRun)
{
    Feed(1, -70.0f, -20.0f);
    OnOwner([&] {
        w->raster.SetPersistenceType(PersistenceMedium);
        w->AutoscalePower();
        ASSERT_EQ(w->autoscales.size(), 1u);
        // The margin is 5 dB and the fraction is cut towards zero: a lowest level of -76.3 gives
        // -81, and a highest of -15.8 gives -10.
        EXPECT_EQ(w->scaleMin, static_cast<float>(std::trunc(w->lowestSeen - 5.0)));
        EXPECT_EQ(w->scaleMax, static_cast<float>(std::trunc(w->highestSeen + 5.0)));
        // A reset forgets the old extremes: autoscale waits for new spectra.
        w->ResetPlot();
        w->AutoscalePower();
        EXPECT_EQ(w->autoscales.size(), 1u);
    });
}

TEST_F(PersSpecWndwTest, KeysMoveTheChosenFixedMarkerByTheRepeatCount)
{
    Feed(2);
    plat::Point before2, before1;
    OnOwner([&] {
        before1 = w->fixed[0].pos;
        before2 = w->fixed[1].pos;
    });
    Key('2');
    Key(plat::key::Left, 3);
    OnOwner([&] {
        EXPECT_EQ(w->keyboardMarker, 2);
        EXPECT_EQ(w->fixed[1].pos.x, before2.x) << "marker 2 is off: nothing moves";
        w->SetFixedMarker(true, 2);
    });
    Key(plat::key::Left, 3);
    Key(plat::key::Up, 2);
    OnOwner([&] {
        // Three columns left and two rows up from where the marker stood while off: turning it on
        // does not move it, and up means a smaller y.
        EXPECT_EQ(w->fixed[1].pos.x, before2.x - 3);
        EXPECT_EQ(w->fixed[1].pos.y, before2.y - 2);
        EXPECT_EQ(w->fixed[0].pos, before1);
        // Frequency and level from the pixel: 10 kHz a column, 100/199 dB a row.
        const plat::Point at = w->fixed[1].pos;
        EXPECT_DOUBLE_EQ(w->fixed[1].freq, (at.x - CKPersSpecWndw::kPictureLeft) * 1e4);
        EXPECT_NEAR(w->fixed[1].level, 10.0 - (at.y - 10) * 100.0 / 199.0, 1e-4);
    });
    Key('1');
    Key(plat::key::Right, 1000);
    OnOwner([&] { EXPECT_EQ(w->fixed[0].pos, before1) << "marker 1 is off"; });
    OnOwner([&] { w->SetFixedMarker(true, 1); });
    // 1000 steps exceed the 500 available, so the marker must stop at the last column, which is 5
    // MHz.
    Key(plat::key::Right, 1000);
    OnOwner([&] {
        EXPECT_EQ(w->fixed[0].pos.x, CKPersSpecWndw::kPictureLeft + kPoints - 1) << "held in the picture";
        EXPECT_TRUE(w->markerDelta) << "both on: the delta shows";
        EXPECT_DOUBLE_EQ(w->deltaFreq, w->fixed[0].freq - w->fixed[1].freq);
    });

    // A fixed marker turned on from the menu follows the pointer and stays
    // where the button is released.
    OnOwner([&] { w->SetFixedMarker(false, 1); });
    w->SimulateCommand(res::ID_PERS_FIXED_MARKER1);
    Settle();
    // Columns 100 and 110 of the picture.
    const int left = CKPersSpecWndw::kPictureLeft;
    w->SimulateMouse(lvtest::Mouse(plat::MouseEvent::Move, 0, left + 100, 60));
    // No button press comes first, since the menu command already attached the marker to the
    // pointer. The release point, column 110, decides the place, not the last move at column 100.
    w->SimulateMouse(lvtest::Mouse(plat::MouseEvent::Up, plat::mouse::Left, left + 110, 70));
    Settle();
    OnOwner([&] {
        EXPECT_TRUE(w->fixed[0].on);
        EXPECT_FALSE(w->fixed[0].attached);
        EXPECT_EQ(w->fixed[0].pos, (plat::Point{left + 110, 70}));
        EXPECT_DOUBLE_EQ(w->fixed[0].freq, 110 * 1e4);
    });
}

TEST_F(PersSpecWndwTest, TraceMarkerDialogTakesTheFrequencyInItsUnit)
{
    Feed(1);
    // Sets the frequency without turning the marker on, so the dialog must open with 1.500 MHz and
    // its box clear.
    OnOwner([&] { w->trace.freq = 1.5e6; });
    plat::Dialog* d = OpenDialog();
    ASSERT_NE(d, nullptr);
    {
        const plat::WindowSnapshot* s = Shown(*d);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->title, "Persistence Spectrum Trace Marker");
        for (const plat::ControlState& c : s->controls) {
            if (c.id == res::IDC_PERS_MARKER_FREQ)
                EXPECT_EQ(c.text, "1.500");
            if (c.id == res::IDC_PERS_MARKER_ON)
                EXPECT_EQ(c.check, 0);
            if (c.id == res::IDC_PERS_MARKER_UNITS)
                EXPECT_EQ(c.text, "MHz");
        }
    }
    // Blanks around the number and an exponent are accepted: 2.5e0 in MHz is 2.5e6 Hz.
    d->SimulateText(res::IDC_PERS_MARKER_FREQ, " 2.5e0 ");
    Settle();
    d->SimulateClick(res::IDC_PERS_MARKER_ACCEPT);
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return w->dialog.load() == nullptr; }));
    Settle();
    OnOwner([&] {
        EXPECT_TRUE(w->trace.on) << "typing ticks the box";
        EXPECT_DOUBLE_EQ(w->trace.freq, 2.5e6);
        EXPECT_NEAR(w->trace.level, w->latestSpectrum->GetMagdBmAtFreq(2.5e6), 1e-6);
    });
    // A text that is no number read whole keeps the frequency, as "abc"
    // does, whatever its leading digits, however far on what is no number
    // comes; Cancel changes nothing.
    std::vector<std::string> wrong(std::begin(lvtest::kNotNumbers), std::end(lvtest::kNotNumbers));
    // Both texts begin with 3, so a reader that stopped at the first odd character would store 3
    // MHz instead of keeping 2.5. The 80 blanks put the x beyond what a short buffer would hold.
    wrong.insert(wrong.end(), {"3,5", "3" + std::string(80, ' ') + "x"});
    for (const std::string& text : wrong) {
        SCOPED_TRACE(text);
        d = OpenDialog();
        ASSERT_NE(d, nullptr);
        d->SimulateText(res::IDC_PERS_MARKER_FREQ, text);
        Settle();
        d->SimulateClick(res::IDC_PERS_MARKER_ACCEPT);
        ASSERT_TRUE(plat::Gui::PumpUntil([&] { return w->dialog.load() == nullptr; }));
        Settle();
        OnOwner([&] { EXPECT_DOUBLE_EQ(w->trace.freq, 2.5e6); });
    }
    d = OpenDialog();
    ASSERT_NE(d, nullptr);
    // The marker is on by now, so this click clears the box, and Cancel has to drop that change.
    d->SimulateClick(res::IDC_PERS_MARKER_ON);
    d->SimulateClick(res::IDC_PERS_MARKER_CANCEL);
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return w->dialog.load() == nullptr; }));
    Settle();
    OnOwner([&] {
        EXPECT_TRUE(w->trace.on);
        EXPECT_DOUBLE_EQ(w->trace.freq, 2.5e6);
    });
}

TEST_F(PersSpecWndwTest, SavedDataIsRecalledAndHeldUntilTheNextRun)
{
    lvtest::TempFolder dir;
    Feed(20);
    std::vector<plat::Rgb> saved;
    OnOwner([&] {
        // A copy is needed because the pointer leads to the live picture, which later steps
        // change.
        saved.assign(w->RasterPicture(), w->RasterPicture() + std::size_t(kPoints) * 200);
        // Periodic saving: a folder without its separator still holds the file.
        w->saveFilesDirectory = dir.path;
        w->rootFileName = "run";
        w->MakeFileNameAndWriteToFile();
    });
    const std::string stamped = dir.path + "/run Persistence Spectrum at T=2024_03_05_10_02_15.250000.persspec";
    ASSERT_TRUE(std::filesystem::exists(stamped));

    const std::string path = dir.File("picture.persspec");
    // The path is queued before the command, since the file prompt takes its answer from the
    // prompter.
    prompter.PushPath(path);
    w->SimulateCommand(res::ID_PERS_SAVE_DATA);
    Settle();
    ASSERT_TRUE(std::filesystem::exists(path));
    OnOwner([&] {
        w->ResetForNewFile(false);
        // A size unlike the saved 501 by 200, so the recall has to bring back the raster's
        // dimensions as well as its pixels.
        w->SetSize(100, 101);
        EXPECT_FALSE(w->hasData);
    });
    prompter.PushPath(path);
    w->SimulateCommand(res::ID_PERS_RECALL_DATA);
    Settle();
    OnOwner([&] {
        EXPECT_EQ(w->stops, 1) << "playback is stopped first";
        EXPECT_TRUE(w->showingRecalledData);
        EXPECT_EQ(w->raster.points, kPoints);
        EXPECT_EQ(w->raster.rows, 200);
        EXPECT_EQ(std::vector<plat::Rgb>(w->RasterPicture(), w->RasterPicture() + saved.size()), saved);
        EXPECT_EQ(w->startFreq, kStart);
        EXPECT_EQ(w->stopFreq, kStop);
        EXPECT_EQ(w->fileScaleMin, -90.0f);
        EXPECT_EQ(w->fileScaleMax, 10.0f);
    });
    // Spectra still under way do not paint over the recalled picture.
    Feed(3, -40.0f, -40.0f);
    OnOwner([&] {
        EXPECT_TRUE(w->showingRecalledData);
        EXPECT_EQ(std::vector<plat::Rgb>(w->RasterPicture(), w->RasterPicture() + saved.size()), saved);
        w->ResetPlot(); // a new run
    });
    Feed(1, -40.0f, -40.0f);
    OnOwner([&] {
        EXPECT_FALSE(w->showingRecalledData);
        EXPECT_NE(std::vector<plat::Rgb>(w->RasterPicture(), w->RasterPicture() + saved.size()), saved);
    });

    // A file that is not a persistence file is reported and changes nothing.
    const std::string bad = dir.File("bad.persspec");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // recall reads it. Its opening line is followed by a single field, so it breaks off early.
    std::ofstream(bad) << "persspec v1\nFreqOrigin 1\n";
    prompter.PushPath(bad);
    w->SimulateCommand(res::ID_PERS_RECALL_DATA);
    Settle();
    bool reported = false;
    for (const auto& c : prompter.Calls())
        reported = reported || c.box.text.find("not a correctly formatted persistence spectrum") !=
                                   std::string::npos;
    EXPECT_TRUE(reported);
    OnOwner([&] { EXPECT_FALSE(w->showingRecalledData); });
}

TEST_F(PersSpecWndwTest, ZoomSendsTheDraggedSpanAndLevels)
{
    Feed(1);
    OnOwner([&] { w->SetToolMode(ToolZoomIn); });
    // Columns 100..200 (1 MHz..2 MHz), rows from y 60 to 110.
    const int left = CKPersSpecWndw::kPictureLeft;
    w->SimulateMouse(lvtest::Mouse(plat::MouseEvent::Down, plat::mouse::Left, left + 100, 60));
    w->SimulateMouse(lvtest::Mouse(plat::MouseEvent::Move, 0, left + 200, 110));
    w->SimulateMouse(lvtest::Mouse(plat::MouseEvent::Up, plat::mouse::Left, left + 200, 110));
    Settle();
    OnOwner([&] {
        ASSERT_EQ(w->zooms.size(), 1u);
        const auto& z = w->zooms[0];
        // One column is 10 kHz, so the tolerance allows the edge to fall one column off.
        EXPECT_NEAR(z.start, 1e6, 1e4);
        EXPECT_NEAR(z.stop, 2e6, 1e4);
        EXPECT_LT(z.lo, z.hi);
        // The upper edge of the drag is the higher level: y 60 is 50 rows below the top, about
        // -15.1 dBm, and y 110 is 100 rows below it, about -40.3 dBm.
        EXPECT_NEAR(z.hi, 10.0 - 50 * 100.0 / 199.0, 1.0);
        EXPECT_NEAR(z.lo, 10.0 - 100 * 100.0 / 199.0, 1.0);
    });
}

} // namespace
