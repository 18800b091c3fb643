/*
 * Builds the invoice tab in a single pass of the constructor. Small helpers first create the
 * controls and tie them to fields of the invoice data source. The controls are then placed in a
 * grid of three label and control pairs per row, joined in one Tab order and put under a navigator
 * bar. No signal is connected here: the buttons only get a name, an icon and a starting state, and
 * whoever drives them reaches them through the members or by object name.
 */
#include "ui/main/TPanelFaktura.h"

#include "ui/help/Napoveda.h"

#include "data/PravidlaFaktur.h"

#include "ui/controls/TDBCheckBox.h"
#include "ui/controls/TDBCheckListBox.h"
#include "ui/controls/TDBCurrencyEdit.h"
#include "ui/controls/TDBDateTimeEditEhMinMax.h"
#include "ui/controls/TDBEdit.h"
#include "ui/controls/TDBKorvalHistoryComboBox.h"
#include "ui/controls/TDBLookupComboBox.h"
#include "ui/controls/TDBMemo.h"
#include "ui/controls/TDBNavigator.h"
#include "ui/controls/TDBNumberEdit.h"
#include "app/Psc.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Blue marks the registration number, red the supplier's invoice number, green the two read-only
// boxes that identify the post.
const QColor kModra(0, 0, 0xFF), kCervena(0xFF, 0, 0), kZelena(0, 0x80, 0);

// Creates a data control of type T, owned by `parent`, and ties it to one field of `source`. T
// needs a constructor taking only the parent, besides SetDataSource, SetDataField and SetTag. The
// name and the field are read as Latin-1, so they must stay plain ASCII identifiers; the hint is a
// QString and may hold Czech letters.
template <typename T>
T *bound(QWidget *parent, TDataSource *source, const char *name, const char *field, int tag = 0,
         const QString &hint = {})
{
    auto *c = new T(parent);
    c->setObjectName(QLatin1String(name));
    c->SetDataSource(source);
    c->SetDataField(QLatin1String(field));
    c->SetTag(tag);
    // Without a hint the control keeps the tool tip it was created with.
    if (!hint.isEmpty())
        c->setToolTip(hint);
    return c;
}

// Changes copies of the palette and the font, so the other colours, the font family and the size
// stay as they were. setColor without a colour group sets the active, inactive and disabled group
// alike, so the box keeps its colour even when it is disabled.
void textColor(QWidget *w, const QColor &c, bool bold)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Text, c);
    w->setPalette(p);
    if (bold) {
        QFont f = w->font();
        f.setBold(true);
        w->setFont(f);
    }
}

// A history box of 20 values (the placement store is given by the window).
TDBKorvalHistoryComboBox *historie(QWidget *parent, TDataSource *source, const char *name, const char *field, int tag,
                                   const QString &hint, const QString &historyId)
{
    auto *c = bound<TDBKorvalHistoryComboBox>(parent, source, name, field, tag, hint);
    // The history has a key of its own, independent of the field: the box of the field Ident keeps
    // its values under IČDodavatele. Changing the key would part the box from the values stored
    // under it.
    c->SetHistoryID(historyId);
    c->SetHistorySize(20);
    return c;
}

// Makes a flat icon button owned by `parent`, with the icon taken from the parent's current style.
// It comes back without any action connected.
QToolButton *button(QWidget *parent, const char *name, QStyle::StandardPixmap icon, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    // Mouse only: a button that appears must not take a stop of the keyboard's way through the boxes.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// Packs several controls into one widget, so that they can share a single cell of the grid. A tool
// button gets stretch 0 and keeps its natural width, the others get stretch 1 and divide the rest
// equally: in {DBCisloFaktury, bCisloFaktury} the edit takes all the spare width. A hidden member
// takes no room. Adding a control to the layout also makes the new widget its parent.
QWidget *row(QWidget *parent, std::initializer_list<QWidget *> widgets)
{
    auto *w = new QWidget(parent);
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    for (QWidget *c : widgets)
        l->addWidget(c, qobject_cast<QToolButton *>(c) ? 0 : 1);
    return w;
}

} // namespace

