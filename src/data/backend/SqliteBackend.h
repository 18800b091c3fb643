#pragma once

#include "data/backend/SqlBackendBase.h"
#include "data/backend/SqliteBusyWait.h"
#include "packages/TInterniInfo.h"

// The embedded engine: one SQLite file with the invoice book, and the staff directory in a second
// file beside it, attached as "adresar". The routines are temporary views of the connection and
// SELECT texts over them.
class SqliteBackend final : public SqlBackendBase
{
public:
    // Opens the file of p.DatabaseName; creates it with the schema when it is missing and
    // createIfMissing is set; applies pending upgrade steps. Throws EDatabaseError with a Czech
    // message (nothing written) for a missing, foreign, corrupt or newer file, the invoice file's or
    // its staff directory's.
    SqliteBackend(const ConnectionParameters &p, bool createIfMissing);

    // The staff-directory file that belongs to an invoice file ("Dravek.sqlite" → "Dravek-adresar.sqlite").
    static QString directoryFile(const QString &invoiceFile);

    Engine engine() const override { return Engine::Sqlite; }
    QString routineSelect(const QString &routine, const QStringList &paramNames) const override;
    QVariantMap callProcedure(const QString &procedure, const QVariantMap &inputs) override;
    QVariant callFunction(const QString &function, const QVariantList &arguments) override;
    QString newId() override;
    void setArithAbort() override {}

private:
    void checkReadable(const QString &file);
    // The book and its staff directory saved to the site's backups; refuses the upgrade when it fails.
    void backupBeforeUpgrade(const QString &file);
    // Attaches the staff directory as "adresar"; a missing one is created only for a new book.
    // Throws EDatabaseError naming the file for a missing, corrupt or foreign one.
    void attachDirectory(const QString &staff, bool newBook);

    SqliteBusyWait m_busyWait;
};
