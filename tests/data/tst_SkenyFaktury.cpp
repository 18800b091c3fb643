#include "DbFixture.h"

#include "app/Exception.h"
#include "data/SkenyFaktury.h"
#include "data/backend/BackendFactory.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlError>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

QByteArray obrazek(const char *format)
{
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, format);
    return out;
}

QByteArray pdf()
{
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    QPdfWriter w(&b);
    QPainter p(&w);
    p.drawText(QPointF(100, 100), QStringLiteral("Faktura"));
    p.end();
    return out;
}

// A 1×1 bilevel TIFF, little-endian: header, one strip, a directory of seven entries.
QByteArray tiff()
{
    QByteArray t("II*\0", 4);
    const auto u16 = [&](int v) { t += char(v & 0xff); t += char(v >> 8); };
    const auto u32 = [&](int v) { u16(v & 0xffff); u16(v >> 16); };
    u32(9);
    t += '\0'; // the strip, at 8
    u16(7);
    const auto entry = [&](int tag, int type, int value) { u16(tag); u16(type); u32(1); u32(value); };
    entry(256, 3, 1); // ImageWidth
    entry(257, 3, 1); // ImageLength
    entry(259, 3, 1); // Compression: none
    entry(262, 3, 0); // PhotometricInterpretation: white is zero
    entry(273, 4, 8); // StripOffsets
    entry(278, 3, 1); // RowsPerStrip
    entry(279, 4, 1); // StripByteCounts
    u32(0);
    return t;
}

} // namespace

class tst_SkenyFaktury : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString soubor(const QString &name, const QByteArray &data)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(data);
        return path;
    }

