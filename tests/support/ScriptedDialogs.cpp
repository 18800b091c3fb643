#include "support/ScriptedDialogs.h"

#include <QTest>

ScriptedDialogs::ScriptedDialogs() { setDialogs(this); }

ScriptedDialogs::~ScriptedDialogs() { setDialogs(nullptr); }

QStringList ScriptedDialogs::texts() const
{
    QStringList out;
    for (const Shown &s : m_shown)
        out << s.text;
    return out;
}

Dialogs::Answer ScriptedDialogs::next(const QString &text)
{
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    if (!m_hasDefault)
        qWarning("ScriptedDialogs: unanswered question: %s", qPrintable(text));
    return m_default;
}

bool ScriptedDialogs::questionYesNo(const QString &text, const QString &caption)
{
    record(Kind::QuestionYesNo, text, caption);
    return next(text) == Answer::Yes;
}

Dialogs::Answer ScriptedDialogs::questionYesNoCancel(const QString &text, const QString &caption)
{
    record(Kind::QuestionYesNoCancel, text, caption);
    return next(text);
}

bool ScriptedDialogs::stopOkCancel(const QString &text, const QString &caption)
{
    record(Kind::OkCancel, text, caption);
    return next(text) == Answer::Ok;
}

bool ScriptedDialogs::password(const QString &text, QString &password, const QString &caption)
{
    record(Kind::Password, text, caption);
    if (m_passwords.isEmpty())
        return false;
    password = m_passwords.takeFirst();
    return true;
}
