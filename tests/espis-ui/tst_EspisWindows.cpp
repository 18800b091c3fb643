/*
 * Checks the eSpis windows by driving real dialogs: the grid that offers work places, the picker
 * inside the login sequence, and the window that shows the logged-in worker. The modal calls
 * block, so a test first arms a polling timer with zaZobrazeni and then makes the call; the timer
 * acts on the window from within the dialog's own event loop. Picker results come back through the
 * current row of the shared table, while login results are read from the state object. Data-driven
 * slots take their rows from the slot of the same name ending in _data.
 */
#include "support/EspisSimulator.h"
#include "support/ScriptedDialogs.h"
#include "app/Exception.h"
#include "app/FormatSettings.h"
#include "espis/ESpisStart.h"
#include "espis/TESpisStav.h"
#include "espis/TFunkcniMistaTabulka.h"
#include "ui/espis/GuiFunkcniMistoPicker.h"
#include "ui/espis/TFNabidkaFunkcnichMist.h"
#include "ui/espis/TFUserFM.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <functional>

namespace {

// A table of three places, the cells named by column.
void naplnit(TFunkcniMistaTabulka &t)
{
    // Each row fills different cells, so both set and missing values reach the grid. Tests rely on
    // the order: FM_B is row 1, and row 2 carries the markup that the tool tip check reads.
    const QList<QVariantMap> mista{
        {{"sid", 2001}, {"typ_prvku", 2}, {"kod", "FM_A"}, {"nazev", "Účtárna"}, {"sid_prac", 1001}},
        {{"sid", 2002}, {"typ_prvku", 0}, {"kod", "FM_B"}, {"nazev", "Sklad"}, {"zarazeni", "Provoz"}},
        {{"sid", 2003}, {"typ_prvku", 1}, {"kod", "FM_C"}, {"nazev", "Podatelna"},
         {"zarazeni", "<b>ALFA</b> <i>BETA</i> & <a href=\"http://x/\">GAMA</a>"},
         {"platne_od", QDateTime(QDate(2024, 1, 2), QTime(0, 0))}},
    };
    for (const QVariantMap &m : mista) {
        // The row starts with one invalid QVariant per column, so a cell not named in the map
        // stays empty instead of shifting its neighbours.
        QList<QVariant> radek(TFunkcniMistaTabulka::sloupce().size());
        for (auto it = m.begin(); it != m.end(); ++it)
            radek[TFunkcniMistaTabulka::sloupec(it.key())] = it.value();
        t.pridat(radek);
    }
}

// Runs `krok` on the modal window of type W once it is shown (HTTP exchanges may come first).
template <typename W>
void zaZobrazeni(const std::function<void(W &)> &krok)
{
    // The timer must be armed before the blocking call, because control does not return to the
    // test until the window closes. A tick that finds no visible modal window of type W does
    // nothing and waits for the next one, 10 ms later.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, krok] {
        auto *okno = qobject_cast<W *>(QApplication::activeModalWidget());
        if (!okno || !okno->isVisible())
            return;
        // Stopped before the step runs, since the step may process events and a further tick would
        // run it twice. Deletion is deferred because this code runs inside the timer's own signal.
        timer->stop();
        timer->deleteLater();
        krok(*okno);
        // A failed QCOMPARE in the step returns only from the step, which would leave the window
        // open and the blocking call stuck. Rejecting it here lets the test go on to its end.
        if (okno->isVisible())
            okno->reject();
    });
    timer->start();
}

