// A clerk's day in the real program on a real X server with a window manager: every tab of the main
// window with items of 1, 2, 3 and 20 lines in both grids, the cover-sheet wizard over a batch,
// the pickers, the scans dock, the filter, configuration, about and help windows. Each step waits
// for the event loop to come to rest, checks that the windows lie inside the screen, measures how
// late the loop ran and takes a screenshot. The table of steps is printed; any freeze, restless
// loop or window off the screen fails the round.
#include "RoundWatch.h"

#include "app/LocalTimeZone.h"
#include "data/Tdm.h"
#include "data/backend/SqlBackend.h"
#include "data/dataset/TDataSet.h"
#include "ui/controls/TDBGrid.h"
#include "ui/controls/TDBNavigator.h"
#include "ui/main/LedvoraApplication.h"
#include "ui/main/LedvoraProgram.h"
#include "ui/main/SkenyDock.h"
#include "ui/main/TFMain.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUuid>

#include <functional>
#include <memory>

namespace {

// Decodes the literal as UTF-8, so the Czech letters in window names, captions and messages arrive
// whole.
QString S(const char *s) { return QString::fromUtf8(s); }

// One row of the printed table. A row starts out good and only chyba() turns it bad; a poznamka
// alone, such as the text of a program message, doesn't fail the round. The rows stay in m_kroky
// until clerksDay() draws the verdict from them.
struct Krok
{
    Krok(const QString &o, const QString &r) : okno(o), radky(r) {}
    QString okno, radky;
    // zpozdeni is the longest delay of the loop in milliseconds, udalosti the event count that
    // settle() handed back.
    int zpozdeni = 0, udalosti = 0;
    QString poznamka;
    bool dobre = true;
};

} // namespace

// Two timers carry the round. The one from odpovidejZpravam() runs all the time and deals with
// message boxes and dialogs nobody asked for; the one inside pres() lives for a single step and
// waits for the window that step opens. Both work inside whatever event loop is running, a modal
// dialog's own loop included, and m_hledam settles which of them takes a new dialog.
class tst_RealDisplayRound : public QObject
{
    Q_OBJECT

public:
    explicit tst_RealDisplayRound(LedvoraApplication &app) : m_app(app) {}

private slots:
    void clerksDay();

private:
    // The step: rest, windows inside the screen, a screenshot, a row of the table.
    void zaznam(const QString &okno, const QString &radky, QWidget *w);
    // Opens a window with `otevri` (which may wait in the window's own loop), records it, runs
    // `uvnitr` on it and closes it.
    void pres(const QString &okno, const QString &radky, const std::function<void()> &otevri,
              const std::function<void(QWidget *)> &uvnitr = {});
    // A dialog is rejected, which also ends a running exec() and lets the code that opened it go
    // on; other windows get an ordinary close().
    void zavri(QWidget *w);
    void odpovidejZpravam();
    void snimek(const QString &okno);
    bool uvnitrObrazovky(const QWidget *w, QString *proc) const;
    void chyba(Krok &k, const QString &text);

    // The book's data for the round.
    struct Faktura
    {
        QString guid;
        // rok picks the tree node "Rok N" in otevriFakturu(); the two counts only make the row
        // label, such as "20 ú / 20 r".
        int rok = 0, ucetni = 0, rozpoctove = 0;
    };
    QList<Faktura> fakturySPolozkami();
    Faktura faktura20();
    void otevriFakturu(const Faktura &f);
    void polozky(const Faktura &f);
    void novyDvakrat();
    void pruvodce();
    void vyberPredmetu();
    void skeny();

    LedvoraApplication &m_app;
    // Owns the running program. m_w and m_dm are borrowed from it and are valid only between
    // start() and the reset() at the end of clerksDay().
    std::unique_ptr<LedvoraProgram> m_program;
    TFMain *m_w = nullptr;
    Tdm *m_dm = nullptr;
    // Points at a local of clerksDay(). zaznam() uses it without a check, so no step may be
    // recorded before it is set or after it is cleared.
    RoundWatch *m_watch = nullptr;
    QList<Krok> m_kroky;
    // Texts of answered boxes wait here until zaznam() or pres() moves them into a row and empties
    // the list.
    QStringList m_zpravy;
    // True while pres() waits for its window. The message timer then leaves new dialogs alone, or
    // it would record and reject the very window the step is after.
    bool m_hledam = false;
    QString m_obrazovka, m_snimky;
    int m_snimek = 0;
};

