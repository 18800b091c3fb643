/*
 * Gets the clerk's database password for a run, from a private file or from a prompt. forRun()
 * looks for the file first and hands it to read(), which checks owner and permissions before it
 * parses the content; only without a file does it ask through dialogs(). A file that breaks a rule
 * stops with an exception and never falls back to the prompt.
 */
#include "app/ClerkPassword.h"

#include "app/Dialogs.h"
#include "app/Exception.h"
#include "app/SiteFileReader.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

const QString kKey = QStringLiteral("DatabasePassword");

[[noreturn]] void refuse(const QString &path, const QString &why)
{
    throw Exception(QStringLiteral("Soubor s vaším heslem k databázi %1 %2\r\n\r\nProgram bude ukončen.")
                        .arg(QDir::toNativeSeparators(path), why));
}

} // namespace

QString ClerkPassword::filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Korval/Ledvora-heslo");
}

QString ClerkPassword::read(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
#ifdef Q_OS_UNIX
    if (info.ownerId() != uint(::geteuid()))
        refuse(path, QStringLiteral("patří jinému účtu; heslo smí být jen ve vlastním souboru pracovníka."));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // One bit for group or others is enough to refuse: 0600 passes, 0640 fails on the group's read
    // bit.
    if (info.permissions() & others)
        refuse(path, QStringLiteral("smí číst jen jeho vlastník.\r\nNastavte mu práva jen pro vlastníka (chmod 600)."));
#endif
    const SiteFileReader file = SiteFileReader::read(path);
    if (!file.sections().isEmpty())
        file.fail(file.sections().constFirst().line,
                  QStringLiteral("soubor s heslem nemá oddíly; píše se jen %1=….").arg(kKey));
    // Stays empty when the file has no entry; of several entries the last one wins.
    QString password;
    for (const SiteFileReader::Entry &e : file.entries()) {
        if (e.key != kKey)
            file.fail(e.line, QStringLiteral("neznámá položka %1; soubor s heslem zná jen %2.").arg(e.key, kKey));
        password = e.value;
    }
    return password;
}

QString ClerkPassword::forRun(const QString &account, const QString &server)
{
    const QString path = filePath();
    // An existing file decides even when its password is empty; the prompt does not follow.
    if (QFileInfo::exists(path))
        return read(path);
    QString password;
    // The default Dialogs::password() returns false, so a run where nobody can answer ends here as
    // a cancelled prompt does.
    if (!dialogs().password(QStringLiteral("Heslo uživatele %1 k databázovému serveru %2:").arg(account, server),
                            password, QStringLiteral("Přihlášení k databázi")))
        throw ETerminateProgram(1);
    return password;
}
