#include "app/SiteSettings.h"
#include "data/EmbeddedBook.h"
#include "data/backend/BackendFactory.h"
#include "data/backend/DemoData.h"
#include "data/backend/EDatabaseError.h"
#include "data/backend/SqliteBackend.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

// The embedded default's first start builds the book and its staff directory together; a later
// start never makes a missing staff directory anew.
class tst_EmbeddedBook : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

    static ConnectionParameters sqlite(const QString &file)
    {
        ConnectionParameters p;
        p.Driver = QStringLiteral("QSQLITE");
        p.DatabaseName = file;
        return p;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        ::umask(0); // the book's rights may not depend on it
        qputenv("XDG_DATA_HOME", m_home.path().toLocal8Bit());
        QCoreApplication::setOrganizationName(QStringLiteral("Korval"));
        QCoreApplication::setApplicationName(QStringLiteral("Ledvora"));
    }

    void firstStartBuildsBookAndStaffTogether()
    {
        const QString book = prepareEmbeddedBook(QStringLiteral("novakj"), nullptr);
        QCOMPARE(book, BackendFactory::defaultSqliteFile());
        QVERIFY(book.startsWith(m_home.path()));
        const QString staff = SqliteBackend::directoryFile(book);
        QVERIFY(QFileInfo::exists(book));
        QVERIFY(QFileInfo::exists(staff));
        QVERIFY(!QFileInfo::exists(QDir(SiteSettings::dataFolder()).filePath(QStringLiteral("nova-kniha"))));
        auto mode = [](const QString &path) {
            struct stat st {};
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
        };
        QCOMPARE(mode(book), 0600);
        QCOMPARE(mode(staff), 0600);
        QCOMPARE(mode(QFileInfo(book).absolutePath()), 0700);
        {
            auto b = BackendFactory::open(sqlite(book), false);
            QVERIFY(DemoData::isFilled(*b));
        }
        const QDateTime built = QFileInfo(book).lastModified();
        QCOMPARE(prepareEmbeddedBook(QStringLiteral("novakj"), nullptr), book);
        QCOMPARE(QFileInfo(book).lastModified(), built);
    }

    void laterStartWithoutStaffIsRefused()
    {
        const QString book = prepareEmbeddedBook(QStringLiteral("novakj"), nullptr);
        const QString staff = SqliteBackend::directoryFile(book);
        QVERIFY(QFile::remove(staff));
        QCOMPARE(prepareEmbeddedBook(QStringLiteral("novakj"), nullptr), book);
        try {
            BackendFactory::open(sqlite(book), false);
            QFAIL("opened without its staff directory");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.Message().contains(QDir::toNativeSeparators(staff)) && e.Message().contains(QStringLiteral("neexistuje")),
                     qPrintable(e.Message()));
        }
        QVERIFY(!QFileInfo::exists(staff));
    }
};

QTEST_GUILESS_MAIN(tst_EmbeddedBook)
#include "tst_EmbeddedBook.moc"
