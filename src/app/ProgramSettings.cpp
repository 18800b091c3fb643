/*
 * Keeps the user's preferences in the global Konfigurace and moves them between it and QSettings.
 * Program start and DefaultSettings fill it from defaults(). ReadSettings passes each entry
 * through a Reader, which substitutes a default for a missing entry and throws EConvertError for
 * an unusable one; the global is assigned only after the last entry was accepted. WriteSettings
 * stores whatever the global holds at that moment, so calling it before ReadSettings replaces the
 * stored preferences with the defaults.
 */
#include "app/ProgramSettings.h"

#include "app/Exception.h"

#include <QSettings>

namespace {

constexpr quint32 clWindow = 0xFF000005;
constexpr quint32 clInfoBk = 0xFF000018;
constexpr quint32 clLime = 0x0000FF00;
constexpr quint32 clMoneyGreen = 0x00C0DCC0;

// Never returns, which lets the readers end in this call without a return value.
[[noreturn]] void wrongType(const QString &key, const QString &value, const QString &expected)
{
    throw EConvertError(QStringLiteral("Položka %1 v nastavení programu (skupina Konfigurace) má chybnou "
                                       "hodnotu „%2“; očekává se %3.\r\nOpravte nebo smažte tuto položku.")
                            .arg(key, value, expected));
}

// A stored value of a kind the entry cannot hold (an @Variant(…) that does not decode, a rectangle, …).
[[noreturn]] void unknownType(const QString &key, const QString &expected)
{
    throw EConvertError(QStringLiteral("Položka %1 v nastavení programu (skupina Konfigurace) má hodnotu "
                                       "neznámého typu; očekává se %2.\r\nOpravte nebo smažte tuto položku.")
                            .arg(key, expected));
}

// Typed access to the group already opened on the QSettings. It keeps only a reference, so the
// store must outlive it.
class Reader
{
public:
    explicit Reader(QSettings &s) : m_s(s) {}

    QString readString(const QString &key, const QString &def)
    {
        const QString expected = QStringLiteral("text");
        const QVariant v = value(key, expected);
        if (!v.isValid())
            return def;
        if (v.typeId() == QMetaType::QString)
            return v.toString();
        // QSettings splits an unquoted INI value at its commas, so a hand-written a,b arrives as a
        // list. It is joined again only to show it in the message.
        if (v.typeId() == QMetaType::QStringList)
            wrongType(key, v.toStringList().join(QLatin1Char(',')), expected);
        unknownType(key, expected);
    }

    bool readBool(const QString &key, bool def)
    {
        const QString expected = QStringLiteral("logická hodnota (1 nebo 0)");
        const QVariant v = value(key, expected);
        if (!v.isValid())
            return def;
        // A number is tried first: 0 is false and any other integer, such as 2 or -1, is true.
        // Otherwise only the words true and false count, in any letter case; an empty value is
        // refused.
        const QString t = raw(v).trimmed().toLower();
        bool ok = false;
        const qlonglong n = t.toLongLong(&ok);
        if (ok)
            return n != 0;
        if (t == QLatin1String("true"))
            return true;
        if (t == QLatin1String("false"))
            return false;
        wrongType(key, raw(v), expected);
    }

