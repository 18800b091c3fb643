#pragma once

#include <QString>

class SqlBackend;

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

private:
    SqlBackend &m_backend;
};
