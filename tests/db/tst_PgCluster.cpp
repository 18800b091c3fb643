#include "support/PgCluster.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTest>

// The throw-away cluster starts, accepts the role ledvora with its password and refuses a wrong one;
// one left running by a dead test process is stopped by the next.
class tst_PgCluster : public QObject
{
    Q_OBJECT

private slots:
    // A cluster whose test process died is stopped and deleted by the next start; a live one is kept.
    void orphanReaped()
    {
        PgCluster orphan, alive;
        QString why;
        if (!orphan.start(&why) || !alive.start(&why))
            QSKIP(qPrintable(why));
        const QString dir = orphan.path();
        QVERIFY(QFile::exists(dir + QStringLiteral("/data/postmaster.pid")));
        QFile owner(dir + QStringLiteral("/owner"));
        QVERIFY(owner.open(QIODevice::WriteOnly | QIODevice::Truncate));
        owner.write("2147483646 1"); // no such process
        owner.close();
        PgCluster::reapOrphans();
        QVERIFY(!QFileInfo::exists(dir));
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, quint16(orphan.port()));
        QVERIFY(!probe.waitForConnected(2000));
        QVERIFY(QFile::exists(alive.path() + QStringLiteral("/data/postmaster.pid")));
        QString error;
        QVERIFY2(alive.superuserSql(QStringLiteral("SELECT 1"), &error), qPrintable(error));
    }

    void loginWithPassword()
    {
        PgCluster cluster;
        QString why;
        if (!cluster.start(&why))
            QSKIP(qPrintable(why));
        const ConnectionParameters p = cluster.connectionParameters();
        for (const bool right : {true, false}) {
            const QString name = right ? QStringLiteral("right") : QStringLiteral("wrong");
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(p.Driver, name);
                db.setHostName(p.Host);
                db.setPort(p.Port);
                db.setDatabaseName(p.DatabaseName);
                db.setUserName(p.UserName);
                db.setPassword(right ? p.Password : QStringLiteral("nope"));
                QCOMPARE(db.open(), right);
                if (right) {
                    QSqlQuery q(db);
                    QVERIFY2(q.exec(QStringLiteral("SELECT current_database()")) && q.next(), qPrintable(q.lastError().text()));
                    QCOMPARE(q.value(0).toString(), QStringLiteral("Dravek"));
                }
            }
            QSqlDatabase::removeDatabase(name);
        }
    }
};

QTEST_GUILESS_MAIN(tst_PgCluster)
#include "tst_PgCluster.moc"
