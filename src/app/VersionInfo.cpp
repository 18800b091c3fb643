#include "app/VersionInfo.h"

#include "LedvoraVersion.h"

#include <QStringList>

namespace {

QString numeric(const std::array<int, 4> &n)
{
    return QStringLiteral("%1.%2.%3.%4").arg(n[0]).arg(n[1]).arg(n[2]).arg(n[3]);
}

std::array<int, 4> parse(const QString &text)
{
    std::array<int, 4> n{};
    const QStringList parts = text.split(QLatin1Char('.'));
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        n[size_t(i)] = parts[i].toInt();
    return n;
}

} // namespace

VersionInfo VersionInfo::ofProgram()
{
    VersionInfo v;
    v.ProductName = QStringLiteral(LEDVORA_PRODUCT_NAME);
    v.FileDescription = QStringLiteral(LEDVORA_FILE_DESCRIPTION);
    v.FileVersion = QStringLiteral(LEDVORA_PROGRAM_VERSION);
    v.ProductVersion = QStringLiteral(LEDVORA_DATABASE_VERSION);
    v.CompanyName = QStringLiteral(LEDVORA_COMPANY_NAME);
    v.LegalCopyright = QStringLiteral(LEDVORA_LEGAL_COPYRIGHT);
    v.Comments = QStringLiteral(LEDVORA_COMMENTS);
    v.FileVersionNumbers = {LEDVORA_VERSION_MAJOR + 0, LEDVORA_VERSION_MINOR + 0, LEDVORA_VERSION_PATCH + 0,
                            LEDVORA_VERSION_TWEAK + 0};
    v.ProductVersionNumbers = parse(v.ProductVersion);
    return v;
}

QString VersionInfo::fileVersionText() const
{
    return FileVersion.isEmpty() ? numeric(FileVersionNumbers) : FileVersion;
}
