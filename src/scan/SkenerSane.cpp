#include "scan/SkenerSane.h"

#include "app/Exception.h"
#include "app/ProgressWindow.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <cstring>

namespace {

QString stav(SANE_Status s) { return QString::fromLocal8Bit(sane_strstatus(s)); }

// Samples of one line into the image row: 1-bit (1 is black), 8- and 16-bit gray or RGB.
void radek(const SANE_Parameters &p, const uchar *z, QImage &img, int y)
{
    const bool rgb = p.format == SANE_FRAME_RGB;
    QRgb *cil = reinterpret_cast<QRgb *>(img.scanLine(y));
    for (int x = 0; x < p.pixels_per_line; ++x) {
        if (p.depth == 1) {
            const int v = (z[x / 8] & (0x80 >> (x % 8))) ? 0 : 255;
            cil[x] = qRgb(v, v, v);
            continue;
        }
        const int kroku = rgb ? 3 : 1;
        int c[3];
        for (int k = 0; k < kroku; ++k) {
            if (p.depth == 16) {
                quint16 v;
                std::memcpy(&v, z + 2 * (x * kroku + k), 2);
                c[k] = v >> 8;
            } else {
                c[k] = z[x * kroku + k];
            }
        }
        cil[x] = rgb ? qRgb(c[0], c[1], c[2]) : qRgb(c[0], c[0], c[0]);
    }
}

} // namespace

SkenerSane::SkenerSane()
{
    SANE_Int verze = 0;
    const SANE_Status s = sane_init(&verze, nullptr);
    if (s != SANE_STATUS_GOOD)
        throw Exception(QStringLiteral("Skenery nelze použít (SANE: %1).").arg(stav(s)));
    m_init = true;
}

SkenerSane::~SkenerSane()
{
    if (m_handle)
        sane_close(static_cast<SANE_Handle>(m_handle));
    if (m_init)
        sane_exit();
}

QList<SkenerSane::Zarizeni> SkenerSane::Seznam() const
{
    const SANE_Device **seznam = nullptr;
    const SANE_Status s = sane_get_devices(&seznam, SANE_FALSE);
    if (s != SANE_STATUS_GOOD)
        throw Exception(QStringLiteral("Seznam skenerů nelze zjistit (SANE: %1).").arg(stav(s)));
    QList<Zarizeni> out;
    for (int i = 0; seznam && seznam[i]; ++i)
        out.append({QString::fromLocal8Bit(seznam[i]->name),
                    QStringLiteral("%1 %2").arg(QString::fromLocal8Bit(seznam[i]->vendor),
                                                QString::fromLocal8Bit(seznam[i]->model)).trimmed()});
    return out;
}

void SkenerSane::Otevrit(const QString &nazev, int dpi)
{
    if (m_handle) {
        sane_close(static_cast<SANE_Handle>(m_handle));
        m_handle = nullptr;
    }
    SANE_Handle h = nullptr;
    const SANE_Status s = sane_open(nazev.toLocal8Bit().constData(), &h);
    if (s != SANE_STATUS_GOOD)
        throw Exception(QStringLiteral("Skener %1 nelze otevřít: %2.").arg(nazev, stav(s)));
    m_handle = h;
    m_dosla = false;
    m_dpi = dpi;
    SANE_Int pocet = 0;
    if (sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &pocet, nullptr) != SANE_STATUS_GOOD)
        return;
    for (SANE_Int i = 1; i < pocet; ++i) {
        const SANE_Option_Descriptor *o = sane_get_option_descriptor(h, i);
        if (!o || !o->name || std::strcmp(o->name, SANE_NAME_SCAN_RESOLUTION) != 0 || !SANE_OPTION_IS_SETTABLE(o->cap))
            continue;
        SANE_Word v = o->type == SANE_TYPE_FIXED ? SANE_FIX(dpi) : dpi;
        sane_control_option(h, i, SANE_ACTION_SET_VALUE, &v, nullptr); // the device may round it
        if (sane_control_option(h, i, SANE_ACTION_GET_VALUE, &v, nullptr) == SANE_STATUS_GOOD)
            m_dpi = o->type == SANE_TYPE_FIXED ? int(SANE_UNFIX(v) + 0.5) : v;
        break;
    }
}

namespace {

// Storno in the middle of a page: the rest of the frame is read and dropped for a moment first, so
// that the device's reader has finished when the frame is cancelled. SANE's test backend, cancelled
// while its reader thread waits on a full pipe, can wait for that thread for ever.
void zrusit(SANE_Handle h)
{
    QByteArray buf(64 * 1024, Qt::Uninitialized);
    QElapsedTimer t;
    t.start();
    SANE_Int len = 0;
    while (t.elapsed() < 2000 && sane_read(h, reinterpret_cast<SANE_Byte *>(buf.data()), SANE_Int(buf.size()), &len) == SANE_STATUS_GOOD) {
    }
    sane_cancel(h);
}

} // namespace

