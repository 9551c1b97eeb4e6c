// The spectrogram manager with its "3D Plots" frame and scrolling
// spectrogram, on its own thread over a headless back-end: its requests and
// plot messages, the layout, its settings keys, the reset for a new file, and
// the point-count refresh and a whole run with the real playback session.

#include "PlaybackHarness.h"

#include "common/QtFonts.h"
#include "common/ShellHarness.h"
#include "common/TempFolder.h"
#include "framework/CKGetSetData.h"
#include "framework/CKMainWndwLink.h"
#include "framework/CKUIThread.h"
#include "framework/CKSettingsMessage.h"
#include "platform/Gui.h"
#include "playback/CKLVPersSpecWndw.h"
#include "playback/CKLVActivePlots.h"
#include "playback/CKLVDisplayFeed.h"
#include "playback/CKLVPlotFrame.h"
#include "playback/CKLVScrollingSpgmWndw.h"
#include "playback/CKLVSpgmMgrThread.h"
#include "playback/CKLVSpgmMgrWndw.h"
#include "plots/CKPersSpec.h"
#include "plots/CKScrollingSpgm.h"
#include "plots/CKPlotType.h"
#include "resources/LVResourceIds.h"
#include "signal/CKCArrayFD.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <future>
#include <map>
#include <thread>
#include <mutex>
#include <regex>
#include <memory>
#include <optional>
#include <vector>

namespace {

using lvtest::Raised;
using lvtest::SyncWith;

// A spectrum of `points` empty bins but one, 10 Hz apart from 1 kHz, at
// `centre` s.
std::unique_ptr<CKCSpectrumArray> Spectrum(int points, double centre)
{
    std::vector<CKComplex> bins(static_cast<size_t>(points), CKComplex{0.0f, 0.0f});
    bins[0] = CKComplex{1.0f, 0.0f};
    auto s = std::make_unique<CKCSpectrumArray>();
    s->Set(points, bins.data(), 1000.0, 10.0);
    s->stopFreq = 1000.0 + 10.0 * (points - 1);
    s->blockCenterTime = centre;
    return s;
}

TEST(CKLVSpgmMgrLayoutTest, SharesFollowTheMinimumSizes)
{
    // Minimum heights 300 and 200 on an area 501 high: 300 and 200, one
    // pixel apart.
    const std::vector<plat::Rect> minimum = {{0, 0, 700, 300}, {0, 0, 500, 200}};
    auto stacked = CKLVSpgmMgrWndw::LayOut({0, 0, 800, 501}, 1, minimum);
    EXPECT_EQ(stacked, (std::vector<plat::Rect>{{0, 0, 800, 300}, {0, 301, 800, 501}}));
    // Side by side by the widths: 1000 pixels less one, 7 : 5, rounded.
    auto side = CKLVSpgmMgrWndw::LayOut({10, 0, 1010, 400}, 3, minimum);
    EXPECT_EQ(side, (std::vector<plat::Rect>{{10, 0, 593, 400}, {594, 0, 1010, 400}}));
    auto cascade = CKLVSpgmMgrWndw::LayOut({0, 0, 800, 600}, 2, minimum);
    EXPECT_EQ(cascade, (std::vector<plat::Rect>{{0, 0, 700, 500}, {50, 50, 750, 550}}));
    EXPECT_EQ(Raised([&] { CKLVSpgmMgrWndw::LayOut({0, 0, 800, 600}, 4, minimum); }).first,
              "Unknown plot arrangement.");
}

TEST(CKLVSpgmMgrLayoutTest, AStackedWindowGetsTheHeightItsReadoutsNeedWhereTheOthersCanGiveIt)
{
    // Shares in proportion to the minimum heights; then a share below its
    // window's need is raised, from what the others have above theirs.
    struct Case {
        const char* what;
        std::vector<int> minimum, needed;
        int length; // of the area, one pixel of which the gaps take per window less one
        std::vector<int> heights;
    };
    const Case cases[] = {
        // 501 rows, 300 : 200 -> 300 and 200; needs below them change nothing.
        {"shares above the needs", {300, 200}, {0, 150}, 501, {300, 200}},
        // The spectrogram's picture fills its window, the persistence
        // spectrum's its own: the shares (600 : 260 of 859 -> 599 and 260);
        // its read-outs need 330 and the spectrogram gives up 70.
        {"read-outs below the share", {600, 260}, {0, 330}, 860, {529, 330}},
        // Needs on both: each keeps its own, the short one takes what the
        // other has above its need, and no more.
        {"not room for all", {400, 100}, {380, 150}, 501, {380, 120}},
        // Three windows: the two with room give in proportion to it.
        {"two give", {300, 300, 100}, {100, 100, 250}, 702, {225, 225, 250}},
        // Needs not given for every window: as the shares fall.
        {"needs missing", {300, 200}, {}, 501, {300, 200}},
    };
    for (const Case& c : cases) {
        std::vector<plat::Rect> minimum;
        for (int h : c.minimum)
            minimum.push_back({0, 0, 500, h});
        const auto places = CKLVSpgmMgrWndw::LayOut({0, 0, 800, c.length}, 1, minimum, c.needed);
        std::vector<int> heights;
        for (std::size_t i = 0; i < places.size(); ++i) {
            heights.push_back(places[i].Height());
            if (i > 0)
                EXPECT_EQ(places[i].top, places[i - 1].bottom + 1) << c.what;
        }
        EXPECT_EQ(heights, c.heights) << c.what;
        EXPECT_LE(places.back().bottom, c.length) << c.what;
    }
    // Side by side the heights are the area's: needs change nothing.
    const std::vector<plat::Rect> minimum = {{0, 0, 700, 300}, {0, 0, 500, 200}};
    EXPECT_EQ(CKLVSpgmMgrWndw::LayOut({10, 0, 1010, 400}, 3, minimum, {0, 600}),
              CKLVSpgmMgrWndw::LayOut({10, 0, 1010, 400}, 3, minimum));
}

class SpgmMgrTest : public lvtest::ShellTest {
protected:
    void SetUp() override
    {
        lvtest::ShellTest::SetUp();
        lvtest::EnsureQtFonts();
        plat::Gui::Install(&backend);
        ASSERT_TRUE(mgr.StartThread());
        SyncWith(mgr);
    }
    void TearDown() override
    {
        mgr.StopThread();
        plat::Gui::ProcessPending();
        plat::Gui::Uninstall();
        lvtest::ShellTest::TearDown();
    }
    CKLVScrollingSpgmWndw& Window() { return *mgr.GetSpgmMgr()->GetScrollingSpgm(); }
    void NewData(const CKCSpectrumArray& s, int id = SpgmMgrParamNewDataForward, int plot = PlotScrollingSpectrogram)
    {
        mgr.SetParam(const_cast<void*>(static_cast<const void*>(&s)), id, plot);
    }

