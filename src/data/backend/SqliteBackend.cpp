#include "data/backend/SqliteBackend.h"

#include "app/Exception.h"
#include "app/ProgressWindow.h"
#include "app/SiteSettings.h"
#include "data/backend/BookBackups.h"
#include "data/backend/DirectSql.h"
#include "data/backend/EDatabaseError.h"
#include "data/backend/OwnerOnlyFiles.h"
#include "data/backend/PlneJmeno.h"
#include "data/backend/SchemaMigrator.h"
#include "data/backend/SqlTransaction.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <sqlite3.h>
#include <QUuid>

namespace {

const QString kNothingWritten = QStringLiteral("\r\nNic nebylo zapsáno.");

SchemaMigrator mainMigrator()
{
    return SchemaMigrator(QStringLiteral(":/sql/sqlite"), QStringLiteral("\"main\".\"SchemaMigrace\""),
                          QStringLiteral("SELECT 1 FROM \"main\".sqlite_master WHERE type = 'table' AND name = 'SchemaMigrace'"));
}

SchemaMigrator directoryMigrator()
{
    return SchemaMigrator(QStringLiteral(":/sql/sqlite/adresar"), QStringLiteral("\"adresar\".\"SchemaMigrace\""),
                          QStringLiteral("SELECT 1 FROM \"adresar\".sqlite_master WHERE type = 'table' AND name = 'SchemaMigrace'"));
}

// The cover-sheet candidates of a centre received from a day on: unsent, complete in both kinds of
// items, and with the eSpis journal mark as `mark` says (free: offered; set: left out for eSpis).
QString pruvodniListFaktury(const QString &mark)
{
    return QStringLiteral("SELECT * FROM \"VPruvodniListFaktury\" WHERE \"StrediskoCislo\" = :StrediskoCislo "
                          "AND julianday(\"DatumPrijeti\") >= julianday(:DatumPrijeti) AND \"DatumOdeslani\" IS NULL "
                          "AND ROUND(\"Castka\", 4) = \"UcetniPolozkyCastka\" "
                          "AND ROUND(\"Castka\", 4) = \"RozpoctovePolozkyCastka\" "
                          "AND \"ESpisOperace\" %1 ORDER BY \"StrediskoCislo\", \"Cislo\"")
        .arg(mark);
}

// The SELECT of each routine; every parameter occurs once. Routines not listed are views or
// tables of the same name filtered by each parameter as a column.
const QHash<QString, QString> &routineTexts()
{
    static const QHash<QString, QString> texts{
        {QStringLiteral("FIDfpGetFakturyUcetniPolozky"),
         QStringLiteral("SELECT * FROM \"DfpFakturyUcetniPolozky\" WHERE \"FakturaGuid\" = :FakturaGuid")},
        {QStringLiteral("PDfpFakturyUcetniPolozkyResync"),
         QStringLiteral("SELECT * FROM \"DfpFakturyUcetniPolozky\" WHERE \"FakturaUcetniPolozkaGuid\" = :FakturaUcetniPolozkaGuid")},
        {QStringLiteral("FIDfpGetFakturyRozpoctovePolozky"),
         QStringLiteral("SELECT * FROM \"DfpFakturyRozpoctovePolozky\" WHERE \"FakturaGuid\" = :FakturaGuid")},
        {QStringLiteral("PDfpFakturyRozpoctovePolozkyResync"),
         QStringLiteral("SELECT * FROM \"DfpFakturyRozpoctovePolozky\" WHERE \"FakturaRozpoctovaPolozkaGuid\" = "
                        ":FakturaRozpoctovaPolozkaGuid")},
        {QStringLiteral("FIDfpGetKontaktniAdresy"),
         QStringLiteral("SELECT * FROM \"DfpKontaktniAdresy\" WHERE \"Osc\" = :Osc")},
        {QStringLiteral("PDfpKontaktniAdresyResync"),
         QStringLiteral("SELECT * FROM \"DfpKontaktniAdresy\" WHERE \"KontaktniAdresaGuid\" = :KontaktniAdresaGuid")},
        {QStringLiteral("PDfpFakturyResync"),
         QStringLiteral("SELECT * FROM \"FIDfpGetFaktury\" WHERE \"FakturaGuid\" = :FakturaGuid")},
        {QStringLiteral("PfpNabidkaStredisek"),
         QStringLiteral("SELECT a.* FROM \"VAdresyUP\" a, (SELECT CAST(:StrediskoCislo AS INTEGER) AS s) p "
                        "WHERE a.\"UPCisloDlouhe\" = p.s OR (p.s % 1000 = 100 AND a.\"UPCisloDlouhe\" / 1000 = p.s / 1000) "
                        "ORDER BY a.\"UPCisloDlouhe\"")},
        {QStringLiteral("PfpZamestnanciKraje"),
         QStringLiteral("SELECT z.* FROM \"VZamestnanci\" z JOIN \"CAdresyUP\" a ON a.\"UPCislo\" = z.\"UPCislo\" "
                        "WHERE a.\"UPCisloDlouhe\" / 1000 = CAST(:StrediskoCislo AS INTEGER) / 1000 "
                        "ORDER BY z.\"Prijmeni\", z.\"Jmeno\", z.\"TitulPred\", z.\"TitulZa\"")},
        {QStringLiteral("FIAdresyUP"),
         QStringLiteral("SELECT * FROM \"VAdresyUP\" WHERE \"UPCisloDlouhe\" = :UPCisloDlouhe")},
        {QStringLiteral("FIAdresyUPKraj"),
         QStringLiteral("SELECT * FROM \"VAdresyUP\" WHERE \"UPCisloDlouhe\" = CAST(:StrediskoCislo AS INTEGER) / 1000 * 1000 + 100")},
        {QStringLiteral("FIPruvodniListFaktury"), pruvodniListFaktury(QStringLiteral("IS NULL"))},
        {QStringLiteral("FIPruvodniListFakturyCekajici"), pruvodniListFaktury(QStringLiteral("IS NOT NULL"))},
    };
    return texts;
}

} // namespace

