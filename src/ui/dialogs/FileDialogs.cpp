#include "ui/dialogs/FileDialogs.h"

#include "app/ProgramSettings.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

namespace {

QString klic(const QString &purpose) { return QStringLiteral("PosledniSlozky/") + purpose; }

QSettings nastaveni() { return QSettings(QLatin1String(kSettingsOrganization), QLatin1String(kSettingsApplication)); }

} // namespace

QString FileDialogs::folder(const QString &purpose, const QString &fallback)
{
    const QString ulozena = nastaveni().value(klic(purpose)).toString();
    return !ulozena.isEmpty() && QFileInfo(ulozena).isDir() ? ulozena : fallback;
}

void FileDialogs::remember(const QString &purpose, const QString &path)
{
    if (path.isEmpty())
        return;
    QSettings s = nastaveni();
    s.setValue(klic(purpose), QFileInfo(path).absolutePath());
    s.sync();
}

QString FileDialogs::getOpenFileName(QWidget *parent, const QString &purpose, const QString &caption,
                                     const QString &filter, const QString &fallback)
{
    const QString path = QFileDialog::getOpenFileName(parent, caption, folder(purpose, fallback), filter);
    remember(purpose, path);
    return path;
}

QString FileDialogs::getSaveFileName(QWidget *parent, const QString &purpose, const QString &caption,
                                     const QString &suggested, const QString &filter)
{
    // A suggested whole path names the folder used until the purpose has its own.
    const QFileInfo navrh(suggested);
    const QString slozka = folder(purpose, suggested.contains(QLatin1Char('/')) ? navrh.absolutePath() : QString());
    const QString start = slozka.isEmpty() ? suggested : QDir(slozka).filePath(navrh.fileName());
    const QString path = QFileDialog::getSaveFileName(parent, caption, start, filter);
    remember(purpose, path);
    return path;
}

QString FileDialogs::exec(QFileDialog &dialog, const QString &purpose, const QString &fallback)
{
    const QString slozka = folder(purpose, fallback);
    if (!slozka.isEmpty())
        dialog.setDirectory(slozka);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString path = dialog.selectedFiles().constFirst();
    remember(purpose, path);
    return path;
}
