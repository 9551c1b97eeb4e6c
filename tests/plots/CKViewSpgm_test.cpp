// The view spectrogram: the model's time step, its raster of a two-tone
// burst, and the window on a worker as the manager runs it (picture, scales,
// markers, value pop-up, colour switch, image commands).
#include "plots/CKViewSpgmWndw.h"

#include "PlotWindowHarness.h"
#include "ViewSpgmSignals.h"
#include "common/ExpectError.h"
#include "common/RunFolder.h"
#include "common/TempFolder.h"
#include "plots/CKAxisScale.h"
#include "plots/CKTextMetrics.h"
#include "framework/CKError.h"
#include "resources/LVResourceIds.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using lvtest::Mouse;
using lvtest::TwoToneBurst;
using plat::MouseEvent;
namespace mouse = plat::mouse;

// The message of a CKError a call raised, or "(none)".
std::string RaisedText(const std::function<void()>& call, int* code = nullptr)
{
    try {
        call();
    } catch (CKError* e) {
        std::string text = e->GetMessage() ? e->GetMessage() : "";
        if (code)
            *code = e->code;
        delete e;
        return text;
    }
    return "(none)";
}

// The burst's model, sized and computed.
void ComputeBurst(CKViewSpgm& m, const TwoToneBurst& burst)
{
    m.SetBitmapSize(TwoToneBurst::kFreqPoints, TwoToneBurst::kTimePoints);
    m.timeRange = TwoToneBurst::kRange;
    auto array = burst.Array();
    m.SetInputData(array.get(), TwoToneBurst::kSpan);
    m.ComputeSpgm();
    m.PlotData();
}

TEST(CKViewSpgmModel, TimeStepBetweenRows)
{
    struct Case {
        int points;
        double range, rate;
        int step;
    } cases[] = {
        {101, 0.19, 1e5, 191}, // 19000 / 100 = 190, + 1
        {501, 1e-4, 1e7, 3},   // 1000 / 500 = 2, + 1
        {1, 0.5, 1e5, 1},      // one row: no neighbour, no division by zero
        {2, 1e-9, 1.0, 1},     // far below one sample
    };
    for (const Case& c : cases)
        EXPECT_EQ(CKViewSpgm::CalcTimeStepIncrement(c.points, c.range, c.rate), c.step) << c.points;
    EXPECT_EQ(RaisedText([] { CKViewSpgm::CalcTimeStepIncrement(0, 1, 1); }),
              "Invalid number of display time points.");
    EXPECT_EQ(RaisedText([] { CKViewSpgm::CalcTimeStepIncrement(5, 0, 1); }), "Invalid display time range.");
    EXPECT_EQ(RaisedText([] { CKViewSpgm::CalcTimeStepIncrement(5, 1, -1); }), "Invalid data sample rate.");
}

TEST(CKViewSpgmModel, RefusesBadSizesAndNullInput)
{
    CKViewSpgm m;
    EXPECT_EQ(RaisedText([&] { m.SetBitmapSize(0, 5); }), "Invalid size for the bitmap.");
    EXPECT_EQ(RaisedText([&] { m.SetBitmapSize(5, -1); }), "Invalid size for the bitmap.");
    EXPECT_EQ(RaisedText([&] { m.SetBitmapSize(CKViewSpgm::kMaxPoints + 1, 5); }), "Invalid size for the bitmap.");
    int code = ErrorCode::None;
    EXPECT_EQ(RaisedText([&] { m.SetInputData(nullptr, 0); }, &code), "Null pointer to input data.");
    EXPECT_EQ(code, ErrorCode::NullInputData);
    // Nothing to compute or map yet: no error, no rows.
    m.SetBitmapSize(4, 4);
    m.ComputeSpgm();
    m.PlotData();
    EXPECT_FALSE(m.HasComputedRows());
    EXPECT_EQ(m.computeCount, 0);
}

