// The main window's invoice grid on a cost centre of 100,000 invoices: a server condition applied
// as the filter window applies it (parsed, rendered with bound values, reopened) against the same
// WHERE run by the engine's C API; and the grid model's data() calls while scrolling every row.
#include "BenchBook.h"
#include "Measure.h"

#include "app/Exception.h"
#include "data/backend/DirectSql.h"
#include "data/Tdm.h"
#include "data/backend/BackendFactory.h"
#include "data/backend/DemoData.h"
#include "data/condition/Condition.h"
#include "data/dataset/DataSetModel.h"
#include "support/PgCluster.h"

#include <QElapsedTimer>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <algorithm>
#include <memory>

namespace {

constexpr int kInvoices = 100000;
constexpr int kTries = 3;
const char kInterval[] = "((DatumPrijeti >= #1.1.2020#) AND (DatumPrijeti <= #31.12.2020#)) or "
                         "((DatumOdeslani >= #1.1.2020#) AND (DatumOdeslani <= #31.12.2020#))";

// A book of one cost centre and the data module over it, the invoice list's master open.
struct FilterBook
{
    QTemporaryDir dir;
    std::unique_ptr<PgCluster> cluster;
    std::unique_ptr<Tdm> tdm;

    bool open(const QString &engine, QString *whyNot)
    {
        ConnectionParameters p;
        if (engine == QLatin1String("sqlite")) {
            p.Driver = QStringLiteral("QSQLITE");
            p.DatabaseName = dir.filePath(QStringLiteral("Dravek.sqlite"));
        } else {
            cluster = std::make_unique<PgCluster>();
            if (!cluster->start(whyNot))
                return false;
            p = cluster->ownerParameters();
        }
        try {
            std::unique_ptr<SqlBackend> b = BackendFactory::open(p, true);
            DemoData::Options o;
            o.invoices = kInvoices;
            o.centre = DemoData::kUserCentre;
            o.userName = QStringLiteral("bench");
            o.items = false;
            o.batch = 5000;
            DemoData::fill(*b, o);
        } catch (const Exception &e) {
            *whyNot = e.Message();
            return false;
        }
        // The owner fills the book; the measure reads it as a clerk.
        if (cluster) {
            if (!cluster->addClerk(p.DatabaseName, DemoData::kUserOsc, whyNot))
                return false;
            p = cluster->connectionParameters();
        }
        tdm = invoiceModule(p);
        return true;
    }
};

ConditionColumns columnsOf(const TDataSet &ds)
{
    ConditionColumns c;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const TField *f = ds.Fields(i);
        if (f->FieldKind() != TFieldKind::Data)
            continue;
        ColumnType t = ColumnType::String;
        switch (f->DataType()) {
        case TFieldType::SmallInt: case TFieldType::Integer: case TFieldType::LargeInt: t = ColumnType::Integer; break;
        case TFieldType::Currency: case TFieldType::Float: t = ColumnType::Money; break;
        case TFieldType::DateTime: t = ColumnType::DateTime; break;
        case TFieldType::Boolean: t = ColumnType::Boolean; break;
        default: break;
        }
        c.add(f->FieldName(), t);
    }
    return c;
}

// Reads every column of every row the way a client must; the sum keeps the reads alive.
qint64 rawSqlite(sqlite3 *db, const QString &sql, int centre, const SqlCondition &c, int *rows)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        qFatal("raw prepare: %s", sqlite3_errmsg(db));
    sqlite3_bind_int(st, sqlite3_bind_parameter_index(st, ":StrediskoCislo"), centre);
    std::vector<QByteArray> texts;
    texts.reserve(size_t(c.values.size()));
    for (int i = 0; i < c.placeholders.size(); ++i) {
        const int at = sqlite3_bind_parameter_index(st, c.placeholders[i].toUtf8().constData());
        const QVariant &v = c.values[i];
        if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
            sqlite3_bind_int64(st, at, v.toLongLong());
        else if (v.typeId() == QMetaType::Double)
            sqlite3_bind_double(st, at, v.toDouble());
        else {
            texts.push_back(v.toString().toUtf8());
            sqlite3_bind_text(st, at, texts.back().constData(), int(texts.back().size()), SQLITE_STATIC);
        }
    }
    qint64 sum = 0;
    *rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++*rows;
        for (int col = 0; col < sqlite3_column_count(st); ++col)
            sum += sqlite3_column_bytes(st, col);
    }
    sqlite3_finalize(st);
    return sum;
}