    // Takes decimal text first, then hexadecimal with a 0x prefix. Both bounds are inclusive, and
    // a value outside them throws instead of being clamped.
    qlonglong readInteger(const QString &key, qlonglong def, qlonglong min, qlonglong max)
    {
        const QString expected = QStringLiteral("celé číslo od %1 do %2").arg(min).arg(max);
        const QVariant v = value(key, expected);
        if (!v.isValid())
            return def;
        bool ok = false;
        const QString t = raw(v).trimmed();
        qlonglong n = t.toLongLong(&ok);
        // The prefix is cut off before the conversion: 0x00FF00 is read as 00FF00 and gives 65280.
        if (!ok && t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            n = t.mid(2).toLongLong(&ok, 16);
        if (!ok || n < min || n > max)
            wrongType(key, raw(v), expected);
        return n;
    }

    // The cast wraps modulo 2^32, so -16777211 and 4278190085 both end as 0xFF000005, the value of
    // clWindow.
    quint32 readColor(const QString &key, quint32 def)
    {
        // Stored as a DWORD: accept both its signed and unsigned reading.
        return quint32(readInteger(key, def, -2147483648LL, 4294967295LL));
    }

private:
    // The stored value; invalid when the entry is missing. A value that is neither text nor a
    // number or Boolean (as QSettings decodes @Variant(…) and its kin) is refused.
    QVariant value(const QString &key, const QString &expected) const
    {
        const QVariant v = m_s.value(key);
        if (!v.isValid()) {
            // An invalid value alone does not tell a missing entry from one that cannot be
            // decoded. contains() does: the first gets its default, the second is refused.
            if (m_s.contains(key))
                unknownType(key, expected);
            return v;
        }
        // Numbers and Booleans pass as well as text because raw() brings them all to text before
        // they are parsed.
        switch (v.typeId()) {
        case QMetaType::QString:
        case QMetaType::QStringList:
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return v;
        default:
            unknownType(key, expected);
        }
    }

    // One text form for the number and Boolean parsers. A list is rejoined, so an entry 1,5
    // becomes the text 1,5 again and is refused as a number.
    static QString raw(const QVariant &v)
    {
        return v.typeId() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(',')) : v.toString();
    }
    QSettings &m_s;
};

QString K(const char *key) { return QLatin1String(key); }

ProgramSettings defaults()
{
    // The empty braces zero the plain fields, so one not set below would be 0 or false rather than
    // indeterminate.
    ProgramSettings c{};
    c.THEME = QStringLiteral("Office11Adaptive");
    c.TOOLBAR_CAPTION = true;
    c.COLOR_GRID = clWindow;
    c.COLOR_TREEVIEW = clWindow;
    c.COLOR_EDITFORM = clInfoBk;
    c.COLOR_POLOZKA_ENABLED = clWindow;
    // Copies the colour set above, so COLOR_EDITFORM has to be assigned first.
    c.COLOR_POLOZKA_DISABLED = c.COLOR_EDITFORM;
    c.COLOR_ZVYRAZ_POLOZKA_ENABLED = clLime;
    c.COLOR_ZVYRAZ_POLOZKA_DISABLED = clMoneyGreen;
    c.AUTOEDIT = false;
    c.HISTORYCASESENSITIVE = true;
    c.PREDVYPLNIT_VYRIZOVAL_FAKTURA = true;
    c.ZOBRAZOVAT_NOVE_VLASTNOST = true;
    c.ULOZADRESU = 1;
    c.PREDVYPLNOVATODESILATELEPRIJEMCE = true;
    c.MAXPOCKONTAKTU = 500;
    c.MAXPOCNEPOUZITYCHKONTAKTU = 60;
    return c;
}

} // namespace

// Filled at run time during static initialisation, so a static object in another source file
// cannot rely on its contents.
ProgramSettings Konfigurace = defaults();

void DefaultSettings() { Konfigurace = defaults(); }

void ReadSettings()
{
    QSettings store{QLatin1String(kSettingsOrganization), QLatin1String(kSettingsApplication)};
    store.beginGroup(QLatin1String(kSettingsGroup));
    Reader r(store);
    const ProgramSettings d = defaults();
    // Collected in a local value, so an exception from any entry leaves Konfigurace as it was.
    ProgramSettings c{};
    c.THEME = r.readString(K("THEME"), d.THEME);
    c.TOOLBAR_CAPTION = r.readBool(K("TOOLBAR_CAPTION"), d.TOOLBAR_CAPTION);
    c.COLOR_GRID = r.readColor(K("COLOR_GRID"), d.COLOR_GRID);
    c.COLOR_TREEVIEW = r.readColor(K("COLOR_TREEVIEW"), d.COLOR_TREEVIEW);
    c.COLOR_EDITFORM = r.readColor(K("COLOR_EDITFORM"), d.COLOR_EDITFORM);
    c.COLOR_POLOZKA_ENABLED = r.readColor(K("COLOR_POLOZKA_ENABLED"), d.COLOR_POLOZKA_ENABLED);
    // The fallback is the COLOR_EDITFORM just read, not a fixed default, so that entry must be
    // read first. A store holding only COLOR_EDITFORM=255 gives 255 here too.
    c.COLOR_POLOZKA_DISABLED = r.readColor(K("COLOR_POLOZKA_DISABLED"), c.COLOR_EDITFORM);
    c.COLOR_ZVYRAZ_POLOZKA_ENABLED = r.readColor(K("COLOR_ZVYRAZ_POLOZKA_ENABLED"), d.COLOR_ZVYRAZ_POLOZKA_ENABLED);
    c.COLOR_ZVYRAZ_POLOZKA_DISABLED = r.readColor(K("COLOR_ZVYRAZ_POLOZKA_DISABLED"), d.COLOR_ZVYRAZ_POLOZKA_DISABLED);
    c.AUTOEDIT = r.readBool(K("AUTOEDIT"), d.AUTOEDIT);
    c.HISTORYCASESENSITIVE = r.readBool(K("HISTORYCASESENSITIVE"), d.HISTORYCASESENSITIVE);
    c.PREDVYPLNIT_VYRIZOVAL_FAKTURA = r.readBool(K("PREDVYPLNIT_VYRIZOVAL_FAKTURA"), d.PREDVYPLNIT_VYRIZOVAL_FAKTURA);
    c.ZOBRAZOVAT_NOVE_VLASTNOST = r.readBool(K("ZOBRAZOVAT_NOVE_VLASTNOST"), d.ZOBRAZOVAT_NOVE_VLASTNOST);
    // Held in a byte, as the store's integer is.
    c.ULOZADRESU = quint8(r.readInteger(K("ULOZADRESU"), d.ULOZADRESU, 0, 255));
    c.PREDVYPLNOVATODESILATELEPRIJEMCE =
        r.readBool(K("PREDVYPLNOVATODESILATELEPRIJEMCE"), d.PREDVYPLNOVATODESILATELEPRIJEMCE);
    // The range check comes before the narrowing cast: 40000 throws instead of wrapping to -25536.
    // Negative values are accepted.
    c.MAXPOCKONTAKTU = qint16(r.readInteger(K("MAXPOCKONTAKTU"), d.MAXPOCKONTAKTU, -32768, 32767));
    c.MAXPOCNEPOUZITYCHKONTAKTU = qint16(r.readInteger(K("MAXPOCNEPOUZITYCHKONTAKTU"), d.MAXPOCNEPOUZITYCHKONTAKTU, -32768, 32767));
    store.endGroup();
    Konfigurace = c;
}

