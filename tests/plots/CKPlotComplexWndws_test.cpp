// The time-domain and spectrum windows on a worker, as the plot manager runs
// them: the five views of a known block drawn at the pixels their values
// give, long blocks in chunks, the y limits they autoscale and clamp to, the
// records a zoom or a time selection sends a (fake) playback session, the
// max hold and the kiq pair export.
#include "plots/CKPlotCFDWndw.h"
#include "plots/CKPlotCTDWndw.h"
#include "plots/CKTextMetrics.h"

#include "PlotWindowHarness.h"
#include "common/TempFolder.h"
#include "framework/CKBoundParamIds.h"
#include "framework/CKGetSetData.h"
#include "framework/CKUIThread.h"
#include "platform/ImageFile.h"
#include "platform/Picture.h"
#include "recording/CKKIQFile.h"
#include "resources/LVResourceIds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using lvtest::Mouse;
using plat::MouseEvent;
namespace mouse = plat::mouse;

constexpr plat::Rgb kYellow = 0xffff00, kGreen = 0x00b400;
constexpr double kPi = 3.14159265358979323846;

// A playback session that writes down what reaches it: each no-wait record
// as "id index value" and each pause or stop message, in order.
class FakePlayback : public CKUIThread {
public:
    FakePlayback() : CKUIThread("FakePlayback")
    {
        HandleMessage(MsgSessionPause, [this](intptr_t a, intptr_t b) { Add(Text("pause", a, b)); });
        HandleMessage(MsgSessionStop, [this](intptr_t a, intptr_t b) { Add(Text("stop", a, b)); });
    }
    ~FakePlayback() override { StopThread(); }

    std::vector<std::string> Seen()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return seen_;
    }

protected:
    void OnMsgSetParamNoWait(CKGetSetData& r) override
    {
        char text[96];
        switch (r.dataType) {
        case GetSetDataType::Float: std::snprintf(text, sizeof text, "%d f%g", r.paramType, r.floatValue); break;
        case GetSetDataType::Double:
            std::snprintf(text, sizeof text, "%d i%d d%.9g", r.paramType, r.index, r.doubleValue);
            break;
        case GetSetDataType::Bool: std::snprintf(text, sizeof text, "%d i%d b%d", r.paramType, r.index, r.boolValue); break;
        default: std::snprintf(text, sizeof text, "%d ?", r.paramType); break;
        }
        Add(text);
    }

private:
    static std::string Text(const char* what, intptr_t a, intptr_t b)
    {
        return std::string(what) + " " + std::to_string(a) + " " + std::to_string(b);
    }
    void Add(std::string s)
    {
        std::lock_guard<std::mutex> hold(lock_);
        seen_.push_back(std::move(s));
    }
    std::mutex lock_;
    std::vector<std::string> seen_;
};

// The windows with their menu commands reachable, as the view's menu reaches them.
class TimePlot : public CKPlotCTDWndw {
public:
    using CKPlotCTDWndw::CKPlotCTDWndw;
    using CKPlotCTDWndw::OnMenuCommand;
};
class SpectrumPlot : public CKPlotCFDWndw {
public:
    using CKPlotCFDWndw::OnMenuCommand;
};

// A block of n samples at 1 kHz: amplitude 0.1 (-10 dBm) and a phase that
// turns by `degPerSample` each sample, starting at 0.
std::unique_ptr<CKCArrayTD> Rotor(int n, double degPerSample)
{
    std::vector<CKComplex> s(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        const double a = k * degPerSample * kPi / 180.0;
        s[static_cast<std::size_t>(k)] = {static_cast<float>(0.1 * std::cos(a)), static_cast<float>(0.1 * std::sin(a))};
    }
    return std::make_unique<CKCArrayTD>(n, s.data(), 1000.0, 0.0);
}

// The pixel of a value within limits over a span of pixels (the chart's
// linear mapping: the first pixel is the minimum, the last the maximum).
int PixelX(const plat::Rect& r, double v, double lo, double hi)
{
    return r.left + static_cast<int>(std::lround((v - lo) / (hi - lo) * (r.right - r.left)));
}
int PixelY(const plat::Rect& r, double v, double lo, double hi)
{
    return r.bottom - static_cast<int>(std::lround((v - lo) / (hi - lo) * (r.bottom - r.top)));
}

class ComplexWndwTest : public lvtest::PlotWindowFixture {
protected:
    void SetUp() override
    {
        PlotWindowFixture::SetUp();
        OnOwner([&] {
            td = std::make_unique<TimePlot>(false);
            ASSERT_TRUE(td->Create("Playback Current Time Domain", {10, 10, 610, 415}));
            td->ShowWindow(true);
            fd = std::make_unique<SpectrumPlot>();
            ASSERT_TRUE(fd->Create("Playback Current Frequency Domain", {10, 10, 610, 415}));
            fd->ShowWindow(true);
        });
    }
    void TearDown() override
    {
        OnOwner([&] {
            td.reset();
            fd.reset();
        });
        if (playback) {
            gPlaybackSessionThread = nullptr;
            playback.reset();
        }
        PlotWindowFixture::TearDown();
    }
    void StartPlayback()
    {
        playback = std::make_unique<FakePlayback>();
        ASSERT_TRUE(playback->StartThread());
        gPlaybackSessionThread = playback.get();
    }
    // What the fake playback got once everything sent before has arrived.
    std::vector<std::string> PlaybackSeen()
    {
        // A waiting request travels behind the no-wait ones.
        try {
            playback->SetParam(true, -1000, 0);
        } catch (CKError* e) {
            delete e;
        }
        return playback->Seen();
    }
    void Drag(plat::Window& w, plat::Point from, plat::Point to)
    {
        w.SimulateMouse(Mouse(MouseEvent::Down, mouse::Left, from.x, from.y));
        w.SimulateMouse(Mouse(MouseEvent::Move, 0, to.x, to.y));
        w.SimulateMouse(Mouse(MouseEvent::Up, mouse::Left, to.x, to.y));
        Settle();
    }
    // The time plot with fixed limits, showing `block` in `view`.
    void DrawFixed(CKPlotCTDWndw& w, const CKCArrayTD& block, int view, double yLo, double yHi, double xLo = 0.0,
                   double xHi = 1.0)
    {
        OnOwner([&] {
            w.SetPlotType(view);
            w.autoscaleXOn = false;
            w.autoscaleYOn = false;
            w.SetXLimits(xLo, xHi);
            w.SetYLimits(yLo, yHi);
            w.SetData(&block);
            w.DrawPlot();
        });
        Settle();
    }
    std::shared_ptr<const plat::Picture> Picture(CKPlot2DWndw& w)
    {
        std::shared_ptr<const plat::Picture> p;
        OnOwner([&] { p = w.Picture(); });
        return p;
    }
    // Whether the colour is within 2 pixels of a point.
    static bool Near(const plat::Picture& p, int x, int y, plat::Rgb colour)
    {
        return lvtest::AnyPixel(p, {x - 2, y - 2, x + 3, y + 3}, colour);
    }

