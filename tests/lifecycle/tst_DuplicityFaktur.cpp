/*
 * Tests the questions asked when a new invoice resembles one already in the book. Each test starts
 * a LifecycleFixture, writes the resembling rows by plain SQL with vlozitCiziFakturu(), then fills
 * a new invoice and posts it through the dataset. The answers are scripted before Post, because
 * the questions come up during it; afterwards the texts shown and the dataset's state are
 * compared. The rows have to be inserted after the fixture has started, as only then is there a
 * book to write to. The inserted row's registration number is read back because the expected
 * question quotes it.
 */
#include "LifecycleFixture.h"

#include "app/Clock.h"
#include "app/Exception.h"
#include "data/backend/BackendFactory.h"
#include "data/backend/DemoData.h"

#include <QSqlError>
#include <QtTest>

using A = Dialogs::Answer;
using S = TDataSet::State;

namespace {

// Shared by the inserted rows and the new invoice; the same digits are written out in the question
// texts below, so they must change together.
const QString kIco = QStringLiteral("87654321");

// A row written by another clerk (through `jinde`, a connection of its own, else the module's):
// numbered by the server, its registration number read back.
QString vlozitCiziFakturu(LifecycleFixture &f, int stredisko, const QString &ident, const QString &cislo,
                          const QDate &vystaveni, qint64 castka, SqlBackend *jinde = nullptr)
{
    // Upper case with braces; the same string is then used to find the row again.
    const QString guid = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    // Same steps as the fixture's sql(), but able to run on the other connection when one is
    // given.
    const auto sql = [&](const QString &text, const QVariantList &values) {
        if (!jinde)
            return f.sql(text, values);
        QSqlQuery q(jinde->database());
        if (!q.prepare(text))
            QTest::qFail(qPrintable(q.lastError().text()), __FILE__, __LINE__);
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec())
            QTest::qFail(qPrintable(q.lastError().text()), __FILE__, __LINE__);
        return q;
    };
    // The receipt date is fixed at 1.2.2024 because the question texts quote it. The amount comes
    // in scaled by 10000 and is divided before it is stored: 1210000 becomes 121.
    sql(QStringLiteral("INSERT INTO \"DfpFaktury\" (\"FakturaGuid\", \"StrediskoCislo\", \"Cislo\", \"CisloFaktury\", "
                         "\"Ident\", \"DatumPrijeti\", \"DatumVystaveniFaktury\", \"Castka\", \"Dodavatel\") "
                         "VALUES (?, ?, 0, ?, ?, ?, ?, ?, ?)"),
          {guid, stredisko, cislo, ident, QDateTime(QDate(2024, 2, 1), QTime(0, 0)), QDateTime(vystaveni, QTime(0, 0)),
           double(castka) / 10000, QStringLiteral("Stavby Klatovy s.r.o.")});
    QSqlQuery q = sql(QStringLiteral("SELECT \"EvidencniCisloFaktury\" FROM \"DfpFaktury\" WHERE \"FakturaGuid\" = ?"), {guid});
    return q.next() ? q.value(0).toString() : QString();
}

// The centre's own question names only the invoice number, so unlike the two below it has no
// placeholders to fill.
const QString kStredisko = QStringLiteral("Číslo faktury 'TST-0001' je v tabulce faktur již zapsané!\r\n\r\n"
                                          "Přejete si i přesto, fakturu uložit?");
// The questions about the new invoice; %1 the registration number found, %2 its centre.
const QString kCislem = QStringLiteral("Faktura dodavatele s IČ 87654321 číslo 'TST-0001' vystavená v roce 2024 je "
                                       "v knize kraje již zapsaná (evidenční číslo %1, středisko %2, přijata "
                                       "1.2.2024).\r\n\r\nPřejete si i přesto fakturu uložit?");
// The amount and the currency are joined by a no-break space; with an ordinary blank the exact
// comparison of the texts would fail.
const QString kCastkou = QStringLiteral("Faktura dodavatele s IČ 87654321 na částku 121,00\u00A0Kč vystavená 5.3.2024 je "
                                        "v knize kraje již zapsaná (evidenční číslo %1, středisko %2, přijata "
                                        "1.2.2024).\r\n\r\nPřejete si i přesto fakturu uložit?");

} // namespace

