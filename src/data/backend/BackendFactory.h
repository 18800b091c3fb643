#pragma once

#include "data/backend/SqlBackend.h"
#include "packages/TInterniInfo.h"

#include <memory>

// Opens the invoice database on the engine named by the connection parameters (QSQLITE or QPSQL)
// and brings its schema up to date.
class BackendFactory
{
public:
    // createIfMissing: a missing SQLite file is created with the schema (the embedded default).
    // Throws EDatabaseError with a Czech message; nothing is written when the database cannot be used.
    static std::unique_ptr<SqlBackend> open(const ConnectionParameters &p, bool createIfMissing = false);

    // The embedded default: Dravek.sqlite in the user's data folder.
    static QString defaultSqliteFile();
};
