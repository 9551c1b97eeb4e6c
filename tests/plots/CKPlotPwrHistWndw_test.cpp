// The power histogram windows on a worker thread, as the plot manager runs
// them: densities of noise of known power against the exponential law of
// its power, the level exclusions and the spectrum's band, the average and
// the max hold counted per block whatever is drawn, fresh pictures, the
// option dialogs through the test back-end, and the Save Data table.
#include "plots/CKPlotPwrHistWndw.h"
#include "plots/CKPlotPwrHistDlg.h"

#include "PlotWindowHarness.h"
#include "common/FailingWrite.h"
#include "common/NotNumbers.h"
#include "common/FileFaults.h"
#include "common/RunCommand.h"
#include "common/ShellHarness.h"
#include "common/TempFolder.h"
#include "resources/LVResourceIds.h"

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The test windows note the dialog they run, so the test can answer it.
template <class Base>
class Noting : public Base {
public:
    std::atomic<plat::Dialog*> dialog{nullptr};
    using Base::Recompute;

protected:
    int RunDialog(plat::Dialog& d) override
    {
        dialog = &d;
        const int r = Base::RunDialog(d);
        dialog = nullptr;
        return r;
    }
};
using TestTDHist = Noting<CKPlotTDPwrHistWndw>;
using TestFDHist = Noting<CKPlotFDPwrHistWndw>;

// The amplitude of a sample of `dbm` (20 log10 |z| + 10).
float Amplitude(double dbm)
{
    return static_cast<float>(std::pow(10.0, (dbm - 10.0) / 20.0));
}

// A block whose samples lie at the given levels, `count` samples each.
CKCArrayTD Levels(const std::vector<std::pair<double, int>>& levels, double startTime = 0.0)
{
    std::vector<CKComplex> z;
    for (auto [dbm, count] : levels)
        z.insert(z.end(), static_cast<std::size_t>(count), CKComplex(Amplitude(dbm), 0.0f));
    return CKCArrayTD(static_cast<int>(z.size()), z.data(), 1e6, startTime);
}

// The bin of a level with the start width of 5 dBm.
int Bin(double dbm)
{
    return static_cast<int>(std::lround((dbm + 200.0) / 5.0));
}

class PwrHistWndwTest : public lvtest::PlotWindowFixture {
protected:
    void SetUp() override
    {
        PlotWindowFixture::SetUp();
        OnOwner([&] {
            td = std::make_unique<TestTDHist>();
            fd = std::make_unique<TestFDHist>();
            ASSERT_TRUE(td->Create("TD Histogram", {20, 20, 620, 420}));
            ASSERT_TRUE(fd->Create("FD Histogram", {40, 40, 640, 440}));
            for (CKPlot2DWndw* w : {static_cast<CKPlot2DWndw*>(td.get()), static_cast<CKPlot2DWndw*>(fd.get())}) {
                w->ShowWindow(true);
                w->autoscaleXOn = false;
                w->autoscaleYOn = false;
                w->SetXLimits(-130.0, 20.0);
                w->SetYLimits(0.0, 100.0);
            }
        });
        Settle();
    }
    void TearDown() override
    {
        OnOwner([&] {
            td.reset();
            fd.reset();
        });
        PlotWindowFixture::TearDown();
    }
    template <class W>
    plat::Dialog* OpenDialog(W& w, int command)
    {
        w.SimulateCommand(command);
        plat::Dialog* d = nullptr;
        EXPECT_TRUE(plat::Gui::PumpUntil([&] {
            d = w.dialog.load();
            return d && Shown(*d);
        }));
        Settle();
        return d;
    }
    template <class W>
    void WaitClosed(W& w)
    {
        ASSERT_TRUE(plat::Gui::PumpUntil([&] { return w.dialog.load() == nullptr; }));
        Settle();
    }
    // The message boxes shown so far.
    std::vector<std::string> Boxes()
    {
        std::vector<std::string> texts;
        for (const auto& c : prompter.Calls())
            if (c.kind == plat::ScriptedPrompter::Call::Box)
                texts.push_back(c.box.text);
        return texts;
    }
    static const plat::ControlState* Control(const plat::WindowSnapshot& s, int id)
    {
        for (const plat::ControlState& c : s.controls)
            if (c.id == id)
                return &c;
        return nullptr;
    }

