// A clerk who never touches the mouse: in the real program on its embedded default (the SQLite
// book and the bundled eSpis), on a real X server with a window manager, a new invoice is entered
// with two accounting and two budget lines, saved (and so registered in eSpis), its cover sheet
// printed by the wizard to a PDF file and the invoice marked sent. Every step is key events sent
// to the widget with the focus (or to the open popup or modal window); the database is read at
// the end. The table of steps with their keys is printed; a screenshot is taken at each step.
#include "RoundWatch.h"

#include "app/FormatSettings.h"
#include "data/Tdm.h"
#include "data/backend/SqlBackend.h"
#include "data/dataset/TDataSet.h"
#include "ui/controls/TDBGrid.h"
#include "ui/main/LedvoraApplication.h"
#include "ui/main/LedvoraProgram.h"
#include "ui/main/TFMain.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSqlError>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

QString S(const char *s) { return QString::fromUtf8(s); }

// Where keys go: the open popup, else the modal window, else the widget with the focus.
QWidget *cil()
{
    QWidget *f = QApplication::focusWidget();
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup->isAncestorOf(f) ? f : popup;
    if (QWidget *modal = QApplication::activeModalWidget(); modal && (!f || f->window() != modal))
        return modal->focusWidget() ? modal->focusWidget() : modal;
    return f ? f : QApplication::activeWindow();
}

bool vOvladaci(const QWidget *w)
{
    const QWidget *f = QApplication::focusWidget();
    return w && f && (f == w || w->isAncestorOf(f));
}

QString nazevKlavesy(int key, Qt::KeyboardModifiers mods)
{
    return QKeySequence(int(mods) | key).toString(QKeySequence::PortableText);
}

} // namespace

class tst_KeyboardRound : public QObject
{
    Q_OBJECT

public:
    explicit tst_KeyboardRound(LedvoraApplication &app) : m_app(app) {}

private slots:
    void newInvoiceByKeysOnly();

private:
    struct Krok
    {
        QString nazev, klavesy, poznamka;
        bool dobre = true;
    };

    // Key presses, counted into the step being done.
    void klavesa(int key, Qt::KeyboardModifiers mods = Qt::NoModifier);
    void pis(const QString &text);
    // Tab (at most 60 times) until `w` has the focus.
    bool tabNa(QWidget *w);
    // Tab in a grid until its current column shows `field`.
    bool tabNaSloupec(TDBGrid *g, const QString &field);
    // Ends the step: rest, screenshot, a row of the table.
    void hotovo(const QString &nazev, bool dobre = true, const QString &poznamka = {});
    void snimek(const QString &nazev);
    // Message boxes answered as a clerk who goes on: Tab to Yes (else OK), Space.
    void odpovidejKlavesami();
    // Runs `kroky` inside the modal window of type T once it is shown (the key that opens it waits
    // in the window's own loop).
    template <typename T>
    void vOkne(const std::function<void(T *)> &kroky, const QString &titulek = {});

    void zahlavi();
    void ucetniRadek(TDBGrid *g, const QString &castka);
    void rozpoctovyRadek(TDBGrid *g, bool druha);
    void pruvodce(QDialog *okno);

    LedvoraApplication &m_app;
    std::unique_ptr<LedvoraProgram> m_program;
    TFMain *m_w = nullptr;
    Tdm *m_dm = nullptr;
    RoundWatch *m_watch = nullptr;
    QList<Krok> m_kroky;
    QStringList m_klavesy, m_zpravy;
    QString m_snimky, m_pdf, m_cisloFaktury;
    int m_snimek = 0;
    // An accounting line of the book whose account names its budget codes, as the clerk types it.
    QStringList m_ucetni;
};

void tst_KeyboardRound::klavesa(int key, Qt::KeyboardModifiers mods)
{
    QWidget *w = cil();
    QVERIFY2(w, "no window to type into");
    const QString k = nazevKlavesy(key, mods);
    if (!m_klavesy.isEmpty() && m_klavesy.last().startsWith(k + S("×")))
        m_klavesy.last() = k + S("×") + QString::number(m_klavesy.last().mid(k.size() + 1).toInt() + 1);
    else if (!m_klavesy.isEmpty() && m_klavesy.last() == k)
        m_klavesy.last() = k + S("×2");
    else
        m_klavesy << k;
    QTest::keyClick(w, Qt::Key(key), mods);
    // An access key clicks its button only after showing it pressed for a moment.
    QTest::qWait(mods & Qt::AltModifier ? 250 : 20);
}

