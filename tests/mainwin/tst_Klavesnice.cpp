/*
 * Checks how the windows are used from the keyboard: access keys, menu keys, the order of Tab, and
 * Ctrl+Z inside and outside a box. The functions before the class inspect a window and return
 * lists, of complaints or of controls, which the tests then compare. initTestCase has to run
 * first, since it starts the one book that the tests share and fills okna() with window makers
 * under the names the data tables use. The tests change the invoice dataset of that book, so
 * cleanup brings it back to browsing after each of them. If the book did not start, the tests
 * skip.
 */
#include "MainWinFixture.h"
#include "support/ScriptedDialogs.h"

#include "app/ProgramSettings.h"
#include "app/VersionInfo.h"
#include "data/Tdm.h"
#include "print/ReportDocument.h"
#include "ui/controls/TDBKorvalHistoryComboBox.h"
#include "ui/dialogs/TFAbout.h"
#include "ui/dialogs/TFDialogDuvodSmazani.h"
#include "ui/dialogs/TFKonfiguraceNew.h"
#include "ui/dialogs/TFKontaktniAdresy.h"
#include "ui/dialogs/TFNabidkaCisloVerejneZakazky.h"
#include "ui/dialogs/TFNabidkaPsc.h"
#include "ui/dialogs/TFNabidkaRozpoctovePolozky.h"
#include "ui/dialogs/TFNabidkaStredisek.h"
#include "ui/dialogs/TFNabidkaTypyPraci.h"
#include "ui/dialogs/TFNabidkaUcetnichPolozek.h"
#include "ui/dialogs/TFNabidkaZamestnancuKraje.h"
#include "ui/dialogs/TFNoveVlastnosti.h"
#include "ui/dialogs/TFSplashForm.h"
#include "ui/dialogs/TFSplashTisk.h"
#include "ui/dialogs/TFVzorNabidka.h"
#include "ui/espis/TFNabidkaFakturZeSpis.h"
#include "ui/espis/TFNabidkaFunkcnichMist.h"
#include "ui/espis/TFUserFM.h"
#include "ui/filter/TFDialogJednoduchyFiltr.h"
#include "ui/filter/TFDialogJednoduchyFiltrDveCisla.h"
#include "ui/filter/TFDialogJednoduchyFiltrLocal.h"
#include "ui/filter/TFFormFiltr.h"
#include "ui/filter/TFFormFiltrQ.h"
#include "ui/forms/TFBrowseEdit.h"
#include "ui/forms/TFDialogNajdi.h"
#include "ui/help/TFNapoveda.h"
#include "ui/main/TFHistorieZmen.h"
#include "ui/main/TFKontrolaRegistrace.h"
#include "ui/print/TFNahledTisku.h"
#include "ui/print/TFPrubehTisku.h"
#include "ui/print/TFPruvodcePruvodnListFaktura.h"
#include "ui/controls/TDBNavigator.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QButtonGroup>
#include <QRadioButton>
#include <QDockWidget>
#include <QMainWindow>
#include <QStatusBar>
#include <QTabBar>
#include <QDomDocument>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QToolButton>
#include <QtTest>

#include <functional>