    std::unique_ptr<TestTDHist> td;
    std::unique_ptr<TestFDHist> fd;
};

// Complex Gaussian noise of mean power P: |z|^2 is exponential with mean P,
// so a bin of powers [a, b) holds exp(-a/P) - exp(-b/P) of the samples, and
// the density of the power in dB peaks at P itself.
TEST_F(PwrHistWndwTest, GaussianNoiseOfKnownPowerFollowsTheExponentialLaw)
{
    constexpr int kN = 200000;
    constexpr double kMeanDbm = -30.0;
    const double meanPower = std::pow(10.0, (kMeanDbm - 10.0) / 10.0); // |z|^2
    std::mt19937 gen(7);
    std::normal_distribution<float> g(0.0f, static_cast<float>(std::sqrt(meanPower / 2.0)));
    std::vector<CKComplex> z(kN);
    for (CKComplex& s : z)
        s = CKComplex(g(gen), g(gen));
    CKCArrayTD block(kN, z.data(), 1e6, 0.0);
    OnOwner([&] {
        td->SetData(&block);
        td->DrawPlot();
        const CKFArrayPwrHist& h = *td->instantaneousHist;
        ASSERT_EQ(h.numPoints, 51) << "-200 to 50 dBm in 5 dBm bins";
        EXPECT_FLOAT_EQ(h.startBin, -200.0f);
        EXPECT_NEAR(std::accumulate(h.data, h.data + h.numPoints, 0.0), 100.0, 1e-3);
        const int peak = static_cast<int>(std::max_element(h.data, h.data + h.numPoints) - h.data);
        EXPECT_EQ(peak, Bin(kMeanDbm));
        for (int i = 0; i < h.numPoints; ++i) {
            const double lo = -200.0 + 5.0 * i - 2.5, hi = lo + 5.0;
            const double a = std::pow(10.0, (lo - 10.0) / 10.0), b = std::pow(10.0, (hi - 10.0) / 10.0);
            const double expected = 100.0 * (std::exp(-a / meanPower) - std::exp(-b / meanPower));
            // Binomial spread of 200,000 samples: below 0.12 points.
            EXPECT_NEAR(h.data[i], expected, 0.5) << "bin " << i;
        }
        // The peak bin from the law: 100 (exp(-10^-0.25) - exp(-10^0.25)).
        EXPECT_NEAR(h.data[Bin(kMeanDbm)], 40.10, 0.5);
        // 2.5 dBm bins: 101 of them, the same peak power.
        td->barWidth = 2.5;
        td->SetData(&block);
        ASSERT_EQ(td->instantaneousHist->numPoints, 101);
        const float* d = td->instantaneousHist->data;
        EXPECT_EQ(std::max_element(d, d + 101) - d, 68); // -30 dBm
    });
}

TEST_F(PwrHistWndwTest, ExclusionsRescaleTheRestAndApplyFromTheNextBlock)
{
    // 30 % at -120 dBm, 40 % at -50, 30 % at -20.
    CKCArrayTD block = Levels({{-120.0, 300}, {-50.0, 400}, {-20.0, 300}});
    OnOwner([&] {
        td->excludeLess = true;
        td->lessLevel = -100.0f;
        td->SetData(&block);
        const float* h = td->instantaneousHist->data;
        EXPECT_FLOAT_EQ(h[Bin(-120)], 0.0f);
        EXPECT_NEAR(h[Bin(-50)], 40.0 * 100.0 / 70.0, 1e-3);
        EXPECT_NEAR(h[Bin(-20)], 30.0 * 100.0 / 70.0, 1e-3);
        // Both ways: only -50 dBm remains.
        td->excludeGreater = true;
        td->greaterLevel = -30.0f;
        td->SetData(&block);
        EXPECT_NEAR(td->instantaneousHist->data[Bin(-50)], 100.0, 1e-3);
        EXPECT_FLOAT_EQ(td->instantaneousHist->data[Bin(-20)], 0.0f);
    });
}

