// The demonstration book filled in bulk on each engine (100,000 invoices with their items, or
// LEDVORA_BENCH_DEMO_INVOICES); with LEDVORA_BENCH_DEMO_ROWBYROW=1 against the fill row by row
// through the triggers; LEDVORA_BENCH_DEMO_ENGINE=sqlite|postgresql runs only that engine.
#include "BenchBook.h"
#include "Measure.h"

#include "data/backend/DemoData.h"
#include "data/backend/SqlBackend.h"

#include <QElapsedTimer>
#include <QSqlQuery>

namespace {

int demoInvoices()
{
    const int n = qEnvironmentVariableIntValue("LEDVORA_BENCH_DEMO_INVOICES");
    return n > 0 ? n : 100000;
}

// Milliseconds of one fill of a fresh book, or a negative number when the engine is missing; the
// rows it wrote in `rows`.
double fillOnce(const QString &engine, const QString &name, bool rowByRow, QString *rows)
{
    BenchBook book;
    double ms = -1;
    const bool ok = book.start(engine, name, [&](SqlBackend &b) {
        DemoData::Options o;
        o.invoices = demoInvoices();
        o.centre = DemoData::kUserCentre;
        o.userName = QStringLiteral("bench");
        o.rowByRow = rowByRow;
        QElapsedTimer t;
        t.start();
        DemoData::fill(b, o);
        ms = t.nsecsElapsed() / 1e6;
        QStringList counts;
        for (const char *table : {"DfpFaktury", "DfpFakturyUcetniPolozky", "DfpFakturyRozpoctovePolozky", "DfpHistorieZmen"}) {
            QSqlQuery q(b.database());
            q.exec(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(QLatin1String(table)));
            counts << QStringLiteral("%1=%2").arg(QLatin1String(table)).arg(q.next() ? q.value(0).toLongLong() : -1);
        }
        *rows = counts.join(QLatin1Char(' '));
    });
    return ok ? ms : -1;
}

void demoFill(const QString &engine)
{
    const QString only = qEnvironmentVariable("LEDVORA_BENCH_DEMO_ENGINE");
    if (!only.isEmpty() && only != engine)
        return;
    const QString name = QStringLiteral("demo-fill");
    QString rows;
    const double bulk = fillOnce(engine, name, false, &rows);
    if (bulk < 0)
        return;
    const QString extra = QStringLiteral("engine=%1 invoices=%2 %3").arg(engine).arg(demoInvoices()).arg(rows);
    if (qEnvironmentVariableIntValue("LEDVORA_BENCH_DEMO_ROWBYROW") != 1) {
        reportLine(name, QStringLiteral("bulk=%1ms ").arg(bulk, 0, 'f', 0) + extra);
        return;
    }
    QString slowRows;
    const double slow = fillOnce(engine, name, true, &slowRows);
    if (slow >= 0)
        report(name, bulk, slow, extra + QStringLiteral(" (raw: row by row)"));
}

static RegisterMeasure demoFillMeasure{"demo-fill", "the demonstration book filled in bulk, against the fill row by row (LEDVORA_BENCH_DEMO_ROWBYROW=1)", [] {
    demoFill(QStringLiteral("sqlite"));
    demoFill(QStringLiteral("postgresql"));
}};

} // namespace