TEST(CKViewSpgmModel, TwoToneBurstGivesTwoVerticalLinesInsideTheBurst)
{
    const TwoToneBurst burst;
    CKViewSpgm m;
    ComputeBurst(m, burst);
    ASSERT_TRUE(m.HasComputedRows());
    EXPECT_DOUBLE_EQ(m.freqMin, -40000.0) << "the span sets the limits";
    EXPECT_DOUBLE_EQ(m.freqMax, 40000.0);
    EXPECT_DOUBLE_EQ(m.rbw, 1000.0) << "automatic RBW: fs / 100";
    EXPECT_EQ(m.tdSpgm->timeStepIncrement, TwoToneBurst::kStep);
    EXPECT_EQ(m.tdSpgm->windowLength, TwoToneBurst::kWindow);
    ASSERT_EQ(m.tdSpgm->numRows, TwoToneBurst::kTimePoints);

    const plat::Rgb low = m.colorMap->colors[0];
    const plat::Rgb top = m.colorMap->colors[CKColorMap::kNumColors - 1];
    for (int row = 0; row < TwoToneBurst::kTimePoints; ++row) {
        const plat::Rgb* r = m.bitmap->GetRowPointer(row);
        const bool inside = row >= TwoToneBurst::kFirstInside && row <= TwoToneBurst::kLastInside;
        const bool outside = row <= TwoToneBurst::kLastBefore || row >= TwoToneBurst::kFirstAfter;
        for (int col = 0; col < TwoToneBurst::kFreqPoints; ++col) {
            const bool tone = col == TwoToneBurst::kColumnA || col == TwoToneBurst::kColumnB;
            // 4 kHz (four RBWs) from a tone the Gaussian window has fallen
            // far below the scale.
            const bool farFromTones = std::abs(col - TwoToneBurst::kColumnA) > 10 &&
                                      std::abs(col - TwoToneBurst::kColumnB) > 10;
            if (inside && tone)
                EXPECT_EQ(r[col], top) << "row " << row << " col " << col;
            else if (outside || (inside && farFromTones))
                EXPECT_EQ(r[col], low) << "row " << row << " col " << col;
        }
    }
    // The rows outlive the samples: a second mapping needs no computation.
    m.FreeData();
    EXPECT_EQ(m.input->numPoints, 0);
    m.PlotData();
    EXPECT_EQ(m.computeCount, 1);
}

TEST(CKViewSpgmModel, AutoSpanOfZeroTakesTheSampleRate)
{
    const TwoToneBurst burst;
    CKViewSpgm m;
    m.SetBitmapSize(51, 11);
    auto array = burst.Array();
    m.SetInputData(array.get(), 0.0);
    m.ComputeSpgm();
    EXPECT_DOUBLE_EQ(m.freqMin, -50000.0);
    EXPECT_DOUBLE_EQ(m.freqMax, 50000.0);
    // Fixed limits stay as set.
    m.autoSpan = false;
    m.freqMin = -1000;
    m.freqMax = 3000;
    m.SetInputData(array.get(), 80000.0);
    m.ComputeSpgm();
    EXPECT_DOUBLE_EQ(m.tdSpgm->startFreq, -1000.0);
    EXPECT_DOUBLE_EQ(m.tdSpgm->stopFreq, 3000.0);
}

// ---------------------------------------------------------------------------
// The window

