#include "DbFixture.h"
#include "data/backend/EDatabaseError.h"
#include "data/backend/PreparedQuery.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>
#include <limits>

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
        const std::unique_ptr<SqlBackend> b = triKraje(db, engine);
        PreparedQuery &q = b->prepared(kCentraKraje);
        const QList<QVariantList> kraj = q.rows({512});
        QCOMPARE(kraj.size(), 2);
        QCOMPARE(kraj[1][0].toInt(), 512202);
        QVERIFY(q.rows({999}).isEmpty());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, b->prepared(QStringLiteral("SELECT 1 FROM \"Neni\"")));
        QCOMPARE(q.rows({513}).size(), 1);
    }

    // Several runs sent together (one request on PostgreSQL): each gets its own rows, in order, the
    // same query twice with its own values; a run failing in the middle throws, and the connection
    // goes on with single queries and batches alike.
    void spolecneDotazy_data() { DbFixture::engineRows(); }
    void spolecneDotazy()
    {
        QFETCH(QString, engine);
        DbFixture db;
        const std::unique_ptr<SqlBackend> b = triKraje(db, engine);
        PreparedQuery &kraj = b->prepared(kCentraKraje);
        PreparedQuery &podil = b->prepared(QStringLiteral("SELECT 12 / CAST(:n AS integer), CAST(:t AS text)"));
        const std::vector<QList<QVariantList>> r =
            PreparedQuery::rowsOfEach({{&kraj, {512}}, {&podil, {4, QStringLiteral("čtyři")}}, {&kraj, {999}}, {&kraj, {513}}});
        QCOMPARE(r.size(), size_t(4));
        QCOMPARE(r[0].size(), 2);
        QCOMPARE(r[0][1][0].toInt(), 512202);
        QCOMPARE(r[1][0][0].toInt(), 3);
        QCOMPARE(r[1][0][1].toString(), QStringLiteral("čtyři"));
        QVERIFY(r[2].isEmpty());
        QCOMPARE(r[3].size(), 1);
        QCOMPARE(r[3][0][0].toInt(), 513201);

        // abs() of the least bigint overflows on both engines
        PreparedQuery &chyba = b->prepared(QStringLiteral("SELECT abs(CAST(:n AS bigint))"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                                 PreparedQuery::rowsOfEach({{&kraj, {512}}, {&chyba, {std::numeric_limits<qlonglong>::min()}}, {&kraj, {513}}}));
        QCOMPARE(kraj.rows({512}).size(), 2);
        const std::vector<QList<QVariantList>> znovu = PreparedQuery::rowsOfEach({{&podil, {6, QVariant()}}, {&kraj, {513}}});
        QCOMPARE(znovu[0][0][0].toInt(), 2);
        QVERIFY(znovu[0][0][1].isNull());
        QCOMPARE(znovu[1].size(), 1);
        QVERIFY(PreparedQuery::rowsOfEach({}).empty());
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
    // A fresh book with an invoice of the centres 512201, 512202 and 513201.
    static std::unique_ptr<SqlBackend> triKraje(DbFixture &db, const QString &engine)
    {
        std::unique_ptr<SqlBackend> b = db.fresh(engine);
        for (int centre : {512201, 512202, 513201})
            DbFixture::insertInvoice(*b, centre);
        return b;
    }
    // The centres of the invoices of a region, in order.
    inline static const QString kCentraKraje = QStringLiteral(
        "SELECT \"StrediskoCislo\" FROM \"DfpFaktury\" WHERE \"StrediskoCislo\" / 1000 = CAST(:kraj AS integer) "
        "ORDER BY \"StrediskoCislo\"");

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
