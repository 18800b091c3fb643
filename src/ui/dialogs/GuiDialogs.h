#pragma once

#include "app/Dialogs.h"

#include <QMessageBox>

// Message boxes with Czech buttons, over the active window.
class GuiDialogs final : public Dialogs
{
public:
    void error(const QString &text, const QString &caption) override;
    void warning(const QString &text, const QString &caption) override;
    void information(const QString &text, const QString &caption) override;
    bool questionYesNo(const QString &text, const QString &caption) override;
    Answer questionYesNoCancel(const QString &text, const QString &caption) override;
    bool stopOkCancel(const QString &text, const QString &caption) override;
    void stop(const QString &text, const QString &caption) override;
    bool password(const QString &text, QString &password, const QString &caption) override;
    void errorBeside(const QString &text, const QRect &control) override;

private:
    static QMessageBox::StandardButton show(QMessageBox::Icon icon, const QString &text, const QString &caption,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton, const QRect &control = {});
};
