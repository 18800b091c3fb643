#pragma once

#include <QString>
#include <QtGlobal>

// The user's preferences, group "Konfigurace" of QSettings("Korval", "Ledvora").
// Colours are 32-bit window-system colour values (see WindowsColor.h).
struct ProgramSettings
{
    QString THEME;
    bool TOOLBAR_CAPTION;
    quint32 COLOR_GRID;
    quint32 COLOR_TREEVIEW;
    quint32 COLOR_EDITFORM;
    quint32 COLOR_POLOZKA_ENABLED;
    quint32 COLOR_POLOZKA_DISABLED;
    quint32 COLOR_ZVYRAZ_POLOZKA_ENABLED;
    quint32 COLOR_ZVYRAZ_POLOZKA_DISABLED;
    bool AUTOEDIT;
    bool HISTORYCASESENSITIVE;
    bool PREDVYPLNIT_VYRIZOVAL_FAKTURA;
    bool ZOBRAZOVAT_NOVE_VLASTNOST;
    quint8 ULOZADRESU;
    bool PREDVYPLNOVATODESILATELEPRIJEMCE;
    qint16 MAXPOCKONTAKTU;
    qint16 MAXPOCNEPOUZITYCHKONTAKTU;
};

// The program-wide preferences; they hold the defaults until ReadSettings runs.
extern ProgramSettings Konfigurace;

// Reads every preference in order, a missing entry taking its default.
// An entry of the wrong or an unknown type (@Variant(…) that is not the entry's kind) throws
// EConvertError naming the entry.
void ReadSettings();
// Writes every preference; deletes nothing.
void WriteSettings();
// Sets every preference to its default without touching the store.
void DefaultSettings();

// The store's organisation, application and preferences group.
inline constexpr const char *kSettingsOrganization = "Korval";
inline constexpr const char *kSettingsApplication = "Ledvora";
inline constexpr const char *kSettingsGroup = "Konfigurace";
