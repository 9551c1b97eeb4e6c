// The off-screen picture ring of the plot windows: the owner never draws on
// a frame a view may be showing, and steady drawing reuses the same frames.
#include "plots/CKPlotPicture.h"

#include "platform/Gui.h"
#include "platform/Painter.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <set>

namespace {

class CKPlotPictureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::Gui::Install(&backend);
        ASSERT_TRUE(window.Create("plot", {0, 0, 64, 48}, plat::wstyle::Visible));
        frames.Resize(64, 48, plat::MakeRgb(0, 0, 0));
    }
    void TearDown() override
    {
        window.DestroyWindow();
        plat::Gui::ProcessPending();
        plat::Gui::Uninstall();
    }
    // Draws a frame: a stripe of `colour` in row `row`, over what was there.
    void DrawFrame(int row, plat::Rgb colour)
    {
        plat::Picture& canvas = frames.Canvas();
        EXPECT_NE(&canvas, window.Presented().get()) << "never the frame the view shows";
        plat::Painter dc(canvas);
        dc.FillRect({0, row, 64, row + 1}, colour);
    }

    plat::TestBackend backend;
    plat::Window window;
    CKPlotPicture frames;
};

TEST_F(CKPlotPictureTest, EachFrameBuildsOnTheLastAndTheViewKeepsWhatItShows)
{
    std::set<const plat::Picture*> used;
    for (int k = 0; k < 40; ++k) {
        DrawFrame(k, plat::MakeRgb(10 + k, 0, 0));
        frames.PresentTo(window);
        used.insert(window.Presented().get());
        if (k % 3 != 2)
            plat::Gui::ProcessPending(); // now and then the view is late
        ASSERT_LE(frames.RingSize(), 4u);
    }
    plat::Gui::ProcessPending();
    const plat::WindowSnapshot* shown = backend.Shown(window.Handle());
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->picture, frames.Latest());
    // Every stripe is in the last frame: each drawing continued the one before.
    for (int k = 0; k < 40; ++k)
        EXPECT_EQ(shown->picture->PixelAt(5, k), plat::MakeRgb(10 + k, 0, 0)) << k;
    EXPECT_EQ(shown->picture->PixelAt(5, 45), plat::MakeRgb(0, 0, 0));
    EXPECT_LE(used.size(), 4u) << "the same pictures come round again";

    // A view that never lets go: the ring does not grow past its size.
    std::shared_ptr<const plat::Picture> held[6];
    for (auto& h : held) {
        DrawFrame(0, plat::MakeRgb(1, 2, 3));
        frames.PresentTo(window);
        h = frames.Latest();
        EXPECT_LE(frames.RingSize(), 4u);
    }
    EXPECT_EQ(held[5]->PixelAt(5, 39), plat::MakeRgb(49, 0, 0));

    // A new size starts a cleared frame.
    frames.Resize(0, 20, plat::MakeRgb(9, 9, 9));
    EXPECT_EQ(frames.Width(), 1);
    EXPECT_EQ(frames.Height(), 20);
    EXPECT_EQ(frames.Canvas().PixelAt(0, 19), plat::MakeRgb(9, 9, 9));
}

} // namespace