    plat::TestBackend backend;
    CKLVSpgmMgrThread mgr;
};

TEST_F(SpgmMgrTest, StartsWithTheSpectrogramShownInItsFrame)
{
    CKLVSpgmMgrWndw& m = *mgr.GetSpgmMgr();
    ASSERT_NE(m.GetFrame(), nullptr);
    EXPECT_TRUE(m.IsFrameShown());
    EXPECT_EQ(m.GetFrameRect(), (CKRect{520, 100, 1250, 750}));
    EXPECT_TRUE(Window().active);
    EXPECT_TRUE(Window().IsWindowVisible());
    EXPECT_EQ(Window().scaleMin, -75.0f);
    EXPECT_EQ(Window().scaleMax, 0.0f);
    // Stacked alone: the whole child area.
    EXPECT_EQ(Window().GetWindowRect().Width(), m.GetFrame()->GetChildAreaRect().Width());

    bool exists = false;
    mgr.GetParam(exists, SpgmMgrParamPlotExists, PlotAny);
    EXPECT_TRUE(exists);
    mgr.GetParam(exists, SpgmMgrParamPlotExists, PlotPersistenceSpectrum);
    EXPECT_TRUE(exists);
    EXPECT_EQ(Raised([&] { mgr.GetParam(exists, SpgmMgrParamPlotExists, Plot3DFrame); }).first,
              "Unknown plot type.");
    // What playback reads before each delivery: both windows of the frame.
    EXPECT_TRUE(CKLVActivePlots::IsActive(PlotScrollingSpectrogram));
    EXPECT_TRUE(CKLVActivePlots::IsActive(PlotPersistenceSpectrum));
    int n = 0;
    mgr.GetParam(n, SpgmMgrParamSuggestedHorizNumPoints, PlotScrollingSpectrogram);
    EXPECT_EQ(n, Window().GetClientRect().Width() - CKScrollingSpgmWndw::kPictureLeft - 30);
    mgr.GetParam(n, SpgmMgrParamSuggestedVertNumPoints, PlotScrollingSpectrogram);
    EXPECT_EQ(n, Window().GetClientRect().Height() - 10 - 50);
    double when = 1.0;
    mgr.GetParam(when, SpgmMgrParamMarkerTime, 2);
    EXPECT_EQ(when, 0.0);
}

// As the plot manager's: the frame's place and whether it is shown are
// published for the main window, and a preset has the main window lay the
// shown frames out again once the factory rectangle is in.
TEST_F(SpgmMgrTest, TheFramePublishesWhereItStandsAndAPresetHasItLaidOut)
{
    auto published = [] { return CKLVFrameMgrWndw::PublishedFrame(Plot3DFrame); };
    EXPECT_EQ(published(), (CKFramePlacement{true, {520, 100, 1250, 750}}));
    mgr.PutMessage(MsgPlotShowPlot, Plot3DFrame, 0);
    SyncWith(mgr);
    EXPECT_EQ(published(), (CKFramePlacement{false, {520, 100, 1250, 750}}));

    std::mutex lock;
    std::vector<std::optional<CKFramePlacement>> asked;
    CKMainWndwLink::Link link;
    link.layOutFrames = [&] {
        std::lock_guard<std::mutex> hold(lock);
        asked.push_back(published());
    };
    CKMainWndwLink::Install(std::move(link));
    lvtest::TempFolder dir;
    const std::string file = dir.File("factory.config");
    lvtest::WriteWholeFile(file, "SpgmManager:Frame visible = 1\nSpgmManager:Frame rect = 90 20 700 820\n");
    ASSERT_TRUE(CKSettingsMessage::Post(&mgr, MsgPreset, file));
    SyncWith(mgr);
    ASSERT_TRUE(CKSettingsMessage::Post(&mgr, MsgRecallSettings, file));
    SyncWith(mgr);
    CKMainWndwLink::Install({});
    std::lock_guard<std::mutex> hold(lock);
    EXPECT_EQ(asked, (std::vector<std::optional<CKFramePlacement>>{CKFramePlacement{true, {20, 90, 820, 700}}}))
        << "once, after the preset's recall; a recall of the user's settings keeps their place";
    mgr.StopThread();
    EXPECT_FALSE(published().has_value()) << "withdrawn with the frame";
}

TEST_F(SpgmMgrTest, NewDataResizesFirstAndOneRowIsRefused)
{
    auto s = Spectrum(64, 0.25);
    NewData(*s);
    SyncWith(mgr);
    EXPECT_EQ(Window().points, 64) << "resized to the spectrum before it was added";
    EXPECT_EQ(Window().currentRow, 1);
    EXPECT_DOUBLE_EQ(Window().rowTimes.GetValue(0), 0.25);
    NewData(*s, SpgmMgrParamNewDataReverse);
    SyncWith(mgr);
    EXPECT_FALSE(Window().forward);
    EXPECT_EQ(Raised([&] { NewData(*s, SpgmMgrParamNewDataForward, PlotCurrentSpectrum); }).first,
              "Unknown plot type.");
    EXPECT_EQ(Raised([&] { mgr.SetParam(static_cast<void*>(nullptr), SpgmMgrParamNewDataForward,
                                        PlotScrollingSpectrogram); })
                  .first,
              "Null pointer to input data.");

    // A picture of one row could not scroll: the size stays.
    mgr.SetParam(1, SpgmMgrParamVertNumPoints, PlotScrollingSpectrogram);
    mgr.SetParam(0, SpgmMgrParamVertNumPoints, PlotScrollingSpectrogram);
    SyncWith(mgr);
    EXPECT_EQ(Window().rows, 400);
    mgr.SetParam(120, SpgmMgrParamVertNumPoints, PlotScrollingSpectrogram);
    mgr.SetParam(80, SpgmMgrParamHorizNumPoints, PlotScrollingSpectrogram);
    SyncWith(mgr);
    EXPECT_EQ(Window().rows, 120);
    EXPECT_EQ(Window().points, 80);

    // An inactive window drops its data; playback is told not to send it.
    mgr.PutMessage(MsgPlotDestroyPlot, PlotScrollingSpectrogram, 0);
    SyncWith(mgr);
    EXPECT_FALSE(Window().IsWindowVisible());
    EXPECT_FALSE(CKLVActivePlots::IsActive(PlotScrollingSpectrogram));
    auto t = Spectrum(80, 1.0);
    const int row = Window().currentRow;
    NewData(*t);
    SyncWith(mgr);
    EXPECT_EQ(Window().currentRow, row);
    mgr.PutMessage(MsgPlotCreatePlot, PlotScrollingSpectrogram, 0);
    SyncWith(mgr);
    EXPECT_TRUE(Window().active);
    EXPECT_TRUE(Window().IsWindowVisible());
    EXPECT_TRUE(CKLVActivePlots::IsActive(PlotScrollingSpectrogram));
    // So does its close box, and the manager's end.
    ASSERT_TRUE(mgr.Thread().Call([&] { Window().SimulateClose(); }));
    EXPECT_TRUE(plat::Gui::PumpUntil([] { return !CKLVActivePlots::IsActive(PlotScrollingSpectrogram); }));
    EXPECT_FALSE(Window().active);
    mgr.PutMessage(MsgPlotCreatePlot, PlotScrollingSpectrogram, 0);
    SyncWith(mgr);
    EXPECT_TRUE(CKLVActivePlots::IsActive(PlotScrollingSpectrogram));
    // The persistence spectrum's close box too.
    CKLVPersSpecWndw* pers = mgr.GetSpgmMgr()->GetPersistenceSpectrum();
    ASSERT_TRUE(mgr.Thread().Call([&] { pers->SimulateClose(); }));
    EXPECT_TRUE(plat::Gui::PumpUntil([] { return !CKLVActivePlots::IsActive(PlotPersistenceSpectrum); }));
    EXPECT_TRUE(CKLVActivePlots::IsActive(PlotScrollingSpectrogram));
    // Both closed: the frame, left without a plot, hides with the last one,
    // and Show Plots does not bring it back empty; a plot made active does.
    CKLVSpgmMgrWndw& m = *mgr.GetSpgmMgr();
    ASSERT_TRUE(mgr.Thread().Call([&] { Window().SimulateClose(); }));
    EXPECT_TRUE(plat::Gui::PumpUntil([] { return !CKLVActivePlots::IsActive(PlotScrollingSpectrogram); }));
    SyncWith(mgr);
    EXPECT_FALSE(m.IsFrameShown());
    EXPECT_FALSE(m.GetFrame()->IsWindowVisible());
    mgr.PutMessage(MsgPlotShowPlot, PlotAll, 1);
    SyncWith(mgr);
    EXPECT_FALSE(m.IsFrameShown());
    EXPECT_FALSE(m.GetFrame()->IsWindowVisible());
    mgr.PutMessage(MsgPlotCreatePlot, PlotPersistenceSpectrum, 0);
    mgr.PutMessage(MsgPlotShowPlot, PlotAll, 1);
    SyncWith(mgr);
    EXPECT_TRUE(m.IsFrameShown());
    EXPECT_TRUE(m.GetFrame()->IsWindowVisible());
    mgr.StopThread();
    EXPECT_FALSE(CKLVActivePlots::IsActive(PlotScrollingSpectrogram));
    for (const std::string& r : Reported())
        ADD_FAILURE() << r;
}

// Playback's feed queues spectra in batches: the manager takes in every one
// but redraws once for the batch, not once per spectrum, so its queue drains
// at the pace of the raster rather than of the painting (a picture that
// takes longer to paint than the window's paint interval is otherwise
// painted for every spectrum).
TEST_F(SpgmMgrTest, ABatchOfSpectraIsRedrawnOnceWithEverySpectrumInIt)
{
    constexpr int kSpectra = 40;
    std::atomic<int> redraws{0};
    CKThreadQueue::SetPutObserver([&](const CKThreadQueue& q, const CKQueueMessage& m) {
        if (&q == &mgr && m.id == MsgPlotDrawPlot && m.param1 == PlotScrollingSpectrogram)
            ++redraws;
    });
    struct Unobserve {
        ~Unobserve() { CKThreadQueue::SetPutObserver(nullptr); }
    } unobserve;
    auto paints = [&] {
        int n = 0;
        mgr.Thread().Call([&] { n = Window().PaintCount(); });
        return n;
    };

    auto first = Spectrum(64, 0.0);
    NewData(*first);
    SyncWith(mgr);
    EXPECT_EQ(redraws.load(), 1) << "a spectrum on its own is redrawn at once";
    const int before = paints();

    // The manager busy while the batch is queued, as while it paints.
    std::promise<void> holding, release;
    std::shared_future<void> released = release.get_future().share();
    std::thread holder([&] { mgr.Thread().Call([&] { holding.set_value(); released.wait(); }); });
    holding.get_future().wait();
    CKLVDisplayFeed<CKCSpectrumArray> feed;
    const CKLVDisplayFeed<CKCSpectrumArray>::Target target{SpgmMgrParamNewDataForward, PlotScrollingSpectrogram};
    for (int k = 1; k <= kSpectra; ++k)
        feed.Send(&mgr, *Spectrum(64, 0.01 * k), &target, 1);
    feed.Flush();
    release.set_value();
    holder.join();
    ASSERT_TRUE(feed.WaitForAll(30000));
    SyncWith(mgr);

    EXPECT_EQ(Window().currentRow, kSpectra + 1);
    EXPECT_NEAR(Window().rowTimes.GetValue(kSpectra), 0.01 * kSpectra, 1e-9);
    EXPECT_EQ(redraws.load(), 2) << "one redraw for the batch, not one per spectrum";
    EXPECT_TRUE(plat::Gui::PumpUntil([&] { return paints() > before; })) << "the batch's picture is shown";
    EXPECT_TRUE(Reported().empty());
}

// Continuous play resets the two displays where a pass ends; that reset
// waits for the next pass's first spectrum, so that until then they keep the
// pass that ended in sight: a short recording played on and on shows its
// passes, never the blank of the reset. A plain reset empties them at once.
TEST_F(SpgmMgrTest, AResetWithTheNextSpectrumKeepsThePassInSightUntilThen)
{
    CKLVPersSpecWndw& p = *mgr.GetSpgmMgr()->GetPersistenceSpectrum();
    const auto s = Spectrum(64, 0.5);
    auto feed = [&](int spectra) {
        for (int k = 0; k < spectra; ++k) {
            NewData(*s, SpgmMgrParamNewDataForward, PlotScrollingSpectrogram);
            NewData(*s, SpgmMgrParamNewDataForward, PlotPersistenceSpectrum);
        }
    };
    auto reset = [&](intptr_t when) {
        for (int plot : {PlotScrollingSpectrogram, PlotPersistenceSpectrum})
            mgr.PutMessage(MsgPlotResetPlot, plot, when);
        SyncWith(mgr);
    };
    // The hits the persistence spectrum has counted, and the rows the
    // spectrogram holds.
    auto counted = [&] {
        long n = 0;
        mgr.Thread().Call([&] {
            p.RasterPicture();
            for (int i = 0; i < p.raster.points * p.raster.rows; ++i)
                n += p.raster.hitCounts[i];
        });
        return n;
    };
    auto rows = [&] {
        int n = 0;
        mgr.Thread().Call([&] { n = Window().currentRow; });
        return n;
    };
    // The coloured pixels in the persistence spectrum's picture as it last
    // painted itself.
    auto shown = [&] {
        long n = 0;
        mgr.Thread().Call([&] {
            const auto picture = p.Picture();
            const plat::Rect area = p.PictureRect();
            for (int y = area.top; picture && y < std::min(area.bottom, picture->Height()); ++y)
                for (int x = area.left; x < std::min(area.right, picture->Width()); ++x) {
                    const uint32_t c = picture->PixelAt(x, y);
                    const int r = (c >> 16) & 0xff, g = (c >> 8) & 0xff, b = c & 0xff;
                    n += std::max({r, g, b}) - std::min({r, g, b}) > 40;
                }
        });
        return n;
    };

    // (The first spectrum sets the frequencies, which starts the counts
    // afresh after it.)
    feed(1);
    reset(0);
    feed(1);
    SyncWith(mgr);
    const long one = counted();
    ASSERT_GT(one, 0);
    EXPECT_EQ(rows(), 1);
    reset(0);
    EXPECT_EQ(counted(), 0);
    EXPECT_EQ(rows(), 0);

    // A pass of five spectra, then the reset for the next pass.
    feed(5);
    reset(CKLVSpgmMgrWndw::kResetWithNextSpectrum);
    EXPECT_EQ(counted(), 5 * one);
    EXPECT_EQ(rows(), 5);
    EXPECT_TRUE(plat::Gui::PumpUntil([&] { return shown() > 0; }, 5000)) << "the pass is painted";

    // The next pass's first spectrum: the reset, then the spectrum.
    feed(1);
    SyncWith(mgr);
    EXPECT_EQ(counted(), one);
    EXPECT_EQ(rows(), 1);
    EXPECT_TRUE(Reported().empty());
}

// Playback hands the spectrogram and the persistence spectrum one copy of
// each spectrum with its levels worked out once: their pictures are, pixel
// for pixel, those the two models draw from the spectra alone.
TEST_F(SpgmMgrTest, SpectraHandedOutWithTheirLevelsDrawWhatTheSpectraAloneDraw)
{
    constexpr int kPoints = 64;
    CKLVSpgmMgrWndw& m = *mgr.GetSpgmMgr();
    CKLVPersSpecWndw& p = *m.GetPersistenceSpectrum();
    // Powers from far below the scales to above them, exact zeros among them,
    // changing from spectrum to spectrum.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    std::vector<std::unique_ptr<CKCSpectrumArray>> spectra;
    for (int k = 0; k < 60; ++k) {
        std::vector<CKComplex> bins(kPoints);
        for (CKComplex& b : bins) {
            const uint32_t r = next();
            const float amplitude = r % 9 == 0 ? 0.0f : std::pow(10.0f, static_cast<float>(r % 1000) / 200.0f - 4.5f);
            b = CKComplex(amplitude * 0.6f, (r & 1) ? amplitude * 0.8f : -amplitude * 0.8f);
        }
        auto s = std::make_unique<CKCSpectrumArray>();
        s->Set(kPoints, bins.data(), 1000.0, 10.0);
        s->stopFreq = 1000.0 + 10.0 * (kPoints - 1);
        s->blockCenterTime = 0.01 * k;
        spectra.push_back(std::move(s));
    }

    using Feed = CKLVDisplayFeed<CKCSpectrumArray>;
    Feed feed;
    for (int k = 0; k < 60; ++k) {
        // Forward, then a stretch in reverse.
        const int rows = k < 45 ? SpgmMgrParamNewDataForward : SpgmMgrParamNewDataReverse;
        const Feed::Target both[] = {{rows, PlotScrollingSpectrogram, &mgr, true},
                                     {SpgmMgrParamNewDataForward, PlotPersistenceSpectrum, &mgr, true}};
        while (!feed.WaitForRoom(50)) {
        }
        feed.Send(nullptr, *spectra[static_cast<std::size_t>(k)], both, 2);
    }
    ASSERT_TRUE(feed.WaitForAll(30000));
    SyncWith(mgr);

    CKScrollingSpgm rows;
    rows.SetBitmapSize(kPoints, Window().rows);
    CKPersSpec trace;
    trace.raster.SetSize(kPoints, p.raster.rows);
    trace.raster.SetPersistenceType(p.raster.persistenceType);
    trace.raster.overlay = p.raster.overlay;
    trace.scaleMin = p.scaleMin;
    trace.scaleMax = p.scaleMax;
    for (int k = 0; k < 60; ++k) {
        const CKCSpectrumArray* s = spectra[static_cast<std::size_t>(k)].get();
        if (k < 45)
            rows.AddASpectrumForward(s, Window().scaleMax, Window().scaleMin);
        else
            rows.AddASpectrumReverse(s, Window().scaleMax, Window().scaleMin);
        trace.AddASpectrum(s);
        // The window takes the first spectrum's span after counting it, and
        // a new span starts the counts afresh.
        if (k == 0)
            trace.Reset();
    }

    ASSERT_EQ(Window().points, kPoints);
    EXPECT_EQ(Window().currentRow, rows.currentRow);
    int lit = 0;
    for (int r = 0; r < rows.rows; ++r) {
        const plat::Rgb* want = rows.raster.GetRowPointer(r);
        const plat::Rgb* got = Window().raster.GetRowPointer(r);
        for (int i = 0; i < kPoints; ++i) {
            ASSERT_EQ(got[i], want[i]) << "row " << r << ", column " << i;
            lit += want[i] != rows.colorMap.colors[0] ? 1 : 0;
        }
    }
    EXPECT_GT(lit, 45 * kPoints / 4) << "the rows show levels across the scale";

    ASSERT_EQ(p.raster.points, kPoints);
    const std::size_t pixels = static_cast<std::size_t>(kPoints) * p.raster.rows;
    const plat::Rgb* want = trace.RasterPicture();
    const plat::Rgb* got = nullptr;
    ASSERT_TRUE(mgr.Thread().Call([&] { got = p.RasterPicture(); }));
    int counted = 0;
    for (std::size_t i = 0; i < pixels; ++i) {
        ASSERT_EQ(got[i], want[i]) << "pixel " << i;
        ASSERT_EQ(p.raster.hitCounts[i], trace.raster.hitCounts[i]) << "pixel " << i;
        counted += trace.raster.hitCounts[i] > 0 ? 1 : 0;
    }
    EXPECT_GT(counted, kPoints) << "the traces cover the scale";
    EXPECT_EQ(p.lowestSeen, trace.lowestSeen);
    EXPECT_EQ(p.highestSeen, trace.highestSeen);
    EXPECT_TRUE(Reported().empty());
}

TEST_F(SpgmMgrTest, ThePersistenceSpectrumIsLaidOutFedSavedAndRecalled)
{
    CKLVSpgmMgrWndw& m = *mgr.GetSpgmMgr();
    CKLVPersSpecWndw& p = *m.GetPersistenceSpectrum();
    EXPECT_TRUE(p.active);
    EXPECT_TRUE(p.IsWindowVisible());
    // Stacked below the spectrogram, the heights in proportion to the
    // windows' minimum heights.
    plat::Rect minSpgm, minPers;
    Window().GetMinWindowSize(&minSpgm);
    p.GetMinWindowSize(&minPers);
    const plat::Rect area = m.GetFrame()->GetChildAreaRect();
    const std::vector<plat::Rect> want = CKLVSpgmMgrWndw::LayOut(area, 1, {minSpgm, minPers});
    EXPECT_EQ(Window().GetWindowRect(), want[0]);
    EXPECT_EQ(p.GetWindowRect(), want[1]);
    EXPECT_EQ(p.GetWindowRect().top, Window().GetWindowRect().bottom + 1);
    int n = 0;
    mgr.GetParam(n, SpgmMgrParamSuggestedHorizNumPoints, PlotPersistenceSpectrum);
    EXPECT_EQ(n, std::max(p.GetClientRect().Width() - CKPersSpecWndw::kPictureLeft - 30, 0));

    // Spectra of a new width resize the raster first; the settings reach it.
    mgr.SetParam(-80.0f, SpgmMgrParamPersSpecScaleMin);
    mgr.SetParam(1, SpgmMgrParamPersistence, 0);
    mgr.SetParam(150, SpgmMgrParamVertNumPoints, PlotPersistenceSpectrum);
    auto s = Spectrum(64, 0.5);
    for (int i = 0; i < 3; ++i)
        NewData(*s, SpgmMgrParamNewDataForward, PlotPersistenceSpectrum);
    SyncWith(mgr);
    EXPECT_EQ(p.raster.points, 64);
    EXPECT_EQ(p.raster.rows, 150);
    EXPECT_EQ(p.scaleMin, -80.0f);
    EXPECT_EQ(p.raster.persistenceType, PersistenceSlow);
    EXPECT_TRUE(p.hasData);
    ASSERT_TRUE(p.latestSpectrum);

    // Periodic saving: a stamped file inside the chosen folder, which was
    // given without its separator.
    lvtest::TempFolder dir;
    mgr.SetParam(dir.path.c_str(), SpgmMgrParamSaveFilesDirectory, PlotPersistenceSpectrum);
    mgr.SetParam("rec", SpgmMgrParamRootFileName, PlotPersistenceSpectrum);
    mgr.PutMessage(MsgPlotSaveToFile, PlotPersistenceSpectrum, 0);
    SyncWith(mgr);
    std::vector<std::string> saved;
    for (const auto& e : std::filesystem::directory_iterator(dir.path))
        saved.push_back(e.path().filename().string());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].rfind("rec Persistence Spectrum at T=", 0), 0u) << saved[0];
    EXPECT_NE(saved[0].find(".persspec"), std::string::npos);

    // Its keys, saved and recalled.
    const std::string file = dir.File("s.txt");
    lvtest::WriteWholeFile(file, "");
    ASSERT_TRUE(CKSettingsMessage::Post(&mgr, MsgSaveSettings, file));
    SyncWith(mgr);
    std::string text = lvtest::ReadWholeFile(file);
    for (const char* key :
         {"SpgmManager:PersSpec plot active = 1", "SpgmManager:PersSpec persistence = 1",
          "SpgmManager:PersSpec scale min = -80", "SpgmManager:PersSpec scale num points = 150",
          "SpgmManager:PersSpec overlay on = 1", "SpgmManager:PersSpec grid on = 1",
          "SpgmManager:PersSpec color scale = 0", "SpgmManager:PersSpec marker1 on = 0",
          "SpgmManager:PersSpec marker delta on = 0"})
        EXPECT_NE(text.find(key), std::string::npos) << key << "\n" << text;
    text = std::regex_replace(text, std::regex("PersSpec marker1 on = 0"), "PersSpec marker1 on = 1");
    text = std::regex_replace(text, std::regex("PersSpec marker2 on = 0"), "PersSpec marker2 on = 1");
    text = std::regex_replace(text, std::regex("PersSpec grid on = 1"), "PersSpec grid on = 0");
    text = std::regex_replace(text, std::regex("PersSpec marker delta on = 0"), "PersSpec marker delta on = 1");
    lvtest::WriteWholeFile(file, text);
    mgr.SetParam(-60.0f, SpgmMgrParamPersSpecScaleMin);
    mgr.SetParam(3, SpgmMgrParamPersistence, 0);
    ASSERT_TRUE(CKSettingsMessage::Post(&mgr, MsgRecallSettings, file));
    SyncWith(mgr);
    EXPECT_EQ(p.scaleMin, -80.0f);
    EXPECT_EQ(p.raster.persistenceType, PersistenceSlow);
    EXPECT_FALSE(p.grid);
    EXPECT_TRUE(p.fixed[0].on);
    EXPECT_TRUE(p.fixed[1].on);
    EXPECT_TRUE(p.markerDelta) << "both markers recalled on, and the delta";

    // A new recording forgets the data and, unless kept, the markers.
    mgr.PutMessage(MsgResetForNewFile, 0, 0);
    SyncWith(mgr);
    EXPECT_FALSE(p.hasData);
    EXPECT_FALSE(p.fixed[0].on);
    EXPECT_EQ(p.lowestSeen, CKPersSpec::kNoLowest) << "autoscale forgets the old recording";
    EXPECT_TRUE(Reported().empty());
}

