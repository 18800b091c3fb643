// The window "Historie změn" of the current invoice: opened from the main window, the rows of the
// invoice only, the simple filter on the loaded rows, the print through the report engine.
#include "MainWinFixture.h"

#include "data/HistorieZmen.h"
#include "data/dataset/TField.h"
#include "data/dataset/TSqlDataSet.h"
#include "data/backend/DemoData.h"
#include "print/HistorieZmenTisk.h"
#include "ui/controls/TDBGrid.h"
#include "ui/filter/TFDialogJednoduchyFiltrLocal.h"
#include "ui/main/TFHistorieZmen.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class tst_HistorieOkno : public QObject
{
    Q_OBJECT

    // The history window the main window opened.
    static TFHistorieZmen *okno(MainWinFixture &mw)
    {
        mw.w->Akce(QStringLiteral("aHistorieZmen"))->trigger();
        const auto all = mw.w->findChildren<TFHistorieZmen *>();
        return all.isEmpty() ? nullptr : all.last();
    }
    static QStringList sloupce(TDataSet &ds)
    {
        QStringList out;
        for (ds.First(); !ds.Eof(); ds.Next())
            out.append(ds.FieldByName(QStringLiteral("Akce"))->AsString() + QLatin1Char(' ')
                       + ds.FieldByName(QStringLiteral("Sloupec"))->AsString());
        return out;
    }

private slots:
    // A save as the clerk sees it: the columns typed, not the keys, audit columns, row versions and
    // journal marks that the book writes by itself, on either engine.
    void historyWithoutBookkeeping_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
        QTest::newRow("postgresql") << QStringLiteral("postgresql");
    }
    void historyWithoutBookkeeping()
    {
        QFETCH(QString, engine);
        MainWinFixture mw;
        if (!mw.start(engine))
            QSKIP("no book on this engine");
        TDataSet *f = mw.m->qrDfpFaktury;
        f->First();
        for (const char *poznamka : {"první", "druhá"}) {
            f->Edit();
            f->FieldByName(QStringLiteral("Poznamka"))->SetAsString(QString::fromUtf8(poznamka));
            f->Post();
        }
        TFHistorieZmen *w = okno(mw);
        QVERIFY(w);
        const QStringList all = sloupce(*w->DataSet());
        QVERIFY2(all.count(QStringLiteral("Změna Poznamka")) == 2, qPrintable(all.join(QLatin1Char('|'))));
        QVERIFY(all.contains(QStringLiteral("Vložení Dodavatel")));
        for (const QString &row : all)
            for (const QString &evidencni : HistorieZmen::EvidencniSloupce())
                QVERIFY2(!row.endsWith(QLatin1Char(' ') + evidencni), qPrintable(row));
    }

    void historyOfTheCurrentInvoice()
    {
        MainWinFixture mw;
        if (!mw.start(QStringLiteral("sqlite")))
            QSKIP("no book");
        TDataSet *f = mw.m->qrDfpFaktury;
        f->First();
        const QString guid = f->FieldByName(QStringLiteral("FakturaGuid"))->AsString();
        f->Edit();
        f->FieldByName(QStringLiteral("Poznamka"))->SetAsString(QStringLiteral("Zkontrolováno"));
        f->FieldByName(QStringLiteral("Dodavatel"))->SetAsString(QStringLiteral("Stavby Kolín a.s."));
        f->Post();
        f->Next(); // another invoice's history stays out
        f->Edit();
        f->FieldByName(QStringLiteral("Poznamka"))->SetAsString(QStringLiteral("jiná"));
        f->Post();
        QVERIFY(f->Locate(QStringLiteral("FakturaGuid"), guid));

        TFHistorieZmen *w = okno(mw);
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Historie změn"));
        TDataSet &h = *w->DataSet();
        const QStringList all = sloupce(h);
        QVERIFY2(all.contains(QStringLiteral("Změna Poznamka")), qPrintable(all.join(QLatin1Char('|'))));
        QVERIFY(all.contains(QStringLiteral("Změna Dodavatel")));
        h.First();
        QVERIFY(h.Locate(QStringLiteral("Akce;Sloupec"), {QStringLiteral("Změna"), QStringLiteral("Dodavatel")}));
        QCOMPARE(h.FieldByName(QStringLiteral("StaraHodnota"))->AsString(), QStringLiteral("Stavby Kolín s.r.o."));
        QCOMPARE(h.FieldByName(QStringLiteral("NovaHodnota"))->AsString(), QStringLiteral("Stavby Kolín a.s."));
        QCOMPARE(h.FieldByName(QStringLiteral("Nova"))->AsString(), QStringLiteral("Stavby Kolín a.s."));
        QVERIFY(!h.FieldByName(QStringLiteral("Kdo"))->AsString().isEmpty());
        // values shown as the panel shows the column: the panel's name, a date as a date
        QVERIFY(h.Locate(QStringLiteral("Akce;Sloupec"), {QStringLiteral("Vložení"), QStringLiteral("DatumPrijeti")}));
        QCOMPARE(h.FieldByName(QStringLiteral("Nova"))->AsString(), QStringLiteral("10.3.2021"));
        QVERIFY(h.Locate(QStringLiteral("Akce;Sloupec"), {QStringLiteral("Vložení"), QStringLiteral("MestoDodavatele")}));
        QCOMPARE(h.FieldByName(QStringLiteral("Polozka"))->AsString(), QStringLiteral("Obec"));
        QCOMPARE(h.FieldByName(QStringLiteral("Osc"))->AsInteger(), DemoData::kUserOsc);

        // the simple filter of the window filters the loaded rows
        TDBGrid *grid = ovladac<TDBGrid>(*w, "DBGridHistorie");
        const int sloupec = 4;
        QCOMPARE(grid->ColumnFieldName(sloupec), QStringLiteral("Polozka"));
        grid->SetSelectedIndex(sloupec);
        QTimer::singleShot(0, [] {
            auto *d = qobject_cast<TFDialogJednoduchyFiltrLocal *>(QApplication::activeModalWidget());
            QVERIFY(d);
            qobject_cast<QLineEdit *>(d->Editor())->setText(QStringLiteral("Poznámka"));
            d->Operator()->setCurrentIndex(2);
            d->OKBtn->click();
        });
        w->aJednoduchyFiltr()->trigger();
        QCOMPARE(sloupce(h), QStringList{QStringLiteral("Změna Poznamka")});

        // the print: the filtered rows, with the invoice in the title
        const ReportDocument doc = HistorieZmenTisk::Pripravit(
            h, HistorieZmenTisk::Titulek(f->FieldByName(QStringLiteral("EvidencniCisloFaktury"))->AsString()));
        QVERIFY(!doc.pages.isEmpty());
        QStringList texts;
        for (const ReportItem &item : doc.pages.first().items)
            texts.append(item.lines.join(QLatin1Char(' ')));
        QVERIFY(texts.contains(QStringLiteral("Zkontrolováno")));
        QVERIFY(!texts.contains(QStringLiteral("Stavby Kolín a.s.")));
        QVERIFY(texts.contains(QStringLiteral("Počet změn: 1")));

        const QString dir = qEnvironmentVariable("LEDVORA_SNIMKY");
        if (!dir.isEmpty()) {
            h.SetFiltered(false);
            w->show();
            QVERIFY(w->grab().save(dir + QStringLiteral("/historie-zmen.png")));
        }
    }
};

QTEST_MAIN(tst_HistorieOkno)
#include "tst_HistorieOkno.moc"
