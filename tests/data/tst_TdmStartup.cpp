#include "TdmFixture.h"
#include "app/CommandLine.h"
#include "app/Exception.h"
#include "data/ConnectionParameterMap.h"
#include "data/backend/SqlBackend.h"
#include "data/condition/Condition.h"
#include "data/backend/DemoData.h"
#include "support/ScriptedDialogs.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <functional>

class tst_TdmStartup : public QObject
{
    Q_OBJECT

    static CommandLine keys(const QString &line) { return CommandLine::fromText(QStringLiteral("ledvora ") + line); }

private slots:
    void branchUserStarts_data() { DbFixture::engineRows(); }
    void branchUserStarts()
    {
        QFETCH(QString, engine);
        TdmFixture f;
        if (!f.prepare(engine))
            return;
        ScriptedDialogs d;
        std::unique_ptr<Tdm> m = f.create();
        QVERIFY(!m->dbFaktury->Connected()); // loading the module opens nothing
        try {
            m->dmCreate(keys({}), f.directory, QStringLiteral("clen"), f.site);
        } catch (const Exception &e) {
            QFAIL(qPrintable(e.Message()));
        }
        QVERIFY2(d.count() == 0, qPrintable(d.texts().join(QLatin1Char('|'))));
        QVERIFY(m->dbFaktury->Connected());
        QCOMPARE(m->UserName, QStringLiteral("clen"));
        QCOMPARE(m->StrediskoCislo, DemoData::kUserCentre);
        QCOMPARE(m->InterniInfo->Osc, DemoData::kUserOsc);
        QVERIFY(!m->InterniInfo->PlneJmeno.isEmpty());
        QCOMPARE(int(m->InterniInfo->Opravneni), 1);
        QCOMPARE(m->qrDfpFaktury->GetLockType(), TSqlDataSet::LockType::Optimistic);
        // One centre: chosen without the picker, its name stays empty.
        QCOMPARE(m->InterniInfo->PocetStredisek, 1);
        QCOMPARE(m->InterniInfo->VybraneStredisko, DemoData::kUserCentre);
        QVERIFY(m->InterniInfo->VybraneStrediskoNazev.isEmpty());
        QCOMPARE(f.picker.shown, 0);
        QVERIFY(!m->PfpNabidkaStredisek->Active());
        for (TSqlDataSet *ds : m->StartupDatasets())
            QVERIFY2(ds->Active(), qPrintable(ds->objectName()));
        QVERIFY(!m->qrDfpFaktury->Active());
        QVERIFY(m->qrCfpUcty->RecordCount() > 0);
        QVERIFY(m->qrCPsc->RecordCount() > 100);
        QCOMPARE(m->qrCAdresyUP->FieldByName(QStringLiteral("StrediskoCislo"))->AsInteger(), DemoData::kUserCentre);
        QCOMPARE(m->qrCAdresyUP->FieldByName(QStringLiteral("JeKraj"))->AsInteger(), 0);
        QCOMPARE(m->qrCAdresyUPKraj->RecordCount(), 1);
        QCOMPARE(m->qrCAdresyUPKraj->FieldByName(QStringLiteral("UPCisloDlouhe"))->AsInteger(), 512100);
        QVERIFY(m->PfpZamestnanciKraje->RecordCount() > 5);
        QVERIFY(!m->qrVedouciKraje->FieldByName(QStringLiteral("PlneJmeno"))->AsString().isEmpty());
        QVERIFY(m->qrT_Zamestnanci_Export->Locate(QStringLiteral("Osc"), DemoData::kUserOsc));
        QCOMPARE(m->GetNewId().size(), 38);

        // The invoice list of the centre opens with its lookup of the handler's name.
        m->qrDfpFaktury->Open();
        QVERIFY(m->qrDfpFaktury->RecordCount() > 0);
        for (m->qrDfpFaktury->First(); !m->qrDfpFaktury->Eof(); m->qrDfpFaktury->Next())
            QCOMPARE(m->qrDfpFaktury->FieldByName(QStringLiteral("StrediskoCislo"))->AsInteger(), DemoData::kUserCentre);

        // Cover sheets: candidates of the centre since 2015, and one of them with its items to print.
        m->qrPruvodniListFaktury->SetParameter(QStringLiteral("StrediskoCislo"), DemoData::kUserCentre);
        m->qrPruvodniListFaktury->SetParameter(QStringLiteral("DatumPrijeti"), QDateTime(QDate(2015, 1, 1), QTime(0, 0)));
        m->qrPruvodniListFaktury->Open();
        QVERIFY(m->qrPruvodniListFaktury->RecordCount() > 0);
        const QString candidate = m->qrPruvodniListFaktury->FieldByName(QStringLiteral("FakturaGuid"))->AsString();
        m->qrPruvodniListFakturyTisk->Open();
        QVERIFY(m->qrPruvodniListFakturyTisk->Locate(QStringLiteral("FakturaGuid"), candidate));
        m->qrPruvodniListFakturyTiskUcetniPolozky->Open();
        m->qrPruvodniListFakturyTiskRozpoctovePolozky->Open();
        QVERIFY(m->qrPruvodniListFakturyTiskUcetniPolozky->RecordCount() > 0);
        QVERIFY(m->qrPruvodniListFakturyTiskRozpoctovePolozky->RecordCount() > 0);
        QVERIFY(!m->qrPruvodniListFakturyTiskRozpoctovePolozky->FieldByName(QStringLiteral("ParagrafNazev"))->IsNull());

        m->dmDestroy();
        QVERIFY(!m->dbFaktury->Connected());
    }

