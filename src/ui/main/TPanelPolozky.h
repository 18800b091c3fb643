#pragma once

#include <QWidget>

class TDataSource;
class TDBGrid;
class TDBNavigator;

// An item tab: the navigator tool bar above the editable item grid. The grid's two footer rows
// under the amount column hold the sum of the items and the invoice's amount.
class TPanelPolozky : public QWidget
{
    Q_OBJECT
public:
    enum class Druh { Ucetni, Rozpoctove };

    TPanelPolozky(Druh druh, TDataSource *polozky, QWidget *parent = nullptr);

    TDBGrid *Grid;
    TDBNavigator *Navigator;

    void SetCastkaFaktury(const QString &castka);
};
