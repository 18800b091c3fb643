#pragma once

#include <QDateTime>
#include <QString>

// A functional place of the worker; its kod goes into every authentication block.
struct TFunkcniMisto
{
    qint64 sid = 0;
    int typ_prvku = 0;
    QString kod;
    QString nazev;
    QDateTime konec_platnosti;
    qint64 l_pozice = 0;
    qint64 r_pozice = 0;
    QString ext_id;
    qint64 parent_id = 0;
    qint64 parent_sid = 0;
    QString zarazeni;
    QDateTime platne_od;
    QDateTime platne_do;
    qint64 sid_prac = 0;
    QString pracovnik_kod;
    QString pracovnik_nazev;
    QString pracovnik_fm;
};
