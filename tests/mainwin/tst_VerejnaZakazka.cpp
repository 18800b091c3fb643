#include "MainWinFixture.h"
#include "support/ScriptedDialogs.h"

#include "data/Tdm.h"
#include "data/dataset/DataSetModel.h"
#include "ui/controls/TDBGrid.h"
#include "ui/controls/TDBLookupComboBox.h"
#include "ui/dialogs/TFNabidkaCisloVerejneZakazky.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QToolButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QLabel>
#include <QTimer>
#include <QtTest>

using Answer = Dialogs::Answer;

namespace {

QString S(const char *s) { return QString::fromUtf8(s); }

// Contracts of the test: region 512 holds only these (the demonstration ones move to 520).
bool zakazky(MainWinFixture &x)
{
    QSqlQuery q(DbFixture::asOwner(x.m->Backend()->database()));
    if (!q.exec(S("UPDATE \"CZakazkyFaktury\" SET \"UPCisloDlouhe\" = 520100 "
                  "WHERE \"UPCisloDlouhe\" >= 512000 AND \"UPCisloDlouhe\" <= 512999")))
        return false;
    q.prepare(S("INSERT INTO \"CZakazkyFaktury\" (\"SystemoveCisloVZ\", \"TypProVykazy\", \"Cislo\", "
                "\"ICOViteznehoDodavatele\", \"NazevViteznehoDodavatele\", \"UPCisloDlouhe\", \"Blocked\") "
                "VALUES (?, 'VZMR', ?, ?, ?, ?, ?)"));
    struct Z
    {
        const char *cislo, *ico, *nazev;
        int stredisko, blokovano;
    };
    const Z zz[] = {
        {"VZ-T1", "11111111", "Alfa stavby s.r.o.", 512100, 0},
        {"VZ-T2", "22222222", "Beta stavby a.s.", 513100, 0},
        {"VZ-T3", "33333333", "Gama blokovaná", 512100, 1},
        {"VZ-T5", "11111111", "Aaa Alfa", 512300, 0},
    };
    for (const Z &z : zz) {
        q.addBindValue(S(z.cislo));
        q.addBindValue(S(z.cislo).replace(S("VZ-"), S("T/")));
        q.addBindValue(S(z.ico));
        q.addBindValue(S(z.nazev));
        q.addBindValue(z.stredisko);
        q.addBindValue(z.blokovano);
        if (!q.exec()) {
            qWarning("%s", qPrintable(q.lastError().text()));
            return false;
        }
    }
    for (TDataSet *ds : {static_cast<TDataSet *>(x.m->qrCZakazkyFaktury), static_cast<TDataSet *>(x.m->qrCZakazkyFakturyNabidka)}) {
        ds->Close();
        ds->Open();
    }
    return true;
}

bool exec(MainWinFixture &x, const QString &sql)
{
    QSqlQuery q(DbFixture::asOwner(x.m->Backend()->database()));
    return q.exec(sql);
}

// Invoice A in edit mode with this supplier.
bool upravA(MainWinFixture &x, const QString &ident, const QString &dodavatel, const QString &zakazka)
{
    TDataSet *f = x.m->qrDfpFaktury;
    if (!f->Locate(S("CisloFaktury"), S("A")))
        return false;
    f->Edit();
    f->FieldByName(S("Ident"))->SetAsString(ident);
    f->FieldByName(S("Dodavatel"))->SetAsString(dodavatel);
    f->FieldByName(S("SystemoveCisloVZ"))->SetAsString(zakazka);
    return true;
}

QStringList radky(const TDataSet *q)
{
    QStringList out;
    const int c = q->FieldByName(S("SystemoveCisloVZ"))->Index();
    for (int i = 0; i < q->RecordCount(); ++i)
        out << q->ValueAt(i, c).toString();
    return out;
}

} // namespace