// W cannot be deduced from a lambda, so this plain overload lets picker tests omit the template
// argument. Other windows must name their type.
void zaZobrazeni(const std::function<void(TFNabidkaFunkcnichMist &)> &krok)
{
    zaZobrazeni<TFNabidkaFunkcnichMist>(krok);
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data is not a test itself but
// supplies rows to its namesake.
class tst_EspisWindows : public QObject
{
    Q_OBJECT
private slots:
    void pickerGrid();
    void pickerChoice_data();
    void pickerChoice();
    void pickerInLoginSequence();
    void workerWindowLayout();
    void workerWindowValues_data();
    void workerWindowValues();
    void urlText_data();
    void urlText();
};

void tst_EspisWindows::pickerGrid()
{
    TFunkcniMistaTabulka tabulka;
    naplnit(tabulka);
    // Checks the model's consistency now and on its later signals, reporting violations as test
    // failures.
    QAbstractItemModelTester tester(&tabulka, QAbstractItemModelTester::FailureReportingMode::QtTest);
    TFNabidkaFunkcnichMist picker;
    picker.NastavTabulku(tabulka);
    QCOMPARE(picker.windowTitle(), QStringLiteral("Nabídka funkčních míst"));

    QTableView *grid = picker.DBGrid1();
    QHeaderView *header = grid->horizontalHeader();
    const QStringList &sloupce = TFNabidkaFunkcnichMist::SloupceMrizky();
    QCOMPARE(sloupce.size(), 11);
    QStringList shown, titles;
    // Walks visual positions and maps each to its logical column, so the comparison covers the
    // order the user sees. Names and titles are collected in one pass and therefore stay paired.
    for (int v = 0; v < header->count(); ++v) {
        const int c = header->logicalIndex(v);
        if (grid->isColumnHidden(c))
            continue;
        shown << QLatin1String(TFunkcniMistaTabulka::sloupce()[c].jmeno);
        titles << tabulka.headerData(c, Qt::Horizontal).toString();
        // The minimum is the larger of 100 pixels and the title's width: a title 140 pixels wide
        // needs 140, one 60 wide still needs 100.
        QVERIFY(grid->columnWidth(c) >= qMax(100, header->fontMetrics().horizontalAdvance(titles.last())));
    }
    QCOMPARE(shown, sloupce);
    QCOMPARE(titles, (QStringList{"Kód", "Název", "Zařazení", "Kód pracovníka", "Pracovník", "Funkční místo pracovníka",
                                  "Sid pracovníka", "Konec platnosti", "Platné od", "Platné do", "Typ prvku"}));
    QVERIFY(!header->stretchLastSection());
    const QModelIndex kod = tabulka.index(1, TFunkcniMistaTabulka::sloupec("kod"));
    // Tool tips show eSpis text as written, markup included.
    const auto shownTip = [](const QModelIndex &i) {
        // Treats the tip as Qt does, as rich text if it looks like markup, and reads back the
        // visible text. Unescaped "<b>ALFA</b>" would come back as "ALFA" and fail the comparison.
        QTextDocument doc;
        const QString tip = i.data(Qt::ToolTipRole).toString();
        if (Qt::mightBeRichText(tip))
            doc.setHtml(tip);
        else
            doc.setPlainText(tip);
        return doc.toPlainText();
    };
    QCOMPARE(shownTip(kod), QStringLiteral("FM_B"));
    QCOMPARE(shownTip(tabulka.index(2, TFunkcniMistaTabulka::sloupec("zarazeni"))),
             QStringLiteral("<b>ALFA</b> <i>BETA</i> & <a href=\"http://x/\">GAMA</a>"));
}

// The words in "how" are split at spaces and replayed in order. For a cancelled choice "chosen"
// equals "start", since the table must keep its row.
void tst_EspisWindows::pickerChoice_data()
{
    QTest::addColumn<int>("start");  // current row of the table before
    QTest::addColumn<QString>("how"); // keys typed in the grid
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("chosen");
    QTest::newRow("enter on the current row") << 1 << "enter" << true << 1;
    QTest::newRow("down then enter") << 0 << "down enter" << true << 1;
    QTest::newRow("double click") << 0 << "double-click row 2" << true << 2;
    QTest::newRow("escape keeps the row") << 2 << "down escape" << false << 2;
    QTest::newRow("cancel action") << 0 << "storno" << false << 0;
}

void tst_EspisWindows::pickerChoice()
{
    QFETCH(int, start);
    QFETCH(QString, how);
    QFETCH(bool, ok);
    QFETCH(int, chosen);
    TFunkcniMistaTabulka tabulka;
    naplnit(tabulka);
    tabulka.nastavitAktualniRadek(start);
    // Armed before Vybrat, which blocks until the picker closes.
    zaZobrazeni([how, start](TFNabidkaFunkcnichMist &p) {
        QTableView *grid = p.DBGrid1();
        QCOMPARE(p.currentRow(), start);
        for (const QString &step : how.split(' ')) {
            if (step == QLatin1String("enter"))
                QTest::keyClick(grid, Qt::Key_Return);
            else if (step == QLatin1String("down"))
                QTest::keyClick(grid, Qt::Key_Down);
            else if (step == QLatin1String("escape"))
                QTest::keyClick(grid, Qt::Key_Escape);
            else if (step == QLatin1String("storno"))
                p.aStorno()->trigger();
            else if (step == QLatin1String("double-click")) {
                // The target row is fixed here; "row 2" in the data only describes it.
                const QModelIndex i = grid->model()->index(2, TFunkcniMistaTabulka::sloupec("kod"));
                const QPoint at = grid->visualRect(i).center();
                // Item views take mouse input on their viewport, and visualRect gives coordinates
                // relative to it.
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
                // Leaves the loop so that the remaining words "row" and "2" are not taken as
                // steps.
                break;
            }
        }
    });
    QCOMPARE(TFNabidkaFunkcnichMist::Vybrat(tabulka), ok);
    // The return value tells only whether a choice was made; the chosen row is read from the
    // table. With start 0, "down enter" must leave 1 here.
    QCOMPARE(tabulka.aktualniRadek(), chosen);
}

void tst_EspisWindows::pickerInLoginSequence()
{
    EspisSimulator sim;
    // Without a running simulator the test is skipped, not failed.
    if (!sim.start(1))
        QSKIP(qPrintable("eSpis simulator cannot start: " + sim.errorString()));
    ScriptedDialogs dialogs;
    // Declared before stav and so destroyed after it, which keeps the address stored in
    // stav.Picker valid throughout.
    GuiFunkcniMistoPicker picker;
    TESpisStav stav;
    stav.UserName = QStringLiteral("dvorak");
    stav.EspisUrls = {sim.apiUrl(1)};
    stav.HttpKlient = std::make_unique<THttpKlient>();
    stav.Picker = &picker;

    // Two valid places: the picker is shown and the second one chosen.
    zaZobrazeni([](TFNabidkaFunkcnichMist &p) {
        // The window appears only after the HTTP exchanges of the login, which the polling timer
        // waits out.
        QCOMPARE(p.DBGrid1()->model()->rowCount(), 2);
        p.setCurrentRow(1);
        p.aVyber()->trigger();
    });
    InitESpis(stav);
    QCOMPARE(dialogs.texts(), QStringList{});
    QVERIFY(stav.ESpis->PrihlasenAplikace);
    QCOMPARE(stav.ESpis->FunkcniMisto.kod, QStringLiteral("FM_SKLAD_PLZEN"));

    // Cancelled: the login fails with the standard abort text and nothing is kept.
    zaZobrazeni([](TFNabidkaFunkcnichMist &p) { p.aStorno()->trigger(); });
    // Reuses the state of the successful login, so the checks below also prove that the earlier
    // place and worker are cleared.
    InitESpis(stav);
    QCOMPARE(dialogs.texts(), QStringList{ESpisTexty::OperacePrerusena});
    QVERIFY(!stav.ESpis->PrihlasenAplikace);
    QVERIFY(stav.ESpis->FunkcniMisto.kod.isEmpty());
    QCOMPARE(stav.ESpis->Pracovnik.sid, 0);
}

void tst_EspisWindows::workerWindowLayout()
{
    TFUserFM okno;
    QCOMPARE(okno.windowTitle(), QStringLiteral("Přihlášený pracovník v programu eSpis"));
    // Positions and sizes are final only after the window has been shown and laid out.
    okno.show();
    QVERIFY(QTest::qWaitForWindowExposed(&okno));
    QCOMPARE(okno.size(), QSize(649, 566));
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    QCOMPARE(okno.minimumSize(), okno.maximumSize());

    // Each caption sits right-aligned left of its value, in section order from top to bottom.
    const QStringList poradi{"lUser_nazev", "lUser_sid", "lUser_kod", "lUser_osobni_cislo", "lUser_default_fm",
                             "lUser_konec_platnosti", "lfunkcni_misto_nazev", "lfunkcni_misto_sid",
                             "lfunkcni_misto_kod", "lfunkcni_misto_typ_prvku", "lfunkcni_misto_zarazeni",
                             "lfunkcni_misto_platne_od", "lfunkcni_misto_platne_do",
                             "lfunkcni_misto_konec_platnosti", "lURL_nazev", "lURL"};
    // Starts below zero so that a first label at y = 0 still passes; each later label must lie
    // strictly lower than the one before.
    int y = -1;
    for (const QString &jmeno : poradi) {
        QLabel *v = okno.label(jmeno);
        QVERIFY2(v, qPrintable(jmeno));
        QVERIFY2(v->y() > y, qPrintable(jmeno));
        y = v->y();
        QVERIFY(v->alignment() & Qt::AlignLeft);
        QVERIFY(okno.geometry().contains(okno.mapToGlobal(v->geometry().bottomRight())) || v->isVisible());
    }
    // Captions are recognised by right alignment, as the values are left-aligned, and headings
    // further down by bold in their style sheet.
    QStringList captions;
    for (QLabel *l : okno.findChildren<QLabel *>())
        if (l->alignment() & Qt::AlignRight)
            captions << l->text();
    for (const char *c : {"Název:", "sid:", "Kód:", "Osobní číslo:", "Defaultní funční místo:",
                          "Datum ukončení platnosti:", "Typ prvku:", "Zařazení:", "Platné od:", "Platné do:",
                          "URL název:", "URL:"})
        QVERIFY2(captions.contains(QString::fromUtf8(c)), c);
    QStringList headings;
    for (QLabel *l : okno.findChildren<QLabel *>())
        if (l->styleSheet().contains(QLatin1String("bold")))
            headings << l->text();
    QCOMPARE(headings, (QStringList{"Pracovník:", "Nastavené funkční místo:", "eSpis:"}));
    QVERIFY(okno.label("lURL")->wordWrap());

    QVERIFY(okno.bOK()->isDefault());
    // The key goes to the dialog, not the button, so acceptance depends on the default button
    // reacting to Return.
    QTest::keyClick(&okno, Qt::Key_Return);
    QCOMPARE(okno.result(), int(QDialog::Accepted));
}

void tst_EspisWindows::workerWindowValues_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    const QDateTime dt(QDate(2008, 3, 5), QTime(14, 5, 9));
    // Expected text comes from the application's format settings, so the rows hold under whichever
    // date format is set.
    const QString dtText = formatSettings().formatDateTime(dt);
    QTest::newRow("worker name") << "lUser_nazev" << QVariant("Jana Nováková") << "Jana Nováková";
    QTest::newRow("worker sid") << "lUser_sid" << QVariant(qint64(1001)) << "1001";
    // Identifiers of zero or below show as empty text, whereas a place type of 0 is a real value
    // and shows as "0".
    QTest::newRow("worker sid 0 empty") << "lUser_sid" << QVariant(qint64(0)) << "";
    QTest::newRow("default fm negative empty") << "lUser_default_fm" << QVariant(qint64(-5)) << "";
    QTest::newRow("worker end") << "lUser_konec_platnosti" << QVariant(dt) << dtText;
    QTest::newRow("worker without end") << "lUser_konec_platnosti" << QVariant(QDateTime()) << "";
    // 30 December 1899 at midnight counts as no date and shows empty, just like a null QDateTime.
    QTest::newRow("zero date empty") << "lUser_konec_platnosti" << QVariant(QDateTime(QDate(1899, 12, 30), QTime(0, 0)))
                                     << "";
    QTest::newRow("place typ 0") << "lfunkcni_misto_typ_prvku" << QVariant(0) << "0";
    QTest::newRow("place typ 2") << "lfunkcni_misto_typ_prvku" << QVariant(2) << "2";
    QTest::newRow("place since") << "lfunkcni_misto_platne_od" << QVariant(dt) << dtText;
    QTest::newRow("place sid 0") << "lfunkcni_misto_sid" << QVariant(qint64(0)) << "";
    QTest::newRow("place markup stays text") << "lfunkcni_misto_zarazeni" << QVariant("<b>x</b>") << "<b>x</b>";
}

