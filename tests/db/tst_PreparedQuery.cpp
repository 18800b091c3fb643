#include "DbFixture.h"
#include "data/backend/EDatabaseError.h"
#include "data/backend/PreparedQuery.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

class tst_PreparedQuery : public QObject
{
    Q_OBJECT

private slots:
    // One statement run again and again: each run sees its own values, an empty text stays a
    // text, an unbound value is NULL, a name used twice binds once.
    void hodnoty_data() { DbFixture::engineRows(); }
    void hodnoty()
    {
        QFETCH(QString, engine);
        DbFixture db;
        const std::unique_ptr<SqlBackend> b = db.fresh(engine);
        const QString sql = QStringLiteral("SELECT CAST(:a AS integer) + 1, CAST(:b AS text), CAST(:c AS text) IS NULL, "
                                           "CAST(:a AS integer) * 2");
        PreparedQuery &q = b->prepared(sql);
        const QList<QVariantList> prvni = q.rows({41, QStringLiteral("Žluťoučký kůň"), QStringLiteral("x")});
        QCOMPARE(prvni.size(), 1);
        QCOMPARE(prvni[0][0].toInt(), 42);
        QCOMPARE(prvni[0][1].toString(), QStringLiteral("Žluťoučký kůň"));
        QVERIFY(!prvni[0][2].toBool());
        QCOMPARE(prvni[0][3].toInt(), 82);
        const QList<QVariantList> druha = b->prepared(sql).rows({1, QString(""), QVariant()});
        QCOMPARE(&b->prepared(sql), &q);
        QCOMPARE(druha[0][0].toInt(), 2);
        QVERIFY(!druha[0][1].isNull());
        QCOMPARE(druha[0][1].toString(), QString());
        QVERIFY(druha[0][2].toBool());
    }

    // Every row of a table, and none; a faulty statement throws and the prepared ones go on.
    void radkyAChyba_data() { DbFixture::engineRows(); }
    void radkyAChyba()
    {
        QFETCH(QString, engine);
        DbFixture db;
        const std::unique_ptr<SqlBackend> b = db.fresh(engine);
        for (int centre : {512201, 512202, 513201})
            DbFixture::insertInvoice(*b, centre);
        PreparedQuery &q = b->prepared(QStringLiteral("SELECT \"StrediskoCislo\" FROM \"DfpFaktury\" WHERE \"StrediskoCislo\" / 1000 "
                                                      "= CAST(:kraj AS integer) ORDER BY \"StrediskoCislo\""));
        const QList<QVariantList> kraj = q.rows({512});
        QCOMPARE(kraj.size(), 2);
        QCOMPARE(kraj[1][0].toInt(), 512202);
        QVERIFY(q.rows({999}).isEmpty());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, b->prepared(QStringLiteral("SELECT 1 FROM \"Neni\"")));
        QCOMPARE(q.rows({513}).size(), 1);
    }

    // The statements are finalized before the connection closes: the book's file is let go.
    void zavreni()
    {
        DbFixture db;
        std::unique_ptr<SqlBackend> b = db.fresh(QStringLiteral("sqlite"));
        const QString file = QFileInfo(b->database().databaseName()).canonicalFilePath();
        QCOMPARE(b->prepared(QStringLiteral("SELECT count(*) FROM \"DfpFaktury\"")).rows({}).size(), 1);
        QVERIFY(otevreny(file));
        b.reset();
        QVERIFY(!otevreny(file));
    }

private:
    // The process holds the file open.
    static bool otevreny(const QString &file)
    {
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
            if (fd.symLinkTarget() == file)
                return true;
        return false;
    }
};

QTEST_MAIN(tst_PreparedQuery)
#include "tst_PreparedQuery.moc"