qint64 rawPostgres(PGconn *conn, QString sql, int centre, const SqlCondition &c, int *rows)
{
    std::vector<QByteArray> values{QByteArray::number(centre)};
    sql.replace(QLatin1String(":StrediskoCislo"), QLatin1String("$1"));
    // Longest names first, so that ":filtr1" does not eat ":filtr10".
    QList<int> order;
    for (int i = 0; i < c.placeholders.size(); ++i)
        order << i;
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return c.placeholders[a].size() > c.placeholders[b].size(); });
    for (int i : order)
        sql.replace(c.placeholders[i], QStringLiteral("$%1").arg(i + 2));
    for (const QVariant &v : c.values)
        values.push_back(v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString(Qt::ISODate).toUtf8()
                                                             : v.toString().toUtf8());
    std::vector<const char *> ptrs;
    for (const QByteArray &v : values)
        ptrs.push_back(v.constData());
    PGresult *r = PQexecParams(conn, sql.toUtf8().constData(), int(ptrs.size()), nullptr, ptrs.data(), nullptr,
                               nullptr, 0);
    if (PQresultStatus(r) != PGRES_TUPLES_OK)
        qFatal("raw query: %s", PQerrorMessage(conn));
    qint64 sum = 0;
    *rows = PQntuples(r);
    for (int row = 0; row < *rows; ++row)
        for (int col = 0; col < PQnfields(r); ++col)
            sum += PQgetlength(r, row, col);
    PQclear(r);
    return sum;
}

// The filter measures' book with its invoice list open, and the list's query for the raw reads;
// false (reported as skipped) without the engine.
struct FilterList
{
    FilterBook book;
    TSqlDataSet *list = nullptr;
    SqlBackend *backend = nullptr;
    SqlEngine engine = SqlEngine::Sqlite;
    QString select;

    bool open(const QString &engineName, const QString &name)
    {
        QString whyNot;
        if (!book.open(engineName, &whyNot)) {
            reportLine(name, QStringLiteral("skipped: ") + whyNot);
            return false;
        }
        list = book.tdm->qrDfpFaktury;
        backend = book.tdm->Backend();
        engine = backend->engine() == SqlBackend::Engine::Sqlite ? SqlEngine::Sqlite : SqlEngine::PostgreSql;
        select = QStringLiteral("SELECT * FROM (%1) AS \"q\"").arg(list->CommandText());
        list->Open();
        return true;
    }
    // Milliseconds of the list's rows read by the engine's C API with condition `c`.
    double rawRead(const SqlCondition &c, int *rows) const
    {
        const QString sql = select + QStringLiteral(" WHERE (%1)").arg(c.sql);
        QElapsedTimer t;
        t.start();
        if (engine == SqlEngine::Sqlite)
            rawSqlite(DirectSql::sqliteHandle(backend->database()), sql, DemoData::kUserCentre, c, rows);
        else
            rawPostgres(DirectSql::postgresHandle(backend->database()), sql, DemoData::kUserCentre, c, rows);
        return t.nsecsElapsed() / 1e6;
    }
};

void serverFilter(const QString &engine)
{
    const QString name = QStringLiteral("server-filter-") + engine;
    FilterList fl;
    if (!fl.open(engine, name))
        return;
    TSqlDataSet &list = *fl.list;
    const ConditionColumns columns = columnsOf(list);

    double ours = 1e300, raw = 1e300;
    int rawRows = 0;
    for (int run = 0; run < kTries; ++run) {
        QElapsedTimer t;
        t.start();
        // What the filter window does with the typed text.
        list.Close();
        list.SetFilterCondition(Condition::parse(QString::fromLatin1(kInterval), columns));
        list.Open();
        ours = std::min(ours, t.nsecsElapsed() / 1e6);

        const SqlCondition c = list.FilterCondition().toSql(fl.engine, QStringLiteral("filter"));
        raw = std::min(raw, fl.rawRead(c, &rawRows));
    }
    if (list.RecordCount() != rawRows)
        qFatal("%s: dataset %d rows, raw %d rows", qPrintable(name), list.RecordCount(), rawRows);
    report(name, ours, raw, QStringLiteral("rows=%1 of=%2").arg(rawRows).arg(kInvoices));
}