void tst_EspisWindows::workerWindowValues()
{
    QFETCH(QString, label);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    // Only the field matching the label is set; the rest of both records keeps its defaults.
    TPracovnik p;
    TFunkcniMisto m;
    if (label == QLatin1String("lUser_nazev"))
        p.nazev = value.toString();
    else if (label == QLatin1String("lUser_sid"))
        p.sid = value.toLongLong();
    else if (label == QLatin1String("lUser_default_fm"))
        p.default_fm = value.toLongLong();
    else if (label == QLatin1String("lUser_konec_platnosti"))
        p.konec_platnosti = value.toDateTime();
    else if (label == QLatin1String("lfunkcni_misto_typ_prvku"))
        m.typ_prvku = value.toInt();
    else if (label == QLatin1String("lfunkcni_misto_platne_od"))
        m.platne_od = value.toDateTime();
    else if (label == QLatin1String("lfunkcni_misto_sid"))
        m.sid = value.toLongLong();
    else if (label == QLatin1String("lfunkcni_misto_zarazeni"))
        m.zarazeni = value.toString();
    TFUserFM okno;
    okno.NastavPracovnika(p);
    okno.NastavFunkcniMisto(m);
    QCOMPARE(okno.label(label)->text(), text);
    // Plain text format stops QLabel from detecting markup, so "<b>x</b>" appears literally.
    QCOMPARE(okno.label(label)->textFormat(), Qt::PlainText);
}

