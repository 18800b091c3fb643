#include "DbFixture.h"

#include "data/backend/BackendFactory.h"
#include "data/backend/EDatabaseError.h"

#include <QSqlError>

void DbFixture::engineRows()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

PgCluster *DbFixture::cluster(QString *whyNot)
{
    if (!m_cluster && m_clusterProblem.isEmpty()) {
        auto c = std::make_unique<PgCluster>();
        if (c->start(&m_clusterProblem))
            m_cluster = std::move(c);
    }
    if (whyNot)
        *whyNot = m_clusterProblem;
    return m_cluster.get();
}

ConnectionParameters DbFixture::freshParameters(const QString &engine)
{
    ++m_counter;
    if (engine == QLatin1String("sqlite")) {
        ConnectionParameters p;
        p.Driver = QStringLiteral("QSQLITE");
        p.DatabaseName = m_dir.filePath(QStringLiteral("kniha%1/Dravek.sqlite").arg(m_counter));
        return p;
    }
    QString why;
    PgCluster *c = cluster(&why);
    if (!c) {
        QTest::qSkip(qPrintable(QStringLiteral("PostgreSQL not available: ") + why), __FILE__, __LINE__);
        return {};
    }
    const QString name = QStringLiteral("Dravek%1").arg(m_counter);
    QString error;
    if (!c->superuserSql(QStringLiteral("CREATE DATABASE \"%1\" OWNER ledvora").arg(name), &error))
        qFatal("cannot create a database: %s", qPrintable(error));
    return c->connectionParameters(name);
}

std::unique_ptr<SqlBackend> DbFixture::fresh(const QString &engine)
{
    const ConnectionParameters p = freshParameters(engine);
    if (p.Driver.isEmpty())
        return {};
    try {
        return BackendFactory::open(p, true);
    } catch (const Exception &e) {
        qFatal("cannot open a fresh book: %s", qPrintable(e.Message()));
    }
    return {};
}

QSqlQuery DbFixture::exec(SqlBackend &b, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(b.database());
    if (!q.prepare(sql))
        qFatal("prepare failed: %s\n%s", qPrintable(q.lastError().text()), qPrintable(sql));
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("exec failed: %s\n%s", qPrintable(q.lastError().text()), qPrintable(sql));
    return q;
}

QVariant DbFixture::scalar(SqlBackend &b, const QString &sql, const QVariantList &values)
{
    QSqlQuery q = exec(b, sql, values);
    return q.next() ? q.value(0) : QVariant();
}

QString DbFixture::insertInvoice(SqlBackend &b, int centre, double amount)
{
    const QString key = b.newId();
    exec(b,
         QStringLiteral("INSERT INTO \"DfpFaktury\" (\"FakturaGuid\", \"StrediskoCislo\", \"Cislo\", \"Castka\", "
                        "\"DatumPrijeti\", \"Dodavatel\", \"VytvorilOSC\") VALUES (?, ?, 0, ?, ?, ?, ?)"),
         {key, centre, amount, QDateTime(QDate(2021, 3, 8), QTime()), QStringLiteral("Dodavatel s.r.o."), 1001});
    return key;
}