void tst_KeyboardRound::pis(const QString &text)
{
    // Each key to the widget that has the focus by then: the first key may open a cell's editor.
    for (const QChar c : text) {
        QWidget *w = cil();
        QVERIFY2(w, "no window to type into");
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    m_klavesy << S("„%1“").arg(text);
    QTest::qWait(20);
}

bool tst_KeyboardRound::tabNa(QWidget *w)
{
    for (int i = 0; i < 60 && !vOvladaci(w); ++i)
        klavesa(Qt::Key_Tab);
    return vOvladaci(w);
}

bool tst_KeyboardRound::tabNaSloupec(TDBGrid *g, const QString &field)
{
    const int sloupec = g->FindColumn(field);
    for (int i = 0; i < 20 && g->SelectedIndex() != sloupec; ++i)
        klavesa(Qt::Key_Tab);
    return g->SelectedIndex() == sloupec;
}

void tst_KeyboardRound::snimek(const QString &nazev)
{
    if (m_snimky.isEmpty())
        return;
    QString soubor = nazev;
    soubor.replace(QRegularExpression(S("[^\\w]+"), QRegularExpression::UseUnicodePropertiesOption), S("-"));
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        S("%1/%2-%3.png").arg(m_snimky).arg(++m_snimek, 2, 10, QLatin1Char('0')).arg(soubor));
}

void tst_KeyboardRound::hotovo(const QString &nazev, bool dobre, const QString &poznamka)
{
    int udalosti = 0;
    m_watch->settle(5000, &udalosti);
    Krok k{nazev, m_klavesy.join(S(" ")), poznamka, dobre};
    if (!m_zpravy.isEmpty()) {
        k.poznamka += (k.poznamka.isEmpty() ? QString() : S("; ")) + S("zpráva: ") + m_zpravy.join(S(" | "));
        m_zpravy.clear();
    }
    m_klavesy.clear();
    snimek(nazev);
    qInfo("| %2d | %-36s | %-60s | %s %s", int(m_kroky.size()) + 1, qPrintable(k.nazev), qPrintable(k.klavesy),
          k.dobre ? "ok   " : "CHYBA", qPrintable(k.poznamka));
    m_kroky << k;
    m_watch->step(nazev);
}

void tst_KeyboardRound::odpovidejKlavesami()
{
    auto *t = new QTimer(this);
    t->setInterval(150);
    connect(t, &QTimer::timeout, this, [this] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box->property("zodpovezeno").toBool())
            return;
        box->setProperty("zodpovezeno", true);
        m_zpravy << box->text().simplified();
        // The same question over and over (a server that never answers): No the third time.
        const bool znovu = m_zpravy.count(m_zpravy.last()) > 2;
        QAbstractButton *b = box->button(znovu ? QMessageBox::No : QMessageBox::Yes);
        if (!b)
            b = box->button(QMessageBox::Ok);
        if (!b)
            b = box->defaultButton();
        snimek(S("zpráva"));
        for (int i = 0; i < 10 && QApplication::focusWidget() != b; ++i)
            klavesa(Qt::Key_Tab);
        klavesa(Qt::Key_Space);
    });
    t->start();
}

template <typename T>
void tst_KeyboardRound::vOkne(const std::function<void(T *)> &kroky, const QString &titulek)
{
    auto *t = new QTimer(this);
    t->setInterval(50);
    connect(t, &QTimer::timeout, this, [t, kroky, titulek] {
        auto *okno = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!okno || !okno->isVisible() || qobject_cast<QMessageBox *>(okno)
            || (!titulek.isEmpty() && okno->windowTitle() != titulek))
            return;
        t->stop();
        t->deleteLater();
        if (!QTest::qWaitForWindowActive(okno))
            qWarning("the window %s did not become active", qPrintable(okno->objectName()));
        kroky(okno);
    });
    t->start();
}

