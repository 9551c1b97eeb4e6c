// Renders a Markdown document into a PDF with Qt's own text layout and PDF
// writer, so the user guide needs no tool chain beyond the one that builds
// the program.
//
// The pages are A4 with 2 cm margins and a page number at the foot. Each
// second-level heading (a chapter) starts a page; a contents list with one
// line and page number per chapter stands before the first. Pictures the
// document names (`![text](images/x.png)`) are read relative to the
// document's folder and scaled down to the text width (and most of the page
// height), never up. A picture that cannot be read is named in a warning and
// in the text instead; the document is still written, so a guide whose
// screenshots are not there yet still builds.
//
// Usage: render_document <in.md> <out.pdf> <title>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QUrl>
#include <QAbstractTextDocumentLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr double kImageUnitsPerInch = 96.0;
constexpr double kMillimetresPerInch = 25.4;
constexpr double kMarginMillimetres = 20.0;

struct Picture {
    int position = 0; // of the image character in the document
    QString name;     // as the document names it
};

std::vector<Picture> FindPictures(const QTextDocument& doc)
{
    std::vector<Picture> found;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Neighbouring pictures of one name share a fragment, one
            // character each.
            if (fragment.isValid() && fragment.charFormat().isImageFormat())
                for (int i = 0; i < fragment.length(); ++i)
                    found.push_back({fragment.position() + i, fragment.charFormat().toImageFormat().name()});
        }
    }
    return found;
}

// Loads every picture as a document resource and gives it a size that fits
// `maxWidth` x `maxHeight` (picture units). Returns how many could not be
// read; those are replaced by a line that names them.
int PlacePictures(QTextDocument& doc, const QDir& folder, double maxWidth, double maxHeight)
{
    int missing = 0;
    std::vector<Picture> pictures = FindPictures(doc);
    // From the end, so replacing one keeps the positions of those before it.
    std::reverse(pictures.begin(), pictures.end());
    for (const Picture& p : pictures) {
        const QUrl url(p.name);
        const QString path = url.isRelative() ? folder.filePath(url.path()) : url.toLocalFile();
        QImage image(path);
        QTextCursor cursor(&doc);
        cursor.setPosition(p.position);
        cursor.setPosition(p.position + 1, QTextCursor::KeepAnchor);
        if (image.isNull()) {
            std::fprintf(stderr, "render_document: warning: cannot read the picture %s\n",
                         qPrintable(QDir::toNativeSeparators(path)));
            cursor.insertText(QString("[picture not found: %1]").arg(p.name));
            ++missing;
            continue;
        }
        doc.addResource(QTextDocument::ImageResource, QUrl(p.name), image);
        const double scale = std::min({1.0, maxWidth / image.width(), maxHeight / image.height()});
        QTextImageFormat format = cursor.charFormat().toImageFormat();
        format.setName(p.name);
        format.setWidth(std::floor(image.width() * scale));
        format.setHeight(std::floor(image.height() * scale));
        cursor.setCharFormat(format);
    }
    return missing;
}

struct Chapter {
    QString title;
    int block = 0; // block number of its heading
};

// The second-level headings, in order.
std::vector<Chapter> FindChapters(const QTextDocument& doc)
{
    std::vector<Chapter> chapters;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        if (block.blockFormat().headingLevel() == 2)
            chapters.push_back({block.text(), block.blockNumber()});
    return chapters;
}