    std::unique_ptr<TimePlot> td;
    std::unique_ptr<SpectrumPlot> fd;
    std::unique_ptr<FakePlayback> playback;
    lvtest::TempFolder dir;
};

TEST_F(ComplexWndwTest, FiveViewsOfAKnownBlockLandOnTheirComputedPixels)
{
    // 1000 samples over 1 s, the phase turning 0.36 degrees a sample (one
    // turn a second): -10 dBm throughout.
    auto block = Rotor(1000, 0.36);
    const double t = 0.25; // a quarter turn: phase 90, I = 0, Q = 0.1
    struct View {
        int view;
        double yLo, yHi;
        double xLo, xHi; // view 3: I limits
        double x, y;     // a point the trace passes
        double y2;       // view 4: the Q trace at x
    };
    const View views[] = {
        {PlotViewLogMag, -30.0, 10.0, 0.0, 1.0, t, -10.0, 0.0},
        {PlotViewPhase, -180.0, 180.0, 0.0, 1.0, t, 90.0, 0.0},
        {PlotViewUnwrappedPhase, 0.0, 400.0, 0.0, 1.0, 0.75, 270.0, 0.0},
        {PlotViewImagVsReal, -0.2, 0.2, -0.2, 0.2, 0.0, 0.1, 0.0},
        {PlotViewRealImag, -0.2, 0.2, 0.0, 1.0, 0.0, 0.1, 0.0},
    };
    for (const View& v : views) {
        DrawFixed(*td, *block, v.view, v.yLo, v.yHi, v.xLo, v.xHi);
        const auto p = Picture(*td);
        const plat::Rect r = td->plotRect;
        const int x = PixelX(r, v.x, v.xLo, v.xHi);
        EXPECT_TRUE(Near(*p, x, PixelY(r, v.y, v.yLo, v.yHi), kYellow)) << "view " << v.view;
        if (v.view == PlotViewRealImag) {
            // I starts at 0.1 (yellow), Q at 0 (green).
            EXPECT_TRUE(Near(*p, x + 1, PixelY(r, v.y2, v.yLo, v.yHi), kGreen));
        }
        if (v.view == PlotViewLogMag) {
            // A flat line: nothing yellow 10 dB away.
            EXPECT_FALSE(Near(*p, PixelX(r, 0.5, 0, 1), PixelY(r, -20.0, v.yLo, v.yHi), kYellow));
        }
        if (v.view == PlotViewImagVsReal) {
            // The circle of radius 0.1: the I axis crossings and the bottom.
            EXPECT_TRUE(Near(*p, PixelX(r, 0.1, -0.2, 0.2), PixelY(r, 0.0, -0.2, 0.2), kYellow));
            EXPECT_TRUE(Near(*p, PixelX(r, -0.1, -0.2, 0.2), PixelY(r, 0.0, -0.2, 0.2), kYellow));
            EXPECT_TRUE(Near(*p, PixelX(r, 0.0, -0.2, 0.2), PixelY(r, -0.1, -0.2, 0.2), kYellow));
            EXPECT_FALSE(Near(*p, PixelX(r, 0.0, -0.2, 0.2), PixelY(r, 0.0, -0.2, 0.2), kYellow)) << "a hollow ring";
        }
        std::string why;
        EXPECT_TRUE(plat::SaveImageFile(*p, lvtest::PictureFolder() + "/ctd_view" + std::to_string(v.view) + ".png",
                                        &why))
            << why;
    }
    // The IQ labels rename the two IQ views.
    OnOwner([&] {
        td->OnMenuCommand(res::ID_PLOT_TD_IQ_LABELS);
        EXPECT_TRUE(td->useIQLabels);
        EXPECT_EQ(plat::FindMenuItem(td->contextMenu, res::ID_PLOT_TD_Q_VS_I)->text, "Q vs I");
        EXPECT_EQ(plat::FindMenuItem(td->contextMenu, res::ID_PLOT_TD_IQ_VS_TIME)->text, "I && Q vs Time");
    });
}

