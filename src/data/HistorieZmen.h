#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QObject;
class SqlBackend;
class TADODatabaseNoActive;
class TSqlDataSet;

// The history of changes of the invoices and their items ("DfpHistorieZmen"), written by the
// triggers of the book. The program tells the connection who works on it and, before a delete,
// the reason the clerk gave; it never changes a history row.
class HistorieZmen
{
public:
    explicit HistorieZmen(SqlBackend &backend) : m_backend(backend) {}

    static inline const QString Tabulka = QStringLiteral("DfpHistorieZmen");

    // Who is connected and with which program version: every change after this is theirs.
    void NastavitRelaci(int osc, const QString &verzeProgramu);
    // The reason that goes with the delete of that invoice (and its items); an empty reason clears it.
    void NastavitDuvodSmazani(const QString &fakturaGuid, const QString &duvod);

    // How the clerk knows a column of a table and its values.
    struct NazevSloupce
    {
        std::function<QString(const QString &tabulka, const QString &sloupec)> nazev;
        // A value as stored in the history (text) shown as the column shows it.
        std::function<QString(const QString &tabulka, const QString &sloupec, const QString &hodnota)> hodnota;
    };

    // The history of one invoice and its items, oldest first, read only: set the parameter
    // "FakturaGuid" and open it. Fields: Cas, Kdo (the full name, else the personal number),
    // Osc, Co (invoice or item kind), Akce (insert, change, delete), Polozka (the column by
    // `nazev`), Puvodni and Nova (the values by `nazev`), Sloupec, StaraHodnota, NovaHodnota (as
    // stored), DuvodSmazani, VerzeProgramu, Tabulka, Klic.
    // Leaves out the bookkeeping rows: keys, audit columns, row versions, eSpis journal marks and
    // the sums the book keeps by itself (Kdo and Cas already say who and when).
    static TSqlDataSet *NovyDataset(TADODatabaseNoActive *connection, NazevSloupce nazev, QObject *parent);

    // Columns that the program keeps by itself and a clerk neither types nor sees changed.
    static const QStringList &EvidencniSloupce();

private:
    SqlBackend &m_backend;
};
