// The pickers as a clerk reads them: Czech captions over the columns (never a field's raw name),
// names in Czech order.
#include "MainWinFixture.h"
#include "DbFixture.h"

#include "data/backend/DemoData.h"
#include "data/backend/SqlBackend.h"
#include "data/dataset/DataSetModel.h"
#include "data/dataset/TDataSet.h"
#include "data/dataset/TField.h"
#include "espis/TFunkcniMistaTabulka.h"
#include "ui/dialogs/TFKontaktniAdresy.h"
#include "ui/dialogs/TFNabidkaCisloVerejneZakazky.h"
#include "ui/dialogs/TFNabidkaPsc.h"
#include "ui/dialogs/TFNabidkaRozpoctovePolozky.h"
#include "ui/dialogs/TFNabidkaTypyPraci.h"
#include "ui/dialogs/TFNabidkaUcetnichPolozek.h"
#include "ui/dialogs/TFNabidkaZamestnancuKraje.h"
#include "ui/espis/TFNabidkaFakturZeSpis.h"
#include "ui/espis/TFNabidkaFunkcnichMist.h"

#include <QDomElement>
#include <QSqlError>
#include <QSqlQuery>
#include <QHeaderView>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace {

QString S(const char *s) { return QString::fromUtf8(s); }

} // namespace

// Slots that have a _data twin run once per row and build their own MainWinFixture each time. The
// failing macros return from the slot at once, so later checks may rely on earlier ones having
// held.
class tst_Nabidky : public QObject
{
    Q_OBJECT

private slots:
    // Every shown column of every picker is titled in Czech: a title that is the column's own
    // field name is allowed only where that name is a Czech word already.
    void titlesAreCaptions_data()
    {
        QTest::addColumn<QString>("picker");
        // The row name is also the key that titlesAreCaptions compares to choose the window. A
        // name without a branch of its own there ends in the last else, which is meant for
        // "funkční místa", so a new picker needs both a row and a branch.
        for (const char *p : {"zaměstnanci", "účetní položky", "rozpočtové položky", "typy práce", "PSČ",
                              "veřejné zakázky", "kontaktní adresy", "písemnosti z eSpisu", "funkční místa"})
            QTest::newRow(p) << S(p);
    }
    void titlesAreCaptions()
    {
        QFETCH(QString, picker);
        MainWinFixture x;
        if (!x.start(S("sqlite")))
            QFAIL("start-up failed");
        Tdm &m = *x.m;
        TFMain *w = x.w.get();
        // Declared before okno, so it is destroyed after the window that is given it in
        // NastavTabulku.
        TFunkcniMistaTabulka mista;
        // The window has both this pointer and the parent w. It goes first, as the last declared,
        // and a QWidget takes itself off its parent when deleted, so w does not delete it again.
        std::unique_ptr<QWidget> okno;
        if (picker == S("zaměstnanci"))
            okno = std::make_unique<TFNabidkaZamestnancuKraje>(m.PfpZamestnanciKraje, QString(), 0, QChar(), w);
        else if (picker == S("účetní položky"))
            okno = std::make_unique<TFNabidkaUcetnichPolozek>(m.qrDfpFakturyUcetniPolozky, w);
        else if (picker == S("rozpočtové položky"))
            okno = std::make_unique<TFNabidkaRozpoctovePolozky>(m.qrCfpRozpoctovePolozky, w);
        else if (picker == S("typy práce"))
            okno = std::make_unique<TFNabidkaTypyPraci>(m.qrCfpTypyPraci, w);
        else if (picker == S("PSČ"))
            okno = std::make_unique<TFNabidkaPsc>(m.qrCPsc, w);
        else if (picker == S("veřejné zakázky"))
            okno = std::make_unique<TFNabidkaCisloVerejneZakazky>(m.dsCZakazkyFakturyNabidka, w);
        else if (picker == S("kontaktní adresy"))
            okno = std::make_unique<TFKontaktniAdresy>(m.dsDfpKontaktniAdresy, w);
        else if (picker == S("písemnosti z eSpisu"))
            okno = std::make_unique<TFNabidkaFakturZeSpis>(QDomElement(), nullptr, w);
        else {
            // NastavTabulku is not a member of QWidget, so the window is filled through its own
            // type before okno takes it over.
            auto *n = new TFNabidkaFunkcnichMist(w);
            n->NastavTabulku(mista);
            okno.reset(n);
        }
        auto *grid = okno->findChild<QTableView *>();
        QVERIFY(grid && grid->model());
        const QAbstractItemModel *model = grid->model();
        // Null when the grid's model is not a DataSetModel. The field name then comes from
        // sloupce() under the same index c, which holds only while that model keeps the order of
        // the column table.
        const auto *dataModel = qobject_cast<const DataSetModel *>(model);
        const QStringList ceskaSlova{S("Telefon"), S("Linka"), S("Obec"), S("Ulice"), S("Dodavatel"), S("UID")};
        // Counts the columns that were really checked; without it a grid with everything hidden
        // would pass the loop untested.
        int shown = 0;
        for (int c = 0; c < model->columnCount(); ++c) {
            if (grid->isColumnHidden(c))
                continue;
            ++shown;
            const QString title = model->headerData(c, Qt::Horizontal).toString();
            const QString field = dataModel ? dataModel->ColumnFieldName(c)
                                            : QString::fromLatin1(TFunkcniMistaTabulka::sloupce()[c].jmeno);
            // Must stand before the check of the first letter, because at(0) needs a non-empty
            // title. The message is the field name, the only thing left to tell the column by when
            // the title is empty.
            QVERIFY2(!title.isEmpty(), qPrintable(field));
            QVERIFY2(title != field || ceskaSlova.contains(field), qPrintable(title));
            QVERIFY2(title.at(0).isUpper() || title.at(0).isDigit(), qPrintable(title));
        }
        QVERIFY(shown > 0);
    }