    // The invoice list reads the table and takes the three staff names from the staff list it
    // holds: the same rows and names as the routine of the list, a name of someone the list does
    // not know stays empty, and a filter naming a name is answered by the server.
    void listNamesAsRoutine_data() { DbFixture::engineRows(); }
    void listNamesAsRoutine()
    {
        QFETCH(QString, engine);
        TdmFixture f;
        if (!f.prepare(engine))
            return;
        ScriptedDialogs d;
        std::unique_ptr<Tdm> m = f.create();
        m->dmCreate(keys({}), f.directory, QStringLiteral("clen"), f.site);
        SqlBackend &b = *m->Backend();
        const QString unknown = DbFixture::scalar(b, QStringLiteral("SELECT MIN(\"FakturaGuid\") FROM \"DfpFaktury\" WHERE "
                                                                    "\"StrediskoCislo\" = ? AND \"DatumOdeslani\" IS NULL"),
                                                  {DemoData::kUserCentre}).toString();
        QVERIFY(!unknown.isEmpty());
        DbFixture::exec(b, QStringLiteral("UPDATE \"DfpFaktury\" SET \"VyrizovalOSC\" = 32000 WHERE \"FakturaGuid\" = ?"), {unknown});

        QSqlQuery q(b.database());
        q.prepare(b.routineSelect(QStringLiteral("FIDfpGetFaktury"), {QStringLiteral("StrediskoCislo")}));
        q.bindValue(QStringLiteral(":StrediskoCislo"), DemoData::kUserCentre);
        const QStringList names{QStringLiteral("VyrizovalPlneJmeno"), QStringLiteral("VytvorilPlneJmeno"),
                                QStringLiteral("ZmenilPlneJmeno")};
        const auto fromRoutine = [&] {
            QHash<QString, QStringList> rows;
            if (!q.exec())
                qWarning("%s", qPrintable(q.lastError().text()));
            while (q.next()) {
                QStringList row;
                for (const QString &n : names)
                    row << (q.value(n).isNull() ? QStringLiteral("<null>") : q.value(n).toString());
                rows.insert(q.value(QStringLiteral("FakturaGuid")).toString(), row);
            }
            return rows;
        };
        QHash<QString, QStringList> routine = fromRoutine();
        QCOMPARE(routine.value(unknown).value(0), QStringLiteral("<null>"));

        TSqlDataSet &list = *m->qrDfpFaktury;
        const auto listed = [&] {
            QHash<QString, QStringList> rows;
            for (list.First(); !list.Eof(); list.Next()) {
                QStringList row;
                for (const QString &n : names)
                    row << (list.FieldByName(n)->IsNull() ? QStringLiteral("<null>") : list.FieldByName(n)->AsString());
                rows.insert(list.FieldByName(QStringLiteral("FakturaGuid"))->AsString(), row);
            }
            return rows;
        };
        list.Open();
        QCOMPARE(list.RecordCount(), routine.size());
        QCOMPARE(listed(), routine);

        // A post re-reads the row: the new handler's and the changer's names come with it.
        QVERIFY(list.Locate(QStringLiteral("FakturaGuid"), unknown));
        list.Edit();
        list.FieldByName(QStringLiteral("VyrizovalOSC"))->SetAsInteger(DemoData::kUserOsc);
        list.Post();
        QVERIFY2(d.count() == 0, qPrintable(d.texts().join(QLatin1Char('|'))));
        QCOMPARE(list.FieldByName(QStringLiteral("VyrizovalPlneJmeno"))->AsString(), m->InterniInfo->PlneJmeno);
        QCOMPARE(list.FieldByName(QStringLiteral("ZmenilPlneJmeno"))->AsString(), m->InterniInfo->PlneJmeno);
        DbFixture::exec(b, QStringLiteral("UPDATE \"DfpFaktury\" SET \"VyrizovalOSC\" = 32000 WHERE \"FakturaGuid\" = ?"), {unknown});
        QVERIFY(list.Resync());
        QVERIFY(list.FieldByName(QStringLiteral("VyrizovalPlneJmeno"))->IsNull());
        routine = fromRoutine();
        QCOMPARE(listed(), routine);

        const QString handler = routine.value(DbFixture::scalar(b, QStringLiteral("SELECT MAX(\"FakturaGuid\") FROM \"DfpFaktury\" "
                                                                               "WHERE \"StrediskoCislo\" = ?"),
                                                             {DemoData::kUserCentre}).toString()).value(0);
        QVERIFY(handler.size() > 3);
        ConditionColumns columns;
        for (const QString &n : names)
            columns.add(n, ColumnType::String);
        // The names as the server's rows have them; a row whose handler is in no staff list has none
        // (unknown: such a row meets neither a comparison nor its NOT).
        const QString prefix = handler.left(3);
        const auto known = [](const QString &name) { return name != QLatin1String("<null>"); };
        const std::pair<QString, std::function<bool(const QStringList &)>> cases[] = {
            {QStringLiteral("VyrizovalPlneJmeno LIKE '%1%'").arg(prefix.toLower()),
             [&](const QStringList &r) { return r[0].startsWith(prefix, Qt::CaseInsensitive); }},
            {QStringLiteral("VyrizovalPlneJmeno IS NULL OR ZmenilPlneJmeno = '%1'").arg(handler),
             [&](const QStringList &r) { return !known(r[0]) || r[2] == handler; }},
            {QStringLiteral("NOT (VyrizovalPlneJmeno LIKE '%1%')").arg(prefix.toLower()),
             [&](const QStringList &r) { return known(r[0]) && !r[0].startsWith(prefix, Qt::CaseInsensitive); }},
            {QStringLiteral("VyrizovalPlneJmeno <> '%1' AND (ZmenilPlneJmeno IN ('%1') OR StrediskoCislo > 0)").arg(handler),
             [&](const QStringList &r) { return known(r[0]) && r[0] != handler; }},
            {QStringLiteral("VyrizovalPlneJmeno NOT LIKE '%1%' OR VyrizovalPlneJmeno IS NULL").arg(prefix.toLower()),
             [&](const QStringList &r) { return !r[0].startsWith(prefix, Qt::CaseInsensitive); }},
        };
        columns.add(QStringLiteral("StrediskoCislo"), ColumnType::Integer);
        for (const auto &[text, meets] : cases) {
            list.Close();
            list.SetFilterCondition(Condition::parse(text, columns));
            list.Open();
            QHash<QString, QStringList> expected;
            for (auto it = routine.cbegin(); it != routine.cend(); ++it)
                if (meets(it.value()))
                    expected.insert(it.key(), it.value());
            QVERIFY2(!expected.isEmpty(), qPrintable(text));
            QVERIFY2(listed() == expected, qPrintable(text));
        }
        // Outside a NOT the server answers from the few matching staff numbers, not a sub-query per row.
        list.SetFilterCondition(Condition::parse(cases[0].first, columns));
        QVERIFY2(list.SelectSql().contains(QStringLiteral("\"VyrizovalOSC\" IN (SELECT z.\"Osc\" FROM \"VZamestnanci\" z WHERE")),
                 qPrintable(list.SelectSql()));
        list.SetFilterCondition(Condition::parse(cases[2].first, columns));
        QVERIFY2(!list.SelectSql().contains(QStringLiteral("\"VyrizovalOSC\" IN (SELECT")), qPrintable(list.SelectSql()));
    }