class CKViewSpgmWndwTest : public lvtest::PlotWindowFixture {
protected:
    void SetUp() override
    {
        PlotWindowFixture::SetUp();
        OnOwner([&] {
            view = std::make_unique<CKViewSpgmWndw>();
            ASSERT_TRUE(view->Create({100, 100, 900, 800}, nullptr));
            view->ShowWindow(true);
        });
    }
    void TearDown() override
    {
        OnOwner([&] { view.reset(); });
        PlotWindowFixture::TearDown();
    }
    void DrawBurst()
    {
        OnOwner([&] {
            view->SetBitmapSize(TwoToneBurst::kFreqPoints, TwoToneBurst::kTimePoints);
            view->timeRange = TwoToneBurst::kRange;
            auto array = burst.Array();
            view->SetInputData(array.get(), TwoToneBurst::kSpan);
            view->ComputeSpgm();
            view->PlotData();
            view->FreeData();
            view->RepaintWindow();
        });
    }
    // The client point at the centre of a raster cell.
    plat::Point CellCentre(int column, int row)
    {
        const plat::Rect p = view->PictureArea();
        const double w = p.right - p.left + 1, h = p.bottom - p.top + 1;
        return {p.left + static_cast<int>((column + 0.5) * w / TwoToneBurst::kFreqPoints),
                p.bottom - static_cast<int>((row + 0.5) * h / TwoToneBurst::kTimePoints)};
    }
    // The client point that the value read-out takes for a cell: the cell's
    // column and row are the rounded fractions of the picture's width and
    // height, so the point for cell k lies k / count of the way across (not
    // at the centre of the cell's pixels, which the read-out may round to
    // the next cell).
    plat::Point ReadOutPoint(int column, int row)
    {
        const plat::Rect p = view->PictureArea();
        return {p.left + static_cast<int>(std::lround(column * double(p.right - p.left) / TwoToneBurst::kFreqPoints)),
                p.bottom - static_cast<int>(std::lround(row * double(p.bottom - p.top) / TwoToneBurst::kTimePoints))};
    }
    std::shared_ptr<const plat::Picture> Shot()
    {
        std::shared_ptr<const plat::Picture> shot;
        OnOwner([&] { shot = view->Picture(); });
        return shot;
    }

    TwoToneBurst burst;
    std::unique_ptr<CKViewSpgmWndw> view;
};

TEST_F(CKViewSpgmWndwTest, PictureShowsTheBurstWithScalesAndOrigins)
{
    DrawBurst();
    const plat::Rect p = view->PictureArea();
    // The picture starts at 180 unless the time labels beside the title need
    // more room (the tests of the layout measure it).
    EXPECT_GE(p.left, 180);
    EXPECT_LE(p.left, 200);
    EXPECT_EQ(p.top, 10);
    const plat::Rect client = view->GetClientRect();
    EXPECT_EQ(p.right, p.left + client.Width() - p.left - 30);
    EXPECT_EQ(p.bottom, 10 + client.Height() - 10 - 50);
    auto shot = Shot();
    ASSERT_TRUE(shot);
    const plat::Rgb low = view->colorMap->colors[0];
    const plat::Rgb top = view->colorMap->colors[CKColorMap::kNumColors - 1];
    // Columns: the two tones' columns are hot inside the burst, a column
    // between them is not; rows before and after the burst are silent.
    for (int row : {TwoToneBurst::kFirstInside + 2, 50, TwoToneBurst::kLastInside - 2}) {
        for (int col : {TwoToneBurst::kColumnA, TwoToneBurst::kColumnB}) {
            const plat::Point at = CellCentre(col, row);
            EXPECT_EQ(shot->PixelAt(at.x, at.y), top) << "row " << row << " col " << col;
        }
        const plat::Point between = CellCentre(95, row);
        EXPECT_EQ(shot->PixelAt(between.x, between.y), low);
    }
    for (int row : {5, TwoToneBurst::kLastBefore, TwoToneBurst::kFirstAfter, 95}) {
        const plat::Point at = CellCentre(TwoToneBurst::kColumnA, row);
        EXPECT_EQ(shot->PixelAt(at.x, at.y), low) << "row " << row;
    }
    // The colour bar, with the map's top colour at its top.
    EXPECT_EQ(shot->PixelAt(97, 11), top);
    EXPECT_EQ(shot->PixelAt(97, 250), low);
    // Text: the scales' labels below and left of the picture, the origin
    // boxes' lines (dark pixels).
    EXPECT_TRUE(lvtest::AnyPixel(*shot, {p.left - 50, p.bottom + 4, p.right + 50, p.bottom + 50}, 0x000000));
    EXPECT_TRUE(lvtest::AnyPixel(*shot, {116, p.top, p.left - 4, p.bottom}, 0x000000));
    EXPECT_TRUE(lvtest::AnyPixel(*shot, {30, 271, 111, 331}, 0x000000));
    EXPECT_TRUE(lvtest::AnyPixel(*shot, {30, 332, 111, 372}, 0x000000));
    EXPECT_DOUBLE_EQ(view->freqOrigin, 433.92e6);

    // Save Image writes a PNG with the picture (a person looks at it).
    const lvtest::RunFolder folder("view_spectrogram_two_tones");
    const std::string png = folder.File("view_spectrogram_two_tones");
    prompter.PushPath(png, 4);
    OnOwner([&] { view->SimulateCommand(res::ID_SPGM_SAVE_IMAGE); });
    Settle();
    // The PNG header: signature, then the IHDR's width and height.
    FILE* f = std::fopen((png + ".png").c_str(), "rb");
    ASSERT_TRUE(f);
    unsigned char head[24] = {};
    EXPECT_EQ(std::fread(head, 1, sizeof head, f), sizeof head);
    std::fclose(f);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(head) + 1, 3), "PNG");
    auto be32 = [&](int at) { return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3]; };
    const plat::Point size = view->ImageSize();
    EXPECT_EQ(be32(16), size.x);
    EXPECT_EQ(be32(20), size.y);
    EXPECT_TRUE(shot->SavePng(folder.File("view_spectrogram_window_two_tones.png")));
}