void tst_KeyboardRound::zahlavi()
{
    const QString dnes = formatSettings().formatDate(QDate::currentDate());
    const QString splatnost = formatSettings().formatDate(QDate::currentDate().addDays(14));
    m_cisloFaktury = S("KL-%1").arg(QDateTime::currentSecsSinceEpoch() % 1000000);
    const struct
    {
        const char *pole;
        QString text;
    } boxy[] = {
        {"DBCisloFaktury", m_cisloFaktury},
        {"DBVystaveniFaktury", dnes},
        {"DBDatumSplatnostiFaktury", splatnost},
        {"DBDodavatel", S("Stavby Klatovy s.r.o.")},
        {"DBMestoDodavatele", S("Klatovy")},
        {"DBVyberPSC", S("33901")},
        {"DBPredmet", S("Oprava střechy pobočky")},
        {"DBCastka", S("1000")},
    };
    for (const auto &b : boxy) {
        auto *w = m_w->findChild<QWidget *>(S(b.pole));
        QVERIFY2(w, b.pole);
        QVERIFY2(tabNa(w), b.pole);
        klavesa(Qt::Key_A, Qt::ControlModifier);
        pis(b.text);
    }
    // Přílohy: the first item, "Faktura", ticked with Space.
    QVERIFY(tabNa(m_w->findChild<QWidget *>(S("DBPredano"))));
    klavesa(Qt::Key_Space);
}

void tst_KeyboardRound::ucetniRadek(TDBGrid *g, const QString &castka)
{
    klavesa(Qt::Key_Insert);
    QCOMPARE(g->DataSet()->GetState(), TDataSet::State::Insert);
    snimek(S("nový účetní řádek"));
    pis(castka);
    const char *sloupce[] = {"StediskoKodLookup", "UcetKodLookup", "TypCinnostiKodLookup", "ZdrojFinancovaniKodLookup"};
    for (int i = 0; i < 4; ++i) {
        QVERIFY2(tabNaSloupec(g, S(sloupce[i])), sloupce[i]);
        if (!g->OpenEditor())
            klavesa(Qt::Key_F2);
        klavesa(Qt::Key_A, Qt::ControlModifier);
        pis(m_ucetni.at(i));
    }
    klavesa(Qt::Key_Return, Qt::ControlModifier);
}

void tst_KeyboardRound::rozpoctovyRadek(TDBGrid *g, bool druha)
{
    // A new budget line offers the accounting lines to take over: Down to the second, Enter.
    vOkne<QDialog>([this, druha](QDialog *) {
        snimek(S("převzetí účetní položky"));
        if (druha)
            klavesa(Qt::Key_Down);
        klavesa(Qt::Key_Return);
    });
    klavesa(Qt::Key_Insert);
    QCOMPARE(g->DataSet()->GetState(), TDataSet::State::Insert);
    snimek(S("nový rozpočtový řádek"));
    QVERIFY(tabNaSloupec(g, S("CisloJednaciZPRK")));
    pis(S("ZPRK-%1/2027").arg(druha ? 2 : 1));
    klavesa(Qt::Key_Return, Qt::ControlModifier);
}

void tst_KeyboardRound::pruvodce(QDialog *okno)
{
    auto *strany = okno->findChild<QStackedWidget *>(S("pcPruvodce"));
    const auto strana = [strany] { return strany->currentWidget()->objectName(); };
    hotovo(S("Průvodce otevřen"), strana() == S("Podminka"));
    // Only what was received today: the new invoice.
    QVERIFY(tabNa(okno->findChild<QWidget *>(S("eDatumOd"))));
    klavesa(Qt::Key_A, Qt::ControlModifier);
    pis(formatSettings().formatDate(QDate::currentDate()));
    hotovo(S("Průvodce: datum přijetí od"));
    // An access key clicks its button a moment later, as the button shows itself pressed.
    const auto dalsi = [this, &strana] {
        const QString byla = strana();
        klavesa(Qt::Key_D, Qt::AltModifier);
        return QTest::qWaitFor([&] { return strana() != byla; }, 3000);
    };
    for (const char *nasleduje : {"Datum", "Seznam", "Podepisuje", "Tisk"}) {
        if (strana() == S("Seznam")) {
            // Enter in the list confirms the invoices chosen and goes on.
            QVERIFY(tabNa(okno->findChild<QWidget *>(S("DBGrid1"))));
            klavesa(Qt::Key_Return);
            QVERIFY(QTest::qWaitFor([&] { return strana() != S("Seznam"); }, 3000));
        } else {
            dalsi();
        }
        hotovo(S("Průvodce: ") + strana(), strana() == S(nasleduje));
    }
    klavesa(Qt::Key_P, Qt::AltModifier);
    QVERIFY(tabNa(okno->findChild<QWidget *>(S("ePdfSoubor"))));
    klavesa(Qt::Key_A, Qt::ControlModifier);
    pis(QDir::toNativeSeparators(m_pdf));
    hotovo(S("Průvodce: tisk do PDF"));
    dalsi();
    QTRY_COMPARE_WITH_TIMEOUT(strana(), S("Konec"), 20000);
    hotovo(S("Průvodce: Konec (vytištěno)"), QFileInfo(m_pdf).isFile());
    klavesa(Qt::Key_K, Qt::AltModifier);
}

