#include "app/Exception.h"
#include "app/ProgramSettings.h"
#include "app/WindowsColor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSettings>
#include <QtTest>

class tst_ProgramSettings : public QObject
{
    Q_OBJECT

    static QSettings store() { return QSettings(QStringLiteral("Korval"), QStringLiteral("Ledvora")); }
    // The store's file as written by hand: QSettings' own notation of other types.
    static void writeStoreFile(const QByteArray &content)
    {
        QFile f(store().fileName());
        QDir().mkpath(QFileInfo(f).absolutePath());
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(f.fileName()));
        f.write(content);
    }

private slots:
    void init()
    {
        QFile::remove(store().fileName());
        DefaultSettings();
    }

    void emptyStoreGivesDefaultsAndWritesNothing()
    {
        Konfigurace.THEME = QStringLiteral("jiné");
        ReadSettings();
        QCOMPARE(Konfigurace.THEME, QStringLiteral("Office11Adaptive"));
        QCOMPARE(Konfigurace.TOOLBAR_CAPTION, true);
        QCOMPARE(Konfigurace.COLOR_GRID, 0xFF000005u);
        QCOMPARE(Konfigurace.COLOR_TREEVIEW, 0xFF000005u);
        QCOMPARE(Konfigurace.COLOR_EDITFORM, 0xFF000018u);
        QCOMPARE(Konfigurace.COLOR_POLOZKA_ENABLED, 0xFF000005u);
        QCOMPARE(Konfigurace.COLOR_POLOZKA_DISABLED, 0xFF000018u);
        QCOMPARE(Konfigurace.COLOR_ZVYRAZ_POLOZKA_ENABLED, 0x00FF00u);
        QCOMPARE(Konfigurace.COLOR_ZVYRAZ_POLOZKA_DISABLED, 0xC0DCC0u);
        QCOMPARE(Konfigurace.AUTOEDIT, false);
        QCOMPARE(Konfigurace.HISTORYCASESENSITIVE, true);
        QCOMPARE(Konfigurace.PREDVYPLNIT_VYRIZOVAL_FAKTURA, true);
        QCOMPARE(Konfigurace.ZOBRAZOVAT_NOVE_VLASTNOST, true);
        QCOMPARE(int(Konfigurace.ULOZADRESU), 1);
        QCOMPARE(int(Konfigurace.MAXPOCKONTAKTU), 500);
        QCOMPARE(int(Konfigurace.MAXPOCNEPOUZITYCHKONTAKTU), 60);
        QVERIFY(!QFileInfo::exists(store().fileName()));
    }

    void disabledColourFollowsStoredEditForm()
    {
        {
            QSettings s = store();
            s.setValue(QStringLiteral("Konfigurace/COLOR_EDITFORM"), 0x123456);
        }
        ReadSettings();
        QCOMPARE(Konfigurace.COLOR_EDITFORM, 0x123456u);
        QCOMPARE(Konfigurace.COLOR_POLOZKA_DISABLED, 0x123456u);
        DefaultSettings();
        QCOMPARE(Konfigurace.COLOR_POLOZKA_DISABLED, 0xFF000018u);
    }

    void writeThenReadRoundTrips()
    {
        Konfigurace.THEME = QStringLiteral("Žluťoučký");
        Konfigurace.TOOLBAR_CAPTION = false;
        Konfigurace.COLOR_GRID = 0xFF00000F;
        Konfigurace.ULOZADRESU = 2;
        Konfigurace.MAXPOCKONTAKTU = 1000;
        WriteSettings();
        {
            QSettings s = store();
            QCOMPARE(s.value(QStringLiteral("Konfigurace/TOOLBAR_CAPTION")).toString(), QStringLiteral("0"));
            QCOMPARE(s.value(QStringLiteral("Konfigurace/AUTOEDIT")).toString(), QStringLiteral("0"));
            QCOMPARE(s.value(QStringLiteral("Konfigurace/HISTORYCASESENSITIVE")).toString(), QStringLiteral("1"));
        }
        DefaultSettings();
        ReadSettings();
        QCOMPARE(Konfigurace.THEME, QStringLiteral("Žluťoučký"));
        QCOMPARE(Konfigurace.TOOLBAR_CAPTION, false);
        QCOMPARE(Konfigurace.COLOR_GRID, 0xFF00000Fu);
        QCOMPARE(int(Konfigurace.ULOZADRESU), 2);
        QCOMPARE(int(Konfigurace.MAXPOCKONTAKTU), 1000);
    }

    void signedDwordColourIsRead()
    {
        store().setValue(QStringLiteral("Konfigurace/COLOR_GRID"), -16777211); // 0xFF000005 as a signed DWORD
        ReadSettings();
        QCOMPARE(Konfigurace.COLOR_GRID, 0xFF000005u);
    }

    void wrongTypeNamesTheEntry_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("bool") << "TOOLBAR_CAPTION" << "ano";
        QTest::newRow("colour") << "COLOR_GRID" << "modrá";
        QTest::newRow("integer") << "MAXPOCKONTAKTU" << "12x";
        QTest::newRow("16-bit range") << "MAXPOCNEPOUZITYCHKONTAKTU" << "70000";
        QTest::newRow("byte range") << "ULOZADRESU" << "256";
    }
    void wrongTypeNamesTheEntry()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        store().setValue(QStringLiteral("Konfigurace/") + key, value);
        try {
            ReadSettings();
            QFAIL("no error");
        } catch (const EConvertError &e) {
            QVERIFY2(e.Message().contains(key), qPrintable(e.Message()));
            QVERIFY(e.Message().contains(value));
        }
    }

    void unknownTypeNamesTheEntry_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("undecodable variant, text") << "THEME" << QByteArray("@Variant(Heslo)");
        QTest::newRow("undecodable variant, colour") << "COLOR_GRID" << QByteArray("@Variant(\\0\\x1)");
        QTest::newRow("invalid, Boolean") << "AUTOEDIT" << QByteArray("@Invalid()");
        QTest::newRow("rectangle, integer") << "MAXPOCKONTAKTU" << QByteArray("@Rect(1 2 3 4)");
        QTest::newRow("bytes, text") << "THEME" << QByteArray("@ByteArray(Office11Adaptive)");
        QTest::newRow("integer, text") << "THEME" << QByteArray("@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)");
    }
    void unknownTypeNamesTheEntry()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, stored);
        writeStoreFile("[Konfigurace]\n" + key.toLatin1() + '=' + stored + '\n');
        try {
            ReadSettings();
            QFAIL("no error");
        } catch (const EConvertError &e) {
            QVERIFY2(e.Message().contains(key) && e.Message().contains(QStringLiteral("neznámého typu")),
                     qPrintable(e.Message()));
        }
    }

    void integerVariantIsAnInteger()
    {
        writeStoreFile("[Konfigurace]\nMAXPOCKONTAKTU=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n");
        ReadSettings();
        QCOMPARE(int(Konfigurace.MAXPOCKONTAKTU), 5);
    }

    void highAddressModeIsKeptAsStored()
    {
        store().setValue(QStringLiteral("Konfigurace/ULOZADRESU"), 7);
        ReadSettings();
        QCOMPARE(int(Konfigurace.ULOZADRESU), 7); // callers offer saving only for 1 and 2
    }

    void colourConversion()
    {
        QPalette pal;
        pal.setColor(QPalette::Base, QColor(1, 2, 3));
        pal.setColor(QPalette::ToolTipBase, QColor(4, 5, 6));
        QCOMPARE(WinColorToQColor(0xFF000005, pal), QColor(1, 2, 3));
        QCOMPARE(WinColorToQColor(0xFF000018, pal), QColor(4, 5, 6));
        QCOMPARE(WinColorToQColor(0x00C0DCC0, pal), QColor(0xC0, 0xDC, 0xC0));
        QCOMPARE(WinColorToQColor(0x000000FF, pal), QColor(255, 0, 0)); // red in the low byte
        QCOMPARE(QColorToWinColor(QColor(255, 0, 0)), 0x000000FFu);
    }

    void controlColouring_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("gridFamily");
        QTest::addColumn<int>("expected"); // 0..3 entry, -1 keeps colour
        QTest::newRow("normal editable") << 0 << true << false << false << 0;
        QTest::newRow("normal browse") << 0 << false << false << false << 1;
        QTest::newRow("normal read-only") << 0 << true << true << false << 1;
        QTest::newRow("highlighted editable") << 1 << true << false << false << 2;
        QTest::newRow("highlighted browse") << 1 << false << false << false << 3;
        QTest::newRow("tag 10 ignores read-only") << 10 << true << true << true << 0;
        QTest::newRow("tag 11 browse") << 11 << false << false << true << 3;
        QTest::newRow("tag 10 plain control") << 10 << true << false << false << -1;
        QTest::newRow("tag 2") << 2 << true << false << false << -1;
    }
    void controlColouring()
    {
        QFETCH(int, tag);
        QFETCH(bool, editing);
        QFETCH(bool, readOnly);
        QFETCH(bool, gridFamily);
        QFETCH(int, expected);
        Konfigurace.COLOR_POLOZKA_ENABLED = 100;
        Konfigurace.COLOR_POLOZKA_DISABLED = 101;
        Konfigurace.COLOR_ZVYRAZ_POLOZKA_ENABLED = 102;
        Konfigurace.COLOR_ZVYRAZ_POLOZKA_DISABLED = 103;
        const auto c = BarvaPolozky({tag, editing, readOnly, gridFamily});
        if (expected < 0)
            QVERIFY(!c.has_value());
        else
            QCOMPARE(c.value(), quint32(100 + expected));
    }
};

QTEST_GUILESS_MAIN(tst_ProgramSettings)
#include "tst_ProgramSettings.moc"
