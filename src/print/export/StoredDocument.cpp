#include "print/export/StoredDocument.h"

#include "app/SiteSettings.h"
#include "data/Tdm.h"
#include "data/backend/EDatabaseError.h"
#include "print/ReportTemplates.h"
#include "print/export/ExportFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

namespace {

constexpr int kProgramId = ReportTemplates::kProgramId;

QString missing(int id)
{
    return QStringLiteral("Dokument TiskovaSestavaId %1 tabulky STiskoveSestavy v databázi chybí.").arg(id);
}

} // namespace

QString StoredDocument::localFolder()
{
    return SiteSettings::dataFolder();
}

QString StoredDocument::fileName(Tdm &dm, int id)
{
    const ReportTemplates::OpenRow q(dm.qrSTiskoveSestavyNapovedaFileName, id);
    if (q->IsEmpty())
        throw EStoredDocument(missing(id));
    const QString name = q->FieldByName(QStringLiteral("NazevSestavy"))->AsString().trimmed();
    // The name comes from the database: it may name a file, never a place elsewhere on the disk.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':')))
        throw EStoredDocument(QStringLiteral("Dokument TiskovaSestavaId %1 tabulky STiskoveSestavy nemá platný název "
                                             "souboru (NazevSestavy „%2“).")
                                  .arg(id)
                                  .arg(name));
    return name;
}

QByteArray StoredDocument::content(Tdm &dm, int id)
{
    TSqlDataSet *ds = dm.qrSTiskoveSestavy;
    const QSqlDatabase db = dm.Backend()->database();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(ds->SelectSql()))
        EDatabaseError::raise(q.lastError(), db);
    q.bindValue(QStringLiteral(":ProgramId"), kProgramId);
    q.bindValue(QStringLiteral(":TiskovaSestavaId"), id);
    if (!q.exec())
        EDatabaseError::raise(q.lastError(), db);
    if (!q.next())
        throw EStoredDocument(missing(id));
    const QVariant blob = q.value(1);
    // Both drivers hand a BLOB (bytea) over as bytes; text would only come from a text column.
    return blob.typeId() == QMetaType::QByteArray ? blob.toByteArray() : blob.toString().toUtf8();
}

QString StoredDocument::ensureLocal(Tdm &dm, int id, const QString &folder)
{
    const QString name = fileName(dm, id);
    if (!QDir().mkpath(folder))
        throw EExportFile(QStringLiteral("Složku %1 nelze vytvořit.").arg(QDir::toNativeSeparators(folder)));
    const QString path = QDir(folder).filePath(name);
    if (QFileInfo::exists(path))
        return path;
    const QByteArray bytes = content(dm, id);
    writeExportFile(path, [&bytes](QIODevice &out) { out.write(bytes); });
    return path;
}
