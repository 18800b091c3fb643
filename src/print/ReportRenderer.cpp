#include "print/ReportRenderer.h"

#include "app/Exception.h"
#include "app/ProgressWindow.h"
#include "print/QrKod.h"
#include "print/ReportMetrics.h"
#include "print/ReportTemplate.h"
#include "print/export/AtomicFileWriter.h"
#include "print/export/ExportFile.h"

#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace {

void paintPages(const ReportDocument &doc, QPagedPaintDevice &device, QPainter &painter)
{
    for (int i = 0; i < doc.pages.size(); ++i) {
        if (i > 0)
            device.newPage();
        ReportRenderer::renderPage(doc, i, painter);
    }
}

QString escaped(QString s)
{
    return s.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
}

// Black modules on white, the quiet zone of four modules inside the square.
void drawQr(QPainter &painter, const QRectF &square, const QString &text)
{
    const QrKod kod = QrKod::encode(text);
    if (kod.isEmpty())
        return;
    const int n = kod.size() + 2 * QrKod::kQuietZone;
    const qreal module = qMin(square.width(), square.height()) / n;
    painter.save();
    painter.fillRect(square, Qt::white);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (int y = 0; y < kod.size(); ++y)
        for (int x = 0; x < kod.size(); ++x)
            if (kod.dark(x, y))
                painter.drawRect(QRectF(square.left() + (x + QrKod::kQuietZone) * module,
                                        square.top() + (y + QrKod::kQuietZone) * module, module, module));
    painter.restore();
}

} // namespace

