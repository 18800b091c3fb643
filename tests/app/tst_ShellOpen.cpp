#include "app/ShellOpen.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

// Opening a file with the desktop's program: a desktop without one for the file's type says so
// instead of pretending the file was opened.
class tst_ShellOpen : public QObject
{
    Q_OBJECT

    static void skript(const QTemporaryDir &dir, const char *name, const QByteArray &body)
    {
        QFile f(dir.filePath(QLatin1String(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body + "\n");
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }

private slots:
    // xdg-open present, but no program for HTML (xdg-mime answers nothing), or no xdg-open at
    // all: false, and xdg-open is not started.
    void noProgramForTheType_data()
    {
        QTest::addColumn<bool>("xdgOpen");
        QTest::newRow("no default for the type") << true;
        QTest::newRow("no xdg-open") << false;
    }
    void noProgramForTheType()
    {
        QFETCH(bool, xdgOpen);
#ifdef Q_OS_WIN
        QSKIP("the shell reports its own failures");
#endif
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a real X display (xcb): other platforms open no files at all");
        QTemporaryDir dir;
        const QString spusteno = dir.filePath(QStringLiteral("spusteno"));
        if (xdgOpen)
            skript(dir, "xdg-open", "touch '" + spusteno.toLocal8Bit() + "'");
        skript(dir, "xdg-mime", "exit 0");
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", dir.path().toLocal8Bit());
        QFile html(dir.filePath(QStringLiteral("Ledvora.TabulkaUcet.html")));
        QVERIFY(html.open(QIODevice::WriteOnly));
        html.write("<!DOCTYPE html>\r\n<html></html>\r\n");
        html.close();
        const bool otevreno = openWithAssociatedProgram(html.fileName());
        qputenv("PATH", path);
        QVERIFY(!otevreno);
        QTest::qWait(100);
        QVERIFY(!QFile::exists(spusteno));
    }
};

QTEST_MAIN(tst_ShellOpen)
#include "tst_ShellOpen.moc"