TEST_F(PwrHistWndwTest, TheSpectrumBandIncludesOrExcludesItsBins)
{
    // 0 to 5 MHz in 10 kHz bins: 1 to 2 MHz (bins 100..200) at -40 dBm, the
    // other 400 bins at -80 dBm.
    std::vector<CKComplex> z(501);
    for (int i = 0; i < 501; ++i)
        z[static_cast<std::size_t>(i)] = CKComplex(Amplitude(i >= 100 && i <= 200 ? -40.0 : -80.0), 0.0f);
    CKCSpectrumArray s;
    s.Set(501, z.data(), 0.0, 1e4);
    OnOwner([&] {
        fd->SetData(&s);
        EXPECT_NEAR(fd->instantaneousHist->data[Bin(-40)], 100.0 * 101 / 501, 1e-3);
        fd->bandActive = true;
        fd->bandStart = 1e6;
        fd->bandStop = 2e6;
        fd->SetData(&s);
        EXPECT_NEAR(fd->instantaneousHist->data[Bin(-40)], 100.0, 1e-3);
        EXPECT_FLOAT_EQ(fd->instantaneousHist->data[Bin(-80)], 0.0f);
        fd->bandExclude = true;
        fd->SetData(&s);
        EXPECT_NEAR(fd->instantaneousHist->data[Bin(-80)], 100.0, 1e-3);
        EXPECT_FLOAT_EQ(fd->instantaneousHist->data[Bin(-40)], 0.0f);
    });
}

// Blocks counted without a drawing between them: one picture shows the
// average and the max hold of all of them.
TEST_F(PwrHistWndwTest, AverageAndMaxHoldCountEveryBlockWithOneDrawing)
{
    const double levels[] = {-60.0, -60.0, -30.0, -90.0, -60.0};
    OnOwner([&] {
        td->SetMaxHold(true);
        td->SimulateCommand(res::ID_PLOT_TD_HIST_AVERAGE);
    });
    Settle();
    OnOwner([&] {
        EXPECT_EQ(td->pdfType, PdfAverage);
        for (int k = 0; k < 5; ++k) {
            CKCArrayTD b = Levels({{levels[k], 100}}, k * 0.001);
            td->SetData(&b);
        }
        td->DrawPlot();
        EXPECT_EQ(td->averageCount, 5);
        const float* avg = td->averageHist->data;
        EXPECT_NEAR(avg[Bin(-60)], 60.0, 1e-3);
        EXPECT_NEAR(avg[Bin(-30)], 20.0, 1e-3);
        EXPECT_NEAR(avg[Bin(-90)], 20.0, 1e-3);
        for (double l : {-60.0, -30.0, -90.0})
            EXPECT_FLOAT_EQ(td->maxHoldHist->data[Bin(l)], 100.0f);
        // The drawing shows them: max hold first (red), then the average.
        EXPECT_EQ(td->numDatasets, 2);
        EXPECT_EQ(td->datasetLabel[0], "Instantaneous Max Hold");
        EXPECT_EQ(td->datasetLabel[1], "Average");
        EXPECT_EQ(td->datasetColor[0], PlotRed);
        EXPECT_EQ(td->datasetColor[1], PlotYellow);
        EXPECT_TRUE(td->drawBars[0] && td->drawBars[1] && !td->drawLines[0]);
        // Redrawing (a scheme) counts nothing again.
        td->DrawPlot();
        EXPECT_EQ(td->averageCount, 5);
        // The block times: the first block's centre and the last's.
        EXPECT_NEAR(td->averageStartTime.time.seconds, 50e-6, 1e-9);
        EXPECT_NEAR(td->averageStopTime.time.seconds, 0.004 + 50e-6, 1e-9);
        // A new bar width starts both again from the block on show.
        td->barWidth = 2.5;
        td->Recompute();
        EXPECT_EQ(td->averageCount, 1);
        EXPECT_EQ(td->averageHist->numPoints, 101);
        EXPECT_NEAR(td->averageHist->data[(-60 + 200) * 2 / 5], 100.0, 1e-3);
        EXPECT_EQ(td->maxHoldHist->numPoints, 101);
        EXPECT_FLOAT_EQ(td->maxHoldHist->data[(-30 + 200) * 2 / 5], 0.0f);
        // A width that would give millions of bins, or fewer than two, is
        // refused and the last one kept.
        for (double bad : {1e-6, 600.0}) {
            td->barWidth = bad;
            td->Recompute();
            EXPECT_EQ(td->barWidth, 2.5);
            EXPECT_EQ(td->averageCount, 1);
        }
        // A reset starts both again.
        td->ResetAccumulation();
        EXPECT_EQ(td->averageCount, 0);
        EXPECT_FLOAT_EQ(td->maxHoldHist->data[30], 0.0f);
    });
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[1].find("must lie between 0.01 and 250 dBm"), std::string::npos) << boxes[1];
}

