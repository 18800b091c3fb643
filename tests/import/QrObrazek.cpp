#include "QrObrazek.h"

#include <QPainter>
#include <QPdfWriter>
#include <qrencode.h>

QImage qrObrazek(const QString &text, int modul)
{
    QRcode *c = QRcode_encodeString(text.toUtf8().constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!c)
        return {};
    const int n = c->width, okraj = 4;
    QImage img((n + 2 * okraj) * modul, (n + 2 * okraj) * modul, QImage::Format_Grayscale8);
    img.fill(Qt::white);
    QPainter p(&img);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (c->data[y * n + x] & 1)
                p.fillRect((x + okraj) * modul, (y + okraj) * modul, modul, modul, Qt::black);
    QRcode_free(c);
    return img;
}

void pdfSQr(const QString &path, const QString &text, int strana)
{
    QPdfWriter w(path);
    w.setResolution(300);
    QPainter p(&w);
    p.drawText(QPointF(200, 200), QStringLiteral("Faktura FV-2021-0042"));
    for (int i = 1; i < strana; ++i)
        w.newPage();
    p.drawImage(QRectF(1600, 2600, 450, 450), qrObrazek(text, 2));
}