TEST_F(ComplexWndwTest, TheConstellationKeepsEqualScalesOnASquarePlot)
{
    // A ring of radius 0.1 (the rotor's samples), in the time window's "Q vs
    // I" view and the spectrum's "Imaginary vs Real", in a wide and in a tall
    // window, autoscaled and under limits of unequal spans (as a zoom's
    // rubber band leaves them): the ring stays round.
    auto block = Rotor(1000, 0.36);
    CKCArrayFD ring;
    ring.Set(block->numPoints, block->data, -500.0, 1.0);
    const plat::Rect windows[] = {{10, 10, 610, 415}, {10, 10, 330, 640}};
    const struct {
        bool autoscale;
        double x0, x1, y0, y1;
    } limits[] = {{true, 0, 0, 0, 0}, {false, -0.2, 0.2, -0.12, 0.12}, {false, -0.15, 0.13, -0.3, 0.3}};
    for (CKPlot2DWndw* w : {static_cast<CKPlot2DWndw*>(td.get()), static_cast<CKPlot2DWndw*>(fd.get())})
        for (const plat::Rect& window : windows)
            for (const auto& l : limits) {
                OnOwner([&] {
                    w->MoveWindow(window);
                    w->autoscaleXOn = w->autoscaleYOn = l.autoscale;
                    if (!l.autoscale) {
                        w->SetXLimits(l.x0, l.x1);
                        w->SetYLimits(l.y0, l.y1);
                    }
                    if (w == td.get()) {
                        td->SetPlotType(PlotViewImagVsReal);
                        td->SetData(block.get());
                        td->DrawPlot();
                    } else {
                        fd->SetPlotType(PlotViewImagVsReal);
                        fd->SetData(&ring);
                        fd->DrawPlot();
                    }
                });
                Settle();
                const std::string what = std::string(w == td.get() ? "time" : "spectrum") + " window " +
                                         std::to_string(window.Width()) + " x " + std::to_string(window.Height()) +
                                         (l.autoscale ? " autoscaled" : " limits " + std::to_string(l.x0));
                const plat::Rect r = w->plotRect;
                EXPECT_EQ(r.Width(), r.Height()) << what;
                EXPECT_NEAR(w->xScale / w->yScale, 1.0, 1e-9) << what;
                // Every shown limit covers what was asked for.
                if (!l.autoscale) {
                    EXPECT_LE(w->xMin, l.x0 + 1e-12) << what;
                    EXPECT_GE(w->xMax, l.x1 - 1e-12) << what;
                    EXPECT_LE(w->yMin, l.y0 + 1e-12) << what;
                    EXPECT_GE(w->yMax, l.y1 - 1e-12) << what;
                }
                // The ring's ink: as wide as it is high.
                const auto p = Picture(*w);
                int left = r.right, right = r.left, top = r.bottom, bottom = r.top;
                for (int y = r.top + 1; y < r.bottom; ++y)
                    for (int x = r.left + 1; x < r.right; ++x)
                        if (p->PixelAt(x, y) == kYellow) {
                            left = std::min(left, x);
                            right = std::max(right, x);
                            top = std::min(top, y);
                            bottom = std::max(bottom, y);
                        }
                ASSERT_LT(left, right) << what;
                EXPECT_GE(right - left, 20) << what;
                EXPECT_LE(std::abs((right - left) - (bottom - top)), 1)
                    << what << ": the ring is " << right - left << " wide and " << bottom - top << " high";
                if (w == td.get() && l.autoscale && window.Width() == 600) {
                    std::string why;
                    EXPECT_TRUE(plat::SaveImageFile(*p, lvtest::PictureFolder() + "/constellation.png", &why)) << why;
                }
            }
}

TEST_F(ComplexWndwTest, TheSpectrumAtItsComputedPixelsWithTheMaxHoldAbove)
{
    // 1001 bins from -500 Hz in 1 Hz steps: -30 dBm everywhere but 0 Hz at
    // -10 dBm, a second spectrum lower everywhere; the max hold keeps the first.
    auto spectrum = [](float level, float peak) {
        std::vector<CKComplex> s(1001);
        for (int k = 0; k < 1001; ++k) {
            const float dbm = k == 500 ? peak : level;
            s[static_cast<std::size_t>(k)] = {static_cast<float>(std::pow(10.0, (dbm - 10.0) / 20.0)), 0.0f};
        }
        auto a = std::make_unique<CKCArrayFD>();
        a->Set(1001, s.data(), -500.0, 1.0);
        return a;
    };
    auto first = spectrum(-30.0f, -10.0f);
    auto second = spectrum(-50.0f, -40.0f);
    OnOwner([&] {
        fd->OnMenuCommand(res::ID_PLOT_FD_MAX_HOLD);
        ASSERT_TRUE(fd->maxHold);
        fd->SetAbsoluteFreqAxis(1);
        fd->autoscaleXOn = false;
        fd->autoscaleYOn = false;
        fd->SetXLimits(-500.0, 500.0);
        fd->SetYLimits(-60.0, 0.0);
        fd->SetData(first.get());
        fd->SetData(second.get());
        fd->DrawPlot();
    });
    Settle();
    const auto p = Picture(*fd);
    const plat::Rect r = fd->plotRect;
    const int x = PixelX(r, -250.0, -500.0, 500.0);
    EXPECT_TRUE(Near(*p, x, PixelY(r, -50.0, -60.0, 0.0), kYellow)) << "the current spectrum";
    EXPECT_TRUE(Near(*p, x, PixelY(r, -30.0, -60.0, 0.0), 0xff0000)) << "the max hold, red";
    std::string why;
    EXPECT_TRUE(plat::SaveImageFile(*p, lvtest::PictureFolder() + "/cfd_maxhold.png", &why)) << why;

    // A spectrum of another length restarts the trace from it.
    std::vector<CKComplex> longer(2001, CKComplex{0.001f, 0.0f});
    CKCArrayFD twice;
    twice.Set(2001, longer.data(), -1000.0, 1.0);
    OnOwner([&] {
        fd->SetData(&twice);
        ASSERT_TRUE(fd->maxHoldTrace);
        EXPECT_EQ(fd->maxHoldTrace->numPoints, 2001);
        EXPECT_NEAR(fd->maxHoldTrace->data[500], -50.0, 0.01) << "20 log10(0.001) + 10";
        EXPECT_EQ(fd->maxHoldTrace->startFreq, -1000.0);
    });
}