// Whatever the x limits (here below the first bin), a picture shows only the
// bars of its own block.
TEST_F(PwrHistWndwTest, ANewBlockNeverKeepsTheBarsOfTheLastOne)
{
    CKCArrayTD loud = Levels({{-20.0, 100}});
    CKCArrayTD quiet = Levels({{-100.0, 100}});
    plat::Rect loudColumn;
    std::shared_ptr<const plat::Picture> first, second;
    OnOwner([&] {
        td->SetXLimits(-250.0, 50.0);
        td->SetData(&loud);
        td->DrawPlot();
        first = td->Picture();
        const int x = td->ProjectX(-20.0);
        loudColumn = {x - 2, td->plotRect.top + 5, x + 3, td->plotRect.bottom - 2};
        td->SetData(&quiet);
        td->DrawPlot();
        second = td->Picture();
    });
    ASSERT_TRUE(first && second);
    EXPECT_GT(lvtest::CountPixels(*first, loudColumn, 0xffff00), 100);
    EXPECT_EQ(lvtest::CountPixels(*second, loudColumn, 0xffff00), 0);
}

TEST_F(PwrHistWndwTest, MenuTicksFollowTheDensityAndTheMaxHold)
{
    auto ticked = [&](int id) {
        for (const plat::MenuItem& m : fd->contextMenu)
            if (m.id == id)
                return m.checked;
        return false;
    };
    OnOwner([&] {
        EXPECT_TRUE(ticked(res::ID_PLOT_FD_HIST_INSTANTANEOUS));
        EXPECT_FALSE(ticked(res::ID_PLOT_FD_HIST_AVERAGE));
        fd->SetPdfType(PdfAverage);
        fd->SetMaxHold(true);
        EXPECT_FALSE(ticked(res::ID_PLOT_FD_HIST_INSTANTANEOUS));
        EXPECT_TRUE(ticked(res::ID_PLOT_FD_HIST_AVERAGE));
        EXPECT_TRUE(ticked(res::ID_PLOT_FD_HIST_MAX_HOLD));
    });
    fd->SimulateCommand(res::ID_PLOT_FD_HIST_MAX_HOLD);
    fd->SimulateCommand(res::ID_PLOT_FD_HIST_INSTANTANEOUS);
    Settle();
    OnOwner([&] {
        EXPECT_FALSE(fd->maxHold);
        EXPECT_FALSE(ticked(res::ID_PLOT_FD_HIST_MAX_HOLD));
        EXPECT_EQ(fd->pdfType, PdfInstantaneous);
        EXPECT_TRUE(ticked(res::ID_PLOT_FD_HIST_INSTANTANEOUS));
    });
}