class tst_DuplicityFaktur : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The expected texts contain a decimal comma, and the fixed day keeps the results
        // independent of when the tests run.
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
        Clock::setToday(QDate(2024, 3, 12));
    }

    // The new invoice: kIco, "TST-0001", issued 5.3.2024, 121,00 Kč, centre 512201.
    void otazka_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("stredisko");
        QTest::addColumn<QString>("ident");
        QTest::addColumn<QString>("cislo");
        QTest::addColumn<QDate>("vystaveni");
        QTest::addColumn<qint64>("castka");
        QTest::addColumn<QString>("otazka"); // %1 the registration number found; empty: no question

        // The rows fill only the centre. arg() with two values replaces both markers in one pass,
        // so passing "%1" for the first keeps that marker for the registration number, known only
        // once the row is inserted. Two chained calls would put the centre in its place.
        const QString cislem = kCislem, castkou = kCastkou;
        // A number match needs the same supplier, region and year: 31.12.2024 in centre 512999
        // still asks, while 31.12.2023 or centre 513201 does not. An amount match needs the same
        // day and the exact sum: one day later, or 121.01 instead of 121.00, brings no question.
        // When one invoice matches both ways, only the number is asked about.
        const QDate den(2024, 3, 5);
        for (const QString &engine : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
            // Returns the address of the new row because the streaming operator yields a
            // reference; each use dereferences it and streams the remaining columns.
            const auto row = [&](const char *name) { return &(QTest::newRow(qPrintable(engine + QLatin1Char(':') + QLatin1String(name))) << engine); };
            *row("číslo v jiném středisku kraje") << 512202 << kIco << "TST-0001" << QDate(2024, 1, 10) << qint64(990000)
                                                  << cislem.arg(QStringLiteral("%1"), QStringLiteral("512202"));
            *row("číslo na konci kraje") << 512999 << kIco << "TST-0001" << QDate(2024, 12, 31) << qint64(990000)
                                         << cislem.arg(QStringLiteral("%1"), QStringLiteral("512999"));
            *row("číslo i částka, jedna otázka") << 512202 << kIco << "TST-0001" << den << qint64(1210000)
                                                 << cislem.arg(QStringLiteral("%1"), QStringLiteral("512202"));
            *row("číslo v jiném kraji") << 513201 << kIco << "TST-0001" << den << qint64(1210000) << QString();
            *row("číslo v jiném roce") << 512202 << kIco << "TST-0001" << QDate(2023, 12, 31) << qint64(990000)
                                       << QString();
            *row("číslo jiného dodavatele") << 512202 << "25596641" << "TST-0001" << den << qint64(1210000) << QString();
            *row("částka a den") << 512202 << kIco << "FA-99" << den << qint64(1210000)
                                 << castkou.arg(QStringLiteral("%1"), QStringLiteral("512202"));
            *row("částka jiný den") << 512202 << kIco << "FA-99" << den.addDays(1) << qint64(1210000) << QString();
            *row("jiná částka") << 512202 << kIco << "FA-99" << den << qint64(1210100) << QString();
            *row("dodavatel bez IČ") << 512202 << "" << "TST-0001" << den << qint64(1210000) << QString();
        }
    }

    void otazka()
    {
        QFETCH(QString, engine);
        QFETCH(int, stredisko);
        QFETCH(QString, ident);
        QFETCH(QString, cislo);
        QFETCH(QDate, vystaveni);
        QFETCH(qint64, castka);
        QFETCH(QString, otazka);
        LifecycleFixture f;
        if (!f.start(engine))
            return;
        const QString evidencni = vlozitCiziFakturu(f, stredisko, ident, cislo, vystaveni, castka);
        f.appendInvoice();
        // The new invoice has kIco even when the inserted row belongs to another supplier. In the
        // row without an IČ both invoices lack it, and two empty values must not count as the same
        // supplier.
        f.set("Ident", ident.isEmpty() ? QString() : kIco);
        if (otazka.isEmpty()) {
            f.dm->qrDfpFaktury->Post();
            // No answer was scripted for this case; if a question does appear, its text is printed
            // with the failure.
            QVERIFY2(f.dialogs.count() == 0, qPrintable(f.dialogs.texts().join(QLatin1Char('|'))));
            return;
        }
        // No keeps the invoice as typed; Yes saves it.
        f.dialogs.answer({A::No});
        // Answering No makes Post throw EAbort; the checks below show that the record is still
        // being inserted with its typed number.
        QVERIFY_THROWS_EXCEPTION(EAbort, f.dm->qrDfpFaktury->Post());
        QCOMPARE(f.dialogs.texts(), QStringList{otazka.arg(evidencni)});
        QCOMPARE(f.dm->qrDfpFaktury->GetState(), S::Insert);
        QCOMPARE(f.field("CisloFaktury").toString(), QStringLiteral("TST-0001"));
        // Without this the second comparison would also see the first question.
        f.dialogs.clear();
        f.dialogs.answer({A::Yes});
        f.dm->qrDfpFaktury->Post();
        // A repeated Post asks again; the earlier No is not remembered.
        QCOMPARE(f.dialogs.texts(), QStringList{otazka.arg(evidencni)});
        QCOMPARE(f.dm->qrDfpFaktury->GetState(), S::Browse);
    }

    // The number found in one invoice and the amount in another: each question names its own.
    void dveFaktury_data() { DbFixture::engineRows(); }
    void dveFaktury()
    {
        QFETCH(QString, engine);
        LifecycleFixture f;
        if (!f.start(engine))
            return;
        // Each row meets just one rule: this one has the same number but 99.00 instead of 121.00,
        // the next has the same amount and day but another number.
        const QString cislem = vlozitCiziFakturu(f, 512202, kIco, QStringLiteral("TST-0001"), QDate(2024, 1, 10), 990000);
        const QString castkou = vlozitCiziFakturu(f, 512999, kIco, QStringLiteral("FA-99"), QDate(2024, 3, 5), 1210000);
        f.appendInvoice();
        f.set("Ident", kIco);
        f.dialogs.answer({A::Yes, A::Yes});
        f.dm->qrDfpFaktury->Post();
        // The order matters too: the question about the number comes before the one about the
        // amount.
        QCOMPARE(f.dialogs.texts(), (QStringList{kCislem.arg(cislem, QStringLiteral("512202")),
                                                 kCastkou.arg(castkou, QStringLiteral("512999"))}));
        QCOMPARE(f.dm->qrDfpFaktury->GetState(), S::Browse);
    }

    // The number in the user's own centre is asked about once, by the centre's question; an edit
    // is never asked about the region.
    void stejneStredisko_data() { DbFixture::engineRows(); }
    void stejneStredisko()
    {
        QFETCH(QString, engine);
        LifecycleFixture f;
        if (!f.start(engine))
            return;
        // This row matches by number, amount and day at once, so a regional question would show up
        // as an extra text beside the centre's.
        vlozitCiziFakturu(f, DemoData::kUserCentre, kIco, QStringLiteral("TST-0001"), QDate(2024, 3, 5), 1210000);
        f.appendInvoice();
        f.set("Ident", kIco);
        f.dialogs.answer({A::Yes});
        f.dm->qrDfpFaktury->Post();
        QCOMPARE(f.dialogs.texts(), QStringList{kStredisko});
        f.dialogs.clear();
        // No answers are scripted for the edit, although the resembling row is still in the book.
        f.dm->qrDfpFaktury->Edit();
        f.set("Predmet", QStringLiteral("Jiný předmět"));
        f.dm->qrDfpFaktury->Post();
        QVERIFY2(f.dialogs.count() == 0, qPrintable(f.dialogs.texts().join(QLatin1Char('|'))));
    }

    // The centre's number and the region's amount asked in turn, the answer to one before the
    // other is asked, though both were looked up together: rows another clerk wrote on his own
    // connection just before are found, also by statements kept from an earlier post.
    void otazkyPoSobe_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QList<A>>("odpovedi"); // the questions asked, one answer each
        for (const QString &engine : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
            const auto row = [&](const char *name) { return &(QTest::newRow(qPrintable(engine + QLatin1Char(':') + QLatin1String(name))) << engine); };
            *row("ano, ano") << QList<A>{A::Yes, A::Yes};
            *row("ano, ne") << QList<A>{A::Yes, A::No};
            *row("ne") << QList<A>{A::No};
        }
    }
    void otazkyPoSobe()
    {
        QFETCH(QString, engine);
        QFETCH(QList<A>, odpovedi);
        LifecycleFixture f;
        if (!f.start(engine))
            return;
        // This first post differs in number and in amount (50.00), so it passes without a
        // question, and the post under test is then the second on this connection.
        f.appendInvoice(QStringLiteral("PRED-1"));
        f.set("Ident", kIco);
        f.set("Castka", QVariant::fromValue(Currency::fromScaled(500000)));
        f.dm->qrDfpFaktury->Post();
        QCOMPARE(f.dialogs.count(), 0);

        // A second connection to the same book, so the rows below do not pass through the module's
        // own one.
        const std::unique_ptr<SqlBackend> jinde = BackendFactory::open(f.tdm.parameters);
        // The row in the user's centre matches only by number (amount 99.00), the one in centre
        // 512202 only by amount and day, so each question has a single cause.
        vlozitCiziFakturu(f, DemoData::kUserCentre, kIco, QStringLiteral("TST-0001"), QDate(2024, 1, 10), 990000, jinde.get());
        const QString castkou = vlozitCiziFakturu(f, 512202, kIco, QStringLiteral("FA-99"), QDate(2024, 3, 5), 1210000, jinde.get());
        f.appendInvoice();
        f.set("Ident", kIco);
        for (const A a : odpovedi)
            f.dialogs.answer({a});
        // There is one answer per expected question, so the list is cut to the number of answers:
        // a single No leaves only the centre's question.
        const QStringList otazky = QStringList{kStredisko, kCastkou.arg(castkou, QStringLiteral("512202"))}.mid(0, odpovedi.size());
        // A No can only be the last answer, since it ends the post; if every answer is Yes the
        // invoice is saved.
        if (odpovedi.last() == A::No) {
            QVERIFY_THROWS_EXCEPTION(EAbort, f.dm->qrDfpFaktury->Post());
            QCOMPARE(f.dm->qrDfpFaktury->GetState(), S::Insert);
        } else {
            f.dm->qrDfpFaktury->Post();
            QCOMPARE(f.dm->qrDfpFaktury->GetState(), S::Browse);
        }
        // Checked after both outcomes; in the row "ne" it proves that the amount was not asked
        // about once the first question was refused.
        QCOMPARE(f.dialogs.texts(), otazky);
    }
};

QTEST_MAIN(tst_DuplicityFaktur)
#include "tst_DuplicityFaktur.moc"