TEST_F(ComplexWndwTest, ATenMillionSampleBlockDrawsInThreeChunks)
{
    std::vector<CKComplex> s(10000000, CKComplex{0.01f, 0.0f});
    CKCArrayTD block(10000000, s.data(), 1e7, 0.0);
    s = {};
    OnOwner([&] {
        td->SetData(&block);
        td->DrawPlot();
        EXPECT_EQ(td->ChunkSizes(), (std::vector<int>{4194304, 4194304, 1611392}));
    });
}

TEST_F(ComplexWndwTest, TheBlockTimeNotationShowsTheLatestBlockWhenDrawn)
{
    // Blocks at 0.5 s and 3725.25 s (1 h 2 min 5.25 s) into a recording
    // whose time origin is midnight: the notation is made when the plot
    // draws, from the block it then holds, and stays until the next drawing.
    std::vector<CKComplex> s(64, CKComplex{0.1f, 0.0f});
    CKCArrayTD first(64, s.data(), 1e6, 0.5);
    CKCArrayTD later(64, s.data(), 1e6, 3725.25);
    OnOwner([&] {
        td->SetData(&first);
        td->DrawPlot();
        EXPECT_FALSE(td->topRightNotation) << "none asked for";
        td->ShowBlockTimeNotation();
        EXPECT_TRUE(td->notationOn);
        td->SetData(&later);
        td->SetData(&first);
        td->DrawPlot();
        EXPECT_EQ(td->topRightNotation, "Time Origin = 00:00:00.500000 File Time Offset= 00:00:00.500000");
        td->SetData(&later);
        EXPECT_EQ(td->topRightNotation, "Time Origin = 00:00:00.500000 File Time Offset= 00:00:00.500000")
            << "the drawn block's until the next drawing";
        td->DrawPlot();
        EXPECT_EQ(td->topRightNotation, "Time Origin = 01:02:05.250000 File Time Offset= 01:02:05.250000");
    });
}

TEST_F(ComplexWndwTest, TheBlockTimeNotationStaysReadableInANarrowWindow)
{
    // The plot as the plot manager first makes it (390 pixels wide) and as a
    // frame of five plots in two columns tiles it: the notation's every line
    // inside the window, parted before "File" where one line does not fit.
    std::vector<CKComplex> s(64, CKComplex{0.1f, 0.0f});
    CKCArrayTD block(64, s.data(), 1e6, 0.350493);
    const std::string notation = "Time Origin = 00:00:00.350493 File Time Offset= 00:00:00.350493";
    for (int width : {1000, 390, 245, 210}) {
        OnOwner([&] {
            td->MoveWindow({10, 10, 10 + width, 400});
            td->SetData(&block);
            td->ShowBlockTimeNotation();
            td->DrawPlot();
            ASSERT_EQ(td->topRightNotation, notation);
            const plat::Rect client = td->GetClientRect();
            ASSERT_EQ(td->clientRect, client);
            CKTextMetrics text(td->labelFont);
            std::vector<std::string> lines;
            for (const CKPlotLabel& line : td->NotationLabels()) {
                const plat::Rect box = text.Box(line.at, line.text, line.align);
                EXPECT_TRUE(box.left >= client.left && box.top >= client.top && box.right <= client.right &&
                            box.bottom <= td->plotRect.top)
                    << width << ": \"" << line.text << "\" at " << box.left << "," << box.top << " - " << box.right
                    << "," << box.bottom << " in " << client.Width() << " x " << client.Height();
                lines.push_back(line.text);
            }
            if (text.Width(notation) + CKPlot2D::kMarginRight + 2 * CKPlot2D::kEdgeGap <= client.Width())
                EXPECT_EQ(lines, std::vector<std::string>{notation}) << width;
            else
                EXPECT_EQ(lines.at(0), "Time Origin = 00:00:00.350493") << width;
        });
    }
}

TEST_F(ComplexWndwTest, AutoscaleAndTheClampTable)
{
    // The time plot's autoscale in dBm: outward by 5 dB, truncated toward zero.
    OnOwner([&] {
        td->dataYMin = -87.3;
        td->dataYMax = -12.6;
        td->AutoscaleY();
        EXPECT_EQ(td->yMin, -92.0);
        EXPECT_EQ(td->yMax, -7.0);
        EXPECT_FALSE(td->autoscaleYOn);
        fd->dataYMin = -87.3;
        fd->dataYMax = -12.6;
        fd->AutoscaleY();
        EXPECT_EQ(fd->yMin, -92.0);
        EXPECT_EQ(fd->yMax, -7.0);
    });
    struct Row {
        PlotViewType view;
        double min, max, wantMin, wantMax;
    };
    const Row rows[] = {
        {PlotViewLogMag, -50.256, -24.999, -50.25, -24.989},
        {PlotViewLogMag, -250.0, 75.0, -200.0, 60.0},
        {PlotViewLogMag, 12.3456, 20.0, 12.34, 20.001},
        {PlotViewPhase, -200.0, 190.0, -180.0, 180.0},
        {PlotViewPhase, -10.123, 10.456, -10.123, 10.456},
        {PlotViewUnwrappedPhase, -720.0, 720.0, -720.0, 720.0},
        {PlotViewRealImag, -1e6, 1e6, -1e6, 1e6},
    };
    for (const Row& row : rows) {
        double lo = row.min, hi = row.max;
        CKPlotComplexWndw::ClampYLimits(row.view, lo, hi);
        EXPECT_NEAR(lo, row.wantMin, 1e-9) << row.view << " " << row.min;
        EXPECT_NEAR(hi, row.wantMax, 1e-9) << row.view << " " << row.max;
    }
}

