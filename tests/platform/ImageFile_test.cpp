// Pictures written as image files and read back by readers this project did
// not write: Qt's image readers and giflib's giftext.
#include "common/FailingWrite.h"
#include "common/RunCommand.h"
#include "common/TempFolder.h"
#include "platform/ImageFile.h"
#include "platform/Picture.h"

#include "OffscreenApp.h"
#include "TestPattern.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
#include <unistd.h>

namespace {

// Collects the distinct colours of an image. The alpha byte is masked off, so an opaque pixel
// 0xff102030 is stored as 0x102030, the form in which ReadGifText builds its colours, and the two
// can be compared directly.
std::set<plat::Rgb> Colours(const QImage& image)
{
    std::set<plat::Rgb> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out.insert(image.pixel(x, y) & 0x00ffffffu);
    return out;
}

// The mean difference per colour channel.
double MeanError(const QImage& a, const QImage& b)
{
    double sum = 0;
    // The loops run over the size of `a` alone, so `b` must be at least as large; callers compare
    // images of equal size.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    // Three channels per pixel: in an image of 2 by 1 pixels, one red value off by 6 gives 6 / (3
    // * 2) = 1.0. An image without pixels would divide zero by zero.
    return sum / (3.0 * a.width() * a.height());
}

// What giftext says of a file: the screen size and the global colour map.
struct GifText {
    // No picture has this size, so when giftext fails or prints no screen size the comparison in
    // the test fails instead of passing by chance.
    int width = -1;
    int height = -1;
    std::vector<plat::Rgb> colours;
};

// The text giftext printed stays in `output`, for the caller to show beside a failed check.
GifText ReadGifText(const std::string& path, std::string& output)
{
    GifText out;
    if (lvtest::RunCommand("giftext -c " + lvtest::ShellQuote(path), output) != 0)
        return out;
    std::smatch m;
    if (std::regex_search(output, m, std::regex(R"(Screen Size - Width = (\d+), Height = (\d+))"))) {
        out.width = std::stoi(m[1]);
        out.height = std::stoi(m[2]);
    }
    // One entry of the colour map: its index, then red, green and blue as two hex digits each, as
    // in "3: ffh 80h 00h". An entry is found wherever it stands in a line.
    const std::regex entry(R"((\d+): ([0-9a-fA-F]{2})h ([0-9a-fA-F]{2})h ([0-9a-fA-F]{2})h)");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), entry); it != std::sregex_iterator();
         ++it) {
        // Entries are taken only while their indices count up from 0 without a gap. After four
        // colours the next must be numbered 4; a list that starts again at 0 ends the reading, so
        // a second map is not appended to the first.
        if (std::stoul((*it)[1]) != out.colours.size())
            break;
        out.colours.push_back(plat::MakeRgb(std::stoi((*it)[2], nullptr, 16), std::stoi((*it)[3], nullptr, 16),
                                            std::stoi((*it)[4], nullptr, 16)));
    }
    return out;
}

class ImageFileTest : public ::testing::Test {
protected:
    void SetUp() override { lvtest::OffscreenBackend(); }
    lvtest::TempFolder dir;
};

TEST_F(ImageFileTest, ThePatternInEveryFormatReopensAtItsSizeAndTheGifKeepsItsColours)
{
    const plat::Picture pattern = pattern::Make();
    const QImage& original = pattern.Native();
    // For a person to look at.
    const std::filesystem::path shots = std::filesystem::path(LV_BINARY_DIR) / "screenshots";
    // A folder left by an earlier run is no error here.
    std::filesystem::create_directories(shots);
    ASSERT_TRUE(pattern.SavePng((shots / "test_pattern.png").string()));

    // Upper-case extensions name the same formats.
    for (const char* name : {"pattern.bmp", "pattern.JPG", "pattern.jpeg", "pattern.gif", "pattern.Png"}) {
        const std::string path = dir.File(name);
        std::string why;
        ASSERT_TRUE(plat::SaveImageFile(pattern, path, &why)) << name << ": " << why;
        QImage back(QString::fromStdString(path));
        ASSERT_FALSE(back.isNull()) << name;
        EXPECT_EQ(back.width(), pattern::kWidth) << name;
        EXPECT_EQ(back.height(), pattern::kHeight) << name;
        back = back.convertToFormat(QImage::Format_RGB32);
        // JPEG is lossy, so its channels may be off by less than 3 levels on average. The other
        // formats must be exact: the differences are summed as absolute values, so a mean of 0.0
        // means that no channel of any pixel differs.
        if (plat::ImageFormatOf(name) == plat::ImageFormat::Jpeg)
            EXPECT_LT(MeanError(back, original), 3.0) << name;
        else
            EXPECT_EQ(MeanError(back, original), 0.0) << name;
    }
    // The files are what their names say, not PNGs under other names.
    EXPECT_EQ(lvtest::ReadWholeFile(dir.File("pattern.bmp")).substr(0, 2), "BM");
    EXPECT_EQ(lvtest::ReadWholeFile(dir.File("pattern.JPG")).substr(0, 3), "\xff\xd8\xff");
    EXPECT_EQ(lvtest::ReadWholeFile(dir.File("pattern.gif")).substr(0, 3), "GIF");

    // giflib's own reader: the screen size, and a colour table of the
    // picture's exact colours (padded to a power of two).
    std::string output;
    const GifText gif = ReadGifText(dir.File("pattern.gif"), output);
    EXPECT_EQ(gif.width, pattern::kWidth) << output;
    EXPECT_EQ(gif.height, pattern::kHeight) << output;
    const std::set<plat::Rgb> colours = Colours(original);
    // A GIF colour table holds at most 256 entries; with more colours the exact comparison below
    // could not hold.
    ASSERT_LE(colours.size(), 256u);
    // Must stop the test when it fails: the next check steps `colours.size()` entries into the
    // vector, which would run past the end of a shorter table.
    ASSERT_GE(gif.colours.size(), colours.size()) << output;
    // Compared as sets, so the order of the entries is free, but the picture's colours must fill
    // the front of the table, each once, with the padding behind them.
    EXPECT_EQ(std::set<plat::Rgb>(gif.colours.begin(), gif.colours.begin() + colours.size()), colours);
    // The smallest power of two, from 2 up, that holds the colours: 5 colours go 2, 4, 8 and
    // expect a table of 8, while exactly 4 stay at 4.
    std::size_t table = 2;
    while (table < colours.size())
        table *= 2;
    EXPECT_EQ(gif.colours.size(), table);
}