TEST_F(CKViewSpgmWndwTest, AnEmptyViewShowsNoScalesAndNoOriginsUntilItHasComputedAPicture)
{
    // Shown before anything was computed (View > Show Spectrogram before any
    // search): no time scale of zeros in picoseconds, no made-up frequency
    // scale, no origins of nothing. The colour scale is the user's setting
    // and stays.
    OnOwner([&] { view->RepaintWindow(); });
    auto shot = Shot();
    ASSERT_TRUE(shot);
    const plat::Rect p = view->PictureArea();
    const plat::Rect freqScale{p.left - 50, p.bottom + 2, p.right + 50, p.bottom + 45};
    const plat::Rect timeScale{116, p.top, p.left - 1, p.bottom + 1};
    const plat::Rect timeBox = CKViewSpgmWndw::kTimeOriginRect, freqBox = CKViewSpgmWndw::kFreqOriginRect;
    const plat::Rect colourLabels{30, 1, 84, 261};
    EXPECT_EQ(lvtest::CountPixels(*shot, freqScale, 0x000000), 0) << "frequency scale";
    EXPECT_EQ(lvtest::CountPixels(*shot, timeScale, 0x000000), 0) << "time scale";
    EXPECT_EQ(lvtest::CountPixels(*shot, timeBox, 0x000000), 0) << "\"Time Origin\"";
    EXPECT_EQ(lvtest::CountPixels(*shot, freqBox, 0x000000), 0) << "\"Freq Origin\"";
    EXPECT_TRUE(lvtest::AnyPixel(*shot, colourLabels, 0x000000)) << "the colour scale's labels";
    EXPECT_TRUE(shot->SavePng(lvtest::PictureFolder() + "/view_spectrogram_empty.png"));

    // Samples alone are not a picture yet; the first computation brings all
    // of it.
    OnOwner([&] {
        auto array = burst.Array();
        view->SetInputData(array.get(), TwoToneBurst::kSpan);
        view->RepaintWindow();
    });
    shot = Shot();
    EXPECT_EQ(lvtest::CountPixels(*shot, timeScale, 0x000000), 0) << "time scale before the computation";
    DrawBurst();
    shot = Shot();
    const plat::Rect q = view->PictureArea();
    EXPECT_TRUE(lvtest::AnyPixel(*shot, {q.left - 50, q.bottom + 2, q.right + 50, q.bottom + 45}, 0x000000));
    EXPECT_TRUE(lvtest::AnyPixel(*shot, {116, q.top, q.left - 1, q.bottom + 1}, 0x000000));
    EXPECT_TRUE(lvtest::AnyPixel(*shot, timeBox, 0x000000));
    EXPECT_TRUE(lvtest::AnyPixel(*shot, freqBox, 0x000000));
}