TEST_F(ComplexWndwTest, AZoomOfTheCurrentTimeDomainSendsItsRecordsThenTheResume)
{
    StartPlayback();
    auto block = Rotor(1000, 0.36);
    DrawFixed(*td, *block, PlotViewLogMag, -100.0, 0.0);
    const plat::Rect r = td->plotRect;
    const int w = r.right - r.left - 1, h = r.bottom - r.top - 1;
    const plat::Point from{r.left + w / 4, r.top + h / 4}, to{r.left + w / 2, r.top + h / 2};
    OnOwner([&] { td->SetToolMode(ToolZoomIn); });
    Drag(*td, from, to);
    // The zoom settings' arithmetic: the x and y of each corner over the span
    // of pixels.
    const double x0 = double(from.x - r.left) / w, y0 = -100.0 * (to.y - r.top) / h,
                 y1 = -100.0 * (from.y - r.top) / h;
    double lo = y0, hi = y1;
    CKPlotComplexWndw::ClampYLimits(PlotViewLogMag, lo, hi);
    char want[4][64];
    std::snprintf(want[0], 64, "%d f%g", CKBoundParamId::kPlaybackTdMagnitudeMin, static_cast<float>(lo));
    std::snprintf(want[1], 64, "%d f%g", CKBoundParamId::kPlaybackTdMagnitudeMax, static_cast<float>(hi));
    std::snprintf(want[2], 64, "%d i1 d%.9g", CKBoundParamId::kPlaybackReplayTime, x0);
    std::snprintf(want[3], 64, "%d i0 b1", CKBoundParamId::kPlaybackReplay);
    EXPECT_EQ(PlaybackSeen(), (std::vector<std::string>{want[0], want[1], want[2], want[3], "pause 0 0"}));
    OnOwner([&] {
        EXPECT_NEAR(td->xZoomRatio, 0.25, 0.01) << "a quarter of the width";
        EXPECT_FALSE(td->autoscaleYOn);
    });
}

TEST_F(ComplexWndwTest, ATimeSelectionOnTheOverviewStopsThenRestartsTheSpan)
{
    StartPlayback();
    std::unique_ptr<CKPlotCTDWndw> overview;
    OnOwner([&] {
        overview = std::make_unique<CKPlotCTDWndw>(true);
        ASSERT_TRUE(overview->Create("Playback Time Overview", {10, 10, 610, 415}));
        overview->ShowWindow(true);
    });
    auto block = Rotor(1000, 0.36);
    DrawFixed(*overview, *block, PlotViewLogMag, -100.0, 0.0, 0.0, 10.0);
    const plat::Rect r = overview->plotRect;
    const int w = r.right - r.left - 1;
    const plat::Point from{r.left + w / 10, r.top + 20}, to{r.left + w / 5, r.top + 40};
    Drag(*overview, from, to);
    char want[3][64];
    std::snprintf(want[0], 64, "%d i1 d%.9g", CKBoundParamId::kPlaybackStartTime,
                  10.0 * (from.x - r.left) / w);
    std::snprintf(want[1], 64, "%d i1 d%.9g", CKBoundParamId::kPlaybackStopTime, 10.0 * (to.x - r.left) / w);
    std::snprintf(want[2], 64, "%d i1 b1", CKBoundParamId::kPlaybackRestartForward);
    EXPECT_EQ(PlaybackSeen(), (std::vector<std::string>{"stop 0 0", want[0], want[1], want[2], "pause 0 0"}));
    OnOwner([&] { overview.reset(); });
}

TEST_F(ComplexWndwTest, AnEmptyOverviewShowsItsTimeAxisFrameAndGridButNoTrace)
{
    // Before any time-overview run the overview draws its frame, grid, tick
    // labels and titles over the limits it has (a black window looked
    // broken); the current time domain without data stays background.
    std::unique_ptr<CKPlotCTDWndw> overview;
    OnOwner([&] {
        overview = std::make_unique<CKPlotCTDWndw>(true);
        ASSERT_TRUE(overview->Create("Playback Time Overview", {10, 10, 610, 415}));
        overview->ShowWindow(true);
        overview->autoscaleYOn = false;
        overview->SetXLimits(0.0, 10.0);
        overview->SetYLimits(-90.0, 10.0);
        overview->DrawPlot();
    });
    Settle();
    const plat::Rgb black = plat::MakeRgb(0, 0, 0), grey = plat::MakeRgb(128, 128, 128);
    auto yellowish = [](const plat::Picture& p, const plat::Rect& r) {
        for (int y = std::max(r.top, 0); y < std::min(r.bottom, p.Height()); ++y)
            for (int x = std::max(r.left, 0); x < std::min(r.right, p.Width()); ++x) {
                const uint32_t c = p.PixelAt(x, y);
                if (((c >> 16) & 0xff) > 160 && ((c >> 8) & 0xff) > 160 && (c & 0xff) < 100)
                    return true;
            }
        return false;
    };
    // The grid over the empty plot: margins of 60 left, 30 right, 10 top
    // and 35 bottom; a line at every tenth of each side.
    auto checkFurniture = [&](const char* when) {
        SCOPED_TRACE(when);
        const auto picture = Picture(*overview);
        const plat::Rect c = overview->GetClientRect();
        const plat::Rect r{60, 10, c.Width() - 30, c.Height() - 35};
        ASSERT_EQ(overview->plotRect, r);
        const int w = r.right - r.left, h = r.bottom - r.top;
        for (int i = 0; i <= 10; ++i) {
            const int x = r.left + static_cast<int>(std::lround(w * i / 10.0));
            const int y = r.bottom - static_cast<int>(std::lround(h * i / 10.0));
            EXPECT_EQ(picture->PixelAt(x, r.top + h / 20) & 0xffffff, grey) << "column " << i;
            EXPECT_EQ(picture->PixelAt(r.left + w / 20, y) & 0xffffff, grey) << "row " << i;
        }
        // Between the lines: background, and no trace anywhere inside.
        EXPECT_EQ(picture->PixelAt(r.left + w / 20, r.top + h / 20) & 0xffffff, black);
        EXPECT_FALSE(yellowish(*picture, {r.left + 1, r.top + 1, r.right, r.bottom})) << "no trace";
        // Tick labels and the time title below the plot, magnitudes left of it.
        EXPECT_TRUE(yellowish(*picture, {r.left - 30, r.bottom + 6, r.right + 30, r.bottom + 20}));
        EXPECT_TRUE(yellowish(*picture, {r.left + w / 2 - 40, r.bottom + 20, r.left + w / 2 + 40, c.bottom}));
        EXPECT_TRUE(yellowish(*picture, {0, r.top, r.left - 2, r.bottom}));
        OnOwner([&] {
            EXPECT_EQ(overview->xAxisType, AxisTime);
            EXPECT_EQ(overview->xTitle, "Time (sec)");
            EXPECT_EQ(overview->yTitle, "Magnitude (dBm)");
        });
    };
    checkFurniture("before any data");

    // A run's read draws its trace; a clear (a new recording) brings the
    // empty overview back.
    auto block = Rotor(1000, 0.36);
    DrawFixed(*overview, *block, PlotViewLogMag, -90.0, 10.0, 0.0, 10.0);
    EXPECT_TRUE(yellowish(*Picture(*overview), overview->plotRect)) << "the trace";
    OnOwner([&] { overview->ClearPlot(); });
    Settle();
    checkFurniture("after a clear");

    const auto empty = Picture(*td);
    EXPECT_TRUE(lvtest::AllPixels(*empty, {0, 0, empty->Width(), empty->Height()}, black))
        << "the current time domain has no furniture without data";
    OnOwner([&] { overview.reset(); });
}

