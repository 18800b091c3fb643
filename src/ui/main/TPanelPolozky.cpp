#include "ui/main/TPanelPolozky.h"

#include "ui/controls/TDBGrid.h"
#include "ui/controls/TDBNavigator.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

struct Sloupec
{
    const char *field;
    const char *title;
    int width;
};

// Columns by field, "Group|Title" and width (-1: default).
const Sloupec kUcetni[] = {
    {"Castka", "Částka", 73},
    {"StediskoKodLookup", "Středisko|Číslo", -1},
    {"StrediskoNazevLookup", "Středisko|Název", 210},
    {"UcetKodLookup", "Účet|Kód", 65},
    {"UcetNazevLookup", "Účet|Název", 210},
    {"TypCinnostiKodLookup", "Typ činnosti|Kód", 28},
    {"TypCinnostiNazevLookup", "Typ činnosti|Název", 210},
    {"MajetekId", "", 74},
    {"ZdrojFinancovaniKodLookup", "Zdroj financování|Kód", 110},
};

const Sloupec kRozpoctove[] = {
    {"Castka", "Částka", 73},
    {"RozpoctovaJednotkaKodLookup", "Rozpočtová jednotka|Kód", 39},
    {"RozpoctovaJednotkaNazevLookup", "Rozpočtová jednotka|Název", 119},
    {"ParagrafKodLookup", "Paragraf|Kód", 44},
    {"ParagrafNazevLookup", "Paragraf|Nazev", 119},
    {"RozpoctovaPolozkaKodLookup", "Rozpočtová položka|Kód", 48},
    {"RozpoctovaPolozkaNazevLookup", "Rozpočtová položka|Název", 115},
    {"TypPraceKodLookup", "Typ práce|Kód", 37},
    {"TypPraceNazevLookup", "Typ práce|Název", 111},
    {"AkceKodLookup", "Akce|Kód", 106},
    {"AkceNazevLookup", "Akce|Název", 113},
    {"CisloJednaciZPRK", "Číslo jednací ZPŘK", 113},
};

} // namespace

TPanelPolozky::TPanelPolozky(Druh druh, TDataSource *polozky, QWidget *parent) : QWidget(parent)
{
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
    if (ucetni) {
        for (const Sloupec &s : kUcetni)
            Grid->AddColumn(QLatin1String(s.field), QString::fromUtf8(s.title), s.width);
    } else {
        for (const Sloupec &s : kRozpoctove)
            Grid->AddColumn(QLatin1String(s.field), QString::fromUtf8(s.title), s.width);
    }
    Grid->SetFooterVisible(true);
    Grid->SetFooterSum(0);

    lCastkaFaktury = new QLabel(this);
    lCastkaFaktury->setObjectName(QStringLiteral("lCastkaFaktury"));

    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(2, 2, 2, 2);
    l->setSpacing(2);
    l->addWidget(Navigator);
    l->addWidget(Grid, 1);
    l->addWidget(lCastkaFaktury);
}

void TPanelPolozky::SetCastkaFaktury(const QString &castka)
{
    lCastkaFaktury->setText(castka.isEmpty() ? QString() : QStringLiteral("Částka faktury: %1").arg(castka));
}
