#pragma once

#include <QDateTime>
#include <QString>

// What a new received document in eSpis is made of (the children of zalozitPisemnost).
// Empty texts, zero numbers and invalid dates are not sent.
struct TNovaPisemnost
{
    QString vec;
    QString agendove_cislo;
    qint64 typ_pisemnosti = 0;
    QString znacka;
    qint64 pocet_listu = 0;
    qint64 pocet_priloh = 0;
    QString druh_priloh;
    QString poznamka;
    QString ext_id;
    qint64 prebirajici_sid = 0;
    QString obchjm;
    QString obec;
    QString uvp;
    QString psc;
    QDateTime datum_odeslani;
    QDateTime datum_podani;
    QDateTime termin_vyrizeni;
};
