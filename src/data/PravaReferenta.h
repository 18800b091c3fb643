#pragma once

#include <QList>
#include <QPair>
#include <QString>

class SqlBackend;

// What the book on the server says of the session's clerk: the staff number, writing, sending and
// the cost centres (ranges of numbers), kept there by ledvora-admin. The server enforces them; the
// program compares them with the directory at start, and the stricter wins.
class PravaReferenta
{
public:
    // Reads them for the session user (PostgreSQL only; SQLite has a single user and no roles).
    static PravaReferenta nacist(SqlBackend &backend);

    QString Role; // the session's authenticated user
    bool VlastnikKnihy = false; // the session may act as the book's owner
    bool Referent = false; // the book has a row for the session user
    int Osc = 0;
    bool Zapis = false;
    bool Odesilani = false;
    QList<QPair<int, int>> Strediska;

    bool PovolujeStredisko(int stredisko) const;
};
