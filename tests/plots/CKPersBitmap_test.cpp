#include "plots/CKPersBitmap.h"
#include "plots/CKPersSpec.h"

#include "common/ExpectError.h"
#include "signal/CKCArrayFD.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <limits>
#include <vector>

namespace {

struct Raster {
    CKColorMap map;
    CKPersBitmap bitmap;
    Raster(int points, int rows, int type)
    {
        map.CreateColorArray();
        bitmap.SetSize(points, rows);
        bitmap.SetPersistenceType(type);
    }
    int32_t Count(int x, int y) const { return bitmap.hitCounts[y * bitmap.points + x]; }
    int Level(int x, int y) const { return bitmap.intensity[y * bitmap.points + x]; }
    int32_t Art(int x, int y) const { return bitmap.lineArt[y * bitmap.points + x]; }
    plat::Rgb Pixel(int x, int y) const { return bitmap.image[y * bitmap.points + x]; }
    // A flat trace: every point on row `row` of a 0..rows-1 dBm scale.
    void Flat(int row)
    {
        std::vector<float> v(bitmap.points, static_cast<float>(row) - 0.25f);
        bitmap.NewData(v.data(), bitmap.points, static_cast<float>(bitmap.rows - 1), 0.0f, &map);
    }
};

TEST(CKPersBitmapTest, IntensityIsTheRoundedRootOfTheCounts)
{
    // One trace gives 32 (sqrt 5.66), 100 give 3200 (56.57), 2032 give 65024
    // (254.998); the counts stop at 255 squared.
    Raster r(3, 5, PersistenceInfinite);
    const struct { int traces; int32_t count; int level; } steps[] = {
        {1, 32, 6}, {100, 3200, 57}, {2032, 65024, 255}, {2040, 65025, 255}};
    int done = 0;
    for (const auto& s : steps) {
        for (; done < s.traces; ++done)
            r.Flat(2);
        EXPECT_EQ(r.Count(1, 2), s.count) << s.traces << " traces";
        EXPECT_EQ(r.Level(1, 2), s.level) << s.traces << " traces";
        EXPECT_EQ(r.Count(1, 1), 0);
    }
    r.bitmap.overlay = false;
    r.bitmap.RenderToBitmap(&r.map);
    EXPECT_EQ(r.Pixel(0, 2), r.map.colors[255]);
    EXPECT_EQ(r.Pixel(0, 3), r.map.colors[0]);
}

TEST(CKPersBitmapTest, CountsFadeByThePersistenceType)
{
    // A pixel hit once (32), then traces elsewhere: each type takes its
    // decrement every period; "Medium Decay" is back to 0 after 32 spectra.
    const struct { int type; int spectra; int32_t count; } cases[] = {
        {PersistenceInfinite, 40, 32}, {PersistenceSlow, 15, 32}, {PersistenceSlow, 16, 28},
        {PersistenceSlow, 32, 24},     {PersistenceMedium, 7, 32}, {PersistenceMedium, 8, 24},
        {PersistenceMedium, 31, 8},    {PersistenceMedium, 32, 0}, {PersistenceFast, 2, 16},
        {PersistenceFast, 4, 0},
    };
    for (const auto& c : cases) {
        Raster r(2, 9, c.type);
        r.Flat(6);
        for (int i = 1; i < c.spectra; ++i)
            r.Flat(1);
        EXPECT_EQ(std::max(r.Count(0, 6), 0), c.count) << "type " << c.type << ", " << c.spectra;
    }
    CKPersBitmap b;
    EXPECT_EQ(b.persistenceType, PersistenceMedium);
    EXPECT_EQ(b.decayPeriod, 8);
    EXPECT_EQ(b.decrement, 8);
    b.SetPersistenceType(1);
    EXPECT_EQ(b.decayPeriod, 16);
    EXPECT_EQ(b.decrement, 4);
    for (int bad : {-1, 4}) {
        b.SetPersistenceType(bad);
        EXPECT_EQ(b.persistenceType, PersistenceSlow) << bad;
    }
    b.SetPersistenceType(0);
    EXPECT_EQ(b.decayPeriod, 0);
    EXPECT_EQ(b.decrement, 0);
}

TEST(CKPersBitmapTest, LevelsGoToRowsRoundedHalfToEven)
{
    // 201 rows over 100 dB: 2 rows per dB.
    const float lower = -90.0f, upper = 10.0f;
    const float factor = CKPersBitmap::LevelFactor(upper, lower, 201);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct { float level; int row; } cases[] = {
        {-90.0f, 0}, {-89.75f, 1}, {-89.5f, 2}, {-40.0f, 100}, {10.0f, 200}, {50.0f, 200},
        {-500.0f, 0}, {nan, 0}, {std::numeric_limits<float>::infinity(), 200},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CKPersBitmap::LevelRow(c.level, factor, lower, 201), c.row) << c.level;
    // Limits that span nothing keep every level inside the raster.
    const float none = CKPersBitmap::LevelFactor(-10.0f, -10.0f, 201);
    EXPECT_EQ(CKPersBitmap::LevelRow(5.0f, none, -10.0f, 201), 0);
    Raster r(3, 7, PersistenceInfinite);
    const float values[3] = {nan, 1.0f, 100.0f};
    r.bitmap.NewData(values, 3, 3.0f, 3.0f, &r.map);
    EXPECT_EQ(r.Count(0, 0), 32);
    EXPECT_EQ(r.Count(2, 0), 32);
}

TEST(CKPersBitmapTest, TracesAreDrawnByBresenham)
{
    // Rows r and r + 5 in neighbouring columns: r..r+2 in the first column,
    // r+3..r+5 in the second; the other way round likewise; a flat run takes
    // one pixel per column. Pixels are written, not added.
    Raster r(5, 20, PersistenceInfinite);
    r.bitmap.overlay = true;
    const float values[5] = {9.75f, 14.75f, 9.75f, 9.75f, 9.75f}; // rows 10, 15, 10, 10, 10
    r.bitmap.NewData(values, 5, 19.0f, 0.0f, &r.map);
    const std::vector<std::vector<int>> want = {
        {10, 11, 12}, {13, 14, 15}, {10, 11, 12}, {10}, {10}};
    for (int x = 0; x < 5; ++x) {
        std::vector<int> got;
        for (int y = 0; y < 20; ++y) {
            if (r.Art(x, y) != 0) {
                EXPECT_EQ(r.Art(x, y), 32);
                got.push_back(y);
            }
        }
        EXPECT_EQ(got, want[x]) << "column " << x;
        for (int y : want[x]) {
            EXPECT_EQ(r.Count(x, y), 32) << "once per trace";
            EXPECT_EQ(r.Pixel(x, y), CKPersBitmap::kOverlayColor);
        }
    }
    // The next trace replaces the line art; the old pixels keep their count.
    r.Flat(3);
    EXPECT_EQ(r.Art(1, 14), 0);
    EXPECT_EQ(r.Count(1, 14), 32);
    EXPECT_EQ(r.Pixel(1, 14), r.map.colors[6]);
    EXPECT_EQ(r.Pixel(1, 3), CKPersBitmap::kOverlayColor);
    // Without the overlay the trace is counted but shown by its count.
    r.bitmap.overlay = false;
    r.Flat(3);
    EXPECT_EQ(r.Count(1, 3), 64);
    EXPECT_EQ(r.Pixel(1, 3), r.map.colors[8]);
}

// The line art of a trace drawn plainly: Bresenham from (x, rows[x]) to
// (x + 1, rows[x + 1]) for every x, stepping along x when the rows change by
// less than the columns and along the rows otherwise, the decision term
// starting at 2 |minor| - |major| and the minor coordinate advancing when it
// is 0 or more; every pixel passed is set to the line value.
std::vector<int32_t> PlainLineArt(const std::vector<int>& rowsOf, int rows)
{
    const int points = static_cast<int>(rowsOf.size());
    std::vector<int32_t> art(std::size_t(points) * rows, 0);
    auto plot = [&](int x, int y) {
        EXPECT_TRUE(x >= 0 && x < points && y >= 0 && y < rows) << x << ", " << y;
        art[std::size_t(y) * points + x] = CKPersBitmap::kLineValue;
    };
    auto line = [&](int x0, int y0, int x1, int y1) {
        const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
        const int sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
        if (dy < dx) {
            for (int x = x0, y = y0, d = 2 * dy - dx;; x += sx) {
                plot(x, y);
                if (x == x1)
                    break;
                if (d >= 0) {
                    y += sy;
                    d -= 2 * dx;
                }
                d += 2 * dy;
            }
        } else {
            for (int y = y0, x = x0, d = 2 * dx - dy;; y += sy) {
                plot(x, y);
                if (y == y1)
                    break;
                if (d >= 0) {
                    x += sx;
                    d -= 2 * dy;
                }
                d += 2 * dx;
            }
        }
    };
    if (points == 1)
        plot(0, rowsOf[0]);
    for (int x = 0; x + 1 < points; ++x)
        line(x, rowsOf[x], x + 1, rowsOf[x + 1]);
    return art;
}

TEST(CKPersBitmapTest, TracesLightThePixelsOfAPlainBresenhamLine)
{
    // Traces of every shape, each drawn both ways (NewData, and AddTrace as
    // the window does): the line art is the plain line's, and every pixel
    // on it gains the line value once per trace. A level far outside the
    // scale lands on the top or bottom row; the trace before leaves no art.
    struct Shape {
        const char* name;
        int points, rows;
        std::vector<int> rows_; // the rows wanted; -1 below the scale, 1000 above
    };
    std::vector<Shape> shapes = {
        {"flat", 9, 12, {4, 4, 4, 4, 4, 4, 4, 4, 4}},
        {"one column", 1, 7, {3}},
        {"one row", 6, 1, {0, 0, 1000, -1, 0, 0}},
        {"two columns", 2, 30, {0, 29}},
        {"full-height jumps", 6, 40, {0, 39, 0, 39, 39, 0}},
        {"steps of one and two", 8, 10, {5, 6, 5, 7, 5, 3, 4, 4}},
        {"clipped at both ends", 7, 15, {1000, -1, 1000, 1000, -1, -1, 1000}},
        {"edge columns jump", 5, 50, {49, 10, 11, 12, 0}},
    };
    std::mt19937 gen(5);
    for (int k = 0; k < 60; ++k) {
        const int points = std::uniform_int_distribution<int>(1, 70)(gen);
        const int rows = std::uniform_int_distribution<int>(1, 90)(gen);
        // Small jumps in some traces, anywhere in the raster in others.
        const int spread = k % 3 == 0 ? rows : std::max(1, rows / 8);
        std::vector<int> r(points);
        int y = std::uniform_int_distribution<int>(0, rows - 1)(gen);
        for (int& v : r) {
            y = std::clamp(y + std::uniform_int_distribution<int>(-spread, spread)(gen), -1, rows);
            v = y < 0 ? -1 : (y >= rows ? 1000 : y);
        }
        shapes.push_back({"random", points, rows, r});
    }
    for (const Shape& s : shapes) {
        std::vector<float> v;
        std::vector<int> want;
        for (int y : s.rows_) {
            // On a scale of one dB a row, y - 0.25 dB is row y.
            v.push_back(y < 0 ? -500.0f : (y >= 1000 ? 500.0f : static_cast<float>(y) - 0.25f));
            want.push_back(y < 0 ? 0 : std::min(y, s.rows - 1));
        }
        const std::vector<int32_t> art = PlainLineArt(want, s.rows);
        // A first trace elsewhere, whose art the shape's trace replaces.
        std::vector<int> beforeRows(s.points);
        std::vector<float> before(s.points);
        for (int i = 0; i < s.points; ++i) {
            beforeRows[i] = (i * 7) % s.rows;
            before[i] = static_cast<float>(beforeRows[i]) - 0.25f;
        }
        const std::vector<int32_t> first = PlainLineArt(beforeRows, s.rows);
        for (bool deferred : {false, true}) {
            Raster r(s.points, s.rows, PersistenceInfinite);
            const float upper = static_cast<float>(s.rows - 1);
            auto add = [&](const float* values) {
                if (deferred)
                    r.bitmap.AddTrace(values, s.points, upper, 0.0f, &r.map);
                else
                    r.bitmap.NewData(values, s.points, upper, 0.0f, &r.map);
            };
            add(before.data());
            add(v.data());
            // Counts of deferred traces are settled when the picture is made.
            if (deferred)
                r.bitmap.Refresh(&r.map);
            const std::size_t n = art.size();
            ASSERT_EQ(std::vector<int32_t>(r.bitmap.lineArt, r.bitmap.lineArt + n), art)
                << s.name << " " << s.points << " x " << s.rows << (deferred ? " deferred" : "");
            for (std::size_t i = 0; i < n; ++i)
                ASSERT_EQ(r.bitmap.hitCounts[i], first[i] + art[i])
                    << s.name << " pixel " << i << (deferred ? " deferred" : "");
            // The same trace again with another line value: its pixels all
            // hold the new value and gain it.
            r.bitmap.lineValue = 5;
            add(v.data());
            if (deferred)
                r.bitmap.Refresh(&r.map);
            for (std::size_t i = 0; i < n; ++i) {
                ASSERT_EQ(r.bitmap.lineArt[i], art[i] ? 5 : 0) << s.name << " pixel " << i;
                ASSERT_EQ(r.bitmap.hitCounts[i], first[i] + art[i] + (art[i] ? 5 : 0))
                    << s.name << " pixel " << i << (deferred ? " deferred" : "");
            }
        }
    }
}

TEST(CKPersBitmapTest, SizesResetsAndErrors)
{
    CKPersBitmap b;
    EXPECT_EQ(b.points, 101);
    EXPECT_EQ(b.rows, 201);
    EXPECT_EQ(b.info.biWidth, 101);
    EXPECT_EQ(b.info.biHeight, 201);
    EXPECT_EQ(b.info.biBitCount, 32);
    Raster r(4, 6, PersistenceMedium);
    r.Flat(2);
    r.bitmap.SetSize(4, 6);
    EXPECT_EQ(r.Count(0, 2), 32) << "the current size keeps the layers";
    EXPECT_EQ(r.bitmap.decayCounter, 1);
    r.bitmap.SetSize(6, 4);
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(r.bitmap.hitCounts[i], 0);
        EXPECT_EQ(r.bitmap.lineArt[i], 0);
        EXPECT_EQ(r.bitmap.image[i], 0u);
    }
    EXPECT_EQ(r.bitmap.decayCounter, 0);
    r.Flat(1);
    r.bitmap.ResetPersistence();
    r.bitmap.ResetImage();
    EXPECT_EQ(r.Count(3, 1), 0);
    EXPECT_EQ(r.Pixel(3, 1), 0u);
    EXPECT_EQ(r.Art(3, 1), 32) << "the line art stays";
    r.bitmap.overlay = false;
    r.bitmap.RenderToBitmap(&r.map);
    EXPECT_EQ(r.Pixel(3, 1), r.map.colors[0]) << "a reset picture stays empty";
    r.bitmap.ResetLineArt();
    EXPECT_EQ(r.Art(3, 1), 0);