// Inserts "Contents" and one line per chapter before the first chapter, each
// line "title<tab>page" with the page number right-aligned at `tabStop`
// (picture units, as tab stops are). The page numbers are placeholders of the
// width the real ones will have; returns the block number of the first line.
int InsertContents(QTextDocument& doc, const std::vector<Chapter>& chapters, double tabStop)
{
    const QTextBlock first = doc.findBlockByNumber(chapters.front().block);
    // "Contents" looks like the chapters' headings but stays on the title's
    // page.
    QTextBlockFormat headingFormat = first.blockFormat();
    headingFormat.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
    const QTextCharFormat headingChars =
        first.begin().atEnd() ? first.charFormat() : first.begin().fragment().charFormat();
    QTextBlockFormat lineFormat;
    lineFormat.setTabPositions({QTextOption::Tab(tabStop, QTextOption::RightTab)});
    lineFormat.setTopMargin(0);
    lineFormat.setBottomMargin(2);

    QTextCursor cursor(first);
    cursor.insertBlock();
    cursor.movePosition(QTextCursor::PreviousBlock);
    cursor.setBlockFormat(headingFormat);
    cursor.insertText("Contents", headingChars);
    const int firstLine = cursor.block().blockNumber() + 1;
    for (const Chapter& c : chapters) {
        cursor.insertBlock(lineFormat, QTextCharFormat());
        cursor.insertText(c.title + "\t000", QTextCharFormat());
    }
    return firstLine;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <in.md> <out.pdf> <title>\n", argv[0]);
        return 2;
    }
    // A build machine may have no display: the document needs fonts only.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    const QString markdown = QString::fromUtf8(in.readAll());
    const QDir folder = QFileInfo(in).absoluteDir();

    const QString outName = QString::fromLocal8Bit(argv[2]);
    QPdfWriter pdf(outName);
    pdf.setTitle(QString::fromUtf8(argv[3]));
    pdf.setCreator("Lumivra");
    // The whole sheet: the margins are the document's own (below), so the
    // page number can sit inside the lower one.
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                  QPageLayout::Millimeter));
    pdf.setResolution(300);

    QTextDocument doc;
    doc.setBaseUrl(QUrl::fromLocalFile(folder.absolutePath() + "/"));
    doc.setMetaInformation(QTextDocument::DocumentTitle, QString::fromUtf8(argv[3]));
    QFont font("DejaVu Sans", 10);
    // No ligatures: "fi" stays two letters, so a search of the PDF for
    // "file" finds it.
    font.setStyleStrategy(QFont::PreferNoShaping);
    doc.setDefaultFont(font);
    doc.setMarkdown(markdown);

    // Laid out on the PDF's own pages (device pixels), so the page of every
    // heading is known before printing.
    doc.documentLayout()->setPaintDevice(&pdf);
    const double dpi = pdf.logicalDpiY();
    const double margin = kMarginMillimetres / kMillimetresPerInch * dpi;
    // Lengths in the document's formats (margins, tab stops, picture sizes)
    // are in units of 1/96 inch; the layout scales them to the device.
    const double toImageUnits = kImageUnitsPerInch / dpi;
    QTextFrameFormat frame = doc.rootFrame()->frameFormat();
    frame.setMargin(margin * toImageUnits);
    doc.rootFrame()->setFrameFormat(frame);
    const QSizeF page(pdf.width(), pdf.height());
    doc.setPageSize(page);

    const double textWidth = page.width() - 2 * margin;
    const double textHeight = page.height() - 2 * margin;
    // Less than the text height: the chapter's heading and first lines share
    // the page with the tallest picture.
    const int missing = PlacePictures(doc, folder, textWidth * toImageUnits, 0.7 * textHeight * toImageUnits);

    const std::vector<Chapter> chapters = FindChapters(doc);
    // Every chapter starts a page, so its picture (which follows its heading)
    // is never split across two.
    for (const Chapter& c : chapters) {
        QTextCursor cursor(doc.findBlockByNumber(c.block));
        QTextBlockFormat format = cursor.blockFormat();
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        cursor.setBlockFormat(format);
    }
    if (!chapters.empty()) {
        // Just inside the right edge: a tab at the edge itself would wrap.
        const int firstLine = InsertContents(doc, chapters, 0.98 * textWidth * toImageUnits);
        const int inserted = static_cast<int>(chapters.size()) + 1;
        for (std::size_t i = 0; i < chapters.size(); ++i) {
            const QTextBlock heading = doc.findBlockByNumber(chapters[i].block + inserted);
            if (heading.text() != chapters[i].title) {
                std::fprintf(stderr, "%s: the contents lost track of \"%s\"\n", argv[0], qPrintable(chapters[i].title));
                return 1;
            }
            const QRectF where = doc.documentLayout()->blockBoundingRect(heading);
            const int pageNumber = static_cast<int>(where.top() / page.height()) + 1;
            QTextBlock line = doc.findBlockByNumber(firstLine + static_cast<int>(i));
            QTextCursor cursor(line);
            cursor.movePosition(QTextCursor::EndOfBlock);
            cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
            cursor.insertText(chapters[i].title + "\t" + QString::number(pageNumber));
        }
    }

    // Pages drawn one by one rather than through print(): print() would let
    // the PDF writer store screenshots as JPEG, which blurs their text.
    {
        QPainter painter(&pdf);
        painter.setRenderHint(QPainter::LosslessImageRendering);
        QFont footFont = font;
        footFont.setPointSize(9);
        const int pages = doc.pageCount();
        for (int i = 0; i < pages; ++i) {
            if (i > 0)
                pdf.newPage();
            const QRectF shown(0, i * page.height(), page.width(), page.height());
            painter.save();
            painter.translate(0, -shown.top());
            painter.setClipRect(shown);
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = shown;
            doc.documentLayout()->draw(&painter, context);
            painter.restore();
            painter.setFont(footFont);
            painter.drawText(QRectF(margin, page.height() - margin, textWidth, margin / 2),
                             Qt::AlignHCenter | Qt::AlignVCenter, QString::number(i + 1));
        }
    }
    if (QFileInfo(outName).size() == 0) {
        std::fprintf(stderr, "%s: nothing written to %s\n", argv[0], argv[2]);
        return 1;
    }
    if (missing > 0)
        std::fprintf(stderr, "%s: %d picture(s) could not be read\n", argv[0], missing);
    return 0;
}