void WriteSettings()
{
    QSettings store{QLatin1String(kSettingsOrganization), QLatin1String(kSettingsApplication)};
    store.beginGroup(QLatin1String(kSettingsGroup));
    const ProgramSettings &c = Konfigurace;
    // Booleans are stored as 1 or 0, the form the refusal message asks for and readBool takes
    // back.
    auto b = [](bool v) { return v ? 1 : 0; };
    store.setValue(K("THEME"), c.THEME);
    store.setValue(K("TOOLBAR_CAPTION"), b(c.TOOLBAR_CAPTION));
    store.setValue(K("COLOR_GRID"), c.COLOR_GRID);
    store.setValue(K("COLOR_TREEVIEW"), c.COLOR_TREEVIEW);
    store.setValue(K("COLOR_EDITFORM"), c.COLOR_EDITFORM);
    store.setValue(K("COLOR_POLOZKA_ENABLED"), c.COLOR_POLOZKA_ENABLED);
    // Once written, this entry no longer follows COLOR_EDITFORM on the next read, because the
    // fallback applies only while it is missing.
    store.setValue(K("COLOR_POLOZKA_DISABLED"), c.COLOR_POLOZKA_DISABLED);
    store.setValue(K("COLOR_ZVYRAZ_POLOZKA_ENABLED"), c.COLOR_ZVYRAZ_POLOZKA_ENABLED);
    store.setValue(K("COLOR_ZVYRAZ_POLOZKA_DISABLED"), c.COLOR_ZVYRAZ_POLOZKA_DISABLED);
    store.setValue(K("AUTOEDIT"), b(c.AUTOEDIT));
    store.setValue(K("HISTORYCASESENSITIVE"), b(c.HISTORYCASESENSITIVE));
    store.setValue(K("PREDVYPLNIT_VYRIZOVAL_FAKTURA"), b(c.PREDVYPLNIT_VYRIZOVAL_FAKTURA));
    store.setValue(K("ZOBRAZOVAT_NOVE_VLASTNOST"), b(c.ZOBRAZOVAT_NOVE_VLASTNOST));
    store.setValue(K("ULOZADRESU"), int(c.ULOZADRESU));
    store.setValue(K("PREDVYPLNOVATODESILATELEPRIJEMCE"), b(c.PREDVYPLNOVATODESILATELEPRIJEMCE));
    store.setValue(K("MAXPOCKONTAKTU"), int(c.MAXPOCKONTAKTU));
    store.setValue(K("MAXPOCNEPOUZITYCHKONTAKTU"), int(c.MAXPOCNEPOUZITYCHKONTAKTU));
    store.endGroup();
    // Writes the changes out now rather than when the event loop or the destructor gets to it.
    store.sync();
}
