// duplicate-check-<engine>: the two region-wide duplicate searches made before the first post of
// an invoice, on a book of 50,000 invoices, against the same queries by the engine's C API; the
// figure without the two indexes is printed beside them.
// qr-scan: a QR Platba read from a one-page PDF (rendered at 300 dpi, scanned with zbar, parsed),
// against the page's render by poppler and zbar's scan of it alone; the median pass of a noisy
// scan beside it.
#include "BenchBook.h"
#include "Measure.h"

#include "../../tests/import/QrObrazek.h"
#include "app/Exception.h"
#include "data/KontrolaDuplicit.h"
#include "data/Tdm.h"
#include "data/backend/BackendFactory.h"
#include "data/backend/DemoData.h"
#include "data/backend/SqlBackend.h"
#include "import/QrPlatba.h"
#include "support/PgCluster.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <libpq-fe.h>
#include <poppler-qt6.h>
#include <sqlite3.h>
#include <zbar.h>
#include <memory>

namespace {

constexpr int kFaktur = 50000;
constexpr int kOpakovani = 400;

QList<KontrolaDuplicit::Faktura> vzorky(SqlBackend &b)
{
    QList<KontrolaDuplicit::Faktura> out;
    QSqlQuery q(b.database());
    if (!q.exec(QStringLiteral("SELECT \"StrediskoCislo\", \"Ident\", \"CisloFaktury\", \"DatumVystaveniFaktury\", "
                               "\"Castka\" FROM \"DfpFaktury\" WHERE \"Ident\" IS NOT NULL ORDER BY \"FakturaGuid\" LIMIT 200")))
        qFatal("%s", qPrintable(q.lastError().text()));
    while (q.next()) {
        KontrolaDuplicit::Faktura f;
        f.guid = QStringLiteral("{00000000-0000-0000-0000-000000000000}");
        f.strediskoCislo = q.value(0).toInt();
        f.ident = q.value(1).toString();
        // Every other one misses: another number and amount.
        const bool miss = out.size() % 2;
        f.cisloFaktury = miss ? QStringLiteral("X-%1").arg(out.size()) : q.value(2).toString();
        QDateTime d = q.value(3).toDateTime();
        if (!d.isValid())
            d = QDateTime::fromString(q.value(3).toString().left(19), Qt::ISODate);
        f.datumVystaveni = d.date();
        f.castka = Currency::fromVariant(q.value(4)) + (miss ? Currency::fromScaled(1) : Currency());
        f.maCastku = true;
        out << f;
    }
    return out;
}

void duplicity(const QString &engine)
{
    const QString name = QStringLiteral("duplicate-check-") + engine;
    BenchBook book;
    const bool started = book.start(engine, name, [](SqlBackend &b) {
        DemoData::Options o;
        o.invoices = kFaktur;
        o.items = false;
        o.batch = 5000;
        DemoData::fill(b, o);
    });
    if (!started)
        return;
    const std::unique_ptr<Tdm> modul = book.dataModule();
    Tdm &tdm = *modul;
    QSqlDatabase db = tdm.Backend()->database();
    if (engine != QLatin1String("sqlite"))
        QSqlQuery(db).exec(QStringLiteral("ANALYZE dbo.\"DfpFaktury\""));
    const QList<KontrolaDuplicit::Faktura> f = vzorky(*tdm.Backend());
    KontrolaDuplicit k(tdm);
    const auto nase = [&] {
        int found = 0;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kOpakovani; ++i) {
            const KontrolaDuplicit::Faktura &x = f[i % f.size()];
            found += !k.stejneCislo(x).isEmpty();
            found += !k.stejnaCastka(x).isEmpty();
        }
        return std::pair{double(t.nsecsElapsed()) / 1e6 / kOpakovani, found};
    };
    nase(); // prepared and cached once
    const auto [ours, found] = nase();

