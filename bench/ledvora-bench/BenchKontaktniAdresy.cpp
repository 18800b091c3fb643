// One supplier completion on a book of 20,000 saved addresses of the user, against the same
// prefix query run by the engine's C API on the same connection.
#include "BenchBook.h"
#include "Measure.h"

#include "app/Exception.h"
#include "data/backend/DirectSql.h"
#include "data/KontaktniAdresy.h"
#include "data/Tdm.h"
#include "data/backend/BackendFactory.h"
#include "data/backend/DemoData.h"
#include "data/backend/SqlBackend.h"
#include "support/PgCluster.h"

#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <memory>

namespace {

constexpr int kAdresy = 20000;
constexpr int kOpakovani = 200;
constexpr int kOsc = 4711;

void fillAddresses(SqlBackend &b)
{
    QSqlDatabase db = b.database();
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO \"DfpKontaktniAdresy\" (\"KontaktniAdresaGuid\", \"Osc\", \"Nazev\", \"Ulice\", "
                             "\"Obec\", \"Psc\", \"PocetPouziti\") VALUES (:g, :o, :n, 'Husova 1', 'Beroun', '26601', 1)"));
    const QStringList slova = {QStringLiteral("Kovo"), QStringLiteral("Kolo"), QStringLiteral("Stavby"), QStringLiteral("Tiskárna"),
                               QStringLiteral("Papír"), QStringLiteral("Auto"), QStringLiteral("Elektro"), QStringLiteral("Dřevo")};
    for (int i = 0; i < kAdresy; ++i) {
        q.bindValue(QStringLiteral(":g"), QStringLiteral("{%1}").arg(i, 36, 10, QLatin1Char('0')));
        q.bindValue(QStringLiteral(":o"), kOsc);
        q.bindValue(QStringLiteral(":n"), QStringLiteral("%1 %2 s.r.o.").arg(slova[i % slova.size()]).arg(i));
        if (!q.exec())
            qFatal("address: %s", qPrintable(q.lastError().text()));
    }
    db.commit();
}

void completion(const QString &engine)
{
    const QString name = QStringLiteral("supplier-completion-") + engine;
    BenchBook book;
    const bool started = book.start(engine, name, [](SqlBackend &b) {
        DemoData::Options o;
        o.invoices = 10;
        DemoData::fill(b, o);
        fillAddresses(b);
    });
    if (!started)
        return;
    const std::unique_ptr<Tdm> modul = book.dataModule(kOsc);
    Tdm &tdm = *modul;
    const QSqlDatabase db = tdm.Backend()->database();
    const QString prefixy[] = {QStringLiteral("K"), QStringLiteral("Ko"), QStringLiteral("Kol"), QStringLiteral("Tisk")};
    tdm.Adresy().PrvniPodlePrefixu(QStringLiteral("K")); // prepared once, as after the first key

    QElapsedTimer t;
    t.start();
    int nalezeno = 0;
    for (int i = 0; i < kOpakovani; ++i)
        nalezeno += tdm.Adresy().PrvniPodlePrefixu(prefixy[i % 4]).has_value();
    const double ours = double(t.nsecsElapsed()) / 1e6 / kOpakovani;

    const QByteArray hi = QString::fromUcs4(U"\U0010FFFF").toUtf8();
    double raw = 0;
    if (engine == QLatin1String("sqlite")) {
        sqlite3 *s = DirectSql::sqliteHandle(db);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(s, "SELECT \"Nazev\", \"Ulice\", \"Obec\", \"Psc\" FROM \"DfpKontaktniAdresy\" WHERE \"Osc\" = ?1 "
                              "AND \"Nazev\" >= ?2 AND \"Nazev\" < ?3 ORDER BY \"Nazev\", \"Obec\", \"Ulice\", \"Psc\" LIMIT 1",
                           -1, &st, nullptr);
        t.restart();
        for (int i = 0; i < kOpakovani; ++i) {
            const QByteArray a = prefixy[i % 4].toUtf8(), z = a + hi;
            sqlite3_bind_int(st, 1, kOsc);
            sqlite3_bind_text(st, 2, a.constData(), int(a.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, z.constData(), int(z.size()), SQLITE_TRANSIENT);
            // The four columns as text, as the completion hands them back.
            while (sqlite3_step(st) == SQLITE_ROW)
                for (int c = 0; c < 4; ++c)
                    (void)sqlite3_column_text(st, c);
            sqlite3_reset(st);
        }
        raw = double(t.nsecsElapsed()) / 1e6 / kOpakovani;
        sqlite3_finalize(st);
    } else {
        PGconn *c = DirectSql::postgresHandle(db);
        PQclear(PQprepare(c, "adresy", "SELECT \"Nazev\", \"Ulice\", \"Obec\", \"Psc\" FROM dbo.\"DfpKontaktniAdresy\" "
                                       "WHERE \"Osc\" = $1 AND \"Nazev\" COLLATE \"C\" >= $2 AND \"Nazev\" COLLATE \"C\" < $3 "
                                       "ORDER BY \"Nazev\" COLLATE \"C\", \"Obec\", \"Ulice\", \"Psc\" LIMIT 1",
                          3, nullptr));
        t.restart();
        for (int i = 0; i < kOpakovani; ++i) {
            const QByteArray osc = QByteArray::number(kOsc), a = prefixy[i % 4].toUtf8(), z = a + hi;
            const char *v[] = {osc.constData(), a.constData(), z.constData()};
            PQclear(PQexecPrepared(c, "adresy", 3, v, nullptr, nullptr, 0));
        }
        raw = double(t.nsecsElapsed()) / 1e6 / kOpakovani;
    }
    report(name, ours, raw,
           QStringLiteral("addresses=%1 found=%2/%3 ours=%4us raw=%5us")
               .arg(kAdresy)
               .arg(nalezeno)
               .arg(kOpakovani)
               .arg(ours * 1000, 0, 'f', 1)
               .arg(raw * 1000, 0, 'f', 1));
}

} // namespace

static RegisterMeasure completionSqlite{"supplier-completion-sqlite", "one supplier completion among 20,000 saved addresses, on SQLite", [] { completion(QStringLiteral("sqlite")); }};
static RegisterMeasure completionPostgres{"supplier-completion-postgresql", "one supplier completion among 20,000 saved addresses, on PostgreSQL", [] { completion(QStringLiteral("postgresql")); }};
