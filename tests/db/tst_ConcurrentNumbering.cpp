/*
 * Runs concurrent inserts against a fresh PostgreSQL book and checks what the database numbered.
 * The schema is created first; then each worker thread opens its own connection and inserts rows
 * that leave the serial number at 0. Failures go into a list with one slot per thread, read only
 * after the threads have finished. A last connection reads the table back and compares the numbers
 * with the full range.
 */
#include "DbFixture.h"

#include "data/backend/BackendFactory.h"
#include "data/backend/EDatabaseError.h"

#include <QSet>
#include <QSqlError>
#include <QThread>

// Eight connections post new invoices into one cost centre at once: every invoice is stored
// once and every serial number is unique and without gaps.
class tst_ConcurrentNumbering : public QObject
{
    Q_OBJECT

    DbFixture m_fixture;

private slots:
    void eightConnectionsOneCentre()
    {
        const ConnectionParameters p = m_fixture.freshParameters(QStringLiteral("postgresql"));
        BackendFactory::open(p); // creates the schema
        constexpr int kConnections = 8;
        constexpr int kEach = 40;
        QList<QThread *> threads;
        QStringList errors(kConnections);
        for (int t = 0; t < kConnections; ++t) {
            // Qt allows a database connection to be used only in the thread that opened it, so the
            // lambda opens its own. `t` is captured by value because the loop changes it.
            threads.append(QThread::create([&, t]() {
                try {
                    auto b = BackendFactory::open(p);
                    for (int i = 0; i < kEach; ++i) {
                        QSqlQuery q(b->database());
                        q.prepare(QStringLiteral("INSERT INTO \"DfpFaktury\" (\"FakturaGuid\", \"StrediskoCislo\", \"Cislo\", "
                                                 "\"CisloFaktury\") VALUES (?, 512201, 0, ?)"));
                        q.addBindValue(b->newId());
                        // Marks the row by its origin, so thread 3, row 17 posts "3-17"; a lost or
                        // doubled row would show in the final count.
                        q.addBindValue(QStringLiteral("%1-%2").arg(t).arg(i));
                        if (!q.exec()) {
                            errors[t] = q.lastError().text();
                            return;
                        }
                    }
                } catch (const Exception &e) {
                    errors[t] = e.Message();
                }
            }));
        }
        for (QThread *t : threads)
            t->start();
        for (QThread *t : threads) {
            QVERIFY(t->wait(120000));
            delete t;
        }
        for (const QString &e : errors)
            QVERIFY2(e.isEmpty(), qPrintable(e));

        auto b = BackendFactory::open(p);
        QSqlQuery q = DbFixture::exec(*b, QStringLiteral("SELECT \"Cislo\", \"CisloFaktury\", \"EvidencniCisloFaktury\" FROM \"DfpFaktury\""));
        QSet<int> numbers;
        QSet<QString> posted;
        while (q.next()) {
            numbers.insert(q.value(0).toInt());
            posted.insert(q.value(1).toString());
            QCOMPARE(q.value(2).toString(), QStringLiteral("%1/512201").arg(q.value(0).toInt()));
        }
        QCOMPARE(posted.size(), kConnections * kEach);
        QCOMPARE(numbers.size(), kConnections * kEach);
        // 8 × 40 = 320 distinct numbers that include each of 1 to 320 leave no room for a gap.
        for (int n = 1; n <= kConnections * kEach; ++n)
            QVERIFY(numbers.contains(n));
    }
};

QTEST_GUILESS_MAIN(tst_ConcurrentNumbering)
#include "tst_ConcurrentNumbering.moc"