TEST_F(PwrHistWndwTest, TimeDomainDialogRefusesANonNumberAndTakesTheLevels)
{
    CKCArrayTD block = Levels({{-120.0, 300}, {-50.0, 700}});
    OnOwner([&] {
        td->lessLevel = -90.5f;
        td->SetData(&block);
    });
    plat::Dialog* d = OpenDialog(*td, res::ID_PLOT_TD_HIST_EXCLUDE);
    ASSERT_NE(d, nullptr);
    {
        const plat::WindowSnapshot* s = Shown(*d);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->title, "Time Domain Power Histogram Options");
        EXPECT_EQ(Control(*s, res::IDC_TDHIST_LESS_LEVEL)->text, "-90.50");
        EXPECT_EQ(Control(*s, res::IDC_TDHIST_GREATER_LEVEL)->text, "0.00");
        EXPECT_EQ(Control(*s, res::IDC_TDHIST_EXCLUDE_LESS)->check, 0);
    }
    // Typing ticks the box; a level that is no number read whole is refused
    // and the dialog stays, the greater level's box unticked or ticked.
    const struct {
        int edit;
        const char* refusal;
        const char* near; // leading digits the field would take
    } levels[] = {
        {res::IDC_TDHIST_LESS_LEVEL, "Invalid power level to exclude less than.", "-100,5"},
        {res::IDC_TDHIST_GREATER_LEVEL, "Invalid power level to exclude greater than.", "-10abc"},
    };
    std::size_t boxes = 0;
    for (const auto& level : levels) {
        std::vector<std::string> wrong = {"low"};
        wrong.insert(wrong.end(), std::begin(lvtest::kNotNumbers), std::end(lvtest::kNotNumbers));
        wrong.push_back(level.near);
        for (const std::string& text : wrong) {
            SCOPED_TRACE(text);
            d->SimulateText(level.edit, text);
            Settle();
            d->SimulateClick(res::IDC_TDHIST_ACCEPT);
            Settle();
            ASSERT_EQ(Boxes().size(), ++boxes);
            EXPECT_NE(Boxes().back().find(level.refusal), std::string::npos) << Boxes().back();
            ASSERT_EQ(td->dialog.load(), d);
        }
        d->SimulateText(level.edit, "-100");
    }
    d->SimulateClick(res::IDC_TDHIST_EXCLUDE_GREATER);
    d->SimulateText(res::IDC_TDHIST_LESS_LEVEL, " -1e2 ");
    Settle();
    d->SimulateClick(res::IDC_TDHIST_ACCEPT);
    WaitClosed(*td);
    OnOwner([&] {
        EXPECT_TRUE(td->excludeLess);
        EXPECT_FLOAT_EQ(td->lessLevel, -100.0f);
        EXPECT_FALSE(td->excludeGreater);
        // The block on show takes the exclusion at once.
        EXPECT_NEAR(td->instantaneousHist->data[Bin(-50)], 100.0, 1e-3);
    });
    // Cancel changes nothing, even after the box was cleared.
    d = OpenDialog(*td, res::ID_PLOT_TD_HIST_EXCLUDE);
    ASSERT_NE(d, nullptr);
    d->SimulateClick(res::IDC_TDHIST_EXCLUDE_LESS);
    d->SimulateClick(res::IDC_TDHIST_CANCEL);
    WaitClosed(*td);
    OnOwner([&] { EXPECT_TRUE(td->excludeLess); });
}

