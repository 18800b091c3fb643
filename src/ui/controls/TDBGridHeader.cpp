#include "ui/controls/TDBGridHeader.h"

#include "data/dataset/DataSetModel.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>

TDBGridHeader::TDBGridHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
}

QString TDBGridHeader::Group(int logical) const
{
    return model() ? model()->headerData(logical, Qt::Horizontal, DataSetModel::HeaderGroupRole).toString() : QString();
}

bool TDBGridHeader::HasGroups() const
{
    for (int i = 0; model() && i < count(); ++i)
        if (!Group(i).isEmpty())
            return true;
    return false;
}

QSize TDBGridHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    if (HasGroups())
        s.setHeight(s.height() * 2);
    return s;
}

int TDBGridHeader::TitleWidth(int logical) const
{
    if (!model())
        return 0;
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.section = logical;
    opt.text = model()->headerData(logical, Qt::Horizontal).toString();
    opt.sortIndicator = QStyleOptionHeader::SortDown;
    opt.fontMetrics = fontMetrics();
    const QSize text = fontMetrics().size(0, opt.text);
    return style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, text, this).width() + 4;
}

void TDBGridHeader::paintSection(QPainter *painter, const QRect &rect, int section) const
{
    const QString group = Group(section);
    if (!HasGroups() || group.isEmpty()) {
        QHeaderView::paintSection(painter, rect, section);
        return;
    }
    // The group band spans the neighbours with the same group; each section paints its part.
    const int half = rect.height() / 2;
    const QRect lower(rect.left(), rect.top() + half, rect.width(), rect.height() - half);
    int first = visualIndex(section), last = first;
    while (first > 0 && Group(logicalIndex(first - 1)) == group && !isSectionHidden(logicalIndex(first - 1)))
        --first;
    while (last + 1 < count() && Group(logicalIndex(last + 1)) == group && !isSectionHidden(logicalIndex(last + 1)))
        ++last;
    const int left = sectionViewportPosition(logicalIndex(first));
    const int right = sectionViewportPosition(logicalIndex(last)) + sectionSize(logicalIndex(last));
    const QRect band(left, rect.top(), right - left, half);

    painter->save();
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = band;
    opt.section = section;
    opt.text = group;
    opt.textAlignment = Qt::AlignCenter;
    painter->setClipRect(QRect(rect.left(), rect.top(), rect.width(), half));
    style()->drawControl(QStyle::CE_Header, &opt, painter, this);
    painter->restore();

    painter->save();
    QHeaderView::paintSection(painter, lower, section);
    painter->restore();
}