TEST_F(CKViewSpgmWndwTest, PictureFollowsTheWindowButStaysAtLeast100By100)
{
    OnOwner([&] { view->MoveWindow({100, 100, 220, 160}); });
    Settle();
    const plat::Rect p = view->PictureArea();
    EXPECT_EQ(p.right - p.left, 100);
    EXPECT_EQ(p.bottom - p.top, 100);
    OnOwner([&] { view->MoveWindow({0, 0, 1200, 900}); });
    Settle();
    const plat::Rect client = view->GetClientRect();
    EXPECT_EQ(view->PictureArea().right, client.Width() - 30);
    EXPECT_EQ(view->PictureArea().bottom, client.Height() - 50);
    auto shot = Shot();
    EXPECT_EQ(shot->Width(), client.Width());
}

TEST_F(CKViewSpgmWndwTest, ValuePopUpReadsTheCellUnderTheMouse)
{
    DrawBurst();
    // Silence before the burst: an exactly zero cell.
    const plat::Point quiet = ReadOutPoint(TwoToneBurst::kColumnA, 5);
    OnOwner([&] { view->SimulateMouse(Mouse(MouseEvent::Down, mouse::Left, quiet.x, quiet.y)); });
    Settle();
    std::vector<std::string> lines;
    OnOwner([&] { lines = view->valueWindow->Lines(); });
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2], "Magnitude = -190.000 dBm");
    EXPECT_EQ(lines[3], "Phase = 0.000 degrees");
    EXPECT_EQ(lines[4], "(Real, Imag) = (0.000000, 0.000000)");
    EXPECT_TRUE(view->valueWindow->IsWindowVisible());

    // Inside the burst on the -20 kHz tone: amplitude 0.5, 20 log10(0.5) + 10.
    const plat::Point hot = ReadOutPoint(TwoToneBurst::kColumnA, 50);
    OnOwner([&] { view->SimulateMouse(Mouse(MouseEvent::Move, 0, hot.x, hot.y)); });
    Settle();
    OnOwner([&] { lines = view->valueWindow->Lines(); });
    EXPECT_EQ(lines[1], "Relative Freq (kHz) = -20.0000");
    EXPECT_EQ(lines[2].substr(0, 16), "Magnitude = 3.97") << lines[2];
    // The cell's time from the first row: 50 rows of 1.91 ms.
    EXPECT_EQ(lines[0], "Relative Time (msec) = 95.5000");

    OnOwner([&] { view->SimulateMouse(Mouse(MouseEvent::Up, mouse::Left, hot.x, hot.y)); });
    Settle();
    EXPECT_FALSE(view->valueWindow->IsWindowVisible());

    // The right and top edges read the last column and the last row.
    const plat::Rect p = view->PictureArea();
    int column = 0, row = 0;
    view->CellAt({p.right, p.top}, column, row);
    EXPECT_EQ(column, TwoToneBurst::kFreqPoints);
    EXPECT_EQ(row, TwoToneBurst::kTimePoints);
    OnOwner([&] { view->SimulateMouse(Mouse(MouseEvent::Down, mouse::Left, p.right, p.top)); });
    Settle();
    OnOwner([&] { lines = view->valueWindow->Lines(); });
    EXPECT_EQ(lines[1], "Relative Freq (kHz) = 40.0000");
    EXPECT_EQ(lines[0], "Relative Time (msec) = 191.0000") << "the last row, 100 x 1.91 ms after the first";

    // Outside the picture nothing shows.
    OnOwner([&] {
        view->SimulateMouse(Mouse(MouseEvent::Up, mouse::Left, 0, 0));
        view->SimulateMouse(Mouse(MouseEvent::Down, mouse::Left, 20, 20));
    });
    Settle();
    EXPECT_FALSE(view->valueWindow->IsWindowVisible());
}