// Several faults of one step are kept side by side, parted by "; ", so a later one doesn't hide an
// earlier one.
void tst_RealDisplayRound::chyba(Krok &k, const QString &text)
{
    k.dobre = false;
    k.poznamka += (k.poznamka.isEmpty() ? QString() : S("; ")) + text;
}

bool tst_RealDisplayRound::uvnitrObrazovky(const QWidget *w, QString *proc) const
{
    // The available area leaves out panels and docks of the desktop, and the frame geometry counts
    // the title bar and borders. A window whose content fits can therefore still fail by its
    // frame. In an area 1280 wide starting at 0, a frame at x 1000 and 300 wide ends at 1299 and
    // is reported.
    const QRect obrazovka = w->screen()->availableGeometry();
    const QRect okno = w->frameGeometry();
    if (obrazovka.contains(okno))
        return true;
    *proc = S("%1 mimo obrazovku %2x%3: %4,%5 %6x%7")
                .arg(w->objectName())
                .arg(obrazovka.width())
                .arg(obrazovka.height())
                .arg(okno.x())
                .arg(okno.y())
                .arg(okno.width())
                .arg(okno.height());
    return false;
}

void tst_RealDisplayRound::snimek(const QString &okno)
{
    if (m_snimky.isEmpty())
        return;
    QString nazev = okno;
    // Each run of characters other than letters, digits and underscore becomes one dash, so
    // slashes and colons can't upset the path. The Unicode option keeps accented letters:
    // "Nápověda (F1)" gives "Nápověda-F1-".
    nazev.replace(QRegularExpression(S("[^\\w]+"), QRegularExpression::UseUnicodePropertiesOption), S("-"));
    // The running number has at least two digits, so files sort in the order of the steps: the
    // seventh shot at 1280x1024 begins "1280x1024-07-".
    const QString soubor =
        S("%1/%2-%3-%4.png").arg(m_snimky, m_obrazovka).arg(++m_snimek, 2, 10, QLatin1Char('0')).arg(nazev);
    // Window 0 stands for the whole screen, so frames and overlapping windows are in the shot too.
    QGuiApplication::primaryScreen()->grabWindow(0).save(soubor);
}

// Pass nullptr for w when the step concerns only the main window. The wait comes first, because
// geometry, delay and screenshot mean something only once layout and painting are done. A fault
// marks the row and the step still runs to its end.
void tst_RealDisplayRound::zaznam(const QString &okno, const QString &radky, QWidget *w)
{
    Krok k{okno, radky};
    int udalosti = 0;
    if (!m_watch->settle(8000, &udalosti))
        chyba(k, S("smyčka událostí se neuklidnila (%1 událostí za 0,3 s)").arg(udalosti));
    k.udalosti = udalosti;
    QString proc;
    // Hidden windows are skipped: their geometry says nothing about what the clerk sees.
    for (const QWidget *o : {static_cast<const QWidget *>(m_w), static_cast<const QWidget *>(w)})
        if (o && o->isVisible() && !uvnitrObrazovky(o, &proc))
            chyba(k, proc);
    k.zpozdeni = m_watch->longestDelay();
    // A delay of exactly 1000 ms still passes, 1001 ms fails.
    if (k.zpozdeni > 1000)
        chyba(k, S("smyčka událostí stála %1 ms").arg(k.zpozdeni));
    if (!m_zpravy.isEmpty()) {
        k.poznamka += (k.poznamka.isEmpty() ? QString() : S("; ")) + S("zpráva: ") + m_zpravy.join(S(" | "));
        m_zpravy.clear();
    }
    snimek(okno);
    // Printed at once rather than at the end, so the table shows how far the round got if it is
    // cut short. Anything added to the row later needs a print of its own, as in pres() and
    // skeny().
    qInfo("| %-40s | %-10s | %-9s | %5d ms | %4d | %s %s", qPrintable(k.okno), qPrintable(k.radky),
          qPrintable(m_obrazovka), k.zpozdeni, k.udalosti, k.dobre ? "ok  " : "CHYBA", qPrintable(k.poznamka));
    m_kroky << k;
    m_watch->step(okno);
}

void tst_RealDisplayRound::zavri(QWidget *w)
{
    if (auto *d = qobject_cast<QDialog *>(w))
        d->reject();
    else
        w->close();
}