void tst_KeyboardRound::newInvoiceByKeysOnly()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real X server (run under xvfb-run with a window manager)");
    m_snimky = qEnvironmentVariable("LEDVORA_ROUND_SHOTS");
    if (!m_snimky.isEmpty()) {
        QDir(m_snimky).removeRecursively();
        QDir().mkpath(m_snimky);
    }
    m_pdf = QDir(m_snimky.isEmpty() ? QDir::tempPath() : m_snimky).filePath(S("pruvodni-list-klavesnice.pdf"));
    QFile::remove(m_pdf);
    qInfo("| %2s | %-36s | %-60s | %s", "#", "krok", "klávesy", "výsledek");

    RoundWatch watch;
    m_watch = &watch;
    odpovidejKlavesami();
    // The first start shows what is new a second after the main window: Esc closes it.
    bool noveVlastnosti = false;
    vOkne<QDialog>([this, &noveVlastnosti](QDialog *) {
        hotovo(S("Nové vlastnosti"));
        klavesa(Qt::Key_Escape);
        noveVlastnosti = true;
    }, S("Nové vlastnosti programu"));
    m_program = std::make_unique<LedvoraProgram>(m_app);
    QVERIFY2(m_program->start(), "the program did not start");
    m_w = m_program->window();
    m_dm = m_program->dataModule();
    QVERIFY(QTest::qWaitForWindowExposed(m_w));
    TDataSet *f = m_dm->qrDfpFaktury;
    QAction *nova = m_w->Akce(S("NovaFaktura2"));
    QVERIFY(QTest::qWaitFor([nova] { return nova->isEnabled(); }, 20000));

    QVERIFY(QTest::qWaitFor([&] { return noveVlastnosti && !QApplication::activeModalWidget(); }, 10000));
    QVERIFY(QTest::qWaitForWindowActive(m_w));
    hotovo(S("Hlavní okno"));

    // The codes of an accounting line of the book whose account carries its budget codes.
    {
        QSqlQuery q(m_dm->Backend()->database());
        QVERIFY(q.exec(S("SELECT u.\"StrediskoKod\", u.\"UcetKod\", u.\"TypCinnostiKod\", u.\"ZdrojFinancovaniKod\" "
                         "FROM \"DfpFakturyUcetniPolozky\" u JOIN \"CfpUcty\" c ON c.\"UcetKod\" = u.\"UcetKod\" "
                         "WHERE c.\"ParagrafKod\" IS NOT NULL AND c.\"RozpoctovaPolozkaKod\" IS NOT NULL "
                         "AND u.\"TypCinnostiKod\" IS NOT NULL AND u.\"ZdrojFinancovaniKod\" IS NOT NULL LIMIT 1")));
        QVERIFY2(q.next(), "no accounting line to copy in the book");
        TDataSet *u = m_dm->qrDfpFakturyUcetniPolozky;
        const char *sloupce[] = {"StediskoKodLookup", "UcetKodLookup", "TypCinnostiKodLookup", "ZdrojFinancovaniKodLookup"};
        for (int i = 0; i < 4; ++i) {
            const TField *lf = u->FieldByName(S(sloupce[i]));
            const QVariant text =
                lf->LookupDataSet()->Lookup(lf->LookupKeyFields(), {q.value(i)}, lf->LookupResultField());
            m_ucetni << (text.isValid() && !text.isNull() ? text.toString() : q.value(i).toString());
        }
    }

    klavesa(Qt::Key_N, Qt::ControlModifier);
    hotovo(S("Nová faktura"), f->GetState() == TDataSet::State::Insert);
    zahlavi();
    hotovo(S("Hlavička faktury vyplněna"), f->FieldByName(S("Prilohy"))->AsInteger() & 1);
    klavesa(Qt::Key_S, Qt::ControlModifier);
    const bool ulozena = QTest::qWaitFor(
        [f] { return f->GetState() == TDataSet::State::Browse && !f->FieldByName(S("CisloJednaciPosty"))->IsNull(); },
        30000);
    hotovo(S("Uložení a registrace v eSpis"), ulozena, f->FieldByName(S("CisloJednaciPosty"))->AsString());
    QVERIFY(ulozena);
    const QString guid = f->FieldByName(S("FakturaGuid"))->AsString();

    auto *pc = m_w->findChild<QTabWidget *>(S("pc"));
    auto *ucetni = m_w->findChild<TDBGrid *>(S("dbGridUcetniPolozky"));
    auto *rozpoctove = m_w->findChild<TDBGrid *>(S("dbGridRozpoctovePolozky"));
    klavesa(Qt::Key_Tab, Qt::ControlModifier);
    hotovo(S("Mřížka účetních položek"), pc->currentIndex() == 1 && vOvladaci(ucetni));
    ucetniRadek(ucetni, S("600"));
    hotovo(S("Účetní položka 1"), ucetni->DataSet()->RecordCount() == 1);
    ucetniRadek(ucetni, S("400"));
    hotovo(S("Účetní položka 2"), ucetni->DataSet()->RecordCount() == 2
                                      && ucetni->DataSet()->GetState() == TDataSet::State::Browse);

    klavesa(Qt::Key_Tab, Qt::ControlModifier);
    hotovo(S("Mřížka rozpočtových položek"), pc->currentIndex() == 2 && vOvladaci(rozpoctove));
    rozpoctovyRadek(rozpoctove, false);
    hotovo(S("Rozpočtová položka 1"), rozpoctove->DataSet()->RecordCount() == 1);
    rozpoctovyRadek(rozpoctove, true);
    hotovo(S("Rozpočtová položka 2"), rozpoctove->DataSet()->RecordCount() == 2
                                          && rozpoctove->DataSet()->GetState() == TDataSet::State::Browse);

    // The wizard from the menu bar: Alt+S opens "Servis", R is "Průvodce tiskem průvodních listů".
    vOkne<QDialog>([this](QDialog *okno) { pruvodce(okno); }, S("Průvodce tiskem průvodních listů faktur"));
    klavesa(Qt::Key_S, Qt::AltModifier);
    QVERIFY2(qobject_cast<QMenu *>(QApplication::activePopupWidget()), "Alt+S did not open the menu");
    hotovo(S("Nabídka Servis"));
    klavesa(Qt::Key_R);
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
    hotovo(S("Faktura odeslána"), !f->FieldByName(S("DatumOdeslani"))->IsNull());
    // Back to the header, the next tab round from the budget grid.
    klavesa(Qt::Key_PageDown, Qt::ControlModifier);
    hotovo(S("Hlavička odeslané faktury"), pc->currentIndex() == 0);

    // What the book holds now.
    QSqlQuery q(m_dm->Backend()->database());
    q.prepare(S("SELECT \"CisloFaktury\", \"CisloJednaciPosty\", \"DatumOdeslani\", "
                "(SELECT COUNT(*) FROM \"DfpFakturyUcetniPolozky\" u WHERE u.\"FakturaGuid\" = f.\"FakturaGuid\"), "
                "(SELECT COUNT(*) FROM \"DfpFakturyRozpoctovePolozky\" r WHERE r.\"FakturaGuid\" = f.\"FakturaGuid\") "
                "FROM \"DfpFaktury\" f WHERE f.\"FakturaGuid\" = ?"));
    q.addBindValue(guid);
    QVERIFY2(q.exec() && q.next(), qPrintable(q.lastError().text()));
    QFile pdf(m_pdf);
    QVERIFY2(pdf.open(QIODevice::ReadOnly), qPrintable(m_pdf));
    const bool jePdf = pdf.read(5) == "%PDF-";
    qInfo("V knize: faktura %s, číslo jednací %s, odeslána %s, %d účetní a %d rozpočtové položky; PDF %s (%lld B)",
          qPrintable(q.value(0).toString()), qPrintable(q.value(1).toString()), qPrintable(q.value(2).toString()),
          q.value(3).toInt(), q.value(4).toInt(), jePdf ? "ano" : "ne", pdf.size());

    m_program.reset();
    m_watch = nullptr;
    QStringList chyby;
    for (const Krok &k : std::as_const(m_kroky))
        if (!k.dobre)
            chyby << k.nazev + S(": ") + k.poznamka;
    QVERIFY2(chyby.isEmpty(), qPrintable(chyby.join(S("\n"))));
    QCOMPARE(q.value(0).toString(), m_cisloFaktury);
    QVERIFY(!q.value(1).toString().isEmpty());
    QVERIFY(!q.value(2).isNull());
    QCOMPARE(q.value(3).toInt(), 2);
    QCOMPARE(q.value(4).toInt(), 2);
    QVERIFY(jePdf);
}

int main(int argc, char **argv)
{
    LedvoraApplication app(argc, argv);
    tst_KeyboardRound round(app);
    return QTest::qExec(&round, argc, argv);
}

#include "tst_KeyboardRound.moc"