TEST_F(CKViewSpgmWndwTest, MarkersAreDrawnOnlyInsideTheComputedSpan)
{
    DrawBurst();
    const double t0 = view->tdSpgm->firstRowTime, t1 = view->tdSpgm->lastRowTime;
    OnOwner([&] {
        view->marker1On = true;
        view->marker1Time = 0.1;
        view->marker2On = true;
        view->marker2Time = 0.5; // beyond the stretch
        view->RepaintWindow();
    });
    const plat::Rect p = view->PictureArea();
    const int y = p.bottom - static_cast<int>(std::lround((0.1 - t0) / (t1 - t0) * (p.bottom - p.top - 1)));
    auto shot = Shot();
    const plat::Rgb green = GetRGBColor(PlotGreen), red = GetRGBColor(PlotRed);
    EXPECT_EQ(lvtest::CountPixels(*shot, {p.left, y, p.right, y + 1}, green), p.right - p.left);
    EXPECT_FALSE(lvtest::AnyPixel(*shot, {p.left, p.top, p.right + 1, p.bottom + 1}, red));
}

TEST_F(CKViewSpgmWndwTest, ColourSwitchRecoloursWithoutComputing)
{
    DrawBurst();
    const plat::Point hot = CellCentre(TwoToneBurst::kColumnA, 50);
    auto rainbow = Shot();
    EXPECT_EQ(view->computeCount, 1);
    // The ticked item does nothing.
    OnOwner([&] { view->SimulateCommand(res::ID_SPGM_RAINBOW_SCALE); });
    Settle();
    EXPECT_EQ(view->GetColorScale(), ColorMapRainbow);
    prompter.PushMenuChoice(res::ID_SPGM_GRAYSCALE_SCALE);
    OnOwner([&] { view->SimulateMouse(Mouse(MouseEvent::Down, mouse::Right, 300, 300)); });
    Settle();
    EXPECT_EQ(view->GetColorScale(), ColorMapGrayscale);
    auto gray = Shot();
    EXPECT_EQ(gray->PixelAt(hot.x, hot.y), CKColorMap::LevelColor(ColorMapGrayscale, 255));
    EXPECT_NE(gray->PixelAt(hot.x, hot.y), rainbow->PixelAt(hot.x, hot.y));
    EXPECT_EQ(gray->PixelAt(97, 11), CKColorMap::LevelColor(ColorMapGrayscale, 255)) << "the bar too";
    EXPECT_EQ(view->computeCount, 1) << "no computation for new colours";
    const plat::MenuItem* item = plat::FindMenuItem(view->contextMenu, res::ID_SPGM_GRAYSCALE_SCALE);
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->checked);
    // Types other than the two change nothing.
    OnOwner([&] { view->SetColorScale(ColorMapHot); });
    EXPECT_EQ(view->GetColorScale(), ColorMapGrayscale);
}