TEST_F(SpgmMgrTest, KeysAreSavedAndRecalled)
{
    lvtest::TempFolder dir;
    const std::string file = dir.File("s.txt");
    lvtest::WriteWholeFile(file, "");
    mgr.SetParam(-90.0f, SpgmMgrParamSpgmScaleMin);
    mgr.SetParam(-10.0f, SpgmMgrParamSpgmScaleMax);
    mgr.SetParam(150, SpgmMgrParamVertNumPoints, PlotScrollingSpectrogram);
    ASSERT_TRUE(CKSettingsMessage::Post(&mgr, MsgSaveSettings, file));
    SyncWith(mgr);
    std::string text = lvtest::ReadWholeFile(file);
    for (const char* key : {"SpgmManager:Frame visible = 1", "SpgmManager:Frame rect = ", "SpgmManager:Spgm plot active = 1",
                            "SpgmManager:Spgm plot rect = ", "SpgmManager:Spgm scale min = -90",
                            "SpgmManager:Spgm scale max = -10", "SpgmManager:Spgm num time points = 150",
                            "SpgmManager:Spgm color scale = 0", "SpgmManager:plot arrangement = 1"})
        EXPECT_NE(text.find(key), std::string::npos) << key << "\n" << text;

    // Change everything, then recall.
    mgr.SetParam(-50.0f, SpgmMgrParamSpgmScaleMin);
    mgr.SetParam(300, SpgmMgrParamVertNumPoints, PlotScrollingSpectrogram);
    ASSERT_TRUE(CKSettingsMessage::Post(&mgr, MsgRecallSettings, file));
    SyncWith(mgr);
    EXPECT_EQ(Window().scaleMin, -90.0f);
    EXPECT_EQ(Window().scaleMax, -10.0f);
    EXPECT_EQ(Window().rows, 150);

    // A file's one-row picture is refused; grayscale and side by side taken.
    text = std::regex_replace(text, std::regex("num time points = 150"), "num time points = 1");
    text = std::regex_replace(text, std::regex("color scale = 0"), "color scale = 1");
    text = std::regex_replace(text, std::regex("plot arrangement = 1"), "plot arrangement = 3");
    lvtest::WriteWholeFile(file, text);
    ASSERT_TRUE(CKSettingsMessage::Post(&mgr, MsgRecallSettings, file));
    SyncWith(mgr);
    EXPECT_EQ(Window().rows, 150);
    EXPECT_EQ(Window().colorMap.type, ColorMapGrayscale);
    EXPECT_EQ(mgr.GetSpgmMgr()->GetArrangement(), 3);
    // A file without the active key leaves the spectrogram as it is.
    lvtest::WriteWholeFile(file, "SpgmManager:Spgm scale min = -60\n");
    mgr.PutMessage(MsgPlotDestroyPlot, PlotScrollingSpectrogram, 0);
    ASSERT_TRUE(CKSettingsMessage::Post(&mgr, MsgRecallSettings, file));
    SyncWith(mgr);
    EXPECT_FALSE(Window().active);
    EXPECT_EQ(Window().scaleMin, -60.0f);
    EXPECT_TRUE(Reported().empty());
}