class tst_VerejnaZakazka : public QObject
{
    Q_OBJECT

private slots:
    // The picker narrows the list to the region's contracts of the supplier and widens step by
    // step, each step with its warning, sorted by the winner's name.
    void widening_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("ident");
        QTest::addColumn<QString>("dodavatel");
        QTest::addColumn<bool>("blokovatKraj");
        QTest::addColumn<int>("varovani");
        QTest::addColumn<QStringList>("nabidka"); // empty: every unblocked contract
        for (const char *e : {"sqlite", "postgresql"}) {
            const QString engine = S(e);
            auto row = [&](const char *name) -> QTestData & { return QTest::newRow(qPrintable(engine + S(" ") + S(name))) << engine; };
            row("region and IČ") << S("11111111") << S("Stavby Kolín s.r.o.") << false << 0
                                 << QStringList{"VZ-T5", "VZ-T1"};
            row("IČ in another region") << S("22222222") << QString() << false << 1 << QStringList{"VZ-T2"};
            row("IČ that wins nothing") << S("99999999") << QString() << false << 2 << QStringList{"VZ-T5", "VZ-T1"};
            row("nothing in the region") << S("99999999") << QString() << true << 3 << QStringList();
            row("name anywhere in the winner's") << QString() << S("alfa") << false << 0
                                                 << QStringList{"VZ-T5", "VZ-T1"};
            row("name with a quote") << QString() << S("O'Brien") << false << 2 << QStringList{"VZ-T5", "VZ-T1"};
        }
    }
    void widening()
    {
        QFETCH(QString, engine);
        QFETCH(QString, ident);
        QFETCH(QString, dodavatel);
        QFETCH(bool, blokovatKraj);
        QFETCH(int, varovani);
        QFETCH(QStringList, nabidka);
        ScriptedDialogs d;
        MainWinFixture x;
        if (!x.start(engine))
            QFAIL("start-up failed");
        QVERIFY(zakazky(x));
        if (blokovatKraj)
            QVERIFY(exec(x, S("UPDATE \"CZakazkyFaktury\" SET \"Blocked\" = 1 WHERE \"UPCisloDlouhe\" BETWEEN 512000 AND 512999")));
        if (nabidka.isEmpty()) {
            QSqlQuery q(x.m->Backend()->database());
            QVERIFY(q.exec(S("SELECT \"SystemoveCisloVZ\" FROM \"CZakazkyFaktury\" WHERE \"Blocked\" = 0")));
            while (q.next())
                nabidka << q.value(0).toString();
            nabidka.sort();
        }
        QVERIFY(upravA(x, ident, dodavatel, S("Nepodléhá VZ")));
        TFMain &w = *x.w;
        QStringList videno;
        QString filtr;
        QTimer::singleShot(0, &w, [&] {
            auto *n = w.findChild<TFNabidkaCisloVerejneZakazky *>();
            QVERIFY(n && n->isVisible());
            QAbstractItemModelTester t(n->DBGrid1()->Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
            videno = radky(n->DataSet());
            filtr = n->findChild<QLabel *>(S("lFiltr"))->text();
            n->StornoExecute();
        });
        w.eCisloVerejneZakazkyEditButtons0Click();
        if (blokovatKraj)
            videno.sort();
        QCOMPARE(videno, nabidka);
        QCOMPARE(d.count(), varovani);
        for (const auto &s : d.shown())
            QCOMPARE(s.kind, Dialogs::Kind::Warning);
        // The warnings and the picker's status bar word the condition for the clerk: no column
        // names, no SQL.
        QVERIFY2(filtr.startsWith(S("Filtr: neblokované zakázky")), qPrintable(filtr));
        for (const auto &s : d.shown() + QList<ScriptedDialogs::Shown>{{Dialogs::Kind::Information, filtr, {}}})
            for (const char *raw : {"Blocked", "UPCisloDlouhe", "ICOViteznehoDodavatele", "NazevViteznehoDodavatele",
                                    " AND ", "like", ">="})
                QVERIFY2(!s.text.contains(S(raw)), qPrintable(s.text));
        if (varovani >= 1 && !ident.isEmpty())
            QCOMPARE(d.shown().first().text,
                     S("Filtr sestavený na základě podmínky\r\nneblokované zakázky středisek 512000 až 512999, vítězný "
                       "dodavatel s IČ %1\r\nnenašel žádný záznam, a proto se pokusím vyhledat zánamy na všech "
                       "střediscích.").arg(ident));
        if (varovani >= 1 && ident.isEmpty())
            QVERIFY(d.shown().first().text.contains(S("vítězný dodavatel s „%1” v názvu").arg(dodavatel)));
        if (varovani == 3)
            QCOMPARE(d.shown().last().text,
                     S("Filtr sestavený na základě podmínky\r\nneblokované zakázky středisek 512000 až 512999\r\nnenašel "
                       "žádný záznam, a proto zobrazím všechny neblokovaná čísla veřejných zakázek\r\nna všech "
                       "střediscích."));
        // Storno changed nothing; the list is whole again afterwards.
        QCOMPARE(x.m->qrDfpFaktury->FieldByName(S("SystemoveCisloVZ"))->AsString(), S("Nepodléhá VZ"));
        QVERIFY(x.m->qrCZakazkyFakturyNabidka->RecordCount() > nabidka.size() || blokovatKraj);
    }

    // A contract chosen in the picker: a winner whose name and IČ differ from the supplier brings the
    // two questions (and the address question between them); a box holding a number opens the
    // picker on it without a filter.
    void chosenWinnerAsked_data()
    {
        QTest::addColumn<bool>("zapsat");
        QTest::addColumn<bool>("ponechatAdresu");
        QTest::newRow("take name and IČ, keep the address") << true << true;
        QTest::newRow("keep the supplier") << false << false;
    }
    void chosenWinnerAsked()
    {
        QFETCH(bool, zapsat);
        QFETCH(bool, ponechatAdresu);
        ScriptedDialogs d;
        MainWinFixture x;
        if (!x.start(S("sqlite")))
            QFAIL("start-up failed");
        QVERIFY(zakazky(x));
        QVERIFY(upravA(x, S("99999999"), S("Stavby Kolín s.r.o."), S("VZ-T2")));
        TDataSet *f = x.m->qrDfpFaktury;
        const QString obec = f->FieldByName(S("MestoDodavatele"))->AsString();
        TFMain &w = *x.w;
        int nabidnuto = 0;
        QString aktualni;
        QTimer::singleShot(0, &w, [&] {
            auto *n = w.findChild<TFNabidkaCisloVerejneZakazky *>();
            QVERIFY(n);
            nabidnuto = n->DataSet()->RecordCount();
            aktualni = n->SystemoveCisloVZ();
            QCOMPARE(n->windowTitle(), S("Nabídka čísla veřejné zakázky"));
            n->KonecsVyberemExecute();
        });
        if (zapsat)
            d.answer({Answer::Yes, ponechatAdresu ? Answer::Yes : Answer::No, Answer::Yes});
        else
            d.answer({Answer::No, Answer::No});
        w.eCisloVerejneZakazkyEditButtons0Click();
        QCOMPARE(aktualni, S("VZ-T2"));
        QCOMPARE(nabidnuto, x.m->qrCZakazkyFaktury->RecordCount());
        QStringList otazky{
            S("Dodavatel zapsaný na faktuře má jiný název než vítězný dodavatel vybrané veřejné zakazky.\r\n"
              "Stavby Kolín s.r.o. # Beta stavby a.s.\r\n\r\nZapsat na fakturu jméno vítězného dodavatele veřejné "
              "zakázky? ")};
        if (zapsat)
            otazky << S("Ponechat adresu stávající adresu?\r\n\r\n%1\r\n28002").arg(obec);
        otazky << S("IČ dodavatele zapsaného na faktuře je jiné než IČ vítězného dodavatel vybrané veřejné zakazky.\r\n"
                    "99999999 # 22222222\r\n\r\nZapsat na fakturu IČ vítězného dodavatele veřejné zakázky? ");
        QCOMPARE(d.texts(), otazky);
        QCOMPARE(f->FieldByName(S("Dodavatel"))->AsString(), zapsat ? S("Beta stavby a.s.") : S("Stavby Kolín s.r.o."));
        QCOMPARE(f->FieldByName(S("Ident"))->AsString(), zapsat ? S("22222222") : S("99999999"));
        QCOMPARE(f->FieldByName(S("MestoDodavatele"))->AsString(), obec);
        QCOMPARE(f->FieldByName(S("SystemoveCisloVZ"))->AsString(), S("VZ-T2"));
    }

    // Leaving the box with a blocked contract is refused, also when it was blocked on the server
    // after the list was read; an unblocked one passes.
    void blockedRefusedOnLeaving_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("zakazka");
        QTest::addColumn<bool>("blokovatPozdeji");
        QTest::addColumn<bool>("odmitnuto");
        for (const char *e : {"sqlite", "postgresql"}) {
            QTest::newRow(qPrintable(S(e) + S(" blocked"))) << S(e) << S("VZ-T3") << false << true;
            QTest::newRow(qPrintable(S(e) + S(" blocked meanwhile"))) << S(e) << S("VZ-T1") << true << true;
            QTest::newRow(qPrintable(S(e) + S(" unblocked"))) << S(e) << S("VZ-T1") << false << false;
        }
    }
    void blockedRefusedOnLeaving()
    {
        QFETCH(QString, engine);
        QFETCH(QString, zakazka);
        QFETCH(bool, blokovatPozdeji);
        QFETCH(bool, odmitnuto);
        ScriptedDialogs d;
        MainWinFixture x;
        if (!x.start(engine))
            QFAIL("start-up failed");
        QVERIFY(zakazky(x));
        QVERIFY(upravA(x, S("11111111"), S("Alfa stavby s.r.o."), zakazka));
        if (blokovatPozdeji)
            QVERIFY(exec(x, S("UPDATE \"CZakazkyFaktury\" SET \"Blocked\" = 1 WHERE \"SystemoveCisloVZ\" = '%1'").arg(zakazka)));
        QCOMPARE(x.w->eCisloVerejneZakazkyExit(), !odmitnuto);
        QCOMPARE(d.texts(), odmitnuto ? QStringList{S("Číslo zakázky nelze vybrat, je blokované.")} : QStringList());
        // Nothing typed is lost.
        QCOMPARE(x.m->qrDfpFaktury->FieldByName(S("SystemoveCisloVZ"))->AsString(), zakazka);
        QCOMPARE(x.m->qrDfpFaktury->GetState(), TDataSet::State::Edit);
    }

    // A blocked contract in the box is replaced from the box itself: its list, its picker and Delete
    // are open to it with no message; leaving it shows the refusal once and keeps the focus.
    void blockedReplacedFromTheBox_data()
    {
        QTest::addColumn<QString>("jak");
        QTest::addColumn<QVariant>("pak");
        QTest::newRow("list") << S("list") << QVariant(S("VZ-T1"));
        QTest::newRow("picker") << S("picker") << QVariant(S("VZ-T1"));
        QTest::newRow("Delete") << S("delete") << QVariant();
        QTest::newRow("left as it is") << S("leave") << QVariant(S("VZ-T3"));
    }
    void blockedReplacedFromTheBox()
    {
        QFETCH(QString, jak);
        QFETCH(QVariant, pak);
        ScriptedDialogs d;
        d.answerAlways(Answer::No);
        MainWinFixture x;
        if (!x.start(S("sqlite")))
            QFAIL("start-up failed");
        QVERIFY(zakazky(x));
        TFMain &w = *x.w;
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::qWait(100); // the eSpis login at start asks its own question
        QVERIFY(upravA(x, S("11111111"), S("Alfa stavby s.r.o."), S("VZ-T3")));
        auto *box = ovladac<TDBLookupComboBox>(w, "eCisloVerejneZakazky");
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        d.clear();
        if (jak == S("list")) {
            static_cast<QComboBox *>(box)->showPopup(); // the arrow of the box
            QTRY_VERIFY(box->view()->isVisible());
            QAbstractItemModel *m = box->model();
            for (int r = 0; r < m->rowCount(); ++r)
                if (m->index(r, 0).data().toString() == S("VZ-T1"))
                    box->view()->setCurrentIndex(m->index(r, 0));
            QTest::keyClick(box->view(), Qt::Key_Return);
            QTRY_VERIFY(!box->view()->isVisible());
        } else if (jak == S("picker")) {
            QObject hlidka;
            naDialogu(
                [](QDialog *dlg) {
                    auto *n = qobject_cast<TFNabidkaCisloVerejneZakazky *>(dlg);
                    QVERIFY(n);
                    n->SetSystemoveCisloVZ(S("VZ-T1"));
                    n->KonecsVyberemExecute();
                },
                &hlidka);
            ovladac<QToolButton>(w, "bCisloVerejneZakazky")->click();
        } else if (jak == S("delete")) {
            QTest::keyClick(box, Qt::Key_Delete);
        }
        QCOMPARE(d.texts(), QStringList());
        ovladac<QWidget>(w, "DBCisloObjednavky")->setFocus();
        QTest::qWait(50);
        const TField *pole = x.m->qrDfpFaktury->FieldByName(S("SystemoveCisloVZ"));
        QCOMPARE(pole->IsNull() ? QVariant() : QVariant(pole->AsString()), pak);
        if (jak == S("leave")) {
            QCOMPARE(d.texts(), QStringList{S("Číslo zakázky nelze vybrat, je blokované.")});
            QTRY_COMPARE(QApplication::focusWidget(), box);
        } else {
            QCOMPARE(d.texts(), QStringList());
        }
    }

    // The drop-down of the box: 700 wide, two-level titles, the first row money green, blocked rows grey.
    void dropDownLook()
    {
        ScriptedDialogs d;
        MainWinFixture x;
        if (!x.start(S("sqlite")))
            QFAIL("start-up failed");
        QVERIFY(zakazky(x));
        auto *box = ovladac<TDBLookupComboBox>(*x.w, "eCisloVerejneZakazky");
        QAbstractItemModel *m = box->model();
        QCOMPARE(box->ListView()->minimumWidth(), 700);
        QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), S("Systémové číslo"));
        QCOMPARE(m->headerData(0, Qt::Horizontal, DataSetModel::HeaderGroupRole).toString(), S("Veřejná zakázka"));
        QCOMPARE(m->headerData(7, Qt::Horizontal).toString(), S("Blokováno"));
        QCOMPARE(m->index(0, 0).data().toString(), S("Nepodléhá VZ"));
        QCOMPARE(m->index(0, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0xC0, 0xDC, 0xC0));
        int blokovany = -1;
        for (int r = 1; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString() == S("VZ-T3"))
                blokovany = r;
        QVERIFY(blokovany > 0);
        QCOMPARE(m->index(blokovany, 3).data(Qt::BackgroundRole).value<QBrush>().color(),
                 x.w->palette().color(QPalette::Button));
        QVERIFY(ovladac<QWidget>(*x.w, "bCisloVerejneZakazky"));
    }
};

QTEST_MAIN(tst_VerejnaZakazka)
#include "tst_VerejnaZakazka.moc"
