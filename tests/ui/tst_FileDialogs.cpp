/*
 * Checks the remembered folders both directly, through remember() and folder(), and through real
 * modal dialogs. A dialog call blocks until the dialog closes, so a test first arms naDialogu()
 * with a step and then makes the call; the step runs from a timer inside the dialog's own event
 * loop and has to close it. The settings store is common to the tests, so init() empties it before
 * each one.
 */
#include "app/ProgramSettings.h"
#include "ui/dialogs/FileDialogs.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

// File dialogs open where the purpose's last file was chosen, kept in the user's settings.
class tst_FileDialogs : public QObject
{
    Q_OBJECT

    // Runs `step` on the file dialog once it is shown.
    static void naDialogu(const std::function<void(QFileDialog *)> &step)
    {
        // Polls every 20 ms, since the dialog does not exist yet when the step is armed.
        auto *hlidac = new QTimer(qApp);
        QObject::connect(hlidac, &QTimer::timeout, qApp, [hlidac, step] {
            if (auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                hlidac->deleteLater();
                // deleteLater() takes effect only back in an event loop, so the timer is stopped
                // at once to keep a further tick from running the step again.
                hlidac->stop();
                step(d);
            }
        });
        hlidac->start(20);
    }
    // Creates an empty file, because an open dialog accepts only a name that exists.
    static QString soubor(const QTemporaryDir &dir, const char *name)
    {
        QFile f(dir.filePath(QLatin1String(name)));
        f.open(QIODevice::WriteOnly);
        return f.fileName();
    }

private slots:
    void init() { QSettings(QLatin1String(kSettingsOrganization), QLatin1String(kSettingsApplication)).clear(); }

    // Each purpose keeps its own folder; a purpose without one (or whose folder is gone) uses
    // the fallback.
    void foldersPerPurpose()
    {
        QTemporaryDir a, b;
        // The file need not exist: its path is enough for the folder a.path() to be remembered.
        FileDialogs::remember(QStringLiteral("Export"), a.filePath(QStringLiteral("kniha.xml")));
        FileDialogs::remember(QStringLiteral("Sken"), b.filePath(QStringLiteral("sken.pdf")));
        QCOMPARE(FileDialogs::folder(QStringLiteral("Export"), QStringLiteral("/")), a.path());
        QCOMPARE(FileDialogs::folder(QStringLiteral("Sken")), b.path());
        QCOMPARE(FileDialogs::folder(QStringLiteral("Pdf"), QStringLiteral("/")), QStringLiteral("/"));
        QCOMPARE(QSettings(QLatin1String(kSettingsOrganization), QLatin1String(kSettingsApplication))
                     .value(QStringLiteral("PosledniSlozky/Export")).toString(),
                 a.path());
        FileDialogs::remember(QStringLiteral("Export"), QString()); // nothing chosen
        QCOMPARE(FileDialogs::folder(QStringLiteral("Export")), a.path());
        // The setting still names the folder, but the folder itself is gone, so the fallback has
        // to win.
        a.remove();
        QCOMPARE(FileDialogs::folder(QStringLiteral("Export"), QStringLiteral("/")), QStringLiteral("/"));
    }

    // The second open dialog of a purpose starts in the folder of the first one's file; a save
    // dialog proposes its name in its purpose's folder.
    void dialogStartsInTheLastFolder()
    {
        QTemporaryDir dir;
        const QString vybrany = soubor(dir, "faktura.isdoc");
        QString videno;
        naDialogu([&](QFileDialog *d) {
            videno = d->directory().absolutePath();
            // fileNameEdit is the name field of Qt's own dialog, and accept() is protected in
            // QFileDialog, hence the call by name.
            d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(vybrany);
            QMetaObject::invokeMethod(d, "accept");
        });
        QCOMPARE(FileDialogs::getOpenFileName(nullptr, QStringLiteral("NacteniFaktury"), QStringLiteral("Načíst"),
                                              QStringLiteral("Vše (*)"), QDir::tempPath()),
                 vybrany);
        QCOMPARE(videno, QDir(QDir::tempPath()).absolutePath());
        naDialogu([&](QFileDialog *d) {
            videno = d->directory().absolutePath();
            d->reject();
        });
        QCOMPARE(FileDialogs::getOpenFileName(nullptr, QStringLiteral("NacteniFaktury"), QStringLiteral("Načíst"),
                                              QStringLiteral("Vše (*)")),
                 QString());
        QCOMPARE(videno, dir.path());

        QString navrzeny;
        FileDialogs::remember(QStringLiteral("Pdf"), dir.filePath(QStringLiteral("stary.pdf")));
        naDialogu([&](QFileDialog *d) {
            videno = d->directory().absolutePath();
            navrzeny = d->selectedFiles().value(0);
            d->reject();
        });
        // Of the proposed path just pruvodni-listy.pdf survives; /nekde/jinde gives way to the
        // folder remembered for Pdf.
        FileDialogs::getSaveFileName(nullptr, QStringLiteral("Pdf"), QStringLiteral("Uložit"),
                                     QStringLiteral("/nekde/jinde/pruvodni-listy.pdf"), QStringLiteral("PDF (*.pdf)"));
        QCOMPARE(videno, dir.path());
        QCOMPARE(navrzeny, dir.filePath(QStringLiteral("pruvodni-listy.pdf")));
    }
};

QTEST_MAIN(tst_FileDialogs)
#include "tst_FileDialogs.moc"
