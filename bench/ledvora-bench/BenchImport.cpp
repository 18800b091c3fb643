// duplicate-check-<engine>: the two region-wide duplicate searches made before the first post of
// an invoice, on a book of 50,000 invoices, against the same rows read by the engine's C API (the
// fastest of the statements that find them, each printed); the figure without the two indexes beside them.
// qr-scan: a QR Platba read from a one-page PDF (rendered at 300 dpi, scanned with zbar, parsed),
// against the page's render by poppler and zbar's scan of it alone; the median pass of a noisy
// scan beside it.
#include "BenchBook.h"
#include "Measure.h"

#include "../../tests/import/QrObrazek.h"
#include "app/Exception.h"
#include "data/backend/DirectSql.h"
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
#include <functional>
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
            const KontrolaDuplicit::Nalezene n = k.najdi(x);
            found += !n.stejneCislo.isEmpty();
            found += !n.stejnaCastka.isEmpty();
        }
        return std::pair{double(t.nsecsElapsed()) / 1e6 / kOpakovani, found};
    };
    nase(); // prepared and cached once
    auto [ours, found] = nase();

    // The best the engine's C API does for the same rows: the region as a range of centres or as
    // the centre / 1000, each as the two statements or both in one.
    const bool sqlite = engine == QLatin1String("sqlite");
    const QString table = sqlite ? QStringLiteral("\"DfpFaktury\"") : QStringLiteral("dbo.\"DfpFaktury\"");
    const QString cols = QStringLiteral("\"FakturaGuid\", \"EvidencniCisloFaktury\", \"StrediskoCislo\", \"DatumPrijeti\", "
                                        "\"DatumVystaveniFaktury\", \"CisloFaktury\"");
    struct Hodnota
    {
        QByteArray text;
        const char *pgType;
        enum { Int, Text, Amount } as;
    };
    using Hodnoty = QList<Hodnota>;
    // The WHERE of a search with its values, the placeholders numbered from `from`.
    const auto where = [&](const QStringList &parts, const Hodnoty &v, int from) {
        QStringList out;
        for (qsizetype i = 0, j = 0; i < parts.size(); ++i) {
            QString p = parts[i];
            for (int n = 1; p.contains(QStringLiteral("%%1").arg(n)); ++n, ++j)
                p = p.arg(sqlite ? QStringLiteral("?%1").arg(from + j)
                                 : QStringLiteral("$%1%2").arg(from + j).arg(QLatin1String(v[j].pgType)));
            out << p;
        }
        return out.join(QStringLiteral(" AND "));
    };
    const auto select = [&](const QString &w) {
        return QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY \"StrediskoCislo\", \"Cislo\" LIMIT 1").arg(cols, table, w);
    };
    const QStringList cislem = {QStringLiteral("\"Ident\" = %1"), QStringLiteral("\"FakturaGuid\" <> %1"),
                                QStringLiteral("\"CisloFaktury\" = %1"),
                                QStringLiteral("\"DatumVystaveniFaktury\" >= %1 AND \"DatumVystaveniFaktury\" < %2")};
    const QStringList castkou = {QStringLiteral("\"Ident\" = %1"), QStringLiteral("\"FakturaGuid\" <> %1"),
                                 QStringLiteral("\"DatumVystaveniFaktury\" >= %1 AND \"DatumVystaveniFaktury\" < %2"),
                                 QStringLiteral("\"Castka\" = %1")};
    const QString rozsahem = QStringLiteral("\"StrediskoCislo\" >= %1 AND \"StrediskoCislo\" < %2");
    const QString delenim = QStringLiteral("\"StrediskoCislo\" / 1000 = %1");
    // The values of both searches for sample x, the region's first.
    const auto values = [](const KontrolaDuplicit::Faktura &x, bool range) {
        const int od = x.strediskoCislo / 1000 * 1000;
        const int rok = x.datumVystaveni.year();
        const Hodnoty kraj = range ? Hodnoty{{QByteArray::number(od), "::int", Hodnota::Int},
                                             {QByteArray::number(od + 1000), "::int", Hodnota::Int}}
                                   : Hodnoty{{QByteArray::number(od / 1000), "::int", Hodnota::Int}};
        const Hodnoty dodavatel = {{x.ident.toUtf8(), "", Hodnota::Text}, {x.guid.toUtf8(), "", Hodnota::Text}};
        return std::pair{kraj + dodavatel
                             + Hodnoty{{x.cisloFaktury.toUtf8(), "", Hodnota::Text},
                                       {QByteArray::number(rok) + "-01-01", "::timestamp", Hodnota::Text},
                                       {QByteArray::number(rok + 1) + "-01-01", "::timestamp", Hodnota::Text}},
                         kraj + dodavatel
                             + Hodnoty{{x.datumVystaveni.toString(Qt::ISODate).toUtf8(), "::timestamp", Hodnota::Text},
                                       {x.datumVystaveni.addDays(1).toString(Qt::ISODate).toUtf8(), "::timestamp", Hodnota::Text},
                                       {QByteArray::number(x.castka.toDouble(), 'f', 4), "::numeric", Hodnota::Amount}}};
    };
    struct Varianta
    {
        const char *name;
        double ms = 1e9;
        int found = 0;
    };
    Varianta varianty[] = {{"range-separate"}, {"range-one"}, {"division-separate"}, {"division-one"}};
    sqlite3 *s = DirectSql::sqliteHandle(db);
    PGconn *pg = DirectSql::postgresHandle(db);
    // Two rounds of ours and every raw form, the best of each: the fresh table reads slower at first.
    for (int round = 0; round < 2; ++round) {
        if (round > 0)
            ours = std::min(ours, nase().first);
        for (int v = 0; v < 4; ++v) {
            const bool range = v < 2, one = v % 2;
            const QStringList kraj = {range ? rozsahem : delenim};
            const auto [h1, h2] = values(f[0], range);
            const QString sql1 = select(where(kraj + cislem, h1, 1));
            const QString sql2 = select(where(kraj + castkou, h2, one ? int(h1.size()) + 1 : 1));
            QStringList sqls = {sql1, sql2};
            if (one)
                sqls = {QStringLiteral("SELECT 0 AS \"Hledani\", * FROM (%1) AS \"a\" UNION ALL SELECT 1, * FROM (%2) AS \"b\"")
                            .arg(sql1, sql2)};
            // One run of the statements: their rows.
            std::function<int(const QList<Hodnoty> &)> run;
            std::vector<sqlite3_stmt *> statements;
            if (sqlite) {
                for (const QString &sql : sqls) {
                    sqlite3_stmt *st = nullptr;
                    sqlite3_prepare_v2(s, sql.toUtf8().constData(), -1, &st, nullptr);
                    statements.push_back(st);
                }
                run = [&](const QList<Hodnoty> &per) {
                    int n = 0;
                    for (size_t i = 0; i < statements.size(); ++i) {
                        sqlite3_stmt *st = statements[i];
                        int index = 1;
                        for (const Hodnota &x : per[qsizetype(i)]) {
                            if (x.as == Hodnota::Int)
                                sqlite3_bind_int(st, index++, x.text.toInt());
                            else if (x.as == Hodnota::Amount)
                                sqlite3_bind_double(st, index++, x.text.toDouble());
                            else
                                sqlite3_bind_text(st, index++, x.text.constData(), int(x.text.size()), SQLITE_TRANSIENT);
                        }
                        for (; sqlite3_step(st) == SQLITE_ROW; ++n)
                            (void)sqlite3_column_text(st, 0);
                        sqlite3_reset(st);
                    }
                    return n;
                };
            } else {
                for (qsizetype i = 0; i < sqls.size(); ++i)
                    PQclear(PQprepare(pg, QByteArray("raw") + QByteArray::number(v * 2 + int(i)), sqls[i].toUtf8().constData(), 0,
                                      nullptr));
                run = [&](const QList<Hodnoty> &per) {
                    int n = 0;
                    for (qsizetype i = 0; i < per.size(); ++i) {
                        std::vector<const char *> p;
                        for (const Hodnota &x : per[i])
                            p.push_back(x.text.constData());
                        PGresult *r = PQexecPrepared(pg, (QByteArray("raw") + QByteArray::number(v * 2 + int(i))).constData(),
                                                     int(p.size()), p.data(), nullptr, nullptr, 0);
                        n += PQntuples(r);
                        PQclear(r);
                    }
                    return n;
                };
            }
            QElapsedTimer t;
            t.start();
            int found1 = 0;
            for (int i = 0; i < kOpakovani; ++i) {
                const auto [v1, v2] = values(f[i % f.size()], range);
                found1 += run(one ? QList<Hodnoty>{v1 + v2} : QList<Hodnoty>{v1, v2});
            }
            varianty[v].ms = std::min(varianty[v].ms, double(t.nsecsElapsed()) / 1e6 / kOpakovani);
            varianty[v].found = found1;
            for (sqlite3_stmt *st : statements)
                sqlite3_finalize(st);
        }
    }
    double raw = varianty[0].ms;
    QStringList rawText;
    for (const Varianta &v : varianty) {
        raw = std::min(raw, v.ms);
        rawText << QStringLiteral("raw-%1=%2ms/%3").arg(QLatin1String(v.name)).arg(v.ms, 0, 'f', 3).arg(v.found);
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
           QStringLiteral("invoices=%1 checks=%2 found=%3 %4 no-index=%5ms")
               .arg(kFaktur)
               .arg(kOpakovani * 2)
               .arg(found)
               .arg(rawText.join(QLatin1Char(' ')))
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

static RegisterMeasure duplicitySqlite{"duplicate-check-sqlite", "the region-wide duplicate searches before a first post, on SQLite", [] { duplicity(QStringLiteral("sqlite")); }};
static RegisterMeasure duplicityPostgres{"duplicate-check-postgresql", "the region-wide duplicate searches before a first post, on PostgreSQL", [] { duplicity(QStringLiteral("postgresql")); }};
static RegisterMeasure qrScanMeasure{"qr-scan", "a QR Platba read from a one-page PDF, against the render and the scan alone", [] { qrScan(); }};
