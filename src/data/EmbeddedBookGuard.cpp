#include "data/EmbeddedBookGuard.h"

#include "app/Clock.h"
#include "app/Dialogs.h"
#include "app/Exception.h"
#include "app/FormatSettings.h"
#include "app/ProgressWindow.h"
#include "app/SiteSettings.h"
#include "data/backend/BookBackups.h"
#include "data/backend/OwnerOnlyFiles.h"
#include "data/backend/SqliteBackend.h"
#include "data/backend/SqliteOnlineBackup.h"

#include <QDir>
#include <QFileInfo>

EmbeddedBookGuard::EmbeddedBookGuard(const QString &book, const SiteSettings &site) : m_book(book), m_site(site) { }

void EmbeddedBookGuard::atStart(ProgressWindow *splash, ProgressWindow *wait) const
{
    if (!QFileInfo::exists(m_book))
        return;
    const QString staff = SqliteBackend::directoryFile(m_book);
    OwnerOnlyFiles::narrowBook(m_book);
    OwnerOnlyFiles::narrowBook(staff);
    // Without its staff directory the book is refused at its opening, with its own message.
    if (!QFileInfo::exists(staff))
        return;
    const QString found = damage();
    if (found != QLatin1String("ok"))
        offerBackup(found, splash);
    dailyBackup(wait);
}

QString EmbeddedBookGuard::damage() const
{
    const QString book = SqliteOnlineBackup::integrity(m_book);
    if (book != QLatin1String("ok"))
        return book;
    const QString staff = SqliteBackend::directoryFile(m_book);
    const QString found = SqliteOnlineBackup::integrity(staff);
    return found == QLatin1String("ok")
        ? found
        : QStringLiteral("adresář zaměstnanců %1: %2").arg(QDir::toNativeSeparators(staff), found);
}

void EmbeddedBookGuard::offerBackup(const QString &damage, ProgressWindow *splash) const
{
    const BookBackups backups = BookBackups::ofSite(m_book, m_site);
    const QString damaged =
        QStringLiteral("Kniha faktur %1 je poškozená:\r\n%2").arg(QDir::toNativeSeparators(m_book), damage);
    const std::optional<BookBackups::Backup> latest = backups.latestGood();
    if (!latest)
        throw Exception(damaged
                        + QStringLiteral("\r\n\r\nVe složce záloh %1 není žádná dobrá záloha, ze které by ji "
                                         "šlo obnovit.\r\n\r\nProgram bude ukončen.")
                              .arg(QDir::toNativeSeparators(backups.folder())));
    const QString taken = formatSettings().formatDateTime(latest->taken);
    const QString aside = backups.asideFile();
    if (splash)
        splash->hide();
    if (!dialogs().questionYesNo(damaged
                                 + QStringLiteral("\r\n\r\nObnovit ji z poslední dobré zálohy z %1?\r\n"
                                                  "Poškozená kniha se nesmaže, zůstane uložena jako %2.")
                                       .arg(taken, QDir::toNativeSeparators(aside))))
        throw Exception(damaged + QStringLiteral("\r\n\r\nProgram bude ukončen."));
    backups.restore(*latest, aside);
    dialogs().information(QStringLiteral("Kniha faktur byla obnovena ze zálohy z %1.\r\nPoškozená kniha je uložena "
                                         "jako %2.")
                              .arg(taken, QDir::toNativeSeparators(aside)));
    if (splash)
        splash->showAndPaint();
}

void EmbeddedBookGuard::dailyBackup(ProgressWindow *wait) const
{
    const BookBackups backups = BookBackups::ofSite(m_book, m_site);
    if (backups.hasBackupOf(Clock::today()))
        return;
    try {
        backups.take(false, wait);
        backups.prune();
    } catch (const Exception &e) {
        dialogs().warning(QStringLiteral("Dnešní zálohu knihy faktur se nepodařilo uložit do složky %1:\r\n%2\r\n\r\n"
                                         "Program pokračuje bez ní.")
                              .arg(QDir::toNativeSeparators(backups.folder()), e.Message()));
    }
}
