// Registers and deletes invoices in a loop over a book and an eSpis given on standard input (one
// JSON line: engine, book, url), until it is killed. Prints "ready" after the login and a line as
// each step starts ("posting", "deleting") and ends ("posted", "deleted"). Used by the tests that
// kill it at random moments.
#include "LifecycleFixture.h"

#include "data/ConnectionParameterMap.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return 2;
    const QJsonObject o = QJsonDocument::fromJson(in.readLine()).object();
    const ConnectionParameters book =
        ConnectionParameterMap::fromMap(o.value(QStringLiteral("book")).toObject().toVariantMap());
    LifecycleFixture f;
    f.dialogs.answerAlways(Dialogs::Answer::No);
    if (!f.attach(o.value(QStringLiteral("engine")).toString(), book, o.value(QStringLiteral("url")).toString()))
        return 3;
    f.duvod.answer = QStringLiteral("Zrušeno testem");
    const auto say = [](const QString &line) {
        std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
        std::fflush(stdout);
    };
    say(QStringLiteral("ready"));
    for (int i = 1;; ++i) {
        f.appendInvoice(QStringLiteral("KILL-%1-%2").arg(QCoreApplication::applicationPid()).arg(i));
        const QString guid = f.field("FakturaGuid").toString();
        try {
            say(QStringLiteral("posting ") + guid);
            f.dm->qrDfpFaktury->Post();
            say(QStringLiteral("posted ") + guid);
            if (QRandomGenerator::global()->bounded(2) == 0 && f.dm->qrDfpFaktury->Locate(QStringLiteral("FakturaGuid"), guid)) {
                say(QStringLiteral("deleting ") + guid);
                f.dm->qrDfpFaktury->Delete();
                say(QStringLiteral("deleted ") + guid);
            }
        } catch (const std::exception &e) {
            say(QStringLiteral("failed ") + QString::fromUtf8(e.what()));
            if (f.dm->qrDfpFaktury->GetState() != TDataSet::State::Browse)
                f.dm->qrDfpFaktury->Cancel();
        }
    }
}