TEST_F(ImageFileTest, AGifOfMoreThan256ColoursGetsAReducedPalette)
{
    plat::Picture ramp(300, 200);
    // Red runs from 0 to 255 over the 300 columns (x = 299 gives 299 * 255 / 299 = 255) and green
    // takes 200 different values down the rows, which makes 256 * 200 = 51200 colours.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            ramp.Native().setPixel(x, y, 0xff000000u | plat::MakeRgb(x * 255 / 299, y * 255 / 199, 128));
    ASSERT_GT(Colours(ramp.Native()).size(), 256u);
    const std::string path = dir.File("ramp.gif");
    std::string why;
    ASSERT_TRUE(plat::SaveImageFile(ramp, path, &why)) << why;
    std::string output;
    const GifText gif = ReadGifText(path, output);
    EXPECT_EQ(gif.width, 300) << output;
    EXPECT_EQ(gif.height, 200) << output;
    EXPECT_LE(gif.colours.size(), 256u) << output;
    QImage back(QString::fromStdString(path));
    ASSERT_FALSE(back.isNull());
    // With so many colours mapped to one table the pixels cannot all be exact, so only the mean
    // error is bounded.
    EXPECT_LT(MeanError(back.convertToFormat(QImage::Format_RGB32), ramp.Native()), 8.0);
}

TEST_F(ImageFileTest, FailuresComeWithTheirReasonAndLeaveNoFile)
{
    const plat::Picture picture(8, 8);
    std::string why;
    EXPECT_FALSE(plat::SaveImageFile(picture, dir.File("plot.tif"), &why));
    EXPECT_NE(why.find("plot.tif"), std::string::npos) << why;
    EXPECT_FALSE(plat::SaveImageFile(picture, dir.File("plot"), &why));
    // The dot belongs to the folder's name; the file name itself has no extension, so there is no
    // format.
    EXPECT_EQ(plat::ImageFormatOf(dir.File("dotted.folder/plot")), std::nullopt);

    for (const char* name : {"plot.bmp", "plot.jpg", "plot.gif", "plot.png"}) {
        // Emptied before each save, so a reason found afterwards comes from this save and not from
        // the one before.
        why.clear();
        const std::string path = dir.File("missing/") + name;
        EXPECT_FALSE(plat::SaveImageFile(picture, path, &why)) << name;
        EXPECT_FALSE(why.empty()) << name;
        EXPECT_FALSE(std::filesystem::exists(path)) << name;
    }
    why.clear();
    EXPECT_FALSE(plat::SaveImageFile(plat::Picture(), dir.File("empty.png"), &why));
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.File("empty.png")));
    // A folder in the file's place is left alone.
    std::filesystem::create_directory(dir.File("taken.png"));
    EXPECT_FALSE(plat::SaveImageFile(picture, dir.File("taken.png"), &why));
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("taken.png")));
}