namespace {

// The pages of stacked widgets (tabs, wizard pages) a widget lies on, outermost first: keys of two
// controls meet only when they can be shown together. The main window's dock counts as a page
// beside its tabs (both meet the menu bar and the controls above the tabs): the window has more
// captions than letters.
QList<QPair<const QWidget *, int>> strany(const QWidget *w, const QWidget *okno)
{
    // The way up goes from the widget to the window, so prepending puts the outermost stack first.
    // A page is recognised by its parent being a QStackedWidget; a QTabWidget keeps its pages in
    // one, so tabs are covered as well.
    QList<QPair<const QWidget *, int>> s;
    bool dok = false;
    for (const QWidget *c = w; c && c != okno; c = c->parentWidget()) {
        if (auto *stack = qobject_cast<const QStackedWidget *>(c->parentWidget()))
            s.prepend({stack, stack->indexOf(const_cast<QWidget *>(c))});
        dok = dok || qobject_cast<const QDockWidget *>(c);
    }
    // The window itself serves as a stack with two made-up pages, 1 for the dock and 0 for the
    // tabs. A control in the dock has {okno, 1} and one on a tab {okno, 0}, so they never meet. A
    // control outside both keeps an empty list and meets either.
    if (dok || (!s.isEmpty() && qobject_cast<const QMainWindow *>(okno)))
        s.prepend({okno, dok ? 1 : 0});
    return s;
}

// Two controls are apart only if some stack is in both lists with different pages. {S,0} and {S,1}
// give false; {S,0} against {S,0},{T,2} gives true, because T is not in the first list. An empty
// list meets everything.
bool spolu(const QList<QPair<const QWidget *, int>> &a, const QList<QPair<const QWidget *, int>> &b)
{
    for (const auto &x : a)
        for (const auto &y : b)
            if (x.first == y.first && x.second != y.second)
                return false;
    return true;
}

// Tells a box that can be typed into or chosen from. Check boxes and push buttons are
// QAbstractButtons and so do not count: they carry a caption of their own. A null pointer gives
// false.
bool vstup(const QWidget *w)
{
    return w && w->focusPolicy() != Qt::NoFocus && !qobject_cast<const QLabel *>(w)
           && !qobject_cast<const QAbstractButton *>(w);
}

// The control a label stands before in its layout: the next cell of a grid row, the field of a
// form row, the next item of a box.
QWidget *vedle(const QLabel *l)
{
    // A label placed without a layout has no neighbour that could be worked out, and the caller
    // then judges it by its buddy alone.
    const QWidget *p = l->parentWidget();
    if (!p || !p->layout())
        return nullptr;
    // A std::function, because the lambda calls itself for nested layouts. indexOf() sees just the
    // direct items of a layout, so the label is found in the innermost layout that holds it.
    std::function<QWidget *(QLayout *)> hledej = [&](QLayout *lay) -> QWidget * {
        const int i = lay->indexOf(const_cast<QLabel *>(l));
        if (i >= 0) {
            QLayoutItem *dalsi = nullptr;
            if (auto *g = qobject_cast<QGridLayout *>(lay)) {
                int r, c, rs, cs;
                g->getItemPosition(i, &r, &c, &rs, &cs);
                // The span is added so that a wide label looks past its own cells: one at column 0
                // that spans 2 columns looks at column 2. An empty cell gives null.
                dalsi = g->itemAtPosition(r, c + cs);
            } else if (auto *f = qobject_cast<QFormLayout *>(lay)) {
                int r;
                QFormLayout::ItemRole role;
                f->getItemPosition(i, &r, &role);
                // A label in the field column, or one across the whole row, is not a caption and
                // gets no neighbour.
                if (role == QFormLayout::LabelRole)
                    dalsi = f->itemAt(r, QFormLayout::FieldRole);
            } else if (auto *b = qobject_cast<QBoxLayout *>(lay)) {
                // For the last item of the box itemAt() gives null, which ends as no neighbour.
                dalsi = b->itemAt(i + 1);
            }
            // A spacer or a nested layout beside the label has no widget, so it too ends as no
            // neighbour.
            QWidget *w = dalsi ? dalsi->widget() : nullptr;
            if (w && !vstup(w)) {
                // A row of a box and its buttons: the first input inside.
                for (QWidget *c : w->findChildren<QWidget *>())
                    if (vstup(c) && !c->isWindow())
                        return c;
                // A neighbour with no input inside, such as a button or another label, is not a
                // box this label could name.
                return nullptr;
            }
            return w;
        }
        // The label is not in this layout itself, so the nested ones are searched in order and the
        // first hit ends the search.
        for (int k = 0; k < lay->count(); ++k)
            if (QLayout *sub = lay->itemAt(k)->layout())
                if (QWidget *w = hledej(sub))
                    return w;
        return nullptr;
    };
    return hledej(p->layout());
}

// Names a control in a complaint, by its class when it has no object name. Both texts go into one
// arg() call, so a "%1" within a caption is not replaced.
QString jmeno(const QObject *o, const QString &text)
{
    return QStringLiteral("%1 \"%2\"").arg(o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className())
                                                                       : o->objectName(),
                                           text);
}

// Keys are compared within the one menu passed in, because the map is new at each call: the same
// letter may serve in two different menus. When a key repeats, the first item stays in the map, so
// a third item with that key is again reported against the first.
void zkontrolujMenu(const QString &nazev, const QList<QAction *> &akce, QStringList &chyby)
{
    QHash<QKeySequence, QString> klavesy;
    for (const QAction *a : akce) {
        if (a->isSeparator() || !a->isVisible() || a->text().isEmpty())
            continue;
        // For "&Tisk" this is Alt+T; a text without a marked letter gives an empty sequence.
        const QKeySequence k = QKeySequence::mnemonic(a->text());
        if (k.isEmpty())
            chyby << QStringLiteral("%1: %2 bez klávesy").arg(nazev, jmeno(a, a->text()));
        else if (klavesy.contains(k))
            chyby << QStringLiteral("%1: %2 a %3 mají stejnou klávesu").arg(nazev, klavesy[k], jmeno(a, a->text()));
        else
            klavesy.insert(k, jmeno(a, a->text()));
    }
}

