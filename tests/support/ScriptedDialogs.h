#pragma once

#include "app/Dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>

// Dialogs for tests: records every message shown and answers questions from a script.
// Installs itself as the program-wide instance for its lifetime.
class ScriptedDialogs final : public Dialogs
{
public:
    struct Shown
    {
        Kind kind;
        QString text;
        QString caption;
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;

    // Answers given in order to the next questions; a question with no answer left fails the test.
    void answer(std::initializer_list<Answer> answers) { for (Answer a : answers) m_answers.append(a); }
    void answerAlways(Answer a) { m_default = a; m_hasDefault = true; }
    // Passwords typed in order into the next password prompts; a prompt with none left is cancelled.
    void typePassword(const QString &password) { m_passwords.append(password); }

    const QList<Shown> &shown() const { return m_shown; }
    QStringList texts() const;
    QString last() const { return m_shown.isEmpty() ? QString() : m_shown.last().text; }
    int count() const { return int(m_shown.size()); }
    int pendingAnswers() const { return int(m_answers.size()); }
    void clear() { m_shown.clear(); }

    void error(const QString &text, const QString &caption) override { record(Kind::Error, text, caption); }
    void warning(const QString &text, const QString &caption) override { record(Kind::Warning, text, caption); }
    void information(const QString &text, const QString &caption) override { record(Kind::Information, text, caption); }
    void stop(const QString &text, const QString &caption) override { record(Kind::Stop, text, caption); }
    bool questionYesNo(const QString &text, const QString &caption) override;
    Answer questionYesNoCancel(const QString &text, const QString &caption) override;
    bool stopOkCancel(const QString &text, const QString &caption) override;
    bool password(const QString &text, QString &password, const QString &caption) override;

private:
    void record(Kind k, const QString &text, const QString &caption) { m_shown.append({k, text, caption}); }
    Answer next(const QString &text);

    QList<Shown> m_shown;
    QList<Answer> m_answers;
    QStringList m_passwords;
    Answer m_default = Answer::No;
    bool m_hasDefault = false;
};
