// A dialog's title stands whole in its title bar: a window manager elides a
// title that is wider than the room between the window's icon and its
// buttons (openbox cuts it in the middle of a word), and the dialogs are
// fixed in size, so the user could not widen one to read its title.
#include "platform/Gui.h"
#include "platform/Painter.h"
#include "platform/Picture.h"
#include "platform/QtBackend.h"
#include "platform/WindowTemplate.h"
#include "resources/LVDialogTemplates.h"
#include "resources/LVPlaybackDlgTemplates.h"
#include "resources/LVSearchDlgTemplates.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace res;

plat::QtBackend& Backend()
{
    static int argc = 1;
    static char name[] = "test_app";
    static char* argv[] = {name, nullptr};
    // Kept to the end of the process: a QApplication destroyed among the
    // static destructors can outlive Qt's own globals and crash there.
    static plat::QtBackend* backend = new plat::QtBackend(argc, argv);
    return *backend;
}

// Openbox's default title font is a bold sans of 8 points; the window's icon,
// its three buttons and the label's padding take about 130 pixels beside it, and openbox elides a title
// that leaves it less than a few pixels of padding
// (measured on the guide's pictures: a 411-pixel dialog leaves its title 280).
constexpr int kTitleBarOverhead = 150;

int TitleWidth(const std::string& title)
{
    plat::Picture picture(8, 8);
    plat::Painter painter(picture);
    plat::Font font;
    font.face = "Sans";
    font.pointSize = 8;
    font.bold = true;
    painter.SetFont(font);
    return painter.TextExtent(title).x;
}

TEST(DialogTitles, EveryDialogIsWideEnoughForItsTitleUnderAWindowManager)
{
    plat::Gui::Install(&Backend());
    const std::vector<std::function<const plat::DialogTemplate&()>> templates = {
        ExportDlgTemplate, AboutBoxTemplate, InputDlgTemplate, TextFileDlgTemplate, MarkerDlgTemplate,
        SearchResultsTemplate, ReadSearchFileTemplate, AxesLimitsTemplate, TdInputTemplate, RemoteDlgTemplate,
        ViewSpgmSettingsTemplate, TDPwrHistTemplate, FDPwrHistTemplate, PersSpecMarkerTemplate,
        ActivePlotsTemplate, SavePlaybackFilesTemplate, CarrierSearchTemplate, PulseSearchTemplate,
        StandardSearchTemplate, WaveformSearchTemplate, LTEParamsTemplate,
        []() -> const plat::DialogTemplate& { return PruningTemplate(false); },
        []() -> const plat::DialogTemplate& { return PruningTemplate(true); },
    };
    for (const auto& get : templates) {
        const plat::DialogTemplate& t = get();
        const plat::BaseUnits units =
            t.pixelUnits ? plat::BaseUnits{4, 8} : plat::Gui::DialogBaseUnits(t.fontFace, t.pointSize);
        const int width = plat::DluToPixelsX(t.cx, units);
        EXPECT_GE(width, TitleWidth(t.title) + kTitleBarOverhead)
            << '"' << t.title << "\" is " << t.cx << " dialog units wide";
    }
    plat::Gui::Uninstall();
}

} // namespace