// Messages of the program are answered as a clerk who goes on would: Yes, else OK; their texts go
// to the table.
void tst_RealDisplayRound::odpovidejZpravam()
{
    // A child of the test object, so it keeps ticking through all later steps and inside the loops
    // of modal dialogs, where the code that opened the dialog is blocked.
    auto *t = new QTimer(this);
    t->setInterval(100);
    connect(t, &QTimer::timeout, this, [this] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box || !box->isVisible() || box->property("zodpovezeno").toBool())
                continue;
            // The box stays visible until its delayed click has been handled. Without the mark a
            // later tick could record its text and click it again.
            box->setProperty("zodpovezeno", true);
            m_zpravy << box->text().simplified();
            QAbstractButton *b = box->button(QMessageBox::Yes);
            if (!b)
                b = box->button(QMessageBox::Ok);
            if (!b)
                b = box->defaultButton();
            // The click is put off so that this handler can finish before the program carries on
            // with the answer. With the button as context, the click is dropped if the box is gone
            // by then.
            QTimer::singleShot(50, b, &QAbstractButton::click);
        }
        // A window the step did not ask for (a picker a command opens by itself) is a window of
        // the round too: recorded, then closed.
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (m_hledam || !d || qobject_cast<QMessageBox *>(d) || d->property("zaznamenano").toBool())
            return;
        // Marked before the recording and the reject, so a dialog that is still up at a later tick
        // isn't taken as a new one.
        d->setProperty("zaznamenano", true);
        zaznam(S("Okno: ") + d->windowTitle(), QString(), d);
        d->reject();
    });
    t->start();
}

void tst_RealDisplayRound::pres(const QString &okno, const QString &radky, const std::function<void()> &otevri,
                                const std::function<void(QWidget *)> &uvnitr)
{
    // The windows already visible, kept only to compare pointers. What pres() looks for is a
    // window that isn't among them, so it also works with an empty `otevri` when the program opens
    // the window by itself.
    QSet<QWidget *> pred;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            pred.insert(w);
    bool hotovo = false;
    const bool hledal = m_hledam;
    m_hledam = true;
    QTimer hledani;
    hledani.setInterval(50);
    // The handler borrows locals of pres(). That holds because it runs only within otevri() or the
    // wait below, and the timer goes out of scope together with them.
    connect(&hledani, &QTimer::timeout, this, [&] {
        QWidget *nove = nullptr;
        // Popups such as menus and tooltips have other window types and don't count; message boxes
        // are left to odpovidejZpravam(). If several new windows are up, the last one in the list
        // is taken.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && !pred.contains(w) && !qobject_cast<QMessageBox *>(w)
                && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog || w->windowType() == Qt::Tool))
                nove = w;
        if (!nove)
            return;
        hledani.stop();
        // From here on the message timer may act again, while this window stays open through the
        // recording and `uvnitr`. The mark keeps it from rejecting the window in the meantime.
        nove->setProperty("zaznamenano", true);
        // Handed back before the recording, so that unexpected dialogs which open during `uvnitr`
        // are dealt with.
        m_hledam = hledal;
        if (!QTest::qWaitForWindowExposed(nove))
            m_zpravy << S("okno se neukázalo");
        zaznam(okno, radky, nove);
        // May record steps of its own and call pres() again, as the wizard does for its preview,
        // but must leave this window alive: it is closed just below.
        if (uvnitr)
            uvnitr(nove);
        zavri(nove);
        // A question the closing asks belongs to this step.
        QTest::qWait(300);
        if (!m_zpravy.isEmpty() && !m_kroky.isEmpty()) {
            // The row recorded last, which is one from `uvnitr` if that recorded any.
            Krok &k = m_kroky.last();
            k.poznamka += (k.poznamka.isEmpty() ? QString() : S("; ")) + S("při zavření: ") + m_zpravy.join(S(" | "));
            qInfo("| %-40s | při zavření: %s", qPrintable(k.okno), qPrintable(m_zpravy.join(S(" | "))));
            m_zpravy.clear();
        }
        // Set only after the closing and its questions, so pres() doesn't return with the window
        // half closed.
        hotovo = true;
    });
    // Restores m_hledam on the way out even when no window came and the handler never got to it;
    // otherwise the message timer would ignore dialogs for the rest of the round.
    struct Konec
    {
        bool &hledam;
        bool bylo;
        ~Konec() { hledam = bylo; }
    } konec{m_hledam, hledal};
    // Must start before otevri(): a modal window blocks that call, and only this timer, ticking in
    // the window's own loop, records and closes it so that the call can return.
    hledani.start();
    otevri();
    // The 15 seconds run from the return of otevri(). For a modal window the work is normally done
    // by then and the wait ends at once.
    if (!QTest::qWaitFor([&] { return hotovo; }, 15000)) {
        hledani.stop();
        // The row is made by hand, with no measuring and no screenshot. The collected messages go
        // along, since a box shown instead of the window often tells why.
        Krok k{okno, radky};
        chyba(k, S("okno se neotevřelo") + (m_zpravy.isEmpty() ? QString() : S(": ") + m_zpravy.join(S(" | "))));
        m_zpravy.clear();
        qInfo("| %-40s | %-10s | %-9s |          |      | CHYBA %s", qPrintable(k.okno), qPrintable(k.radky),
              qPrintable(m_obrazovka), qPrintable(k.poznamka));
        m_kroky << k;
    }
}

