#include "app/DirectoryService.h"

#include "app/SiteSettings.h"
#include "app/directory/LdapDirectory.h"
#include "app/directory/LocalDirectory.h"

#include <QDir>
#include <QFileInfo>

std::unique_ptr<DirectoryService> createDirectoryService(const SiteSettings &site, bool trusted)
{
    if (site.isLdap()) {
        LdapDirectory::Settings s;
        s.Url = site.DirectoryUrl;
        s.Root = site.DirectoryRoot;
        s.Domain = site.DirectoryDomain;
        s.BindDn = site.DirectoryBindDn;
        s.Password = site.Secrets.DirectoryPassword;
        s.Kerberos = trusted || site.isTrusted();
        return std::make_unique<LdapDirectory>(s);
    }
    if (site.DirectoryFile.isEmpty()) {
        const QString path = LocalDirectory::defaultPath();
        if (!QFileInfo::exists(path))
            LocalDirectory::writeDemonstrationFile(path);
        return std::make_unique<LocalDirectory>(path);
    }
    QString path = site.DirectoryFile;
    if (QFileInfo(path).isRelative() && !site.SiteFile.isEmpty())
        path = QFileInfo(site.SiteFile).absoluteDir().filePath(path);
    return std::make_unique<LocalDirectory>(path);
}
