#include "import/ZipArchiv.h"

#include "app/Exception.h"

#include <zlib.h>

namespace {

constexpr quint32 kKonecAdresare = 0x06054b50;
constexpr quint32 kPolozkaAdresare = 0x02014b50;
constexpr quint32 kMistniHlavicka = 0x04034b50;
constexpr int kMaxPolozek = 10000;

[[noreturn]] void poskozeny()
{
    throw Exception(QStringLiteral("Archiv ZIP je poškozený."));
}

quint16 u16(const QByteArray &d, qint64 at)
{
    if (at < 0 || at + 2 > d.size())
        poskozeny();
    return quint16(uchar(d.at(at)) | (uchar(d.at(at + 1)) << 8));
}

quint32 u32(const QByteArray &d, qint64 at)
{
    return quint32(u16(d, at)) | (quint32(u16(d, at + 2)) << 16);
}

} // namespace

ZipArchiv::ZipArchiv(QByteArray data) : m_data(std::move(data))
{
    // The end record is the last 22 bytes and a comment of up to 64 kB.
    qint64 konec = -1;
    for (qint64 i = m_data.size() - 22; i >= 0 && i >= m_data.size() - 22 - 0xFFFF; --i) {
        if (u32(m_data, i) == kKonecAdresare) {
            konec = i;
            break;
        }
    }
    if (konec < 0)
        throw Exception(QStringLiteral("Soubor není archiv ZIP."));
    const int pocet = u16(m_data, konec + 10);
    const qint64 velikost = u32(m_data, konec + 12);
    qint64 pos = u32(m_data, konec + 16);
    if (pocet > kMaxPolozek)
        throw Exception(QStringLiteral("Archiv ZIP má příliš mnoho souborů."));
    if (pos + velikost > konec)
        poskozeny();
    for (int i = 0; i < pocet; ++i) {
        if (u32(m_data, pos) != kPolozkaAdresare)
            poskozeny();
        Polozka p;
        p.priznaky = u16(m_data, pos + 8);
        p.metoda = u16(m_data, pos + 10);
        p.crc = u32(m_data, pos + 16);
        p.komprimovano = u32(m_data, pos + 20);
        p.velikost = u32(m_data, pos + 24);
        const int delkaJmena = u16(m_data, pos + 28);
        const int navic = u16(m_data, pos + 30) + u16(m_data, pos + 32);
        p.hlavicka = u32(m_data, pos + 42);
        if (pos + 46 + delkaJmena > konec)
            poskozeny();
        const QByteArray jmeno = m_data.mid(pos + 46, delkaJmena);
        p.nazev = (p.priznaky & 0x0800) ? QString::fromUtf8(jmeno) : QString::fromLatin1(jmeno);
        m_polozky.append(p);
        pos += 46 + delkaJmena + navic;
    }
}

QStringList ZipArchiv::nazvy() const
{
    QStringList n;
    for (const Polozka &p : m_polozky)
        n << p.nazev;
    return n;
}

QByteArray ZipArchiv::soubor(const QString &nazev, qint64 maxVelikost) const
{
    const Polozka *p = nullptr;
    for (const Polozka &q : m_polozky)
        if (q.nazev == nazev)
            p = &q;
    if (!p)
        throw Exception(QStringLiteral("V archivu ZIP chybí soubor „%1”.").arg(nazev));
    if (p->priznaky & 0x0001)
        throw Exception(QStringLiteral("Soubor „%1” je v archivu ZIP zašifrovaný.").arg(nazev));
    if (p->velikost > maxVelikost || p->velikost == 0xFFFFFFFFu)
        throw Exception(QStringLiteral("Soubor „%1” je v archivu ZIP příliš velký.").arg(nazev));
    if (u32(m_data, p->hlavicka) != kMistniHlavicka)
        poskozeny();
    const qint64 zacatek = qint64(p->hlavicka) + 30 + u16(m_data, p->hlavicka + 26) + u16(m_data, p->hlavicka + 28);
    if (zacatek + p->komprimovano > m_data.size())
        poskozeny();
    const auto *vstup = reinterpret_cast<const Bytef *>(m_data.constData() + zacatek);

    QByteArray out;
    if (p->metoda == 0) {
        if (p->komprimovano != p->velikost)
            poskozeny();
        out = QByteArray(reinterpret_cast<const char *>(vstup), p->velikost);
    } else if (p->metoda == 8) {
        // One byte of room more than declared: a file that inflates beyond its size is refused.
        out = QByteArray(qsizetype(p->velikost) + 1, Qt::Uninitialized);
        z_stream z{};
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
            poskozeny();
        z.next_in = const_cast<Bytef *>(vstup);
        z.avail_in = p->komprimovano;
        z.next_out = reinterpret_cast<Bytef *>(out.data());
        z.avail_out = uInt(out.size());
        const int rc = inflate(&z, Z_FINISH);
        const uLong vyslo = z.total_out;
        inflateEnd(&z);
        if (rc != Z_STREAM_END || vyslo != p->velikost)
            poskozeny();
        out.truncate(qsizetype(vyslo));
    } else {
        throw Exception(QStringLiteral("Soubor „%1” je v archivu ZIP zkomprimovaný způsobem, který program nečte.").arg(nazev));
    }
    if (crc32(0L, reinterpret_cast<const Bytef *>(out.constData()), uInt(out.size())) != p->crc)
        poskozeny();
    return out;
}