QList<tst_RealDisplayRound::Faktura> tst_RealDisplayRound::fakturySPolozkami()
{
    // Invoices of the cost centre with 1, 2 and 3 accounting lines.
    QList<Faktura> out;
    QSqlQuery q(m_dm->Backend()->database());
    q.prepare(S("SELECT f.\"FakturaGuid\", f.\"DatumPrijeti\", "
                "(SELECT COUNT(*) FROM \"DfpFakturyUcetniPolozky\" u WHERE u.\"FakturaGuid\" = f.\"FakturaGuid\"), "
                "(SELECT COUNT(*) FROM \"DfpFakturyRozpoctovePolozky\" r WHERE r.\"FakturaGuid\" = f.\"FakturaGuid\") "
                "FROM \"DfpFaktury\" f WHERE f.\"StrediskoCislo\" = ? ORDER BY f.\"DatumPrijeti\" DESC"));
    // Takes the cost centre from the current record of the program's dataset, so the program must
    // be started first.
    q.addBindValue(m_dm->qrCAdresyUP->FieldByName(S("StrediskoCislo"))->AsInteger());
    if (!q.exec())
        qFatal("%s", qPrintable(q.lastError().text()));
    QSet<int> nalezeno;
    // Reads from the newest invoice and keeps the first one of each count. Counts 2, 5, 2, 1, 3
    // keep the 2, 1 and 3, sorted below to 1, 2, 3. A book without some count gives a shorter
    // list, and an empty list simply skips those steps.
    while (q.next() && nalezeno.size() < 3) {
        const int ucetni = q.value(2).toInt();
        if (ucetni < 1 || ucetni > 3 || nalezeno.contains(ucetni))
            continue;
        nalezeno.insert(ucetni);
        out << Faktura{q.value(0).toString(), q.value(1).toDateTime().date().year(), ucetni, q.value(3).toInt()};
    }
    std::sort(out.begin(), out.end(), [](const Faktura &a, const Faktura &b) { return a.ucetni < b.ucetni; });
    return out;
}

// Writes to the book: the lines the invoice had are deleted through the program's own connection,
// and nothing here puts them back.
tst_RealDisplayRound::Faktura tst_RealDisplayRound::faktura20()
{
    // An unsent invoice of the newest year filled up to 20 lines of each kind.
    QSqlDatabase db = m_dm->Backend()->database();
    QSqlQuery q(db);
    q.prepare(S("SELECT \"FakturaGuid\", \"DatumPrijeti\", \"Castka\" FROM \"DfpFaktury\" WHERE \"StrediskoCislo\" = ? "
                "AND \"DatumOdeslani\" IS NULL ORDER BY \"DatumPrijeti\" DESC"));
    q.addBindValue(m_dm->qrCAdresyUP->FieldByName(S("StrediskoCislo"))->AsInteger());
    if (!q.exec() || !q.next())
        qFatal("no unsent invoice in the book");
    Faktura f{q.value(0).toString(), q.value(1).toDateTime().date().year(), 20, 20};
    for (const char *tabulka : {"DfpFakturyUcetniPolozky", "DfpFakturyRozpoctovePolozky"}) {
        const QString klic = S(tabulka) == S("DfpFakturyUcetniPolozky") ? S("FakturaUcetniPolozkaGuid")
                                                                         : S("FakturaRozpoctovaPolozkaGuid");
        QSqlQuery d(db);
        // Table and column names can't be bound as parameters, so they are put into the text from
        // the fixed list above; the values are bound.
        d.prepare(S("DELETE FROM \"%1\" WHERE \"FakturaGuid\" = ?").arg(S(tabulka)));
        d.addBindValue(f.guid);
        if (!d.exec())
            qFatal("%s", qPrintable(d.lastError().text()));
        QSqlQuery i(db);
        i.prepare(S("INSERT INTO \"%1\" (\"%2\", \"FakturaGuid\", \"Castka\") VALUES (?, ?, ?)").arg(S(tabulka), klic));
        // One prepared statement is run twenty times with fresh values. The amounts go from 10 to
        // 29, so the lines can be told apart in the grid; each kind adds up to 390.
        for (int n = 0; n < 20; ++n) {
            i.addBindValue(QUuid::createUuid().toString(QUuid::WithBraces).toUpper());
            i.addBindValue(f.guid);
            i.addBindValue(10.0 + n);
            if (!i.exec())
                qFatal("%s", qPrintable(i.lastError().text()));
        }
    }
    return f;
}

