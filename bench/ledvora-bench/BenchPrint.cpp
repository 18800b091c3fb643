// The invoice book of 10,000 invoices laid out and written to PDF by the report engine, against
// drawing the same strings and frames at the same positions straight on a QPdfWriter.
#include "Measure.h"

#include "ReportFixture.h"
#include "print/ReportRenderer.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <algorithm>

namespace {

constexpr int kInvoices = 10000;
constexpr int kRuns = 3;

void drawRaw(const ReportDocument &doc, const QString &path)
{
    QPdfWriter pdf(path);
    pdf.setResolution(600);
    pdf.setPageLayout(doc.pageLayout());
    QPainter p(&pdf);
    const qreal s = 600 / 25.4;
    auto px = [s](const QRectF &r) { return QRectF(r.x() * s, r.y() * s, r.width() * s, r.height() * s); };
    for (int i = 0; i < doc.pages.size(); ++i) {
        if (i > 0)
            pdf.newPage();
        for (const ReportItem &it : doc.pages[i].items) {
            if (it.frame) {
                p.setPen(QPen(Qt::black, it.frameWidth * s));
                const QRectF r = px(it.rect);
                p.drawLine(r.bottomLeft(), r.bottomRight());
                p.setPen(Qt::black);
            }
            p.setFont(doc.fonts[it.font]);
            for (int l = 0; l < it.lines.size(); ++l)
                if (!it.lines[l].isEmpty())
                    p.drawText(px(it.lineRect(l)), int(it.align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, it.lines[l]);
        }
    }
}

const RegisterMeasure printBook{"print-book", "the invoice book of 10,000 invoices to PDF, against drawing the same strings on a QPdfWriter", [] {
    auto f = ReportFixture::faktury(kInvoices);
    Report book;
    book.setTemplate(ReportFixture::loadTemplate(QStringLiteral("kniha-faktur.xml")));
    book.setGetValue(ReportFixture::knihaFakturValues(*f));
    book.bindDataSet(QStringLiteral("Faktury"), f.get());
    QTemporaryDir dir;
    double ours = 1e300, raw = 1e300, layout = 1e300;
    ReportDocument doc;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        doc = book.prepare();
        layout = std::min(layout, t.nsecsElapsed() / 1e6);
        ReportRenderer::writePdf(doc, dir.filePath(QStringLiteral("ours.pdf")));
        ours = std::min(ours, t.nsecsElapsed() / 1e6);
        t.restart();
        drawRaw(doc, dir.filePath(QStringLiteral("raw.pdf")));
        raw = std::min(raw, t.nsecsElapsed() / 1e6);
    }
    qint64 items = 0;
    for (const ReportPageModel &p : doc.pages)
        items += p.items.size();
    report(QStringLiteral("print-book"), ours, raw,
           QStringLiteral("invoices=%1 pages=%2 objects=%3 layout=%4ms goal=1.5")
               .arg(kInvoices)
               .arg(doc.pages.size())
               .arg(items)
               .arg(layout, 0, 'f', 0));
}};

} // namespace
