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
    for (int c = 0; c < h->count(); ++c) {
        if (h->isSectionHidden(c))
            continue;
        const QRect r(offset + h->sectionViewportPosition(c), 0, h->sectionSize(c), height());
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        const QString text = m_grid->FooterText(c);
        if (text.isEmpty())
            continue;
        p.setPen(palette().color(QPalette::ButtonText));
        QFont f = font();
        f.setBold(true);
        p.setFont(f);
        p.drawText(r.adjusted(3, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, text);
    }
}