// Every menu item, button and caption label of the window with an access key, a caption with its
// box as buddy, and no two keys alike among the controls shown together (or within one menu).
QStringList chybyKlaves(QWidget *okno)
{
    // Complaints are collected and not raised at once, so one run shows all that is wrong with a
    // window. An empty list means the window passed.
    QStringList chyby;
    struct Klavesa {
        QKeySequence klavesa;
        QString kdo;
        QList<QPair<const QWidget *, int>> strany;
    };
    QList<Klavesa> klavesy;
    // Reports a caption without a key and does not store it, so two such captions are not also
    // reported as alike. A caption with a key is compared with all those stored before and then
    // stored even if it collided, so that later controls are still compared with it.
    auto pridej = [&](const QWidget *w, const QString &text) {
        const QKeySequence k = QKeySequence::mnemonic(text);
        if (k.isEmpty()) {
            chyby << QStringLiteral("%1 bez klávesy").arg(jmeno(w, text));
            return;
        }
        const auto s = strany(w, okno);
        for (const Klavesa &j : std::as_const(klavesy))
            if (j.klavesa == k && spolu(j.strany, s))
                chyby << QStringLiteral("%1 a %2 mají stejnou klávesu").arg(j.kdo, jmeno(w, text));
        klavesy.append({k, jmeno(w, text), s});
    };
    // window() leaves out controls of other windows that are children of this one, which have keys
    // of their own. The prefix "qt_" marks widgets that Qt creates for itself.
    const auto vlastni = [okno](const QWidget *w) { return w->window() == okno && !w->objectName().startsWith(QLatin1String("qt_")); };

    // The bar is first checked as a menu of its own. Its items are then stored directly and not
    // through pridej, which would report a missing or repeated key a second time. Their list of
    // pages is empty, so they meet the controls of all tabs and of the dock.
    if (auto *mw = qobject_cast<QMainWindow *>(okno); mw && mw->menuBar()) {
        zkontrolujMenu(QStringLiteral("lišta nabídek"), mw->menuBar()->actions(), chyby);
        for (QAction *a : mw->menuBar()->actions())
            if (a->isVisible() && !a->isSeparator())
                klavesy.append({QKeySequence::mnemonic(a->text()), jmeno(a, a->text()), {}});
    }
    // Submenus are found here too, and each is checked as a separate menu.
    for (QMenu *m : okno->findChildren<QMenu *>())
        if (!m->parentWidget() || !m->parentWidget()->objectName().startsWith(QLatin1String("qt_")))
            zkontrolujMenu(jmeno(m, m->title()), m->actions(), chyby);

    // A caption of a letter or none ("U", "…", "+") is a symbol of its box's button.
    const auto pismeno = [](const QString &t) { return std::count_if(t.cbegin(), t.cend(), [](QChar c) { return c.isLetter(); }) > 1; };
    // Two letters are the least that counts as a caption: "OK" is checked, while "U" and "…" are
    // passed over.
    for (QAbstractButton *b : okno->findChildren<QAbstractButton *>()) {
        // The buttons inside a box go with the box; the status bar shows states whose commands
        // are in the menus.
        if (!vlastni(b) || !pismeno(b->text()) || qobject_cast<QLineEdit *>(b->parentWidget())
            || qobject_cast<QStatusBar *>(b->parentWidget()))
            continue;
        // A navigator that has its access keys switched off is left out whole; with them on, its
        // buttons are checked like any others.
        if (auto *n = qobject_cast<TDBNavigator *>(b->parentWidget()); n && !n->AccessKeys())
            continue;
        // A tool-bar button of a command with its own shortcut is reached by that shortcut.
        if (auto *t = qobject_cast<QToolButton *>(b); t && t->defaultAction() && !t->defaultAction()->shortcut().isEmpty())
            continue;
        pridej(b, b->text());
    }
    // Unlike a button, a tab without a key is no complaint; one with a key must not collide. The
    // pages are those the tab bar itself lies on, not the page the tab opens, so its key is
    // compared with the controls on all of its pages.
    for (QTabBar *t : okno->findChildren<QTabBar *>())
        for (int i = 0; vlastni(t) && i < t->count(); ++i)
            if (t->isTabVisible(i) && !QKeySequence::mnemonic(t->tabText(i)).isEmpty())
                pridej(t, t->tabText(i));
    for (QLabel *l : okno->findChildren<QLabel *>()) {
        // The access key of a QLabel works for plain text only, so rich text is passed over,
        // including the text that AutoText would take for rich.
        if (!vlastni(l) || l->text().isEmpty() || l->textFormat() == Qt::RichText
            || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text())))
            continue;
        // The neighbour is needed for a label without a buddy. A buddy that is set is accepted
        // even if it is not the neighbour.
        QWidget *box = vedle(l);
        if (!l->buddy() && box)
            chyby << QStringLiteral("%1 nemá za kamaráda %2").arg(jmeno(l, l->text()), box->objectName());
        // The key of a caption moves the focus to its buddy, so a buddy that refuses focus would
        // leave the key without effect.
        if (l->buddy() && l->buddy()->focusPolicy() == Qt::NoFocus)
            chyby << QStringLiteral("%1: kamarád %2 nepřijme fokus").arg(jmeno(l, l->text()), l->buddy()->objectName());
        // A box without a stop of the Tab key is never typed into: its caption needs no key.
        const QWidget *cil = l->buddy() ? l->buddy() : box;
        // A label with neither a buddy nor a box beside it is plain information and needs no key.
        // The test is on the Tab bit: StrongFocus contains it, ClickFocus does not.
        if (cil && (cil->focusPolicy() & Qt::TabFocus))
            pridej(l, l->text());
    }
    return chyby;
}

