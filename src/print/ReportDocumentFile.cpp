#include "print/ReportDocumentFile.h"

#include "app/Exception.h"
#include "print/export/ExportFile.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

QString number(qreal v) { return QString::number(v, 'f', 3); }

void write(const ReportDocument &doc, QIODevice &file)
{
    QXmlStreamWriter w(&file);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("prepared-report"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    w.writeAttribute(QStringLiteral("title"), doc.title);
    w.writeAttribute(QStringLiteral("page"), QString::number(int(doc.pageSize.id())));
    w.writeAttribute(QStringLiteral("orientation"), doc.orientation == QPageLayout::Landscape ? QStringLiteral("landscape")
                                                                                            : QStringLiteral("portrait"));
    for (const QFont &f : doc.fonts) {
        w.writeEmptyElement(QStringLiteral("font"));
        w.writeAttribute(QStringLiteral("family"), f.family());
        w.writeAttribute(QStringLiteral("size"), number(f.pointSizeF()));
        w.writeAttribute(QStringLiteral("bold"), f.bold() ? QStringLiteral("1") : QStringLiteral("0"));
        w.writeAttribute(QStringLiteral("italic"), f.italic() ? QStringLiteral("1") : QStringLiteral("0"));
    }
    for (const ReportPageModel &p : doc.pages) {
        w.writeStartElement(QStringLiteral("p"));
        for (const ReportItem &it : p.items) {
            w.writeStartElement(QStringLiteral("i"));
            w.writeAttribute(QStringLiteral("r"), QStringList{number(it.rect.x()), number(it.rect.y()),
                                                              number(it.rect.width()), number(it.rect.height())}
                                                      .join(QLatin1Char(' ')));
            w.writeAttribute(QStringLiteral("f"), QString::number(it.font));
            w.writeAttribute(QStringLiteral("a"), QString::number(int(it.align)));
            w.writeAttribute(QStringLiteral("b"), QString::number(it.frame));
            w.writeAttribute(QStringLiteral("bw"), number(it.frameWidth));
            w.writeAttribute(QStringLiteral("pd"), number(it.padding));
            w.writeAttribute(QStringLiteral("lh"), number(it.lineHeight));
            if (it.qr)
                w.writeAttribute(QStringLiteral("k"), QStringLiteral("qr"));
            for (const QString &l : it.lines)
                w.writeTextElement(QStringLiteral("l"), l);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
}

} // namespace

void ReportDocumentFile::save(const ReportDocument &doc, const QString &path)
{
    writeExportFile(path, [&doc](QIODevice &file) { write(doc, file); });
}

ReportDocument ReportDocumentFile::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Soubor %1 nelze otevřít: %2").arg(path, file.errorString()));
    QXmlStreamReader r(&file);
    auto bad = [&](const QString &what) {
        return Exception(QStringLiteral("Soubor %1 není uložená tisková sestava (řádek %2: %3).")
                             .arg(path)
                             .arg(r.lineNumber())
                             .arg(what));
    };
    if (!r.readNextStartElement() || r.name() != QLatin1String("prepared-report")
        || r.attributes().value(QStringLiteral("version")) != QLatin1String("1"))
        throw bad(QStringLiteral("chybí prvek <prepared-report version=\"1\">"));
    ReportDocument doc;
    doc.title = r.attributes().value(QStringLiteral("title")).toString();
    doc.pageSize = QPageSize(QPageSize::PageSizeId(r.attributes().value(QStringLiteral("page")).toInt()));
    doc.orientation = r.attributes().value(QStringLiteral("orientation")) == QLatin1String("landscape")
        ? QPageLayout::Landscape
        : QPageLayout::Portrait;
    while (r.readNextStartElement()) {
        const QXmlStreamAttributes a = r.attributes();
        if (r.name() == QLatin1String("font")) {
            QFont f(a.value(QStringLiteral("family")).toString());
            f.setPointSizeF(qBound(1.0, a.value(QStringLiteral("size")).toDouble(), 200.0));
            f.setBold(a.value(QStringLiteral("bold")) == QLatin1String("1"));
            f.setItalic(a.value(QStringLiteral("italic")) == QLatin1String("1"));
            doc.fonts.append(f);
            r.skipCurrentElement();
        } else if (r.name() == QLatin1String("p")) {
            ReportPageModel page;
            while (r.readNextStartElement()) {
                if (r.name() != QLatin1String("i"))
                    throw bad(QStringLiteral("neznámý prvek <%1>").arg(r.name()));
                const QXmlStreamAttributes ia = r.attributes();
                ReportItem it;
                const QStringList rect = ia.value(QStringLiteral("r")).toString().split(QLatin1Char(' '));
                if (rect.size() != 4)
                    throw bad(QStringLiteral("chybná poloha objektu"));
                it.rect = QRectF(rect[0].toDouble(), rect[1].toDouble(), rect[2].toDouble(), rect[3].toDouble());
                it.font = ia.value(QStringLiteral("f")).toInt();
                if (it.font < 0 || it.font >= doc.fonts.size())
                    throw bad(QStringLiteral("neznámé písmo %1").arg(it.font));
                it.align = Qt::Alignment(ia.value(QStringLiteral("a")).toInt());
                it.frame = ia.value(QStringLiteral("b")).toInt();
                it.frameWidth = ia.value(QStringLiteral("bw")).toDouble();
                it.padding = ia.value(QStringLiteral("pd")).toDouble();
                it.lineHeight = ia.value(QStringLiteral("lh")).toDouble();
                it.qr = ia.value(QStringLiteral("k")) == QLatin1String("qr");
                while (r.readNextStartElement()) {
                    if (r.name() != QLatin1String("l"))
                        throw bad(QStringLiteral("neznámý prvek <%1>").arg(r.name()));
                    it.lines.append(r.readElementText());
                }
                page.items.append(it);
            }
            doc.pages.append(page);
        } else {
            throw bad(QStringLiteral("neznámý prvek <%1>").arg(r.name()));
        }
    }
    if (r.hasError())
        throw bad(r.errorString());
    return doc;
}
