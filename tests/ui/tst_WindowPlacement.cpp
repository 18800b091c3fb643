#include "packages/TKorvalJvFormPlacement.h"
#include "ui/controls/WindowPlacement.h"
#include "ui/dialogs/TFNabidkaTypyPraci.h"
#include "ui/main/LedvoraApplication.h"

#include <QDialog>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QtTest>

// A dialog of the program's own kind: it stores under its class name.
class PlacedDialog final : public QDialog
{
    Q_OBJECT
public:
    PlacedDialog() { resize(300, 200); }
};

class tst_WindowPlacement : public QObject
{
    Q_OBJECT

    static QByteArray stored(const QString &section)
    {
        return TKorvalJvFormPlacement(nullptr, section).readPlacement(QStringLiteral("Geometry"));
    }
    static void store(const QString &section, const QByteArray &geometry)
    {
        TKorvalJvFormPlacement p(nullptr, section);
        p.writePlacement(QStringLiteral("Geometry"), geometry);
        p.storage()->sync();
    }
    // The saved geometry of a window of the given rectangle.
    static QByteArray geometryOf(const QRect &r)
    {
        QWidget probe;
        probe.setGeometry(r);
        return probe.saveGeometry();
    }

private slots:
    void init()
    {
        TKorvalJvFormPlacement p;
        for (const char *section : {"PlacedDialog", "TFNabidkaTypyPraci", "TFNabidkaPredek"})
            IniEraseSection(p.storage(), QLatin1String(section));
        p.storage()->sync();
    }

    // Moved and resized, closed and shown again as a new instance: the same place and size.
    void dialogComesBackWhereItWas()
    {
        const QRect was(140, 90, 333, 222);
        {
            PlacedDialog d;
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            d.setGeometry(was);
            QTRY_COMPARE(d.geometry(), was);
            d.close();
        }
        QVERIFY(!stored(QStringLiteral("PlacedDialog")).isEmpty());
        PlacedDialog again;
        again.show();
        QCOMPARE(again.geometry(), was);

        // Hidden and shown again, the same instance keeps where the user left it.
        const QRect moved(60, 50, 310, 210);
        again.setGeometry(moved);
        QTRY_COMPARE(again.geometry(), moved);
        again.hide();
        again.show();
        QCOMPARE(again.geometry(), moved);
    }

    void storedRectangle_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<bool>("restored");
        const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
        QTest::newRow("on the screen") << QRect(a.left() + 20, a.top() + 30, 250, 150) << true;
        QTest::newRow("left of every screen") << QRect(a.left() - 5000, a.top() + 30, 250, 150) << false;
        QTest::newRow("below every screen") << QRect(a.left() + 20, a.bottom() + 400, 250, 150) << false;
        QTest::newRow("title bar above the screen") << QRect(a.left() + 20, a.top() - 100, 250, 150) << false;
    }
    // A rectangle no longer on an available screen is ignored: the window keeps its own placement.
    void storedRectangle()
    {
        QFETCH(QRect, rect);
        QFETCH(bool, restored);
        PlacedDialog own;
        own.show();
        const QRect ownPlace = own.geometry();
        own.close();
        store(QStringLiteral("PlacedDialog"), geometryOf(rect));

        PlacedDialog d;
        d.show();
        QCOMPARE(d.geometry(), restored ? rect : ownPlace);
        QVERIFY(!WindowPlacement::onAvailableScreen(QByteArray("no geometry")));
    }

    // Plain Qt windows store under their object name, and not at all without one.
    void sectionOfPlainWindows()
    {
        QWidget w;
        QCOMPARE(WindowPlacement::section(&w), QString());
        w.setObjectName(QStringLiteral("Okno"));
        QCOMPARE(WindowPlacement::section(&w), QStringLiteral("Okno"));
        PlacedDialog d;
        d.setObjectName(QStringLiteral("Jinak"));
        QCOMPARE(WindowPlacement::section(&d), QStringLiteral("PlacedDialog"));
        QWidget popup(nullptr, Qt::Popup);
        popup.setObjectName(QStringLiteral("Okno"));
        QCOMPARE(WindowPlacement::section(&popup), QString());
        QLabel inside(&w);
        QCOMPARE(WindowPlacement::section(&inside), QString());
    }

    // A picker placed under its control is left alone: nothing restored, nothing stored.
    void pickerPlacesItself()
    {
        const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
        const QByteArray elsewhere = geometryOf(QRect(a.left() + 300, a.top() + 300, 200, 100));
        store(QStringLiteral("TFNabidkaTypyPraci"), elsewhere);
        TFNabidkaTypyPraci picker(nullptr);
        const QRect anchor(a.left() + 40, a.top() + 50, 120, 20);
        QTimer::singleShot(0, &picker, [&picker] { picker.close(); });
        picker.ZobrazPod(anchor, QGuiApplication::primaryScreen());
        QCOMPARE(picker.pos(), QPoint(anchor.left(), anchor.bottom() + 2));
        QCOMPARE(stored(QStringLiteral("TFNabidkaTypyPraci")), elsewhere);
        QVERIFY(stored(QStringLiteral("TFNabidkaPredek")).isEmpty());
    }
};

int main(int argc, char **argv)
{
    LedvoraApplication app(argc, argv);
    tst_WindowPlacement t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_WindowPlacement.moc"
