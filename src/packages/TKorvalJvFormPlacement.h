#pragma once

#include <QObject>
#include <QSettings>
#include <QString>
#include <memory>

// Placement store of a window: section IniSection under the program's settings key
// (on Windows HKCU\Software\Korval\Ledvora, elsewhere the settings file of Korval/Ledvora).
class TKorvalJvFormPlacement : public QObject
{
    Q_OBJECT
public:
    explicit TKorvalJvFormPlacement(QObject *parent = nullptr, const QString &section = QStringLiteral("Main"));

    QString IniFileName() const { return QStringLiteral("Software\\Korval\\Ledvora"); }
    QString GetIniFileName() const { return IniFileName(); }
    QString IniSection() const { return m_section; }
    void setIniSection(const QString &s) { m_section = s; }

    // The storage object the routines below take.
    QSettings *storage() { return m_settings.get(); }

    // Restoring the window's placement: the linked components load (restorePlacement). Saving it:
    // they save (savePlacement) and the store is written out.
    void RestoreFormPlacement() { emit restorePlacement(); }
    void SaveFormPlacement()
    {
        emit savePlacement();
        m_settings->sync();
    }

    // Window geometry and state kept as bytes under the section.
    QByteArray readPlacement(const QString &name) const;
    void writePlacement(const QString &name, const QByteArray &value);

signals:
    void restorePlacement();
    void savePlacement();

private:
    QString m_section;
    std::unique_ptr<QSettings> m_settings;
};

// Storage routines over the settings; sections are groups, names are keys.
QString IniReadString(QSettings *storage, const QString &section, const QString &name, const QString &def);
void IniWriteString(QSettings *storage, const QString &section, const QString &name, const QString &value);
void IniEraseSection(QSettings *storage, const QString &section);
// The section a component stores under: the placement's section and the component's name.
QString GetDefaultSection(const QString &placementSection, const QString &componentName);
