// Writes the user manual as a PDF: the Czech text of navod.html with screenshots of the main window
// taken offscreen over a small book.   ledvora-navod <output.pdf>
#include "MainWinFixture.h"

#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTabWidget>
#include <QTextDocument>
#include <QUrl>
#include <cstdio>

namespace {

QImage snapshot(QWidget &w)
{
    // Handling one event can post others, such as a layout change followed by a repaint, so a
    // single pass could catch the window half drawn.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    // RGB888 has no alpha channel, so the picture goes into the PDF fully opaque.
    return w.grab().toImage().scaledToWidth(900, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB888);
}

} // namespace

int main(int argc, char **argv)
{
    // Must precede QApplication, which picks its platform plugin while it is constructed; this way
    // no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: ledvora-navod <output.pdf>\n");
        return 2;
    }
    ScriptedDialogs dialogs;
    // Set before the fixture starts, so that questions raised during the start are answered as
    // well.
    dialogs.answerAlways(Dialogs::Answer::No);
    MainWinFixture fixture;
    if (!fixture.start(QStringLiteral("sqlite"))) {
        std::fprintf(stderr, "ledvora-navod: the book did not start\n");
        return 1;
    }
    TFMain &w = *fixture.w;
    w.resize(1280, 860);
    w.show();
    const QImage okno = snapshot(w);
    // The first picture is already taken, so switching the tab affects only the second.
    if (auto *pc = w.findChild<QTabWidget *>(QStringLiteral("pc")))
        pc->setCurrentIndex(1);
    const QImage polozky = snapshot(w);

    QFile text(QStringLiteral(LEDVORA_NAVOD_TEXT));
    if (!text.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "ledvora-navod: %s\n", qPrintable(text.errorString()));
        return 1;
    }
    QPdfWriter pdf(QString::fromLocal8Bit(argv[1]));
    pdf.setTitle(QStringLiteral("Ledvora – návod k programu"));
    pdf.setCreator(QStringLiteral("Ledvora"));
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 18, 18, 18),
                                  QPageLayout::Millimeter));
    pdf.setResolution(150);
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    const qreal width = 800; // text width in document pixels; screenshots fit it
    // The resource names must equal the image sources used in the HTML, or the pictures will be
    // missing. They are registered before setHtml() so that the layout finds them with their
    // sizes.
    doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("okno.png")), okno.scaledToWidth(int(width), Qt::SmoothTransformation));
    doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("polozky.png")), polozky.scaledToWidth(int(width), Qt::SmoothTransformation));
    doc.setHtml(QString::fromUtf8(text.readAll()));
    // Keeps the A4 ratio: 800 wide gives a height of about 1131, and printing scales that page to
    // the paper.
    doc.setPageSize(QSizeF(width, width * 297.0 / 210.0));
    doc.print(&pdf);
    return 0;
}
