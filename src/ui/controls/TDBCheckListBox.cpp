#include "ui/controls/TDBCheckListBox.h"

#include "data/dataset/TField.h"

#include <QKeyEvent>
#include <QMouseEvent>

TDBCheckListBox::TDBCheckListBox(QWidget *parent) : QListWidget(parent), TDataControl(this)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void TDBCheckListBox::SetItems(const QStringList &items)
{
    m_loading = true;
    clear();
    for (const QString &text : items) {
        auto *item = new QListWidgetItem(text, this);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable); // checks change only through the field
        item->setCheckState(Qt::Unchecked);
    }
    m_loading = false;
    DataChange();
}

void TDBCheckListBox::ShowBits(qint64 bits)
{
    m_loading = true;
    for (int i = 0; i < count() && i < 63; ++i)
        item(i)->setCheckState(bits & (qint64(1) << i) ? Qt::Checked : Qt::Unchecked);
    m_loading = false;
}

void TDBCheckListBox::DataChange()
{
    const TField *f = Field();
    ShowBits(f && !f->IsNull() ? f->AsLargeInt() : 0);
}

void TDBCheckListBox::StateChange() { TDataControl::StateChange(); }

void TDBCheckListBox::Toggle(QListWidgetItem *item)
{
    if (!item || !CanTypeNow())
        return;
    const int i = row(item);
    if (i < 0 || i >= 63)
        return;
    const TField *f = Field();
    const qint64 old = f && !f->IsNull() ? f->AsLargeInt() : 0;
    const qint64 bit = qint64(1) << i;
    const qint64 now = old ^ bit;
    QVariant v = now;
    if (f->DataType() == TFieldType::SmallInt || f->DataType() == TFieldType::Integer)
        v = int(now);
    DataLink().Write(v);
    DataChange();
}

void TDBCheckListBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        Toggle(currentItem());
        return;
    }
    QListWidget::keyPressEvent(event);
}

void TDBCheckListBox::mousePressEvent(QMouseEvent *event)
{
    QListWidgetItem *it = itemAt(event->position().toPoint());
    if (it && event->button() == Qt::LeftButton) {
        setCurrentItem(it);
        // A click on the check mark toggles.
        QStyleOptionViewItem opt;
        initViewItemOption(&opt);
        opt.rect = visualItemRect(it);
        opt.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect check = style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, this);
        if (check.contains(event->position().toPoint())) {
            Toggle(it);
            return;
        }
    }
    QListWidget::mousePressEvent(event);
}

void TDBCheckListBox::focusOutEvent(QFocusEvent *event)
{
    QListWidget::focusOutEvent(event);
    clearSelection();
}