void tst_RealDisplayRound::otevriFakturu(const Faktura &f)
{
    auto *strom = m_w->findChild<QTreeWidget *>(S("TreeView"));
    // The node's whole text must match, at any depth of the tree.
    const QList<QTreeWidgetItem *> uzly = strom->findItems(S("Rok %1").arg(f.rok), Qt::MatchExactly | Qt::MatchRecursive);
    QVERIFY2(!uzly.isEmpty(), qPrintable(S("Rok %1").arg(f.rok)));
    if (strom->currentItem() != uzly.first())
        strom->setCurrentItem(uzly.first());
    // The whole year, not the interval.
    auto *interval = m_w->findChild<QCheckBox *>(S("cbZapF"));
    // click() rather than setChecked(), so the program reacts as it does to the clerk's mouse.
    if (interval->isChecked())
        interval->click();
    QVERIFY(QTest::qWaitFor([this] { return m_dm->qrDfpFaktury->Active(); }, 10000));
    // faktura20() writes past the datasets, and a year that was already selected isn't selected
    // again, so the data is read anew before the search.
    m_dm->qrDfpFaktury->Refresh();
    QVERIFY2(m_dm->qrDfpFaktury->Locate(S("FakturaGuid"), f.guid), qPrintable(f.guid));
}

// Leaves the invoice current and the first tab in front, which the steps after it build on.
void tst_RealDisplayRound::polozky(const Faktura &f)
{
    otevriFakturu(f);
    auto *pc = m_w->findChild<QTabWidget *>(S("pc"));
    const QString radky = S("%1 ú / %2 r").arg(f.ucetni).arg(f.rozpoctove);
    for (int tab = 0; tab < pc->count(); ++tab) {
        pc->setCurrentIndex(tab);
        zaznam(pc->tabText(tab), radky, nullptr);
    }
    pc->setCurrentIndex(0);
}

// Works on the invoice that is current, so otevriFakturu() has to come first.
void tst_RealDisplayRound::novyDvakrat()
{
    // "Nový" twice in each grid of an unsent invoice, then cancelled.
    auto *pc = m_w->findChild<QTabWidget *>(S("pc"));
    for (const auto &[tab, navigator] : {std::pair{1, "navup"}, std::pair{2, "navrp"}}) {
        pc->setCurrentIndex(tab);
        auto *nav = m_w->findChild<TDBNavigator *>(S(navigator));
        QAction *novy = nav->Action(TDBNavToolBtn::Button::Insert);
        // A disabled command is a row of the table, not a fault; the other grid still gets its
        // turn.
        if (!novy->isEnabled()) {
            zaznam(pc->tabText(tab) + S(": Nový nelze"), QString(), nullptr);
            continue;
        }
        novy->trigger();
        zaznam(pc->tabText(tab) + S(": Nový"), S("+1"), nullptr);
        // The second "Nový" comes while the first new line is still unsaved. If the program
        // disables the command meanwhile, the row is recorded all the same.
        if (novy->isEnabled())
            novy->trigger();
        zaznam(pc->tabText(tab) + S(": Nový podruhé"), S("+2"), nullptr);
        QAction *storno = nav->Action(TDBNavToolBtn::Button::Cancel);
        if (storno->isEnabled())
            storno->trigger();
        zaznam(pc->tabText(tab) + S(": Storno"), QString(), nullptr);
    }
    pc->setCurrentIndex(0);
}

