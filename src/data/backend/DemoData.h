#pragma once

#include <QDate>
#include <QString>

class SqlBackend;

// Believable Czech demonstration data for an empty invoice book: code tables, three regions with
// their offices and branches, the staff directory, public contracts, municipalities with postal
// codes and invoices with items spread from 2015 to today. The same seed gives the same data.
class DemoData
{
public:
    struct Options
    {
        int invoices = 500;
        QString userName;      // account of employee 1001 (at 512201); empty: the OS account
        quint32 seed = 20150101;
        QDate today;           // last day of the invoices; null: today
        int centre = 0;        // cost centre of every invoice (one of the demo centres); 0: spread over all
        bool items = true;     // accounting and budget items of the invoices
        int batch = 0;         // invoices per transaction (big books); 0: everything in one transaction
        bool rowByRow = false; // each invoice and item inserted through the triggers (slow) instead of in bulk
        bool history = false;  // the bulk invoices recorded in the history of changes (row by row always are)
    };

    // Fills everything in one transaction; throws EDatabaseError (nothing written) on failure. The
    // invoices go in bulk (COPY on PostgreSQL, multi-row inserts on SQLite) and end as the
    // row-by-row inserts through the triggers leave them: numbers, sums, versions and, with
    // Options.history, their history (nobody typed demonstration rows in, so by default none).
    // With Options.batch the invoices are committed in parts: a failure keeps the parts written.
    static void fill(SqlBackend &backend, const Options &options);
    // Whether the book already holds its code tables (the program fills a new book only once).
    static bool isFilled(SqlBackend &backend);

    static constexpr int kUserOsc = 1001;
    static constexpr int kUserCentre = 512201;
};
