#include "app/AppErrorHandler.h"
#include "app/Exception.h"
#include "app/ProgressWindow.h"
#include "support/ScriptedDialogs.h"

#include <QtTest>
#include <stdexcept>

class tst_AppErrorHandler : public QObject
{
    Q_OBJECT

private slots:
    void handlesEachKind()
    {
        ScriptedDialogs d;
        HeadlessProgressWindow wait;
        AppErrorHandler::setProgressWindow(&wait);

        wait.showAndPaint();
        QCOMPARE(AppErrorHandler::handle(std::make_exception_ptr(Exception(QStringLiteral("Chyba spojení")))), -1);
        QVERIFY(!wait.isVisible());
        QCOMPARE(d.last(), QStringLiteral("Chyba spojení"));
        QCOMPARE(d.shown().last().kind, Dialogs::Kind::Error);

        wait.showAndPaint();
        QCOMPARE(AppErrorHandler::handle(std::make_exception_ptr(EAbort())), -1);
        QCOMPARE(d.count(), 1); // silent
        QVERIFY(wait.isVisible());

        QCOMPARE(AppErrorHandler::handle(std::make_exception_ptr(std::runtime_error("boom"))), -1);
        QCOMPARE(d.last(), QStringLiteral("boom"));

        QCOMPARE(AppErrorHandler::handle(std::make_exception_ptr(ETerminateProgram(3))), 3);
        QCOMPARE(d.count(), 2);
        AppErrorHandler::setProgressWindow(nullptr);
    }
};

QTEST_GUILESS_MAIN(tst_AppErrorHandler)
#include "tst_AppErrorHandler.moc"