    void officeUserPicksCentre_data()
    {
        QTest::addColumn<int>("choose");
        QTest::newRow("chosen") << 512202;
        QTest::newRow("cancelled") << 0;
    }
    void officeUserPicksCentre()
    {
        QFETCH(int, choose);
        TdmFixture f;
        if (!f.prepare(QStringLiteral("sqlite")))
            return;
        ScriptedDialogs d;
        HeadlessProgressWindow splash;
        splash.showAndPaint();
        std::unique_ptr<Tdm> m = f.create();
        m->SetSplashForm(&splash);
        f.picker.choose = choose;
        m->dmCreate(keys(QStringLiteral("StrediskoCislo=512100")), f.directory, QStringLiteral("clen"), f.site);
        QCOMPARE(f.picker.shown, 1);
        QCOMPARE(f.picker.preselected, 512100);
        QVERIFY(!splash.isVisible());
        QVERIFY(m->InterniInfo->PocetStredisek > 1);
        QCOMPARE(m->InterniInfo->VybraneStredisko, choose);
        if (choose) {
            QVERIFY(!m->InterniInfo->VybraneStrediskoNazev.isEmpty());
            QCOMPARE(m->qrCAdresyUP->FieldByName(QStringLiteral("StrediskoCislo"))->AsInteger(), choose);
        } else {
            QVERIFY(m->InterniInfo->VybraneStrediskoNazev.isEmpty());
            QVERIFY(m->qrCAdresyUP->IsEmpty());
            m->qrDfpFaktury->Open();
            QVERIFY(m->qrDfpFaktury->IsEmpty()); // no centre, no invoices
        }
    }

