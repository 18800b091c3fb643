#include "print/ReportMetrics.h"

#include <QImage>

namespace {

const QPaintDevice *measureDevice()
{
    static const QImage device = [] {
        QImage img(1, 1, QImage::Format_Mono);
        img.setDotsPerMeterX(qRound(ReportMetrics::kDpi / 0.0254));
        img.setDotsPerMeterY(qRound(ReportMetrics::kDpi / 0.0254));
        return img;
    }();
    return &device;
}

} // namespace

QFont ReportMetrics::textFont(QFont font)
{
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    return font;
}

ReportMetrics::ReportMetrics(const QFont &font)
    : m_fm(textFont(font), measureDevice()), m_lineHeight(m_fm.lineSpacing() * kMmPerPx), m_maxCharWidth(m_fm.maxWidth() * kMmPerPx)
{
    qreal narrowest = m_fm.averageCharWidth();
    for (const QChar c : QStringLiteral("il.,'|!:;"))
        if (const qreal w = m_fm.horizontalAdvance(c); w > 0)
            narrowest = qMin(narrowest, w);
    m_minCharWidth = qMax(narrowest, 1.0) * kMmPerPx;
}

qreal ReportMetrics::width(const QString &text) const
{
    if (const auto it = m_widths.constFind(text); it != m_widths.constEnd())
        return *it;
    if (m_widths.size() > 20000)
        m_widths.clear();
    const qreal w = m_fm.horizontalAdvance(text) * kMmPerPx;
    m_widths.insert(text, w);
    return w;
}

QStringList ReportMetrics::wrap(const QString &text, qreal widthMm) const
{
    QStringList lines;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        // Short texts fit without measuring.
        if (m_maxCharWidth * qreal(paragraph.size()) <= widthMm || width(paragraph) <= widthMm) {
            lines.append(paragraph);
            continue;
        }
        QString line;
        for (const QString &word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (width(candidate) <= widthMm) {
                line = candidate;
                continue;
            }
            if (!line.isEmpty())
                lines.append(line);
            line = word;
            // A word wider than the line: as many characters as fit on each line, found by halving
            // among no more characters than the narrowest letters could fill.
            const qsizetype most = qsizetype(widthMm / m_minCharWidth) + 1;
            while (line.size() > 1 && (line.size() > most || width(line) > widthMm)) {
                qsizetype fits = 1, over = qMin(line.size(), most + 1);
                while (over - fits > 1) {
                    const qsizetype n = (fits + over) / 2;
                    (width(line.left(n)) <= widthMm ? fits : over) = n;
                }
                lines.append(line.left(fits));
                line = line.mid(fits);
            }
        }
        lines.append(line);
    }
    return lines;
}
