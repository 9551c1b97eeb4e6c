// The user guide (docs/user-guide.md) against the program: every command of
// the main menu, the toolbar, the plot frame's menu, each plot's context menu
// and the Markers dialog's menu is named in the guide as the program shows it; every chapter shows a
// picture; every picture the guide names is in docs/images/guide/ and
// embedded in the PDF that Help opens.

#include "plots/PlotWindowHarness.h"

#include "playback/CKLVPersSpecWndw.h"
#include "playback/CKLVPlotFrame.h"
#include "playback/CKLVScrollingSpgmWndw.h"
#include "playback/CKLVViewSpgmMgrWndw.h"
#include "plots/CKPlotCFDWndw.h"
#include "plots/CKPlotCTDWndw.h"
#include "plots/CKPlotPwrHistWndw.h"
#include "recording/CKLVMarkerDlg.h"
#include "resources/LVMenus.h"
#include "resources/LVResourceIds.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kGuide = fs::path(LV_SOURCE_DIR) / "docs" / "user-guide.md";
const fs::path kPictureFolder = fs::path(LV_SOURCE_DIR) / "docs" / "images" / "guide";
const fs::path kPdf = fs::path(LV_BINARY_DIR) / "app" / "920-LUMIVRA.pdf";

std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A menu item's text as the user reads it: "&&" is one "&", a lone "&" only
// marks the mnemonic, and the accelerator after a tab is not part of it.
std::string Caption(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\t')
            break;
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

struct Command {
    std::string where; // e.g. "File > Input File..."
    std::string caption;
};

void CollectCommands(const std::vector<plat::MenuItem>& items, const std::string& where, std::vector<Command>& out)
{
    for (const plat::MenuItem& item : items) {
        if (item.separator)
            continue;
        const std::string caption = Caption(item.text);
        if (!item.submenu.empty())
            CollectCommands(item.submenu, where + caption + " > ", out);
        else
            out.push_back({where + caption, caption});
    }
}

// The text as a reader sees it: a line break inside a paragraph, and any run
// of blanks, is one space.
std::string AsRead(const std::string& markdown)
{
    std::string out;
    for (char c : markdown) {
        const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\r';
        if (!blank)
            out += c;
        else if (!out.empty() && out.back() != ' ')
            out += ' ';
    }
    return out;
}

// The commands the guide does not name.
std::vector<std::string> Unnamed(const std::vector<Command>& commands, const std::string& guide)
{
    const std::string text = AsRead(guide);
    std::vector<std::string> missing;
    for (const Command& c : commands)
        if (text.find(c.caption) == std::string::npos)
            missing.push_back(c.where);
    return missing;
}

std::string Joined(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& n : names)
        out += "\n  " + n;
    return out;
}

struct GuidePicture {
    std::string chapter;
    std::string path; // as the guide names it, relative to docs/
};

// The pictures (`![text](path)`) of the guide, with the second-level heading
// they fall under ("" before the first).
std::vector<GuidePicture> PicturesOfGuide(const std::string& guide)
{
    std::vector<GuidePicture> found;
    std::istringstream lines(guide);
    std::string line, chapter;
    while (std::getline(lines, line)) {
        if (line.rfind("## ", 0) == 0)
            chapter = line.substr(3);
        for (std::size_t at = line.find("!["); at != std::string::npos; at = line.find("![", at + 2)) {
            const std::size_t textEnd = line.find("](", at + 2);
            const std::size_t pathEnd = textEnd == std::string::npos ? textEnd : line.find(')', textEnd + 2);
            if (pathEnd == std::string::npos)
                break;
            found.push_back({chapter, line.substr(textEnd + 2, pathEnd - textEnd - 2)});
        }
    }
    return found;
}

std::vector<std::string> ChaptersOfGuide(const std::string& guide)
{
    std::vector<std::string> chapters;
    std::istringstream lines(guide);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind("## ", 0) == 0)
            chapters.push_back(line.substr(3));
    return chapters;
}

