#include "packages/TKorvalJvFormPlacement.h"

#include "app/ProgramSettings.h"

TKorvalJvFormPlacement::TKorvalJvFormPlacement(QObject *parent, const QString &section)
    : QObject(parent), m_section(section),
      m_settings(std::make_unique<QSettings>(QLatin1String(kSettingsOrganization),
                                             QLatin1String(kSettingsApplication)))
{
}

QByteArray TKorvalJvFormPlacement::readPlacement(const QString &name) const
{
    return m_settings->value(m_section + QLatin1Char('/') + name).toByteArray();
}

void TKorvalJvFormPlacement::writePlacement(const QString &name, const QByteArray &value)
{
    m_settings->setValue(m_section + QLatin1Char('/') + name, value);
}

QString IniReadString(QSettings *storage, const QString &section, const QString &name, const QString &def)
{
    if (!storage)
        return def;
    const QVariant v = storage->value(section + QLatin1Char('/') + name);
    return v.isValid() ? v.toString() : def;
}

void IniWriteString(QSettings *storage, const QString &section, const QString &name, const QString &value)
{
    if (storage)
        storage->setValue(section + QLatin1Char('/') + name, value);
}

void IniEraseSection(QSettings *storage, const QString &section)
{
    if (storage)
        storage->remove(section);
}

QString GetDefaultSection(const QString &placementSection, const QString &componentName)
{
    return placementSection + QLatin1Char('\\') + componentName;
}
