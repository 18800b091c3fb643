#include "PruvodniListFixture.h"

#include "app/CommandLine.h"
#include "data/backend/SqlBackend.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

bool PruvodniListFixture::start(const QString &engine)
{
    if (!f.prepare(engine, 40))
        return false;
    m = f.create();
    m->dmCreate(CommandLine::fromText(QStringLiteral("ledvora")), f.directory, QStringLiteral("clen"), f.site);
    // The branch's sent invoices, complete in both kinds of items, become unsent candidates again.
    run(QStringLiteral("UPDATE \"DfpFaktury\" SET \"DatumOdeslani\" = NULL WHERE \"StrediskoCislo\" = 512201"));
    return true;
}

bool PruvodniListFixture::postgres() const
{
    return f.site.isPostgreSql();
}

void PruvodniListFixture::run(const QString &sql, const QVariantList &values)
{
    // What the test sets up, the site's way.
    QSqlQuery q(DbFixture::asOwner(m->Backend()->database()));
    bool ok = false;
    if (values.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        ok = ok && q.exec();
    }
    if (!ok)
        qFatal("%s\n%s", qPrintable(q.lastError().text()), qPrintable(sql));
}

QVariant PruvodniListFixture::scalar(const QString &sql, const QVariantList &values)
{
    QSqlQuery q(m->Backend()->database());
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("%s\n%s", qPrintable(q.lastError().text()), qPrintable(sql));
    return q.next() ? q.value(0) : QVariant();
}

QStringList PruvodniListFixture::kandidati(PruvodniList &p)
{
    p.OtevriKandidaty(QDate(2000, 1, 1));
    QStringList guids;
    TDataSet *q = m->qrPruvodniListFaktury;
    for (q->First(); !q->Eof(); q->Next())
        guids << q->FieldByName(QStringLiteral("FakturaGuid"))->AsString();
    return guids;
}

int PruvodniListFixture::odeslane(const QStringList &guids)
{
    int n = 0;
    for (const QString &g : guids)
        n += scalar(QStringLiteral("SELECT COUNT(*) FROM \"DfpFaktury\" WHERE \"FakturaGuid\" = ? AND \"DatumOdeslani\" IS NOT NULL"),
                    {g}).toInt();
    return n;
}

void PruvodniListFixture::selhaniZapisu(const QString &guid)
{
    if (postgres()) {
        run(QStringLiteral("CREATE FUNCTION dbo.\"ZkouskaSelhani\"() RETURNS trigger LANGUAGE plpgsql AS $$ "
                           "BEGIN RAISE EXCEPTION 'Zkouška: zápis odmítnut'; END $$"));
        run(QStringLiteral("CREATE TRIGGER \"ZkouskaSelhani\" BEFORE UPDATE ON dbo.\"DfpFaktury\" FOR EACH ROW "
                           "WHEN (NEW.\"FakturaGuid\" = '%1' AND NEW.\"DatumOdeslani\" IS NOT NULL) "
                           "EXECUTE FUNCTION dbo.\"ZkouskaSelhani\"()").arg(guid));
    } else {
        run(QStringLiteral("CREATE TRIGGER \"ZkouskaSelhani\" BEFORE UPDATE ON \"DfpFaktury\" FOR EACH ROW "
                           "WHEN NEW.\"FakturaGuid\" = '%1' AND NEW.\"DatumOdeslani\" IS NOT NULL "
                           "BEGIN SELECT RAISE(ABORT, 'Zkouška: zápis odmítnut'); END").arg(guid));
    }
}

void PruvodniListFixture::zrusSelhaniZapisu()
{
    if (postgres()) {
        run(QStringLiteral("DROP TRIGGER \"ZkouskaSelhani\" ON dbo.\"DfpFaktury\""));
        run(QStringLiteral("DROP FUNCTION dbo.\"ZkouskaSelhani\"()"));
    } else {
        run(QStringLiteral("DROP TRIGGER \"ZkouskaSelhani\""));
    }
}
