#include "ui/dialogs/BarvaComboBox.h"

#include "app/WindowsColor.h"

#include <QAbstractItemView>
#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

namespace {

QIcon vzorek(quint32 value)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.setBrush(WinColorToQColor(value));
    p.drawRect(0, 0, 15, 15);
    return QIcon(pm);
}

constexpr int kVlastniRole = Qt::UserRole + 1; // marks the "Uživatelská..." item

} // namespace

BarvaComboBox::BarvaComboBox(QWidget *parent) : QComboBox(parent)
{
    for (const NamedColor &c : NamedColors())
        addItem(vzorek(c.value), c.name, c.value);
    addItem(QStringLiteral("Uživatelská..."));
    setItemData(count() - 1, true, kVlastniRole);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(22);
    view()->setTextElideMode(Qt::ElideNone);
    view()->setMinimumWidth(view()->sizeHintForColumn(0) + 24);
    VyberBarvu = [](const QColor &start, QWidget *owner) -> std::optional<QColor> {
        const QColor c = QColorDialog::getColor(start, owner, QStringLiteral("Uživatelská barva"));
        if (!c.isValid())
            return std::nullopt;
        return c;
    };
    connect(this, &QComboBox::activated, this, &BarvaComboBox::Zvoleno);
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && !itemData(index, kVlastniRole).toBool())
            m_predchozi = index;
    });
}

quint32 BarvaComboBox::Barva() const
{
    return currentData().toUInt();
}

void BarvaComboBox::SetBarva(quint32 value)
{
    for (int i = 0; i < count(); ++i) {
        if (!itemData(i, kVlastniRole).toBool() && itemData(i).isValid() && itemData(i).toUInt() == value
            && itemText(i) != QStringLiteral("Uživatelská")) {
            setCurrentIndex(i);
            return;
        }
    }
    const int u = UzivatelskaIndex();
    setItemData(u, value);
    setItemIcon(u, vzorek(value));
    setCurrentIndex(u);
}

int BarvaComboBox::UzivatelskaIndex()
{
    const int vlastni = count() - 1;
    if (itemText(vlastni - 1) == QStringLiteral("Uživatelská"))
        return vlastni - 1;
    insertItem(vlastni, QStringLiteral("Uživatelská"));
    return vlastni;
}

void BarvaComboBox::Zvoleno(int index)
{
    if (!itemData(index, kVlastniRole).toBool())
        return;
    const quint32 puvodni = m_predchozi >= 0 ? itemData(m_predchozi).toUInt() : 0;
    const std::optional<QColor> c = VyberBarvu ? VyberBarvu(WinColorToQColor(puvodni), this) : std::nullopt;
    if (c)
        SetBarva(QColorToWinColor(*c));
    else
        setCurrentIndex(m_predchozi);
}
