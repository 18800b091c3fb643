#include "data/EmbeddedBook.h"

#include "app/Exception.h"
#include "app/ProgressWindow.h"
#include "data/backend/BackendFactory.h"
#include "data/backend/DemoData.h"
#include "data/backend/OwnerOnlyFiles.h"
#include "data/backend/SqliteBackend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString prepareEmbeddedBook(const QString &account, ProgressWindow *wait)
{
    const QString path = BackendFactory::defaultSqliteFile();
    // The program's own data folder: only its owner enters it.
    OwnerOnlyFiles::makeFolder(QFileInfo(path).absolutePath());
    if (QFileInfo::exists(path))
        return path;
    if (wait) {
        wait->setText(QStringLiteral("Vytvářím ukázkovou knihu faktur..."));
        wait->showAndPaint();
    }
    // Built in a folder of its own first, so that an interrupted start leaves no half-filled book;
    // the staff directory file goes beside the book under the book's name with "-adresar".
    const QFileInfo target(path);
    QDir data = target.absoluteDir();
    QDir building(data.filePath(QStringLiteral("nova-kniha")));
    building.removeRecursively();
    OwnerOnlyFiles::makeFolder(building.path());
    const QString book = target.fileName();
    const QString staff = QFileInfo(SqliteBackend::directoryFile(path)).fileName();
    try {
        ConnectionParameters p;
        p.Driver = QStringLiteral("QSQLITE");
        p.DatabaseName = building.filePath(book);
        {
            std::unique_ptr<SqlBackend> backend = BackendFactory::open(p, true);
            DemoData::Options o;
            o.invoices = 1500;
            o.userName = account;
            DemoData::fill(*backend, o);
        }
        QFile::remove(data.filePath(staff));
        if (!QFile::rename(building.filePath(staff), data.filePath(staff))
            || !QFile::rename(building.filePath(book), path))
            throw Exception(QStringLiteral("Ukázkovou knihu faktur nelze uložit do složky %1.")
                                .arg(QDir::toNativeSeparators(data.path())));
        building.removeRecursively();
    } catch (...) {
        if (wait)
            wait->hide();
        throw;
    }
    if (wait)
        wait->hide();
    return path;
}