// A save that fails, before its first byte (the new file beside it cannot be
// made) or in the middle (the disk is full), leaves the picture saved
// before whole, and says why in the system's words, whatever the format.
TEST_F(ImageFileTest, ASaveThatFailsLeavesThePictureItWouldReplace)
{
    const plat::Picture before = pattern::Make();
    // Larger than a writer's buffer: the full disk stops the format's own
    // writer, not only the last flush.
    const plat::Picture after(400, 300);
    for (const char* name : {"plot.bmp", "plot.jpg", "plot.gif", "plot.png"}) {
        const std::string path = dir.File(name);
        ASSERT_TRUE(plat::SaveImageFile(before, path)) << name;
        // The exact bytes of the earlier file, to which every failed save below is compared.
        const std::string whole = lvtest::ReadWholeFile(path);
        lvtest::WithEachFailingWrite(path, 16, [&](const std::string& how) {
            std::string why;
            EXPECT_FALSE(plat::SaveImageFile(after, path, &why)) << name << ", " << how;
            // The expected reason depends on the kind of failure: EFBIG for the one called "the
            // disk full", ENOSPC for the others. It is searched for within `why`, which may say
            // more.
            const std::string reason = std::strerror(how == "the disk full" ? EFBIG : ENOSPC);
            EXPECT_NE(why.find(reason), std::string::npos) << name << ", " << how << ": " << why;
            EXPECT_EQ(lvtest::ReadWholeFile(path), whole) << name << ", " << how;
        });
    }
    // The folder may hold just the four pictures: a partly written file left beside them would
    // show up as an extra name.
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"plot.bmp", "plot.gif", "plot.jpg", "plot.png"}));
}

// Written in place (the picture has a second hard link), a write that fails
// leaves the picture saved before; a save whose folder cannot be synced
// after the picture took its place says that it is there.
TEST_F(ImageFileTest, ASaveInPlaceThatFailsLeavesThePictureAndOneNotSyncedSaysItIsThere)
{
    using Step = plat::FileReplacement::Step;
    const plat::Picture before = pattern::Make();
    const plat::Picture after(64, 48);
    for (const char* name : {"plot.bmp", "plot.gif"}) {
        for (const bool inPlace : {true, false}) {
            SCOPED_TRACE(std::string(name) + (inPlace ? ", in place" : ""));
            const std::string path = dir.File(name), link = dir.File("link");
            // Saved anew in each pass, since the pass that is not in place ends with the other
            // picture in the file.
            ASSERT_TRUE(plat::SaveImageFile(before, path));
            const std::string whole = lvtest::ReadWholeFile(path);
            if (inPlace)
                ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
            // The probe's result stands for the error of the step: EIO fails the chosen one, 0
            // lets the others go on. With a second link the writing into the existing file fails,
            // without one the syncing of the folder after the replacement.
            plat::FileReplacement::SetProbe([inPlace](Step step, const std::string&, int) {
                return step == (inPlace ? Step::WriteIn : Step::SyncFolder) ? EIO : 0;
            });
            std::string why;
            EXPECT_FALSE(plat::SaveImageFile(after, path, &why));
            // Taken away right after the save, so that the saves of the next pass do not fail too.
            plat::FileReplacement::SetProbe(nullptr);
            if (inPlace) {
                EXPECT_EQ(why, std::strerror(EIO));
                EXPECT_EQ(lvtest::ReadWholeFile(path), whole);
                // Both names lead to the same file, so the earlier picture must be whole under
                // each.
                EXPECT_EQ(lvtest::ReadWholeFile(link), whole);
                // The second link has to go before the next pass: that one needs a file with a
                // single name, and ::link would fail on a name already taken.
                ASSERT_EQ(::unlink(link.c_str()), 0);
            } else {
                EXPECT_EQ(why, std::string(std::strerror(EIO)) +
                                   "; the picture is in the file, but may not survive a power cut");
                // The save returned false, yet the new picture is already in place, as its message
                // says.
                EXPECT_NE(lvtest::ReadWholeFile(path), whole);
            }
        }
    }
}

TEST_F(ImageFileTest, AnImageIsNeverWrittenThroughALinkNorIntoADevice)
{
    const plat::Picture picture(8, 8);
    const std::string victim = dir.File("victim.txt");
    {
        std::FILE* f = std::fopen(victim.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("keep me\n", f);
        std::fclose(f);
    }
    // Gives the whole content, or an empty string when the file cannot be opened, which then
    // differs from the expected text. `c` is an int so that EOF stays distinct from a byte 0xff.
    auto text = [](const std::string& path) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        std::string s;
        for (int c; f && (c = std::fgetc(f)) != EOF;)
            s += static_cast<char>(c);
        if (f)
            std::fclose(f);
        return s;
    };
    for (const char* name : {"plot.bmp", "plot.jpg", "plot.gif", "plot.png"}) {
        SCOPED_TRACE(name);
        // The link keeps the picture's extension, so the format is known and the refusal is due to
        // the link.
        const std::string link = dir.File(std::string("link ") + name);
        std::filesystem::create_symlink(victim, link);
        std::string why;
        EXPECT_FALSE(plat::SaveImageFile(picture, link, &why));
        EXPECT_EQ(why, "it is a symbolic link, and nothing is written through a link");
        // The link must still be a link: a new file moved over its name would spare the victim but
        // replace the link.
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(text(victim), "keep me\n");
    }
    if (std::filesystem::exists("/dev/null")) {
        std::string why;
        // The format is passed explicitly because this path has no extension to take it from.
        EXPECT_FALSE(plat::SaveImageFile(picture, "/dev/null", plat::ImageFormat::Png, &why));
        EXPECT_EQ(why, "it is a device, not a regular file");
        EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    }
}

} // namespace