// Width and height from a PNG's header; false when the file is not a PNG.
bool PngSize(const fs::path& file, std::uint32_t& width, std::uint32_t& height)
{
    const std::string bytes = ReadAll(file);
    static const std::string signature("\x89PNG\r\n\x1a\n", 8);
    if (bytes.size() < 24 || bytes.compare(0, 8, signature) != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return false;
    auto big = [&](std::size_t at) {
        return (std::uint32_t(std::uint8_t(bytes[at])) << 24) | (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16) |
               (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint32_t(std::uint8_t(bytes[at + 3]));
    };
    width = big(16);
    height = big(20);
    return width > 0 && height > 0;
}

TEST(UserGuide, NamesEveryCommandOfTheMainMenuAndTheToolbarAsTheProgramShowsIt)
{
    const std::string guide = ReadAll(kGuide);
    ASSERT_FALSE(guide.empty()) << kGuide;

    std::vector<Command> commands;
    CollectCommands(res::MainMenu(), "", commands);
    ASSERT_GT(commands.size(), 20u) << "the main menu as the program builds it";
    EXPECT_EQ(Unnamed(commands, guide), std::vector<std::string>{}) << "not in the guide:" << Joined(Unnamed(commands, guide));

    // The toolbar's buttons are known by their tool tips.
    std::vector<Command> buttons;
    const std::vector<int>& slots = res::MainToolBarSlots();
    for (int id : slots) {
        if (id == res::ID_TOOLBAR_PLACEHOLDER)
            continue;
        const char* tip = res::LoadString(id);
        ASSERT_NE(tip, nullptr) << "toolbar command " << id << " has no tool tip";
        buttons.push_back({std::string("toolbar: ") + tip, tip});
    }
    ASSERT_GT(buttons.size(), 10u);
    EXPECT_EQ(Unnamed(buttons, guide), std::vector<std::string>{}) << "not in the guide:" << Joined(Unnamed(buttons, guide));
}

// The plots' context menus (and the Markers dialog's) are built as their
// windows are made: made here on a worker thread, as their owners make them.
class UserGuidePlotMenus : public lvtest::PlotWindowFixture {};

TEST_F(UserGuidePlotMenus, NamesEveryCommandOfThePlotFramesThePlotsAndTheMarkersDialog)
{
    const std::string guide = ReadAll(kGuide);
    ASSERT_FALSE(guide.empty()) << kGuide;

    std::vector<Command> commands;
    OnOwner([&] {
        CKLVPlotFrame frame(nullptr);
        ASSERT_TRUE(frame.Create("2D Plots", CKRect{0, 0, 640, 480}));
        CollectCommands(frame.GetMenuBar(), "plot frame: ", commands);
        frame.DestroyWindow();

        struct Plot {
            const char* name;
            std::unique_ptr<CKPlot2DWndw> window;
        };
        Plot plots[] = {{"time overview", std::make_unique<CKPlotCTDWndw>(true)},
                        {"current time domain", std::make_unique<CKPlotCTDWndw>(false)},
                        {"current spectrum", std::make_unique<CKPlotCFDWndw>()},
                        {"time domain power histogram", std::make_unique<CKPlotTDPwrHistWndw>()},
                        {"frequency domain power histogram", std::make_unique<CKPlotFDPwrHistWndw>()}};
        for (Plot& p : plots) {
            ASSERT_TRUE(p.window->Create(p.name, {20, 20, 620, 420})) << p.name;
            CollectCommands(p.window->contextMenu, std::string(p.name) + ": ", commands);
            p.window->DestroyWindow();
        }

        CKLVScrollingSpgmWndw spgm;
        ASSERT_TRUE(spgm.Create({20, 20, 620, 420}));
        CollectCommands(spgm.contextMenu, "scrolling spectrogram: ", commands);
        spgm.DestroyWindow();

        CKLVPersSpecWndw pers;
        ASSERT_TRUE(pers.Create({20, 20, 620, 420}));
        CollectCommands(pers.contextMenu, "persistence spectrum: ", commands);
        pers.DestroyWindow();

        CKLVViewSpgmMgrWndw view;
        ASSERT_TRUE(view.CreateWindow(nullptr));
        CollectCommands(view.contextMenu, "view spectrogram: ", commands);
        view.DestroyWindows();

        // The menu a marker's line opens in the Markers dialog.
        CKLVMarkerDlg markers;
        ASSERT_TRUE(markers.Create(nullptr));
        CollectCommands(markers.GetPopupMenu(), "Markers dialog: ", commands);
        markers.DestroyWindow();
    });
    plat::Gui::ProcessPending();
    ASSERT_GT(commands.size(), 60u) << "every plot's menu as its window builds it";
    EXPECT_EQ(Unnamed(commands, guide), std::vector<std::string>{}) << "not in the guide:" << Joined(Unnamed(commands, guide));
}

TEST(UserGuide, EveryChapterShowsAPicture)
{
    const std::string guide = ReadAll(kGuide);
    ASSERT_FALSE(guide.empty()) << kGuide;
    const std::vector<std::string> chapters = ChaptersOfGuide(guide);
    ASSERT_GT(chapters.size(), 10u);
    std::set<std::string> shown;
    for (const GuidePicture& p : PicturesOfGuide(guide))
        shown.insert(p.chapter);
    for (const std::string& c : chapters)
        EXPECT_TRUE(shown.count(c)) << "the chapter \"" << c << "\" shows no picture";
}

// Holds once the screenshots are in the repository: the folder of the guide's
// pictures missing as a whole means they are not there yet; a single picture
// missing from it is a fault.
TEST(UserGuide, EveryPictureItNamesIsInThePictureFolderAndInThePdf)
{
    const std::string guide = ReadAll(kGuide);
    ASSERT_FALSE(guide.empty()) << kGuide;
    const std::vector<GuidePicture> pictures = PicturesOfGuide(guide);
    ASSERT_FALSE(pictures.empty());
    for (const GuidePicture& p : pictures)
        EXPECT_EQ(p.path.rfind("images/guide/", 0), 0u) << p.path << " is not in the guide's picture folder";
    if (!fs::is_directory(kPictureFolder))
        GTEST_SKIP() << kPictureFolder << " is not there: the guide's screenshots are not in this tree";

    const std::string pdf = ReadAll(kPdf);
    ASSERT_FALSE(pdf.empty()) << kPdf << " (the build renders it)";
    for (const GuidePicture& p : pictures) {
        const fs::path file = fs::path(LV_SOURCE_DIR) / "docs" / p.path;
        std::uint32_t width = 0, height = 0;
        if (!fs::is_regular_file(file)) {
            ADD_FAILURE() << file << " (in \"" << p.chapter << "\") is missing";
            continue;
        }
        ASSERT_TRUE(PngSize(file, width, height)) << file << " is not a PNG picture";
        // The PDF writer stores each picture at its own size.
        const std::string image = "/Subtype /Image\n/Width " + std::to_string(width) + "\n/Height " +
                                  std::to_string(height) + "\n";
        EXPECT_NE(pdf.find(image), std::string::npos) << file << " (" << width << " x " << height
                                                      << ") is not embedded in " << kPdf;
    }
}

// The renderer reads Markdown as CommonMark does: a "<word>" outside a code
// span is an HTML tag, and everything after an unclosed one is dropped from
// the PDF without a warning.
TEST(UserGuide, HoldsNoAngleBracketTagOutsideACodeSpan)
{
    const std::string guide = ReadAll(kGuide);
    ASSERT_FALSE(guide.empty()) << kGuide;
    bool inCode = false;
    int line = 1;
    for (std::size_t i = 0; i < guide.size(); ++i) {
        const char c = guide[i];
        if (c == '\n')
            ++line;
        else if (c == '`')
            inCode = !inCode;
        else if (!inCode && c == '<' && i + 1 < guide.size() &&
                 (std::isalpha(static_cast<unsigned char>(guide[i + 1])) || guide[i + 1] == '/' ||
                  guide[i + 1] == '!'))
            ADD_FAILURE() << kGuide << ":" << line << ": \"" << guide.substr(i, 24)
                          << "\" is read as an HTML tag; put it in a code span";
    }
    EXPECT_FALSE(inCode) << "a code span is not closed";
}

TEST(UserGuide, CaptionsAreReadAsTheUserSeesThem)
{
    EXPECT_EQ(Caption("&File"), "File");
    EXPECT_EQ(Caption("I && Q vs Time"), "I & Q vs Time");
    EXPECT_EQ(Caption("E&xit\tAlt+F4"), "Exit");
    EXPECT_EQ(Caption("Save Data..."), "Save Data...");
    EXPECT_EQ(AsRead("Playback\n  Play Reverse"), "Playback Play Reverse");
}

} // namespace
