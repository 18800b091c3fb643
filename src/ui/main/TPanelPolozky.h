#pragma once

#include <QWidget>

class QLabel;
class TDataSource;
class TDBGrid;
class TDBNavigator;

// An item tab: the navigator tool bar above the editable item grid, the invoice amount under it.
class TPanelPolozky : public QWidget
{
    Q_OBJECT
public:
    enum class Druh { Ucetni, Rozpoctove };

    TPanelPolozky(Druh druh, TDataSource *polozky, QWidget *parent = nullptr);

    TDBGrid *Grid;
    TDBNavigator *Navigator;
    QLabel *lCastkaFaktury; // the invoice amount, for comparison with the footer sum

    void SetCastkaFaktury(const QString &castka);
};