QImage SkenerSane::Strana(ProgressWindow *okno)
{
    auto *h = static_cast<SANE_Handle>(m_handle);
    if (!h)
        throw Exception(QStringLiteral("Není otevřen žádný skener."));
    // A device may warm up for a long while before it answers: the window says so meanwhile.
    if (okno) {
        okno->setText(QStringLiteral("Čeká se na skener…"));
        okno->showAndPaint();
    }
    SANE_Status s = sane_start(h);
    if (s == SANE_STATUS_NO_DOCS) {
        m_dosla = true;
        return {};
    }
    if (s == SANE_STATUS_CANCELLED)
        return {};
    if (s != SANE_STATUS_GOOD)
        throw Exception(QStringLiteral("Skenování se nepodařilo spustit: %1.").arg(stav(s)));
    SANE_Parameters p;
    s = sane_get_parameters(h, &p);
    if (s != SANE_STATUS_GOOD || p.bytes_per_line <= 0 || p.pixels_per_line <= 0
        || (p.format != SANE_FRAME_GRAY && p.format != SANE_FRAME_RGB) || (p.depth != 1 && p.depth != 8 && p.depth != 16)) {
        sane_cancel(h);
        throw Exception(QStringLiteral("Skener posílá obraz v podobě, kterou program neumí přečíst."));
    }
    // Lines may be unknown in advance (-1): the image grows as they come.
    QImage img(p.pixels_per_line, qMax(p.lines, 1), QImage::Format_RGB32);
    QByteArray line;
    QByteArray buf(qMax(p.bytes_per_line, 32 * 1024), Qt::Uninitialized);
    int y = 0;
    qint64 precteno = 0;
    const qint64 celkem = p.lines > 0 ? qint64(p.lines) * p.bytes_per_line : 0;
    int hlaseno = -1;
    for (;;) {
        if (okno) {
            const int procent = celkem > 0 ? int(precteno * 100 / celkem) : -1;
            if (procent != hlaseno) {
                hlaseno = procent;
                okno->setText(procent >= 0 ? QStringLiteral("Skenuje se… %1 %").arg(procent) : QStringLiteral("Skenuje se…"));
            }
            okno->showAndPaint();
            if (okno->cancelRequested()) {
                zrusit(h);
                return {};
            }
        }
        SANE_Int len = 0;
        s = sane_read(h, reinterpret_cast<SANE_Byte *>(buf.data()), SANE_Int(buf.size()), &len);
        if (s == SANE_STATUS_EOF)
            break;
        if (s == SANE_STATUS_CANCELLED) {
            sane_cancel(h);
            return {};
        }
        if (s != SANE_STATUS_GOOD) {
            sane_cancel(h);
            throw Exception(QStringLiteral("Skenování se nepodařilo: %1.").arg(stav(s)));
        }
        precteno += len;
        line.append(buf.constData(), len);
        qsizetype pos = 0;
        for (; line.size() - pos >= p.bytes_per_line; pos += p.bytes_per_line) {
            if (y >= img.height())
                img = img.copy(0, 0, img.width(), img.height() * 2);
            radek(p, reinterpret_cast<const uchar *>(line.constData() + pos), img, y++);
        }
        line.remove(0, pos);
    }
    sane_cancel(h); // ends the frame; the next page starts anew
    if (y == 0)
        throw Exception(QStringLiteral("Skener neposlal žádný obraz."));
    if (y < img.height())
        img = img.copy(0, 0, img.width(), y);
    const int dpm = qRound(m_dpi / 0.0254);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    return img;
}

QByteArray SkenerSane::Dokument(const QList<QImage> &strany, QString *typ)
{
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    if (strany.size() == 1) {
        strany.first().save(&b, "PNG");
        *typ = QStringLiteral("image/png");
        return out;
    }
    QPdfWriter w(&b);
    w.setCreator(QStringLiteral("Ledvora"));
    // One device's pages: the first page's resolution for all.
    const int dpi = qMax(1, qRound(strany.value(0).dotsPerMeterX() * 0.0254));
    w.setResolution(dpi);
    QPainter painter;
    for (qsizetype i = 0; i < strany.size(); ++i) {
        const QImage &img = strany[i];
        w.setPageSize(QPageSize(QSizeF(img.width() * 25.4 / dpi, img.height() * 25.4 / dpi), QPageSize::Millimeter));
        w.setPageMargins({});
        if (i == 0)
            painter.begin(&w);
        else
            w.newPage();
        painter.drawImage(QRect(QPoint(0, 0), img.size()), img);
    }
    painter.end();
    *typ = QStringLiteral("application/pdf");
    return out;
}
