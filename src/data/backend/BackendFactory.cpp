/*
 * Picks the backend class by an exact, case-sensitive match on the driver name and hands ownership
 * to the caller; other names throw. The createIfMissing flag reaches just the SQLite backend, as
 * the PostgreSQL one takes no such argument.
 */
#include "data/backend/BackendFactory.h"

#include "app/SiteSettings.h"

#include "data/backend/EDatabaseError.h"
#include "data/backend/PostgresBackend.h"
#include "data/backend/SqliteBackend.h"

#include <QDir>

std::unique_ptr<SqlBackend> BackendFactory::open(const ConnectionParameters &p, bool createIfMissing)
{
    if (p.Driver == QLatin1String("QSQLITE"))
        return std::make_unique<SqliteBackend>(p, createIfMissing);
    if (p.Driver == QLatin1String("QPSQL"))
        return std::make_unique<PostgresBackend>(p);
    throw EDatabaseError(QStringLiteral("Neznámý druh databáze %1.").arg(p.Driver));
}

QString BackendFactory::defaultSqliteFile()
{
    return QDir(SiteSettings::dataFolder()).filePath(QStringLiteral("Dravek.sqlite"));
}