void tst_RealDisplayRound::pruvodce()
{
    pres(S("Průvodce průvodními listy"), QString(),
         [this] { m_w->Akce(S("PruvodcePruvodniListFaktura"))->trigger(); },
         [this](QWidget *okno) {
             auto *strany = okno->findChild<QStackedWidget *>(S("pcPruvodce"));
             auto *dalsi = okno->findChild<QPushButton *>(S("bDalsi"));
             // The whole book's unsent invoices: a batch of several, with different items.
             if (auto *od = okno->findChild<QLineEdit *>(S("eDatumOd")))
                 od->setText(S("1.1.2000"));
             // Goes on page by page until the last one, or until the button is hidden or disabled.
             while (dalsi->isEnabled() && dalsi->isVisible() && strany->currentIndex() < strany->count() - 1) {
                 const int byla = strany->currentIndex();
                 dalsi->click();
                 // The wizard refused to leave the page; without this check the loop would click
                 // for ever.
                 if (strany->currentIndex() == byla)
                     break;
                 zaznam(S("Průvodce: ") + strany->currentWidget()->objectName(), QString(), okno);
                 if (auto *nahled = strany->currentWidget()->findChild<QPushButton *>(S("bNahled"));
                     nahled && nahled->isVisible() && nahled->isEnabled()) {
                     // A nested pres(): the wizard is already among the visible windows, so the
                     // preview is what counts as new. After it the loop ends, and the outer pres()
                     // closes the wizard.
                     pres(S("Průvodce: náhled dávky"), QString(), [nahled] { nahled->click(); });
                     break;
                 }
             }
         });
}

void tst_RealDisplayRound::vyberPredmetu()
{
    // The pickers of the invoice panel, on an invoice being edited.
    auto *pc = m_w->findChild<QTabWidget *>(S("pc"));
    pc->setCurrentIndex(0);
    QAction *opravit = m_w->Akce(S("OpravitFakturu2"));
    if (!opravit->isEnabled()) {
        zaznam(S("Výběry: úprava nelze"), QString(), nullptr);
        return;
    }
    // The pickers need the invoice in edit mode. The Storno at the end of this method leaves that
    // mode again, so the following steps don't start with an unfinished edit.
    opravit->trigger();
    auto *zakazka = m_w->findChild<QToolButton *>(S("bCisloVerejneZakazky"));
    QVERIFY(zakazka);
    pres(S("Nabídka čísla veřejné zakázky"), QString(), [zakazka] { zakazka->click(); });
    auto *vyrizoval = m_w->findChild<QAction *>(S("bVyrizovalOSC"));
    QVERIFY(vyrizoval);
    pres(S("Nabídka zaměstnanců kraje"), QString(), [vyrizoval] { vyrizoval->trigger(); });
    m_w->Akce(S("StornoFaktury2"))->trigger();
    zaznam(S("Storno úprav"), QString(), nullptr);
}

