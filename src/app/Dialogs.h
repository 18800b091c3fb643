#pragma once

#include <QRect>
#include <QString>

// Every message box of the program goes through this interface.
// The windows show real message boxes; tests script the answers and read what was shown.
class Dialogs
{
public:
    enum class Answer { Ok, Cancel, Yes, No };
    enum class Kind { Error, Warning, Information, Stop, QuestionYesNo, QuestionYesNoCancel, OkCancel, Password };

    virtual ~Dialogs() = default;

    virtual void error(const QString &text, const QString &caption = {}) = 0;
    virtual void warning(const QString &text, const QString &caption = {}) = 0;
    virtual void information(const QString &text, const QString &caption = {}) = 0;
    // Yes/No question; true for Yes.
    virtual bool questionYesNo(const QString &text, const QString &caption = {}) = 0;
    // Yes/No/Cancel question.
    virtual Answer questionYesNoCancel(const QString &text, const QString &caption = {}) = 0;
    // OK/Cancel with the stop icon; true for OK.
    virtual bool stopOkCancel(const QString &text, const QString &caption = {}) = 0;
    // Message with the stop icon and one OK button.
    virtual void stop(const QString &text, const QString &caption = {}) = 0;
    // Asks for a password (typed hidden, OK and Storno); false when cancelled or nobody can answer.
    virtual bool password(const QString &text, QString &password, const QString &caption = {})
    {
        Q_UNUSED(text);
        Q_UNUSED(password);
        Q_UNUSED(caption);
        return false;
    }
    // An error box placed next to a control (its rectangle in screen coordinates), as the
    // missing-field box is; without a place of their own, the error box.
    virtual void errorBeside(const QString &text, const QRect &control) { (void)control; error(text); }
};

// The program-wide instance. Without one set, messages go to standard error and questions answer No.
Dialogs &dialogs();
void setDialogs(Dialogs *d);
