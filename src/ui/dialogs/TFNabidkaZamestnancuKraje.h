#pragma once

#include "ui/dialogs/TFVzorNabidka.h"

class DataSetModel;
class TDataSet;

// Picker of the region's employees (the handler of an invoice). It starts on the employee with the
// given personal number, else on the full name, else on the first surname beginning with it; a
// typed first letter starts the grid's incremental search.
class TFNabidkaZamestnancuKraje final : public TFVzorNabidka
{
    Q_OBJECT
public:
    TFNabidkaZamestnancuKraje(TDataSet *zamestnanci, const QString &jmeno, int osc, QChar klavesa,
                              QWidget *parent = nullptr);

    int Osc() const { return FOsc; }
    QString Jmeno() const { return FJmeno; }

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    TDataSet *m_zamestnanci;
    DataSetModel *m_model;
    QString FJmeno;
    int FOsc = 0;
    QChar FKlavesa;
};
