#include "app/Dialogs.h"

#include <QTextStream>

namespace {

// Used before the windows exist and by command-line tools.
class ConsoleDialogs final : public Dialogs
{
public:
    void error(const QString &text, const QString &) override { print(text); }
    void warning(const QString &text, const QString &) override { print(text); }
    void information(const QString &text, const QString &) override { print(text); }
    bool questionYesNo(const QString &text, const QString &) override { print(text); return false; }
    Answer questionYesNoCancel(const QString &text, const QString &) override { print(text); return Answer::Cancel; }
    bool stopOkCancel(const QString &text, const QString &) override { print(text); return false; }
    void stop(const QString &text, const QString &) override { print(text); }

private:
    static void print(const QString &text)
    {
        QTextStream err(stderr);
        err << QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")) << Qt::endl;
    }
};

ConsoleDialogs g_console;
Dialogs *g_dialogs = nullptr;

} // namespace

Dialogs &dialogs() { return g_dialogs ? *g_dialogs : g_console; }
void setDialogs(Dialogs *d) { g_dialogs = d; }