void tst_EspisWindows::urlText_data()
{
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<QString>("text");
    // The first address gets the mark « and lines are joined with CR LF, with none after the last.
    // An empty list gives empty text without a mark.
    QTest::newRow("none") << QStringList{} << "";
    QTest::newRow("one") << QStringList{"http://a:8080/prod"} << "http://a:8080/prod«";
    QTest::newRow("three") << QStringList{"http://a/", "http://b/", "http://c/"} << "http://a/«\r\nhttp://b/\r\nhttp://c/";
}

void tst_EspisWindows::urlText()
{
    QFETCH(QStringList, urls);
    QFETCH(QString, text);
    TESpis espis;
    espis.Urls = urls;
    espis.Pracovnik.nazev = QStringLiteral("Jana Nováková");
    espis.FunkcniMisto.kod = QStringLiteral("FM_A");
    for (const bool skol : {false, true}) {
        // Capturing by reference works because Zobrazit blocks until the window closes, so the
        // step runs while text and skol still exist.
        zaZobrazeni<TFUserFM>([&](TFUserFM &okno) {
            QCOMPARE(okno.label("lURL")->text(), text);
            QCOMPARE(okno.label("lURL_nazev")->text(),
                     skol ? QStringLiteral("školní verze") : QStringLiteral("produkční verze"));
            QCOMPARE(okno.label("lUser_nazev")->text(), QStringLiteral("Jana Nováková"));
            QCOMPARE(okno.label("lfunkcni_misto_kod")->text(), QStringLiteral("FM_A"));
            okno.bOK()->click();
        });
        TFUserFM::Zobrazit(espis, skol);
        // No modal window may remain, or the next round's timer could pick up the old one.
        QVERIFY(!QApplication::activeModalWidget());
    }
}

// Creates the QApplication that widgets need. The .moc include after it is required because the
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_EspisWindows)
#include "tst_EspisWindows.moc"