TEST_F(PwrHistWndwTest, SpectrumDialogTakesTheBandInItsUnitsAndRefusesAnEmptyBand)
{
    OnOwner([&] {
        fd->bandStart = 1.5e6;
        fd->bandStop = 2.5e3;
    });
    plat::Dialog* d = OpenDialog(*fd, res::ID_PLOT_FD_HIST_EXCLUDE);
    ASSERT_NE(d, nullptr);
    {
        const plat::WindowSnapshot* s = Shown(*d);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->title, "Frequency Domain Power Histogram Options");
        EXPECT_EQ(Control(*s, res::IDC_FDHIST_START_FREQ)->text, "1.500");
        EXPECT_EQ(Control(*s, res::IDC_FDHIST_START_FREQ_UNITS)->text, "MHz");
        EXPECT_EQ(Control(*s, res::IDC_FDHIST_STOP_FREQ)->text, "2.500");
        EXPECT_EQ(Control(*s, res::IDC_FDHIST_STOP_FREQ_UNITS)->text, "kHz");
        EXPECT_EQ(Control(*s, res::IDC_FDHIST_BAND_NONE)->check, 1);
    }
    // Include only 1 MHz (typed as 1000 kHz: the letter switches the unit)
    // to 0.5 MHz: the stop is below the start, refused.
    d->SimulateClick(res::IDC_FDHIST_BAND_INCLUDE);
    d->SimulateText(res::IDC_FDHIST_START_FREQ, "1000k");
    d->SimulateText(res::IDC_FDHIST_STOP_FREQ, "0.5m");
    Settle();
    d->SimulateClick(res::IDC_FDHIST_ACCEPT);
    Settle();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("The stop frequency is less than or equal to the start frequency."),
              std::string::npos);
    ASSERT_EQ(fd->dialog.load(), d);
    {
        const plat::WindowSnapshot* s = Shown(*d);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(Control(*s, res::IDC_FDHIST_START_FREQ_UNITS)->text, "kHz");
        EXPECT_EQ(Control(*s, res::IDC_FDHIST_STOP_FREQ_UNITS)->text, "MHz");
    }
    // A band limit that is no number read whole is refused with its own
    // message; the start goes first.
    const struct {
        int edit;
        const char* refusal;
        const char* near;
    } limits[] = {
        {res::IDC_FDHIST_START_FREQ, "Invalid start frequency.", "1000,5"},
        {res::IDC_FDHIST_STOP_FREQ, "Invalid stop frequency.", "2abc"},
    };
    for (const auto& limit : limits) {
        std::vector<std::string> wrong(std::begin(lvtest::kNotNumbers), std::end(lvtest::kNotNumbers));
        wrong.push_back(limit.near);
        for (const std::string& text : wrong) {
            SCOPED_TRACE(text);
            const std::size_t boxes = Boxes().size();
            d->SimulateText(limit.edit, text);
            Settle();
            d->SimulateClick(res::IDC_FDHIST_ACCEPT);
            Settle();
            ASSERT_EQ(Boxes().size(), boxes + 1);
            EXPECT_NE(Boxes().back().find(limit.refusal), std::string::npos) << Boxes().back();
            ASSERT_EQ(fd->dialog.load(), d);
        }
        d->SimulateText(limit.edit, limit.edit == res::IDC_FDHIST_START_FREQ ? "1000" : "0.5");
    }
    d->SimulateText(res::IDC_FDHIST_STOP_FREQ, " 2e0 ");
    d->SimulateText(res::IDC_FDHIST_GREATER_LEVEL, "-10");
    Settle();
    d->SimulateClick(res::IDC_FDHIST_ACCEPT);
    WaitClosed(*fd);
    OnOwner([&] {
        EXPECT_TRUE(fd->bandActive);
        EXPECT_FALSE(fd->bandExclude);
        EXPECT_DOUBLE_EQ(fd->bandStart, 1e6);
        EXPECT_DOUBLE_EQ(fd->bandStop, 2e6);
        EXPECT_TRUE(fd->excludeGreater);
        EXPECT_FLOAT_EQ(fd->greaterLevel, -10.0f);
        EXPECT_FALSE(fd->excludeLess);
    });
    // "Exclude these frequencies"; the band's values are kept.
    d = OpenDialog(*fd, res::ID_PLOT_FD_HIST_EXCLUDE);
    ASSERT_NE(d, nullptr);
    d->SimulateClick(res::IDC_FDHIST_BAND_EXCLUDE);
    d->SimulateClick(res::IDC_FDHIST_ACCEPT);
    WaitClosed(*fd);
    OnOwner([&] {
        EXPECT_TRUE(fd->bandActive);
        EXPECT_TRUE(fd->bandExclude);
        EXPECT_DOUBLE_EQ(fd->bandStop, 2e6);
    });
    EXPECT_EQ(Boxes().size(), 1u + 2 * (std::size(lvtest::kNotNumbers) + 1));
}

std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

