#pragma once

#include "app/Currency.h"

#include <QDate>
#include <QString>
#include <QStringList>

// What a file read from outside (ISDOC, QR Platba) offers a new invoice. Empty or invalid members
// were not in the file; `bezMista` lists, as "caption: value" lines, what the invoice cannot keep;
// `upozorneni` are sentences the clerk is told first (the kind of document, a foreign currency).
struct DokladFaktury
{
    QString cisloFaktury;
    QDate datumVystaveni;
    QDate datumSplatnosti;
    QString dodavatel;
    QString ico;
    QString dic;       // not on the invoice: kept with the supplier's saved address
    QString cisloUctu; // likewise
    QString ulice;
    QString mesto;
    QString psc;
    QString predmet;
    QString variabilniSymbol; // goes into the note
    QString konstantniSymbol; // goes into the note
    QString specifickySymbol; // goes into the note
    QStringList doPoznamky;   // further parts of the note
    QString cisloObjednavky;
    QString cisloSmlouvy;
    Currency castka;
    bool maCastku = false;
    bool dobropis = false;
    QStringList bezMista;
    QStringList upozorneni;
};
