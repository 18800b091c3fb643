// An invoice waiting for eSpis (registration or cancellation pending) is not sent, on both
// engines: the cover-sheet wizard does not offer it and names it, the server refuses its send date
// when it became pending after the list was read, and once the recovery has settled it the wizard
// offers it again. The recovery's messages stay Czech when the book refuses its write-back.
#include "LifecycleFixture.h"

#include "app/Exception.h"
#include "print/PruvodniList.h"

#include <QSqlError>
#include <QtTest>

namespace {

QStringList kandidati(Tdm &dm, PruvodniList &p)
{
    p.OtevriKandidaty(QDate(2000, 1, 1));
    QStringList guids;
    TDataSet *q = dm.qrPruvodniListFaktury;
    for (q->First(); !q->Eof(); q->Next())
        guids << q->FieldByName(QStringLiteral("FakturaGuid"))->AsString();
    return guids;
}

// The drivers' own texts, which must never reach the clerk (the engine's message may follow a
// Czech sentence as its detail).
void bezAnglictiny(const QString &text)
{
    for (const char *english : {"Unable to", "QPSQL", "QSQLITE"})
        QVERIFY2(!text.contains(QLatin1String(english)), qPrintable(text));
}

// A live eSpis document of the invoice, as a registration that reached eSpis leaves it.
qint64 dokument(LifecycleFixture &f, const QString &guid)
{
    TNovaPisemnost p;
    p.ext_id = guid;
    p.vec = QStringLiteral("Faktura");
    qint64 sid = 0;
    QString cj, uid;
    f.dm->Espis.ESpis->ZalozitPisemnost(p, sid, cj, uid);
    return sid;
}

void oznacit(LifecycleFixture &f, const QString &guid, const QString &operace, qint64 sid)
{
    if (operace == QLatin1String("Z"))
        f.sql(QStringLiteral("UPDATE \"DfpFaktury\" SET \"DokumentSID\" = NULL, \"CisloJednaciPosty\" = NULL, "
                             "\"DokumentUID\" = NULL, \"ESpisOperace\" = 'Z' WHERE \"FakturaGuid\" = ?"),
              {guid});
    else
        f.sql(QStringLiteral(
                  "UPDATE \"DfpFaktury\" SET \"DokumentSID\" = ?, \"ESpisOperace\" = 'R' WHERE \"FakturaGuid\" = ?"),
              {sid, guid});
}

// A statement that PostgreSQL does not prepare (DDL).
void ddl(LifecycleFixture &f, const QString &sql)
{
    QSqlQuery q(DbFixture::asOwner(f.dm->Backend()->database()));
    QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
}

} // namespace