private slots:
    // The type comes from the content; the name's extension does not count.
    void typeByContent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("type"); // empty: refused
        QTest::newRow("pdf") << "faktura.pdf" << pdf() << "application/pdf";
        QTest::newRow("png") << "sken.png" << obrazek("PNG") << "image/png";
        QTest::newRow("jpeg named .pdf") << "sken.pdf" << obrazek("JPEG") << "image/jpeg";
        QTest::newRow("tiff") << "sken.tif" << tiff() << "image/tiff";
        QTest::newRow("tiff with an empty directory") << "sken.tif" << QByteArray("II*\0\x08\0\0\0\0\0\0\0\0\0", 14) << "";
        QTest::newRow("pdf without pages") << "faktura.pdf" << QByteArray("%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                                                                          "2 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\n"
                                                                          "trailer << /Root 1 0 R >>\n%%EOF\n")
                                           << "";
        QTest::newRow("html with %PDF- in its first kilobyte")
            << "faktura.pdf" << QByteArray("<!DOCTYPE html>\n<html><body><pre>%PDF-1.4\n1 0 obj</pre></body></html>\n") << "";
        QTest::newRow("script with %PDF-") << "faktura.pdf" << QByteArray("#!/bin/sh\n# %PDF-1.7\necho hotovo\n") << "";
        QTest::newRow("executable with %PDF-") << "faktura.pdf"
                                               << QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0", 16) + "%PDF-1.4\n%%EOF\n" << "";
        QTest::newRow("png cut short") << "sken.png" << obrazek("PNG").left(60) << "";
        QTest::newRow("executable named .pdf") << "faktura.pdf" << QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x02\0\x3e\0", 20)
                                               << "";
        QTest::newRow("text named .png") << "sken.png" << QByteArray("jen text\n") << "";
    }
    void typeByContent()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, data);
        QFETCH(QString, type);
        if (data.isEmpty())
            QSKIP("no image writer for this format");
        const QString path = soubor(name, data);
        SkenyFaktury::Soubor s;
        QString chyba;
        try {
            s = SkenyFaktury::Overit(path, SkenyFaktury::VychoziLimit);
        } catch (const Exception &e) {
            chyba = e.Message();
        }
        if (type.isEmpty()) {
            QVERIFY2(chyba.startsWith(QStringLiteral("Soubor %1 není sken ve formátu PDF, PNG, JPEG ani TIFF").arg(name)),
                     qPrintable(chyba));
            return;
        }
        QVERIFY2(chyba.isEmpty(), qPrintable(chyba));
        QCOMPARE(s.typ, type);
        QCOMPARE(s.nazev, name);
        QCOMPARE(s.sha256, QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex()));
    }

    // What is not a file is refused without waiting on it or reading it: a link to a device, a
    // named pipe.
    void notAFile()
    {
        const QString zero = m_dir.filePath(QStringLiteral("zero.png"));
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), zero));
        const QString roura = m_dir.filePath(QStringLiteral("roura.pdf"));
        QCOMPARE(::mkfifo(QFile::encodeName(roura).constData(), 0600), 0);
        for (const QString &path : {zero, roura})
            try {
                SkenyFaktury::Overit(path, SkenyFaktury::VychoziLimit);
                QFAIL("read");
            } catch (const Exception &e) {
                QCOMPARE(e.Message(), QStringLiteral("„%1” není obyčejný soubor (je to zařízení, roura nebo složka); přečíst lze jen "
                                                     "soubor.").arg(QFileInfo(path).fileName()));
            }
    }

    void sizeLimit()
    {
        const QString path = soubor(QStringLiteral("velky.pdf"), pdf() + QByteArray(2 * 1024 * 1024, ' '));
        QVERIFY_THROWS_EXCEPTION(Exception, SkenyFaktury::Overit(path, 1024 * 1024));
        QCOMPARE(SkenyFaktury::Overit(path, 3 * 1024 * 1024).typ, QStringLiteral("application/pdf"));
    }

    // Stored and read back with its bytes on both engines; the same scan on a second invoice is
    // found; a deleted invoice's scans leave its list and stay readable among the deleted ones.
    void storeAndFindTheSame_data() { DbFixture::engineRows(); }
    void storeAndFindTheSame()
    {
        QFETCH(QString, engine);
        DbFixture db;
        std::unique_ptr<SqlBackend> b = db.fresh(engine);
        if (!b)
            return;
        const QString a = DbFixture::insertInvoice(*b, 512201);
        const QString c = DbFixture::insertInvoice(*b, 512201);
        SkenyFaktury skeny(*b);
        const QByteArray png = obrazek("PNG");
        const SkenyFaktury::Soubor s = SkenyFaktury::Overit(soubor(QStringLiteral("sken.png"), png), SkenyFaktury::VychoziLimit);
        QVERIFY(skeny.JinaFakturaSeStejnym(s.sha256, a).isEmpty());
        const qint64 id = skeny.Ulozit(a, s, 1001);
        QVERIFY(id > 0);
        const QList<SkenyFaktury::Sken> seznam = skeny.Seznam(a);
        QCOMPARE(seznam.size(), 1);
        QCOMPARE(seznam.first().nazev, QStringLiteral("sken.png"));
        QCOMPARE(seznam.first().velikost, qint64(png.size()));
        QCOMPARE(seznam.first().osc.toInt(), 1001);
        QVERIFY(seznam.first().cas.isValid());
        QCOMPARE(skeny.Data(id), png);
        const QString evidencni =
            DbFixture::scalar(*b, QStringLiteral("SELECT \"EvidencniCisloFaktury\" FROM \"DfpFaktury\" WHERE \"FakturaGuid\" = ?"), {a})
                .toString();
        QCOMPARE(skeny.JinaFakturaSeStejnym(s.sha256, c), QStringList{evidencni});
        QVERIFY(skeny.JinaFakturaSeStejnym(s.sha256, a).isEmpty());
        QVERIFY(skeny.SeznamSmazanych().isEmpty());
        const QDateTime pred = QDateTime::currentDateTime().addSecs(-1);
        DbFixture::exec(*b, QStringLiteral("DELETE FROM \"DfpFaktury\" WHERE \"FakturaGuid\" = ?"), {a});
        QVERIFY(skeny.Seznam(a).isEmpty());
        const QList<SkenyFaktury::Sken> smazane = skeny.SeznamSmazanych();
        QCOMPARE(smazane.size(), 1);
        QCOMPARE(smazane.first().id, id);
        QCOMPARE(smazane.first().evidencniCislo, evidencni);
        QVERIFY2(smazane.first().smazano >= pred && smazane.first().smazano <= QDateTime::currentDateTime().addSecs(1),
                 qPrintable(smazane.first().smazano.toString(Qt::ISODateWithMs)));
        QCOMPARE(skeny.Data(id), png);
        // a deleted invoice no longer counts as the other invoice with the same scan
        QVERIFY(skeny.JinaFakturaSeStejnym(s.sha256, c).isEmpty());
    }

    // A book whose scans still go with their invoice is upgraded: its scans stay, and from then
    // on a deleted invoice keeps them.
    void upgradeKeepsScans_data() { DbFixture::engineRows(); }
    void upgradeKeepsScans()
    {
        QFETCH(QString, engine);
        DbFixture db;
        const ConnectionParameters p = db.freshParameters(engine);
        const QByteArray png = obrazek("PNG");
        QString a;
        qint64 id = 0;
        {
            auto b = BackendFactory::open(p, true);
            a = DbFixture::insertInvoice(*b, 512201);
            // back to the table of the step before
            const bool sqlite = engine == QLatin1String("sqlite");
            const QStringList zpet =
                sqlite ? QStringList{QStringLiteral("DROP TRIGGER \"DfpFaktury_SkenySmazane\""),
                                     QStringLiteral("DROP TABLE \"DfpFakturySkeny\""),
                                     QStringLiteral("CREATE TABLE \"DfpFakturySkeny\" (\"SkenId\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                                                    "\"FakturaGuid\" NOT NULL REFERENCES \"DfpFaktury\" (\"FakturaGuid\") ON DELETE CASCADE, "
                                                    "\"NazevSouboru\", \"Typ\", \"Velikost\", \"Sha256\", \"Osc\", \"Cas\", \"Data\")"),
                                     QStringLiteral("DELETE FROM \"SchemaMigrace\" WHERE \"Krok\" = 10")}
                       : QStringList{QStringLiteral("DROP POLICY \"Cteni\" ON dbo.\"DfpFakturySkeny\""),
                                     QStringLiteral("DROP POLICY \"Zapis\" ON dbo.\"DfpFakturySkeny\""),
                                     QStringLiteral("DROP TRIGGER \"DfpFaktury_SkenySmazane\" ON dbo.\"DfpFaktury\""),
                                     QStringLiteral("DROP FUNCTION dbo.\"DfpFaktury_SkenySmazane\"()"),
                                     QStringLiteral("ALTER TABLE dbo.\"DfpFakturySkeny\" DROP COLUMN \"Smazano\", DROP COLUMN \"EvidencniCisloFaktury\", "
                                                    "ADD CONSTRAINT \"DfpFakturySkeny_FakturaGuid_fkey\" FOREIGN KEY (\"FakturaGuid\") "
                                                    "REFERENCES dbo.\"DfpFaktury\" (\"FakturaGuid\") ON DELETE CASCADE"),
                                     QStringLiteral("DELETE FROM dbo.\"SchemaMigrace\" WHERE \"Krok\" = 11")};
            for (const QString &sql : zpet) {
                QSqlQuery q(b->database());
                QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
            }
            id = SkenyFaktury(*b).Ulozit(a, SkenyFaktury::Overit(QStringLiteral("stary.png"), png, SkenyFaktury::VychoziLimit), 1001);
        }
        auto b = BackendFactory::open(p, false);
        SkenyFaktury skeny(*b);
        QCOMPARE(skeny.Seznam(a).size(), 1);
        QCOMPARE(skeny.Seznam(a).first().nazev, QStringLiteral("stary.png"));
        DbFixture::exec(*b, QStringLiteral("DELETE FROM \"DfpFaktury\" WHERE \"FakturaGuid\" = ?"), {a});
        QCOMPARE(skeny.SeznamSmazanych().size(), 1);
        QCOMPARE(skeny.Data(id), png);
    }
};

QTEST_MAIN(tst_SkenyFaktury)
#include "tst_SkenyFaktury.moc"