QString SqliteBackend::directoryFile(const QString &invoiceFile)
{
    const QFileInfo fi(invoiceFile);
    const QString suffix = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
    return fi.dir().filePath(fi.completeBaseName() + QStringLiteral("-adresar") + suffix);
}

SqliteBackend::SqliteBackend(const ConnectionParameters &p, bool createIfMissing)
    : SqlBackendBase(QStringLiteral("QSQLITE"))
{
    const QString file = p.DatabaseName;
    if (file.isEmpty())
        throw EDatabaseError(QStringLiteral("Není zadán soubor databáze faktur."));
    const bool existed = QFileInfo::exists(file);
    if (!existed && !createIfMissing)
        throw EDatabaseError(QStringLiteral("Soubor databáze faktur %1 neexistuje.").arg(QDir::toNativeSeparators(file)));
    // A new book is its owner's only, in a folder only the owner enters when the folder is new too.
    const QString folder = QFileInfo(file).absolutePath();
    if (!existed && !QFileInfo(folder).isDir() && !OwnerOnlyFiles::makeFolder(folder))
        throw EDatabaseError(QStringLiteral("Nelze založit složku pro databázi faktur %1.").arg(QDir::toNativeSeparators(file)));
    const bool plainFile = file != QLatin1String(":memory:") && !file.startsWith(QLatin1String("file:"));
    if (!existed && plainFile && !OwnerOnlyFiles::createFile(file))
        throw EDatabaseError(QStringLiteral("Soubor databáze faktur %1 nelze založit.").arg(QDir::toNativeSeparators(file)));

    QSqlDatabase db = database();
    db.setDatabaseName(file);
    db.setConnectOptions(p.Options);
    if (!db.open())
        throw EDatabaseError(QStringLiteral("Databázi faktur %1 nelze otevřít: %2")
                                 .arg(QDir::toNativeSeparators(file), db.lastError().text()));
    if (sqlite3 *conn = DirectSql::sqliteHandle(db))
        m_busyWait.install(conn);
    checkReadable(file);

    const SchemaMigrator main = mainMigrator();
    const bool ours = main.hasHistory(db);
    if (!ours) {
        const bool empty = !QSqlQuery(QStringLiteral("SELECT 1 FROM sqlite_master"), db).next();
        if (!empty || (existed && !createIfMissing))
            throw EDatabaseError(QStringLiteral("Soubor %1 není databází faktur programu Ledvora.")
                                     .arg(QDir::toNativeSeparators(file)) + kNothingWritten);
    }
    main.checkNotNewer(db);

    run(QStringLiteral("PRAGMA foreign_keys = ON"), {}, QStringLiteral("Nastavení databáze"));
    run(QStringLiteral("PRAGMA cache_size = -65536"), {}, QStringLiteral("Nastavení databáze"));
    attachDirectory(directoryFile(file), !ours);
    const SchemaMigrator directory = directoryMigrator();
    directory.checkNotNewer(db);

    if (ours && (main.hasPending(db) || directory.hasPending(db)))
        backupBeforeUpgrade(file);
    {
        SqlTransaction t(db);
        main.applyPending(db);
        directory.applyPending(db);
        t.commit();
    }
    SchemaMigrator::runScript(db, QStringLiteral(":/sql/sqlite/routines.sql"));
    SchemaMigrator::runScript(db, QStringLiteral(":/sql/sqlite/historie.sql"));
}

void SqliteBackend::backupBeforeUpgrade(const QString &file)
{
    std::unique_ptr<ProgressWindow> wait(createProgressWindow());
    try {
        BookBackups::ofSite(file, siteSettings()).take(true, wait.get());
    } catch (const Exception &e) {
        throw EDatabaseError(QStringLiteral("Před aktualizací databáze faktur %1 se nepodařilo uložit její zálohu:\r\n%2")
                                 .arg(QDir::toNativeSeparators(file), e.Message())
                             + kNothingWritten);
    }
}