// The control of a form a focused widget belongs to: a box's inner edit is its box's, radio
// buttons that exclude each other are one stop (Tab goes to the group, arrows within it).
QWidget *ovladacFormulare(QWidget *w, const QWidget *form)
{
    // Null stands for focus that is nowhere in the form; jmena() turns it into a readable entry.
    if (!w || !form->isAncestorOf(w))
        return nullptr;
    // Whichever button of the group has the focus, the first one is returned, so the place list
    // and the Tab list name the group by the same widget.
    if (auto *r = qobject_cast<QRadioButton *>(w); r && r->group())
        return r->group()->buttons().value(0);
    // The same for buttons that exclude each other through their common parent without a group:
    // the first such sibling stands for them.
    if (auto *r = qobject_cast<QRadioButton *>(w); r && r->autoExclusive())
        for (QRadioButton *s : r->parentWidget()->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly))
            if (s->autoExclusive() && !s->group())
                return s;
    // A parent whose focus proxy is this widget is the outer control of a compound box, so the
    // climb goes on to it. It stops below the form, which is never the answer itself.
    while (w->parentWidget() != form && w->parentWidget()->focusProxy() == w)
        w = w->parentWidget();
    // Inner parts that Qt names with "qt_" give way to their owner: the qt_spinbox_lineedit of a
    // spin box becomes the spin box. The loop goes on up to the form, so with several such levels
    // the outermost wins.
    for (QWidget *p = w; p != form; p = p->parentWidget())
        if (p->objectName().startsWith(QLatin1String("qt_")))
            w = p->parentWidget();
    return w;
}