    const plat::Rgb row[6] = {1, 2, 3, 4, 5, 6};
    r.bitmap.SetRow(3, row, 6);
    EXPECT_EQ(r.bitmap.GetRowPointer(3)[5], 6u);

    float v[6] = {};
    const char* m = "CKPersBitmap::NewData";
    EXPECT_TRUE(lvtest::RaisesError([&] { r.bitmap.NewData(nullptr, 6, 1, 0, &r.map); },
                                    "Null pointer to row data.", m));
    EXPECT_TRUE(lvtest::RaisesError([&] { r.bitmap.NewData(v, 5, 1, 0, &r.map); },
                                    "Invalid number of points.", m));
    EXPECT_TRUE(lvtest::RaisesError([&] { r.bitmap.NewData(v, 6, 1, 0, nullptr); },
                                    "Null pointer to color map.", m));
    // A deferred trace checks the same and reads as the same operation.
    EXPECT_TRUE(lvtest::RaisesError([&] { r.bitmap.AddTrace(nullptr, 6, 1, 0, &r.map); },
                                    "Null pointer to row data.", m));
    EXPECT_TRUE(lvtest::RaisesError([&] { r.bitmap.AddTrace(v, 5, 1, 0, &r.map); },
                                    "Invalid number of points.", m));
    EXPECT_TRUE(lvtest::RaisesError([&] { r.bitmap.AddTrace(v, 6, 1, 0, nullptr); },
                                    "Null pointer to color map.", m));
    EXPECT_FALSE(r.bitmap.PictureDue());
    r.bitmap.AddTrace(v, 6, 1, 0, &r.map);
    EXPECT_TRUE(lvtest::RaisesError([&] { r.bitmap.Refresh(nullptr); }, "Null pointer to color map.",
                                    "CKPersBitmap::RenderToBitmap"));
    EXPECT_TRUE(lvtest::RaisesError([&] { r.bitmap.SetSize(0, 5); }, "Invalid number of points.",
                                    "CKPersBitmap::SetSize"));
    EXPECT_TRUE(lvtest::RaisesError([&] { r.bitmap.SetSize(5, 0); }, "Invalid number of rows.",
                                    "CKPersBitmap::SetSize"));
    EXPECT_TRUE(lvtest::RaisesError([&] { r.bitmap.GetRowPointer(4); }, "Invalid row index.",
                                    "CKPersBitmap::GetRowPointer"));
    EXPECT_TRUE(lvtest::RaisesError([&] { r.bitmap.SetRow(0, row, 5); }, "Invalid number of points.",
                                    "CKPersBitmap::SetRow"));
}

