#include "ui/dialogs/TFNabidkaStredisek.h"

#include <QAbstractItemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTableView>

TFNabidkaStredisek::TFNabidkaStredisek(QAbstractItemModel *model, int nameColumn, int numberColumn,
                                       QWidget *parent)
    : TFVzorNabidka(parent)
{
    setObjectName(QStringLiteral("FNabidkaStredisek"));
    setWindowTitle(QStringLiteral("Vyberte středisko"));
    resize(605, 274);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    SetFormDataSource(model);
    QTableView *grid = DBGrid1();
    for (int c = 0; c < model->columnCount(); ++c)
        grid->setColumnHidden(c, c != nameColumn && c != numberColumn);
    grid->horizontalHeader()->moveSection(grid->horizontalHeader()->visualIndex(nameColumn), 0);
    model->setHeaderData(nameColumn, Qt::Horizontal, QStringLiteral("Název střediska"));
    model->setHeaderData(numberColumn, Qt::Horizontal, QStringLiteral("Číslo střediska"));
    grid->setColumnWidth(nameColumn, 467);
    grid->setColumnWidth(numberColumn, 77);
}