TEST_F(PwrHistWndwTest, SaveDataWritesTheFixedWidthTable)
{
    lvtest::TempFolder dir;
    const std::string path = dir.path + "/hist.txt";
    CKCArrayTD block = Levels({{-20.0, 750}, {-150.0, 250}}, 15.0);
    CKDateTime origin;
    origin.Set(5, 3, 2024, 10, 2, 0.0);
    block.SetTimeOrigin(origin);
    OnOwner([&] {
        // Nothing averaged yet: nothing to save.
        td->SetPdfType(PdfAverage);
        td->SetData(&block);
        td->ResetAccumulation();
        const auto [message, stack] = lvtest::Raised([&] { td->SaveDataToFile(path.c_str()); });
        EXPECT_EQ(message, "No data currently available for saving to a file.");
        EXPECT_NE(stack.find("CKPlotTDPwrHistWndw::SaveDataToFile"), std::string::npos) << stack;
        // The instantaneous density with the max hold.
        td->SetPdfType(PdfInstantaneous);
        td->SetMaxHold(true);
        td->SetData(&block);
        td->SaveDataToFile(path.c_str());
    });
    std::vector<std::string> lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 3u + 51u);
    EXPECT_EQ(lines[0], "Bin width = 5.00 dBm");
    // 1000 samples at 1 MHz from 15 s: the centre is 15.0005 s after 10:02.
    EXPECT_EQ(lines[1], "Instantaneous time = 05-Mar-2024 10:02:15.000500");
    EXPECT_EQ(lines[2], "Power (dBm)  Instantaneous %  Instantaneous Max Hold %");
    EXPECT_EQ(lines[3], "    -200.00            0.000                     0.000");
    EXPECT_EQ(lines[3 + Bin(-150)], "    -150.00           25.000                    25.000");
    EXPECT_EQ(lines[3 + Bin(-20)], "     -20.00           75.000                    75.000");
    EXPECT_EQ(lines[53], "      50.00            0.000                     0.000");
    // The average without the max hold: narrower columns, the two times.
    OnOwner([&] {
        td->SetMaxHold(false);
        td->SetPdfType(PdfAverage);
        td->SetData(&block);
        td->SaveDataToFile(path.c_str());
    });
    lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 4u + 51u);
    EXPECT_EQ(lines[1], "Averaging start time = 05-Mar-2024 10:02:15.000500");
    EXPECT_EQ(lines[2], "Averaging stop time = 05-Mar-2024 10:02:15.000500");
    EXPECT_EQ(lines[3], "Power (dBm)  Average %");
    EXPECT_EQ(lines[4 + Bin(-20)], "     -20.00     75.000");
    // A save that fails leaves the table saved before as it was.
    const std::string saved = lvtest::ReadWholeFile(path);
    {
        lvtest::NewFileBlocked blocked(path);
        OnOwner([&] { EXPECT_FALSE(lvtest::Raised([&] { td->SaveDataToFile(path.c_str()); }).first.empty()); });
    }
    EXPECT_EQ(lvtest::ReadWholeFile(path), saved);
    // numpy reads the rows back.
    if (lvtest::HavePythonNumpy()) {
        std::string out;
        ASSERT_EQ(lvtest::RunPython("import sys, numpy as np\n"
                                    "t = np.loadtxt(sys.argv[1], skiprows=4)\n"
                                    "print(t.shape[0], t.shape[1], t[:, 1].sum(), t[36, 0])\n",
                                    lvtest::ShellQuote(path), out),
                  0)
            << out;
        std::istringstream in(out);
        int rows = 0, cols = 0;
        double sum = 0, power = 0;
        in >> rows >> cols >> sum >> power;
        EXPECT_EQ(rows, 51);
        EXPECT_EQ(cols, 2);
        EXPECT_NEAR(sum, 100.0, 1e-6);
        EXPECT_DOUBLE_EQ(power, -20.0);
    }
}

TEST_F(PwrHistWndwTest, SaveDataNeverWritesThroughALink)
{
    lvtest::TempFolder dir;
    const std::string victim = dir.path + "/victim.txt";
    {
        std::ofstream out(victim);
        out << "keep me\n";
    }
    const std::string link = dir.path + "/hist.txt";
    std::filesystem::create_symlink(victim, link);
    CKCArrayTD block = Levels({{-20.0, 750}, {-150.0, 250}}, 15.0);
    OnOwner([&] {
        td->SetPdfType(PdfInstantaneous);
        td->SetData(&block);
        const auto [message, stack] = lvtest::Raised([&] { td->SaveDataToFile(link.c_str()); });
        EXPECT_EQ(message, "Error creating output file \"" + link +
                               "\": it is a symbolic link, and nothing is written through a link.");
        EXPECT_NE(stack.find("CKPlotTDPwrHistWndw::SaveDataToFile"), std::string::npos) << stack;
    });
    EXPECT_EQ(lvtest::ReadWholeFile(victim), "keep me\n");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}

// A disk that is full (a small tmpfs filled to its last block): the box
// names the file and why, and no file is left.
TEST_F(PwrHistWndwTest, SaveDataOnAFullDiskNamesTheFileAndWhy)
{
    CKCArrayTD block = Levels({{-20.0, 750}, {-150.0, 250}}, 15.0);
    OnOwner([&] {
        td->SetPdfType(PdfInstantaneous);
        td->SetData(&block);
    });
    auto save = [&](const std::string& path) {
        std::string message;
        OnOwner([&] { message = lvtest::Raised([&] { td->SaveDataToFile(path.c_str()); }).first; });
        return message == "(none)" ? std::string() : message;
    };
    lvtest::TempFolder dir;
    lvtest::ExpectEachNamesAFullDisk(dir.path, {{"the histogram's table", "hist.txt", save, "",
                                                 "Error writing to output file \""}});
}

} // namespace