class tst_OdeslaniCekajici : public QObject
{
    Q_OBJECT

private slots:
    void pendingInvoiceIsNotSent_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("operace");
        for (const char *engine : {"sqlite", "postgresql"})
            for (const char *operace : {"Z", "R"})
                QTest::addRow("%s %s", engine, operace) << QString::fromLatin1(engine) << QString::fromLatin1(operace);
    }
    void pendingInvoiceIsNotSent()
    {
        QFETCH(QString, engine);
        QFETCH(QString, operace);
        LifecycleFixture f;
        if (!f.start(engine))
            return;
        PruvodniList p(*f.dm);
        p.SetTiskarna([](const ReportDocument &, const QString &, int, ProgressWindow *) {});
        const QStringList pred = kandidati(*f.dm, p);
        QVERIFY(pred.size() >= 2);
        const QString g = pred[0], h = pred[1];
        const QString ev =
            f.scalar(QStringLiteral("SELECT \"EvidencniCisloFaktury\" FROM \"DfpFaktury\" WHERE \"FakturaGuid\" = ?"),
                     {g})
                .toString();
        const qint64 sid = dokument(f, g);

        // Chosen and printed, then pending before the marking: the server refuses, nothing is sent.
        p.SestavTiskovouSadu({g, h}, QDate(2024, 3, 12));
        p.Tiskni(QString(), 1);
        oznacit(f, g, operace, sid);
        try {
            p.Oznac();
            QFAIL("a pending invoice was marked sent");
        } catch (const EAbort &) {
            QFAIL("abort instead of the message");
        } catch (const Exception &e) {
            QVERIFY2(e.Message().contains(
                         QStringLiteral("Faktura %1 mezitím začala čekat na dokončení práce s eSpisem").arg(ev)),
                     qPrintable(e.Message()));
            QVERIFY(e.Message().contains(QStringLiteral("Žádná z těchto faktur proto není označena jako odeslaná")));
            bezAnglictiny(e.Message());
        }
        const QString odeslane = QStringLiteral("SELECT COUNT(*) FROM \"DfpFaktury\" WHERE \"FakturaGuid\" IN (?, ?) "
                                                "AND \"DatumOdeslani\" IS NOT NULL");
        QCOMPARE(f.scalar(odeslane, {g, h}).toInt(), 0);

        // Not offered while pending, and named.
        PruvodniList dalsi(*f.dm);
        QVERIFY(!kandidati(*f.dm, dalsi).contains(g));
        QCOMPARE(dalsi.Cekajici(), QStringList{ev});

        // The recovery settles it in Czech; then it is offered and its cached date writes.
        f.dialogs.clear();
        QCOMPARE(f.dm->DokoncitESpis(), 1);
        bezAnglictiny(f.dialogs.last());
        QVERIFY(f.scalar(QStringLiteral("SELECT \"ESpisOperace\" FROM \"DfpFaktury\" WHERE \"FakturaGuid\" = ?"), {g})
                    .isNull());
        QCOMPARE(f.scalar(QStringLiteral("SELECT \"DokumentSID\" FROM \"DfpFaktury\" WHERE \"FakturaGuid\" = ?"), {g})
                     .toLongLong(),
                 sid);
        QVERIFY(kandidati(*f.dm, dalsi).contains(g));
        QVERIFY(dalsi.Cekajici().isEmpty());
        p.Oznac();
        QCOMPARE(f.scalar(odeslane, {g, h}).toInt(), 2);
    }

    // The book refuses the recovery's write-back: an engine's refusal, or the lock of an invoice sent
    // while it waited (a book from before the lock). The message is Czech, the mark stays.
    void recoveryMessagesAreCzech_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("kase");
        for (const char *engine : {"sqlite", "postgresql"})
            for (const char *kase : {"write-back refused", "sent while pending"})
                QTest::addRow("%s %s", engine, kase) << QString::fromLatin1(engine) << QString::fromLatin1(kase);
    }
    void recoveryMessagesAreCzech()
    {
        QFETCH(QString, engine);
        QFETCH(QString, kase);
        LifecycleFixture f;
        if (!f.start(engine))
            return;
        const bool sqlite = engine == QLatin1String("sqlite");
        const QString g =
            f.scalar(QStringLiteral("SELECT MIN(\"FakturaGuid\") FROM \"DfpFaktury\" WHERE \"StrediskoCislo\" = ?"),
                     {f.dm->qrCAdresyUP->FieldByName(QStringLiteral("StrediskoCislo"))->AsInteger()})
                .toString();
        QVERIFY(!g.isEmpty());
        dokument(f, g);
        QString expected;
        if (kase == QLatin1String("write-back refused")) {
            oznacit(f, g, QStringLiteral("Z"), 0);
            if (sqlite) {
                ddl(f,
                    QStringLiteral(
                        "CREATE TRIGGER \"tstOdmitni\" BEFORE UPDATE OF \"DokumentSID\" ON \"DfpFaktury\" "
                        "WHEN NEW.\"DokumentSID\" IS NOT NULL BEGIN SELECT RAISE(ABORT, 'zapis odmitnut'); END"));
            } else {
                ddl(f,
                    QStringLiteral("CREATE FUNCTION tst_odmitni() RETURNS trigger AS $$ BEGIN "
                                   "RAISE EXCEPTION 'zapis odmitnut'; END $$ LANGUAGE plpgsql"));
                ddl(f,
                    QStringLiteral(
                        "CREATE TRIGGER tst_odmitni BEFORE UPDATE OF \"DokumentSID\" ON \"DfpFaktury\" "
                        "FOR EACH ROW WHEN (NEW.\"DokumentSID\" IS NOT NULL) EXECUTE FUNCTION tst_odmitni()"));
            }
            expected = QStringLiteral("zapis odmitnut");
        } else {
            // Sent, then marked behind the server's locks.
            f.sql(QStringLiteral(
                      "UPDATE \"DfpFaktury\" SET \"DatumOdeslani\" = \"DatumPrijeti\" WHERE \"FakturaGuid\" = ?"),
                  {g});
            if (sqlite) {
                f.sql(QStringLiteral("UPDATE \"DfpFaktury\" SET \"DokumentSID\" = NULL, \"ESpisOperace\" = 'Z', "
                                     "\"Verze\" = \"Verze\" + 1 WHERE \"FakturaGuid\" = ?"),
                      {g});
            } else {
                ddl(f, QStringLiteral("ALTER TABLE \"DfpFaktury\" DISABLE TRIGGER USER"));
                f.sql(QStringLiteral("UPDATE \"DfpFaktury\" SET \"DokumentSID\" = NULL, \"ESpisOperace\" = 'Z' "
                                     "WHERE \"FakturaGuid\" = ?"),
                      {g});
                ddl(f, QStringLiteral("ALTER TABLE \"DfpFaktury\" ENABLE TRIGGER USER"));
            }
            expected = QStringLiteral("už je odeslaná (má vyplněno Datum odeslání)");
        }
        f.dialogs.clear();
        QCOMPARE(f.dm->DokoncitESpis(), 1);
        const QString text = f.dialogs.last();
        QVERIFY2(text.contains(expected), qPrintable(text));
        bezAnglictiny(text);
        QCOMPARE(f.scalar(QStringLiteral("SELECT \"ESpisOperace\" FROM \"DfpFaktury\" WHERE \"FakturaGuid\" = ?"), {g})
                     .toString(),
                 QStringLiteral("Z"));
    }
};

QTEST_MAIN(tst_OdeslaniCekajici)
#include "tst_OdeslaniCekajici.moc"