    const QString where1 = QStringLiteral("\"StrediskoCislo\" >= %1 AND \"StrediskoCislo\" < %2 AND \"Ident\" = %3 AND "
                                          "\"FakturaGuid\" <> %4 AND \"CisloFaktury\" = %5 AND "
                                          "\"DatumVystaveniFaktury\" >= %6 AND \"DatumVystaveniFaktury\" < %7");
    const QString where2 = QStringLiteral("\"StrediskoCislo\" >= %1 AND \"StrediskoCislo\" < %2 AND \"Ident\" = %3 AND "
                                          "\"FakturaGuid\" <> %4 AND \"DatumVystaveniFaktury\" >= %5 AND "
                                          "\"DatumVystaveniFaktury\" < %6 AND \"Castka\" = %7");
    const QString cols = QStringLiteral("\"FakturaGuid\", \"EvidencniCisloFaktury\", \"StrediskoCislo\", \"DatumPrijeti\", "
                                        "\"DatumVystaveniFaktury\", \"CisloFaktury\"");
    double raw = 0;
    QElapsedTimer t;
    const QVariant h = db.driver()->handle();
    if (engine == QLatin1String("sqlite")) {
        sqlite3 *s = *static_cast<sqlite3 *const *>(h.constData());
        const auto prep = [&](const QString &w) {
            sqlite3_stmt *st = nullptr;
            const QByteArray sql = QStringLiteral("SELECT %1 FROM \"DfpFaktury\" WHERE %2 ORDER BY \"StrediskoCislo\", \"Cislo\" LIMIT 1")
                                       .arg(cols, w)
                                       .toUtf8();
            sqlite3_prepare_v2(s, sql.constData(), -1, &st, nullptr);
            return st;
        };
        sqlite3_stmt *a = prep(where1.arg(QStringLiteral("?1"), QStringLiteral("?2"), QStringLiteral("?3"),
                                          QStringLiteral("?4"), QStringLiteral("?5"), QStringLiteral("?6"), QStringLiteral("?7")));
        sqlite3_stmt *c = prep(where2.arg(QStringLiteral("?1"), QStringLiteral("?2"), QStringLiteral("?3"),
                                          QStringLiteral("?4"), QStringLiteral("?5"), QStringLiteral("?6"), QStringLiteral("?7")));
        const auto text = [](sqlite3_stmt *st, int i, const QString &v) {
            const QByteArray b = v.toUtf8();
            sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        };
        t.start();
        for (int i = 0; i < kOpakovani; ++i) {
            const KontrolaDuplicit::Faktura &x = f[i % f.size()];
            const int od = x.strediskoCislo / 1000 * 1000;
            for (sqlite3_stmt *st : {a, c}) {
                sqlite3_bind_int(st, 1, od);
                sqlite3_bind_int(st, 2, od + 1000);
                text(st, 3, x.ident);
                text(st, 4, x.guid);
            }
            const int rok = x.datumVystaveni.year();
            text(a, 5, x.cisloFaktury);
            text(a, 6, QStringLiteral("%1-01-01").arg(rok));
            text(a, 7, QStringLiteral("%1-01-01").arg(rok + 1));
            text(c, 5, x.datumVystaveni.toString(Qt::ISODate));
            text(c, 6, x.datumVystaveni.addDays(1).toString(Qt::ISODate));
            sqlite3_bind_double(c, 7, x.castka.toDouble());
            for (sqlite3_stmt *st : {a, c}) {
                while (sqlite3_step(st) == SQLITE_ROW)
                    (void)sqlite3_column_text(st, 0);
                sqlite3_reset(st);
            }
        }
        raw = double(t.nsecsElapsed()) / 1e6 / kOpakovani;
        sqlite3_finalize(a);
        sqlite3_finalize(c);
    } else {
        PGconn *c = *static_cast<PGconn *const *>(h.constData());
        const auto prep = [&](const char *n, const QString &w) {
            PQclear(PQprepare(c, n,
                              QStringLiteral("SELECT %1 FROM dbo.\"DfpFaktury\" WHERE %2 ORDER BY \"StrediskoCislo\", \"Cislo\" LIMIT 1")
                                  .arg(cols, w)
                                  .toUtf8()
                                  .constData(),
                              7, nullptr));
        };
        prep("cislo", where1.arg(QStringLiteral("$1::int"), QStringLiteral("$2::int"), QStringLiteral("$3"), QStringLiteral("$4"),
                                 QStringLiteral("$5"), QStringLiteral("$6::timestamp"), QStringLiteral("$7::timestamp")));
        prep("castka", where2.arg(QStringLiteral("$1::int"), QStringLiteral("$2::int"), QStringLiteral("$3"), QStringLiteral("$4"),
                                  QStringLiteral("$5::timestamp"), QStringLiteral("$6::timestamp"), QStringLiteral("$7::numeric")));
        t.start();
        for (int i = 0; i < kOpakovani; ++i) {
            const KontrolaDuplicit::Faktura &x = f[i % f.size()];
            const int od = x.strediskoCislo / 1000 * 1000;
            const int rok = x.datumVystaveni.year();
            const QByteArray a1 = QByteArray::number(od), a2 = QByteArray::number(od + 1000), id = x.ident.toUtf8(),
                             g = x.guid.toUtf8(), cis = x.cisloFaktury.toUtf8(),
                             r1 = QByteArray::number(rok) + "-01-01", r2 = QByteArray::number(rok + 1) + "-01-01",
                             d1 = x.datumVystaveni.toString(Qt::ISODate).toUtf8(),
                             d2 = x.datumVystaveni.addDays(1).toString(Qt::ISODate).toUtf8(),
                             am = QByteArray::number(x.castka.toDouble(), 'f', 4);
            const char *v1[] = {a1.constData(), a2.constData(), id.constData(), g.constData(), cis.constData(), r1.constData(), r2.constData()};
            const char *v2[] = {a1.constData(), a2.constData(), id.constData(), g.constData(), d1.constData(), d2.constData(), am.constData()};
            PQclear(PQexecPrepared(c, "cislo", 7, v1, nullptr, nullptr, 0));
            PQclear(PQexecPrepared(c, "castka", 7, v2, nullptr, nullptr, 0));
        }
        raw = double(t.nsecsElapsed()) / 1e6 / kOpakovani;
    }

