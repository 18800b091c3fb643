#include "ui/dialogs/TFNabidkaUcetnichPolozek.h"

#include "data/dataset/DataSetModel.h"
#include "data/dataset/TDataSet.h"
#include "ui/controls/TDBGridHeader.h"

#include <QHeaderView>
#include <QTableView>
#include <QToolBar>

TFNabidkaUcetnichPolozek::TFNabidkaUcetnichPolozek(TDataSet *polozky, QWidget *owner)
    : TFVzorNabidka(owner), m_model(new DataSetModel(polozky, this))
{
    setObjectName(QStringLiteral("FNabidkaUcetnichPolozek"));
    setWindowTitle(QStringLiteral("Nabídka účetních položek"));
    resize(800, 305);
    struct Sloupec
    {
        const char *field, *title;
        int width;
    };
    static const Sloupec sloupce[] = {
        {"Castka", "Částka", 73},
        {"StediskoKodLookup", "Středisko|Kód", 43},
        {"StrediskoNazevLookup", "Středisko|Název", 128},
        {"UcetKodLookup", "Účet|Kód", -1},
        {"UcetNazevLookup", "Účet|Název", 123},
        {"TypCinnostiKodLookup", "Typ činnosti|Kód", 46},
        {"TypCinnostiNazevLookup", "Typ činnosti|Název", 111},
        {"MajetekId", "Majetek ID", 80},
        {"ZdrojFinancovaniKodLookup", "Zdroj financování|Kód", 75},
        {"ZdrojFinancovaniNazevLookup", "Zdroj financování|Název", 181},
    };
    for (const Sloupec &s : sloupce)
        m_model->AddColumn(QLatin1String(s.field), QString::fromUtf8(s.title), true);
    QTableView *grid = DBGrid1();
    grid->setHorizontalHeader(new TDBGridHeader(grid));
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->verticalHeader()->setDefaultSectionSize(2 * grid->fontMetrics().height() + 6);
    grid->setWordWrap(true);
    SetFormDataSource(m_model);
    for (int c = 0; c < int(std::size(sloupce)); ++c)
        if (sloupce[c].width > 0)
            grid->setColumnWidth(c, sloupce[c].width);
    // Fixed cells in the colour of the tool dock.
    QPalette p = grid->horizontalHeader()->palette();
    p.setColor(QPalette::Button, TBXDock1()->palette().color(QPalette::Window));
    grid->horizontalHeader()->setPalette(p);
}