    // A column title the grid cuts (a narrow designed column, a layout narrowed by the clerk) can
    // be read whole from its tool tip, group and title.
    void titlesFitOrTellWhole_data()
    {
        // The first three values are object names looked up in the main window; "zaměstnanci" is
        // no such name but makes the test open the staff picker and take the grid inside it.
        QTest::addColumn<QString>("grid");
        for (const char *g : {"DBGridFaktury", "dbGridUcetniPolozky", "dbGridRozpoctovePolozky", "zaměstnanci"})
            QTest::newRow(g) << S(g);
    }
    void titlesFitOrTellWhole()
    {
        QFETCH(QString, grid);
        MainWinFixture x;
        if (!x.start(S("sqlite")))
            QFAIL("start-up failed");
        std::unique_ptr<QWidget> okno;
        QTableView *view = nullptr;
        if (grid == S("zaměstnanci")) {
            okno = std::make_unique<TFNabidkaZamestnancuKraje>(x.m->PfpZamestnanciKraje, QString(), 0, QChar(), x.w.get());
            view = okno->findChild<QTableView *>();
            okno->show();
        } else {
            view = x.w->findChild<QTableView *>(grid);
            x.w->show();
            // Brings the page with the tested grid to the front, as its header must be on screen
            // for the tool tip: 1 for dbGridUcetniPolozky, 2 for dbGridRozpoctovePolozky, 0 for
            // DBGridFaktury.
            if (auto *pc = x.w->findChild<QTabWidget *>(S("pc")))
                pc->setCurrentIndex(grid == S("dbGridUcetniPolozky") ? 1 : grid == S("dbGridRozpoctovePolozky") ? 2 : 0);
        }
        QVERIFY(view);
        QVERIFY(QTest::qWaitForWindowExposed(view->window()));
        QHeaderView *header = view->horizontalHeader();
        const QAbstractItemModel *model = view->model();
        // The text expected in the tip: the title alone, or group and title joined by a dash, so
        // group "A" with title "B" gives "A – B".
        const auto whole = [&](int c) {
            const QString title = model->headerData(c, Qt::Horizontal).toString();
            const QString group = model->headerData(c, Qt::Horizontal, DataSetModel::HeaderGroupRole).toString();
            return group.isEmpty() ? title : group + S(" – ") + title;
        };
        const auto tip = [&](int c) {
            // Scrolling comes before the position is read, since sectionViewportPosition changes
            // with the scroll. The point asked is the middle of the column, 4 pixels above the
            // header's lower edge.
            view->scrollTo(model->index(0, c));
            const int x0 = header->sectionViewportPosition(c);
            return tipNad(header->viewport(), QPoint(x0 + header->sectionSize(c) / 2, header->height() - 4));
        };
        // The first pass keeps the widths as they are and asks for a tip only where the title is
        // cut. The second narrows each shown column to 24 pixels and asks for the tip in every
        // case. Widths are not put back, so the order of the passes matters.
        for (bool narrowed : {false, true}) {
            for (int c = 0; c < header->count(); ++c) {
                if (header->isSectionHidden(c))
                    continue;
                if (narrowed)
                    header->resizeSection(c, 24);
                const QString title = model->headerData(c, Qt::Horizontal).toString();
                // Twelve pixels are added to the text for the margins: a title 90 pixels wide
                // counts as whole from a section of 102.
                const bool fits = header->fontMetrics().horizontalAdvance(title) + 12 <= header->sectionSize(c);
                if (!fits || narrowed)
                    QCOMPARE(tip(c), whole(c));
            }
        }
    }