// A staff-name condition ("VyrizovalPlneJmeno LIKE 'pok%'") as the filter window applies it, against
// the same rows read by the engine's C API with the name looked up per row (the sub-query the
// condition took before) and through the few matching staff numbers (what it takes now).
void filterName(const QString &engine)
{
    const QString name = QStringLiteral("filter-name-") + engine;
    FilterList fl;
    if (!fl.open(engine, name))
        return;
    TSqlDataSet &list = *fl.list;
    ConditionColumns columns = columnsOf(list);
    columns.add(QStringLiteral("VyrizovalPlneJmeno"), ColumnType::String);
    const QString text = QStringLiteral("VyrizovalPlneJmeno LIKE 'pok%'");
    const QHash<QString, QString> perRow{
        {QStringLiteral("VyrizovalPlneJmeno"),
         QStringLiteral("SELECT z.\"PlneJmeno\" FROM \"VZamestnanci\" z WHERE z.\"Osc\" = \"VyrizovalOSC\"")}};
    const QHash<QString, ColumnLookup> byKey{
        {QStringLiteral("VyrizovalPlneJmeno"),
         {QStringLiteral("VyrizovalOSC"), QStringLiteral("VZamestnanci"), QStringLiteral("Osc"), QStringLiteral("PlneJmeno")}}};
    const auto rawRead = [&](const QHash<QString, ColumnLookup> &lookups, int *rows) {
        return fl.rawRead(Condition::parse(text, columns).toSql(fl.engine, QStringLiteral("filter"), 1, perRow, lookups), rows);
    };
    double ours = 1e300, keyed = 1e300, correlated = 1e300;
    int keyedRows = 0, correlatedRows = 0;
    for (int run = 0; run < kTries; ++run) {
        QElapsedTimer t;
        t.start();
        list.Close();
        list.SetFilterCondition(Condition::parse(text, columns));
        list.Open();
        ours = std::min(ours, t.nsecsElapsed() / 1e6);
        keyed = std::min(keyed, rawRead(byKey, &keyedRows));
        correlated = std::min(correlated, rawRead({}, &correlatedRows));
    }
    if (list.RecordCount() != keyedRows || keyedRows != correlatedRows)
        qFatal("%s: dataset %d rows, by key %d, per row %d", qPrintable(name), list.RecordCount(), keyedRows, correlatedRows);
    report(name, ours, keyed, QStringLiteral("rows=%1 of=%2 per-row-subquery=%3ms").arg(keyedRows).arg(kInvoices)
                                  .arg(correlated, 0, 'f', 1));
}

// Every cell of every row asked for its text and colour, as a grid scrolled to the end asks.
void gridScroll()
{
    const QString name = QStringLiteral("grid-scroll");
    FilterBook book;
    QString whyNot;
    if (!book.open(QStringLiteral("sqlite"), &whyNot)) {
        reportLine(name, QStringLiteral("skipped: ") + whyNot);
        return;
    }
    TSqlDataSet &list = *book.tdm->qrDfpFaktury;
    list.Open();
    DataSetModel model(&list);
    for (const char *f : {"StrediskoCislo", "EvidencniCisloFaktury", "CisloFaktury", "DatumPrijeti",
                          "DatumVystaveniFaktury", "DatumSplatnostiFaktury", "CisloJednaciPosty", "DokumentUID",
                          "Dodavatel", "UliceDodavatele", "MestoDodavatele", "PscDodavatele", "Ident", "Predmet",
                          "Castka", "CisloVerejneZakazky", "CisloObjednavky", "CisloAkceISU", "CisloSmlouvy",
                          "Prilohy", "PocetPriloh", "Poznamka", "FakturaObsahujePozastavku", "VyrizovalOSC",
                          "VyrizovalPlneJmeno", "DatumOdeslani", "DatumVytvoreni", "DatumZmeny", "VytvorilOSC",
                          "VytvorilPlneJmeno", "ZmenilOSC", "ZmenilPlneJmeno"})
        model.AddColumn(QLatin1String(f));
    const int rows = model.rowCount(), columns = model.columnCount();
    double best = 1e300;
    qint64 sum = 0;
    for (int run = 0; run < kTries; ++run) {
        QElapsedTimer t;
        t.start();
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const QModelIndex i = model.index(r, c);
                sum += model.data(i, Qt::DisplayRole).toString().size();
                sum += model.data(i, Qt::ForegroundRole).isValid();
            }
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    const double calls = 2.0 * rows * columns;
    reportLine(name, QStringLiteral("rows=%1 columns=%2 calls=%3 time=%4ms rate=%5/s check=%6")
                         .arg(rows)
                         .arg(columns)
                         .arg(qint64(calls))
                         .arg(best, 0, 'f', 1)
                         .arg(qint64(calls / (best / 1000.0)))
                         .arg(sum));
}

const RegisterMeasure sqliteFilter{"server-filter", "a server condition applied as the filter window applies it, against the same WHERE", [] {
                                       serverFilter(QStringLiteral("sqlite"));
                                       serverFilter(QStringLiteral("postgresql"));
                                   }};
const RegisterMeasure nameFilter{"filter-name", "a staff-name condition as the filter window applies it, against the best query for the same rows (and the sub-query per row it took before)", [] {
                                     filterName(QStringLiteral("sqlite"));
                                     filterName(QStringLiteral("postgresql"));
                                 }};
const RegisterMeasure scroll{"grid-scroll", "every cell of 100,000 rows asked for its text and colour, as a scrolled grid asks", [] { gridScroll(); }};

} // namespace
