// Printing: the print dialog's choice through the prompter, a document
// written to PDF, and the page read back as a picture by poppler's pdftoppm.
#include "common/RunCommand.h"
#include "common/TempFolder.h"
#include "platform/Gui.h"
#include "platform/Painter.h"
#include "platform/PrintJob.h"
#include "platform/Prompter.h"
#include "platform/QtPrompter.h"
#include "platform/UiThread.h"

#include "OffscreenApp.h"
#include "TestPattern.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPrintDialog>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <climits>
#include <filesystem>

namespace {

// A chart of 600 x 400 pixels: blue to its edges, the test pattern in its
// top-left corner.
constexpr int kChartWidth = 600, kChartHeight = 400;

void DrawChart(plat::Painter& p)
{
    p.FillRect({0, 0, kChartWidth, kChartHeight}, pattern::kBlue);
    pattern::Draw(p);
}

// The box of all pixels that are not (nearly) white.
plat::Rect InkBox(const QImage& page)
{
    plat::Rect box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QRgb c = page.pixel(x, y);
            if (qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240)
                continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x + 1);
            box.bottom = std::max(box.bottom, y + 1);
        }
    return box;
}

class PrintJobTest : public ::testing::Test {
protected:
    void SetUp() override { lvtest::OffscreenBackend(); }
    lvtest::TempFolder dir;
};

TEST_F(PrintJobTest, APlotPrintedToPdfIsCentredAtFiveInches)
{
    // The print dialog's answer, as the prompter gives it.
    plat::ScriptedPrompter prompter;
    plat::PrintSetup chosen;
    chosen.outputFile = dir.File("plot.pdf");
    prompter.PushPrintSetup(chosen);
    plat::PrintDialogRequest request;
    const std::optional<plat::PrintSetup> setup = prompter.PrintDialog(request);
    ASSERT_TRUE(setup.has_value());
    ASSERT_EQ(prompter.Calls().size(), 1u);
    EXPECT_EQ(prompter.Calls()[0].kind, plat::ScriptedPrompter::Call::Print);

    std::string why;
    std::unique_ptr<plat::PrintJob> job = plat::PrintJob::Start(*setup, "Lumivra Plot", &why);
    ASSERT_TRUE(job) << why;
    EXPECT_EQ(job->DpiX(), 600);
    EXPECT_EQ(job->DpiY(), 600);
    // A4 at 600 pixels per inch, the printable area inside it.
    // Qt keeps A4 in whole points (595 x 842).
    EXPECT_NEAR(job->PaperWidth(), 210 / 25.4 * 600, 5);
    EXPECT_NEAR(job->PaperHeight(), 297 / 25.4 * 600, 5);
    EXPECT_GE(job->OffsetX(), 0);
    EXPECT_LE(job->OffsetX() + job->PrintableWidth(), job->PaperWidth());
    // The larger side five inches long: 3000 x 2000 printer pixels.
    const double scale = std::min(5.0 * job->DpiX() / kChartWidth, 5.0 * job->DpiY() / kChartHeight);
    EXPECT_EQ(scale, 5.0);
    const plat::Rect viewport = plat::CentredViewport(kChartWidth, kChartHeight, scale, job->PrintableWidth(),
                                                      job->PrintableHeight());
    EXPECT_EQ(viewport.Width(), 3000);
    EXPECT_EQ(viewport.Height(), 2000);
    plat::Painter& p = job->GetPainter();
    p.SetMapping({0, 0, kChartWidth, kChartHeight}, viewport);
    DrawChart(p);
    const plat::Point offset{job->OffsetX(), job->OffsetY()};
    const int printableWidth = job->PrintableWidth(), printableHeight = job->PrintableHeight();
    ASSERT_TRUE(job->End(&why)) << why;
    job.reset();

    // The page as poppler renders it at 50 pixels per inch.
    std::string output;
    ASSERT_EQ(lvtest::RunCommand("pdftoppm -r 50 -png -singlefile " + lvtest::ShellQuote(dir.File("plot.pdf")) +
                                     " " + lvtest::ShellQuote(dir.File("page")),
                                 output),
              0)
        << output;
    const QImage page = QImage(QString::fromStdString(dir.File("page.png")), "PNG").convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(page.isNull());
    // For a person to look at.
    const std::filesystem::path shots = std::filesystem::path(LV_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(shots);
    page.save(QString::fromStdString((shots / "printed_page.png").string()), "PNG");
    EXPECT_NEAR(page.width(), 210 / 25.4 * 50, 1);
    EXPECT_NEAR(page.height(), 297 / 25.4 * 50, 1);
    const double toPage = 50.0 / 600.0;
    const plat::Rect ink = InkBox(page);
    EXPECT_NEAR(ink.Width(), 3000 * toPage, 2);
    EXPECT_NEAR(ink.Height(), 2000 * toPage, 2);
    // Centred on the printable area.
    EXPECT_NEAR((ink.left + ink.right) / 2.0, (offset.x + printableWidth / 2.0) * toPage, 1.5);
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, (offset.y + printableHeight / 2.0) * toPage, 1.5);
    // The drawing itself, five times as large: the middle of the red fill.
    const double x = (offset.x + viewport.left + 35 * scale) * toPage;
    const double y = (offset.y + viewport.top + 25 * scale) * toPage;
    const QRgb red = page.pixel(static_cast<int>(x), static_cast<int>(y));
    EXPECT_GT(qRed(red), 200);
    EXPECT_LT(qGreen(red), 60);
    EXPECT_LT(qBlue(red), 60);
}

