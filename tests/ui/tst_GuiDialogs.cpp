#include "ui/dialogs/GuiDialogs.h"

#include "app/VersionInfo.h"
#include "ui/dialogs/TFSplashForm.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

const QString Html = QStringLiteral("<b>ALFA</b> <i>BETA</i> <a href=\"http://example.invalid/\">GAMA</a>\r\nDELTA");

struct Shown
{
    bool seen = false;
    Qt::TextFormat boxFormat = Qt::AutoText;
    Qt::TextFormat labelFormat = Qt::AutoText;
    QString labelText;
    bool splashVisible = true;
};

} // namespace

class tst_GuiDialogs : public QObject
{
    Q_OBJECT
private slots:
    void outsideTextStaysPlain_data();
    void outsideTextStaysPlain();
    void messageIsNotHiddenBySplash();
};

void tst_GuiDialogs::outsideTextStaysPlain_data()
{
    using Call = std::function<void(GuiDialogs &)>;
    QTest::addColumn<Call>("call");
    QTest::newRow("error") << Call([](GuiDialogs &d) { d.error(Html, QString()); });
    QTest::newRow("warning") << Call([](GuiDialogs &d) { d.warning(Html, QString()); });
    QTest::newRow("information") << Call([](GuiDialogs &d) { d.information(Html, QString()); });
    QTest::newRow("yes/no") << Call([](GuiDialogs &d) { d.questionYesNo(Html, QString()); });
    QTest::newRow("yes/no/cancel") << Call([](GuiDialogs &d) { d.questionYesNoCancel(Html, QString()); });
    QTest::newRow("stop ok/cancel") << Call([](GuiDialogs &d) { d.stopOkCancel(Html, QStringLiteral("x")); });
    QTest::newRow("stop") << Call([](GuiDialogs &d) { d.stop(Html, QStringLiteral("x")); });
}

namespace {

// Runs the call and reads what the box shows; `splash` is watched meanwhile when given.
Shown showOnce(const std::function<void(GuiDialogs &)> &call, QObject *owner, const QWidget *splash = nullptr)
{
    Shown shown;
    QTimer::singleShot(0, owner, [&shown, splash] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        shown.seen = true;
        shown.boxFormat = box->textFormat();
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
            shown.labelFormat = label->textFormat();
            shown.labelText = label->text();
        }
        shown.splashVisible = splash && splash->isVisible();
        box->reject();
    });
    GuiDialogs dialogs;
    call(dialogs);
    return shown;
}

} // namespace

// A message from eSpis or the database with markup in it is shown as the characters it has.
void tst_GuiDialogs::outsideTextStaysPlain()
{
    using Call = std::function<void(GuiDialogs &)>;
    QFETCH(Call, call);
    const Shown shown = showOnce(call, this);
    QVERIFY(shown.seen);
    QCOMPARE(shown.boxFormat, Qt::PlainText);
    QCOMPARE(shown.labelFormat, Qt::PlainText);
    QCOMPARE(shown.labelText, QString(Html).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// A refusal during the start is not hidden under the splash, which stays on top of every window.
void tst_GuiDialogs::messageIsNotHiddenBySplash()
{
    TFSplashForm splash(VersionInfo::ofProgram());
    splash.showAndPaint();
    QVERIFY(splash.isVisible());
    const Shown shown = showOnce([](GuiDialogs &d) { d.error(QStringLiteral("Přístup odepřen."), QString()); }, this, &splash);
    QVERIFY(shown.seen);
    QVERIFY(!shown.splashVisible);
}

QTEST_MAIN(tst_GuiDialogs)
#include "tst_GuiDialogs.moc"
