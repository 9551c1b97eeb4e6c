// The scrolling spectrogram: its model (rows written forward and in reverse,
// scrolling, the refused sizes) and its window (a chirp's picture, markers,
// zoom, the frequency scale's labels), run as the program runs it on a worker
// thread.

#include "PlotWindowHarness.h"
#include "PlotsTestSupport.h"

#include "common/ExpectError.h"
#include "common/RunCommand.h"
#include "common/TempFolder.h"
#include "platform/Painter.h"
#include "plots/CKScrollingSpgm.h"
#include "plots/CKScrollingSpgmWndw.h"
#include "resources/LVResourceIds.h"
#include "signal/CKCArrayFD.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <vector>

namespace {

using plat::MouseEvent;
namespace mouse = plat::mouse;

// A spectrum of `points` bins, all empty but bin `peak` (power far above the
// scale's top), at `centre` seconds; bins 10 Hz apart from 0 Hz.
std::unique_ptr<CKCSpectrumArray> Line(int points, int peak, double centre = 0.0)
{
    std::vector<CKComplex> bins(static_cast<size_t>(points), CKComplex{0.0f, 0.0f});
    bins[static_cast<size_t>(peak)] = CKComplex{1.0f, 0.0f};
    auto s = std::make_unique<CKCSpectrumArray>();
    s->Set(points, bins.data(), 0.0, 10.0);
    s->stopFreq = 10.0 * (points - 1);
    s->blockCenterTime = centre;
    s->blockHalfDuration = 0.0005;
    return s;
}

// The column of the row that shows the scale's top colour, or -1 (several: -2).
int PeakColumn(CKScrollingSpgm& m, int row)
{
    const uint32_t* pixels = m.raster.GetRowPointer(row);
    int found = -1;
    for (int i = 0; i < m.points; ++i) {
        if (pixels[i] == m.colorMap.colors[255])
            found = found == -1 ? i : -2;
    }
    return found;
}

std::vector<int> PeakColumns(CKScrollingSpgm& m)
{
    std::vector<int> out;
    for (int r = 0; r < m.rows; ++r)
        out.push_back(PeakColumn(m, r));
    return out;
}

TEST(CKScrollingSpgmTest, ForwardFillsFromTheBottomThenScrollsDown)
{
    CKScrollingSpgm m;
    m.SetBitmapSize(5, 3);
    for (int i = 0; i < 3; ++i) {
        auto s = Line(5, i);
        m.AddASpectrumForward(s.get(), 0.0f, -75.0f);
    }
    EXPECT_EQ(PeakColumns(m), (std::vector<int>{0, 1, 2}));
    auto d = Line(5, 3);
    m.AddASpectrumForward(d.get(), 0.0f, -75.0f);
    EXPECT_EQ(PeakColumns(m), (std::vector<int>{1, 2, 3})) << "the newest row on top";
    EXPECT_EQ(m.currentRow, 3);
}

TEST(CKScrollingSpgmTest, ReverseWritesRowZeroAndScrollsUp)
{
    CKScrollingSpgm m;
    m.SetBitmapSize(5, 3);
    for (int i = 0; i < 4; ++i) {
        auto s = Line(5, i);
        m.AddASpectrumReverse(s.get(), 0.0f, -75.0f);
    }
    // Time grows upward in reverse play too: the latest spectrum (the
    // earliest time) is the bottom row.
    EXPECT_EQ(PeakColumns(m), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(m.currentRow, -1);
}

TEST(CKScrollingSpgmTest, RefusedSizesAndSpectra)
{
    CKScrollingSpgm m;
    const char* size = "CKScrollingSpgm::SetBitmapSize";
    // One row could never scroll: every spectrum after the first would fail.
    for (auto [points, rows] : {std::pair{5, 1}, std::pair{5, 0}, std::pair{0, 3}, std::pair{5, 40000}})
        EXPECT_TRUE(lvtest::RaisesError([&, p = points, r = rows] { m.SetBitmapSize(p, r); },
                                        "Invalid size for the bitmap.", size))
            << points << " x " << rows;
    EXPECT_EQ(m.rows, 0);
    m.SetBitmapSize(5, 2);
    const char* add = "CKScrollingSpgm::AddASpectrumForward";
    EXPECT_TRUE(lvtest::RaisesError([&] { m.AddASpectrumForward(nullptr, 0.0f, -75.0f); },
                                    "Null pointer to spectrum.", add));
    CKCSpectrumArray empty;
    EXPECT_TRUE(lvtest::RaisesError([&] { m.AddASpectrumForward(&empty, 0.0f, -75.0f); },
                                    "Null pointer to spectrum data.", add));
    auto wide = Line(6, 0);
    EXPECT_TRUE(lvtest::RaisesError([&] { m.AddASpectrumReverse(wide.get(), 0.0f, -75.0f); },
                                    "The number of spectrum points does not match the width.",
                                    "CKScrollingSpgm::AddASpectrumReverse"));
}

// The window with a hook that records what a zoom sends.
class RecordingSpgm : public CKScrollingSpgmWndw {
public:
    struct Zoom {
        double start, stop;
        float ratio;
        double replay;
    };
    std::vector<Zoom> zooms;

protected:
    void OnZoom(double start, double stop, float ratio, double replay) override
    {
        zooms.push_back({start, stop, ratio, replay});
    }
};

class CKScrollingSpgmWndwTest : public lvtest::PlotWindowFixture {
protected:
    void SetUp() override
    {
        lvtest::PlotWindowFixture::SetUp();
        OnOwner([&] {
            spgm = std::make_unique<RecordingSpgm>();
            ASSERT_TRUE(spgm->Create({0, 0, 820, 520}));
            spgm->ShowWindow(true);
        });
    }
    void TearDown() override
    {
        OnOwner([&] { spgm.reset(); });
        lvtest::PlotWindowFixture::TearDown();
    }
    // `count` spectra, the i-th peaking at column i % points, 1 ms apart.
    void Feed(int count)
    {
        OnOwner([&] {
            for (int i = 0; i < count; ++i) {
                auto s = Line(spgm->points, i % spgm->points, 0.001 * i);
                spgm->AddASpectrum(s.get());
            }
            spgm->Paint();
        });
    }
    std::shared_ptr<const plat::Picture> Painted()
    {
        std::shared_ptr<const plat::Picture> p;
        OnOwner([&] {
            spgm->Paint();
            p = spgm->Picture();
        });
        return p;
    }
    void Drag(plat::Point from, plat::Point to)
    {
        spgm->SimulateMouse(lvtest::Mouse(MouseEvent::Down, mouse::Left, from.x, from.y));
        spgm->SimulateMouse(lvtest::Mouse(MouseEvent::Move, 0, to.x, to.y));
        spgm->SimulateMouse(lvtest::Mouse(MouseEvent::Up, mouse::Left, to.x, to.y));
        Settle();
    }
    // Black tick pixels on the line just below the picture.
    int TickCount()
    {
        const auto picture = Painted();
        const plat::Rect p = spgm->PictureRect();
        int n = 0;
        for (int x = p.left - 2; x <= p.right + 2; ++x)
            n += (picture->PixelAt(x, p.bottom + 1) & 0xffffff) == 0;
        return n;
    }

    std::unique_ptr<RecordingSpgm> spgm;
};

TEST_F(CKScrollingSpgmWndwTest, AChirpDrawsOneDiagonalLineAndScrollsPastTheTop)
{
    OnOwner([&] {
        EXPECT_EQ(spgm->rows, 400);
        EXPECT_EQ(spgm->points, 501);
    });
    // A linear chirp: spectrum i peaks at column i.
    Feed(400);
    OnOwner([&] {
        EXPECT_EQ(spgm->currentRow, 400);
        EXPECT_DOUBLE_EQ(spgm->rowTimes.GetValue(0), 0.0);
        EXPECT_DOUBLE_EQ(spgm->timeOrigin, 0.0);
    });
    OnOwner([&] {
        // The 401st spectrum scrolls: row 0 now holds spectrum 1.
        auto s = Line(501, 400, 0.4);
        spgm->AddASpectrum(s.get());
        EXPECT_EQ(PeakColumn(*spgm, 0), 1);
        EXPECT_EQ(PeakColumn(*spgm, 399), 400);
        EXPECT_DOUBLE_EQ(spgm->timeOrigin, 0.001) << "row 0's time";
        for (int i = 401; i < 500; ++i) {
            auto t = Line(501, i, 0.001 * i);
            spgm->AddASpectrum(t.get());
        }
        // Rows hold spectra 100..499: one diagonal line, peak column = row + 100.
        for (int r = 0; r < 400; ++r)
            ASSERT_EQ(PeakColumn(*spgm, r), r + 100) << "row " << r;
    });
    const auto picture = Painted();
    const plat::Rect p = spgm->PictureRect();
    // On screen the raster is upright: row r is line bottom - 1 - r.
    uint32_t top = 0;
    OnOwner([&] { top = spgm->colorMap.colors[255]; });
    for (int r = 0; r < 400; r += 57) {
        EXPECT_EQ(picture->PixelAt(p.left + r + 100, p.bottom - 1 - r) & 0xffffff, top) << r;
        EXPECT_EQ(picture->PixelAt(p.left + r + 101, p.bottom - 1 - r) & 0xffffff, 0u) << r;
    }
    EXPECT_TRUE(picture->SavePng(lvtest::PictureFolder() + "/scrolling_spectrogram_chirp.png"));
}

// A window resized or tiled gets a picture of a new size: it shows at once
// the newest rows it held, each stretched to the new width, with their
// times, and the next spectrum goes on from them.
TEST_F(CKScrollingSpgmWndwTest, ANewPictureSizeKeepsTheNewestRows)
{
    Feed(500); // rows hold spectra 100..499, spectrum j peaking at column j
    OnOwner([&] {
        spgm->SetSize(200, 501);
        EXPECT_EQ(spgm->currentRow, 200);
        for (int r = 0; r < 200; r += 33) {
            EXPECT_EQ(PeakColumn(*spgm, r), 300 + r) << r;
            EXPECT_DOUBLE_EQ(spgm->rowTimes.GetValue(r), 0.001 * (300 + r)) << r;
        }
        EXPECT_DOUBLE_EQ(spgm->timeOrigin, 0.3);
        // Twice as wide: each column twice.
        spgm->SetSize(200, 1002);
        for (int r = 0; r < 200; r += 33) {
            const uint32_t* row = spgm->raster.GetRowPointer(r);
            std::vector<int> peaks;
            for (int x = 0; x < spgm->points; ++x)
                if (row[x] == spgm->colorMap.colors[255])
                    peaks.push_back(x);
            EXPECT_EQ(peaks, (std::vector<int>{2 * (300 + r), 2 * (300 + r) + 1})) << r;
        }
        // Fewer rows than it holds, the next spectrum on top of the newest.
        spgm->SetSize(50, 501);
        EXPECT_EQ(PeakColumn(*spgm, 0), 450);
        EXPECT_EQ(PeakColumn(*spgm, 49), 499);
        auto next = Line(501, 7, 0.5);
        spgm->AddASpectrum(next.get());
        EXPECT_EQ(PeakColumn(*spgm, 49), 7);
        EXPECT_EQ(PeakColumn(*spgm, 48), 499);
    });
    // Painted from those rows, not blank.
    const auto picture = Painted();
    const plat::Rect p = spgm->PictureRect();
    uint32_t top = 0;
    OnOwner([&] { top = spgm->colorMap.colors[255]; });
    int lit = 0;
    for (int y = p.top; y < p.bottom; ++y)
        for (int x = p.left; x < p.right; ++x)
            lit += (picture->PixelAt(x, y) & 0xffffff) == (top & 0xffffff);
    EXPECT_GT(lit, 40);
    // Played in reverse, the newest row is the lowest of those kept, and
    // the next one goes below it.
    OnOwner([&] {
        spgm->ResetPlot();
        spgm->forward = false;
        for (int i = 0; i < 30; ++i) {
            auto s = Line(501, i, 0.01 * i);
            spgm->AddASpectrum(s.get());
        }
        spgm->SetSize(100, 501);
        EXPECT_EQ(spgm->currentRow, 69);
        EXPECT_EQ(PeakColumn(*spgm, 70), 29) << "the newest";
        EXPECT_EQ(PeakColumn(*spgm, 99), 0) << "the oldest";
        EXPECT_DOUBLE_EQ(spgm->rowTimes.GetValue(70), 0.29);
        auto s = Line(501, 40, 0.4);
        spgm->AddASpectrum(s.get());
        EXPECT_EQ(PeakColumn(*spgm, 69), 40);
    });
}

TEST_F(CKScrollingSpgmWndwTest, AMarkerOnARowWithoutASpectrumIsRefused)
{
    const plat::Rect p = spgm->PictureRect();
    ASSERT_TRUE(spgm->SimulateCommand(res::ID_SPGM_MARKER1));
    spgm->SimulateMouse(lvtest::Mouse(MouseEvent::Up, mouse::Left, p.left + 50, p.bottom - 20));
    Settle();
    std::vector<plat::MessageBoxRequest> boxes;
    for (const auto& c : prompter.Calls())
        if (c.kind == plat::ScriptedPrompter::Call::Box)
            boxes.push_back(c.box);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Markers are only allowed on active data.");
    EXPECT_EQ(boxes[0].caption, "CKScrollingSpgmWndw");
    EXPECT_EQ(boxes[0].icon, plat::Icon::Warning);
    EXPECT_EQ(boxes[0].owner, spgm->Handle()) << "opens over the window it speaks for";

    // On a row that holds a spectrum it stands at that row's time.
    Feed(30);
    ASSERT_TRUE(spgm->SimulateCommand(res::ID_SPGM_MARKER2));
    spgm->SimulateMouse(lvtest::Mouse(MouseEvent::Up, mouse::Left, p.left + 100, p.bottom - 1 - 20));
    Settle();
    OnOwner([&] {
        EXPECT_TRUE(spgm->markers[1].on);
        EXPECT_DOUBLE_EQ(spgm->markers[1].time, 0.020);
        EXPECT_DOUBLE_EQ(spgm->markers[1].freq, 1000.0) << "column 100 of 10 Hz bins";
    });
    EXPECT_EQ(prompter.CallCount(), 1u) << "no second box";
}

TEST_F(CKScrollingSpgmWndwTest, ZoomSendsTheDraggedSpanOrAtLeastTwoHertz)
{
    Feed(300);
    const plat::Rect p = spgm->PictureRect();
    OnOwner([&] {
        spgm->SetToolMode(ToolZoomIn);
        // 10 Hz a pixel: the 501 pixels of the picture are 500 steps.
        spgm->startFreq = 0.0;
        spgm->stopFreq = 5000.0;
    });
    Drag({p.left + 100, p.bottom - 200}, {p.left + 110, p.bottom - 100});
    OnOwner([&] {
        ASSERT_EQ(spgm->zooms.size(), 1u);
        EXPECT_NEAR(spgm->zooms[0].start, 1000.0, 1e-9);
        EXPECT_NEAR(spgm->zooms[0].stop - spgm->zooms[0].start, 100.0, 1e-9);
        EXPECT_NEAR(spgm->zooms[0].ratio, 100.0 / 400.0, 0.01);
        spgm->stopFreq = 50.0; // a tenth of a hertz a pixel
    });
    Drag({p.left + 100, p.bottom - 200}, {p.left + 110, p.bottom - 100});
    OnOwner([&] {
        ASSERT_EQ(spgm->zooms.size(), 2u);
        EXPECT_NEAR(spgm->zooms[1].start, 10.0, 1e-9);
        EXPECT_DOUBLE_EQ(spgm->zooms[1].stop, spgm->zooms[1].start + 2.0) << "1 Hz dragged";
        EXPECT_FALSE(spgm->HasCapture());
    });
}

TEST_F(CKScrollingSpgmWndwTest, TheFrequencyScaleLabelsFollowThePictureWidth)
{
    Feed(5);
    EXPECT_EQ(TickCount(), 11) << "501 pixels";
    OnOwner([&] { spgm->SetSize(400, 300); });
    Feed(5);
    EXPECT_EQ(TickCount(), 3) << "300 pixels";
    OnOwner([&] {
        // Fewer than two rows are refused and change nothing.
        EXPECT_TRUE(lvtest::RaisesError([&] { spgm->SetSize(1, 300); }, "Invalid size for the bitmap."));
        EXPECT_EQ(spgm->rows, 400);
    });
}

TEST_F(CKScrollingSpgmWndwTest, TheTimeScaleTitleStandsClearOfItsLabelsAndOfTheBoxes)
{
    Feed(300);
    const plat::Rect p = spgm->PictureRect();
    // Extents with the window's fonts (14-pixel cells, the title's turned
    // upright). The labels and the time values of the origin boxes are
    // times of day with six decimals of seconds; the labels end 5 pixels
    // left of the picture, the box values are centred in their box.
    int timeWidth = 0, titleDepth = 0;
    OnOwner([&] {
        plat::Font font;
        font.cellHeight = 14;
        plat::Font upright = font;
        upright.escapement = 900;
        plat::Picture scratch(8, 8);
        plat::Painter dc(scratch);
        dc.SetFont(font);
        for (const char* time : {"00:00:00.000000", "00:00:00.299000", "23:59:59.999999"})
            timeWidth = std::max(timeWidth, dc.TextExtent(time).x);
        dc.SetFont(upright);
        titleDepth = dc.FontAscent() + dc.FontDescent();
    });
    ASSERT_GT(timeWidth, 60);
    const plat::Rect box = CKScrollingSpgmWndw::kTimeOriginRect;
    const int boxesReach = (box.left + box.right) / 2 + timeWidth / 2 + 1;
    const int labelsLeft = p.left - 5 - timeWidth;
    EXPECT_GE(labelsLeft - boxesReach, titleDepth + 4) << "room for the title between the two";

    // On screen, over the picture's height between the colour scale and the
    // picture: runs of columns with dark pixels. Each lies wholly on the
    // boxes' side, wholly on the labels' side or wholly between; the one
    // between is the title, no deeper than a line of text.
    const auto picture = Painted();
    EXPECT_TRUE(picture->SavePng(lvtest::PictureFolder() + "/scrolling_spectrogram_time_scale.png"));
    auto inked = [&](int x) {
        for (int y = p.top; y < p.bottom; ++y) {
            const uint32_t c = picture->PixelAt(x, y);
            if (((c >> 16) & 0xff) < 100 && ((c >> 8) & 0xff) < 100 && (c & 0xff) < 100)
                return true;
        }
        return false;
    };
    std::vector<std::pair<int, int>> runs; // first and last column
    for (int x = CKScrollingSpgmWndw::kColorScaleRect.right + 1; x < p.left; ++x) {
        if (!inked(x))
            continue;
        if (!runs.empty() && runs.back().second == x - 1)
            runs.back().second = x;
        else
            runs.push_back({x, x});
    }
    int between = 0;
    for (const auto& [first, last] : runs) {
        const bool boxes = last <= boxesReach, labels = first >= labelsLeft;
        const bool gap = first > boxesReach && last < labelsLeft;
        EXPECT_TRUE(boxes || labels || gap) << "ink from x = " << first << " to " << last;
        if (gap) {
            ++between;
            EXPECT_LE(last - first + 1, titleDepth) << "the title";
        }
    }
    EXPECT_EQ(between, 1) << "the title alone stands between";
    ASSERT_FALSE(runs.empty());
    EXPECT_GE(runs.back().second, p.left - 3) << "the ticks";
}

TEST_F(CKScrollingSpgmWndwTest, ImagesAreCopiedSavedAndPrinted)
{
    Feed(50);
    lvtest::TempFolder dir;
    // The image: picture right + 50 by picture bottom + 50 + 1.
    ASSERT_TRUE(spgm->SimulateCommand(res::ID_SPGM_COPY_IMAGE));
    prompter.PushPath(dir.File("shot.png"), 4);
    ASSERT_TRUE(spgm->SimulateCommand(res::ID_SPGM_SAVE_IMAGE));
    Settle();
    std::vector<plat::ScriptedPrompter::Call> copies, saves;
    for (const auto& c : prompter.Calls()) {
        if (c.kind == plat::ScriptedPrompter::Call::Clipboard)
            copies.push_back(c);
        if (c.kind == plat::ScriptedPrompter::Call::SaveFile)
            saves.push_back(c);
    }
    ASSERT_EQ(copies.size(), 1u);
    ASSERT_NE(copies[0].clipboard.picture, nullptr);
    EXPECT_EQ(copies[0].clipboard.picture->Width(), CKScrollingSpgmWndw::kPictureLeft + 501 + 50);
    EXPECT_EQ(copies[0].clipboard.picture->Height(), 461);
    lvtest::WriteWholeFile(dir.File("copy.svg"), copies[0].clipboard.svg);
    std::string output;
    EXPECT_EQ(lvtest::RunCommand("xmllint --noout " + lvtest::ShellQuote(dir.File("copy.svg")), output), 0) << output;
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].file.defaultName, "Playback spectrogram");
    ASSERT_EQ(lvtest::RunCommand("file -b " + lvtest::ShellQuote(dir.File("shot.png")), output), 0);
    EXPECT_NE(output.find("PNG image data, " + std::to_string(CKScrollingSpgmWndw::kPictureLeft + 501 + 50) +
                          " x 461"),
              std::string::npos)
        << output;

    plat::PrintSetup setup;
    setup.outputFile = dir.File("spgm.pdf");
    setup.resolution = 300;
    prompter.PushPrintSetup(setup);
    ASSERT_TRUE(spgm->SimulateCommand(res::ID_SPGM_PRINT_IMAGE));
    Settle();
    ASSERT_EQ(lvtest::RunCommand("pdfinfo " + lvtest::ShellQuote(dir.File("spgm.pdf")), output), 0) << output;
    EXPECT_NE(output.find("Playback Spectrogram Plot"), std::string::npos) << output;
    EXPECT_TRUE(std::regex_search(output, std::regex("Pages: +1\n"))) << output;
    // Clipboard, file and print dialogs: no error box.
    EXPECT_EQ(prompter.CallCount(), 3u);
}

} // namespace