void tst_RealDisplayRound::skeny()
{
    auto *dock = m_w->findChild<QDockWidget *>(S("dockSkeny"));
    QVERIFY(dock);
    // Taken before the panel opens. After it closes the main window must be no wider than this;
    // narrower is accepted.
    const int sirka = m_w->frameGeometry().width();
    dock->toggleViewAction()->trigger();
    zaznam(S("Skeny faktury (panel)"), QString(), nullptr);
    // A page scanned at 150 dpi, shown at 100 %.
    QImage strana(1240, 1754, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the page is filled before drawing. Its 1240 by 1754
    // pixels are A4 at 150 dpi: 210 mm / 25.4 * 150 is about 1240.
    strana.fill(Qt::white);
    QPainter p(&strana);
    p.setFont(QFont(S("DejaVu Sans"), 40));
    p.drawText(QRect(100, 100, 1040, 200), S("FAKTURA – DAŇOVÝ DOKLAD č. 2026/0815"));
    p.end();
    // The panel is given a file, so the page is saved even when no screenshots are wanted, then
    // into the temporary folder.
    const QString soubor = m_snimky.isEmpty() ? QDir::temp().filePath(S("ledvora-sken.png")) : m_snimky + S("/sken.png");
    QVERIFY(strana.save(soubor));
    static_cast<SkenyDock *>(dock)->PrilozitSoubor(soubor);
    zaznam(S("Skeny faktury (sken A4)"), S("1 sken"), nullptr);
    dock->toggleViewAction()->trigger();
    zaznam(S("Skeny faktury zavřeny"), QString(), nullptr);
    if (m_w->frameGeometry().width() > sirka) {
        // The row was recorded just above, so the fault is added to it there; the verdict reads it
        // from m_kroky.
        Krok &k = m_kroky.last();
        chyba(k, S("hlavní okno zůstalo širší: %1 px místo %2 px").arg(m_w->frameGeometry().width()).arg(sirka));
        qInfo("| %-40s | CHYBA %s", qPrintable(k.okno), qPrintable(k.poznamka));
    }
}

// The order matters. The steps share one running program, and each takes over the selected
// invoice, tab and mode the one before it left.
void tst_RealDisplayRound::clerksDay()
{
    // Frames, activation and the usable screen area come from a real window manager, which other
    // platforms such as offscreen don't have.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real X server (run under xvfb-run with a window manager)");
    const QSize obrazovka = QGuiApplication::primaryScreen()->size();
    m_obrazovka = S("%1x%2").arg(obrazovka.width()).arg(obrazovka.height());
    m_snimky = qEnvironmentVariable("LEDVORA_ROUND_SHOTS");
    if (!m_snimky.isEmpty())
        QDir().mkpath(m_snimky);
    qInfo("| %-40s | %-10s | %-9s | %8s | %4s | %s", "okno nebo záložka", "řádky", "obrazovka", "zpoždění",
          "udál", "výsledek");

    RoundWatch watch;
    m_watch = &watch;
    // Before the start of the program, so that a box shown during the start is answered and can't
    // hold up the round.
    odpovidejZpravam();
    watch.step(S("start"));
    m_program = std::make_unique<LedvoraProgram>(m_app);
    QVERIFY2(m_program->start(), "the program did not start");
    m_w = m_program->window();
    m_dm = m_program->dataModule();
    QVERIFY(QTest::qWaitForWindowExposed(m_w));

    // The first start shows what is new a second after the main window.
    pres(S("Nové vlastnosti programu"), QString(), [] {});
    zaznam(S("Hlavní okno"), QString(), nullptr);

    // Read before faktura20() rewrites an invoice, which could be one of these.
    for (const Faktura &f : fakturySPolozkami())
        polozky(f);
    const Faktura dvacet = faktura20();
    polozky(dvacet);
    // The new-line and picker steps work on whatever invoice is current, so the one with 20 lines
    // is selected explicitly.
    otevriFakturu(dvacet);
    novyDvakrat();
    vyberPredmetu();
    pruvodce();
    skeny();
    pres(S("Filtr faktur"), QString(), [this] { m_w->Akce(S("FiltrFaktura2"))->trigger(); });
    pres(S("Konfigurace programu"), QString(), [this] { m_w->Akce(S("Konfigurace1"))->trigger(); });
    pres(S("O programu"), QString(), [this] { m_w->Akce(S("About"))->trigger(); });
    // The windows before this may have left the focus elsewhere, and the shortcut that follows is
    // meant for the main window.
    m_w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_w));
    pres(S("Nápověda (F1)"), QString(), [this] { QTest::keyClick(m_w, Qt::Key_F1); });
    pres(S("Historie změn"), QString(), [this] { m_w->Akce(S("aHistorieZmen"))->trigger(); });
    m_w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_w));
    pres(S("Náhled knihy faktur (Ctrl+H)"), QString(),
         [this] { QTest::keyClick(m_w, Qt::Key_H, Qt::ControlModifier); });

    // The program goes while the watch still stands, because the message timer may yet record a
    // dialog during the closing.
    m_program.reset();
    m_watch = nullptr;
    QStringList chyby;
    // Faults are only gathered along the way and judged here, so one bad window doesn't keep the
    // rest of the day from being tried.
    for (const Krok &k : std::as_const(m_kroky))
        if (!k.dobre)
            chyby << k.okno + S(": ") + k.poznamka;
    QVERIFY2(chyby.isEmpty(), qPrintable(chyby.join(S("\n"))));
}

int main(int argc, char **argv)
{
    LocalTimeZone::pin(); // as the program's main()
    LedvoraApplication app(argc, argv);
    // Declared after the application and so destroyed before it; the test holds a reference to it.
    tst_RealDisplayRound round(app);
    return QTest::qExec(&round, argc, argv);
}

#include "tst_RealDisplayRound.moc"
