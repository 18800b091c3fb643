#include "ui/controls/TDBGridFooter.h"

#include "ui/controls/TDBGrid.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyleOptionHeader>

TDBGridFooter::TDBGridFooter(TDBGrid *grid) : QWidget(grid), m_grid(grid) {}

void TDBGridFooter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    const QHeaderView *h = m_grid->horizontalHeader();
    const int offset = m_grid->verticalHeader()->isVisible() ? m_grid->verticalHeader()->width() : 0;
    const int rows = m_grid->FooterRowCount();
    const int rowHeight = height() / rows;
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    for (int row = 0; row < rows; ++row) {
        for (int c = 0; c < h->count(); ++c) {
            if (h->isSectionHidden(c))
                continue;
            const QRect r(offset + h->sectionViewportPosition(c), row * rowHeight, h->sectionSize(c), rowHeight);
            p.setPen(palette().color(QPalette::Mid));
            p.drawRect(r.adjusted(0, 0, -1, -1));
            const QString text = m_grid->FooterCellText(row, c);
            if (text.isEmpty())
                continue;
            p.setPen(palette().color(QPalette::ButtonText));
            p.drawText(r.adjusted(3, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, text);
        }
    }

}