TEST(CKPersBitmapTest, EveryTraceLeavesWhatTheWholeComputationGives)
{
    // Random traces with decay steps, overlay and colour changes and resets
    // between them: after each, counts, intensities and picture equal the
    // Part's steps done over every pixel.
    const int points = 37, rows = 23;
    Raster r(points, rows, PersistenceFast);
    CKColorMap gray;
    gray.type = ColorMapGrayscale;
    gray.CreateColorArray();
    std::vector<int32_t> counts(points * rows, 0);
    std::vector<int> decayAt;
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> level(-2.0f, 24.0f);
    int counter = 0;
    for (int k = 0; k < 300; ++k) {
        if (k == 40)
            r.bitmap.SetPersistenceType(PersistenceSlow);
        if (k == 90)
            r.bitmap.SetPersistenceType(PersistenceInfinite);
        if (k % 37 == 5)
            r.bitmap.overlay = !r.bitmap.overlay;
        const CKColorMap& map = (k / 50) % 2 ? gray : r.map;
        if (k == 150) {
            r.bitmap.ResetPersistence();
            r.bitmap.ResetImage();
            std::fill(counts.begin(), counts.end(), 0);
            counter = 0;
        }
        std::vector<float> v(points);
        for (float& x : v)
            x = level(gen);
        r.bitmap.NewData(v.data(), points, 20.0f, 0.0f, &map);
        // The whole computation, from the line art the raster drew.
        for (int i = 0; i < points * rows; ++i) {
            int64_t c = int64_t{counts[i]} + r.bitmap.lineArt[i];
            c = std::clamp<int64_t>(c, 0, CKPersBitmap::kMaxCount);
            counts[i] = static_cast<int32_t>(c);
            const int level16 = static_cast<int>(std::lround(std::sqrt(double(c))));
            ASSERT_EQ(r.bitmap.intensity[i], level16) << "trace " << k << " pixel " << i;
            const plat::Rgb want = r.bitmap.overlay && r.bitmap.lineArt[i] ? CKPersBitmap::kOverlayColor
                                                                           : map.colors[level16];
            ASSERT_EQ(r.bitmap.image[i], want) << "trace " << k << " pixel " << i;
        }
        if (r.bitmap.persistenceType != PersistenceInfinite && ++counter >= r.bitmap.decayPeriod) {
            counter = 0;
            for (int32_t& c : counts)
                c -= r.bitmap.decrement;
        }
        ASSERT_EQ(std::vector<int32_t>(r.bitmap.hitCounts, r.bitmap.hitCounts + points * rows), counts)
            << "trace " << k;
    }
}