TEST_F(SpgmMgrTest, ANewFileForgetsTheDataAndUnlessKeptTheMarkers)
{
    auto s = Spectrum(501, 0.5);
    for (int i = 0; i < 3; ++i)
        NewData(*s);
    SyncWith(mgr);
    // Both markers on the data.
    const plat::Rect p = Window().PictureRect();
    for (int id : {res::ID_SPGM_MARKER1, res::ID_SPGM_MARKER2}) {
        ASSERT_TRUE(Window().SimulateCommand(id));
        plat::MouseEvent up;
        up.type = plat::MouseEvent::Up;
        up.button = plat::mouse::Left;
        up.at = {p.left + 10, p.bottom - 2};
        Window().SimulateMouse(up);
    }
    // The window's events and the manager's queue are served by one loop,
    // in no set order between them: wait (bounded) until the manager, on its
    // thread, tells the markers' times.
    auto placed = [&] {
        double t1 = 0.0, t2 = 0.0;
        mgr.GetParam(t1, SpgmMgrParamMarkerTime, 0);
        mgr.GetParam(t2, SpgmMgrParamMarkerTime, 1);
        return t1 == 0.5 && t2 == 0.5;
    };
    for (int i = 0; i < 100 && !placed(); ++i)
        SyncWith(mgr);
    ASSERT_TRUE(placed());
    ASSERT_TRUE(Window().markers[0].on && Window().markers[1].on && Window().markerDelta);

    mgr.PutMessage(MsgResetForNewFile, 1, 0);
    SyncWith(mgr);
    EXPECT_TRUE(Window().markers[0].on) << "kept";
    EXPECT_FALSE(Window().hasData);
    EXPECT_EQ(Window().currentRow, 0);
    EXPECT_EQ(Window().rowTimes.GetValue(0), CKScrollingSpgmWndw::kNoTime);
    EXPECT_EQ(Window().stopFreq, 0.0);
    mgr.PutMessage(MsgResetForNewFile, 0, 0);
    SyncWith(mgr);
    EXPECT_FALSE(Window().markers[0].on);
    EXPECT_FALSE(Window().markers[1].on);
    EXPECT_FALSE(Window().markerDelta);
    EXPECT_TRUE(Reported().empty());
}

