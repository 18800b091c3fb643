/*
 * Calls the blocking message boxes and the password prompt of GuiDialogs and inspects them while
 * they are open. Each check is queued with a zero timer before the call; it runs in the modal
 * loop, copies what the window shows into local variables and closes the window, which lets the
 * call return. The assertions come afterwards, on those copies, and start with whether the window
 * was seen at all.
 */
#include "ui/dialogs/GuiDialogs.h"

#include "app/VersionInfo.h"
#include "ui/dialogs/TFSplashForm.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Holds markup, a link and a CRLF line end, so both rich-text rendering and the handling of line
// ends would show in the label.
const QString Html = QStringLiteral("<b>ALFA</b> <i>BETA</i> <a href=\"http://example.invalid/\">GAMA</a>\r\nDELTA");

// The defaults are the values the tests reject: a box that never appeared leaves AutoText and a
// visible splash behind, not a false pass.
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
    void passwordIsTypedHidden_data();
    void passwordIsTypedHidden();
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
        // qt_msgbox_label is the name Qt gives the text label inside a QMessageBox. Its format is
        // read separately from the box's, as the label is what draws the text.
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
            shown.labelFormat = label->textFormat();
            shown.labelText = label->text();
        }
        // Without a splash this becomes false, which the plain-text test does not look at.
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
    // The tags must come through untouched; only the CRLF before DELTA is expected as a single
    // line feed.
    QCOMPARE(shown.labelText, QString(Html).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// A refusal during the start is not hidden under the splash, which stays on top of every window.
void tst_GuiDialogs::messageIsNotHiddenBySplash()
{
    // The splash must be visible before the call, otherwise finding it hidden under the box would
    // prove nothing.
    TFSplashForm splash(VersionInfo::ofProgram());
    splash.showAndPaint();
    QVERIFY(splash.isVisible());
    const Shown shown = showOnce([](GuiDialogs &d) { d.error(QStringLiteral("Přístup odepřen."), QString()); }, this, &splash);
    QVERIFY(shown.seen);
    QVERIFY(!shown.splashVisible);
}

void tst_GuiDialogs::passwordIsTypedHidden_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("OK") << true;
    QTest::newRow("Storno") << false;
}

// The password prompt hides what is typed, speaks Czech and gives the text only on OK.
void tst_GuiDialogs::passwordIsTypedHidden()
{
    QFETCH(bool, accept);
    bool seen = false;
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    QStringList buttons;
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != QLatin1String("DialogHeslo"))
            return;
        seen = true;
        echo = dialog->textEchoMode();
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            buttons << b->text();
        // The text is entered in the Storno row too, so that row shows typed text being discarded
        // on cancel.
        dialog->setTextValue(QStringLiteral("Žluťoučký kůň"));
        accept ? dialog->accept() : dialog->reject();
    });
    GuiDialogs dialogs;
    // A preset value tells the outcomes apart: OK replaces it with the typed text, Storno leaves
    // "před" in place.
    QString password = QStringLiteral("před");
    const bool ok = dialogs.password(QStringLiteral("Heslo uživatele novak:"), password, QString());
    QVERIFY(seen);
    QCOMPARE(echo, QLineEdit::Password);
    // Button order differs between platforms, so the captions are compared sorted.
    buttons.sort();
    QCOMPARE(buttons, QStringList({QStringLiteral("OK"), QStringLiteral("Storno")}));
    QCOMPARE(ok, accept);
    QCOMPARE(password, accept ? QStringLiteral("Žluťoučký kůň") : QStringLiteral("před"));
}

QTEST_MAIN(tst_GuiDialogs)
#include "tst_GuiDialogs.moc"