// The reads of a time-overview run, more of them than drawings: the overview
// shows each at its place in whichever view is chosen afterwards and at
// whatever size the window takes; spaced reads leave the time between them
// empty; a clear forgets them all.
class OverviewTest : public ComplexWndwTest {
protected:
    void SetUp() override
    {
        ComplexWndwTest::SetUp();
        OnOwner([&] {
            overview = std::make_unique<TimePlot>(true);
            ASSERT_TRUE(overview->Create("Playback Time Overview", {10, 10, 610, 415}));
            overview->ShowWindow(true);
            // As the plot manager sets it up and a run's span comes.
            overview->autoscaleYOn = false;
            overview->SetYLimits(-90.0, 10.0);
            overview->SetXLimits(0.0, 1.0);
        });
    }
    void TearDown() override
    {
        OnOwner([&] { overview.reset(); });
        ComplexWndwTest::TearDown();
    }
    // Read j of `reads` over one second at `rate`, each `points` long and
    // starting at j / reads seconds: a steady level of -80 + 4j dBm at a
    // phase of -171 + 18j degrees. All are handed over, then drawn once.
    void GiveReads(int reads, int points, double rate)
    {
        OnOwner([&] {
            for (int j = 0; j < reads; ++j) {
                const double a = std::pow(10.0, (Level(j) - 10.0) / 20.0), phi = Phase(j) * kPi / 180.0;
                std::vector<CKComplex> z(static_cast<std::size_t>(points),
                                         CKComplex{static_cast<float>(a * std::cos(phi)),
                                                   static_cast<float>(a * std::sin(phi))});
                CKCArrayTD read(points, z.data(), rate, static_cast<double>(j) / reads);
                overview->SetData(&read);
            }
            overview->DrawPlot();
        });
        Settle();
    }
    static double Level(int j) { return -80.0 + 4.0 * j; }
    static double Phase(int j) { return -171.0 + 18.0 * j; }
    // The columns of [t0, t1] (less a pixel at each end) that lack the trace
    // within a pixel of value v's row, counted on the overview's picture.
    int ColumnsWithout(double t0, double t1, double v, plat::Rgb colour = kYellow)
    {
        int missing = 0;
        OnOwner([&] {
            const auto p = overview->Picture();
            const plat::Rect& r = overview->plotRect;
            const int row = PixelY(r, v, overview->yMin, overview->yMax);
            for (int x = PixelX(r, t0, overview->xMin, overview->xMax) + 1;
                 x < PixelX(r, t1, overview->xMin, overview->xMax); ++x)
                missing += !lvtest::AnyPixel(*p, {x, row - 1, x + 1, row + 2}, colour);
        });
        return missing;
    }
    // Trace pixels anywhere in the plot between t0 and t1 (ends excluded).
    int TraceBetween(double t0, double t1)
    {
        int n = 0;
        OnOwner([&] {
            const auto p = overview->Picture();
            const plat::Rect& r = overview->plotRect;
            n = lvtest::CountPixels(*p,
                                    {PixelX(r, t0, overview->xMin, overview->xMax) + 2, r.top + 1,
                                     PixelX(r, t1, overview->xMin, overview->xMax) - 1, r.bottom},
                                    kYellow);
        });
        return n;
    }

    std::unique_ptr<TimePlot> overview;
};