// A playback session and a UI manager that only record what reaches them.
class RecordingPeer : public CKUIThread {
public:
    struct Got {
        int id;      // message id, or the parameter id of a no-wait set
        double value;
        int index;
    };
    RecordingPeer() : CKUIThread("RecordingPeer")
    {
        for (int32_t id : {MsgSessionPause, MsgShowDialog})
            HandleMessage(id, [this, id](intptr_t p1, intptr_t p2) {
                std::lock_guard<std::mutex> hold(lock_);
                got_.push_back({id, static_cast<double>(p1), static_cast<int>(p2)});
            });
    }
    ~RecordingPeer() override { StopThread(); }
    std::vector<Got> Taken()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return got_;
    }

protected:
    void OnMsgSetParamNoWait(CKGetSetData& r) override
    {
        double v = r.dataType == GetSetDataType::Double ? r.doubleValue
                   : r.dataType == GetSetDataType::Float ? r.floatValue
                                                          : (r.boolValue ? 1.0 : 0.0);
        std::lock_guard<std::mutex> hold(lock_);
        got_.push_back({r.paramType, v, r.index});
    }

private:
    std::mutex lock_;
    std::vector<Got> got_;
};

TEST_F(SpgmMgrTest, AZoomResumesPlaybackOnTheSpanAndTheMarkersOpenTheExport)
{
    RecordingPeer playbackPeer, uiPeer;
    ASSERT_TRUE(playbackPeer.StartThread());
    ASSERT_TRUE(uiPeer.StartThread());
    CKUIThread* saved[] = {gPlaybackSessionThread, gUIMgrThread};
    gPlaybackSessionThread = &playbackPeer;
    gUIMgrThread = &uiPeer;

    auto s = Spectrum(501, 0.5);
    for (int i = 0; i < 20; ++i)
        NewData(*s);
    mgr.SetParam(static_cast<int>(ToolZoomIn), SpgmMgrParamToolMode, 0);
    SyncWith(mgr);
    // From 1 to 6 kHz over the 501 pixels: 10 Hz a pixel.
    ASSERT_EQ(Window().stopFreq, 6000.0);
    const plat::Rect p = Window().PictureRect();
    for (auto [type, x] : {std::pair{plat::MouseEvent::Down, 50}, std::pair{plat::MouseEvent::Move, 60},
                           std::pair{plat::MouseEvent::Up, 60}}) {
        plat::MouseEvent e;
        e.type = type;
        e.button = type == plat::MouseEvent::Move ? 0 : plat::mouse::Left;
        e.at = {p.left + x, type == plat::MouseEvent::Down ? p.bottom - 30 : p.bottom - 10};
        Window().SimulateMouse(e);
    }
    ASSERT_TRUE(Window().SimulateCommand(res::ID_SPGM_EXPORT_MARKER_DATA));
    std::vector<RecordingPeer::Got> got;
    for (int i = 0; i < 100 && (got.size() < 6 || uiPeer.Taken().empty()); ++i) {
        SyncWith(mgr);
        SyncWith(playbackPeer);
        SyncWith(uiPeer);
        got = playbackPeer.Taken();
    }
    gPlaybackSessionThread = saved[0];
    gUIMgrThread = saved[1];
    // Frequencies, time stretch, replay time, replay, then the resume; all
    // without waiting.
    ASSERT_EQ(got.size(), 6u);
    const int ids[] = {static_cast<int>(PlaybackParam::ZoomStartFreq), static_cast<int>(PlaybackParam::ZoomStopFreq),
                       static_cast<int>(PlaybackParam::TimeIncrementFactor),
                       static_cast<int>(PlaybackParam::ReplayTime), static_cast<int>(PlaybackParam::Replay),
                       MsgSessionPause};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(got[i].id, ids[i]) << i;
    EXPECT_NEAR(got[0].value, 1500.0, 1e-9);
    EXPECT_NEAR(got[1].value - got[0].value, 100.0, 1e-9);
    EXPECT_NEAR(got[2].value, 20.0 / p.Height(), 0.01);
    EXPECT_DOUBLE_EQ(got[4].value, 1.0);
    // The export dialog, taking its times from the markers.
    const auto ui = uiPeer.Taken();
    ASSERT_EQ(ui.size(), 1u);
    EXPECT_EQ(ui[0].id, MsgShowDialog);
    EXPECT_EQ(ui[0].value, 16.0);
    EXPECT_EQ(ui[0].index, 1);
    EXPECT_TRUE(Reported().empty());
}