void SqliteBackend::attachDirectory(const QString &staff, bool newBook)
{
    // Only a book being created now gets a new staff directory; attaching a missing file would
    // create it empty and the book would run without staff.
    const QString named = QDir::toNativeSeparators(staff);
    const bool existed = QFileInfo::exists(staff);
    if (!existed && !newBook)
        throw EDatabaseError(QStringLiteral("Soubor adresáře zaměstnanců %1 neexistuje.").arg(named) + kNothingWritten);
    if (existed && !QFileInfo(staff).isFile())
        throw EDatabaseError(QStringLiteral("Adresář zaměstnanců %1 není soubor.").arg(named) + kNothingWritten);
    if (existed && !QFileInfo(staff).isReadable())
        throw EDatabaseError(QStringLiteral("Soubor adresáře zaměstnanců %1 nelze přečíst.").arg(named) + kNothingWritten);
    if (!existed && !OwnerOnlyFiles::createFile(staff))
        throw EDatabaseError(QStringLiteral("Soubor adresáře zaměstnanců %1 nelze založit.").arg(named) + kNothingWritten);
    QSqlQuery q(database());
    q.prepare(QStringLiteral("ATTACH DATABASE ? AS \"adresar\""));
    q.addBindValue(staff);
    // A corrupt file fails either here or at its first read.
    if (!q.exec() || !q.exec(QStringLiteral("SELECT count(*) FROM \"adresar\".sqlite_master")) || !q.next())
        throw EDatabaseError(QStringLiteral("Soubor adresáře zaměstnanců %1 nelze použít: je poškozený nebo má jiný "
                                            "formát.").arg(named)
                             + kNothingWritten);
    const bool empty = q.value(0).toInt() == 0;
    if (!directoryMigrator().hasHistory(database()) && !(empty && newBook))
        throw EDatabaseError(QStringLiteral("Soubor %1 není adresářem zaměstnanců programu Ledvora.").arg(named)
                             + kNothingWritten);
}

void SqliteBackend::checkReadable(const QString &file)
{
    QSqlQuery q(database());
    if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !q.next())
        throw EDatabaseError(QStringLiteral("Soubor %1 není platná databáze faktur: je poškozený nebo má jiný formát.")
                                 .arg(QDir::toNativeSeparators(file)) + kNothingWritten);
}

QString SqliteBackend::routineSelect(const QString &routine, const QStringList &paramNames) const
{
    QString inner = routineTexts().value(routine);
    if (inner.isEmpty()) {
        inner = QStringLiteral("SELECT * FROM \"%1\"").arg(routine);
        QStringList conditions;
        for (const QString &name : paramNames)
            conditions.append(QStringLiteral("\"%1\" = :%1").arg(name));
        if (!conditions.isEmpty())
            inner += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    }
    return QStringLiteral("SELECT * FROM (%1) AS \"r\"").arg(inner);
}

QVariantMap SqliteBackend::callProcedure(const QString &procedure, const QVariantMap &inputs)
{
    if (procedure == QLatin1String("PGetLastVerzeDB")) {
        QSqlQuery q = run(QStringLiteral("SELECT \"VerzeDb\", \"VerzePrg\", 0 AS \"RETURN_VALUE\" FROM \"SVerzeDatabaze\" "
                                         "WHERE \"ProgramId\" = ? ORDER BY \"DatumACasAktualizece\" DESC, "
                                         "\"SVerzeDatabazeId\" DESC LIMIT 1"),
                          {inputs.value(QStringLiteral("ProgramId"))}, QStringLiteral("Zjištění verze databáze"));
        return firstRow(q);
    }
    throw EDatabaseError(QStringLiteral("Databáze nezná proceduru %1.").arg(procedure));
}

QVariant SqliteBackend::callFunction(const QString &function, const QVariantList &arguments)
{
    auto arg = [&arguments](int i) { return i < arguments.size() ? arguments.at(i).toString() : QString(); };
    if (function == QLatin1String("FGetPlneJmeno"))
        return PlneJmeno::format(arg(0), arg(1), arg(2), arg(3), arg(4));
    if (function == QLatin1String("FfpGetPlneJmenoZamestnace"))
        return scalar(QStringLiteral("SELECT SUBSTR(\"PlneJmeno\", 1, 100) FROM \"VZamestnanci\" WHERE \"Osc\" = ?"),
                      {arguments.value(0)}, QStringLiteral("Zjištění jména zaměstnance"));
    if (function == QLatin1String("NewId"))
        return newId();
    throw EDatabaseError(QStringLiteral("Databáze nezná funkci %1.").arg(function));
}

QString SqliteBackend::newId()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}
