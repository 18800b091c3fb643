#include "support/PgCluster.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

// The throw-away cluster starts, accepts the role ledvora with its password and refuses a wrong one.
class tst_PgCluster : public QObject
{
    Q_OBJECT

private slots:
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