TEST_F(OverviewTest, EveryReadShowsInEachViewAndAtAnySize)
{
    constexpr int kReads = 20;
    GiveReads(kReads, 500, 10e3);
    for (int j = 0; j < kReads; ++j)
        EXPECT_EQ(ColumnsWithout(j / 20.0, (j + 1) / 20.0, Level(j)), 0) << "read " << j;
    // The phase view, chosen afterwards: autoscaled to exactly -180..180.
    OnOwner([&] { overview->OnMenuCommand(res::ID_PLOT_TD_PHASE); });
    Settle();
    OnOwner([&] {
        EXPECT_EQ(overview->yMin, -180.0);
        EXPECT_EQ(overview->yMax, 180.0);
    });
    for (int j = 0; j < kReads; ++j)
        EXPECT_EQ(ColumnsWithout(j / 20.0, (j + 1) / 20.0, Phase(j)), 0) << "phase of read " << j;
    // The I and Q view: the imaginary part of each read in green (drawn
    // over the real part where the two meet).
    OnOwner([&] { overview->OnMenuCommand(res::ID_PLOT_TD_IQ_VS_TIME); });
    Settle();
    OnOwner([&] { EXPECT_EQ(overview->numDatasets, 2); });
    for (int j = 0; j < kReads; ++j) {
        const double a = std::pow(10.0, (Level(j) - 10.0) / 20.0), phi = Phase(j) * kPi / 180.0;
        EXPECT_EQ(ColumnsWithout(j / 20.0, (j + 1) / 20.0, a * std::sin(phi), kGreen), 0)
            << "imaginary part of read " << j;
    }
    // Save Data writes what the view plots: a time and both parts a line,
    // over the whole second.
    const std::string text = dir.File("overview.txt");
    OnOwner([&] { overview->SaveDataToFile(text.c_str()); });
    std::istringstream lines(lvtest::ReadWholeFile(text));
    std::string header;
    std::getline(lines, header);
    EXPECT_EQ(header, "Time \tReal Amplitude\tImaginary Amplitude");
    double first = -1, last = -1;
    int rows = 0;
    for (std::string line; std::getline(lines, line); ++rows) {
        double t = 0, re = 0, im = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf %lf", &t, &re, &im), 3) << line;
        first = rows == 0 ? t : first;
        last = t;
    }
    EXPECT_GE(rows, 2 * kReads);
    EXPECT_NEAR(first, 0.0, 1e-3);
    EXPECT_NEAR(last, 1.0, 1e-3);
    // Back to log magnitude, in a narrower and then a wider window.
    OnOwner([&] {
        overview->OnMenuCommand(res::ID_PLOT_TD_LOG_MAG);
        overview->autoscaleYOn = false;
        overview->SetYLimits(-90.0, 10.0);
        overview->DrawPlot();
    });
    for (const plat::Rect& window : {plat::Rect{10, 10, 330, 250}, plat::Rect{0, 0, 1200, 500}}) {
        OnOwner([&] { overview->MoveWindow(window); });
        Settle();
        for (int j = 0; j < kReads; ++j)
            EXPECT_EQ(ColumnsWithout(j / 20.0, (j + 1) / 20.0, Level(j)), 0)
                << "read " << j << " in a window " << window.Width() << " wide";
    }
    // A clear (a new recording, a new run) leaves the empty overview.
    OnOwner([&] { overview->ClearPlot(); });
    Settle();
    EXPECT_EQ(TraceBetween(0.0, 1.0), 0);
    OnOwner([&] { overview->DrawPlot(); });
    Settle();
    EXPECT_EQ(TraceBetween(0.0, 1.0), 0) << "nothing of the reads before the clear";
}

TEST_F(OverviewTest, SpacedReadsLeaveTheTimeBetweenThemEmpty)
{
    // Ten reads of 20 ms, one every 100 ms: each shows, the 80 ms after it
    // hold no trace (no line across them).
    constexpr int kReads = 10;
    GiveReads(kReads, 200, 10e3);
    for (int j = 0; j < kReads; ++j) {
        const double t = j / 10.0;
        EXPECT_EQ(ColumnsWithout(t, t + 0.02, Level(j)), 0) << "read " << j;
        if (j + 1 < kReads) {
            EXPECT_EQ(TraceBetween(t + 0.02, t + 0.1), 0) << "after read " << j;
        }
    }
}

TEST_F(ComplexWndwTest, ASpectrumZoomSendsTheFrequenciesAndMagnitudesThenReplays)
{
    StartPlayback();
    std::vector<CKComplex> s(1001, CKComplex{0.01f, 0.0f});
    CKCArrayFD spectrum;
    spectrum.Set(1001, s.data(), -500.0, 1.0);
    OnOwner([&] {
        fd->autoscaleXOn = false;
        fd->autoscaleYOn = false;
        fd->SetXLimits(-500.0, 500.0);
        fd->SetYLimits(-100.0, 0.0);
        fd->SetData(&spectrum);
        fd->DrawPlot();
        fd->SetToolMode(ToolZoomIn);
    });
    Settle();
    const plat::Rect r = fd->plotRect;
    const int w = r.right - r.left - 1, h = r.bottom - r.top - 1;
    const plat::Point from{r.left + w / 2, r.top + h / 4}, to{r.left + 3 * w / 4, r.top + h / 2};
    Drag(*fd, from, to);
    const double f0 = -500.0 + 1000.0 * (from.x - r.left) / w, f1 = -500.0 + 1000.0 * (to.x - r.left) / w;
    double lo = -100.0 * (to.y - r.top) / h, hi = -100.0 * (from.y - r.top) / h;
    CKPlotComplexWndw::ClampYLimits(PlotViewLogMag, lo, hi);
    char want[5][64];
    std::snprintf(want[0], 64, "%d i0 d%.9g", CKBoundParamId::kPlaybackZoomStartFreq, f0);
    std::snprintf(want[1], 64, "%d i0 d%.9g", CKBoundParamId::kPlaybackZoomStopFreq, f1);
    std::snprintf(want[2], 64, "%d f%g", CKBoundParamId::kPlaybackFdMagnitudeMin, static_cast<float>(lo));
    std::snprintf(want[3], 64, "%d f%g", CKBoundParamId::kPlaybackFdMagnitudeMax, static_cast<float>(hi));
    std::snprintf(want[4], 64, "%d i0 b1", CKBoundParamId::kPlaybackReplay);
    EXPECT_EQ(PlaybackSeen(),
              (std::vector<std::string>{want[0], want[1], want[2], want[3], want[4], "pause 0 0"}));
}