void ReportRenderer::renderPage(const ReportDocument &doc, int page, QPainter &painter)
{
    const QPaintDevice *device = painter.device();
    const qreal sx = device->logicalDpiX() / 25.4, sy = device->logicalDpiY() / 25.4;
    auto px = [sx, sy](const QRectF &mm) { return QRectF(mm.x() * sx, mm.y() * sy, mm.width() * sx, mm.height() * sy); };
    int font = -1;
    for (const ReportItem &it : doc.pages.at(page).items) {
        if (it.qr) {
            drawQr(painter, px(it.rect), it.lines.value(0));
            continue;
        }
        if (it.frame) {
            painter.setPen(QPen(Qt::black, it.frameWidth * sx, Qt::SolidLine, Qt::SquareCap));
            const QRectF r = px(it.rect);
            if (it.frame & ReportTextObject::Left)
                painter.drawLine(r.topLeft(), r.bottomLeft());
            if (it.frame & ReportTextObject::Top)
                painter.drawLine(r.topLeft(), r.topRight());
            if (it.frame & ReportTextObject::Right)
                painter.drawLine(r.topRight(), r.bottomRight());
            if (it.frame & ReportTextObject::Bottom)
                painter.drawLine(r.bottomLeft(), r.bottomRight());
            painter.setPen(Qt::black);
        }
        if (font != it.font) {
            font = it.font;
            painter.setFont(ReportMetrics::textFont(doc.fonts.value(font)));
            painter.setPen(Qt::black);
        }
        const int flags = int(it.align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine;
        const qreal bottom = it.rect.bottom() - it.padding + 0.01;
        for (int i = 0; i < it.lines.size(); ++i) {
            const QRectF line = it.lineRect(i);
            if (line.bottom() > bottom && i > 0)
                break; // cut at the object's box
            if (!it.lines[i].isEmpty())
                painter.drawText(px(line), flags, it.lines[i]);
        }
    }
}

namespace {

// The printer set to the document's pages, the painter begun on it.
void beginPrint(const ReportDocument &doc, QPrinter &printer, QPainter &painter)
{
    printer.setFullPage(true);
    printer.setPageLayout(doc.pageLayout());
    printer.setDocName(doc.title);
    if (!painter.begin(&printer))
        throw Exception(QStringLiteral("Tiskovou sestavu „%1“ nelze vytisknout: tiskárna %2 tisk nepřijala.")
                            .arg(doc.title, printer.printerName()));
}

} // namespace

void ReportRenderer::print(const ReportDocument &doc, QPrinter &printer, ProgressWindow *progress)
{
    QPainter painter;
    beginPrint(doc, printer, painter);
    if (!progress) {
        paintPages(doc, printer, painter);
        painter.end();
        return;
    }
    struct Hide
    {
        ProgressWindow *w;
        ~Hide() { w->hide(); }
    } hide{progress};
    for (int i = 0; i < doc.pages.size(); ++i) {
        progress->setText(QStringLiteral("Tisknu tiskovou sestavu %1: strana %2 z %3").arg(doc.title).arg(i + 1).arg(doc.pages.size()));
        progress->showAndPaint();
        if (progress->cancelRequested()) {
            printer.abort();
            throw EAbort();
        }
        if (i > 0)
            printer.newPage();
        renderPage(doc, i, painter);
    }
    painter.end();
}

void ReportRenderer::printMarked(const ReportDocument &doc, QPrinter &printer, int highlightPage, int highlight)
{
    QPainter painter;
    beginPrint(doc, printer, painter);
    for (int i = 0; i < doc.pages.size(); ++i) {
        if (i > 0)
            printer.newPage();
        renderPage(doc, i, painter);
        if (i != highlightPage || highlight < 0 || highlight >= doc.pages[i].items.size())
            continue;
        const QRectF mm = doc.pages[i].items[highlight].rect;
        const qreal sx = printer.logicalDpiX() / 25.4, sy = printer.logicalDpiY() / 25.4;
        painter.fillRect(QRectF(mm.x() * sx, mm.y() * sy, mm.width() * sx, mm.height() * sy), QColor(255, 200, 0, 110));
    }
    painter.end();
}

void ReportRenderer::writePdf(const ReportDocument &doc, const QString &path)
{
    if (path.trimmed().isEmpty())
        throw EExportFile(QStringLiteral("Není zadán název souboru."));
    AtomicFileWriter file(path);
    file.begin();
    writePdf(doc, file, path);
    file.commit();
}

void ReportRenderer::writePdf(const ReportDocument &doc, QIODevice &device, const QString &name)
{
    QPdfWriter pdf(&device);
    pdf.setResolution(600);
    pdf.setTitle(doc.title);
    pdf.setCreator(QStringLiteral("Ledvora"));
    pdf.setPageLayout(doc.pageLayout());
    QPainter painter;
    if (!painter.begin(&pdf))
        throw EExportFile(AtomicFileWriter::message(name, 0, QFileInfo::exists(name)));
    paintPages(doc, pdf, painter);
    if (!painter.end())
        throw EExportFile(AtomicFileWriter::message(name, 0, QFileInfo::exists(name)));
}

QString ReportRenderer::textDump(const ReportDocument &doc)
{
    QString out;
    const QSizeF size = doc.pageSizeMm();
    out += QStringLiteral("report \"%1\" %2x%3 mm, %4 pages\n")
               .arg(escaped(doc.title))
               .arg(size.width(), 0, 'f', 1)
               .arg(size.height(), 0, 'f', 1)
               .arg(doc.pages.size());
    for (int i = 0; i < doc.fonts.size(); ++i) {
        const QFont &f = doc.fonts[i];
        out += QStringLiteral("font %1 \"%2\" %3%4%5\n")
                   .arg(i)
                   .arg(f.family())
                   .arg(f.pointSizeF())
                   .arg(f.bold() ? QStringLiteral(" bold") : QString())
                   .arg(f.italic() ? QStringLiteral(" italic") : QString());
    }
    for (int p = 0; p < doc.pages.size(); ++p) {
        out += QStringLiteral("page %1\n").arg(p + 1);
        for (const ReportItem &it : doc.pages[p].items) {
            QStringList lines;
            for (const QString &l : it.lines)
                lines << QLatin1Char('"') + escaped(l) + QLatin1Char('"');
            out += QStringLiteral("  %1%2 %3 %4x%5 f%6 %7\n")
                       .arg(it.qr ? QStringLiteral("qr ") : QString())
                       .arg(it.rect.x(), 0, 'f', 1)
                       .arg(it.rect.y(), 0, 'f', 1)
                       .arg(it.rect.width(), 0, 'f', 1)
                       .arg(it.rect.height(), 0, 'f', 1)
                       .arg(it.font)
                       .arg(lines.join(QLatin1Char(' ')));
        }
    }
    return out;
}