// The spectrogram manager's thread, counting the spectra it is handed per
// plot before it serves them as the manager does.
class CountingSpgmMgrThread : public CKLVSpgmMgrThread {
public:
    ~CountingSpgmMgrThread() override { StopThread(); }
    int Delivered(int plot)
    {
        std::lock_guard<std::mutex> hold(lock_);
        return delivered_[plot];
    }
    void Clear()
    {
        std::lock_guard<std::mutex> hold(lock_);
        delivered_.clear();
    }

protected:
    void OnMsgSetParam(CKGetSetData& r) override
    {
        if (r.paramType == SpgmMgrParamNewDataForward || r.paramType == SpgmMgrParamNewDataReverse) {
            std::lock_guard<std::mutex> hold(lock_);
            ++delivered_[r.index];
        }
        CKLVSpgmMgrThread::OnMsgSetParam(r);
    }

private:
    std::mutex lock_;
    std::map<int, int> delivered_;
};

// With the real playback session: every layout makes it refresh its point
// counts, which come back as the spectrogram's size; and a whole run.
class SpgmMgrPlaybackTest : public pbtest::PlaybackFixture {
protected:
    void SetUp() override
    {
        pbtest::PlaybackFixture::SetUp();
        lvtest::EnsureQtFonts();
        plat::Gui::Install(&backend);
        data.info = pbtest::MakeInfo(600000, 1e6);
        data.samplesHeld = 600000;
        StartAll(false);
        gSpgmMgrThread = &mgr;
        ASSERT_TRUE(mgr.StartThread());
        SyncWith(mgr);
    }
    void TearDown() override
    {
        // The playback thread first: it may be waiting for the manager.
        playback.StopThread();
        mgr.StopThread();
        pbtest::PlaybackFixture::TearDown();
        plat::Gui::ProcessPending();
        plat::Gui::Uninstall();
    }
    CKLVScrollingSpgmWndw& Window() { return *mgr.GetSpgmMgr()->GetScrollingSpgm(); }

    plat::TestBackend backend;
    CountingSpgmMgrThread mgr;
};

TEST_F(SpgmMgrPlaybackTest, ALayoutRefreshesPlaybacksPointCounts)
{
    Post(MsgResetForNewFile, 0);
    SyncWith(playback);
    // A narrower, lower frame: the picture follows its window.
    mgr.PutMessage(CKQueueMessage(MsgSetWindowPosition, reinterpret_cast<intptr_t>(new CKRect{100, 100, 700, 500}),
                                  0, &CKQueueMessage::DeleteParam1<CKRect>));
    int wantPoints = 0, wantRows = 0;
    ASSERT_TRUE(WaitFor([&] {
        SyncWith(mgr);
        SyncWith(playback);
        SyncWith(mgr);
        mgr.GetParam(wantPoints, SpgmMgrParamSuggestedHorizNumPoints, PlotScrollingSpectrogram);
        mgr.GetParam(wantRows, SpgmMgrParamSuggestedVertNumPoints, PlotScrollingSpectrogram);
        return Window().points == wantPoints && Window().rows == wantRows;
    }));
    EXPECT_LT(wantPoints, 501);
    int n = 0;
    playback.GetParam(n, static_cast<int>(PlaybackParam::NumFreqPoints), 0);
    EXPECT_EQ(n, wantPoints);
    playback.GetParam(n, static_cast<int>(PlaybackParam::NumTimePoints), 0);
    EXPECT_EQ(n, wantRows);
    EXPECT_TRUE(Reported().empty());
}

