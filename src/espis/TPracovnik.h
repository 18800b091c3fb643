#pragma once

#include <QDateTime>
#include <QString>

// The eSpis worker logged in by the last successful login.
struct TPracovnik
{
    qint64 sid = 0;
    QString osobni_cislo;
    QDateTime konec_platnosti; // invalid when the reply had none
    QString kod;
    qint64 default_fm = 0;
    QString nazev;
};
