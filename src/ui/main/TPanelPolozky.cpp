/*
 * Builds either of the two item tabs from a table of column descriptions. The constructor picks
 * the table by Druh, turns each entry into a grid column with its list or picker button, and then
 * sets up the footer, the keys and the navigator in the same way for both. Grid and navigator work
 * on the same data source, so a move or an edit in one shows in the other. The invoice's amount is
 * not read from the data; it arrives through SetCastkaFaktury.
 */
#include "ui/main/TPanelPolozky.h"

#include "ui/controls/GridNavigatorKeys.h"
#include "ui/controls/TDBGrid.h"
#include "ui/controls/TDBNavigator.h"

#include <QHeaderView>
#include <QVBoxLayout>

namespace {

using DropDown = QList<TDBGrid::DropDownColumn>;

// One column of a grid, filled by position in the tables below. Members left out at the end keep
// their defaults, so a picker column has to write out an empty list and a width of 0 to reach the
// last member. dropDownWidth matters only when dropDown has entries.
struct Sloupec
{
    const char *field;
    const char *title;
    int width;
    int tag;
    DropDown dropDown = {};
    int dropDownWidth = 300;
    bool picker = false; // read-only, filled by a picker behind a drop-down button
};

// A list of two columns, the code and its name; the name is always read from the field Text.
// kodNazev("StrediskoKod", "Číslo") shows StrediskoKod under Číslo and Text under Název. Titles
// are decoded as UTF-8 for their Czech letters, field names as Latin-1.
DropDown kodNazev(const char *kod, const char *kodTitle = "Kód")
{
    return {{QLatin1String(kod), QString::fromUtf8(kodTitle)}, {QStringLiteral("Text"), QStringLiteral("Název")}};
}

// Eight columns in four groups, so that accounts can be told apart by the paragraph, budget item
// and action they carry. The account columns open it 800 pixels wide instead of the default 300.
DropDown ucty()
{
    return {{QStringLiteral("UcetKod"), QStringLiteral("Účet|Kód")},
            {QStringLiteral("Text"), QStringLiteral("Účet|Název")},
            {QStringLiteral("ParagrafKod"), QStringLiteral("Paragraf|Kód")},
            {QStringLiteral("ParagrafText"), QStringLiteral("Paragraf|Název")},
            {QStringLiteral("RozpoctovaPolozkaKod"), QStringLiteral("Rozpočtová položka|Kód")},
            {QStringLiteral("RozpoctovaPolozkaText"), QStringLiteral("Rozpočtová položka|Název")},
            {QStringLiteral("AkceKod"), QStringLiteral("Akce|Kód")},
            {QStringLiteral("AkceText"), QStringLiteral("Akce|Název")}};
}

// Columns by field, "Group|Title", width (-1: default), colour tag and drop-down list.
QList<Sloupec> ucetni()
{
    return {
        {"Castka", "Částka", 73, 1},
        {"StediskoKodLookup", "Středisko|Číslo", -1, 1, kodNazev("StrediskoKodText", "Číslo")},
        {"StrediskoNazevLookup", "Středisko|Název", 210, 1, kodNazev("StrediskoKod", "Číslo")},
        {"UcetKodLookup", "Účet|Kód", 65, 1, ucty(), 800},
        {"UcetNazevLookup", "Účet|Název", 210, 1, ucty(), 800},
        {"TypCinnostiKodLookup", "Typ činnosti|Kód", 28, 1, kodNazev("TypCinnostiKod")},
        {"TypCinnostiNazevLookup", "Typ činnosti|Název", 210, 1, kodNazev("TypCinnostiKod")},
        {"MajetekId", "", 74, 0},
        {"ZdrojFinancovaniKodLookup", "Zdroj financování|Kód", 110, 1, kodNazev("ZdrojFinancovaniKod")},
    };
}

// Castka must stay the first entry here and in ucetni(): the footer sum, the invoice's amount and
// the button for the remaining amount address column 0 by number.
QList<Sloupec> rozpoctove()
{
    return {
        {"Castka", "Částka", 73, 1},
        {"RozpoctovaJednotkaKodLookup", "Rozpočtová jednotka|Kód", 39, 1, kodNazev("RozpoctovaJednotkaKodText")},
        {"RozpoctovaJednotkaNazevLookup", "Rozpočtová jednotka|Název", 119, 1, kodNazev("RozpoctovaJednotkaKodText")},
        {"ParagrafKodLookup", "Paragraf|Kód", 44, 1, kodNazev("ParagrafKod")},
        {"ParagrafNazevLookup", "Paragraf|Nazev", 119, 1, kodNazev("ParagrafKod")},
        {"RozpoctovaPolozkaKodLookup", "Rozpočtová položka|Kód", 48, 1, {}, 0, true},
        {"RozpoctovaPolozkaNazevLookup", "Rozpočtová položka|Název", 115, 1, {}, 0, true},
        {"TypPraceKodLookup", "Typ práce|Kód", 37, 0, {}, 0, true},
        {"TypPraceNazevLookup", "Typ práce|Název", 111, 0, {}, 0, true},
        {"AkceKodLookup", "Akce|Kód", 106, 0, kodNazev("AkceKod")},
        {"AkceNazevLookup", "Akce|Název", 113, 0},
        {"CisloJednaciZPRK", "Číslo jednací ZPŘK", 113, 1},
    };
}

} // namespace

