#include "FakeCultureSystem.h"

#include "app/culture/TTestCulturecsCZ.h"
#include "ui/dialogs/TFSetCulture_csCZ.h"

#include <QLabel>
#include <QtTest>

class tst_TFSetCulture_csCZ : public QObject
{
    Q_OBJECT

private slots:
    void showsAndFixesDateFormatOnIntlChange()
    {
        FakeCultureSystem system;
        system.settings.user.ShortDateFormat = QStringLiteral("dd.MM.yyyy");
        TTestCulturecsCZ test(system.environment);

        TFSetCulture_csCZFactory factory;
        std::unique_ptr<CultureWindow> created = factory.create(test);
        auto *window = dynamic_cast<TFSetCulture_csCZ *>(created.get());
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Nastavení národního prostředí"));
        QCOMPARE(window->size(), QSize(306, 64));
        QVERIFY(!(window->windowFlags() & Qt::WindowCloseButtonHint));
        const QLabel *label = window->findChild<QLabel *>();
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("Nastavuji ceske narodni prostredi..."));
        QCOMPARE(label->alignment(), Qt::AlignCenter);

        window->settingsChanged(QString());
        QCOMPARE(formatSettings().ShortDateFormat, QStringLiteral("dd.MM.yyyy"));
        window->settingsChanged(QStringLiteral("intl"));
        QCOMPARE(formatSettings().ShortDateFormat, QStringLiteral("d.M.yyyy"));
    }
};

QTEST_MAIN(tst_TFSetCulture_csCZ)
#include "tst_TFSetCulture_csCZ.moc"