// The pictures follow their windows' sizes; the split of the frame must not
// follow the pictures, or each frame size would keep the split the one
// before it left. The same frame rectangle reached straight or through
// another size: the same windows and the same pictures.
TEST_F(SpgmMgrPlaybackTest, TheSameFrameIsSplitTheSameWhateverSizesCameBefore)
{
    Post(MsgResetForNewFile, 0);
    SyncWith(playback);
    CKLVSpgmMgrWndw& m = *mgr.GetSpgmMgr();
    CKLVPersSpecWndw& p = *m.GetPersistenceSpectrum();
    struct Look {
        plat::Rect spgm, pers;
        int spgmRows = 0, spgmPoints = 0, persRows = 0, persPoints = 0;
        bool operator==(const Look&) const = default;
    };
    auto settleAt = [&](const CKRect& frame) {
        mgr.PutMessage(CKQueueMessage(MsgSetWindowPosition, reinterpret_cast<intptr_t>(new CKRect(frame)), 0,
                                      &CKQueueMessage::DeleteParam1<CKRect>));
        Look look;
        EXPECT_TRUE(WaitFor([&] {
            SyncWith(mgr);
            SyncWith(playback);
            SyncWith(mgr);
            int rows = 0, persRows = 0;
            mgr.GetParam(rows, SpgmMgrParamSuggestedVertNumPoints, PlotScrollingSpectrogram);
            mgr.GetParam(persRows, SpgmMgrParamSuggestedVertNumPoints, PlotPersistenceSpectrum);
            bool settled = false;
            EXPECT_TRUE(mgr.Thread().Call([&] {
                look = {Window().GetWindowRect(), p.GetWindowRect(), Window().rows, Window().points,
                        p.raster.rows, p.raster.points};
                settled = look.spgmRows == rows && look.persRows == persRows;
            }));
            return settled;
        }));
        return look;
    };
    const CKRect tall{0, 0, 864, 960};
    const Look straight = settleAt(tall);
    // The spectrogram keeps the larger share: its picture starts the higher.
    EXPECT_GT(straight.spgm.Height(), straight.pers.Height());
    for (const CKRect& before : {CKRect{100, 100, 700, 500}, CKRect{0, 0, 1400, 1000}, CKRect{50, 20, 500, 1200}}) {
        SCOPED_TRACE(std::to_string(before.right - before.left) + " x " + std::to_string(before.bottom - before.top));
        const Look there = settleAt(before);
        EXPECT_NE(there.spgmRows, straight.spgmRows) << "the pictures followed the other size";
        const Look back = settleAt(tall);
        EXPECT_EQ(back.spgm, straight.spgm);
        EXPECT_EQ(back.pers, straight.pers);
        EXPECT_EQ(back.spgmRows, straight.spgmRows);
        EXPECT_EQ(back.persRows, straight.persRows);
        EXPECT_EQ(back.spgmPoints, straight.spgmPoints);
        EXPECT_EQ(back.persPoints, straight.persPoints);
    }
    EXPECT_TRUE(Reported().empty());
}

TEST_F(SpgmMgrPlaybackTest, ThePersistenceSpectrumsReadoutsStayInsideItsWindow)
{
    // The frame as it first stands, and as tall as a screen: the pictures
    // follow their windows, then the user sets both fixed markers (and with
    // them the delta) and the trace marker. Every read-out that is on must
    // lie inside the window as the frame then leaves it.
    for (const CKRect frame : {CKLVSpgmMgrWndw::kFrameRect, CKRect{0, 0, 864, 960}}) {
        CKLVPersSpecWndw* p = mgr.GetSpgmMgr()->GetPersistenceSpectrum();
        ASSERT_TRUE(mgr.Thread().Call([&] { p->ResetForNewFile(false); }));
        mgr.PutMessage(CKQueueMessage(MsgSetWindowPosition, reinterpret_cast<intptr_t>(new CKRect(frame)), 0,
                                      &CKQueueMessage::DeleteParam1<CKRect>));
        // The pictures take the sizes their windows suggest.
        auto settled = [&] {
            SyncWith(mgr);
            SyncWith(playback);
            SyncWith(mgr);
            int rows = 0;
            mgr.GetParam(rows, SpgmMgrParamSuggestedVertNumPoints, PlotPersistenceSpectrum);
            return p->raster.rows == std::max(rows, 51);
        };
        ASSERT_TRUE(WaitFor(settled));
        const plat::Rect picture = p->PictureRect();
        for (int id : {res::ID_PERS_FIXED_MARKER1, res::ID_PERS_FIXED_MARKER2}) {
            ASSERT_TRUE(p->SimulateCommand(id));
            plat::MouseEvent up;
            up.type = plat::MouseEvent::Up;
            up.button = plat::mouse::Left;
            up.at = {picture.left + 40 + 20 * (id - res::ID_PERS_FIXED_MARKER1), picture.top + picture.Height() / 2};
            p->SimulateMouse(up);
        }
        ASSERT_TRUE(mgr.Thread().Call([&] { p->SetTraceMarker(true, 1000.0); }));
        ASSERT_TRUE(WaitFor([&] { return settled() && p->fixed[0].on && p->fixed[1].on && !p->fixed[1].attached; }));
        ASSERT_TRUE(WaitFor(settled));
        ASSERT_TRUE(mgr.Thread().Call([&] {
            EXPECT_TRUE(p->markerDelta);
            const plat::Rect client = p->GetClientRect();
            const std::pair<const char*, plat::Rect> readouts[] = {
                {"trace marker", CKPersSpecWndw::kTraceReadoutRect},
                {"fixed marker 1", CKPersSpecWndw::kReadoutRect[0]},
                {"fixed marker 2", CKPersSpecWndw::kReadoutRect[1]},
                {"marker delta", CKPersSpecWndw::kReadoutRect[2]},
            };
            for (const auto& [what, r] : readouts)
                EXPECT_LE(r.bottom, client.bottom)
                    << what << " read-out in a window " << client.Height() << " high, frame " << (frame.bottom - frame.top);
            // The spectrogram above keeps the rest.
            CKLVScrollingSpgmWndw& spgm = Window();
            EXPECT_EQ(spgm.GetWindowRect().bottom + 1, p->GetWindowRect().top);
            EXPECT_GE(spgm.GetClientRect().Height(), 300);
        }));
    }
    EXPECT_TRUE(Reported().empty());
}

TEST_F(SpgmMgrPlaybackTest, APlayedRecordingScrollsThroughEveryBlockInOrder)
{
    Post(MsgResetForNewFile, 0);
    Set(PlaybackParam::AutoTimeIncrement, false);
    SetDouble(PlaybackParam::TimeIncrement, 0.0005);
    Set(PlaybackParam::AutoNumFreqPoints, false);
    Set(PlaybackParam::NumFreqPoints, 64);
    Post(MsgSessionStart, 1);
    ASSERT_TRUE(WaitForIdle());
    SyncWith(mgr);
    EXPECT_EQ(Session().blockCount, 1197) << "every block of the range, none held up";
    // 1197 blocks 500 samples apart (see the playback run tests); the picture
    // holds the last `rows` of them, the newest on top, none missing.
    const CKLVScrollingSpgmWndw& w = Window();
    EXPECT_EQ(w.points, 64);
    ASSERT_GT(w.rows, 100);
    EXPECT_EQ(w.currentRow, w.rows);
    const double lastCentre = (598000 + 1839 / 2.0) / 1e6;
    EXPECT_NEAR(w.rowTimes.GetValue(w.rows - 1), lastCentre, 1e-6);
    for (int r = 1; r < w.rows; ++r)
        ASSERT_NEAR(w.rowTimes.GetValue(r) - w.rowTimes.GetValue(r - 1), 0.0005, 1e-9) << r;
    EXPECT_TRUE(w.hasData);
    EXPECT_TRUE(Reported().empty());
}

TEST_F(SpgmMgrPlaybackTest, APlayedRecordingSavesStampedFilesIntoTheChosenFolder)
{
    lvtest::TempFolder dir;
    Post(MsgResetForNewFile, 0);
    Set(PlaybackParam::AutoTimeIncrement, false);
    SetDouble(PlaybackParam::TimeIncrement, 0.0005);
    Set(PlaybackParam::AutoNumFreqPoints, false);
    Set(PlaybackParam::NumFreqPoints, 64);
    SetDouble(PlaybackParam::PersSpecSaveInterval, 0.1);
    Set(PlaybackParam::SavePersSpec, true);
    SetDouble(PlaybackParam::ScrlSpgmSaveInterval, 0.25);
    Set(PlaybackParam::SaveScrlSpgm, true);
    // The folder as the Save Playback Files dialog gives it: no separator at
    // its end.
    playback.SetParam(dir.path.c_str(), static_cast<int>(PlaybackParam::SaveDirectoryName), 0);
    Post(MsgSessionStart, 1);
    ASSERT_TRUE(WaitForIdle());
    SyncWith(mgr);
    int pers = 0, scrl = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path)) {
        const std::string name = e.path().filename().string();
        pers += name.find(" Persistence Spectrum at T=") != std::string::npos &&
                name.size() > 9 && name.substr(name.size() - 9) == ".persspec";
        scrl += name.find(" Spectrogram at T=") != std::string::npos &&
                name.size() > 9 && name.substr(name.size() - 9) == ".scrlspgm";
    }
    // 0.6 s of recording, a persistence file asked for every 0.1 s of it: a
    // save that finds no newer spectrum than the one before carries the same
    // stamp and rewrites that file, so there are fewer names than saves.
    EXPECT_GE(pers, 2);
    EXPECT_GE(scrl, 1);
    EXPECT_TRUE(Reported().empty());
}