TEST_F(ComplexWndwTest, TheKiqPairExportReadsBackAsTheBlock)
{
    auto block = Rotor(4096, 7.0);
    const std::string name = dir.File("shown.kiq");
    OnOwner([&] {
        td->SetData(block.get());
        td->SaveDataToKIQFile(name.c_str());
    });
    std::string files[2];
    CKKIQFile::CreateIFileName(files[0], name.c_str());
    CKKIQFile::CreateQFileName(files[1], name.c_str());
    for (int part = 0; part < 2; ++part) {
        CKKIQFile kiq;
        ASSERT_EQ(kiq.ReadFromFile(files[part].c_str()), KIQHeaderStatus::Complete) << files[part];
        ASSERT_EQ(kiq.numPoints, 4096);
        EXPECT_EQ(kiq.sampleRate, 1000.0);
        // Stored as 16-bit counts of the largest magnitude: within half a count.
        for (int k = 0; k < 4096; ++k) {
            const float want = part == 0 ? block->data[k].re : block->data[k].im;
            ASSERT_NEAR(kiq.data[k], want, 0.1 / 32767.0) << part << " " << k;
        }
    }
}

// Save Data... with a kiq name writes the name's pair of files: the
// question names the pair members that are there, not the name typed (which
// is neither asked about nor touched); No writes nothing and brings the
// dialog back, Yes replaces both.
TEST_F(ComplexWndwTest, SaveDataToAKiqNameAsksAboutThePairItWrites)
{
    auto block = Rotor(64, 3.0);
    OnOwner([&] { td->SetData(block.get()); });
    const std::string typed = dir.File("pair.kiq");
    std::string pair[2];
    CKKIQFile::CreateIFileName(pair[0], typed.c_str());
    CKKIQFile::CreateQFileName(pair[1], typed.c_str());
    lvtest::WriteWholeFile(typed, "typed");
    const auto boxesAfter = [&](bool qThere, plat::Answer answer) {
        lvtest::WriteWholeFile(pair[0], "old I");
        if (qThere)
            lvtest::WriteWholeFile(pair[1], "old Q");
        else
            std::remove(pair[1].c_str());
        const std::size_t before = prompter.Calls().size();
        prompter.PushPath(typed, 0);
        prompter.PushAnswer(answer);
        td->SimulateCommand(res::ID_PLOT_SAVE_DATA);
        Settle();
        std::vector<std::string> boxes;
        const auto calls = prompter.Calls();
        for (std::size_t i = before; i < calls.size(); ++i)
            if (calls[i].kind == plat::ScriptedPrompter::Call::Box)
                boxes.push_back(calls[i].box.text);
        return boxes;
    };
    EXPECT_EQ(boxesAfter(true, plat::Answer::No),
              (std::vector<std::string>{pair[0] + " and " + pair[1] +
                                        " already exist.\nDo you want to replace them?"}));
    EXPECT_TRUE(lvtest::ReadWholeFile(pair[0]) == "old I") << pair[0] << " was replaced";
    EXPECT_TRUE(lvtest::ReadWholeFile(pair[1]) == "old Q") << pair[1] << " was replaced";

    EXPECT_EQ(boxesAfter(false, plat::Answer::Yes),
              (std::vector<std::string>{pair[0] + " already exists.\nDo you want to replace it?"}));
    for (const std::string& file : pair) {
        CKKIQFile kiq;
        EXPECT_EQ(kiq.ReadFromFile(file.c_str()), KIQHeaderStatus::Complete) << file;
        EXPECT_EQ(kiq.numPoints, 64) << file;
    }
    EXPECT_TRUE(lvtest::ReadWholeFile(typed) == "typed") << typed << " was touched";
}

} // namespace

namespace {

// Limits given to a plot that holds no data are on its picture at once: the
// overview given a 20 ms axis after a 1 s one shows what an overview made
// with the 20 ms axis shows (another recording's span, sent by playback),
// and so does a new magnitude range.
TEST_F(ComplexWndwTest, NewLimitsAreOnThePictureAtOnce)
{
    struct Case {
        const char* what;
        double x0, x1, y0, y1;
    };
    for (const Case& c : {Case{"a 20 ms axis", 0.0, 0.019999, -90.0, 10.0},
                          Case{"another magnitude range", 0.0, 1.0, -60.0, 0.0}}) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CKPlotCTDWndw> changed, made;
        OnOwner([&] {
            for (auto* w : {&changed, &made}) {
                *w = std::make_unique<CKPlotCTDWndw>(true);
                ASSERT_TRUE((*w)->Create("Playback Time Overview", {10, 10, 610, 415}));
                (*w)->autoscaleYOn = false;
            }
            changed->SetXLimits(0.0, 1.0);
            changed->SetYLimits(-90.0, 10.0);
            changed->DrawPlot();
            // The new values alone, without a drawing asked for.
            changed->SetXLimits(c.x0, c.x1);
            changed->SetYLimits(c.y0, c.y1);
            made->SetXLimits(c.x0, c.x1);
            made->SetYLimits(c.y0, c.y1);
            made->DrawPlot();
        });
        const auto a = Picture(*changed), b = Picture(*made);
        ASSERT_EQ(a->Width(), b->Width());
        ASSERT_EQ(a->Height(), b->Height());
        long differ = 0;
        for (int y = 0; y < a->Height(); ++y)
            for (int x = 0; x < a->Width(); ++x)
                differ += (a->PixelAt(x, y) & 0xffffff) != (b->PixelAt(x, y) & 0xffffff);
        EXPECT_EQ(differ, 0);
        OnOwner([&] {
            changed.reset();
            made.reset();
        });
    }
}

} // namespace
