#include "LifecycleFixture.h"

#include "app/Clock.h"
#include "data/ConnectionParameterMap.h"
#include "espis/TESpis.h"

#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QSet>
#include <QRandomGenerator>
#include <QtTest>

// Its own executable, one ctest entry per engine (argument killAtRandomMoments:<engine>), so that
// the two engines run side by side.
class tst_FakturaKill : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
        Clock::setToday(QDate(2024, 3, 12));
    }

    // A helper registering and deleting invoices is killed (SIGKILL) at random moments; after each
    // kill the next start's recovery leaves every invoice of the helper with exactly one live
    // document carrying its numbers, and no live document of the helper without its invoice.
    void killAtRandomMoments_data() { DbFixture::engineRows(); }
    void killAtRandomMoments()
    {
        QFETCH(QString, engine);
        LifecycleFixture f;
        if (!f.start(engine))
            return;
        const QByteArray job = QJsonDocument(QJsonObject{
            {QStringLiteral("engine"), engine},
            {QStringLiteral("book"), QJsonObject::fromVariantMap(ConnectionParameterMap::toMap(f.tdm.parameters))},
            {QStringLiteral("url"), f.sim.apiUrl(1)}}).toJson(QJsonDocument::Compact) + '\n';
        // The server's sessions other than the test's own: a killed helper's session ends on the
        // server a little after the process, and its last transaction may still commit meanwhile.
        // The next start comes after that.
        const auto sessions = [&f, &engine] {
            QSet<int> out;
            if (engine != QLatin1String("postgresql"))
                return out;
            QSqlQuery q = f.sql(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE datname = current_database() "
                                               "AND backend_type = 'client backend'"));
            while (q.next())
                out.insert(q.value(0).toInt());
            return out;
        };
        // The helpers' temporary folders, which a killed helper cannot remove itself.
        QTemporaryDir helperTemp;
        QVERIFY(helperTemp.isValid());
        QProcessEnvironment helperEnvironment = QProcessEnvironment::systemEnvironment();
        helperEnvironment.insert(QStringLiteral("TMPDIR"), helperTemp.path());
        constexpr int kills = 25;
        int outOfStep = 0, steps = 0, recovered = 0;
        QMap<QByteArray, int> killedIn; // the step each kill interrupted
        for (int k = 0; k < kills; ++k) {
            // Every answer after the helper's login a little late, so that kills land inside the
            // exchanges; the login (its last command reads the document type) and the recovery
            // run at full speed.
            f.sim.setFaultAfter(1, QStringLiteral("nacistZaznam"), QStringLiteral("slow"),
                                {{QStringLiteral("delayMs"), 120}});
            const QSet<int> ours = sessions();
            QProcess helper;
            helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            helper.setProcessEnvironment(helperEnvironment);
            helper.start(QStringLiteral(LIFECYCLE_HELPER), {});
            QVERIFY2(helper.waitForStarted(10000), qPrintable(helper.errorString()));
            helper.write(job);
            QByteArray out;
            while (!out.contains("ready\n") && helper.waitForReadyRead(20000))
                out += helper.readAllStandardOutput();
            QVERIFY2(out.contains("ready\n"), out.constData());
            // A registration takes about 150 ms, a deletion about 300 ms: the window spans
            // several of them.
            QTest::qWait(QRandomGenerator::global()->bounded(0, 1000));
            helper.kill();
            QVERIFY(helper.waitForFinished(10000));
            QTRY_VERIFY_WITH_TIMEOUT((sessions() - ours).isEmpty(), 20000);
            out += helper.readAllStandardOutput();
            const QList<QByteArray> lines = out.trimmed().split('\n');
            steps += int(out.count("posted ") + out.count("deleted "));
            ++killedIn[lines.last().split(' ').first()];
            f.sim.clearFaults();

            f.dialogs.clear();
            recovered += f.dm->DokoncitESpis();
            QMap<QString, QList<QJsonObject>> live;
            for (const QJsonValue &v : f.sim.documents()) {
                const QJsonObject d = v.toObject();
                if (d.value(QStringLiteral("agendove_cislo")).toString().contains(QStringLiteral("KILL-"))
                    && !TESpis::JeStavUzavreny(d.value(QStringLiteral("id_stavu_aktivity")).toString()))
                    live[d.value(QStringLiteral("ext_id")).toString()].append(d);
            }
            QSqlQuery q = f.sql(QStringLiteral("SELECT \"FakturaGuid\", \"DokumentSID\", \"CisloJednaciPosty\", \"ESpisOperace\", \"ZmenilOSC\", \"ESpisOperaceCas\", \"StrediskoCislo\" "
                                               "FROM \"DfpFaktury\" WHERE \"CisloFaktury\" LIKE 'KILL-%'"));
            int bad = 0;
            QStringList why;
            QSet<QString> invoices;
            while (q.next()) {
                const QString guid = q.value(0).toString();
                invoices.insert(guid);
                const QList<QJsonObject> docs = live.value(guid);
                if (!q.value(3).isNull() || docs.size() != 1
                    || docs.first().value(QStringLiteral("sid")).toVariant().toLongLong() != q.value(1).toLongLong()
                    || docs.first().value(QStringLiteral("evidencni_cislo")).toString() != q.value(2).toString()) {
                    ++bad;
                    why << QStringLiteral("invoice %1 (sid %2, %3, mark %4, by %7 at %8, centre %9, eSpis %10) with %5 live documents %6")
                               .arg(guid, q.value(1).toString(), q.value(2).toString(), q.value(3).toString())
                               .arg(docs.size())
                               .arg(docs.isEmpty() ? QString() : QString::fromUtf8(QJsonDocument(docs.first()).toJson(QJsonDocument::Compact)))
                               .arg(q.value(4).toString(), q.value(5).toDateTime().toString(Qt::ISODateWithMs), q.value(6).toString())
                               .arg(f.dm->Espis.ESpis && f.dm->Espis.ESpis->PrihlasenAplikace ? "logged in" : "not logged in");
                }
            }
            for (auto it = live.cbegin(); it != live.cend(); ++it)
                if (!invoices.contains(it.key())) {
                    ++bad;
                    why << QStringLiteral("live document without its invoice: %1")
                               .arg(QString::fromUtf8(QJsonDocument(it.value().first()).toJson(QJsonDocument::Compact)));
                }
            if (bad)
                qWarning("kill %d in %s: %d out of step; %s; recovery said: %s", k, lines.last().constData(), bad,
                         qPrintable(why.join(QStringLiteral("; "))), qPrintable(f.dialogs.texts().join(QLatin1Char('|'))));
            outOfStep += bad > 0 ? 1 : 0;
        }
        qInfo("%s: %d kills (%d while registering, %d while deleting, %d between), %d finished steps, "
              "%d invoices settled by recovery, %d kills out of step",
              qPrintable(engine), kills, killedIn.value("posting"), killedIn.value("deleting"),
              kills - killedIn.value("posting") - killedIn.value("deleting"), steps, recovered, outOfStep);
        QCOMPARE(outOfStep, 0);
    }
};

QTEST_GUILESS_MAIN(tst_FakturaKill)
#include "tst_FakturaKill.moc"