// With the persistence spectrum closed (Active Plots) nothing feeds it: a
// file of it would show no spectrum of the run, stamped with no time.
TEST_F(SpgmMgrPlaybackTest, APlotThatIsNotActiveSavesNoFiles)
{
    lvtest::TempFolder dir;
    mgr.PutMessage(MsgPlotDestroyPlot, PlotPersistenceSpectrum, 0);
    SyncWith(mgr);
    Post(MsgResetForNewFile, 0);
    Set(PlaybackParam::AutoTimeIncrement, false);
    SetDouble(PlaybackParam::TimeIncrement, 0.0005);
    Set(PlaybackParam::AutoNumFreqPoints, false);
    Set(PlaybackParam::NumFreqPoints, 64);
    for (auto interval : {PlaybackParam::PersSpecSaveInterval, PlaybackParam::ScrlSpgmSaveInterval})
        SetDouble(interval, 0.1);
    for (auto save : {PlaybackParam::SavePersSpec, PlaybackParam::SaveScrlSpgm})
        Set(save, true);
    playback.SetParam(dir.path.c_str(), static_cast<int>(PlaybackParam::SaveDirectoryName), 0);
    Post(MsgSessionStart, 1);
    ASSERT_TRUE(WaitForIdle());
    SyncWith(mgr);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path))
        names.push_back(e.path().filename().string());
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names)
        EXPECT_EQ(name.rfind("tone Spectrogram at T=", 0), 0u) << name;
    EXPECT_TRUE(Reported().empty());
}

TEST_F(SpgmMgrPlaybackTest, WhatARecallOrPresetMakesActiveIsWhatPlaybackFeeds)
{
    Post(MsgResetForNewFile, 0);
    Set(PlaybackParam::AutoTimeIncrement, false);
    SetDouble(PlaybackParam::TimeIncrement, 0.0005);
    Set(PlaybackParam::AutoNumFreqPoints, false);
    Set(PlaybackParam::NumFreqPoints, 64);
    lvtest::TempFolder dir;
    const std::string file = dir.File("s.config");
    lvtest::WriteWholeFile(file, "");
    ASSERT_TRUE(CKSettingsMessage::Post(&mgr, MsgSaveSettings, file));
    SyncWith(mgr);
    const std::string saved = lvtest::ReadWholeFile(file);
    ASSERT_NE(saved.find("SpgmManager:Spgm plot active = 1"), std::string::npos) << saved;
    ASSERT_NE(saved.find("SpgmManager:PersSpec plot active = 1"), std::string::npos) << saved;

    // Each kind recalled on while it was off and off while it was on, by
    // each path that reads a settings file: Recall Settings, Preset and the
    // recall at start-up. 1197 spectra per run (see the run above).
    struct Case {
        const char* how;
        int32_t message;
        intptr_t param2;
        bool spgm, pers;
    };
    const Case cases[] = {
        {"recall", MsgRecallSettings, 0, true, false},
        {"preset", MsgPreset, 0, false, true},
        {"start-up recall", MsgRecallSettings, CKSettingsMessage::kRecallAtStartup, true, true},
        {"recall", MsgRecallSettings, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + (c.spgm ? " spectrogram on" : " spectrogram off") +
                     (c.pers ? ", persistence on" : ", persistence off"));
        // The other way first, as Active Plots sets it.
        mgr.PutMessage(c.spgm ? MsgPlotDestroyPlot : MsgPlotCreatePlot, PlotScrollingSpectrogram, 0);
        mgr.PutMessage(c.pers ? MsgPlotDestroyPlot : MsgPlotCreatePlot, PlotPersistenceSpectrum, 0);
        SyncWith(mgr);
        ASSERT_EQ(CKLVActivePlots::IsActive(PlotScrollingSpectrogram), !c.spgm);
        ASSERT_EQ(CKLVActivePlots::IsActive(PlotPersistenceSpectrum), !c.pers);
        std::string text = std::regex_replace(saved, std::regex("Spgm plot active = 1"),
                                              std::string("Spgm plot active = ") + (c.spgm ? "1" : "0"));
        text = std::regex_replace(text, std::regex("PersSpec plot active = 1"),
                                  std::string("PersSpec plot active = ") + (c.pers ? "1" : "0"));
        lvtest::WriteWholeFile(file, text);
        ASSERT_TRUE(CKSettingsMessage::Post(&mgr, c.message, file, c.param2));
        SyncWith(mgr);
        bool exists = !c.spgm;
        mgr.GetParam(exists, SpgmMgrParamPlotExists, PlotScrollingSpectrogram);
        EXPECT_EQ(exists, c.spgm) << "as Active Plots shows it";
        exists = !c.pers;
        mgr.GetParam(exists, SpgmMgrParamPlotExists, PlotPersistenceSpectrum);
        EXPECT_EQ(exists, c.pers) << "as Active Plots shows it";

        mgr.Clear();
        Post(MsgSessionStart, 1);
        ASSERT_TRUE(WaitForIdle());
        SyncWith(mgr);
        EXPECT_EQ(mgr.Delivered(PlotScrollingSpectrogram), c.spgm ? 1197 : 0);
        EXPECT_EQ(mgr.Delivered(PlotPersistenceSpectrum), c.pers ? 1197 : 0);
    }
    EXPECT_TRUE(Reported().empty());
}

} // namespace

// A hand-edited file with places no screen has, or turned inside out: nothing
// is moved there, and no width taken from them overflows.
TEST_F(SpgmMgrTest, PlacesNoScreenHasAreNotRecalled)
{
    const plat::Rect spgmBefore = Window().GetWindowRect();
    const auto frameBefore = CKLVFrameMgrWndw::PublishedFrame(Plot3DFrame);
    ASSERT_TRUE(frameBefore.has_value());
    lvtest::TempFolder dir;
    const std::string file = dir.File("far.config");
    const char* const places[] = {
        "SpgmManager:Frame visible = 1\n"
        "SpgmManager:Frame rect = -2147483648 -2147483648 2147483647 2147483647\n"
        "SpgmManager:Spgm plot active = 1\n"
        "SpgmManager:Spgm plot rect = 2147483647 -2147483648 -2147483648 2147483647\n"
        "SpgmManager:PersSpec plot active = 1\n"
        "SpgmManager:PersSpec plot rect = 0 0 2000000 2000000\n",
        // Turned inside out, within any screen: no window of negative size.
        "SpgmManager:Frame visible = 1\n"
        "SpgmManager:Frame rect = 700 900 100 50\n"
        "SpgmManager:Spgm plot active = 1\n"
        "SpgmManager:Spgm plot rect = 400 300 10 20\n",
    };
    for (const char* text : places) {
        lvtest::WriteWholeFile(file, text);
        ASSERT_TRUE(CKSettingsMessage::Post(&mgr, MsgRecallSettings, file));
        SyncWith(mgr);
        EXPECT_EQ(Window().GetWindowRect(), spgmBefore) << text;
        EXPECT_EQ(CKLVFrameMgrWndw::PublishedFrame(Plot3DFrame), frameBefore) << text;
    }
    EXPECT_TRUE(Reported().empty());
}