    // Names of the postal-code table and of the region's staff in Czech order: "ch" after "h",
    // an accented letter right after its base letter, whatever order the server gives.
    void czechOrder_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::newRow("sqlite") << S("sqlite");
        QTest::newRow("postgresql") << S("postgresql");
    }
    void czechOrder()
    {
        QFETCH(QString, engine);
        MainWinFixture x;
        if (!x.start(engine))
            QSKIP("no book on this engine");
        // The order expected. Plain comparison by character code would put Chlumec before
        // Hrušovany and Čeradice behind Zábřeh.
        const QStringList cesky{S("Cibulkov"), S("Čeradice"), S("Hrušovany"), S("Chlumec"), S("Ivančice"),
                                S("Rudná"), S("Řevnice"), S("Sázava"), S("Šternberk"), S("Zábřeh"), S("Žatec")};
        QSqlQuery q(DbFixture::asOwner(x.m->Backend()->database())); // code tables are the site's
        QVERIFY(q.prepare(S("INSERT INTO \"CPSC\" (\"NazevObce\", \"NazevPosty\", \"PSC\") VALUES (?, ?, ?)")));
        QStringList vkladani = cesky;
        // Stored from last to first, so a list that merely comes back in the order of insertion
        // fails.
        std::reverse(vkladani.begin(), vkladani.end());
        for (const QString &obec : vkladani) {
            // The suffix marks the test's own rows among those already in the table. It is 7
            // characters long, which is what chopped(7) takes off again when the names are read.
            q.addBindValue(obec + S(" (test)"));
            q.addBindValue(obec);
            // The same code for every row, so sorting by PSC cannot bring the names into the
            // expected order.
            q.addBindValue(99900);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        TDataSet *psc = x.m->qrCPsc;
        // The rows were added by a separate query; the dataset is opened anew to read them.
        psc->Close();
        psc->Open();
        QStringList videno;
        for (psc->First(); !psc->Eof(); psc->Next()) {
            const QString obec = psc->FieldByName(S("NazevObce"))->AsString();
            if (obec.endsWith(S(" (test)")))
                videno << obec.chopped(7);
        }
        QCOMPARE(videno, cesky);

        // The staff of the region, by surname.
        const QStringList prijmeni{S("Cibulková"), S("Čermáková"), S("Hrubá"), S("Chalupová"), S("Rudová"),
                                   S("Řezníčková"), S("Sýkorová"), S("Šťastná"), S("Zemanová"), S("Žáková")};
        // UPCislo is copied from the row of DemoData::kUserOsc, which places the new people with
        // the demo user. If that row were missing, the SELECT would insert nothing and report no
        // error, hence the check for exactly one affected row below.
        QVERIFY(q.prepare(S("INSERT INTO \"adresar\".\"T_Zamestnanec_export\" (\"Osc\", \"Jmeno\", \"Prijmeni\", "
                            "\"UPCislo\") SELECT ?, ?, ?, \"UPCislo\" FROM \"adresar\".\"T_Zamestnanec_export\" "
                            "WHERE \"Osc\" = ?")));
        // Raised before use: Žáková gets 30001 and Cibulková, stored last, 30010. Sorting by
        // number or by insertion would thus give the reverse of the expected list.
        int osc = 30000;
        for (auto it = prijmeni.crbegin(); it != prijmeni.crend(); ++it) {
            q.addBindValue(++osc);
            // One first name shared by all ten, by which the loop below picks them out of the
            // staff.
            q.addBindValue(S("Zkušební"));
            q.addBindValue(*it);
            q.addBindValue(DemoData::kUserOsc);
            QVERIFY2(q.exec() && q.numRowsAffected() == 1, qPrintable(q.lastError().text()));
        }
        TDataSet *lide = x.m->PfpZamestnanciKraje;
        lide->Close();
        lide->Open();
        videno.clear();
        for (lide->First(); !lide->Eof(); lide->Next())
            if (lide->FieldByName(S("Jmeno"))->AsString() == S("Zkušební"))
                videno << lide->FieldByName(S("Prijmeni"))->AsString();
        QCOMPARE(videno, prijmeni);
    }
};

QTEST_MAIN(tst_Nabidky)
#include "tst_Nabidky.moc"