// The controls of a form that Tab stops at, in rows from the top, each from the left.
QList<QWidget *> zastavkyPodleMista(QWidget *form)
{
    // Only what is visible and enabled counts, so the form must be shown and its page in front
    // before the call. Widgets with a focus proxy pass the focus on and are no stop. Several inner
    // widgets may lead to one control, which is listed once.
    QList<QWidget *> z;
    for (QWidget *w : form->findChildren<QWidget *>())
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisible() && w->isEnabled())
            if (QWidget *c = ovladacFormulare(w, form); c && !z.contains(c))
                z << c;
    // Positions are taken in the coordinates of the form, because pos() counts from the parent and
    // could not be compared between controls in different containers.
    const auto misto = [form](const QWidget *w) { return w->mapTo(form, QPoint(0, 0)); };
    std::sort(z.begin(), z.end(), [&](const QWidget *a, const QWidget *b) {
        const QPoint pa = misto(a), pb = misto(b);
        return qAbs(pa.y() - pb.y()) > 8 ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return z;
}

// The lists are compared as names, so a failed comparison says which control was reached and not
// just an address.
QStringList jmena(const QList<QWidget *> &widgets)
{
    QStringList j;
    for (const QWidget *w : widgets)
        j << (!w ? QStringLiteral("(mimo formulář)")
                 : w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    return j;
}

// Gives the text as the box shows it, which may differ from the value in the field. A widget of
// some other kind gives an empty string.
QString textBoxu(const QWidget *w)
{
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text();
    if (auto *c = qobject_cast<const QComboBox *>(w))
        return c->currentText();
    if (auto *m = qobject_cast<const QPlainTextEdit *>(w))
        return m->toPlainText();
    if (auto *s = qobject_cast<const QAbstractSpinBox *>(w))
        return s->text();
    return {};
}

using Tvurce = std::function<QWidget *(MainWinFixture &)>;

// The windows by name, as functions and not as finished windows: one is built when a test asks for
// it, with the book already running. The names are also the row names of accessKeys, so a window
// added in initTestCase is checked without further work.
QHash<QString, Tvurce> &okna()
{
    static QHash<QString, Tvurce> o;
    return o;
}

} // namespace

// Keys: access keys of every window, the tab order of the invoice panel, undo in a box beside the
// record's "Storno změny".
class tst_Klavesnice : public QObject
{
    Q_OBJECT

    MainWinFixture m_kniha;
    // Stays false when the book could not be started. Look at it before touching m_kniha.m or
    // m_kniha.w.
    bool m_start = false;

    // Key presses and focus need an active window. False means that the window did not become
    // active in time, and the callers then skip.
    bool zobrazit()
    {
        m_kniha.w->show();
        m_kniha.w->activateWindow();
        QApplication::setActiveWindow(m_kniha.w.get());
        return QTest::qWaitForWindowActive(m_kniha.w.get());
    }

private slots:
    void initTestCase()
    {
        DefaultSettings();
        // The result is stored and not verified, so a failed start makes the tests skip.
        m_start = m_kniha.start(QStringLiteral("sqlite"));
        auto &o = okna();
        // This window belongs to the fixture; the tests compare the pointer with b.w so as not to
        // delete it.
        o.insert(QStringLiteral("hlavní okno"), [](MainWinFixture &b) -> QWidget * { return b.w.get(); });
        o.insert(QStringLiteral("O programu"), [](MainWinFixture &) -> QWidget * { return new TFAbout(VersionInfo::ofProgram()); });
        o.insert(QStringLiteral("důvod smazání"), [](MainWinFixture &) -> QWidget * { return new TFDialogDuvodSmazani; });
        o.insert(QStringLiteral("konfigurace"), [](MainWinFixture &b) -> QWidget * { return new TFKonfiguraceNew(*b.w); });
        o.insert(QStringLiteral("kontaktní adresy"),
                 [](MainWinFixture &b) -> QWidget * { return new TFKontaktniAdresy(b.m->dsDfpKontaktniAdresy); });
        o.insert(QStringLiteral("veřejná zakázka"),
                 [](MainWinFixture &b) -> QWidget * { return new TFNabidkaCisloVerejneZakazky(b.m->dsCZakazkyFakturyNabidka); });
        o.insert(QStringLiteral("PSČ"), [](MainWinFixture &b) -> QWidget * { return new TFNabidkaPsc(b.m->qrCPsc); });
        o.insert(QStringLiteral("rozpočtové položky"),
                 [](MainWinFixture &b) -> QWidget * { return new TFNabidkaRozpoctovePolozky(b.m->qrCfpRozpoctovePolozky); });
        // The model has to exist before the window that is given it, so it gets its parent
        // afterwards; from then on it is deleted together with the window.
        o.insert(QStringLiteral("střediska"), [](MainWinFixture &) -> QWidget * {
            auto *model = new QStandardItemModel(0, 2);
            auto *w = new TFNabidkaStredisek(model, 0, 1);
            model->setParent(w);
            return w;
        });
        o.insert(QStringLiteral("typy prací"), [](MainWinFixture &b) -> QWidget * { return new TFNabidkaTypyPraci(b.m->qrCfpTypyPraci); });
        o.insert(QStringLiteral("účetní položky"),
                 [](MainWinFixture &b) -> QWidget * { return new TFNabidkaUcetnichPolozek(b.m->qrDfpFakturyUcetniPolozky); });
        o.insert(QStringLiteral("zaměstnanci"), [](MainWinFixture &b) -> QWidget * {
            return new TFNabidkaZamestnancuKraje(b.m->PfpZamestnanciKraje, QString(), 0, QChar());
        });
        o.insert(QStringLiteral("nové vlastnosti"), [](MainWinFixture &) -> QWidget * { return new TFNoveVlastnosti; });
        o.insert(QStringLiteral("úvodní okno"), [](MainWinFixture &) -> QWidget * { return new TFSplashForm(VersionInfo::ofProgram()); });
        o.insert(QStringLiteral("čekání na tisk"), [](MainWinFixture &) -> QWidget * { return new TFSplashTisk; });
        o.insert(QStringLiteral("vzor nabídky"), [](MainWinFixture &) -> QWidget * { return new TFVzorNabidka; });
        // The document is static so that it outlives this function, whose window is given its root
        // element. The element is empty, so the window is checked with no documents to offer.
        o.insert(QStringLiteral("písemnosti eSpisu"), [](MainWinFixture &) -> QWidget * {
            static QDomDocument doc;
            doc.setContent(QStringLiteral("<SPScmd/>"));
            return new TFNabidkaFakturZeSpis(doc.documentElement(), nullptr);
        });
        o.insert(QStringLiteral("funkční místa"), [](MainWinFixture &) -> QWidget * { return new TFNabidkaFunkcnichMist; });
        o.insert(QStringLiteral("pracovník eSpisu"), [](MainWinFixture &) -> QWidget * { return new TFUserFM; });
        o.insert(QStringLiteral("jednoduchý filtr"), [](MainWinFixture &) -> QWidget * { return new TFDialogJednoduchyFiltr; });
        o.insert(QStringLiteral("filtr dvou čísel"), [](MainWinFixture &) -> QWidget * { return new TFDialogJednoduchyFiltrDveCisla; });
        o.insert(QStringLiteral("místní filtr"), [](MainWinFixture &) -> QWidget * { return new TFDialogJednoduchyFiltrLocal; });
        o.insert(QStringLiteral("složitější filtr"), [](MainWinFixture &) -> QWidget * { return new TFFormFiltr; });
        o.insert(QStringLiteral("filtr faktur"), [](MainWinFixture &) -> QWidget * { return new TFFormFiltrQ; });
        o.insert(QStringLiteral("prohlížení s úpravami"), [](MainWinFixture &) -> QWidget * { return new TFBrowseEdit; });
        o.insert(QStringLiteral("najdi"), [](MainWinFixture &b) -> QWidget * {
            return new TFDialogNajdi(b.m->qrDfpFaktury, QStringLiteral("Dodavatel"), QStringLiteral("Dodavatel"));
        });
        o.insert(QStringLiteral("nápověda"), [](MainWinFixture &) -> QWidget * { return &TFNapoveda::Okno(); });
        // The guid is read when the window is built, so it is that of the invoice current at that
        // moment.
        o.insert(QStringLiteral("historie změn"), [](MainWinFixture &b) -> QWidget * {
            return new TFHistorieZmen(*b.m, b.m->qrDfpFaktury->FieldByName(QStringLiteral("FakturaGuid"))->AsString(),
                                      QStringLiteral("1"));
        });
        o.insert(QStringLiteral("kontrola registrace"), [](MainWinFixture &b) -> QWidget * { return new TFKontrolaRegistrace(*b.m, 2021); });
        // A document without pages is enough here, since the captions are checked and not the
        // preview.
        o.insert(QStringLiteral("náhled tisku"), [](MainWinFixture &) -> QWidget * { return new TFNahledTisku(ReportDocument{}); });
        o.insert(QStringLiteral("průběh tisku"), [](MainWinFixture &) -> QWidget * { return new TFPrubehTisku; });
        o.insert(QStringLiteral("průvodce průvodním listem"),
                 [](MainWinFixture &b) -> QWidget * { return new TFPruvodcePruvodnListFaktura(*b.m); });
    }

    void cleanup()
    {
        // tabOrder leaves the invoice in edit mode, and a failed check can end a test halfway
        // through. Without the Cancel the next row would start with a record already changed.
        // m_start is asked first, so the dataset is not touched when there is no book.
        if (m_start && m_kniha.m->qrDfpFaktury->GetState() != TDataSet::State::Browse)
            m_kniha.m->qrDfpFaktury->Cancel();
    }

    void accessKeys_data()
    {
        QTest::addColumn<QString>("okno");
        // A QHash gives its keys in no fixed order; sorting keeps the rows in the same order from
        // run to run.
        QStringList jmena = okna().keys();
        jmena.sort();
        for (const QString &j : std::as_const(jmena))
            QTest::newRow(qPrintable(j)) << j;
    }
    void accessKeys()
    {
        if (!m_start)
            QSKIP("the book did not start");
        QFETCH(QString, okno);
        QWidget *w = okna().value(okno)(m_kniha);
        // Deletes the window at the end of the test, also when a check fails and returns early.
        // For the main window it stays empty, as the fixture owns that one.
        std::unique_ptr<QWidget> vlastni(w == m_kniha.w.get() ? nullptr : w);
        const QStringList chyby = chybyKlaves(w);
        // All complaints go to the log, while the failure message has room for the first. value(0)
        // gives an empty string when the list is empty, where first() must not be called.
        for (const QString &c : chyby)
            qInfo().noquote() << c;
        QVERIFY2(chyby.isEmpty(), qPrintable(chyby.value(0)));
    }

    // F10 opens the menu bar at its first menu; Alt and a menu's key open that menu.
    void menuKeys_data()
    {
        QTest::addColumn<QKeySequence>("klavesa");
        QTest::addColumn<QString>("nabidka");
        // F10 and Alt+S expect the same menu, because mServis is the first one in the bar.
        QTest::newRow("F10") << QKeySequence(Qt::Key_F10) << "mServis";
        QTest::newRow("Alt+S") << QKeySequence(Qt::ALT | Qt::Key_S) << "mServis";
        QTest::newRow("Alt+N") << QKeySequence(Qt::ALT | Qt::Key_N) << "mNastroje";
        QTest::newRow("Alt+V") << QKeySequence(Qt::ALT | Qt::Key_V) << "mNapoveda";
    }
    void menuKeys()
    {
        QFETCH(QKeySequence, klavesa);
        QFETCH(QString, nabidka);
        if (!m_start || !zobrazit())
            QSKIP("the book did not start");
        // A known starting place for each row, outside any edit box, whatever the row before left
        // focused.
        m_kniha.w->findChild<QWidget *>(QStringLiteral("DBGridFaktury"))->setFocus();
        QTest::keySequence(m_kniha.w.get(), klavesa);
        QWidget *popup = QApplication::activePopupWidget();
        QVERIFY(popup);
        QCOMPARE(popup->objectName(), nabidka);
        QTest::keyClick(popup, Qt::Key_Escape);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); // leaves the menu bar
        // Waits until the menu is gone; otherwise the next row could find this popup and take it
        // for its own.
        QTRY_VERIFY(!QApplication::activePopupWidget());
    }

    // Tab goes through a form as it reads (rows from the top, each from the left); in the invoice
    // panel the three dates come one after another.
    void tabOrder_data()
    {
        QTest::addColumn<QString>("okno");
        // The object name of the part of the window to go through; an empty one takes the whole
        // window.
        QTest::addColumn<QString>("formular");
        QTest::newRow("panel faktury") << "hlavní okno" << "apFaktury";
        QTest::newRow("kontaktní adresa") << "kontaktní adresy" << "TSEdit";
        QTest::newRow("konfigurace, parametry") << "konfigurace" << "tsParametry";
        QTest::newRow("konfigurace, barvy") << "konfigurace" << "tsBarvy";
        QTest::newRow("průvodce, podepisuje") << "průvodce průvodním listem" << "Podepisuje";
        QTest::newRow("průvodce, tisk") << "průvodce průvodním listem" << "Tisk";
        QTest::newRow("najdi") << "najdi" << "";
        QTest::newRow("důvod smazání") << "důvod smazání" << "";
    }
    void tabOrder()
    {
        QFETCH(QString, okno);
        QFETCH(QString, formular);
        if (!m_start || !zobrazit())
            QSKIP("the book did not start");
        // The name must be a key of okna(): an unknown one gives an empty function, and calling
        // that throws.
        QWidget *w = okna().value(okno)(m_kniha);
        std::unique_ptr<QWidget> vlastni(w == m_kniha.w.get() ? nullptr : w);
        QWidget *form = formular.isEmpty() ? w : w->findChild<QWidget *>(formular);
        QVERIFY(form);
        // Brings to the front each stack page between the form and the window. On a hidden page
        // the controls are not visible, and zastavkyPodleMista() would find none. When the form is
        // the window itself, the loop does nothing.
        for (QWidget *p = form; p && p != w; p = p->parentWidget())
            if (auto *stack = qobject_cast<QStackedWidget *>(p->parentWidget()))
                stack->setCurrentWidget(p);
        // The order is measured on an invoice being edited; cleanup cancels it afterwards.
        m_kniha.m->qrDfpFaktury->Edit();
        w->show();
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));

        const QList<QWidget *> podleMista = zastavkyPodleMista(form);
        QVERIFY(!podleMista.isEmpty());
        podleMista.first()->setFocus(Qt::TabFocusReason);
        // Tab is pressed only once the focus has arrived at the first stop; the focus is
        // translated to its control, since it may sit on an inner edit.
        QTRY_COMPARE(ovladacFormulare(QApplication::focusWidget(), form), podleMista.first());
        QList<QWidget *> podleTab{podleMista.first()};
        // Counts stops and does not wait for a certain control, so it ends even if Tab goes in a
        // circle or leaves the form: 5 stops mean 4 presses. A focus outside the form is entered
        // as null and shows in the comparison.
        while (podleTab.size() < podleMista.size()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            podleTab << ovladacFormulare(QApplication::focusWidget(), form);
        }
        QCOMPARE(jmena(podleTab), jmena(podleMista));
        if (formular == QLatin1String("apFaktury")) {
            const QStringList poradi = jmena(podleTab);
            const int prijeti = poradi.indexOf(QStringLiteral("DBDatumPrijeti"));
            QVERIFY(prijeti >= 0);
            // mid() gives fewer than three names near the end of the list, so a date missing there
            // fails the comparison.
            QCOMPARE(poradi.mid(prijeti, 3), QStringList({QStringLiteral("DBDatumPrijeti"), QStringLiteral("DBVystaveniFaktury"),
                                                         QStringLiteral("DBDatumSplatnostiFaktury")}));
        }
    }

    // Ctrl+Z in a changed box takes back the typing and the invoice stays edited; outside a box
    // the same key is "Storno změny" and cancels the invoice's changes.
    void undoInBoxThenCancel_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("pole");
        QTest::addColumn<QString>("psano");
        QTest::addColumn<bool>("prohlizena"); // the first key puts a browsed invoice into edit mode
        QTest::addColumn<QString>("navrh");   // the rest a history box proposes (its list holds it)
        QTest::newRow("edit") << "DBDodavatel" << "Dodavatel" << "xy" << false << "";
        QTest::newRow("edit of a browsed invoice") << "DBDodavatel" << "Dodavatel" << "xy" << true << "";
        QTest::newRow("history box") << "DBPredmet" << "Predmet" << "xy" << false << "";
        QTest::newRow("history box of a browsed invoice") << "DBUliceDodavatele" << "UliceDodavatele" << "xy" << true << "";
        QTest::newRow("history box proposing") << "DBPredmet" << "Predmet" << "xy" << false << "zw";
        QTest::newRow("history box proposing, browsed") << "DBUliceDodavatele" << "UliceDodavatele" << "xy" << true << "zw";
        QTest::newRow("number") << "DBPocetPriloh" << "PocetPriloh" << "7" << false << "";
        QTest::newRow("note") << "ePoznamkaFa" << "Poznamka" << "xy" << false << "";
    }
    void undoInBoxThenCancel()
    {
        QFETCH(QString, box);
        QFETCH(QString, pole);
        QFETCH(QString, psano);
        QFETCH(bool, prohlizena);
        QFETCH(QString, navrh);
        if (!m_start || !zobrazit())
            QSKIP("the book did not start");
        TDataSet *f = m_kniha.m->qrDfpFaktury;
        // Each row works on the same invoice, wherever the previous test left the cursor.
        f->Locate(QStringLiteral("CisloFaktury"), QStringLiteral("A"));
        Konfigurace.AUTOEDIT = prohlizena;
        m_kniha.w->SetColor();
        f->Edit(); // the boxes take the setting at a change of state
        // Edit and Cancel together make the change of state and still end in browsing, so in these
        // rows it is the typing that has to start the edit.
        if (prohlizena)
            f->Cancel();
        // Read before anything is typed; the last check compares the field with it after the
        // record is cancelled.
        const QVariant puvodni = f->FieldByName(pole)->Value();
        auto *w = m_kniha.w->findChild<QWidget *>(box);
        QVERIFY(w);
        if (auto *historie = qobject_cast<TDBKorvalHistoryComboBox *>(w)) {
            historie->clear(); // nor what earlier runs left in the stored list
            // The stored entry continues what will be typed: with "ABC" in the field, "xy" typed
            // and "zw" proposed, it is "ABCxyzw". Once "ABCxy" stands in the box, the entry
            // matches and "zw" is filled in.
            if (!navrh.isEmpty())
                historie->AddHistory(puvodni.toString() + psano + navrh);
        }
        w->setFocus(Qt::TabFocusReason);
        QWidget *psat = QApplication::focusWidget();
        QVERIFY(psat);
        // End drops a selection made on entering the box and puts the cursor behind the text;
        // otherwise the typing could replace the old text where it should follow it.
        QTest::keyClick(psat, Qt::Key_End);
        QTest::keyClicks(psat, psano);
        QCOMPARE(f->GetState(), TDataSet::State::Edit);
        const QString napsano = textBoxu(w);
        QVERIFY2(napsano.endsWith(psano + navrh), qPrintable(napsano));

        // One press for each typed character, two for "xy". The proposed rest gets no press of its
        // own.
        for (int i = 0; i < psano.size(); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        // The expected text is what was shown less the typing and the proposal: "ABCxyzw" loses 2
        // + 2 characters and leaves "ABC". It is taken from the shown text because the field may
        // write its value differently.
        QCOMPARE(textBoxu(w), napsano.chopped(psano.size() + navrh.size()));
        // Undoing all of the typing must not end the edit of the record, even though the text is
        // back as it was.
        QCOMPARE(f->GetState(), TDataSet::State::Edit);

        // Typing again and leaving the box for a check box: the key now cancels the record.
        QTest::keyClicks(QApplication::focusWidget(), psano);
        // A check box has no typing to take back, so Ctrl+Z pressed there has to reach the command
        // of the window.
        auto *pozastavka = m_kniha.w->findChild<QWidget *>(QStringLiteral("DBFakturaObsahujePozastavku"));
        pozastavka->setFocus(Qt::TabFocusReason);
        QTest::keyClick(pozastavka, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f->GetState(), TDataSet::State::Browse);
        QCOMPARE(f->FieldByName(pole)->Value(), puvodni);
    }
};

QTEST_MAIN(tst_Klavesnice)
#include "tst_Klavesnice.moc"
