// Renders a Markdown document into a PDF with Qt's own text layout and PDF
// writer, so the user guide needs no tool chain beyond the one that builds
// the program. Images the document names are looked up beside it.
//
// Usage: render_document <in.md> <out.pdf> <title>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <QUrl>

#include <cstdio>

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

    QTextDocument doc;
    doc.setBaseUrl(QUrl::fromLocalFile(QFileInfo(in).absolutePath() + "/"));
    doc.setMetaInformation(QTextDocument::DocumentTitle, QString::fromUtf8(argv[3]));
    QFont font("DejaVu Sans", 10);
    // No ligatures: "fi" stays two letters, so a search of the PDF for
    // "file" finds it.
    font.setStyleStrategy(QFont::PreferNoShaping);
    doc.setDefaultFont(font);
    doc.setMarkdown(markdown);

    const QString outName = QString::fromLocal8Bit(argv[2]);
    {
        QPdfWriter pdf(outName);
        pdf.setTitle(QString::fromUtf8(argv[3]));
        pdf.setCreator("Lumivra");
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                                      QPageLayout::Millimeter));
        pdf.setResolution(300);
        // print() lays the document out on the writer's pages, with page
        // numbers at the foot.
        doc.print(&pdf);
    }
    if (QFileInfo(outName).size() == 0) {
        std::fprintf(stderr, "%s: nothing written to %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