TEST(CKPersBitmapTest, DeferredTracesLeaveThePictureEachTraceWouldHave)
{
    // The same random traces into two rasters: one makes its picture with
    // every trace (NewData), the other only counts them (AddTrace) and makes
    // the picture when asked, at random moments, as a display that draws now
    // and then does. Decay steps of every type fall between, the overlay is
    // switched (picture redone at once, as the window does), the colours
    // change (the picture made first, as the window does), and the counts
    // are reset. Whenever the deferred raster is asked, its intensities and
    // picture equal the Part's steps done over every pixel after the latest
    // trace, and the other raster's, pixel for pixel.
    const int points = 41, rows = 29;
    Raster each(points, rows, PersistenceFast);
    Raster lazy(points, rows, PersistenceFast);
    CKColorMap gray;
    gray.type = ColorMapGrayscale;
    gray.CreateColorArray();
    const CKColorMap* map = &lazy.map;
    std::vector<int32_t> counts(points * rows, 0);
    std::vector<int32_t> shown(points * rows, 0); // the counts after the latest trace's step 3
    int counter = 0, period = 2, decrement = 16;
    std::mt19937 gen(11);
    std::uniform_real_distribution<float> level(-3.0f, 30.0f);
    std::uniform_int_distribution<int> dice(0, 5);
    int checked = 0;
    auto check = [&](int k) {
        const std::size_t n = std::size_t(points) * rows;
        for (std::size_t i = 0; i < n; ++i) {
            const int root = static_cast<int>(std::lround(std::sqrt(double(shown[i]))));
            ASSERT_EQ(lazy.bitmap.intensity[i], root) << "trace " << k << " pixel " << i;
            const plat::Rgb want =
                lazy.bitmap.overlay && lazy.bitmap.lineArt[i] ? CKPersBitmap::kOverlayColor : map->colors[root];
            ASSERT_EQ(lazy.bitmap.image[i], want) << "trace " << k << " pixel " << i;
        }
        ASSERT_EQ(std::vector<plat::Rgb>(lazy.bitmap.image, lazy.bitmap.image + n),
                  std::vector<plat::Rgb>(each.bitmap.image, each.bitmap.image + n))
            << "trace " << k;
        ++checked;
    };
    for (int k = 0; k < 400; ++k) {
        if (k == 60 || k == 170 || k == 300) {
            const int type = k == 60 ? PersistenceMedium : k == 170 ? PersistenceSlow : PersistenceInfinite;
            each.bitmap.SetPersistenceType(type);
            lazy.bitmap.SetPersistenceType(type);
            period = lazy.bitmap.decayPeriod;
            decrement = lazy.bitmap.decrement;
        }
        if (k == 230) {
            for (CKPersBitmap* b : {&each.bitmap, &lazy.bitmap}) {
                b->ResetImage();
                b->ResetPersistence();
            }
            std::fill(counts.begin(), counts.end(), 0);
            std::fill(shown.begin(), shown.end(), 0);
            counter = 0;
            EXPECT_FALSE(lazy.bitmap.PictureDue());
        }
        std::vector<float> v(points);
        for (float& x : v)
            x = level(gen);
        each.bitmap.NewData(v.data(), points, 25.0f, 0.0f, map);
        lazy.bitmap.AddTrace(v.data(), points, 25.0f, 0.0f, map);
        ASSERT_TRUE(lazy.bitmap.PictureDue());
        ASSERT_EQ(std::vector<int32_t>(lazy.bitmap.lineArt, lazy.bitmap.lineArt + points * rows),
                  std::vector<int32_t>(each.bitmap.lineArt, each.bitmap.lineArt + points * rows))
            << "trace " << k;
        for (int i = 0; i < points * rows; ++i) {
            counts[i] = std::clamp<int32_t>(counts[i] + lazy.bitmap.lineArt[i], 0, CKPersBitmap::kMaxCount);
            shown[i] = counts[i];
        }
        if (period > 0 && ++counter >= period) {
            counter = 0;
            for (int32_t& c : counts)
                c -= decrement;
        }
        switch (dice(gen)) {
        case 0: // drawn
            lazy.bitmap.Refresh(map);
            EXPECT_FALSE(lazy.bitmap.PictureDue());
            check(k);
            lazy.bitmap.Refresh(map); // nothing new: the same picture
            check(k);
            break;
        case 1: // the overlay switched
            for (CKPersBitmap* b : {&each.bitmap, &lazy.bitmap}) {
                b->overlay = !b->overlay;
                b->RenderToBitmap(map);
            }
            check(k);
            break;
        case 2: // the other colours, from the next trace on
            if (k % 3 == 0) {
                lazy.bitmap.Refresh(map);
                check(k);
                map = map == &gray ? &lazy.map : &gray;
            }
            break;
        default: // not drawn yet
            break;
        }
    }
    lazy.bitmap.Refresh(map);
    check(400);
    EXPECT_GT(checked, 100);
}

