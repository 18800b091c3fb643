#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QStringList>

// Text measures of one font in millimetres, the same on every device: taken at a fixed high
// resolution, where hinting no longer changes the widths.
class ReportMetrics
{
public:
    static constexpr qreal kDpi = 600;
    static constexpr qreal kMmPerPx = 25.4 / kDpi;

    explicit ReportMetrics(const QFont &font);

    // The font as reports measure and paint it: letters without ligatures, so that the text a PDF
    // reader takes off the page ("Profi Office") is the text printed.
    static QFont textFont(QFont font);

    qreal lineHeight() const { return m_lineHeight; }
    // Widths of texts seen before come from a small cache: suppliers and dates repeat in a list.
    qreal width(const QString &text) const;
    // Lines of at most `widthMm`, broken at spaces (a longer word is broken where it must);
    // line breaks of the text are kept.
    QStringList wrap(const QString &text, qreal widthMm) const;

private:
    QFontMetricsF m_fm;
    qreal m_lineHeight;
    qreal m_maxCharWidth;
    qreal m_minCharWidth;
    mutable QHash<QString, qreal> m_widths;
};
