#include "ui/dialogs/GuiDialogs.h"

#include "ui/dialogs/TFSplashTisk.h"
#include "ui/forms/FormRoutines.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace {

QString label(QMessageBox::StandardButton b)
{
    switch (b) {
    case QMessageBox::Ok: return QStringLiteral("&OK");
    case QMessageBox::Cancel: return QStringLiteral("&Storno");
    case QMessageBox::Yes: return QStringLiteral("&Ano");
    case QMessageBox::No: return QStringLiteral("&Ne");
    default: return {};
    }
}

QString plain(const QString &t) { return QString(t).replace(QLatin1String("\r\n"), QLatin1String("\n")); }

// A splash stays above every window: one still shown would hide the message (a refused start).
void hideSplashes()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() == Qt::SplashScreen)
            w->hide();
}

// The wait windows shown while a message is up: hidden for it, so that a question never stands
// beside a "Čekej ..." that says something else, and shown again after it for the work that goes on.
class WaitWindowsAside
{
public:
    WaitWindowsAside()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *wait = qobject_cast<TFSplashTisk *>(w); wait && wait->isVisible()) {
                wait->hide();
                m_hidden << wait;
            }
    }
    ~WaitWindowsAside()
    {
        for (const QPointer<TFSplashTisk> &wait : std::as_const(m_hidden))
            if (wait)
                wait->showAndPaint();
    }
    WaitWindowsAside(const WaitWindowsAside &) = delete;
    WaitWindowsAside &operator=(const WaitWindowsAside &) = delete;

private:
    QList<QPointer<TFSplashTisk>> m_hidden;
};

} // namespace

QMessageBox::StandardButton GuiDialogs::show(QMessageBox::Icon icon, const QString &text, const QString &caption,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton, const QRect &control)
{
    QMessageBox box(icon, caption.isEmpty() ? QApplication::applicationDisplayName() : caption, plain(text), buttons,
                    QApplication::activeWindow());
    // Texts come from eSpis, the database and files: never let the box guess rich text.
    box.setTextFormat(Qt::PlainText);
    for (QMessageBox::StandardButton b : {QMessageBox::Ok, QMessageBox::Cancel, QMessageBox::Yes, QMessageBox::No})
        if (QAbstractButton *button = box.button(b))
            button->setText(label(b));
    box.setDefaultButton(defaultButton);
    hideSplashes();
    if (control.isValid()) {
        // Beside the control, with the frame of the window it sits in.
        box.adjustSize();
        const QWidget *owner = box.parentWidget() ? box.parentWidget()->window() : nullptr;
        const QSize frame = owner ? owner->frameGeometry().size() - owner->size() : QSize();
        const QScreen *screen = QGuiApplication::screenAt(control.center());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen)
            box.move(PolohaUOvladace(control, box.size() + frame, screen->availableGeometry()).topLeft());
    }
    const WaitWindowsAside aside;
    return QMessageBox::StandardButton(box.exec());
}

void GuiDialogs::error(const QString &text, const QString &caption)
{
    show(QMessageBox::Critical, text, caption.isEmpty() ? QStringLiteral("Chyba") : caption, QMessageBox::Ok,
         QMessageBox::Ok);
}

void GuiDialogs::warning(const QString &text, const QString &caption)
{
    show(QMessageBox::Warning, text, caption.isEmpty() ? QStringLiteral("Upozornění") : caption, QMessageBox::Ok,
         QMessageBox::Ok);
}

void GuiDialogs::information(const QString &text, const QString &caption)
{
    show(QMessageBox::Information, text, caption.isEmpty() ? QStringLiteral("Informace") : caption,
         QMessageBox::Ok, QMessageBox::Ok);
}

bool GuiDialogs::questionYesNo(const QString &text, const QString &caption)
{
    return show(QMessageBox::Question, text, caption.isEmpty() ? QStringLiteral("Potvrzení") : caption,
                QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        == QMessageBox::Yes;
}

Dialogs::Answer GuiDialogs::questionYesNoCancel(const QString &text, const QString &caption)
{
    switch (show(QMessageBox::Question, text, caption.isEmpty() ? QStringLiteral("Potvrzení") : caption,
                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes)) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Cancel;
    }
}

bool GuiDialogs::stopOkCancel(const QString &text, const QString &caption)
{
    return show(QMessageBox::Critical, text, caption, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok)
        == QMessageBox::Ok;
}

void GuiDialogs::stop(const QString &text, const QString &caption)
{
    show(QMessageBox::Critical, text, caption, QMessageBox::Ok, QMessageBox::Ok);
}

bool GuiDialogs::password(const QString &text, QString &password, const QString &caption)
{
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("DialogHeslo"));
    dialog.setWindowTitle(caption.isEmpty() ? QStringLiteral("Heslo") : caption);
    dialog.setLabelText(plain(text));
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Storno"));
    hideSplashes();
    const WaitWindowsAside aside;
    if (dialog.exec() != QDialog::Accepted)
        return false;
    password = dialog.textValue();
    return true;
}

void GuiDialogs::errorBeside(const QString &text, const QRect &control)
{
    show(QMessageBox::Critical, text, QStringLiteral("Chyba"), QMessageBox::Ok, QMessageBox::Ok, control);
}