    void rights_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("account");
        QTest::addColumn<int>("lock"); // -1 refused
        QTest::newRow("read-only") << "Opravneni=2" << "clen" << int(TSqlDataSet::LockType::ReadOnly);
        QTest::newRow("forced none") << "Opravneni=0" << "clen" << -1;
        QTest::newRow("outside the group") << "Opravneni=1" << "host" << -1;
    }
    void rights()
    {
        QFETCH(QString, line);
        QFETCH(QString, account);
        QFETCH(int, lock);
        TdmFixture f;
        if (!f.prepare(QStringLiteral("sqlite")))
            return;
        f.directory.add(QStringLiteral("host"), 1002, 512201);
        ScriptedDialogs d;
        std::unique_ptr<Tdm> m = f.create();
        try {
            m->dmCreate(keys(line), f.directory, account, f.site);
            QVERIFY(lock >= 0);
            QCOMPARE(int(m->qrDfpFaktury->GetLockType()), lock);
            m->qrDfpFaktury->Open();
            QVERIFY(!m->qrDfpFaktury->CanModify());
        } catch (const ETerminateProgram &) {
            QCOMPARE(lock, -1);
            QCOMPARE(d.last(), QStringLiteral("Nemáte oprávnění pro spuštění tohoto programu, \r\nprotože nejste "
                                              "zařazen/a ve skupině Ledvora v AD.\r\n\r\nPro udělení oprávnění "
                                              "zažádejte Bezpečnostního ředitele."));
            QVERIFY(!m->dbFaktury->Connected());
        }
    }

    void otherDatabaseVersionIsRefused_data() { DbFixture::engineRows(); }
    void otherDatabaseVersionIsRefused()
    {
        QFETCH(QString, engine);
        TdmFixture f;
        if (!f.prepare(engine))
            return;
        {
            std::unique_ptr<Tdm> probe = f.create();
            probe->InterniInfo = std::make_unique<TInterniInfo>(false);
            probe->InterniInfo->Engine = f.site.DatabaseEngine;
            probe->InterniInfo->Server = f.site.isPostgreSql() ? f.site.DatabaseServer : f.site.DatabasePath;
            probe->dbFaktury->OnLogin = [&](TADODatabaseNoActive &c) {
                c.Parameters() = ConnectionParameterMap::toMap(f.parameters);
            };
            probe->dbFaktury->Open();
            QSqlQuery q(DbFixture::asOwner(probe->Backend()->database()));
            QVERIFY(q.prepare(QStringLiteral("INSERT INTO \"SVerzeDatabaze\" (\"ProgramId\", \"VerzeDb\", \"VerzePrg\", "
                                             "\"DatumACasAktualizece\") VALUES (37, :db, :prg, :at)")));
            q.bindValue(QStringLiteral(":db"), QStringLiteral("1.0.2.0 "));
            q.bindValue(QStringLiteral(":prg"), QStringLiteral("1.0.3.0"));
            q.bindValue(QStringLiteral(":at"), QDateTime(QDate(2099, 1, 1), QTime(0, 0)));
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        ScriptedDialogs d;
        HeadlessProgressWindow splash;
        splash.showAndPaint();
        std::unique_ptr<Tdm> m = f.create();
        m->SetSplashForm(&splash);
        QVERIFY_THROWS_EXCEPTION(ETerminateProgram,
                                 m->dmCreate(keys({}), f.directory, QStringLiteral("clen"), f.site));
        QCOMPARE(d.last(), QStringLiteral("Tento program verze 1.0.2.2 je určen pro práci nad databází Faktur verze "
                                          "1.0.2.0.\r\nPravděpodobně selhala aktualizace, protože verze databáze "
                                          "Faktur je 1.0.2.0 .\r\nPro práci nad toto verzí databáze Faktur je určen "
                                          "program verze 1.0.3.0.'\r\n\r\nProsím kontaktujte autora programu.\r\n"
                                          "Program bude ukončen."));
        QVERIFY(!splash.isVisible());
        QVERIFY(!m->dbFaktury->Connected());
        QVERIFY(!m->qrCfpUcty->Active());
    }

    void missingDatabaseFileWritesNothing()
    {
        TdmFixture f;
        if (!f.prepare(QStringLiteral("sqlite")))
            return;
        f.site.DatabasePath = f.site.DatabasePath + QStringLiteral(".chybi");
        ScriptedDialogs d;
        std::unique_ptr<Tdm> m = f.create();
        try {
            m->dmCreate(keys({}), f.directory, QStringLiteral("clen"), f.site);
            QFAIL("started without a database");
        } catch (const Exception &e) {
            QVERIFY2(e.Message().contains(QStringLiteral(".chybi")), qPrintable(e.Message()));
        }
        QVERIFY(!QFileInfo::exists(f.site.DatabasePath));
        QVERIFY(!m->dbFaktury->Connected());
    }
};

QTEST_GUILESS_MAIN(tst_TdmStartup)
#include "tst_TdmStartup.moc"