TEST_F(PrintJobTest, AJobThatCannotStartSaysWhy)
{
    plat::PrintSetup setup;
    setup.outputFile = dir.File("missing/plot.pdf");
    std::string why;
    EXPECT_EQ(plat::PrintJob::Start(setup, "Lumivra Plot", &why), nullptr);
    EXPECT_NE(why.find("missing/plot.pdf"), std::string::npos) << why;

    setup.outputFile = dir.File("plot.pdf");
    setup.paperWidthMm = 0;
    why.clear();
    EXPECT_EQ(plat::PrintJob::Start(setup, "Lumivra Plot", &why), nullptr);
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.File("plot.pdf")));
}

TEST_F(PrintJobTest, TheQtPrintDialogAnswersAWorkerWithThePdfFileTheUserChose)
{
    plat::Gui::Install(&lvtest::OffscreenBackend());
    const std::string path = dir.File("chosen.pdf");
    bool pageRangeOffered = true;
    // Plays the user: prints to a PDF file instead of a printer.
    QTimer user;
    user.setInterval(5);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        pageRangeOffered = dialog->testOption(QAbstractPrintDialog::PrintPageRange);
        auto* printers = dialog->findChild<QComboBox*>("printers");
        auto* file = dialog->findChild<QLineEdit*>("filename");
        if (printers && file) {
            printers->setCurrentIndex(printers->count() - 1); // "Print to File (PDF)"
            file->setText(QString::fromStdString(path));
        }
        QMetaObject::invokeMethod(dialog, [dialog] { dialog->accept(); }, Qt::QueuedConnection);
    });
    user.start();
    plat::QtPrompter prompter;
    std::optional<plat::PrintSetup> setup;
    std::atomic<bool> done{false};
    plat::UiThread worker;
    ASSERT_TRUE(worker.Start({}));
    worker.Post([&] {
        setup = prompter.PrintDialog({});
        done = true;
    });
    EXPECT_TRUE(plat::Gui::PumpUntil([&] { return done.load(); }));
    user.stop();
    worker.PostQuit();
    worker.Join();
    plat::Gui::Uninstall();
    EXPECT_FALSE(pageRangeOffered);
    ASSERT_TRUE(setup.has_value());
    EXPECT_EQ(setup->outputFile, path);
    EXPECT_GT(setup->paperWidthMm, 100);
    EXPECT_GT(setup->resolution, 0);
}

TEST(PrintLayoutTest, CentredViewportTruncatesAndCentres)
{
    // 600 x 400 at five times on a printable area of 4800 x 6600.
    EXPECT_EQ(plat::CentredViewport(600, 400, 5.0, 4800, 6600), (plat::Rect{900, 2300, 3900, 4300}));
    // 3.333... times: sizes are truncated.
    EXPECT_EQ(plat::CentredViewport(300, 200, 10.0 / 3.0, 1000, 1000), (plat::Rect{0, 167, 1000, 833}));
}

} // namespace