TPanelPolozky::TPanelPolozky(Druh druh, TDataSource *polozky, QWidget *parent) : QWidget(parent)
{
    // This local variable hides the function of the same name, which is why the loop below calls
    // ::ucetni().
    const bool ucetni = druh == Druh::Ucetni;
    setObjectName(ucetni ? QStringLiteral("apUcetniPolozky") : QStringLiteral("apRozpoctovePolozky"));
    setAutoFillBackground(true);

    Navigator = new TDBNavigator(polozky, TDBNavigator::AllButtons(), this);
    Navigator->setObjectName(ucetni ? QStringLiteral("navup") : QStringLiteral("navrp"));
    Navigator->setIconSize(QSize(16, 16));
    Navigator->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    Grid = new TDBGrid(this);
    Grid->setObjectName(ucetni ? QStringLiteral("dbGridUcetniPolozky") : QStringLiteral("dbGridRozpoctovePolozky"));
    Grid->SetDataSource(polozky);
    Grid->SetGridReadOnly(false);
    for (const Sloupec &s : ucetni ? ::ucetni() : rozpoctove()) {
        // The index returned here addresses the column in the calls that follow.
        const int c = Grid->AddColumn(QLatin1String(s.field), QString::fromUtf8(s.title), s.width);
        Grid->SetColumnTag(c, s.tag);
        if (!s.dropDown.isEmpty())
            Grid->SetColumnDropDown(c, s.dropDown, s.dropDownWidth);
        // Typing into the cell is blocked, so its value can come only from the picker behind the
        // button.
        if (s.picker) {
            Grid->SetColumnReadOnly(c, true);
            Grid->SetColumnButton(c, TDBGrid::CellButton::DropDown);
        }
    }
    // Only the budget grid gets a button in the amount column, which its hint describes as
    // entering the amount still left.
    if (!ucetni)
        Grid->SetColumnButton(0, TDBGrid::CellButton::Ellipsis, QStringLiteral("Zapíše zbylou částku"), false);
    Grid->SetFooterVisible(true);
    // Two rows are needed: the sum goes to the first and SetCastkaFaktury writes to the second.
    Grid->SetFooterRowCount(2);
    Grid->SetFooterSum(0);
    Grid->setWordWrap(true);
    // Room for two wrapped lines and 6 pixels: a font 16 pixels high gives rows of 38. It is only
    // the starting height, as the next line lets the user drag it.
    Grid->verticalHeader()->setDefaultSectionSize(2 * Grid->fontMetrics().height() + 6);
    Grid->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The context menu is made of the actions added to the grid itself.
    Grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Tab and Shift+Tab go from cell to cell, as in any grid; Ctrl+Tab leaves the grid.
    Grid->setTabKeyNavigation(true);

    using B = TDBNavToolBtn::Button;
    Navigator->Action(B::Insert)->setText(QStringLiteral("Nový"));
    Navigator->Action(B::Insert)->setToolTip(QStringLiteral("Nový záznam (Insert nebo Ctrl+N)"));
    Navigator->Action(B::Delete)->setText(QStringLiteral("Smazat"));
    Navigator->Action(B::Delete)->setToolTip(QStringLiteral("Smazat záznam"));
    Navigator->Action(B::Refresh)->setText(QStringLiteral("Obnovit data"));
    // Items are added, saved and cancelled by the grid's keys; the window has no letters to spare.
    Navigator->SetAccessKeys(false);
    Navigator->Action(B::Post)->setToolTip(QStringLiteral("Uložit změny (Ctrl+Enter)"));
    Navigator->Action(B::Cancel)->setToolTip(QStringLiteral("Zrušit změny (Esc)"));
    new GridNavigatorKeys(Grid, Navigator);

    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(2, 2, 2, 2);
    l->setSpacing(2);
    l->addWidget(Navigator);
    l->addWidget(Grid, 1);
}

// Takes finished text, so the caller formats the amount and has to call again whenever the invoice
// or its amount changes.
void TPanelPolozky::SetCastkaFaktury(const QString &castka)
{
    // Footer row 2 of the amount column: the invoice's amount, to compare with the sum above it.
    Grid->SetFooterStaticText(1, 0, castka);
}
