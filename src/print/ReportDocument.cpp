#include "print/ReportDocument.h"

QRectF ReportItem::lineRect(int i) const
{
    const QRectF inner = rect.adjusted(padding, padding, -padding, -padding);
    const qreal block = lineHeight * qreal(lines.size());
    qreal top = inner.top();
    if (align & Qt::AlignBottom)
        top = inner.bottom() - block;
    else if (align & Qt::AlignVCenter)
        top = inner.top() + (inner.height() - block) / 2;
    return QRectF(inner.left(), top + lineHeight * i, inner.width(), lineHeight);
}

QSizeF ReportDocument::pageSizeMm() const
{
    const QSizeF s = pageSize.size(QPageSize::Millimeter);
    return orientation == QPageLayout::Landscape ? s.transposed() : s;
}

QPageLayout ReportDocument::pageLayout() const
{
    return QPageLayout(pageSize, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}
