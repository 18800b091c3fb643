#include "ui/dialogs/ProgramIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QPixmap kniha(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);
    // Pages, then the cover with its spine.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF4, 0xF1, 0xE6));
    p.drawRoundedRect(QRectF(14, 8, 42, 50), 3, 3);
    p.setBrush(QColor(0x1F, 0x4E, 0x8C));
    p.drawRoundedRect(QRectF(8, 4, 42, 52), 4, 4);
    p.setBrush(QColor(0x16, 0x3A, 0x6A));
    p.drawRect(QRectF(8, 4, 8, 52));
    p.setPen(QPen(QColor(0xE8, 0xC5, 0x4A), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(21, 12, 24, 36));
    QFont f(QStringLiteral("DejaVu Serif"));
    f.setPixelSize(26);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0xE8, 0xC5, 0x4A));
    p.drawText(QRectF(21, 12, 24, 36), Qt::AlignCenter, QStringLiteral("L"));
    return pm;
}

} // namespace

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128})
        icon.addPixmap(kniha(size));
    return icon;
}