// A spectrum of n bins whose levels are `dbm` (20 log10 |z| + 10).
void Spectrum(CKCSpectrumArray& s, const std::vector<float>& dbm, double start = 0.0,
              double step = 1.0)
{
    std::vector<CKComplex> z(dbm.size());
    for (std::size_t i = 0; i < dbm.size(); ++i)
        z[i] = CKComplex(std::pow(10.0f, (dbm[i] - 10.0f) / 20.0f), 0.0f);
    s.Set(static_cast<int>(z.size()), z.data(), start, step);
}

TEST(CKPersSpecTest, ScaleExtremesAndSpectra)
{
    CKPersSpec pers;
    EXPECT_EQ(pers.scaleMin, -90.0f);
    EXPECT_EQ(pers.scaleMax, 10.0f);
    pers.raster.SetSize(3, 201);
    CKCSpectrumArray s;
    Spectrum(s, {-40.2f, -30.0f, -60.0f});
    pers.AddASpectrum(&s);
    EXPECT_NEAR(pers.lowestSeen, -60.0, 1e-3);
    EXPECT_NEAR(pers.highestSeen, -30.0, 1e-3);
    ASSERT_TRUE(pers.latestSpectrum);
    EXPECT_EQ(pers.latestSpectrum->numPoints, 3);
    // -40.2 dBm on 201 rows over 100 dB: row 100 (counted by the time the
    // picture is made).
    pers.RefreshPicture();
    EXPECT_EQ(pers.raster.hitCounts[100 * 3 + 0], 32);

    pers.SetMinDbm(-90.005f);
    EXPECT_EQ(pers.scaleMin, -90.0f) << "within 0.01 dB";
    EXPECT_EQ(pers.raster.hitCounts[100 * 3 + 0], 32) << "nothing cleared";
    pers.SetMinDbm(-1000.0f);
    EXPECT_EQ(pers.scaleMin, -900.0f);
    EXPECT_EQ(pers.raster.hitCounts[100 * 3 + 0], 0) << "a new scale clears the counts";
    EXPECT_EQ(pers.raster.image[100 * 3 + 0], 0u);
    pers.SetMaxDbm(5000.0f);
    EXPECT_EQ(pers.scaleMax, 900.0f);

    pers.ResetLevelsSeen();
    EXPECT_EQ(pers.lowestSeen, CKPersSpec::kNoLowest);
    EXPECT_EQ(pers.highestSeen, CKPersSpec::kNoHighest);

    const char* m = "CKPersSpec::AddASpectrum";
    CKCSpectrumArray empty;
    CKCSpectrumArray wide;
    Spectrum(wide, {1, 2, 3, 4});
    EXPECT_TRUE(lvtest::RaisesError([&] { pers.AddASpectrum(nullptr); }, "Null pointer to spectrum.", m));
    EXPECT_TRUE(lvtest::RaisesError([&] { pers.AddASpectrum(&empty); },
                                    "Null pointer to spectrum data.", m));
    EXPECT_TRUE(lvtest::RaisesError([&] { pers.AddASpectrum(&wide); },
                                    "The number of spectrum points does not match the bitmap width.", m));
}

} // namespace