// The position in the list is the number of the bit, so the order is part of the stored data.
// Faktura is item 0 (value 1) and Dodací list item 2 (value 4), so an invoice with both holds 5. A
// new text belongs at the end; one put in the middle would change the meaning of the values
// already saved.
QStringList TPanelFaktura::PrilohyTexty()
{
    return {QStringLiteral("Faktura"),           QStringLiteral("Faktura zálohová"),
            QStringLiteral("Dodací list"),       QStringLiteral("Objednávka"),
            QStringLiteral("Rozúčtování nákladů"), QStringLiteral("Předávací protokol"),
            QStringLiteral("Jiné")};
}

// `f` supplies the record for the bound boxes and the navigator, `zakazky` only the list offered
// by eCisloVerejneZakazky. All controls have to exist before the layout part begins, because the
// rows, the labels and the Tab order use their pointers. The panel owns them through the Qt parent
// chain, so nothing is deleted by hand.
TPanelFaktura::TPanelFaktura(TDataSource *f, TDataSet *zakazky, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("apFaktury"));
    setAutoFillBackground(true);

    eEvidencniCislo = bound<TDBEdit>(this, f, "eEvidencniCislo", "EvidencniCisloFaktury", 1);
    eEvidencniCislo->SetReadOnly(true);
    eEvidencniCislo->setFocusPolicy(Qt::ClickFocus); // never typed into: no stop of the Tab key
    SetHelpContext(eEvidencniCislo, HelpContext::EvidencniCislo);
    textColor(eEvidencniCislo, kModra, true);
    DBCisloFaktury = bound<TDBEdit>(this, f, "DBCisloFaktury", "CisloFaktury", 1,
                                    QStringLiteral("Číslo faktury dodavatele"));
    DBCisloFaktury->setAlignment(Qt::AlignRight);
    textColor(DBCisloFaktury, kCervena, true);
    bCisloFaktury = button(this, "bCisloFaktury", QStyle::SP_FileDialogContentsView,
                           QStringLiteral("Faktury s tímto číslem už existují.\r\n\r\nStiskem tohoto tlačítka je "
                                          "zobrazíte."));
    // Hidden at the start, because its hint claims that other invoices with this number exist;
    // until it is shown, the edit beside it fills the whole cell.
    bCisloFaktury->setVisible(false);
    DBDatumPrijeti = bound<TDBDateTimeEditEhMinMax>(this, f, "DBDatumPrijeti", "DatumPrijeti", 1,
                                                    QStringLiteral("Datum přijetí faktury dodavatele"));
    // One text for both search buttons. Its percent signs are shown as they stand because arg() is
    // not called on it; arg() would take the %02 of the example for a place marker.
    const QString hledatHint = QStringLiteral(
        "Vyhledá písemnost podle UID pošty nebo podle čísla jednacího pošty v eSpisu.\r\n\r\nLze používat i "
        "filtrační znak %. \r\n\r\nFiltr %022170/2010% najde všechny písemnosti, které mají v čísle "
        "jednacím\r\nřetězec 022170/2010");
    eCisloJednaci = bound<TDBEdit>(this, f, "eCisloJednaci", "CisloJednaciPosty", 1);
    eCisloJednaci->SetReadOnly(true);
    eCisloJednaci->setFocusPolicy(Qt::ClickFocus);
    textColor(eCisloJednaci, kZelena, false);
    bCisloJednaci = button(this, "bCisloJednaci", QStyle::SP_FileDialogStart, hledatHint);
    bCisloJednaci->setEnabled(false);
    DBVystaveniFaktury = bound<TDBDateTimeEditEhMinMax>(this, f, "DBVystaveniFaktury", "DatumVystaveniFaktury", 1,
                                                        QStringLiteral("Datum vystavení faktury dodavatelem"));
    eDokumentUID = bound<TDBEdit>(this, f, "eDokumentUID", "DokumentUID", 1,
                                  QStringLiteral("UID pošty, které bylo vygenerovano při vytvoření této faktury."));
    eDokumentUID->SetReadOnly(true);
    eDokumentUID->setFocusPolicy(Qt::ClickFocus);
    textColor(eDokumentUID, kZelena, false);
    bDokumentUID = button(this, "bDokumentUID", QStyle::SP_FileDialogStart, hledatHint);
    bDokumentUID->setEnabled(false);
    DBDatumSplatnostiFaktury =
        bound<TDBDateTimeEditEhMinMax>(this, f, "DBDatumSplatnostiFaktury", "DatumSplatnostiFaktury", 1);
    // A plain check box with no field behind it, so moving to another record does not change it by
    // itself. While it is disabled the clerk can read it but not switch it.
    cbESpis = new QCheckBox(QStringLiteral("Faktura &je už v eSpisu"), this);
    cbESpis->setObjectName(QStringLiteral("cbESpis"));
    cbESpis->setEnabled(false);

    DBDodavatel = bound<TDBEdit>(this, f, "DBDodavatel", "Dodavatel", 1, QStringLiteral("Název dodavatele"));
    DBUliceDodavatele = historie(this, f, "DBUliceDodavatele", "UliceDodavatele", 0,
                                 QStringLiteral("Ulice a číslo domu dodavatele"), QStringLiteral("UliceDodavatele"));
    DBMestoDodavatele = bound<TDBEdit>(this, f, "DBMestoDodavatele", "MestoDodavatele", 1,
                                       QStringLiteral("Obec dodavatele"));
    tbKontrolaF = button(this, "tbKontrolaF", QStyle::SP_DialogApplyButton,
                         QStringLiteral("Vypni kontrolu Obce a PSČ"));
    tbKontrolaF->setCheckable(true);
    // Starts pressed, which means that the check of town and postcode is on; the hint therefore
    // offers to switch it off.
    tbKontrolaF->setChecked(true);
    DBVyberPSC = bound<TDBEdit>(this, f, "DBVyberPSC", "PscDodavatele", 1,
                                QStringLiteral("Poštovní směrovací číslo dodavatele"));
    DBVyberPSC->setFixedWidth(80);
    DBVyberPSC->ShownText = Psc::zobrazene;
    cbUlozAdresuFaktury = new QCheckBox(QStringLiteral("Ulo&ž adresu"), this);
    cbUlozAdresuFaktury->setObjectName(QStringLiteral("cbUlozAdresuFaktury"));
    cbUlozAdresuFaktury->setToolTip(
        QStringLiteral("Při ukládání pošty uloží adresu Odesílatele/Příjemce do Kontaktních adres"));
    cbUlozAdresuFaktury->setVisible(false);
    DBIdent = historie(this, f, "DBIdent", "Ident", 0, QStringLiteral("IČ dodavatele"), QStringLiteral("IČDodavatele"));
    DBPredmet = historie(this, f, "DBPredmet", "Predmet", 1, QStringLiteral("Předmět faktury"),
                         QStringLiteral("PředmětDodavatele"));
    DBCastka = bound<TDBCurrencyEdit>(this, f, "DBCastka", "Castka", 1,
                                      QStringLiteral("Částka na kterou je faktura vystavena"));
    DBCastka->SetEnterAsTab(true);

    eCisloVerejneZakazky = bound<TDBLookupComboBox>(this, f, "eCisloVerejneZakazky", "SystemoveCisloVZ", 1);
    // SystemoveCisloVZ is the key of the list and also the first of the fields named for it. The
    // field names are separated by semicolons in one string.
    eCisloVerejneZakazky->SetListSource(zakazky, QStringLiteral("SystemoveCisloVZ"),
                                        QStringLiteral("SystemoveCisloVZ;Cislo;TypProVykazy;"
                                                       "NazevViteznehoDodavatele;ICOViteznehoDodavatele;"
                                                       "UPCisloDlouhe;StrediskoNazev;Blocked"));
    // The text shown for an empty box and the value standing for it come from the same function,
    // so the two cannot drift apart.
    eCisloVerejneZakazky->SetEmptyText(PravidlaFaktur::NepodlehaVZ());
    eCisloVerejneZakazky->SetEmptyValue(PravidlaFaktur::NepodlehaVZ());
    DBCisloVerejneZakazky = bound<TDBEdit>(this, f, "DBCisloVerejneZakazky", "CisloVerejneZakazky");
    // An alternative to the lookup box, bound to a different field. Both sit in the same cell and
    // share one label, so showing one and hiding the other leaves the form's layout alone.
    DBCisloVerejneZakazky->setVisible(false);
    DBCisloObjednavky = bound<TDBEdit>(this, f, "DBCisloObjednavky", "CisloObjednavky");
    DBCisloAkceISU = bound<TDBEdit>(this, f, "DBCisloAkceISU", "CisloAkceISU");
    DBCisloSmlouvy = bound<TDBEdit>(this, f, "DBCisloSmlouvy", "CisloSmlouvy");

    DBPredano = bound<TDBCheckListBox>(this, f, "DBPredano", "Prilohy", 1);
    // The items must come from PrilohyTexty() in its order, since the bound field Prilohy stores
    // the ticks as bits.
    DBPredano->SetItems(PrilohyTexty());
    DBPredano->setMinimumHeight(60);
    DBPocetPriloh = bound<TDBNumberEdit>(this, f, "DBPocetPriloh", "PocetPriloh");
    DBPocetPriloh->SetEnterAsTab(true);
    ePoznamkaFa = bound<TDBMemo>(this, f, "ePoznamkaFa", "Poznamka", 0, QStringLiteral("Poznámka o odeslané poště"));
    ePoznamkaFa->setLineWrapMode(QPlainTextEdit::NoWrap);
    ePoznamkaFa->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // One line of text plus 12 pixels: a font 16 pixels high gives a box of 28. A fixed height
    // sets both the minimum and the maximum, so code that enlarges the note has to lift this limit
    // and put it back afterwards.
    ePoznamkaFa->setFixedHeight(ePoznamkaFa->fontMetrics().height() + 12);
    tbZoomFa = button(this, "tbZoomFa", QStyle::SP_TitleBarMaxButton, QStringLiteral("Zvětší/zmenší pole poznámka"));
    tbZoomFa->setCheckable(true);
    // Bound by hand: the constructor takes the caption before the parent, which bound() cannot
    // supply.
    DBFakturaObsahujePozastavku = new TDBCheckBox(QStringLiteral("Faktu&ra obsahuje pozastávku"), this);
    DBFakturaObsahujePozastavku->setObjectName(QStringLiteral("DBFakturaObsahujePozastavku"));
    DBFakturaObsahujePozastavku->SetDataSource(f);
    DBFakturaObsahujePozastavku->SetDataField(QStringLiteral("FakturaObsahujePozastavku"));

    // The two labels are created without text and stay blank until somebody fills them.
    llUcetniPolozky = new QLabel(this);
    llUcetniPolozky->setObjectName(QStringLiteral("llUcetniPolozky"));
    llRozpoctovePolozky = new QLabel(this);
    llRozpoctovePolozky->setObjectName(QStringLiteral("llRozpoctovePolozky"));

    DBVyrizovalOSC = bound<TDBEdit>(this, f, "DBVyrizovalOSC", "Vyrizoval", 11);
    // Read-only like the number boxes above, but its focus policy is left alone: the box is not
    // limited to clicks and keeps its place in the Tab order.
    DBVyrizovalOSC->SetReadOnly(true);
    // The action belongs to the edit and shows as an icon at its right end. No member keeps it, so
    // its object name is the way to find it.
    auto *bVyrizovalOSC = new QAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                      QStringLiteral("Nabídka zaměstnanců kraje"), DBVyrizovalOSC);
    bVyrizovalOSC->setObjectName(QStringLiteral("bVyrizovalOSC"));
    DBVyrizovalOSC->addAction(bVyrizovalOSC, QLineEdit::TrailingPosition);
    DBDatumOdeslani = bound<TDBDateTimeEditEhMinMax>(this, f, "DBDatumOdeslani", "DatumOdeslani", 0,
                                                     QStringLiteral("Datum odeslání faktury"));
    DBDatumOdeslani->SetReadOnly(true);
    DBDatumOdeslani->setFocusPolicy(Qt::ClickFocus);
    bDatumOdeslani = button(this, "bDatumOdeslani", QStyle::SP_DialogDiscardButton,
                            QStringLiteral("Vymaže Datum odeslání.\r\nFaktura pak bude braná jako neodeslaná.\r\nTo "
                                           "znamená, že ji půjde znovu upravovat a\r\ntisknou průvodní list faktury."));
    // Disabled at the start; clearing the date makes the invoice count as not sent, so it can be
    // edited again.
    bDatumOdeslani->setEnabled(false);

    using B = TDBNavToolBtn::Button;
    // Only moving between records and refreshing are offered; inserting, deleting and saving an
    // invoice have no button here.
    Navigator = new TDBNavigator(f, {B::First, B::Prior, B::Next, B::Last, B::Refresh}, this);
    Navigator->setObjectName(QStringLiteral("navFaktura"));
    Navigator->setIconSize(QSize(16, 16));
    // The window has more captions than letters; the invoice grid's keys move between records.
    Navigator->SetAccessKeys(false);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    int r = 0, c = 0;
    // Places one label and control pair and moves on to the next place. Pair c uses grid columns
    // 2c and 2c+1, so the third pair of a row has its label in column 4 and its box in column 5,
    // after which c returns to 0 and r grows by one. `shown` is what goes into the grid when the
    // control sits in a row() with its buttons; the label's buddy and the key in m_labels remain
    // the control itself.
    auto put = [&](const QString &caption, QWidget *control, QWidget *shown = nullptr) {
        auto *l = new QLabel(caption, this);
        l->setBuddy(control);
        m_labels.insert(control, l);
        grid->addWidget(l, r, c * 2, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(shown ? shown : control, r, c * 2 + 1);
        if (++c == 3) {
            c = 0;
            ++r;
        }
    };
    put(QStringLiteral("Evidenční číslo faktury"), eEvidencniCislo);
    put(QStringLiteral("&Číslo faktury"), DBCisloFaktury, row(this, {DBCisloFaktury, bCisloFaktury}));
    put(QStringLiteral("Datum p&řijetí faktury"), DBDatumPrijeti);
    put(QStringLiteral("Číslo jednací pošty"), eCisloJednaci, row(this, {eCisloJednaci, bCisloJednaci}));
    put(QStringLiteral("Datum vystavení &faktury"), DBVystaveniFaktury);
    put(QStringLiteral("UID pošty"), eDokumentUID, row(this, {eDokumentUID, bDokumentUID}));
    put(QStringLiteral("Datu&m splatnosti faktury"), DBDatumSplatnostiFaktury);
    // The check box carries its own caption, so it goes without a label straight into the second
    // pair (c is 1, column 3). As put() is not used, the row has to be closed by hand; the third
    // pair stays empty.
    grid->addWidget(cbESpis, r, c * 2 + 1);
    c = 0;
    ++r;
    put(QStringLiteral("Dodavat&el"), DBDodavatel);
    put(QStringLiteral("&Ulice a číslo domu"), DBUliceDodavatele);
    put(QStringLiteral("Obe&c"), DBMestoDodavatele, row(this, {DBMestoDodavatele, tbKontrolaF}));
    QWidget *radekPsc = row(this, {DBVyberPSC, cbUlozAdresuFaktury});
    // The cast holds because row() always gives its widget a QHBoxLayout.
    static_cast<QHBoxLayout *>(radekPsc->layout())->addStretch(1); // the narrow box at the left
    put(QStringLiteral("&PSČ"), DBVyberPSC, radekPsc);
    put(QStringLiteral("&IČ"), DBIdent);
    put(QStringLiteral("Předm&ět"), DBPredmet);
    put(QStringLiteral("Č&ástka"), DBCastka);
    put(QStringLiteral("Číslo veřejn&é zakázky"), eCisloVerejneZakazky,
        row(this, {eCisloVerejneZakazky, DBCisloVerejneZakazky}));
    // The hidden twin is entered under the same label, so a search by either control finds it.
    m_labels.insert(DBCisloVerejneZakazky, m_labels.value(eCisloVerejneZakazky));
    put(QStringLiteral("Číslo o&bjednávky"), DBCisloObjednavky);
    put(QStringLiteral("Číslo &akce ISÚ"), DBCisloAkceISU);
    put(QStringLiteral("Č&íslo smlouvy"), DBCisloSmlouvy);
    put(QStringLiteral("Počet list&ů"), DBPocetPriloh);
    put(QStringLiteral("V&yřizoval"), DBVyrizovalOSC);
    put(QStringLiteral("Datum odeslání"), DBDatumOdeslani, row(this, {DBDatumOdeslani, bDatumOdeslani}));
    // Two pairs stand in this row already, so c is 2 and the box lands in column 5. The lines
    // below then start a new row themselves.
    grid->addWidget(DBFakturaObsahujePozastavku, r, c * 2 + 1);
    ++r;
    c = 0;
    auto *lPrilohy = new QLabel(QStringLiteral("Přílo&hy"), this);
    lPrilohy->setBuddy(DBPredano);
    m_labels.insert(DBPredano, lPrilohy);
    grid->addWidget(lPrilohy, r, 0, Qt::AlignRight | Qt::AlignTop);
    // The list spans two rows. The note stands beside its first row and the two item labels beside
    // the second, both across columns 3 to 5.
    grid->addWidget(DBPredano, r, 1, 2, 1);
    auto *lPoznamka = new QLabel(QStringLiteral("Poznám&ka"), this);
    lPoznamka->setBuddy(ePoznamkaFa);
    m_labels.insert(ePoznamkaFa, lPoznamka);
    grid->addWidget(lPoznamka, r, 2, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(row(this, {ePoznamkaFa, tbZoomFa}), r, 3, 1, 3, Qt::AlignTop);
    ++r;
    auto *links = new QWidget(this);
    auto *ll = new QVBoxLayout(links);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->addWidget(llUcetniPolozky);
    ll->addWidget(llRozpoctovePolozky);
    grid->addWidget(links, r, 3, 1, 3, Qt::AlignTop);
    // Only the columns with controls share the spare width; the label columns stay as wide as
    // their longest caption.
    for (int i : {1, 3, 5})
        grid->setColumnStretch(i, 1);

    // Tab goes through the form as it reads: rows from the top, each from the left.
    const QList<QWidget *> poradi = {eEvidencniCislo, DBCisloFaktury, DBDatumPrijeti, eCisloJednaci, DBVystaveniFaktury,
                                     eDokumentUID, DBDatumSplatnostiFaktury, cbESpis, DBDodavatel, DBUliceDodavatele,
                                     DBMestoDodavatele, DBVyberPSC, cbUlozAdresuFaktury, DBIdent, DBPredmet, DBCastka,
                                     eCisloVerejneZakazky, DBCisloVerejneZakazky, DBCisloObjednavky, DBCisloAkceISU,
                                     DBCisloSmlouvy, DBPocetPriloh, DBVyrizovalOSC, DBDatumOdeslani,
                                     DBFakturaObsahujePozastavku, DBPredano, ePoznamkaFa};
    // Links neighbours pair by pair, 27 controls by 26 links. Without this Tab would follow the
    // order of creation, where DBPredano comes before DBVyrizovalOSC. A new control has to be
    // added to the list; tool buttons are absent because they take no focus.
    for (qsizetype i = 1; i < poradi.size(); ++i)
        QWidget::setTabOrder(poradi[i - 1], poradi[i]);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 2, 6, 6);
    outer->setSpacing(2);
    outer->addWidget(Navigator);
    outer->addLayout(grid);
    // The stretch takes the spare height, so the rows stay together at the top of a tall window.
    outer->addStretch(1);
}
