#pragma once

#include "ui/forms/TFBrowse.h"

class Tdm;
class TSqlDataSet;

// "Historie změn" of one invoice and its items: who changed which column when, oldest first,
// read only. The simple filter works on the loaded rows; the print goes through the report engine.
class TFHistorieZmen final : public TFBrowse
{
    Q_OBJECT
public:
    // The history of that invoice of the module's book.
    TFHistorieZmen(Tdm &dm, const QString &fakturaGuid, const QString &evidencniCislo, QWidget *owner = nullptr);

    QAction *aNahled() const { return m_aNahled; }
    QAction *aTisk() const { return m_aTisk; }

protected:
    void JednoduchyFiltr(int column) override;

private:
    void Tisknout(bool nahled);

    TSqlDataSet *m_historie;
    QString m_titulek;
    QAction *m_aNahled;
    QAction *m_aTisk;
};