    {
        QSqlQuery drop(db);
        const QString schema = engine == QLatin1String("sqlite") ? QString() : QStringLiteral("dbo.");
        drop.exec(QStringLiteral("DROP INDEX %1\"IX_DfpFaktury_IdentCislo\"").arg(schema));
        drop.exec(QStringLiteral("DROP INDEX %1\"IX_DfpFaktury_IdentVystaveni\"").arg(schema));
    }
    db = QSqlDatabase(); // the connection is closed next
    tdm.dbFaktury->Close();
    tdm.dbFaktury->Open();
    nase();
    const double bezIndexu = nase().first;
    report(name, ours, raw,
           QStringLiteral("invoices=%1 checks=%2 found=%3 no-index=%4ms")
               .arg(kFaktur)
               .arg(kOpakovani * 2)
               .arg(found)
               .arg(bezIndexu, 0, 'f', 1));
}

void qrScan()
{
    const QString platba = QStringLiteral("SPD*1.0*ACC:CZ5855000000001265098001+RZBCCZPP*AM:4800.50*CC:CZK*DT:20210331*X-VS:2021042");
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("faktura.pdf"));
    pdfSQr(pdf, platba + QStringLiteral("*CRC32:") + QrPlatba::crc32(platba));
    constexpr int n = 10;
    QElapsedTimer t;
    t.start();
    int ok = 0;
    for (int i = 0; i < n; ++i)
        ok += QrPlatbaObrazek::nacist(pdf).maCastku;
    const double ours = double(t.nsecsElapsed()) / 1e6 / n;

    // Raw: what no reader of the page can skip, the PDF loaded and the page rendered at 300 dpi by
    // poppler and the grey page scanned by zbar (QR only); the turn to grey is left out of the time.
    QFile f(pdf);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    zbar::ImageScanner scanner;
    scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    QImage page;
    qint64 renderNs = 0, scanNs = 0;
    int rawFound = 0;
    for (int i = 0; i < n; ++i) {
        t.restart();
        const std::unique_ptr<Poppler::Document> doc = Poppler::Document::loadFromData(bytes);
        const QImage rendered = doc->page(0)->renderToImage(300, 300);
        renderNs += t.nsecsElapsed();
        page = rendered.convertToFormat(QImage::Format_Grayscale8);
        QByteArray y(qsizetype(page.width()) * page.height(), Qt::Uninitialized);
        for (int r = 0; r < page.height(); ++r)
            memcpy(y.data() + qsizetype(r) * page.width(), page.constScanLine(r), size_t(page.width()));
        t.restart();
        zbar::Image z(unsigned(page.width()), unsigned(page.height()), "Y800", y.constData(), unsigned(y.size()));
        rawFound += scanner.scan(z) > 0;
        scanNs += t.nsecsElapsed();
    }
    const double renderMs = double(renderNs) / 1e6 / n, scanMs = double(scanNs) / 1e6 / n;
    const double raw = renderMs + scanMs;

    QImage noisy = page.convertToFormat(QImage::Format_RGB32);
    QRandomGenerator g(7);
    for (int i = 0; i < noisy.width() * noisy.height() / 25; ++i) {
        const int v = int(g.bounded(256));
        noisy.setPixel(int(g.bounded(noisy.width())), int(g.bounded(noisy.height())), qRgb(v, v, v));
    }
    t.restart();
    const int noisyFound = int(QrPlatbaObrazek::kody(noisy).size());
    const double noisyMs = double(t.nsecsElapsed()) / 1e6;
    report(QStringLiteral("qr-scan"), ours, raw,
           QStringLiteral("page=%1x%2 read=%3/%4 raw-read=%7/%4 render=%8ms scan=%9ms noisy-page=%5ms found=%6")
               .arg(page.width())
               .arg(page.height())
               .arg(ok)
               .arg(n)
               .arg(noisyMs, 0, 'f', 1)
               .arg(noisyFound)
               .arg(rawFound)
               .arg(renderMs, 0, 'f', 1)
               .arg(scanMs, 0, 'f', 1));
}

} // namespace

static RegisterMeasure duplicitySqlite{"duplicate-check-sqlite", [] { duplicity(QStringLiteral("sqlite")); }};
static RegisterMeasure duplicityPostgres{"duplicate-check-postgresql", [] { duplicity(QStringLiteral("postgresql")); }};
static RegisterMeasure qrScanMeasure{"qr-scan", [] { qrScan(); }};