// Where a text lands, measured in its font: whether two cells meet, whether
// one lies within another.
bool Meet(const plat::Rect& a, const plat::Rect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
bool Within(const plat::Rect& inner, const plat::Rect& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

TEST_F(CKViewSpgmWndwTest, TheTimeTitleNeverCoversTheOriginBoxesOrTheLabels)
{
    // The burst's samples at three rates, so the rows span microseconds,
    // milliseconds or seconds; with and without a date in the time origin;
    // in windows large and small.
    const struct {
        double rate;
        bool dated;
    } inputs[] = {{1e8, true}, {1e5, true}, {1e3, true}, {1e5, false}};
    const plat::Rect windows[] = {{100, 100, 900, 800}, {0, 0, 520, 430}, {0, 0, 1400, 1000}, {0, 0, 300, 420}};
    for (const auto& in : inputs)
        for (const plat::Rect& window : windows) {
            OnOwner([&] {
                view->MoveWindow(window);
                view->SetBitmapSize(TwoToneBurst::kFreqPoints, TwoToneBurst::kTimePoints);
                view->timeRange = TwoToneBurst::kRange * TwoToneBurst::kRate / in.rate;
                auto array = std::make_unique<CKCArrayTD>(TwoToneBurst::kN, burst.samples.data(), in.rate, 0.0);
                array->freqOrigin = 2412.345678e6;
                if (in.dated)
                    array->timeOrigin.Set(28, 12, 2026, 23, 59, 59.987654);
                view->SetInputData(array.get(), in.rate * 0.8);
                view->ComputeSpgm();
                view->PlotData();
                view->RepaintWindow();
            });
            Settle();
            std::vector<CKPlotLabel> freq, time, origins;
            plat::Rect client, p;
            OnOwner([&] {
                CKTextMetrics m(view->font);
                freq = view->FreqScaleLabels();
                time = view->TimeScaleLabels(m.Ascent());
                origins = view->OriginBoxLabels(m.Height());
                client = view->GetClientRect();
                p = view->PictureArea();
            });
            CKTextMetrics upright(view->font), upward(view->rotatedFont);
            const std::string where = std::to_string(in.rate) + " Hz" + (in.dated ? " dated" : "") + " in " +
                                      std::to_string(client.Width()) + " x " + std::to_string(client.Height());
            ASSERT_GE(time.size(), 3u);
            const plat::Rect title = upward.Box(time[0].at, time[0].text, time[0].align, true);
            const plat::Rect inside{p.left, p.top, p.right + 1, p.bottom + 1};
            EXPECT_TRUE(Within(title, client)) << where << ": \"" << time[0].text << "\" leaves the window";
            for (const CKPlotLabel& o : origins)
                EXPECT_FALSE(Meet(title, upright.Box(o.at, o.text, o.align)))
                    << where << ": \"" << time[0].text << "\" on \"" << o.text << "\"";
            for (std::size_t i = 1; i < time.size(); ++i) {
                const plat::Rect box = upright.Box(time[i].at, time[i].text, time[i].align);
                EXPECT_FALSE(Meet(title, box)) << where << ": the title on label " << time[i].text;
                EXPECT_FALSE(Meet(inside, box)) << where << ": label " << time[i].text << " on the picture";
                EXPECT_TRUE(Within(box, client)) << where << ": label " << time[i].text;
            }
            // The frequency labels: apart from each other and from their
            // title, and inside the window.
            const plat::Rect freqTitle = upright.Box(freq[0].at, freq[0].text, freq[0].align);
            for (std::size_t i = 1; i < freq.size(); ++i) {
                const plat::Rect box = upright.Box(freq[i].at, freq[i].text, freq[i].align);
                EXPECT_TRUE(Within(box, client)) << where << ": label " << freq[i].text;
                EXPECT_FALSE(Meet(box, freqTitle)) << where << ": label " << freq[i].text << " on the title";
                if (i > 1)
                    EXPECT_FALSE(Meet(box, upright.Box(freq[i - 1].at, freq[i - 1].text, freq[i - 1].align)))
                        << where << ": label " << freq[i].text << " on " << freq[i - 1].text;
            }
            if (in.rate == 1e5 && in.dated && window.left == 100)
                EXPECT_TRUE(Shot()->SavePng(lvtest::PictureFolder() + "/view_spectrogram_layout.png"));
        }
}

TEST_F(CKViewSpgmWndwTest, CopyAndPrintTheImage)
{
    DrawBurst();
    OnOwner([&] { view->SimulateCommand(res::ID_SPGM_COPY_IMAGE); });
    Settle();
    const plat::Point size = view->ImageSize();
    bool copied = false;
    for (const auto& c : prompter.Calls())
        if (c.kind == plat::ScriptedPrompter::Call::Clipboard) {
            copied = true;
            ASSERT_TRUE(c.clipboard.picture);
            EXPECT_EQ(c.clipboard.picture->Width(), size.x);
            EXPECT_NE(c.clipboard.svg.find("<svg"), std::string::npos);
        }
    EXPECT_TRUE(copied);

    lvtest::TempFolder dir;
    plat::PrintSetup setup;
    setup.outputFile = dir.File("spgm.pdf");
    setup.resolution = 150;
    prompter.PushPrintSetup(setup);
    OnOwner([&] { view->SimulateCommand(res::ID_SPGM_PRINT_IMAGE); });
    Settle();
    FILE* f = std::fopen(setup.outputFile.c_str(), "rb");
    ASSERT_TRUE(f) << "the print went to the PDF";
    char head[5] = {};
    EXPECT_EQ(std::fread(head, 1, 4, f), 4u);
    std::fclose(f);
    EXPECT_STREQ(head, "%PDF");
}

} // namespace
